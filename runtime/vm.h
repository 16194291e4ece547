// The script machine: the symbol table, calls with frames, by-reference arguments,
// memory variables, run-time errors and the quit and break requests.
//
// Everything runs on one thread (the GUI thread); nothing here is locked.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/value.h"

namespace rt {

// ---------------------------------------------------------------------------
// Arguments of a native script function, counted from 1.

// One argument as a caller passes it: a value, or a reference to the caller's
// variable (`@v`), which the callee may read and write.
struct CallArg {
  Value value;
  Value* ref = nullptr;  // when set, the argument is passed by reference and `value` is unused
  CallArg() = default;
  CallArg(Value v) : value(std::move(v)) {}
  static CallArg byRef(Value& variable) {
    CallArg a;
    a.ref = &variable;
    return a;
  }
};

class Args {
 public:
  explicit Args(std::span<CallArg> args) : args_(args) {}

  int count() const { return static_cast<int>(args_.size()); }
  // The value of argument i (1-based); NIL when i is past the last argument.
  const Value& operator[](int i) const;
  // Present: passed at all (an explicit NIL counts as present).
  bool present(int i) const { return i >= 1 && i <= count(); }
  // Given: present and not NIL.
  bool given(int i) const { return present(i) && !(*this)[i].isNil(); }
  bool byRef(int i) const { return present(i) && args_[i - 1].ref != nullptr; }
  // Writes a secondary result back to a by-reference argument; no effect otherwise.
  void setRef(int i, Value v) const;

  // Lenient readers of native functions: a missing, NIL or non-numeric number
  // reads as 0 and a fraction is cut toward zero; a non-text reads as the empty
  // text; a flag is a logical, or a number that is not 0.
  int32_t integer(int i) const;
  double number(int i) const;
  std::string text(int i) const;
  bool flag(int i) const;
  // A handle: the low 32 bits of the number.
  uint32_t handle(int i) const;

  std::span<CallArg> raw() const { return args_; }

 private:
  std::span<CallArg> args_;
};

using NativeFunction = Value (*)(Args& args);

// ---------------------------------------------------------------------------
// Symbol table

struct Function {
  std::string name;    // upper case
  std::string module;  // the registering module, for call stacks
  NativeFunction native = nullptr;
  bool isPublic = true;
};

struct FunctionDef {
  const char* name;
  NativeFunction native;
  bool isPublic = true;  // false: private to its module, not reachable by name
};

// Registers a module's functions. Modules register at start-up in order; the first
// module's "MAIN" is the start procedure. Private functions get an entry (so they
// show in call stacks) but are never found by name.
void registerModule(const char* module, std::initializer_list<FunctionDef> functions);
void registerModule(const char* module, std::span<const FunctionDef> functions);

// Exact, case-sensitive lookup of a public function (call-outs use this).
const Function* findFunctionExact(std::string_view name);
// Script-side lookup: the name is upper-cased first.
const Function* findFunction(std::string_view name);
// A module's own lookup, private functions included (exact name); null when none.
// Native code calls a private function through call() with this entry so that it
// shows in call stacks.
const Function* findModuleFunction(std::string_view module, std::string_view name);
// The start procedure: "MAIN" of the first module that registered one; null when none.
const Function* startProcedure();

// Registers the runtime's own library functions (module "runtime"). Idempotent; the
// first name lookup does it too, so script code always finds the library. The
// Windows entry calls it after the program's own modules, which keeps their names
// first: when two modules register the same public name, the first one wins.
void registerLibrary();

// ---------------------------------------------------------------------------
// Calls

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
// nothing, while the machine is not running: after quit began, or when a quit
// request is pending. Only the exception of a test's exit hook passes through it.
bool reentrantCall(const std::function<void()>& body);
bool machineRunning();

// ---------------------------------------------------------------------------
// Memory variables (created by assignment, readable by later code blocks)

Value* findMemvar(std::string_view name);  // upper-cased; null when it does not exist
Value& memvar(std::string_view name);      // created as NIL when missing
void clearMemvars();                       // forgets every memory variable (tests)
// A memory variable's storage never moves while it exists: a Value* stays valid
// until clearMemvars().

// ---------------------------------------------------------------------------
// Run-time errors

// The family's generic error codes (ErrorInfo::genCode).
enum ErrorGen : int {
  kGenArgument = 1,
  kGenBound = 2,
  kGenStringOverflow = 3,
  kGenNumericOverflow = 4,
  kGenZeroDivide = 5,
  kGenNumeric = 6,
  kGenSyntax = 7,
  kGenComplexity = 8,
  kGenMemory = 11,
  kGenNoFunction = 12,
  kGenNoMethod = 13,
  kGenNoVariable = 14,
  kGenCreate = 20,
  kGenOpen = 21,
  kGenClose = 22,
  kGenRead = 23,
  kGenWrite = 24,
};
// The English description of a generic code ("Argument error", "Bound error", ...).
std::string genericDescription(int genCode);

struct ErrorInfo {
  std::string subsystem = "BASE";
  int subCode = 0;
  int genCode = 0;
  std::string description;
  std::string operation;
  std::vector<Value> arguments;
  bool canRetry = false;
  bool canDefault = false;
  bool canSubstitute = false;
  int severity = 2;  // 2 error
};

// What the error handler decided.
struct ErrorOutcome {
  enum Kind { Retry, Default } kind = Default;
  Value substitute;  // the value that replaces the failed operation's result
};

// Raises a run-time error through the installed error handler. Returns the handler's
// choice (Retry or Default with a substitute); "Quit" does not return.
ErrorOutcome raiseError(ErrorInfo error);
// Shorthands of the classic argument error 3012 / operator errors: raise and return
// the substitute (NIL when there is none).
Value argumentError(std::string_view operation, const Args& args, int subCode = 3012);
// A substitutable error of any code with the given arguments: raise and return the
// substitute.
Value substituteError(int genCode, int subCode, std::string_view operation,
                      std::vector<Value> arguments);

// The handler: receives the error and returns the outcome. The Windows entry
// installs the terminal layer's default handler; tests install their own.
using ErrorHandler = std::function<ErrorOutcome(const ErrorInfo&)>;
ErrorHandler setErrorHandler(ErrorHandler handler);  // returns the previous one

// With no handler installed (or after setErrorHandler with an empty one), errors go
// to the built-in default logic: a zero divide that allows substitution answers 0
// with no alert. Otherwise it asks the choice function with the error line and the
// options "Quit", then "Retry" and "Default" where the error allows them; the
// answer is the 1-based option, 0 (Esc) asks again, and anything else (or no choice
// function) counts as "Quit". "Quit" writes the error line and one "Called from
// NAME(LINE)" line per active call to the error output, sets the error level to 1
// and quits. The program's run installs it as the handler, with the terminal
// layer's alert box as the choice function.
ErrorOutcome defaultErrorHandler(const ErrorInfo& error);
//
// The choice function: the terminal layer installs its alert box; returns the
// previous function.
using ErrorChoiceFunction =
    std::function<int(const std::string& text, const std::vector<std::string>& options)>;
ErrorChoiceFunction setErrorChoiceFunction(ErrorChoiceFunction choose);

// The error line the default handler writes: "Error BASE/1449  Syntax error: &".
std::string errorLine(const ErrorInfo& error);

// ---------------------------------------------------------------------------
// Requests

// BREAK(x): unwinds to the nearest sequence (breakSequence) carrying x. Implemented
// as a C++ exception that never crosses a Windows callback: reentrantCall and the
// window procedure boundaries absorb it.
struct BreakRequest {
  Value value;
};
// Runs body inside a sequence that absorbs a BREAK; returns the BREAK's value if one
// was raised.
std::optional<Value> breakSequence(const std::function<void()>& body);

// Ends the program: runs the exit procedures (unless cancelled), stops the terminal
// and exits the process with the error level. Never returns. A quit made while one
// is already running (from an exit procedure) skips straight to the exit.
[[noreturn]] void quit();
// The deferred quit request (system shut-down query): the machine stops granting
// re-entrant call sections and quits at its next call boundary.
void requestQuit();
bool quitRequested();
// The terminal layer's stop routine, run by quit() after the exit procedures.
void setTerminalStopHook(std::function<void()> stop);
// The cancel request (Alt+C, Ctrl+Break, window close): writes a new line, "Cancelled
// at: " and the call stack to the error output, then quits without exit procedures.
[[noreturn]] void cancel();
// The same request deferred: the lines are written now, the quit (without exit
// procedures) happens at the machine's next check, as after requestQuit. For callers
// that must return first, such as a window procedure.
void requestCancel();
// Tests replace the process exit: the hook is called with the exit code and must not
// return (it may throw).
void setExitHook(std::function<void(int exitCode)> hook);
void addExitProcedure(std::function<void()> procedure);

int errorLevel();
void setErrorLevel(int level);

// Writes text to the error output (standard error, or the sink a test installed).
void writeErrorOutput(std::string_view text);
// Replaces the error output; an empty function restores standard error.
void setErrorOutput(std::function<void(std::string_view)> sink);

// ---------------------------------------------------------------------------
// Garbage: values share arrays, blocks and objects by counted references, which
// cannot free a cycle (an array that holds itself, a block whose parameter holds
// the block). collectGarbage() finds the arrays, blocks and objects that only such
// cycles keep and empties them, so they are freed; returns how many it freed.
// reentrantCall runs it when many containers were made since the last collection;
// the idle step may run it too (its pending garbage collection). Native code keeps what it needs in
// Values or ArrayRefs (counted references), never in bare pointers into arrays.
size_t collectGarbage();

// ---------------------------------------------------------------------------
// Limits that keep any script inside the process's means. Texts longer than
// maxTextLength raise "String overflow", arrays longer than maxArrayLength "Bound
// error". callBudget, when not negative, is the number of calls the machine still
// makes before every further call raises "Operation too complex" (the fuzz target
// uses it to end endless scripts; -1, the default, is no limit).
struct Limits {
  size_t maxTextLength = size_t{64} << 20;
  size_t maxArrayLength = size_t{4} << 20;
  int64_t callBudget = -1;
  size_t stackBudget = size_t{512} << 10;  // bytes of native stack script calls may use
};
Limits& limits();

}  // namespace rt
