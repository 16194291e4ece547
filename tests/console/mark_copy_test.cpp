// "Mark and Copy": from the system-menu command and a drag to the bytes on the
// clipboard, and the highlight on the window.
#include "console/mark_copy.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "console/clipboard.h"
#include "tests/console/script_window_fixture.h"

namespace wvt_test {
namespace {

// The clipboard text itself, in both formats the console window uses.
TEST(ClipboardText, RoundTripsInBothFormats) {
  ClipboardLock lock;
  ASSERT_TRUE(wvt_PutClipboardText(CF_TEXT, "plain text"));
  EXPECT_EQ(wvt_GetClipboardText(CF_TEXT), "plain text");
  ASSERT_TRUE(wvt_PutClipboardText(CF_OEMTEXT, "oem \xB3 text"));
  EXPECT_EQ(wvt_GetClipboardText(CF_OEMTEXT), "oem \xB3 text");
  ASSERT_TRUE(wvt_PutClipboardText(CF_TEXT, ""));
  EXPECT_EQ(wvt_GetClipboardText(CF_TEXT), "");
}

TEST(ClipboardText, ClipboardWithoutTextReadsEmpty) {
  ClipboardLock lock;
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(wvt_GetClipboardText(CF_TEXT), "");
  EXPECT_EQ(wvt_GetClipboardText(CF_OEMTEXT), "");
}

class MarkCopyTest : public ScriptWindowTest {
 protected:
  void SetUp() override {
    ScriptWindowTest::SetUp();
    for (int row = 0; row < 25; ++row) {
      std::string line(80, ' ');
      for (int col = 0; col < 80; ++col) line[col] = static_cast<char>('A' + (row + col) % 26);
      write(row, 0, line);
    }
    window = record()->windowHandle;
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(record()->cellWidth, 8);
    ASSERT_EQ(record()->cellHeight, 16);
    wvt_PutClipboardText(CF_TEXT, "untouched");
  }
  void send(UINT message, WPARAM wParam, int x, int y) {
    SendMessageA(window, message, wParam, MAKELPARAM(x, y));
  }
  // Arms the selection and drags from one client pixel to another.
  void drag(int x0, int y0, int x1, int y1) {
    SendMessageA(window, WM_SYSCOMMAND, WVT_MENU_MARK_COPY, 0);
    send(WM_LBUTTONDOWN, MK_LBUTTON, x0, y0);
    if (x1 != x0 || y1 != y0) send(WM_MOUSEMOVE, MK_LBUTTON, x1, y1);
    send(WM_LBUTTONUP, 0, x1 + 3, y1 + 3);  // the release point itself is not used
  }
  HWND window = nullptr;
  ClipboardLock clipboard;
};

std::string cells(int row, int col, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s.push_back(static_cast<char>('A' + (row + col + i) % 26));
  return s;
}

TEST_F(MarkCopyTest, DragCopiesWholeCellsRowByRow) {
  struct Case {
    const char* what;
    int x0, y0, x1, y1;
    std::string expected;
  };
  const Case cases[] = {
      {"three by three: the documented drag of 15 bytes", 4, 4, 20, 36,
       cells(0, 0, 3) + "\r\n" + cells(1, 0, 3) + "\r\n" + cells(2, 0, 3) + "\r\n"},
      {"dragged backwards", 20, 36, 4, 4,
       cells(0, 0, 3) + "\r\n" + cells(1, 0, 3) + "\r\n" + cells(2, 0, 3) + "\r\n"},
      {"click inside a cell", 44, 70, 44, 70, cells(4, 5, 1) + "\r\n"},
      {"x on a cell edge: one row, no column", 40, 70, 40, 70, "\r\n"},
      {"past the last column", 628, 390, 700, 390, cells(24, 78, 2) + "\r\n"},
      {"past the last row", 4, 390, 4, 430, cells(24, 0, 1) + "\r\n" + "\r\n" + "\r\n"},
      // The drag holds the mouse, so points left of and above the window come too.
      {"out of the window to the left and above", 44, 40, -20, -5,
       cells(0, 0, 6) + "\r\n" + cells(1, 0, 6) + "\r\n" + cells(2, 0, 6) + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drag(c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(wvt_GetClipboardText(CF_OEMTEXT), c.expected);
    EXPECT_FALSE(record()->selectArmed);
    EXPECT_FALSE(record()->selecting);
  }
}

// The drag holds the mouse from the button going down to its release; a drag whose
// hold another window takes ends there, its highlight removed and nothing copied.
TEST_F(MarkCopyTest, TheDragHoldsTheMouse) {
  pump();
  UpdateWindow(window);
  const COLORREF plain = clientPixel(window, 2, 2);
  SendMessageA(window, WM_SYSCOMMAND, WVT_MENU_MARK_COPY, 0);
  send(WM_LBUTTONDOWN, MK_LBUTTON, 2, 2);
  EXPECT_EQ(GetCapture(), window);
  send(WM_MOUSEMOVE, MK_LBUTTON, 20, 20);
  send(WM_LBUTTONUP, 0, 20, 20);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(wvt_GetClipboardText(CF_OEMTEXT), cells(0, 0, 3) + "\r\n" + cells(1, 0, 3) + "\r\n");

  wvt_PutClipboardText(CF_TEXT, "untouched");
  HWND other =
      CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SendMessageA(window, WM_SYSCOMMAND, WVT_MENU_MARK_COPY, 0);
  send(WM_LBUTTONDOWN, MK_LBUTTON, 2, 2);
  send(WM_MOUSEMOVE, MK_LBUTTON, 20, 20);
  EXPECT_EQ(clientPixel(window, 2, 2), plain ^ 0xFFFFFF);
  SetCapture(other);
  EXPECT_FALSE(record()->selecting);
  EXPECT_FALSE(record()->selectArmed);
  EXPECT_EQ(clientPixel(window, 2, 2), plain) << "the highlight is removed";
  ReleaseCapture();
  DestroyWindow(other);
  send(WM_LBUTTONUP, 0, 20, 20);
  EXPECT_EQ(wvt_GetClipboardText(CF_TEXT), "untouched");
}

// A button event of the system's own input at a screen point, the pointer moved there.
void mouseInput(POINT point, DWORD button) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = (point.x * 65536 + 65535) / GetSystemMetrics(SM_CXSCREEN);
  input.mi.dy = (point.y * 65536 + 65535) / GetSystemMetrics(SM_CYSCREEN);
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | button;
  SendInput(1, &input, sizeof input);
}

// Real input through the system: the button pressed over the window and released
// over its caption, or outside the window, ends the drag there and copies the cells
// that the drag covers inside the window. The window stays on top meanwhile, in the
// screen's bottom left corner, where the other test programs on the same display,
// whose windows open centred, cannot take the input.
TEST_F(MarkCopyTest, ReleaseOverTheFrameOrOutsideEndsTheDrag) {
  RECT outer{};
  GetWindowRect(window, &outer);
  SetWindowPos(window, HWND_TOPMOST, 0, GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top),
               0, 0, SWP_NOSIZE);
  struct Case {
    const char* what;
    POINT press, release;  // in client pixels; the presses far apart, so no double click
    std::string expected;
  };
  // Rows 2 to 12 from column 5 on: the columns past the screen are left out.
  std::string toTheRight;
  for (int row = 2; row <= 12; ++row) toTheRight += cells(row, 5, 75) + "\r\n";
  const Case cases[] = {
      {"over the caption",
       {20, 20},
       {100, -10},
       cells(0, 2, 11) + "\r\n" + cells(1, 2, 11) + "\r\n"},
      {"outside, right of the window", {44, 36}, {640 + 60, 200}, toTheRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SendMessageA(window, WM_SYSCOMMAND, WVT_MENU_MARK_COPY, 0);
    POINT press = c.press, release = c.release;
    ClientToScreen(window, &press);
    ClientToScreen(window, &release);
    // The release follows once the press is handled, as a hand's does. The system
    // hands the mouse to the window that holds it only while that window is in the
    // foreground, as a press on it makes it; a test program beside this one may have
    // taken the foreground since.
    SetForegroundWindow(window);
    mouseInput(press, MOUSEEVENTF_LEFTDOWN);
    ASSERT_TRUE(pumpUntil([this] { return record()->selecting; }));
    SetForegroundWindow(window);
    mouseInput(release, MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(pumpUntil([this] { return !record()->selecting && !record()->selectArmed; }))
        << "the drag goes on after the release";
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(wvt_GetClipboardText(CF_OEMTEXT), c.expected);
    if (record()->selecting) send(WM_LBUTTONUP, 0, 0, 0);  // a drag that went on
  }
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

TEST_F(MarkCopyTest, ClickOnARowEdgeCopiesNothing) {
  drag(4, 16, 4, 16);
  EXPECT_EQ(wvt_GetClipboardText(CF_TEXT), "untouched");
}

TEST_F(MarkCopyTest, FormatFollowsTheCharacterSet) {
  write(0, 0, "\xC4\xB3");
  drag(1, 1, 9, 1);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_OEMTEXT));
  EXPECT_EQ(wvt_GetClipboardText(CF_OEMTEXT), "\xC4\xB3\r\n") << "bytes as the buffer holds them";

  record()->fontCharset = ANSI_CHARSET;
  write(0, 0, "\xE9z");
  drag(1, 1, 9, 1);
  EXPECT_EQ(wvt_GetClipboardText(CF_TEXT), "\xE9z\r\n");
  std::string asOem = wvt_GetClipboardText(CF_OEMTEXT);
  char expected[3] = {};
  CharToOemBuffA("\xE9z", expected, 2);
  EXPECT_EQ(asOem, std::string(expected) + "\r\n") << "the system converts the ANSI text";
}

TEST_F(MarkCopyTest, NoDisplayTranslationInTheCopy) {
  record()->displayTable[static_cast<uint8_t>('A')] = 'Z';
  write(3, 0, "AB");
  drag(1, 49, 15, 49);
  EXPECT_EQ(wvt_GetClipboardText(CF_OEMTEXT), "AB\r\n");
}

TEST_F(MarkCopyTest, HighlightInvertsOnlyTheDifference) {
  pump();
  UpdateWindow(window);
  COLORREF plain = clientPixel(window, 2, 2);
  COLORREF outside = clientPixel(window, 26, 2);  // column 3 never joins the selection
  COLORREF column2 = clientPixel(window, 18, 2);
  SendMessageA(window, WM_SYSCOMMAND, WVT_MENU_MARK_COPY, 0);
  send(WM_LBUTTONDOWN, MK_LBUTTON, 2, 2);
  send(WM_MOUSEMOVE, MK_LBUTTON, 20, 20);  // columns 0 to 2, rows 0 to 1
  EXPECT_EQ(clientPixel(window, 2, 2), plain ^ 0xFFFFFF);
  EXPECT_EQ(clientPixel(window, 26, 2), outside);
  EXPECT_EQ(clientPixel(window, 18, 2), column2 ^ 0xFFFFFF);
  RECT expected{0, 0, 24, 32};
  EXPECT_TRUE(EqualRect(&record()->selectLastRect, &expected));
  COLORREF inRow2 = clientPixel(window, 2, 34);
  send(WM_MOUSEMOVE, MK_LBUTTON, 10, 40);  // columns 0 to 1, rows 0 to 2
  EXPECT_EQ(clientPixel(window, 2, 2), plain ^ 0xFFFFFF) << "a cell that stays is not touched";
  EXPECT_EQ(clientPixel(window, 2, 34), inRow2 ^ 0xFFFFFF) << "a cell that entered flips";
  EXPECT_EQ(clientPixel(window, 18, 2), column2) << "column 2 left the selection";
  send(WM_LBUTTONUP, 0, 10, 40);
  EXPECT_EQ(clientPixel(window, 2, 2), plain) << "the repaint removes the highlight";
  EXPECT_EQ(clientPixel(window, 2, 34), inRow2);
}

TEST_F(MarkCopyTest, SelectionTextOfACellRectangle) {
  RECT inside{0, 0, 1, 0};
  EXPECT_EQ(wvt_SelectionText(record(), inside), cells(0, 0, 2) + "\r\n");
  RECT beyond{79, 23, 81, 25};
  EXPECT_EQ(wvt_SelectionText(record(), beyond),
            cells(23, 79, 1) + "\r\n" + cells(24, 79, 1) + "\r\n" + "\r\n");
}

}  // namespace
}  // namespace wvt_test
