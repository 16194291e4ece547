/*
 * Registers three script functions for dialog callbacks to call, keeps one shared log of what the
 * recording callback saw, and builds dialog templates from a literal array. DialogDriver works
 * through thread timers: each instance registers under its timer id, and the static tick looks the
 * instance up, searches this thread's windows for a visible dialog of the title, and acts on it
 * once. DialogTest::SetUp must run first: it registers the module, empties the log and the error
 * list, installs a handler that records errors, and shows the console. TearDown removes the
 * handler and clears all memory variables.
 */
#include "tests/draw/dialogs/dialog_fixture.h"

#include <map>

#include "runtime/compiler/compiler.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/errors.h"
#include "runtime/core/memvars.h"
#include "runtime/core/symbols.h"

namespace dialog_test {
namespace {

// DLGLOG: stores arguments 1 to 4 in the order of Seen's fields (dialog, message, wParam, lParam)
// and answers whatever the test put in callbackLog().answer, NIL by default.
rt::Value logCall(rt::Args& a) {
  callbackLog().seen.push_back(
      {a[1].asInteger(), a[2].asInteger(), a[3].asInteger(), a[4].asInteger()});
  return callbackLog().answer;
}

// DESTROYDIALOG(hDlg): what a user closing the window does, from inside a callback.
rt::Value destroyDialog(rt::Args& a) {
  // Script code holds the handle as an integer, so it goes back to an HWND through intptr_t.
  DestroyWindow(reinterpret_cast<HWND>(static_cast<intptr_t>(a.integer(1))));
  return rt::Value();
}

// DIALOGOWNER(hDlg): the window that owns the dialog.
rt::Value dialogOwner(rt::Args& a) {
  HWND dialog = reinterpret_cast<HWND>(static_cast<intptr_t>(a.integer(1)));
  return rt::Value::integer(reinterpret_cast<intptr_t>(GetWindow(dialog, GW_OWNER)));
}

// About ten seconds of 20 ms ticks.
constexpr int kGiveUpTicks = 500;

struct DialogSearch {
  const char* title;
  HWND found = nullptr;
};

// Callback for EnumThreadWindows: returning TRUE moves on to the next window, and FALSE stops at
// the first visible "#32770" dialog class window whose text matches the title, or at any such
// window when the title is null.
BOOL CALLBACK matchDialog(HWND window, LPARAM lParam) {
  auto& search = *reinterpret_cast<DialogSearch*>(lParam);
  char className[16] = {}, text[256] = {};
  GetClassNameA(window, className, sizeof className);
  GetWindowTextA(window, text, sizeof text);
  if (std::string(className) != "#32770" || !IsWindowVisible(window)) return TRUE;
  if (search.title && std::string(text) != search.title) return TRUE;
  search.found = window;
  return FALSE;
}

// A dialog of this thread with the title (any title when null). Other test programs
// on the same display open dialogs of the same titles at the same time.
HWND threadDialog(const char* title) {
  DialogSearch search{title};
  EnumThreadWindows(GetCurrentThreadId(), matchDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Maps each timer id to its driver, because a thread timer's callback receives only the id. An
// entry lives until the driver acts, gives up or is destroyed.
std::map<UINT_PTR, DialogDriver*>& drivers() {
  static std::map<UINT_PTR, DialogDriver*> live;
  return live;
}

}  // namespace

std::vector<Seen> CallbackLog::of(int64_t message) const {
  std::vector<Seen> matching;
  for (const Seen& s : seen) {
    if (s.message == message) matching.push_back(s);
  }
  return matching;
}

CallbackLog& callbackLog() {
  static CallbackLog log;
  return log;
}

rt::Value dialogTemplateArray(const std::string& title) {
  // Style: popup, visible, caption, system menu, modal frame, set-font.
  return rt::evaluateExpression(
      "{{0, 0, 0x90C800C0, 3, 20, 20, 160, 60, 0, 0, '" + title +
      "', 8, 400, .F., 'MS Sans Serif'}, {0, 0, 0}, {0, 0, 0}, "
      "{0x50010001, 0x50010000, 0x50010000}, {10, 60, 110}, {30, 30, 30}, {40, 40, 40}, "
      "{14, 14, 14}, {1, 2, 100}, {0x80, 0x80, 'BUTTON'}, {'OK', 'Cancel', 'Other'}, {0, 0, 0}}");
}

std::string dialogTemplate(const std::string& title) {
  const rt::Value t = dialogTemplateArray(title);
  const rt::ArrayData& e = *t.asArray();
  return rt::callByName("WVT__MAKEDLGTEMPLATE",
                        {e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9], e[10], e[11]})
      .asText();
}

DialogDriver::DialogDriver(std::string title, Action action)
    : title_(std::move(title)), action_(std::move(action)) {
  // A timer with no window gets a new id from SetTimer. It ticks only while some message loop runs
  // on this thread, such as a modal dialog's loop or pumpUntil.
  timer_ = SetTimer(nullptr, 0, 20, &DialogDriver::tick);
  drivers()[timer_] = this;
}

DialogDriver::DialogDriver(std::string title, UINT message, WPARAM wParam, LPARAM lParam)
    : DialogDriver(std::move(title),
                   [=](HWND dialog) { PostMessageA(dialog, message, wParam, lParam); }) {}

// A zero timer_ means the driver already acted or gave up. Otherwise the timer is killed so that
// no later tick reaches a destroyed driver.
DialogDriver::~DialogDriver() {
  if (timer_) {
    KillTimer(nullptr, timer_);
    drivers().erase(timer_);
  }
}

void CALLBACK DialogDriver::tick(HWND, UINT, UINT_PTR id, DWORD) {
  auto it = drivers().find(id);
  if (it == drivers().end()) return;
  DialogDriver& d = *it->second;
  HWND dialog = threadDialog(d.title_.c_str());
  // Keeps waiting while no dialog shows, until the 500th tick without one.
  if (!dialog && ++d.ticks_ < kGiveUpTicks) return;
  // The timer is stopped and unregistered before the action runs, so an action that starts a
  // nested loop, for example by opening an inner modal dialog, cannot make this driver act twice.
  KillTimer(nullptr, d.timer_);
  drivers().erase(it);
  d.timer_ = 0;
  if (!dialog) {
    // Never found: close whatever dialog this thread runs, so that a modal call
    // returns and the test fails instead of hanging.
    if (HWND stray = threadDialog(nullptr)) PostMessageA(stray, WM_CLOSE, 0, 0);
    return;
  }
  d.found_ = dialog;
  d.action_(dialog);
}

std::string besideProgram(const std::string& name) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof(path));
  std::string folder = path;
  // Keeps everything up to and including the last slash or backslash. With neither, npos + 1 wraps
  // to 0 and the whole path is erased, leaving only the name.
  folder.erase(folder.find_last_of("\\/") + 1);
  return folder + name;
}

void DialogTest::SetUp() {
  ScriptWindowTest::SetUp();
  rt::registerModule(
      "DIALOGTEST",
      {{"DLGLOG", logCall}, {"DESTROYDIALOG", destroyDialog}, {"DIALOGOWNER", dialogOwner}});
  callbackLog() = CallbackLog{};
  errors.clear();
  // Every runtime error is stored in errors and answered with the default outcome, so script
  // evaluation goes on after it.
  rt::setErrorHandler([this](const rt::ErrorInfo& e) {
    errors.push_back(e);
    return rt::ErrorOutcome{rt::ErrorOutcome::Default, rt::Value()};
  });
  showWindow();
}

void DialogTest::TearDown() {
  rt::setErrorHandler(nullptr);
  rt::clearMemvars();
  ScriptWindowTest::TearDown();
}

rt::Value DialogTest::eval(const std::string& expression) {
  return rt::evaluateExpression(expression);
}

rt::Value& DialogTest::memvar(const char* name) { return rt::memvar(name); }

HWND DialogTest::dialogOf(const rt::Value& handle) {
  // Keeps only the low 32 bits and sign-extends them. For example, 4294901760 becomes -65536 and
  // then a pointer-sized handle of that signed value.
  return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(handle.asInteger())));
}

}  // namespace dialog_test
