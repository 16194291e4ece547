// Thin native functions over the platform's window, dialog-control and graphics calls,
// in the script calling convention: arguments by position, one script value back.
//
// Registered by name (draw_utils module): WIN_LOWORD, WIN_HIWORD and
// WIN_GETDIALOGBASEUNITS. The draw_ functions carry no script name; they are the
// library's toolbox for dialog controls, device contexts and window placement.
//
// Handles travel as numbers (the low 32 bits of the argument; results are signed
// 32-bit numbers, 0 for none); ids, indexes, messages and flags are 32-bit integers;
// a rectangle array is {left, top, right, bottom} and a point array {x, y}.
#pragma once

#include "runtime/core/args.h"
#include "runtime/core/value.h"

// Words and dialog units (dialog_units.cpp).
rt::Value WIN_LOWORD(rt::Args& args);
rt::Value WIN_HIWORD(rt::Args& args);
rt::Value WIN_GETDIALOGBASEUNITS(rt::Args& args);

// Dialog controls and messages (dialog_items.cpp); most begin with dialog, id.
rt::Value draw_ListBoxAddString(rt::Args& args);     // dialog, id, text -> NIL
rt::Value draw_ListBoxGetCount(rt::Args& args);      // dialog, id -> count
rt::Value draw_ListBoxDeleteString(rt::Args& args);  // dialog, id, index -> NIL
rt::Value draw_ListBoxSetCurSel(rt::Args& args);     // dialog, id, index -> NIL
rt::Value draw_ComboBoxAddString(rt::Args& args);    // dialog, id, text -> NIL
rt::Value draw_ComboBoxSetCurSel(rt::Args& args);    // dialog, id, index -> NIL
// window, message, [wParam], [lParam]; a text lParam goes as a copy, written back
// (up to its first zero byte) when passed by reference. Only messages known to read a
// text there, or to write a text of a size the window tells, are given one; any other
// message with a text lParam is not sent and answers 0.
rt::Value draw_SendWindowMessage(rt::Args& args);
// dialog, id, message, [wParam], [lParam]; a text lParam goes as a copy, written back
// (its first n bytes, n its length before) when passed by reference; the same
// messages as above take a text.
rt::Value draw_SendControlMessage(rt::Args& args);
rt::Value draw_SetControlText(rt::Args& args);    // dialog, id, text -> NIL
rt::Value draw_GetControlText(rt::Args& args);    // dialog, id -> text
rt::Value draw_CheckButton(rt::Args& args);       // dialog, id, state (0/1/2 or logical) -> .T.
rt::Value draw_IsButtonChecked(rt::Args& args);   // dialog, id -> 0, 1 or 2
rt::Value draw_CheckRadioGroup(rt::Args& args);   // dialog, first, last, checked -> .T.
rt::Value draw_GetControlHandle(rt::Args& args);  // dialog, id -> handle
rt::Value draw_ShowMessageBox(rt::Args& args);    // owner, text, caption, [flags] -> button id

// Windows (window_helpers.cpp).
rt::Value draw_FocusWindow(rt::Args& args);          // window -> NIL
rt::Value draw_InvalidateWindow(rt::Args& args);     // window -> NIL
rt::Value draw_MoveWindowTo(rt::Args& args);         // window, x, y, width, height, repaint
rt::Value draw_SetParentWindow(rt::Args& args);      // window, parent -> previous parent
rt::Value draw_SetWindowLongValue(rt::Args& args);   // window, index, value -> previous
rt::Value draw_IsWindowHandle(rt::Args& args);       // window -> logical
rt::Value draw_IsWindowValid(rt::Args& args);        // window -> logical
rt::Value draw_GetClientRectArray(rt::Args& args);   // window -> {l, t, r, b}
rt::Value draw_GetWindowRectArray(rt::Args& args);   // window -> {l, t, r, b}
rt::Value draw_ClientToScreenPoint(rt::Args& args);  // window, {x, y} in place -> logical
rt::Value draw_ScreenToClientPoint(rt::Args& args);  // window, {x, y} in place -> logical

// Device contexts and drawing objects (gdi_helpers.cpp).
rt::Value draw_GetWindowDc(rt::Args& args);        // window -> DC
rt::Value draw_ReleaseWindowDc(rt::Args& args);    // window, DC -> logical
rt::Value draw_SetDcTextColor(rt::Args& args);     // DC, colour -> previous
rt::Value draw_SetDcBackColor(rt::Args& args);     // DC, colour -> previous
rt::Value draw_SetDcBackMode(rt::Args& args);      // DC, mode -> previous
rt::Value draw_GetStockGdiObject(rt::Args& args);  // index -> handle
rt::Value draw_SelectGdiObject(rt::Args& args);    // DC, object -> replaced object
rt::Value draw_DeleteGdiObject(rt::Args& args);    // object -> logical; .F.: the record's own
rt::Value draw_CreateLogBrush(rt::Args& args);     // style, [colour], [hatch] -> handle
rt::Value draw_DrawRectangle(rt::Args& args);      // DC, left, top, right, bottom -> NIL
rt::Value draw_DrawTextInRect(rt::Args& args);     // DC, text, rect, flags -> logical
rt::Value draw_LoadIconHandle(rt::Args& args);     // resource number or file name -> handle
rt::Value draw_LoadBitmapHandle(rt::Args& args);   // source, kind -> handle
rt::Value draw_MulDivide(rt::Args& args);          // a, b, c -> a x b / c rounded, -1 on failure
rt::Value draw_GetUserFont(rt::Args& args);        // slot -> font handle, 0 outside 1 to 50
