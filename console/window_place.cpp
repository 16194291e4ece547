// Moves, sizes and shows of the console window. None of them moves the activation:
// script code may move, refit or re-show the console from a dialog's callback, and a
// dialog over the console (a modeless one, or a modal one whose disabled owner the
// console is) must keep the keyboard, or nobody could close it. A window that is the
// active one stays active; one that is not is moved and shown without activation.
#include <windows.h>

#include "console/console_internal.h"

namespace {

// The form of a show command that does not activate the window.
int quietCommand(int command) {
  switch (command) {
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      return SW_SHOWNOACTIVATE;
    case SW_SHOW:
      return SW_SHOWNA;
    case SW_SHOWMINIMIZED:
      return SW_SHOWMINNOACTIVE;
    default:
      return command;
  }
}

void show(HWND window, int command, bool wasActive, HWND previous) {
  if (wasActive) {
    ShowWindow(window, command);
    return;
  }
  const int quiet = quietCommand(command);
  ShowWindow(window, quiet);
  // The maximised state has no form without activation: the activation goes back.
  if (quiet == SW_SHOWMAXIMIZED && previous && previous != window && IsWindow(previous)) {
    SetActiveWindow(previous);
  }
}

}  // namespace

bool wvt_PlaceWindow(HWND window, HWND band, int x, int y, int width, int height, UINT flags) {
  flags |= SWP_NOACTIVATE;
  if (!band) flags |= SWP_NOZORDER;
  return SetWindowPos(window, band, x, y, width, height, flags) != FALSE;
}

void wvt_ShowWindow(HWND window, int command) {
  const HWND active = GetActiveWindow();
  show(window, command, active == window, active);
}

void wvt_ReshowWindow(HWND window) {
  const HWND active = GetActiveWindow();
  ShowWindow(window, SW_HIDE);
  show(window, SW_SHOWNORMAL, active == window, active);
}
