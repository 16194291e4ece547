// Painting: one ExtTextOutA per colour run, only the cells of the update
// rectangle, the palette and the display table, and the WVT_PAINT call-out rule.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/console/console_fixture.h"
#include "tests/console/import_patch.h"

namespace {

using wvt_test::ConsoleTerminal;

struct TextCall {
  HDC dc;
  int x;
  int y;
  std::string bytes;
  COLORREF text;
  COLORREF background;
  bool widths;
};

using ExtTextOutProc = BOOL(WINAPI*)(HDC, int, int, UINT, const RECT*, LPCSTR, UINT, const INT*);
ExtTextOutProc originalExtTextOut = nullptr;
std::vector<TextCall> textCalls;

// Reads the colours from the context before forwarding, so each record shows what the painter
// selected for that run and not any later state.
BOOL WINAPI recordingExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text,
                                UINT count, const INT* widths) {
  textCalls.push_back(TextCall{dc, x, y, std::string(text, count), GetTextColor(dc), GetBkColor(dc),
                               widths != nullptr});
  return originalExtTextOut(dc, x, y, options, rect, text, count, widths);
}

class PaintTest : public ::testing::Test {
 protected:
  // The hook goes in once per suite; patchImport hands back the previous address, which becomes
  // both the forwarding target and what TearDownTestSuite puts back.
  static void SetUpTestSuite() {
    originalExtTextOut = reinterpret_cast<ExtTextOutProc>(wvt_test::patchImport(
        "gdi32.dll", "ExtTextOutA", reinterpret_cast<void*>(recordingExtTextOut)));
    ASSERT_NE(originalExtTextOut, nullptr);
  }
  static void TearDownTestSuite() {
    wvt_test::patchImport("gdi32.dll", "ExtTextOutA", reinterpret_cast<void*>(originalExtTextOut));
  }
  void SetUp() override {
    console_.createWindow();
    // Blank every cell in one colour, then let the pending repaint happen.
    for (int row = 0; row < 25; ++row) console_.put(row, 0, std::string(80, ' '), 0x07);
    console_.refresh();
    wvt_test::pump(console_.record());
    // Clearing after the pump drops the calls of the creation and refresh paints, so every test
    // counts only its own runs; each of the 25 rows is now one run of 80 spaces.
    textCalls.clear();
  }
  // Repaints a client rectangle now, as WM_PAINT does.
  void repaint(const RECT& rect) {
    // FALSE keeps the background from being erased; UpdateWindow then sends WM_PAINT at once, so
    // the text calls are recorded before repaint returns.
    InvalidateRect(console_.window(), &rect, FALSE);
    UpdateWindow(console_.window());
  }
  void repaintAll() {
    RECT client{};
    GetClientRect(console_.window(), &client);
    repaint(client);
  }
  // Index into the record's palette; as the tests below check, an attribute's low nibble picks the
  // text colour and its high nibble the background.
  COLORREF palette(int index) const { return console_.record()->palette[index]; }
  ConsoleTerminal console_;
};

TEST_F(PaintTest, OneTextOutputPerColourRun) {
  // Three runs on row 3: attribute 0x1F gives text 15 on background 1, 0x2E text 14 on 2, and 0x4F
  // text 15 on 4.
  console_.put(3, 0, std::string(30, 'a'), 0x1F);
  console_.put(3, 30, std::string(30, 'b'), 0x2E);
  console_.put(3, 60, std::string(20, 'c'), 0x4F);
  // Pixels 48 to 63 are exactly row 3, with cells 16 pixels high, and 640 pixels wide covers all
  // 80 columns of 8 pixels.
  repaint(RECT{0, 48, 640, 64});
  ASSERT_EQ(textCalls.size(), 3u);
  const struct {
    int x;
    std::string bytes;
    int text;
    int background;
  } expected[] = {{0, std::string(30, 'a'), 15, 1},
                  {240, std::string(30, 'b'), 14, 2},
                  {480, std::string(20, 'c'), 15, 4}};
  for (size_t i = 0; i < 3; ++i) {
    // Column 30 starts at 30 × 8 = 240 and column 60 at 480, so x shows that each run begins at
    // its first cell.
    EXPECT_EQ(textCalls[i].x, expected[i].x);
    EXPECT_EQ(textCalls[i].y, 48);
    EXPECT_EQ(textCalls[i].bytes, expected[i].bytes);
    EXPECT_EQ(textCalls[i].text, palette(expected[i].text));
    EXPECT_EQ(textCalls[i].background, palette(expected[i].background));
  }
}

TEST_F(PaintTest, FullRepaintDrawsOneRunPerRowOfOneColour) {
  repaintAll();
  // After SetUp every row is one run, so there are 25 calls, with row r drawn at y = r × 16.
  ASSERT_EQ(textCalls.size(), 25u);
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(textCalls[row].y, row * 16);
    EXPECT_EQ(textCalls[row].bytes.size(), 80u);
  }
}

TEST_F(PaintTest, OnlyTheCellsOfTheUpdateRectangleAreRead) {
  // A 16 × 16 pixel rectangle at the origin spans columns 0 and 1 of row 0; the record keeps
  // inclusive cell bounds, hence paintRight 1 and a 2-byte run.
  repaint(RECT{0, 0, 16, 16});
  WvtWindow* record = console_.record();
  EXPECT_EQ(record->paintTop, 0);
  EXPECT_EQ(record->paintLeft, 0);
  EXPECT_EQ(record->paintBottom, 0);
  EXPECT_EQ(record->paintRight, 1);
  ASSERT_EQ(textCalls.size(), 1u);
  EXPECT_EQ(textCalls[0].bytes.size(), 2u);
  EXPECT_EQ(textCalls[0].x, 0);
}

TEST_F(PaintTest, AreaBeyondTheTextIsNotDrawnAndThePaintRectangleStaysUnclipped) {
  HWND window = console_.window();
  RECT outer{}, client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  // Make the client area 100 x 64 pixels larger than the text area.
  SetWindowPos(window, nullptr, 0, 0, (outer.right - outer.left) + 100,
               (outer.bottom - outer.top) + 64, SWP_NOMOVE | SWP_NOZORDER);
  // Resizing causes a repaint; pumping it here and clearing the log keeps those calls out of the
  // counts below.
  wvt_test::pump(console_.record());
  textCalls.clear();
  // Worked: left 600 / 8 = 75, top 380 / 16 = 23, right (740 − 1) / 8 = 92, bottom (464 − 1) / 16
  // = 28; the bounds reach past the 80 × 25 grid, but only rows 23–24 and columns 75–79 have text.
  repaint(RECT{600, 380, 740, 464});
  WvtWindow* record = console_.record();
  EXPECT_EQ(record->paintTop, 23);
  EXPECT_EQ(record->paintBottom, 28);
  EXPECT_EQ(record->paintLeft, 75);
  EXPECT_EQ(record->paintRight, 92);
  ASSERT_EQ(textCalls.size(), 2u);  // rows 23 and 24 only
  for (const TextCall& call : textCalls) {
    EXPECT_EQ(call.x, 600);
    EXPECT_EQ(call.bytes.size(), 5u);  // columns 75 to 79
  }
}

TEST_F(PaintTest, DisplayTableTranslatesEveryCharacter) {
  console_.put(0, 0, "AB", 0x07);
  // The table is applied per byte at paint time, so changing an entry after the cell was written
  // still changes what is drawn.
  console_.record()->displayTable['A'] = 'Z';
  repaint(RECT{0, 0, 16, 16});
  ASSERT_EQ(textCalls.size(), 1u);
  EXPECT_EQ(textCalls[0].bytes, "ZB");
}

TEST_F(PaintTest, AdvanceWidthsOnlyWithoutAnExactlyFixedPitchFont) {
  WvtWindow* record = console_.record();
  record->fixedPitch = false;
  // The two repaints of the same one-cell rectangle differ only in fixedPitch, so the first record
  // must carry widths and the second none.
  repaint(RECT{0, 0, 8, 16});
  record->fixedPitch = true;
  repaint(RECT{0, 0, 8, 16});
  ASSERT_EQ(textCalls.size(), 2u);
  EXPECT_TRUE(textCalls[0].widths);
  EXPECT_FALSE(textCalls[1].widths);
}

TEST_F(PaintTest, PixelsOfTheMemoryBitmapShowThePalette) {
  WvtWindow* record = console_.record();
  record->guiMode = true;  // runs are mirrored into the memory bitmap
  // Both focus flags are cleared so that the paint draws the runs; when either flag is set, the
  // paint copies the memory bitmap instead, as the focus test below shows.
  record->focusLost = record->focusGained = false;
  const struct {
    int col;
    uint8_t colour;
    int background;  // palette index
  } cells[] = {{0, 0x17, 1}, {1, 0x9F, 9},  {2, 0xC0, 12},
               {3, 0x70, 7}, {4, 0xF0, 15}, {5, 0x4E, 4}};
  // A space puts no ink in its cell, so every pixel is background; high nibbles of 8 or more, as
  // in 0x9F, 0xC0 and 0xF0, pick background entries 9, 12 and 15 directly.
  for (const auto& cell : cells) console_.put(0, cell.col, " ", cell.colour);
  repaint(RECT{0, 0, 48, 16});
  for (const auto& cell : cells) {
    // Points near the top-left corner, the middle and the bottom row of each 8 × 16 cell.
    for (const POINT p : {POINT{1, 1}, POINT{4, 8}, POINT{7, 15}}) {
      EXPECT_EQ(GetPixel(record->memoryDc, cell.col * 8 + p.x, p.y), palette(cell.background))
          << "column " << cell.col;
    }
  }
  // Both the window and the memory bitmap received the runs.
  ASSERT_EQ(textCalls.size(), 2 * std::size(cells));
  // The second record belongs to memoryDc, so each run reaches the window before the bitmap.
  EXPECT_EQ(textCalls[1].dc, record->memoryDc);
}

TEST_F(PaintTest, ForegroundPixelsUseTheTextColour) {
  WvtWindow* record = console_.record();
  record->guiMode = true;
  record->focusLost = record->focusGained = false;
  // A solid glyph in every font: the underscore's bar or the block's fill. Count
  // pixels of the text colour in the cell of a character that has ink.
  console_.put(0, 0, "M", 0x1E);
  repaint(RECT{0, 0, 8, 16});
  int ink = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) ink += GetPixel(record->memoryDc, x, y) == palette(14);
  EXPECT_GT(ink, 4);
}

TEST_F(PaintTest, OemFontDrawsBoxAndBlockCharacters) {
  WvtWindow* record = console_.record();
  HDC probe = GetDC(console_.window());
  HGDIOBJ previous = SelectObject(probe, record->font);
  TEXTMETRICA metrics{};
  GetTextMetricsA(probe, &metrics);
  const int charset = metrics.tmCharSet;
  SelectObject(probe, previous);
  ReleaseDC(console_.window(), probe);
  // The glyph checks need an OEM-charset font, so any other character set skips the test and does
  // not fail it.
  if (charset != OEM_CHARSET)
    GTEST_SKIP() << "the prefix has no OEM font (scripts/setup): " << charset;
  record->guiMode = true;
  record->focusLost = record->focusGained = false;
  console_.put(0, 0, "\xDB\xC4", 0x1E);  // full block, horizontal line
  repaint(RECT{0, 0, 16, 16});
  int block = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) block += GetPixel(record->memoryDc, x, y) == palette(14);
  // A full block inks all 8 × 16 = 128 pixels of cell 0.
  EXPECT_EQ(block, 8 * 16);
  int fullRows = 0;
  for (int y = 0; y < 16; ++y) {
    int ink = 0;
    for (int x = 8; x < 16; ++x) ink += GetPixel(record->memoryDc, x, y) == palette(14);
    // Counts the rows of cell 1 whose 8 pixels are all text colour; a line one or two pixels thick
    // passes.
    fullRows += ink == 8;
  }
  EXPECT_GE(fullRows, 1);  // the line runs through the whole cell
  EXPECT_LE(fullRows, 2);
}

TEST_F(PaintTest, FocusAwayInGuiModeCopiesFromTheMemoryBitmap) {
  WvtWindow* record = console_.record();
  record->guiMode = true;
  record->focusLost = true;
  // The callout count is read first, so the check below sees only what this repaint raised.
  const int paints = wvt_test::calloutLog().paints;
  repaintAll();
  // With focusLost set, the paint copies from the memory bitmap: no text calls and no WVT_PAINT
  // callout.
  EXPECT_TRUE(textCalls.empty());
  EXPECT_EQ(wvt_test::calloutLog().paints, paints);
  record->focusLost = false;
  record->focusGained = true;
  repaintAll();
  EXPECT_TRUE(textCalls.empty());
  // focusGained gives one more copy and is then cleared, so the third repaint draws 25 rows, each
  // once to the window and once to the bitmap.
  EXPECT_FALSE(record->focusGained);
  repaintAll();
  EXPECT_EQ(textCalls.size(), 2 * 25u);
}

TEST(PaintCalloutTest, FirstPaintMakesNoCalloutLaterOnesDo) {
  ConsoleTerminal console;
  wvt_test::calloutLog().clear();
  // The log is cleared before createWindow, so a zero count proves that the creation paint raised
  // no callout.
  console.createWindow();  // creation paints once
  EXPECT_TRUE(console.record()->firstPaintDone);
  EXPECT_EQ(wvt_test::calloutLog().paints, 0);
  InvalidateRect(console.window(), nullptr, FALSE);
  UpdateWindow(console.window());
  // A null rectangle invalidates the whole client area; this second paint must raise exactly one
  // callout.
  EXPECT_EQ(wvt_test::calloutLog().paints, 1);
}

}  // namespace
