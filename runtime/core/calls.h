// Calls with frames for the call stack, evaluation of code blocks and symbols, and
// the re-entrant call section around call-outs from native code.
#pragma once

#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/args.h"
#include "runtime/core/symbols.h"
#include "runtime/core/value.h"

namespace rt {

// Calls a function with arguments, pushing a frame for the call stack. Script code
// that recurses without end raises an error (BASE/1300 "Operation too complex")
// before the native stack runs out.
Value call(const Function* f, std::span<CallArg> args);
Value call(const Function* f, std::initializer_list<Value> args);
// Calls a public function by (upper-cased) name; raises error 1001 "Undefined
// function" through the error handler when there is none.
Value callByName(std::string_view name, std::span<CallArg> args);
Value callByName(std::string_view name, std::initializer_list<Value> args = {});

// Evaluates a code block, a symbol or a function-name text with arguments.
Value evaluate(const Value& callable, std::span<CallArg> args);
Value evaluate(const Value& callable, std::initializer_list<Value> args = {});

// The call stack, innermost first: one frame per active call.
struct Frame {
  std::string function;
  std::string module;
  int line = 0;
};
std::vector<Frame> callStack();
void setCurrentLine(int line);  // the running frame's line, for "Called from NAME(LINE)"

// A re-entrant call section around a call-out from native code (window procedure,
// timers): saves and restores the caller's call state; absorbs a BREAK that nobody
// caught (a quit request made inside stays pending). Returns false, and runs
// nothing, while the machine is not running (after quit began, or when a quit
// request is pending) and while the default error handler's question is up. Only the exception of a
// test's exit hook passes through it.
bool reentrantCall(const std::function<void()>& body);
bool machineRunning();

}  // namespace rt
