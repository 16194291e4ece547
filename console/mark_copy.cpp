// "Mark and Copy": selection state, the inverted highlight and the copy.
#include "console/mark_copy.h"

#include <algorithm>

#include "console/clipboard.h"
#include "console/console_internal.h"
#include "runtime/terminal/driver.h"

namespace {

// The pixel rectangle, on whole cells, that the selection covers now.
RECT selectionPixels(const WvtWindow* record) {
  RECT cells = wvt_SelectionCells(record);
  return wvt_CellRectToPixels(record, cells.left, cells.top, cells.right, cells.bottom);
}

// Flips exactly the cells that entered or left the highlight, so that a drag never
// repaints the window.
void invertDifference(WvtWindow* record, const RECT& oldRect, const RECT& newRect) {
  HRGN oldRegion = CreateRectRgnIndirect(&oldRect);
  HRGN newRegion = CreateRectRgnIndirect(&newRect);
  HRGN difference = CreateRectRgn(0, 0, 0, 0);
  if (oldRegion && newRegion && difference &&
      CombineRgn(difference, oldRegion, newRegion, RGN_XOR) != ERROR) {
    if (HDC dc = GetDC(record->windowHandle)) {
      InvertRgn(dc, difference);
      ReleaseDC(record->windowHandle, dc);
    }
  }
  if (oldRegion) DeleteObject(oldRegion);
  if (newRegion) DeleteObject(newRegion);
  if (difference) DeleteObject(difference);
}

}  // namespace

RECT wvt_SelectionCells(const WvtWindow* record) {
  int left = std::min(record->selectAnchorX, record->selectCurrentX);
  int top = std::min(record->selectAnchorY, record->selectCurrentY);
  int right = std::max(record->selectAnchorX, record->selectCurrentX);
  int bottom = std::max(record->selectAnchorY, record->selectCurrentY);
  return wvt_PixelsToCellRect(record, left, top, right, bottom);
}

void wvt_SelectStart(WvtWindow* record, int x, int y) {
  record->selecting = true;
  record->selectAnchorX = record->selectCurrentX = x;
  record->selectAnchorY = record->selectCurrentY = y;
  record->selectLastRect = RECT{0, 0, 0, 0};
  // The drag holds the mouse until the button is released, wherever that happens:
  // over the frame or outside the window the release would otherwise go elsewhere,
  // and the selection would go on with the button up.
  SetCapture(record->windowHandle);
}

void wvt_SelectDrag(WvtWindow* record, int x, int y) {
  record->selectCurrentX = x;
  record->selectCurrentY = y;
  RECT rect = selectionPixels(record);
  if (EqualRect(&rect, &record->selectLastRect)) return;
  invertDifference(record, record->selectLastRect, rect);
  record->selectLastRect = rect;
}

std::string wvt_SelectionText(WvtWindow* record, const RECT& cells) {
  std::string text;
  int width = std::max<int>(cells.right - cells.left + 1, 0);
  int height = std::max<int>(cells.bottom - cells.top + 1, 0);
  text.reserve(static_cast<size_t>(width + 2) * height);
  rt::Terminal* terminal = record->terminal;
  for (int row = cells.top; row <= cells.bottom; ++row) {
    for (int col = cells.left; col <= cells.right; ++col) {
      rt::ScreenCell cell;
      if (!rt::terminalOps(terminal).GetScreenCell(terminal, row, col, &cell)) break;
      text.push_back(static_cast<char>(cell.character & 0xFF));
    }
    text += "\r\n";
  }
  return text;
}

void wvt_SelectEnd(WvtWindow* record) {
  record->selectArmed = false;
  record->selecting = false;
  // Cleared first: letting the mouse go tells this window that it lost it.
  if (GetCapture() == record->windowHandle) ReleaseCapture();
  // The repaint removes the highlight before the text is read.
  RedrawWindow(record->windowHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  std::string text = wvt_SelectionText(record, wvt_SelectionCells(record));
  if (!text.empty()) wvt_PutClipboardText(wvt_ClipboardFormat(record), text);
}

void wvt_SelectCaptureLost(WvtWindow* record, HWND newOwner) {
  if (!record->selecting || newOwner == record->windowHandle) return;
  // The release will not come here: the drag is given up, its highlight removed, and
  // the clipboard keeps what it holds.
  record->selectArmed = false;
  record->selecting = false;
  RedrawWindow(record->windowHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}
