// Keyboard translation: key messages posted with a modifier state and dispatched
// through TranslateMessage, as the message pump does, become the console's codes.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <vector>

#include "runtime/terminal/driver.h"
#include "tests/console/console_fixture.h"
#include "tests/console/default_proc_recorder.h"

namespace {

using wvt_test::ConsoleTerminal;
using wvt_test::DefaultProcRecorder;
using wvt_test::Modifiers;

constexpr Modifiers kNone{};
constexpr Modifiers kShift{true, false, false};
constexpr Modifiers kCtrl{false, true, false};
constexpr Modifiers kAlt{false, false, true};
constexpr Modifiers kCtrlShift{true, true, false};

// KeyDown posts the key-down and lets TranslateMessage add the character message;
// KeyDownOnly hands the key-down straight to the window procedure (for keys whose
// character message differs between Windows and Wine's keyboard tables).
enum class Send { KeyDown, KeyDownOnly, Char, SysChar };

struct KeyCase {
  const char* name;
  Send send;
  UINT code;  // virtual key or character
  UINT scan;
  Modifiers modifiers;
  std::vector<int> expected;
  bool extended = false;
};

std::ostream& operator<<(std::ostream& out, const KeyCase& c) { return out << c.name; }

class KeyboardTest : public ::testing::TestWithParam<KeyCase> {
 protected:
  static void SetUpTestSuite() {
    console_ = new ConsoleTerminal;
    console_->createWindow();
    console_->record()->mouseMoveEvents = false;  // the pointer is not part of these tests
  }
  static void TearDownTestSuite() {
    delete console_;
    console_ = nullptr;
  }
  void SetUp() override {
    console_->drainKeys();
    wvt_test::calloutLog().clear();
  }
  static ConsoleTerminal* console_;
};
ConsoleTerminal* KeyboardTest::console_ = nullptr;

TEST_P(KeyboardTest, GivesTheConsoleCode) {
  const KeyCase& c = GetParam();
  WvtWindow* record = console_->record();
  switch (c.send) {
    case Send::KeyDown:
      wvt_test::pressKey(record, c.code, c.scan, c.modifiers, c.extended);
      break;
    case Send::KeyDownOnly:
      wvt_test::setModifiers(c.modifiers);
      SendMessageA(record->windowHandle, c.modifiers.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, c.code,
                   1 | (static_cast<LPARAM>(c.scan) << 16));
      wvt_test::setModifiers(kNone);
      break;
    case Send::Char:
      wvt_test::typeCharacter(record, c.code, c.scan, c.modifiers);
      break;
    case Send::SysChar:
      wvt_test::typeCharacter(record, c.code, c.scan, c.modifiers, true);
      break;
  }
  EXPECT_EQ(console_->drainKeys(), c.expected);
  // Every key stored is reported through the call-out as well.
  EXPECT_EQ(wvt_test::calloutLog().keys, c.expected);
}

// The navigation and function key table: every modifier column, rows spread over
// the table.
INSTANTIATE_TEST_SUITE_P(
    NavigationAndFunctionKeys, KeyboardTest,
    ::testing::Values(
        KeyCase{"PageUp", Send::KeyDown, VK_PRIOR, 0x49, kNone, {18}, true},
        KeyCase{"ShiftPageDown", Send::KeyDown, VK_NEXT, 0x51, kShift, {3}, true},
        KeyCase{"AltEnd", Send::KeyDown, VK_END, 0x4F, kAlt, {415}, true},
        KeyCase{"CtrlHome", Send::KeyDown, VK_HOME, 0x47, kCtrl, {29}, true},
        KeyCase{"Left", Send::KeyDown, VK_LEFT, 0x4B, kNone, {19}, true},
        KeyCase{"CtrlUp", Send::KeyDown, VK_UP, 0x48, kCtrl, {397}, true},
        KeyCase{"AltRight", Send::KeyDown, VK_RIGHT, 0x4D, kAlt, {413}, true},
        KeyCase{"ShiftDown", Send::KeyDown, VK_DOWN, 0x50, kShift, {24}, true},
        KeyCase{"CtrlInsert", Send::KeyDown, VK_INSERT, 0x52, kCtrl, {402}, true},
        KeyCase{"AltDelete", Send::KeyDown, VK_DELETE, 0x53, kAlt, {419}, true},
        KeyCase{"F1", Send::KeyDown, VK_F1, 0x3B, kNone, {28}},
        KeyCase{"ShiftF1", Send::KeyDown, VK_F1, 0x3B, kShift, {-10}},
        KeyCase{"AltF2", Send::KeyDown, VK_F2, 0x3C, kAlt, {-31}},
        KeyCase{"AltF4", Send::KeyDown, VK_F4, 0x3E, kAlt, {-33}},
        KeyCase{"CtrlF5", Send::KeyDown, VK_F5, 0x3F, kCtrl, {-24}},
        KeyCase{"F10", Send::KeyDown, VK_F10, 0x44, kNone, {-9}},
        KeyCase{"ShiftF11", Send::KeyDown, VK_F11, 0x57, kShift, {-42}},
        KeyCase{"CtrlF12", Send::KeyDown, VK_F12, 0x58, kCtrl, {-45}},
        // Alt before Ctrl before Shift.
        KeyCase{"CtrlAltShiftF3", Send::KeyDown, VK_F3, 0x3D, Modifiers{true, true, true}, {-32}},
        KeyCase{"CtrlShiftF6", Send::KeyDown, VK_F6, 0x40, kCtrlShift, {-25}}),
    [](const auto& info) { return std::string(info.param.name); });

// Keypad operators with Alt or Ctrl, and the other special key-downs.
INSTANTIATE_TEST_SUITE_P(
    SpecialKeyDowns, KeyboardTest,
    ::testing::Values(
        // The WM_SYSCHAR for the asterisk that follows is dropped.
        KeyCase{"AltKeypadMultiply", Send::KeyDown, VK_MULTIPLY, 0x37, kAlt, {311}},
        KeyCase{"CtrlKeypadAdd", Send::KeyDownOnly, VK_ADD, 0x4E, kCtrl, {400}},
        KeyCase{"CtrlKeypadSubtract", Send::KeyDownOnly, VK_SUBTRACT, 0x4A, kCtrl, {398}},
        KeyCase{"AltKeypadDivide", Send::KeyDown, VK_DIVIDE, 0x35, kAlt, {420}, true},
        // Without Alt or Ctrl the operator's character comes through WM_CHAR.
        KeyCase{"KeypadMultiply", Send::KeyDown, VK_MULTIPLY, 0x37, kNone, {42}},
        KeyCase{"CtrlKeypad5", Send::KeyDown, VK_CLEAR, 0x4C, kCtrl, {399}},
        KeyCase{"CtrlTab", Send::KeyDown, VK_TAB, 0x0F, kCtrl, {404}},
        KeyCase{"CtrlShiftTab", Send::KeyDown, VK_TAB, 0x0F, kCtrlShift, {423}},
        // Ctrl+Break: the character message that follows is dropped.
        KeyCase{"CtrlBreak", Send::KeyDown, VK_CANCEL, 0x46, kCtrl, {256}, true},
        KeyCase{"ScrollLock", Send::KeyDown, VK_SCROLL, 0x46, kNone, {}},
        KeyCase{"CtrlShiftSlash", Send::KeyDown, VK_OEM_2, 0x35, kCtrlShift, {309}},
        KeyCase{"PlainLetterKeyDown", Send::KeyDown, 'A', 0x1E, kNone, {97}}),
    [](const auto& info) { return std::string(info.param.name); });

// Control characters, Escape and Ctrl letters on WM_CHAR.
INSTANTIATE_TEST_SUITE_P(
    Characters, KeyboardTest,
    ::testing::Values(KeyCase{"Backspace", Send::KeyDown, VK_BACK, 0x0E, kNone, {8}},
                      KeyCase{"ShiftBackspace", Send::KeyDown, VK_BACK, 0x0E, kShift, {423}},
                      // Windows types Ctrl+Backspace as 127; it is no Ctrl letter.
                      KeyCase{"CtrlBackspace", Send::Char, 127, 0x0E, kCtrl, {127}},
                      KeyCase{"AltBackspaceCharacter", Send::Char, 8, 0x0E, kAlt, {270}},
                      KeyCase{"Tab", Send::KeyDown, VK_TAB, 0x0F, kNone, {9}},
                      KeyCase{"ShiftTab", Send::KeyDown, VK_TAB, 0x0F, kShift, {271}},
                      KeyCase{"AltTabCharacter", Send::Char, 9, 0x0F, kAlt, {421}},
                      KeyCase{"Enter", Send::KeyDown, VK_RETURN, 0x1C, kNone, {13}},
                      KeyCase{"ShiftEnter", Send::Char, 13, 0x1C, kShift, {13}},
                      KeyCase{"CtrlEnter", Send::KeyDown, VK_RETURN, 0x1C, kCtrl, {10}},
                      KeyCase{"AltEnterCharacter", Send::Char, 13, 0x1C, kAlt, {284}},
                      KeyCase{"Escape", Send::KeyDown, VK_ESCAPE, 0x01, kNone, {27}},
                      KeyCase{"CtrlA", Send::KeyDown, 'A', 0x1E, kCtrl, {1}},
                      // The Ctrl-letter rule comes before the Backspace row.
                      KeyCase{"CtrlH", Send::KeyDown, 'H', 0x23, kCtrl, {8}},
                      KeyCase{"CtrlZ", Send::KeyDown, 'Z', 0x2C, kCtrl, {26}},
                      KeyCase{"ShiftLetter", Send::KeyDown, 'Q', 0x10, kShift, {'Q'}}),
    [](const auto& info) { return std::string(info.param.name); });

// Alt with a character: WvtAltScanTable by scan code.
INSTANTIATE_TEST_SUITE_P(
    AltCharacters, KeyboardTest,
    ::testing::Values(KeyCase{"AltA", Send::KeyDown, 'A', 0x1E, kAlt, {286}},
                      KeyCase{"AltL", Send::KeyDown, 'L', 0x26, kAlt, {294}},
                      KeyCase{"AltQ", Send::KeyDown, 'Q', 0x10, kAlt, {272}},
                      KeyCase{"AltP", Send::KeyDown, 'P', 0x19, kAlt, {281}},
                      KeyCase{"AltZ", Send::KeyDown, 'Z', 0x2C, kAlt, {300}},
                      KeyCase{"AltM", Send::KeyDown, 'M', 0x32, kAlt, {306}},
                      KeyCase{"Alt1", Send::KeyDown, '1', 0x02, kAlt, {376}},
                      KeyCase{"Alt0", Send::KeyDown, '0', 0x0B, kAlt, {385}},
                      KeyCase{"AltEquals", Send::KeyDown, VK_OEM_PLUS, 0x0D, kAlt, {387}},
                      // There is no 386: the character itself.
                      KeyCase{"AltMinus", Send::KeyDown, VK_OEM_MINUS, 0x0C, kAlt, {'-'}},
                      KeyCase{"AltBackspace", Send::SysChar, 8, 0x0E, kAlt, {270}},
                      KeyCase{"AltOtherScan", Send::SysChar, ';', 0x27, kAlt, {';'}}),
    [](const auto& info) { return std::string(info.param.name); });

// Typed characters outside the tables: the OEM conversion and the input code page.
class TypedCharacterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console_.createWindow();
    console_.record()->mouseMoveEvents = false;
    console_.drainKeys();
  }
  std::vector<int> type(UINT character) {
    console_.drainKeys();
    wvt_test::typeCharacter(console_.record(), character, 0x12, kNone);
    return console_.drainKeys();
  }
  ConsoleTerminal console_;
};

TEST_F(TypedCharacterTest, OemCharacterSetConvertsAnsiToOem) {
  ASSERT_EQ(console_.record()->fontCharset, 255);
  char expected = static_cast<char>(0xE9);
  CharToOemBuffA(&expected, &expected, 1);
  EXPECT_EQ(type(0xE9), std::vector<int>{static_cast<uint8_t>(expected)});
  EXPECT_NE(static_cast<uint8_t>(expected), 0xE9);  // the conversion did something
}

TEST_F(TypedCharacterTest, OtherCharacterSetKeepsTheByte) {
  console_.record()->fontCharset = 0;
  EXPECT_EQ(type(0xE9), std::vector<int>{0xE9});
}

TEST_F(TypedCharacterTest, InputCodePageReplacesTheOemConversion) {
  rt::Terminal* t = console_.terminal();
  rt::terminalOps(t).SetInputCodePage(t, "EN", "EN");
  ASSERT_NE(console_.record()->inputCodePage, nullptr);
  EXPECT_EQ(type(0xE9), std::vector<int>{0xE9});
  // A translation entry replaces the typed byte.
  console_.record()->inputTable[0xE9] = 0x45;
  EXPECT_EQ(type(0xE9), std::vector<int>{0x45});
}

TEST_F(TypedCharacterTest, UnhandledKeyDownGoesToTheSystemOnlyWithShortcuts) {
  WvtWindow* record = console_.record();
  const LPARAM lParam = 1 | (0x2A << 16);
  DefaultProcRecorder defaultProc;
  ASSERT_TRUE(defaultProc.patched());
  EXPECT_EQ(wvt_HandleKeyboard(record, WM_KEYDOWN, VK_SHIFT, lParam), 0);
  EXPECT_TRUE(defaultProc.callsFor(console_.window()).empty()) << "without shortcuts";
  record->shortcuts = true;
  // DefWindowProcA answers 0 for a plain key-down; the result stays 0 or 1.
  EXPECT_EQ(wvt_HandleKeyboard(record, WM_KEYDOWN, VK_SHIFT, lParam), 0);
  const auto calls = defaultProc.callsFor(console_.window());
  ASSERT_EQ(calls.size(), 1u) << "with shortcuts the key goes to the system";
  EXPECT_EQ(calls[0].message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(calls[0].wParam, static_cast<WPARAM>(VK_SHIFT));
  EXPECT_EQ(calls[0].lParam, lParam);
  EXPECT_TRUE(console_.drainKeys().empty());
}

TEST_F(TypedCharacterTest, PutKeyByModifiersPrefersAltThenCtrlThenShift) {
  WvtWindow* record = console_.record();
  const struct {
    Modifiers modifiers;
    int expected;
  } cases[] = {{kNone, 8}, {kShift, 423}, {kCtrlShift, 127}, {Modifiers{false, true, true}, 270}};
  for (const auto& c : cases) {
    wvt_test::setModifiers(c.modifiers);
    wvt_PutKeyByModifiers(record, 8, 423, 270, 127);
    wvt_test::setModifiers(kNone);
    EXPECT_EQ(console_.drainKeys(), std::vector<int>{c.expected});
  }
}

}  // namespace
