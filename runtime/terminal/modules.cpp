// The runtime's own script modules, in the order a program registers them.
#include "runtime/terminal/modules.h"

#include "runtime/library/library.h"

namespace rt {

void registerRuntimeFunctions() {
  registerTerminalFunctions();
  registerLibrary();
}

}  // namespace rt
