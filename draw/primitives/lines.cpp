// Lines, grid lines, shapes in the current pen and brush, focus rectangles, solid
// and gradient fills.
#include <windows.h>

#include <algorithm>

#include "draw/base/cell_pixels.h"
#include "draw/base/context.h"
#include "draw/primitives/frame_segments.h"
#include "draw/primitives/frames.h"
#include "draw/primitives/shapes.h"
#include "runtime/core/args.h"

namespace {

COLORREF colourNumber(const rt::Args& args, int i) {
  return static_cast<COLORREF>(static_cast<uint32_t>(draw_ArgInt(args, i, 0)));
}

draw::SegmentList lineOf(const rt::Args& args, const RECT& r) {
  return draw::lineSegments(draw_ArgInt(args, 5, 0) != 0, draw_ArgInt(args, 6, 0),
                            draw_ArgInt(args, 7, 0), r.left, r.top, r.right, r.bottom);
}

// A shape in the current brush and pen: selected into windowDc (where they stay);
// the mirror draws in whatever memoryDc has selected.
template <typename Shape>
rt::Value shapeInCurrentObjects(rt::Args& args, Shape&& shape) {
  const WvtWindow* w = draw_Window();
  if (!w) return rt::Value::logical(false);
  const RECT r = draw_InnerRectArgs(w, args, 1, 5);
  SelectObject(w->windowDc, w->currentBrush);
  SelectObject(w->windowDc, w->currentPen);
  return rt::Value::logical(draw_Mirrored(w, [&](HDC dc) { return shape(dc, r) != 0; }));
}

// Vertical grid lines' and horizontal grid lines' common part: the current pen
// selected into each device context, then the lines.
template <typename Lines>
void inCurrentPen(const WvtWindow* w, Lines&& lines) {
  draw_Mirrored(w, [&](HDC dc) {
    SelectObject(dc, w->currentPen);
    lines(dc);
    return true;
  });
}

// The lowest pixel row anything drawn can be seen on: the screen's last cell row or
// the client area's bottom, whichever is lower.
int64_t bottomEdge(const WvtWindow* w) {
  RECT client{0, 0, 0, 0};
  GetClientRect(w->windowHandle, &client);
  return std::max<int64_t>(int64_t{w->rows} * w->cellHeight, client.bottom);
}

}  // namespace

rt::Value draw_PaintLine(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w) return rt::Value::logical(true);
  const draw::SegmentList segments = lineOf(args, draw_InnerRectArgs(w, args, 1, 11));
  HPEN pen = CreatePen(draw_ArgInt(args, 8, 0), draw_ArgInt(args, 9, 0), colourNumber(args, 10));
  const HGDIOBJ keptWindowPen = pen ? SelectObject(w->windowDc, pen) : nullptr;
  const HGDIOBJ keptMemoryPen = pen && w->guiMode ? SelectObject(w->memoryDc, pen) : nullptr;
  draw_Mirrored(w, [&](HDC dc) {
    draw_PaintSegments(w, dc, segments, pen);
    return true;
  });
  if (keptWindowPen) SelectObject(w->windowDc, keptWindowPen);
  if (keptMemoryPen) SelectObject(w->memoryDc, keptMemoryPen);
  draw_DeleteObject(w, pen);
  return rt::Value::logical(true);
}

rt::Value draw_PaintLineSlotPen(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w) return rt::Value::logical(true);
  const draw::SegmentList segments = lineOf(args, draw_CellPixelRectArgs(w, args, 1, 9));
  HPEN pen = draw_SlotPen(w, draw_ArgInt(args, 8));
  draw_Mirrored(w, [&](HDC dc) {
    draw_PaintSegments(w, dc, segments, pen);
    return true;
  });
  return rt::Value::logical(true);
}

rt::Value draw_PaintRowLines(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w) return rt::Value::logical(true);
  const DrawPixelOffsets offsets = draw_PixelOffsets(args[5]);
  const int64_t first = draw_ArgInt(args, 1);
  const int32_t x1 = draw_Wrap32(int64_t{draw_ArgInt(args, 2)} * w->cellWidth + offsets.left);
  const int32_t x2 =
      draw_Wrap32((int64_t{draw_ArgInt(args, 3)} + 1) * w->cellWidth - 1 + offsets.right);
  const int32_t count = draw_ArgInt(args, 4);
  // Lines above the client area's top and below the window's bottom edge cannot be
  // seen: the lines start at the first row on or below the top, and a huge count
  // stops below the bottom.
  const int64_t edge = bottomEdge(w);
  const int64_t firstSeen = w->cellHeight > 0 && first < 0 ? -first : 0;
  inCurrentPen(w, [&](HDC dc) {
    for (int64_t i = firstSeen; i < count; ++i) {
      const int64_t row = (first + i) * w->cellHeight;
      if (row > edge || (w->cellHeight <= 0 && i > 0)) break;
      const int32_t y = draw_Wrap32(row);
      MoveToEx(dc, x1, y, nullptr);
      LineTo(dc, x2, y);
    }
  });
  return rt::Value::logical(true);
}

rt::Value draw_PaintColumnLines(rt::Args& args) {
  const int32_t count = draw_ArgInt(args, 4);
  if (count == 0) return rt::Value::logical(false);
  const WvtWindow* w = draw_Window();
  if (!w) return rt::Value::logical(true);
  const DrawPixelOffsets offsets = draw_PixelOffsets(args[5]);
  const int32_t y1 = draw_Wrap32(int64_t{draw_ArgInt(args, 1)} * w->cellHeight + offsets.top);
  const int32_t y2 =
      draw_Wrap32((int64_t{draw_ArgInt(args, 2)} + 1) * w->cellHeight - 1 + offsets.bottom);
  const rt::Value& columns = args[3];
  // Past the array's end every column reads 0: one line there shows them all, so a
  // huge count stops after it.
  const int64_t shown =
      std::min<int64_t>(count, static_cast<int64_t>(draw_ArrayLength(columns)) + 1);
  inCurrentPen(w, [&](HDC dc) {
    for (int64_t i = 1; i <= shown; ++i) {
      const int32_t x =
          draw_Wrap32(int64_t{draw_ElementInt(columns, static_cast<size_t>(i))} * w->cellWidth);
      MoveToEx(dc, x, y1, nullptr);
      LineTo(dc, x, y2);
    }
  });
  return rt::Value::logical(true);
}

rt::Value draw_PaintEllipse(rt::Args& args) {
  return shapeInCurrentObjects(
      args, [](HDC dc, const RECT& r) { return Ellipse(dc, r.left, r.top, r.right, r.bottom); });
}

rt::Value draw_PaintRectangle(rt::Args& args) {
  return shapeInCurrentObjects(
      args, [](HDC dc, const RECT& r) { return Rectangle(dc, r.left, r.top, r.right, r.bottom); });
}

rt::Value draw_PaintRoundedRect(rt::Args& args) {
  const int32_t cornerHeight = draw_ArgInt(args, 6, 0);
  const int32_t cornerWidth = draw_ArgInt(args, 7, 0);
  return shapeInCurrentObjects(args, [&](HDC dc, const RECT& r) {
    return RoundRect(dc, r.left, r.top, r.right, r.bottom, cornerWidth, cornerHeight);
  });
}

rt::Value draw_PaintFocusFrame(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w) return rt::Value::logical(false);
  const RECT r = draw_InnerRectArgs(w, args, 1, 5);
  return rt::Value::logical(draw_Mirrored(w, [&](HDC dc) { return DrawFocusRect(dc, &r) != 0; }));
}

rt::Value draw_PaintFilledRect(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w) return rt::Value::logical(false);
  HBRUSH brush = CreateSolidBrush(colourNumber(args, 6));
  if (!brush) return rt::Value();
  const RECT r = draw_InnerRectArgs(w, args, 1, 5);
  const bool filled = draw_Mirrored(w, [&](HDC dc) { return FillRect(dc, &r, brush) != 0; });
  draw_DeleteObject(w, brush);
  return rt::Value::logical(filled);
}

rt::Value draw_PaintGradient(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w || !w->gradientModule || !w->gradientFill) return rt::Value::logical(false);
  const RECT r = draw_InnerRectArgs(w, args, 1, 5);
  auto vertex = [&](LONG x, LONG y, const rt::Value& colour) {
    auto channel = [&](size_t k) { return static_cast<COLOR16>(draw_ElementInt(colour, k)); };
    return TRIVERTEX{x, y, channel(1), channel(2), channel(3), channel(4)};
  };
  TRIVERTEX vertices[2] = {vertex(r.left, r.top, args[7]), vertex(r.right, r.bottom, args[8])};
  GRADIENT_RECT rect{0, 1};
  // The mesh is one rectangle: a triangle mode would have the platform read three
  // vertex numbers out of it, so only the two rectangle modes are handed on.
  const ULONG mode = static_cast<ULONG>(draw_ArgInt(args, 6, 0));
  if (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V) {
    return rt::Value::logical(false);
  }
  return rt::Value::logical(draw_Mirrored(
      w, [&](HDC dc) { return w->gradientFill(dc, vertices, 2, &rect, 1, mode) != 0; }));
}
