// The process-wide SET settings.
#include "runtime/core/settings.h"

namespace rt {

Settings& settings() {
  static Settings* instance = new Settings;  // never destroyed, like the machine
  return *instance;
}

}  // namespace rt
