// The geometry of the drawing primitives, on its own: frame and line segments,
// panels and the size grip, the picture size and tile rule, text placement, push
// button, progress bar and scroll-bar parts, menu item texts, pointer shapes and
// the re-fit after a menu bar is attached.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "draw/base/arguments.h"
#include "draw/primitives/control_layout.h"
#include "draw/primitives/frame_segments.h"
#include "draw/window/menu_rules.h"

namespace draw {
namespace {

using P = SegmentPen;

// Copies a SegmentList into a vector, so EXPECT_EQ can compare it with a braced list of segments.
std::vector<Segment> list(const SegmentList& s) { return {s.begin(), s.end()}; }

// The raised frame that a cell rectangle (1, 1, 1, 1) gets on the 8 x 16 grid.
constexpr int32_t T = 15, L = 7, B = 32, R = 16;

struct FrameCase {
  const char* name;
  FrameKind kind;
  std::vector<Segment> segments;
};

// Segments are listed in drawing order and compared exactly. In the raised frame, the inner
// light-grey top and left lines run on T and L, and the white ones lie one pixel further out at 14
// and 6. The black bottom and right lines lie at B + 1 = 33 and R + 1 = 17, with the bottom one
// reaching R + 2 = 18.
const std::vector<FrameCase>& frameCases() {
  static const std::vector<FrameCase> cases = {
      {"raised",
       FrameKind::Raised,
       {{P::LightGrey, 7, 15, 16, 15},
        {P::LightGrey, 7, 15, 7, 32},
        {P::White, 6, 14, 17, 14},
        {P::White, 6, 14, 6, 33},
        {P::DarkGrey, 7, 32, 16, 32},
        {P::DarkGrey, 16, 32, 16, 15},
        {P::Black, 6, 33, 18, 33},
        {P::Black, 17, 14, 17, 33}}},
      {"sunken",
       FrameKind::Sunken,
       {{P::LightGrey, 16, 15, 16, 32},
        {P::LightGrey, 7, 32, 16, 32},
        {P::White, 17, 14, 17, 33},
        {P::White, 6, 33, 18, 33},
        {P::Black, 7, 15, 7, 32},
        {P::Black, 7, 15, 16, 15},
        {P::DarkGrey, 6, 14, 6, 33},
        {P::DarkGrey, 6, 14, 17, 14}}},
      {"lines",
       FrameKind::Lines,
       {{P::Chosen, 7, 15, 16, 15},
        {P::Chosen, 7, 15, 7, 32},
        {P::Chosen, 7, 32, 16, 32},
        {P::Chosen, 16, 15, 16, 33}}},
      {"field",
       FrameKind::Field,
       {{P::Black, 6, 14, 15, 14},
        {P::Black, 6, 14, 6, 31},
        {P::DarkGrey, 5, 13, 16, 13},
        {P::DarkGrey, 5, 13, 5, 32}}},
      {"etched",
       FrameKind::Etched,
       {{P::DarkGrey, 16, 15, 16, 32},
        {P::DarkGrey, 7, 32, 16, 32},
        {P::DarkGrey, 6, 14, 6, 33},
        {P::DarkGrey, 6, 14, 17, 14},
        {P::White, 17, 15, 17, 33},
        {P::White, 6, 33, 18, 33},
        {P::White, 7, 15, 7, 32},
        {P::White, 7, 15, 16, 15}}},
      {"bump",
       FrameKind::Bump,
       {{P::White, 16, 15, 16, 32},
        {P::White, 7, 32, 16, 32},
        {P::White, 6, 14, 6, 33},
        {P::White, 6, 14, 17, 14},
        {P::DarkGrey, 17, 15, 17, 33},
        {P::DarkGrey, 6, 33, 18, 33},
        {P::DarkGrey, 7, 15, 7, 32},
        {P::DarkGrey, 7, 15, 16, 15}}},
      {"flat",
       FrameKind::Flat,
       {{P::Palette7, 16, 15, 16, 33},
        {P::Palette7, 7, 32, 16, 32},
        {P::Palette7, 7, 15, 7, 32},
        {P::Palette7, 7, 15, 16, 15}}},
      {"thin raised",
       FrameKind::ThinRaised,
       {{P::Black, 16, 15, 16, 33},
        {P::Black, 7, 32, 16, 32},
        {P::White, 7, 15, 7, 32},
        {P::White, 7, 15, 16, 15}}},
      {"thin sunken",
       FrameKind::ThinSunken,
       {{P::White, 16, 15, 16, 33},
        {P::White, 7, 32, 16, 32},
        {P::Black, 7, 15, 7, 32},
        {P::Black, 7, 15, 16, 15}}},
  };
  return cases;
}

TEST(FrameSegments, EveryRoutineSegmentBySegment) {
  for (const FrameCase& c : frameCases()) {
    EXPECT_EQ(list(frameSegments(c.kind, T, L, B, R)), c.segments) << c.name;
  }
}

// With R at the largest int32_t, items 6 and 7 are the black bottom and right lines. Their ends at
// R + 2 and R + 1 wrap to the lowest values.
TEST(FrameSegments, ExtremeEdgesWrapInsteadOfOverflowing) {
  const int32_t most = std::numeric_limits<int32_t>::max();
  const SegmentList s = frameSegments(FrameKind::Raised, 0, 0, 0, most);
  EXPECT_EQ(s.items[6].x2, std::numeric_limits<int32_t>::min() + 1) << "R + 2 wraps";
  EXPECT_EQ(s.items[7].x1, std::numeric_limits<int32_t>::min()) << "R + 1 wraps";
}

struct LineCase {
  const char* name;
  bool vertical;
  int32_t format, alignment;
  std::vector<Segment> segments;
};

// Horizontal lines run from l to r, vertical ones from t to b. The middle is row 7 of 0 to 15 and
// column 39 of 0 to 79, with a doubled line's second half one pixel on. At the bottom (alignment
// 2) or the right (alignment 4), a doubled line starts one pixel back, at 14 or 78. Alignment 4
// also moves x1 of a horizontal line, leaving the zero-length {79, 0, 79, 0}; alignment 2 does the
// same to y1 of a vertical line. Format 3 gives no segment.
TEST(LineSegments, FormatsAndAlignments) {
  // The inner rectangle of the cells (0, 0, 0, 9) on the 8 x 16 grid.
  const int32_t l = 0, t = 0, r = 79, b = 15;
  const std::vector<LineCase> cases = {
      {"default: white in the middle, the pen below",
       false,
       0,
       0,
       {{P::White, 0, 7, 79, 7}, {P::Chosen, 0, 8, 79, 8}}},
      {"format 1: the pen, then white",
       false,
       1,
       0,
       {{P::Chosen, 0, 7, 79, 7}, {P::White, 0, 8, 79, 8}}},
      {"format 2 at the bottom", false, 2, 2, {{P::Chosen, 0, 15, 79, 15}}},
      {"a doubled line at the bottom starts one higher",
       false,
       0,
       2,
       {{P::White, 0, 14, 79, 14}, {P::Chosen, 0, 15, 79, 15}}},
      {"alignment 1 keeps the top edge", false, 2, 1, {{P::Chosen, 0, 0, 79, 0}}},
      {"alignment 3 keeps it too", false, 2, 3, {{P::Chosen, 0, 0, 79, 0}}},
      {"alignment 4 moves x also for a horizontal line", false, 2, 4, {{P::Chosen, 79, 0, 79, 0}}},
      {"unknown format draws nothing", false, 3, 0, {}},
      {"vertical in the middle",
       true,
       0,
       0,
       {{P::White, 39, 0, 39, 15}, {P::Chosen, 40, 0, 40, 15}}},
      {"vertical at the right, doubled",
       true,
       1,
       4,
       {{P::Chosen, 78, 0, 78, 15}, {P::White, 79, 0, 79, 15}}},
      {"vertical format 2 at the right", true, 2, 4, {{P::Chosen, 79, 0, 79, 15}}},
      {"alignment 2 moves y also for a vertical line", true, 2, 2, {{P::Chosen, 0, 15, 0, 15}}},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(list(lineSegments(c.vertical, c.format, c.alignment, l, t, r, b)), c.segments)
        << c.name;
  }
}

// The panel's white edges run on the right at 80 - 2 = 78 and along the bottom at 400 - 1 = 399;
// the dark-grey ones run on the left at 1 and the top at 384. The grip's six diagonals all end at
// x 70 = 72 - 2 and start on y 398 = 400 - 2. The black ones cover 4, 7 and 10 pixels, and each
// white one begins one pixel left of its black neighbour.
TEST(PanelSegments, SunkenPanelAndSizeGrip) {
  // A panel on the cells (24, 0) to (24, 9): x 0 .. 80, y 384 .. 400.
  EXPECT_EQ(list(panelSegments(0, 384, 80, 400)),
            (std::vector<Segment>{{P::White, 78, 384, 78, 399},
                                  {P::White, 1, 399, 78, 399},
                                  {P::DarkGrey, 1, 384, 1, 399},
                                  {P::DarkGrey, 1, 384, 78, 384}}));
  // The grip of that panel: the left edge of column 9, below row 24.
  EXPECT_EQ(list(sizeGripSegments(72, 400)), (std::vector<Segment>{{P::Black, 66, 398, 70, 394},
                                                                   {P::Black, 63, 398, 70, 391},
                                                                   {P::Black, 60, 398, 70, 388},
                                                                   {P::White, 65, 398, 70, 393},
                                                                   {P::White, 62, 398, 70, 390},
                                                                   {P::White, 59, 398, 70, 387}}));
}

// The integer part is taken toward zero, then its low 32 bits are kept: 2^32 + 5 gives 5, and -(2
// * 2^32 + 7) gives -7. NaN, the infinities and values beyond the 64-bit range, such as 1e30 and
// 2^63, read 0.
TEST(PixelMath, DoublesCutTowardZeroAndOddValuesReadZero) {
  struct Case {
    double in;
    int32_t out;
  };
  const Case cases[] = {
      {64.9, 64},
      {-3.7, -3},
      {4294967296.0 + 5, 5},
      {std::nan(""), 0},
      {std::numeric_limits<double>::infinity(), 0},
      {-std::numeric_limits<double>::infinity(), 0},
      {1e30, 0},
      {-8589934599.0, -7},
      {9223372036854775808.0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(pixelFromDouble(c.in), c.out) << c.in;
}

// A missing side follows the picture's proportions. Width 0 and height 32 on a 2000 x 1000 picture
// give 32 * 2000 / 1000 = 64; height 0 and width 50 give 50 * 1000 / 2000 = 25; and 10 * 1000 /
// 3000 cuts to 3. A picture side of 0 gives no proportion, so the missing side stays 0.
TEST(PictureRule, SizeFromTheProportions) {
  struct Case {
    const char* name;
    int32_t width, height, pictureWidth, pictureHeight;
    PictureSize size;
  };
  const Case cases[] = {
      {"width 0 on a picture twice as wide as high", 0, 32, 2000, 1000, {64, 32}},
      {"height 0 follows the width", 50, 0, 2000, 1000, {50, 25}},
      {"both given: stretched", 40, 20, 100, 300, {40, 20}},
      {"both 0: nothing", 0, 0, 2000, 1000, {0, 0}},
      {"fractions cut", 0, 10, 1000, 3000, {3, 10}},
      {"a picture without height cannot give a width", 0, 32, 2000, 0, {0, 32}},
      {"a picture without width cannot give a height", 32, 0, 0, 1000, {32, 0}},
      {"width 0 from a picture without width", 0, 32, 0, 1000, {0, 32}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pictureDrawSize(c.width, c.height, c.pictureWidth, c.pictureHeight), c.size)
        << c.name;
  }
}

// Whatever the area, at most one tile is drawn, at its origin. A width or height below 2 gives
// none, and an area reaching the largest int32_t still gives one.
TEST(PictureRule, TheAreaIsOneTile) {
  EXPECT_EQ(pictureTiles(10, 20, 40, 20), (std::vector<PixelPoint>{{10, 20}}));
  EXPECT_EQ(pictureTiles(0, 0, 2, 2), (std::vector<PixelPoint>{{0, 0}}));
  for (auto [w, h] : {std::pair{1, 20}, {40, 1}, {0, 20}, {-5, 20}, {40, -1}}) {
    EXPECT_TRUE(pictureTiles(10, 20, w, h).empty()) << w << " x " << h;
  }
  const int32_t most = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(pictureTiles(most - 1, 0, most, 8).size(), 1u) << "no overflow past the edge";
}

// The box spans x 0 to 39 and y 16 to 47. Horizontal 1 anchors right at 39 and horizontal 2
// centres at 20. Vertical 1 puts the top at 47 - 16 = 31 and vertical 2 at 24. Unknown values (7,
// -1 and 9 here) fall back to left and top.
TEST(TextPlacement, AlignmentsInARectangle) {
  const PixelBox box{0, 16, 39, 47};
  struct Case {
    int32_t horizontal, vertical;
    TextPlacement place;
  };
  const Case cases[] = {
      {0, 0, {0, 16, TextAnchor::Left}},    {1, 0, {39, 16, TextAnchor::Right}},
      {2, 0, {20, 16, TextAnchor::Centre}}, {7, 1, {0, 31, TextAnchor::Left}},
      {2, 2, {20, 24, TextAnchor::Centre}}, {-1, 9, {0, 16, TextAnchor::Left}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(textInRect(box, c.horizontal, c.vertical, 16), c.place)
        << c.horizontal << "/" << c.vertical;
  }
}

// The box is 80 by 32 pixels. Pressing moves the caption 2 right and 2 down. With a picture, the
// caption drops to y 32 and the picture starts 4 pixels in at (12, 20), 80 - 8 = 72 wide. Passing
// -1 in place of 13 gives the picture 25 pixels of height instead of 11.
TEST(PushButton, CaptionAndPictureArea) {
  // Cells (1, 1, 2, 10) on the 8 x 16 grid.
  const PixelBox box{8, 16, 87, 47};
  const ButtonLayout plain = pushButtonLayout(box, 0, 13, false);
  EXPECT_EQ(plain.caption, (PixelPoint{48, 25}));
  const ButtonLayout pressed = pushButtonLayout(box, 1, 13, false);
  EXPECT_EQ(pressed.caption, (PixelPoint{50, 27}));
  const ButtonLayout withPicture = pushButtonLayout(box, 0, 13, true);
  EXPECT_EQ(withPicture.caption, (PixelPoint{48, 32})) << "the caption sits at the bottom";
  EXPECT_EQ(withPicture.pictureOrigin, (PixelPoint{12, 20}));
  EXPECT_EQ(withPicture.pictureWidth, 72);
  EXPECT_EQ(withPicture.pictureHeight, 11);
  const ButtonLayout pictureOnly = pushButtonLayout(box, 0, -1, true);
  EXPECT_EQ(pictureOnly.pictureHeight, 25) << "4 pixels inside every edge";
}

// In a box spanning 0 to 99 across, half ends at 49, or starts at 50 from the far end. Vertically,
// half of 0 to 49 ends at 24, or starts at 25. The percentage is not clamped: 150 reaches 148,
// past the box, and -10 gives a bottom of -4.
TEST(ProgressBar, AllFourDirections) {
  const PixelBox box{0, 0, 99, 49};
  struct Case {
    int32_t percent;
    bool vertical, farEnd;
    PixelBox bar;
  };
  const Case cases[] = {
      {50, false, false, {0, 0, 49, 49}},   {50, false, true, {50, 0, 99, 49}},
      {50, true, false, {0, 0, 99, 24}},    {50, true, true, {0, 25, 99, 49}},
      {0, false, false, {0, 0, 0, 49}},     {100, false, true, {0, 0, 99, 49}},
      {150, false, false, {0, 0, 148, 49}}, {-10, true, false, {0, 0, 99, -4}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(progressBar(box, c.percent, c.vertical, c.farEnd), c.bar)
        << c.percent << " " << c.vertical << " " << c.farEnd;
  }
}

// A vertical thumb at position 2 with unit 16 starts at y 32; a horizontal one at position 3 with
// unit 8 starts at x 24. Each frame lies inside its shape. Arrow directions 1 to 4 give the four
// triangles, and 0, 5 and -1 are refused.
TEST(ScrollBar, ThumbsAndArrows) {
  const PixelBox track{24, 16, 31, 79};
  const Thumb vertical = verticalThumb(track, 2, 16);
  EXPECT_EQ(vertical.shape, (PixelBox{24, 32, 32, 47}));
  EXPECT_EQ(vertical.frame, (PixelBox{25, 33, 29, 45}));
  const Thumb horizontal = horizontalThumb(PixelBox{0, 16, 99, 31}, 3, 8);
  EXPECT_EQ(horizontal.shape, (PixelBox{24, 16, 39, 31}));
  EXPECT_EQ(horizontal.frame, (PixelBox{25, 17, 37, 29}));

  const PixelBox arrow{8, 16, 23, 31};
  std::array<PixelPoint, 3> p{};
  ASSERT_TRUE(scrollArrowTriangle(arrow, 1, &p));
  EXPECT_EQ(p, (std::array<PixelPoint, 3>{{{16, 21}, {13, 24}, {18, 24}}}));
  ASSERT_TRUE(scrollArrowTriangle(arrow, 2, &p));
  EXPECT_EQ(p, (std::array<PixelPoint, 3>{{{14, 24}, {16, 21}, {16, 26}}}));
  ASSERT_TRUE(scrollArrowTriangle(arrow, 3, &p));
  EXPECT_EQ(p, (std::array<PixelPoint, 3>{{{16, 25}, {13, 22}, {18, 22}}}));
  ASSERT_TRUE(scrollArrowTriangle(arrow, 4, &p));
  EXPECT_EQ(p, (std::array<PixelPoint, 3>{{{16, 24}, {15, 21}, {15, 26}}}));
  for (int32_t direction : {0, 5, -1}) {
    EXPECT_FALSE(scrollArrowTriangle(arrow, direction, &p)) << direction;
  }
}

// Every tilde becomes an ampersand, as a 255-character text of tildes shows, while a 300-character
// text comes back unchanged.
TEST(MenuRules, TildeBecomesTheAcceleratorMark) {
  EXPECT_EQ(menuItemText("~File"), "&File");
  EXPECT_EQ(menuItemText("Save ~as~"), "Save &as&");
  EXPECT_EQ(menuItemText("Plain"), "Plain");
  EXPECT_EQ(menuItemText(""), "");
  const std::string longest(255, '~');
  EXPECT_EQ(menuItemText(longest), std::string(255, '&'));
  const std::string tooLong = "~" + std::string(299, 'x');
  EXPECT_EQ(menuItemText(tooLong), tooLong) << "a 300-character text keeps its marks";
}

// Shapes 1 to 16 each map to an id; 0, negative values and 17 get the same id as shape 1.
TEST(MenuRules, PointerShapes) {
  const std::pair<int32_t, int32_t> cases[] = {
      {0, 32512},  {-3, 32512}, {17, 32512}, {1, 32512},  {2, 32513},  {3, 32514},  {4, 32515},
      {5, 32516},  {6, 32640},  {7, 32641},  {8, 32642},  {9, 32643},  {10, 32644}, {11, 32645},
      {12, 32646}, {13, 32648}, {14, 32649}, {15, 32650}, {16, 32651},
  };
  for (auto [shape, id] : cases) EXPECT_EQ(pointerShapeId(shape), id) << shape;
}

// The window is 80 * 8 + 8 = 648 wide and 25 * 16 + 46 = 446 high. It keeps its place unless
// centring is asked for and a work area is known. Then it moves to (1280 - 648) / 2 = 316 and
// (1024 - 446) / 2 = 289. With 8200 columns, the width 65608 keeps only its low 16 bits, 72.
TEST(MenuRules, RefitCountsTheMenuBarAsFrame) {
  RefitInput in;
  in.rows = 25;
  in.cols = 80;
  in.cellWidth = 8;
  in.cellHeight = 16;
  in.frameWidth = 8;
  in.frameHeight = 46;
  in.left = 100;
  in.top = 50;
  EXPECT_EQ(menuRefit(in), (WindowPlace{100, 50, 648, 446})) << "not centred: stays";
  in.centre = true;
  EXPECT_EQ(menuRefit(in), (WindowPlace{100, 50, 648, 446})) << "no work area: stays";
  in.haveWorkArea = true;
  in.workLeft = 0;
  in.workTop = 0;
  in.workWidth = 1280;
  in.workHeight = 1024;
  EXPECT_EQ(menuRefit(in), (WindowPlace{316, 289, 648, 446}));
  in.cols = 8200;  // 65600 + 8 pixels wrap to 16 bits
  EXPECT_EQ(menuRefit(in).width, 72);
}

}  // namespace
}  // namespace draw
