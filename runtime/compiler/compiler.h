// The expression compiler: code-block text and plain expressions in the xBase
// expression syntax, compiled once into a form that evaluates fast.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/value.h"

namespace rt {

// Compiles text such as "{|v| F(v), G()}" into a code block value. A text that does
// not compile raises error 1449 "Syntax error" (operation "&") through the error
// handler and yields the handler's substitute (NIL); it never crashes, whatever its
// bytes.
Value compileBlock(std::string_view text);

// Compiles and evaluates a plain expression (the & macro operator): one expression
// or a list separated by commas, whose value is that of the last.
Value evaluateExpression(std::string_view text);

// Compiles without raising anything: the block, or NIL with `error` set to why the
// text does not compile (for TYPE() and for tools).
Value tryCompileBlock(std::string_view text, std::string* error = nullptr);

namespace detail {
struct BlockCode;  // the compiled body (compiled_code.h)
struct Scope;      // a running block's parameters, kept alive by blocks created inside it
struct Collector;  // the cycle collector (gc.cpp)
}  // namespace detail

// A compiled code block: the code shared by every copy, and the parameters of the
// enclosing blocks that were running when this block was created (so that
// {|x| {|y| x + y}} works after the outer block returned).
class CodeBlock {
 public:
  CodeBlock(std::shared_ptr<const detail::BlockCode> code, std::shared_ptr<detail::Scope> outer);
  ~CodeBlock();

  // Runs the block with arguments by position (missing ones NIL, extra ones
  // ignored); parameters passed by reference are written back when it returns.
  // Pushes a frame named frameName().
  Value evaluate(std::span<CallArg> args) const;
  int paramCount() const;
  // "(b)" and the name of the function that was running when the block was compiled.
  const std::string& frameName() const;

 private:
  friend struct detail::Collector;
  std::shared_ptr<const detail::BlockCode> code_;
  std::shared_ptr<detail::Scope> outer_;
};

}  // namespace rt
