// The error alert: the alert box as the default error handler's choice function.
#include "runtime/terminal.h"
#include "runtime/vm.h"

namespace rt {

void installErrorAlert() {
  setErrorChoiceFunction([](const std::string& text, const std::vector<std::string>& options) {
    // A suppressed alert leaves no choice to wait for: the answer is "Quit".
    if (alertsSuppressed()) return -1;
    return alert(text, options);
  });
}

}  // namespace rt
