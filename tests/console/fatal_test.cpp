// Fatal conditions of the console window reach the runtime's internal-error
// routine with code 10001 and their fixed texts. Each test leaves the process in
// the state a fatal end leaves it, so this program holds nothing else.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/state.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/program.h"
#include "runtime/terminal/terminal.h"
#include "tests/console/console_fixture.h"

namespace {

struct Fatal {
  int code;
  std::string text;
};

class FatalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::resetToStartState();
    rt::setInternalErrorHook([](int code, const std::string& text) { throw Fatal{code, text}; });
  }
  void TearDown() override { rt::resetToStartState(); }
  // Starts a terminal object with the driver, as the terminal layer does, and
  // returns the fatal error it ended with.
  static Fatal initialise(rt::Terminal* t) {
    rt::installDriver(t, "WVG");
    try {
      rt::terminalOps(t).Init(t, 0, 1, 2);
    } catch (const Fatal& fatal) {
      return fatal;
    }
    return Fatal{0, ""};
  }
};

// A platform that was not installed by the Windows entry: no module instance.
struct ConsolePlatform : rt::PortablePlatform {};

TEST_F(FatalTest, NotAGuiProgram) {
  ConsolePlatform console;
  rt::setPlatform(&console);
  auto t = rt::makeTerminal();
  const Fatal fatal = initialise(t.get());
  rt::setPlatform(&wvt_test::testPlatform());
  EXPECT_EQ(fatal.code, 10001);
  EXPECT_EQ(fatal.text, "It's not a GUI program");
}

TEST_F(FatalTest, WindowClassRefused) {
  // The class name is taken already, so the first record cannot register it.
  WNDCLASSA taken{};
  taken.lpfnWndProc = DefWindowProcA;
  taken.hInstance = GetModuleHandleA(nullptr);
  taken.lpszClassName = "Bastrel_WVG_Class";
  ASSERT_TRUE(RegisterClassA(&taken));
  auto t = rt::makeTerminal();
  const Fatal fatal = initialise(t.get());
  UnregisterClassA("Bastrel_WVG_Class", GetModuleHandleA(nullptr));
  EXPECT_EQ(wvt_WindowCount(), 0);
  EXPECT_EQ(fatal.code, 10001);
  EXPECT_EQ(fatal.text, "Failed to register WVT window class");
}

TEST_F(FatalTest, WindowCreationRefused) {
  wvt_test::ConsoleTerminal console;
  WNDCLASSA info{};
  ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), "Bastrel_WVG_Class", &info));
  // A child window without a parent cannot be created.
  console.record()->createParams->configured = true;
  console.record()->createParams->style = WS_CHILD;
  console.put(0, 0, "x", 0x07);
  try {
    console.refresh();
    ADD_FAILURE() << "no fatal error";
  } catch (const Fatal& fatal) {
    EXPECT_EQ(fatal.code, 10001);
    EXPECT_EQ(fatal.text, "Failed to create WVT window");
  }
}

TEST_F(FatalTest, MoreThan256Windows) {
  std::vector<rt::TerminalPtr> owners;
  while (wvt_WindowCount() < 256) {
    owners.push_back(rt::makeTerminal());
    ASSERT_NE(wvt_MakeWindowRecord(owners.back().get(), GetModuleHandleA(nullptr)), nullptr);
  }
  auto t = rt::makeTerminal();
  const Fatal fatal = initialise(t.get());
  EXPECT_EQ(fatal.code, 10001);
  EXPECT_EQ(fatal.text, "Maximum number of WVT windows reached, cannot create another one");
}

}  // namespace
