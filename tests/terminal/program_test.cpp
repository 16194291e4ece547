// The program's run as the Windows entry drives it, with the headless driver: MAIN
// gets the arguments that are not runtime switches, the exit code is the error
// level, and "Quit" from the error alert ends with 1.
#include "runtime/terminal/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/args.h"
#include "runtime/core/errors.h"
#include "runtime/core/requests.h"
#include "runtime/core/settings.h"
#include "runtime/core/state.h"
#include "runtime/core/symbols.h"
#include "runtime/headless/headless_driver.h"
#include "runtime/terminal/alert.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/keys.h"
#include "runtime/terminal/modules.h"
#include "runtime/terminal/terminal.h"

namespace {

struct ProgramEnded {
  int exitCode;
};

std::vector<std::string> mainArguments;
rt::Settings settingsSeen;
std::string driverSeen;

rt::Value testMain(rt::Args& args) {
  mainArguments.clear();
  for (int i = 1; i <= args.count(); ++i) mainArguments.push_back(args[i].asText());
  settingsSeen = rt::settings();
  driverSeen = rt::currentDriverName();
  if (!mainArguments.empty() && mainArguments[0] == "level") rt::setErrorLevel(7);
  if (!mainArguments.empty() && mainArguments[0] == "error") {
    rt::keyboardPut("\r");  // the alert's key: Enter takes "Quit"
    rt::ErrorInfo error;
    error.subCode = 1001;
    error.description = "Undefined function";
    error.operation = "NOSUCH";
    rt::raiseError(error);
    rt::setErrorLevel(99);  // not reached after "Quit"
  }
  return rt::Value::integer(5);  // MAIN's own result is not the exit code
}

rt::Value driverMarker(rt::Args&) { return rt::Value(); }

// Each run starts from the test program's start state.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { rt::resetToStartState(); }
  void TearDown() override { rt::resetToStartState(); }
};

int run(std::vector<std::string> arguments) {
  rt::setExitHook([](int code) { throw ProgramEnded{code}; });
  try {
    rt::runProgram(std::move(arguments));
  } catch (const ProgramEnded& end) {
    rt::stopTerminal();
    rt::setExitHook(nullptr);
    return end.exitCode;
  }
  return -1;
}

TEST_F(ProgramTest, MainGetsTheArgumentsThatAreNotSwitches) {
  rt::settings().dateFormat = "changed";
  EXPECT_EQ(run({"a", "//GTHEADLESS", "b c", "--bs:noalert", ""}), 0);
  EXPECT_EQ(mainArguments, (std::vector<std::string>{"a", "b c", ""}));
  EXPECT_EQ(driverSeen, "HEADLESS");
  EXPECT_TRUE(rt::alertsSuppressed());
}

TEST_F(ProgramTest, SettingsStartAtTheirDefaults) {
  rt::settings().dateFormat = "changed";
  rt::settings().cancel = false;
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(settingsSeen.dateFormat, "mm/dd/yy");
  EXPECT_EQ(settingsSeen.epoch, 1900);
  EXPECT_TRUE(settingsSeen.escape);
  EXPECT_FALSE(settingsSeen.exitKeys);
  EXPECT_FALSE(settingsSeen.confirm);
  EXPECT_TRUE(settingsSeen.cancel);
  EXPECT_EQ(settingsSeen.decimals, 2);
  EXPECT_EQ(settingsSeen.endOfLine, "\r\n");
  EXPECT_FALSE(rt::alertsSuppressed());
}

TEST_F(ProgramTest, ExitCodeIsTheErrorLevel) {
  rt::setErrorLevel(0);
  EXPECT_EQ(run({"level"}), 7);
  rt::setErrorLevel(0);
}

TEST_F(ProgramTest, QuitFromTheErrorAlertEndsWithOne) {
  rt::setErrorLevel(0);
  EXPECT_EQ(run({"error"}), 1);
  rt::setErrorLevel(0);
}

}  // namespace

// The program's modules registered as its entry registers them: its own first (its
// MAIN is the start procedure), the headless driver, the runtime's functions; then
// the start state that each test returns to.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  rt::registerModule("PROGRAM_TEST",
                     {{"MAIN", testMain}, {"BS_GT_HEADLESS_DEFAULT", driverMarker}});
  rt::headless::registerDriver();
  rt::registerRuntimeFunctions();
  rt::markStartState();
  return RUN_ALL_TESTS();
}
