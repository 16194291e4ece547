// Where the drawing primitives put things inside a pixel rectangle: the size and
// tile rule of a picture, text placed in a rectangle, the parts of a push button,
// the bar of a progress bar, scroll-bar thumbs and arrow triangles.
//
// Portable, like frame_segments.h. Rectangles here are inclusive pixel edges
// {left, top, right, bottom} unless a function says otherwise; divisions cut toward
// zero; sums are taken in 64 bits and wrapped to 32.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace draw {

struct PixelBox {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const PixelBox&) const = default;
};

struct PixelPoint {
  int32_t x = 0, y = 0;
  bool operator==(const PixelPoint&) const = default;
};

// ---------------------------------------------------------------------------
// Pictures

// A number of the floating form as a pixel value: cut toward zero, 0 for NaN, an
// infinity or a value beyond 64 bits, else wrapped to 32 bits (draw_Integer64).
int32_t pixelFromDouble(double value);

struct PictureSize {
  int32_t width = 0, height = 0;
  bool operator==(const PictureSize&) const = default;
};

// The size a picture of W x H units is drawn at when asked for width x height: a
// width of 0 follows from the height and the picture's proportions, then a height
// of 0 from the width. A picture without width or height gives the derived side 0,
// so nothing is drawn.
PictureSize pictureDrawSize(int32_t width, int32_t height, int32_t pictureWidth,
                            int32_t pictureHeight);

// The top left corners of the tiles that fill the area of width x height at (x, y):
// the area ends at x + width - 1 and y + height - 1, and a tile starts only before
// that end, so an area of one pixel's width or height holds none.
std::vector<PixelPoint> pictureTiles(int32_t x, int32_t y, int32_t width, int32_t height);

// ---------------------------------------------------------------------------
// Text in a rectangle

enum class TextAnchor : uint8_t { Left, Right, Centre };

struct TextPlacement {
  int32_t x = 0, y = 0;
  TextAnchor anchor = TextAnchor::Left;
  bool operator==(const TextPlacement&) const = default;
};

// Text of height h in the inclusive rectangle: horizontal 1 right, 2 centre, else
// left; vertical 1 bottom, 2 centre, else top. The anchor is the text alignment the
// point is meant for.
TextPlacement textInRect(const PixelBox& box, int32_t horizontal, int32_t vertical,
                         int32_t textHeight);

// ---------------------------------------------------------------------------
// Push button

struct ButtonLayout {
  PixelPoint caption;  // centre-top point of the caption
  PixelPoint pictureOrigin;
  int32_t pictureWidth = 0, pictureHeight = 0;
};

// A push button on its inner rectangle. captionHeight is -1 without a caption;
// format 1 (pressed) moves the caption two pixels right and down.
ButtonLayout pushButtonLayout(const PixelBox& box, int32_t format, int32_t captionHeight,
                              bool hasPicture);

// ---------------------------------------------------------------------------
// Progress bar

// The inclusive rectangle filled for `percent` (not limited to 0..100), from the
// left or top, or from the far end.
PixelBox progressBar(const PixelBox& box, int32_t percent, bool vertical, bool fromFarEnd);

// ---------------------------------------------------------------------------
// Scroll bars

// A scroll-bar thumb: the rectangle handed to the platform's rectangle drawing
// (which leaves out its right and bottom edges) and the rectangle of its raised
// frame. A vertical track's thumb is one cell high at row thumbRow, a horizontal
// track's thumb two cells wide at column thumbColumn; neither takes offsets.
struct Thumb {
  PixelBox shape;
  PixelBox frame;
};
Thumb verticalThumb(const PixelBox& box, int32_t thumbRow, int32_t cellHeight);
Thumb horizontalThumb(const PixelBox& box, int32_t thumbColumn, int32_t cellWidth);

// The triangle of a scroll arrow: direction 1 up, 2 left, 3 down, 4 right; false
// for any other direction (no triangle).
bool scrollArrowTriangle(const PixelBox& box, int32_t direction, std::array<PixelPoint, 3>* points);

}  // namespace draw
