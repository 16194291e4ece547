// The trace facility: lines at a level, to the debug output.
#pragma once

#include <string_view>

namespace rt {

// Trace facility: writes the line to the debug output when the trace level set at
// start is at least `level`.
void trace(int level, std::string_view line);

}  // namespace rt
