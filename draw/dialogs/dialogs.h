// The library's dialogs on the console window: the two dialog procedures, and the
// pieces that the dialog functions and the small functions beside them share.
#pragma once

#include <windows.h>

#include <cstdint>

#include "draw/base/arguments.h"
#include "runtime/core/args.h"

// Script module of the library's native utility functions, the dialog functions
// among them.
inline constexpr char DRAW_UTILS_MODULE[] = "draw_utils";

// Source kinds of WVT_CREATEDIALOGDYNAMIC and WVT_CREATEDIALOGMODAL.
inline constexpr int32_t DRAW_SOURCE_RESOURCE_NAME = 0;
inline constexpr int32_t DRAW_SOURCE_RESOURCE_NUMBER = 1;  // the low 16 bits of a number
inline constexpr int32_t DRAW_SOURCE_TEMPLATE = 2;         // a compiled template as text

// The dialog procedure of every modeless dialog of the library: the callback, then
// the closing rules (WM_CLOSE and IDCANCEL destroy the dialog and answer 0, IDOK
// destroys it and answers 1, WM_NCDESTROY frees its slot; a WM_PAINT that the callback
// claims leaves the dialog validated).
INT_PTR CALLBACK draw_ModelessDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The dialog procedure of every modal dialog: WM_INITDIALOG with a slot number 1 to
// 50 registers the dialog in that slot; then the callback and the closing rules (IDOK
// ends the dialog with 1, IDCANCEL and WM_CLOSE with 2, WM_NCDESTROY frees the slot,
// a claimed WM_PAINT validates as for a modeless dialog).
INT_PTR CALLBACK draw_ModalDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// A window handle passed as a number: the low 32 bits, sign-extended as the platform
// widens 32-bit handles in the 64-bit build.
inline HWND draw_ArgWindow(const rt::Args& args, int i) {
  return reinterpret_cast<HWND>(
      static_cast<intptr_t>(static_cast<int32_t>(draw_ArgHandle(args, i))));
}

// True when the handle names a window of the calling thread: the one check of every
// script function that takes a window handle. The program's own windows are those of
// its one GUI thread (the console and the dialogs it opens), so a handle that a code
// block names is acted on only when it is one of them: a window of another process is
// not the program's to change, to disable as a dialog's owner, or to wait for (its
// thread may not answer), and a timer without a window would be a new thread timer at
// each call that nothing can stop.
inline bool draw_IsThreadWindow(HWND window) {
  return window && IsWindow(window) &&
         GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

// Destroys the icon that WVT_DLGSETICON loaded from a file for the window, when
// there is one; the dialog procedures call it as their dialog goes away.
void draw_DropDialogIcon(HWND window);
