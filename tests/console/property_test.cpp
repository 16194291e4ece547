// The property interface through BS_GTINFO: each property read and changed, before
// the window exists and with it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/property_codes.h"
#include "runtime/compiler/compiler.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/errors.h"
#include "runtime/core/platform.h"
#include "runtime/core/settings.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/terminal.h"
#include "tests/console/import_patch.h"
#include "tests/console/script_window_fixture.h"

namespace wvt_test {
namespace {

using rt::Value;

class PropertyTest : public ScriptWindowTest {};

// A request, its expected value, and what the same code answers afterwards.
struct Case {
  // Label shown by SCOPED_TRACE when a check fails.
  const char* what;
  std::vector<Value> args;  // BS_GTINFO's arguments after the code
  // Property code, passed as BS_GTINFO's first argument.
  int code;
  // Rendered answer to the request; for a change this is the value before the change, as the cases
  // show.
  std::string expected;
  std::string after;  // BS_GTINFO(code) afterwards; empty: not checked
};

// Puts the numeric code in front of the arguments and calls BS_GTINFO through the runtime's
// by-name dispatch, as script code would.
Value info(int code, const std::vector<Value>& args) {
  std::vector<rt::CallArg> callArgs{rt::CallArg(num(code))};
  for (const Value& v : args) callArgs.emplace_back(v);
  return rt::callByName("BS_GTINFO", std::span<rt::CallArg>(callArgs));
}

// Cases run in order against one record, so each expected answer is the state the earlier cases
// left; for example, "font width" sets 10 and the next case answers N:10.
void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(show(info(c.code, c.args)), c.expected);
    if (!c.after.empty()) {
      // A call with only the code reads the property back without changing it.
      EXPECT_EQ(show(info(c.code, {})), c.after);
    }
  }
}

// Formats a system metric the way show renders a number, for answers that depend on the desktop.
std::string desktopNumber(int metric) { return "N:" + std::to_string(GetSystemMetrics(metric)); }

TEST_F(PropertyTest, AnswersWithoutAWindow) {
  // Defaults: 80 × 25 cells of 8 × 16 pixels give 640 × 400, and desktop rows and cols divide the
  // screen by 16 and 8; rows and cols given 10 answer and keep 25 and 80, and code 29 answers U.
  runCases({
      {"query 0", {}, WVTPROP_QUERY_0, "L:T", ""},
      {"width in pixels", {}, WVTPROP_WIDTH_PX, "N:640", ""},
      {"height in pixels", {}, WVTPROP_HEIGHT_PX, "N:400", ""},
      {"cell height", {}, WVTPROP_FONT_HEIGHT, "N:16", ""},
      {"font width", {}, WVTPROP_FONT_WIDTH, "N:8", ""},
      {"desktop width", {}, WVTPROP_DESKTOP_WIDTH, desktopNumber(SM_CXSCREEN), ""},
      {"desktop height", {}, WVTPROP_DESKTOP_HEIGHT, desktopNumber(SM_CYSCREEN), ""},
      {"alert on screen", {}, WVTPROP_SCREEN_POSITIONING, "L:T", ""},
      {"alert waits for a key", {}, WVTPROP_KEY_INPUT, "L:T", ""},
      {"desktop rows",
       {},
       WVTPROP_DESKTOP_ROWS,
       "N:" + std::to_string(GetSystemMetrics(SM_CYSCREEN) / 16),
       ""},
      {"desktop cols",
       {},
       WVTPROP_DESKTOP_COLS,
       "N:" + std::to_string(GetSystemMetrics(SM_CXSCREEN) / 8),
       ""},
      {"weight", {}, WVTPROP_FONT_WEIGHT, "N:400", ""},
      {"quality", {}, WVTPROP_FONT_QUALITY, "N:0", ""},
      {"face", {}, WVTPROP_FONT_FACE, "C:Courier New", ""},
      {"character set", {}, WVTPROP_FONT_CHARSET, "N:255", ""},
      {"title needs the window", {text("lost")}, WVTPROP_TITLE, "U", "U"},
      {"rows", {num(10)}, WVTPROP_ROWS, "N:25", "N:25"},
      {"cols", {num(10)}, WVTPROP_COLS, "N:80", "N:80"},
      {"query 47", {}, WVTPROP_QUERY_47, "L:F", ""},
      {"mark menu", {}, WVTPROP_MARK_MENU, "L:T", ""},
      {"resizable", {}, WVTPROP_RESIZABLE, "L:T", ""},
      {"closable", {}, WVTPROP_CLOSABLE, "L:T", ""},
      {"size", {}, WVTPROP_SIZE_PX, "A{N:640,N:400}", ""},
      {"resize mode", {}, WVTPROP_RESIZE_MODE, "N:0", ""},
      {"move needs the window", {num(10), num(10)}, WVTPROP_MOVE_PX, "U", ""},
      {"move in cells needs the window", {num(1), num(1)}, WVTPROP_MOVE_CELLS, "U", ""},
      {"not a property", {}, 29, "U", ""},
  });
  // None of the requests above may create the window as a side effect.
  EXPECT_EQ(record()->windowHandle, nullptr);
}

TEST_F(PropertyTest, ChangesWithoutAWindow) {
  std::string longFace(40, 'F');
  // Font width takes numbers only and is held to −32767..32767; a face is cut to 31 characters; a
  // zero character set or cell height is ignored; for the mark menu, a logical sets the item on or
  // off, while a text answers the old item text, turns the item on and, if non-empty, replaces the
  // text.
  runCases({
      {"font width", {num(10)}, WVTPROP_FONT_WIDTH, "N:8", "N:10"},
      {"font width ignores a text", {text("12")}, WVTPROP_FONT_WIDTH, "N:10", "N:10"},
      {"font width held to what a font can have",
       {num(INT32_MIN)},
       WVTPROP_FONT_WIDTH,
       "N:10",
       "N:-32767"},
      {"font width held on the positive side",
       {num(INT32_MAX)},
       WVTPROP_FONT_WIDTH,
       "N:-32767",
       "N:32767"},
      {"font width", {num(-9)}, WVTPROP_FONT_WIDTH, "N:32767", "N:-9"},
      {"weight", {num(700)}, WVTPROP_FONT_WEIGHT, "N:400", "N:700"},
      {"quality", {num(2)}, WVTPROP_FONT_QUALITY, "N:0", "N:2"},
      {"face", {text("Lucida Console")}, WVTPROP_FONT_FACE, "C:Courier New", "C:Lucida Console"},
      {"face cut to 31",
       {text(longFace)},
       WVTPROP_FONT_FACE,
       "C:Lucida Console",
       "C:" + longFace.substr(0, 31)},
      {"character set 0 ignored", {num(0)}, WVTPROP_FONT_CHARSET, "N:255", "N:255"},
      {"character set", {num(1)}, WVTPROP_FONT_CHARSET, "N:255", "N:1"},
      {"resize mode", {num(1)}, WVTPROP_RESIZE_MODE, "N:0", "N:1"},
      {"mark menu off", {flag(false)}, WVTPROP_MARK_MENU, "L:T", "L:F"},
      {"mark menu text", {text("Copy")}, WVTPROP_MARK_MENU, "C:Mark and Copy", "L:T"},
      {"mark menu empty text", {text("")}, WVTPROP_MARK_MENU, "C:Copy", "L:T"},
      {"resizable by NIL", {Value()}, WVTPROP_RESIZABLE, "L:T", "L:F"},
      {"resizable by number", {num(3)}, WVTPROP_RESIZABLE, "L:F", "L:T"},
      {"closable by NIL", {Value()}, WVTPROP_CLOSABLE, "L:T", "L:F"},
      {"cell height 0 ignored", {num(0)}, WVTPROP_FONT_HEIGHT, "N:16", "N:16"},
  });
  // The empty text left "Copy" in place, and the 40-character face was stored cut to its first 31.
  EXPECT_EQ(record()->markMenuText, "Copy");
  EXPECT_EQ(record()->fontFace, longFace.substr(0, 31));

  // Without a window no font is built, so the request is stored, but the answer stays the current
  // cell height of 16.
  info(WVTPROP_FONT_HEIGHT, {num(20)});
  EXPECT_EQ(record()->fontHeight, 20);
  EXPECT_EQ(show(info(WVTPROP_FONT_HEIGHT, {})), "N:16") << "the cell height, not the request";
  EXPECT_EQ(record()->windowHandle, nullptr);
}

TEST_F(PropertyTest, SizesBeforeTheWindowChangeTheGrid) {
  // A width of 7 pixels is refused, and a size with a zero height is ignored whole, its width
  // included.
  runCases({
      {"width", {num(800)}, WVTPROP_WIDTH_PX, "N:640", "N:800"},
      {"height", {num(480)}, WVTPROP_HEIGHT_PX, "N:400", "N:480"},
      {"width too small", {num(7)}, WVTPROP_WIDTH_PX, "N:800", "N:800"},
      {"size without height",
       {array({num(640), num(0)})},
       WVTPROP_SIZE_PX,
       "A{N:800,N:480}",
       "A{N:800,N:480}"},
      {"size", {array({num(720), num(320)})}, WVTPROP_SIZE_PX, "A{N:800,N:480}", "A{N:720,N:320}"},
  });
  // 320 / 16 = 20 rows and 720 / 8 = 90 columns: before the window exists, pixel sizes become the
  // cell grid.
  EXPECT_EQ(record()->rows, 20);
  EXPECT_EQ(record()->cols, 90);
}

TEST_F(PropertyTest, PaletteEntriesAndArrays) {
  // Entries are numbered 1 to 16 onto palette[0..15], so 0 and 17 answer U; setting entry 2
  // answers its old colour and writes palette[1].
  runCases({
      {"entry 1 is colour 0", {num(1)}, WVTPROP_PALETTE, "N:0", ""},
      {"entry 8 is colour 7",
       {num(8)},
       WVTPROP_PALETTE,
       "N:" + std::to_string(RGB(198, 198, 198)),
       ""},
      {"entry 0", {num(0)}, WVTPROP_PALETTE, "U", ""},
      {"entry 17", {num(17)}, WVTPROP_PALETTE, "U", ""},
      {"set entry 2",
       {num(2), num(0x123456)},
       WVTPROP_PALETTE,
       "N:" + std::to_string(RGB(0, 0, 133)),
       ""},
  });
  EXPECT_EQ(record()->palette[1], 0x123456u);

  // An array of the wrong length answers the whole palette as a 16-element array but writes
  // nothing.
  Value short15 = Value::newArray(15);
  Value before = info(WVTPROP_PALETTE, {short15});
  ASSERT_TRUE(before.isArray());
  EXPECT_EQ(before.asArray()->size(), 16u);
  EXPECT_EQ(record()->palette[0], 0u) << "an array of 15 changes nothing";

  Value sixteen = Value::newArray(16);
  // k × 0x010101 gives every slot a different value, so each write is checked.
  for (int k = 0; k < 16; ++k) (*sixteen.asArray())[k] = num(k * 0x010101);
  info(WVTPROP_PALETTE, {sixteen});
  for (int k = 0; k < 16; ++k) EXPECT_EQ(record()->palette[k], COLORREF(k * 0x010101));
}

TEST_F(PropertyTest, PaletteChangeWithAWindowRepaintsEveryCell) {
  HWND window = showWindow();
  pump();
  UpdateWindow(window);
  // Blank cells show palette[0], which is entry 1 in the property's numbering.
  ASSERT_EQ(clientPixel(window, 300, 200), RGB(0, 0, 0)) << "blank cells on colour 0";
  info(WVTPROP_PALETTE, {num(1), num(RGB(0, 0, 200))});
  // Refresh repaints every cell, and the pump lets that paint run before the pixels are read.
  rt::terminalOps(terminal()).Refresh(terminal());
  pump();
  EXPECT_EQ(clientPixel(window, 300, 200), RGB(0, 0, 200));
  // (636, 396) lies in the last cell of the 640 × 400 client.
  EXPECT_EQ(clientPixel(window, 636, 396), RGB(0, 0, 200)) << "the last cell too";
}

TEST_F(PropertyTest, TraceLineAtLevelFive) {
  // Trace lines land in the portable platform's debugLines, which is read here directly.
  auto& lines = static_cast<rt::PortablePlatform&>(rt::platform()).debugLines;
  int saved = rt::settings().traceLevel;
  rt::settings().traceLevel = 5;
  lines.clear();
  info(WVTPROP_ROWS, {});
  // The saved level is restored before the second call, which must then add no line.
  rt::settings().traceLevel = saved;
  bool found = false;
  for (const std::string& line : lines) {
    // A trace line starts with wvt_Info( and lists the call's arguments separated by commas.
    if (line.rfind("wvt_Info(", 0) == 0 && line.find(",34,") != std::string::npos) found = true;
  }
  EXPECT_TRUE(found);
  lines.clear();
  info(WVTPROP_ROWS, {});
  EXPECT_TRUE(lines.empty()) << "no trace below level 5";
}

TEST_F(PropertyTest, FontRequestBeforeTheWindow) {
  // The array holds face, height, width, weight and a fifth number; without a window the request
  // is stored and answers true, while the character set keeps its 255 default.
  EXPECT_EQ(
      show(info(WVTPROP_FONT, {array({text("Courier New"), num(20), num(10), num(700), num(0)})})),
      "L:T");
  EXPECT_EQ(record()->fontHeight, 20);
  EXPECT_EQ(record()->fontWidth, 10);
  EXPECT_EQ(record()->fontWeight, 700);
  EXPECT_EQ(record()->fontCharset, 255);
  // A request that is not an array is refused with false.
  EXPECT_EQ(show(info(WVTPROP_FONT, {text("not an array")})), "L:F");
  // 25 rows of 200 pixels never fit a desktop.
  EXPECT_EQ(show(info(WVTPROP_FONT,
                      {array({text("Courier New"), num(200), num(100), num(400), num(0)})})),
            "L:F");
  EXPECT_EQ(record()->fontHeight, 20) << "a refused request changes nothing";
  // Negative widths force cells that could never fit: the width of the text is taken in
  // 64 bits from a width held to what a font can have, so no product wraps into a
  // fitting one.
  for (int64_t width : {int64_t{INT32_MIN}, int64_t{-100000000}, int64_t{-53687092}}) {
    EXPECT_EQ(show(info(WVTPROP_FONT,
                        {array({text("Courier New"), num(20), num(width), num(400), num(0)})})),
              "L:F")
        << width;
    EXPECT_EQ(record()->fontWidth, 10) << width;
  }
  EXPECT_EQ(record()->windowHandle, nullptr);
}

TEST_F(PropertyTest, FontRequestWithAWindowReplacesTheFont) {
  HWND window = showWindow();
  ASSERT_NE(window, nullptr);
  HFONT before = record()->font;
  // A negative width forces that cell width: 80 columns × 12 pixels gives a 960-pixel client.
  EXPECT_EQ(
      show(info(WVTPROP_FONT, {array({text("Courier New"), num(24), num(-12), num(400), num(0)})})),
      "L:T");
  EXPECT_NE(record()->font, nullptr);
  // The request builds a new font handle and does not keep the old one.
  EXPECT_NE(record()->font, before);
  EXPECT_EQ(record()->cellWidth, 12) << "a negative width forces the cell width";
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 80 * 12);
  // With a window, the height query answers the rebuilt font's cell height.
  EXPECT_EQ(show(info(WVTPROP_FONT_HEIGHT, {})), "N:" + std::to_string(record()->cellHeight));
}

TEST_F(PropertyTest, FontHeightAndCharsetWithAWindow) {
  showWindow();
  // With a window the height request rebuilds the font, and the cell height is then read back from
  // the built font's tmHeight.
  info(WVTPROP_FONT_HEIGHT, {num(24)});
  EXPECT_EQ(record()->fontHeight, 24);
  EXPECT_NE(record()->font, nullptr);
  TEXTMETRICA metrics{};
  HDC dc = GetDC(record()->windowHandle);
  HGDIOBJ old = SelectObject(dc, record()->font);
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(record()->windowHandle, dc);
  EXPECT_EQ(record()->cellHeight, metrics.tmHeight);

  HFONT before = record()->font;
  // Answers the old 255, stores 1 and rebuilds the font in use.
  EXPECT_EQ(show(info(WVTPROP_FONT_CHARSET, {num(ANSI_CHARSET + 1)})), "N:255");
  EXPECT_EQ(record()->fontCharset, 1);
  EXPECT_NE(record()->font, before) << "the font in use was rebuilt";
}

// The console's own moves and shows, recorded at the platform's door: the activation
// is the whole desktop's, which other test programs on the display change at any
// time. The active window, as the console asks for it, is another window of the
// test: a dialog over the console.
using SetWindowPosProc = BOOL(WINAPI*)(HWND, HWND, int, int, int, int, UINT);
using ShowWindowProc = BOOL(WINAPI*)(HWND, int);
using ActiveWindowProc = HWND(WINAPI*)();
using SetActiveWindowProc = HWND(WINAPI*)(HWND);
// The previous import addresses; recorded calls forward to them, and the test puts them back at
// its end.
SetWindowPosProc realSetWindowPos = nullptr;
ShowWindowProc realShowWindow = nullptr;
ActiveWindowProc realGetActiveWindow = nullptr;
SetActiveWindowProc realSetActiveWindow = nullptr;
// Only calls for this window are recorded by the move and show hooks; all others pass straight
// through.
HWND watchedWindow = nullptr;
HWND activeWindow = nullptr;  // what GetActiveWindow answers meanwhile
// Each call for the watched window: "move", "move activating", "show N", and
// "activate other" / "activate console" for SetActiveWindow.
std::vector<std::string> watchedCalls;
// A move counts as activating unless SWP_NOACTIVATE is set; every call is then forwarded.
BOOL WINAPI recordingSetWindowPos(HWND window, HWND after, int x, int y, int cx, int cy,
                                  UINT flags) {
  if (window == watchedWindow) {
    watchedCalls.push_back(flags & SWP_NOACTIVATE ? "move" : "move activating");
  }
  return realSetWindowPos(window, after, x, y, cx, cy, flags);
}
BOOL WINAPI recordingShowWindow(HWND window, int command) {
  if (window == watchedWindow) watchedCalls.push_back("show " + std::to_string(command));
  return realShowWindow(window, command);
}
// Answers the dialog, so the console sees another window holding the activation.
HWND WINAPI answeringGetActiveWindow() { return activeWindow; }
// Records calls for any window and never forwards them, so no activation really changes; the
// console gets the dialog back as the previously active window.
HWND WINAPI recordingSetActiveWindow(HWND window) {
  watchedCalls.push_back(window == watchedWindow ? "activate console" : "activate other");
  return activeWindow;
}

// Whether the calls leave the activation where it was: no call activates the
// console, or, where the platform has no form without activation (the maximised
// state), the activation is handed back at once.
bool activationStays(const std::vector<std::string>& calls) {
  // The accepted show commands; any other, such as SW_SHOW, SW_SHOWNORMAL or SW_RESTORE, fails the
  // check.
  const std::string quiet[] = {
      "show " + std::to_string(SW_HIDE), "show " + std::to_string(SW_SHOWNOACTIVATE),
      "show " + std::to_string(SW_SHOWNA), "show " + std::to_string(SW_SHOWMINNOACTIVE),
      "show " + std::to_string(SW_MINIMIZE)};
  for (size_t i = 0; i < calls.size(); ++i) {
    const std::string& call = calls[i];
    if (call == "move" || call == "activate other") continue;
    if (std::find(std::begin(quiet), std::end(quiet), call) != std::end(quiet)) continue;
    // Maximising is accepted only if the very next call hands the activation to another window;
    // "show 3, activate other" passes, while a trailing "show 3" fails.
    if (call == "show " + std::to_string(SW_SHOWMAXIMIZED) && i + 1 < calls.size() &&
        calls[i + 1] == "activate other") {
      continue;
    }
    // Everything else, including "move activating" and "activate console", fails.
    return false;
  }
  return true;
}

// Comma-separated list of the calls, for the failure message.
std::string joined(const std::vector<std::string>& calls) {
  std::string text;
  for (const std::string& call : calls) text += (text.empty() ? "" : ", ") + call;
  return text;
}

// A dialog over the console keeps the activation while script code in its callback
// moves, refits or shows the console (it may do so on any message): were the console
// activated, the keys would go to the console behind the dialog (or to the disabled
// owner of a modal one) and nobody could close it. So no path that moves, sizes or
// shows the console asks the platform to activate it.
TEST_F(PropertyTest, RefittingTheWindowDoesNotActivateIt) {
  watchedWindow = showWindow();
  ASSERT_NE(watchedWindow, nullptr);
  // This owned popup is the dialog over the console; activeWindow names it, so the console's
  // GetActiveWindow returns it.
  const HWND over =
      CreateWindowExA(0, "STATIC", "over the console", WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 40,
                      200, 100, watchedWindow, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(over, nullptr);
  activeWindow = over;
  // The four imports are patched only after the console and the dialog exist, so creating them
  // runs unhooked.
  realSetWindowPos = reinterpret_cast<SetWindowPosProc>(wvt_test::patchImport(
      "user32.dll", "SetWindowPos", reinterpret_cast<void*>(recordingSetWindowPos)));
  realShowWindow = reinterpret_cast<ShowWindowProc>(wvt_test::patchImport(
      "user32.dll", "ShowWindow", reinterpret_cast<void*>(recordingShowWindow)));
  realGetActiveWindow = reinterpret_cast<ActiveWindowProc>(wvt_test::patchImport(
      "user32.dll", "GetActiveWindow", reinterpret_cast<void*>(answeringGetActiveWindow)));
  realSetActiveWindow = reinterpret_cast<SetActiveWindowProc>(wvt_test::patchImport(
      "user32.dll", "SetActiveWindow", reinterpret_cast<void*>(recordingSetActiveWindow)));
  ASSERT_NE(realSetWindowPos, nullptr);
  ASSERT_NE(realShowWindow, nullptr);
  ASSERT_NE(realGetActiveWindow, nullptr);
  ASSERT_NE(realSetActiveWindow, nullptr);
  // Builds a window-action argument list: the action code followed by its argument.
  auto action = [](int code, Value argument) {
    return std::vector<Value>{num(code), std::move(argument)};
  };
  // The WVTACT_SHOW_WINDOW rows pass show commands outside the accepted list, so they pass only if
  // the console turns them into forms that activationStays accepts.
  const struct {
    const char* what;
    int code;
    std::vector<Value> args;
  } changes[] = {
      {"font", WVTPROP_FONT, {array({text("Courier New"), num(22), num(-11), num(400), num(0)})}},
      {"font height", WVTPROP_FONT_HEIGHT, {num(18)}},
      {"character set", WVTPROP_FONT_CHARSET, {num(ANSI_CHARSET + 1)}},
      {"width in pixels", WVTPROP_WIDTH_PX, {num(700)}},
      {"size in pixels", WVTPROP_SIZE_PX, {array({num(640), num(400)})}},
      {"move in pixels", WVTPROP_MOVE_PX, {num(30), num(40)}},
      {"move to a row and column", WVTPROP_MOVE_CELLS, {num(2), num(3)}},
      {"not resizable", WVTPROP_RESIZABLE, {flag(false)}},
      {"resizable", WVTPROP_RESIZABLE, {flag(true)}},
      {"WVT_SETWINDOWPOS", WVTPROP_WINDOW_ACTION, action(WVTACT_MOVE, array({num(50), num(60)}))},
      {"reset", WVTPROP_WINDOW_ACTION, action(WVTACT_RESET_WINDOW, Value())},
      {"centre and reset", WVTPROP_WINDOW_ACTION,
       action(WVTACT_CENTRE, array({flag(true), flag(true)}))},
      {"topmost", WVTPROP_WINDOW_ACTION, action(WVTACT_SHOW_STATE, num(WVTSHOW_TOPMOST))},
      {"not topmost", WVTPROP_WINDOW_ACTION, action(WVTACT_SHOW_STATE, num(WVTSHOW_NOT_TOPMOST))},
      {"maximise", WVTPROP_WINDOW_ACTION, action(WVTACT_SHOW_STATE, num(WVTSHOW_MAXIMIZE))},
      {"minimise", WVTPROP_WINDOW_ACTION, action(WVTACT_SHOW_STATE, num(WVTSHOW_MINIMIZE))},
      {"hide", WVTPROP_WINDOW_ACTION, action(WVTACT_SHOW_STATE, num(WVTSHOW_HIDE))},
      {"show normally", WVTPROP_WINDOW_ACTION, action(WVTACT_SHOW_STATE, num(WVTSHOW_NORMAL))},
      {"WVT_SHOWWINDOW normal", WVTPROP_WINDOW_ACTION,
       action(WVTACT_SHOW_WINDOW, num(SW_SHOWNORMAL))},
      {"WVT_SHOWWINDOW show", WVTPROP_WINDOW_ACTION, action(WVTACT_SHOW_WINDOW, num(SW_SHOW))},
      {"WVT_SHOWWINDOW minimised", WVTPROP_WINDOW_ACTION,
       action(WVTACT_SHOW_WINDOW, num(SW_SHOWMINIMIZED))},
      {"WVT_SHOWWINDOW restore", WVTPROP_WINDOW_ACTION,
       action(WVTACT_SHOW_WINDOW, num(SW_RESTORE))},
  };
  // Each change must touch the console at least once, or the activation check would pass with
  // nothing to check.
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    watchedCalls.clear();
    info(change.code, change.args);
    EXPECT_FALSE(watchedCalls.empty()) << "the window was moved, sized or shown";
    EXPECT_TRUE(activationStays(watchedCalls)) << joined(watchedCalls);
  }
  SCOPED_TRACE("a new mode");
  watchedCalls.clear();
  // SETMODE resizes outside BS_GTINFO; 30 × 90 must also refit without activation, and 25 × 80 is
  // set back afterwards.
  EXPECT_TRUE(rt::callByName("SETMODE", {num(30), num(90)}).asLogical());
  EXPECT_FALSE(watchedCalls.empty()) << "the window was sized";
  EXPECT_TRUE(activationStays(watchedCalls)) << joined(watchedCalls);
  rt::callByName("SETMODE", {num(25), num(80)});

  // Restoring the previous addresses and clearing the globals keeps the hooks out of later tests.
  wvt_test::patchImport("user32.dll", "SetWindowPos", reinterpret_cast<void*>(realSetWindowPos));
  wvt_test::patchImport("user32.dll", "ShowWindow", reinterpret_cast<void*>(realShowWindow));
  wvt_test::patchImport("user32.dll", "GetActiveWindow",
                        reinterpret_cast<void*>(realGetActiveWindow));
  wvt_test::patchImport("user32.dll", "SetActiveWindow",
                        reinterpret_cast<void*>(realSetActiveWindow));
  watchedWindow = nullptr;
  activeWindow = nullptr;
  DestroyWindow(over);
}

TEST_F(PropertyTest, TitleWithAWindow) {
  HWND window = showWindow();
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string name = exe;
  // The default title is the executable's file name without its directory or extension; setting a
  // title answers that old one.
  name = name.substr(name.find_last_of("\\/") + 1);
  name = name.substr(0, name.rfind('.'));
  EXPECT_EQ(show(info(WVTPROP_TITLE, {text("Console under test")})), "C:" + name);
  char title[64] = {};
  GetWindowTextA(window, title, sizeof title);
  EXPECT_STREQ(title, "Console under test");
  SetWindowTextA(window, "");
  EXPECT_EQ(show(info(WVTPROP_TITLE, {})), "C:");
  std::string longTitle(200, 'T');
  SetWindowTextA(window, longTitle.c_str());
  // Reads are cut to 127 characters, so a 200-character title answers its first 127.
  EXPECT_EQ(show(info(WVTPROP_TITLE, {})), "C:" + longTitle.substr(0, 127));
}

bool menuItemGreyed(HWND window, UINT item) {
  // Looks the item up by command id; FALSE gets the current system menu without resetting it.
  return (GetMenuState(GetSystemMenu(window, FALSE), item, MF_BYCOMMAND) & MF_GRAYED) != 0;
}

TEST_F(PropertyTest, SystemMenuItemsWithAWindow) {
  HWND window = showWindow();
  // Closable with NIL answers the old true and greys Close; true then answers false and restores
  // it.
  EXPECT_EQ(show(info(WVTPROP_CLOSABLE, {Value()})), "L:T");
  EXPECT_TRUE(menuItemGreyed(window, SC_CLOSE));
  EXPECT_EQ(show(info(WVTPROP_CLOSABLE, {flag(true)})), "L:F");
  EXPECT_FALSE(menuItemGreyed(window, SC_CLOSE));

  EXPECT_EQ(show(info(WVTPROP_MARK_MENU, {flag(false)})), "L:T");
  EXPECT_TRUE(menuItemGreyed(window, WVT_MENU_MARK_COPY));
  // A text answers the old item text, turns the item back on and renames it.
  EXPECT_EQ(show(info(WVTPROP_MARK_MENU, {text("Select")})), "C:Mark and Copy");
  EXPECT_FALSE(menuItemGreyed(window, WVT_MENU_MARK_COPY));
  char item[32] = {};
  GetMenuStringA(GetSystemMenu(window, FALSE), WVT_MENU_MARK_COPY, item, sizeof item, MF_BYCOMMAND);
  EXPECT_STREQ(item, "Select");
  EXPECT_TRUE(record()->markMenuEnabled);
}

TEST_F(PropertyTest, ResizableChangesTheFrame) {
  HWND window = showWindow();
  // False answers the old true, drops the sizing frame and the maximise box, keeps minimise and
  // leaves the window visible.
  EXPECT_EQ(show(info(WVTPROP_RESIZABLE, {flag(false)})), "L:T");
  LONG style = GetWindowLongA(window, GWL_STYLE);
  EXPECT_EQ(style & WS_THICKFRAME, 0);
  EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
  EXPECT_NE(style & WS_MINIMIZEBOX, 0);
  EXPECT_TRUE(IsWindowVisible(window));
  info(WVTPROP_RESIZABLE, {flag(true)});
  // True restores every WS_OVERLAPPEDWINDOW bit.
  EXPECT_EQ(GetWindowLongA(window, GWL_STYLE) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
}

TEST_F(PropertyTest, SizesWithAWindowResizeIt) {
  HWND window = showWindow();
  // 800 / 8 = 100 columns, answering the old 640.
  EXPECT_EQ(show(info(WVTPROP_WIDTH_PX, {num(800)})), "N:640");
  EXPECT_EQ(record()->cols, 100);
  // The answer is the previous size, 800 × 400; the new 720 × 480 becomes 90 columns by 480 / 16 =
  // 30 rows, and the client is fitted to that grid.
  EXPECT_EQ(show(info(WVTPROP_SIZE_PX, {array({num(720), num(480)})})), "A{N:800,N:400}");
  EXPECT_EQ(record()->cols, 90);
  EXPECT_EQ(record()->rows, 30);
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 90 * record()->cellWidth);
  EXPECT_EQ(client.bottom, 30 * record()->cellHeight);
}

TEST_F(PropertyTest, MovesWithAWindow) {
  HWND window = showWindow();
  EXPECT_EQ(show(info(WVTPROP_MOVE_PX, {num(100), num(50)})), "L:T");
  RECT rect;
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, 100);
  EXPECT_EQ(rect.top, 50);
  // Row comes first, then column: row 2, column 3 puts the window at x = 3 × cellWidth, y = 2 ×
  // cellHeight.
  EXPECT_EQ(show(info(WVTPROP_MOVE_CELLS, {num(2), num(3)})), "L:T");
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, 3 * record()->cellWidth);
  EXPECT_EQ(rect.top, 2 * record()->cellHeight);
  EXPECT_EQ(show(info(WVTPROP_MOVE_PX, {num(100)})), "U") << "both coordinates are needed";
}

TEST_F(PropertyTest, ShiftStateReadsAndSetsTheKeyboard) {
  BYTE saved[256];
  GetKeyboardState(saved);
  // The flags are written into the thread's keyboard state: Shift and Alt down, Caps Lock toggled
  // on, Control left up.
  info(WVTPROP_SHIFT_STATE, {num(WVTKBD_SHIFT | WVTKBD_ALT | WVTKBD_CAPSLOCK)});
  EXPECT_NE(GetKeyState(VK_SHIFT) & 0x8000, 0);
  EXPECT_NE(GetKeyState(VK_MENU) & 0x8000, 0);
  EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0);
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
  // A new value answers the previous flags; 0x7FF limits the bits compared.
  Value flags = info(WVTPROP_SHIFT_STATE, {num(0)});
  EXPECT_EQ(flags.asInteger() & 0x7FF, WVTKBD_SHIFT | WVTKBD_ALT | WVTKBD_CAPSLOCK);
  // The zero just set cleared the flags, so the plain query answers 0.
  EXPECT_EQ(show(info(WVTPROP_SHIFT_STATE, {})), "N:0");
  // Putting the saved state back keeps the forced keys out of later tests.
  SetKeyboardState(saved);
}

TEST_F(PropertyTest, SystemValues) {
  UINT blink = GetCaretBlinkTime();
  // Setting the blink time answers the old system value; it is set back at once because the
  // setting is system-wide.
  EXPECT_EQ(show(info(WVTPROP_CARET_BLINK, {num(700)})), "N:" + std::to_string(blink));
  EXPECT_EQ(GetCaretBlinkTime(), 700u);
  SetCaretBlinkTime(blink);
  // The process's standard handles as they are now: each set to a value of its own.
  const struct {
    DWORD which;
    int code;
    intptr_t value;
  } handles[] = {{STD_INPUT_HANDLE, WVTPROP_STDIN, 0x1234},
                 {STD_OUTPUT_HANDLE, WVTPROP_STDOUT, 0x5678},
                 {STD_ERROR_HANDLE, WVTPROP_STDERR, 0x9ABC}};
  HANDLE saved[3];
  for (int i = 0; i < 3; ++i) {
    saved[i] = GetStdHandle(handles[i].which);
    SetStdHandle(handles[i].which, reinterpret_cast<HANDLE>(handles[i].value));
  }
  std::string answers[3];
  for (int i = 0; i < 3; ++i) answers[i] = show(info(handles[i].code, {}));
  // The handles are restored before any check runs, so the process gets them back whatever the
  // answers were.
  for (int i = 0; i < 3; ++i) SetStdHandle(handles[i].which, saved[i]);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(answers[i], "N:" + std::to_string(handles[i].value)) << handles[i].code;
  }
}

TEST_F(PropertyTest, CreationParametersOnlyBeforeTheWindow) {
  Value eight = Value::newArray(8);
  info(WVTPROP_CREATE_PARAMS, {eight});
  // configured stays 0 when the array does not have 9 elements.
  EXPECT_EQ(record()->createParams->configured, 0) << "exactly 9 elements are needed";

  // By position: 0 extended style (NIL gives 0), 1 style, 2 x, 3 y, 4 width, 5 height, 7 visible,
  // 8 row/column units; an element of the wrong type keeps its default, as the text height and the
  // numeric units show.
  info(WVTPROP_CREATE_PARAMS, {array({Value(), num(WS_OVERLAPPEDWINDOW), num(30), num(40), num(500),
                                      text("x"), Value(), flag(true), num(1)})});
  WvtCreateParams* p = record()->createParams.get();
  EXPECT_TRUE(p->configured);
  EXPECT_EQ(p->exStyle, 0);
  EXPECT_EQ(p->x, 30);
  EXPECT_EQ(p->y, 40);
  EXPECT_EQ(p->width, 500);
  EXPECT_EQ(p->height, CW_USEDEFAULT) << "a text is not a number";
  EXPECT_TRUE(p->visible);
  EXPECT_EQ(p->rowColUnits, 0) << "a number is not a logical";
  EXPECT_FALSE(record()->centreWindow);

  HWND window = showWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  info(WVTPROP_CREATE_PARAMS,
       {array({num(0), num(0), num(1), num(2), num(3), num(4), Value(), flag(false), flag(true)})});
  EXPECT_EQ(p->x, 30) << "nothing changes once the window exists";
  EXPECT_FALSE(p->rowColUnits);
}

// A 16 x 16 icon file of one colour, written beside the test.
std::string writeIconFile() {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  std::string path = std::string(dir) + "wvt_property_test.ico";
  std::vector<uint8_t> bytes;
  auto put16 = [&](unsigned v) {
    bytes.push_back(v & 0xFF);
    bytes.push_back((v >> 8) & 0xFF);
  };
  auto put32 = [&](unsigned v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  // Worked: 40-byte header + 16 × 16 pixels × 4 bytes + 16 mask rows × 4 bytes = 40 + 1024 + 64 =
  // 1128.
  const unsigned imageSize = 40 + 16 * 16 * 4 + 16 * 4;
  put16(0), put16(1), put16(1);  // icon directory, one image
  bytes.push_back(16), bytes.push_back(16), bytes.push_back(0), bytes.push_back(0);
  // The image follows 6 bytes of directory and one 16-byte entry, hence offset 22.
  put16(1), put16(32), put32(imageSize), put32(6 + 16);  // entry: planes, bits, size, offset
  // Height 32 is twice 16, because the bitmap height covers both the colour image and the mask.
  put32(40), put32(16), put32(32), put16(1), put16(32);  // header: height holds both masks
  put32(0), put32(16 * 16 * 4), put32(0), put32(0), put32(0), put32(0);
  for (int i = 0; i < 16 * 16; ++i) put32(0xFF2080C0);  // opaque pixels
  // Each AND-mask row is 16 bits padded to 4 bytes; zero bits leave every pixel shown.
  for (int i = 0; i < 16; ++i) put32(0);                // AND mask
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return path;
}

TEST_F(PropertyTest, IconsFromFilesAndResources) {
  std::string path = writeIconFile();
  // Loading from a file answers the new icon handle and marks the icon as owned by the record.
  Value before = info(WVTPROP_ICON_FILE, {text(path)});
  EXPECT_NE(record()->icon, nullptr);
  EXPECT_TRUE(record()->iconOwned);
  EXPECT_EQ(show(before), show(num(reinterpret_cast<intptr_t>(record()->icon))))
      << "the icon is taken after the change";

  HWND window = showWindow();
  // A window created after the change takes the record's icon as its big icon.
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, ICON_BIG, 0)), record()->icon)
      << "a new window takes the icon";

  HICON fileIcon = record()->icon;
  // Switching to a resource icon destroys the owned file icon and clears the owned flag; the
  // answer is again the new handle.
  Value resource = info(WVTPROP_ICON_RESOURCE, {num(1)});
  ICONINFO iconInfo;
  EXPECT_FALSE(GetIconInfo(fileIcon, &iconInfo)) << "the owned icon was destroyed";
  EXPECT_FALSE(record()->iconOwned);
  EXPECT_EQ(show(resource), show(num(reinterpret_cast<intptr_t>(record()->icon))));
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, ICON_SMALL, 0)),
            record()->icon);
  // A logical argument loads nothing and answers the current icon.
  EXPECT_EQ(show(info(WVTPROP_ICON_RESOURCE, {flag(true)})), show(resource))
      << "a logical changes nothing";
  DeleteFileA(path.c_str());
}

TEST_F(PropertyTest, IconResourceByNumberAndName) {
  EXPECT_NE(info(WVTPROP_ICON_RESOURCE, {num(5)}).asInteger(), 0);
  // Resources are found by number or by name; an unknown name answers 0 and leaves the record with
  // no icon.
  EXPECT_NE(info(WVTPROP_ICON_RESOURCE, {text("WVTTESTICON")}).asInteger(), 0);
  EXPECT_EQ(info(WVTPROP_ICON_RESOURCE, {text("NOSUCHICON")}).asInteger(), 0);
  EXPECT_EQ(record()->icon, nullptr);
  // 0x10005 is taken as 16 bits, which gives 5 as in the first lookup.
  EXPECT_NE(info(WVTPROP_ICON_RESOURCE, {num(0x10005)}).asInteger(), 0)
      << "resource numbers are taken as 16-bit";
}

TEST_F(PropertyTest, OtherTerminalsWindows) {
  showWindow();
  // A second terminal object with a console window of its own; ours stays current.
  ConsoleTerminal other;
  other.createWindow();
  // Ours is made current again after the other window is created, so the requests below come from
  // this terminal.
  rt::setCurrentTerminal(terminal());
  ASSERT_NE(other.window(), nullptr);
  Value handle = rt::terminalHandle(other.terminal());
  // Disable answers U and acts on the other terminal's window, not ours.
  EXPECT_EQ(show(info(WVTPROP_DISABLE_WINDOW, {handle})), "U");
  EXPECT_FALSE(IsWindowEnabled(other.window()));
  info(WVTPROP_ENABLE_WINDOW, {handle});
  EXPECT_TRUE(IsWindowEnabled(other.window()));
  info(WVTPROP_FOCUS_WINDOW, {handle});
  EXPECT_EQ(GetFocus(), other.window());

  // A terminal object without this driver's record is left alone.
  rt::TerminalPtr plain = rt::makeTerminal();
  // A terminal without this driver's record and a bare number are both ignored, so the other
  // window stays enabled.
  info(WVTPROP_DISABLE_WINDOW, {rt::terminalHandle(plain.get())});
  info(WVTPROP_DISABLE_WINDOW, {num(12345)});
  EXPECT_TRUE(IsWindowEnabled(other.window()));
}

TEST_F(PropertyTest, NotifierGoesToTheBase) {
  EXPECT_EQ(show(info(WVTPROP_NOTIFIER, {})), "U");
  info(WVTPROP_NOTIFIER, {rt::compileBlock("{|nEvent| nEvent * 2}")});
  EXPECT_EQ(show(info(WVTPROP_NOTIFIER, {})), "B");
  // The block doubles its event argument, so the answer is twice WVT_NOTIFY_RESIZED's number, here
  // 10.
  EXPECT_EQ(wvt_RaiseNotifier(record(), WVT_NOTIFY_RESIZED), 10);
  info(WVTPROP_NOTIFIER, {Value()});
  EXPECT_EQ(show(info(WVTPROP_NOTIFIER, {})), "U") << "a present NIL leaves no notifier";
}

TEST_F(PropertyTest, NonNumericCodeIsArgumentError3012) {
  rt::ErrorInfo seen;
  // The handler records the error and supplies a substitute value, which BS_GTINFO then returns.
  rt::ErrorHandler previous = rt::setErrorHandler([&](const rt::ErrorInfo& e) {
    seen = e;
    rt::ErrorOutcome outcome;
    outcome.substitute = text("substitute");
    return outcome;
  });
  // A text code, even one that reads as a number, raises BASE 3012 and keeps both arguments.
  Value v = rt::callByName("BS_GTINFO", {text("26"), text("title")});
  // The previous handler is put back before the checks run.
  rt::setErrorHandler(previous);
  EXPECT_EQ(seen.subsystem, "BASE");
  EXPECT_EQ(seen.subCode, 3012);
  EXPECT_EQ(seen.description, "Argument error");
  EXPECT_EQ(seen.operation, "BS_GTINFO");
  EXPECT_EQ(seen.arguments.size(), 2u);
  EXPECT_EQ(show(v), "C:substitute");
}

}  // namespace
}  // namespace wvt_test
