// The drawing library's portable test program: the headless driver, the library's
// portable functions and the runtime's functions registered as a program's entry
// registers them; then the start state is marked and every test runs.
#include <gtest/gtest.h>

#include "draw/base/registration.h"
#include "runtime/core/state.h"
#include "runtime/headless/headless_driver.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/modules.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  rt::headless::registerDriver();
  draw_RegisterPortableFunctions();
  rt::registerRuntimeFunctions();
  rt::markStartState();
  return RUN_ALL_TESTS();
}
