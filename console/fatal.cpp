// Fatal conditions of the console window end the program through the runtime's
// internal-error routine with the console's code.
#include "console/console_internal.h"
#include "runtime/terminal/program.h"

void wvt_Fatal(const char* text) { rt::internalError(WVT_FATAL_CODE, text); }
