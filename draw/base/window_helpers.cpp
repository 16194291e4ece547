// Window placement and state: focus, repaint, moves, parents, window values, handle
// tests, rectangles, and point conversions between client and screen pixels.
#include <windows.h>

#include "draw/base/context.h"
#include "draw/base/geometry.h"
#include "draw/base/helpers.h"
#include "runtime/core/args.h"

namespace {

HWND windowArg(const rt::Args& args) { return draw_HandleArg<HWND>(args, 1); }

// Converts the point array in argument 2 in place; false without a platform call
// when it is not an array of exactly two elements, and false (array unchanged)
// when the conversion fails.
template <typename Convert>
rt::Value convertPoint(const rt::Args& args, Convert convert) {
  POINT point;
  if (!draw_PointFromArray(args[2], &point)) return rt::Value::logical(false);
  if (!convert(windowArg(args), &point)) return rt::Value::logical(false);
  draw_StorePoint(point, args[2]);
  return rt::Value::logical(true);
}

}  // namespace

rt::Value draw_FocusWindow(rt::Args& args) {
  SetFocus(windowArg(args));
  return rt::Value();
}

rt::Value draw_InvalidateWindow(rt::Args& args) {
  // A null handle would invalidate every window on the desktop.
  if (HWND window = windowArg(args)) InvalidateRect(window, nullptr, TRUE);
  return rt::Value();
}

rt::Value draw_MoveWindowTo(rt::Args& args) {
  MoveWindow(windowArg(args), draw_ArgInt(args, 2), draw_ArgInt(args, 3), draw_ArgInt(args, 4),
             draw_ArgInt(args, 5), draw_ArgFlag(args, 6) ? TRUE : FALSE);
  return rt::Value();
}

rt::Value draw_SetParentWindow(rt::Args& args) {
  return draw_HandleValue(SetParent(windowArg(args), draw_HandleArg<HWND>(args, 2)));
}

rt::Value draw_SetWindowLongValue(rt::Args& args) {
  const LONG_PTR previous = SetWindowLongPtrA(windowArg(args), draw_ArgInt(args, 2),
                                              static_cast<LONG_PTR>(draw_ArgInt(args, 3)));
  return rt::Value::integer(static_cast<int64_t>(previous));
}

rt::Value draw_IsWindowHandle(rt::Args& args) {
  return rt::Value::logical(IsWindow(windowArg(args)) != FALSE);
}

rt::Value draw_IsWindowValid(rt::Args& args) { return draw_IsWindowHandle(args); }

rt::Value draw_GetClientRectArray(rt::Args& args) {
  RECT rect{0, 0, 0, 0};
  GetClientRect(windowArg(args), &rect);
  return draw_ArrayFromRect(rect);
}

rt::Value draw_GetWindowRectArray(rt::Args& args) {
  RECT rect{0, 0, 0, 0};
  GetWindowRect(windowArg(args), &rect);
  return draw_ArrayFromRect(rect);
}

rt::Value draw_ClientToScreenPoint(rt::Args& args) { return convertPoint(args, ClientToScreen); }

rt::Value draw_ScreenToClientPoint(rt::Args& args) { return convertPoint(args, ScreenToClient); }
