// The window procedure's message rows: focus and paint call-outs, timers, the
// close request with and without a refusing notifier, the shut-down query, the
// driver's own maximise, the size-move loop and the tray icon's restore click.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/compiler/compiler.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/entry_handle.h"
#include "runtime/core/errors.h"
#include "runtime/core/requests.h"
#include "runtime/core/settings.h"
#include "runtime/core/state.h"
#include "runtime/core/symbols.h"
#include "runtime/terminal/driver.h"
#include "tests/console/console_fixture.h"
#include "tests/console/default_proc_recorder.h"

namespace {

using wvt_test::calloutLog;
using wvt_test::ConsoleTerminal;

// Notifier events seen by the block "{|e| WVTTEST_NOTE(e)}", and what it answers.
std::vector<int> notes;
int noteAnswer = 0;
rt::Value note(rt::Args& args) {
  notes.push_back(args.integer(1));
  return rt::Value::integer(noteAnswer);
}

struct ExitCalled {
  int code;
};

class WindowProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::resetToStartState();
    rt::registerModule("WVTTESTNOTE", {{"WVTTEST_NOTE", note}});
    rt::setExitHook([](int code) { throw ExitCalled{code}; });
    console_.createWindow();
    console_.drainKeys();
    calloutLog().clear();
    notes.clear();
    noteAnswer = 0;
  }
  void TearDown() override { rt::resetToStartState(); }
  // As a script sets it: the notifier property (51) through the terminal's Info; null
  // removes it.
  void setNotifier(const char* block) {
    rt::InfoRequest request;
    request.hasNew = true;
    request.newValue = block ? rt::compileBlock(block) : rt::Value();
    rt::Terminal* t = console_.terminal();
    ASSERT_TRUE(rt::terminalOps(t).Info(t, 51, request));
  }
  LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return wvt_ConsoleProc(console_.window(), message, wParam, lParam);
  }
  // Runs a message whose handling may end the program; true when it tried to.
  bool endsProgram(UINT message) {
    try {
      send(message);
    } catch (const ExitCalled&) {
      return true;
    }
    return false;
  }
  int handle() const { return static_cast<int>(reinterpret_cast<intptr_t>(console_.window())); }
  ConsoleTerminal console_{ConsoleTerminal::Options{.hidden = true, .mouseMoves = false}};
};

TEST(WindowFocusTest, FirstFocusMakesNoCalloutLaterOnesDo) {
  ConsoleTerminal console;
  calloutLog().clear();
  ASSERT_FALSE(console.record()->firstFocusDone);
  console.createWindow();  // the new window takes the focus
  EXPECT_TRUE(console.record()->firstFocusDone);
  EXPECT_TRUE(calloutLog().focus.empty());
  HWND window = console.window();
  wvt_ConsoleProc(window, WM_SETFOCUS, 0, 0);
  wvt_ConsoleProc(window, WM_SETFOCUS, 0, 0);
  const int handle = static_cast<int>(reinterpret_cast<intptr_t>(window));
  EXPECT_EQ(calloutLog().focus, (std::vector<int>{handle, handle}));
}

TEST_F(WindowProcTest, EveryFocusLossMakesTheCallout) {
  send(WM_KILLFOCUS);
  send(WM_KILLFOCUS);
  EXPECT_EQ(calloutLog().lostFocus, (std::vector<int>{handle(), handle()}));
}

TEST_F(WindowProcTest, TimerCalloutCarriesTheId) {
  send(WM_TIMER, 5001);
  send(WM_TIMER, 5020);
  EXPECT_EQ(calloutLog().timers, (std::vector<int>{5001, 5020}));
}

TEST_F(WindowProcTest, TimerTicksArriveThroughThePump) {
  SetTimer(console_.window(), 77, 10, nullptr);
  for (int i = 0; i < 100 && calloutLog().timers.empty(); ++i) {
    Sleep(5);
    wvt_test::pump(console_.record());
  }
  KillTimer(console_.window(), 77);
  ASSERT_FALSE(calloutLog().timers.empty());
  EXPECT_EQ(calloutLog().timers.front(), 77);
}

TEST_F(WindowProcTest, ActivationRaisesNotifierEvents) {
  setNotifier("{|e| WVTTEST_NOTE(e)}");
  send(WM_ACTIVATE, WA_ACTIVE);
  send(WM_ACTIVATE, WA_INACTIVE);
  EXPECT_EQ(notes, (std::vector<int>{2, 3}));
}

// WM_CLOSE: a notifier answering a non-zero number keeps the window; otherwise the
// program is cancelled. The procedure returns first: the "Cancelled at: " lines are
// written at once, and the program ends at the next call, without exit procedures.
// A second close before that changes nothing: one report, one notifier event; a
// refused close leaves nothing pending, so the next one asks the notifier again.
TEST_F(WindowProcTest, CloseCancelsAfterTheProcedureReturnsUnlessTheNotifierRefuses) {
  struct Case {
    const char* notifier;  // none when null
    int answer;
    bool cancels;
  };
  const Case cases[] = {
      {nullptr, 0, true},
      {"{|e| WVTTEST_NOTE(e)}", 1, false},
      {"{|e| WVTTEST_NOTE(e)}", 0, true},
      {"{|e| WVTTEST_NOTE(e), .T.}", 1, true},
  };
  static bool exitProcedureRan;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notifier ? c.notifier : "no notifier");
    setNotifier(c.notifier);
    noteAnswer = c.answer;
    notes.clear();
    exitProcedureRan = false;
    rt::EntryHandle exitProcedure = rt::addExitProcedure([] { exitProcedureRan = true; });
    rt::settings().cancel = false;
    std::string errorOutput;
    rt::setErrorOutput([&errorOutput](std::string_view text) { errorOutput += text; });

    for (int click = 0; click < 2; ++click) {
      EXPECT_FALSE(endsProgram(WM_CLOSE)) << "nothing ends inside the window procedure";
    }
    EXPECT_TRUE(IsWindow(console_.window()));
    const std::vector<int> asked = c.cancels ? std::vector<int>{4} : std::vector<int>{4, 4};
    EXPECT_EQ(notes, c.notifier ? asked : std::vector<int>{});
    EXPECT_EQ(rt::settings().cancel, c.cancels);
    EXPECT_EQ(rt::quitRequested(), c.cancels);
    EXPECT_EQ(errorOutput, c.cancels ? "\r\nCancelled at: \r\n" : "");
    if (c.cancels) {
      send(WM_TIMER, 5001);
      EXPECT_TRUE(calloutLog().timers.empty()) << "call-outs are refused meanwhile";
      try {
        rt::callByName("WVTTEST_NOTE", {rt::Value::integer(1)});
        ADD_FAILURE() << "the next call should end the program";
      } catch (const ExitCalled& exit) {
        EXPECT_EQ(exit.code, 0);
      }
      EXPECT_FALSE(exitProcedureRan);
    }
    rt::setErrorOutput(nullptr);
  }
}

TEST_F(WindowProcTest, ShutDownQueryAnswersZeroAndTheProgramQuitsAtTheNextCall) {
  EXPECT_FALSE(endsProgram(WM_QUERYENDSESSION));
  EXPECT_TRUE(rt::quitRequested());
  // The window's call-outs are refused now; the next call ends the program.
  send(WM_TIMER, 5001);
  EXPECT_TRUE(calloutLog().timers.empty());
  EXPECT_THROW(rt::callByName("WVTTEST_NOTE", {rt::Value::integer(1)}), ExitCalled);
  EXPECT_FALSE(rt::quitRequested());
}

TEST_F(WindowProcTest, MaximiseIsTheDriversOwn) {
  setNotifier("{|e| WVTTEST_NOTE(e)}");
  EXPECT_EQ(send(WM_SYSCOMMAND, SC_MAXIMIZE), 0);
  WvtWindow* record = console_.record();
  EXPECT_TRUE(record->maximised);
  EXPECT_FALSE(IsZoomed(console_.window()));
  const LONG style = GetWindowLongA(console_.window(), GWL_STYLE);
  EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
  EXPECT_NE(style & WS_THICKFRAME, 0);
  // Showing the hidden window may also activate it (event 2); one resize event.
  EXPECT_EQ(std::count(notes.begin(), notes.end(), 5), 1);
  EXPECT_EQ(notes.back(), 5);
  EXPECT_EQ(console_.drainKeys(), std::vector<int>{1101});
  // The font was fitted to the work area.
  EXPECT_GT(record->cellHeight, 16);
  // The next size-move loop restores the normal style.
  send(WM_ENTERSIZEMOVE);
  EXPECT_FALSE(record->maximised);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(console_.window(), GWL_STYLE)) & WS_OVERLAPPEDWINDOW,
            static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
  send(WM_EXITSIZEMOVE);
}

TEST_F(WindowProcTest, MaximiseWithOtherBitsGoesToTheSystem) {
  send(WM_SYSCOMMAND, SC_MAXIMIZE | 2);
  EXPECT_FALSE(console_.record()->maximised);
  EXPECT_TRUE(console_.drainKeys().empty());
}

TEST_F(WindowProcTest, MarkAndCopyItemArmsTheSelection) {
  EXPECT_EQ(send(WM_SYSCOMMAND, 1000), 0);
  EXPECT_TRUE(console_.record()->selectArmed);
}

TEST_F(WindowProcTest, SizeMoveLoopEndsWithResizeEventAndKey) {
  setNotifier("{|e| WVTTEST_NOTE(e)}");
  send(WM_ENTERSIZEMOVE);
  EXPECT_TRUE(console_.record()->inSizeMove);
  send(WM_EXITSIZEMOVE);
  EXPECT_FALSE(console_.record()->inSizeMove);
  EXPECT_EQ(notes, std::vector<int>{5});
  EXPECT_EQ(console_.drainKeys(), std::vector<int>{1101});
}

TEST_F(WindowProcTest, SizeChangesRefitOnlyInsideTheSizeMoveLoop) {
  HWND window = console_.window();
  RECT outer{};
  GetWindowRect(window, &outer);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  // Outside the loop a new size is left alone.
  SetWindowPos(window, nullptr, 0, 0, width + 160, height + 100, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(console_.record()->cellWidth, 8);
  // Inside it, the font follows the window.
  send(WM_ENTERSIZEMOVE);
  SetWindowPos(window, nullptr, 0, 0, width + 160, height + 100, SWP_NOMOVE | SWP_NOZORDER);
  send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 500));
  EXPECT_FALSE(console_.record()->sizeGuard);
  EXPECT_EQ(console_.record()->cellWidth, 10);
  send(WM_EXITSIZEMOVE);
}

TEST_F(WindowProcTest, TrayClickRestoresOnlyOnRightButtonUp) {
  HWND window = console_.window();
  ShowWindow(window, SW_HIDE);
  send(0x0977, 0, WM_LBUTTONUP);
  EXPECT_FALSE(IsWindowVisible(window));
  send(0x0977, 0, WM_RBUTTONUP);
  EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(WindowProcTest, UnhandledMessagesGoToTheDefaultProcedure) {
  wvt_test::DefaultProcRecorder defaultProc;
  ASSERT_TRUE(defaultProc.patched());
  const UINT unknown = WM_APP + 7;
  const LRESULT length = send(WM_GETTEXTLENGTH);
  EXPECT_EQ(send(unknown, 3, 4), 0);
  // WM_DESTROY stays with the console: the record goes with the terminal, not here.
  EXPECT_EQ(send(WM_DESTROY), 0);
  EXPECT_TRUE(IsWindow(console_.window()));
  const auto calls = defaultProc.callsFor(console_.window());
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].message, static_cast<UINT>(WM_GETTEXTLENGTH));
  EXPECT_EQ(calls[0].result, length) << "the default procedure's answer is the window's";
  EXPECT_GT(length, 0) << "the title's length";
  EXPECT_EQ(calls[1].message, unknown);
  EXPECT_EQ(calls[1].wParam, 3u);
  EXPECT_EQ(calls[1].lParam, 4);
}

TEST_F(WindowProcTest, MessagesOfUnknownWindowsGoToTheDefaultProcedure) {
  HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  EXPECT_EQ(wvt_ConsoleProc(other, WM_SYSCOMMAND, 1000, 0), 0);
  EXPECT_FALSE(console_.record()->selectArmed);
  DestroyWindow(other);
}

// A window whose paint is not validated where it is handled: the platform sends
// WM_PAINT again at once. This one leaves its first 1000 paints invalid.
int unvalidatedPaints = 0;
LRESULT CALLBACK unvalidatedPaintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT && ++unvalidatedPaints < 1000) return 0;
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(WindowProcTest, APaintThatStaysInvalidEndsThePump) {
  // The pump inside every refresh must give control back to the script code that
  // refreshed: the paint comes again in a later loop.
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = unvalidatedPaintProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "WvtTestUnvalidatedPaint";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 50,
                                50, nullptr, nullptr, windowClass.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  unvalidatedPaints = 0;
  InvalidateRect(window, nullptr, FALSE);
  wvt_test::pump(console_.record());
  EXPECT_EQ(unvalidatedPaints, 1);
  wvt_test::pump(console_.record());
  EXPECT_EQ(unvalidatedPaints, 2) << "the next pump paints it again";
  DestroyWindow(window);
  UnregisterClassA(windowClass.lpszClassName, windowClass.hInstance);
}

}  // namespace
