// Key reads through the headless driver: polling, waiting, type-ahead, the event
// mask, the cancel keys and the script functions of keys.
#include "tests/terminal/terminal_fixture.h"

namespace {

using rt::headless::feedKeys;

TEST_F(TerminalTest, PollReturnsZeroWithoutAKey) {
  EXPECT_EQ(rt::inkey(-1), 0);
  feedKeys({65});
  EXPECT_EQ(rt::inkey(-1), 65);
  EXPECT_EQ(rt::lastKey(), 65);
  EXPECT_EQ(rt::inkey(-1), 0);
  EXPECT_EQ(rt::lastKey(), 65);
}

TEST_F(TerminalTest, WaitWithoutLimitReadsUntilAKeyComes) {
  int reads = 0;
  rt::headless::setKeySource([&reads] { return ++reads < 5 ? 0 : 'x'; });
  EXPECT_EQ(rt::inkey(0), 'x');
  EXPECT_EQ(reads, 5);
}

TEST_F(TerminalTest, TimedWaitEndsWithoutAKey) {
  int reads = 0;
  rt::headless::setKeySource([&reads] {
    ++reads;
    return 0;
  });
  EXPECT_EQ(rt::inkey(0.05), 0);
  EXPECT_GE(reads, 1);
  feedKeys({'k'});
  EXPECT_EQ(rt::inkey(5), 'k');
}

TEST_F(TerminalTest, TypeAheadComesBeforeTheDriver) {
  rt::keyboardPut("ab");
  feedKeys({'c'});
  EXPECT_EQ(rt::inkey(-1), 'a');
  EXPECT_EQ(rt::inkey(-1), 'b');
  EXPECT_EQ(rt::inkey(-1), 'c');
}

TEST_F(TerminalTest, NextKeyLeavesTheKeyForTheNextRead) {
  feedKeys({'q'});
  EXPECT_EQ(rt::nextKey(), 'q');
  EXPECT_EQ(rt::nextKey(), 'q');
  EXPECT_EQ(rt::inkey(-1), 'q');
  EXPECT_EQ(rt::nextKey(), 0);
}

TEST_F(TerminalTest, MouseEventsPassOnlyWithTheirMaskBits) {
  feedKeys({1001, 1002, 'k'});
  EXPECT_EQ(rt::inkey(-1), 'k');
  feedKeys({1001, 1014, 1101});
  EXPECT_EQ(rt::inkey(-1, rt::kEventWheel | rt::kEventKeyboard), 1014);
  EXPECT_EQ(rt::inkey(-1, rt::kEventWheel | rt::kEventKeyboard), 1101);
  feedKeys({1001});
  EXPECT_EQ(rt::inkey(-1, rt::kEventAll), 1001);
}

TEST_F(TerminalTest, CancelKeysEndTheProgramWhileCancelIsOn) {
  for (int key : {rt::kKeyAltC, rt::kKeyCtrlBreak}) {
    feedKeys({key});
    EXPECT_THROW(rt::inkey(-1), ProgramEnded) << key;
  }
}

TEST_F(TerminalTest, QuitRequestedDuringAWaitEndsTheProgram) {
  rt::headless::setKeySource([] {
    rt::requestQuit();
    return 0;
  });
  EXPECT_THROW(rt::inkey(0), ProgramEnded);
}

TEST_F(TerminalTest, CancelKeysAreKeysWhileCancelIsOff) {
  rt::settings().cancel = false;
  feedKeys({rt::kKeyAltC, rt::kKeyCtrlBreak});
  EXPECT_EQ(rt::inkey(-1), rt::kKeyAltC);
  EXPECT_EQ(rt::inkey(-1), rt::kKeyCtrlBreak);
}

TEST_F(TerminalTest, KeyboardFunctionClearsAndANumberOnlyClears) {
  rt::keyboardPut("zz");
  rt::callByName("__KEYBOARD", {rt::Value::text("hi")});
  EXPECT_EQ(rt::inkey(-1), 'h');
  rt::callByName("__KEYBOARD", {rt::Value::integer(65)});
  EXPECT_EQ(rt::inkey(-1), 0);
}

TEST_F(TerminalTest, InkeyFunctionPollsWaitsAndTimesOut) {
  EXPECT_EQ(rt::callByName("INKEY").asInteger(), 0);
  feedKeys({'a'});
  EXPECT_EQ(rt::callByName("INKEY").asInteger(), 'a');
  EXPECT_EQ(rt::callByName("LASTKEY").asInteger(), 'a');
  int reads = 0;
  rt::headless::setKeySource([&reads] { return ++reads < 3 ? 0 : 'w'; });
  EXPECT_EQ(rt::callByName("INKEY", {rt::Value::integer(0)}).asInteger(), 'w');
  rt::headless::setKeySource(nullptr);
  EXPECT_EQ(rt::callByName("INKEY", {rt::Value::number(0.02, 2)}).asInteger(), 0);
}

TEST_F(TerminalTest, SetCancelReturnsThePreviousSetting) {
  EXPECT_TRUE(rt::callByName("SETCANCEL", {rt::Value::logical(false)}).asLogical());
  EXPECT_FALSE(rt::settings().cancel);
  EXPECT_FALSE(rt::callByName("SETCANCEL").asLogical());
}

TEST_F(TerminalTest, IdleStepRunsTheTasksInTurn) {
  // The tasks stay registered after the test: they count into statics, never into
  // this frame.
  static int first, second;
  first = second = 0;
  rt::addIdleTask([] { ++first; });
  rt::addIdleTask([] { ++second; });
  for (int i = 0; i < 4; ++i) rt::idleStep();
  EXPECT_GE(first + second, 4);  // earlier tests' tasks may share the turns
  EXPECT_GE(first, 1);
  EXPECT_GE(second, 1);
}

}  // namespace
