// The caret follows the terminal cursor: its height comes from the cursor shape,
// and a cursor outside the screen hides it without destroying it. It exists only
// while the console window has the keyboard focus.
#include <windows.h>

#include <cstdlib>

#include "console/console_internal.h"
#include "runtime/terminal/driver.h"

namespace {

// Caret height for a cursor shape in a cell `cellHeight` pixels high; negative
// heights sit at the top of the cell, 0 hides the caret.
int caretHeightFor(int shape, int cellHeight) {
  switch (shape) {
    case 1:
      return cellHeight < 12 ? 1 : (cellHeight >> 2) - 1;
    case 2:
      return cellHeight >> 1;
    case 3:
      return cellHeight;
    case 4:
      return -(cellHeight >> 1);
    default:
      return 0;
  }
}

}  // namespace

void wvt_PlaceCaret(WvtWindow* record) {
  rt::Terminal* terminal = record->terminal;
  HWND window = record->windowHandle;
  int row = 0, col = 0, shape = 0;
  rt::terminalOps(terminal).GetCursorState(terminal, &row, &col, &shape);
  int height = caretHeightFor(shape, record->cellHeight);
  if (row < 0 || col < 0 || row >= record->rows || col >= record->cols) height = 0;

  if (height == 0) {
    if (record->caretExists && !record->caretHidden) {
      HideCaret(window);
      record->caretHidden = true;
    }
    return;
  }

  if (height != record->caretHeight || record->cellWidth != record->caretWidth ||
      !record->caretExists) {
    // The caret belongs to the thread: creating one destroys the caret of whichever of
    // its windows holds it, a dialog's edit field for one. Only the window with the
    // keyboard focus makes it; WM_SETFOCUS places it again when the focus returns.
    if (GetFocus() != window) return;
    record->caretHeight = height;
    record->caretWidth = record->cellWidth;
    record->caretExists = CreateCaret(window, nullptr, record->cellWidth, std::abs(height));
  }
  if (!record->caretExists) return;
  const POINT origin = wvt_CellToPoint(record, col, row);
  const int top = height < 0 ? origin.y : origin.y + record->cellHeight - height;
  SetCaretPos(origin.x, top);
  ShowCaret(window);
  record->caretHidden = false;
}

void wvt_DropCaret(WvtWindow* record) {
  if (!record->caretExists) return;
  DestroyCaret();
  record->caretExists = false;
}
