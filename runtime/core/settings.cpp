// The process-wide SET settings, held by the machine.
#include "runtime/core/settings.h"

#include "runtime/core/machine.h"

namespace rt {

Settings& settings() { return detail::machine().settings; }

}  // namespace rt
