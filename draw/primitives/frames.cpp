/*
 * Turns script arguments into pixel rectangles and paints frames and outlines on windowDc, and
 * also on memoryDc in GUI mode. Every path ends in draw_Frame, which builds the segment list and
 * passes it to draw_PaintSegments. That function selects each segment's pen only when it differs
 * from the previous one and leaves the last pen selected. draw_Frame passes no chosen pen, so
 * SegmentPen::Chosen segments keep whatever pen the device context already has, which is why the
 * outline functions select their pen first.
 */
#include "draw/primitives/frames.h"

#include "draw/base/cell_pixels.h"
#include "draw/base/context.h"
#include "runtime/core/args.h"

namespace {

using draw::FrameKind;
using draw::SegmentPen;

HPEN recordPen(const WvtWindow* w, SegmentPen pen, HPEN chosen) {
  switch (pen) {
    case SegmentPen::White:
      return w->penWhite;
    case SegmentPen::Black:
      return w->penBlack;
    case SegmentPen::LightGrey:
      return w->penLightGrey;
    case SegmentPen::DarkGrey:
      return w->penDarkGrey;
    case SegmentPen::Palette7:
      return w->penPalette7;
    case SegmentPen::Chosen:
      return chosen;
  }
  // Reached only by a value outside the enumerators, which is then treated like Chosen.
  return chosen;
}

// A frame routine on both device contexts in GUI mode, on windowDc otherwise.
void frameMirrored(const WvtWindow* w, FrameKind kind, const RECT& r) {
  draw_Mirrored(w, [&](HDC dc) {
    draw_Frame(w, dc, kind, r.top, r.left, r.bottom, r.right);
    return true;
  });
}

// The functions that take a cell rectangle and offsets in arguments 1 to 5.
rt::Value frameOnCells(rt::Args& args, FrameKind kind, bool outer) {
  if (const WvtWindow* w = draw_Window()) {
    frameMirrored(w, kind,
                  outer ? draw_OuterRectArgs(w, args, 1, 5) : draw_InnerRectArgs(w, args, 1, 5));
  }
  return rt::Value();
}

}  // namespace

void draw_PaintSegments(const WvtWindow* w, HDC dc, const draw::SegmentList& segments,
                        HPEN chosen) {
  // Starting at null means the first non-null pen is always selected. A null pen (Chosen with no
  // chosen pen, or a record pen that was never made) skips SelectObject, so the device context
  // keeps its current pen.
  HPEN selected = nullptr;
  for (const draw::Segment& s : segments) {
    HPEN pen = recordPen(w, s.pen, chosen);
    if (pen && pen != selected) {
      SelectObject(dc, pen);
      selected = pen;
    }
    MoveToEx(dc, s.x1, s.y1, nullptr);
    LineTo(dc, s.x2, s.y2);
  }
}

void draw_Frame(const WvtWindow* w, HDC dc, FrameKind kind, int32_t top, int32_t left,
                int32_t bottom, int32_t right) {
  draw_PaintSegments(w, dc, draw::frameSegments(kind, top, left, bottom, right), nullptr);
}

rt::Value draw_PaintFieldFrame(rt::Args& args) {
  if (const WvtWindow* w = draw_Window()) {
    const int32_t row = draw_ArgInt(args, 1);
    const int32_t col = draw_ArgInt(args, 2);
    const int32_t width = draw_ArgInt(args, 3);
    // The field frame runs from where cell (row, col) begins to where cell (row + 1, col + width)
    // begins. For example, row 2, col 3, width 10 ends at the start of cell (3, 13). The sums are
    // taken in 64 bits and wrapped.
    const POINT start = draw_CellToPixel(w, col, row);
    const POINT end =
        draw_CellToPixel(w, draw_Wrap32(int64_t{col} + width), draw_Wrap32(int64_t{row} + 1));
    frameMirrored(w, FrameKind::Field, RECT{start.x, start.y, end.x, end.y});
  }
  return rt::Value();
}

rt::Value draw_PaintRaisedFrame(rt::Args& args) {
  return frameOnCells(args, FrameKind::Raised, true);
}
rt::Value draw_PaintSunkenFrame(rt::Args& args) {
  return frameOnCells(args, FrameKind::Sunken, true);
}
rt::Value draw_PaintEtchedFrame(rt::Args& args) {
  return frameOnCells(args, FrameKind::Etched, false);
}
rt::Value draw_PaintBumpFrame(rt::Args& args) { return frameOnCells(args, FrameKind::Bump, false); }

rt::Value draw_PaintToolFrame(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  // Returns .T. whether or not there is a window and whatever the kind is.
  if (!w) return rt::Value::logical(true);
  FrameKind kind;
  switch (draw_ArgInt(args, 6, 0)) {
    case 0:
      kind = FrameKind::Flat;
      break;
    case 1:
      kind = FrameKind::ThinRaised;
      break;
    case 2:
      kind = FrameKind::ThinSunken;
      break;
    default:
      return rt::Value::logical(true);
  }
  frameMirrored(w, kind, draw_InnerRectArgs(w, args, 1, 5));
  return rt::Value::logical(true);
}

rt::Value draw_PaintOutline(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w) return rt::Value();
  const RECT r = draw_OutsetRect(draw_CellPixelRectArgs(w, args, 1, 8));
  HPEN pen = nullptr;
  HGDIOBJ keptWindowPen = nullptr;
  // A numeric style makes a pen of width 0 in the colour from argument 7. Otherwise penBlack is
  // selected into windowDc and stays there afterwards.
  if (args[5].isNumber()) {
    pen = CreatePen(draw_ArgInt(args, 5), 0,
                    static_cast<COLORREF>(static_cast<uint32_t>(draw_ArgInt(args, 7, 0))));
    if (pen) keptWindowPen = SelectObject(w->windowDc, pen);
  } else {
    SelectObject(w->windowDc, w->penBlack);
  }
  // When the pen could not be made, windowDc keeps the pen it has.
  draw_Frame(w, w->windowDc, FrameKind::Lines, r.top, r.left, r.bottom, r.right);
  HGDIOBJ keptMemoryPen = nullptr;
  if (w->guiMode) {
    // The previous memoryDc pen is put back only when a pen was created here.
    keptMemoryPen = SelectObject(w->memoryDc, pen ? pen : w->penBlack);
    draw_Frame(w, w->memoryDc, FrameKind::Lines, r.top, r.left, r.bottom, r.right);
  }
  if (pen) {
    // Both device contexts get their old pens back before the created pen is deleted.
    if (keptWindowPen) SelectObject(w->windowDc, keptWindowPen);
    if (keptMemoryPen) SelectObject(w->memoryDc, keptMemoryPen);
    draw_DeleteObject(w, pen);
  }
  return rt::Value();
}

rt::Value draw_PaintOutlineSlotPen(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w) return rt::Value();
  const RECT r = draw_OutsetRect(draw_CellPixelRectArgs(w, args, 1, 6));
  // The slot pen is owned by the slot, so it is neither deselected nor deleted here, and windowDc
  // keeps it selected.
  HPEN pen = draw_SlotPen(w, draw_ArgInt(args, 5));
  SelectObject(w->windowDc, pen ? pen : w->penBlack);
  draw_Frame(w, w->windowDc, FrameKind::Lines, r.top, r.left, r.bottom, r.right);
  // The mirror draws in whatever pen memoryDc has selected at this moment.
  if (w->guiMode) draw_Frame(w, w->memoryDc, FrameKind::Lines, r.top, r.left, r.bottom, r.right);
  return rt::Value();
}
