/*
 * Runs the library's native functions on built argument lists and checks what they paint. Expected
 * pictures are lists of painted points built from segments or filled rectangles, compared with
 * pixels read from the window or its memory device context. PrimitiveTest::SetUp shows and paints
 * the window, requires the record to have both device contexts, and fills them with kGround, so
 * any pixel that is not kGround was painted by the test. ModalActor and its timer callback share
 * one static ModalState, and constructing a second actor resets the first one's state. Bitmap
 * files a test writes are deleted after the base tear-down.
 */
#include "tests/draw/primitives/primitive_fixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "runtime/core/args.h"

namespace draw_test {

// `args` is built from the local ArgList, which stays alive until the function has returned.
rt::Value invoke(NativeFunction function, const std::vector<rt::Value>& values) {
  ArgList list(values);
  rt::Args args = list.args();
  return function(args);
}

// Probes every handle value from 1 to 0xFFFF. GetObjectType gives 0 where no object lives, so
// objects of every kind count alike: pens, brushes, fonts and bitmaps.
int liveGdiObjects() {
  int count = 0;
  for (uintptr_t index = 1; index < 0x10000; ++index) {
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(index))) ++count;
  }
  return count;
}

// The switch lists each SegmentPen value; the return after it gives `chosen` for any value outside
// them.
COLORREF penColour(draw::SegmentPen pen, COLORREF chosen) {
  switch (pen) {
    case draw::SegmentPen::White:
      return kWhite;
    case draw::SegmentPen::Black:
      return kBlack;
    case draw::SegmentPen::LightGrey:
      return kLightGrey;
    case draw::SegmentPen::DarkGrey:
      return kDarkGrey;
    case draw::SegmentPen::Palette7:
      return kPalette7;
    case draw::SegmentPen::Chosen:
      return chosen;
  }
  return chosen;
}

// A linear search keeps one entry per point. A point painted again takes the later colour but
// keeps its first place in painted_, so the segment drawn later wins where two cross.
void ExpectedPixels::paint(int x, int y, COLORREF colour) {
  for (auto& [point, c] : painted_) {
    if (point.x == x && point.y == y) {
      c = colour;
      return;
    }
  }
  painted_.push_back({POINT{x, y}, colour});
}

// dx and dy are the signs of the run (-1, 0 or 1) and steps is the longer run, so the end point is
// left out. For example, {7, 15, 16, 15} gives dx 1, dy 0, steps 9 and paints x 7 to 15 on row 15.
// The diagonal {66, 398, 70, 394} paints (66, 398) to (69, 395), and a segment whose ends meet
// paints nothing.
void ExpectedPixels::draw(const draw::SegmentList& segments, COLORREF chosen) {
  for (const draw::Segment& s : segments) {
    const int dx = (s.x2 > s.x1) - (s.x2 < s.x1);
    const int dy = (s.y2 > s.y1) - (s.y2 < s.y1);
    const int steps = std::max(std::abs(s.x2 - s.x1), std::abs(s.y2 - s.y1));
    for (int i = 0; i < steps; ++i) paint(s.x1 + i * dx, s.y1 + i * dy, penColour(s.pen, chosen));
  }
}

// Goes through paint(), so a fill over painted points replaces their colour.
void ExpectedPixels::fill(const RECT& box, COLORREF colour) {
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) paint(x, y, colour);
  }
}

// Searches the painted points linearly, so differences() costs the area times their number.
COLORREF ExpectedPixels::at(int x, int y) const {
  for (const auto& [point, colour] : painted_) {
    if (point.x == x && point.y == y) return colour;
  }
  return kGround;
}

namespace {

// Holds what the timer callback looks for and what it recorded. `found` stays null until a visible
// window of `windowClass` is seen, and `title` and `owner` are read at that moment.
struct ModalState {
  std::string windowClass;
  std::function<void(HWND)> act;
  HWND found = nullptr;
  HWND owner = nullptr;
  std::string title;
  UINT_PTR timer = 0;
};
// One function-local instance, reached alike by the constructor, the destructor, the getters and
// the timer callback.
ModalState& modalState() {
  static ModalState state;
  return state;
}

// Called for each top-level window of the thread. Returning FALSE stops the enumeration at the
// first visible window of the wanted class; hidden windows and other classes let it continue.
BOOL CALLBACK findModal(HWND candidate, LPARAM) {
  char name[64] = {};
  GetClassNameA(candidate, name, sizeof name);
  if (!IsWindowVisible(candidate) || modalState().windowClass != name) return TRUE;
  modalState().found = candidate;
  return FALSE;
}

// Once a window has been found the callback returns at once, so `act` runs a single time. Title
// and owner are read before `act`, so they stay readable after the action ends the window.
void CALLBACK modalTick(HWND, UINT, UINT_PTR, DWORD) {
  ModalState& state = modalState();
  if (state.found) return;
  EnumThreadWindows(GetCurrentThreadId(), findModal, 0);
  if (!state.found) return;
  char title[256] = {};
  GetWindowTextA(state.found, title, sizeof title);
  state.title = title;
  state.owner = GetWindow(state.found, GW_OWNER);
  state.act(state.found);
}

}  // namespace

// Resets all shared state first, then starts a thread timer without a window. Such a timer fires
// only while this thread dispatches messages, as inside a modal loop.
ModalActor::ModalActor(const char* windowClass, std::function<void(HWND)> act) {
  ModalState& state = modalState();
  state = ModalState{};
  state.windowClass = windowClass;
  state.act = std::move(act);
  state.timer = SetTimer(nullptr, 0, 50, modalTick);
}

// Stops the timer and clears the state, so a later actor or tick sees no stale window or action.
ModalActor::~ModalActor() {
  KillTimer(nullptr, modalState().timer);
  modalState() = ModalState{};
}

HWND ModalActor::window() const { return modalState().found; }
std::string ModalActor::title() const { return modalState().title; }
HWND ModalActor::owner() const { return modalState().owner; }

// The window must be shown, pumped and painted before the record's device contexts are checked.
// clear() then fills both with the ground that every expectation compares against.
void PrimitiveTest::SetUp() {
  ScriptWindowTest::SetUp();
  window = showWindow();
  ASSERT_NE(window, nullptr);
  pump();
  UpdateWindow(window);
  ASSERT_NE(record()->windowDc, nullptr);
  ASSERT_NE(record()->memoryDc, nullptr);
  clear();
}

void PrimitiveTest::TearDown() {
  ScriptWindowTest::TearDown();  // the window and the pictures it held go first
  for (const std::string& path : files_) DeleteFileA(path.c_str());
}

// 640 x 400 is the whole 80 x 25 cell client area at 8 x 16 pixels per cell. The brush is deleted
// after both fills.
void PrimitiveTest::clear() {
  HBRUSH ground = CreateSolidBrush(kGround);
  const RECT all{0, 0, 640, 400};
  FillRect(record()->windowDc, &all, ground);
  FillRect(record()->memoryDc, &all, ground);
  DeleteObject(ground);
}

COLORREF PrimitiveTest::pixel(int x, int y) const { return wvt_test::clientPixel(window, x, y); }

COLORREF PrimitiveTest::memoryPixel(int x, int y) const {
  return GetPixel(record()->memoryDc, x, y);
}

// Every differing pixel is counted, but only the first ten become failures, so one badly placed
// frame does not flood the log.
int PrimitiveTest::differences(const ExpectedPixels& expected, const RECT& area,
                               bool memory) const {
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const COLORREF want = expected.at(x, y);
      const COLORREF got = memory ? memoryPixel(x, y) : pixel(x, y);
      if (got == want) continue;
      if (++count <= 10) {
        ADD_FAILURE() << (memory ? "memory " : "window ") << "pixel (" << x << ", " << y
                      << ") is 0x" << std::hex << got << ", expected 0x" << want;
      }
    }
  }
  return count;
}

// Only the points in painted() are checked, so pixels that the expectation leaves at kGround may
// hold anything.
int PrimitiveTest::paintedDifferences(const ExpectedPixels& expected, bool memory) const {
  int count = 0;
  for (const auto& [point, want] : expected.painted()) {
    const COLORREF got = memory ? memoryPixel(point.x, point.y) : pixel(point.x, point.y);
    if (got == want) continue;
    if (++count <= 10) {
      ADD_FAILURE() << (memory ? "memory " : "window ") << "pixel (" << point.x << ", " << point.y
                    << ") is 0x" << std::hex << got << ", expected 0x" << want;
    }
  }
  return count;
}

ExpectedPixels expectedFrame(draw::FrameKind kind, int top, int left, int bottom, int right,
                             COLORREF chosen) {
  ExpectedPixels expected;
  expected.draw(draw::frameSegments(kind, top, left, bottom, right), chosen);
  return expected;
}

// Columns are scanned left to right, and each column stops at its first matching pixel. `first` is
// set once and `second` follows every matching column, so ink in columns 12 and 20 only gives {12,
// 20}.
std::pair<int, int> inkColumns(HDC dc, const RECT& box, COLORREF colour) {
  std::pair<int, int> columns{-1, -1};
  for (int x = box.left; x < box.right; ++x) {
    for (int y = box.top; y < box.bottom; ++y) {
      if (GetPixel(dc, x, y) != colour) continue;
      if (columns.first < 0) columns.first = x;
      columns.second = x;
      break;
    }
  }
  return columns;
}

std::string PrimitiveTest::writeBitmapFile(const std::string& name, int width, int height,
                                           const std::function<COLORREF(int x, int y)>& colour) {
  char folder[MAX_PATH] = {};
  GetTempPathA(sizeof folder, folder);
  // One file per test program: CTest runs programs side by side, and the loader opens
  // a picture file for itself alone.
  const std::string path = std::string(folder) + std::to_string(GetCurrentProcessId()) + "_" + name;
  // Each row is padded to a multiple of four bytes: a width of 48 gives 144 bytes, and a width of
  // 5 gives 15 rounded up to 16.
  const int rowBytes = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;  // bottom row first
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biSizeImage = static_cast<DWORD>(rowBytes * height);
  file.bfType = 0x4D42;  // "BM"
  // The pixel rows follow the 14-byte file header and the 40-byte info header, so they start at
  // offset 54.
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + info.biSizeImage;
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
  bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
  // y counts down, so the rows are written bottom first, as the positive height requires.
  for (int y = height - 1; y >= 0; --y) {
    std::string row(static_cast<size_t>(rowBytes), '\0');
    for (int x = 0; x < width; ++x) {
      const COLORREF c = colour(x, y);
      // Each pixel is stored in the order blue, green, red.
      row[static_cast<size_t>(x * 3)] = static_cast<char>(GetBValue(c));
      row[static_cast<size_t>(x * 3 + 1)] = static_cast<char>(GetGValue(c));
      row[static_cast<size_t>(x * 3 + 2)] = static_cast<char>(GetRValue(c));
    }
    bytes += row;
  }
  // CREATE_ALWAYS replaces a file left by an earlier run with the same process id; share mode 0
  // keeps others out while writing.
  HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  if (out != INVALID_HANDLE_VALUE) {
    WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(out);
  }
  // `written` stays 0 when the file could not be created, so the failure names the path.
  EXPECT_EQ(written, bytes.size()) << path;
  // The path is recorded even after a failed write, so tear-down still tries to delete it.
  files_.push_back(path);
  return path;
}

void PrimitiveTest::guiMode(bool on) {
  // Clearing after the switch gives the memory bitmap the ground too.
  record()->guiMode = on;
  clear();
}

}  // namespace draw_test
