// Run-time errors: raising them through the handler, and the default handler's logic.
#include "runtime/core/errors.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/machine.h"
#include "runtime/core/requests.h"
#include "runtime/core/settings.h"

namespace rt {

using detail::machine;

namespace {

// More nested errors than this (an error inside the handler of an error inside ...)
// means the handler itself keeps failing: the program ends.
constexpr int kMaxNestedErrors = 8;

void writeCallStack(const char* prefix) {
  const std::string& eol = settings().endOfLine;
  for (const Frame& f : callStack()) {
    writeErrorOutput(eol);
    writeErrorOutput(prefix + f.function + "(" + std::to_string(f.line) + ")");
  }
  writeErrorOutput(eol);
}

[[noreturn]] void quitAfterError(const ErrorInfo& error) {
  writeErrorOutput(errorLine(error));
  writeCallStack("Called from ");
  setErrorLevel(1);
  quit();
}

// raiseError checks the count before this raises it, so up to eight handlers can be active at once
// and the ninth nested error quits.
struct ErrorDepth {
  ErrorDepth() { ++machine().errorDepth; }
  ~ErrorDepth() { --machine().errorDepth; }
};

// While the default handler's question is up, call-outs are held back (see
// reentrantCall), and the hook is told when it comes and goes.
class ErrorQuestion {
 public:
  // The count rises before the hook hears true and falls only after it hears false, so the hook
  // sees errorQuestionUp true both times.
  ErrorQuestion() : hook_(machine().errorQuestionHook) {
    ++machine().errorQuestions;
    if (hook_) hook_(true);
  }
  ~ErrorQuestion() {
    if (hook_) hook_(false);
    --machine().errorQuestions;
  }
  ErrorQuestion(const ErrorQuestion&) = delete;
  ErrorQuestion& operator=(const ErrorQuestion&) = delete;

 private:
  std::function<void(bool)> hook_;  // a copy: the one told of the start hears the end
};

}  // namespace

// Codes without an entry give an empty text, which errorLine then leaves out.
std::string genericDescription(int genCode) {
  switch (genCode) {
    case kGenArgument:
      return "Argument error";
    case kGenBound:
      return "Bound error";
    case kGenStringOverflow:
      return "String overflow";
    case kGenNumericOverflow:
      return "Numeric overflow";
    case kGenZeroDivide:
      return "Zero divisor";
    case kGenNumeric:
      return "Numeric error";
    case kGenSyntax:
      return "Syntax error";
    case kGenComplexity:
      return "Operation too complex";
    case kGenMemory:
      return "Memory low";
    case kGenNoFunction:
      return "Undefined function";
    case kGenNoMethod:
      return "No exported method";
    case kGenNoVariable:
      return "Variable does not exist";
    case kGenCreate:
      return "Create error";
    case kGenOpen:
      return "Open error";
    case kGenClose:
      return "Close error";
    case kGenRead:
      return "Read error";
    case kGenWrite:
      return "Write error";
    default:
      return "";
  }
}

// Severity 2, BASE, subCode 1300, genCode 8 and operation FOO give "Error BASE/1300  Operation too
// complex: FOO"; severity 1 gives "Warning", and subCode 0 drops the slash and number.
std::string errorLine(const ErrorInfo& error) {
  std::string line = error.severity > 1 ? "Error " : "Warning ";
  line += error.subsystem;
  if (error.subCode != 0) {
    line += '/';
    line += std::to_string(error.subCode);
  }
  const std::string description =
      error.description.empty() ? genericDescription(error.genCode) : error.description;
  if (!description.empty()) line += "  " + description;
  if (!error.operation.empty()) line += ": " + error.operation;
  return line;
}

ErrorOutcome raiseError(ErrorInfo error) {
  detail::Machine& m = machine();
  // Filled before the depth check so that a line written by quitAfterError also carries the
  // description.
  if (error.description.empty()) error.description = genericDescription(error.genCode);
  if (m.errorDepth >= kMaxNestedErrors) quitAfterError(error);
  ErrorDepth depth;
  ErrorHandler handler = m.handler;  // a copy: the handler may replace itself
  return handler ? handler(error) : defaultErrorHandler(error);
}

ErrorHandler setErrorHandler(ErrorHandler handler) {
  ErrorHandler previous = std::move(machine().handler);
  machine().handler = std::move(handler);
  return previous;
}

void setErrorQuestionHook(std::function<void(bool asking)> hook) {
  machine().errorQuestionHook = std::move(hook);
}

bool errorQuestionUp() { return machine().errorQuestions > 0; }

ErrorChoiceFunction setErrorChoiceFunction(ErrorChoiceFunction choose) {
  ErrorChoiceFunction previous = std::move(machine().choose);
  machine().choose = std::move(choose);
  return previous;
}

// Options keep their order, Quit first: with canDefault only they are Quit and Default, so answer
// 2 means Default and 1 means Quit. Retry and Default return a NIL substitute.
ErrorOutcome defaultErrorHandler(const ErrorInfo& error) {
  if (error.genCode == kGenZeroDivide && error.canSubstitute) {
    return {ErrorOutcome::Default, Value::integer(0)};
  }
  std::vector<std::string> options{"Quit"};
  if (error.canRetry) options.push_back("Retry");
  if (error.canDefault) options.push_back("Default");
  const std::string text = errorLine(error);
  for (;;) {
    // Fetched on each round, so after an Esc the current choice function is asked, or the loop
    // ends when none is set.
    ErrorChoiceFunction choose = machine().choose;
    if (!choose) break;
    // The question object lives only through the call to the choice function, so call-outs are
    // held back exactly while it waits.
    const int choice = [&] {
      const ErrorQuestion question;
      return choose(text, options);
    }();
    if (choice == 0) continue;  // Esc: the question stands
    // Negative or too large answers, like a missing choice function, end in quitAfterError.
    if (choice < 1 || choice > static_cast<int>(options.size())) break;
    const std::string& option = options[choice - 1];
    if (option == "Retry") return {ErrorOutcome::Retry, Value()};
    if (option == "Default") return {ErrorOutcome::Default, Value()};
    break;
  }
  quitAfterError(error);
}

// Marks the error substitutable but neither retryable nor defaultable, so the default handler
// offers only Quit unless it is a zero divide.
Value substituteError(int genCode, int subCode, std::string_view operation,
                      std::vector<Value> arguments) {
  ErrorInfo e;
  e.genCode = genCode;
  e.subCode = subCode;
  e.operation = std::string(operation);
  e.arguments = std::move(arguments);
  e.canSubstitute = true;
  return raiseError(std::move(e)).substitute;
}

Value argumentError(std::string_view operation, const Args& args, int subCode) {
  return substituteError(kGenArgument, subCode, operation, argumentValues(args.raw()));
}

// Not substitutable: the default handler offers only Quit, and only an installed handler's
// substitute comes back.
Value arrayTooLarge(std::string_view operation, const Args& args) {
  ErrorInfo e;
  e.genCode = kGenBound;
  e.subCode = 1131;
  e.operation = std::string(operation);
  e.arguments = argumentValues(args.raw());
  return raiseError(std::move(e)).substitute;
}

Value memoryLow(std::string_view operation, std::vector<Value> arguments) {
  return substituteError(kGenMemory, 5300, operation, std::move(arguments));
}

void writeErrorOutput(std::string_view text) {
  detail::Machine& m = machine();
  if (m.errorOutput) {
    m.errorOutput(text);
    return;
  }
  // Flushed on each write so the text is out before a quit that may follow at once.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void setErrorOutput(std::function<void(std::string_view)> sink) {
  // An empty function makes the check in writeErrorOutput fail, so standard error is used again.
  machine().errorOutput = std::move(sink);
}

}  // namespace rt
