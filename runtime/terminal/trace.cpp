// The trace facility: a line reaches the debug-output channel when the trace level
// set at start is at least the line's own level.
#include "runtime/terminal/trace.h"

#include "runtime/core/platform.h"
#include "runtime/core/settings.h"

namespace rt {

void trace(int level, std::string_view line) {
  if (level <= settings().traceLevel) platform().debugOutput(line);
}

}  // namespace rt
