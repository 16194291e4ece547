// The runtime core's test program: the library registered as a program's entry
// registers it, then every test.
#include <gtest/gtest.h>

#include "runtime/library/library.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  rt::registerLibrary();
  return RUN_ALL_TESTS();
}
