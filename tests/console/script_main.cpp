// The console's script test programs: the modules registered as a program's entry
// registers them, the start state marked, then every test.
#include <gtest/gtest.h>

#include "runtime/core/state.h"
#include "runtime/terminal/modules.h"
#include "tests/console/script_window_fixture.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wvt_test::registerScriptTestModules();
  rt::registerRuntimeFunctions();
  rt::markStartState();  // what each test's fixture returns to
  return RUN_ALL_TESTS();
}
