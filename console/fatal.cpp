// Fatal conditions of the console window end the program through the runtime's
// internal-error routine with the console's code.
#include "console/console_internal.h"

namespace rt {
[[noreturn]] void internalError(int code, std::string_view text);
}

void wvt_Fatal(const char* text) { rt::internalError(WVT_FATAL_CODE, text); }
