// Shared set-up of the dialog tests under Wine: the console window as script code
// reaches it, a recording callback, templates compiled from literal arrays, and a
// driver that finds a dialog by its title while a modal loop runs and posts it a
// message, as a user's click would arrive.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/core/value.h"
#include "tests/console/script_window_fixture.h"

namespace dialog_test {

// One call of the recording callback DLGLOG(hDlg, nMsg, wParam, lParam).
struct Seen {
  int64_t dialog, message, wParam, lParam;
};

// What DLGLOG saw and what it answers.
struct CallbackLog {
  std::vector<Seen> seen;
  rt::Value answer;  // DLGLOG's result (NIL unless a test sets one)
  // Messages DLGLOG saw, of one kind, in order.
  std::vector<Seen> of(int64_t message) const;
};
CallbackLog& callbackLog();

// A compiled template: a visible popup dialog with a caption and a font, of the
// given title, with an OK button (id 1), a Cancel button (id 2) and a third button
// (id 100). Built with WVT__MAKEDLGTEMPLATE from a literal array.
std::string dialogTemplate(const std::string& title);
// The same as a WvtDialogTemplate array.
rt::Value dialogTemplateArray(const std::string& title);

// Acts on this thread's dialog of a title as soon as it exists, from a thread timer
// that the modal loop dispatches: posts it a message, or runs an action on it. Stops
// when it has acted, or when it goes away; when no such dialog comes up within about
// ten seconds it closes whatever dialog the thread shows, and found() stays null.
class DialogDriver {
 public:
  using Action = std::function<void(HWND dialog)>;
  DialogDriver(std::string title, Action action);
  DialogDriver(std::string title, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  ~DialogDriver();
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;
  HWND found() const { return found_; }

 private:
  static void CALLBACK tick(HWND, UINT, UINT_PTR id, DWORD);
  std::string title_;
  Action action_;
  UINT_PTR timer_ = 0;
  int ticks_ = 0;
  HWND found_ = nullptr;
};

// The full path of a file beside the test program.
std::string besideProgram(const std::string& name);

class DialogTest : public wvt_test::ScriptWindowTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Evaluates an expression in the running console; errors are recorded.
  rt::Value eval(const std::string& expression);
  rt::Value& memvar(const char* name);
  // The window of a dialog number as script code has it.
  static HWND dialogOf(const rt::Value& handle);

  std::vector<rt::ErrorInfo> errors;
};

}  // namespace dialog_test
