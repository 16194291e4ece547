// The node kinds of compiled expressions (see compiled_code.h).
#pragma once

#include <string>
#include <vector>

#include "runtime/compiler/compiled_code.h"
#include "runtime/compiler/lexer.h"
#include "runtime/core/args.h"
#include "runtime/core/symbols.h"

namespace rt::detail {

struct LiteralNode : Node {
  explicit LiteralNode(Value v) : value(std::move(v)) {}
  Value eval(Context&) const override { return value; }
  Value value;
};

// A comma list: the value of the last expression.
struct ListNode : Node {
  Value eval(Context& c) const override;
  std::vector<NodePtr> items;
};

// {a, b, c}: a new array at each evaluation; omitted elements are NIL (null nodes).
struct ArrayNode : Node {
  Value eval(Context& c) const override;
  std::vector<NodePtr> items;
};

// {|a, b| ...} inside an expression: a new block over the running scope.
struct BlockNode : Node {
  Value eval(Context& c) const override;
  std::shared_ptr<const BlockCode> code;
};

// A block parameter, `up` scopes out from the running block.
struct LocalNode : Target {
  LocalNode(int up, int index) : up(up), index(index) {}
  Value eval(Context& c) const override { return *slot(c); }
  Value assign(Context& c, AssignOp op, const Node& rhs) const override;
  Value step(Context& c, int delta, bool prefix) const override;
  Value* slot(Context& c) const;
  int up, index;
};

// A memory variable: reading an unknown one is error 1003, assigning creates it.
struct MemvarNode : Target {
  explicit MemvarNode(std::string n) : name(std::move(n)) {}
  Value eval(Context& c) const override;
  Value assign(Context& c, AssignOp op, const Node& rhs) const override;
  Value step(Context& c, int delta, bool prefix) const override;
  Value* existing() const;  // the variable, after error 1003 when it does not exist
  std::string name;         // upper case
};

// a[i]: the array and the index are evaluated before the value to store.
struct IndexNode : Target {
  Value eval(Context& c) const override;
  Value assign(Context& c, AssignOp op, const Node& rhs) const override;
  Value step(Context& c, int delta, bool prefix) const override;
  NodePtr base, index;
};

// An argument of a call or message: an expression, omitted, or a variable by reference.
struct ArgForm {
  enum Kind { Expression, Omitted, LocalRef, MemvarRef } kind = Expression;
  NodePtr expr;
  int up = 0, index = 0;  // LocalRef
  std::string name;       // MemvarRef
};

// Call arguments: a few live inline (most calls have few), more go to the heap.
class ArgList {
 public:
  void push(CallArg arg) {
    if (heap_.empty() && size_ < kInline) {
      inline_[size_++] = std::move(arg);
      return;
    }
    if (heap_.empty()) {
      heap_.reserve(kInline * 2);
      for (size_t i = 0; i < size_; ++i) heap_.push_back(std::move(inline_[i]));
    }
    heap_.push_back(std::move(arg));
  }
  std::span<CallArg> span() {
    return heap_.empty() ? std::span<CallArg>(inline_, size_) : std::span<CallArg>(heap_);
  }

 private:
  static constexpr size_t kInline = 4;
  CallArg inline_[kInline];
  size_t size_ = 0;
  std::vector<CallArg> heap_;
};

// Evaluates argument forms into call arguments (references point at the variables).
void buildArgs(Context& c, const std::vector<ArgForm>& forms, ArgList& out);

struct CallNode : Node {
  Value eval(Context& c) const override;
  std::string name;                            // upper case
  mutable const Function* function = nullptr;  // resolved at compile time, or at first call
  std::vector<ArgForm> args;
};

// IIF(c, a, b) / IF(c, a, b): only the chosen branch is evaluated.
struct IifNode : Node {
  Value eval(Context& c) const override;
  NodePtr condition, whenTrue, whenFalse;  // branches may be null (omitted: NIL)
};

// o:m(args) and o:m.
struct SendNode : Target {
  Value eval(Context& c) const override;
  Value assign(Context& c, AssignOp op, const Node& rhs) const override;
  Value step(Context& c, int delta, bool prefix) const override;
  NodePtr receiver;
  std::string message;  // upper case
  std::vector<ArgForm> args;
};

struct UnaryNode : Node {
  Value eval(Context& c) const override;
  Tok op;  // Minus, Plus, Not
  NodePtr operand;
};

// ++x, --x, x++, x--.
struct StepNode : Node {
  Value eval(Context& c) const override { return target->step(c, delta, prefix); }
  std::unique_ptr<Target> target;
  int delta = 1;
  bool prefix = false;
};

// a op b op c ... of one precedence level, evaluated left to right.
struct ChainNode : Node {
  Value eval(Context& c) const override;
  NodePtr first;
  std::vector<std::pair<Tok, NodePtr>> rest;
};

// a .AND. b .AND. c (or .OR.): stops at the first operand that decides.
struct LogicalChainNode : Node {
  Value eval(Context& c) const override;
  bool isAnd = true;
  std::vector<NodePtr> operands;
};

struct AssignNode : Node {
  Value eval(Context& c) const override { return target->assign(c, op, *value); }
  std::unique_ptr<Target> target;
  AssignOp op = AssignOp::Set;
  NodePtr value;
};

// Applies a binary operator token to two values.
Value applyBinary(Tok op, const Value& a, const Value& b);
Value applyAssignOp(AssignOp op, const Value& a, const Value& b);

}  // namespace rt::detail
