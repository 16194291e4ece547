// Script values: what script functions, call-outs, callbacks and code blocks pass
// and return. A Value is small and cheap to copy; arrays, code blocks, pointers and
// objects are shared by reference (changing an array changes it for every holder).
//
// Native code and arrays: an array value holds an ArrayRef, a std::shared_ptr to a
// std::vector<Value>. Iterate it as a plain vector (element i of the script is
// (*ref)[i - 1]); keep the ArrayRef (not a raw reference into the vector) while you
// call anything that can run script code, since that code may resize the array.
// Build a new array with Value::newArray(n) and fill *v.asArray(), or wrap a vector
// with Value::array(std::make_shared<ArrayData>(...)).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

class Value;
struct Function;     // an entry of the symbol table (symbols.h)
class CodeBlock;     // a compiled code block (compiler.h)
struct PointerData;  // an opaque handle with a kind and a release action
class Object;        // an instance of a class with messages (object.h)

using ArrayData = std::vector<Value>;
using ArrayRef = std::shared_ptr<ArrayData>;
using BlockRef = std::shared_ptr<CodeBlock>;
using PointerRef = std::shared_ptr<PointerData>;
using ObjectRef = std::shared_ptr<Object>;
using TextRef = std::shared_ptr<const std::string>;

enum class Type : uint8_t {
  Nil,
  Logical,
  Number,
  Text,
  Date,
  Array,
  Block,
  Symbol,
  Pointer,
  Object
};

// An opaque handle (terminal object, connection object, ...). The release action
// runs once, when the last Value holding the pointer goes away.
struct PointerData {
  std::string kind;  // e.g. "terminal", "socket"; checked by the functions that accept it
  void* data = nullptr;
  void (*release)(void*) = nullptr;
  PointerData(std::string k, void* d, void (*r)(void*)) : kind(std::move(k)), data(d), release(r) {}
  ~PointerData() {
    if (release) release(data);
  }
  PointerData(const PointerData&) = delete;
  PointerData& operator=(const PointerData&) = delete;
};

class Value {
 public:
  Value() : integer_(0) {}  // NIL
  Value(const Value& other) : integer_(0) {
    if (other.shared()) {
      copyFrom(other);
    } else {
      copyScalar(other);
    }
  }
  Value(Value&& other) noexcept : integer_(0) {
    if (other.shared()) {
      moveFrom(other);
    } else {
      copyScalar(other);
    }
  }
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;
  ~Value() {
    if (shared()) destroy();
  }

  static Value logical(bool b);
  static Value integer(int64_t n);              // decimals 0
  static Value number(double d, int decimals);  // floating form with a display count
  static Value text(std::string s);
  static Value text(std::string_view s) { return text(std::string(s)); }
  static Value text(const char* s) { return text(std::string(s)); }
  static Value text(TextRef s);          // shares the bytes
  static Value date(int32_t dayNumber);  // 0 is the empty date
  static Value array(ArrayRef a);
  static Value newArray(size_t count = 0);  // count NIL elements
  static Value block(BlockRef b);
  static Value symbol(const Function* f);
  static Value pointer(PointerRef p);
  static Value object(ObjectRef o);

  Type type() const { return type_; }
  bool isNil() const { return type_ == Type::Nil; }
  bool isLogical() const { return type_ == Type::Logical; }
  bool isNumber() const { return type_ == Type::Number; }
  bool isText() const { return type_ == Type::Text; }
  bool isDate() const { return type_ == Type::Date; }
  bool isArray() const { return type_ == Type::Array; }
  bool isBlock() const { return type_ == Type::Block; }
  bool isSymbol() const { return type_ == Type::Symbol; }
  bool isPointer() const { return type_ == Type::Pointer; }
  bool isObject() const { return type_ == Type::Object; }

  // Number access. isInteger(): the number is held in integer form (then its
  // decimals count is 0).
  bool isInteger() const { return type_ == Type::Number && !floating_; }
  int64_t asInteger() const;  // floating form cut toward zero (saturated); 0 for non-numbers
  double asDouble() const;    // 0.0 for non-numbers
  int decimals() const { return decimals_; }

  bool asLogical() const { return type_ == Type::Logical && logical_; }
  int32_t asDate() const { return type_ == Type::Date ? date_ : 0; }
  // The text's bytes; an empty text for non-texts.
  const std::string& asText() const;
  const ArrayRef& asArray() const;  // null for non-arrays
  const BlockRef& asBlock() const;  // null for non-blocks
  const Function* asSymbol() const { return type_ == Type::Symbol ? symbol_ : nullptr; }
  const PointerRef& asPointer() const;  // null for non-pointers
  const ObjectRef& asObject() const;    // null for non-objects

  // The type letter of VALTYPE(): U L N C D A B S P O.
  char typeLetter() const;

  // Largest decimals count a number carries (longer counts are cut to this).
  static constexpr int kMaxDecimals = 30;

 private:
  // Texts, arrays, blocks, pointers and objects hold a counted reference.
  static constexpr unsigned kSharedTypes =
      (1u << static_cast<unsigned>(Type::Text)) | (1u << static_cast<unsigned>(Type::Array)) |
      (1u << static_cast<unsigned>(Type::Block)) | (1u << static_cast<unsigned>(Type::Pointer)) |
      (1u << static_cast<unsigned>(Type::Object));
  bool shared() const { return (kSharedTypes >> static_cast<unsigned>(type_)) & 1u; }
  void copyScalar(const Value& other) {
    type_ = other.type_;
    floating_ = other.floating_;
    logical_ = other.logical_;
    decimals_ = other.decimals_;
    std::memcpy(static_cast<void*>(&integer_), static_cast<const void*>(&other.integer_),
                sizeof integer_);
  }
  void destroy() noexcept;
  void copyFrom(const Value& other);
  void moveFrom(Value& other) noexcept;

  Type type_ = Type::Nil;
  bool floating_ = false;
  bool logical_ = false;
  int8_t decimals_ = 0;
  union {
    int64_t integer_;
    double double_;
    int32_t date_;
    const Function* symbol_;
    TextRef text_;  // null for the empty text
    ArrayRef array_;
    BlockRef block_;
    PointerRef pointer_;
    ObjectRef object_;
  };
  friend struct ValueAccess;
};

}  // namespace rt
