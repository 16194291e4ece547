// The client's test program: the client's module first, as the program's entry
// registers it, then the stand-ins of the console window's wrappers and of the
// connection operations, then the runtime's functions; then the start state is
// marked and every test runs.
#include <gtest/gtest.h>

#include "client/client_module.h"
#include "runtime/core/state.h"
#include "runtime/terminal/modules.h"
#include "tests/client/fake_services.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  client::registerClientModule();
  client_test::registerFakeServices();
  rt::registerRuntimeFunctions();
  rt::markStartState();  // what each test's fixture returns to
  return RUN_ALL_TESTS();
}
