// Lines, grid lines, shapes, fills and text on the console window, read back pixel
// by pixel from the window and, in GUI mode, from the memory bitmap.
#include "draw/primitives/shapes.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "draw/base/context.h"
#include "draw/primitives/controls.h"
#include "draw/primitives/frame_segments.h"
#include "tests/console/import_patch.h"
#include "tests/draw/primitives/primitive_fixture.h"

namespace draw_test {
namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr RECT kTopArea{0, 0, 100, 90};

class ShapesTest : public PrimitiveTest {
 protected:
  static ExpectedPixels line(bool vertical, int format, int alignment, RECT r,
                             COLORREF chosen = kBlack) {
    ExpectedPixels expected;
    expected.draw(draw::lineSegments(vertical, format, alignment, r.left, r.top, r.right, r.bottom),
                  chosen);
    return expected;
  }
  static ExpectedPixels segment(int x1, int y1, int x2, int y2, COLORREF colour) {
    draw::SegmentList s;
    s.add(draw::SegmentPen::Chosen, x1, y1, x2, y2);
    ExpectedPixels expected;
    expected.draw(s, colour);
    return expected;
  }
  // How many pixels of the box {left, top, right, bottom} (right and bottom
  // excluded) have the colour.
  int count(const RECT& box, COLORREF colour, bool memory = false) const {
    int n = 0;
    for (int y = box.top; y < box.bottom; ++y) {
      for (int x = box.left; x < box.right; ++x)
        n += (memory ? memoryPixel(x, y) : pixel(x, y)) == colour;
    }
    return n;
  }
};

TEST_F(ShapesTest, DefaultLineIsWhiteThenThePenOnePixelLower) {
  EXPECT_EQ(show(invoke(draw_PaintLine, {num(0), num(0), num(0), num(9)})), "L:T");
  EXPECT_EQ(pixel(0, 7), kWhite);
  EXPECT_EQ(pixel(78, 7), kWhite);
  EXPECT_EQ(pixel(79, 7), kGround) << "the end point stays unpainted";
  EXPECT_EQ(pixel(0, 8), kBlack);
  EXPECT_EQ(pixel(78, 8), kBlack);
  EXPECT_EQ(pixel(79, 8), kGround);
  EXPECT_EQ(differences(line(false, 0, 0, RECT{0, 0, 79, 15}), kTopArea), 0);
}

TEST_F(ShapesTest, LineFormatsAlignmentsAndPens) {
  const auto none = rt::Value();
  const struct {
    const char* name;
    std::vector<rt::Value> args;
    ExpectedPixels expected;
  } cases[] = {
      {"format 2 at the bottom",
       {num(0), num(0), num(0), num(9), none, num(2), num(2)},
       line(false, 2, 2, RECT{0, 0, 79, 15})},
      {"the pen's colour",
       {num(0), num(0), num(0), num(9), none, num(1), num(0), num(PS_SOLID), num(0), num(kRed)},
       line(false, 1, 0, RECT{0, 0, 79, 15}, kRed)},
      {"vertical in the middle",
       {num(1), num(1), num(2), num(2), num(1)},
       line(true, 0, 0, RECT{8, 16, 23, 47})},
      {"offsets move the edges",
       {num(0), num(0), num(0), num(9), none, num(2), num(2), none, none, num(kRed),
        array({num(0), num(5), num(-3), num(-9)})},
       line(false, 2, 2, RECT{5, 0, 70, 12}, kRed)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    const HGDIOBJ before = GetCurrentObject(record()->windowDc, OBJ_PEN);
    const int objects = liveGdiObjects();
    EXPECT_EQ(show(invoke(draw_PaintLine, c.args)), "L:T");
    EXPECT_EQ(differences(c.expected, kTopArea), 0);
    EXPECT_EQ(GetCurrentObject(record()->windowDc, OBJ_PEN), before);
    EXPECT_EQ(liveGdiObjects(), objects);
  }
}

TEST_F(ShapesTest, LineInASlotPenUsesTheBottomAndRightOffsets) {
  ASSERT_EQ(show(invoke(draw_MakeSlotPen, {num(7), num(PS_SOLID), num(0), num(kRed)})), "L:T");
  const auto offsets = array({num(0), num(0), num(-2), num(-1)});
  EXPECT_EQ(show(invoke(draw_PaintLineSlotPen,
                        {num(0), num(0), num(0), num(9), num(1), num(2), num(4), num(7), offsets})),
            "L:T");
  EXPECT_EQ(pixel(78, 0), kRed) << "x = R, with R = 79 - 1";
  EXPECT_EQ(pixel(78, 12), kRed);
  EXPECT_EQ(pixel(78, 13), kGround) << "B = 15 - 2 is the unpainted end";
  EXPECT_EQ(differences(line(true, 2, 4, RECT{0, 0, 78, 13}, kRed), kTopArea), 0);
  EXPECT_EQ(GetCurrentObject(record()->windowDc, OBJ_PEN), record()->userPens[6])
      << "the slot's pen stays selected";
}

TEST_F(ShapesTest, RowAndColumnLines) {
  EXPECT_EQ(show(invoke(draw_PaintRowLines, {num(2), num(0), num(9), num(3)})), "L:T");
  ExpectedPixels rows = segment(0, 32, 79, 32, kBlack);
  rows.draw(draw::lineSegments(false, 2, 1, 0, 48, 79, 48));
  rows.draw(draw::lineSegments(false, 2, 1, 0, 64, 79, 64));
  EXPECT_EQ(differences(rows, kTopArea), 0);

  clear();
  EXPECT_EQ(show(invoke(draw_PaintColumnLines, {num(1), num(2), array({num(3), num(5)}), num(0)})),
            "L:F");
  EXPECT_EQ(differences(ExpectedPixels{}, kTopArea), 0) << "no line for a count of 0";
  EXPECT_EQ(show(invoke(draw_PaintColumnLines, {num(1), num(2), array({num(3), num(5)}), num(2)})),
            "L:T");
  ExpectedPixels columns = segment(24, 16, 24, 47, kBlack);
  columns.draw(draw::lineSegments(true, 2, 1, 40, 16, 40, 47));
  EXPECT_EQ(differences(columns, kTopArea), 0);
}

// Counts the lines drawn; past a bound far above what any window can show it ends
// the drawing by throwing, so that an endless loop fails the test instead of hanging.
struct TooManyLines {};
using LineToFunction = BOOL(WINAPI*)(HDC, int, int);
LineToFunction realLineTo = nullptr;
int64_t linesDrawn = 0;
constexpr int64_t kLineBound = 20000;
BOOL WINAPI countingLineTo(HDC dc, int x, int y) {
  if (++linesDrawn > kLineBound) throw TooManyLines{};
  return realLineTo(dc, x, y);
}

TEST_F(ShapesTest, HugeCountsStopAtTheWindowsEdge) {
  constexpr int64_t kHuge = 2147483647;
  const struct Case {
    const char* name;
    rt::Value (*function)(rt::Args&);
    std::vector<rt::Value> args;
  } cases[] = {
      {"row lines", draw_PaintRowLines, {num(0), num(0), num(79), num(kHuge)}},
      {"column lines",
       draw_PaintColumnLines,
       {num(0), num(24), array({num(1), num(2)}), num(kHuge)}},
      {"panels", draw_PaintPanels, {num(kHuge), array({num(24), num(0), num(24), num(39)})}},
  };
  realLineTo = reinterpret_cast<LineToFunction>(
      wvt_test::patchImport("gdi32.dll", "LineTo", reinterpret_cast<void*>(countingLineTo)));
  ASSERT_NE(realLineTo, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    linesDrawn = 0;
    std::vector<rt::CallArg> args(c.args.begin(), c.args.end());
    rt::Args list(args);
    EXPECT_NO_THROW(c.function(list));
    EXPECT_GT(linesDrawn, 0);
  }
  wvt_test::patchImport("gdi32.dll", "LineTo", reinterpret_cast<void*>(realLineTo));
}

TEST_F(ShapesTest, ShapesInTheCurrentPenAndBrush) {
  ASSERT_EQ(show(invoke(draw_ReplaceCurrentBrush, {num(BS_SOLID), num(kRed)})), "L:T");
  const auto cells = [](NativeFunction f, std::vector<rt::Value> more = {}) {
    std::vector<rt::Value> args = {num(1), num(1), num(2), num(4)};
    args.insert(args.end(), more.begin(), more.end());
    return invoke(f, args);
  };
  EXPECT_EQ(show(cells(draw_PaintRectangle)), "L:T");
  EXPECT_EQ(pixel(8, 16), kBlack) << "outline in the current pen";
  EXPECT_EQ(pixel(38, 46), kBlack);
  EXPECT_EQ(pixel(20, 30), kRed);
  EXPECT_EQ(pixel(39, 30), kGround) << "the right edge is left out";
  EXPECT_EQ(pixel(20, 47), kGround) << "so is the bottom edge";

  clear();
  EXPECT_EQ(show(cells(draw_PaintEllipse)), "L:T");
  EXPECT_EQ(pixel(23, 31), kRed);
  EXPECT_EQ(pixel(9, 17), kGround) << "outside the ellipse";
  EXPECT_EQ(pixel(8, 31), kBlack) << "left end of the ellipse";

  clear();
  EXPECT_EQ(show(cells(draw_PaintRoundedRect, {rt::Value(), num(12), num(12)})), "L:T");
  EXPECT_EQ(pixel(8, 16), kGround) << "a rounded corner";
  EXPECT_EQ(pixel(8, 31), kBlack);
  EXPECT_EQ(pixel(23, 31), kRed);
}

TEST_F(ShapesTest, ShapesMirrorInTheMemoryDcsOwnObjects) {
  guiMode(true);
  ASSERT_EQ(show(invoke(draw_ReplaceCurrentBrush, {num(BS_SOLID), num(kRed)})), "L:T");
  SelectObject(record()->memoryDc, GetStockObject(WHITE_BRUSH));
  SelectObject(record()->memoryDc, GetStockObject(BLACK_PEN));
  invoke(draw_PaintRectangle, {num(1), num(1), num(2), num(4)});
  EXPECT_EQ(pixel(20, 30), kRed);
  EXPECT_EQ(memoryPixel(20, 30), kWhite) << "memoryDc keeps the brush it has";
  EXPECT_EQ(memoryPixel(8, 16), kBlack);
}

TEST_F(ShapesTest, FocusFrameInvertsAndRestores) {
  const rt::Value first = invoke(draw_PaintFocusFrame, {num(1), num(1), num(2), num(4)});
  EXPECT_EQ(show(first), "L:T");
  EXPECT_NE(pixel(8, 16), kGround) << "a dotted frame inverts the corner";
  EXPECT_EQ(pixel(20, 30), kGround) << "the inside stays";
  invoke(draw_PaintFocusFrame, {num(1), num(1), num(2), num(4)});
  EXPECT_EQ(pixel(8, 16), kGround) << "drawn twice, the frame is gone";
}

TEST_F(ShapesTest, FilledRectangleLeavesOutTheRightAndBottomEdges) {
  const int objects = liveGdiObjects();
  EXPECT_EQ(show(invoke(draw_PaintFilledRect,
                        {num(1), num(1), num(2), num(4), rt::Value(), num(kGreen)})),
            "L:T");
  EXPECT_EQ(pixel(8, 16), kGreen);
  EXPECT_EQ(pixel(38, 46), kGreen);
  EXPECT_EQ(pixel(39, 30), kGround) << "the right edge, x 39, is left out";
  EXPECT_EQ(pixel(20, 47), kGround) << "and the bottom edge, y 47";
  EXPECT_EQ(liveGdiObjects(), objects) << "the brush is deleted";
}

TEST_F(ShapesTest, GradientThroughItsOptionalEntryPoint) {
  ASSERT_NE(record()->gradientFill, nullptr) << "the system offers GradientFill";
  const auto red = array({num(0xFF00), num(0), num(0), num(0)});
  const auto blue = array({num(0), num(0), num(0xFF00), num(0)});
  EXPECT_EQ(show(invoke(draw_PaintGradient,
                        {num(1), num(1), num(1), num(10), rt::Value(), num(0), red, blue})),
            "L:T");
  const COLORREF left = pixel(8, 20), right = pixel(86, 20);
  EXPECT_GT(GetRValue(left), 240);
  EXPECT_LT(GetBValue(left), 15);
  EXPECT_GT(GetBValue(right), 240);
  EXPECT_LT(GetRValue(right), 15);
  EXPECT_EQ(pixel(87, 20), kGround);

  const HMODULE module = record()->gradientModule;
  record()->gradientModule = nullptr;
  clear();
  EXPECT_EQ(show(invoke(draw_PaintGradient,
                        {num(1), num(1), num(1), num(10), rt::Value(), num(0), red, blue})),
            "L:F");
  EXPECT_EQ(pixel(8, 20), kGround);
  record()->gradientModule = module;
}

TEST_F(ShapesTest, TextAtACellInItsOwnFont) {
  // Whether the background fills behind the text is the device context's own mode.
  SetBkMode(record()->windowDc, OPAQUE);
  const int objects = liveGdiObjects();
  const HGDIOBJ font = GetCurrentObject(record()->windowDc, OBJ_FONT);
  const auto none = rt::Value();
  EXPECT_EQ(
      show(invoke(draw_PaintText, {num(1), num(1), text("W"), none, none, num(kRed), num(kGreen)})),
      "L:T");
  const RECT cell{8, 16, 16, 32};
  EXPECT_GT(count(cell, kRed), 0) << "the glyph in the text colour";
  EXPECT_GT(count(cell, kGreen), 0) << "the ground in the background colour";
  EXPECT_EQ(count(RECT{16, 16, 40, 32}, kRed), 0);
  EXPECT_EQ(GetCurrentObject(record()->windowDc, OBJ_FONT), font) << "the font is put back";
  EXPECT_EQ(liveGdiObjects(), objects) << "and deleted";

  clear();
  std::vector<rt::Value> args(17);
  args[0] = num(0);
  args[1] = num(0);
  args[2] = text("W");
  args[5] = text("W+/B");  // text colour: the foreground of the pair
  args[6] = text("W+/B");  // background colour: its background
  args[16] = array({num(16), num(8)});
  EXPECT_EQ(show(invoke(draw_PaintText, args)), "L:T");
  const RECT moved{8, 16, 16, 32};
  EXPECT_GT(count(moved, kWhite), 0) << "offsets {dy, dx}; W+ is white";
  EXPECT_GT(count(moved, RGB(0, 0, 133)), 0) << "on B, blue";
  EXPECT_EQ(count(moved, kBlack), 0);
  EXPECT_EQ(count(RECT{0, 0, 8, 16}, kWhite), 0);
}

TEST_F(ShapesTest, TextInASlotFont) {
  const auto none = rt::Value();
  EXPECT_EQ(show(invoke(draw_PaintTextSlotFont,
                        {num(1), num(1), text("W"), none, num(kRed), num(kGreen), num(9)})),
            "L:F");
  EXPECT_EQ(count(RECT{0, 0, 40, 40}, kRed), 0);
  invoke(draw_MakeSlotFont, {num(9)});
  ASSERT_NE(record()->userFonts[8], nullptr);
  EXPECT_EQ(show(invoke(draw_PaintTextSlotFont,
                        {num(1), num(1), text("W"), none, num(kRed), num(kGreen), num(9)})),
            "L:T");
  EXPECT_GT(count(RECT{8, 16, 16, 32}, kRed), 0);
  EXPECT_EQ(GetCurrentObject(record()->windowDc, OBJ_FONT), record()->userFonts[8])
      << "the slot's font stays selected";
}

TEST_F(ShapesTest, TextCentredInARectangle) {
  const rt::Value font = invoke(draw_NewFontHandle, {text("Courier New"), num(16), num(8)});
  const auto fontHandle = reinterpret_cast<HFONT>(static_cast<intptr_t>(font.asInteger()));
  ASSERT_NE(fontHandle, nullptr);
  const auto none = rt::Value();
  // The cells (1, 0, 1, 4): x 0 to 39, y 16 to 31; centred on x 20.
  EXPECT_EQ(show(invoke(draw_PaintTextInRect, {num(1), num(0), num(1), num(4), text("Hi"), num(2),
                                               num(2), num(kRed), num(kGreen), font})),
            "L:T");
  EXPECT_EQ(pixel(0, 16), kGreen) << "the rectangle is filled in the background colour";
  EXPECT_EQ(pixel(38, 30), kGreen);
  EXPECT_EQ(pixel(39, 30), kGround) << "up to its right edge";

  HDC reference = CreateCompatibleDC(record()->windowDc);
  HBITMAP bitmap = CreateCompatibleBitmap(record()->windowDc, 40, 16);
  HGDIOBJ oldBitmap = SelectObject(reference, bitmap);
  HGDIOBJ oldFont = SelectObject(reference, fontHandle);
  SetTextColor(reference, kRed);
  SetBkColor(reference, kGreen);
  SetTextAlign(reference, TA_CENTER | TA_TOP);
  SIZE extent{};
  GetTextExtentPoint32A(reference, "Hi", 2, &extent);
  const RECT box{0, 0, 40, 16};
  ExtTextOutA(reference, 20, (16 - extent.cy) / 2, ETO_OPAQUE | ETO_CLIPPED, &box, "Hi", 2,
              nullptr);
  const auto want = inkColumns(reference, box, kRed);
  const auto got = inkColumns(record()->windowDc, RECT{0, 16, 40, 32}, kRed);
  SelectObject(reference, oldFont);
  SelectObject(reference, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(reference);
  ASSERT_GE(want.first, 0);
  EXPECT_EQ(got, want) << "the same ink as text centred on x 20";
  EXPECT_EQ(GetCurrentObject(record()->windowDc, OBJ_FONT), fontHandle) << "the font stays";
  SelectObject(record()->windowDc, GetStockObject(SYSTEM_FONT));
  DeleteObject(fontHandle);
}

TEST_F(ShapesTest, TextBlockBreaksItsWords) {
  const rt::Value font = invoke(draw_NewFontHandle, {text("Courier New"), num(16), num(8)});
  const auto none = rt::Value();
  // Four columns of cells (31 pixels) hold one word of three 8-pixel letters a line.
  const rt::Value result =
      invoke(draw_PaintTextBlock, {num(1), num(1), num(4), num(4), none, text("aaa bbb ccc"), none,
                                   none, num(kRed), num(kGreen), num(TRANSPARENT), font});
  EXPECT_TRUE(result.isNil());
  EXPECT_GT(count(RECT{8, 16, 40, 32}, kRed), 0);
  EXPECT_GT(count(RECT{8, 32, 40, 48}, kRed), 0) << "the second word on the second line";
  EXPECT_GT(count(RECT{8, 48, 40, 64}, kRed), 0);
  EXPECT_EQ(count(RECT{8, 16, 40, 80}, kGreen), 0) << "a transparent background";
  EXPECT_EQ(count(RECT{40, 0, 100, 90}, kRed), 0) << "nothing outside the rectangle";
  SelectObject(record()->windowDc, GetStockObject(SYSTEM_FONT));
  DeleteObject(reinterpret_cast<HFONT>(static_cast<intptr_t>(font.asInteger())));
}

TEST_F(ShapesTest, GuiModeMirrorsLinesFillsAndText) {
  guiMode(true);
  SetBkMode(record()->windowDc, OPAQUE);
  SetBkMode(record()->memoryDc, OPAQUE);
  invoke(draw_PaintLine, {num(0), num(0), num(0), num(9)});
  invoke(draw_PaintRowLines, {num(2), num(0), num(9), num(1)});
  invoke(draw_PaintFilledRect, {num(3), num(1), num(3), num(4), rt::Value(), num(kGreen)});
  ExpectedPixels expected = line(false, 0, 0, RECT{0, 0, 79, 15});
  expected.draw(draw::lineSegments(false, 2, 1, 0, 32, 79, 32));
  EXPECT_EQ(differences(expected, RECT{0, 0, 100, 40}, true), 0);
  EXPECT_EQ(memoryPixel(8, 48), kGreen);
  EXPECT_EQ(memoryPixel(37, 62), kGreen);
  invoke(draw_PaintText,
         {num(4), num(0), text("W"), rt::Value(), rt::Value(), num(kRed), num(kGreen)});
  EXPECT_GT(count(RECT{0, 64, 8, 80}, kRed, true), 0);
}

}  // namespace
}  // namespace draw_test
