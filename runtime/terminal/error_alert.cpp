// The default error handler: the error's alert with its choices, and the program's
// end after "Quit".
#include "runtime/settings.h"
#include "runtime/terminal.h"
#include "runtime/vm.h"

namespace rt {
namespace {

constexpr int kZeroDivide = 1340;

std::string callStackText() {
  std::string text;
  for (const Frame& frame : callStack())
    text += "Called from " + frame.function + "(" + std::to_string(frame.line) + ")" +
            settings().endOfLine;
  return text;
}

}  // namespace

ErrorOutcome defaultErrorHandler(const ErrorInfo& error) {
  if (error.subsystem == "BASE" && error.subCode == kZeroDivide) {
    ErrorOutcome outcome;
    outcome.kind = ErrorOutcome::Default;
    outcome.substitute = Value::integer(0);
    return outcome;
  }
  std::vector<std::string> options{"Quit"};
  if (error.canRetry) options.push_back("Retry");
  if (error.canDefault) options.push_back("Default");
  const std::string line = errorLine(error);
  // Esc leaves no choice: the alert comes again until one is taken. Suppressed
  // alerts leave none either, and then the program ends as after "Quit".
  int choice = 0;
  while (choice == 0 && !alertsSuppressed()) choice = alert(line, options);
  if (choice > 1 && options[choice - 1] == "Retry") return ErrorOutcome{ErrorOutcome::Retry, {}};
  if (choice > 1 && options[choice - 1] == "Default")
    return ErrorOutcome{ErrorOutcome::Default, {}};
  writeErrorOutput(line + settings().endOfLine + callStackText());
  setErrorLevel(1);
  quit();
}

}  // namespace rt
