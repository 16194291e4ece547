// Cell rectangles read into and written from character and colour buffers.
#include "draw/base/cell_buffer.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/core/platform.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/screen.h"
#include "runtime/terminal/terminal.h"
#include "tests/draw/portable_fixture.h"

namespace draw_test {
namespace {

class CellBuffer : public HeadlessTest {
 protected:
  // Reads a rectangle into buffers of `size` bytes that start filled with '.'.
  std::pair<std::string, std::string> get(int top, int left, int bottom, int right, size_t size) {
    // Both buffers start filled with '.', so any byte the read leaves alone stays visible in the
    // result.
    std::string chars(size, '.');
    std::string colours(size, '.');
    draw_GetStringAttrib(static_cast<uint16_t>(top), static_cast<uint16_t>(left),
                         static_cast<uint16_t>(bottom), static_cast<uint16_t>(right), chars.data(),
                         chars.size(), colours.data(), colours.size());
    return {chars, colours};
  }
};

// The screen has 80 columns and 25 rows. Each row adds only the cells that exist, packed with no
// gaps. With left 78, row 0 gives "bc" and row 1 "ef", filling 4 of 6 bytes. Rows past 24 add
// nothing, and bottom 65535 is treated as unsigned. An inverted rectangle reads nothing. Columns
// 77 to 79 on two rows need 6 cells, but the 4-byte buffer stops after "abc" and "d".
TEST_F(CellBuffer, ReadsRowsWithoutGapsAndStopsEachRowAtTheScreenEdge) {
  rt::writeAt(0, 77, "abc", 0x1F);
  rt::writeAt(1, 77, "def", 0x2E);
  rt::writeAt(24, 0, "z", 0x4F);
  struct Case {
    const char* what;
    int top, left, bottom, right;
    size_t size;
    std::string chars, colours;
  };
  const std::vector<Case> cases = {
      {"inside", 0, 77, 1, 78, 4, "abde", "\x1F\x1F\x2E\x2E"},
      {"past the last column", 0, 78, 1, 85, 6, "bcef..", "\x1F\x1F\x2E\x2E.."},
      {"past the last row", 24, 0, 40, 0, 3, "z..", "\x4F.."},
      {"rows beyond 32767", 24, 0, 65535, 0, 2, "z.", "\x4F."},
      {"top after bottom", 2, 0, 1, 5, 2, "..", ".."},
      {"left after right", 0, 5, 1, 4, 2, "..", ".."},
      {"the buffer ends first", 0, 77, 1, 79, 4, "abcd", "\x1F\x1F\x1F\x2E"},
      {"an empty buffer", 0, 0, 0, 0, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto [chars, colours] = get(c.top, c.left, c.bottom, c.right, c.size);
    EXPECT_EQ(chars, c.chars);
    EXPECT_EQ(colours, c.colours);
  }
}

TEST_F(CellBuffer, TheShorterBufferBoundsTheRead) {
  rt::writeAt(3, 0, "wxyz", 0x07);
  std::string chars(8, '.');
  std::string colours(2, '.');
  // Only two colour bytes fit, so only two cells are read, and the rest of the character buffer
  // stays '.'.
  draw_GetStringAttrib(3, 0, 3, 3, chars.data(), chars.size(), colours.data(), colours.size());
  EXPECT_EQ(chars, "wx......");
  EXPECT_EQ(colours, "\x07\x07");
}

TEST_F(CellBuffer, WritesInOneUpdateWithOneRefresh) {
  const int refreshes = rt::headless::refreshCount();
  const std::string chars = "ABCDEF";
  const std::string colours = "\x1F\x1F\x2E\x2E\x4F\x4F";
  // Columns 78 to 90 are cut to 78 and 79, so the six bytes fill rows 5, 6 and 7 two at a time.
  // Row 8 stays blank, and the whole write causes exactly one refresh.
  draw_PutStringAttrib(5, 78, 7, 90, chars.data(), chars.size(), colours.data(), colours.size());
  EXPECT_EQ(rt::headless::refreshCount(), refreshes + 1);
  auto cell = [&](int row, int col) {
    rt::ScreenCell c;
    EXPECT_TRUE(rt::terminalOps(terminal()).GetScreenCell(terminal(), row, col, &c));
    return c;
  };
  EXPECT_EQ(cell(5, 78), (rt::ScreenCell{'A', 0x1F, 0}));
  EXPECT_EQ(cell(5, 79), (rt::ScreenCell{'B', 0x1F, 0}));
  EXPECT_EQ(cell(6, 78), (rt::ScreenCell{'C', 0x2E, 0}));
  EXPECT_EQ(cell(7, 79), (rt::ScreenCell{'F', 0x4F, 0}));
  EXPECT_EQ(rt::headless::rowText(8).substr(78), "  ");
}

TEST_F(CellBuffer, WritesStopAtTheShorterBufferAndWaitForAnOpenBracket) {
  const std::string chars = "\xB3\xC4\xDA";
  const std::string colours = "\x70";
  rt::dispBegin();
  const int refreshes = rt::headless::refreshCount();
  // There is only one colour byte, so only one cell is written and the other two characters are
  // dropped. Inside the dispBegin/dispEnd bracket no refresh happens until the bracket closes.
  draw_PutStringAttrib(0, 0, 0, 79, chars.data(), chars.size(), colours.data(), colours.size());
  EXPECT_EQ(rt::headless::refreshCount(), refreshes);
  rt::dispEnd();
  EXPECT_EQ(rt::headless::rowText(0).substr(0, 3), "\xB3  ");
  rt::ScreenCell c;
  rt::terminalOps(terminal()).GetScreenCell(terminal(), 0, 0, &c);
  // The byte 0xB3 is stored as 179, with no sign extension.
  EXPECT_EQ(c.character, 0xB3);
}

// The platform is swapped so its debug lines can be captured, and restored before the checks. Only
// the calls made at trace level 5 are logged, each starting with its four coordinates, and 65535
// is printed unsigned.
TEST_F(CellBuffer, TracesItsArgumentsAtLevelFive) {
  rt::PortablePlatform platform;
  rt::Platform* previous = &rt::platform();
  rt::setPlatform(&platform);
  char chars[4], colours[4];
  draw_GetStringAttrib(1, 2, 3, 4, chars, 4, colours, 4);
  EXPECT_TRUE(platform.debugLines.empty());
  rt::settings().traceLevel = 5;
  draw_GetStringAttrib(1, 2, 3, 4, chars, 4, colours, 4);
  draw_PutStringAttrib(65535, 0, 0, 0, chars, 4, colours, 4);
  rt::setPlatform(previous);
  ASSERT_EQ(platform.debugLines.size(), 2u);
  EXPECT_EQ(platform.debugLines[0].rfind("draw_GetStringAttrib( 1, 2, 3, 4, ", 0), 0u);
  EXPECT_EQ(platform.debugLines[1].rfind("draw_PutStringAttrib( 65535, 0, 0, 0, ", 0), 0u);
}

TEST(CellBufferWithoutTerminal, DoesNothing) {
  // With no current terminal both calls return without touching the buffers; the previous terminal
  // is put back before the check.
  rt::Terminal* previous = rt::setCurrentTerminal(nullptr);
  std::string chars = "..";
  std::string colours = "..";
  draw_GetStringAttrib(0, 0, 0, 1, chars.data(), 2, colours.data(), 2);
  draw_PutStringAttrib(0, 0, 0, 1, chars.data(), 2, colours.data(), 2);
  rt::setCurrentTerminal(previous);
  EXPECT_EQ(chars, "..");
}

}  // namespace
}  // namespace draw_test
