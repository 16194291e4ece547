// Control functions: BREAK, the quit functions, the error level and the call stack.
#include "runtime/core/args.h"
#include "runtime/core/machine.h"
#include "runtime/core/requests.h"
#include "runtime/core/symbols.h"
#include "runtime/library/library.h"

namespace rt::library {

namespace {

Value fnBreak(Args& args) { throw BreakRequest{args[1]}; }

Value fnQuit(Args&) { quit(); }

// ERRORLEVEL([n]): the error level before the call; sets it when n is a number.
Value fnErrorLevel(Args& args) {
  const int previous = errorLevel();
  if (args[1].isNumber()) setErrorLevel(args.integer(1));
  return Value::integer(previous);
}

// PROCNAME([n]) / PROCLINE([n]): frame n levels above the caller (0: the caller).
const detail::ActiveFrame* frameAbove(Args& args) {
  const auto& frames = detail::machine().frames;
  // PROCNAME's own frame is the last one; compared before the 1 is added, so the
  // largest number cannot overflow.
  const int64_t above = args[1].asInteger();
  if (above < -1 || above >= static_cast<int64_t>(frames.size()) - 1) return nullptr;
  return &frames[frames.size() - 1 - static_cast<size_t>(above + 1)];
}

Value fnProcName(Args& args) {
  const detail::ActiveFrame* f = frameAbove(args);
  return Value::text(f ? *f->name : std::string());
}

Value fnProcLine(Args& args) {
  const detail::ActiveFrame* f = frameAbove(args);
  return Value::integer(f ? f->line : 0);
}

constexpr FunctionDef kFunctions[] = {
    {"BREAK", fnBreak, "(any?) -> noreturn"},     {"__QUIT", fnQuit, "() -> noreturn"},
    {"QUIT", fnQuit, "() -> noreturn"},           {"ERRORLEVEL", fnErrorLevel, "(int?) -> int"},
    {"PROCNAME", fnProcName, "(count?) -> text"}, {"PROCLINE", fnProcLine, "(count?) -> count"},
};

}  // namespace

std::span<const FunctionDef> controlFunctions() { return kFunctions; }

}  // namespace rt::library
