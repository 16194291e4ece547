// Run-time errors: the error record, raising it through the installed handler, the
// default handler's logic, and the error output.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/args.h"
#include "runtime/core/value.h"

namespace rt {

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

// An operation that would make an array of more elements than the array limit
// (ARRAY, AADD, a splitter with too many pieces): BASE/1131 "Bound error" with the
// operation's arguments; returns the handler's substitute.
Value arrayTooLarge(std::string_view operation, const Args& args);

// A request for memory that could not be met while a script's operation ran (a native
// function, an operator, a code block): BASE/5300 "Memory low" with the operation's
// arguments, raised through the handler; returns the handler's substitute. Within
// every limit of the runtime a script can still ask for more than the process's
// address space holds (2 GB in the 32-bit build): that is this error, not the end of
// the program.
Value memoryLow(std::string_view operation, std::vector<Value> arguments);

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

// While the default handler waits for the answer to its question, the script's
// call-outs are held back: reentrantCall runs nothing. A call-out that fails on
// every message (a dialog callback, a timer's) would otherwise raise its error again
// under the question, and again under that one, until the program ends unseen. The
// hook (the console's) is called with true when a question comes up and with false
// when it has been answered, so that it can make the question answerable.
void setErrorQuestionHook(std::function<void(bool asking)> hook);
bool errorQuestionUp();

// The error line the default handler writes: "Error BASE/1449  Syntax error: &".
std::string errorLine(const ErrorInfo& error);

// Writes text to the error output (standard error, or the sink a test installed).
void writeErrorOutput(std::string_view text);
// Replaces the error output; an empty function restores standard error.
void setErrorOutput(std::function<void(std::string_view)> sink);

}  // namespace rt
