// The small functions that the dialog front end applies to a new dialog:
// WVT_DLGSETICON (an icon), WIN_SETTIMER (a window timer) and WIN_SETMENU (a menu bar).
//
// An icon loaded from a file belongs to whoever destroys it: the window keeps it in a
// window property, a later WVT_DLGSETICON on the same window destroys the one it
// replaces, and the library's dialog procedures destroy it with their dialog. Icons
// of the program's resources are shared and never destroyed.
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include "draw/base/arguments.h"
#include "draw/base/context.h"
#include "draw/base/helpers.h"
#include "draw/base/registration.h"
#include "draw/dialogs/dialogs.h"
#include "runtime/core/args.h"
#include "runtime/core/symbols.h"
#include "runtime/core/value.h"

namespace {

using rt::Args;
using rt::Value;

constexpr char kFileIconProperty[] = "draw_DialogFileIcon";
constexpr UINT_PTR kFileIconSubclass = 0x5a49;

// Watches a window that holds an icon file, whoever runs it: when the window goes
// away, so does its icon.
LRESULT CALLBACK dropIconWithWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR, DWORD_PTR) {
  if (message == WM_NCDESTROY) {
    draw_DropDialogIcon(window);
    RemoveWindowSubclass(window, dropIconWithWindow, kFileIconSubclass);
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

// WVT_DLGSETICON(hWnd, ncIcon): a number selects the icon resource of the program
// with that number (low 16 bits); anything else names an icon file, loaded at its own
// size. The icon becomes the window's small and big icon; its handle, or NIL when
// it could not be loaded (or there is no window of this thread to take it).
Value WVT_DLGSETICON(Args& a) {
  const HWND window = draw_ArgWindow(a, 1);
  if (!draw_IsThreadWindow(window)) return Value();
  rt::CallArg source[] = {a[2]};
  rt::Args loadArgs(source);
  const auto icon =
      reinterpret_cast<HICON>(static_cast<intptr_t>(draw_LoadIconHandle(loadArgs).asInteger()));
  const bool fromFile = !a[2].isNumber();
  if (!icon) return Value();
  SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  // The icon it replaces is no longer shown.
  draw_DropDialogIcon(window);
  if (fromFile && SetPropA(window, kFileIconProperty, icon)) {
    SetWindowSubclass(window, dropIconWithWindow, kFileIconSubclass, 0);
  }
  return draw_HandleValue(icon);
}

// WIN_SETTIMER(hWnd, nId, nMilliseconds): .T. when the platform started the timer;
// its ticks arrive as WM_TIMER with the id. .F. for anything but a window of this
// thread.
Value WIN_SETTIMER(Args& a) {
  const HWND window = draw_ArgWindow(a, 1);
  if (!draw_IsThreadWindow(window)) return Value::logical(false);
  const UINT_PTR id = static_cast<UINT>(draw_ArgInt(a, 2));
  const UINT interval = static_cast<UINT>(draw_ArgInt(a, 3));
  return Value::logical(SetTimer(window, id, interval, nullptr) != 0);
}

// WIN_SETMENU(hWnd, hMenu): the menu becomes the window's menu bar; 0 removes it. A
// window that is not of this thread keeps its menu.
Value WIN_SETMENU(Args& a) {
  const HWND window = draw_ArgWindow(a, 1);
  if (!draw_IsThreadWindow(window)) return Value();
  const auto menu = reinterpret_cast<HMENU>(static_cast<intptr_t>(draw_ArgInt(a, 2)));
  SetMenu(window, menu);
  return Value();
}

constexpr rt::FunctionDef kFunctions[] = {
    // The icon: a resource number of the program, or an icon file's name.
    {"WVT_DLGSETICON", WVT_DLGSETICON, "(dialog|window, int|text) -> icon|nil"},
    {"WIN_SETTIMER", WIN_SETTIMER, "(dialog|window, timer, count) -> logical"},
    {"WIN_SETMENU", WIN_SETMENU, "(dialog|window, menu) -> nil"},
};

}  // namespace

void draw_DropDialogIcon(HWND window) {
  if (HANDLE icon = RemovePropA(window, kFileIconProperty)) DestroyIcon(static_cast<HICON>(icon));
}

void draw_RegisterDialogDecor() { rt::registerModule(DRAW_UTILS_MODULE, kFunctions); }
