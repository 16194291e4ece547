// The program's entry: the modules in the order the program needs them, then the
// runtime's run. The client's module comes first (its MAIN is the start procedure),
// with the connection operations; then the console window driver, whose
// BS_GT_WVG_DEFAULT symbol makes it the driver chosen, and its script wrappers; the
// drawing library's functions; then the runtime's own functions.
#include <windows.h>

#include "client/client_module.h"
#include "client/connection.h"
#include "client/windows_waits.h"
#include "console/registration.h"
#include "draw/base/registration.h"
#include "runtime/terminal/modules.h"
#include "runtime/win32/entry.h"

namespace {

void registerModules() {
  client::registerClientModule(client::connectionFunctions());
  wvt_RegisterDriver();
  wvt_RegisterScriptModule();
  draw_RegisterFunctions();
  rt::registerRuntimeFunctions();
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  client::installWindowsWaits();
  rt::win32::runWindowsProgram(instance, commandLine, registerModules);
}
