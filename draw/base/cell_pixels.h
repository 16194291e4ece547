// Pixel rectangles of cell rectangles taken through draw_CellToPixel, for the
// primitives that convert cell positions that way: the pixel rectangle of the cells
// (draw_CellRectToPixelRect) with offsets added to its edges. Rows and columns are reduced to
// unsigned 16-bit numbers on the way (draw_CellToPixel), so these agree with
// draw_InnerRect for rows and columns from 0 to 65535 and differ only outside.
#pragma once

#include <windows.h>

#include <cstdint>

#include "console/window_record.h"
#include "draw/base/context.h"
#include "runtime/core/args.h"

// The inner pixel rectangle, offsets added to its edges.
RECT draw_CellPixelRect(const WvtWindow* w, int32_t top, int32_t left, int32_t bottom,
                        int32_t right, const DrawPixelOffsets& offsets = {});
// The same with the cell rectangle in arguments first .. first + 3 (top, left,
// bottom, right) and the offsets array in argument `offsetsArg` (0: no offsets).
RECT draw_CellPixelRectArgs(const WvtWindow* w, const rt::Args& args, int first, int offsetsArg);

// The rectangle one pixel outside `inner` on every side.
RECT draw_OutsetRect(const RECT& inner);
