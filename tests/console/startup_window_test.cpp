// BS_NOSTARTUPWINDOW in the symbol table starts the console window hidden, unless
// creation parameters say otherwise. The symbol is program-wide, hence this program.
#include <gtest/gtest.h>
#include <windows.h>

#include "runtime/core/args.h"
#include "runtime/core/state.h"
#include "runtime/core/symbols.h"
#include "tests/console/console_fixture.h"

namespace {

rt::Value marker(rt::Args&) { return rt::Value(); }

class StartupWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::resetToStartState();
    rt::registerModule("NOSTART", {{"BS_NOSTARTUPWINDOW", marker}});
  }
  void TearDown() override { rt::resetToStartState(); }
};

TEST_F(StartupWindowTest, SymbolStartsTheWindowHidden) {
  wvt_test::ConsoleTerminal console;
  console.createWindow();
  ASSERT_NE(console.window(), nullptr);
  EXPECT_FALSE(IsWindowVisible(console.window()));
}

TEST_F(StartupWindowTest, ConfiguredVisibleWindowIsShownAllTheSame) {
  wvt_test::ConsoleTerminal console;
  console.record()->createParams->configured = true;
  console.record()->createParams->visible = true;
  console.createWindow();
  EXPECT_TRUE(IsWindowVisible(console.window()));
}

}  // namespace
