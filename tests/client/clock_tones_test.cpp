// Tone sequences, the clock switch and settings, and drawing the clock.
#include "client/clock_tones.h"

#include "client/client_module.h"
#include "client_fixture.h"
#include "runtime/core/calls.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/screen.h"

namespace client_test {
namespace {

using client::state;

TEST(ToneSequenceTest, NamesMatchExactly) {
  const std::vector<std::pair<std::string, size_t>> cases{
      {"THUD", 1},   {"WAITON", 2}, {"WAITOFF", 2}, {"CHARGE", 6}, {"NANNYBOO", 6},
      {"BADKEY", 2}, {"thud", 0},   {"THUD ", 0},   {"", 0},       {"CHARGE2", 0}};
  // Lower case, a trailing blank, an empty name or an extra character all give no tones, so only
  // an exact name has a sequence.
  for (const auto& [name, count] : cases) {
    EXPECT_EQ(client::toneSequence(name).size(), count) << "'" << name << "'";
  }
  const auto charge = client::toneSequence("CHARGE");
  EXPECT_EQ(charge[3].frequency, 1046);
  EXPECT_EQ(charge[5].duration, 8);
  EXPECT_EQ(client::toneSequence("BADKEY")[1].frequency, 240);
  // A duration can be a fraction of a tick.
  EXPECT_EQ(client::toneSequence("THUD")[0].duration, 0.5);
}

TEST(ClockTextTest, ShowsHoursMinutesSeconds) {
  EXPECT_EQ(client::clockText(0), "00:00:00");
  // Seconds are cut, not rounded: 3661.75 shows 01:01:01 and 86399.9 shows 23:59:59.
  EXPECT_EQ(client::clockText(3661.75), "01:01:01");
  EXPECT_EQ(client::clockText(86399.9), "23:59:59");
}

class ClockTest : public ClientTest {
 protected:
  rt::Value call(const char* name, std::initializer_list<rt::Value> args = {}) {
    return rt::callByName(name, args);
  }
};

// The Tone operation is given a lambda without captures, so the tones it hears are reached through
// this pointer.
std::vector<std::pair<double, double>>* playedTones;

TEST_F(ClockTest, PlayMusicAsksTheToneOperationForEachTone) {
  std::vector<std::pair<double, double>> played;
  playedTones = &played;
  rt::terminalOps(terminal_.get()).Tone = [](rt::Terminal*, double frequency, double duration) {
    playedTones->push_back({frequency, duration});
  };
  call("PLAYMUSIC", {rt::Value::text("NANNYBOO")});
  ASSERT_EQ(played.size(), 6u);
  // The fourth NANNYBOO tone is 220 Hz for 2 ticks.
  EXPECT_EQ(played[3], (std::pair<double, double>{220, 2}));
  played.clear();
  // A lower-case name and a call without an argument both play nothing and raise no error, while a
  // number (below) is one error.
  call("PLAYMUSIC", {rt::Value::text("nannyboo")});
  call("PLAYMUSIC");
  EXPECT_TRUE(played.empty());
  EXPECT_TRUE(errors_.empty());
  call("PLAYMUSIC", {rt::Value::integer(3)});
  EXPECT_EQ(errors_.size(), 1u);
}

TEST_F(ClockTest, SetClockReturnsThePreviousSwitch) {
  EXPECT_FALSE(call("SETCLOCK").asLogical());
  // An integer is not a switch: the call returns false and leaves the clock off.
  EXPECT_FALSE(call("SETCLOCK", {rt::Value::integer(1)}).asLogical());
  EXPECT_FALSE(state().clockOn);
  // Setting true returns the previous false, and the call after it returns true.
  EXPECT_FALSE(call("SETCLOCK", {rt::Value::logical(true)}).asLogical());
  EXPECT_TRUE(call("SETCLOCK").asLogical());
  EXPECT_TRUE(state().clockOn);
}

TEST_F(ClockTest, SetClockInfoTakesThreePiecesAndReturnsACopy) {
  // The first call returns the empty settings held before it. Only the first three pieces are
  // kept, and extra is dropped.
  const rt::Value before = call("SETCLOCKINFO", {rt::Value::text("0;72;W+/B;extra")});
  EXPECT_TRUE(before.asArray()->empty());
  rt::Value copy = call("SETCLOCKINFO");
  ASSERT_EQ(copy.asArray()->size(), 3u);
  EXPECT_EQ((*copy.asArray())[0].asInteger(), 0);
  EXPECT_EQ((*copy.asArray())[1].asInteger(), 72);
  EXPECT_EQ((*copy.asArray())[2].asText(), "W+/B");
  (*copy.asArray())[1] = rt::Value::integer(5);
  // The returned array is a copy, so changing it leaves the settings unchanged.
  EXPECT_EQ((*state().clockInfo.asArray())[1].asInteger(), 72);

  // Fewer than three pieces leave the settings as they were.
  call("SETCLOCKINFO", {rt::Value::text("3;4")});
  EXPECT_EQ((*state().clockInfo.asArray())[1].asInteger(), 72);
  // Pieces that are not numbers give row and column 0.
  call("SETCLOCKINFO", {rt::Value::text("a;b;W/N")});
  EXPECT_EQ((*state().clockInfo.asArray())[0].asInteger(), 0);
  EXPECT_EQ((*state().clockInfo.asArray())[1].asInteger(), 0);
  EXPECT_EQ((*state().clockInfo.asArray())[2].asText(), "W/N");
}

TEST_F(ClockTest, DrawsTheTimeAndPutsTheCursorBack) {
  // 3661 seconds into the day is 01:01:01.
  platform_.clock = 3661 * 1000;
  rt::setCursorPos(5, 10);
  rt::setCursorShape(1);
  call("SETCLOCKINFO", {rt::Value::text("0;72;W+/B")});
  call("DISPCLOCK");
  EXPECT_EQ(rowText(0).substr(72), "        ");  // still off
  call("SETCLOCK", {rt::Value::logical(true)});
  call("DISPCLOCK");
  EXPECT_EQ(rowText(0).substr(72), "01:01:01");
  // W+/B gives colour 0x1F: bright white on blue.
  EXPECT_EQ(cell(0, 75).colour, 0x1F);
  // Drawing the clock puts the cursor's row, column and shape back as they were.
  EXPECT_EQ(rt::cursorRow(), 5);
  EXPECT_EQ(rt::cursorCol(), 10);
  EXPECT_EQ(rt::cursorShape(), 1);
}

TEST_F(ClockTest, ClockNearTheEdgeShowsWhatFits) {
  platform_.clock = 3661 * 1000;
  call("SETCLOCK", {rt::Value::logical(true)});
  call("SETCLOCKINFO", {rt::Value::text("2;76;W/N")});
  call("DISPCLOCK");
  // At column 76 only four characters fit, and nothing runs on to the next row.
  EXPECT_EQ(rowText(2).substr(76), "01:0");
  EXPECT_EQ(rowText(3), std::string(80, ' '));
  call("SETCLOCKINFO", {rt::Value::text("30;0;W/N")});
  call("DISPCLOCK");  // outside the screen: nothing drawn
  EXPECT_EQ(rowText(24), std::string(80, ' '));
}

// With the switch on but no settings given, DISPCLOCK leaves the row as it was.
TEST_F(ClockTest, ClockOnWithoutSettingsDrawsNothing) {
  const std::string before = rowText(0);
  call("SETCLOCK", {rt::Value::logical(true)});
  call("DISPCLOCK");
  EXPECT_EQ(rowText(0), before);
}

}  // namespace
}  // namespace client_test
