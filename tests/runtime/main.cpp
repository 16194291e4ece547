// The runtime core's test program: the library registered as a program's entry
// registers it, the start state marked, then every test.
#include <gtest/gtest.h>

#include "runtime/core/state.h"
#include "runtime/library/library.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  rt::registerLibrary();
  rt::markStartState();  // what each test's fixture returns to
  return RUN_ALL_TESTS();
}
