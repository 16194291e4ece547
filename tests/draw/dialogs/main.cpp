// The dialogs' portable test programs: the drawing library's portable functions and
// the runtime's functions registered as a program's entry registers them; then the
// start state is marked and every test runs.
#include <gtest/gtest.h>

#include "draw/base/registration.h"
#include "runtime/core/state.h"
#include "runtime/terminal/modules.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  draw_RegisterPortableFunctions();
  rt::registerRuntimeFunctions();
  rt::markStartState();
  return RUN_ALL_TESTS();
}
