// The program's entry: the program's modules (client/program_modules.h), then the
// runtime's run.
#include <windows.h>

#include "client/program_modules.h"
#include "client/windows_waits.h"
#include "runtime/win32/entry.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  client::installWindowsWaits();
  rt::win32::runWindowsProgram(instance, commandLine, client::registerProgramModules);
}
