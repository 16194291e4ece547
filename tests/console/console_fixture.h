// Shared set-up of the console window tests: a platform that reports this test
// program as a GUI program, call-outs that record what they receive, a terminal
// object running the "WVG" driver the way the terminal layer starts one, and
// helpers that post key messages with a given modifier state.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "console/console_internal.h"
#include "runtime/core/platform.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/terminal.h"

namespace wvt_test {

// What the test call-outs received, in order.
struct CalloutLog {
  std::vector<int> keys;       // WVT_KEY
  std::vector<int> timers;     // WVT_TIMER
  std::vector<int> focus;      // WVT_SETFOCUS (window handle)
  std::vector<int> lostFocus;  // WVT_KILLFOCUS (window handle)
  int paints = 0;              // WVT_PAINT
  void clear() { *this = CalloutLog{}; }
};
CalloutLog& calloutLog();

// What the console's test programs register from their main, as a program's entry
// does: the platform, the call-outs that record into calloutLog(), the console
// driver and its wrappers. The main registers the runtime's functions after these
// and whatever else the program links.
void registerTestModules();
// The platform the tests run on (it keeps the debug-output lines).
rt::PortablePlatform& testPlatform();

// A terminal object that runs the console driver. The window is created on demand.
class ConsoleTerminal {
 public:
  struct Options {
    bool hidden = false;     // creation parameters: configured, not visible
    bool mouseMoves = true;  // false: no mouse moves queued (the pointer may sit over it)
    int rows = 25;
    int cols = 80;
  };
  ConsoleTerminal() : ConsoleTerminal(Options{}) {}
  explicit ConsoleTerminal(const Options& options);
  ~ConsoleTerminal();
  ConsoleTerminal(const ConsoleTerminal&) = delete;
  ConsoleTerminal& operator=(const ConsoleTerminal&) = delete;

  rt::Terminal* terminal() const { return terminal_.get(); }
  WvtWindow* record() const { return wvt_WindowOf(terminal_.get()); }
  HWND window() const { return record() ? record()->windowHandle : nullptr; }

  // Draws one cell and refreshes, which creates the window; pumps until painted.
  void createWindow();
  // Writes text with a colour attribute at a position through the driver's PutCell.
  void put(int row, int col, const std::string& text, uint8_t colour);
  void refresh() { rt::terminalOps(terminal_.get()).Refresh(terminal_.get()); }
  // Every key now waiting in the key queue, oldest first (the queue is emptied).
  std::vector<int> drainKeys();

 private:
  rt::TerminalPtr terminal_;
  rt::Terminal* previousCurrent_ = nullptr;
};

// Modifier state of the thread, as SetKeyboardState sets it.
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};
void setModifiers(const Modifiers& modifiers);

// Posts a key-down (WM_SYSKEYDOWN when Alt is held) with the scan code in lParam,
// then dispatches through TranslateMessage as the message pump does, so the
// character message that Windows makes from it follows.
void pressKey(WvtWindow* record, UINT virtualKey, UINT scanCode, const Modifiers& modifiers,
              bool extended = false);
// Posts a character message (WM_SYSCHAR when sys) and dispatches it.
void typeCharacter(WvtWindow* record, UINT character, UINT scanCode, const Modifiers& modifiers,
                   bool sys = false);
// Dispatches every waiting message of the thread.
void pump(WvtWindow* record);

}  // namespace wvt_test
