// Full 80 x 25 repaint of the console window with 1, 3 and 80 colour runs per row.
// Counts the ExtTextOutA calls of one repaint and times a repaint through the
// window procedure against the floor: the same text output calls replayed in a
// bare loop on the same window (inside BeginPaint / EndPaint, with the run's
// colours set as every run needs) as the window's WM_PAINT handler, reached
// through the same InvalidateRect / UpdateWindow path. Prints the ratio; the goal
// is at most 1.2.
//
// Run under Wine on a display, for example:
//   DISPLAY=:52 WINEPREFIX=/tmp/wine-x wine
//   build/win32/tools/bench/console/console_repaint_bench.exe
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/console_internal.h"
#include "runtime/core/platform.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/terminal.h"
#include "tests/console/import_patch.h"
#include "tests/console/test_platform.h"

namespace {

// One text output call as the driver made it.
struct TextCall {
  int x, y;
  UINT options;
  RECT box;
  std::string bytes;
  std::vector<INT> widths;  // empty: none
  COLORREF text, background;
};

using ExtTextOutProc = BOOL(WINAPI*)(HDC, int, int, UINT, const RECT*, LPCSTR, UINT, const INT*);
ExtTextOutProc originalExtTextOut = nullptr;
std::vector<TextCall> recorded;

BOOL WINAPI recordingExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text,
                                UINT count, const INT* widths) {
  TextCall call{x,
                y,
                options,
                rect ? *rect : RECT{},
                std::string(text, count),
                {},
                GetTextColor(dc),
                GetBkColor(dc)};
  if (widths) call.widths.assign(widths, widths + count);
  recorded.push_back(std::move(call));
  return originalExtTextOut(dc, x, y, options, rect, text, count, widths);
}

double seconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void pump(WvtWindow* record) { wvt_PumpMessages(record); }

// Fills the screen so that every row has `runs` runs of equal colour.
void fill(rt::Terminal* t, int runs) {
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      const int run = col * runs / 80;
      const uint8_t colour = static_cast<uint8_t>(((run % 7) + 1) << 4 | ((run + row) % 16));
      rt::terminalOps(t).PutCell(t, row, col, colour, 0,
                                 static_cast<uint16_t>('A' + (col + row) % 26));
    }
  }
}

double timeDriver(HWND window, int repeats) {
  const double start = seconds();
  for (int i = 0; i < repeats; ++i) {
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
  }
  return (seconds() - start) / repeats;
}

// The floor: the window's WM_PAINT answered by a bare loop of the recorded text
// output calls (with the colours each run needs), through the same message path.
struct Floor {
  HFONT font = nullptr;
  const std::vector<TextCall>* calls = nullptr;
  bool colours = true;
  WNDPROC consoleProc = nullptr;
} floorState;

LRESULT CALLBACK floorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT)
    return CallWindowProcA(floorState.consoleProc, window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  SelectObject(dc, floorState.font);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  for (const TextCall& call : *floorState.calls) {
    if (floorState.colours) {
      SetTextColor(dc, call.text);
      SetBkColor(dc, call.background);
    }
    ExtTextOutA(dc, call.x, call.y, call.options, &call.box, call.bytes.data(),
                static_cast<UINT>(call.bytes.size()),
                call.widths.empty() ? nullptr : call.widths.data());
  }
  EndPaint(window, &paint);
  return 0;
}

double timeFloor(HWND window, HFONT font, const std::vector<TextCall>& calls, int repeats,
                 bool colours) {
  floorState.font = font;
  floorState.calls = &calls;
  floorState.colours = colours;
  floorState.consoleProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(floorProc)));
  const double time = timeDriver(window, repeats);
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(floorState.consoleProc));
  return time;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  static wvt_test::GuiTestPlatform platform;
  rt::setPlatform(&platform);
  wvt_RegisterDriver();
  rt::TerminalPtr owner = rt::makeTerminal();
  rt::Terminal* t = owner.get();
  rt::installDriver(t, "WVG");
  rt::setCurrentTerminal(t);
  rt::terminalOps(t).Init(t, 0, 1, 2);
  rt::terminalOps(t).PutCell(t, 0, 0, 0x07, 0, ' ');
  rt::terminalOps(t).Refresh(t);
  WvtWindow* record = wvt_WindowOf(t);
  HWND window = record->windowHandle;
  pump(record);

  constexpr int kRepeats = 25;
  constexpr int kRounds = 41;
  std::printf("console window: full 80 x 25 repaint, %d repaints x %d rounds, median\n", kRepeats,
              kRounds);
  std::printf("floor: the same ExtTextOutA calls with their colours; bare: without colours\n");
  std::printf("%-12s %10s %14s %14s %14s %8s %12s\n", "runs/row", "ExtTextOut", "driver us",
              "floor us", "bare us", "ratio", "ratio(bare)");
  for (int runs : {1, 3, 80}) {
    fill(t, runs);
    rt::terminalOps(t).Refresh(t);
    pump(record);

    // Count and record the calls of one repaint.
    originalExtTextOut = reinterpret_cast<ExtTextOutProc>(wvt_test::patchImport(
        "gdi32.dll", "ExtTextOutA", reinterpret_cast<void*>(recordingExtTextOut)));
    recorded.clear();
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    wvt_test::patchImport("gdi32.dll", "ExtTextOutA", reinterpret_cast<void*>(originalExtTextOut));
    const std::vector<TextCall> calls = recorded;

    // Warm up, then interleave the three measurements round by round.
    timeDriver(window, 20);
    timeFloor(window, record->font, calls, 20, true);
    std::vector<double> driver, floor, textOnly;
    for (int round = 0; round < kRounds; ++round) {
      driver.push_back(timeDriver(window, kRepeats));
      floor.push_back(timeFloor(window, record->font, calls, kRepeats, true));
      textOnly.push_back(timeFloor(window, record->font, calls, kRepeats, false));
    }
    const double d = median(driver), f = median(floor), o = median(textOnly);
    std::printf("%-12d %10zu %14.1f %14.1f %14.1f %8.3f %12.3f\n", runs, calls.size(), d * 1e6,
                f * 1e6, o * 1e6, d / f, d / o);
  }
  rt::terminalOps(t).Exit(t);
  return 0;
}
