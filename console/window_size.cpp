// Fonts, cell metrics and the window size that follows from rows, columns and
// font; the two re-fits after a user resize or maximise; cell geometry.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/console_internal.h"
#include "runtime/terminal/driver.h"

namespace {

// Text metrics of `font` (or of the default font when null) on a device context
// of `window` (the screen when null).
TEXTMETRICA metricsOf(HWND window, HFONT font) {
  TEXTMETRICA metrics{};
  HDC dc = GetDC(window);
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  GetTextMetricsA(dc, &metrics);
  if (previous) SelectObject(dc, previous);
  ReleaseDC(window, dc);
  return metrics;
}

RECT workArea() {
  RECT area{};
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) SetRectEmpty(&area);
  return area;
}

SIZE frameSize(HWND window) {
  RECT outer{}, client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  return SIZE{(outer.right - outer.left) - (client.right - client.left),
              (outer.bottom - outer.top) - (client.bottom - client.top)};
}

// fixedPitch and columnWidths for the current cell width and font metrics.
void storeColumnMetrics(WvtWindow* record, const TEXTMETRICA& metrics) {
  // TMPF_FIXED_PITCH set means a variable-pitch font (the bit's name is historical).
  const bool fixed = (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0;
  record->fixedPitch = !record->win9x && record->fontWidth >= 0 && fixed &&
                       record->cellWidth == metrics.tmMaxCharWidth;
  for (int i = 0; i < record->cols && i < WVT_MAX_COLS; ++i) {
    record->columnWidths[i] = record->cellWidth;
  }
}

SIZE gridWindowSize(const WvtWindow* record, SIZE frame) {
  return SIZE{wvt_PixelExtent(record->cols, record->cellWidth, frame.cx),
              wvt_PixelExtent(record->rows, record->cellHeight, frame.cy)};
}

void markWholeScreen(WvtWindow* record) {
  rt::Terminal* terminal = record->terminal;
  rt::terminalOps(terminal).MarkAreaChanged(terminal, 0, 0, record->rows, record->cols);
}

void updateVisibleCaret(WvtWindow* record) {
  if (record->caretExists && !record->caretHidden) wvt_PlaceCaret(record);
}

// The area a re-fit may fill: the work area less the frame while maximised,
// otherwise the current client area.
SIZE availableArea(const WvtWindow* record, SIZE frame) {
  if (record->maximised) {
    const RECT area = workArea();
    return SIZE{(area.right - area.left) - frame.cx, (area.bottom - area.top) - frame.cy};
  }
  RECT client{};
  GetClientRect(record->windowHandle, &client);
  return SIZE{client.right - client.left, client.bottom - client.top};
}

// A bitmap font is drawn with the glyphs of one of its sizes at their own width: it
// cannot be stretched to any width. Asked for another width, Wine reports the width
// asked for, in the text metrics and in every character advance alike, while it draws
// each glyph at its own width cut at that advance: cells of the reported width clip
// every wide letter ("m" shows as "rr"), or leave gaps between box lines. The same
// request without a width gives the font whose metrics tell what is drawn, and that
// font is the one to use. Fonts that scale (outline fonts) draw the width they report.
HFONT fontAsDrawn(HFONT font, LOGFONTA request) {
  const TEXTMETRICA asked = metricsOf(nullptr, font);
  if (asked.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE | TMPF_DEVICE)) return font;
  request.lfWidth = 0;
  HFONT own = CreateFontIndirectA(&request);
  if (!own) return font;
  if (metricsOf(nullptr, own).tmAveCharWidth == asked.tmAveCharWidth) {
    DeleteObject(own);
    return font;
  }
  DeleteObject(font);
  return own;
}

}  // namespace

HFONT wvt_MakeFont(const char* face, int height, int width, int weight, int quality, int charset) {
  if (height <= 0) return static_cast<HFONT>(GetStockObject(OEM_FIXED_FONT));
  width = wvt_FontWidthInRange(width);
  LOGFONTA request{};
  request.lfHeight = height;
  request.lfWidth = std::abs(width);
  request.lfWeight = weight;
  request.lfCharSet = static_cast<BYTE>(charset);
  request.lfOutPrecision = OUT_DEFAULT_PRECIS;
  request.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  request.lfQuality = static_cast<BYTE>(quality);
  request.lfPitchAndFamily = FF_MODERN | FIXED_PITCH;
  if (face) std::strncpy(request.lfFaceName, face, WVT_FONT_FACE_SIZE - 1);
  HFONT font = CreateFontIndirectA(&request);
  // A forced cell width (a negative width) keeps the font as it was asked for.
  if (!font || width <= 0) return font;
  return fontAsDrawn(font, request);
}

void wvt_DropFontInUse(WvtWindow* record) {
  if (!record->font) return;
  // A font still selected into a device context cannot be deleted: the memory
  // bitmap's context holds it, so hand that context a stock font first (a paint
  // selects the font in use again).
  HGDIOBJ stock = GetStockObject(SYSTEM_FONT);
  if (record->memoryDc) SelectObject(record->memoryDc, stock);
  if (record->compatibleDc) SelectObject(record->compatibleDc, stock);
  if (record->windowDc) SelectObject(record->windowDc, stock);
  DeleteObject(record->font);
  record->font = nullptr;
}

bool wvt_StoreSize(WvtWindow* record, int rows, int cols) {
  rt::Terminal* terminal = record->terminal;
  if (!rt::terminalOps(terminal).ResizeBuffer(terminal, rows, cols)) return false;
  record->rows = static_cast<uint16_t>(rows);
  record->cols = static_cast<uint16_t>(cols);
  return true;
}

bool wvt_ApplySize(WvtWindow* record, int rows, int cols) {
  const bool stored = wvt_StoreSize(record, rows, cols);
  wvt_SizeWindowToGrid(record);
  return stored;
}

void wvt_SizeWindowToGrid(WvtWindow* record) {
  HWND window = record->windowHandle;
  if (!window) return;
  if (!record->font) {
    record->font = wvt_MakeFont(record->fontFace, record->fontHeight, record->fontWidth,
                                record->fontWeight, record->fontQuality, record->fontCharset);
  }
  const TEXTMETRICA metrics = metricsOf(window, record->font);
  record->cellWidth = record->fontWidth < 0 ? -record->fontWidth : metrics.tmAveCharWidth;
  record->cellHeight = metrics.tmHeight;
  storeColumnMetrics(record, metrics);

  auto placement = [record, window](SIZE& size, POINT& corner) {
    size = gridWindowSize(record, frameSize(window));
    RECT outer{};
    GetWindowRect(window, &outer);
    corner = POINT{outer.left, outer.top};
    const RECT area = workArea();
    if (record->centreWindow && !IsRectEmpty(&area)) {
      corner.x = area.left + ((area.right - area.left) - size.cx) / 2;
      corner.y = area.top + ((area.bottom - area.top) - size.cy) / 2;
    }
  };
  SIZE size{};
  POINT corner{};
  placement(size, corner);
  if (corner.x < 0 || corner.y < 0) {
    if (record->resizeMode == 0) {
      wvt_RefitFont(record);
    } else {
      wvt_RefitRowsCols(record);
      wvt_QueueKey(record, WVTEV_RESIZED);
    }
    placement(size, corner);
  }
  wvt_PlaceWindow(window, nullptr, corner.x, corner.y, size.cx, size.cy, 0);
  markWholeScreen(record);
  updateVisibleCaret(record);
}

void wvt_RefitFont(WvtWindow* record) {
  HWND window = record->windowHandle;
  if (!window) return;
  const SIZE frame = frameSize(window);
  const SIZE available = availableArea(record, frame);
  POINT corner{};
  if (!record->maximised) {
    RECT outer{};
    GetWindowRect(window, &outer);
    corner = POINT{outer.left, outer.top};
  }
  const int rows = record->rows ? record->rows : 1;
  const int cols = record->cols ? record->cols : 1;
  const int width = available.cx / cols;
  int height = available.cy / rows;
  HFONT candidate = nullptr;
  TEXTMETRICA metrics{};
  for (;;) {
    candidate = wvt_MakeFont(record->fontFace, height, width, record->fontWeight,
                             record->fontQuality, record->fontCharset);
    if (!candidate) return;
    metrics = metricsOf(window, candidate);
    // A bitmap font keeps the width of its glyphs (wvt_MakeFont): where that is more
    // than the window gives a cell, a smaller size of the font may still fit.
    const bool tooWide = int64_t{cols} * metrics.tmAveCharWidth > available.cx;
    const int smaller = std::min(height, static_cast<int>(metrics.tmHeight)) - 1;
    if (!tooWide || smaller < 1) break;
    DeleteObject(candidate);
    height = smaller;
  }
  const bool fits = int64_t{cols} * metrics.tmAveCharWidth <= available.cx &&
                    int64_t{rows} * metrics.tmHeight <= available.cy &&
                    metrics.tmAveCharWidth >= 3 && metrics.tmHeight >= 4;
  if (fits) {
    wvt_DropFontInUse(record);  // the memory bitmap's context may hold it
    record->font = candidate;
    record->fontHeight = metrics.tmHeight;
    record->fontWidth = metrics.tmAveCharWidth;
    record->cellWidth = metrics.tmAveCharWidth;
    record->cellHeight = metrics.tmHeight;
    storeColumnMetrics(record, metrics);
    const SIZE size = gridWindowSize(record, frame);
    if (record->maximised) {
      const RECT area = workArea();
      corner.x = (area.right - size.cx) / 2;
      corner.y = (area.bottom - size.cy) / 2;
      if (corner.x < 0) corner.x = 0;
      if (corner.y < 0) corner.y = 0;
    }
    wvt_PlaceWindow(window, nullptr, corner.x, corner.y, size.cx, size.cy, 0);
    updateVisibleCaret(record);
  } else {
    DeleteObject(candidate);
    const SIZE size = gridWindowSize(record, frame);
    wvt_PlaceWindow(window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE);
  }
  markWholeScreen(record);
}

void wvt_RefitRowsCols(WvtWindow* record) {
  HWND window = record->windowHandle;
  if (!window) return;
  const SIZE available = availableArea(record, frameSize(window));
  if (available.cy <= 0 || record->cellHeight <= 0 || record->cellWidth <= 0) return;
  const int savedCentre = record->centreWindow;
  record->centreWindow = record->maximised;
  rt::Terminal* terminal = record->terminal;
  rt::terminalOps(terminal).SetMode(terminal,
                                    static_cast<uint16_t>(available.cy / record->cellHeight),
                                    static_cast<uint16_t>(available.cx / record->cellWidth));
  record->centreWindow = savedCentre;
}

bool wvt_FitsOnScreen(HWND window, int rows, int cols, HFONT font, int fontWidth) {
  const RECT area = workArea();
  const TEXTMETRICA metrics = metricsOf(window, font);
  const int width = wvt_FontWidthInRange(fontWidth);
  const int64_t textWidth = int64_t{cols} * (width < 0 ? -width : metrics.tmAveCharWidth);
  const int64_t textHeight = int64_t{rows} * metrics.tmHeight;
  return textWidth <= area.right - area.left && textHeight <= area.bottom - area.top;
}

// ---------------------------------------------------------------------------
// Cell geometry

POINT wvt_CellToPoint(const WvtWindow* record, int col, int row) {
  return POINT{static_cast<uint16_t>(col) * record->cellWidth,
               static_cast<uint16_t>(row) * record->cellHeight};
}

RECT wvt_CellRectToPixels(const WvtWindow* record, int left, int top, int right, int bottom) {
  return RECT{left * record->cellWidth, top * record->cellHeight, (right + 1) * record->cellWidth,
              (bottom + 1) * record->cellHeight};
}

POINT wvt_PointToCell(const WvtWindow* record, int x, int y) {
  return POINT{static_cast<uint16_t>(x) / record->cellWidth,
               static_cast<uint16_t>(y) / record->cellHeight};
}

RECT wvt_PixelsToCellRect(const WvtWindow* record, int left, int top, int right, int bottom) {
  const int width = record->cellWidth;
  const int height = record->cellHeight;
  RECT cells{left / width, top / height, right / width, bottom / height};
  if (right % width == 0) --cells.right;
  if (bottom % height == 0) --cells.bottom;
  return cells;
}

void wvt_StoreMousePos(WvtWindow* record, int row, int col) {
  record->mouseRow = static_cast<int16_t>(row);
  record->mouseCol = static_cast<int16_t>(col);
}

// ---------------------------------------------------------------------------
// Input helpers

void wvt_PutKeyByModifiers(WvtWindow* record, int normal, int shift, int alt, int ctrl) {
  auto held = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
  int key = normal;
  if (held(VK_MENU)) {
    key = alt;
  } else if (held(VK_CONTROL)) {
    key = ctrl;
  } else if (held(VK_SHIFT)) {
    key = shift;
  }
  wvt_QueueKey(record, key);
}

uint8_t wvt_OemChar(uint8_t byte) {
  char text[2] = {static_cast<char>(byte), 0};
  CharToOemBuffA(text, text, 1);
  return static_cast<uint8_t>(text[0]);
}
