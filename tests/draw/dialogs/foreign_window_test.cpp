// Script functions that take a window handle act only on the program's own windows:
// a code block can name any window of the desktop by its number, and a window of
// another process must come out of every such call untouched.
#include <windows.h>

#include <string>

#include "tests/draw/dialogs/dialog_fixture.h"

namespace dialog_test {
namespace {

using rt::Value;
using wvt_test::show;

// What the other process's window shows of itself.
struct Look {
  HMENU menu = nullptr;
  bool enabled = false;
  LRESULT smallIcon = 0, bigIcon = 0;
  std::string title;
  RECT rect{};
  bool operator==(const Look& o) const {
    return menu == o.menu && enabled == o.enabled && smallIcon == o.smallIcon &&
           bigIcon == o.bigIcon && title == o.title && EqualRect(&rect, &o.rect);
  }
};

// Asks the other process for its small or big icon handle. SMTO_ABORTIFHUNG and the 5-second limit
// keep a hung foreign window from blocking the test.
LRESULT iconOf(HWND window, WPARAM kind) {
  DWORD_PTR icon = 0;
  SendMessageTimeoutA(window, WM_GETICON, kind, 0, SMTO_ABORTIFHUNG, 5000, &icon);
  return static_cast<LRESULT>(icon);
}

// Takes a snapshot of everything a call could change from outside: menu, enabled state, both
// icons, title and screen rectangle. The 128-byte buffer keeps at most 127 title characters.
Look lookOf(HWND window) {
  Look look;
  look.menu = GetMenu(window);
  look.enabled = IsWindowEnabled(window) != FALSE;
  look.smallIcon = iconOf(window, ICON_SMALL);
  look.bigIcon = iconOf(window, ICON_BIG);
  char title[128] = {};
  GetWindowTextA(window, title, sizeof title);
  look.title = title;
  GetWindowRect(window, &look.rect);
  return look;
}

// While a call runs: whether the other window was ever disabled (a dialog it owns
// would disable it), and any dialog of this thread is cancelled, so that a call that
// opened one returns.
HWND watchedWindow = nullptr;
// Set by watch. The test clears it before each call.
bool disabledSeen = false;

// "#32770" is the system dialog class. Each visible dialog of this thread gets a posted IDCANCEL,
// so a call that opened one can return. Returning TRUE keeps the enumeration going over every
// window.
BOOL CALLBACK cancelDialog(HWND window, LPARAM) {
  char name[16] = {};
  GetClassNameA(window, name, sizeof name);
  if (std::string(name) == "#32770" && IsWindowVisible(window)) {
    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
  }
  return TRUE;
}

// A thread timer's callback runs only when this thread dispatches messages. Here that means inside
// the modal loop of whatever the evaluated call opened, which is exactly when a dialog owned by
// the foreign window would have disabled it.
void CALLBACK watch(HWND, UINT, UINT_PTR, DWORD) {
  if (!IsWindowEnabled(watchedWindow)) disabledSeen = true;
  EnumThreadWindows(GetCurrentThreadId(), cancelDialog, 0);
}

class ForeignWindowTest : public DialogTest {
 protected:
  // Starts the window's process with the pipe's write end as its standard output. The read end is
  // made non-inheritable, and the parent closes its copy of the write end. Without that, a child
  // that dies silently would leave ReadFile blocked instead of failing. An empty line becomes
  // handle 0, which IsWindow rejects. The owner check proves the handle belongs to the new
  // process.
  void SetUp() override {
    DialogTest::SetUp();
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&output_, &writeEnd, &inherit, 0));
    SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::string command = "\"" + besideProgram("foreign_window.exe") + "\"";
    const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process_);
    CloseHandle(writeEnd);
    ASSERT_TRUE(started) << "foreign_window.exe beside the test program";
    std::string line;
    char c = 0;
    DWORD read = 0;
    while (ReadFile(output_, &c, 1, &read, nullptr) && read == 1 && c != '\n') line += c;
    foreign_ = reinterpret_cast<HWND>(static_cast<intptr_t>(std::stol(line.empty() ? "0" : line)));
    ASSERT_TRUE(IsWindow(foreign_));
    DWORD owner = 0;
    GetWindowThreadProcessId(foreign_, &owner);
    ASSERT_EQ(owner, process_.dwProcessId);
  }
  // Ends the child and waits for it, so every test gets a fresh foreign window.
  void TearDown() override {
    if (process_.hProcess) {
      TerminateProcess(process_.hProcess, 0);
      WaitForSingleObject(process_.hProcess, INFINITE);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    if (output_) CloseHandle(output_);
    DialogTest::TearDown();
  }
  HWND foreign_ = nullptr;

 private:
  PROCESS_INFORMATION process_{};
  HANDLE output_ = nullptr;
};

TEST_F(ForeignWindowTest, EveryFunctionTakingAWindowLeavesAnotherProcesssWindowAlone) {
  memvar("H") = Value::integer(static_cast<int32_t>(reinterpret_cast<intptr_t>(foreign_)));
  memvar("T") = Value::text(dialogTemplate("Zemra owned by another"));
  memvar("A") = dialogTemplateArray("Zemra owned by another");
  memvar("ICO") = Value::text(besideProgram("wvt_test.ico"));
  const struct {
    const char* call;
    const char* value;
  } calls[] = {
      {"WIN_SETMENU(H, 0)", "U"},
      {"WIN_SETTIMER(H, 7, 10)", "L:F"},
      {"WVT_DLGSETICON(H, 5)", "U"},
      {"WVT_DLGSETICON(H, ICO)", "U"},
      {"WVT_CREATEDIALOGMODAL(T, , , 2, H)", "N:0"},
      {"WVT_DIALOGBOX(A, , H)", "N:0"},
      {"WVT_GETOPENFILENAME(H, '')", "C:"},
      {"WVT_GETSAVEFILENAME(H)", "C:"},
      {"WVT__GETOPENFILENAME(H)", "C:"},
      {"WVT__GETSAVEFILENAME(H)", "C:"},
  };
  watchedWindow = foreign_;
  // Both preconditions must hold for the checks to mean anything. A window without a menu or
  // already disabled would hide a WIN_SETMENU(H, 0) or a disabling owner.
  ASSERT_NE(GetMenu(foreign_), nullptr);
  ASSERT_TRUE(IsWindowEnabled(foreign_));
  for (const auto& c : calls) {
    SCOPED_TRACE(c.call);
    const Look before = lookOf(foreign_);
    disabledSeen = false;
    // Polls every 20 ms while the call runs. It is killed before the next call, so watch never
    // sees a stale flag or reset.
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, watch);
    const Value value = eval(c.call);
    KillTimer(nullptr, timer);
    EXPECT_EQ(show(value), c.value);
    EXPECT_FALSE(disabledSeen) << "the other window was disabled meanwhile";
    EXPECT_TRUE(lookOf(foreign_) == before) << "the other window changed";
  }
  watchedWindow = nullptr;
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace dialog_test
