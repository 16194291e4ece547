// Code blocks: compiling text into them, and running them.
#include <new>

#include "runtime/compiler/compiled_code.h"
#include "runtime/core/args.h"
#include "runtime/core/errors.h"
#include "runtime/core/gc.h"
#include "runtime/core/machine.h"

namespace rt {

namespace {

const std::string& noModule() {
  static const std::string empty;
  return empty;
}

Value syntaxError(std::string_view text) {
  ErrorInfo e;
  e.genCode = kGenSyntax;
  e.subCode = 1449;
  e.operation = "&";
  e.arguments = {Value::text(text)};
  e.canSubstitute = true;
  return raiseError(std::move(e)).substitute;
}

Value run(const detail::BlockCode& code, detail::Scope& scope,
          const std::shared_ptr<detail::Scope>* shared, std::span<CallArg> args) {
  const size_t passed = std::min(args.size(), static_cast<size_t>(code.paramCount));
  for (size_t i = 0; i < passed; ++i) {
    scope.slots[i] = args[i].ref ? *args[i].ref : args[i].value;
  }
  detail::Context context{&scope, shared};
  Value result = code.body ? code.body->eval(context) : Value();
  for (size_t i = 0; i < passed; ++i) {
    if (args[i].ref) *args[i].ref = scope.slots[i];
  }
  return result;
}

// Runs the code in a new scope inside the outer one.
Value runInScope(const detail::BlockCode& code, const std::shared_ptr<detail::Scope>& outer,
                 std::span<CallArg> args) {
  const size_t slots = static_cast<size_t>(code.paramCount);
  if (code.capturing) {
    // Blocks created inside keep this scope alive after the call returns.
    auto scope = std::make_shared<detail::Scope>(slots, outer);
    detail::trackContainer(scope, detail::ContainerKind::Scope);
    return run(code, *scope, &scope, args);
  }
  detail::Scope scope(slots, outer);
  return run(code, scope, nullptr, args);
}

}  // namespace

CodeBlock::CodeBlock(std::shared_ptr<const detail::BlockCode> code,
                     std::shared_ptr<detail::Scope> outer)
    : code_(std::move(code)), outer_(std::move(outer)) {}

CodeBlock::~CodeBlock() = default;

int CodeBlock::paramCount() const { return code_->paramCount; }

const std::string& CodeBlock::frameName() const { return code_->frameName; }

Value CodeBlock::evaluate(std::span<CallArg> args) const {
  if (!detail::admitCall(code_->frameName)) return Value();
  detail::FrameGuard frame(&code_->frameName, &noModule());
  // Functions and operators report the memory they could not get as their own
  // error; what the block itself asks for (its scope, the arrays written in it) is
  // the block's.
  try {
    return runInScope(*code_, outer_, args);
  } catch (const std::bad_alloc&) {
    return memoryLow(code_->frameName, argumentValues(args));
  }
}

Value tryCompileBlock(std::string_view text, std::string* error) {
  std::string why;
  auto code = detail::compileText(text, true, why);
  if (!code) {
    if (error) *error = why;
    return Value();
  }
  return Value::block(std::make_shared<CodeBlock>(std::move(code), nullptr));
}

Value compileBlock(std::string_view text) {
  std::string why;
  auto code = detail::compileText(text, true, why);
  if (!code) return syntaxError(text);
  return Value::block(std::make_shared<CodeBlock>(std::move(code), nullptr));
}

Value evaluateExpression(std::string_view text) {
  std::string why;
  auto code = detail::compileText(text, false, why);
  if (!code) return syntaxError(text);
  // Runs in the caller's frame: a macro is part of the expression that uses it.
  detail::Scope scope(0, nullptr);
  detail::Context context{&scope, nullptr};
  return code->body->eval(context);
}

}  // namespace rt
