// The expression compiler: a recursive-descent parser that builds the node tree.
//
// Precedence, loosest first: assignments (:= += -= *= /= %= ^=, right to left);
// .OR.; .AND.; .NOT. / !; relational (= == != <> # < <= > >= $); + -; * / %;
// ** ^; unary - +, prefix ++ --; postfix [ ] : ++ --. Chains of one level are
// evaluated left to right.
#include <algorithm>

#include "runtime/compiler/nodes.h"
#include "runtime/core/machine.h"
#include "runtime/core/symbols.h"

namespace rt::detail {

namespace {

// Nesting of parentheses, blocks, arrays and prefix operators the parser follows,
// and the height of the tree it builds: beyond them the text is refused, so that
// neither compiling nor evaluating can exhaust the native stack.
constexpr int kMaxNesting = 100;
constexpr int kMaxDepth = 200;

// Thrown by fail and caught only in compileText, which hands its message back as the error text.
struct SyntaxError {
  std::string message;
};

// A missing node, such as an omitted argument or an empty array slot, counts as depth 0.
int depthOf(const NodePtr& n) { return n ? n->depth : 0; }

// The parameters of one block being parsed. A name's position in names is its local index. code
// lets a nested block mark this block as capturing.
struct ParamScope {
  std::vector<std::string> names;
  BlockCode* code;
};

// The tokens are held by reference and must outlive the parser. The vector must not be empty: its
// last token, expected to be the end token, is what peek returns past the end.
class Parser {
 public:
  Parser(const std::vector<Token>& tokens, std::string frameName)
      : tokens_(tokens), frameName_(std::move(frameName)) {}

  // The whole text must be a single block, "{|" up to its closing "}", with nothing after it.
  std::shared_ptr<BlockCode> topBlock() {
    expect(Tok::LBrace, "'{'");
    expect(Tok::Pipe, "'|'");
    auto code = blockCode();
    expect(Tok::End, "the end of the text");
    return code;
  }

  std::shared_ptr<BlockCode> topList() {
    auto code = std::make_shared<BlockCode>();
    code->frameName = frameName_;
    // The top level is a comma list. A single expression comes back unwrapped, as list returns it.
    code->body = list(Tok::End);
    expect(Tok::End, "the end of the text");
    // Copied only after the whole text has been parsed, so every call in it is counted.
    code->callsUnknown = callsUnknown_;
    return code;
  }

 private:
  // Counts one open level while it is alive. The destructor gives the level back on every exit,
  // including a SyntaxError thrown from deeper parsing.
  struct Nest {
    explicit Nest(Parser& p) : parser(p) {
      if (++parser.nesting_ > kMaxNesting) parser.fail("expression nested too deep");
    }
    ~Nest() { --parser.nesting_; }
    Parser& parser;
  };

  const Token& peek(size_t ahead = 0) const {
    // Positions past the end clamp to the last token, so looking ahead never reads out of range.
    const size_t i = std::min(pos_ + ahead, tokens_.size() - 1);
    return tokens_[i];
  }
  const Token& take() {
    const Token& t = peek();
    // The position never moves past the last token, so the end token stays current once it is
    // reached.
    if (pos_ < tokens_.size() - 1) ++pos_;
    return t;
  }
  bool accept(Tok kind) {
    if (peek().kind != kind) return false;
    take();
    return true;
  }
  void expect(Tok kind, const char* what) {
    if (!accept(kind)) fail(std::string("expected ") + what);
  }
  [[noreturn]] void fail(const std::string& what) const {
    // The message carries the offset of the token where parsing stopped.
    throw SyntaxError{what + " at offset " + std::to_string(peek().offset)};
  }

  template <typename T>
  std::unique_ptr<T> finish(std::unique_ptr<T> node, int childDepth) {
    // A node sits one level above its deepest child: a node whose deepest child has depth 4 gets
    // 5. Any node that would exceed kMaxDepth ends the parse.
    node->depth = childDepth + 1;
    if (node->depth > kMaxDepth) fail("expression too complex");
    return node;
  }

  // expr {, expr} up to (not including) the closer.
  NodePtr list(Tok closer) {
    auto node = std::make_unique<ListNode>();
    int depth = 0;
    do {
      // An empty item is refused, whether the list starts at the closer or ends at it after a
      // comma.
      if (peek().kind == closer) fail("expected an expression");
      node->items.push_back(expression());
      depth = std::max(depth, depthOf(node->items.back()));
    } while (accept(Tok::Comma));
    // A single item is returned by itself, so "(x)" yields x's own node, with no ListNode around
    // it.
    if (node->items.size() == 1) return std::move(node->items.front());
    return finish(std::move(node), depth);
  }

  // Returns false for any token that is not an assignment, and leaves op unset in that case.
  static bool assignOp(Tok kind, AssignOp& op) {
    switch (kind) {
      case Tok::Assign:
        op = AssignOp::Set;
        return true;
      case Tok::PlusAssign:
        op = AssignOp::Add;
        return true;
      case Tok::MinusAssign:
        op = AssignOp::Subtract;
        return true;
      case Tok::StarAssign:
        op = AssignOp::Multiply;
        return true;
      case Tok::SlashAssign:
        op = AssignOp::Divide;
        return true;
      case Tok::PercentAssign:
        op = AssignOp::Modulus;
        return true;
      case Tok::PowerAssign:
        op = AssignOp::Power;
        return true;
      default:
        return false;
    }
  }

  std::unique_ptr<Target> asTarget(NodePtr node, const char* what) {
    // Only nodes derived from Target can be assigned or stepped. On success, ownership moves from
    // the generic pointer to the Target pointer through release. On failure, fail throws and the
    // node is freed along with node.
    auto* target = dynamic_cast<Target*>(node.get());
    if (!target) fail(std::string("cannot ") + what + " this expression");
    node.release();
    return std::unique_ptr<Target>(target);
  }

  // Each level of nesting is counted once, where it opens: a parenthesis, a block,
  // an array, a call's arguments, an index, a prefix operator, or the value of an
  // assignment (assignments chain to the right).
  NodePtr expression() {
    // The left side is parsed at the .OR. level first and becomes a target only if an assignment
    // follows. The value comes from a recursive call, so "a := b := 1" assigns from right to left.
    NodePtr left = orLevel();
    AssignOp op;
    if (!assignOp(peek().kind, op)) return left;
    take();
    Nest nest(*this);
    auto node = std::make_unique<AssignNode>();
    node->target = asTarget(std::move(left), "assign to");
    node->op = op;
    node->value = expression();
    const int depth = std::max(node->target->depth, depthOf(node->value));
    return finish(std::move(node), depth);
  }

  NodePtr logicalChain(bool isAnd) {
    const Tok op = isAnd ? Tok::And : Tok::Or;
    // With isAnd false this builds an .OR. chain whose operands are .AND. chains. "a .OR. b .OR.
    // c" becomes one node with three operands, not a nest of pairs.
    NodePtr first = isAnd ? notLevel() : logicalChain(true);
    if (peek().kind != op) return first;
    auto node = std::make_unique<LogicalChainNode>();
    node->isAnd = isAnd;
    int depth = depthOf(first);
    node->operands.push_back(std::move(first));
    while (accept(op)) {
      node->operands.push_back(isAnd ? notLevel() : logicalChain(true));
      depth = std::max(depth, depthOf(node->operands.back()));
    }
    return finish(std::move(node), depth);
  }
  NodePtr orLevel() { return logicalChain(false); }

  NodePtr notLevel() {
    // Each "!" or ".NOT." opens one nesting level and applies to the operand that follows at its
    // own level.
    if (peek().kind == Tok::Not) {
      take();
      Nest nest(*this);
      auto node = std::make_unique<UnaryNode>();
      node->op = Tok::Not;
      node->operand = notLevel();
      const int depth = depthOf(node->operand);
      return finish(std::move(node), depth);
    }
    return relational();
  }

  using Level = NodePtr (Parser::*)();
  // Builds one flat, left-to-right node for a run of same-level operators. rest holds the operator
  // and operand pairs in order, so "2 ^ 3 ^ 2" is a single chain and "a < b < c" a single
  // comparison chain.
  NodePtr chain(Level next, std::initializer_list<Tok> ops) {
    NodePtr first = (this->*next)();
    auto isOp = [&](Tok k) { return std::find(ops.begin(), ops.end(), k) != ops.end(); };
    if (!isOp(peek().kind)) return first;
    auto node = std::make_unique<ChainNode>();
    int depth = depthOf(first);
    node->first = std::move(first);
    while (isOp(peek().kind)) {
      const Tok op = take().kind;
      NodePtr operand = (this->*next)();
      depth = std::max(depth, depthOf(operand));
      node->rest.emplace_back(op, std::move(operand));
    }
    return finish(std::move(node), depth);
  }

  NodePtr relational() {
    return chain(&Parser::additive,
                 {Tok::Equal, Tok::ExactEqual, Tok::NotEqual, Tok::Less, Tok::LessEqual,
                  Tok::Greater, Tok::GreaterEqual, Tok::Contains});
  }
  NodePtr additive() { return chain(&Parser::multiplicative, {Tok::Plus, Tok::Minus}); }
  NodePtr multiplicative() { return chain(&Parser::power, {Tok::Star, Tok::Slash, Tok::Percent}); }
  NodePtr power() { return chain(&Parser::unary, {Tok::Power}); }

  NodePtr unary() {
    const Tok kind = peek().kind;
    // A .NOT. met here, inside an arithmetic operand, takes its operand from notLevel, which
    // reaches down to a whole comparison.
    if (kind == Tok::Minus || kind == Tok::Plus || kind == Tok::Not) {
      take();
      Nest nest(*this);
      auto node = std::make_unique<UnaryNode>();
      node->op = kind;
      node->operand = kind == Tok::Not ? notLevel() : unary();
      const int depth = depthOf(node->operand);
      return finish(std::move(node), depth);
    }
    if (kind == Tok::Inc || kind == Tok::Dec) {
      take();
      Nest nest(*this);
      auto node = std::make_unique<StepNode>();
      // The target is parsed at the unary level, so "++-x" is refused: the negation is no target.
      node->target = asTarget(unary(), "increment");
      node->delta = kind == Tok::Inc ? 1 : -1;
      node->prefix = true;
      const int depth = node->target->depth;
      return finish(std::move(node), depth);
    }
    return postfix();
  }

  NodePtr postfix() {
    NodePtr node = primary();
    for (;;) {
      const Tok kind = peek().kind;
      if (kind == Tok::LBracket) {
        take();
        Nest nest(*this);
        // "a[i, j]" builds one IndexNode per index, each wrapping the one before, just as
        // "a[i][j]" would. The whole bracket counts as a single nesting level.
        do {
          auto index = std::make_unique<IndexNode>();
          index->base = std::move(node);
          index->index = expression();
          const int depth = std::max(depthOf(index->base), depthOf(index->index));
          node = finish(std::move(index), depth);
        } while (accept(Tok::Comma));
        expect(Tok::RBracket, "']'");
      } else if (kind == Tok::Colon) {
        take();
        if (peek().kind != Tok::Name) fail("expected a message name");
        auto send = std::make_unique<SendNode>();
        send->message = take().name;
        send->receiver = std::move(node);
        int depth = depthOf(send->receiver);
        // A message send may have no argument list. When it has one, the deepest argument sets its
        // depth.
        if (accept(Tok::LParen)) depth = std::max(depth, arguments(send->args));
        node = finish(std::move(send), depth);
      } else if (kind == Tok::Inc || kind == Tok::Dec) {
        take();
        auto step = std::make_unique<StepNode>();
        step->target = asTarget(std::move(node), "increment");
        step->delta = kind == Tok::Inc ? 1 : -1;
        const int depth = step->target->depth;
        node = finish(std::move(step), depth);
      } else {
        return node;
      }
    }
  }

  // After '(': arguments up to ')'; returns their greatest depth.
  int arguments(std::vector<ArgForm>& args) {
    // The argument list counts as one nesting level, open until its ")". "f()" gives no arguments
    // at all, while "f(,x)" gives an omitted argument followed by x.
    Nest nest(*this);
    if (accept(Tok::RParen)) return 0;
    int depth = 0;
    for (;;) {
      ArgForm form;
      const Tok kind = peek().kind;
      if (kind == Tok::Comma || kind == Tok::RParen) {
        form.kind = ArgForm::Omitted;
      } else if (kind == Tok::At) {
        take();
        if (peek().kind != Tok::Name) fail("expected a variable after '@'");
        const std::string name = take().name;
        // "@name" is a local reference when an enclosing block has a parameter of that name.
        // Otherwise it is a memory variable reference.
        if (!resolveLocal(name, form.up, form.index)) {
          form.kind = ArgForm::MemvarRef;
          form.name = name;
        } else {
          form.kind = ArgForm::LocalRef;
        }
      } else {
        form.expr = expression();
        depth = std::max(depth, depthOf(form.expr));
      }
      args.push_back(std::move(form));
      if (accept(Tok::Comma)) continue;
      expect(Tok::RParen, "')' or ','");
      return depth;
    }
  }

  // The innermost scope is searched first. up counts the scopes outward: in "{|a| {|b| a}}", a
  // resolves to up 1, index 0.
  bool resolveLocal(const std::string& name, int& up, int& index) const {
    for (size_t s = scopes_.size(); s-- > 0;) {
      const auto& names = scopes_[s].names;
      auto it = std::find(names.begin(), names.end(), name);
      if (it != names.end()) {
        up = static_cast<int>(scopes_.size() - 1 - s);
        index = static_cast<int>(it - names.begin());
        return true;
      }
    }
    return false;
  }

  NodePtr primary() {
    const Token& token = peek();
    switch (token.kind) {
      case Tok::Number:
      case Tok::String:
      case Tok::Logical:
        return std::make_unique<LiteralNode>(take().value);
      case Tok::Name:
        return nameOrCall();
      case Tok::LParen: {
        take();
        Nest nest(*this);
        // A parenthesis may hold a comma list. Its inner node is returned as it is, with no node
        // for the parentheses.
        NodePtr inner = list(Tok::RParen);
        expect(Tok::RParen, "')'");
        return inner;
      }
      case Tok::LBrace: {
        take();
        Nest nest(*this);
        if (accept(Tok::Pipe)) {
          auto node = std::make_unique<BlockNode>();
          // A block inside another block marks the enclosing block's code as capturing.
          if (!scopes_.empty()) scopes_.back().code->capturing = true;
          node->code = blockCode();
          return node;
        }
        return arrayLiteral();
      }
      default:
        // fail never returns, so no value is needed after the switch.
        fail("unexpected token");
    }
  }

  // After "{|": parameters, '|', the body, '}'.
  std::shared_ptr<BlockCode> blockCode() {
    auto code = std::make_shared<BlockCode>();
    code->frameName = frameName_;
    ParamScope scope{{}, code.get()};
    if (!accept(Tok::Pipe)) {
      do {
        if (peek().kind != Tok::Name) fail("expected a parameter name");
        const std::string name = take().name;
        // A repeated parameter name is a syntax error, so each local index belongs to one name.
        if (std::find(scope.names.begin(), scope.names.end(), name) != scope.names.end()) {
          fail("parameter " + name + " declared twice");
        }
        scope.names.push_back(name);
      } while (accept(Tok::Comma));
      expect(Tok::Pipe, "'|'");
    }
    code->paramCount = static_cast<int>(scope.names.size());
    scopes_.push_back(std::move(scope));
    // An empty body, as in "{|| }", leaves body unset.
    if (peek().kind != Tok::RBrace) code->body = list(Tok::RBrace);
    // The scope is popped before the "}" is checked, so the parameters are visible only inside the
    // body.
    scopes_.pop_back();
    expect(Tok::RBrace, "'}'");
    // callsUnknown_ belongs to the whole parse. It records whether any call parsed up to this
    // block's end, inside the block or before it, named no known function.
    code->callsUnknown = callsUnknown_;
    return code;
  }

  NodePtr arrayLiteral() {
    auto node = std::make_unique<ArrayNode>();
    int depth = 0;
    // "{}" is an empty array with depth 0.
    if (accept(Tok::RBrace)) return finish(std::move(node), 0);
    for (;;) {
      const Tok kind = peek().kind;
      if (kind == Tok::Comma || kind == Tok::RBrace) {
        // An empty slot is stored as a null item: "{1,,3}" has three items, and "{1,}" ends with a
        // null one.
        node->items.push_back(nullptr);
      } else {
        node->items.push_back(expression());
        depth = std::max(depth, depthOf(node->items.back()));
      }
      if (accept(Tok::Comma)) continue;
      expect(Tok::RBrace, "'}' or ','");
      return finish(std::move(node), depth);
    }
  }

  NodePtr nameOrCall() {
    const std::string name = take().name;
    if (peek().kind == Tok::LParen) {
      take();
      // Only IIF and IF written as calls become conditionals. Any other name with "(" becomes a
      // call, found by exact name. A name that is not found still compiles, but it sets
      // callsUnknown_.
      if (name == "IIF" || name == "IF") return conditional();
      auto node = std::make_unique<CallNode>();
      node->name = name;
      node->function = findFunctionExact(name);
      if (!node->function) callsUnknown_ = true;
      const int depth = arguments(node->args);
      return finish(std::move(node), depth);
    }
    if (peek().kind == Tok::Alias) {
      // M->name and MEMVAR->name: the memory variable, even where a parameter
      // of that name exists.
      if (name != "M" && name != "MEMVAR") fail("unknown alias " + name);
      take();
      if (peek().kind != Tok::Name) fail("expected a variable name");
      return std::make_unique<MemvarNode>(take().name);
    }
    // NIL is a literal only when neither "(" nor "->" follows it.
    if (name == "NIL") return std::make_unique<LiteralNode>(Value());
    int up, index;
    // A block parameter takes precedence over a memory variable of the same name.
    if (resolveLocal(name, up, index)) return std::make_unique<LocalNode>(up, index);
    return std::make_unique<MemvarNode>(name);
  }

  // After "IIF(": condition, value if true, value if false.
  NodePtr conditional() {
    std::vector<ArgForm> args;
    // The arguments parser is reused. Its result is then narrowed: exactly three arguments, no
    // references, and a condition that is present.
    const int depth = arguments(args);
    if (args.size() != 3) fail("IIF needs three arguments");
    auto node = std::make_unique<IifNode>();
    for (ArgForm& a : args) {
      if (a.kind == ArgForm::LocalRef || a.kind == ArgForm::MemvarRef) {
        fail("IIF takes no reference");
      }
    }
    if (args[0].kind == ArgForm::Omitted) fail("IIF needs a condition");
    node->condition = std::move(args[0].expr);
    // Either branch may be omitted, in which case its expression is left null.
    node->whenTrue = std::move(args[1].expr);
    node->whenFalse = std::move(args[2].expr);
    return finish(std::move(node), depth);
  }

  const std::vector<Token>& tokens_;
  size_t pos_ = 0;
  std::string frameName_;
  // The blocks being parsed, innermost last; resolveLocal searches them from the end.
  std::vector<ParamScope> scopes_;
  int nesting_ = 0;
  bool callsUnknown_ = false;
};

}  // namespace

// Returns null and sets error when tokenizing or parsing fails. The message from tokenize is
// passed on as it is.
std::shared_ptr<const BlockCode> compileText(std::string_view text, bool asBlock,
                                             std::string& error) {
  std::vector<Token> tokens;
  if (!tokenize(text, tokens, error)) return nullptr;
  const auto& frames = machine().frames;
  std::string frameName = "(b)";
  // The block's frame name is "(b)" followed by the name of the innermost active frame, if there
  // is one.
  if (!frames.empty()) frameName += *frames.back().name;
  try {
    Parser parser(tokens, std::move(frameName));
    return asBlock ? parser.topBlock() : parser.topList();
  } catch (const SyntaxError& e) {
    error = e.message;
    return nullptr;
  }
}

}  // namespace rt::detail
