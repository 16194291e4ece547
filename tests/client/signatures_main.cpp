// The signature tests' program: the program's modules registered as zclient.exe and
// its function lister register them (the Windows build), or their portable part in
// the order the program has them (the native build); then the headless driver, for
// the probes' terminal. The start state is marked after, as in every test program.
#include <gtest/gtest.h>

#include "runtime/core/state.h"
#include "runtime/headless/headless_driver.h"

#ifdef _WIN32
#include "client/program_modules.h"
#else
#include "client/client_module.h"
#include "draw/base/registration.h"
#include "runtime/terminal/modules.h"
#endif

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
#ifdef _WIN32
  client::registerProgramModules();
#else
  client::registerClientModule();
  draw_RegisterPortableFunctions();
  rt::registerRuntimeFunctions();
#endif
  rt::headless::registerDriver();
  rt::markStartState();
  return RUN_ALL_TESTS();
}
