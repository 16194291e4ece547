/*
 * Wraps the platform's menu calls for scripts: menu handles, flags and item numbers taken from the
 * arguments go to CreateMenu, AppendMenuA, DeleteMenu, EnableMenuItem and TrackPopupMenu, and
 * their results come back as numbers or logicals. Attaching a menu bar to the console window
 * changes the size of its frame. For that reason draw_AttachMenu measures the window after SetMenu
 * and lets draw::menuRefit work out the new size and place. Popups open at the current mouse
 * position.
 */
#include "draw/window/menus.h"

#include <windows.h>

#include <string>

#include "draw/base/context.h"
#include "draw/window/menu_rules.h"
#include "runtime/core/args.h"

namespace {

// Popup flags of the console window's popup: centred on the point, return the
// chosen command.
constexpr UINT kPopupFlags = TPM_CENTERALIGN | TPM_RETURNCMD;

HMENU menuArg(const rt::Args& args, int i) { return draw_HandleArg<HMENU>(args, i); }
UINT uintArg(const rt::Args& args, int i) { return static_cast<UINT>(draw_ArgInt(args, i)); }

// With TPM_RETURNCMD set, TrackPopupMenu returns the chosen command id, or 0 when the popup is
// dismissed.
int popupAtMouse(HMENU menu, UINT flags, HWND owner) {
  POINT at{};
  GetCursorPos(&at);
  return TrackPopupMenu(menu, flags, at.x, at.y, 0, owner, nullptr);
}

}  // namespace

rt::Value draw_NewMenu(rt::Args&) { return draw_HandleValue(CreateMenu()); }
rt::Value draw_NewPopupMenu(rt::Args&) { return draw_HandleValue(CreatePopupMenu()); }

rt::Value draw_MenuAppend(rt::Args& args) {
  const UINT flags = uintArg(args, 2);
  // An id, or a submenu's handle: widened like a handle.
  const auto idOrSubmenu =
      static_cast<UINT_PTR>(static_cast<intptr_t>(static_cast<int32_t>(draw_ArgHandle(args, 3))));
  // A text item goes through menuItemText, so "~Open" becomes "&Open". The local copy lives until
  // AppendMenuA returns.
  const rt::Value& item = args[4];
  std::string text;
  LPCSTR data = nullptr;
  if (item.isText()) {
    text = draw::menuItemText(item.asText());
    data = text.c_str();
  } else if (flags & (MF_BITMAP | MF_OWNERDRAW)) {
    // A bitmap handle or owner-draw data travels as the number itself. For a text
    // item a number would be read as the address of a text: none is passed instead.
    data = draw_HandleArg<LPCSTR>(args, 4);
  }
  return rt::Value::logical(AppendMenuA(menuArg(args, 1), flags, idOrSubmenu, data) != 0);
}

rt::Value draw_MenuDelete(rt::Args& args) {
  return rt::Value::logical(DeleteMenu(menuArg(args, 1), uintArg(args, 2), uintArg(args, 3)) != 0);
}

rt::Value draw_MenuDestroy(rt::Args& args) {
  return rt::Value::logical(DestroyMenu(menuArg(args, 1)) != 0);
}

rt::Value draw_MenuEnableItem(rt::Args& args) {
  return rt::Value::integer(EnableMenuItem(menuArg(args, 1), uintArg(args, 2), uintArg(args, 3)));
}

rt::Value draw_AttachMenu(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w) return rt::Value();
  HWND window = w->windowHandle;
  // A menu handle of 0 detaches the bar; the window is re-fitted in either case.
  SetMenu(window, menuArg(args, 1));
  // Read after attaching: the menu bar then counts as frame.
  RECT outer{}, client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  draw::RefitInput in;
  in.rows = w->rows;
  in.cols = w->cols;
  in.cellWidth = w->cellWidth;
  in.cellHeight = w->cellHeight;
  // The frame is the window size less the client size, now including the menu bar. For example, a
  // 660x480 window with a 640x420 client gives a 20x60 frame.
  in.frameWidth = (outer.right - outer.left) - (client.right - client.left);
  in.frameHeight = (outer.bottom - outer.top) - (client.bottom - client.top);
  in.left = outer.left;
  in.top = outer.top;
  in.centre = w->centreWindow;
  RECT work{};
  // If the work area cannot be read, the window stays where it is, even with centreWindow set.
  in.haveWorkArea = SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0) != 0;
  in.workLeft = work.left;
  in.workTop = work.top;
  in.workWidth = work.right - work.left;
  in.workHeight = work.bottom - work.top;
  const draw::WindowPlace place = draw::menuRefit(in);
  // SWP_NOZORDER keeps the stacking order while the position and the size are both applied.
  SetWindowPos(window, nullptr, place.left, place.top, place.width, place.height, SWP_NOZORDER);
  return rt::Value();
}

rt::Value draw_RedrawMenuBar(rt::Args&) {
  if (const WvtWindow* w = draw_Window()) DrawMenuBar(w->windowHandle);
  return rt::Value();
}

rt::Value draw_ConsoleMenu(rt::Args&) {
  const WvtWindow* w = draw_Window();
  // Gives a null handle when there is no window or no menu bar.
  return draw_HandleValue(w ? GetMenu(w->windowHandle) : nullptr);
}

rt::Value draw_PopupAtMouse(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w) return rt::Value::integer(0);
  return rt::Value::integer(popupAtMouse(menuArg(args, 1), kPopupFlags, w->windowHandle));
}

rt::Value draw_PopupAtMouseFor(rt::Args& args) {
  const UINT flags = args.given(2) ? uintArg(args, 2) : kPopupFlags;
  // If no owner is given, the active window owns the popup; the flags default to centred,
  // returning the command.
  HWND owner = args.given(3) ? draw_HandleArg<HWND>(args, 3) : GetActiveWindow();
  return rt::Value::integer(popupAtMouse(menuArg(args, 1), flags, owner));
}
