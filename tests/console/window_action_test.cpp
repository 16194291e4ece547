// The window actions of the property interface (code 1000) and its show states.
#include <gtest/gtest.h>
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <cstring>
#include <string>

#include "console/property_codes.h"
#include "tests/console/import_patch.h"
#include "tests/console/script_window_fixture.h"

namespace wvt_test {
namespace {

using rt::Value;

// Each action goes through BS_GTINFO, with the window action code first and the sub-action second.
// The one-argument form passes no third argument, which differs from passing an undefined value.
class WindowActionTest : public ScriptWindowTest {
 protected:
  Value act(int sub) { return gtInfo({num(WVTPROP_WINDOW_ACTION), num(sub)}); }
  Value act(int sub, const Value& argument) {
    return gtInfo({num(WVTPROP_WINDOW_ACTION), num(sub), argument});
  }
};

// Timers set or killed through the program's import table.
using SetTimerProc = UINT_PTR(WINAPI*)(HWND, UINT_PTR, UINT, TIMERPROC);
using KillTimerProc = BOOL(WINAPI*)(HWND, UINT_PTR);
// The real user32 functions, returned by the patch, so the counting wrappers can forward to them
// and the test can put them back.
SetTimerProc originalSetTimer = nullptr;
KillTimerProc originalKillTimer = nullptr;
// Counts set and kill calls together; the test needs it to stay zero.
int timerCalls = 0;
UINT_PTR WINAPI countingSetTimer(HWND window, UINT_PTR id, UINT period, TIMERPROC procedure) {
  ++timerCalls;
  return originalSetTimer(window, id, period, procedure);
}
BOOL WINAPI countingKillTimer(HWND window, UINT_PTR id) {
  ++timerCalls;
  return originalKillTimer(window, id);
}

TEST_F(WindowActionTest, WithoutAWindowOnlyCentringAndKeysAct) {
  struct Case {
    int sub;
    Value argument;
  };
  // With no window, every sub-action listed here must answer undefined, including the plain
  // numbers 14 and -1; centring and key input are checked after the loop.
  const Case cases[] = {
      {WVTACT_NONE, Value()},
      {WVTACT_WINDOW_HANDLE, Value()},
      {WVTACT_PROCESS_MESSAGES, Value()},
      {WVTACT_RESET_WINDOW, Value()},
      {WVTACT_SHOW_STATE, num(WVTSHOW_TOPMOST)},
      {WVTACT_SHOW_STATE, num(WVTSHOW_HIDE)},
      {WVTACT_SET_TIMER, array({num(5001), num(10)})},
      {WVTACT_KILL_TIMER, num(5001)},
      {WVTACT_MOVE, array({num(10), num(10)})},
      {WVTACT_SHOW_WINDOW, num(SW_SHOW)},
      {WVTACT_UPDATE, Value()},
      {WVTACT_TRAY_ICON, array({num(0), num(2), num(1), text("tip")})},
      {WVTACT_TRANSPARENCY, num(100)},
      {14, Value()},
      {-1, Value()},
  };
  // Without a window not even a thread timer may start (SetTimer with no window
  // would make one): the timer calls are counted.
  timerCalls = 0;
  originalSetTimer = reinterpret_cast<SetTimerProc>(
      patchImport("user32.dll", "SetTimer", reinterpret_cast<void*>(countingSetTimer)));
  originalKillTimer = reinterpret_cast<KillTimerProc>(
      patchImport("user32.dll", "KillTimer", reinterpret_cast<void*>(countingKillTimer)));
  ASSERT_NE(originalSetTimer, nullptr);
  ASSERT_NE(originalKillTimer, nullptr);
  // SCOPED_TRACE adds the sub-action number to any failure inside the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sub);
    EXPECT_EQ(show(act(c.sub, c.argument)), "U");
  }
  // Putting the real functions back before the count is checked keeps it to the calls made in the
  // loop.
  patchImport("user32.dll", "SetTimer", reinterpret_cast<void*>(originalSetTimer));
  patchImport("user32.dll", "KillTimer", reinterpret_cast<void*>(originalKillTimer));
  EXPECT_EQ(timerCalls, 0);
  // None of the actions may have created the window.
  EXPECT_EQ(record()->windowHandle, nullptr);

  // Centring answers the setting as it was before the call. The first element stores the new
  // setting, so {.F., .T.} answers the earlier true and leaves false. The second element asks to
  // place the window now, which needs a window.
  EXPECT_EQ(show(act(WVTACT_CENTRE, array({flag(false), flag(true)}))), "L:T");
  EXPECT_FALSE(record()->centreWindow);
  EXPECT_EQ(show(act(WVTACT_CENTRE)), "L:F") << "an absent argument changes nothing";
  // A number 1 as the first element sets the setting true and answers the false left by the call
  // before.
  EXPECT_EQ(show(act(WVTACT_CENTRE, array({num(1)}))), "L:F");
  EXPECT_TRUE(record()->centreWindow);
  EXPECT_EQ(show(act(WVTACT_CENTRE, flag(true))), "L:T");
  // A non-array argument clears the setting to 0, while the earlier true is answered.
  EXPECT_EQ(record()->centreWindow, 0) << "a logical is not an array";

  // Key 65 is queued and also logged as a call-out; the text "B" is not a number and adds no key.
  EXPECT_EQ(show(act(WVTACT_PUT_KEY, num(65))), "U");
  act(WVTACT_PUT_KEY, text("B"));
  EXPECT_EQ(takeKeys(), std::vector<int>{65});
  EXPECT_EQ(calloutLog().keys, std::vector<int>{65});
}

TEST_F(WindowActionTest, WindowHandleAndMessages) {
  HWND window = showWindow();
  // The handle is compared as a 32-bit number, the form in which the action returns it.
  EXPECT_EQ(show(act(WVTACT_WINDOW_HANDLE)),
            show(num(static_cast<int32_t>(reinterpret_cast<intptr_t>(window)))));
  // Drains the keys left from window creation, so only the posted character is counted.
  takeKeys();
  PostMessageA(window, WM_CHAR, 'q', 0);
  // Processing messages dispatches the posted WM_CHAR, which becomes the key 'q'.
  act(WVTACT_PROCESS_MESSAGES);
  EXPECT_EQ(takeKeys(), std::vector<int>{'q'});
}

TEST_F(WindowActionTest, CentreAndResetRefitTheWindow) {
  HWND window = showWindow();
  SetWindowPos(window, nullptr, 0, 0, 300, 200, SWP_NOZORDER);
  // Reset refits the client area to 640 by 400 after the window was shrunk to 300 by 200.
  act(WVTACT_RESET_WINDOW);
  RECT client, frame;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 400);

  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // With the second element false only the setting is stored, so the window stays at the origin.
  EXPECT_EQ(show(act(WVTACT_CENTRE, array({flag(true), flag(false)}))), "L:T");
  GetWindowRect(window, &frame);
  EXPECT_EQ(frame.left, 0) << "no reset: the window stays";
  act(WVTACT_CENTRE, array({flag(true), flag(true)}));
  GetWindowRect(window, &frame);
  int width = frame.right - frame.left;
  int height = frame.bottom - frame.top;
  // With the second element true the frame is centred in the work area with integer division. For
  // example, a work area 1920 wide from 0 and a frame 656 wide give a left edge of (1920 - 656) /
  // 2 = 632.
  EXPECT_EQ(frame.left, work.left + (work.right - work.left - width) / 2);
  EXPECT_EQ(frame.top, work.top + (work.bottom - work.top - height) / 2);
}

TEST_F(WindowActionTest, ShowStates) {
  HWND window = showWindow();
  // Topmost and not-topmost answer true and toggle WS_EX_TOPMOST; the hide state below answers
  // undefined.
  EXPECT_EQ(show(act(WVTACT_SHOW_STATE, num(WVTSHOW_TOPMOST))), "L:T");
  EXPECT_NE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  EXPECT_EQ(show(act(WVTACT_SHOW_STATE, num(WVTSHOW_NOT_TOPMOST))), "L:T");
  EXPECT_EQ(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);

  EXPECT_EQ(show(act(WVTACT_SHOW_STATE, num(WVTSHOW_HIDE))), "U");
  EXPECT_FALSE(IsWindowVisible(window));
  act(WVTACT_SHOW_STATE, num(WVTSHOW_NORMAL));
  EXPECT_TRUE(IsWindowVisible(window));
  act(WVTACT_SHOW_STATE, num(WVTSHOW_MINIMIZE));
  EXPECT_TRUE(IsIconic(window));
  act(WVTACT_SHOW_STATE, num(WVTSHOW_MAXIMIZE));
  EXPECT_TRUE(IsZoomed(window));
  act(WVTACT_SHOW_STATE, num(WVTSHOW_NORMAL));
  // With resizing forbidden, the maximize state restores the window instead.
  record()->resizable = false;
  act(WVTACT_SHOW_STATE, num(WVTSHOW_MAXIMIZE));
  EXPECT_FALSE(IsZoomed(window)) << "a window that may not be resized is restored instead";
  // A show state of 7 leaves the window visible; a text argument answers undefined.
  act(WVTACT_SHOW_STATE, num(7));
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(show(act(WVTACT_SHOW_STATE, text("1"))), "U");
}

TEST_F(WindowActionTest, MoveShowWindowAndUpdate) {
  HWND window = showWindow();
  EXPECT_EQ(show(act(WVTACT_MOVE, array({num(120), num(70)}))), "L:T");
  RECT frame;
  GetWindowRect(window, &frame);
  EXPECT_EQ(frame.left, 120);
  EXPECT_EQ(frame.top, 70);
  // A number in place of an {x, y} array answers undefined and does not move the window.
  EXPECT_EQ(show(act(WVTACT_MOVE, num(5))), "U") << "the argument must be an array";

  act(WVTACT_SHOW_WINDOW, num(SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(window));
  act(WVTACT_SHOW_WINDOW, num(SW_SHOWNORMAL));
  EXPECT_TRUE(IsWindowVisible(window));

  // Invalidates the whole client area, so the update action must paint it to empty the update
  // region.
  InvalidateRect(window, nullptr, FALSE);
  EXPECT_TRUE(GetUpdateRect(window, nullptr, FALSE));
  act(WVTACT_UPDATE);
  EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
}

TEST_F(WindowActionTest, TimersSetRestartAndKill) {
  HWND window = showWindow();
  act(WVTACT_SET_TIMER, array({num(5001), num(10)}));
  // Waits for three ticks to show that the timer repeats, each carrying id 5001.
  ASSERT_TRUE(pumpUntil([] { return calloutLog().timers.size() >= 3; }));
  for (int id : calloutLog().timers) EXPECT_EQ(id, 5001);
  act(WVTACT_KILL_TIMER, num(5001));
  // Dispatches ticks posted before the kill, so that the log cleared next holds no 5001.
  pump();
  calloutLog().timers.clear();
  // A killed timer posts nothing more: a timer of another id proves time went by.
  act(WVTACT_SET_TIMER, array({num(7), num(30)}));
  ASSERT_TRUE(pumpUntil([] { return calloutLog().timers.size() >= 2; }));
  for (int id : calloutLog().timers) EXPECT_EQ(id, 7);
  act(WVTACT_KILL_TIMER, num(7));
  EXPECT_FALSE(KillTimer(window, 7)) << "the timer is gone";
}

// The action and a copy of the record passed to Shell_NotifyIconA. The starting value 0xFFFFFFFF
// means no call has been made yet.
NOTIFYICONDATAA trayRecord;
DWORD trayAction = 0xFFFFFFFF;
BOOL WINAPI recordTrayCall(DWORD action, PNOTIFYICONDATAA data) {
  trayAction = action;
  std::memcpy(&trayRecord, data, sizeof(NOTIFYICONDATAA));
  return TRUE;
}

TEST_F(WindowActionTest, TrayIconRecordAndHiddenWindow) {
  HWND window = showWindow();
  void* original = wvt_test::patchImport("shell32.dll", "Shell_NotifyIconA",
                                         reinterpret_cast<void*>(recordTrayCall));
  ASSERT_NE(original, nullptr);
  std::string tip(80, 't');
  // The array holds the action, the number 2, icon resource 5 and a tip of 80 characters.
  act(WVTACT_TRAY_ICON, array({num(NIM_ADD), num(2), num(5), text(tip)}));
  // Restored right after the one call, so the patch catches only this action.
  wvt_test::patchImport("shell32.dll", "Shell_NotifyIconA", original);
  EXPECT_EQ(trayAction, static_cast<DWORD>(NIM_ADD));
#if defined(_WIN64)
  // On 64-bit builds the record size is the first-version size; on 32-bit builds it is 88 bytes.
  EXPECT_EQ(trayRecord.cbSize, static_cast<DWORD>(NOTIFYICONDATAA_V1_SIZE));
#else
  EXPECT_EQ(trayRecord.cbSize, 88u);
#endif
  EXPECT_EQ(trayRecord.hWnd, window);
  // The icon id is fixed at 99, and the callback message 0x0977 is the one the window procedure
  // treats as a tray click.
  EXPECT_EQ(trayRecord.uID, 99u);
  EXPECT_EQ(trayRecord.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
  EXPECT_EQ(trayRecord.uCallbackMessage, 0x0977u);
  EXPECT_NE(trayRecord.hIcon, nullptr) << "icon resource 5 of the test program";
  // The tip is cut to 63 characters plus its terminating null.
  EXPECT_EQ(std::string(trayRecord.szTip), tip.substr(0, 63));
  // Adding the icon also hides the window.
  EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(WindowActionTest, TransparencyMakesTheWindowLayered) {
  HWND window = showWindow();
  ASSERT_NE(record()->setLayeredAttributes, nullptr);
  // 0x180 does not fit in a byte, so only its low byte 0x80 becomes the alpha.
  act(WVTACT_TRANSPARENCY, num(0x180));
  EXPECT_NE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  BYTE alpha = 0;
  DWORD flags = 0;
  COLORREF key = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(window, &key, &alpha, &flags));
  EXPECT_EQ(alpha, 0x80) << "the low 8 bits";
  EXPECT_EQ(flags & LWA_ALPHA, static_cast<DWORD>(LWA_ALPHA));
  // With no argument the alpha becomes 0.
  act(WVTACT_TRANSPARENCY);
  GetLayeredWindowAttributes(window, &key, &alpha, &flags);
  EXPECT_EQ(alpha, 0);
  act(WVTACT_TRANSPARENCY, num(255));
  GetLayeredWindowAttributes(window, &key, &alpha, &flags);
  EXPECT_EQ(alpha, 255);
  EXPECT_NE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_LAYERED, 0) << "the window stays layered";
}

}  // namespace
}  // namespace wvt_test
