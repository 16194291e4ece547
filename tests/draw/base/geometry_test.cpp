// Cell and pixel geometry on a real console window with 8 x 16 cells: the repaint
// rectangle, cell positions in client and screen pixels, the font information, the
// bit functions, invalidation and the mouse, and the array conversions.
#include "draw/base/geometry.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "draw/base/context.h"
#include "draw/base/paint_lists.h"
#include "runtime/compiler/compiler.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/memvars.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/terminal.h"
#include "tests/console/script_window_fixture.h"
#include "tests/draw/arg_list.h"

namespace wvt_test {
namespace {

using draw_test::invoke;

class DrawGeometryTest : public ScriptWindowTest {
 protected:
  // Parks the cursor at (0, 0) so that a test that moved the mouse leaves no position behind for
  // the next one.
  void TearDown() override {
    SetCursorPos(0, 0);
    ScriptWindowTest::TearDown();
  }
  // Returns the screen position of the console window's client pixel (0, 0).
  POINT clientOrigin() {
    POINT origin{0, 0};
    ClientToScreen(record()->windowHandle, &origin);
    return origin;
  }
  // Formats a two-number array the way show prints it, for comparisons with point results.
  std::string pointText(LONG x, LONG y) {
    return "A{N:" + std::to_string(x) + ",N:" + std::to_string(y) + "}";
  }
};

// Until a repaint has happened the rectangle is four zeros. ValidateRect clears any pending
// update, so the update rectangle reflects only the cells invalidated here. UpdateWindow then
// paints at once, and the record keeps the painted cells.
TEST_F(DrawGeometryTest, TheRepaintRectangleIsZeroUntilTheFirstRepaintThenItsCells) {
  EXPECT_EQ(show(call("WVT_GETPAINTRECT")), "A{N:0,N:0,N:0,N:0}");
  showWindow();
  pump();
  // Repaint exactly rows 2 to 4, columns 10 to 19.
  ValidateRect(record()->windowHandle, nullptr);
  invoke(draw_InvalidateCells, {num(2), num(10), num(4), num(19)});
  RECT update{};
  ASSERT_TRUE(GetUpdateRect(record()->windowHandle, &update, FALSE));
  EXPECT_EQ(update.left, 80);
  EXPECT_EQ(update.top, 32);
  // The platform's rectangles leave out their right and bottom edges: the cells'
  // last pixel column (159) and row (79) are inside.
  EXPECT_EQ(update.right, 160);
  EXPECT_EQ(update.bottom, 80);
  UpdateWindow(record()->windowHandle);
  EXPECT_EQ(show(call("WVT_GETPAINTRECT")), "A{N:2,N:10,N:4,N:19}");
  // A new array each time, not the record's own.
  rt::Value rect = call("WVT_GETPAINTRECT");
  (*rect.asArray())[0] = num(99);
  EXPECT_EQ(show(call("WVT_GETPAINTRECT")), "A{N:2,N:10,N:4,N:19}");
}

// With windowHandle cleared the invalidation has no window to mark. After the handle is restored,
// the window must have no pending update.
TEST_F(DrawGeometryTest, CellsOfARecordWithoutAWindowInvalidateNoWindow) {
  showWindow();
  pump();
  const HWND window = record()->windowHandle;
  ValidateRect(window, nullptr);
  // The record before its window exists.
  record()->windowHandle = nullptr;
  invoke(draw_InvalidateCells, {num(0), num(0), num(5), num(5)});
  record()->windowHandle = window;
  EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
}

// The last repaint covered rows 2 to 4 and columns 10 to 19. The paint rectangles give top, left,
// bottom and right after a leading 1. "inside" (row 3, columns 12 to 14) overlaps, and "touching"
// shares cell (4, 19). "below" starts at row 5 and "right" at column 20, so neither runs. The
// blocks run in the order they were set. The paint lists are reset before and after so that no
// other test sees these entries.
TEST_F(DrawGeometryTest, PaintObjectsMeetTheConsoleWindowsLastRepaint) {
  showWindow();
  pump();
  ValidateRect(record()->windowHandle, nullptr);
  invoke(draw_InvalidateCells, {num(2), num(10), num(4), num(19)});
  UpdateWindow(record()->windowHandle);
  draw_ResetPaintLists();
  rt::evaluateExpression(
      "PAINTED := {}, "
      "SETPAINT('G', 'inside', {|| AADD(PAINTED, 'inside')}, {1, 3, 12, 3, 14}), "
      "SETPAINT('G', 'touching', {|| AADD(PAINTED, 'touching')}, {1, 4, 19, 9, 30}), "
      "SETPAINT('G', 'below', {|| AADD(PAINTED, 'below')}, {1, 5, 0, 9, 79}), "
      "SETPAINT('G', 'right', {|| AADD(PAINTED, 'right')}, {1, 0, 20, 24, 79}), "
      "WVTSETPAINT(GETPAINT('G'))");
  EXPECT_EQ(show(call("WVTPAINTOBJECTS")), "N:0");
  EXPECT_EQ(show(*rt::findMemvar("PAINTED")), "A{C:inside,C:touching}");
  draw_ResetPaintLists();
}

TEST_F(DrawGeometryTest, CellPositionsInClientAndScreenPixels) {
  struct Case {
    rt::Value row, col;
    LONG x, y;
  };
  // Fractions are cut toward zero, so 2.9 and 10.5 give cell (2, 10). A NIL row and a text column
  // both count as 0. Row 65539 keeps its low 16 bits, 3, so y = 48. The -1 cases wrap to 65535 as
  // in the context test.
  const std::vector<Case> cases = {
      {num(2), num(10), 80, 32},
      {num(-1), num(0), 0, 1048560},
      {num(0), num(-1), 524280, 0},
      {rt::Value::number(2.9, 1), rt::Value::number(10.5, 1), 80, 32},
      {rt::Value(), text("7"), 0, 0},
      {num(65536 + 3), num(0), 0, 48},
  };
  // Before the window exists the screen mapping fails and the client pixel stands.
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.row) + " " + show(c.col));
    EXPECT_EQ(show(call("WVT_GETXYFROMROWCOL", {c.row, c.col})), pointText(c.x, c.y));
    EXPECT_EQ(show(call("WVT_CLIENTTOSCREEN", {c.row, c.col})), pointText(c.x, c.y));
  }
  showWindow();
  const POINT origin = clientOrigin();
  ASSERT_GT(origin.x, 0);
  // Once the window exists, the client pixels are unchanged and the screen pixels are moved by the
  // client area's screen origin.
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.row) + " " + show(c.col));
    EXPECT_EQ(show(call("WVT_GETXYFROMROWCOL", {c.row, c.col})), pointText(c.x, c.y));
    EXPECT_EQ(show(call("WVT_CLIENTTOSCREEN", {c.row, c.col})),
              pointText(c.x + origin.x, c.y + origin.y));
  }
}

// The array holds the face, the requested height and width, the weight, the quality, and then the
// cell height and width. Before the window exists the cell size equals the request. Afterwards the
// last two follow the record's cell size, while the requested 16 and 8 stay.
TEST_F(DrawGeometryTest, FontInformationIsTheRequestThenTheCellSize) {
  EXPECT_EQ(show(call("WVT_GETFONTINFO")), "A{C:Courier New,N:16,N:8,N:400,N:0,N:16,N:8}");
  showWindow();
  record()->cellHeight = 18;  // a font whose cells differ from the request
  record()->cellWidth = 9;
  record()->fontWeight = 700;
  record()->fontQuality = 3;
  EXPECT_EQ(show(call("WVT_GETFONTINFO")), "A{C:Courier New,N:16,N:8,N:700,N:3,N:18,N:9}");
}

TEST_F(DrawGeometryTest, BitFunctions) {
  struct Case {
    const char* function;
    std::vector<rt::Value> args;
    int64_t expected;
  };
  // The arguments act as 32-bit integers: NIL and text count as 0, 2.9 is cut to 2, and
  // 0x100000005 keeps its low 32 bits, 5. 1e300 becomes 0 rather than a wrapped value.
  const std::vector<Case> cases = {
      {"WIN_AND", {rt::Value(), num(512)}, 0},
      {"WIN_AND", {num(-1), num(255)}, 255},
      {"WIN_AND", {rt::Value::number(2.9, 1), num(3)}, 2},
      {"WIN_AND", {num(0xF0F0), num(0x0FF0)}, 0x00F0},
      {"WIN_AND", {num(0x100000005LL), num(7)}, 5},
      {"WIN_AND", {num(INT32_MIN), num(-1)}, INT32_MIN},
      {"WIN_AND", {rt::Value::number(1e300, 0), num(-1)}, 0},
      {"WIN_AND", {text("15"), num(15)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.args[0]) + " " + show(c.args[1]));
    std::vector<rt::CallArg> args(c.args.begin(), c.args.end());
    EXPECT_EQ(show(rt::callByName(c.function, std::span<rt::CallArg>(args))),
              "N:" + std::to_string(c.expected));
  }
  EXPECT_EQ(show(invoke(draw_BitOr, {num(1), num(2)})), "N:3");
  // The result is read back as a signed 32-bit number: 0x80000000 | 1 is -2147483647.
  EXPECT_EQ(show(invoke(draw_BitOr, {num(0x80000000LL), num(1)})), "N:-2147483647");
  EXPECT_EQ(show(invoke(draw_BitOr, {})), "N:0");
  EXPECT_EQ(show(invoke(draw_BitNot, {num(0)})), "N:-1");
  EXPECT_EQ(show(invoke(draw_BitNot, {num(-1)})), "N:0");
  // NOT of 0x0F sets every other bit, which is -16 as a signed 32-bit number.
  EXPECT_EQ(show(invoke(draw_BitNot, {num(0x0F)})), "N:-16");
}

// The pixel rectangle includes its right and bottom edges. Cell (24, 79) starts at 79 x 8 = 632
// and 24 x 16 = 384, and ends 7 and 15 pixels further on.
TEST_F(DrawGeometryTest, ThePixelRectangleOfACellRectangle) {
  const RECT single = draw_CellRectToPixelRect(record(), 0, 0, 0, 0);
  EXPECT_EQ(single.left, 0);
  EXPECT_EQ(single.top, 0);
  EXPECT_EQ(single.right, 7);
  EXPECT_EQ(single.bottom, 15);
  const RECT block = draw_CellRectToPixelRect(record(), 24, 79, 24, 79);
  EXPECT_EQ(block.left, 632);
  EXPECT_EQ(block.top, 384);
  EXPECT_EQ(block.right, 639);
  EXPECT_EQ(block.bottom, 399);
}

// Without a window the call fails and the cursor is not moved. With one, the cursor goes to x =
// column x 8 and y = row x 16 + 16 / 2, measured from the client origin.
TEST_F(DrawGeometryTest, TheMouseMovesToTheLeftEdgeOfACellAtMidHeight) {
  EXPECT_EQ(show(invoke(draw_MouseToCell, {num(2), num(10)})), "L:F");
  showWindow();
  const POINT origin = clientOrigin();
  EXPECT_EQ(show(invoke(draw_MouseToCell, {num(2), num(10)})), "L:T");
  POINT at{};
  GetCursorPos(&at);
  EXPECT_EQ(at.x, origin.x + 80);
  EXPECT_EQ(at.y, origin.y + 32 + 8);
  EXPECT_EQ(show(invoke(draw_MouseScreenPos, {})), pointText(at.x, at.y));
  SetCursorPos(3, 4);
  EXPECT_EQ(show(invoke(draw_MouseScreenPos, {})), pointText(3, 4));
}

// A rectangle needs exactly four elements and a point or size exactly two. On failure the target
// keeps its old values. Elements that are not numbers count as 0, and 7.8 is cut to 7.
TEST_F(DrawGeometryTest, ArraysAndPlatformRecords) {
  RECT rect{1, 2, 3, 4};
  EXPECT_FALSE(draw_RectFromArray(array({num(9), num(9), num(9)}), &rect));
  EXPECT_FALSE(draw_RectFromArray(rt::Value(), &rect));
  EXPECT_FALSE(draw_RectFromArray(array({num(9), num(9), num(9), num(9), num(9)}), &rect));
  EXPECT_EQ(show(draw_ArrayFromRect(rect)), "A{N:1,N:2,N:3,N:4}");
  EXPECT_TRUE(
      draw_RectFromArray(array({num(5), text("x"), rt::Value::number(7.8, 1), num(-8)}), &rect));
  EXPECT_EQ(show(draw_ArrayFromRect(rect)), "A{N:5,N:0,N:7,N:-8}");

  POINT point{1, 2};
  EXPECT_FALSE(draw_PointFromArray(array({num(10)}), &point));
  EXPECT_FALSE(draw_PointFromArray(num(10), &point));
  EXPECT_EQ(show(draw_ArrayFromPoint(point)), "A{N:1,N:2}");
  EXPECT_TRUE(draw_PointFromArray(array({num(10), num(20)}), &point));
  EXPECT_EQ(show(draw_ArrayFromPoint(point)), "A{N:10,N:20}");

  SIZE size{3, 4};
  EXPECT_FALSE(draw_SizeFromArray(array({}), &size));
  EXPECT_EQ(show(draw_ArrayFromSize(size)), "A{N:3,N:4}");
  EXPECT_TRUE(draw_SizeFromArray(array({num(30), num(40)}), &size));
  EXPECT_EQ(show(draw_ArrayFromSize(size)), "A{N:30,N:40}");

  // The Store functions write over the leading elements of an existing array and leave the rest
  // alone. An array shorter than the record gets only as many values as it has room for.
  rt::Value target = array({num(0), num(0), num(0), num(0), text("kept")});
  draw_StoreRect(RECT{-1, -2, -3, -4}, target);
  EXPECT_EQ(show(target), "A{N:-1,N:-2,N:-3,N:-4,C:kept}");
  draw_StorePoint(POINT{7, 8}, target);
  EXPECT_EQ(show(target), "A{N:7,N:8,N:-3,N:-4,C:kept}");
  draw_StoreSize(SIZE{5, 6}, target);
  EXPECT_EQ(show(target), "A{N:5,N:6,N:-3,N:-4,C:kept}");
  rt::Value shorter = array({text("a")});
  draw_StoreRect(RECT{1, 2, 3, 4}, shorter);
  EXPECT_EQ(show(shorter), "A{N:1}");
  draw_StorePoint(POINT{1, 2}, rt::Value());  // no array: nothing to write, nothing breaks
}

// Both a missing terminal and a terminal of another driver leave the window functions without a
// record. Results keep their usual shape, filled with zeros and an empty face. WIN_AND needs no
// window and still answers. The cell invalidation marks nothing, and moving the mouse fails.
TEST_F(DrawGeometryTest, WithoutAWindowRecordArraysKeepTheirShape) {
  showWindow();
  const auto other = rt::makeTerminal();  // a terminal object of no console driver
  for (rt::Terminal* current : {static_cast<rt::Terminal*>(nullptr), other.get()}) {
    SCOPED_TRACE(current ? "other driver" : "no terminal");
    rt::Terminal* previous = rt::setCurrentTerminal(current);
    EXPECT_EQ(show(call("WVT_GETPAINTRECT")), "A{N:0,N:0,N:0,N:0}");
    EXPECT_EQ(show(call("WVT_GETXYFROMROWCOL", {num(2), num(10)})), "A{N:0,N:0}");
    EXPECT_EQ(show(call("WVT_CLIENTTOSCREEN", {num(2), num(10)})), "A{N:0,N:0}");
    EXPECT_EQ(show(call("WVT_GETFONTINFO")), "A{C:,N:0,N:0,N:0,N:0,N:0,N:0}");
    EXPECT_EQ(show(call("WIN_AND", {num(6), num(3)})), "N:2");
    ValidateRect(record()->windowHandle, nullptr);
    EXPECT_EQ(show(invoke(draw_InvalidateCells, {num(0), num(0), num(5), num(5)})), "U");
    EXPECT_FALSE(GetUpdateRect(record()->windowHandle, nullptr, FALSE));
    EXPECT_EQ(show(invoke(draw_MouseToCell, {num(2), num(10)})), "L:F");
    rt::setCurrentTerminal(previous);
  }
}

}  // namespace
}  // namespace wvt_test
