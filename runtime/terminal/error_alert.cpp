// The default error handler's questions go to the alert box.
#include "runtime/core/errors.h"
#include "runtime/terminal/alert.h"

namespace rt {
namespace {

// A suppressed alert leaves nothing to wait for, which counts as "Quit".
int chooseByAlert(const std::string& text, const std::vector<std::string>& options) {
  if (alertsSuppressed()) return -1;
  return alert(text, options);
}

}  // namespace

void installErrorAlert() { setErrorChoiceFunction(chooseByAlert); }

}  // namespace rt
