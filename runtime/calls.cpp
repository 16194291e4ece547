// Calls with frames, arguments, the call stack and the re-entrant call section.
#include <cstdio>

#include "runtime/compiler.h"
#include "runtime/machine.h"
#include "runtime/machine_gc.h"
#include "runtime/settings.h"

namespace rt {

using detail::machine;

namespace {

// One NIL that lives as long as the program, so that an out-of-range argument can still be
// returned by reference.
const Value& nilValue() {
  static const Value nil;
  return nil;
}

// Non-numbers give 0, and numbers outside the 32-bit range saturate: 3000000000 gives INT32_MAX
// and -3000000000 gives INT32_MIN.
int32_t clampToInt32(const Value& v) {
  if (!v.isNumber()) return 0;
  const int64_t n = v.asInteger();
  if (n > INT32_MAX) return INT32_MAX;
  if (n < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(n);
}

}  // namespace

// ---------------------------------------------------------------------------
// Args

const Value& Args::operator[](int i) const {
  // Positions are 1-based. Position 0, a negative one or one past count() gives NIL instead of
  // reading outside the list.
  if (i < 1 || i > count()) return nilValue();
  const CallArg& a = args_[i - 1];
  // A by-reference argument is read through its pointer, so the caller's variable as it is now is
  // seen.
  return a.ref ? *a.ref : a.value;
}

void Args::setRef(int i, Value v) const {
  // Only by-reference positions are written; for a by-value or absent position the new value is
  // dropped.
  if (byRef(i)) *args_[i - 1].ref = std::move(v);
}

int32_t Args::integer(int i) const { return clampToInt32((*this)[i]); }

double Args::number(int i) const { return (*this)[i].asDouble(); }

std::string Args::text(int i) const { return (*this)[i].asText(); }

// A logical gives itself, a number gives whether it is non-zero, and NIL, text or anything else
// gives false.
bool Args::flag(int i) const {
  const Value& v = (*this)[i];
  if (v.isLogical()) return v.asLogical();
  if (v.isNumber()) return v.asDouble() != 0.0;
  return false;
}

uint32_t Args::handle(int i) const {
  // Casting through uint64_t keeps the low 32 bits, so -1 becomes 0xFFFFFFFF.
  return static_cast<uint32_t>(static_cast<uint64_t>((*this)[i].asInteger()));
}

// ---------------------------------------------------------------------------
// Calls

namespace detail {

// Kept out of line so the address is that of a real frame of its own, near the caller's stack
// position.
__attribute__((noinline)) uintptr_t stackAddress() {
  return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}

bool admitCall(std::string_view name) {
  Machine& m = machine();
  if (m.quitPending && !m.quitting) quit();  // the machine's next check of a pending quit
  Limits& l = limits();
  bool refused = false;
  if (!m.frames.empty()) {
    const uintptr_t here = stackAddress();
    // The depth is measured as the distance from stackBase down to here. It is checked only when a
    // frame already exists, and only when the stack has grown below the base.
    if (m.stackBase > here && m.stackBase - here > l.stackBudget) refused = true;
  }
  // A budget of 0 refuses, a negative one never limits, and a positive one counts down. It is
  // spent even by a call the stack check refuses.
  if (l.callBudget == 0) {
    refused = true;
  } else if (l.callBudget > 0) {
    --l.callBudget;
  }
  if (!refused) return true;
  // A refusal raises complexity error 1300 naming the call. False makes the caller return NIL
  // without pushing a frame.
  ErrorInfo e;
  e.genCode = kGenComplexity;
  e.subCode = 1300;
  e.description = genericDescription(kGenComplexity);
  e.operation = std::string(name);
  raiseError(std::move(e));
  return false;
}

}  // namespace detail

Value call(const Function* f, std::span<CallArg> args) {
  // A null function, or one without a native body, yields NIL without any admission check.
  if (!f || !f->native) return Value();
  if (!detail::admitCall(f->name)) return Value();
  detail::FrameGuard frame(&f->name, &f->module);
  Args a(args);
  return f->native(a);
}

Value call(const Function* f, std::initializer_list<Value> args) {
  // The values are copied into a local vector whose span lives through the call.
  std::vector<CallArg> list(args.begin(), args.end());
  return call(f, std::span<CallArg>(list));
}

Value callByName(std::string_view name, std::span<CallArg> args) {
  if (const Function* f = findFunction(name)) return call(f, args);
  std::vector<Value> values;
  values.reserve(args.size());
  // References are read through, so the error handler sees plain values for error 1001 under the
  // upper-cased name.
  for (const CallArg& a : args) values.push_back(a.ref ? *a.ref : a.value);
  return substituteError(kGenNoFunction, 1001, detail::upperName(name), std::move(values));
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
    // Any other type is error 1004 on "EVAL", with the callable itself placed before the
    // arguments.
    default: {
      std::vector<Value> values{callable};
      for (const CallArg& a : args) values.push_back(a.ref ? *a.ref : a.value);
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
  // The walk is reversed, so the innermost frame comes first.
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
    stack.push_back({*it->name, *it->module, it->line});
  }
  return stack;
}

void setCurrentLine(int line) {
  auto& frames = machine().frames;
  // Does nothing when no frame is active.
  if (!frames.empty()) frames.back().line = line;
}

// ---------------------------------------------------------------------------
// Re-entrant call section

bool machineRunning() {
  const detail::Machine& m = machine();
  return !m.quitting && !m.quitPending;
}

bool reentrantCall(const std::function<void()>& body) {
  // Once a quit is pending or under way, the body is not run and false is returned.
  if (!machineRunning()) return false;
  // Between two call-outs no script code is half-way through anything: a good
  // moment to free the cycles made meanwhile.
  if (detail::collectionDue()) collectGarbage();
  detail::Machine& m = machine();
  // Depth and stack base are saved so that frames the body leaves behind, whether it returns or
  // throws, are dropped afterwards.
  const size_t depth = m.frames.size();
  const uintptr_t stackBase = m.stackBase;
  m.exitHookThrew = false;
  try {
    body();
  } catch (const BreakRequest&) {
    // Nobody caught the BREAK inside the call-out: it ends there.
  } catch (...) {
    m.frames.resize(depth);
    m.stackBase = stackBase;
    if (m.exitHookThrew) throw;  // a test's exit hook ends the "process" this way
    // Any other escaping exception is reported on the error output, sets error level 1 and quits.
    writeErrorOutput("Internal error: unexpected exception in a call-out");
    writeErrorOutput(settings().endOfLine);
    setErrorLevel(1);
    quit();
  }
  m.frames.resize(depth);
  m.stackBase = stackBase;
  return true;
}

// A BREAK thrown by the body becomes the result, with frames trimmed to the entry depth. A body
// that finishes gives nullopt. Other exceptions pass through without trimming.
std::optional<Value> breakSequence(const std::function<void()>& body) {
  detail::Machine& m = machine();
  const size_t depth = m.frames.size();
  try {
    body();
  } catch (BreakRequest& request) {
    m.frames.resize(depth);
    return std::move(request.value);
  }
  return std::nullopt;
}

}  // namespace rt
