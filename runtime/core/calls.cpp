// Calls with frames, the call stack and the re-entrant call section.
#include "runtime/core/calls.h"

#include <cstdio>
#include <new>

#include "runtime/compiler/compiler.h"
#include "runtime/core/args.h"
#include "runtime/core/errors.h"
#include "runtime/core/gc.h"
#include "runtime/core/limits.h"
#include "runtime/core/machine.h"
#include "runtime/core/requests.h"
#include "runtime/core/settings.h"
#include "runtime/core/symbols.h"

namespace rt {

using detail::machine;

// ---------------------------------------------------------------------------
// Calls

namespace detail {

__attribute__((noinline)) uintptr_t stackAddress() {
  return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}

// Order: a pending quit, then stack depth, then the call budget. A refusal raises the error and
// returns false whatever the handler chose, so call returns NIL without running the function.
bool admitCall(std::string_view name) {
  Machine& m = machine();
  if (m.quitPending && !m.quitting) quit();  // the machine's next check of a pending quit
  Limits& l = limits();
  bool refused = false;
  // stackBase is set when FrameGuard pushes the first frame, so the outermost call skips the depth
  // check.
  if (!m.frames.empty()) {
    const uintptr_t here = stackAddress();
    // The stack grows downward: with the default budget, base minus here of 524288 bytes is still
    // admitted and 524289 is refused.
    if (m.stackBase > here && m.stackBase - here > l.stackBudget) refused = true;
  }
  // A budget of 1 admits this call and drops to 0, refusing every later one; negative budgets are
  // never touched.
  if (l.callBudget == 0) {
    refused = true;
  } else if (l.callBudget > 0) {
    --l.callBudget;
  }
  if (!refused) return true;
  ErrorInfo e;
  e.genCode = kGenComplexity;
  e.subCode = 1300;
  e.description = genericDescription(kGenComplexity);
  e.operation = std::string(name);
  raiseError(std::move(e));
  return false;
}

}  // namespace detail

// A null function or one without native code yields NIL with no error. Admission precedes
// FrameGuard, so a refused call leaves no frame behind.
Value call(const Function* f, std::span<CallArg> args) {
  if (!f || !f->native) return Value();
  if (!detail::admitCall(f->name)) return Value();
  detail::FrameGuard frame(&f->name, &f->module);
  Args a(args);
  try {
    return f->native(a);
  } catch (const std::bad_alloc&) {
    return memoryLow(f->name, argumentValues(args));
  }
}

Value call(const Function* f, std::initializer_list<Value> args) {
  // The span needs mutable storage that lives through the call.
  std::vector<CallArg> list(args.begin(), args.end());
  return call(f, std::span<CallArg>(list));
}

Value callByName(std::string_view name, std::span<CallArg> args) {
  if (const Function* f = findFunction(name)) return call(f, args);
  return substituteError(kGenNoFunction, 1001, detail::upperName(name), argumentValues(args));
}

Value callByName(std::string_view name, std::initializer_list<Value> args) {
  std::vector<CallArg> list(args.begin(), args.end());
  return callByName(name, std::span<CallArg>(list));
}

Value evaluate(const Value& callable, std::span<CallArg> args) {
  switch (callable.type()) {
    case Type::Block: {
      BlockRef keep = callable.asBlock();  // the block may drop its last holder meanwhile
      return keep->evaluate(args);
    }
    case Type::Symbol:
      return call(callable.asSymbol(), args);
    case Type::Text:
      return callByName(callable.asText(), args);
    default: {
      std::vector<Value> values = argumentValues(args);
      // The callable goes first, ahead of the arguments.
      values.insert(values.begin(), callable);
      return substituteError(kGenNoMethod, 1004, "EVAL", std::move(values));
    }
  }
}

Value evaluate(const Value& callable, std::initializer_list<Value> args) {
  std::vector<CallArg> list(args.begin(), args.end());
  return evaluate(callable, std::span<CallArg>(list));
}

std::vector<Frame> callStack() {
  const auto& frames = machine().frames;
  std::vector<Frame> stack;
  stack.reserve(frames.size());
  // Frames are held outermost first, hence the reversed walk; names are copied so the result
  // outlives the calls.
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
    stack.push_back({*it->name, *it->module, it->line});
  }
  return stack;
}

void setCurrentLine(int line) {
  auto& frames = machine().frames;
  if (!frames.empty()) frames.back().line = line;
}

// ---------------------------------------------------------------------------
// Re-entrant call section

bool machineRunning() {
  const detail::Machine& m = machine();
  return !m.quitting && !m.quitPending;
}

// Saves the frame depth and stack base and puts both back whether the body returns, breaks or
// throws, so the caller's depth checks and call stack are as before.
bool reentrantCall(const std::function<void()>& body) {
  if (!machineRunning() || errorQuestionUp()) return false;
  // Between two call-outs no script code is half-way through anything: a good
  // moment to free the cycles made meanwhile.
  if (detail::collectionDue()) collectGarbage();
  detail::Machine& m = machine();
  const size_t depth = m.frames.size();
  const uintptr_t stackBase = m.stackBase;
  // Cleared first so that only an exit hook that threw during this body lets its exception
  // through.
  m.exitHookThrew = false;
  try {
    body();
  } catch (const BreakRequest&) {
    // Nobody caught the BREAK inside the call-out: it ends there.
  } catch (...) {
    m.frames.resize(depth);
    m.stackBase = stackBase;
    if (m.exitHookThrew) throw;  // a test's exit hook ends the "process" this way
    writeErrorOutput("Internal error: unexpected exception in a call-out");
    writeErrorOutput(settings().endOfLine);
    setErrorLevel(1);
    quit();
  }
  m.frames.resize(depth);
  m.stackBase = stackBase;
  return true;
}

}  // namespace rt
