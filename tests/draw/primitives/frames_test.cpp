// Frames and outlines on the console window, read back pixel by pixel.
#include "draw/primitives/frames.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "draw/base/context.h"
#include "draw/primitives/frame_segments.h"
#include "tests/draw/primitives/primitive_fixture.h"

namespace draw_test {
namespace {

using draw::FrameKind;

// Around every rectangle the tests draw, with room for the outer lines.
constexpr RECT kArea{0, 0, 40, 50};
constexpr COLORREF kRed = RGB(255, 0, 0);

// Uses the shared fixture unchanged: window drawing, clearing and pixel reads.
class FramesTest : public PrimitiveTest {};

// Each FrameKind is drawn straight through draw_Frame on the rectangle (t 15, l 7, b 32, r 16) and
// compared over the whole test area.
TEST_F(FramesTest, EveryFrameRoutineSegmentBySegment) {
  const struct {
    const char* name;
    FrameKind kind;
  } routines[] = {
      {"raised", FrameKind::Raised},
      {"sunken", FrameKind::Sunken},
      {"lines", FrameKind::Lines},
      {"field", FrameKind::Field},
      {"etched", FrameKind::Etched},
      {"bump", FrameKind::Bump},
      {"flat", FrameKind::Flat},
      {"thin raised", FrameKind::ThinRaised},
      {"thin sunken", FrameKind::ThinSunken},
  };
  // One red pen serves every kind. Only the lines frame uses the DC's pen, so red shows up only in
  // its expectation.
  HPEN red = CreatePen(PS_SOLID, 0, kRed);
  for (const auto& routine : routines) {
    SCOPED_TRACE(routine.name);
    clear();
    // The lines frame draws in the pen the device context has.
    SelectObject(record()->windowDc, red);
    draw_Frame(record(), record()->windowDc, routine.kind, 15, 7, 32, 16);
    EXPECT_EQ(differences(expectedFrame(routine.kind, 15, 7, 32, 16, kRed), kArea), 0);
  }
  // The stock pen is put back before the red pen is deleted, so the pen is never deleted while
  // selected.
  SelectObject(record()->windowDc, GetStockObject(BLACK_PEN));
  DeleteObject(red);
}

// Cell (1, 1) covers x 8 to 15 and y 16 to 31. The raised frame function uses the rectangle one
// pixel outside it.
TEST_F(FramesTest, RaisedFrameEndPoints) {
  // The raised frame of the cells (1, 1, 1, 1): T 15, L 7, B 32, R 16.
  EXPECT_TRUE(invoke(draw_PaintRaisedFrame, {num(1), num(1), num(1), num(1)}).isNil());
  EXPECT_EQ(pixel(7, 15), kLightGrey) << "inner top line starts at (L, T)";
  EXPECT_EQ(pixel(15, 15), kLightGrey);
  EXPECT_EQ(pixel(7, 31), kLightGrey) << "inner left line ends before (L, B)";
  EXPECT_EQ(pixel(6, 14), kWhite) << "outer lines start at (L - 1, T - 1)";
  EXPECT_EQ(pixel(16, 14), kWhite);
  // (17, 14) is R + 1: the black right line, painted later, covers the end of the white top line.
  EXPECT_EQ(pixel(17, 14), kBlack) << "the outer right line overdraws the white line's end";
  EXPECT_EQ(pixel(7, 32), kDarkGrey);
  EXPECT_EQ(pixel(16, 32), kDarkGrey) << "inner right line runs up from (R, B)";
  EXPECT_EQ(pixel(16, 16), kDarkGrey);
  EXPECT_EQ(pixel(16, 15), kGround) << "its end point (R, T) stays unpainted";
  EXPECT_EQ(pixel(6, 33), kBlack);
  EXPECT_EQ(pixel(17, 33), kBlack);
  EXPECT_EQ(pixel(18, 33), kGround) << "end point (R + 2, B + 1)";
  EXPECT_EQ(differences(expectedFrame(FrameKind::Raised, 15, 7, 32, 16), kArea), 0);
}

// The raised and sunken functions draw around the cell's outer rectangle; etched and bump draw on
// the cell's own pixels. Offsets (-2, -2, 2, 2) add to top, left, bottom and right, so 15, 7, 32,
// 16 becomes 13, 5, 34, 18.
TEST_F(FramesTest, CellFrameFunctionsAndTheirRectangles) {
  const auto offsets = array({num(-2), num(-2), num(2), num(2)});
  const struct {
    const char* name;
    NativeFunction function;
    std::vector<rt::Value> args;
    FrameKind kind;
    int t, l, b, r;
  } cases[] = {
      {"raised: outer rectangle",
       draw_PaintRaisedFrame,
       {num(1), num(1), num(1), num(1)},
       FrameKind::Raised,
       15,
       7,
       32,
       16},
      {"sunken: outer rectangle",
       draw_PaintSunkenFrame,
       {num(1), num(1), num(1), num(1)},
       FrameKind::Sunken,
       15,
       7,
       32,
       16},
      {"etched: inner rectangle",
       draw_PaintEtchedFrame,
       {num(1), num(1), num(1), num(1)},
       FrameKind::Etched,
       16,
       8,
       31,
       15},
      {"bump: inner rectangle",
       draw_PaintBumpFrame,
       {num(1), num(1), num(1), num(1)},
       FrameKind::Bump,
       16,
       8,
       31,
       15},
      {"offsets enlarge every edge",
       draw_PaintRaisedFrame,
       {num(1), num(1), num(1), num(1), offsets},
       FrameKind::Raised,
       13,
       5,
       34,
       18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    EXPECT_TRUE(invoke(c.function, c.args).isNil());
    EXPECT_EQ(differences(expectedFrame(c.kind, c.t, c.l, c.b, c.r), kArea), 0);
  }
}

// Arguments are row, column and width in cells. Row 2 is y 32 to 47, so b is 48. Column 10 starts
// at x 80, and 5 cells give r = 80 + 40 = 120.
TEST_F(FramesTest, FieldFrameSpansTheWidthInCells) {
  EXPECT_TRUE(invoke(draw_PaintFieldFrame, {num(2), num(10), num(5)}).isNil());
  EXPECT_EQ(differences(expectedFrame(FrameKind::Field, 32, 80, 48, 120), RECT{70, 25, 130, 55}),
            0);
  EXPECT_EQ(pixel(79, 31), kBlack);
  EXPECT_EQ(pixel(78, 30), kDarkGrey);
}

// Kind is the sixth argument. 0, 1 and 2 select flat, thin raised and thin sunken frames on the
// cell's own pixels. Other kinds draw nothing, yet the function still returns true.
TEST_F(FramesTest, ToolFrameKinds) {
  const struct {
    int kind;
    bool draws;
    FrameKind frameKind;
  } cases[] = {
      {0, true, FrameKind::Flat},       {1, true, FrameKind::ThinRaised},
      {2, true, FrameKind::ThinSunken}, {3, false, FrameKind::Flat},
      {-1, false, FrameKind::Flat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    clear();
    const rt::Value result =
        invoke(draw_PaintToolFrame, {num(1), num(1), num(1), num(1), rt::Value(), num(c.kind)});
    EXPECT_EQ(show(result), "L:T");
    const ExpectedPixels expected =
        c.draws ? expectedFrame(c.frameKind, 16, 8, 31, 15) : ExpectedPixels{};
    EXPECT_EQ(differences(expected, kArea), 0);
  }
  clear();
  EXPECT_EQ(show(invoke(draw_PaintToolFrame, {num(1), num(1), num(1), num(1)})), "L:T");
  EXPECT_EQ(differences(expectedFrame(FrameKind::Flat, 16, 8, 31, 15), kArea), 0)
      << "kind 0 by default";
}

// Without pen arguments the outline is black lines on the outer rectangle.
TEST_F(FramesTest, OutlineInBlackOrInANewPen) {
  EXPECT_TRUE(invoke(draw_PaintOutline, {num(1), num(1), num(1), num(1)}).isNil());
  EXPECT_EQ(differences(expectedFrame(FrameKind::Lines, 15, 7, 32, 16, kBlack), kArea), 0);

  clear();
  // Style and colour arguments make a temporary pen. Afterwards the previous pen must be selected
  // again and the GDI object count unchanged.
  HGDIOBJ before = GetCurrentObject(record()->windowDc, OBJ_PEN);
  const int objects = liveGdiObjects();
  EXPECT_TRUE(invoke(draw_PaintOutline,
                     {num(1), num(1), num(1), num(1), num(PS_SOLID), rt::Value(), num(kRed)})
                  .isNil());
  EXPECT_EQ(differences(expectedFrame(FrameKind::Lines, 15, 7, 32, 16, kRed), kArea), 0);
  EXPECT_EQ(GetCurrentObject(record()->windowDc, OBJ_PEN), before) << "the kept pen is back";
  EXPECT_EQ(liveGdiObjects(), objects) << "the new pen is deleted";

  clear();
  const auto offsets = array({num(-2), num(-2), num(2), num(2)});
  // Offsets are the eighth argument here, and they enlarge each edge by 2.
  invoke(draw_PaintOutline,
         {num(1), num(1), num(1), num(1), rt::Value(), rt::Value(), rt::Value(), offsets});
  EXPECT_EQ(differences(expectedFrame(FrameKind::Lines, 13, 5, 34, 18, kBlack), kArea), 0);
}

// Slot numbers count from 1, so slot 4 is userPens[3]. Unlike a temporary pen, the slot pen is
// left selected after drawing.
TEST_F(FramesTest, OutlineInASlotPenThatStaysSelected) {
  ASSERT_EQ(show(invoke(draw_MakeSlotPen, {num(4), num(PS_SOLID), num(0), num(kRed)})), "L:T");
  EXPECT_TRUE(invoke(draw_PaintOutlineSlotPen, {num(1), num(1), num(1), num(1), num(4)}).isNil());
  EXPECT_EQ(differences(expectedFrame(FrameKind::Lines, 15, 7, 32, 16, kRed), kArea), 0);
  EXPECT_EQ(GetCurrentObject(record()->windowDc, OBJ_PEN), record()->userPens[3]);

  clear();
  invoke(draw_PaintOutlineSlotPen, {num(1), num(1), num(1), num(1), num(5)});
  EXPECT_EQ(differences(expectedFrame(FrameKind::Lines, 15, 7, 32, 16, kBlack), kArea), 0)
      << "an empty slot draws in black";
  clear();
  // 51 is rejected as a slot, and drawing falls back to black, as for an empty slot.
  invoke(draw_PaintOutlineSlotPen, {num(1), num(1), num(1), num(1), num(51)});
  EXPECT_EQ(differences(expectedFrame(FrameKind::Lines, 15, 7, 32, 16, kBlack), kArea), 0)
      << "so does a number that is no slot";
}

// Raised, flat tool and field frames drawn in GUI mode must appear identically in the window and
// in the memory bitmap.
TEST_F(FramesTest, GuiModeMirrorsIntoTheMemoryBitmap) {
  guiMode(true);
  invoke(draw_PaintRaisedFrame, {num(1), num(1), num(1), num(1)});
  invoke(draw_PaintToolFrame, {num(1), num(4), num(1), num(4)});
  invoke(draw_PaintFieldFrame, {num(2), num(1), num(2)});
  ExpectedPixels expected = expectedFrame(FrameKind::Raised, 15, 7, 32, 16);
  expected.draw(draw::frameSegments(FrameKind::Flat, 16, 32, 31, 39));
  expected.draw(draw::frameSegments(FrameKind::Field, 32, 8, 48, 24));
  EXPECT_EQ(differences(expected, kArea, false), 0);
  EXPECT_EQ(differences(expected, kArea, true), 0);

  // The memory bitmap is expected blank after this call, so the frame drawn now reaches only the
  // window.
  guiMode(false);
  invoke(draw_PaintRaisedFrame, {num(1), num(1), num(1), num(1)});
  EXPECT_EQ(differences(ExpectedPixels{}, kArea, true), 0) << "no mirror outside GUI mode";
}

}  // namespace
}  // namespace draw_test
