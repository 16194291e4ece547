// The limits that scripts run within, held by the machine, at their defaults until a
// program or test changes them.
#include "runtime/core/limits.h"

#include "runtime/core/machine.h"

namespace rt {

Limits& limits() { return detail::machine().limits; }

}  // namespace rt
