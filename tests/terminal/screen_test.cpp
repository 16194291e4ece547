// Screen services: output at a position, save and restore of rectangles, scroll,
// boxes, console output.
#include "runtime/terminal/screen.h"

#include <string>
#include <vector>

#include "runtime/library/text_tools.h"
#include "runtime/terminal/colour.h"
#include "runtime/terminal/driver.h"
#include "tests/terminal/terminal_fixture.h"

namespace {

using rt::headless::rowText;

struct RectCase {
  int top, left, bottom, right;
  size_t bytes;  // rows x cols x 2 of the clamped rectangle
};

class SaveClamping : public TerminalTest, public ::testing::WithParamInterface<RectCase> {};

TEST_P(SaveClamping, ClampsToTheScreenAndSwapsReversedPairs) {
  const RectCase& c = GetParam();
  // Traced: {-5,-5,1,1} clamps to 2 x 2 cells, giving 8 bytes. {3,4,1,2} swaps to rows 1..3 and
  // columns 2..4, giving 18 bytes. Rectangles wholly off screen still save one clamped cell,
  // giving 2 bytes.
  EXPECT_EQ(rt::saveRect(c.top, c.left, c.bottom, c.right).size(), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaveClamping,
    ::testing::Values(RectCase{0, 0, 24, 79, 25 * 80 * 2}, RectCase{0, 0, 0, 0, 2},
                      RectCase{-5, -5, 1, 1, 2 * 2 * 2}, RectCase{20, 70, 100, 100, 5 * 10 * 2},
                      RectCase{3, 4, 1, 2, 3 * 3 * 2}, RectCase{30, 90, 40, 95, 2},
                      RectCase{-3, -3, -1, -1, 2}));

TEST_F(TerminalTest, ReversedPairsSaveTheSameCells) {
  rt::writeAt(1, 2, "abc");
  rt::writeAt(2, 2, "def");
  EXPECT_EQ(rt::saveRect(2, 4, 1, 2), rt::saveRect(1, 2, 2, 4));
}

TEST_F(TerminalTest, SaveHoldsCharacterThenColourPerCell) {
  rt::writeAt(0, 0, "AB", 0x1F);
  // An unwritten cell saves as a space with colour 0x07.
  EXPECT_EQ(rt::saveRect(0, 0, 0, 2), std::string("A\x1F"
                                                  "B\x1F"
                                                  " \x07",
                                                  6));
}

TEST_F(TerminalTest, RestoreRoundTrip) {
  rt::writeAt(5, 10, "hello", 0x4E);
  const std::string saved = rt::saveRect(5, 10, 6, 14);
  rt::clearScreen();
  rt::headless::clearRuns();
  rt::restoreRect(5, 10, 6, 14, saved);
  EXPECT_EQ(rowText(5).substr(10, 5), "hello");
  EXPECT_EQ(rt::saveRect(5, 10, 6, 14), saved);
  // The saved rectangle spans rows 5 and 6, but only the five cells of row 5 differ from the
  // cleared screen. The single Redraw run shows that restored cells which change nothing are not
  // redrawn.
  EXPECT_EQ(rt::headless::runs(), (std::vector<rt::headless::RedrawRun>{{5, 10, 5}}));
}

TEST_F(TerminalTest, RestoreOfAShortBufferStopsAtItsEnd) {
  rt::writeAt(0, 0, "0123456789");
  // Two whole cells and one odd byte: the odd byte is not a cell.
  const std::string shortBuffer(
      "ab"
      "cd"
      "e",
      5);
  rt::restoreRect(0, 0, 0, 9, std::string_view(shortBuffer.data(), shortBuffer.size()));
  // Cells are character then colour, so the buffer gives 'a' with colour 'b' and 'c' with colour
  // 'd'. The odd byte 'e' is ignored and the rest of the row is left as it was.
  EXPECT_EQ(rowText(0).substr(0, 10), "ac23456789");
  EXPECT_EQ(rt::saveRect(0, 0, 0, 1), std::string("abcd", 4));
}

TEST_F(TerminalTest, RestoreOfAShortBufferEndsInsideALaterRow) {
  rt::writeAt(2, 0, "....");
  rt::writeAt(3, 0, "....");
  // A 2 x 3 rectangle but four cells: the second row gets only its first cell.
  rt::restoreRect(2, 0, 3, 2,
                  std::string("a\x07"
                              "b\x07"
                              "c\x07"
                              "d\x07",
                              8));
  // Cells fill row by row: a, b and c take row 2, d goes to the start of row 3, and the remaining
  // cells keep their dots.
  EXPECT_EQ(rowText(2).substr(0, 4), "abc.");
  EXPECT_EQ(rowText(3).substr(0, 4), "d...");
}

TEST_F(TerminalTest, RestoreClampsLikeSave) {
  const std::string cells("xAyB", 4);
  // Cells are x with colour 'A' and y with colour 'B'.
  rt::restoreRect(24, 78, 30, 200, cells);  // clamped to 24,78 .. 24,79
  EXPECT_EQ(rowText(24).substr(78), "xy");
  rt::restoreRect(3, 2, 3, 1, cells);  // reversed: 3,1 .. 3,2
  EXPECT_EQ(rowText(3).substr(1, 2), "xy");
}

// A restore from planes is the restore of the buffer that interleaves them.
struct PlanesCase {
  const char* name;
  int top, left, bottom, right;
  std::string characters;
  std::string colours;
  bool twoByteCells;
};

class RestorePlanes : public TerminalTest, public ::testing::WithParamInterface<PlanesCase> {};

TEST_P(RestorePlanes, RestoresWhatTheInterleavedBufferRestores) {
  const PlanesCase& c = GetParam();
  rt::Terminal* t = terminal();
  // Picks the save form in the same way Info 9 does: true gives two-byte cells, false gives
  // four-byte cells.
  t->compatBuffer = c.twoByteCells;
  rt::writeAt(2, 0, std::string(80, '.'), 0x1A);
  const std::vector<rt::ScreenCell> before = t->cells;
  rt::headless::clearRuns();
  rt::restoreRect(c.top, c.left, c.bottom, c.right, rt::interleave(c.characters, c.colours));
  const std::vector<rt::ScreenCell> expected = t->cells;
  const std::vector<rt::headless::RedrawRun> expectedRuns = rt::headless::runs();
  // DiscardChanges makes the screen as it was the drawn baseline again. Without it, the Redraw
  // runs from restorePlanes would be measured against the rectangle that restoreRect just drew.
  t->cells = before;  // the screen as it was, all of it drawn
  t->ops.DiscardChanges(t);
  rt::headless::clearRuns();
  rt::restorePlanes(c.top, c.left, c.bottom, c.right, c.characters, c.colours);
  EXPECT_EQ(t->cells, expected);
  EXPECT_EQ(rt::headless::runs(), expectedRuns);
  // Guards against a case whose restore changes nothing, which would make the two comparisons
  // above pass trivially.
  EXPECT_NE(t->cells, before);
}

// `count` bytes that go through every byte value, each plane in its own order.
std::string everyByte(size_t count, unsigned step, unsigned offset) {
  std::string bytes(count, '\0');
  // Each byte is (i * step + offset) mod 256. For example, with step 7 and offset 200, i = 8 gives
  // 256 mod 256 = 0.
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * step + offset) & 0xFF);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RestorePlanes,
    ::testing::Values(
        // Cells are made many at a time: whole screens, rows that are no multiple of
        // the batch, and planes that end inside a batch.
        PlanesCase{"WholeScreenOfEveryByte", 0, 0, 24, 79, everyByte(2000, 1, 0),
                   everyByte(2000, 7, 200), true},
        PlanesCase{"RowsWiderThanABatchWithATail", 5, 3, 7, 39, everyByte(111, 3, 128),
                   everyByte(111, 5, 17), true},
        PlanesCase{"ShortPlanesEndInsideABatch", 0, 0, 1, 79, everyByte(100, 1, 250),
                   everyByte(100, 1, 3), true},
        PlanesCase{"OneRow", 2, 10, 2, 14, "abcde", "\x1F\x2E\x3D\x4C\x5B", true},
        PlanesCase{"RowsOfARectangle", 1, 3, 3, 5, "abcdefghi", "123456789", true},
        PlanesCase{"MoreColoursThanCharacters", 2, 0, 2, 3, "wxyz", "ABCDEFG", true},
        PlanesCase{"ColoursUsedAgainFromTheirStart", 2, 0, 2, 6, "abcdefg", "XY", true},
        PlanesCase{"NoColoursMakeTheCharactersTheBuffer", 2, 0, 2, 3,
                   "a\x1B"
                   "b\x1C",
                   "", true},
        PlanesCase{"ShortPlanesEndInsideALaterRow", 1, 0, 3, 4, "abcdefg", "1234567", true},
        PlanesCase{"ClampedAndReversed", 30, 85, 23, 77, "abcdef", "ABCDEF", true},
        PlanesCase{"FourByteCells", 2, 0, 2, 3, "abcdefgh", "ABCDEFGH", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalTest, WriteAtClipsAndKeepsTheStandardColour) {
  rt::setColourString("W+/B");
  rt::writeAt(0, 77, "abcdef", 0x4F);
  // Only columns 77 to 79 exist, so "def" is dropped. At column -2 only 'z' lands on the screen,
  // and row 25 writes nothing.
  EXPECT_EQ(rowText(0).substr(77), "abc");
  rt::writeAt(1, -2, "xyz");
  EXPECT_EQ(rowText(1).substr(0, 2), "z ");
  rt::writeAt(25, 0, "none");
  EXPECT_EQ(rt::colourString().substr(0, 4), "W+/B");
  rt::ScreenCell cell;
  terminal()->ops.GetScreenCell(terminal(), 0, 77, &cell);
  EXPECT_EQ(cell.colour, 0x4F);
  terminal()->ops.GetScreenCell(terminal(), 1, 0, &cell);
  // The colour given to one call applies to that call only. Without one, the standard W+/B is
  // used, which is 0x1F.
  EXPECT_EQ(cell.colour, 0x1F);
}

TEST_F(TerminalTest, WriteAtCursorLeavesTheCursorRightOfTheText) {
  rt::setCursorPos(4, 10);
  rt::writeAtCursor("abc");
  EXPECT_EQ(rt::cursorRow(), 4);
  EXPECT_EQ(rt::cursorCol(), 13);
  rt::setCursorPos(4, 78);
  rt::writeAtCursor("abcdef");
  // Only "ab" is visible at columns 78 and 79, yet the cursor is left at column 80.
  EXPECT_EQ(rt::cursorCol(), 80);
  EXPECT_EQ(rowText(4).substr(78), "ab");
}

TEST_F(TerminalTest, ScrollMovesTheAreaAndBlanksWhatIsLeft) {
  rt::writeAt(0, 0, "aaa");
  rt::writeAt(1, 0, "bbb");
  rt::writeAt(2, 0, "ccc");
  // A positive row count moves the area up and blanks the bottom row, -1 moves it down, a column
  // count of 1 moves it left, and 0, 0 blanks the whole area.
  rt::scroll(0, 0, 2, 2, 1, 0);
  EXPECT_EQ(rowText(0).substr(0, 3), "bbb");
  EXPECT_EQ(rowText(1).substr(0, 3), "ccc");
  EXPECT_EQ(rowText(2).substr(0, 3), "   ");
  rt::scroll(0, 0, 2, 2, -1, 0);
  EXPECT_EQ(rowText(0).substr(0, 3), "   ");
  EXPECT_EQ(rowText(1).substr(0, 3), "bbb");
  rt::scroll(1, 0, 1, 2, 0, 1);
  EXPECT_EQ(rowText(1).substr(0, 3), "bb ");
  rt::scroll(0, 0, 24, 79, 0, 0);
  EXPECT_EQ(rowText(1), std::string(80, ' '));
}

TEST_F(TerminalTest, BoxDrawsFrameAndFill) {
  // The frame string runs clockwise from the top-left corner: 1 is the top-left corner, 2 the top
  // edge, 3 the top-right corner, 4 the right edge, 5 the bottom-right corner, 6 the bottom edge,
  // 7 the bottom-left corner and 8 the left edge. The ninth character fills the inside.
  rt::drawBox(1, 1, 3, 4, "12345678.");
  EXPECT_EQ(rowText(1).substr(0, 6), " 1223 ");
  EXPECT_EQ(rowText(2).substr(0, 6), " 8..4 ");
  EXPECT_EQ(rowText(3).substr(0, 6), " 7665 ");
}

TEST_F(TerminalTest, ConsoleOutputWrapsAndScrolls) {
  rt::setCursorPos(24, 78);
  // x and y fill columns 78 and 79. z wraps past the last row, so the screen scrolls up, xy moves
  // to row 23 and z lands at row 24, column 0.
  rt::writeConsole("xyz");
  EXPECT_EQ(rowText(23).substr(78), "xy");
  EXPECT_EQ(rowText(24).substr(0, 1), "z");
  EXPECT_EQ(rt::cursorRow(), 24);
  EXPECT_EQ(rt::cursorCol(), 1);
  rt::writeConsole("\r\nnext");
  EXPECT_EQ(rowText(23).substr(0, 1), "z");
  EXPECT_EQ(rowText(24).substr(0, 4), "next");
}

TEST_F(TerminalTest, ClearScreenUsesTheStandardColourAndHomesTheCursor) {
  rt::setColourString("W/B");
  rt::setCursorPos(5, 5);
  rt::clearScreen();
  rt::ScreenCell cell;
  terminal()->ops.GetScreenCell(terminal(), 24, 79, &cell);
  // W/B packs the blue background (1) into the high nibble and white (7) into the low nibble,
  // giving 0x17.
  EXPECT_EQ(cell.colour, 0x17);
  EXPECT_EQ(rt::cursorRow(), 0);
  EXPECT_EQ(rt::cursorCol(), 0);
}

}  // namespace
