/*
 * Provides the script test fixture. A one-time step registers the modules and the WVT_MOUSE
 * call-out, which only counts. Small builders make script values, a helper reads a screen pixel,
 * and a lock shared between processes guards the clipboard. Each test's SetUp clears the logs,
 * parks the pointer and makes a fresh ConsoleTerminal. Tests then create the window with
 * showWindow or write, dispatch messages with pump or pumpUntil, and reach script functions by
 * name through call.
 */
#include "tests/console/script_window_fixture.h"

#include "console/console_script.h"
#include "runtime/modules.h"
#include "tests/support/value_text.h"

namespace wvt_test {
namespace {

rt::Value onMouse(rt::Args&) {
  ++mouseCallouts();
  return rt::Value();
}

void registerOnce() {
  // The static local runs the lambda once per program, so every later SetUp skips the
  // registration.
  static bool done = [] {
    prepareRuntime();
    rt::registerModule("WVTSCRIPTTEST", {{"WVT_MOUSE", onMouse}});
    // The wrappers, the driver's marker and BS_GTINFO, as the program's entry does.
    rt::registerModules();
    return true;
  }();
  (void)done;
}

}  // namespace

int& mouseCallouts() {
  static int calls = 0;
  return calls;
}

std::string show(const rt::Value& v) { return test_support::valueText(v); }

rt::Value num(int64_t n) { return rt::Value::integer(n); }
rt::Value text(const std::string& s) { return rt::Value::text(s); }
rt::Value flag(bool b) { return rt::Value::logical(b); }
rt::Value array(std::initializer_list<rt::Value> items) {
  rt::Value v = rt::Value::newArray(items.size());
  size_t i = 0;
  // Items are copied in order into the array sized for them beforehand; i tracks the next slot.
  for (const rt::Value& item : items) (*v.asArray())[i++] = item;
  return v;
}

COLORREF clientPixel(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return colour;
}

// The named mutex is opened under one name by every test process, and the wait has no timeout; if
// creation fails mutex_ stays null and no lock is held.
ClipboardLock::ClipboardLock() : mutex_(CreateMutexA(nullptr, FALSE, "wvt_test_clipboard")) {
  if (mutex_) WaitForSingleObject(mutex_, INFINITE);
}

ClipboardLock::~ClipboardLock() {
  if (!mutex_) return;
  ReleaseMutex(mutex_);
  CloseHandle(mutex_);
}

void ScriptWindowTest::SetUp() {
  registerOnce();
  calloutLog().clear();
  mouseCallouts() = 0;
  // Keep the pointer off the window, so that no real mouse move reaches it.
  SetCursorPos(0, 0);
  console_ = std::make_unique<ConsoleTerminal>();
  // An assertion in SetUp ends the test at once when the terminal has no window record.
  ASSERT_NE(record(), nullptr);
}

void ScriptWindowTest::TearDown() { console_.reset(); }

HWND ScriptWindowTest::showWindow() {
  console_->createWindow();
  return record()->windowHandle;
}

void ScriptWindowTest::write(int row, int col, const std::string& s) {
  console_->put(row, col, s, 0x07);
  console_->refresh();
}

void ScriptWindowTest::pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

bool ScriptWindowTest::pumpUntil(const std::function<bool()>& done) {
  // 500 rounds with waits of at most 10 ms give about five seconds; each wait returns early when
  // input arrives.
  for (int i = 0; i < 500; ++i) {
    pump();
    if (done()) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  // One last check after the final wait decides the result.
  return done();
}

rt::Value ScriptWindowTest::call(const char* name, std::initializer_list<rt::Value> args) {
  return rt::callByName(name, args);
}

}  // namespace wvt_test
