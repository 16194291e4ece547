// The dialog and window helper functions on real windows and controls: the word
// and dialog-unit functions, list and combo boxes, control texts, messages with text
// parameters, buttons, window placement, point conversions, device contexts and
// drawing objects, icons and bitmaps, and the user fonts of the console window.
#include "draw/base/helpers.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "draw/base/context.h"
#include "runtime/core/args.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/terminal.h"
#include "tests/console/script_window_fixture.h"
#include "tests/draw/arg_list.h"

namespace wvt_test {
namespace {

using draw_test::ArgList;
using draw_test::invoke;

// The ids from kRadio1 to kRadio3 are consecutive, which the radio-group test depends on. add
// places each control 20 x (id - kList) pixels down.
constexpr int kList = 10, kCombo = 11, kStatic = 12, kCheck = 13, kRadio1 = 14, kRadio3 = 16,
              kEdit = 17, kMultiList = 18;

rt::Value handleNumber(const void* handle) { return draw_HandleValue(handle); }

// Takes the script number's low 32 bits and sign-extends them into a handle, so a handle converted
// to a number and back compares equal.
HGDIOBJ objectOf(const rt::Value& v) {
  return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(static_cast<int32_t>(v.asInteger())));
}

// A top-level window with the controls that the dialog-item helpers address by id.
class ControlsWindow {
 public:
  // A visible top-level STATIC window is the parent. Each child gets its id through the menu
  // parameter, so GetDlgItem finds it by that id.
  ControlsWindow() {
    window_ = CreateWindowExA(0, "STATIC", "draw helpers", WS_OVERLAPPED | WS_VISIBLE, 40, 40, 400,
                              300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    add("LISTBOX", "", LBS_NOTIFY | WS_VSCROLL, kList);
    add("COMBOBOX", "", CBS_DROPDOWNLIST, kCombo);
    add("STATIC", "", SS_LEFT, kStatic);
    add("BUTTON", "check", BS_AUTO3STATE, kCheck);
    for (int id = kRadio1; id <= kRadio3; ++id) add("BUTTON", "radio", BS_AUTORADIOBUTTON, id);
    add("EDIT", "", ES_LEFT | ES_AUTOHSCROLL, kEdit);
    add("LISTBOX", "", LBS_EXTENDEDSEL, kMultiList);
  }
  // DestroyWindow on the parent also destroys all of its child controls.
  ~ControlsWindow() { DestroyWindow(window_); }
  ControlsWindow(const ControlsWindow&) = delete;
  ControlsWindow& operator=(const ControlsWindow&) = delete;
  HWND window() const { return window_; }
  rt::Value handle() const { return handleNumber(window_); }
  HWND item(int id) const { return GetDlgItem(window_, id); }

 private:
  void add(const char* cls, const char* text, DWORD style, int id) {
    CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 20 * (id - kList), 200, 100,
                    window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                    GetModuleHandleA(nullptr), nullptr);
  }
  HWND window_;
};

class DrawHelpersTest : public ScriptWindowTest {};

// The value is cut toward zero and then to 32 bits. 70000.9 becomes 70000 = 0x11170, giving low
// 4464 and high 1. -70000.9 becomes 0xFFFEEE90. 0x123456789 keeps 0x23456789. NaN, 1e30, NIL and
// text all give 0.
TEST_F(DrawHelpersTest, WordsOfNumbers) {
  struct Case {
    rt::Value value;
    int64_t low, high;
  };
  const std::vector<Case> cases = {
      {num(65536), 0, 1},
      {num(65535), 65535, 0},
      {rt::Value::number(70000.9, 1), 4464, 1},
      {num(-1), 65535, 65535},
      {rt::Value(), 0, 0},
      {text("65536"), 0, 0},
      {num(0x123456789LL), 0x6789, 0x2345},
      {num(0x7FFF8000), 0x8000, 0x7FFF},
      {rt::Value::number(std::nan(""), 0), 0, 0},
      {rt::Value::number(1e30, 0), 0, 0},
      {rt::Value::number(-70000.9, 1), 0xEE90, 0xFFFE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.value));
    EXPECT_EQ(show(call("WIN_LOWORD", {c.value})), "N:" + std::to_string(c.low));
    EXPECT_EQ(show(call("WIN_HIWORD", {c.value})), "N:" + std::to_string(c.high));
  }
  // The low word of the dialog base units is their width and the high word is their height, and
  // both must be positive.
  const LONG units = GetDialogBaseUnits();
  EXPECT_EQ(show(call("WIN_GETDIALOGBASEUNITS")), "N:" + std::to_string(units));
  EXPECT_GT(units & 0xFFFF, 0);
  EXPECT_GT(units >> 16, 0);
}

// Three items are added to each box. Deleting index 0 leaves "two" first in the list. A selection
// of -1 clears the list's selection, so LB_GETCURSEL reports LB_ERR.
TEST_F(DrawHelpersTest, ListAndComboBoxes) {
  ControlsWindow controls;
  const rt::Value d = controls.handle();
  for (const char* item : {"one", "two", "three"}) {
    EXPECT_EQ(show(invoke(draw_ListBoxAddString, {d, num(kList), text(item)})), "U");
    EXPECT_EQ(show(invoke(draw_ComboBoxAddString, {d, num(kCombo), text(item)})), "U");
  }
  EXPECT_EQ(show(invoke(draw_ListBoxGetCount, {d, num(kList)})), "N:3");
  EXPECT_EQ(show(invoke(draw_ListBoxDeleteString, {d, num(kList), num(0)})), "U");
  EXPECT_EQ(show(invoke(draw_ListBoxGetCount, {d, num(kList)})), "N:2");
  char first[16] = {};
  SendMessageA(controls.item(kList), LB_GETTEXT, 0, reinterpret_cast<LPARAM>(first));
  EXPECT_STREQ(first, "two");
  invoke(draw_ListBoxSetCurSel, {d, num(kList), num(1)});
  EXPECT_EQ(SendMessageA(controls.item(kList), LB_GETCURSEL, 0, 0), 1);
  invoke(draw_ListBoxSetCurSel, {d, num(kList), num(-1)});
  EXPECT_EQ(SendMessageA(controls.item(kList), LB_GETCURSEL, 0, 0), LB_ERR);
  invoke(draw_ComboBoxSetCurSel, {d, num(kCombo), num(2)});
  EXPECT_EQ(SendMessageA(controls.item(kCombo), CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageA(controls.item(kCombo), CB_GETCOUNT, 0, 0), 3);
}

TEST_F(DrawHelpersTest, ControlTextsUpToAndBeyond65535Characters) {
  ControlsWindow controls;
  const rt::Value d = controls.handle();
  EXPECT_EQ(show(invoke(draw_SetControlText, {d, num(kStatic), text("hello")})), "U");
  EXPECT_EQ(show(invoke(draw_GetControlText, {d, num(kStatic)})), "C:hello");
  // An id with no control gives the empty string.
  EXPECT_EQ(show(invoke(draw_GetControlText, {d, num(999)})), "C:");
  // A 16-bit buffer size would wrap 65535 + 1 to 0 and read nothing.
  for (size_t length : {size_t{65534}, size_t{65535}, size_t{70000}}) {
    SCOPED_TRACE(length);
    std::string long_text(length, 'x');
    // The last character differs from the rest, so losing only the final character would show.
    long_text.back() = 'y';
    invoke(draw_SetControlText, {d, num(kStatic), text(long_text)});
    EXPECT_EQ(invoke(draw_GetControlText, {d, num(kStatic)}).asText(), long_text);
  }
}

TEST_F(DrawHelpersTest, MessagesGetACopyOfTheirTextParameter) {
  ControlsWindow controls;
  const rt::Value d = controls.handle();
  const rt::Value w = handleNumber(controls.item(kStatic));
  // WM_SETTEXT gets NIL as wParam, which is sent as 0, and a pointer to a copy of the text as
  // lParam.
  invoke(draw_SendWindowMessage, {w, num(WM_SETTEXT), rt::Value(), text("set by message")});
  EXPECT_EQ(show(invoke(draw_GetControlText, {d, num(kStatic)})), "C:set by message");

  // By reference: the copy's text up to its first zero byte comes back.
  rt::Value buffer = text(std::string(40, ' '));
  std::vector<rt::CallArg> byRef = {w, num(WM_GETTEXT), num(41), rt::CallArg::byRef(buffer)};
  rt::Args refArgs{std::span<rt::CallArg>(byRef)};
  EXPECT_EQ(show(draw_SendWindowMessage(refArgs)), "N:14");
  EXPECT_EQ(show(buffer), "C:set by message");

  // The copy holds wParam bytes even when the text is shorter.
  rt::Value shortBuffer = text("");
  std::vector<rt::CallArg> shortRef = {w, num(WM_GETTEXT), num(64),
                                       rt::CallArg::byRef(shortBuffer)};
  rt::Args shortArgs{std::span<rt::CallArg>(shortRef)};
  EXPECT_EQ(show(draw_SendWindowMessage(shortArgs)), "N:14");
  EXPECT_EQ(show(shortBuffer), "C:set by message");

  // Not by reference: the runtime's string stays as it was.
  const rt::Value shared = text(std::string(40, '.'));
  const rt::Value alias = shared;
  EXPECT_EQ(show(invoke(draw_SendWindowMessage, {w, num(WM_GETTEXT), num(41), shared})), "N:14");
  EXPECT_EQ(alias.asText(), std::string(40, '.'));

  // A control message gives back as many bytes as the text had, zero bytes included.
  rt::Value six = text("......");
  std::vector<rt::CallArg> control = {d, num(kStatic), num(WM_GETTEXT), num(6),
                                      rt::CallArg::byRef(six)};
  rt::Args controlArgs{std::span<rt::CallArg>(control)};
  EXPECT_EQ(show(draw_SendControlMessage(controlArgs)), "N:5");
  EXPECT_EQ(six.asText(), std::string("set b\0", 6));
  const rt::Value kept = text("......");
  invoke(draw_SendControlMessage, {d, num(kStatic), num(WM_GETTEXT), num(6), kept});
  EXPECT_EQ(kept.asText(), "......");

  // Messages that do not size their buffer by wParam get a copy as large as the
  // window says they write.
  const std::string longText(300, 'L');
  const rt::Value combo = handleNumber(controls.item(kCombo));
  SetWindowTextA(controls.item(kStatic), longText.c_str());
  SendMessageA(controls.item(kList), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(longText.c_str()));
  SendMessageA(controls.item(kCombo), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(longText.c_str()));
  SetWindowTextA(controls.item(kEdit), longText.c_str());
  // EM_GETLINE takes the buffer's size in characters from the buffer's first word.
  const std::string lineSize = {static_cast<char>(300 & 0xFF), static_cast<char>(300 >> 8)};
  const struct {
    rt::Value window;
    UINT message;
    std::string buffer;
  } writers[] = {{w, WM_GETTEXT, ""},
                 {handleNumber(controls.item(kList)), LB_GETTEXT, ""},
                 {combo, CB_GETLBTEXT, ""},
                 {handleNumber(controls.item(kEdit)), EM_GETLINE, lineSize}};
  // Each writer is given an empty buffer, or the 2-byte size for EM_GETLINE. Each still returns
  // 300 and the full text, so the copy is sized by the window's own answer and not by the script
  // buffer.
  for (const auto& writer : writers) {
    SCOPED_TRACE(writer.message);
    rt::Value small = text(writer.buffer);
    // wParam: the item or line index, or for WM_GETTEXT a size far beyond the text limit.
    const rt::Value wParam = num(writer.message == WM_GETTEXT ? -1 : 0);
    std::vector<rt::CallArg> call = {writer.window, num(writer.message), wParam,
                                     rt::CallArg::byRef(small)};
    rt::Args callArgs{std::span<rt::CallArg>(call)};
    EXPECT_EQ(show(draw_SendWindowMessage(callArgs)), "N:300");
    EXPECT_EQ(small.asText(), longText);
  }
  // Empties the list and restores the 14-character text, so the later checks see the same state as
  // before.
  SendMessageA(controls.item(kList), LB_RESETCONTENT, 0, 0);
  SetWindowTextA(controls.item(kStatic), "set by message");

  // A message that writes into lParam without a size the window tells gets no text:
  // it is not sent, answers 0, and the text stays as it was. The texts are long
  // enough for what each one writes, so that a message that is sent shows itself.
  const rt::Value multi = handleNumber(controls.item(kMultiList));
  // All three items are selected, so LB_GETSELITEMS would write item numbers if it were sent.
  for (const char* item : {"a", "b", "c"}) {
    SendMessageA(controls.item(kMultiList), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }
  SendMessageA(controls.item(kMultiList), LB_SELITEMRANGE, TRUE, MAKELPARAM(0, 2));
  const struct {
    UINT message;
    int64_t wParam;
  } unsized[] = {
      {LB_GETSELITEMS, 1000},  // up to 1000 item numbers of 4 bytes
      {LB_GETITEMRECT, 0},     // a rectangle of 16 bytes
  };
  // The window and control forms both refuse the message. Each answers 0 and leaves the 20 'r'
  // characters unchanged.
  for (const auto& c : unsized) {
    SCOPED_TRACE(c.message);
    const std::string before(20, 'r');
    rt::Value byWindow = text(before);
    std::vector<rt::CallArg> windowCall = {multi, num(c.message), num(c.wParam),
                                           rt::CallArg::byRef(byWindow)};
    rt::Args windowArgs{std::span<rt::CallArg>(windowCall)};
    EXPECT_EQ(show(draw_SendWindowMessage(windowArgs)), "N:0");
    EXPECT_EQ(byWindow.asText(), before);
    rt::Value byControl = text(before);
    std::vector<rt::CallArg> controlCall = {d, num(kMultiList), num(c.message), num(c.wParam),
                                            rt::CallArg::byRef(byControl)};
    rt::Args controlCallArgs{std::span<rt::CallArg>(controlCall)};
    EXPECT_EQ(show(draw_SendControlMessage(controlCallArgs)), "N:0");
    EXPECT_EQ(byControl.asText(), before);
  }

  // Numbers go as they are; NIL as 0.
  EXPECT_EQ(show(invoke(draw_SendWindowMessage, {w, num(WM_GETTEXTLENGTH)})), "N:14");
  const rt::Value list = handleNumber(controls.item(kList));
  invoke(draw_SendWindowMessage, {list, num(LB_ADDSTRING), rt::Value(), text("item")});
  EXPECT_EQ(show(invoke(draw_SendControlMessage, {d, num(kList), num(LB_GETCOUNT)})), "N:1");
  EXPECT_EQ(
      show(invoke(draw_SendControlMessage, {d, num(kList), num(LB_SETCURSEL), num(0), num(0)})),
      "N:0");
}

TEST_F(DrawHelpersTest, ButtonsAndRadioGroups) {
  ControlsWindow controls;
  const rt::Value d = controls.handle();
  struct Case {
    rt::Value state;
    int checked;
  };
  const std::vector<Case> cases = {
      {flag(true), 1}, {num(2), 2}, {flag(false), 0}, {num(1), 1}, {num(0), 0}};
  // The state can be a logical or a number. True and false give 1 and 0. 2 is kept, and the
  // three-state box reports it back.
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.state));
    EXPECT_EQ(show(invoke(draw_CheckButton, {d, num(kCheck), c.state})), "L:T");
    EXPECT_EQ(show(invoke(draw_IsButtonChecked, {d, num(kCheck)})),
              "N:" + std::to_string(c.checked));
  }
  // Only the given id within the range stays checked. Checking the last id clears the one checked
  // before.
  EXPECT_EQ(show(invoke(draw_CheckRadioGroup, {d, num(kRadio1), num(kRadio3), num(kRadio1 + 1)})),
            "L:T");
  EXPECT_EQ(IsDlgButtonChecked(controls.window(), kRadio1), 0u);
  EXPECT_EQ(IsDlgButtonChecked(controls.window(), kRadio1 + 1), 1u);
  invoke(draw_CheckRadioGroup, {d, num(kRadio1), num(kRadio3), num(kRadio3)});
  EXPECT_EQ(IsDlgButtonChecked(controls.window(), kRadio1 + 1), 0u);
  EXPECT_EQ(IsDlgButtonChecked(controls.window(), kRadio3), 1u);
  EXPECT_EQ(show(invoke(draw_GetControlHandle, {d, num(kCheck)})),
            show(handleNumber(controls.item(kCheck))));
  // An id with no control gives handle 0.
  EXPECT_EQ(show(invoke(draw_GetControlHandle, {d, num(777)})), "N:0");
}

TEST_F(DrawHelpersTest, TheMessageBoxAnswersTheButtonPressed) {
  std::atomic<bool> stop{false};
  // The message box blocks this thread, so a second thread looks for a dialog of class "#32770"
  // with the box's title and posts IDCANCEL to it. The stop flag ends that thread once the box has
  // returned.
  std::thread closer([&stop] {
    while (!stop) {
      if (HWND box = FindWindowA("#32770", "draw helper box")) {
        PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
      }
      Sleep(20);
    }
  });
  const rt::Value pressed = invoke(
      draw_ShowMessageBox, {rt::Value(), text("body"), text("draw helper box"), num(MB_OKCANCEL)});
  stop = true;
  closer.join();
  EXPECT_EQ(show(pressed), "N:" + std::to_string(IDCANCEL));
}

TEST_F(DrawHelpersTest, WindowPlacementAndState) {
  ControlsWindow controls;
  const rt::Value w = controls.handle();
  const rt::Value child = handleNumber(controls.item(kStatic));
  // The arguments are left, top, width and height, so the window rectangle ends at 50 + 300 and 60
  // + 200.
  invoke(draw_MoveWindowTo, {w, num(50), num(60), num(300), num(200), flag(true)});
  EXPECT_EQ(show(invoke(draw_GetWindowRectArray, {w})), "A{N:50,N:60,N:350,N:260}");
  RECT client{};
  GetClientRect(controls.window(), &client);
  EXPECT_EQ(
      show(invoke(draw_GetClientRectArray, {w})),
      "A{N:0,N:0,N:" + std::to_string(client.right) + ",N:" + std::to_string(client.bottom) + "}");
  // Handle 0 gives four zeros instead of failing.
  EXPECT_EQ(show(invoke(draw_GetClientRectArray, {num(0)})), "A{N:0,N:0,N:0,N:0}");

  ValidateRect(controls.window(), nullptr);
  EXPECT_EQ(show(invoke(draw_InvalidateWindow, {w})), "U");
  RECT update{};
  EXPECT_TRUE(GetUpdateRect(controls.window(), &update, FALSE));
  EXPECT_EQ(update.right, client.right);
  ValidateRect(controls.window(), nullptr);
  // A zero handle must leave this window's client area unmarked.
  EXPECT_EQ(show(invoke(draw_InvalidateWindow, {num(0)})), "U");
  EXPECT_FALSE(GetUpdateRect(controls.window(), nullptr, FALSE)) << "a null handle: no window";

  // The answer is the previous id. The id is changed to 55 and then put back, so the later
  // GetDlgItem calls still find kStatic.
  EXPECT_EQ(show(invoke(draw_SetWindowLongValue, {child, num(GWL_ID), num(55)})),
            "N:" + std::to_string(kStatic));
  EXPECT_EQ(GetDlgCtrlID(controls.item(55)), 55);
  invoke(draw_SetWindowLongValue, {child, num(GWL_ID), num(kStatic)});

  // A new parent: the previous one comes back.
  HWND other = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  // The answer is the previous parent's handle number. The static control is then found under the
  // other window, and later it is moved back.
  EXPECT_EQ(show(invoke(draw_SetParentWindow, {child, handleNumber(other)})), show(w));
  EXPECT_EQ(GetParent(controls.item(kStatic)), nullptr);
  EXPECT_EQ(GetParent(GetDlgItem(other, kStatic)), other);
  invoke(draw_SetParentWindow, {child, w});

  // The window is brought to the foreground first so that focus can move to one of its controls.
  SetForegroundWindow(controls.window());
  invoke(draw_FocusWindow, {handleNumber(controls.item(kList))});
  EXPECT_EQ(GetFocus(), controls.item(kList));

  // Both checks answer true while the window exists and false once it is destroyed. A zero handle
  // is false.
  EXPECT_EQ(show(invoke(draw_IsWindowHandle, {handleNumber(other)})), "L:T");
  EXPECT_EQ(show(invoke(draw_IsWindowValid, {handleNumber(other)})), "L:T");
  DestroyWindow(other);
  EXPECT_EQ(show(invoke(draw_IsWindowHandle, {handleNumber(other)})), "L:F");
  EXPECT_EQ(show(invoke(draw_IsWindowValid, {handleNumber(other)})), "L:F");
  EXPECT_EQ(show(invoke(draw_IsWindowHandle, {num(0)})), "L:F");
}

TEST_F(DrawHelpersTest, PointsBetweenClientAndScreenPixels) {
  ControlsWindow controls;
  const rt::Value w = controls.handle();
  POINT origin{0, 0};
  ClientToScreen(controls.window(), &origin);
  rt::Value point = array({num(10), num(20)});
  // The point array is changed in place, and the round trip brings back (10, 20).
  EXPECT_EQ(show(invoke(draw_ClientToScreenPoint, {w, point})), "L:T");
  EXPECT_EQ(show(point),
            "A{N:" + std::to_string(origin.x + 10) + ",N:" + std::to_string(origin.y + 20) + "}");
  EXPECT_EQ(show(invoke(draw_ScreenToClientPoint, {w, point})), "L:T");
  EXPECT_EQ(show(point), "A{N:10,N:20}");
  // Arrays of the wrong length, numbers and NIL all answer false.
  for (const rt::Value& bad :
       {array({num(10)}), array({num(1), num(2), num(3)}), num(5), rt::Value()}) {
    SCOPED_TRACE(show(bad));
    EXPECT_EQ(show(invoke(draw_ClientToScreenPoint, {w, bad})), "L:F");
    EXPECT_EQ(show(invoke(draw_ScreenToClientPoint, {w, bad})), "L:F");
  }
  rt::Value untouched = array({num(10), num(20)});
  HWND gone = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  // A destroyed window fails and leaves the array as it was.
  EXPECT_EQ(show(invoke(draw_ClientToScreenPoint, {handleNumber(gone), untouched})), "L:F");
  EXPECT_EQ(show(untouched), "A{N:10,N:20}");
}

TEST_F(DrawHelpersTest, DeviceContextsAndDrawingObjects) {
  showWindow();
  const rt::Value w = handleNumber(record()->windowHandle);
  const rt::Value dc = invoke(draw_GetWindowDc, {w});
  HDC hdc = static_cast<HDC>(objectOf(dc));
  ASSERT_NE(hdc, nullptr);
  SetTextColor(hdc, RGB(1, 2, 3));
  // Each setter answers the DC's previous value. The background mode answers 2, OPAQUE, which was
  // set just before.
  EXPECT_EQ(show(invoke(draw_SetDcTextColor, {dc, num(RGB(4, 5, 6))})),
            "N:" + std::to_string(RGB(1, 2, 3)));
  EXPECT_EQ(GetTextColor(hdc), RGB(4, 5, 6));
  SetBkColor(hdc, RGB(7, 8, 9));
  EXPECT_EQ(show(invoke(draw_SetDcBackColor, {dc, num(RGB(9, 9, 9))})),
            "N:" + std::to_string(RGB(7, 8, 9)));
  SetBkMode(hdc, OPAQUE);
  EXPECT_EQ(show(invoke(draw_SetDcBackMode, {dc, num(TRANSPARENT)})), "N:2");
  EXPECT_EQ(GetBkMode(hdc), TRANSPARENT);

  const rt::Value stock = invoke(draw_GetStockGdiObject, {num(BLACK_PEN)});
  // Handles are compared as the script numbers they are given as: the system reads a
  // GDI handle's low 32 bits alone, and a 64-bit process may get one back zero- or
  // sign-extended (late in a long run, handles reach 0x80000000).
  EXPECT_EQ(stock.asInteger(), handleNumber(GetStockObject(BLACK_PEN)).asInteger());
  // The arguments are style, colour and hatch. A missing colour gives black.
  const rt::Value brush =
      invoke(draw_CreateLogBrush, {num(BS_HATCHED), num(RGB(1, 2, 3)), num(HS_CROSS)});
  LOGBRUSH description{};
  ASSERT_EQ(GetObjectA(objectOf(brush), sizeof description, &description),
            static_cast<int>(sizeof description));
  EXPECT_EQ(description.lbStyle, static_cast<UINT>(BS_HATCHED));
  EXPECT_EQ(description.lbColor, RGB(1, 2, 3));
  EXPECT_EQ(description.lbHatch, static_cast<ULONG_PTR>(HS_CROSS));
  const rt::Value nilColour = invoke(draw_CreateLogBrush, {num(BS_SOLID)});
  GetObjectA(objectOf(nilColour), sizeof description, &description);
  EXPECT_EQ(description.lbColor, RGB(0, 0, 0));

  HGDIOBJ before = GetCurrentObject(hdc, OBJ_BRUSH);
  // The answer is the brush that was selected before. It is put back before the DC is released.
  EXPECT_EQ(invoke(draw_SelectGdiObject, {dc, brush}).asInteger(),
            handleNumber(before).asInteger());
  EXPECT_EQ(handleNumber(GetCurrentObject(hdc, OBJ_BRUSH)).asInteger(), brush.asInteger());
  SelectObject(hdc, before);
  EXPECT_EQ(show(invoke(draw_ReleaseWindowDc, {w, dc})), "L:T");

  EXPECT_EQ(show(invoke(draw_DeleteGdiObject, {nilColour})), "L:T");
  EXPECT_EQ(GetObjectType(objectOf(nilColour)), 0u);
  // A brush still selected into the console window's DC is deselected and deleted.
  SelectObject(record()->windowDc, objectOf(brush));
  EXPECT_EQ(show(invoke(draw_DeleteGdiObject, {brush})), "L:T");
  EXPECT_EQ(GetObjectType(objectOf(brush)), 0u);
  EXPECT_NE(handleNumber(GetCurrentObject(record()->windowDc, OBJ_BRUSH)).asInteger(),
            brush.asInteger());
  // Handle 0 cannot be deleted and answers false.
  EXPECT_EQ(show(invoke(draw_DeleteGdiObject, {num(0)})), "L:F");
}

// The objects the console window record owns stay alive and in the record when a
// script deletes them by handle: the record would draw with the dead handle and
// delete it again when it replaces it or goes away.
TEST_F(DrawHelpersTest, ObjectsTheRecordOwnsAreNotDeletedByHandle) {
  showWindow();
  const WvtWindow* w = record();
  const struct {
    const char* name;
    HGDIOBJ object;
  } owned[] = {
      {"current pen", w->currentPen},      {"current brush", w->currentBrush},
      {"white pen", w->penWhite},          {"black pen", w->penBlack},
      {"light grey pen", w->penLightGrey}, {"dark grey pen", w->penDarkGrey},
      {"palette pen", w->penPalette7},     {"null pen", w->penNull},
      {"hatch brush", w->brushHatch},      {"black brush", w->brushBlack},
      {"palette brush", w->brushPalette7}, {"console font", w->font},
      {"memory bitmap", w->memoryBitmap},
  };
  for (const auto& o : owned) {
    SCOPED_TRACE(o.name);
    // Each object must be refused, answering false, and keep its object type. The record's current
    // pen and brush must still be the same handles.
    ASSERT_NE(o.object, nullptr);
    const DWORD kind = GetObjectType(o.object);
    EXPECT_EQ(show(invoke(draw_DeleteGdiObject, {handleNumber(o.object)})), "L:F");
    EXPECT_EQ(GetObjectType(o.object), kind) << "still alive";
  }
  EXPECT_EQ(w->currentPen.get(), owned[0].object);
  EXPECT_EQ(w->currentBrush.get(), owned[1].object);
  // Replacing the current pen frees the one it replaces.
  ASSERT_EQ(show(invoke(draw_ReplaceCurrentPen, {num(PS_SOLID), num(1), num(RGB(9, 9, 9))})),
            "L:T");
  EXPECT_EQ(GetObjectType(owned[0].object), 0u);
  EXPECT_EQ(show(invoke(draw_DeleteGdiObject, {handleNumber(w->currentPen)})), "L:F");
}

// A 32 x 32 memory bitmap, white, for drawing checks.
class MemoryCanvas {
 public:
  // A 32-bit DIB with a negative height, so its rows run top-down. The previous bitmap is kept so
  // the destructor can select it back before deleting this one, because a bitmap still selected
  // into a DC cannot be deleted.
  MemoryCanvas() : dc_(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 32;
    info.bmiHeader.biHeight = -32;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    RECT all{0, 0, 32, 32};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~MemoryCanvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  MemoryCanvas(const MemoryCanvas&) = delete;
  MemoryCanvas& operator=(const MemoryCanvas&) = delete;
  HDC dc() const { return dc_; }
  rt::Value handle() const { return handleNumber(dc_); }
  // Gives 1024 characters row by row: '.' for a white pixel and '#' for any other.
  std::string pixels() const {
    std::string s;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) s += GetPixel(dc_, x, y) == RGB(255, 255, 255) ? '.' : '#';
    return s;
  }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

TEST_F(DrawHelpersTest, RectanglesAndTextInARectangle) {
  MemoryCanvas canvas;
  // The rectangle uses the DC's default black pen. Its right and bottom edges stop one pixel
  // short, so (5, 7) is on the border and (6, 8) stays white.
  EXPECT_EQ(show(invoke(draw_DrawRectangle, {canvas.handle(), num(2), num(3), num(6), num(8)})),
            "U");
  EXPECT_EQ(GetPixel(canvas.dc(), 2, 3), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(canvas.dc(), 5, 7), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(canvas.dc(), 6, 8), RGB(255, 255, 255));

  // The text ends at its first zero byte: "ab\0cd" draws exactly as "ab".
  MemoryCanvas withZero, plain;
  const rt::Value rect = array({num(0), num(0), num(32), num(32)});
  EXPECT_EQ(show(invoke(draw_DrawTextInRect, {withZero.handle(), text(std::string("ab\0cd", 5)),
                                              rect, num(DT_LEFT | DT_TOP)})),
            "L:T");
  RECT r{0, 0, 32, 32};
  DrawTextA(plain.dc(), "ab", 2, &r, DT_LEFT | DT_TOP);
  EXPECT_EQ(withZero.pixels(), plain.pixels());
  // Makes sure "ab" drew something, so the equal pixels above are not two blank canvases.
  EXPECT_NE(plain.pixels(), std::string(32 * 32, '.'));
  // An ellipsis written into the text by DT_MODIFYSTRING lands in a copy.
  const rt::Value longText = text("a rather long text");
  const rt::Value narrow = array({num(0), num(0), num(20), num(20)});
  invoke(draw_DrawTextInRect, {canvas.handle(), longText, narrow,
                               num(DT_END_ELLIPSIS | DT_MODIFYSTRING | DT_SINGLELINE)});
  // The script's text is unchanged, so any ellipsis written into the string went into a copy.
  EXPECT_EQ(longText.asText(), "a rather long text");
  // Nothing drawn: height 0.
  EXPECT_EQ(show(invoke(draw_DrawTextInRect, {num(0), text("x"), rect, num(0)})), "L:F");
}

TEST_F(DrawHelpersTest, IconsBitmapsAndMulDivide) {
  const rt::Value byNumber = invoke(draw_LoadIconHandle, {num(5)});
  // Number 5 loads an icon, and 0x10005 gives the same handle, so only the low 16 bits are used.
  // Number 6 and a missing file give 0. GetIconInfo hands back its own copies of the icon's
  // bitmaps, and the caller must delete them.
  EXPECT_EQ(GetObjectType(objectOf(byNumber)), 0u);  // icons are no GDI objects ...
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(reinterpret_cast<HICON>(objectOf(byNumber)), &info));  // ... but icons
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  EXPECT_EQ(show(invoke(draw_LoadIconHandle, {num(0x10005)})), show(byNumber));
  EXPECT_EQ(show(invoke(draw_LoadIconHandle, {num(6)})), "N:0");
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  EXPECT_EQ(show(invoke(draw_LoadIconHandle, {text(std::string(path) + ".missing.ico")})), "N:0");

  // A bitmap file of 2 x 2 pixels.
  char folder[MAX_PATH] = {};
  GetTempPathA(sizeof folder, folder);
  // The bitmap is written to a file in the temporary folder and deleted at the end of the test.
  const std::string file = std::string(folder) + "draw_helpers_test.bmp";
  {
    const unsigned char bmp[] = {
        'B', 'M', 70,  0, 0,   0, 0, 0, 0,   0, 54, 0, 0,   0,  // file header
        40,  0,   0,   0, 2,   0, 0, 0, 2,   0, 0,  0, 1,   0,   24,  0,
        0,   0,   0,   0, 16,  0, 0, 0,                                   // info
        0,   0,   0,   0, 0,   0, 0, 0, 0,   0, 0,  0, 0,   0,   0,   0,  //
        0,   0,   255, 0, 255, 0, 0, 0, 255, 0, 0,  0, 255, 255, 255, 0,  // pixels
    };
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, bmp, sizeof bmp, &written, nullptr);
    CloseHandle(h);
  }
  // Kind 2 loads the file as a bitmap. Kinds 0, 1, 3 and -1, and a number given in place of a file
  // name, all give 0.
  const rt::Value bitmap = invoke(draw_LoadBitmapHandle, {text(file), num(2)});
  BITMAP description{};
  ASSERT_EQ(GetObjectA(objectOf(bitmap), sizeof description, &description),
            static_cast<int>(sizeof description));
  EXPECT_EQ(description.bmWidth, 2);
  EXPECT_EQ(description.bmHeight, 2);
  DeleteObject(objectOf(bitmap));
  for (int kind : {0, 1, 3, -1}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(show(invoke(draw_LoadBitmapHandle, {text(file), num(kind)})), "N:0");
  }
  EXPECT_EQ(show(invoke(draw_LoadBitmapHandle, {num(77), num(0)})), "N:0");
  DeleteFileA(file.c_str());

  struct Case {
    int64_t a, b, c, expected;
  };
  // The product is kept in 64 bits and the quotient rounded to nearest. 10 x 3 / 4 = 7.5 becomes
  // 8, -7.5 becomes -8 and 3.5 becomes 4. Dividing by 0 gives -1. 0x7FFFFFFF x 4 / 2 does not fit
  // in 32 bits, so it also gives -1, while 0x40000000 x 4 / 8 does fit.
  const std::vector<Case> cases = {
      {10, 3, 4, 8}, {-10, 3, 4, -8},        {7, 1, 2, 4},
      {5, 5, 0, -1}, {0x7FFFFFFF, 4, 2, -1}, {0x40000000, 4, 8, 0x20000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(show(invoke(draw_MulDivide, {num(c.a), num(c.b), num(c.c)})),
              "N:" + std::to_string(c.expected));
  }
}

TEST_F(DrawHelpersTest, UserFontsBySlot) {
  invoke(draw_MakeSlotFont, {num(1), text("Courier New"), num(12)});
  invoke(draw_MakeSlotFont, {num(50), text("Courier New"), num(14)});
  // Slot n reads userFonts[n - 1]. Slot 2 is empty. 2^40 keeps its low 32 bits, 0, which is no
  // slot. Without a terminal the answer is always 0.
  EXPECT_EQ(show(invoke(draw_GetUserFont, {num(1)})), show(handleNumber(record()->userFonts[0])));
  EXPECT_EQ(show(invoke(draw_GetUserFont, {num(50)})), show(handleNumber(record()->userFonts[49])));
  EXPECT_NE(show(invoke(draw_GetUserFont, {num(1)})), "N:0");
  for (int64_t slot : {int64_t{0}, int64_t{51}, int64_t{-1}, int64_t{2}, int64_t{1} << 40}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(show(invoke(draw_GetUserFont, {num(slot)})), "N:0");
  }
  rt::Terminal* previous = rt::setCurrentTerminal(nullptr);
  EXPECT_EQ(show(invoke(draw_GetUserFont, {num(1)})), "N:0");
  rt::setCurrentTerminal(previous);
}

TEST_F(DrawHelpersTest, DeletingASlotsFontOrPenByHandleEmptiesEverySlotHoldingIt) {
  invoke(draw_MakeSlotFont, {num(3), text("Courier New"), num(12)});
  invoke(draw_MakeSlotPen, {num(7), num(PS_SOLID), num(1), num(0)});
  const HFONT font = record()->userFonts[2];
  const HPEN pen = record()->userPens[6];
  ASSERT_NE(font, nullptr);
  ASSERT_NE(pen, nullptr);
  // Index 9 is slot 10. Deleting the font by handle must empty this slot too, not only the slot
  // that made it.
  record()->userFonts[9] = font;  // a second slot holding the same font
  for (const HGDIOBJ object : {static_cast<HGDIOBJ>(font), static_cast<HGDIOBJ>(pen)}) {
    EXPECT_EQ(show(invoke(draw_DeleteGdiObject, {handleNumber(object)})), "L:T");
    EXPECT_EQ(GetObjectType(object), 0u);
  }
  EXPECT_EQ(record()->userFonts[2], nullptr);
  EXPECT_EQ(record()->userFonts[9], nullptr);
  EXPECT_EQ(record()->userPens[6], nullptr);
  EXPECT_EQ(show(invoke(draw_GetUserFont, {num(3)})), "N:0");
}

// Wine gives a GDI handle the reuse count of its table entry in its upper byte and
// hands out the entry freed last first: after an object created and deleted until
// its handle passes 0x80000000, the next object made gets a handle past it too. In a 64-bit
// process such a handle comes back from its script number sign-extended, while the
// system holds it zero-extended.
uint32_t low32(const void* handle) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
}

// Creates and deletes a brush up to 0x20000 times, stopping as soon as one handle's low 32 bits
// reach 0x80000000. Each brush is deleted at once, so the process's object count does not grow.
void pushGdiHandlesPastTheSignBit() {
  for (int i = 0; i < 0x20000; ++i) {
    HBRUSH brush = CreateSolidBrush(0);
    const bool past = low32(brush) >= 0x80000000u;
    DeleteObject(brush);
    if (past) return;
  }
}

// Each object is made right after a push, so its handle is past the sign bit, and the assertion
// checks this before anything else. The brush is selected into the record's window DC. Deleting
// each one by its script number must still find it, deselect the brush and empty the font and pen
// slots.
TEST_F(DrawHelpersTest, ObjectsPastTheSignBitAreDeselectedAndFreedByTheirNumbers) {
  showWindow();
  pushGdiHandlesPastTheSignBit();
  const HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  pushGdiHandlesPastTheSignBit();
  invoke(draw_MakeSlotFont, {num(3), text("Courier New"), num(12)});
  pushGdiHandlesPastTheSignBit();
  invoke(draw_MakeSlotPen, {num(7), num(PS_SOLID), num(1), num(0)});
  const HFONT font = record()->userFonts[2];
  const HPEN pen = record()->userPens[6];
  for (const HGDIOBJ object :
       {static_cast<HGDIOBJ>(brush), static_cast<HGDIOBJ>(font), static_cast<HGDIOBJ>(pen)}) {
    ASSERT_GE(low32(object), 0x80000000u);
  }
  SelectObject(record()->windowDc, brush);
  for (const HGDIOBJ object :
       {static_cast<HGDIOBJ>(brush), static_cast<HGDIOBJ>(font), static_cast<HGDIOBJ>(pen)}) {
    EXPECT_EQ(show(invoke(draw_DeleteGdiObject, {handleNumber(object)})), "L:T");
    EXPECT_EQ(GetObjectType(object), 0u);
  }
  EXPECT_NE(low32(GetCurrentObject(record()->windowDc, OBJ_BRUSH)), low32(brush));
  EXPECT_EQ(record()->userFonts[2], nullptr);
  EXPECT_EQ(record()->userPens[6], nullptr);
}

}  // namespace
}  // namespace wvt_test
