// The straight segments that the drawing primitives paint: the nine frame
// routines, the two lines of a line primitive, the sunken look of a status-bar
// panel and its size grip. Each is a fixed list of segments in drawing order, each
// segment in one of the record's fixed pens (or in the pen the caller chose), from a
// start point to an end point that the platform's line drawing leaves unpainted.
//
// Portable: no platform header, so the geometry is tested on its own. Coordinates
// are 32-bit pixels; sums are taken in 64 bits and wrapped to 32 (draw_Wrap32), so
// extreme rectangles give wrapped coordinates instead of undefined arithmetic.
#pragma once

#include <array>
#include <cstdint>

#include "draw/base/arguments.h"

namespace draw {

// Which pen a segment is drawn in.
enum class SegmentPen : uint8_t {
  White,      // penWhite
  Black,      // penBlack
  LightGrey,  // penLightGrey
  DarkGrey,   // penDarkGrey
  Palette7,   // penPalette7
  Chosen,     // the primitive's own pen; for a frame, the pen already selected
};

struct Segment {
  SegmentPen pen;
  int32_t x1, y1, x2, y2;
  bool operator==(const Segment&) const = default;
};

// At most eight segments (the raised and sunken frames have eight).
struct SegmentList {
  std::array<Segment, 8> items{};
  int count = 0;
  void add(SegmentPen pen, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    items[count++] =
        Segment{pen, draw_Wrap32(x1), draw_Wrap32(y1), draw_Wrap32(x2), draw_Wrap32(y2)};
  }
  const Segment* begin() const { return items.data(); }
  const Segment* end() const { return items.data() + count; }
};

enum class FrameKind : uint8_t {
  Raised,
  Sunken,
  Lines,
  Field,
  Etched,
  Bump,
  Flat,
  ThinRaised,
  ThinSunken,
};

// The segments of a frame routine on the pixel rectangle top, left, bottom, right.
SegmentList frameSegments(FrameKind kind, int32_t top, int32_t left, int32_t bottom, int32_t right);

// A line primitive on its inner pixel rectangle: `vertical` is the orientation,
// `format` 0 (white, then the pen one pixel further), 1 (the pen, then white), 2 (the
// pen only), anything else nothing; `alignment` moves the start point (0 middle, 2
// bottom, 4 right, others the top left corner).
SegmentList lineSegments(bool vertical, int32_t format, int32_t alignment, int32_t left,
                         int32_t top, int32_t right, int32_t bottom);

// A status-bar panel whose cells span the pixels from (x, y) to just before (x2, y2),
// the points where its first cell and the cell after its last begin: light below and
// right, grey above and left.
SegmentList panelSegments(int32_t x, int32_t y, int32_t x2, int32_t y2);

// The size grip drawn with its corner two pixels up and left of (gx, gy): three black
// and three white diagonals.
SegmentList sizeGripSegments(int32_t gx, int32_t gy);

}  // namespace draw
