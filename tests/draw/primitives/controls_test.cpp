// Push buttons, panels, scroll-bar parts and progress bars painted on the console
// window, read back pixel by pixel.
#include "draw/primitives/controls.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "draw/primitives/control_layout.h"
#include "draw/primitives/frame_segments.h"
#include "draw/primitives/pictures.h"
#include "tests/draw/primitives/primitive_fixture.h"

namespace draw_test {
namespace {

using draw::FrameKind;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
// The two colours a scroll-track pixel may show outside the thumb; the scroll tests accept either
// one at each pixel they probe.
constexpr COLORREF kHatch = RGB(210, 210, 210);
constexpr COLORREF kTrack = RGB(230, 230, 230);

// Helpers that build the expected caption with the platform's own text output, so caption checks
// compare ink columns instead of hard-coded pixels.
class ControlsTest : public PrimitiveTest {
 protected:
  // The ink of a caption drawn in the default GUI font, centred on x and from y down,
  // on a face-coloured box of the window's pixel size: first and last ink column.
  std::pair<int, int> referenceCaption(const std::string& caption, int x, int y) const {
    // The reference is drawn on an off-screen bitmap compatible with the window DC, so building it
    // leaves the window under test untouched.
    HDC dc = CreateCompatibleDC(record()->windowDc);
    HBITMAP bitmap = CreateCompatibleBitmap(record()->windowDc, 640, 100);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HBRUSH face = CreateSolidBrush(kPalette7);
    const RECT all{0, 0, 640, 100};
    // The caption is drawn with a transparent background, so the face colour filled first is the
    // ground its pixels land on, as on the button.
    FillRect(dc, &all, face);
    DeleteObject(face);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    // TA_CENTER with TA_TOP makes x the caption's horizontal centre and y its top, which is how
    // the callers pass the button's centre and computed top.
    SetTextAlign(dc, TA_CENTER | TA_TOP);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kBlack);
    ExtTextOutA(dc, x, y, 0, nullptr, caption.data(), static_cast<UINT>(caption.size()), nullptr);
    // The ink is read over a fixed rectangle, the one the callers probe on the window, and before
    // the bitmap is deselected.
    const auto columns = inkColumns(dc, RECT{10, 18, 86, 46}, kBlack);
    // The bitmap is deselected before DeleteObject, because GDI does not delete a bitmap that is
    // still selected into a DC.
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return columns;
  }
  // The height of the caption's extent in the stock default GUI font, measured on the screen DC.
  // The old font goes back before the DC is released. Callers use it to work out the caption's
  // top.
  int captionHeight(const std::string& caption) const {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE extent{};
    GetTextExtentPoint32A(dc, caption.data(), static_cast<int>(caption.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return extent.cy;
  }
};

// Cells are 8 pixels wide and 16 high: (1, 1, 2, 10) gives L 1 x 8 = 8, T 1 x 16 = 16, R 11 x 8 -
// 1 = 87, B 3 x 16 - 1 = 47.
TEST_F(ControlsTest, PushButtonFrameAndCentredCaption) {
  // The cells (1, 1, 2, 10): L 8, T 16, R 87, B 47.
  EXPECT_EQ(show(invoke(draw_PaintPushButton, {num(1), num(1), num(2), num(10), text("OK")})),
            "L:T");
  // The frame sits one pixel inside the button. Its outer lines start at (l - 1, t - 1) = (8, 16),
  // which is the white pixel below, and end at (r + 1, b + 1) = (87, 47), which is the black
  // pixel.
  EXPECT_EQ(paintedDifferences(expectedFrame(FrameKind::Raised, 17, 9, 46, 86)), 0)
      << "the raised frame on (17, 9, 46, 86)";
  EXPECT_EQ(pixel(8, 16), kWhite);
  EXPECT_EQ(pixel(87, 47), kBlack);
  EXPECT_EQ(pixel(88, 30), kGround) << "nothing beyond the inner rectangle";
  EXPECT_EQ(pixel(12, 20), kPalette7) << "the face";

  // The button is 32 pixels high, so for h = 13 the caption top is 16 + (32 - 13) / 2 = 25. The
  // centre x 48 is (8 + 88) / 2.
  const int h = captionHeight("OK");
  const auto want = referenceCaption("OK", 48, 16 + (32 - h) / 2);
  // The reference must have found ink before the comparison means anything.
  ASSERT_GE(want.first, 0);
  EXPECT_EQ(inkColumns(record()->windowDc, RECT{10, 18, 86, 46}, kBlack), want)
      << "the caption centred on x 48";
}

// Format 1 draws a sunken frame and moves the caption 2 pixels right and down. Format 3 draws
// lines on the outer rectangle. Formats 2 and 4 with colour arguments fill the whole rectangle in
// the ninth argument's colour.
TEST_F(ControlsTest, PushButtonFormats) {
  const int h = captionHeight("OK");
  const struct {
    int format;
    ExpectedPixels frame;
    int dx;
  } cases[] = {
      {1, expectedFrame(FrameKind::Sunken, 17, 9, 46, 86), 2},
      {3, expectedFrame(FrameKind::Lines, 16, 8, 47, 87, kBlack), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    clear();
    // The lines frame draws in the DC's current pen, so a black pen is selected first for format
    // 3's black expectation.
    SelectObject(record()->windowDc, GetStockObject(BLACK_PEN));
    invoke(draw_PaintPushButton,
           {num(1), num(1), num(2), num(10), text("OK"), rt::Value(), num(c.format)});
    EXPECT_EQ(paintedDifferences(c.frame), 0);
    // The same dx shifts both x and y. For format 1 that gives centre 50 and top 16 + (32 - h) / 2
    // + 2.
    const auto want = referenceCaption("OK", 48 + c.dx, 16 + (32 - h) / 2 + c.dx);
    EXPECT_EQ(inkColumns(record()->windowDc, RECT{10, 18, 86, 46}, kBlack), want);
  }
  for (int format : {2, 4}) {
    SCOPED_TRACE(format);
    clear();
    // There is no caption and no picture here, so only the colours decide what is painted; the
    // blue argument is the one expected on the face.
    invoke(draw_PaintPushButton, {num(1), num(1), num(2), num(10), rt::Value(), rt::Value(),
                                  num(format), num(kRed), num(kBlue)});
    ExpectedPixels face;
    face.fill(RECT{8, 16, 88, 48}, kBlue);
    // The checked rectangle extends past the button on every side, so any frame or caption pixel,
    // or paint outside (8, 16)-(88, 48), counts as a difference.
    EXPECT_EQ(differences(face, RECT{0, 8, 100, 56}), 0) << "no frame, no caption";
  }
}

// With a path as the sixth argument and no caption, the picture's area spans the face 4 pixels in
// from the button's left and top edges.
TEST_F(ControlsTest, PushButtonPictureAboveTheCaption) {
  const std::string path =
      writeBitmapFile("zemra_button.bmp", 48, 24, [](int, int) { return kRed; });
  invoke(draw_PaintPushButton, {num(1), num(1), num(2), num(10), rt::Value(), text(path)});
  // Without a caption the picture fills (12, 20) to 4 pixels inside the edges; its
  // area ends at x 83 and y 44, and the last column and row of an area stay clear.
  EXPECT_EQ(pixel(12, 20), kRed);
  // (82, 43) is the last painted pixel; column 83 and row 44 close the area and stay
  // face-coloured.
  EXPECT_EQ(pixel(82, 43), kRed);
  EXPECT_EQ(pixel(83, 30), kPalette7);
  EXPECT_EQ(pixel(50, 44), kPalette7);

  clear();
  // A number in the sixth argument selects a picture slot instead of a file.
  ASSERT_EQ(show(invoke(draw_LoadSlotPicture, {num(2), text(path)})), "L:T");
  const int h = captionHeight("OK");
  invoke(draw_PaintPushButton, {num(1), num(1), num(2), num(10), text("OK"), num(2)});
  // With a caption the picture's area shrinks by the caption's height. For h = 13: 47 - 16 - 7 -
  // 13 = 11, 20 + 11 = 31, less 2 gives 29 as the last red row and row 30 as face.
  const int pictureBottom = 20 + (47 - 16 - 7 - h) - 2;
  EXPECT_EQ(pixel(12, 20), kRed) << "a slot picture";
  EXPECT_EQ(pixel(12, pictureBottom), kRed);
  EXPECT_EQ(pixel(12, pictureBottom + 1), kPalette7) << "above the caption";
  // The caption's top is B - 2 - h, so for h = 13 it starts at 32.
  const auto want = referenceCaption("OK", 48, 47 - 2 - h);
  EXPECT_EQ(inkColumns(record()->windowDc, RECT{10, pictureBottom + 2, 86, 46}, kBlack), want)
      << "the caption at the bottom";
}

// The right edge is 13 x 8 - 1 = 103, less 4 = 99. A bar of 50 % spans 99 x 50 / 100 = 49 pixels
// past x 0, so it covers x 0 to 49, and x 50 is ground.
TEST_F(ControlsTest, ProgressInAllFourDirections) {
  // The cells (0, 0, 0, 12) less 4 pixels on the right: a bar from x 0 to x 99.
  const auto offsets = array({num(0), num(0), num(0), num(-4)});
  const auto none = rt::Value();
  // Argument 6 is the percentage and 8 the colour. A true tenth argument makes the bar vertical.
  // The eleventh argument (1 or true) starts the bar from the far end: right, or bottom.
  const struct {
    const char* name;
    std::vector<rt::Value> args;
    RECT bar;
  } cases[] = {
      {"50 % from the left",
       {num(0), num(0), num(0), num(12), offsets, num(50), none, num(kRed)},
       RECT{0, 0, 50, 16}},
      {"50 % from the far end",
       {num(0), num(0), num(0), num(12), offsets, num(50), none, num(kRed), none, flag(false),
        num(1)},
       RECT{50, 0, 100, 16}},
      {"vertical from the top",
       {num(0), num(0), num(3), num(0), none, num(50), none, num(kRed), none, flag(true)},
       RECT{0, 0, 8, 32}},
      {"vertical from the bottom",
       {num(0), num(0), num(3), num(0), none, num(50), none, num(kRed), none, flag(true),
        flag(true)},
       RECT{0, 32, 8, 64}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    EXPECT_TRUE(invoke(draw_PaintProgress, c.args).isNil());
    ExpectedPixels expected;
    expected.fill(c.bar, kRed);
    EXPECT_EQ(differences(expected, RECT{0, 0, 110, 70}), 0);
  }
  clear();
  invoke(draw_PaintProgress, {num(0), num(0), num(0), num(12), offsets, num(50)});
  // Without a colour the bar is black.
  EXPECT_EQ(pixel(49, 8), RGB(0, 0, 0)) << "palette entry 0 by default";
  EXPECT_EQ(pixel(50, 8), kGround);
}

// The blue picture replaces the red colour and is stretched into the bar's area, x 0 to 49 and y 0
// to 15. Its last column and last row stay clear.
TEST_F(ControlsTest, ProgressWithAPicture) {
  const std::string path =
      writeBitmapFile("zemra_progress.bmp", 48, 24, [](int, int) { return kBlue; });
  const auto offsets = array({num(0), num(0), num(0), num(-4)});
  invoke(draw_PaintProgress,
         {num(0), num(0), num(0), num(12), offsets, num(50), rt::Value(), num(kRed), text(path)});
  EXPECT_EQ(pixel(0, 0), kBlue);
  EXPECT_EQ(pixel(48, 14), kBlue);
  EXPECT_EQ(pixel(49, 8), kGround) << "the picture's area ends at x 49, left clear";
  EXPECT_EQ(pixel(20, 15), kGround);
}

// Row 1 is y 16 to 31, and column 3 starts at x 24. The thumb occupies x 24 to 38 and y 16 to 30,
// with a raised frame one pixel inside it.
TEST_F(ControlsTest, ScrollThumbRectangles) {
  // A horizontal track over the cells (1, 0, 1, 12), thumb at column 3.
  EXPECT_TRUE(
      invoke(draw_PaintScrollTrackHorz, {num(1), num(0), num(1), num(12), rt::Value(), num(3)})
          .isNil());
  ExpectedPixels thumb;
  thumb.fill(RECT{24, 16, 39, 31}, kPalette7);
  thumb.draw(draw::frameSegments(FrameKind::Raised, 17, 25, 29, 37));
  EXPECT_EQ(differences(thumb, RECT{24, 16, 39, 31}), 0) << "thumb from x 24 to x 39";
  // Pixels just left and right of the thumb, and one further along, must show track colours.
  for (int x : {23, 39, 60}) {
    const COLORREF track = pixel(x, 20);
    EXPECT_TRUE(track == kHatch || track == kTrack) << x;
  }

  clear();
  // A vertical track over the cells (1, 3, 4, 3), thumb at row 2.
  invoke(draw_PaintScrollTrackVert, {num(1), num(3), num(4), num(3), rt::Value(), num(2)});
  ExpectedPixels vertical;
  vertical.fill(RECT{24, 32, 32, 47}, kPalette7);
  vertical.draw(draw::frameSegments(FrameKind::Raised, 33, 25, 45, 29));
  EXPECT_EQ(differences(vertical, RECT{24, 32, 32, 47}), 0);
  for (int y : {20, 47, 60}) {
    const COLORREF track = pixel(28, y);
    EXPECT_TRUE(track == kHatch || track == kTrack) << y;
  }
}

TEST_F(ControlsTest, ScrollArrows) {
  // Arguments: cell rectangle, no offsets, direction, pressed flag.
  const auto arrow = [](int direction, bool pressed) {
    return std::vector<rt::Value>{num(1),      num(1),         num(1),       num(2),
                                  rt::Value(), num(direction), flag(pressed)};
  };
  // The cells (1, 1, 1, 2): L 8, T 16, R 23, B 31; the frame on (17, 9, 29, 21).
  EXPECT_TRUE(invoke(draw_PaintScrollArrow, arrow(1, false)).isNil());
  EXPECT_EQ(paintedDifferences(expectedFrame(FrameKind::Raised, 17, 9, 29, 21)), 0);
  // The apex sits 5 pixels below the frame's top line, and the triangle is filled black.
  EXPECT_EQ(pixel(16, 23), kBlack) << "inside the triangle (16, 21) (13, 24) (18, 24)";
  EXPECT_EQ(pixel(16, 26), kGround) << "below it";

  clear();
  invoke(draw_PaintScrollArrow, arrow(3, true));
  // A pressed arrow gets a sunken frame instead of a raised one.
  EXPECT_EQ(paintedDifferences(expectedFrame(FrameKind::Sunken, 17, 9, 29, 21)), 0);
  EXPECT_EQ(pixel(16, 23), kBlack) << "inside the down triangle (16, 25) (13, 22) (18, 22)";
  // The triangle's outline uses whichever pen the sunken frame left selected in the DC.
  EXPECT_EQ(pixel(16, 22), kDarkGrey) << "outlined in the sunken frame's last pen";

  clear();
  invoke(draw_PaintScrollArrow, arrow(5, false));
  // Direction 5 names no arrow, so the whole area must match the frame alone.
  EXPECT_EQ(differences(expectedFrame(FrameKind::Raised, 17, 9, 29, 21), RECT{0, 0, 40, 40}), 0)
      << "direction 5: only the frame";
}

// Two panels over the cells (1, 0, 1, 4) and (1, 5, 1, 9), x 0 to 39 and 40 to 79 on y 16 to 31,
// with the grip anchored at (72, 32). Even in GUI mode none of it reaches the memory bitmap.
TEST_F(ControlsTest, PanelsWithTheSizeGripNeverInTheMemoryBitmap) {
  guiMode(true);
  EXPECT_TRUE(invoke(draw_PaintPanels, {num(2), array({num(1), num(0), num(1), num(4), num(1),
                                                       num(5), num(1), num(9)})})
                  .isNil());
  ExpectedPixels expected;
  expected.draw(draw::panelSegments(0, 16, 40, 32));
  expected.draw(draw::panelSegments(40, 16, 80, 32));
  expected.draw(draw::sizeGripSegments(72, 32));
  EXPECT_EQ(differences(expected, RECT{0, 0, 100, 50}), 0);
  EXPECT_EQ(pixel(66, 30), kBlack) << "the grip's first diagonal";
  EXPECT_EQ(pixel(69, 27), kBlack);
  EXPECT_EQ(differences(ExpectedPixels{}, RECT{0, 0, 100, 50}, true), 0)
      << "nothing in the memory bitmap";

  clear();
  // A count of 0 ignores the rectangle array entirely.
  EXPECT_TRUE(invoke(draw_PaintPanels, {num(0), array({num(1), num(0), num(1), num(4)})}).isNil());
  EXPECT_EQ(differences(ExpectedPixels{}, RECT{0, 0, 100, 50}), 0) << "no panel, no grip";
}

// Button, bar and arrow are drawn in GUI mode and then checked in the memory bitmap.
TEST_F(ControlsTest, GuiModeMirrorsButtonsBarsAndScrollParts) {
  guiMode(true);
  invoke(draw_PaintPushButton, {num(1), num(1), num(2), num(10), text("OK")});
  invoke(draw_PaintProgress,
         {num(4), num(0), num(4), num(12), rt::Value(), num(50), rt::Value(), num(kRed)});
  invoke(draw_PaintScrollArrow, {num(6), num(1), num(6), num(2), rt::Value(), num(1)});
  EXPECT_EQ(paintedDifferences(expectedFrame(FrameKind::Raised, 17, 9, 46, 86), true), 0);
  EXPECT_EQ(memoryPixel(12, 20), kPalette7);
  EXPECT_EQ(memoryPixel(0, 64), kRed);
  // Cells (4, 0, 4, 12) give x 0 to 103. The bar reaches 0 + 103 x 50 / 100 = 51, truncated, so 51
  // is red and 52 is ground.
  EXPECT_EQ(memoryPixel(51, 64), kRed) << "103 x 50 / 100 = 51";
  EXPECT_EQ(memoryPixel(52, 64), kGround);
  EXPECT_EQ(paintedDifferences(expectedFrame(FrameKind::Raised, 97, 9, 109, 21), true), 0);
  // The arrow box starts at y 96, so its up triangle's pixel is 96 + 7 = 103, as 16 + 7 = 23 was
  // for row 1.
  EXPECT_EQ(memoryPixel(16, 103), kBlack);
}

// Corners per direction: 1 points up, 2 left, 3 down, 4 right. Each apex lies near its own edge of
// the box rather than at a fixed offset from R.
TEST_F(ControlsTest, ScrollArrowsInAWideBoxPointAtTheirOwnCorners) {
  // The cells (1, 1, 2, 4): L 8, T 16, R 39, B 47, so the centre (24, 32) is not at
  // R - 7 = 32. The raised frame on (17, 9, 45, 37), the triangle black inside it.
  struct Case {
    int direction;
    POINT corners[3];
  };
  const Case cases[] = {
      {1, {{24, 21}, {13, 40}, {34, 40}}},
      {2, {{14, 32}, {32, 21}, {32, 42}}},
      {3, {{24, 41}, {13, 22}, {34, 22}}},
      {4, {{32, 32}, {15, 21}, {15, 42}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    clear();
    EXPECT_TRUE(invoke(draw_PaintScrollArrow,
                       {num(1), num(1), num(2), num(4), rt::Value(), num(c.direction), flag(false)})
                    .isNil());
    EXPECT_EQ(paintedDifferences(expectedFrame(FrameKind::Raised, 17, 9, 45, 37)), 0);
    // The platform's own triangle on the same corners, in black.
    HDC dc = CreateCompatibleDC(record()->windowDc);
    HBITMAP bitmap = CreateCompatibleBitmap(record()->windowDc, 48, 56);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    // A white ground means only the polygon turns black. The comparison looks only at black versus
    // not black, so the arrow's frame colours inside the window region do not count.
    PatBlt(dc, 0, 0, 48, 56, WHITENESS);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Polygon(dc, c.corners, 3);
    int wrong = 0;
    // The region covers every corner with a small margin, from x 11 to 35 and y 19 to 43.
    for (int y = 19; y < 44; ++y) {
      for (int x = 11; x < 36; ++x) {
        const bool want = GetPixel(dc, x, y) == kBlack;
        if (want == (pixel(x, y) == kBlack)) continue;
        // Only the first five mismatches are reported, so one wrong triangle does not flood the
        // log.
        if (++wrong <= 5) ADD_FAILURE() << "pixel (" << x << ", " << y << ") black: " << !want;
      }
    }
    EXPECT_EQ(wrong, 0);
    // Stock pen and brush are reselected and the bitmap deselected before it is deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
}

}  // namespace
}  // namespace draw_test
