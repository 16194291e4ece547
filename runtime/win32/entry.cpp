// The Windows entry of every program built on the runtime: linking rt_win32 gives
// the executable its WinMain (and a main that leads to it, so that GUI and console
// programs start the same way).
#include <windows.h>

#include "runtime/terminal/program.h"
#include "runtime/win32/windows_platform.h"

namespace {

// The arguments part of the process's command line, as WinMain receives it: the
// program name (quoted or up to the first blank) and the blanks after it skipped.
const char* argumentsOf(const char* commandLine) {
  const char* p = commandLine ? commandLine : "";
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  static rt::win32::WindowsPlatform platform(instance);
  rt::setPlatform(&platform);
  rt::runProgram(rt::splitCommandLine(commandLine ? commandLine : ""));
}

int main() {
  return WinMain(GetModuleHandleA(nullptr), nullptr,
                 const_cast<LPSTR>(argumentsOf(GetCommandLineA())), SW_SHOWDEFAULT);
}
