// Shared set-up of the drawing primitives' tests under Wine: a shown console window
// of 25 x 80 cells of 8 x 16 pixels, its window and memory device contexts filled
// with a ground colour that no pen of the library uses, calls of the library's
// script-argument functions with argument lists, pixels read back from the window
// or the memory bitmap, expected pictures of line segments, and a count of the
// process's live GDI objects.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "draw/primitives/frame_segments.h"
#include "runtime/core/args.h"
#include "runtime/core/value.h"
#include "tests/console/script_window_fixture.h"
#include "tests/draw/arg_list.h"

namespace draw_test {

using wvt_test::array;
using wvt_test::flag;
using wvt_test::num;
using wvt_test::show;
using wvt_test::text;

// The ground every test draws on: a colour of no pen, brush or palette entry.
constexpr COLORREF kGround = RGB(10, 20, 30);
// The record's fixed pens.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kLightGrey = RGB(205, 205, 205);
constexpr COLORREF kDarkGrey = RGB(150, 150, 150);
constexpr COLORREF kPalette7 = RGB(198, 198, 198);

using NativeFunction = rt::Value (*)(rt::Args&);

// Calls a script-argument function with the values as its arguments (each one
// present, NIL included); invoke() of arg_list.h takes them as a braced list.
rt::Value invoke(NativeFunction function, const std::vector<rt::Value>& values);

// The number of live GDI objects of this process. Wine answers nothing through
// GetGuiResources, but a handle whose upper half is 0 names whatever object lives
// at its table index, so the count is the number of indexes that hold one.
int liveGdiObjects();

// A colour for each segment pen; `chosen` for SegmentPen::Chosen.
COLORREF penColour(draw::SegmentPen pen, COLORREF chosen);

// The expected picture of segments drawn in order on the ground: each one from its
// start point up to, but not including, its end point (segments are horizontal,
// vertical or diagonal at 45 degrees, as all of the library's are).
class ExpectedPixels {
 public:
  void draw(const draw::SegmentList& segments, COLORREF chosen = kBlack);
  // A filled rectangle {left, top, right, bottom}, right and bottom left out.
  void fill(const RECT& box, COLORREF colour);
  // Every pixel a segment painted, with its last colour.
  const std::vector<std::pair<POINT, COLORREF>>& painted() const { return painted_; }
  COLORREF at(int x, int y) const;  // kGround where nothing was painted

 private:
  void paint(int x, int y, COLORREF colour);
  std::vector<std::pair<POINT, COLORREF>> painted_;
};

// What a frame routine on top, left, bottom, right paints.
ExpectedPixels expectedFrame(draw::FrameKind kind, int top, int left, int bottom, int right,
                             COLORREF chosen = kBlack);

// The first and last column of the box {left, top, right, bottom} (right and bottom
// left out) of a device context that hold a pixel of the colour; {-1, -1} for none.
std::pair<int, int> inkColumns(HDC dc, const RECT& box, COLORREF colour);

// While it lives, a thread timer that fires inside modal loops (dialogs, message
// boxes, popup menus) finds the first window of this thread of the given class
// ("#32770" for dialogs, "#32768" for popup menus) and hands it to `act` once.
class ModalActor {
 public:
  ModalActor(const char* windowClass, std::function<void(HWND)> act);
  ~ModalActor();
  ModalActor(const ModalActor&) = delete;
  ModalActor& operator=(const ModalActor&) = delete;
  // The window acted on, null while none was found; its title and owner as they
  // were then (the window is gone once its modal loop ended).
  HWND window() const;
  std::string title() const;
  HWND owner() const;
};

class PrimitiveTest : public wvt_test::ScriptWindowTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Fills the whole client area of both device contexts with the ground.
  void clear();
  // A pixel of the window as the screen shows it, or of the memory bitmap.
  COLORREF pixel(int x, int y) const;
  COLORREF memoryPixel(int x, int y) const;
  // Compares every pixel of the rectangle {left, top, right, bottom} (right and
  // bottom excluded) of the window, or the memory bitmap, with the expected ones;
  // the number of pixels that differ (each reported once, up to ten).
  int differences(const ExpectedPixels& expected, const RECT& area, bool memory = false) const;
  // The same for the painted pixels only.
  int paintedDifferences(const ExpectedPixels& expected, bool memory = false) const;
  // Turns the memory bitmap on (GUI mode) and fills it with the ground.
  void guiMode(bool on);
  // Writes a 24-bit bitmap file of width x height pixels, each of colour(x, y), into
  // the temporary folder under a name of this process; returns its path. The file
  // goes when the test ends.
  std::string writeBitmapFile(const std::string& name, int width, int height,
                              const std::function<COLORREF(int x, int y)>& colour);

  HWND window = nullptr;

 private:
  std::vector<std::string> files_;
};

}  // namespace draw_test
