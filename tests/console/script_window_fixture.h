// A console window under test, reached as script code reaches it: a terminal object
// running the "WVG" driver (the shared console test set-up), the script wrappers and
// BS_GTINFO in the symbol table, and the recorded call-outs.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "console/console_internal.h"
#include "runtime/core/value.h"
#include "runtime/terminal/driver.h"
#include "tests/console/console_fixture.h"

namespace wvt_test {

// The script tests' modules: registerTestModules() with a WVT_MOUSE call-out that
// counts into mouseCallouts() first.
void registerScriptTestModules();
// Calls of WVT_MOUSE, which the console window looks up and must never call.
int& mouseCallouts();

// A text form of a script value for comparisons with readable failures:
// "U", "L:T", "N:640", "C:text", "A{N:1,N:2}", or the type letter.
std::string show(const rt::Value& v);

rt::Value num(int64_t n);
rt::Value text(const std::string& s);
rt::Value flag(bool b);
rt::Value array(std::initializer_list<rt::Value> items);

// The colour of a client pixel of a window as the screen shows it.
COLORREF clientPixel(HWND window, int x, int y);

// Holds the clipboard for one test against the other test programs that CTest runs
// at the same time on the same display.
class ClipboardLock {
 public:
  ClipboardLock();
  ~ClipboardLock();
  ClipboardLock(const ClipboardLock&) = delete;
  ClipboardLock& operator=(const ClipboardLock&) = delete;

 private:
  HANDLE mutex_;
};

class ScriptWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  WvtWindow* record() const { return console_->record(); }
  rt::Terminal* terminal() const { return console_->terminal(); }
  // Creates the window (drawing one cell and refreshing) and returns it.
  HWND showWindow();
  // Writes text in colour 0x07 at a cell and refreshes (creating the window).
  void write(int row, int col, const std::string& text);
  // Dispatches every pending message of the thread.
  void pump();
  // Dispatches messages until `done` holds, for at most about five seconds.
  bool pumpUntil(const std::function<bool()>& done);

  // Calls a script function by name; every argument given is present.
  rt::Value call(const char* name, std::initializer_list<rt::Value> args = {});
  rt::Value gtInfo(std::initializer_list<rt::Value> args) { return call("BS_GTINFO", args); }

  // The key codes waiting in the key queue, taken out of it.
  std::vector<int> takeKeys() { return console_->drainKeys(); }

 private:
  std::unique_ptr<ConsoleTerminal> console_;
};

}  // namespace wvt_test
