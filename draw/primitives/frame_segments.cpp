/*
 * Builds the pen-tagged line segments of frames, divider lines, status panels and the size grip
 * without touching any device; painting code such as draw_PaintSegments draws the lists.
 * Coordinates are widened to 64 bits so that offsets such as r + 2 cannot overflow before they
 * reach SegmentList::add. Each function starts from an empty list and appends in a fixed order.
 */
#include "draw/primitives/frame_segments.h"

namespace draw {

namespace {

using P = SegmentPen;

// Etched and bumped frames share their segments; only the two pens change places.
void addEtched(SegmentList& s, P outerPen, P innerPen, int64_t t, int64_t l, int64_t b, int64_t r) {
  s.add(outerPen, r, t, r, b);
  s.add(outerPen, l, b, r, b);
  s.add(outerPen, l - 1, t - 1, l - 1, b + 1);
  s.add(outerPen, l - 1, t - 1, r + 1, t - 1);
  s.add(innerPen, r + 1, t, r + 1, b + 1);
  s.add(innerPen, l - 1, b + 1, r + 2, b + 1);
  s.add(innerPen, l, t, l, b);
  s.add(innerPen, l, t, r, t);
}

// The one-pixel frames: right and bottom in one pen, left and top in another.
void addThin(SegmentList& s, P lowerRight, P upperLeft, int64_t t, int64_t l, int64_t b,
             int64_t r) {
  s.add(lowerRight, r, t, r, b + 1);
  s.add(lowerRight, l, b, r, b);
  s.add(upperLeft, l, t, l, b);
  s.add(upperLeft, l, t, r, t);
}

}  // namespace

SegmentList frameSegments(FrameKind kind, int32_t top, int32_t left, int32_t bottom,
                          int32_t right) {
  const int64_t t = top, l = left, b = bottom, r = right;
  SegmentList s;
  switch (kind) {
    case FrameKind::Raised:
      s.add(P::LightGrey, l, t, r, t);
      s.add(P::LightGrey, l, t, l, b);
      s.add(P::White, l - 1, t - 1, r + 1, t - 1);
      s.add(P::White, l - 1, t - 1, l - 1, b + 1);
      s.add(P::DarkGrey, l, b, r, b);
      s.add(P::DarkGrey, r, b, r, t);
      s.add(P::Black, l - 1, b + 1, r + 2, b + 1);
      s.add(P::Black, r + 1, t - 1, r + 1, b + 1);
      break;
    case FrameKind::Sunken:
      s.add(P::LightGrey, r, t, r, b);
      s.add(P::LightGrey, l, b, r, b);
      s.add(P::White, r + 1, t - 1, r + 1, b + 1);
      s.add(P::White, l - 1, b + 1, r + 2, b + 1);
      s.add(P::Black, l, t, l, b);
      s.add(P::Black, l, t, r, t);
      s.add(P::DarkGrey, l - 1, t - 1, l - 1, b + 1);
      s.add(P::DarkGrey, l - 1, t - 1, r + 1, t - 1);
      break;
    case FrameKind::Lines:
      s.add(P::Chosen, l, t, r, t);
      s.add(P::Chosen, l, t, l, b);
      s.add(P::Chosen, l, b, r, b);
      s.add(P::Chosen, r, t, r, b + 1);
      break;
    case FrameKind::Field:
      // Field draws only the top and left sides, one and two pixels outside the box, and ends them
      // at or before r and b.
      s.add(P::Black, l - 1, t - 1, r - 1, t - 1);
      s.add(P::Black, l - 1, t - 1, l - 1, b - 1);
      s.add(P::DarkGrey, l - 2, t - 2, r, t - 2);
      s.add(P::DarkGrey, l - 2, t - 2, l - 2, b);
      break;
    case FrameKind::Etched:
      addEtched(s, P::DarkGrey, P::White, t, l, b, r);
      break;
    case FrameKind::Bump:
      addEtched(s, P::White, P::DarkGrey, t, l, b, r);
      break;
    case FrameKind::Flat:
      addThin(s, P::Palette7, P::Palette7, t, l, b, r);
      break;
    case FrameKind::ThinRaised:
      addThin(s, P::Black, P::White, t, l, b, r);
      break;
    case FrameKind::ThinSunken:
      addThin(s, P::White, P::Black, t, l, b, r);
      break;
  }
  return s;
}

SegmentList lineSegments(bool vertical, int32_t format, int32_t alignment, int32_t left,
                         int32_t top, int32_t right, int32_t bottom) {
  const int64_t l = left, t = top, r = right, b = bottom;
  // Formats 0 and 1 draw two lines, format 2 draws one, and any other format draws none.
  const bool doubled = format == 0 || format == 1;
  int64_t x = l, y = t;
  // Alignment 0 centres the line across the box, 2 moves y to the bottom, 4 moves x to the right,
  // and any other value keeps the left and top. With t 10 and b 20 the centre is 15; at the
  // bottom, a doubled line starts at 19 so that its second line lands on 20.
  switch (alignment) {
    case 0:
      if (vertical) {
        x = l + (r - l) / 2;
      } else {
        y = t + (b - t) / 2;
      }
      break;
    case 2:
      y = doubled ? b - 1 : b;
      break;
    case 4:
      x = doubled ? r - 1 : r;
      break;
    default:
      break;
  }
  // The second line of a doubled format lies one pixel lower, or one to the right.
  const int64_t dx = vertical ? 1 : 0, dy = vertical ? 0 : 1;
  // Vertical lines always run down to b and horizontal ones across to r, whatever the alignment.
  auto line = [&](SegmentList& s, SegmentPen pen, int64_t sx, int64_t sy) {
    if (vertical) {
      s.add(pen, sx, sy, sx, b);
    } else {
      s.add(pen, sx, sy, r, sy);
    }
  };
  SegmentList s;
  switch (format) {
    case 0:
      line(s, P::White, x, y);
      line(s, P::Chosen, x + dx, y + dy);
      break;
    case 1:
      line(s, P::Chosen, x, y);
      line(s, P::White, x + dx, y + dy);
      break;
    case 2:
      line(s, P::Chosen, x, y);
      break;
    default:
      break;
  }
  return s;
}

SegmentList panelSegments(int32_t x, int32_t y, int32_t x2, int32_t y2) {
  // The panel is drawn inside its cells: x 0 and x2 80 give l 1 and r 78, and the bottom is pulled
  // in by one from y2.
  const int64_t l = int64_t{x} + 1, t = y, r = int64_t{x2} - 2, b = int64_t{y2} - 1;
  SegmentList s;
  s.add(P::White, r, t, r, b);
  s.add(P::White, l, b, r, b);
  s.add(P::DarkGrey, l, t, l, b);
  s.add(P::DarkGrey, l, t, r, t);
  return s;
}

SegmentList sizeGripSegments(int32_t gx, int32_t gy) {
  const int64_t x = int64_t{gx} - 2, y = int64_t{gy} - 2;
  SegmentList s;
  // Each diagonal runs from d pixels left of the corner to d pixels above it, the corner being 2
  // pixels up and left of the grip point. With the point (100, 50) and d 4, the line goes from
  // (94, 48) to (98, 44).
  for (int64_t d : {4, 7, 10}) s.add(P::Black, x - d, y, x, y - d);
  for (int64_t d : {5, 8, 11}) s.add(P::White, x - d, y, x, y - d);
  return s;
}

}  // namespace draw
