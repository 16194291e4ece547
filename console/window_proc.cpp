// The console window procedure and the message pump. Every message of a console
// window comes through wvt_ConsoleProc; the pump runs inside Refresh, ReadKey and
// the property interface's message dispatch, so call-outs made here nest inside
// screen output and key reads.
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <algorithm>
#include <vector>

#include "console/console_internal.h"
#include "console/mark_copy.h"
#include "runtime/core/requests.h"
#include "runtime/core/settings.h"
#include "runtime/terminal/keys.h"

namespace {

constexpr LONG WVT_MAXIMISED_STYLE = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
constexpr UINT WVT_RESTYLE_FLAGS =
    SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_DEFERERASE;  // 0x2017

rt::Value handleValue(HWND window) {
  return rt::Value::integer(static_cast<int32_t>(reinterpret_cast<intptr_t>(window)));
}

void refit(WvtWindow* record) {
  if (record->resizeMode == 0) {
    wvt_RefitFont(record);
  } else {
    wvt_RefitRowsCols(record);
  }
}

// Applies a new window style and makes the frame follow it.
void restyle(HWND window, LONG style, UINT flags) {
  SetWindowLongA(window, GWL_STYLE, style);
  wvt_PlaceWindow(window, nullptr, 0, 0, 0, 0, flags);
  wvt_ReshowWindow(window);
}

// The driver's own maximise: the font or the grid is fitted to the work area and
// the window keeps its normal show state.
void maximise(WvtWindow* record) {
  record->maximised = true;
  refit(record);
  wvt_ResizeMemoryBitmap(record);
  restyle(record->windowHandle, WVT_MAXIMISED_STYLE, WVT_RESTYLE_FLAGS);
  wvt_RaiseNotifier(record, WVT_NOTIFY_RESIZED);
  wvt_QueueKey(record, WVTEV_RESIZED);
}

void enterSizeMove(WvtWindow* record) {
  if (record->maximised) {
    record->maximised = false;
    restyle(record->windowHandle, WS_OVERLAPPEDWINDOW, WVT_RESTYLE_FLAGS | SWP_FRAMECHANGED);
  }
  record->inSizeMove = true;
}

void exitSizeMove(WvtWindow* record) {
  record->inSizeMove = false;
  wvt_ResizeMemoryBitmap(record);
  wvt_RaiseNotifier(record, WVT_NOTIFY_RESIZED);
  wvt_QueueKey(record, WVTEV_RESIZED);
}

// A close request cancels the program unless the notifier refuses it. The program
// ends at the runtime's next check, after this procedure has returned: ending it here
// would destroy this window from within its own procedure. Until then the close box
// may be clicked again (the program may be busy in a tone or a block read): while a
// quit is pending, a further request changes nothing, so the cancel report is written
// once and the notifier is not asked again.
void closeRequest(WvtWindow* record) {
  if (rt::quitRequested()) return;
  if (wvt_RaiseNotifier(record, WVT_NOTIFY_CLOSE) != 0) return;
  rt::settings().cancel = true;
  rt::requestCancel();
}

void restoreFromTray(HWND window) {
  NOTIFYICONDATAA notify{};
  notify.cbSize = WVT_TRAY_RECORD_SIZE;
  notify.hWnd = window;
  notify.uID = WVT_TRAY_ICON_ID;
  notify.uCallbackMessage = WM_WVT_TRAY;
  Shell_NotifyIconA(NIM_DELETE, &notify);
  ShowWindow(window, SW_RESTORE);
}

}  // namespace

LRESULT CALLBACK wvt_ConsoleProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WvtWindow* record = wvt_FindByHandle(window);
  if (!record) return DefWindowProcA(window, message, wParam, lParam);

  switch (message) {
    case WM_DESTROY:
    case WM_QUIT:
      return 0;

    case WM_SIZE:
      if (record->inSizeMove) {
        if (!record->sizeGuard) {
          record->sizeGuard = true;
          refit(record);
        }
        record->sizeGuard = false;
      }
      return 0;

    case WM_ACTIVATE:
      wvt_RaiseNotifier(record, LOWORD(wParam) ? WVT_NOTIFY_ACTIVATED : WVT_NOTIFY_DEACTIVATED);
      return 0;

    case WM_SETFOCUS:
      wvt_PlaceCaret(record);
      if (record->guiMode) {
        record->focusGained = true;
        record->focusLost = false;
      }
      if (!record->firstFocusDone) {
        record->firstFocusDone = true;
      } else {
        wvt_CallOut(record->callouts.setFocus, {handleValue(window)});
      }
      return 0;

    case WM_KILLFOCUS:
      wvt_DropCaret(record);
      if (record->guiMode) record->focusLost = true;
      wvt_CallOut(record->callouts.killFocus, {handleValue(window)});
      return 0;

    case WM_PAINT:
      wvt_PaintMessage(record);
      return 0;

    case WM_CLOSE:
      closeRequest(record);
      return 0;

    case WM_QUERYENDSESSION:
      // The program quits at the machine's next check; this query is refused.
      rt::requestQuit();
      return 0;

    case WM_NCMOUSEMOVE:
      wvt_HandleMouse(record, message, wParam, lParam);
      return 0;

    case WM_CAPTURECHANGED:
      wvt_SelectCaptureLost(record, reinterpret_cast<HWND>(lParam));
      return 0;

    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSCHAR:
      return wvt_HandleKeyboard(record, message, wParam, lParam);

    case WM_COMMAND:
      wvt_MenuCommand(record, LOWORD(wParam));
      return 0;

    case WM_SYSCOMMAND:
      if (wParam == WVT_MENU_MARK_COPY) {
        record->selectArmed = true;
        return 0;
      }
      if (wParam == SC_MAXIMIZE) {
        maximise(record);
        return 0;
      }
      return DefWindowProcA(window, message, wParam, lParam);

    case WM_TIMER:
      wvt_CallOut(record->callouts.timer, {rt::Value::integer(static_cast<int64_t>(wParam))});
      return 0;

    case WM_ENTERIDLE:
      rt::idleStep();
      return 0;

    case WM_ENTERSIZEMOVE:
      enterSizeMove(record);
      return 0;

    case WM_EXITSIZEMOVE:
      exitSizeMove(record);
      return 0;

    case WM_WVT_CARET:
      wvt_PlaceCaret(record);
      return 0;

    case WM_WVT_TRAY:
      if (lParam == WM_RBUTTONUP) restoreFromTray(window);
      return 0;

    default:
      if (message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL) {
        wvt_HandleMouse(record, message, wParam, lParam);
        return 0;
      }
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

bool wvt_RouteDialogMessage(WvtWindow* record, MSG* message) {
  for (HWND dialog : record->modelessDialogs) {
    if (dialog && IsDialogMessageA(dialog, message)) return true;
  }
  return false;
}

void wvt_PumpMessages(WvtWindow* record) {
  MSG message;
  // A window whose paint comes again within one pump was not validated by its
  // handling: the platform regenerates the paint at once, so the queue never runs
  // dry and the script code that refreshed would never get control back (so it is
  // while a dialog callback runs on a hit test the platform sent, and that code
  // changes the font). The pump ends there; the next loop paints it again.
  std::vector<HWND> painted;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_PAINT) {
      if (std::find(painted.begin(), painted.end(), message.hwnd) != painted.end()) return;
      painted.push_back(message.hwnd);
    }
    if (record && wvt_RouteDialogMessage(record, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}
