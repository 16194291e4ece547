// Pixel graphics on the console window (the terminal layer's gfx_Primitive slot):
// shapes in client pixels drawn straight onto the window. Nothing keeps them; the
// next repaint of the cells beneath paints over them.
#include <windows.h>

#include <cstdio>

#include "console/console_internal.h"
#include "console/property_codes.h"
#include "runtime/core/settings.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/trace.h"

namespace {

// 0xRRGGBB (only the low 24 bits count) to the system's colour value.
COLORREF systemColour(int rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// The colour argument of each drawing primitive (for the flood fill: its fill colour).
int colourArgument(int type, int bottom, int right, int colour) {
  switch (type) {
    case WVTGFX_PIXEL:
    case WVTGFX_FLOOD_FILL:
      return bottom;
    case WVTGFX_CIRCLE:
    case WVTGFX_FILLED_CIRCLE:
      return right;
    default:
      return colour;
  }
}

void drawShape(HDC dc, int type, int top, int left, int bottom, int right, int colour,
               HBRUSH brush) {
  HGDIOBJ hollow = GetStockObject(HOLLOW_BRUSH);
  switch (type) {
    case WVTGFX_PIXEL:
      SetPixel(dc, left, top, systemColour(bottom));
      break;
    case WVTGFX_LINE:
      MoveToEx(dc, left, top, nullptr);
      LineTo(dc, right, bottom);
      break;
    case WVTGFX_FRAME: {
      RECT rect{left, top, right, bottom};
      FrameRect(dc, &rect, brush);
      break;
    }
    case WVTGFX_FILLED_BOX:
      Rectangle(dc, left, top, right, bottom);
      break;
    case WVTGFX_CIRCLE:
    case WVTGFX_FILLED_CIRCLE: {
      int h = bottom / 2;
      HGDIOBJ previous = type == WVTGFX_CIRCLE ? SelectObject(dc, hollow) : nullptr;
      Ellipse(dc, left - h, top - h, left + h, top + h);
      if (previous) SelectObject(dc, previous);
      break;
    }
    case WVTGFX_ELLIPSE:
    case WVTGFX_FILLED_ELLIPSE: {
      int w = right / 2;
      int h = bottom / 2;
      HGDIOBJ previous = type == WVTGFX_ELLIPSE ? SelectObject(dc, hollow) : nullptr;
      Ellipse(dc, left - w, top - h, left + w, top + h);
      if (previous) SelectObject(dc, previous);
      break;
    }
    case WVTGFX_FLOOD_FILL:
      ExtFloodFill(dc, left, top, systemColour(colour), FLOODFILLBORDER);
      break;
    default:
      break;
  }
}

bool isDrawing(int type) { return type >= WVTGFX_PIXEL && type <= WVTGFX_FLOOD_FILL; }

}  // namespace

int wvt_gfx_Primitive(rt::Terminal* terminal, int type, int top, int left, int bottom, int right,
                      int colour) {
  if (rt::settings().traceLevel >= 5) {
    char line[160];
    std::snprintf(line, sizeof line, "wvt_gfx_Primitive(%p,%d,%d,%d,%d,%d,%d)",
                  static_cast<void*>(terminal), type, top, left, bottom, right, colour);
    rt::trace(5, line);
  }
  WvtWindow* record = wvt_WindowOf(terminal);
  if (!record || !record->windowHandle) return 0;
  if (type == 1 || type == 2) return 1;
  if (type == WVTGFX_MAKE_COLOUR) {
    // The components are not masked: a value above 255 spills into the next one.
    return static_cast<int>((static_cast<unsigned>(top) << 16) |
                            (static_cast<unsigned>(left) << 8) | static_cast<unsigned>(bottom));
  }
  if (!isDrawing(type)) return 0;

  COLORREF drawColour = systemColour(colourArgument(type, bottom, right, colour));
  HDC dc = GetDC(record->windowHandle);
  if (!dc) return 0;
  HPEN pen = CreatePen(PS_SOLID, 1, drawColour);
  HBRUSH brush = CreateSolidBrush(drawColour);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  drawShape(dc, type, top, left, bottom, right, colour, brush);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
  ReleaseDC(record->windowHandle, dc);
  return 1;
}
