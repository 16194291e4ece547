// The key queue: 127 waiting keys at most, a call-out for every key stored, and
// the rule that drops a repeated mouse or frame move while the previous one waits.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/terminal/driver.h"
#include "tests/console/console_fixture.h"

namespace {

using wvt_test::calloutLog;
using wvt_test::ConsoleTerminal;

// The call-out log is shared by every test, so SetUp empties it; each test then sees only the
// call-outs of the keys it stored itself.
class KeyQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { calloutLog().clear(); }
  ConsoleTerminal console_;  // no window: the queue works without one
};

// 128 keys go into a queue that holds 127, so key 128 is missing from the drain. The call-out log
// still lists all 128, because the call-out is made even for the key that the full queue loses.
TEST_F(KeyQueueTest, FullQueueLosesTheNewestKeyButReportsIt) {
  std::vector<int> stored;
  for (int key = 1; key <= 128; ++key) {
    wvt_QueueKey(console_.record(), key);
    stored.push_back(key);
  }
  std::vector<int> expected(stored.begin(), stored.begin() + 127);
  EXPECT_EQ(console_.drainKeys(), expected);
  EXPECT_EQ(calloutLog().keys, stored);
}

// Three rounds of 100 keys pass 300 keys through, more than twice the 127-key capacity, so the
// read and write positions cross the end of the ring. Checking the first and last key of each
// round catches a key lost or reordered at the wrap.
TEST_F(KeyQueueTest, QueueWrapsAroundTheRing) {
  WvtWindow* record = console_.record();
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 100; ++i) wvt_QueueKey(record, round * 1000 + i);
    std::vector<int> keys = console_.drainKeys();
    ASSERT_EQ(keys.size(), 100u);
    EXPECT_EQ(keys.front(), round * 1000);
    EXPECT_EQ(keys.back(), round * 1000 + 99);
  }
}

// The key starts at -5 so the test sees that wvt_NextKey writes 0 on an empty queue rather than
// leaving the variable as it was; ReadKey also answers 0.
TEST_F(KeyQueueTest, EmptyQueueReadsZero) {
  int key = -5;
  EXPECT_FALSE(wvt_NextKey(console_.record(), &key));
  EXPECT_EQ(key, 0);
  rt::Terminal* t = console_.terminal();
  EXPECT_EQ(rt::terminalOps(t).ReadKey(t, 0), 0);
}

struct MoveCase {
  const char* name;
  std::vector<int> keys;      // stored in this order; 0 stands for a read between
  std::vector<int> reported;  // call-outs made
};

class RepeatedMoveTest : public KeyQueueTest, public ::testing::WithParamInterface<MoveCase> {};

// A 0 in the case's keys drains the queue, so a later move no longer finds its predecessor
// waiting.
TEST_P(RepeatedMoveTest, DropsOnlyAWaitingRepeat) {
  const MoveCase& c = GetParam();
  WvtWindow* record = console_.record();
  for (int key : c.keys) {
    if (key == 0) {
      console_.drainKeys();
    } else {
      wvt_QueueKey(record, key);
    }
  }
  EXPECT_EQ(calloutLog().keys, c.reported);
}

// Only a move whose twin still waits is dropped. In MoveAfterButton, 1002 waits before the first
// 1001, so that move is kept and only the second 1001 is dropped. OtherKeysRepeat shows that key 5
// and the button 1002 are stored twice.
INSTANTIATE_TEST_SUITE_P(
    Moves, RepeatedMoveTest,
    ::testing::Values(MoveCase{"TwoMovesWaiting", {1001, 1001}, {1001}},
                      MoveCase{"ReadBetweenMoves", {1001, 0, 1001}, {1001, 1001}},
                      MoveCase{"MoveAfterButton", {1002, 1001, 1001}, {1002, 1001}},
                      MoveCase{"FrameMoves", {1016, 1016, 1001}, {1016, 1001}},
                      MoveCase{"OtherKeysRepeat", {5, 5, 1002, 1002}, {5, 5, 1002, 1002}}),
    [](const auto& info) { return std::string(info.param.name); });

// A negative code such as -33 comes back unchanged and in order; once both keys are read, ReadKey
// gives 0.
TEST_F(KeyQueueTest, ReadKeyTakesQueuedKeysInOrder) {
  rt::Terminal* t = console_.terminal();
  wvt_QueueKey(console_.record(), 65);
  wvt_QueueKey(console_.record(), -33);
  EXPECT_EQ(rt::terminalOps(t).ReadKey(t, 0), 65);
  EXPECT_EQ(rt::terminalOps(t).ReadKey(t, 0), -33);
  EXPECT_EQ(rt::terminalOps(t).ReadKey(t, 0), 0);
}

}  // namespace
