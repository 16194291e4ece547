// Mouse messages of the console window: the last mouse position in cells, the mouse
// event key codes 1001 to 1016, and the "Mark and Copy" selection.
#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "console/console_internal.h"
#include "console/mark_copy.h"

namespace {

// The key of a mouse move that is not part of a selection: a drag code only when
// exactly one button and no modifier key is held.
int moveKey(WPARAM wParam) {
  switch (LOWORD(wParam)) {
    case MK_LBUTTON:
      return WVTEV_DRAG_LEFT;
    case MK_RBUTTON:
      return WVTEV_DRAG_RIGHT;
    case MK_MBUTTON:
      return WVTEV_DRAG_MIDDLE;
    default:
      return WVTEV_MOUSE_MOVE;
  }
}

// Keys of the messages that need no state: 0 for the others.
int buttonKey(UINT message, WPARAM wParam) {
  switch (message) {
    case WM_NCMOUSEMOVE:
      return WVTEV_FRAME_MOVE;
    case WM_LBUTTONDBLCLK:
      return WVTEV_LEFT_DOUBLE;
    case WM_RBUTTONDOWN:
      return WVTEV_RIGHT_DOWN;
    case WM_RBUTTONUP:
      return WVTEV_RIGHT_UP;
    case WM_RBUTTONDBLCLK:
      return WVTEV_RIGHT_DOUBLE;
    case WM_MBUTTONDOWN:
      return WVTEV_MIDDLE_DOWN;
    case WM_MBUTTONUP:
      return WVTEV_MIDDLE_UP;
    case WM_MBUTTONDBLCLK:
      return WVTEV_MIDDLE_DOUBLE;
    case WM_MOUSEWHEEL:
      return static_cast<short>(HIWORD(wParam)) > 0 ? WVTEV_WHEEL_UP : WVTEV_WHEEL_DOWN;
    default:
      return 0;
  }
}

}  // namespace

void wvt_HandleMouse(WvtWindow* record, UINT message, WPARAM wParam, LPARAM lParam) {
  bool isMove = message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE;
  // Arming Mark and Copy lets moves through even while move reporting is off.
  if (isMove && !record->selectArmed && !record->mouseMoveEvents) return;

  // Client-area messages carry client pixels; the frame move and the wheel carry
  // screen pixels and leave the last position as it was.
  int x = LOWORD(lParam);
  int y = HIWORD(lParam);
  if (record->selecting) {
    // A drag holds the mouse: left of or above the window the point comes as a
    // negative number, and the selection stops at the window's edge.
    x = std::max<int>(static_cast<int16_t>(LOWORD(lParam)), 0);
    y = std::max<int>(static_cast<int16_t>(HIWORD(lParam)), 0);
  }
  if (message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK) {
    POINT cell = wvt_PointToCell(record, x, y);
    wvt_StoreMousePos(record, cell.y, cell.x);
  }

  switch (message) {
    case WM_MOUSEMOVE:
      if (record->selecting) {
        wvt_SelectDrag(record, x, y);
      } else {
        wvt_QueueKey(record, moveKey(wParam));
      }
      return;
    case WM_LBUTTONDOWN:
      if (record->selectArmed) {
        wvt_SelectStart(record, x, y);
      } else {
        wvt_QueueKey(record, WVTEV_LEFT_DOWN);
      }
      return;
    case WM_LBUTTONUP:
      if (record->selecting) {
        wvt_SelectEnd(record);
      } else {
        wvt_QueueKey(record, WVTEV_LEFT_UP);
      }
      return;
    default:
      if (int key = buttonKey(message, wParam)) wvt_QueueKey(record, key);
      return;
  }
}
