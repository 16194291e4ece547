// Value storage: a tagged union whose shared payloads are managed by hand.
#include "runtime/core/value.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "runtime/core/gc.h"
#include "runtime/core/symbols.h"

// Numbers compute as IEEE doubles in every build, rounded at each operation: the
// 32-bit build must not keep them in the x87 unit's wider registers, where a
// double and the same double stored a moment earlier can compare unequal (the
// i686 toolchain file asks for SSE2 arithmetic).
static_assert(FLT_EVAL_METHOD == 0, "doubles must be computed at double precision (-mfpmath=sse)");

namespace rt {

namespace {

// Releasing the last reference to a deeply nested array would otherwise recurse
// once per level and can overflow the stack (a script can nest arrays a million
// deep). Containers whose last reference goes away are queued here and destroyed
// one at a time, so destruction never nests more than one level.
struct DeferredRelease {
  std::vector<std::shared_ptr<void>> pending;
  bool draining = false;
};

// Never destroyed: values in other static objects may be released after it.
DeferredRelease& deferredRelease() {
  static DeferredRelease* instance = new DeferredRelease;
  return *instance;
}

template <typename T>
void releaseContainer(std::shared_ptr<T>& ref) noexcept {
  if (!ref || ref.use_count() != 1) {
    ref.~shared_ptr<T>();
    return;
  }
  DeferredRelease& queue = deferredRelease();
  try {
    queue.pending.emplace_back(std::move(ref));
  } catch (...) {
    // Out of memory for the queue: release directly (may recurse, but only here).
  }
  ref.~shared_ptr<T>();
  if (queue.draining) return;
  queue.draining = true;
  while (!queue.pending.empty()) {
    std::shared_ptr<void> last = std::move(queue.pending.back());
    queue.pending.pop_back();
    last.reset();  // nested containers queue themselves instead of recursing
  }
  queue.draining = false;
}

const std::string& emptyText() {
  static const std::string empty;
  return empty;
}

template <typename T>
const std::shared_ptr<T>& nullRef() {
  static const std::shared_ptr<T> none;
  return none;
}

}  // namespace

void Value::destroy() noexcept {
  switch (type_) {
    case Type::Text:
      text_.~TextRef();
      break;
    case Type::Array:
      releaseContainer(array_);
      break;
    case Type::Block:
      releaseContainer(block_);
      break;
    case Type::Pointer:
      pointer_.~PointerRef();
      break;
    case Type::Object:
      releaseContainer(object_);
      break;
    default:
      break;
  }
  type_ = Type::Nil;
}

void Value::copyFrom(const Value& other) {
  floating_ = other.floating_;
  logical_ = other.logical_;
  decimals_ = other.decimals_;
  switch (other.type_) {
    case Type::Text:
      new (&text_) TextRef(other.text_);
      break;
    case Type::Array:
      new (&array_) ArrayRef(other.array_);
      break;
    case Type::Block:
      new (&block_) BlockRef(other.block_);
      break;
    case Type::Pointer:
      new (&pointer_) PointerRef(other.pointer_);
      break;
    case Type::Object:
      new (&object_) ObjectRef(other.object_);
      break;
    default:
      std::memcpy(static_cast<void*>(&integer_), static_cast<const void*>(&other.integer_),
                  sizeof integer_);
      break;
  }
  type_ = other.type_;
}

void Value::moveFrom(Value& other) noexcept {
  floating_ = other.floating_;
  logical_ = other.logical_;
  decimals_ = other.decimals_;
  switch (other.type_) {
    case Type::Text:
      new (&text_) TextRef(std::move(other.text_));
      other.text_.~TextRef();
      break;
    case Type::Array:
      new (&array_) ArrayRef(std::move(other.array_));
      other.array_.~ArrayRef();
      break;
    case Type::Block:
      new (&block_) BlockRef(std::move(other.block_));
      other.block_.~BlockRef();
      break;
    case Type::Pointer:
      new (&pointer_) PointerRef(std::move(other.pointer_));
      other.pointer_.~PointerRef();
      break;
    case Type::Object:
      new (&object_) ObjectRef(std::move(other.object_));
      other.object_.~ObjectRef();
      break;
    default:
      std::memcpy(static_cast<void*>(&integer_), static_cast<const void*>(&other.integer_),
                  sizeof integer_);
      break;
  }
  type_ = other.type_;
  other.type_ = Type::Nil;
  other.integer_ = 0;
}

Value& Value::operator=(const Value& other) {
  if (!shared() && !other.shared()) {
    copyScalar(other);
    return *this;
  }
  if (this != &other) {
    Value copy(other);  // the old payload may own `other`: copy before releasing
    destroy();
    moveFrom(copy);
  }
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  if (!shared() && !other.shared()) {
    copyScalar(other);
    return *this;
  }
  if (this != &other) {
    Value taken(std::move(other));  // `other` may live inside the old payload
    destroy();
    moveFrom(taken);
  }
  return *this;
}

Value Value::logical(bool b) {
  Value v;
  v.type_ = Type::Logical;
  v.logical_ = b;
  return v;
}

Value Value::integer(int64_t n) {
  Value v;
  v.type_ = Type::Number;
  v.integer_ = n;
  return v;
}

Value Value::number(double d, int decimals) {
  Value v;
  v.type_ = Type::Number;
  v.floating_ = true;
  v.double_ = d;
  v.decimals_ = static_cast<int8_t>(decimals < 0              ? 0
                                    : decimals > kMaxDecimals ? kMaxDecimals
                                                              : decimals);
  return v;
}

Value Value::text(std::string s) {
  Value v;
  new (&v.text_) TextRef(s.empty() ? nullptr : std::make_shared<const std::string>(std::move(s)));
  v.type_ = Type::Text;
  return v;
}

Value Value::text(TextRef s) {
  Value v;
  new (&v.text_) TextRef(s && !s->empty() ? std::move(s) : nullptr);
  v.type_ = Type::Text;
  return v;
}

Value Value::date(int32_t dayNumber) {
  Value v;
  v.type_ = Type::Date;
  v.date_ = dayNumber < 0 ? 0 : dayNumber;
  return v;
}

Value Value::array(ArrayRef a) {
  if (!a) a = std::make_shared<ArrayData>();
  detail::trackContainer(a, detail::ContainerKind::Array);
  Value v;
  new (&v.array_) ArrayRef(std::move(a));
  v.type_ = Type::Array;
  return v;
}

Value Value::newArray(size_t count) { return array(std::make_shared<ArrayData>(count)); }

Value Value::block(BlockRef b) {
  if (!b) return Value();
  detail::trackContainer(b, detail::ContainerKind::Block);
  Value v;
  new (&v.block_) BlockRef(std::move(b));
  v.type_ = Type::Block;
  return v;
}

Value Value::symbol(const Function* f) {
  if (!f) return Value();
  Value v;
  v.type_ = Type::Symbol;
  v.symbol_ = f;
  return v;
}

Value Value::pointer(PointerRef p) {
  if (!p) return Value();
  Value v;
  new (&v.pointer_) PointerRef(std::move(p));
  v.type_ = Type::Pointer;
  return v;
}

Value Value::object(ObjectRef o) {
  if (!o) return Value();
  detail::trackContainer(o, detail::ContainerKind::Object);
  Value v;
  new (&v.object_) ObjectRef(std::move(o));
  v.type_ = Type::Object;
  return v;
}

int64_t Value::asInteger() const {
  if (type_ != Type::Number) return 0;
  if (!floating_) return integer_;
  const double d = std::trunc(double_);
  if (std::isnan(d)) return 0;
  if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}

double Value::asDouble() const {
  if (type_ != Type::Number) return 0.0;
  return floating_ ? double_ : static_cast<double>(integer_);
}

const std::string& Value::asText() const {
  return type_ == Type::Text && text_ ? *text_ : emptyText();
}

const ArrayRef& Value::asArray() const {
  return type_ == Type::Array ? array_ : nullRef<ArrayData>();
}

const BlockRef& Value::asBlock() const {
  return type_ == Type::Block ? block_ : nullRef<CodeBlock>();
}

const PointerRef& Value::asPointer() const {
  return type_ == Type::Pointer ? pointer_ : nullRef<PointerData>();
}

const ObjectRef& Value::asObject() const {
  return type_ == Type::Object ? object_ : nullRef<Object>();
}

char Value::typeLetter() const {
  static constexpr char kLetters[] = {'U', 'L', 'N', 'C', 'D', 'A', 'B', 'S', 'P', 'O'};
  return kLetters[static_cast<int>(type_)];
}

}  // namespace rt
