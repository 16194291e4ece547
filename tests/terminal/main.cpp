// The terminal layer's test program: the headless driver and the runtime's functions
// registered as a program's entry registers them, the start state marked, then every test.
#include <gtest/gtest.h>

#include "runtime/core/state.h"
#include "runtime/headless/headless_driver.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/modules.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  rt::headless::registerDriver();
  rt::registerRuntimeFunctions();
  rt::markStartState();  // what each test's fixture returns to
  return RUN_ALL_TESTS();
}
