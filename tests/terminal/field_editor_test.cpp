// The edit loop's movement and ending keys, editing inside a field, colours, the
// cursor, and key reads through the key buffer.
#include <array>

#include "runtime/core/platform.h"
#include "runtime/terminal/colour.h"
#include "runtime/terminal/keys.h"
#include "runtime/terminal/screen.h"
#include "tests/terminal/field_fixture.h"

namespace field_test {
namespace {

// ---------------------------------------------------------------------------
// Three text fields "aaaa", "bbbb", "cccc": keys in, the three values out.

struct MoveCase {
  const char* name;
  std::vector<int> keys;
  std::array<const char*, 3> values;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class FieldMoves : public FieldTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(FieldMoves, KeysMoveBetweenFieldsAndEndTheForm) {
  for (int row = 0; row < 3; ++row)
    addField(2 + row, 10, rt::Value::text(std::string(4, 'a' + row)));
  edit(GetParam().keys);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(valueOf(i), std::string("C:") + GetParam().values[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FieldMoves,
    ::testing::Values(
        MoveCase{"EnterGoesOnAndEndsOnTheLast",
                 {'x', kEnter, 'y', kEnter, 'z', kEnter},
                 {"xaaa", "ybbb", "zccc"}},
        MoveCase{"UpOnTheFirstStaysThere", {kUp, 'x', kPgDn}, {"xaaa", "bbbb", "cccc"}},
        MoveCase{"DownAndTabGoForward", {kDown, kTab, 'z', kCtrlW}, {"aaaa", "bbbb", "zccc"}},
        MoveCase{"UpAndShiftTabGoBack",
                 {kTab, kTab, kUp, 'y', kShiftTab, 'x', kPgUp},
                 {"xaaa", "ybbb", "cccc"}},
        MoveCase{"CtrlHomeGoesToTheFirst",
                 {kTab, kTab, kCtrlHome, 'x', kPgDn},
                 {"xaaa", "bbbb", "cccc"}},
        MoveCase{
            "DownOnTheLastStaysThere", {kTab, kTab, kDown, 'z', kCtrlW}, {"aaaa", "bbbb", "zccc"}},
        MoveCase{"EscDropsOnlyTheEditOfTheCurrentField",
                 {'x', kTab, 'y', kEsc},
                 {"xaaa", "bbbb", "cccc"}},
        MoveCase{"LeavingBackwardsWritesTheField",
                 {kTab, 'y', kUp, 'x', kEsc},
                 {"aaaa", "ybbb", "cccc"}},
        MoveCase{"TypingPastTheEndActsAsEnter",
                 {'1', '2', '3', '4', '5', kCtrlW},
                 {"1234", "5bbb", "cccc"}},
        MoveCase{"TypingPastTheEndOfTheLastEndsTheForm",
                 {kTab, kTab, 'w', 'x', 'y', 'z'},
                 {"aaaa", "bbbb", "wxyz"}},
        MoveCase{"PgUpEndsTheForm", {'x', kPgUp}, {"xaaa", "bbbb", "cccc"}},
        MoveCase{"PgDnEndsTheForm", {kTab, 'y', kPgDn}, {"aaaa", "ybbb", "cccc"}},
        MoveCase{"CtrlWAndCtrlEndEndTheForm", {kTab, kTab, 'z', kCtrlW}, {"aaaa", "bbbb", "zccc"}},
        MoveCase{"EscOnAnUneditedFieldKeepsEverything", {kEsc}, {"aaaa", "bbbb", "cccc"}},
        // Function keys, Alt+A, the window's resize event: no effect.
        MoveCase{"OtherKeysDoNothing", {-1, 286, 1101, 'x', kCtrlW}, {"xaaa", "bbbb", "cccc"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FieldTest, ConfirmOnKeepsTheCursorInAFullField) {
  rt::settings().confirm = true;
  addField(2, 10, rt::Value::text("aaaa"));
  addField(3, 10, rt::Value::text("bbbb"));
  edit({'1', '2', '3', '4', '5', kCtrlW});
  EXPECT_EQ(valueOf(0), "C:1235");
  EXPECT_EQ(valueOf(1), "C:bbbb");
}

TEST_F(FieldTest, EscapeOffIgnoresEsc) {
  rt::settings().escape = false;
  addField(2, 10, rt::Value::text("aaaa"));
  edit({'x', kEsc, kCtrlW});
  EXPECT_EQ(valueOf(0), "C:xaaa");
}

TEST_F(FieldTest, ExitOnLetsUpOnTheFirstAndDownOnTheLastEndTheForm) {
  rt::settings().exitKeys = true;
  addField(2, 10, rt::Value::text("aaaa"));
  addField(3, 10, rt::Value::text("bbbb"));
  edit({'x', kUp});
  EXPECT_EQ(valueOf(0), "C:xaaa");
  edit({kDown, 'y', kDown});
  EXPECT_EQ(valueOf(1), "C:ybbb");
}

TEST_F(FieldTest, EmptyFieldListReadsNoKey) {
  rt::headless::feedKey('x');
  rt::editFields(fields_);
  EXPECT_EQ(rt::headless::keysLeft(), 1u);
}

// ---------------------------------------------------------------------------
// Editing inside one text field "abc   ".

struct EditCase {
  const char* name;
  std::vector<int> keys;
  const char* value;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class FieldEdits : public FieldTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(FieldEdits, KeysEditTheField) {
  addField(5, 10, rt::Value::text("abc   "));
  edit(GetParam().keys);
  EXPECT_EQ(valueOf(0), std::string("C:") + GetParam().value);
  EXPECT_EQ(shown(0), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FieldEdits,
    ::testing::Values(
        EditCase{"OverwriteAtTheStart", {'x', kCtrlW}, "xbc   "},
        EditCase{"RightMoves", {kRight, 'x', kCtrlW}, "axc   "},
        EditCase{"LeftMovesBack", {kRight, kRight, kLeft, 'x', kCtrlW}, "axc   "},
        EditCase{"LeftAtTheStartStays", {kLeft, 'x', kCtrlW}, "xbc   "},
        EditCase{"EndGoesPastTheText", {kEnd, 'x', kCtrlW}, "abcx  "},
        EditCase{"EndTwiceGoesToTheLastPosition", {kEnd, kEnd, 'x'}, "abc  x"},
        EditCase{"RightAtTheEndStays", {kEnd, kEnd, kRight, 'x'}, "abc  x"},
        EditCase{"HomeGoesToTheStart", {kEnd, kHome, 'x', kCtrlW}, "xbc   "},
        EditCase{"InsertShiftsTheRest", {kIns, 'x', kCtrlW}, "xabc  "},
        EditCase{"InsertInTheMiddle", {kRight, kIns, 'x', 'y', kCtrlW}, "axybc "},
        EditCase{"InsertTwiceOverwritesAgain", {kIns, kIns, 'x', kCtrlW}, "xbc   "},
        EditCase{"DelRemovesTheCharacter", {kDel, kCtrlW}, "bc    "},
        EditCase{"BackspaceRemovesTheOneBefore", {kRight, kBackspace, kCtrlW}, "bc    "},
        EditCase{"BackspaceAtTheStartDoesNothing", {kBackspace, 'x', kCtrlW}, "xbc   "},
        EditCase{"CtrlYClearsToTheEnd", {kRight, kCtrlY, kCtrlW}, "a     "},
        EditCase{"InsertIntoAFullFieldDropsTheLast", {kIns, '1', '2', '3', '4', kCtrlW}, "1234ab"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Screen, colours and cursor.

TEST_F(FieldTest, FieldTakesItsPlaceFromTheCursorAndShowsInPlace) {
  rt::setCursorPos(7, 33);
  values_->push_back(rt::Value::text("hello"));
  fields_.emplace_back(values_, 0, "frm_", "");
  EXPECT_EQ(fields_[0].row(), 7);
  EXPECT_EQ(fields_[0].col(), 33);
  EXPECT_EQ(fields_[0].name(), "frm_");
  fields_[0].display();
  EXPECT_EQ(rt::headless::rowText(7).substr(30, 11), "   hello   ");
}

TEST_F(FieldTest, ColoursWhileEditedAndNot) {
  rt::setColourString("W/B");  // standard colour 0x17
  const std::vector<std::tuple<const char*, int, int>> cases{
      {"W+/BG,W+/B", 0x3F, 0x1F},  // first pair unselected, second while edited
      {"GR+/R", 0x4E, 0x4E},       // a single pair serves for both
      {"W+/R,", 0x4F, 0x4F},       // so does an empty second pair
      {"nonsense", 0x17, 0x17},    // a pair that is not a colour: the standard colour
      {"W+/B,zz", 0x1F, 0x17},    {"", 0x17, 0x17}};
  for (const auto& [colours, unselected, selected] : cases) {
    values_->push_back(rt::Value::text("x"));
    fields_.emplace_back(values_, 0, "frm_", "");
    fields_.back().setColours(colours);
    EXPECT_EQ(fields_.back().unselectedColour(), unselected) << colours;
    EXPECT_EQ(fields_.back().selectedColour(), selected) << colours;
  }
}

TEST_F(FieldTest, FieldStartsWithTheTerminalsUnselectedAndEnhancedColours) {
  rt::setColourString("W/B,N/GR,,,R/W");
  values_->push_back(rt::Value::text("x"));
  fields_.emplace_back(values_, 0, "frm_", "");
  EXPECT_EQ(fields_[0].unselectedColour(), 0x74);
  EXPECT_EQ(fields_[0].selectedColour(), 0x60);
}

TEST_F(FieldTest, EditedFieldShowsSelectedWithTheCursorInItOthersUnselected) {
  addField(2, 10, rt::Value::text("one"));
  addField(3, 10, rt::Value::text("two"));
  rt::settings().insert = false;
  std::vector<int> seen;  // colours of both fields, cursor row, column and shape
  int reads = 0;
  rt::headless::setKeySource([&]() -> int {
    ++reads;
    if (reads == 1) {
      seen = {colourAt(2, 10), colourAt(3, 10), rt::cursorRow(), rt::cursorCol(),
              rt::cursorShape()};
      return kIns;
    }
    if (reads == 2) {
      seen.push_back(rt::cursorShape());
      return kCtrlW;
    }
    throw KeysRanOut{};
  });
  rt::setCursorShape(0);
  edit({'X', kTab, kRight});
  EXPECT_EQ(seen, (std::vector<int>{0x3F, 0x1F, 3, 11, 1, 2}));
  // After the loop: both unselected, the new value shown, the cursor shape as before.
  EXPECT_EQ(colourAt(2, 10), 0x3F);
  EXPECT_EQ(colourAt(3, 10), 0x3F);
  EXPECT_EQ(shown(0), "Xne");
  EXPECT_EQ(rt::cursorShape(), 0);
  EXPECT_TRUE(rt::settings().insert);  // Ins switched the setting for good
}

TEST_F(FieldTest, FieldBeyondTheRightEdgeIsCutThere) {
  addField(4, 75, rt::Value::text("0123456789"));
  EXPECT_EQ(rt::headless::rowText(4).substr(70), "     01234");
  EXPECT_EQ(rt::headless::rowText(5), std::string(80, ' '));
  edit({kEnd, kEnd, 'z'});
  EXPECT_EQ(valueOf(0), "C:012345678z");
}

// ---------------------------------------------------------------------------
// Key reads.

TEST_F(FieldTest, KeysComeThroughTheKeyBuffer) {
  addField(2, 10, rt::Value::text("aaaa"));
  rt::keyboardPut("xy");
  rt::keyboardPutCode(kCtrlW);
  edit({});
  EXPECT_EQ(valueOf(0), "C:xyaa");
  EXPECT_EQ(rt::lastKey(), kCtrlW);
}

TEST_F(FieldTest, LoopWaitsForKeysWithIdleSteps) {
  // The idle step waits through the platform: count its waits.
  struct CountingPlatform : rt::PortablePlatform {
    void idleWait(int) override { ++waits; }
    int waits = 0;
  } platform;
  rt::Platform* previous = &rt::platform();
  rt::setPlatform(&platform);
  addField(2, 10, rt::Value::text("aaaa"));
  int reads = 0;
  rt::headless::setKeySource([&]() -> int {
    if (++reads > 3) return kCtrlW;
    return 0;  // nothing typed yet
  });
  edit({});
  rt::setPlatform(previous);
  EXPECT_EQ(platform.waits, 3);
}

// ---------------------------------------------------------------------------
// Pictures taken apart once, fields that scroll, and dates that are no date.

TEST_F(FieldTest, EachFieldTakesItsPictureApartOnce) {
  const size_t before = rt::FieldPicture::decodeCount();
  addField(2, 10, rt::Value::text("abcd"), "@!K");
  addField(3, 10, rt::Value::integer(7), "@Z 999");
  // Focus comes and goes on both, with undo, Esc and values written back.
  edit({'x', kTab, '5', kShiftTab, 'y', kCtrlU, kDown, kUp, kTab, kEsc});
  EXPECT_EQ(rt::FieldPicture::decodeCount() - before, 2u);
  EXPECT_EQ(valueOf(0), "C:X   ");
  EXPECT_EQ(valueOf(1), "N:5");
}

TEST_F(FieldTest, ScrollingFieldKeepsTheCursorInItsColumns) {
  addField(4, 10, rt::Value::text("abcdefghij"), "@S5");
  EXPECT_EQ(rt::headless::rowText(4).substr(8, 9), "  abcde  ");
  std::vector<std::pair<std::string, int>> seen;  // the field's columns, the cursor's column
  const auto look = [&] {
    seen.emplace_back(rt::headless::rowText(4).substr(10, 5), rt::cursorCol());
  };
  const std::vector<int> keys{kEnd, kLeft, kLeft, kLeft, kLeft, kLeft, kHome, kCtrlW};
  size_t next = 0;
  rt::headless::setKeySource([&]() -> int {
    look();
    if (next < keys.size()) return keys[next++];
    throw KeysRanOut{};
  });
  edit({});
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"abcde", 10},
                                                            {"fghij", 14},
                                                            {"fghij", 13},
                                                            {"fghij", 12},
                                                            {"fghij", 11},
                                                            {"fghij", 10},
                                                            {"efghi", 10},
                                                            {"abcde", 10}}));
  EXPECT_EQ(rt::headless::rowText(4).substr(8, 9), "  abcde  ");
}

// An invalid date: every key that would leave the field sounds the error tone and
// keeps the user in it; Esc leaves it with the date as it was.
TEST_F(FieldTest, InvalidDateRefusesEveryWayOutButEsc) {
  struct TonePlatform : rt::PortablePlatform {
    void tone(double, double) override { ++tones; }
    int tones = 0;
  } platform;
  rt::Platform* previous = &rt::platform();
  rt::setPlatform(&platform);
  for (int key : {kEnter, kPgDn, kCtrlW, kPgUp, kTab}) {
    fields_.clear();
    values_->clear();
    platform.tones = 0;
    addField(2, 10, date(2024, 3, 15));
    addField(3, 10, rt::Value::text("next"));
    edit({'1', '3', key, kEsc});  // 13/15/24 is no date
    EXPECT_EQ(platform.tones, 1) << key;
    EXPECT_EQ(valueOf(0), "D:20240315") << key;
    EXPECT_EQ(shown(0), "03/15/24") << key;
  }
  rt::setPlatform(previous);
}

}  // namespace
}  // namespace field_test
