// A program built on the Windows entry for the entry's tests: it prints what MAIN
// received and then does what its first argument asks.
//   level N   sets the error level N          error   raises an error; the alert's
//   quit      ends through quit()                     "Quit" is taken by Enter
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/core/args.h"
#include "runtime/core/errors.h"
#include "runtime/core/requests.h"
#include "runtime/core/symbols.h"
#include "runtime/headless/headless_driver.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/keys.h"
#include "runtime/terminal/modules.h"
#include "runtime/terminal/program.h"
#include "runtime/terminal/terminal.h"
#include "runtime/win32/entry.h"

namespace {

rt::Value probeMain(rt::Args& args) {
  std::printf("ENTRY %d\n", rt::startedThroughEntry() ? 1 : 0);
  std::printf("DRIVER %s\n", rt::currentDriverName().c_str());
  for (int i = 1; i <= args.count(); ++i) std::printf("ARG[%s]\n", args[i].asText().c_str());
  std::fflush(stdout);
  const std::string command = args.count() >= 1 ? args[1].asText() : "";
  if (command == "level") rt::setErrorLevel(std::atoi(args[2].asText().c_str()));
  if (command == "quit") {
    rt::setErrorLevel(4);
    rt::quit();
  }
  if (command == "error") {
    rt::keyboardPut("\r");
    rt::ErrorInfo error;
    error.subCode = 1001;
    error.description = "Undefined function";
    error.operation = "NOSUCH";
    rt::raiseError(error);
    rt::setErrorLevel(99);
  }
  return rt::Value();
}

rt::Value driverMarker(rt::Args&) { return rt::Value(); }

// The probe's module first (its MAIN is the start procedure), the headless driver,
// then the runtime's functions.
void registerModules() {
  rt::registerModule("PROBE", {{"MAIN", probeMain}, {"BS_GT_HEADLESS_DEFAULT", driverMarker}});
  rt::headless::registerDriver();
  rt::registerRuntimeFunctions();
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  rt::win32::runWindowsProgram(instance, commandLine, registerModules);
}
