// Test bed: key presses without X events. The modifier state is set with
// SetKeyboardState, the key message is posted, and the message loop's
// TranslateMessage produces the same character message a real press gives.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

struct Seen {
  UINT msg;
  WPARAM wp;
};

// Points at the running test's vector only between SetUp and TearDown; while it is null, the
// procedure records nothing.
std::vector<Seen>* g_seen = nullptr;

// Records only the four key messages, in the order they are dispatched, and answers each of them
// with 0.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
    case WM_SYSCHAR:
      if (g_seen) g_seen->push_back({msg, wp});
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

struct KeyCase {
  const char* name;
  BYTE vk;
  BYTE scan;
  bool shift, ctrl, alt;
  UINT char_msg;  // expected character message, 0 for none
  WPARAM ch;
};

std::ostream& operator<<(std::ostream& os, const KeyCase& c) { return os << c.name; }

class TestbedKeyboard : public ::testing::TestWithParam<KeyCase> {
 protected:
  // One window serves the whole suite. An ASSERT here only returns from this function, it does not
  // stop the tests.
  static void SetUpTestSuite() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ZemraTestbedKeys";
    ASSERT_NE(RegisterClassA(&wc), 0);
    hwnd_ = CreateWindowExA(0, wc.lpszClassName, "Zemra testbed keys", WS_OVERLAPPEDWINDOW, 60, 60,
                            200, 100, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(hwnd_, nullptr);
    ShowWindow(hwnd_, SW_SHOWNORMAL);
  }
  static void TearDownTestSuite() {
    DestroyWindow(hwnd_);
    UnregisterClassA("ZemraTestbedKeys", GetModuleHandleA(nullptr));
  }
  void SetUp() override {
    // Drains leftover messages before g_seen is set, so they are not counted as this test's.
    Pump();
    g_seen = &seen_;
  }
  void TearDown() override {
    g_seen = nullptr;
    // An all-zero keyboard state releases the modifiers, so one case's Shift, Ctrl or Alt cannot
    // reach the next.
    BYTE keys[256] = {};
    SetKeyboardState(keys);
  }

  static void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }

  static HWND hwnd_;
  std::vector<Seen> seen_;
};

HWND TestbedKeyboard::hwnd_ = nullptr;

TEST_P(TestbedKeyboard, PostedKeyDownIsTranslatedToItsCharacter) {
  const KeyCase c = GetParam();
  BYTE keys[256] = {};
  // The high bit 0x80 marks a key as down; both the generic and the left-hand codes are set.
  if (c.shift) keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
  if (c.ctrl) keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
  if (c.alt) keys[VK_MENU] = keys[VK_LMENU] = 0x80;
  keys[c.vk] = 0x80;
  ASSERT_TRUE(SetKeyboardState(keys));

  const UINT down = c.alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
  // The repeat count of 1 goes in the low bits and the scan code in bits 16–23. Bit 29 is the Alt
  // context.
  LPARAM lp = 1 | (static_cast<LPARAM>(c.scan) << 16);
  if (c.alt) lp |= 1 << 29;  // context code: Alt is down
  ASSERT_TRUE(PostMessageA(hwnd_, down, c.vk, lp));
  // Pump's TranslateMessage posts the character message, and the same loop dispatches it, so seen_
  // holds the key-down and then the character.
  Pump();

  ASSERT_FALSE(seen_.empty());
  EXPECT_EQ(seen_[0].msg, down);
  EXPECT_EQ(seen_[0].wp, c.vk);
  if (c.char_msg == 0) {
    EXPECT_EQ(seen_.size(), 1u);
  } else {
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[1].msg, c.char_msg);
    EXPECT_EQ(seen_[1].wp, c.ch);
  }
}

// Sent messages bypass TranslateMessage: no character follows.
TEST_F(TestbedKeyboard, SentKeyDownGivesNoCharacter) {
  // SendMessageA calls the procedure directly, without the queue, so TranslateMessage never sees
  // this key-down.
  SendMessageA(hwnd_, WM_KEYDOWN, 'A', 1 | (0x1E << 16));
  Pump();
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].msg, static_cast<UINT>(WM_KEYDOWN));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TestbedKeyboard,
    ::testing::Values(KeyCase{"Letter", 'A', 0x1E, false, false, false, WM_CHAR, 'a'},
                      KeyCase{"ShiftLetter", 'A', 0x1E, true, false, false, WM_CHAR, 'A'},
                      KeyCase{"ShiftDigit", '1', 0x02, true, false, false, WM_CHAR, '!'},
                      KeyCase{"CtrlLetter", 'A', 0x1E, false, true, false, WM_CHAR, 0x01},
                      KeyCase{"Return", VK_RETURN, 0x1C, false, false, false, WM_CHAR, '\r'},
                      KeyCase{"AltLetter", 'X', 0x2D, false, false, true, WM_SYSCHAR, 'x'},
                      KeyCase{"FunctionKey", VK_F1, 0x3B, false, false, false, 0, 0},
                      KeyCase{"Escape", VK_ESCAPE, 0x01, false, false, false, WM_CHAR, 0x1B}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

}  // namespace
