// The driver registry, the choice at start, local data, handles, the lock and the
// base Info operation.
#include <cstdlib>
#include <string>

#include "runtime/compiler/compiler.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/errors.h"
#include "runtime/core/platform.h"
#include "runtime/core/state.h"
#include "runtime/core/symbols.h"
#include "runtime/terminal/alert.h"
#include "runtime/terminal/codepage.h"
#include "runtime/terminal/colour.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/keys.h"
#include "runtime/terminal/screen.h"
#include "runtime/terminal/terminal.h"
#include "runtime/terminal/trace.h"
#include "tests/terminal/terminal_fixture.h"

namespace {

// Passing null removes the variable: on POSIX through unsetenv, and on Windows because _putenv_s
// with an empty value deletes it.
void setEnvironment(const char* name, const char* value) {
#if defined(_WIN32)
  _putenv_s(name, value ? value : "");
#else
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}

// Changes no operation in the table and reports success, so a fake driver's init step cannot be
// what makes a registration fail.
bool fakeInit(rt::TerminalOps&) { return true; }

// Registers a driver with a name of its own for the test.
bool registerFake(const char* name, rt::TerminalOps* super = nullptr, int* id = nullptr) {
  // The record carries the name pointer itself, so the caller must keep the characters alive while
  // the registry holds them.
  return rt::registerDriver(rt::DriverRecord{name, fakeInit, super, id});
}

// The registry as the test program's main left it (the headless driver alone),
// again after each test.
class DriverRegistry : public ::testing::Test {
 protected:
  // Resetting before and after means each test sees only HEADLESS and leaves none of its own
  // registrations to the next test.
  void SetUp() override { rt::resetToStartState(); }
  void TearDown() override { rt::resetToStartState(); }
  // What the registry keeps pointers to lives until the registry has forgotten it.
  std::vector<std::string> names_;
  rt::TerminalOps super_{};
  // Handed to registerDriver as out-parameters in DriverIdIsTheRegistryIndex.
  int id_ = -1;
};

// Names compare without regard to case: "headless" clashes with HEADLESS and "Unique1" with
// UNIQUE1. A record with a null name is refused.
TEST_F(DriverRegistry, NamesAreUniqueWhateverTheirCase) {
  ASSERT_EQ(rt::registeredDrivers(), std::vector<std::string>{"HEADLESS"});
  EXPECT_FALSE(registerFake("headless"));
  EXPECT_FALSE(registerFake("HEADLESS"));
  EXPECT_TRUE(registerFake("UNIQUE1"));
  EXPECT_FALSE(registerFake("Unique1"));
  EXPECT_FALSE(rt::registerDriver(rt::DriverRecord{nullptr, fakeInit, nullptr, nullptr}));
}

TEST_F(DriverRegistry, HoldsAtMostThirtyTwoDrivers) {
  // All forty names are pushed before any is registered, so the vector never reallocates and moves
  // characters the registry already points to.
  for (int i = 0; i < 40; ++i) names_.push_back("FILL" + std::to_string(i));
  // HEADLESS already fills one of the 32 slots, so only FILL0 to FILL30 fit (i < 31) and every
  // later registration returns false.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(registerFake(names_[i].c_str()), i < 31) << i;
  EXPECT_EQ(rt::registeredDrivers().size(), 32u);
  EXPECT_EQ(rt::registeredDrivers().back(), "FILL30");
  EXPECT_FALSE(registerFake("ONEMORE"));
}

TEST_F(DriverRegistry, DriverIdIsTheRegistryIndex) {
  ASSERT_TRUE(registerFake("WITHID", &super_, &id_));
  // HEADLESS holds index 0, so the first added driver gets 1.
  EXPECT_EQ(id_, 1);
  EXPECT_EQ(rt::registeredDrivers()[id_], "WITHID");
  EXPECT_EQ(rt::headless::registerDriver(), 0);  // registered already: its id again
  EXPECT_EQ(rt::registeredDrivers(), (std::vector<std::string>{"HEADLESS", "WITHID"}));
}

TEST_F(DriverRegistry, ResetKeepsOnlyWhatTheStartHad) {
  ASSERT_TRUE(registerFake("LATER"));
  rt::setAlertsSuppressed(true);
  ASSERT_TRUE(rt::selectCodePage("DE"));
  rt::keyboardPut("typed");
  rt::defaultEventMask() = rt::kEventAll;
  // Undoes every change above: the extra driver, alert suppression, code page DE, buffered keys
  // and the widened event mask.
  rt::resetToStartState();
  EXPECT_EQ(rt::registeredDrivers(), std::vector<std::string>{"HEADLESS"});
  EXPECT_FALSE(rt::alertsSuppressed());
  EXPECT_EQ(rt::currentCodePage()->name, "EN");
  EXPECT_EQ(rt::nextKey(), 0);
  EXPECT_EQ(rt::defaultEventMask(), rt::kEventKeyboard);
  EXPECT_TRUE(registerFake("LATER")) << "the name is free again";
}

class DriverChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::resetToStartState();
    // Unset on both sides so chooseDriver sees BS_GT only when a test sets it.
    setEnvironment("BS_GT", nullptr);
  }
  void TearDown() override {
    setEnvironment("BS_GT", nullptr);
    rt::resetToStartState();
  }
};

TEST_F(DriverChoice, SwitchNamesTheDriverInAnyCase) {
  // The switch is matched without regard to case, and the record keeps its registered upper-case
  // name.
  const rt::DriverRecord* d = rt::chooseDriver("HeadLess");
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->name, "HEADLESS");
}

TEST_F(DriverChoice, EnvironmentVariableIsNextAndAnUnknownSwitchFallsThrough) {
  setEnvironment("BS_GT", "headless");
  // The switch names no driver, so the choice moves on to BS_GT.
  const rt::DriverRecord* d = rt::chooseDriver("NOSUCH");
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->name, "HEADLESS");
}

TEST_F(DriverChoice, DefaultSymbolChoosesLastAndNothingFailsWithInternalError) {
  setEnvironment("BS_GT", "NOSUCH");
  // Precondition: no default symbol exists yet, so the switch, the environment variable and the
  // symbol lookup all fail.
  ASSERT_EQ(rt::findFunction("BS_GT_HEADLESS_DEFAULT"), nullptr);
  EXPECT_EQ(rt::chooseDriver(""), nullptr);
  // The hook throws so that startTerminal does not go on without a driver and the test regains
  // control in the catch block.
  rt::setInternalErrorHook([](int code, const std::string& text) {
    throw InternalErrorRaised{code, text};
  });
  try {
    rt::startTerminal("");
    FAIL() << "a terminal started without a driver";
  } catch (const InternalErrorRaised& e) {
    EXPECT_EQ(e.code, 9998);
    EXPECT_EQ(e.text, "Screen driver initialization failure");
  }
  // Only the presence of the BS_GT_HEADLESS_DEFAULT function matters; its body returns nil and is
  // never needed here.
  rt::registerModule("CHOICE_TEST",
                     {{"BS_GT_HEADLESS_DEFAULT", [](rt::Args&) { return rt::Value(); }}});
  const rt::DriverRecord* d = rt::chooseDriver("");
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->name, "HEADLESS");
}

TEST_F(TerminalTest, StartedTerminalRunsTheDriverWithItsLocalData) {
  EXPECT_EQ(rt::currentDriverName(), "HEADLESS");
  int id = rt::headless::registerDriver();
  EXPECT_EQ(terminal()->driverId, id);
  // Local data is looked up by the driver's registry id, which the started terminal records as
  // driverId.
  EXPECT_NE(rt::driverLocalData(terminal(), id), nullptr);
  EXPECT_EQ(terminal()->ops.Version(terminal(), 0), "HEADLESS");
}

TEST_F(TerminalTest, HandleValuesFindOnlyLiveTerminals) {
  rt::Value handle = rt::terminalHandle(terminal());
  EXPECT_EQ(rt::terminalFromValue(handle), terminal());
  // An integer that was never produced by terminalHandle finds no terminal.
  EXPECT_EQ(rt::terminalFromValue(rt::Value::integer(1)), nullptr);
  rt::Value gone;
  {
    auto other = rt::makeTerminal(5, 5);
    gone = rt::terminalHandle(other.get());
    EXPECT_EQ(rt::terminalFromValue(gone), other.get());
  }
  EXPECT_EQ(rt::terminalFromValue(gone), nullptr);
}

TEST_F(TerminalTest, LockCountsReentriesOfTheSameThread) {
  ASSERT_TRUE(rt::lockTerminal(terminal()));
  ASSERT_TRUE(rt::lockTerminal(terminal()));
  EXPECT_EQ(terminal()->lockDepth, 2);
  // writeAt locks again on the same thread. The test expects it to complete even though the lock
  // is already held twice.
  rt::writeAt(0, 0, "inside");  // the services lock again on the same thread
  rt::unlockTerminal(terminal());
  rt::unlockTerminal(terminal());
  EXPECT_EQ(terminal()->lockDepth, 0);
  // A null terminal cannot be locked, so the call returns false.
  EXPECT_FALSE(rt::lockTerminal(nullptr));
}

// Sets newValue only when the caller supplies one. When the answer has no result it returns nil,
// and handled reports whether terminalInfo took the code.
rt::Value info(int code, const rt::Value* newValue = nullptr, bool* handled = nullptr) {
  rt::InfoRequest request;
  if (newValue) {
    request.hasNew = true;
    request.newValue = *newValue;
  }
  bool answered = rt::terminalInfo(code, request);
  if (handled) *handled = answered;
  return request.hasResult ? request.result : rt::Value();
}

TEST_F(TerminalTest, BaseInfoAnswersItsCodesOnly) {
  bool handled = false;
  // The base answers code 9 with true at start, which is the two-byte save form exercised in
  // SaveBufferFormFollowsInfoNine.
  EXPECT_TRUE(info(9, nullptr, &handled).asLogical());
  EXPECT_TRUE(handled);
  EXPECT_FALSE(info(40, nullptr, &handled).asLogical());
  EXPECT_TRUE(handled);
  EXPECT_FALSE(info(41, nullptr, &handled).asLogical());
  EXPECT_TRUE(handled);
  // Code 29 is not answered: handled is false and the result is nil.
  EXPECT_TRUE(info(29, nullptr, &handled).isNil());
  EXPECT_FALSE(handled);
}

TEST_F(TerminalTest, SaveBufferFormFollowsInfoNine) {
  rt::writeAt(0, 0, "a");
  rt::Value off = rt::Value::logical(false);
  // Setting code 9 returns its previous value, true. From here each saved cell takes four bytes:
  // character low and high bytes, then colour, then attribute.
  EXPECT_TRUE(info(9, &off).asLogical());
  EXPECT_EQ(rt::saveRect(0, 0, 0, 0), std::string("a\0\x07\0", 4));
  // Traced: bytes 0x41 and 0x01 give character 0x0141, 0x1F is the colour and 0x02 the attribute.
  rt::restoreRect(0, 1, 0, 1, std::string("\x41\x01\x1F\x02", 4));
  rt::ScreenCell cell;
  terminal()->ops.GetScreenCell(terminal(), 0, 1, &cell);
  EXPECT_EQ(cell.character, 0x0141);
  EXPECT_EQ(cell.attribute, 2);
  rt::Value on = rt::Value::logical(true);
  EXPECT_FALSE(info(9, &on).asLogical());
  EXPECT_EQ(rt::saveRect(0, 0, 0, 0).size(), 2u);
}

TEST_F(TerminalTest, WindowStateSavedRestoredAndRenewed) {
  rt::writeAt(2, 3, "state");
  rt::setCursorPos(4, 5);
  rt::setColourString("W+/B");
  // Code 42 returns the whole window state as an array of seven elements.
  rt::Value state = info(42);
  ASSERT_TRUE(state.isArray());
  EXPECT_EQ(state.asArray()->size(), 7u);
  rt::Value before = info(44);  // renew: cleared, "W/N", cursor home
  EXPECT_EQ(rt::headless::rowText(2).substr(3, 5), "     ");
  EXPECT_EQ(rt::colourString().substr(0, 3), "W/N");
  EXPECT_EQ(rt::cursorRow(), 0);
  info(43, &before);
  EXPECT_EQ(rt::headless::rowText(2).substr(3, 5), "state");
  EXPECT_EQ(rt::cursorRow(), 4);
  EXPECT_EQ(rt::cursorCol(), 5);
  EXPECT_EQ(rt::colourString().substr(0, 4), "W+/B");
}

TEST_F(TerminalTest, NotifierIsStoredAndReplaced) {
  EXPECT_TRUE(info(51).isNil());
  rt::Value block = rt::compileBlock("{|n| n + 1}");
  ASSERT_TRUE(block.isBlock());
  bool handled = false;
  EXPECT_TRUE(info(51, &block, &handled).isNil());
  EXPECT_TRUE(handled);
  EXPECT_TRUE(info(51).isBlock());
  rt::Value nil;
  EXPECT_TRUE(info(51, &nil).isBlock());
  EXPECT_TRUE(info(51).isNil());
}

TEST_F(TerminalTest, GtInfoFunctionPassesTheRequest) {
  // BS_GTINFO passes the integer code through, so it gives the same answers as the base: true for
  // 13 and 9, nil for the unanswered 29.
  EXPECT_TRUE(rt::callByName("BS_GTINFO", {rt::Value::integer(13)}).asLogical());
  EXPECT_TRUE(rt::callByName("BS_GTINFO", {rt::Value::integer(29)}).isNil());
  EXPECT_TRUE(rt::callByName("BS_GTINFO", {rt::Value::integer(9)}).asLogical());
}

TEST_F(TerminalTest, GtInfoWithoutANumberRaisesArgumentError) {
  int subCode = 0;
  std::string operation;
  // The handler records the error and supplies a substitute value, which the failing call then
  // returns as its result.
  rt::ErrorHandler previous = rt::setErrorHandler([&](const rt::ErrorInfo& e) {
    subCode = e.subCode;
    operation = e.operation;
    rt::ErrorOutcome outcome;
    outcome.substitute = rt::Value::text("substitute");
    return outcome;
  });
  rt::Value result = rt::callByName("BS_GTINFO", {rt::Value::text("13")});
  // Restored straight after the call, so a failing expectation below cannot leave this handler
  // installed.
  rt::setErrorHandler(previous);
  EXPECT_EQ(subCode, 3012);
  EXPECT_EQ(operation, "BS_GTINFO");
  EXPECT_EQ(result.asText(), "substitute");
}

TEST_F(TerminalTest, CodePagesByName) {
  // Code page names are found without regard to case. The DE case tables differ from EN but keep
  // their upper and lower letters the same length.
  ASSERT_NE(rt::findCodePage("en"), nullptr);
  const rt::CodePage* de = rt::findCodePage("DE");
  ASSERT_NE(de, nullptr);
  EXPECT_EQ(de->upperLetters.size(), de->lowerLetters.size());
  EXPECT_NE(de->upperLetters, rt::findCodePage("EN")->upperLetters);
  EXPECT_EQ(rt::findCodePage("XX"), nullptr);
  EXPECT_TRUE(rt::selectCodePage("DE"));
  EXPECT_EQ(rt::currentCodePage()->name, "DE");
  // A failed selection keeps the current page, which is still DE.
  EXPECT_FALSE(rt::selectCodePage("XX"));
  EXPECT_EQ(rt::currentCodePage()->name, "DE");
  rt::selectCodePage("EN");
  rt::setTerminalCodePage("EN", "EN", false);
  EXPECT_EQ(terminal()->screenCodePage, "EN");
  EXPECT_EQ(terminal()->inputCodePage, "EN");
}

TEST_F(TerminalTest, TraceWritesLinesUpToTheLevelSetAtStart) {
  rt::PortablePlatform debug;
  rt::setPlatform(&debug);
  // Set directly on the settings: a line is written to the platform's debug output only when its
  // level is at most 3.
  rt::settings().traceLevel = 3;
  rt::trace(3, "level three");
  rt::trace(4, "level four");
  rt::trace(1, "level one");
  rt::setPlatform(nullptr);
  EXPECT_EQ(debug.debugLines, (std::vector<std::string>{"level three", "level one"}));
}

TEST_F(TerminalTest, SetModeThroughTheDriver) {
  EXPECT_TRUE(rt::setMode(30, 100));
  EXPECT_EQ(rt::maxRow(), 29);
  EXPECT_EQ(rt::maxCol(), 99);
  // A row count of zero is refused and the 30 by 100 mode stays, as MAXROW confirms. Rows and
  // columns are zero-based: 30 rows give a maxRow of 29.
  EXPECT_FALSE(rt::setMode(0, 100));
  EXPECT_EQ(rt::callByName("MAXROW").asInteger(), 29);
}

}  // namespace
