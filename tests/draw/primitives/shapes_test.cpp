// Lines, grid lines, shapes, fills and text on the console window, read back pixel
// by pixel from the window and, in GUI mode, from the memory bitmap.
#include "draw/primitives/shapes.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "draw/base/context.h"
#include "draw/primitives/controls.h"
#include "draw/primitives/frame_segments.h"
#include "tests/console/import_patch.h"
#include "tests/draw/primitives/primitive_fixture.h"

namespace draw_test {
namespace {

// Tests the drawing primitives: lines, row and column grid lines, rectangles, ellipses, rounded
// rectangles, focus frames, fills, gradients and text. Each primitive is called as a native
// function with script values, and the test checks the result string ("L:T" or "L:F") and the
// pixels read back from the window, or from the memory bitmap in GUI mode. Expected pictures come
// from ExpectedPixels built from the library's own segment lists, or from a Reference bitmap that
// GDI draws itself and that mismatches compares pixel by pixel. Several tests also check that the
// selected pen or font is restored and that the live GDI object count does not grow. Two tests
// swap platform entry points (the imported LineTo, and the record's gradientFill pointer) and put
// the original back before they end.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
// The region that most picture comparisons cover, from the origin to x 100 and y 90, which holds
// every cell these tests draw in near the top left.
constexpr RECT kTopArea{0, 0, 100, 90};

// Fixture helpers that build expected pictures from the same segment lists the primitives use, so
// a test checks how segments are placed and painted, not the segment arithmetic itself.
class ShapesTest : public PrimitiveTest {
 protected:
  // Expected picture of one line: draw::lineSegments is given the same orientation, format,
  // alignment and pixel box as the primitive, and every segment drawn in the Chosen pen takes the
  // colour chosen, black by default.
  static ExpectedPixels line(bool vertical, int format, int alignment, RECT r,
                             COLORREF chosen = kBlack) {
    ExpectedPixels expected;
    expected.draw(draw::lineSegments(vertical, format, alignment, r.left, r.top, r.right, r.bottom),
                  chosen);
    return expected;
  }
  // Expected picture of one plain segment in a single colour, for lines whose placement is stated
  // directly rather than derived.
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
      // The comparison adds 1 for each matching pixel and 0 otherwise; memory selects the memory
      // bitmap, which is used in GUI mode.
      for (int x = box.left; x < box.right; ++x)
        n += (memory ? memoryPixel(x, y) : pixel(x, y)) == colour;
    }
    return n;
  }
};

// Cells (0, 0, 0, 9) span x 0 to 79 and y 0 to 15. Format 0 puts white at y 7 (0 + 15 / 2) and the
// pen one row below at y 8, and the end point x 79 is never painted.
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
  // A nil value leaves that argument at the primitive's default, so later arguments can be given
  // without the ones before them.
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
    // Wipe the window so each case is compared against a clean ground.
    clear();
    // The pen selected and the object count before the call: the primitive must select the
    // previous pen again and delete the pen it made.
    const HGDIOBJ before = GetCurrentObject(record()->windowDc, OBJ_PEN);
    const int objects = liveGdiObjects();
    EXPECT_EQ(show(invoke(draw_PaintLine, c.args)), "L:T");
    EXPECT_EQ(differences(c.expected, kTopArea), 0);
    EXPECT_EQ(GetCurrentObject(record()->windowDc, OBJ_PEN), before);
    EXPECT_EQ(liveGdiObjects(), objects);
  }
}

// Slot 7 is kept in userPens[6]. Unlike PaintLine, PaintLineSlotPen leaves the slot's pen
// selected. Offsets {0, 0, -2, -1} move the right edge to 78 and the bottom to 13, and vertical
// format 2, alignment 4 puts the whole line on that right edge.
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
  // Rows from 2 across columns 0 to 9, three lines: y 32, 48 and 64, one cell (16 pixels) apart,
  // each from x 0 to 79.
  EXPECT_EQ(show(invoke(draw_PaintRowLines, {num(2), num(0), num(9), num(3)})), "L:T");
  ExpectedPixels rows = segment(0, 32, 79, 32, kBlack);
  rows.draw(draw::lineSegments(false, 2, 1, 0, 48, 79, 48));
  rows.draw(draw::lineSegments(false, 2, 1, 0, 64, 79, 64));
  EXPECT_EQ(differences(rows, kTopArea), 0);

  clear();
  // Column lines from row 1 to row 2 (y 16 to 47) at columns 3 and 5, which are x 24 and 40. A
  // count of 0 answers "L:F".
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
// Holds the LineTo that patchImport returns, so the counting hook can pass each call on and the
// test can put it back.
LineToFunction realLineTo = nullptr;
int64_t linesDrawn = 0;
constexpr int64_t kLineBound = 20000;
// Each line the primitive draws goes through here. Above kLineBound it throws TooManyLines instead
// of drawing, so the loop is cut short and EXPECT_NO_THROW fails.
BOOL WINAPI countingLineTo(HDC dc, int x, int y) {
  if (++linesDrawn > kLineBound) throw TooManyLines{};
  return realLineTo(dc, x, y);
}

// Lines start at the window's edge too: the rows that start above it draw exactly the
// lines that the rows from the top do, and rows that all lie above it draw none.
TEST_F(ShapesTest, HugeCountsStopAtTheWindowsEdge) {
  // The largest 32-bit count. Without the window bound, a row or column loop would run about two
  // thousand million times.
  constexpr int64_t kHuge = 2147483647;
  const struct Case {
    const char* name;
    rt::Value (*function)(rt::Args&);
    std::vector<rt::Value> args;
    bool seen;
  } cases[] = {
      {"row lines", draw_PaintRowLines, {num(0), num(0), num(79), num(kHuge)}, true},
      {"row lines from far above the window",
       draw_PaintRowLines,
       {num(-2000000), num(0), num(79), num(kHuge)},
       true},
      {"row lines from the lowest row, all above the window",
       draw_PaintRowLines,
       {num(-2147483648LL), num(0), num(79), num(kHuge)},
       false},
      {"column lines",
       draw_PaintColumnLines,
       {num(0), num(24), array({num(1), num(2)}), num(kHuge)},
       true},
      {"column lines from far above and left of the window",
       draw_PaintColumnLines,
       {num(-2000000), num(24), array({num(-2000000), num(1)}), num(kHuge)},
       true},
      {"panels", draw_PaintPanels, {num(kHuge), array({num(24), num(0), num(24), num(39)})}, true},
      {"panels from far above the window",
       draw_PaintPanels,
       {num(kHuge), array({num(-2000000), num(0), num(24), num(39)})},
       true},
  };
  // Redirect the drawing code's import of LineTo to the counter; the returned pointer is the real
  // function.
  realLineTo = reinterpret_cast<LineToFunction>(
      wvt_test::patchImport("gdi32.dll", "LineTo", reinterpret_cast<void*>(countingLineTo)));
  ASSERT_NE(realLineTo, nullptr);
  std::vector<int64_t> drawn;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    linesDrawn = 0;
    // The native function is called directly with an Args list built from the values. Because
    // invoke is not used, a TooManyLines thrown from the hook reaches EXPECT_NO_THROW.
    std::vector<rt::CallArg> args(c.args.begin(), c.args.end());
    rt::Args list(args);
    EXPECT_NO_THROW(c.function(list));
    EXPECT_EQ(linesDrawn > 0, c.seen);
    drawn.push_back(linesDrawn);
  }
  // The import is put back before the final check, so the patch does not outlive this test.
  wvt_test::patchImport("gdi32.dll", "LineTo", reinterpret_cast<void*>(realLineTo));
  // Rows starting 2,000,000 rows above the window must draw exactly as many lines as rows starting
  // at row 0.
  EXPECT_EQ(drawn[1], drawn[0]) << "the rows above the window draw nothing";
}

TEST_F(ShapesTest, ShapesInTheCurrentPenAndBrush) {
  // A solid red current brush; the shapes below fill with it and outline in the current pen, which
  // is black.
  ASSERT_EQ(show(invoke(draw_ReplaceCurrentBrush, {num(BS_SOLID), num(kRed)})), "L:T");
  // Every shape covers cells (1, 1, 2, 4), which are x 8 to 39 and y 16 to 47. Shape-specific
  // arguments are appended after them.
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
  // The ellipse's centre, near (23, 31), is red. The box corner (9, 17) lies outside the curve,
  // and the left end (8, 31) lies on the outline.
  EXPECT_EQ(show(cells(draw_PaintEllipse)), "L:T");
  EXPECT_EQ(pixel(23, 31), kRed);
  EXPECT_EQ(pixel(9, 17), kGround) << "outside the ellipse";
  EXPECT_EQ(pixel(8, 31), kBlack) << "left end of the ellipse";

  clear();
  // The nil skips an argument. 12 and 12 size the corner curves, so the box corner (8, 16) stays
  // unpainted.
  EXPECT_EQ(show(cells(draw_PaintRoundedRect, {rt::Value(), num(12), num(12)})), "L:T");
  EXPECT_EQ(pixel(8, 16), kGround) << "a rounded corner";
  EXPECT_EQ(pixel(8, 31), kBlack);
  EXPECT_EQ(pixel(23, 31), kRed);
}

TEST_F(ShapesTest, ShapesMirrorInTheMemoryDcsOwnObjects) {
  // In GUI mode the primitive also draws on the memory DC, but with whatever pen and brush that DC
  // already has selected. The white brush and black pen chosen here make that difference visible.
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
  // Drawn once, the dotted frame changes the pixels on its outline and leaves the inside as it
  // was. Drawing the same frame again brings back the ground, as an inverting frame does.
  const rt::Value first = invoke(draw_PaintFocusFrame, {num(1), num(1), num(2), num(4)});
  EXPECT_EQ(show(first), "L:T");
  EXPECT_NE(pixel(8, 16), kGround) << "a dotted frame inverts the corner";
  EXPECT_EQ(pixel(20, 30), kGround) << "the inside stays";
  invoke(draw_PaintFocusFrame, {num(1), num(1), num(2), num(4)});
  EXPECT_EQ(pixel(8, 16), kGround) << "drawn twice, the frame is gone";
}

TEST_F(ShapesTest, FilledRectangleLeavesOutTheRightAndBottomEdges) {
  const int objects = liveGdiObjects();
  // The fill is green in a brush made for the call; the equal object count afterwards shows that
  // brush was deleted.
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
  // Colours are {red, green, blue, alpha} in 16-bit channels, as the platform's gradient vertices
  // use, so 0xFF00 is full intensity.
  const auto red = array({num(0xFF00), num(0), num(0), num(0)});
  const auto blue = array({num(0), num(0), num(0xFF00), num(0)});
  // Cells (1, 1, 1, 10): x 8 to 87, y 16 to 31. Mode 0 runs from left to right, so x 8 is nearly
  // red, x 86 nearly blue, and x 87 stays outside.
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
  // With no gradient module recorded the primitive answers "L:F" and paints nothing. The module is
  // put back afterwards for the tests that follow.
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
  // The font selected before the call, which PaintText must select again once it has drawn.
  const HGDIOBJ font = GetCurrentObject(record()->windowDc, OBJ_FONT);
  const auto none = rt::Value();
  EXPECT_EQ(
      show(invoke(draw_PaintText, {num(1), num(1), text("W"), none, none, num(kRed), num(kGreen)})),
      "L:T");
  // Cell (1, 1) of 8 by 16 pixels: x 8 to 15, y 16 to 31. The single glyph must stay inside it.
  const RECT cell{8, 16, 16, 32};
  EXPECT_GT(count(cell, kRed), 0) << "the glyph in the text colour";
  EXPECT_GT(count(cell, kGreen), 0) << "the ground in the background colour";
  EXPECT_EQ(count(RECT{16, 16, 40, 32}, kRed), 0);
  EXPECT_EQ(GetCurrentObject(record()->windowDc, OBJ_FONT), font) << "the font is put back";
  EXPECT_EQ(liveGdiObjects(), objects) << "and deleted";

  clear();
  // Seventeen arguments, so the offsets at index 16 can be given. Colours given as text pairs take
  // the foreground of the pair for text and its background for the ground.
  std::vector<rt::Value> args(17);
  args[0] = num(0);
  args[1] = num(0);
  args[2] = text("W");
  args[5] = text("W+/B");  // text colour: the foreground of the pair
  args[6] = text("W+/B");  // background colour: its background
  // Offsets {16, 8} move cell (0, 0) down 16 and right 8, onto x 8 to 15 and y 16 to 31. The cell
  // at the origin stays empty.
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
  // Slot 9 has no font yet, so the call answers "L:F" and draws nothing. MakeSlotFont(9) fills
  // userFonts[8], and after that the same call draws.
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
  // NewFontHandle returns the handle as a script number. It is widened through intptr_t to get the
  // HFONT back.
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

  // A reference drawing of "Hi" in the same font: centred on x 20 of a 40 by 16 box, vertically at
  // (16 - height) / 2, filled opaque and clipped to the box.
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
  // inkColumns of the red ink in the window's rectangle, compared with the reference. want.first
  // at or above zero shows that the reference drew some ink.
  const auto got = inkColumns(record()->windowDc, RECT{0, 16, 40, 32}, kRed);
  SelectObject(reference, oldFont);
  SelectObject(reference, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(reference);
  ASSERT_GE(want.first, 0);
  EXPECT_EQ(got, want) << "the same ink as text centred on x 20";
  // The system gives the handle zero-extended, the script number sign-extended it.
  EXPECT_TRUE(draw_SameHandle(GetCurrentObject(record()->windowDc, OBJ_FONT), fontHandle))
      << "the font stays";
  // The primitive leaves the font selected, so a stock font is selected first; otherwise the font
  // could not be deleted while in use.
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
  // PaintTextBlock answers nil, not a logical, when it succeeds.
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
  // Both DCs are made opaque so the text's ground shows in each. Every check after this point
  // reads the memory bitmap.
  guiMode(true);
  SetBkMode(record()->windowDc, OPAQUE);
  SetBkMode(record()->memoryDc, OPAQUE);
  invoke(draw_PaintLine, {num(0), num(0), num(0), num(9)});
  // One row line at row 2, y 32. The filled rectangle covers cells (3, 1, 3, 4), which are x 8 to
  // 39 and y 48 to 63.
  invoke(draw_PaintRowLines, {num(2), num(0), num(9), num(1)});
  invoke(draw_PaintFilledRect, {num(3), num(1), num(3), num(4), rt::Value(), num(kGreen)});
  ExpectedPixels expected = line(false, 0, 0, RECT{0, 0, 79, 15});
  expected.draw(draw::lineSegments(false, 2, 1, 0, 32, 79, 32));
  // The last argument, true, compares against the memory bitmap instead of the window.
  EXPECT_EQ(differences(expected, RECT{0, 0, 100, 40}, true), 0);
  EXPECT_EQ(memoryPixel(8, 48), kGreen);
  EXPECT_EQ(memoryPixel(37, 62), kGreen);
  invoke(draw_PaintText,
         {num(4), num(0), text("W"), rt::Value(), rt::Value(), num(kRed), num(kGreen)});
  EXPECT_GT(count(RECT{0, 64, 8, 80}, kRed, true), 0);
}

// A reference picture drawn by the platform itself on a bitmap of the window's kind,
// on the ground, for comparison pixel by pixel with what a primitive drew.
class Reference {
 public:
  // The bitmap is filled with the ground colour, so the pixels the platform leaves untouched equal
  // a cleared window.
  Reference(HDC like, int width, int height)
      : dc_(CreateCompatibleDC(like)), bitmap_(CreateCompatibleBitmap(like, width, height)) {
    old_ = SelectObject(dc_, bitmap_);
    HBRUSH ground = CreateSolidBrush(kGround);
    const RECT all{0, 0, width, height};
    FillRect(dc_, &all, ground);
    DeleteObject(ground);
  }
  // The original bitmap is selected back first, because a bitmap still selected into a DC cannot
  // be deleted.
  ~Reference() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  // Copying is deleted because the object owns its DC and bitmap; a copy would delete them twice.
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

// The pixels of the area that differ between the window and the reference, the
// first few reported.
int mismatches(HWND window, const Reference& reference, const RECT& area) {
  // Counts every pixel that differs but reports only the first five as failures, so one wrong
  // shape does not flood the log.
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const COLORREF want = GetPixel(reference.dc(), x, y);
      const COLORREF got = wvt_test::clientPixel(window, x, y);
      if (got == want) continue;
      if (++count <= 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is 0x" << std::hex << got
                      << ", expected 0x" << want;
      }
    }
  }
  return count;
}

TEST_F(ShapesTest, LineStartPointsInABoxAwayFromTheOrigin) {
  // The cells (2, 3, 3, 6): L 24, T 32, R 55, B 63. A horizontal line runs from its
  // start to x 55 and a vertical one to y 63, each without its end pixel; format 0
  // is white first, format 1 the pen first, format 2 the pen alone (red here).
  struct Case {
    const char* name;
    // vertical is 0 or 1, and format and alignment are passed to PaintLine unchanged. The white
    // and pen boxes use the same exclusive bounds as count.
    int vertical, format, alignment;
    RECT white, pen;  // {left, top, right, bottom}, right and bottom left out
  };
  // An empty box: formats that draw no white row expect no white pixels.
  const RECT none{0, 0, 0, 0};
  const std::vector<Case> cases = {
      {"horizontal, centred: y 32 + 31 / 2", 0, 2, 0, none, {24, 47, 55, 48}},
      {"horizontal, top edge", 0, 2, 1, none, {24, 32, 55, 33}},
      {"horizontal, bottom edge", 0, 2, 2, none, {24, 63, 55, 64}},
      {"horizontal, doubled at the bottom: y 62 and 63",
       0,
       0,
       2,
       {24, 62, 55, 63},
       {24, 63, 55, 64}},
      {"horizontal, alignment 3 keeps the top edge", 0, 1, 3, {24, 33, 55, 34}, {24, 32, 55, 33}},
      {"vertical, centred: x 24 + 31 / 2", 1, 2, 0, none, {39, 32, 40, 63}},
      {"vertical, left edge, doubled", 1, 0, 1, {24, 32, 25, 63}, {25, 32, 26, 63}},
      {"vertical, right edge, doubled: x 54 and 55", 1, 1, 4, {55, 32, 56, 63}, {54, 32, 55, 63}},
      {"vertical, right edge alone", 1, 2, 4, none, {55, 32, 56, 63}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    EXPECT_EQ(
        show(invoke(draw_PaintLine, {num(2), num(3), num(3), num(6), num(c.vertical), num(c.format),
                                     num(c.alignment), num(PS_SOLID), num(0), num(kRed)})),
        "L:T");
    ExpectedPixels expected;
    expected.fill(c.white, kWhite);
    expected.fill(c.pen, kRed);
    // The compared area reaches eight pixels or more beyond the box on each side, so a line that
    // overshoots is caught.
    EXPECT_EQ(differences(expected, RECT{16, 24, 72, 72}), 0);
  }
}

TEST_F(ShapesTest, RoundedCornersTakeTheirHeightThenTheirWidth) {
  ASSERT_EQ(show(invoke(draw_ReplaceCurrentBrush, {num(BS_SOLID), num(kRed)})), "L:T");
  struct Case {
    int height, width;
  };
  // Heights and widths far apart (24 by 6, 4 by 30), so exchanging the two would change the
  // corners.
  for (const Case& c : {Case{24, 6}, Case{4, 30}}) {
    SCOPED_TRACE(std::to_string(c.height) + " high, " + std::to_string(c.width) + " wide");
    clear();
    // The cells (1, 1, 3, 6): L 8, T 16, R 55, B 63.
    EXPECT_EQ(show(invoke(draw_PaintRoundedRect, {num(1), num(1), num(3), num(6), rt::Value(),
                                                  num(c.height), num(c.width)})),
              "L:T");
    Reference reference(record()->windowDc, 80, 80);
    // The reference draws with the very pen and brush the primitive used. Stock objects are then
    // selected back so the shared pen and brush are not held by a DC that is about to be deleted.
    SelectObject(reference.dc(), record()->currentPen);
    SelectObject(reference.dc(), record()->currentBrush);
    RoundRect(reference.dc(), 8, 16, 55, 63, c.width, c.height);
    SelectObject(reference.dc(), GetStockObject(BLACK_PEN));
    SelectObject(reference.dc(), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(mismatches(window, reference, RECT{0, 8, 70, 72}), 0);
  }
}

TEST_F(ShapesTest, GradientRunsDownInModeOne) {
  const auto red = array({num(0xFF00), num(0), num(0), num(0)});
  const auto blue = array({num(0), num(0), num(0xFF00), num(0)});
  // The cells (1, 1, 4, 10): x 8 to 87, y 16 to 79.
  EXPECT_EQ(show(invoke(draw_PaintGradient,
                        {num(1), num(1), num(4), num(10), rt::Value(), num(1), red, blue})),
            "L:T");
  // Mode 1 runs from top to bottom over cells (1, 1, 4, 10), which are x 8 to 87 and y 16 to 79.
  // Red at y 16, blue at y 78, and one colour across each row.
  for (int x : {8, 47, 86}) {
    SCOPED_TRACE(x);
    EXPECT_GT(GetRValue(pixel(x, 16)), 240) << "red at the top";
    EXPECT_LT(GetBValue(pixel(x, 16)), 15);
    EXPECT_GT(GetBValue(pixel(x, 78)), 240) << "blue at the bottom";
    EXPECT_LT(GetRValue(pixel(x, 78)), 15);
    EXPECT_EQ(pixel(x, 47), pixel(8, 47)) << "one colour along a row";
  }
  EXPECT_EQ(pixel(40, 79), kGround);
}

// What the platform's gradient fill was handed.
struct GradientCall {
  int calls = 0;
  ULONG vertices = 0, meshes = 0, mode = 0;
};
// A function-local static, so recordGradient, a plain function pointer with no captures, can store
// what it is handed.
GradientCall& lastGradient() {
  static GradientCall call;
  return call;
}
// Records the vertex count, mesh count and mode, and reports success without drawing anything.
BOOL WINAPI recordGradient(HDC, PTRIVERTEX, ULONG vertices, PVOID, ULONG meshes, ULONG mode) {
  GradientCall& call = lastGradient();
  ++call.calls;
  call.vertices = vertices;
  call.meshes = meshes;
  call.mode = mode;
  return TRUE;
}

TEST_F(ShapesTest, GradientHandsThePlatformOnlyARectangleMode) {
  // The fill is given one rectangle mesh: a triangle mode would make the platform read
  // three vertex numbers from it.
  const WvtGradientFillProc platform = record()->gradientFill;
  // The record's pointer is swapped for the recorder and restored at the end. The empty colour
  // arrays do not matter here, because nothing is drawn.
  record()->gradientFill = recordGradient;
  struct Case {
    int mode;
    const char* result;
    int calls;
  };
  // Modes 0 and 1 reach the platform once, with 2 vertices and 1 mesh. The triangle mode, 7 and -1
  // are refused with "L:F" before any call.
  for (const Case& c :
       {Case{0, "L:T", 1}, Case{1, "L:T", 1}, Case{GRADIENT_FILL_TRIANGLE, "L:F", 0},
        Case{7, "L:F", 0}, Case{-1, "L:F", 0}}) {
    SCOPED_TRACE(c.mode);
    lastGradient() = GradientCall{};
    EXPECT_EQ(show(invoke(draw_PaintGradient, {num(1), num(1), num(4), num(10), rt::Value(),
                                               num(c.mode), array({}), array({})})),
              c.result);
    EXPECT_EQ(lastGradient().calls, c.calls);
    if (c.calls == 0) continue;
    EXPECT_EQ(lastGradient().mode, static_cast<ULONG>(c.mode));
    EXPECT_EQ(lastGradient().vertices, 2u);
    EXPECT_EQ(lastGradient().meshes, 1u);
  }
  record()->gradientFill = platform;
}

TEST_F(ShapesTest, TextFontFieldsEachAtTheirPlace) {
  SetBkMode(record()->windowDc, OPAQUE);
  struct Case {
    const char* name;
    // The argument's position from 1. A case writes its value at index position - 1.
    size_t position;  // the argument, from 1
    rt::Value value;
    int height, width, weight, quality;
    bool italic, underline, strikeOut;
  };
  // Every case names the face (8), the height (9), the width (10) and the character
  // set (13); each changes one field from the reference of the first. The quality
  // (12) is left out: the platform's fonts here draw alike in every quality.
  const Case plain{"plain", 9, num(20), 20, 10, 0, 0, false, false, false};
  // Copies the plain case and changes only the argument written. The line after each push then
  // sets the matching expected font field.
  const auto with = [&plain](const char* name, size_t position, rt::Value value) {
    Case c = plain;
    c.name = name;
    c.position = position;
    c.value = value;
    return c;
  };
  std::vector<Case> cases = {plain};
  cases.push_back(with("height", 9, num(28)));
  cases.back().height = 28;
  cases.push_back(with("width", 10, num(16)));
  cases.back().width = 16;
  cases.push_back(with("weight", 11, num(FW_BOLD)));
  cases.back().weight = FW_BOLD;
  cases.push_back(with("italic", 14, flag(true)));
  cases.back().italic = true;
  cases.push_back(with("underline", 15, flag(true)));
  cases.back().underline = true;
  cases.push_back(with("strike-out", 16, flag(true)));
  cases.back().strikeOut = true;

  // Draws "Wig" at (8, 16), the pixel origin of cell (1, 1), in a font made from the case's
  // expected fields. It returns a pointer because Reference cannot be copied.
  const auto referenceOf = [this](const Case& c) {
    auto reference = std::make_unique<Reference>(record()->windowDc, 160, 64);
    HFONT font = CreateFontA(c.height, c.width, 0, 0, c.weight, c.italic, c.underline, c.strikeOut,
                             ANSI_CHARSET, 0, 0, static_cast<DWORD>(c.quality), 0, "Courier New");
    HGDIOBJ old = SelectObject(reference->dc(), font);
    SetBkMode(reference->dc(), OPAQUE);
    SetTextColor(reference->dc(), kRed);
    SetBkColor(reference->dc(), kGreen);
    TextOutA(reference->dc(), 8, 16, "Wig", 3);
    SelectObject(reference->dc(), old);
    DeleteObject(font);
    return reference;
  };
  const auto plainReference = referenceOf(plain);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    // Sixteen arguments, enough for the strike-out flag at position 16.
    std::vector<rt::Value> args(16);
    args[0] = num(1);
    args[1] = num(1);
    args[2] = text("Wig");
    args[5] = num(kRed);
    args[6] = num(kGreen);
    args[7] = text("Courier New");
    args[8] = num(plain.height);
    args[9] = num(plain.width);
    args[12] = num(ANSI_CHARSET);
    args[c.position - 1] = c.value;
    EXPECT_EQ(show(invoke(draw_PaintText, args)), "L:T");
    const auto reference = referenceOf(c);
    const RECT area{0, 0, 160, 64};
    EXPECT_EQ(mismatches(window, *reference, area), 0);
    // For every case after the first, the check below requires its reference to differ from the
    // plain one. Otherwise a field the primitive ignored could still match a reference in which
    // the field changes nothing.
    if (&c == &cases.front()) continue;
    int changed = 0;
    // The loops stop at the first pixel that differs.
    for (int y = 0; y < area.bottom && !changed; ++y) {
      for (int x = 0; x < area.right && !changed; ++x)
        changed = GetPixel(reference->dc(), x, y) != GetPixel(plainReference->dc(), x, y);
    }
    EXPECT_TRUE(changed) << "the field shows in the picture";
  }
}

}  // namespace
}  // namespace draw_test
