// Evaluation of the compiled expression tree.
#include "runtime/nodes.h"

#include "runtime/machine.h"
#include "runtime/object.h"
#include "runtime/operators.h"

namespace rt::detail {

namespace {

// Read or Write picks the error codes and operation name that locate reports, so a failed store is
// reported as an assignment and not as a read.
enum class Access { Read, Write };

// The result of locate. When ok is false an error has already been raised, array and position are
// unset, and callers yield NIL.
struct Element {
  ArrayRef array;
  size_t position = 0;  // 0-based
  bool ok = false;
};

// Checks the base and index, then turns the 1-based script index into a 0-based position: index 3
// on a 5-element array gives position 2. A base that is no array or an index that is no number
// raises 1068/1069. An index outside 1 .. size raises 1132/1133. In both cases the handler's
// outcome is ignored and the element comes back not ok.
Element locate(const Value& base, const Value& index, Access access) {
  const bool write = access == Access::Write;
  const char* operation = write ? "array assign" : "array access";
  Element e;
  if (!base.isArray() || !index.isNumber()) {
    ErrorInfo error;
    error.genCode = kGenArgument;
    error.subCode = write ? 1069 : 1068;
    error.operation = operation;
    error.arguments = {base, index};
    raiseError(std::move(error));
    return e;
  }
  const int64_t i = index.asInteger();
  const ArrayRef& array = base.asArray();
  // The check i < 1 comes first, so the unsigned cast only sees positive values. On a 5-element
  // array, indexes 0 and 6 both raise the bound error.
  if (i < 1 || static_cast<uint64_t>(i) > array->size()) {
    ErrorInfo error;
    error.genCode = kGenBound;
    error.subCode = write ? 1133 : 1132;
    error.operation = operation;
    error.arguments = {base, index};
    raiseError(std::move(error));
    return e;
  }
  e.array = array;
  e.position = static_cast<size_t>(i - 1);
  e.ok = true;
  return e;
}

// Stores into an element, locating it again: the value's own evaluation may have
// resized the array.
void store(const Value& base, const Value& index, Value v) {
  // Write access makes a failed store report 1069 or 1133.
  const Element e = locate(base, index, Access::Write);
  if (e.ok) (*e.array)[e.position] = std::move(v);
}

// The receiver has already been evaluated by the caller. The arguments are evaluated here, before
// the message is sent.
Value sendWith(Context& c, const Value& receiver, const std::string& message,
               const std::vector<ArgForm>& forms) {
  ArgList args;
  buildArgs(c, forms, args);
  return send(receiver, message, args.span());
}

}  // namespace

// Tokens that have no binary operator give NIL.
Value applyBinary(Tok op, const Value& a, const Value& b) {
  switch (op) {
    case Tok::Plus:
      return opAdd(a, b);
    case Tok::Minus:
      return opSubtract(a, b);
    case Tok::Star:
      return opMultiply(a, b);
    case Tok::Slash:
      return opDivide(a, b);
    case Tok::Percent:
      return opModulus(a, b);
    case Tok::Power:
      return opPower(a, b);
    case Tok::Equal:
      return opEqual(a, b);
    case Tok::ExactEqual:
      return opExactEqual(a, b);
    case Tok::NotEqual:
      return opNotEqual(a, b);
    case Tok::Less:
      return opLess(a, b);
    case Tok::LessEqual:
      return opLessEqual(a, b);
    case Tok::Greater:
      return opGreater(a, b);
    case Tok::GreaterEqual:
      return opGreaterEqual(a, b);
    case Tok::Contains:
      return opContains(a, b);
    default:
      return Value();
  }
}

// Set just yields the right-hand value. The return after the switch covers values outside the
// enum.
Value applyAssignOp(AssignOp op, const Value& a, const Value& b) {
  switch (op) {
    case AssignOp::Set:
      return b;
    case AssignOp::Add:
      return opAdd(a, b);
    case AssignOp::Subtract:
      return opSubtract(a, b);
    case AssignOp::Multiply:
      return opMultiply(a, b);
    case AssignOp::Divide:
      return opDivide(a, b);
    case AssignOp::Modulus:
      return opModulus(a, b);
    case AssignOp::Power:
      return opPower(a, b);
  }
  return b;
}

// Evaluates the items in order and yields the last value; an empty list yields NIL.
Value ListNode::eval(Context& c) const {
  Value last;
  for (const NodePtr& item : items) last = item->eval(c);
  return last;
}

Value ArrayNode::eval(Context& c) const {
  auto array = std::make_shared<ArrayData>();
  array->reserve(items.size());
  // A null item is an omitted element, as in {1,,3}, and becomes NIL.
  for (const NodePtr& item : items) array->push_back(item ? item->eval(c) : Value());
  return Value::array(std::move(array));
}

Value BlockNode::eval(Context& c) const {
  // The block captures the context's shared scope when there is one, and null otherwise.
  return Value::block(std::make_shared<CodeBlock>(code, c.shared ? *c.shared : nullptr));
}

// ---------------------------------------------------------------------------
// Names

Value* LocalNode::slot(Context& c) const {
  // Follows `up` parent links from the current scope; up 0 is the current scope itself.
  Scope* scope = c.scope;
  for (int i = 0; i < up; ++i) scope = scope->parent.get();
  return &scope->slots[index];
}

Value LocalNode::assign(Context& c, AssignOp op, const Node& rhs) const {
  if (op == AssignOp::Set) {
    // The slot is fetched only after the right side has run, so no pointer is held across that
    // evaluation.
    Value v = rhs.eval(c);
    *slot(c) = v;
    return v;
  }
  // The old value is copied before the right side runs, so in x += f() any change f makes to x is
  // overwritten.
  const Value old = *slot(c);
  Value v = applyAssignOp(op, old, rhs.eval(c));
  *slot(c) = v;
  return v;
}

// The sign of delta picks increment or decrement; its size is not used. Prefix yields the new
// value, postfix the old one.
Value LocalNode::step(Context& c, int delta, bool prefix) const {
  Value* s = slot(c);
  const Value old = *s;
  *s = delta > 0 ? opIncrement(old) : opDecrement(old);
  return prefix ? *s : old;
}

// Loops while the error handler answers Retry, so the handler can create the variable and have the
// lookup tried again. Any other outcome gives null.
Value* MemvarNode::existing() const {
  for (;;) {
    if (Value* v = findMemvarUpper(name)) return v;
    ErrorInfo error;
    error.genCode = kGenNoVariable;
    error.subCode = 1003;
    error.operation = name;
    error.canRetry = true;
    if (raiseError(std::move(error)).kind != ErrorOutcome::Retry) return nullptr;
  }
}

Value MemvarNode::eval(Context&) const {
  const Value* v = existing();
  return v ? *v : Value();
}

// Plain assignment creates or overwrites the variable without an existence check. Compound
// assignment needs the variable to exist, otherwise it yields NIL.
Value MemvarNode::assign(Context& c, AssignOp op, const Node& rhs) const {
  if (op == AssignOp::Set) {
    Value v = rhs.eval(c);
    memvarUpper(name) = v;
    return v;
  }
  const Value* current = existing();
  if (!current) return Value();
  const Value old = *current;
  Value v = applyAssignOp(op, old, rhs.eval(c));
  // The variable is looked up again after the right side has run, instead of writing through the
  // earlier pointer.
  memvarUpper(name) = v;
  return v;
}

Value MemvarNode::step(Context&, int delta, bool prefix) const {
  Value* current = existing();
  if (!current) return Value();
  const Value old = *current;
  Value updated = delta > 0 ? opIncrement(old) : opDecrement(old);
  memvarUpper(name) = updated;
  return prefix ? updated : old;
}

// ---------------------------------------------------------------------------
// Array elements

Value IndexNode::eval(Context& c) const {
  // The base is evaluated before the index, and both before the element is located.
  const Value b = base->eval(c);
  const Value i = index->eval(c);
  const Element e = locate(b, i, Access::Read);
  return e.ok ? (*e.array)[e.position] : Value();
}

// Set never reads the old element. Compound assignment reads it with Read access, so a bad index
// reports 1068 or 1132. The store then locates the element again with Write access.
Value IndexNode::assign(Context& c, AssignOp op, const Node& rhs) const {
  const Value b = base->eval(c);
  const Value i = index->eval(c);
  if (op == AssignOp::Set) {
    Value v = rhs.eval(c);
    store(b, i, v);
    return v;
  }
  const Element e = locate(b, i, Access::Read);
  if (!e.ok) return Value();
  const Value old = (*e.array)[e.position];
  Value v = applyAssignOp(op, old, rhs.eval(c));
  store(b, i, v);
  return v;
}

// The element is read, changed and stored back; store locates it again before writing.
Value IndexNode::step(Context& c, int delta, bool prefix) const {
  const Value b = base->eval(c);
  const Value i = index->eval(c);
  const Element e = locate(b, i, Access::Read);
  if (!e.ok) return Value();
  const Value old = (*e.array)[e.position];
  Value updated = delta > 0 ? opIncrement(old) : opDecrement(old);
  store(b, i, updated);
  return prefix ? updated : old;
}

// ---------------------------------------------------------------------------
// Calls and messages

void buildArgs(Context& c, const std::vector<ArgForm>& forms, ArgList& out) {
  // Arguments are built left to right. The by-reference forms pass the slot itself, so whatever
  // the callee writes lands in the caller's local or memvar.
  for (const ArgForm& form : forms) {
    switch (form.kind) {
      case ArgForm::Expression:
        out.push(CallArg(form.expr->eval(c)));
        break;
      case ArgForm::Omitted:
        out.push(CallArg());
        break;
      case ArgForm::LocalRef: {
        Scope* scope = c.scope;
        // Reaches the local's scope the same way LocalNode::slot does.
        for (int i = 0; i < form.up; ++i) scope = scope->parent.get();
        out.push(CallArg::byRef(scope->slots[form.index]));
        break;
      }
      case ArgForm::MemvarRef:
        out.push(CallArg::byRef(memvarUpper(form.name)));
        break;
    }
  }
}

// The arguments are evaluated before the function is looked up, even when the name turns out to be
// unknown. A function that is found is kept on the node for later calls.
Value CallNode::eval(Context& c) const {
  ArgList list;
  buildArgs(c, args, list);
  if (!function) function = findFunctionExact(name);
  if (!function) {
    std::vector<Value> values;
    // References are read through, so the error shows argument values and not slots.
    for (const CallArg& a : list.span()) values.push_back(a.ref ? *a.ref : a.value);
    return substituteError(kGenNoFunction, 1001, name, std::move(values));
  }
  return call(function, list.span());
}

// A condition that is not logical raises 1066 with substitution allowed, and the handler's
// substitute becomes the condition.
Value IifNode::eval(Context& c) const {
  Value condition = this->condition->eval(c);
  if (!condition.isLogical()) {
    ErrorInfo error;
    error.genCode = kGenArgument;
    error.subCode = 1066;
    error.operation = "conditional";
    error.arguments = {condition};
    error.canSubstitute = true;
    condition = raiseError(std::move(error)).substitute;
  }
  const NodePtr& branch = condition.asLogical() ? whenTrue : whenFalse;
  // A missing branch yields NIL.
  return branch ? branch->eval(c) : Value();
}

Value SendNode::eval(Context& c) const {
  const Value r = receiver->eval(c);
  return sendWith(c, r, message, args);
}

// The setter message is the property name with "_" in front: o:x += 1 sends "x", then "_x" with
// the sum. The result is the assigned value, not the setter's return.
Value SendNode::assign(Context& c, AssignOp op, const Node& rhs) const {
  const Value r = receiver->eval(c);
  Value v;
  if (op == AssignOp::Set) {
    v = rhs.eval(c);
  } else {
    const Value old = send(r, message, {});
    v = applyAssignOp(op, old, rhs.eval(c));
  }
  send(r, "_" + message, {v});
  return v;
}

Value SendNode::step(Context& c, int delta, bool prefix) const {
  const Value r = receiver->eval(c);
  const Value old = send(r, message, {});
  Value updated = delta > 0 ? opIncrement(old) : opDecrement(old);
  send(r, "_" + message, {updated});
  return prefix ? updated : old;
}

// ---------------------------------------------------------------------------
// Operators

Value UnaryNode::eval(Context& c) const {
  // Unary plus lets a number through unchanged; any other type raises 1080 "+".
  const Value v = operand->eval(c);
  switch (op) {
    case Tok::Minus:
      return opNegate(v);
    case Tok::Not:
      return opNot(v);
    default:
      if (v.isNumber()) return v;
      return substituteError(kGenArgument, 1080, "+", {v});
  }
}

// Folds left to right without short-circuit: 2 - 3 - 4 gives (2 - 3) - 4 = -5. Each operand is
// evaluated just before its operator is applied.
Value ChainNode::eval(Context& c) const {
  Value left = first->eval(c);
  for (const auto& [op, node] : rest) {
    const Value right = node->eval(c);
    left = applyBinary(op, left, right);
  }
  return left;
}

// Evaluates operands only until one decides the chain, as in .F. .AND. x. A non-logical operand
// raises 1078 or 1079, and a non-logical substitute ends the chain as its value.
Value LogicalChainNode::eval(Context& c) const {
  const int subCode = isAnd ? 1078 : 1079;
  const char* operation = isAnd ? ".AND." : ".OR.";
  Value result;
  for (size_t i = 0; i < operands.size(); ++i) {
    Value v = operands[i]->eval(c);
    if (!v.isLogical()) {
      std::vector<Value> arguments;
      // The result so far goes with the failing operand, except for the first operand.
      if (i > 0) arguments.push_back(result);
      arguments.push_back(v);
      v = substituteError(kGenArgument, subCode, operation, std::move(arguments));
      if (!v.isLogical()) return v;
    }
    result = v;
    // .F. decides an .AND. chain, .T. an .OR. chain.
    if (v.asLogical() != isAnd) return result;
  }
  return result;
}

}  // namespace rt::detail

namespace rt {

// Gives code outside the detail namespace element reads with the same checks and errors as
// IndexNode.
Value opIndex(const Value& base, const Value& index) {
  const detail::Element e = detail::locate(base, index, detail::Access::Read);
  return e.ok ? (*e.array)[e.position] : Value();
}

}  // namespace rt
