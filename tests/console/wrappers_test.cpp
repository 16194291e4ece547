// The script wrappers of the console window: their values, their defaults and the
// requests they make, called by name as a server code block calls them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "console/clipboard.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "tests/console/script_window_fixture.h"

namespace wvt_test {
namespace {

using rt::Value;

// WrappersTest adds nothing of its own; it only gives these tests a name while they use the
// ScriptWindowTest helpers (call, show, record, showWindow, pump, takeKeys, calloutLog).
class WrappersTest : public ScriptWindowTest {};

// No window is shown here, so most setters return "U". The cases run in order against one shared
// record, so later results depend on earlier ones. WVT_SETALTF4CLOSE with no flag returns the old
// true and turns it off, so the next call returns F. WVT_CENTERWINDOW with no argument keeps
// centring on, so WVT_WINDOWCENTRE still returns T. That call turns it off, so the last
// WVT_CENTERWINDOW returns F. WVT_GETRGBCOLOR accepts only 1 to 16: 0 and 17 give "U", and 16
// gives white.
TEST_F(WrappersTest, MarkersAndValuesWithoutAWindow) {
  struct Case {
    const char* name;
    std::vector<Value> args;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"WVT_CORE", {}, "U"},
      {"WVT_UTILS", {}, "U"},
      {"WVT_SETTITLE", {text("lost")}, "U"},
      {"WVT_GETTITLE", {}, "U"},
      {"WVT_SETICON", {}, "U"},
      {"WVT_SETCODEPAGE", {num(0)}, "N:255"},
      {"WVT_GETRGBCOLOR", {num(0)}, "U"},
      {"WVT_GETRGBCOLOR", {num(17)}, "U"},
      {"WVT_GETRGBCOLOR", {num(16)}, "N:" + std::to_string(RGB(255, 255, 255))},
      {"WVT_GETSCREENWIDTH", {}, "N:" + std::to_string(GetSystemMetrics(SM_CXSCREEN))},
      {"WVT_GETSCREENHEIGHT", {}, "N:" + std::to_string(GetSystemMetrics(SM_CYSCREEN))},
      {"WVT_GETWINDOWHANDLE", {}, "U"},
      {"WVT_PROCESSMESSAGES", {}, "L:T"},
      {"WVT_RESETWINDOW", {}, "U"},
      {"WVT_SETTIMER", {num(5001), num(10)}, "U"},
      {"WVT_KILLTIMER", {num(5001)}, "U"},
      {"WVT_SETONTOP", {}, "U"},
      {"WVT_SETASNORMAL", {}, "U"},
      {"WVT_MINIMIZE", {}, "U"},
      {"WVT_MAXIMIZE", {}, "U"},
      {"WVT_HIDE", {}, "U"},
      {"WVT_SHOW", {}, "U"},
      {"WVT_SETWINDOWPOS", {num(10), num(10)}, "U"},
      {"WVT_SHOWWINDOW", {num(SW_SHOW)}, "U"},
      {"WVT_UPDATE", {}, "U"},
      {"WVT_SETALTF4CLOSE", {}, "L:T"},
      {"WVT_SETALTF4CLOSE", {flag(true)}, "L:F"},
      {"WVT_CENTERWINDOW", {}, "L:T"},
      {"WVT_WINDOWCENTRE", {flag(false)}, "L:T"},
      {"WVT_CENTERWINDOW", {}, "L:F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // callByName takes a span of CallArg, so each Value is copied into a CallArg vector that lives
    // through the call.
    std::vector<rt::CallArg> args(c.args.begin(), c.args.end());
    EXPECT_EQ(show(rt::callByName(c.name, std::span<rt::CallArg>(args))), c.expected);
  }
  // The final no-argument WVT_CENTERWINDOW switched centring back on, so even without a window the
  // setters write to the record.
  EXPECT_TRUE(record()->centreWindow);
  // The handle stays null because showWindow was never called in this test.
  EXPECT_EQ(record()->windowHandle, nullptr);
}

TEST_F(WrappersTest, TitleAndWindowStateWithAWindow) {
  HWND window = showWindow();
  // Sets a known title first, so the next setter has a previous title to return.
  call("WVT_SETTITLE", {text("First")});
  EXPECT_EQ(show(call("WVT_SETTITLE", {text("Second")})), "C:First");
  EXPECT_EQ(show(call("WVT_GETTITLE")), "C:Second");
  // The handle comes back as a number made from the low 32 bits of the HWND.
  EXPECT_EQ(show(call("WVT_GETWINDOWHANDLE")),
            show(num(static_cast<int32_t>(reinterpret_cast<intptr_t>(window)))));
  EXPECT_EQ(show(call("WVT_SETONTOP")), "L:T");
  // WVT_SETONTOP works through the real extended style, so WS_EX_TOPMOST is checked on the window
  // itself.
  EXPECT_NE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  EXPECT_EQ(show(call("WVT_SETASNORMAL")), "L:T");
  // The two numbers become the frame's left and top in screen coordinates, as GetWindowRect reads
  // them back.
  EXPECT_EQ(show(call("WVT_SETWINDOWPOS", {num(40), num(30)})), "L:T");
  RECT frame;
  GetWindowRect(window, &frame);
  EXPECT_EQ(frame.left, 40);
  EXPECT_EQ(frame.top, 30);
  // WVT_HIDE returns "U" even when a window exists, unlike the setters above.
  EXPECT_EQ(show(call("WVT_HIDE")), "U");
  EXPECT_FALSE(IsWindowVisible(window));
  call("WVT_SHOW");
  EXPECT_TRUE(IsWindowVisible(window));
  call("WVT_MINIMIZE");
  EXPECT_TRUE(IsIconic(window));
  // WVT_SHOWWINDOW passes a show command such as SW_RESTORE to the window.
  call("WVT_SHOWWINDOW", {num(SW_RESTORE)});
  EXPECT_FALSE(IsIconic(window));
  call("WVT_MAXIMIZE");
  EXPECT_TRUE(IsZoomed(window));
  // The window is shown again before the ALT+F4 check, which reads its system menu.
  call("WVT_SHOW");
  EXPECT_EQ(show(call("WVT_SETALTF4CLOSE")), "L:T") << "a missing flag is a present NIL";
  // Turning ALT+F4 closing off also greys the Close item of the system menu.
  EXPECT_NE(GetMenuState(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_FALSE(record()->altF4Closes);
}

TEST_F(WrappersTest, PaletteWrappers) {
  // WVT_GETPALETTE returns 16 colours; array entry 7 is RGB(198,198,198).
  Value palette = call("WVT_GETPALETTE");
  ASSERT_TRUE(palette.isArray());
  ASSERT_EQ(palette.asArray()->size(), 16u);
  EXPECT_EQ(show((*palette.asArray())[7]), "N:" + std::to_string(RGB(198, 198, 198)));
  Value changed = Value::newArray(16);
  // Each new entry holds its own index, so a later read can show which entry it came from.
  for (int k = 0; k < 16; ++k) (*changed.asArray())[k] = num(k);
  // WVT_SETPALETTE returns the palette it replaces.
  EXPECT_EQ(show(call("WVT_SETPALETTE", {changed})), show(palette));
  // WVT_GETRGBCOLOR counts from 1: argument 4 reads array entry 3, which now holds 3.
  EXPECT_EQ(show(call("WVT_GETRGBCOLOR", {num(4)})), "N:3");
}

TEST_F(WrappersTest, SetFontFillsOnlyNilArguments) {
  // The quality is preset to 2 so the call below, which gives only four arguments, can show that
  // the missing fifth keeps the current value.
  record()->fontQuality = 2;
  EXPECT_EQ(show(call("WVT_SETFONT", {text("Courier New"), num(16), num(0), num(0)})), "L:T");
  EXPECT_EQ(record()->fontWidth, 0) << "0 is not NIL";
  EXPECT_EQ(record()->fontWeight, 0);
  EXPECT_EQ(record()->fontQuality, 2) << "the missing quality takes the current one";

  // Presetting height, width and weight shows which defaults come from the record. With no
  // arguments, the height becomes the cell height, while width, weight and face keep their current
  // values.
  record()->fontHeight = 30;
  record()->fontWidth = 9;
  record()->fontWeight = 700;
  EXPECT_EQ(show(call("WVT_SETFONT")), "L:T");
  EXPECT_EQ(record()->fontHeight, record()->cellHeight) << "the height default is the cell height";
  EXPECT_EQ(record()->fontWidth, 9);
  EXPECT_EQ(record()->fontWeight, 700);
  EXPECT_STREQ(record()->fontFace, "Courier New");

  // A height of 300 is refused. The call returns false and the font height is 16 afterwards.
  EXPECT_EQ(show(call("WVT_SETFONT", {text("Courier New"), num(300)})), "L:F");
  EXPECT_EQ(record()->fontHeight, 16);
}

TEST_F(WrappersTest, SetCodePageAndFontWithAWindow) {
  showWindow();
  // WVT_SETCODEPAGE returns the page in use before the call. 0 changes nothing, and 1 takes
  // effect, so the third call returns 1.
  EXPECT_EQ(show(call("WVT_SETCODEPAGE", {num(0)})), "N:255") << "0 is ignored";
  EXPECT_EQ(show(call("WVT_SETCODEPAGE", {num(1)})), "N:255");
  EXPECT_EQ(show(call("WVT_SETCODEPAGE", {num(255)})), "N:1");
  EXPECT_EQ(show(call("WVT_SETFONT", {text("Courier New"), num(20), num(-10)})), "L:T");
  // Given a width of -10, the cell width still comes out as 10.
  EXPECT_EQ(record()->cellWidth, 10);
}

// Reads the clipboard in one given format through the console helper, without the wrappers, so the
// test sees exactly what was stored.
std::string rawClipboard(UINT format) { return wvt_GetClipboardText(format); }

TEST_F(WrappersTest, ClipboardRoundTripInTheOemFormat) {
  ClipboardLock clipboard;
  // Character set 255: OEM text. Byte 0xC4 is a box-drawing line in the OEM set.
  EXPECT_EQ(show(call("WVT_SETCLIPBOARD", {text("ab\xC4")})), "U");
  // Under the default character set 255, WVT_SETCLIPBOARD stores CF_OEMTEXT byte for byte, and
  // WVT_GETCLIPBOARD reads it back unchanged.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_OEMTEXT));
  EXPECT_EQ(rawClipboard(CF_OEMTEXT), "ab\xC4");
  EXPECT_EQ(show(call("WVT_GETCLIPBOARD")), "C:ab\xC4");
  // Text that another program put as ANSI arrives converted to OEM.
  wvt_PutClipboardText(CF_TEXT, "\xC4");  // A with diaeresis in the ANSI code page
  // The expected text is that one ANSI byte converted by CharToOemBuffA; the zero-filled second
  // byte ends the string.
  char oem[2] = {};
  CharToOemBuffA("\xC4", oem, 1);
  EXPECT_EQ(show(call("WVT_GETCLIPBOARD")), std::string("C:") + oem);
}

TEST_F(WrappersTest, ClipboardRoundTripInTheAnsiFormat) {
  ClipboardLock clipboard;
  // Character set 1 moves the wrappers to CF_TEXT for both putting and getting.
  call("WVT_SETCODEPAGE", {num(1)});
  EXPECT_EQ(show(call("WVT_SETCLIPBOARD", {text("plain \xE9")})), "U");
  EXPECT_EQ(rawClipboard(CF_TEXT), "plain \xE9");
  EXPECT_EQ(show(call("WVT_GETCLIPBOARD")), "C:plain \xE9");
  // With no text, or with a number, WVT_SETCLIPBOARD stores nothing and returns what the clipboard
  // already holds.
  EXPECT_EQ(show(call("WVT_SETCLIPBOARD")), "C:plain \xE9") << "no text: nothing is put";
  EXPECT_EQ(show(call("WVT_SETCLIPBOARD", {num(5)})), "C:plain \xE9");
  EXPECT_EQ(rawClipboard(CF_TEXT), "plain \xE9");
  // The clipboard is emptied directly, and WVT_GETCLIPBOARD then returns an empty text, not "U".
  OpenClipboard(nullptr);
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(show(call("WVT_GETCLIPBOARD")), "C:");
}

TEST_F(WrappersTest, PasteTypesTheClipboard) {
  ClipboardLock clipboard;
  call("WVT_SETCLIPBOARD", {text("ab\r\n")});
  EXPECT_EQ(show(call("WVT_PASTEFROMCLIPBOARD")), "U");
  // Each byte of the clipboard text becomes one key code, in order, in both the key queue and the
  // key callout. For example, "ab\r\n" gives 97, 98, 13 and 10.
  EXPECT_EQ(takeKeys(), (std::vector<int>{97, 98, 13, 10}));
  EXPECT_EQ(calloutLog().keys, (std::vector<int>{97, 98, 13, 10}));

  call("WVT_SETCLIPBOARD", {text("\xB3")});
  call("WVT_PASTEFROMCLIPBOARD");
  // 0xB3 would be -77 as a signed char, but the key code is 179.
  EXPECT_EQ(takeKeys(), std::vector<int>{0xB3}) << "bytes from 128 stay positive";

  OpenClipboard(nullptr);
  EmptyClipboard();
  CloseClipboard();
  // The callout log is cleared first, so the empty checks below see only this paste of an empty
  // clipboard.
  calloutLog().keys.clear();
  call("WVT_PASTEFROMCLIPBOARD");
  EXPECT_TRUE(takeKeys().empty());
  EXPECT_TRUE(calloutLog().keys.empty());
}

TEST_F(WrappersTest, KeyboardQueuesAndReports) {
  EXPECT_EQ(show(call("WVT_KEYBOARD", {num(-33)})), "U");
  // A text argument queues nothing, so only the earlier -33 is recorded.
  call("WVT_KEYBOARD", {text("x")});
  EXPECT_EQ(takeKeys(), std::vector<int>{-33});
  EXPECT_EQ(calloutLog().keys, std::vector<int>{-33});
}

TEST_F(WrappersTest, TimersTickIntoTheTimerCallout) {
  // Before the window exists the timer is not created, so pumping delivers no ticks.
  call("WVT_SETTIMER", {num(5001), num(10)});
  pump();
  EXPECT_TRUE(calloutLog().timers.empty()) << "no timer before the window exists";

  HWND window = showWindow();
  call("WVT_SETTIMER", {num(5001), num(10)});
  call("WVT_SETTIMER", {num(5020), num(20)});
  // pumpUntil waits for at least three ticks of 5001 and two of 5020. The lambda counts any id
  // that is not 5001 as b, and the loop after it confirms no other id appeared.
  ASSERT_TRUE(pumpUntil([] {
    int a = 0, b = 0;
    for (int id : calloutLog().timers) (id == 5001 ? a : b)++;
    return a >= 3 && b >= 2;
  }));
  for (int id : calloutLog().timers) EXPECT_TRUE(id == 5001 || id == 5020) << id;

  // Setting an id again changes its period; killing it stops it.
  call("WVT_SETTIMER", {num(5001), num(15)});
  call("WVT_KILLTIMER", {num(5020)});
  // KillTimer on the real window fails for 5020, which shows WVT_KILLTIMER removed it. It succeeds
  // for 5001, which shows the re-set timer still exists; that call also stops it.
  EXPECT_FALSE(KillTimer(window, 5020));
  EXPECT_TRUE(KillTimer(window, 5001));

  // WVT_PROCESSMESSAGES is what dispatches the ticks in the session loop.
  calloutLog().timers.clear();
  call("WVT_SETTIMER", {num(5002), num(10)});
  // The loop allows at most 500 rounds of 2 ms. Ticks arrive only because WVT_PROCESSMESSAGES
  // dispatches them, and it returns true on every round.
  for (int i = 0; i < 500 && calloutLog().timers.empty(); ++i) {
    EXPECT_EQ(show(call("WVT_PROCESSMESSAGES")), "L:T");
    Sleep(2);
  }
  EXPECT_FALSE(calloutLog().timers.empty());
  // Kills the timer so it does not keep ticking after the test.
  call("WVT_KILLTIMER", {num(5002)});
}

TEST_F(WrappersTest, SetIconChoosesTheRequest) {
  // A number loads a resource icon, which the record marks as not owned.
  call("WVT_SETICON", {num(5)});
  EXPECT_NE(record()->icon, nullptr);
  EXPECT_FALSE(record()->iconOwned);

  // The icon is cleared first, so a non-null icon afterwards can only come from this call.
  record()->icon = nullptr;
  call("WVT_SETICON", {Value(), text("WVTTESTICON")});
  EXPECT_NE(record()->icon, nullptr) << "the resource name in the second argument";

  call("WVT_SETICON", {text("no such file.ico")});
  EXPECT_EQ(record()->icon, nullptr) << "a text alone names an icon file";
  // Even when the file fails to load, the icon is marked as owned.
  EXPECT_TRUE(record()->iconOwned);

  call("WVT_SETICON", {num(5)});
  HICON resource = record()->icon;
  call("WVT_SETICON", {flag(true), num(3)});
  // A logical first argument leaves the icon from the previous call in place.
  EXPECT_EQ(record()->icon, resource) << "neither a number nor a text: nothing";
  EXPECT_EQ(show(call("WVT_SETICON", {num(5)})), "U");
}

TEST_F(WrappersTest, CentreWindowDefaults) {
  HWND window = showWindow();
  // The window is moved to 0,0 first, so a centred window shows up as a left edge greater than 0.
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // With no arguments the old true is returned and centring stays on, but the window is not moved.
  EXPECT_EQ(show(call("WVT_CENTERWINDOW")), "L:T");
  RECT frame;
  GetWindowRect(window, &frame);
  EXPECT_EQ(frame.left, 0) << "reset defaults to false";
  EXPECT_EQ(show(call("WVT_WINDOWCENTRE", {flag(true), flag(true)})), "L:T");
  GetWindowRect(window, &frame);
  EXPECT_GT(frame.left, 0);
  // False turns centring off in the record.
  call("WVT_CENTERWINDOW", {flag(false)});
  EXPECT_FALSE(record()->centreWindow);
}

}  // namespace
}  // namespace wvt_test
