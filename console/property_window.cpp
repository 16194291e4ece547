// Property rows about the Windows window itself: title, icon, system-menu items,
// frame style, position, creation parameters and the windows of other terminals.
#include <windows.h>

#include <string>

#include "console/console_internal.h"
#include "console/info_values.h"
#include "console/property_codes.h"
#include "console/property_rows.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/terminal.h"

namespace {

using rt::Value;

// Hands the window the record's icon as its small and its big icon. A notifying send
// does not wait when the window belongs to another thread.
void giveIconToWindow(WvtWindow* w) {
  LPARAM icon = reinterpret_cast<LPARAM>(w->icon);
  // The same handle serves as both the small and the big icon.
  SendNotifyMessageA(w->windowHandle, WM_SETICON, ICON_SMALL, icon);
  SendNotifyMessageA(w->windowHandle, WM_SETICON, ICON_BIG, icon);
}

// Replaces the record's icon; `owned` says whether the record destroys it later.
void replaceIcon(WvtInfoCall& call, HICON icon, bool owned) {
  WvtWindow* w = call.record;
  // Only an icon the record owns is a candidate for destruction, so a module's resource icon is
  // never destroyed.
  HICON old = w->iconOwned ? w->icon : nullptr;
  w->iconOwned = owned;
  w->icon = icon;
  // The window is handed the new icon before the old one is destroyed.
  if (call.hasWindow()) giveIconToWindow(w);
  // Reloading the same handle does not destroy the icon that was just installed.
  if (old && old != icon) DestroyIcon(old);
}

// Reads a text that the system takes as a zero-terminated string.
std::string cString(const Value& v) {
  const std::string& s = v.asText();
  // Building from c_str cuts the text at its first zero byte: "ab", a zero byte, then "c" becomes
  // "ab".
  return std::string(s.c_str());
}

void enableWindowOf(WvtInfoCall& call, int code) {
  rt::Terminal* other = rt::terminalFromValue(call.newValue());
  // When no terminal is given or it cannot be locked, nothing happens and no answer is made.
  if (!other || !rt::lockTerminal(other)) return;
  // Another driver's terminal object keeps no console window record in this slot.
  WvtWindow* w = wvt_WindowOf(other);
  if (w && w->windowHandle) {
    switch (code) {
      case WVTPROP_ENABLE_WINDOW:
        EnableWindow(w->windowHandle, TRUE);
        break;
      case WVTPROP_DISABLE_WINDOW:
        EnableWindow(w->windowHandle, FALSE);
        break;
      // Any other code gives the window the keyboard focus.
      default:
        SetFocus(w->windowHandle);
        break;
    }
  }
  // Reached on every path after a successful lock, so the terminal is always unlocked.
  rt::unlockTerminal(other);
}

}  // namespace

void wvt_InfoTitle(WvtInfoCall& call) {
  // Without a window, the row gives no answer at all.
  if (!call.hasWindow()) return;
  std::string title;
  // If the title cannot be read, an empty text is answered.
  if (!wvt_ReadTitle(call.window(), &title)) title.clear();
  call.answer(Value::text(title));
  if (call.newValue().isText()) wvt_PutTitle(call.window(), cString(call.newValue()).c_str());
}

void wvt_InfoIconFile(WvtInfoCall& call) {
  if (call.newValue().isText()) {
    std::string file = cString(call.newValue());
    HANDLE icon = LoadImageA(nullptr, file.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE);
    replaceIcon(call, static_cast<HICON>(icon), true);
  }
  // Unlike most rows, the answer is the icon after the change.
  call.answer(wvt_HandleValue(call.record->icon));
}

void wvt_InfoIconResource(WvtInfoCall& call) {
  const Value& name = call.newValue();
  if (name.isText() || name.isNumber()) {
    HICON icon;
    if (name.isText()) {
      icon = LoadIconA(call.record->instance, cString(name).c_str());
    } else {
      // The number is cut to 16 bits and used as a resource ordinal.
      WORD number = static_cast<WORD>(wvt_InfoNumber(name) & 0xFFFF);
      icon = LoadIconA(call.record->instance, MAKEINTRESOURCEA(number));
    }
    // A resource icon is shared by the module; the record never destroys it.
    replaceIcon(call, icon, false);
  }
  call.answer(wvt_HandleValue(call.record->icon));
}

void wvt_InfoMarkMenu(WvtInfoCall& call) {
  WvtWindow* w = call.record;
  if (call.newValue().isText()) {
    // On the text path the answer is the previous menu text.
    call.answer(Value::text(w->markMenuText));
    std::string text = cString(call.newValue());
    // An empty text keeps both the item and its state as they were.
    if (text.empty()) return;
    HMENU menu = nullptr;
    if (call.hasWindow()) {
      menu = GetSystemMenu(call.window(), FALSE);
      // When a window has no system menu, the record is left unchanged.
      if (!menu) return;
    }
    // Without a window, only the record changes.
    w->markMenuText = text;
    w->markMenuEnabled = true;
    if (menu) {
      // Renaming the item also enables it, to match the stored state.
      ModifyMenuA(menu, WVT_MENU_MARK_COPY, MF_BYCOMMAND | MF_STRING | MF_ENABLED,
                  WVT_MENU_MARK_COPY, w->markMenuText.c_str());
    }
    return;
  }
  // A value that is not text reads and sets whether the item is enabled.
  call.answer(Value::logical(w->markMenuEnabled));
  if (!call.hasNew()) return;
  int enabled = wvt_InfoFlag(call.newValue()) ? 1 : 0;
  // An unchanged state skips the menu call.
  if (enabled == w->markMenuEnabled) return;
  if (call.hasWindow()) {
    HMENU menu = GetSystemMenu(call.window(), FALSE);
    if (!menu) return;
    EnableMenuItem(menu, WVT_MENU_MARK_COPY, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
  }
  // Stored only after the menu has been updated, so a missing system menu leaves the record
  // unchanged.
  w->markMenuEnabled = enabled;
}

void wvt_InfoResizable(WvtInfoCall& call) {
  WvtWindow* w = call.record;
  call.answer(Value::logical(w->resizable));
  if (!call.hasNew()) return;
  int resizable = wvt_InfoFlag(call.newValue()) ? 1 : 0;
  if (resizable == w->resizable) return;
  w->resizable = resizable;
  if (!call.hasWindow()) return;
  // Without resizing, the frame has no sizing border and no maximise box.
  LONG style = resizable ? WS_OVERLAPPEDWINDOW : (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
  SetWindowLongA(call.window(), GWL_STYLE, style);
  // The position, size and Z order stay the same; the call applies the new style to the existing
  // window.
  wvt_PlaceWindow(call.window(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_DEFERERASE);
  wvt_ReshowWindow(call.window());
}

void wvt_InfoClosable(WvtInfoCall& call) {
  WvtWindow* w = call.record;
  call.answer(Value::logical(w->closable));
  if (!call.hasNew()) return;
  int closable = wvt_InfoFlag(call.newValue()) ? 1 : 0;
  if (closable == w->closable) return;
  if (call.hasWindow()) {
    HMENU menu = GetSystemMenu(call.window(), FALSE);
    if (!menu) return;
    // Greying the Close item in the system menu is how this row marks the window as not closable.
    EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | (closable ? MF_ENABLED : MF_GRAYED));
  }
  w->closable = closable;
}

bool wvt_MoveWindowTo(HWND window, int x, int y) {
  RECT rect{};
  GetWindowRect(window, &rect);
  // The width and height are those of the current window rectangle.
  return wvt_PlaceWindow(window, nullptr, x, y, rect.right - rect.left, rect.bottom - rect.top, 0);
}

// A move creates no result; BS_GTINFO yields whether the system moved the window.
void wvt_InfoMovePixels(WvtInfoCall& call) {
  // A missing window or a non-number coordinate leaves the function value unset.
  if (!call.hasWindow() || !call.newValue().isNumber() || !call.newValue2().isNumber()) return;
  int x = wvt_InfoNumber(call.newValue());
  int y = wvt_InfoNumber(call.newValue2());
  call.setFunctionValue(wvt_MoveWindowTo(call.window(), x, y));
}

void wvt_InfoMoveCells(WvtInfoCall& call) {
  if (!call.hasWindow() || !call.newValue().isNumber() || !call.newValue2().isNumber()) return;
  // The first value is the row and the second the column: row 10, column 5 with 8-by-16 cells
  // gives screen pixels x 40, y 160.
  int y = wvt_InfoNumber(call.newValue()) * call.record->cellHeight;
  int x = wvt_InfoNumber(call.newValue2()) * call.record->cellWidth;
  call.setFunctionValue(wvt_MoveWindowTo(call.window(), x, y));
}

void wvt_InfoCreateParams(WvtInfoCall& call) {
  const Value& params = call.newValue();
  // Takes effect only before the window exists, and only for an array of exactly 9 elements.
  if (call.hasWindow() || wvt_InfoLength(params) != 9) return;
  WvtCreateParams* p = call.record->createParams.get();
  if (!p) return;
  // Elements 1 to 6 fill these fields in this order; any element that is not a number keeps its
  // field's value.
  int32_t* numbers[] = {&p->exStyle, &p->style, &p->x, &p->y, &p->width, &p->height};
  for (size_t k = 0; k < 6; ++k) {
    const Value& v = wvt_InfoElement(params, k + 1);
    if (v.isNumber()) *numbers[k] = wvt_InfoNumber(v);
  }
  // Elements 7, 8 and 9 are the parent terminal, visibility and whether sizes are counted in rows
  // and columns; each is read only when it has the right type.
  if (wvt_InfoElement(params, 7).isPointer()) p->parentTerminal = wvt_InfoElement(params, 7);
  if (wvt_InfoElement(params, 8).isLogical()) p->visible = wvt_InfoElement(params, 8).asLogical();
  if (wvt_InfoElement(params, 9).isLogical()) {
    p->rowColUnits = wvt_InfoElement(params, 9).asLogical();
  }
  p->configured = true;
  // Giving creation parameters also turns off centring for the record.
  call.record->centreWindow = false;
}

void wvt_InfoEnableWindow(WvtInfoCall& call) { enableWindowOf(call, WVTPROP_ENABLE_WINDOW); }
void wvt_InfoDisableWindow(WvtInfoCall& call) { enableWindowOf(call, WVTPROP_DISABLE_WINDOW); }
void wvt_InfoFocusWindow(WvtInfoCall& call) { enableWindowOf(call, WVTPROP_FOCUS_WINDOW); }
