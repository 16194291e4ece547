/*
 * Turns cell rectangles into pixel rectangles by way of draw_CellRectToPixelRect, adds per-edge
 * offsets and widens a rectangle by one pixel, summing each edge in 64 bits and wrapping it back
 * to 32 so no sum overflows.
 */
#include "draw/base/cell_pixels.h"

#include "draw/base/geometry.h"
#include "runtime/core/args.h"

RECT draw_CellPixelRect(const WvtWindow* w, int32_t top, int32_t left, int32_t bottom,
                        int32_t right, const DrawPixelOffsets& offsets) {
  const RECT cells = draw_CellRectToPixelRect(w, top, left, bottom, right);
  return RECT{draw_Wrap32(int64_t{cells.left} + offsets.left),
              draw_Wrap32(int64_t{cells.top} + offsets.top),
              draw_Wrap32(int64_t{cells.right} + offsets.right),
              draw_Wrap32(int64_t{cells.bottom} + offsets.bottom)};
}

RECT draw_CellPixelRectArgs(const WvtWindow* w, const rt::Args& args, int first, int offsetsArg) {
  // Only a positive offsetsArg is read, so argument 0 is never taken for an offsets array.
  const DrawPixelOffsets offsets =
      offsetsArg > 0 ? draw_PixelOffsets(args[offsetsArg]) : DrawPixelOffsets{};
  return draw_CellPixelRect(w, draw_ArgInt(args, first), draw_ArgInt(args, first + 1),
                            draw_ArgInt(args, first + 2), draw_ArgInt(args, first + 3), offsets);
}

// A left of INT32_MIN wraps around to INT32_MAX here rather than saturating.
RECT draw_OutsetRect(const RECT& inner) {
  return RECT{draw_Wrap32(int64_t{inner.left} - 1), draw_Wrap32(int64_t{inner.top} - 1),
              draw_Wrap32(int64_t{inner.right} + 1), draw_Wrap32(int64_t{inner.bottom} + 1)};
}
