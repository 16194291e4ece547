// The pixel offsets of every primitive that takes them, each at its own argument
// position: drawn once without offsets and once with {4, 2, 4, 2} (every edge moved
// down by 4 and right by 2), the second picture is the first one moved by what the
// primitive does with the offsets; the elements a primitive ignores move nothing.
// (Scroll tracks move by one hatch pattern, along one direction.)
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "draw/base/context.h"
#include "draw/primitives/controls.h"
#include "draw/primitives/frames.h"
#include "draw/primitives/pictures.h"
#include "draw/primitives/shapes.h"
#include "tests/draw/primitives/primitive_fixture.h"

namespace draw_test {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 400;
constexpr int kDown = 4;   // offset elements 1 and 3
constexpr int kRight = 2;  // offset elements 2 and 4: even, like kDown, for dotted patterns

// The client area of a window, read at once.
class Capture {
 public:
  explicit Capture(HWND window) : pixels_(static_cast<size_t>(kWidth * kHeight)) {
    HDC screen = GetDC(window);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, kWidth, kHeight, screen, 0, 0, SRCCOPY);
    GdiFlush();
    const auto* quads = static_cast<const RGBQUAD*>(bits);
    for (size_t i = 0; i < pixels_.size(); ++i)
      pixels_[i] = RGB(quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(window, screen);
  }
  COLORREF at(int x, int y) const {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return kGround;
    return pixels_[static_cast<size_t>(y * kWidth + x)];
  }
  int inked() const {
    int n = 0;
    for (COLORREF c : pixels_) n += c != kGround;
    return n;
  }

 private:
  std::vector<COLORREF> pixels_;
};

struct OffsetCase {
  const char* name;
  NativeFunction function;
  std::vector<rt::Value> args;  // rt::Value() where the offsets go
  size_t position;              // their argument number, from 1
  int right, down;              // how far the offsets move the picture
  std::vector<int> offsets = {kDown, kRight, kDown, kRight};
};

class OffsetsTest : public PrimitiveTest {};

TEST_F(OffsetsTest, EveryPrimitiveMovesByItsOffsetsAtItsOwnPosition) {
  const std::string picture = writeBitmapFile("zemra_offsets.bmp", 16, 8, [](int x, int y) {
    return x < 8 ? RGB(255, 0, 0) : (y < 4 ? RGB(0, 0, 255) : RGB(0, 255, 0));
  });
  ASSERT_EQ(show(invoke(draw_MakeSlotPen, {num(1), num(PS_SOLID), num(1), num(RGB(255, 0, 0))})),
            "L:T");
  invoke(draw_MakeSlotFont, {num(1)});
  ASSERT_EQ(show(invoke(draw_LoadSlotPicture, {num(1), text(picture)})), "L:T");

  const rt::Value o;  // the offsets' place
  const auto cells = [](std::vector<rt::Value> more) {
    std::vector<rt::Value> args = {num(3), num(5), num(6), num(20)};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const auto red = num(RGB(255, 0, 0));
  const auto blue = num(RGB(0, 0, 255));
  const auto rgba = [](int r, int g, int b) { return array({num(r), num(g), num(b), num(0)}); };
  const std::vector<OffsetCase> cases = {
      {"tool frame", draw_PaintToolFrame, cells({o, num(1)}), 5, kRight, kDown},
      {"outline in a slot pen", draw_PaintOutlineSlotPen, cells({num(1), o}), 6, kRight, kDown},
      {"row lines: elements 1 and 3 ignored",
       draw_PaintRowLines,
       {num(3), num(5), num(20), num(3), o},
       5,
       kRight,
       0},
      {"column lines: elements 2 and 4 ignored",
       draw_PaintColumnLines,
       {num(3), num(6), array({num(5), num(9), num(20)}), num(3), o},
       5,
       0,
       kDown},
      {"ellipse", draw_PaintEllipse, cells({o}), 5, kRight, kDown},
      {"rectangle", draw_PaintRectangle, cells({o}), 5, kRight, kDown},
      {"rounded rectangle", draw_PaintRoundedRect, cells({o, num(10), num(20)}), 5, kRight, kDown},
      {"focus frame", draw_PaintFocusFrame, cells({o}), 5, kRight, kDown},
      {"filled rectangle", draw_PaintFilledRect, cells({o, red}), 5, kRight, kDown},
      {"gradient", draw_PaintGradient, cells({o, num(0), rgba(255, 0, 0), rgba(0, 0, 255)}), 5,
       kRight, kDown},
      {"text in a slot font",
       draw_PaintTextSlotFont,
       {num(3), num(5), text("Zemra"), num(0), red, blue, num(1), o},
       8,
       kRight,
       kDown},
      {"text in a rectangle", draw_PaintTextInRect,
       cells({text("Zemra"), num(2), num(2), red, blue, rt::Value(), o}), 11, kRight, kDown},
      {"text block", draw_PaintTextBlock, cells({o, text("Zemra client\r\nline two"), num(2)}), 5,
       kRight, kDown},
      {"push button", draw_PaintPushButton,
       cells({text("OK"), text(picture), num(0), rt::Value(), rt::Value(), rt::Value(), o}), 11,
       kRight, kDown},
      {"scroll arrow", draw_PaintScrollArrow, cells({o, num(1), flag(false)}), 5, kRight, kDown},
      {"pressed scroll arrow", draw_PaintScrollArrow, cells({o, num(3), flag(true)}), 5, kRight,
       kDown},
      // The thumb keeps its row (or column), so a track moves the other way only, by
      // a whole pattern of its hatched brush.
      {"vertical track", draw_PaintScrollTrackVert, cells({o, num(4)}), 5, 8, 0, {0, 8, 0, 8}},
      {"horizontal track", draw_PaintScrollTrackHorz, cells({o, num(9)}), 5, 0, 8, {8, 0, 8, 0}},
      {"cell picture from a slot", draw_PaintCellPicture, cells({num(1), o}), 6, kRight, kDown},
      {"slot picture", draw_PaintSlotPicture, cells({num(1), o}), 6, kRight, kDown},
  };
  for (const OffsetCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.args[c.position - 1].isNil());
    // Elements that a primitive ignores are moved too: the expected shift says which
    // ones it must use.
    std::vector<rt::Value> plain = c.args, moved = c.args;
    plain[c.position - 1] = array({num(0), num(0), num(0), num(0)});
    moved[c.position - 1] =
        array({num(c.offsets[0]), num(c.offsets[1]), num(c.offsets[2]), num(c.offsets[3])});
    clear();
    invoke(c.function, plain);
    const Capture before(window);
    clear();
    invoke(c.function, moved);
    const Capture after(window);
    ASSERT_GT(before.inked(), 0) << "nothing drawn";
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const COLORREF want = before.at(x - c.right, y - c.down);
        if (after.at(x, y) == want) continue;
        if (++wrong <= 5) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is 0x" << std::hex << after.at(x, y)
                        << ", expected 0x" << want;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace draw_test
