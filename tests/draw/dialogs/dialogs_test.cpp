// Modeless and modal dialogs from compiled templates, for real under Wine: their
// callbacks, answers, closing rules and slots.
#include "draw/dialogs/dialogs.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "runtime/core/symbols.h"
#include "tests/draw/dialogs/dialog_fixture.h"
#include "tests/draw/dialogs/template_bytes.h"

namespace dialog_test {
namespace {

using rt::Value;

constexpr char kTitle[] = "Zemra dialog test";

class DialogsTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    memvar("T") = Value::text(dialogTemplate(kTitle));
  }
  void TearDown() override {
    for (HWND dialog : record()->modelessDialogs) {
      if (dialog) DestroyWindow(dialog);
    }
    DialogTest::TearDown();
  }
  // Opens a modeless dialog with the callback expression given.
  HWND openModeless(const std::string& callback = "'DLGLOG'") {
    return dialogOf(eval("WVT_CREATEDIALOGDYNAMIC(T, .T., " + callback + ", 2)"));
  }
  int slotOf(HWND dialog) const {
    for (int i = 0; i < WVT_DIALOG_SLOTS; ++i) {
      if (record()->modelessDialogs[i] == dialog) return i;
    }
    return -1;
  }
  bool gone(HWND dialog) {
    return pumpUntil([&] { return !IsWindow(dialog); });
  }
};

TEST_F(DialogsTest, ModelessInitDialogReachesTheCallbackOnceWithZeros) {
  const HWND dialog = openModeless();
  ASSERT_NE(dialog, nullptr);
  const std::vector<Seen> init = callbackLog().of(WM_INITDIALOG);
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0].dialog, reinterpret_cast<intptr_t>(dialog));
  EXPECT_EQ(init[0].wParam, 0);
  EXPECT_EQ(init[0].lParam, 0);
  EXPECT_EQ(slotOf(dialog), 0);
  EXPECT_EQ(record()->modelessKinds[0], WVT_CALLBACK_FUNCTION);
  EXPECT_EQ(record()->modelessCallbacks[0].asSymbol(), rt::findFunctionExact("DLGLOG"));
  EXPECT_EQ(reinterpret_cast<DLGPROC>(GetWindowLongPtrA(dialog, DWLP_DLGPROC)),
            &draw_ModelessDlgProc);
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), record()->windowHandle);
  char title[64] = {};
  GetWindowTextA(dialog, title, sizeof title);
  EXPECT_STREQ(title, kTitle);
}

TEST_F(DialogsTest, CallbackResultsBecomeAnswers) {
  const HWND dialog = openModeless();
  ASSERT_NE(dialog, nullptr);
  struct Case {
    const char* result;
    INT_PTR answer;
  } cases[] = {
      {".T.", 0}, {"1.9", 1}, {"-1", -1}, {"'7'", 0}, {"NIL", 0}, {"4294967298", 2}, {"-2.5", -2},
  };
  for (const Case& c : cases) {
    callbackLog().answer = eval(c.result);
    EXPECT_EQ(draw_ModelessDlgProc(dialog, WM_USER + 7, 3, 4), c.answer) << c.result;
  }
  const Seen last = callbackLog().seen.back();
  EXPECT_EQ(last.message, WM_USER + 7);
  EXPECT_EQ(last.wParam, 3);
  EXPECT_EQ(last.lParam, 4);
}

TEST_F(DialogsTest, ModelessClosingRules) {
  struct Case {
    UINT message;
    WPARAM wParam;
  } cases[] = {
      {WM_COMMAND, IDOK},
      {WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED)},
      {WM_COMMAND, IDCANCEL},
      {WM_CLOSE, 0},
  };
  for (const Case& c : cases) {
    const HWND dialog = openModeless();
    ASSERT_EQ(slotOf(dialog), 0);
    PostMessageA(dialog, c.message, c.wParam, 0);
    ASSERT_TRUE(gone(dialog)) << c.message << " " << c.wParam;
    EXPECT_EQ(slotOf(dialog), -1);
    EXPECT_EQ(record()->modelessDialogs[0], nullptr);
    EXPECT_EQ(record()->modelessKinds[0], WVT_CALLBACK_NONE);
    // The callback saw the message, then the dialog's end.
    const std::vector<Seen> seen = callbackLog().of(c.message);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().wParam, static_cast<int64_t>(c.wParam));
    EXPECT_EQ(callbackLog().seen.back().message, WM_NCDESTROY);
  }
  // IDOK answers 1, after destroying the dialog; another command is the callback's.
  HWND dialog = openModeless();
  callbackLog().answer = Value::integer(5);
  EXPECT_EQ(draw_ModelessDlgProc(dialog, WM_COMMAND, 100, 0), 5);
  EXPECT_TRUE(IsWindow(dialog));
  EXPECT_EQ(draw_ModelessDlgProc(dialog, WM_COMMAND, IDOK, 0), 1);
  EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(DialogsTest, DialogWithoutCallbackStillCloses) {
  for (const char* callback : {"NIL", "'NOSUCHFUNCTION'", ".T."}) {
    const HWND dialog = openModeless(callback);
    ASSERT_NE(dialog, nullptr) << callback;
    EXPECT_EQ(record()->modelessKinds[slotOf(dialog)], WVT_CALLBACK_NONE);
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(gone(dialog)) << callback;
    EXPECT_EQ(record()->modelessDialogs[0], nullptr);
  }
  EXPECT_TRUE(callbackLog().seen.empty());
}

TEST_F(DialogsTest, FiftyFirstModelessDialogIsRefusedAndSlotsAreReusedFromTheLowest) {
  std::vector<HWND> open;
  for (int i = 0; i < WVT_DIALOG_SLOTS; ++i) {
    open.push_back(openModeless("NIL"));
    ASSERT_NE(open.back(), nullptr) << i;
    EXPECT_EQ(slotOf(open.back()), i);
  }
  EXPECT_EQ(eval("WVT_CREATEDIALOGDYNAMIC(T, .T., 'DLGLOG', 2)").asInteger(), 0);
  EXPECT_TRUE(callbackLog().seen.empty()) << "no dialog was created for the 51st";
  for (int freed : {7, 3}) {
    DestroyWindow(open[freed]);
    EXPECT_EQ(record()->modelessDialogs[freed], nullptr);
  }
  const HWND next = openModeless();
  EXPECT_EQ(slotOf(next), 3);
  EXPECT_EQ(slotOf(openModeless()), 7);
}

TEST_F(DialogsTest, CodeBlockCallbackIsHeldBySlotAndReleasedOnce) {
  memvar("B") = eval("{|h, m, w, l| DLGLOG(h, m, w, l)}");
  const std::weak_ptr<rt::CodeBlock> block = memvar("B").asBlock();
  const HWND dialog = openModeless("B");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(record()->modelessKinds[0], WVT_CALLBACK_BLOCK);
  EXPECT_EQ(record()->modelessCallbacks[0].asBlock(), block.lock());
  EXPECT_EQ(record()->modelessBlocks[0].asBlock(), block.lock());
  EXPECT_EQ(block.use_count(), 3);  // the variable and the slot's two entries
  ASSERT_EQ(callbackLog().of(WM_INITDIALOG).size(), 1u);
  PostMessageA(dialog, WM_CLOSE, 0, 0);
  ASSERT_TRUE(gone(dialog));
  EXPECT_EQ(block.use_count(), 1);
  EXPECT_TRUE(record()->modelessCallbacks[0].isNil());
  EXPECT_TRUE(record()->modelessBlocks[0].isNil());
  memvar("B") = Value();
  EXPECT_TRUE(block.expired());
}

TEST_F(DialogsTest, CallbackThatClosesItsDialogAndOpensAnotherKeepsTheNewSlot) {
  // On IDOK the callback destroys its own dialog (freeing slot 0 and the slot's
  // reference to this very block) and opens a new dialog, which takes slot 0; the
  // closing rule for IDOK must not touch the new dialog's slot.
  memvar("B") = eval(
      "{|h, m, w| DLGLOG(h, m, w), IIF(m == 273 .AND. w == 1, (DESTROYDIALOG(h), "
      "N := WVT_CREATEDIALOGDYNAMIC(T, .T., 'DLGLOG', 2)), NIL)}");
  const HWND first = openModeless("B");
  memvar("B") = Value();  // the slot holds the only reference now
  ASSERT_EQ(slotOf(first), 0);
  EXPECT_EQ(draw_ModelessDlgProc(first, WM_COMMAND, IDOK, 0), 1);
  EXPECT_FALSE(IsWindow(first));
  const HWND second = dialogOf(memvar("N"));
  ASSERT_TRUE(IsWindow(second));
  EXPECT_EQ(slotOf(second), 0);
  EXPECT_EQ(record()->modelessKinds[0], WVT_CALLBACK_FUNCTION);
}

TEST_F(DialogsTest, ConsoleThatStopsClosesItsModelessDialogs) {
  memvar("B") = eval("{|h, m, w, l| DLGLOG(h, m, w, l)}");
  const std::weak_ptr<rt::CodeBlock> block = memvar("B").asBlock();
  const HWND dialog = openModeless("B");
  const HWND plain = openModeless("NIL");
  memvar("B") = Value();
  ASSERT_TRUE(IsWindow(dialog) && IsWindow(plain));
  ScriptWindowTest::TearDown();  // the console stops
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_FALSE(IsWindow(plain));
  EXPECT_EQ(callbackLog().of(WM_CLOSE).size(), 1u);
  EXPECT_TRUE(block.expired());
  ScriptWindowTest::SetUp();  // for the fixture's own end
}

TEST_F(DialogsTest, DialogTimerReachesTheCallback) {
  memvar("A") = dialogTemplateArray(kTitle);
  const HWND dialog = dialogOf(eval("WVT_CREATEDIALOG(A, .T., 'dlglog  ', NIL, 20)"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(pumpUntil([] { return callbackLog().of(WM_TIMER).size() >= 2; }));
  for (const Seen& tick : callbackLog().of(WM_TIMER)) EXPECT_EQ(tick.wParam, 1001);
  EXPECT_TRUE(KillTimer(dialog, 1001));
}

TEST_F(DialogsTest, FrontEndSetsTheMenuAndTheIcon) {
  HMENU menu = CreateMenu();
  AppendMenuA(menu, MF_STRING, 300, "File");
  memvar("A") = dialogTemplateArray(kTitle);
  memvar("M") = Value::integer(reinterpret_cast<intptr_t>(menu));
  const HWND dialog = dialogOf(eval("WVT_CREATEDIALOG(A, .T., NIL, 5, '20', M)"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(GetMenu(dialog), menu);
  EXPECT_NE(SendMessageA(dialog, WM_GETICON, ICON_BIG, 0), 0) << "resource icon 5";
  EXPECT_EQ(
      eval("WIN_SETMENU(" + std::to_string(reinterpret_cast<intptr_t>(dialog)) + ", 0)").type(),
      rt::Type::Nil);
  EXPECT_EQ(GetMenu(dialog), nullptr);
  DestroyMenu(menu);
  EXPECT_FALSE(KillTimer(dialog, 1001)) << "an interval given as a text starts no timer";
}

TEST_F(DialogsTest, IconFileOnAWindowOfItsOwnGoesWithTheWindow) {
  // A window that none of the library's dialog procedures runs.
  const HWND window = CreateWindowA("STATIC", "icon holder", WS_OVERLAPPED, 0, 0, 50, 50, nullptr,
                                    nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  memvar("D") = Value::integer(reinterpret_cast<intptr_t>(window));
  memvar("F") = Value::text(besideProgram("wvt_test.ico"));
  const Value icon = eval("WVT_DLGSETICON(D, F)");
  ASSERT_TRUE(icon.isNumber());
  const HICON fileIcon = reinterpret_cast<HICON>(static_cast<intptr_t>(icon.asInteger()));
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(fileIcon, &info));
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyWindow(window);
  EXPECT_FALSE(GetIconInfo(fileIcon, &info)) << "destroyed with its window";
}

TEST_F(DialogsTest, IconLoadedFromAFileGoesWithItsDialog) {
  const HWND dialog = openModeless("NIL");
  memvar("D") = Value::integer(reinterpret_cast<intptr_t>(dialog));
  memvar("F") = Value::text(besideProgram("wvt_test.ico"));
  const Value icon = eval("WVT_DLGSETICON(D, F)");
  ASSERT_TRUE(icon.isNumber());
  const HICON fileIcon = reinterpret_cast<HICON>(static_cast<intptr_t>(icon.asInteger()));
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(dialog, WM_GETICON, ICON_SMALL, 0)), fileIcon);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(dialog, WM_GETICON, ICON_BIG, 0)), fileIcon);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(fileIcon, &info));
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);

  // A second file icon replaces the first, which is destroyed.
  const HICON second =
      reinterpret_cast<HICON>(static_cast<intptr_t>(eval("WVT_DLGSETICON(D, F)").asInteger()));
  EXPECT_FALSE(GetIconInfo(fileIcon, &info));
  ASSERT_TRUE(GetIconInfo(second, &info));
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyWindow(dialog);
  EXPECT_FALSE(GetIconInfo(second, &info)) << "destroyed with the dialog";

  EXPECT_TRUE(eval("WVT_DLGSETICON(D, F)").isNil()) << "no window to take it";
  const HWND other = openModeless("NIL");
  memvar("D") = Value::integer(reinterpret_cast<intptr_t>(other));
  EXPECT_TRUE(eval("WVT_DLGSETICON(D, 'no such file.ico')").isNil());
  EXPECT_TRUE(eval("WVT_DLGSETICON(D, 77)").isNil()) << "no icon resource 77";
  EXPECT_TRUE(eval("WVT_DLGSETICON(D, 0)").isNil()) << "no icon resource 0";
  const HICON resource =
      reinterpret_cast<HICON>(static_cast<intptr_t>(eval("WVT_DLGSETICON(D, 5)").asInteger()));
  DestroyWindow(other);
  EXPECT_TRUE(GetIconInfo(resource, &info)) << "a resource icon is shared, never destroyed";
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
}

TEST_F(DialogsTest, TimerAndMenuFunctionsReportThePlatform) {
  const HWND dialog = openModeless("NIL");
  memvar("D") = Value::integer(reinterpret_cast<intptr_t>(dialog));
  EXPECT_TRUE(eval("WIN_SETTIMER(D, 7, 50)").asLogical());
  EXPECT_TRUE(KillTimer(dialog, 7));
  EXPECT_FALSE(eval("WIN_SETTIMER(12345, 7, 50)").asLogical());
}

// A window of another thread, which runs its own message loop while the window lives.
class OtherThreadWindow {
 public:
  OtherThreadWindow() {
    std::promise<HWND> made;
    std::future<HWND> window = made.get_future();
    thread_ = std::thread([&made] {
      HWND w = CreateWindowA("STATIC", "other thread", WS_OVERLAPPED, 0, 0, 50, 50, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
      made.set_value(w);
      MSG message;
      while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
      DestroyWindow(w);
    });
    window_ = window.get();
  }
  ~OtherThreadWindow() {
    PostMessageA(window_, WM_QUIT, 0, 0);
    thread_.join();
  }
  OtherThreadWindow(const OtherThreadWindow&) = delete;
  OtherThreadWindow& operator=(const OtherThreadWindow&) = delete;
  HWND get() const { return window_; }

 private:
  std::thread thread_;
  HWND window_ = nullptr;
};

// Timers and icons go only to windows of this thread. Without a window, each timer
// would be a new thread timer that nothing can stop; another thread's or process's
// window is not the library's to change.
TEST_F(DialogsTest, TimersAndIconsOnlyGoToWindowsOfThisThread) {
  const OtherThreadWindow other;
  ASSERT_NE(other.get(), nullptr);
  const HWND desktop = GetDesktopWindow();
  ASSERT_NE(GetWindowThreadProcessId(desktop, nullptr), GetCurrentThreadId());
  const struct {
    const char* what;
    HWND window;
  } cases[] = {
      {"no window", nullptr},
      {"a window of another thread", other.get()},
      {"a window of another process", desktop},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    memvar("W") = Value::integer(reinterpret_cast<intptr_t>(c.window));
    for (int call = 0; call < 3; ++call) EXPECT_FALSE(eval("WIN_SETTIMER(W, 7, 10)").asLogical());
    EXPECT_TRUE(eval("WVT_DLGSETICON(W, 5)").isNil());
  }
  EXPECT_EQ(SendMessageA(other.get(), WM_GETICON, ICON_BIG, 0), 0);
  // No thread timer without a procedure ticks (one that did is stopped here).
  int ticks = 0;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 100) {
    MSG message;
    while (PeekMessageA(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
      if (message.hwnd || message.lParam != 0) {
        DispatchMessageA(&message);
      } else {
        ++ticks;
        KillTimer(nullptr, message.wParam);
      }
    }
    Sleep(10);
  }
  EXPECT_EQ(ticks, 0);
  // A window of this thread takes both.
  const HWND dialog = openModeless("NIL");
  memvar("W") = Value::integer(reinterpret_cast<intptr_t>(dialog));
  EXPECT_TRUE(eval("WIN_SETTIMER(W, 7, 10)").asLogical());
  EXPECT_TRUE(KillTimer(dialog, 7));
  EXPECT_TRUE(eval("WVT_DLGSETICON(W, 5)").isNumber());
}

TEST_F(DialogsTest, UnusableSourcesCreateNothing) {
  const std::string valid = memvar("T").asText();
  struct Case {
    const char* what;
    Value source;
    int kind;
  } cases[] = {
      {"bytes that are no template", Value::text("not a template at all"), 2},
      {"a template cut short", Value::text(valid.substr(0, valid.size() / 2)), 2},
      {"a template where a resource name belongs", memvar("T"), 0},
      {"a resource name the program lacks", Value::text("DLG_MAIN"), 0},
      {"a resource number the program lacks", Value::integer(101), 1},
      {"a number where a template belongs", Value::integer(101), 2},
      {"an unknown kind", memvar("T"), 3},
  };
  for (const Case& c : cases) {
    memvar("S") = c.source;
    memvar("K") = Value::integer(c.kind);
    EXPECT_EQ(eval("WVT_CREATEDIALOGDYNAMIC(S, .T., 'DLGLOG', K)").asInteger(), 0) << c.what;
    EXPECT_EQ(eval("WVT_CREATEDIALOGMODAL(S, , 'DLGLOG', K)").asInteger(), c.kind == 3 ? 0 : -1)
        << c.what;
    EXPECT_EQ(record()->modelessDialogs[0], nullptr) << c.what;
    EXPECT_TRUE(record()->modalCallbacks[0].isNil()) << c.what;
    EXPECT_EQ(record()->modalKinds[0], WVT_CALLBACK_NONE) << c.what;
  }
  EXPECT_TRUE(callbackLog().seen.empty());
  // A compiled template handed to the front end is taken as a resource name.
  EXPECT_EQ(eval("WVT_CREATEDIALOG(T, .T., 'DLGLOG')").asInteger(), 0);
  // A number as the callback selects a native dialog procedure; there is none.
  EXPECT_EQ(eval("WVT_CREATEDIALOGDYNAMIC(T, .T., 5, 2)").asInteger(), 0);
  EXPECT_EQ(record()->modelessDialogs[0], nullptr);
}

// ---------------------------------------------------------------------------
// Templates given as bytes, against the platform's own reading of them

constexpr char kBytesTitle[] = "Zemra bytes dialog";
constexpr uint32_t kChildVisible = 0x50000000;

// An extended template: a visible popup with a caption and no font block, and
// `controls` records.
Bytes bytesHeader(uint16_t controls) {
  return Bytes()
      .u16(1)
      .u16(0xFFFF)
      .u32(0)
      .u32(0)
      .u32(0x90C00000)
      .u16(controls)
      .u16(10)
      .u16(10)
      .u16(200)
      .u16(80)
      .u16(0)
      .u16(0)
      .wide(kBytesTitle);
}

// A button record up to its creation data count.
Bytes& button(Bytes& b, uint32_t id) {
  return b.record(kChildVisible, 10, 10, 40, 14, id).ordinal(0x80).wide("");
}

// The ids of a dialog's controls, in order.
std::vector<int> controlIds(HWND dialog) {
  std::vector<int> ids;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    ids.push_back(GetDlgCtrlID(c));
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

INT_PTR CALLBACK quietDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The controls the platform makes of the bytes when it is handed them directly,
// aligned to 4 as the library hands them over; none when it makes no dialog.
std::vector<int> platformReading(const std::string& bytes) {
  std::vector<DWORD> aligned((bytes.size() + 3) / 4);
  std::memcpy(aligned.data(), bytes.data(), bytes.size());
  const HWND dialog = CreateDialogIndirectParamA(
      GetModuleHandleA(nullptr), reinterpret_cast<const DLGTEMPLATE*>(aligned.data()), nullptr,
      quietDialog, 0);
  if (!dialog) return {};
  std::vector<int> ids = controlIds(dialog);
  DestroyWindow(dialog);
  return ids;
}

// Each case lists the controls as the check reads the bytes. The library takes a
// template only when the platform makes exactly those controls of it, through both
// the modeless and the modal function.
TEST_F(DialogsTest, TemplateBytesAreTakenOnlyWhenThePlatformReadsThemAsChecked) {
  Bytes plain = bytesHeader(2);
  button(plain, 10).u16(0);
  button(plain, 20).u16(0);

  Bytes evenData = bytesHeader(2);
  button(evenData, 10).u16(4).u32(0x04030201);
  button(evenData, 20).u16(0);

  // One byte of creation data. Read to the next unit, the second record begins at the
  // next multiple of 4, where the check reads button 0x0080FFFF; a reader that steps
  // one byte short finds a record 4 bytes earlier, whose id lies where the check
  // reads width 777 and height 0, and whose class is the check's id field.
  Bytes oddData = bytesHeader(2);
  button(oddData, 10).u16(1).u8(0x11).pad4();
  oddData.u32(0).u32(kChildVisible).u32(0x00100010).u16(40).u16(14).u16(777).u16(0);
  oddData.u32(0x0080FFFF).ordinal(0x80).wide("").u16(0);

  const struct {
    const char* what;
    Bytes bytes;
    std::vector<int> checked;
    bool accepted;
  } cases[] = {
      {"two buttons", plain, {10, 20}, true},
      {"four bytes of creation data", evenData, {10, 20}, true},
      {"one byte of creation data", oddData, {10, 0x0080FFFF}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes padded = c.bytes;
    const std::string bytes = padded.pad4().text();
    EXPECT_EQ(platformReading(bytes) == c.checked, c.accepted);

    memvar("S") = Value::text(bytes);
    const HWND modeless = dialogOf(eval("WVT_CREATEDIALOGDYNAMIC(S, .F., NIL, 2)"));
    EXPECT_EQ(modeless != nullptr, c.accepted);
    if (modeless) {
      EXPECT_EQ(controlIds(modeless), c.checked);
      DestroyWindow(modeless);
    }
    std::vector<int> modal;
    DialogDriver driver(kBytesTitle, [&](HWND dialog) {
      modal = controlIds(dialog);
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(eval("WVT_CREATEDIALOGMODAL(S, , NIL, 2)").asInteger(), c.accepted ? 2 : -1);
    EXPECT_EQ(modal, c.accepted ? c.checked : std::vector<int>{});
  }
}

// ---------------------------------------------------------------------------
// Modal dialogs

TEST_F(DialogsTest, ModalDialogEndsWithTheResultOfItsClosingMessage) {
  struct Case {
    UINT message;
    WPARAM wParam;
    int result;
  } cases[] = {
      {WM_COMMAND, IDOK, 1},
      {WM_COMMAND, MAKEWPARAM(IDOK, 5), 1},
      {WM_COMMAND, IDCANCEL, 2},
      {WM_CLOSE, 0, 2},
  };
  for (const Case& c : cases) {
    callbackLog() = CallbackLog{};
    DialogDriver driver(kTitle, c.message, c.wParam);
    EXPECT_EQ(eval("WVT_CREATEDIALOGMODAL(T, , 'DLGLOG', 2)").asInteger(), c.result);
    ASSERT_NE(driver.found(), nullptr);
    EXPECT_FALSE(IsWindow(driver.found()));
    const std::vector<Seen> init = callbackLog().of(WM_INITDIALOG);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].wParam, 0);
    EXPECT_EQ(init[0].lParam, 0) << "not the slot number";
    EXPECT_EQ(init[0].dialog, reinterpret_cast<intptr_t>(driver.found()));
    EXPECT_EQ(callbackLog().of(c.message).back().wParam, static_cast<int64_t>(c.wParam));
    EXPECT_EQ(record()->modalDialogs[0], nullptr) << "freed before the call returned";
    EXPECT_EQ(record()->modalKinds[0], WVT_CALLBACK_NONE);
  }
}

TEST_F(DialogsTest, DialogBoxRunsATemplateArrayWithABlockReleasedOnce) {
  memvar("A") = dialogTemplateArray(kTitle);
  memvar("B") = eval("{|h, m, w, l| DLGLOG(h, m, w, l)}");
  const std::weak_ptr<rt::CodeBlock> block = memvar("B").asBlock();
  DialogDriver driver(kTitle, WM_COMMAND, IDCANCEL);
  EXPECT_EQ(eval("WVT_DIALOGBOX(A, B)").asInteger(), 2);
  EXPECT_EQ(callbackLog().of(WM_INITDIALOG).size(), 1u);
  EXPECT_FALSE(IsWindow(driver.found()));
  EXPECT_EQ(block.use_count(), 1);
  EXPECT_TRUE(record()->modalCallbacks[0].isNil());
  EXPECT_TRUE(record()->modalBlocks[0].isNil());
}

TEST_F(DialogsTest, ModalOwnerIsTheConsoleUnlessGiven) {
  memvar("B") = eval("{|h, m| IIF(m == 272, O := DIALOGOWNER(h), NIL)}");
  memvar("U") = Value::text(dialogTemplate("Zemra owner dialog"));
  memvar("D") = eval("WVT_CREATEDIALOGDYNAMIC(U, .F., NIL, 2)");
  ASSERT_NE(memvar("D").asInteger(), 0);
  EXPECT_EQ(GetWindow(dialogOf(memvar("D")), GW_OWNER), nullptr) << "not owned";
  struct Case {
    const char* owner;
    int64_t expected;
  } cases[] = {
      {"", reinterpret_cast<intptr_t>(record()->windowHandle)},
      {"NIL", reinterpret_cast<intptr_t>(record()->windowHandle)},
      {"D", memvar("D").asInteger()},
      {"'D'", 0},
  };
  for (const Case& c : cases) {
    DialogDriver driver(kTitle, WM_COMMAND, IDOK);
    memvar("O") = Value();
    EXPECT_EQ(eval(std::string("WVT_CREATEDIALOGMODAL(T, , B, 2, ") + c.owner + ")").asInteger(), 1)
        << c.owner;
    EXPECT_EQ(memvar("O").asInteger(), c.expected) << c.owner;
  }
}

TEST_F(DialogsTest, BuiltTemplateRunsWithItsControls) {
  // The builders read the console's real cell size and base units here.
  eval("A := WVT_MAKEDLGTEMPLATE(2, 4, 8, 40, , 'Zemra built dialog')");
  eval("WVT_ADDDLGITEM(A, 5, 2, 1, 10, , 1, 0x80, 0x50010001, 'OK')");
  eval("WVT_ADDDLGITEM(A, 5, 14, 1, 10, , 2, 'BUTTON', , 'Cancel')");
  eval("WVT_ADDDLGITEM(A, 1, 2, 1, 30, , 101, 0x82, , 'Built from cells')");
  ASSERT_TRUE(errors.empty()) << errors.front().operation;
  HWND ok = nullptr, label = nullptr;
  char caption[64] = {};
  DialogDriver driver("Zemra built dialog", [&](HWND dialog) {
    ok = GetDlgItem(dialog, IDOK);
    label = GetDlgItem(dialog, 101);
    GetWindowTextA(label, caption, sizeof caption);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(eval("WVT_DIALOGBOX(A, 'DLGLOG')").asInteger(), 1);
  ASSERT_NE(driver.found(), nullptr);
  EXPECT_NE(ok, nullptr);
  EXPECT_STREQ(caption, "Built from cells");
  EXPECT_EQ(callbackLog().of(WM_INITDIALOG).size(), 1u);
}

TEST_F(DialogsTest, OwnerThatIsNoWindowGivesZero) {
  EXPECT_EQ(eval("WVT_CREATEDIALOGMODAL(T, , 'DLGLOG', 2, 12345)").asInteger(), 0);
  EXPECT_EQ(eval("WVT_DIALOGBOX(T, 'DLGLOG', 12345)").asInteger(), 0);
  EXPECT_TRUE(callbackLog().seen.empty());
  EXPECT_TRUE(record()->modalCallbacks[0].isNil());
}

TEST_F(DialogsTest, FiftyFirstNestedModalDialogIsRefused) {
  // Fifty modal dialogs of other calls are running.
  for (HWND& slot : record()->modalDialogs) slot = record()->windowHandle;
  EXPECT_EQ(eval("WVT_CREATEDIALOGMODAL(T, , 'DLGLOG', 2)").asInteger(), 0);
  EXPECT_TRUE(callbackLog().seen.empty());
  record()->modalDialogs[12] = nullptr;
  DialogDriver driver(kTitle, WM_COMMAND, IDOK);
  EXPECT_EQ(eval("WVT_CREATEDIALOGMODAL(T, , 'DLGLOG', 2)").asInteger(), 1);
  EXPECT_EQ(callbackLog().of(WM_INITDIALOG).size(), 1u);
  EXPECT_EQ(record()->modalDialogs[12], nullptr) << "registered in slot 12 and freed";
  EXPECT_EQ(record()->modalDialogs[11], record()->windowHandle);
  EXPECT_EQ(record()->modalDialogs[13], record()->windowHandle);
  for (HWND& slot : record()->modalDialogs) slot = nullptr;
}

// Closes the dialog of a title that is still up after ten seconds, from a thread of
// its own: a posted message still reaches a thread whose message loop never runs dry,
// so a dialog that would never end fails the test instead of hanging it.
class Watchdog {
 public:
  explicit Watchdog(std::string title) {
    thread_ = std::thread([this, title, stopped = stop_.get_future()] {
      if (stopped.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return;
      fired_ = true;
      if (HWND dialog = FindWindowA("#32770", title.c_str())) PostMessageA(dialog, WM_CLOSE, 0, 0);
    });
  }
  ~Watchdog() { stop(); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  // True when it had to close the dialog.
  bool stop() {
    if (thread_.joinable()) {
      stop_.set_value();
      thread_.join();
    }
    return fired_;
  }

 private:
  std::promise<void> stop_;
  std::thread thread_;
  bool fired_ = false;
};

// The paint of a dialog must end: a callback that claims WM_PAINT has not painted
// (script code has no paint call on a dialog), and one that dispatches messages while
// it handles the paint (as every screen refresh does) finds that paint still pending.
// Left so, the dialog would be sent WM_PAINT again at once, or nested without end, and
// the thread's message loops would never run dry nor its timers fire.
TEST_F(DialogsTest, DialogPaintsEndWhateverTheCallbackDoesWithThem) {
  memvar("A") = dialogTemplateArray(kTitle);
  const char* callbacks[] = {
      "{|h, m| IIF(m == 15, 1, 0)}",
      "{|h, m| IIF(m == 15, WVT_PROCESSMESSAGES(), NIL), 0}",
      "{|h, m| IIF(m == 15, (WVT_PROCESSMESSAGES(), 1), 0)}",
  };
  for (const char* callback : callbacks) {
    SCOPED_TRACE(callback);
    memvar("B") = eval(callback);
    {
      Watchdog watchdog(kTitle);
      DialogDriver driver(kTitle, WM_COMMAND, IDCANCEL);
      EXPECT_EQ(eval("WVT_DIALOGBOX(A, B)").asInteger(), 2);
      EXPECT_NE(driver.found(), nullptr) << "a timer of the thread ran inside the dialog";
      EXPECT_FALSE(watchdog.stop());
    }
    Watchdog watchdog(kTitle);
    const HWND dialog = openModeless("B");
    ASSERT_NE(dialog, nullptr);
    InvalidateRect(dialog, nullptr, TRUE);
    eval("WVT_PROCESSMESSAGES()");
    EXPECT_FALSE(watchdog.stop()) << "the console's dispatch ran dry only once the dialog was gone";
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_FALSE(GetUpdateRect(dialog, nullptr, FALSE));
    DestroyWindow(dialog);
  }
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].operation);
}

}  // namespace
}  // namespace dialog_test
