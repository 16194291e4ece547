// Test bed: a window on the X display, text drawn with ExtTextOutA in the OEM
// character set into a memory DC, and the pixels read back.
#include <gtest/gtest.h>
#include <windows.h>

#include <initializer_list>
#include <ostream>
#include <string>

namespace {

constexpr COLORREF kBack = RGB(0, 0, 128);
constexpr COLORREF kFore = RGB(255, 255, 0);

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// A memory DC with a 32-bit DIB section whose bits can be read directly.
class MemorySurface {
 public:
  MemorySurface(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    bitmap_ =
        CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_bitmap_ = SelectObject(dc_, bitmap_);
  }
  ~MemorySurface() {
    SelectObject(dc_, old_bitmap_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  MemorySurface(const MemorySurface&) = delete;
  MemorySurface& operator=(const MemorySurface&) = delete;

  HDC dc() const { return dc_; }
  bool ok() const { return dc_ && bitmap_ && bits_; }
  COLORREF Pixel(int x, int y) const {
    GdiFlush();
    const DWORD v = bits_[y * width_ + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  int Count(RECT r, COLORREF colour) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += Pixel(x, y) == colour;
    return n;
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_bitmap_ = nullptr;
  DWORD* bits_ = nullptr;
};

// The font the console window asks for: "Courier New" in the OEM character set.
HFONT CreateOemFont(int height) {
  return CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, OEM_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     FIXED_PITCH | FF_MODERN, "Courier New");
}

class TestbedPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = CreateOemFont(16);
    ASSERT_NE(font_, nullptr);
    ASSERT_TRUE(surface_.ok());
    old_font_ = SelectObject(surface_.dc(), font_);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(surface_.dc(), &tm));
    cell_w_ = tm.tmAveCharWidth;
    cell_h_ = tm.tmHeight;
  }
  void TearDown() override {
    SelectObject(surface_.dc(), old_font_);
    DeleteObject(font_);
  }

  // Draws one run the way a console paint does: opaque background, one call.
  void DrawRun(int col, int row, const std::string& text) {
    SetTextColor(surface_.dc(), kFore);
    SetBkColor(surface_.dc(), kBack);
    SetBkMode(surface_.dc(), OPAQUE);
    RECT r = CellRect(col, row, static_cast<int>(text.size()));
    ASSERT_TRUE(ExtTextOutA(surface_.dc(), r.left, r.top, ETO_OPAQUE | ETO_CLIPPED, &r, text.data(),
                            static_cast<UINT>(text.size()), nullptr));
  }
  RECT CellRect(int col, int row, int cols = 1) const {
    return RECT{col * cell_w_, row * cell_h_, (col + cols) * cell_w_, (row + 1) * cell_h_};
  }

  MemorySurface surface_{320, 64};
  HFONT font_ = nullptr;
  HGDIOBJ old_font_ = nullptr;
  int cell_w_ = 0, cell_h_ = 0;
};

TEST(TestbedWindow, CreatesAndShowsAWindowOnTheDisplay) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = PlainProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "ZemraTestbedPaint";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND hwnd = CreateWindowExA(0, wc.lpszClassName, "Zemra testbed paint", WS_OVERLAPPEDWINDOW, 40,
                              40, 320, 200, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(hwnd, nullptr);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  EXPECT_TRUE(IsWindowVisible(hwnd));

  // The window DC reads back what was drawn into it while the window is on screen.
  HDC dc = GetDC(hwnd);
  RECT r{10, 10, 30, 20};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &r, red);
  EXPECT_EQ(GetPixel(dc, 15, 15), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 35, 15), RGB(0, 0, 0));
  DeleteObject(red);
  ReleaseDC(hwnd, dc);
  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_TRUE(UnregisterClassA(wc.lpszClassName, wc.hInstance));
}

TEST_F(TestbedPaint, OemRequestGivesAFixedPitchOemFont) {
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(surface_.dc(), &tm));
  char face[LF_FACESIZE] = {};
  GetTextFaceA(surface_.dc(), sizeof(face), face);
  // The substituted font keeps the requested face name; its metrics show what it is.
  EXPECT_EQ(tm.tmCharSet, OEM_CHARSET) << "face " << face;
  EXPECT_EQ(tm.tmAveCharWidth, 8);
  EXPECT_EQ(tm.tmHeight, 16);
  // In TEXTMETRIC the low bit set means variable pitch.
  EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
}

// The OEM font comes in several sizes; a height request gets that size.
TEST(TestbedOemFont, HeightRequestsGetTheirSize) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  for (const int height : {12, 16, 28}) {
    HFONT font = CreateOemFont(height);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    EXPECT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_EQ(tm.tmHeight, height);
    EXPECT_EQ(tm.tmCharSet, OEM_CHARSET) << height;
    SelectObject(dc, old);
    DeleteObject(font);
  }
  DeleteDC(dc);
}

TEST_F(TestbedPaint, TextRunPaintsBackgroundAndForeground) {
  DrawRun(1, 1, "AB  ");
  const RECT a = CellRect(1, 1), space = CellRect(3, 1), outside = CellRect(6, 1);
  const int cell = cell_w_ * cell_h_;
  // A letter has some foreground ink and mostly background; a blank is all background.
  EXPECT_GT(surface_.Count(a, kFore), cell / 10);
  EXPECT_GT(surface_.Count(a, kBack), cell / 2);
  EXPECT_EQ(surface_.Count(a, kFore) + surface_.Count(a, kBack), cell);
  EXPECT_EQ(surface_.Count(space, kBack), cell);
  // Nothing is drawn outside the run's rectangle.
  EXPECT_EQ(surface_.Count(outside, kBack), 0);
  EXPECT_EQ(surface_.Count(outside, kFore), 0);
}

struct BoxCase {
  const char* name;
  unsigned char code;
  bool full_row;     // some pixel row is foreground from the left edge to the right edge
  bool full_column;  // some pixel column is foreground from the top edge to the bottom edge
};

std::ostream& operator<<(std::ostream& os, const BoxCase& c) { return os << c.name; }

class TestbedBoxDrawing : public TestbedPaint, public ::testing::WithParamInterface<BoxCase> {
 protected:
  bool HasFullRow(RECT r) const {
    for (int y = r.top; y < r.bottom; ++y)
      if (surface_.Count(RECT{r.left, y, r.right, y + 1}, kFore) == r.right - r.left) return true;
    return false;
  }
  bool HasFullColumn(RECT r) const {
    for (int x = r.left; x < r.right; ++x)
      if (surface_.Count(RECT{x, r.top, x + 1, r.bottom}, kFore) == r.bottom - r.top) return true;
    return false;
  }
};

TEST_P(TestbedBoxDrawing, CodePage437LinesReachTheCellEdges) {
  const BoxCase c = GetParam();
  DrawRun(2, 1, std::string(1, static_cast<char>(c.code)));
  const RECT r = CellRect(2, 1);
  EXPECT_EQ(HasFullRow(r), c.full_row) << std::hex << int(c.code);
  EXPECT_EQ(HasFullColumn(r), c.full_column) << std::hex << int(c.code);
}

INSTANTIATE_TEST_SUITE_P(Lines, TestbedBoxDrawing,
                         ::testing::Values(BoxCase{"Horizontal", 0xC4, true, false},
                                           BoxCase{"DoubleHorizontal", 0xCD, true, false},
                                           BoxCase{"Vertical", 0xB3, false, true},
                                           BoxCase{"Cross", 0xC5, true, true},
                                           BoxCase{"LetterA", 0x41, false, false}),
                         [](const ::testing::TestParamInfo<BoxCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
