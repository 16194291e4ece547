// The default error handler: the error's alert with its choices, and the program's
// end after "Quit".
#include "runtime/settings.h"
#include "runtime/terminal.h"
#include "runtime/vm.h"

namespace rt {
namespace {

constexpr int kZeroDivide = 1340;

// The alert as a choice: a suppressed alert leaves none to wait for, which counts
// as "Quit".
int chooseByAlert(const std::string& text, const std::vector<std::string>& options) {
  if (alertsSuppressed()) return -1;
  return alert(text, options);
}

std::string callStackText() {
  std::string text;
  for (const Frame& frame : callStack())
    text += "Called from " + frame.function + "(" + std::to_string(frame.line) + ")" +
            settings().endOfLine;
  return text;
}

}  // namespace

ErrorOutcome defaultErrorHandler(const ErrorInfo& error) {
  if ((error.genCode == kGenZeroDivide || error.subCode == kZeroDivide) && error.canSubstitute)
    return ErrorOutcome{ErrorOutcome::Default, Value::integer(0)};
  std::vector<std::string> options{"Quit"};
  if (error.canRetry) options.push_back("Retry");
  if (error.canDefault) options.push_back("Default");
  const std::string line = errorLine(error);
  int choice = 0;
  while (choice == 0) choice = chooseByAlert(line, options);  // Esc: the question stands
  if (choice > 1 && choice <= static_cast<int>(options.size())) {
    if (options[choice - 1] == "Retry") return ErrorOutcome{ErrorOutcome::Retry, Value()};
    if (options[choice - 1] == "Default") return ErrorOutcome{ErrorOutcome::Default, Value()};
  }
  writeErrorOutput(line + settings().endOfLine + callStackText());
  setErrorLevel(1);
  quit();
}

void installErrorAlert() { setErrorChoiceFunction(chooseByAlert); }

}  // namespace rt
