/*
 * Implements the console test fixture: the call-outs registered as the WVTTEST module append what
 * they receive to one process-wide CalloutLog, and ConsoleTerminal starts a terminal object with
 * the WVG driver and makes it the current terminal until it is destroyed. The key helpers set a
 * modifier state, post a keyboard message, pump it and then release the modifiers.
 * registerTestModules must run before any ConsoleTerminal is built, so that the platform, the
 * call-outs and the driver exist. The log and the platform are function-local statics made on
 * first use and shared by every test.
 */
#include "tests/console/console_fixture.h"

#include <cstring>

#include "console/registration.h"
#include "runtime/core/args.h"
#include "runtime/core/platform.h"
#include "runtime/core/symbols.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/terminal.h"
#include "tests/console/test_platform.h"

namespace wvt_test {
namespace {

// The focus call-outs get the window handle as their first argument, read here as an integer.
int handleArgument(rt::Args& args) { return args.integer(1); }

rt::Value onKey(rt::Args& args) {
  calloutLog().keys.push_back(args.integer(1));
  return rt::Value();
}
rt::Value onTimer(rt::Args& args) {
  calloutLog().timers.push_back(args.integer(1));
  return rt::Value();
}
rt::Value onSetFocus(rt::Args& args) {
  calloutLog().focus.push_back(handleArgument(args));
  return rt::Value();
}
rt::Value onKillFocus(rt::Args& args) {
  calloutLog().lostFocus.push_back(handleArgument(args));
  return rt::Value();
}
rt::Value onPaint(rt::Args&) {
  ++calloutLog().paints;
  return rt::Value();
}

}  // namespace

// One log for the whole process; tests empty it with clear() when they need a fresh count.
CalloutLog& calloutLog() {
  static CalloutLog log;
  return log;
}

rt::PortablePlatform& testPlatform() {
  static GuiTestPlatform platform;
  return platform;
}

// The platform is installed before anything is registered, so the driver and script module are
// registered with it already in place.
void registerTestModules() {
  rt::setPlatform(&testPlatform());
  rt::registerModule("WVTTEST", {{"WVT_KEY", onKey},
                                 {"WVT_TIMER", onTimer},
                                 {"WVT_SETFOCUS", onSetFocus},
                                 {"WVT_KILLFOCUS", onKillFocus},
                                 {"WVT_PAINT", onPaint}});
  wvt_RegisterDriver();
  wvt_RegisterScriptModule();
}

// This repeats what the terminal layer does when it starts a driver: install it, make the terminal
// current, then Init.
ConsoleTerminal::ConsoleTerminal(const Options& options) {
  terminal_ = rt::makeTerminal(options.rows, options.cols);
  rt::Terminal* t = terminal_.get();
  // What the terminal layer does when it starts a terminal object with a driver.
  rt::installDriver(t, "WVG");
  // The previous current terminal is kept so that the destructor can put it back after Exit.
  previousCurrent_ = rt::setCurrentTerminal(t);
  rt::terminalOps(t).Init(t, 0, 1, 2);
  record()->mouseMoveEvents = options.mouseMoves;
  // The parameters are set before the window exists, since the window is made only at the first
  // refresh.
  if (options.hidden) {
    record()->createParams->configured = true;
    record()->createParams->visible = false;
  }
  // SetMode is called only for a size other than 25 by 80, the size Options uses by default.
  if (options.rows != 25 || options.cols != 80) {
    rt::terminalOps(t).SetMode(t, options.rows, options.cols);
  }
}

ConsoleTerminal::~ConsoleTerminal() {
  rt::Terminal* t = terminal_.get();
  rt::terminalOps(t).Exit(t);
  rt::setCurrentTerminal(previousCurrent_);
}

// A blank cell with attribute 0x07 gives Refresh something to draw, which creates the window; the
// pump then dispatches what the creation queued.
void ConsoleTerminal::createWindow() {
  put(0, 0, " ", 0x07);
  refresh();
  pump(record());
}

void ConsoleTerminal::put(int row, int col, const std::string& text, uint8_t colour) {
  rt::Terminal* t = terminal_.get();
  // One PutCell per byte, with the column advancing by one each time; a long text is not wrapped
  // to the next row here.
  for (size_t i = 0; i < text.size(); ++i) {
    rt::terminalOps(t).PutCell(t, row, col + static_cast<int>(i), colour, 0,
                               static_cast<uint8_t>(text[i]));
  }
}

// Calls wvt_NextKey until it reports no key, so the queue is empty afterwards.
std::vector<int> ConsoleTerminal::drainKeys() {
  std::vector<int> keys;
  int key = 0;
  while (wvt_NextKey(record(), &key)) keys.push_back(key);
  return keys;
}

// The current state is read first so that other keys keep their state; both the generic and the
// left-hand key are set, with 0x80 (the high bit) meaning down.
void setModifiers(const Modifiers& modifiers) {
  BYTE state[256] = {};
  GetKeyboardState(state);
  auto set = [&state](int key, bool down) { state[key] = down ? 0x80 : 0; };
  set(VK_SHIFT, modifiers.shift);
  set(VK_LSHIFT, modifiers.shift);
  set(VK_CONTROL, modifiers.ctrl);
  set(VK_LCONTROL, modifiers.ctrl);
  set(VK_MENU, modifiers.alt);
  set(VK_LMENU, modifiers.alt);
  SetKeyboardState(state);
}

void pump(WvtWindow* record) { wvt_PumpMessages(record); }

void pressKey(WvtWindow* record, UINT virtualKey, UINT scanCode, const Modifiers& modifiers,
              bool extended) {
  setModifiers(modifiers);
  // Repeat count 1 in the low bits and the scan code in bits 16 to 23; for example, scan code 0x1E
  // with no flags gives 0x001E0001.
  LPARAM lParam = 1 | (static_cast<LPARAM>(scanCode & 0xFF) << 16);
  if (extended) lParam |= 1 << 24;
  // Bit 29 is the context code that goes with Alt, matching the WM_SYSKEYDOWN chosen below.
  if (modifiers.alt) lParam |= 1 << 29;
  const UINT message = modifiers.alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
  PostMessageA(record->windowHandle, message, virtualKey, lParam);
  pump(record);
  // Modifiers are released after pumping, so that later input does not see keys still held.
  setModifiers(Modifiers{});
}

void typeCharacter(WvtWindow* record, UINT character, UINT scanCode, const Modifiers& modifiers,
                   bool sys) {
  setModifiers(modifiers);
  LPARAM lParam = 1 | (static_cast<LPARAM>(scanCode & 0xFF) << 16);
  // For a system character, bit 29 is set as it would be with Alt held.
  if (sys) lParam |= 1 << 29;
  PostMessageA(record->windowHandle, sys ? WM_SYSCHAR : WM_CHAR, character, lParam);
  pump(record);
  setModifiers(Modifiers{});
}

}  // namespace wvt_test
