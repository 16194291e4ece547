// The alert box, its suppression (//NOALERT), and its use as the default error
// handler's choice function.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rt {

// Alert box: returns the chosen option (1-based) or 0 for Esc / no choice.
// The message's lines are separated by ";". Box colour "W+/R", choice colour
// "W+/B" unless a colour pair is given.
int alert(std::string_view message, const std::vector<std::string>& options);
int alert(std::string_view message, const std::vector<std::string>& options,
          std::string_view boxColour);
// //NOALERT: every alert returns 0 at once.
void setAlertsSuppressed(bool suppressed);
bool alertsSuppressed();

// Makes the alert box the choice function of the default error handler: a
// suppressed alert counts as "Quit".
void installErrorAlert();

}  // namespace rt
