// Value functions: VALTYPE, EMPTY, EVAL and TYPE.
#include "runtime/compiler/compiled_code.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/errors.h"
#include "runtime/core/symbols.h"
#include "runtime/library/library.h"

namespace rt::library {

namespace {

Value fnValType(Args& args) { return Value::text(std::string(1, args[1].typeLetter())); }

bool isBlankText(const std::string& s) {
  for (char c : s) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

Value fnEmpty(Args& args) {
  const Value& v = args[1];
  switch (v.type()) {
    case Type::Nil:
      return Value::logical(true);
    case Type::Logical:
      return Value::logical(!v.asLogical());
    case Type::Number:
      return Value::logical(v.asDouble() == 0.0);
    case Type::Text:
      return Value::logical(isBlankText(v.asText()));
    case Type::Date:
      return Value::logical(v.asDate() == 0);
    case Type::Array:
      return Value::logical(v.asArray()->empty());
    case Type::Pointer:
      return Value::logical(v.asPointer()->data == nullptr);
    default:
      return Value::logical(false);
  }
}

// EVAL(block, args...): the arguments pass on as they came, references included.
Value fnEval(Args& args) {
  if (!args[1].isBlock()) {
    std::vector<Value> values;
    for (int i = 1; i <= args.count(); ++i) values.push_back(args[i]);
    return substituteError(kGenNoMethod, 1004, "EVAL", std::move(values));
  }
  const Value block = args[1];
  return evaluate(block, args.raw().subspan(1));
}

// An error while TYPE() evaluates its expression ends the evaluation quietly.
struct TypeProbeFailed {};

// TYPE(text): the type letter of the expression's value; "UE" when the text does
// not compile, "UI" when it calls a name that is no function, "U" when evaluating
// it fails (an unknown variable, a wrong operand, ...).
Value fnType(Args& args) {
  Value substitute;
  if (!needText(args, 1, "TYPE", substitute)) return substitute;
  std::string error;
  auto code = detail::compileText(args[1].asText(), false, error);
  if (!code) return Value::text("UE");
  if (code->callsUnknown) return Value::text("UI");
  ErrorHandler previous =
      setErrorHandler([](const ErrorInfo&) -> ErrorOutcome { throw TypeProbeFailed{}; });
  Value result;
  bool failed = false;
  try {
    detail::Scope scope(0, nullptr);
    detail::Context context{&scope, nullptr};
    result = code->body->eval(context);
  } catch (const TypeProbeFailed&) {
    failed = true;
  } catch (...) {
    setErrorHandler(std::move(previous));
    throw;
  }
  setErrorHandler(std::move(previous));
  if (failed) return Value::text("U");
  return Value::text(std::string(1, result.typeLetter()));
}

constexpr FunctionDef kFunctions[] = {
    {"VALTYPE", fnValType, "(any) -> char"},
    {"EMPTY", fnEmpty, "(any) -> logical"},
    {"EVAL", fnEval, "(block, any?, ...) -> any"},
    {"TYPE", fnType, "(text) -> text"},
};

}  // namespace

std::span<const FunctionDef> valueFunctions() { return kFunctions; }

}  // namespace rt::library
