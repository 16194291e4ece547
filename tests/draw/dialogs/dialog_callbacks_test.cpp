// What dialog callbacks receive and what the dialog procedures answer for them, for
// real under Wine: the four numbers' signs, the modal procedure's own answers, and a
// modal dialog opened from inside another one's callback.
#include <optional>
#include <string>
#include <vector>

#include "draw/dialogs/dialogs.h"
#include "runtime/core/errors.h"
#include "runtime/core/memvars.h"
#include "runtime/core/symbols.h"
#include "runtime/terminal/alert.h"
#include "tests/draw/dialogs/dialog_fixture.h"

namespace dialog_test {
namespace {

using rt::Value;

constexpr char kTitle[] = "Zemra callback test";
constexpr char kInner[] = "Zemra inner callback test";

class DialogCallbacksTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    memvar("T") = Value::text(dialogTemplate(kTitle));
    memvar("T2") = Value::text(dialogTemplate(kInner));
  }
  void TearDown() override {
    for (HWND dialog : record()->modelessDialogs) {
      if (dialog) DestroyWindow(dialog);
    }
    DialogTest::TearDown();
  }
};

TEST_F(DialogCallbacksTest, WParamArrivesUnsignedAndLParamSigned) {
  memvar("H") = eval("WVT_CREATEDIALOGDYNAMIC(T, .T., 'DLGLOG', 2)");
  const HWND dialog = dialogOf(memvar("H"));
  ASSERT_NE(dialog, nullptr);
  struct Case {
    WPARAM wParam;
    LPARAM lParam;
    int64_t seenW, seenL;
  };
  const Case cases[] = {
      {static_cast<WPARAM>(-1), static_cast<LPARAM>(-1), 4294967295LL, -1},
      {0x80000000u, static_cast<LPARAM>(0x80000000u), 2147483648LL, -2147483648LL},
      {0x7FFFFFFF, 0x7FFFFFFF, 2147483647, 2147483647},
      {0xFFFFFFFFu, static_cast<LPARAM>(0xFFFFFFFEu), 4294967295LL, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seenW);
    draw_ModelessDlgProc(dialog, WM_USER + 7, c.wParam, c.lParam);
    const Seen last = callbackLog().seen.back();
    EXPECT_EQ(last.message, WM_USER + 7);
    EXPECT_EQ(last.wParam, c.seenW);
    EXPECT_EQ(last.lParam, c.seenL);
  }
  // A timer of id -1 on the dialog: its ticks carry the id as an unsigned number.
  EXPECT_EQ(eval("WIN_SETTIMER(H, -1, 20)").asLogical(), true);
  EXPECT_TRUE(pumpUntil([] { return !callbackLog().of(WM_TIMER).empty(); }));
  for (const Seen& tick : callbackLog().of(WM_TIMER)) EXPECT_EQ(tick.wParam, 4294967295LL);
}

TEST_F(DialogCallbacksTest, ModalProcedureAnswersZeroForItsOwnClosingMessages) {
  INT_PTR other = -1, ok = -1, ncDestroy = -1;
  bool freed = false;
  DialogDriver driver(kTitle, [&](HWND dialog) {
    callbackLog().answer = Value::integer(7);  // for these calls only
    other = draw_ModalDlgProc(dialog, WM_USER + 3, 0, 0);
    ok = draw_ModalDlgProc(dialog, WM_COMMAND, IDOK, 0);
    ncDestroy = draw_ModalDlgProc(dialog, WM_NCDESTROY, 0, 0);
    freed = record()->modalDialogs[0] == nullptr;
    callbackLog().answer = Value();
    // The loop wakes to the ending on its next message; a dialog out of the table
    // still ends on IDOK.
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(eval("WVT_CREATEDIALOGMODAL(T, , 'DLGLOG', 2)").asInteger(), 1);
  ASSERT_NE(driver.found(), nullptr);
  EXPECT_EQ(other, 7) << "any other message: the callback's answer";
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(ncDestroy, 0);
  EXPECT_TRUE(freed) << "WM_NCDESTROY frees the slot";
}

TEST_F(DialogCallbacksTest, ModalDialogOpenedFromAModalCallbackLeavesTheOuterRouted) {
  // The outer callback opens the inner dialog when it sees WM_USER + 1.
  memvar("INNER") = Value();
  memvar("B") = eval("{|h, m, w, l| DLGLOG(h, m, w, l), IIF(m == " + std::to_string(WM_USER + 1) +
                     ", INNER := WVT_CREATEDIALOGMODAL(T2, , 'DLGLOG', 2), NIL)}");
  DialogDriver inner(kInner, WM_COMMAND, IDCANCEL);
  HWND innerSlotWhileOpen = nullptr;
  size_t seenBefore = 0;
  DialogDriver outer(kTitle, [&](HWND dialog) {
    SendMessageA(dialog, WM_USER + 1, 0, 0);  // returns once the inner dialog ended
    innerSlotWhileOpen = record()->modalDialogs[1];
    seenBefore = callbackLog().seen.size();
    SendMessageA(dialog, WM_USER + 2, 5, 6);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(eval("WVT_CREATEDIALOGMODAL(T, , B, 2)").asInteger(), 1);
  ASSERT_NE(outer.found(), nullptr);
  ASSERT_NE(inner.found(), nullptr);
  EXPECT_EQ(memvar("INNER").asInteger(), 2) << "the inner dialog's own code";
  EXPECT_EQ(innerSlotWhileOpen, nullptr) << "the inner slot was freed when it ended";
  ASSERT_GT(callbackLog().seen.size(), seenBefore);
  const Seen after = callbackLog().seen[seenBefore];
  EXPECT_EQ(after.message, WM_USER + 2) << "the outer callback is still routed";
  EXPECT_EQ(after.dialog, reinterpret_cast<intptr_t>(outer.found()));
  EXPECT_EQ(after.wParam, 5);
  EXPECT_EQ(after.lParam, 6);
  EXPECT_EQ(callbackLog().of(WM_INITDIALOG).size(), 2u);
  EXPECT_EQ(record()->modalDialogs[0], nullptr);
  EXPECT_EQ(record()->modalKinds[0], WVT_CALLBACK_NONE);
  EXPECT_EQ(record()->modalKinds[1], WVT_CALLBACK_NONE);
  EXPECT_TRUE(errors.empty());
}

// The questions the default error handler asked, in order, before the alert showed them.
std::vector<std::string>& questions() {
  static std::vector<std::string> asked;
  return asked;
}

HWND& alertConsole() {
  static HWND console = nullptr;
  return console;
}

// While the alert waits for its key: the missing variable comes into being and the
// user presses R for "Retry".
void CALLBACK answerRetry(HWND, UINT, UINT_PTR id, DWORD) {
  if (questions().empty()) return;
  KillTimer(nullptr, id);
  rt::memvar("ZZ") = Value::integer(5);
  PostMessageA(alertConsole(), WM_CHAR, 'r', 0);
}

TEST_F(DialogCallbacksTest, ARuntimeErrorInACallbackAsksThroughTheAlertAndTheDialogLivesOn) {
  rt::setErrorHandler(nullptr);  // the default handler, with the program's alert
  rt::installErrorAlert();
  questions().clear();
  alertConsole() = record()->windowHandle;
  rt::ErrorChoiceFunction alert = rt::setErrorChoiceFunction(nullptr);
  rt::setErrorChoiceFunction([alert](const std::string& text, const std::vector<std::string>& o) {
    std::string question = text;
    for (const std::string& option : o) question += " [" + option + "]";
    questions().push_back(question);
    return alert(text, o);
  });
  // The callback reads the variable ZZ, which does not exist yet, for WM_USER + 9.
  const HWND dialog = dialogOf(
      eval("WVT_CREATEDIALOGDYNAMIC(T, .T., {|h, m, w, l| IIF(m == " + std::to_string(WM_USER + 9) +
           ", ZZ, 0), DLGLOG(h, m, w, l)}, 2)"));
  ASSERT_NE(dialog, nullptr);
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, answerRetry);
  SendMessageA(dialog, WM_USER + 9, 1, 2);
  KillTimer(nullptr, timer);
  rt::setErrorChoiceFunction(nullptr);
  ASSERT_EQ(questions().size(), 1u);
  EXPECT_NE(questions()[0].find("ZZ"), std::string::npos) << questions()[0];
  EXPECT_NE(questions()[0].find("[Quit] [Retry]"), std::string::npos) << questions()[0];
  ASSERT_FALSE(callbackLog().of(WM_USER + 9).empty()) << "the retried callback went on";

  SendMessageA(dialog, WM_USER + 10, 3, 4);
  ASSERT_EQ(callbackLog().of(WM_USER + 10).size(), 1u) << "the dialog still reaches its callback";
  PostMessageA(dialog, WM_CLOSE, 0, 0);
  EXPECT_TRUE(pumpUntil([&] { return !IsWindow(dialog); }));
  EXPECT_EQ(record()->modelessDialogs[0], nullptr) << "closing it freed its slot";
  EXPECT_EQ(record()->modelessKinds[0], WVT_CALLBACK_NONE);
}

// A callback that fails on every message: its error's question must stay up until
// the person answers it. While it is up the console takes the keys and the dialogs
// wait (a mouse move over the dialog raises no second question), also when a modal
// dialog has disabled the console, its owner; once answered, each window is as it
// was and the dialog goes on.
struct QuestionWatch {
  int asked = 0;
  int depth = 0;                                      // of the questions up at the moment
  bool consoleEnabled = false, dialogEnabled = true;  // while the first question is up
  bool consoleEnabledAfter = false, dialogEnabledAfter = false;
  HWND dialog = nullptr;
  bool modal = false;
  std::string variable;  // the one the callback reads
};

QuestionWatch& questionWatch() {
  static QuestionWatch watch;
  return watch;
}

// After the answer, from the dialog's loop: how the windows are, then the close.
void CALLBACK closeAfterTheAnswer(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  QuestionWatch& watch = questionWatch();
  watch.consoleEnabledAfter = IsWindowEnabled(alertConsole()) != FALSE;
  watch.dialogEnabledAfter = IsWindowEnabled(watch.dialog) != FALSE;
  PostMessageA(watch.dialog, WM_CLOSE, 0, 0);
}

TEST_F(DialogCallbacksTest, ACallbackFailingOnEveryMessageWaitsForTheAnswer) {
  const std::string userMessage = std::to_string(WM_USER + 9);
  const struct {
    const char* what;
    std::string open;
    bool modal;
    bool poke;  // the failing message is posted to the dialog's loop
  } cases[] = {
      {"modeless", "WVT_CREATEDIALOGDYNAMIC(T, .T., {|h, m, w, l| NOSUCHVAR_A + 1}, 2)", false,
       false},
      {"modal, from its first message",
       "WVT_CREATEDIALOGMODAL(T, , {|h, m, w, l| NOSUCHVAR_B + 1}, 2)", true, false},
      {"modal, in its loop",
       "WVT_CREATEDIALOGMODAL(T, , {|h, m, w, l| IIF(m == " + userMessage +
           ", NOSUCHVAR_C + 1, 0)}, 2)",
       true, true},
  };
  rt::setErrorHandler(nullptr);  // the default handler, with the program's alert
  rt::installErrorAlert();
  alertConsole() = record()->windowHandle;
  const rt::ErrorChoiceFunction alert = rt::setErrorChoiceFunction(nullptr);
  rt::setErrorChoiceFunction(
      [this, alert](const std::string& text, const std::vector<std::string>& o) {
        QuestionWatch& watch = questionWatch();
        ++watch.depth;
        if (++watch.asked == 1) {
          watch.dialog = watch.modal ? record()->modalDialogs[0] : record()->modelessDialogs[0];
          watch.consoleEnabled = IsWindowEnabled(alertConsole()) != FALSE;
          watch.dialogEnabled = IsWindowEnabled(watch.dialog) != FALSE;
          // The mouse moves over the dialog while the question is up.
          SendMessageA(watch.dialog, WM_SETCURSOR, reinterpret_cast<WPARAM>(watch.dialog),
                       MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
          SendMessageA(watch.dialog, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
        }
        // The person makes the variable and answers "Retry" at the console.
        rt::memvar(watch.variable) = Value::integer(1);
        PostMessageA(alertConsole(), WM_CHAR, 'r', 0);
        const int choice = alert(text, o);
        if (--watch.depth == 0) SetTimer(nullptr, 0, 10, closeAfterTheAnswer);
        return choice;
      });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    questionWatch() = QuestionWatch{};
    questionWatch().modal = c.modal;
    questionWatch().variable = std::string("NOSUCHVAR_") + c.open[c.open.find("NOSUCHVAR_") + 10];
    std::optional<DialogDriver> poke;
    if (c.poke) poke.emplace(kTitle, WM_USER + 9);
    const Value opened = eval(c.open);
    if (!c.modal) {
      EXPECT_NE(dialogOf(opened), nullptr);
      EXPECT_TRUE(pumpUntil([] { return !IsWindow(questionWatch().dialog); }));
    } else {
      EXPECT_EQ(opened.asInteger(), 2) << "closed after the answer";
    }
    const QuestionWatch& watch = questionWatch();
    EXPECT_EQ(watch.asked, 1) << "one question, and no second one on top of it";
    EXPECT_TRUE(watch.consoleEnabled) << "the console takes the answer";
    EXPECT_FALSE(watch.dialogEnabled) << "the dialog waits for the answer";
    EXPECT_TRUE(watch.dialogEnabledAfter);
    EXPECT_EQ(watch.consoleEnabledAfter, !c.modal) << "a modal dialog's owner is disabled again";
  }
  rt::setErrorChoiceFunction(nullptr);
}

}  // namespace
}  // namespace dialog_test
