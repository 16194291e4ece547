// The compiled form of expressions: a tree of nodes, each evaluating itself. Names
// are resolved at compile time (block parameters to slots, functions to symbol
// table entries), literals are built once, operator chains of one precedence level
// are flat lists, so evaluation never re-reads text and stays shallow.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/compiler/compiler.h"
#include "runtime/core/value.h"

namespace rt::detail {

// The parameters of one running block. Blocks created while it runs keep it alive
// (through `parent` of their own scopes).
struct Scope {
  Scope(size_t count, std::shared_ptr<Scope> outer) : size(count), parent(std::move(outer)) {
    if (count <= kInline) {
      slots = inlineSlots;
    } else {
      more.resize(count);
      slots = more.data();
    }
  }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

  static constexpr size_t kInline = 4;
  Value inlineSlots[kInline];
  std::vector<Value> more;
  size_t size;
  Value* slots;
  std::shared_ptr<Scope> parent;
};

// What a node sees while it evaluates: the running block's scope, and the shared
// handle of that scope when blocks created inside may capture it.
struct Context {
  Scope* scope = nullptr;
  const std::shared_ptr<Scope>* shared = nullptr;
};

struct Node {
  virtual ~Node() = default;
  virtual Value eval(Context& c) const = 0;
  int depth = 1;  // height of the subtree, bounded by the compiler
};
using NodePtr = std::unique_ptr<Node>;

enum class AssignOp { Set, Add, Subtract, Multiply, Divide, Modulus, Power };

// A node that can also be assigned to: a name, an array element, a message.
struct Target : Node {
  virtual Value assign(Context& c, AssignOp op, const Node& rhs) const = 0;
  // ++ / --: delta +1 or -1; prefix forms give the new value, postfix the old one.
  virtual Value step(Context& c, int delta, bool prefix) const = 0;
};

struct BlockCode {
  int paramCount = 0;
  bool capturing = false;     // holds block literals: its scope must live on the heap
  bool callsUnknown = false;  // calls a name that was no function when it compiled
  std::string frameName;
  NodePtr body;  // value of the last expression; null for an empty body
};

// Builds the tree of a text; null with `error` set when the text does not compile.
// asBlock: the text must be one code-block literal, whose code is returned;
// otherwise it is an expression list, returned as the body of a block without
// parameters.
std::shared_ptr<const BlockCode> compileText(std::string_view text, bool asBlock,
                                             std::string& error);

}  // namespace rt::detail
