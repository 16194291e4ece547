// The console's script test programs: the modules registered as a program's entry
// registers them, then every test.
#include <gtest/gtest.h>

#include "tests/console/script_window_fixture.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wvt_test::registerScriptTestModules();
  return RUN_ALL_TESTS();
}
