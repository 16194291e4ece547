// Key reads through the headless driver: polling, waiting, type-ahead, the event
// mask, the cancel keys and the script functions of keys.
#include "runtime/terminal/keys.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/calls.h"
#include "runtime/core/entry_handle.h"
#include "runtime/core/gc.h"
#include "runtime/core/requests.h"
#include "tests/terminal/terminal_fixture.h"

namespace {

using rt::headless::feedKeys;

// A negative wait only polls: it returns 0 at once when no key is there. lastKey keeps the last
// key actually read, not the 0 of an empty poll.
TEST_F(TerminalTest, PollReturnsZeroWithoutAKey) {
  EXPECT_EQ(rt::inkey(-1), 0);
  feedKeys({65});
  EXPECT_EQ(rt::inkey(-1), 65);
  EXPECT_EQ(rt::lastKey(), 65);
  EXPECT_EQ(rt::inkey(-1), 0);
  EXPECT_EQ(rt::lastKey(), 65);
}

// A wait of 0 has no limit: it keeps calling the key source while it returns 0, so 'x' on the
// fifth read is the result.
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
  // The timed wait ends with 0 even though the source never gives a key, after reading it at least
  // once.
  EXPECT_EQ(rt::inkey(0.05), 0);
  EXPECT_GE(reads, 1);
  feedKeys({'k'});
  EXPECT_EQ(rt::inkey(5), 'k');
}

TEST_F(TerminalTest, TypeAheadComesBeforeTheDriver) {
  // Keys put into the keyboard buffer are read before any key from the driver.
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

// Events outside the mask are read and dropped, not returned. With the default mask, 1001 and 1002
// are skipped and 'k' comes back. In the second feed, 1001 is dropped before 1014 is returned.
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
    // ProgramEnded comes from the fixture: a cancel key read while cancel is on ends the program
    // through it.
    EXPECT_THROW(rt::inkey(-1), ProgramEnded) << key;
  }
}

TEST_F(TerminalTest, QuitRequestedDuringAWaitEndsTheProgram) {
  rt::headless::setKeySource([] {
    // A quit requested while the read waits ends the program even though no key ever arrives.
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
  // Text replaces the buffer, so "zz" is gone. The later number call only empties the buffer,
  // which also drops the 'i' left from "hi".
  rt::callByName("__KEYBOARD", {rt::Value::text("hi")});
  EXPECT_EQ(rt::inkey(-1), 'h');
  rt::callByName("__KEYBOARD", {rt::Value::integer(65)});
  EXPECT_EQ(rt::inkey(-1), 0);
}

// A wait too long for the clock to count waits for the key, as a wait without limit
// does, instead of ending at once.
TEST_F(TerminalTest, WaitsBeyondTheClockHaveNoLimit) {
  for (const double seconds :
       {rt::kLongestTimedKeyWait, 1e12, 1e300, std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(seconds);
    int reads = 0;
    rt::headless::setKeySource([&reads] { return ++reads < 5 ? 0 : 'x'; });
    EXPECT_EQ(rt::inkey(seconds), 'x');
    EXPECT_EQ(reads, 5);
  }
}

// A wait that is not a number polls once, as a negative one does: one driver read,
// not counted as a read that waits for the user.
TEST_F(TerminalTest, NotANumberWaitPolls) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::function<int()> reads[] = {
      [nan] { return rt::inkey(nan); },
      [nan] { return rt::inkey(-nan); },
      [nan] {
        return static_cast<int>(rt::callByName("INKEY", {rt::Value::number(nan, 2)}).asInteger());
      },
  };
  for (const auto& read : reads) {
    int driverReads = 0;
    bool waiting = false;
    rt::headless::setKeySource([&] {
      // Records whether any driver read was flagged as one that waits for the user.
      waiting = waiting || rt::keyReadWaiting();
      return ++driverReads < 5 ? 0 : 'x';
    });
    EXPECT_EQ(read(), 0);
    EXPECT_EQ(driverReads, 1);
    EXPECT_FALSE(waiting);
  }
}

TEST_F(TerminalTest, InkeyFunctionPollsWaitsAndTimesOut) {
  EXPECT_EQ(rt::callByName("INKEY").asInteger(), 0);
  feedKeys({'a'});
  EXPECT_EQ(rt::callByName("INKEY").asInteger(), 'a');
  EXPECT_EQ(rt::callByName("LASTKEY").asInteger(), 'a');
  int reads = 0;
  rt::headless::setKeySource([&reads] { return ++reads < 3 ? 0 : 'w'; });
  EXPECT_EQ(rt::callByName("INKEY", {rt::Value::integer(0)}).asInteger(), 'w');
  // With the key source removed, the timed INKEY call times out and returns 0.
  rt::headless::setKeySource(nullptr);
  EXPECT_EQ(rt::callByName("INKEY", {rt::Value::number(0.02, 2)}).asInteger(), 0);
}

TEST_F(TerminalTest, SetCancelReturnsThePreviousSetting) {
  EXPECT_TRUE(rt::callByName("SETCANCEL", {rt::Value::logical(false)}).asLogical());
  EXPECT_FALSE(rt::settings().cancel);
  // With no argument, SETCANCEL returns the current setting and leaves it as it is.
  EXPECT_FALSE(rt::callByName("SETCANCEL").asLogical());
}

TEST_F(TerminalTest, IdleStepRunsTheTasksInTurn) {
  std::string turns;
  rt::EntryHandle first = rt::addIdleTask([&] { turns += '1'; });
  rt::EntryHandle second = rt::addIdleTask([&] { turns += '2'; });
  // Each step runs one task, taking the tasks in turn, so five steps give "12121".
  for (int i = 0; i < 5; ++i) rt::idleStep();
  EXPECT_EQ(turns, "12121");
}

// A collection that is due runs in the idle step, before its task; none runs while a
// quit is pending.
TEST_F(TerminalTest, IdleStepRunsADueCollectionBeforeTheTask) {
  // Collecting first keeps earlier garbage from making a collection due or being counted here.
  rt::collectGarbage();
  std::vector<std::weak_ptr<rt::ArrayData>> cycles;
  // Arrays that hold themselves, more than enough to make a collection due.
  auto makeCycles = [&cycles] {
    cycles.clear();
    for (int i = 0; i < 60000; ++i) {
      rt::Value a = rt::Value::newArray(1);
      (*a.asArray())[0] = a;
      cycles.push_back(a.asArray());
    }
  };
  auto freed = [&cycles] {
    return std::all_of(cycles.begin(), cycles.end(), [](const auto& w) { return w.expired(); });
  };
  bool freedWhenTaskRan = false;
  int runs = 0;
  rt::EntryHandle task = rt::addIdleTask([&] {
    ++runs;
    freedWhenTaskRan = freed();
  });
  makeCycles();
  ASSERT_TRUE(rt::detail::collectionDue());
  // The step collects first, so when the task runs all cycles are already freed.
  rt::idleStep();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(freedWhenTaskRan);

  makeCycles();
  rt::requestQuit();
  // With a quit pending the step neither collects nor runs the task: runs stays 1 and the new
  // cycles survive.
  rt::idleStep();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(freed());
}

TEST_F(TerminalTest, IdleTaskHandleTakesItsTaskOut) {
  std::string turns;
  rt::EntryHandle first = rt::addIdleTask([&] { turns += '1'; });
  {
    rt::EntryHandle second = rt::addIdleTask([&] { turns += '2'; });
    rt::idleStep();
    rt::idleStep();
  }  // the second task goes with its handle
  rt::idleStep();
  first.remove();
  rt::idleStep();
  rt::addIdleTask([&] { turns += '3'; }).release();  // stays after its handle
  rt::idleStep();
  // The trace is "12" from both tasks, then "1" after the second handle is gone, nothing after
  // remove, then "3" from the released task.
  EXPECT_EQ(turns, "1213");
}

}  // namespace
