// The Windows entry of every program built on the runtime: the program's WinMain
// comes here, and a main leads to that WinMain, so that GUI and console programs
// start the same way.
#include "runtime/win32/entry.h"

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

namespace rt::win32 {

void runWindowsProgram(HINSTANCE instance, const char* commandLine, void (*registerModules)()) {
  static WindowsPlatform platform(instance);
  setPlatform(&platform);
  registerModules();
  runProgram(splitCommandLine(commandLine ? commandLine : ""));
}

}  // namespace rt::win32

int main() {
  return WinMain(GetModuleHandleA(nullptr), nullptr,
                 const_cast<LPSTR>(argumentsOf(GetCommandLineA())), SW_SHOWDEFAULT);
}
