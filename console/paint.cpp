// Painting the text area from the screen buffer: one ExtTextOutA per run of
// equally coloured cells in a row, through the palette and the display table.
#include <windows.h>

#include "console/console_internal.h"
#include "runtime/terminal/driver.h"

namespace {

// Draws the run on the window and, in GUI mode, into the memory bitmap too.
void drawRun(WvtWindow* record, HDC dc, int col, int row, uint8_t colour, const char* bytes,
             int count) {
  wvt_DrawRun(record, dc, col, row, colour, bytes, count);
  if (record->guiMode && record->memoryDc) {
    wvt_DrawRun(record, record->memoryDc, col, row, colour, bytes, count);
  }
}

void paintRow(WvtWindow* record, HDC dc, int row, int left, int right) {
  rt::Terminal* terminal = record->terminal;
  char run[WVT_RUN_BUFFER_SIZE];
  int runStart = left;
  int length = 0;
  uint8_t runColour = 0;
  for (int col = left; col <= right; ++col) {
    rt::ScreenCell cell;
    if (!rt::terminalOps(terminal).GetScreenCell(terminal, row, col, &cell)) break;
    const char byte = static_cast<char>(record->displayTable[cell.character & 0xFF]);
    // A buffer wider than the run buffer (the driver never sets one up) still
    // cannot overflow it: the run is cut there.
    if (length > 0 && (cell.colour != runColour || length == WVT_RUN_BUFFER_SIZE)) {
      drawRun(record, dc, runStart, row, runColour, run, length);
      length = 0;
    }
    if (length == 0) {
      runStart = col;
      runColour = cell.colour;
    }
    run[length++] = byte;
  }
  if (length > 0) drawRun(record, dc, runStart, row, runColour, run, length);
}

}  // namespace

void wvt_DrawRun(WvtWindow* record, HDC dc, int col, int row, uint8_t colour, const char* bytes,
                 int count) {
  SetTextColor(dc, record->palette[colour & 0x0F]);
  SetBkColor(dc, record->palette[(colour >> 4) & 0x0F]);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  const POINT origin = wvt_CellToPoint(record, col, row);
  const int cells = static_cast<uint16_t>(count);
  const RECT box{origin.x, origin.y, origin.x + cells * record->cellWidth,
                 origin.y + record->cellHeight};
  ExtTextOutA(dc, origin.x, origin.y, ETO_CLIPPED | ETO_OPAQUE, &box, bytes,
              static_cast<UINT>(cells), record->fixedPitch ? nullptr : record->columnWidths);
}

namespace {

// GUI mode: while the focus is away, and once when it returns, the memory bitmap
// holds the picture (the script side may have drawn into it).
bool copiesFromMemoryBitmap(const WvtWindow* record) {
  return record->guiMode && (record->focusLost || record->focusGained);
}

void copyFromMemoryBitmap(WvtWindow* record, const RECT& rect) {
  if (!record->focusLost) record->focusGained = false;
  wvt_CopyFromMemoryBitmap(record, rect);
  ValidateRect(record->windowHandle, &rect);
}

// Paints the cells of `rect` between BeginPaint and EndPaint, then makes the
// paint call-out (not after a record's first paint).
void paintCells(WvtWindow* record, HDC dc, const RECT& rect) {
  if (record->font) {
    SelectObject(dc, record->font);
    if (record->guiMode && record->memoryDc) SelectObject(record->memoryDc, record->font);
  }
  const RECT cells = wvt_PixelsToCellRect(record, rect.left, rect.top, rect.right, rect.bottom);
  record->paintTop = cells.top;
  record->paintBottom = cells.bottom;
  record->paintLeft = cells.left;
  record->paintRight = cells.right;
  for (int row = cells.top; row <= cells.bottom; ++row) {
    paintRow(record, dc, row, cells.left, cells.right);
  }
}

void afterPaint(WvtWindow* record) {
  if (!record->firstPaintDone) {
    record->firstPaintDone = true;
  } else {
    wvt_CallOut(record->callouts.paint, {});
  }
}

}  // namespace

void wvt_PaintMessage(WvtWindow* record) {
  HWND window = record->windowHandle;
  if (copiesFromMemoryBitmap(record)) {
    RECT update{};
    if (GetUpdateRect(window, &update, FALSE)) copyFromMemoryBitmap(record, update);
    return;
  }
  // BeginPaint's rectangle is the bounding rectangle of the update region, the one
  // GetUpdateRect reports; taking it from there saves a round trip per paint.
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  const bool updated = !IsRectEmpty(&paint.rcPaint);
  if (updated) paintCells(record, dc, paint.rcPaint);
  EndPaint(window, &paint);
  if (updated) afterPaint(record);
}
