// A console window that writes every key code it reports through WVT_KEY as one
// line on standard output, for the end-to-end keyboard test. It ends after Esc
// (27) or after 60 seconds.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "console/console_internal.h"
#include "runtime/core/args.h"
#include "runtime/core/platform.h"
#include "runtime/core/symbols.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/terminal.h"
#include "tests/console/test_platform.h"

namespace {

bool escaped = false;

rt::Value onKey(rt::Args& args) {
  const int key = args.integer(1);
  std::printf("%d\n", key);
  std::fflush(stdout);
  if (key == 27) escaped = true;
  return rt::Value();
}

}  // namespace

int main() {
  static wvt_test::GuiTestPlatform platform;
  rt::setPlatform(&platform);
  rt::registerModule("KEYECHO", {{"WVT_KEY", onKey}});
  wvt_RegisterDriver();
  rt::TerminalPtr owner = rt::makeTerminal();
  rt::Terminal* t = owner.get();
  rt::installDriver(t, "WVG");
  rt::setCurrentTerminal(t);
  rt::terminalOps(t).Init(t, 0, 1, 2);
  wvt_WindowOf(t)->mouseMoveEvents = false;  // keys only: the pointer is not under test
  const std::string text = "Type keys; Esc ends.";
  for (size_t i = 0; i < text.size(); ++i) {
    rt::terminalOps(t).PutCell(t, 0, static_cast<int>(i), 0x1F, 0, static_cast<uint8_t>(text[i]));
  }
  rt::terminalOps(t).Refresh(t);
  WvtWindow* record = wvt_WindowOf(t);
  std::printf("ready\n");
  std::fflush(stdout);
  const DWORD end = GetTickCount() + 60000;
  while (!escaped && GetTickCount() < end) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    wvt_PumpMessages(record);
    int key = 0;
    while (wvt_NextKey(record, &key)) {
    }
  }
  rt::terminalOps(t).Exit(t);
  return escaped ? 0 : 2;
}
