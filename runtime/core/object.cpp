// Classes, instances and message dispatch.
#include "runtime/core/object.h"

#include "runtime/core/args.h"
#include "runtime/core/errors.h"
#include "runtime/core/machine.h"

namespace rt {

// The parent's variable count is read once here, so all of the parent's variables must be added
// before this class is made; a variable added to the parent later would take an index this class
// also hands out.
Class::Class(std::string_view name, ClassRef parent)
    : name_(detail::upperName(name)), parent_(std::move(parent)) {
  if (parent_) parentDataCount_ = parent_->dataCount();
}

void Class::addMethod(std::string_view message, Method method) {
  const std::string upper = detail::upperName(message);
  for (MethodEntry& entry : methods_) {
    if (entry.message == upper) {
      entry.method = std::move(method);
      return;
    }
  }
  // A new message goes at the end, and its frame name, such as "TBROWSE:ACOLUMNSSEP", is built
  // once so that send can pass a pointer to it.
  methods_.push_back({upper, name_ + ":" + upper, std::move(method)});
}

int Class::addData(std::string_view name, Value initial) {
  // Indices continue after the ancestors' variables: with a parent of two variables, the first
  // addData here returns 2 and the next returns 3.
  const int index = parentDataCount_ + static_cast<int>(data_.size());
  data_.push_back({detail::upperName(name), index, std::move(initial)});
  return index;
}

int Class::dataCount() const { return parentDataCount_ + static_cast<int>(data_.size()); }

const Class::MethodEntry* Class::findMethod(std::string_view upperMessage) const {
  // Searches this class before each ancestor, so the nearest definition wins and a subclass
  // overrides its parent's method of the same message.
  for (const Class* c = this; c; c = c->parent_.get()) {
    for (const MethodEntry& entry : c->methods_) {
      if (entry.message == upperMessage) return &entry;
    }
  }
  return nullptr;
}

const Class::DataEntry* Class::findData(std::string_view upperName) const {
  for (const Class* c = this; c; c = c->parent_.get()) {
    for (const DataEntry& entry : c->data_) {
      if (entry.name == upperName) return &entry;
    }
  }
  return nullptr;
}

bool Class::answers(std::string_view message) const {
  const std::string upper = detail::upperName(message);
  // Gives the same yes or no as send's lookups: a method, a variable, the "_NAME" assignment form
  // for any name longer than the underscore alone, or CLASSNAME.
  if (upper == "CLASSNAME" || findMethod(upper) || findData(upper)) return true;
  return upper.size() > 1 && upper[0] == '_' && findData(std::string_view(upper).substr(1));
}

void Class::initialData(std::vector<Value>& data) const {
  // The vector must already hold dataCount() elements; each class writes only its own indices.
  if (parent_) parent_->initialData(data);
  for (const DataEntry& entry : data_) data[entry.index] = entry.initial;
}

Object::Object(ClassRef cls) : class_(std::move(cls)) {
  data_.resize(class_->dataCount());
  class_->initialData(data_);
}

Value& Object::data(int index) {
  // An index out of range yields one shared static that is reset to NIL on each such call, so a
  // read gives NIL and a write is lost at the next bad index.
  if (index < 0 || index >= static_cast<int>(data_.size())) {
    static Value scratch;
    scratch = Value();
    return scratch;
  }
  return data_[index];
}

Value newObject(ClassRef cls) {
  // A null class gives NIL instead of an object.
  if (!cls) return Value();
  return Value::object(std::make_shared<Object>(std::move(cls)));
}

Value send(const Value& receiver, std::string_view message, std::span<CallArg> args) {
  const std::string upper = detail::upperName(message);
  if (const ObjectRef& object = receiver.asObject()) {
    ObjectRef keep = object;  // the call may drop the receiver's other holders
    const ClassRef cls = keep->classRef();
    // Lookup order is method, variable read, "_NAME" assignment, then the built-in CLASSNAME, so a
    // method or variable named CLASSNAME replaces the built-in answer.
    if (const Class::MethodEntry* entry = cls->findMethod(upper)) {
      // When admitCall refuses the frame name, the method is not run and the send yields NIL.
      if (!detail::admitCall(entry->frameName)) return Value();
      static const std::string kNoModule;
      // The frame keeps pointers, so the name lives in the class that cls holds, and the empty
      // module is a static that outlives every call.
      detail::FrameGuard frame(&entry->frameName, &kNoModule);
      Args a(args);
      return entry->method(*keep, a);
    }
    if (const Class::DataEntry* data = cls->findData(upper)) return keep->data(data->index);
    if (upper.size() > 1 && upper[0] == '_') {
      if (const Class::DataEntry* data = cls->findData(std::string_view(upper).substr(1))) {
        Args a(args);
        // The assignment stores and answers the same argument, a[1].
        keep->data(data->index) = a[1];
        return a[1];
      }
    }
    if (upper == "CLASSNAME") return Value::text(cls->name());
  }
  // Reached for receivers that are no object and for unanswered messages: the error's arguments
  // are the receiver, then each argument, read through its reference when it is passed by
  // reference.
  std::vector<Value> values{receiver};
  for (const CallArg& a : args) values.push_back(a.ref ? *a.ref : a.value);
  return substituteError(kGenNoMethod, 1004, upper, std::move(values));
}

Value send(const Value& receiver, std::string_view message, std::initializer_list<Value> args) {
  // Wraps each value as a CallArg in a local vector that outlives the inner send.
  std::vector<CallArg> list(args.begin(), args.end());
  return send(receiver, message, std::span<CallArg>(list));
}

}  // namespace rt
