// The window actions of the property interface (code 1000): window handle,
// centring, message dispatch, keys, show states, timers, moves, the tray icon and
// transparency.
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <cstring>
#include <string>

#include "console/console_internal.h"
#include "console/info_values.h"
#include "console/property_codes.h"
#include "console/property_rows.h"

namespace {

using rt::Value;

void windowHandle(WvtInfoCall& call) {
  if (call.hasWindow()) call.answer(wvt_HandleValue(call.window()));
}

void centre(WvtInfoCall& call) {
  WvtWindow* w = call.record;
  call.answer(Value::logical(w->centreWindow));
  if (!call.hasNew2()) return;
  const Value& argument = call.newValue2();
  w->centreWindow = wvt_InfoFlag(wvt_InfoElement(argument, 1));
  if (call.hasWindow() && wvt_InfoFlag(wvt_InfoElement(argument, 2))) wvt_SizeWindowToGrid(w);
}

void processMessages(WvtInfoCall& call) {
  if (call.hasWindow()) wvt_PumpMessages(call.record);
}

void putKey(WvtInfoCall& call) {
  if (call.newValue2().isNumber()) wvt_QueueKey(call.record, wvt_InfoNumber(call.newValue2()));
}

void resetWindow(WvtInfoCall& call) {
  if (call.hasWindow()) wvt_SizeWindowToGrid(call.record);
}

// Into or out of the topmost band at the window's current corner; the logical
// outcome is the function's value.
void topmost(WvtInfoCall& call, HWND band) {
  call.setFunctionValue(wvt_PlaceWindow(call.window(), band, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE));
}

void showState(WvtInfoCall& call) {
  if (!call.hasWindow() || !call.newValue2().isNumber()) return;
  HWND window = call.window();
  switch (wvt_InfoNumber(call.newValue2())) {
    case WVTSHOW_TOPMOST:
      topmost(call, HWND_TOPMOST);
      break;
    case WVTSHOW_NOT_TOPMOST:
      topmost(call, HWND_NOTOPMOST);
      break;
    case WVTSHOW_MINIMIZE:
      wvt_ShowWindow(window, SW_MINIMIZE);
      break;
    case WVTSHOW_MAXIMIZE:
      wvt_ShowWindow(window, call.record->resizable ? SW_SHOWMAXIMIZED : SW_RESTORE);
      break;
    case WVTSHOW_HIDE:
      wvt_ShowWindow(window, SW_HIDE);
      break;
    case WVTSHOW_NORMAL:
      wvt_ShowWindow(window, SW_SHOWNORMAL);
      break;
    default:
      break;
  }
}

void setTimer(WvtInfoCall& call) {
  const Value& argument = call.newValue2();
  if (!call.hasWindow() || !argument.isArray()) return;
  // Timer ids are unsigned on the window; the same id restarts the timer.
  UINT_PTR id = static_cast<UINT>(wvt_InfoNumber(wvt_InfoElement(argument, 1)));
  UINT period = static_cast<UINT>(wvt_InfoNumber(wvt_InfoElement(argument, 2)));
  SetTimer(call.window(), id, period, nullptr);
}

void killTimer(WvtInfoCall& call) {
  if (!call.hasWindow() || !call.newValue2().isNumber()) return;
  KillTimer(call.window(), static_cast<UINT>(wvt_InfoNumber(call.newValue2())));
}

void move(WvtInfoCall& call) {
  const Value& argument = call.newValue2();
  if (!call.hasWindow() || !argument.isArray()) return;
  int x = wvt_InfoNumber(wvt_InfoElement(argument, 1));
  int y = wvt_InfoNumber(wvt_InfoElement(argument, 2));
  call.setFunctionValue(wvt_MoveWindowTo(call.window(), x, y));
}

void showWindow(WvtInfoCall& call) {
  if (call.hasWindow() && call.newValue2().isNumber()) {
    wvt_ShowWindow(call.window(), wvt_InfoNumber(call.newValue2()));
  }
}

void update(WvtInfoCall& call) {
  if (call.hasWindow()) UpdateWindow(call.window());
}

// The tray icon. The icon is loaded as a private copy (never the module's shared
// one), since it is destroyed as soon as the shell has taken its own copy.
HICON trayIcon(WvtWindow* w, int kind, const Value& icon) {
  switch (kind) {
    case 0: {
      std::string file(icon.asText().c_str());
      return static_cast<HICON>(
          LoadImageA(nullptr, file.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
    }
    case 1: {
      std::string name(icon.asText().c_str());
      return static_cast<HICON>(LoadImageA(w->instance, name.c_str(), IMAGE_ICON, 0, 0, 0));
    }
    case 2: {
      WORD number = static_cast<WORD>(wvt_InfoNumber(icon) & 0xFFFF);
      return static_cast<HICON>(
          LoadImageA(w->instance, MAKEINTRESOURCEA(number), IMAGE_ICON, 0, 0, 0));
    }
    default:
      return nullptr;
  }
}

void trayIconAction(WvtInfoCall& call) {
  const Value& argument = call.newValue2();
  if (!call.hasWindow() || !argument.isArray()) return;
  int action = wvt_InfoNumber(wvt_InfoElement(argument, 1));
  int kind = wvt_InfoNumber(wvt_InfoElement(argument, 2));
  HICON icon = trayIcon(call.record, kind, wvt_InfoElement(argument, 3));

  // The first-version record: the fields up to a 64-byte tip.
  NOTIFYICONDATAA data;
  std::memset(&data, 0, sizeof data);
  data.cbSize = WVT_TRAY_RECORD_SIZE;
  data.hWnd = call.window();
  data.uID = WVT_TRAY_ICON_ID;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = WM_WVT_TRAY;
  data.hIcon = icon;
  const std::string& tip = wvt_InfoElement(argument, 4).asText();
  size_t length = strnlen(tip.c_str(), 63);
  std::memcpy(data.szTip, tip.data(), length);
  data.szTip[length] = '\0';
  Shell_NotifyIconA(static_cast<DWORD>(action), &data);

  if (icon) DestroyIcon(icon);
  wvt_ShowWindow(call.window(), SW_HIDE);
}

void transparency(WvtInfoCall& call) {
  WvtWindow* w = call.record;
  if (!call.hasWindow() || !w->setLayeredAttributes) return;
  HWND window = call.window();
  LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
  SetWindowLongA(window, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
  BYTE alpha = static_cast<BYTE>(wvt_InfoNumber(call.newValue2()) & 0xFF);
  w->setLayeredAttributes(window, RGB(255, 255, 255), alpha, LWA_ALPHA);
}

void none(WvtInfoCall&) {}

// Indexed by sub-code.
constexpr WvtInfoRow kActions[] = {
    none,             // WVTACT_NONE
    windowHandle,     // WVTACT_WINDOW_HANDLE
    centre,           // WVTACT_CENTRE
    processMessages,  // WVTACT_PROCESS_MESSAGES
    putKey,           // WVTACT_PUT_KEY
    resetWindow,      // WVTACT_RESET_WINDOW
    showState,        // WVTACT_SHOW_STATE
    setTimer,         // WVTACT_SET_TIMER
    killTimer,        // WVTACT_KILL_TIMER
    move,             // WVTACT_MOVE
    showWindow,       // WVTACT_SHOW_WINDOW
    update,           // WVTACT_UPDATE
    trayIconAction,   // WVTACT_TRAY_ICON
    transparency,     // WVTACT_TRANSPARENCY
};
static_assert(sizeof kActions / sizeof kActions[0] == WVTACT_TRANSPARENCY + 1);

}  // namespace

void wvt_InfoWindowAction(WvtInfoCall& call) {
  int action = wvt_InfoNumber(call.newValue());
  if (action < 0 || action > WVTACT_TRANSPARENCY) return;
  kActions[action](call);
}
