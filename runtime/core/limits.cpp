// The limits that scripts run within, at their defaults until a program or test
// changes them.
#include "runtime/core/limits.h"

namespace rt {

Limits& limits() {
  static Limits instance;
  return instance;
}

}  // namespace rt
