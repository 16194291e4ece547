// The mouse pointer, the left button, the switches of the console window record
// that the drawing library reads and sets, and the window search by title.
#include <windows.h>

#include "draw/base/context.h"
#include "draw/window/menu_rules.h"
#include "draw/window/menus.h"
#include "runtime/core/args.h"

namespace {

// A logical field: returned as it was; replaced when argument 1 is a logical.
rt::Value logicalSwitch(const rt::Args& args, bool WvtWindow::*field) {
  WvtWindow* w = draw_Window();
  if (!w) return rt::Value::logical(false);
  const bool before = w->*field;
  if (args[1].isLogical()) w->*field = args[1].asLogical();
  return rt::Value::logical(before);
}

// A number field: returned as it was; replaced when argument 1 is a number.
rt::Value numberSwitch(const rt::Args& args, int32_t WvtWindow::*field) {
  WvtWindow* w = draw_Window();
  if (!w) return rt::Value::integer(0);
  const int32_t before = w->*field;
  if (args[1].isNumber()) w->*field = draw_ArgInt(args, 1);
  return rt::Value::integer(before);
}

}  // namespace

rt::Value draw_MouseShape(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w) return rt::Value();
  const int32_t id = draw::pointerShapeId(draw_ArgInt(args, 1));
  HCURSOR pointer = LoadCursorA(nullptr, MAKEINTRESOURCEA(id));
  // The pointer of the window class: every console window shows it.
  SetClassLongPtrA(w->windowHandle, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(pointer));
  return rt::Value();
}

rt::Value draw_MouseMoveSwitch(rt::Args& args) {
  return logicalSwitch(args, &WvtWindow::mouseMoveEvents);
}

rt::Value draw_LeftButtonDown(rt::Args&) {
  return rt::Value::logical((GetKeyState(VK_LBUTTON) & 0x8000) != 0);
}

rt::Value draw_GuiModeSwitch(rt::Args& args) { return logicalSwitch(args, &WvtWindow::guiMode); }

rt::Value draw_ShortcutsSwitch(rt::Args& args) {
  return logicalSwitch(args, &WvtWindow::shortcuts);
}

rt::Value draw_LastMenuCommandSwitch(rt::Args& args) {
  return numberSwitch(args, &WvtWindow::lastMenuCommand);
}

rt::Value draw_MenuKeySwitch(rt::Args& args) { return numberSwitch(args, &WvtWindow::menuKey); }

rt::Value draw_LastMenuCommand(rt::Args&) {
  const WvtWindow* w = draw_Window();
  return rt::Value::integer(w ? w->lastMenuCommand : 0);
}

rt::Value draw_SwapStoredNumber(rt::Args& args) {
  WvtWindow* w = draw_Window();
  if (!w) return rt::Value();
  const int32_t before = w->storedNumber;
  w->storedNumber = draw_ArgInt(args, 1);
  return before != 0 ? rt::Value::integer(before) : rt::Value();
}

rt::Value draw_WindowByTitle(rt::Args& args) {
  HWND window = FindWindowA(nullptr, draw_ArgText(args, 1).c_str());
  return window ? draw_HandleValue(window) : rt::Value::integer(-1);
}
