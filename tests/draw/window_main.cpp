// The drawing library's and the dialogs' test programs under Wine: the console's
// script test modules, the drawing library's functions and the runtime's functions
// registered as the program's entry registers them; then the start state is marked
// and every test runs.
#include <gtest/gtest.h>

#include "draw/base/registration.h"
#include "runtime/core/state.h"
#include "runtime/terminal/modules.h"
#include "tests/console/script_window_fixture.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wvt_test::registerScriptTestModules();
  draw_RegisterFunctions();
  rt::registerRuntimeFunctions();
  rt::markStartState();
  return RUN_ALL_TESTS();
}
