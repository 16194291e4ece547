// Mouse messages of the console window: key codes by message and button state, the
// last mouse position, the move filter and the repeated-move rule.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "runtime/terminal/driver.h"
#include "tests/console/script_window_fixture.h"

namespace wvt_test {
namespace {

// SetUp asserts 8x16-pixel cells because every expected position below divides pixels by those
// sizes. It also drains the keys and call-outs left from showing the window.
class MouseTest : public ScriptWindowTest {
 protected:
  void SetUp() override {
    ScriptWindowTest::SetUp();
    window = showWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(record()->cellWidth, 8);
    ASSERT_EQ(record()->cellHeight, 16);
    takeKeys();
    calloutLog().keys.clear();
  }
  // SendMessageA runs the window procedure before it returns, so any key the message queued can be
  // read at once.
  void send(UINT message, WPARAM wParam, int x, int y) {
    SendMessageA(window, message, wParam, MAKELPARAM(x, y));
  }
  // mouse_GetPos fills the row first and the column second; here they become x for the column and
  // y for the row.
  POINT position() {
    int row = -1, col = -1;
    rt::terminalOps(terminal()).mouse_GetPos(terminal(), &row, &col);
    return POINT{col, row};
  }
  HWND window = nullptr;
};

TEST_F(MouseTest, KeyCodesByMessageAndButtonState) {
  struct Case {
    const char* what;
    UINT message;
    WPARAM wParam;
    int key;
  };
  // A drag code is given only for exactly one button with no Shift or Ctrl; any other combination
  // counts as a plain move, 1001. A zero wheel delta counts as backward.
  const Case cases[] = {
      {"move", WM_MOUSEMOVE, 0, 1001},
      {"drag left", WM_MOUSEMOVE, MK_LBUTTON, 1011},
      {"drag right", WM_MOUSEMOVE, MK_RBUTTON, 1012},
      {"drag middle", WM_MOUSEMOVE, MK_MBUTTON, 1013},
      {"left with shift", WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, 1001},
      {"right with ctrl", WM_MOUSEMOVE, MK_RBUTTON | MK_CONTROL, 1001},
      {"two buttons", WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, 1001},
      {"left down", WM_LBUTTONDOWN, MK_LBUTTON, 1002},
      {"left up", WM_LBUTTONUP, 0, 1003},
      {"left double", WM_LBUTTONDBLCLK, MK_LBUTTON, 1006},
      {"right down", WM_RBUTTONDOWN, MK_RBUTTON, 1004},
      {"right up", WM_RBUTTONUP, 0, 1005},
      {"right double", WM_RBUTTONDBLCLK, MK_RBUTTON, 1007},
      {"middle down", WM_MBUTTONDOWN, MK_MBUTTON, 1008},
      {"middle up", WM_MBUTTONUP, 0, 1009},
      {"middle double", WM_MBUTTONDBLCLK, MK_MBUTTON, 1010},
      {"wheel forward", WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 1014},
      {"wheel backward", WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 1015},
      {"wheel zero", WM_MOUSEWHEEL, 0, 1015},
      {"frame move", WM_NCMOUSEMOVE, HTCAPTION, 1016},
  };
  // takeKeys empties the queue after each case, so two successive move codes are never dropped as
  // a waiting repeat.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    send(c.message, c.wParam, 20, 40);
    EXPECT_EQ(takeKeys(), std::vector<int>{c.key});
    EXPECT_EQ(calloutLog().keys.back(), c.key);
  }
  EXPECT_EQ(mouseCallouts(), 0) << "WVT_MOUSE is never called";
}

// 23/8 = 2 and 47/16 = 2; 639/8 = 79 and 399/16 = 24, the bottom-right cell.
TEST_F(MouseTest, PositionIsTheCellOfTheLastClientMessage) {
  send(WM_MOUSEMOVE, 0, 23, 47);
  EXPECT_EQ(position().x, 2);
  EXPECT_EQ(position().y, 2);
  send(WM_RBUTTONDOWN, MK_RBUTTON, 639, 399);
  EXPECT_EQ(position().x, 79);
  EXPECT_EQ(position().y, 24);
  EXPECT_EQ(record()->mouseCol, 79);
  // Frame moves and the wheel carry screen coordinates and leave the position.
  send(WM_NCMOUSEMOVE, HTCAPTION, 5, 5);
  send(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 5, 5);
  EXPECT_EQ(position().x, 79);
  EXPECT_EQ(position().y, 24);
}

// The first move sets the position to column 8/8 = 1. With mouseMoveEvents off, both client and
// frame moves are neither queued nor allowed to move the position.
TEST_F(MouseTest, MoveFilterAndArmedSelection) {
  send(WM_MOUSEMOVE, 0, 8, 16);
  takeKeys();
  record()->mouseMoveEvents = false;
  send(WM_MOUSEMOVE, 0, 80, 80);
  send(WM_NCMOUSEMOVE, HTCAPTION, 80, 80);
  EXPECT_TRUE(takeKeys().empty());
  EXPECT_EQ(position().x, 1) << "a filtered move leaves the position";
  // A button passes the filter and updates the position: 80/8 = 10.
  send(WM_RBUTTONUP, 0, 80, 80);
  EXPECT_EQ(takeKeys(), std::vector<int>{1005}) << "buttons pass the filter";
  EXPECT_EQ(position().x, 10);

  // While Mark and Copy is armed, moves are reported despite the filter; 24/8 = 3 becomes the
  // position.
  SendMessageA(window, WM_SYSCOMMAND, WVT_MENU_MARK_COPY, 0);
  EXPECT_TRUE(record()->selectArmed);
  send(WM_MOUSEMOVE, 0, 16, 16);
  send(WM_MOUSEMOVE, MK_LBUTTON, 24, 16);
  EXPECT_EQ(takeKeys(), (std::vector<int>{1001, 1011})) << "armed: moves are reported";
  EXPECT_EQ(position().x, 3);
  // The drag itself queues no keys, and the button's release disarms the selection.
  send(WM_LBUTTONDOWN, MK_LBUTTON, 24, 16);
  send(WM_MOUSEMOVE, MK_LBUTTON, 40, 40);
  send(WM_LBUTTONUP, 0, 40, 40);
  EXPECT_TRUE(takeKeys().empty()) << "a selection queues nothing";
  EXPECT_FALSE(record()->selectArmed);
  send(WM_MOUSEMOVE, 0, 16, 16);
  EXPECT_TRUE(takeKeys().empty()) << "disarmed again: moves are filtered";
}

// The move to (9,1) is dropped because the first 1001 is still waiting, and it gets no call-out
// either.
TEST_F(MouseTest, RepeatedMovesWhileTheFirstWaits) {
  send(WM_MOUSEMOVE, 0, 1, 1);
  send(WM_MOUSEMOVE, 0, 9, 1);
  EXPECT_EQ(takeKeys(), std::vector<int>{1001});
  EXPECT_EQ(calloutLog().keys, std::vector<int>{1001});
  send(WM_MOUSEMOVE, 0, 17, 1);
  EXPECT_EQ(takeKeys(), std::vector<int>{1001}) << "a read emptied the queue in between";
  // The button comes first, so the next move is kept; the second frame move repeats the waiting
  // first one and is dropped. Frame moves leave the position at 1/8 = 0.
  send(WM_LBUTTONDOWN, MK_LBUTTON, 1, 1);
  send(WM_MOUSEMOVE, 0, 1, 1);
  send(WM_NCMOUSEMOVE, HTCAPTION, 1, 1);
  send(WM_NCMOUSEMOVE, HTCAPTION, 2, 1);
  EXPECT_EQ(takeKeys(), (std::vector<int>{1002, 1001, 1016}));
  EXPECT_EQ(position().x, 0);
}

// The state is read from the thread's key state, with index 0 as the left button and 1 as the
// right. The saved state is restored so later tests start clean.
TEST_F(MouseTest, ButtonStateFollowsTheThreadKeyState) {
  BYTE saved[256], keys[256];
  GetKeyboardState(saved);
  std::copy(saved, saved + 256, keys);
  keys[VK_LBUTTON] = 0x80;
  keys[VK_RBUTTON] = 0;
  SetKeyboardState(keys);
  EXPECT_TRUE(rt::terminalOps(terminal()).mouse_ButtonState(terminal(), 0));
  EXPECT_FALSE(rt::terminalOps(terminal()).mouse_ButtonState(terminal(), 1));
  EXPECT_FALSE(rt::terminalOps(terminal()).mouse_ButtonState(terminal(), 3));
  SetKeyboardState(saved);
}

// Real input through the system: a double click over the window. Each event carries
// its own absolute position, and the window stays on top meanwhile, so that other
// test programs on the same display cannot take the clicks.
TEST_F(MouseTest, DoubleClickFromRealInput) {
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(window);
  POINT point{100, 100};
  ClientToScreen(window, &point);
  pump();
  takeKeys();
  INPUT inputs[4] = {};
  for (int i = 0; i < 4; ++i) {
    inputs[i].type = INPUT_MOUSE;
    // The pixel is scaled to absolute mouse units. For example, x = 100 on a screen 1920 pixels
    // wide gives (6553600 + 65535)/1920 = 3447.
    inputs[i].mi.dx = (point.x * 65536 + 65535) / GetSystemMetrics(SM_CXSCREEN);
    inputs[i].mi.dy = (point.y * 65536 + 65535) / GetSystemMetrics(SM_CYSCREEN);
    inputs[i].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE |
                           (i % 2 == 0 ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
  }
  // The four events are sent in one call so they arrive within the double-click time; the system
  // turns the second press into WM_LBUTTONDBLCLK, code 1006.
  SendInput(4, inputs, sizeof(INPUT));
  std::vector<int> keys;
  // The move flag on each event also queues 1001 codes, so these are skipped until the four button
  // codes arrive.
  pumpUntil([&] {
    for (int k : takeKeys()) {
      if (k != 1001) keys.push_back(k);
    }
    return keys.size() >= 4;
  });
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(keys, (std::vector<int>{1002, 1003, 1006, 1003}));
  // 100/8 = 12 and 100/16 = 6.
  EXPECT_EQ(position().x, 100 / 8);
  EXPECT_EQ(position().y, 100 / 16);
}

}  // namespace
}  // namespace wvt_test
