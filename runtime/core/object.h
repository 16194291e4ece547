// Classes and messages. C++ code defines a class with methods and instance
// variables; script code sends messages with `o:m(args)` and `o:m`, and assigns
// instance variables with `o:m := v` (which sends "_M" with the value).
//
//   auto browse = std::make_shared<rt::Class>("TBROWSE");
//   int columns = browse->addData("COLUMNS");
//   browse->addMethod("ACOLUMNSSEP", [](rt::Object& self, rt::Args&) { ... });
//   rt::Value b = rt::newObject(browse);
//   rt::send(b, "ACOLUMNSSEP");
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/args.h"
#include "runtime/core/value.h"

namespace rt {

class Class;
using ClassRef = std::shared_ptr<const Class>;
using Method = std::function<Value(Object& self, Args& args)>;

class Class {
 public:
  // A class named `name` (upper-cased); messages it does not know go to `parent`.
  explicit Class(std::string_view name, ClassRef parent = nullptr);

  // Adds (or replaces) a method; message names are upper-cased.
  void addMethod(std::string_view message, Method method);
  // Adds an instance variable: message NAME reads it and _NAME assigns it (the
  // assignment answers the new value). Returns its index for Object::data().
  int addData(std::string_view name, Value initial = Value());

  const std::string& name() const { return name_; }
  const ClassRef& parent() const { return parent_; }
  int dataCount() const;  // including the parent's
  // True when instances answer the message (methods, variables, CLASSNAME).
  bool answers(std::string_view message) const;

 private:
  friend class Object;
  friend Value send(const Value&, std::string_view, std::span<CallArg>);
  struct MethodEntry {
    std::string message;
    std::string frameName;  // "CLASS:MESSAGE", for call stacks
    Method method;
  };
  struct DataEntry {
    std::string name;
    int index;
    Value initial;
  };
  const MethodEntry* findMethod(std::string_view upperMessage) const;
  const DataEntry* findData(std::string_view upperName) const;
  void initialData(std::vector<Value>& data) const;

  std::string name_;
  ClassRef parent_;
  int parentDataCount_ = 0;
  std::vector<MethodEntry> methods_;
  std::vector<DataEntry> data_;
};

class Object : public std::enable_shared_from_this<Object> {
 public:
  explicit Object(ClassRef cls);
  // The object as a value, for sending it messages from its own methods.
  Value self() { return Value::object(shared_from_this()); }
  const Class& objectClass() const { return *class_; }
  const ClassRef& classRef() const { return class_; }
  // Instance variable by the index addData returned; NIL past the end.
  Value& data(int index);
  // Native state of the instance, owned by the object (free for the class to use).
  std::shared_ptr<void> native;

 private:
  ClassRef class_;
  std::vector<Value> data_;
};

// A new instance of the class, its variables at their initial values.
Value newObject(ClassRef cls);

// Sends a message. Every object answers CLASSNAME. A message that the receiver does
// not answer (or a receiver that is no object) raises BASE/1004 "No exported
// method" with the message as operation, and yields the handler's substitute.
Value send(const Value& receiver, std::string_view message, std::span<CallArg> args);
Value send(const Value& receiver, std::string_view message, std::initializer_list<Value> args = {});

}  // namespace rt
