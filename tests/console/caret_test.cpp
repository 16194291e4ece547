// The caret follows the cursor: its height by cursor shape, hidden off screen
// without being destroyed, re-created only when its size changes, and made only by
// the window with the keyboard focus.
#include <gtest/gtest.h>
#include <windows.h>

#include "runtime/terminal/driver.h"
#include "tests/console/console_fixture.h"
#include "tests/console/import_patch.h"

namespace {

using wvt_test::ConsoleTerminal;

using CreateCaretProc = BOOL(WINAPI*)(HWND, HBITMAP, int, int);
CreateCaretProc originalCreateCaret = nullptr;
int caretsCreated = 0;
BOOL WINAPI countingCreateCaret(HWND window, HBITMAP bitmap, int width, int height) {
  ++caretsCreated;
  return originalCreateCaret(window, bitmap, width, height);
}

class CaretTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    originalCreateCaret = reinterpret_cast<CreateCaretProc>(wvt_test::patchImport(
        "user32.dll", "CreateCaret", reinterpret_cast<void*>(countingCreateCaret)));
    ASSERT_NE(originalCreateCaret, nullptr);
  }
  static void TearDownTestSuite() {
    wvt_test::patchImport("user32.dll", "CreateCaret",
                          reinterpret_cast<void*>(originalCreateCaret));
  }
  void SetUp() override {
    console_.createWindow();
    ASSERT_EQ(console_.record()->cellHeight, 16);
    ASSERT_EQ(console_.record()->cellWidth, 8);
  }
  // The cursor as the terminal object's GetCursorState reports it to the caret.
  struct CursorState {
    int row = 0, col = 0, shape = 1;
  };
  static CursorState& cursorState() {
    static CursorState state;
    return state;
  }
  // Moves the cursor (any cell, off the screen too) and lets the caret follow, as a
  // Refresh does. The caret is made only while the window has the keyboard focus: the
  // test programs running beside this one may take it, so it is given back first
  // (WM_SETFOCUS places the caret).
  void cursor(int row, int col, int shape) {
    cursorState() = CursorState{row, col, shape};
    rt::Terminal* t = console_.terminal();
    rt::terminalOps(t).GetCursorState = [](rt::Terminal*, int* r, int* c, int* s) {
      *r = cursorState().row;
      *c = cursorState().col;
      *s = cursorState().shape;
    };
    if (GetFocus() != console_.window()) SetFocus(console_.window());
    SendMessageA(console_.window(), WM_WVT_CARET, 0, 0);
  }
  POINT caretPosition() {
    POINT p{-1, -1};
    GetCaretPos(&p);
    return p;
  }
  ConsoleTerminal console_;
};

struct ShapeCase {
  int shape;
  int height;  // caretHeight as stored
  int top;     // caret top within the cell
};

TEST_F(CaretTest, HeightAndPlaceFollowTheShape) {
  const ShapeCase cases[] = {{1, 3, 13}, {2, 8, 8}, {3, 16, 0}, {4, -8, 0}};
  for (const ShapeCase& c : cases) {
    cursor(2, 5, c.shape);
    WvtWindow* record = console_.record();
    EXPECT_EQ(record->caretHeight, c.height) << "shape " << c.shape;
    EXPECT_EQ(record->caretWidth, 8);
    EXPECT_TRUE(record->caretExists);
    EXPECT_FALSE(record->caretHidden);
    const POINT p = caretPosition();
    EXPECT_EQ(p.x, 40);
    EXPECT_EQ(p.y, 32 + c.top) << "shape " << c.shape;
  }
}

TEST_F(CaretTest, UnderlineInASmallCellIsOnePixel) {
  console_.record()->cellHeight = 8;
  cursor(0, 0, 1);
  EXPECT_EQ(console_.record()->caretHeight, 1);
  EXPECT_EQ(caretPosition().y, 7);
}

TEST_F(CaretTest, HiddenShapeHidesTheCaret) {
  cursor(1, 1, 1);
  ASSERT_FALSE(console_.record()->caretHidden);
  for (int shape : {0, 5, -1}) {
    cursor(1, 1, 1);
    cursor(1, 1, shape);
    EXPECT_EQ(console_.record()->caretHidden, 1) << "shape " << shape;
    EXPECT_TRUE(console_.record()->caretExists);
  }
}

TEST_F(CaretTest, CursorOffScreenHidesAndReturnsWithoutRecreating) {
  cursor(3, 3, 2);
  const int created = caretsCreated;
  for (const POINT cell : {POINT{80, 0}, POINT{0, 25}, POINT{-1, 0}}) {
    cursor(cell.y, cell.x, 2);
    EXPECT_TRUE(console_.record()->caretHidden);
    EXPECT_TRUE(console_.record()->caretExists);
    cursor(4, 6, 2);
    EXPECT_FALSE(console_.record()->caretHidden);
    EXPECT_EQ(caretPosition().x, 48);
  }
  EXPECT_EQ(caretsCreated, created);
  cursor(4, 6, 3);  // a new height makes a new caret
  EXPECT_EQ(caretsCreated, created + 1);
}

HWND caretWindow() {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetCurrentThreadId(), &info) ? info.hwndCaret : nullptr;
}

// The caret is the thread's. While an edit field of the same thread has the focus
// (a dialog's, say), the Refreshes of the receive timer place the console's cursor
// without taking that field's caret; the focus coming back brings the console's back.
TEST_F(CaretTest, OnlyTheWindowWithTheFocusMakesTheCaret) {
  HWND window = console_.window();
  cursor(2, 5, 1);
  ASSERT_EQ(caretWindow(), window);
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_POPUP | WS_VISIBLE | WS_BORDER, 10, 10, 200, 24,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(edit, nullptr);
  SetFocus(edit);
  EXPECT_EQ(console_.record()->caretExists, 0) << "WM_KILLFOCUS destroyed it";
  EXPECT_EQ(caretWindow(), edit);
  // Another test program's window on the shared display may move the focus meanwhile,
  // so each check holds for where the focus is: the console has the caret only while it
  // has the focus, and the edit field keeps its caret while it has the focus.
  for (const POINT cell : {POINT{6, 3}, POINT{7, 3}, POINT{7, 4}}) {
    cursorState() = CursorState{cell.y, cell.x, 3};
    console_.put(0, 0, "x", 0x07);
    console_.refresh();
    SendMessageA(window, WM_WVT_CARET, 0, 0);
    const HWND focus = GetFocus();
    if (focus != window) {
      EXPECT_NE(caretWindow(), window) << "the console took the caret";
      EXPECT_FALSE(console_.record()->caretExists);
    }
    if (focus == edit) {
      EXPECT_EQ(caretWindow(), edit) << "the edit field keeps its caret";
    }
  }
  SetFocus(window);
  EXPECT_EQ(console_.record()->caretExists, 1);
  EXPECT_EQ(caretWindow(), window);
  EXPECT_EQ(caretPosition().x, 56);
  EXPECT_EQ(caretPosition().y, 64) << "the full block of the cursor's last cell";
  DestroyWindow(edit);
}

TEST_F(CaretTest, LosingTheFocusDestroysTheCaret) {
  cursor(0, 0, 1);
  SendMessageA(console_.window(), WM_KILLFOCUS, 0, 0);
  EXPECT_FALSE(console_.record()->caretExists);
  SendMessageA(console_.window(), WM_SETFOCUS, 0, 0);
  EXPECT_TRUE(console_.record()->caretExists);
}

}  // namespace
