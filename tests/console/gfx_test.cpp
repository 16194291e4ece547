// Pixel graphics on the console window, checked by the pixels they leave.
#include <gtest/gtest.h>
#include <windows.h>

#include "console/property_codes.h"
#include "runtime/core/platform.h"
#include "runtime/core/settings.h"
#include "runtime/terminal/driver.h"
#include "tests/console/script_window_fixture.h"

namespace wvt_test {
namespace {

// The background of blank cells; blankWindow checks it before any drawing.
constexpr COLORREF kBlack = RGB(0, 0, 0);

class GfxTest : public ScriptWindowTest {
 protected:
  // Arguments go to gfx_Primitive in the same order, with the colour 0 when it is left out.
  int gfx(int type, int top, int left, int bottom, int right, int colour = 0) {
    return rt::terminalOps(terminal())
        .gfx_Primitive(terminal(), type, top, left, bottom, right, colour);
  }
  // Shows the window with blank cells on black, painted, with nothing pending.
  void blankWindow() {
    window = showWindow();
    ASSERT_NE(window, nullptr);
    // Pumping and then UpdateWindow finish the pending paint, so later pixel reads see only what
    // the test draws.
    pump();
    UpdateWindow(window);
    ASSERT_EQ(pixel(300, 200), kBlack);
  }
  COLORREF pixel(int x, int y) { return clientPixel(window, x, y); }
  // Whether a pixel of `colour` lies within one pixel of (x, y): curve edges round
  // either way.
  bool nearby(int x, int y, COLORREF colour) {
    // Checks the nine pixels of the 3 by 3 square around (x, y).
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (pixel(x + dx, y + dy) == colour) return true;
      }
    }
    return false;
  }
  HWND window = nullptr;
};

// With no window yet, every type returns 0, including making a colour, which needs no drawing.
TEST_F(GfxTest, NothingWithoutAWindow) {
  for (int type : {1, 2, WVTGFX_MAKE_COLOUR, WVTGFX_PIXEL, WVTGFX_FILLED_BOX, 50}) {
    EXPECT_EQ(gfx(type, 255, 128, 0, 0, 0), 0) << type;
  }
}

TEST_F(GfxTest, ColourValuesAndCodesWithoutDrawing) {
  blankWindow();
  // The red, green and blue parts come from top, left and bottom: 255, 128, 0 gives 0xFF8000.
  EXPECT_EQ(gfx(WVTGFX_MAKE_COLOUR, 255, 128, 0, 0), 0xFF8000);
  // 256 for green shifted by 8 is 0x10000, which sets the low bit of red, so the result is
  // 0x010007.
  EXPECT_EQ(gfx(WVTGFX_MAKE_COLOUR, 0, 256, 7, 0), 0x010007) << "green spills into red";
  EXPECT_EQ(gfx(1, 0, 0, 0, 0), 1);
  EXPECT_EQ(gfx(2, 0, 0, 0, 0), 1);
  // Types 50 and 60 return 0 and leave the pixels black.
  EXPECT_EQ(gfx(50, 10, 10, 20, 20, 0xFFFFFF), 0);
  EXPECT_EQ(gfx(60, 10, 10, 20, 20, 0xFFFFFF), 0);
  EXPECT_EQ(pixel(10, 10), kBlack);
  EXPECT_EQ(pixel(15, 15), kBlack);
}

TEST_F(GfxTest, PixelsLinesAndBoxes) {
  blankWindow();
  // Top is y and left is x, so (10, 20) lights pixel x 20, y 10; the colour 0xFF0000 in 0xRRGGBB
  // order shows as pure red.
  EXPECT_EQ(gfx(WVTGFX_PIXEL, 10, 20, 0xFF0000, 0), 1);
  EXPECT_EQ(pixel(20, 10), RGB(255, 0, 0)) << "0xRRGGBB becomes the system colour";
  EXPECT_EQ(pixel(21, 10), kBlack);

  EXPECT_EQ(gfx(WVTGFX_LINE, 50, 10, 50, 30, 0x00FF00), 1);
  EXPECT_EQ(pixel(10, 50), RGB(0, 255, 0));
  EXPECT_EQ(pixel(29, 50), RGB(0, 255, 0));
  EXPECT_EQ(pixel(30, 50), kBlack) << "the end point is not drawn";

  // The frame covers 40 to 59 on each axis, so its right and bottom edges are exclusive.
  EXPECT_EQ(gfx(WVTGFX_FRAME, 40, 40, 60, 60, 0x0000FF), 1);
  EXPECT_EQ(pixel(40, 40), RGB(0, 0, 255));
  EXPECT_EQ(pixel(59, 59), RGB(0, 0, 255));
  EXPECT_EQ(pixel(50, 50), kBlack) << "a frame only";
  EXPECT_EQ(pixel(60, 60), kBlack);

  // The box fills x from 70 to 89 and y from 40 to 59; column 90 stays black.
  EXPECT_EQ(gfx(WVTGFX_FILLED_BOX, 40, 70, 60, 90, 0xFFFF00), 1);
  EXPECT_EQ(pixel(70, 40), RGB(255, 255, 0));
  EXPECT_EQ(pixel(80, 50), RGB(255, 255, 0));
  EXPECT_EQ(pixel(89, 59), RGB(255, 255, 0));
  EXPECT_EQ(pixel(90, 50), kBlack);
}

TEST_F(GfxTest, CirclesAndEllipses) {
  blankWindow();
  const COLORREF magenta = RGB(255, 0, 255);
  // The colour of a circle is its right argument; bottom is the diameter.
  EXPECT_EQ(gfx(WVTGFX_CIRCLE, 50, 150, 11, 0xFF00FF), 1);
  EXPECT_TRUE(nearby(145, 50, magenta)) << "left edge of the square from 145 to 155";
  EXPECT_TRUE(nearby(154, 50, magenta)) << "right edge";
  EXPECT_EQ(pixel(150, 50), kBlack) << "an outline";
  EXPECT_FALSE(nearby(157, 50, magenta));

  // A filled circle of diameter 20 centred on x 200 reaches x 191 but not x 211.
  gfx(WVTGFX_FILLED_CIRCLE, 50, 200, 20, 0xFF00FF);
  EXPECT_EQ(pixel(200, 50), magenta);
  EXPECT_EQ(pixel(191, 50), magenta);
  EXPECT_EQ(pixel(211, 50), kBlack);

  EXPECT_EQ(gfx(WVTGFX_CIRCLE, 100, 150, 1, 0xFF00FF), 1);
  EXPECT_EQ(pixel(150, 100), kBlack) << "a diameter of 1 is an empty square";

  // An ellipse: right is the width, bottom the height, colour the last argument.
  gfx(WVTGFX_ELLIPSE, 50, 250, 20, 40, 0x00FFFF);
  EXPECT_TRUE(nearby(230, 50, RGB(0, 255, 255)));
  EXPECT_EQ(pixel(250, 50), kBlack);
  EXPECT_TRUE(nearby(250, 40, RGB(0, 255, 255))) << "top edge of the box from 40 to 60";
  EXPECT_FALSE(nearby(250, 37, RGB(0, 255, 255)));

  // A filled ellipse of the same size, centred on x 320, reaches x 302, while y 62 lies outside
  // its half-height of 10.
  gfx(WVTGFX_FILLED_ELLIPSE, 50, 320, 20, 40, 0x00FFFF);
  EXPECT_EQ(pixel(320, 50), RGB(0, 255, 255));
  EXPECT_EQ(pixel(302, 50), RGB(0, 255, 255));
  EXPECT_EQ(pixel(320, 62), kBlack);
}

TEST_F(GfxTest, FloodFillUpToTheBoundaryColour) {
  blankWindow();
  gfx(WVTGFX_FRAME, 100, 400, 140, 440, 0xFF0000);
  // The seed is (420, 120), the bottom argument is the fill colour and the last argument is the
  // boundary colour; the fill stops at the red frame.
  EXPECT_EQ(gfx(WVTGFX_FLOOD_FILL, 120, 420, 0x00FF00, 0, 0xFF0000), 1);
  EXPECT_EQ(pixel(420, 120), RGB(0, 255, 0));
  EXPECT_EQ(pixel(401, 101), RGB(0, 255, 0));
  EXPECT_EQ(pixel(400, 100), RGB(255, 0, 0)) << "the boundary stays";
  EXPECT_EQ(pixel(450, 120), kBlack) << "nothing beyond the boundary";
}

TEST_F(GfxTest, TraceLineAtLevelFive) {
  // The debug lines are read through the portable platform that the tests install.
  auto& lines = static_cast<rt::PortablePlatform&>(rt::platform()).debugLines;
  int saved = rt::settings().traceLevel;
  rt::settings().traceLevel = 5;
  lines.clear();
  gfx(WVTGFX_MAKE_COLOUR, 1, 2, 3, 4, 5);
  // The level is restored before the assertions, because a failing ASSERT returns early and would
  // otherwise leave it at 5.
  rt::settings().traceLevel = saved;
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("wvt_gfx_Primitive(", 0), 0u);
  // The call's arguments appear in order at the end of the line.
  EXPECT_NE(lines[0].find(",3,1,2,3,4,5)"), std::string::npos) << lines[0];
}

// Shapes are drawn straight onto the window and not kept, so a repaint draws the cells again and
// covers the white box with black.
TEST_F(GfxTest, ARepaintCoversTheShapes) {
  blankWindow();
  gfx(WVTGFX_FILLED_BOX, 0, 0, 32, 32, 0xFFFFFF);
  EXPECT_EQ(pixel(4, 4), RGB(255, 255, 255));
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  EXPECT_EQ(pixel(4, 4), kBlack);
}

}  // namespace
}  // namespace wvt_test
