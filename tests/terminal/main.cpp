// The terminal layer's test program: the headless driver and the runtime's functions
// registered as a program's entry registers them, then every test.
#include <gtest/gtest.h>

#include "runtime/headless/headless_driver.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/modules.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  rt::headless::registerDriver();
  rt::registerRuntimeFunctions();
  return RUN_ALL_TESTS();
}
