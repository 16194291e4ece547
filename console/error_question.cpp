// The default error handler asks its question in the console window (the alert box)
// and reads the answer from the console's keys, whatever window had the keyboard when
// the error came: a modeless dialog may hold the focus, and a modal dialog has
// disabled the console, its owner, so that nobody could answer. While the question
// is up it is modal to the thread's other windows, as a message box is: they are
// disabled, the console is enabled and, when the program is in front, activated;
// once it is answered, each goes back as it was. The script's call-outs wait
// meanwhile (the runtime holds them).
#include <windows.h>

#include <vector>

#include "console/console_internal.h"
#include "runtime/core/errors.h"

namespace {

struct Question {
  HWND console = nullptr;
  bool consoleWasDisabled = false;
  HWND previousActive = nullptr;
  bool activated = false;      // the question took the activation from previousActive
  std::vector<HWND> disabled;  // the thread's windows that the question disabled
};

// Questions nest when an error comes while one is asked.
std::vector<Question>& questions() {
  static std::vector<Question> asked;
  return asked;
}

BOOL CALLBACK disableOther(HWND window, LPARAM data) {
  auto* question = reinterpret_cast<Question*>(data);
  if (window != question->console && IsWindowEnabled(window)) {
    EnableWindow(window, FALSE);
    question->disabled.push_back(window);
  }
  return TRUE;
}

void ask() {
  Question question;
  const WvtWindow* record = wvt_CurrentWindow();
  const HWND console = record ? record->windowHandle : nullptr;
  if (console && IsWindow(console)) {
    question.console = console;
    question.previousActive = GetActiveWindow();
    EnumThreadWindows(GetCurrentThreadId(), disableOther, reinterpret_cast<LPARAM>(&question));
    if (!IsWindowEnabled(console)) {
      question.consoleWasDisabled = true;
      EnableWindow(console, TRUE);
    }
    // The keyboard moves from the program's own dialog to the console; a program in
    // front of this one keeps it (the person clicks the console to answer).
    const HWND front = GetForegroundWindow();
    if (front && GetWindowThreadProcessId(front, nullptr) == GetCurrentThreadId()) {
      question.activated = true;
      SetActiveWindow(console);
      SetFocus(console);
    }
  }
  questions().push_back(std::move(question));
}

void answered() {
  if (questions().empty()) return;
  const Question question = std::move(questions().back());
  questions().pop_back();
  if (!question.console) return;
  if (question.consoleWasDisabled && IsWindow(question.console)) {
    EnableWindow(question.console, FALSE);
  }
  for (HWND window : question.disabled) {
    if (IsWindow(window)) EnableWindow(window, TRUE);
  }
  if (question.activated && question.previousActive &&
      question.previousActive != question.console && IsWindow(question.previousActive)) {
    SetActiveWindow(question.previousActive);
  }
}

}  // namespace

void wvt_ErrorQuestion(bool asking) {
  if (asking) {
    ask();
  } else {
    answered();
  }
}
