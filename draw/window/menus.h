// Menu bars and popup menus, the mouse pointer, a few switches of the console
// window record and a search for a window by its title. None carries a script
// name. Menu handles, flags and item ids go to the platform unchanged.
#pragma once

#include "runtime/core/args.h"
#include "runtime/core/value.h"

// Menus (menus.cpp):
//   draw_NewMenu()                             -> the handle of an empty menu bar
//   draw_NewPopupMenu()                        -> the handle of an empty popup menu
//   draw_MenuAppend(menu, flags, id or submenu, item)   -> .T. when appended
//       a text item of 1 to 255 characters has every "~" turned into "&"
//   draw_MenuDelete(menu, item, flags)         -> .T. when deleted
//   draw_MenuDestroy(menu)                     -> .T. when destroyed
//   draw_MenuEnableItem(menu, item, flags)     -> the previous state, -1 for no item
//   draw_AttachMenu(menu)                      -> NIL; re-fits the window to the grid
//   draw_RedrawMenuBar()                       -> NIL
//   draw_ConsoleMenu()                         -> the console window's menu bar, 0 for none
//   draw_PopupAtMouse(menu)                    -> the command chosen, 0 when dismissed
//   draw_PopupAtMouseFor(menu, [flags], [owner])   -> the platform's result
rt::Value draw_NewMenu(rt::Args& args);
rt::Value draw_NewPopupMenu(rt::Args& args);
rt::Value draw_MenuAppend(rt::Args& args);
rt::Value draw_MenuDelete(rt::Args& args);
rt::Value draw_MenuDestroy(rt::Args& args);
rt::Value draw_MenuEnableItem(rt::Args& args);
rt::Value draw_AttachMenu(rt::Args& args);
rt::Value draw_RedrawMenuBar(rt::Args& args);
rt::Value draw_ConsoleMenu(rt::Args& args);
rt::Value draw_PopupAtMouse(rt::Args& args);
rt::Value draw_PopupAtMouseFor(rt::Args& args);

// Pointer, mouse and record switches (window_switches.cpp); each switch returns the
// field's value from before the call and changes it only when argument 1 passes the
// test named:
//   draw_MouseShape(shape)              -> NIL; 1..16 a system pointer, others the arrow
//   draw_MouseMoveSwitch([on])          mouseMoveEvents, a logical
//   draw_LeftButtonDown()               -> .T. while the left button is held
//   draw_GuiModeSwitch([on])            guiMode, a logical
//   draw_ShortcutsSwitch([on])          shortcuts, a logical
//   draw_LastMenuCommandSwitch([id])    lastMenuCommand, a number
//   draw_MenuKeySwitch([key])           menuKey, a number
//   draw_LastMenuCommand()              -> lastMenuCommand
//   draw_SwapStoredNumber([n])          storedNumber, always replaced (0 when missing);
//                                       -> the previous value, NIL when it was 0
//   draw_WindowByTitle(title)           -> a top-level window with that title, -1 for none
// Without a console window record the switches change nothing and return .F., 0 or NIL.
rt::Value draw_MouseShape(rt::Args& args);
rt::Value draw_MouseMoveSwitch(rt::Args& args);
rt::Value draw_LeftButtonDown(rt::Args& args);
rt::Value draw_GuiModeSwitch(rt::Args& args);
rt::Value draw_ShortcutsSwitch(rt::Args& args);
rt::Value draw_LastMenuCommandSwitch(rt::Args& args);
rt::Value draw_MenuKeySwitch(rt::Args& args);
rt::Value draw_LastMenuCommand(rt::Args& args);
rt::Value draw_SwapStoredNumber(rt::Args& args);
rt::Value draw_WindowByTitle(rt::Args& args);
