// The window record and table, the driver's terminal operations, and window
// creation and sizing on real windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/entry_handle.h"
#include "runtime/core/settings.h"
#include "runtime/terminal/codepage.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/keys.h"
#include "runtime/terminal/terminal.h"
#include "runtime/terminal/terminal_object.h"
#include "tests/console/console_fixture.h"
#include "tests/console/import_patch.h"

namespace {

using wvt_test::ConsoleTerminal;

RECT clientRect(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return r;
}

RECT windowRect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

RECT workArea() {
  RECT r{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

// ---------------------------------------------------------------------------
// Record and table

TEST(WindowRecordTest, FreshRecordHasItsDefaults) {
  ConsoleTerminal console;
  const WvtWindow* record = console.record();
  ASSERT_NE(record, nullptr);
  // A new record's input and display tables are identities: every byte from 0 to 255 maps to
  // itself until a code page is set.
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(record->inputTable[i], i);
    ASSERT_EQ(record->displayTable[i], i);
  }
  EXPECT_STREQ(record->fontFace, "Courier New");
  EXPECT_EQ(record->palette[7], RGB(198, 198, 198));
  EXPECT_EQ(record->palette[12], RGB(248, 0, 38));
  EXPECT_EQ(record->menuKey, 1024);
  EXPECT_EQ(record->rows, 25);
  EXPECT_EQ(record->cols, 80);
  EXPECT_EQ(record->fontCharset, 255);
  EXPECT_EQ(record->markMenuText, "Mark and Copy");
  EXPECT_TRUE(record->caretHidden);
  // The create parameters start as an overlapped window whose width is CW_USEDEFAULT, so the
  // system picks the width unless the parameters are configured.
  EXPECT_EQ(record->createParams->style, static_cast<int32_t>(WS_OVERLAPPEDWINDOW));
  EXPECT_EQ(record->createParams->width, CW_USEDEFAULT);
  // The record exists before any window: the handle is null while the pens and brushes have
  // already been made.
  EXPECT_EQ(record->windowHandle, nullptr);
  EXPECT_NE(record->penPalette7, nullptr);
  EXPECT_NE(record->brushHatch, nullptr);
  EXPECT_NE(record->currentBrush, nullptr);
  // The call-outs that this program defines are found.
  EXPECT_NE(record->callouts.key, nullptr);
  EXPECT_NE(record->callouts.paint, nullptr);
}

TEST(WindowRecordTest, GdiObjectHolderDeletesWhatItHolds) {
  const HPEN first = CreatePen(PS_SOLID, 0, RGB(1, 2, 3));
  const HPEN second = CreatePen(PS_SOLID, 0, RGB(4, 5, 6));
  const HPEN kept = CreatePen(PS_SOLID, 0, RGB(7, 8, 9));
  {
    // Rules of the holder as traced here: reset with the handle it already holds keeps it, reset
    // with another handle deletes the old one, release gives the handle up without deleting it,
    // and the destructor deletes what is held. GetObjectType answers 0 for a deleted handle.
    WvtGdiObject<HPEN> pen;
    pen.reset(first);
    pen.reset(first);  // the same object again: still held, not deleted
    EXPECT_EQ(GetObjectType(first), static_cast<DWORD>(OBJ_PEN));
    pen.reset(second);
    EXPECT_EQ(GetObjectType(first), 0u) << "replaced: deleted";
    EXPECT_EQ(static_cast<HPEN>(pen), second);
    pen.release();
    pen.reset(kept);
    EXPECT_EQ(GetObjectType(second), static_cast<DWORD>(OBJ_PEN)) << "given up: not deleted";
  }
  EXPECT_EQ(GetObjectType(kept), 0u) << "deleted with its holder";
  // The second pen was released from the holder, so the test deletes it itself.
  DeleteObject(second);
}

TEST(WindowRecordTest, ReleasedSlotsAreReusedFromTheLowest) {
  // The count is taken relative to what already exists, so the test does not depend on records
  // left by others.
  const int before = wvt_WindowCount();
  auto first = std::make_unique<ConsoleTerminal>();
  auto second = std::make_unique<ConsoleTerminal>();
  const int firstSlot = first->record()->tableIndex;
  EXPECT_EQ(second->record()->tableIndex, firstSlot + 1);
  EXPECT_EQ(wvt_WindowCount(), before + 2);
  // Both records are gone, so the next one takes the lowest free slot, firstSlot, and not
  // firstSlot + 1.
  first.reset();
  second.reset();
  ConsoleTerminal third;
  EXPECT_EQ(third.record()->tableIndex, firstSlot);
  EXPECT_EQ(wvt_WindowCount(), before + 1);
}

TEST(WindowRecordTest, WindowClassLivesWhileRecordsExist) {
  // Precondition: no record is alive. The class is registered with the first record and
  // unregistered with the last one, which GetClassInfoA shows by answering false.
  ASSERT_EQ(wvt_WindowCount(), 0);
  WNDCLASSA info{};
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  EXPECT_FALSE(GetClassInfoA(instance, "Bastrel_WVG_Class", &info));
  {
    ConsoleTerminal one;
    EXPECT_TRUE(GetClassInfoA(instance, "Bastrel_WVG_Class", &info));
    EXPECT_EQ(info.style, static_cast<UINT>(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS));
    EXPECT_EQ(info.hbrBackground, nullptr);
    { ConsoleTerminal two; }
    EXPECT_TRUE(GetClassInfoA(instance, "Bastrel_WVG_Class", &info));
  }
  EXPECT_FALSE(GetClassInfoA(instance, "Bastrel_WVG_Class", &info));
  // Once the class is unregistered, a new record registers it again.
  ConsoleTerminal again;
  EXPECT_TRUE(GetClassInfoA(instance, "Bastrel_WVG_Class", &info));
}

TEST(WindowRecordTest, FindByHandleFindsEachOwnRecord) {
  ConsoleTerminal one;
  ConsoleTerminal two;
  one.createWindow();
  two.createWindow();
  EXPECT_EQ(wvt_FindByHandle(one.window()), one.record());
  EXPECT_EQ(wvt_FindByHandle(two.window()), two.record());
  // A window with no record in the table, here the desktop, gives nullptr.
  EXPECT_EQ(wvt_FindByHandle(GetDesktopWindow()), nullptr);
}

TEST(WindowRecordTest, TableHoldsAtMost256Records) {
  std::vector<rt::TerminalPtr> owners;
  std::vector<WvtWindow*> records;
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  // The records are made directly, without ConsoleTerminal, so the test releases each one itself.
  // The owners vector keeps every terminal alive for as long as its record exists.
  for (int i = 0; i < 256; ++i) {
    owners.push_back(rt::makeTerminal());
    WvtWindow* record = wvt_MakeWindowRecord(owners.back().get(), instance);
    ASSERT_NE(record, nullptr) << "record " << i;
    records.push_back(record);
  }
  owners.push_back(rt::makeTerminal());
  // The 257th record is refused with nullptr, and the count stays at 256.
  EXPECT_EQ(wvt_MakeWindowRecord(owners.back().get(), instance), nullptr);
  EXPECT_EQ(wvt_WindowCount(), 256);
  for (WvtWindow* record : records) {
    // For each record, its drawing objects are dropped before the record is released.
    wvt_DropDrawingObjects(record);
    wvt_ReleaseWindowRecord(record);
  }
  EXPECT_EQ(wvt_WindowCount(), 0);
}

TEST(WindowRecordTest, CurrentWindowIsTheCurrentTerminalsRecord) {
  ConsoleTerminal console;
  EXPECT_EQ(wvt_CurrentWindow(), console.record());
  // setCurrentTerminal returns the terminal it replaces. The test restores that terminal so later
  // tests still find the current record.
  rt::Terminal* previous = rt::setCurrentTerminal(nullptr);
  EXPECT_EQ(wvt_CurrentWindow(), nullptr);
  rt::setCurrentTerminal(previous);
}

TEST(WindowRecordTest, NotifierWithoutBlockAnswersZero) {
  ConsoleTerminal console;
  // With no notifier block, events 2 to 5 all answer 0.
  for (int event : {2, 3, 4, 5}) EXPECT_EQ(wvt_RaiseNotifier(console.record(), event), 0);
}

// ---------------------------------------------------------------------------
// Terminal operations

TEST(DriverTest, SetModeBeforeTheWindowOnlyStoresTheSize) {
  ConsoleTerminal console;
  rt::Terminal* t = console.terminal();
  // A mode of 25 x 80, which is the size already set, returns false. A new size returns true and
  // is stored in the record.
  EXPECT_FALSE(rt::terminalOps(t).SetMode(t, 25, 80));
  EXPECT_TRUE(rt::terminalOps(t).SetMode(t, 30, 100));
  EXPECT_EQ(console.record()->rows, 30);
  EXPECT_EQ(console.record()->cols, 100);
  rt::ScreenCell cell;  // the terminal object's buffer has the new size
  // After 30 x 100, valid cells are rows 0 to 29 and columns 0 to 99. Row 30 and column 100 are
  // one past the end and are refused.
  EXPECT_TRUE(rt::terminalOps(t).GetScreenCell(t, 29, 99, &cell));
  EXPECT_FALSE(rt::terminalOps(t).GetScreenCell(t, 30, 0, &cell));
  EXPECT_FALSE(rt::terminalOps(t).GetScreenCell(t, 0, 100, &cell));
  // With no output pending, a refresh neither creates a window nor marks one as wanted.
  console.refresh();  // nothing pending: no window
  EXPECT_EQ(console.window(), nullptr);
  EXPECT_FALSE(console.record()->windowWanted);
}

TEST(DriverTest, SetModeRefusesMoreThan256RowsOrColumns) {
  ConsoleTerminal console;
  rt::Terminal* t = console.terminal();
  // 257 rows or 257 columns are refused and leave the size unchanged. 256 x 256 is accepted, and 0
  // rows is refused, so 256 rows remain.
  EXPECT_FALSE(rt::terminalOps(t).SetMode(t, 257, 80));
  EXPECT_FALSE(rt::terminalOps(t).SetMode(t, 25, 257));
  EXPECT_EQ(console.record()->rows, 25);
  EXPECT_EQ(console.record()->cols, 80);
  EXPECT_TRUE(rt::terminalOps(t).SetMode(t, 256, 256));
  EXPECT_FALSE(rt::terminalOps(t).SetMode(t, 0, 80));
  EXPECT_EQ(console.record()->rows, 256);
}

TEST(DriverTest, WindowIsCreatedOnceAtTheFirstRefreshAfterOutput) {
  ConsoleTerminal console;
  // Creation needs both steps: a refresh with no output and output with no refresh each leave the
  // window null. Later refreshes reuse the same handle.
  console.refresh();
  EXPECT_EQ(console.window(), nullptr);
  console.put(0, 0, "x", 0x07);
  EXPECT_EQ(console.window(), nullptr);
  console.refresh();
  HWND window = console.window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  console.put(1, 0, "y", 0x07);
  console.refresh();
  EXPECT_EQ(console.window(), window);
}

// A console with its window, nothing left to repaint. repainted() stores through
// the table and gives what the base Refresh (Redraw runs, no dispatch) left to
// repaint: left, top, right, bottom; all 0 when nothing.
class RepaintProbe {
 public:
  // Creating the window requests a whole-screen repaint. The refresh performs it, and ValidateRect
  // empties the update region, so repainted() sees only what its store caused.
  RepaintProbe() {
    console_.createWindow();
    console_.refresh();  // the whole-screen repaint that creation asked for
    ValidateRect(console_.window(), nullptr);
  }
  // Calls the store, then the base table's Refresh directly. It returns the bounding box of the
  // update region, or zeros when GetUpdateRect finds none. It then validates again so the probe
  // can be used for the next store.
  std::vector<LONG> repainted(const std::function<void(rt::Terminal*)>& store) {
    store(console_.terminal());
    wvt_SuperTable().Refresh(console_.terminal());
    RECT update{};
    if (!GetUpdateRect(console_.window(), &update, FALSE)) update = RECT{};
    ValidateRect(console_.window(), nullptr);
    return {update.left, update.top, update.right, update.bottom};
  }

 private:
  ConsoleTerminal console_;
};

TEST(DriverTest, PutCellForcesARepaintAndRefusesCellsOutside) {
  RepaintProbe probe;
  auto same = [](rt::Terminal* t) {
    // Rewriting cell (0,0) with its current content still invalidates that cell: 0,0 to 8,16 with
    // the default 8 x 16 cells.
    EXPECT_TRUE(rt::terminalOps(t).PutCell(t, 0, 0, 0x07, 0, ' '));  // the same as before
  };
  EXPECT_EQ(probe.repainted(same), (std::vector<LONG>{0, 0, 8, 16}));
  auto outside = [](rt::Terminal* t) {
    // Row 25 and column 80 are one past the last row and column. Both are refused and nothing is
    // invalidated.
    EXPECT_FALSE(rt::terminalOps(t).PutCell(t, 25, 0, 0x07, 0, 'x'));
    EXPECT_FALSE(rt::terminalOps(t).PutCell(t, 0, 80, 0x07, 0, 'x'));
  };
  EXPECT_EQ(probe.repainted(outside), (std::vector<LONG>{0, 0, 0, 0}));
}

// The cells that a run overwrites, as they stand: stored again, only the driver's
// repaint marks can make them drawn.
std::vector<rt::ScreenCell> cellsOfRun(rt::Terminal* t, int row, int col, int count) {
  // Fills a vector with the count cells that start at (row, col). The result of each GetScreenCell
  // is ignored.
  std::vector<rt::ScreenCell> run(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) rt::terminalOps(t).GetScreenCell(t, row, col + i, &run[i]);
  return run;
}

// stored is the number of cells that PutRun and PutCell are expected to place on the screen for
// the case.
struct RunCase {
  int row, col, count;
  int stored;
};

// The marks compared here are the terminal object's own (terminal_object.h): what the
// terminal layer's Refresh reads, which a driver sees only through its effects.
TEST(DriverTest, PutRunMarksTheCellsForRepaintExactlyAsPutCellDoes) {
  ConsoleTerminal console;
  rt::Terminal* t = console.terminal();
  console.put(4, 0, std::string(80, 'r'), 0x1E);
  // Traced counts: 5 cells at column 10 all land. At column -3, 6 cells cover columns -3 to 2, so
  // 3 land. At column 77, 6 cells reach only 77 to 79, so 3 land. A full last row lands all 80.
  // Row 25 and column 80 land none.
  for (const RunCase& c : {RunCase{4, 10, 5, 5}, RunCase{4, -3, 6, 3}, RunCase{4, 77, 6, 3},
                           RunCase{24, 0, 80, 80}, RunCase{25, 0, 4, 0}, RunCase{4, 80, 2, 0}}) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.col << " x" << c.count);
    // Reading starts at column 0 when col is negative. For col -3 it then puts 3 default cells in
    // front, so the run's first cells fall left of the screen and cells 3 to 5 are the current
    // content of columns 0 to 2.
    std::vector<rt::ScreenCell> run = cellsOfRun(t, c.row, std::max(c.col, 0), c.count);
    // A run that starts left of the screen brings its own first cells.
    run.insert(run.begin(), static_cast<size_t>(std::max(-c.col, 0)), rt::ScreenCell{});
    // The marks are cleared before each pass so that what is compared comes from that pass alone.
    rt::terminalOps(t).DiscardChanges(t);
    EXPECT_EQ(rt::terminalOps(t).PutRun(t, c.row, c.col, run.data(), c.count), c.stored);
    const std::vector<uint8_t> forcedByRun = t->cellForced;
    const std::vector<uint8_t> rowsByRun = t->rowChanged;
    rt::terminalOps(t).DiscardChanges(t);
    int storedByCells = 0;
    // The same cells are stored one at a time at c.col + i. Cells at negative columns are refused,
    // and each false adds 0 to the sum.
    for (int i = 0; i < c.count; ++i) {
      const rt::ScreenCell& cell = run[i];
      storedByCells += rt::terminalOps(t).PutCell(t, c.row, c.col + i, cell.colour, cell.attribute,
                                                  cell.character);
    }
    EXPECT_EQ(storedByCells, c.stored);
    EXPECT_EQ(t->cellForced, forcedByRun);
    EXPECT_EQ(t->rowChanged, rowsByRun);
    // Each stored cell is forced exactly once, so the number of 1 marks equals the stored count.
    EXPECT_EQ(std::count(forcedByRun.begin(), forcedByRun.end(), 1), c.stored);
  }
}

TEST(DriverTest, PutRunOfUnchangedCellsRepaintsThem) {
  RepaintProbe probe;
  auto same = [](rt::Terminal* t) {
    // Cells 5 to 7 of row 2 are stored unchanged and all 3 are counted. Their pixels are 5*8 = 40
    // to 8*8 = 64 across and 2*16 = 32 to 48 down.
    const std::vector<rt::ScreenCell> run = cellsOfRun(t, 2, 5, 3);
    EXPECT_EQ(rt::terminalOps(t).PutRun(t, 2, 5, run.data(), 3), 3);
  };
  EXPECT_EQ(probe.repainted(same), (std::vector<LONG>{40, 32, 64, 48}));
  auto outside = [](rt::Terminal* t) {
    // Four default cells on row 25, below the screen: none are stored and nothing is repainted.
    const std::vector<rt::ScreenCell> run(4);
    EXPECT_EQ(rt::terminalOps(t).PutRun(t, 25, 0, run.data(), 4), 0);
  };
  EXPECT_EQ(probe.repainted(outside), (std::vector<LONG>{0, 0, 0, 0}));
}

// What the driver asked the window system to repaint while the invalidation calls
// are watched: the regions of InvalidateRgn (copied) and the count of InvalidateRect.
struct Invalidations {
  using RectProc = BOOL(WINAPI*)(HWND, const RECT*, BOOL);
  using RegionProc = BOOL(WINAPI*)(HWND, HRGN, BOOL);
  // The hooks are plain function pointers, so their state is static. Only one instance may be
  // alive at a time: the destructor restores the imports and resets the counters.
  static inline RectProc originalRect = nullptr;
  static inline RegionProc originalRegion = nullptr;
  static inline int rects = 0;
  static inline std::vector<HRGN> regions;

  static BOOL WINAPI invalidateRect(HWND window, const RECT* rect, BOOL erase) {
    ++rects;
    return originalRect(window, rect, erase);
  }
  static BOOL WINAPI invalidateRegion(HWND window, HRGN region, BOOL erase) {
    // The region passed in belongs to the caller, so a copy is kept for the test to compare after
    // the call has returned.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(copy, region, nullptr, RGN_COPY);
    regions.push_back(copy);
    return originalRegion(window, region, erase);
  }
  Invalidations() {
    // patchImport returns the entry it replaced. That entry is what the hook forwards to, and it
    // is put back in the destructor.
    originalRect = reinterpret_cast<RectProc>(wvt_test::patchImport(
        "user32.dll", "InvalidateRect", reinterpret_cast<void*>(invalidateRect)));
    originalRegion = reinterpret_cast<RegionProc>(wvt_test::patchImport(
        "user32.dll", "InvalidateRgn", reinterpret_cast<void*>(invalidateRegion)));
  }
  ~Invalidations() {
    wvt_test::patchImport("user32.dll", "InvalidateRect", reinterpret_cast<void*>(originalRect));
    wvt_test::patchImport("user32.dll", "InvalidateRgn", reinterpret_cast<void*>(originalRegion));
    for (HRGN region : regions) DeleteObject(region);
    regions.clear();
    rects = 0;
  }
};

TEST(DriverTest, RefreshInvalidatesEveryChangedRunInOneRequest) {
  ConsoleTerminal console;
  console.createWindow();
  rt::Terminal* t = console.terminal();
  console.refresh();
  // Pending window messages are run before the puts, so the watched Refresh is driven by the three
  // runs.
  wvt_test::pump(console.record());
  console.put(2, 5, "abc", 0x1F);
  console.put(10, 0, std::string(80, 'w'), 0x2E);
  console.put(24, 78, "yz", 0x4F);
  Invalidations watched;
  ASSERT_NE(Invalidations::originalRect, nullptr);
  ASSERT_NE(Invalidations::originalRegion, nullptr);
  // Three changed runs produce no InvalidateRect call and exactly one InvalidateRgn call.
  rt::terminalOps(t).Refresh(t);
  EXPECT_EQ(Invalidations::rects, 0);
  ASSERT_EQ(Invalidations::regions.size(), 1u);
  // The union of the three runs' pixel rectangles, as one Redraw each would have
  // invalidated them.
  HRGN expected = CreateRectRgn(40, 32, 64, 48);
  for (const RECT& run : {RECT{0, 160, 640, 176}, RECT{624, 384, 640, 400}}) {
    HRGN part = CreateRectRgnIndirect(&run);
    CombineRgn(expected, expected, part, RGN_OR);
    DeleteObject(part);
  }
  EXPECT_TRUE(EqualRgn(Invalidations::regions[0], expected));
  DeleteObject(expected);
  // Outside a Refresh, Redraw still invalidates its run at once.
  wvt_Redraw(t, 3, 0, 1);
  EXPECT_EQ(Invalidations::rects, 1);
  EXPECT_EQ(Invalidations::regions.size(), 1u);
}

TEST(DriverTest, RedrawInvalidatesThePixelsOfTheRun) {
  ConsoleTerminal console;
  console.createWindow();
  HWND window = console.window();
  ValidateRect(window, nullptr);
  // Arguments are row 2, column 5, three cells. At 8 x 16 cells that makes the pixel rectangle
  // 40,32 to 64,48.
  wvt_Redraw(console.terminal(), 2, 5, 3);
  RECT update{};
  ASSERT_TRUE(GetUpdateRect(window, &update, FALSE));
  EXPECT_EQ(update.left, 40);
  EXPECT_EQ(update.top, 32);
  EXPECT_EQ(update.right, 64);
  EXPECT_EQ(update.bottom, 48);
}

// The system's count of mouse buttons, as a test sets it.
using GetSystemMetricsProc = int(WINAPI*)(int);
GetSystemMetricsProc originalGetSystemMetrics = nullptr;
int mouseButtons = 0;
int WINAPI settableGetSystemMetrics(int index) {
  // Only SM_CMOUSEBUTTONS is answered from mouseButtons. Every other index goes to the function
  // the import held before.
  return index == SM_CMOUSEBUTTONS ? mouseButtons : originalGetSystemMetrics(index);
}

TEST(DriverTest, VersionsAndMouseQueries) {
  ConsoleTerminal console;
  rt::Terminal* t = console.terminal();
  EXPECT_EQ(rt::terminalOps(t).Version(t, 0), "WVG");
  EXPECT_EQ(rt::terminalOps(t).Version(t, 1), "Bastrel Terminal: Windows GUI console (WVG)");
  EXPECT_TRUE(rt::terminalOps(t).mouse_IsPresent(t));
  // Button 3 and the negative button -1 both answer false.
  EXPECT_FALSE(rt::terminalOps(t).mouse_ButtonState(t, 3));
  EXPECT_FALSE(rt::terminalOps(t).mouse_ButtonState(t, -1));
  originalGetSystemMetrics = reinterpret_cast<GetSystemMetricsProc>(wvt_test::patchImport(
      "user32.dll", "GetSystemMetrics", reinterpret_cast<void*>(settableGetSystemMetrics)));
  ASSERT_NE(originalGetSystemMetrics, nullptr);
  // The hook's answer changes between calls, and each call returns the new value, so the count is
  // not cached.
  for (int buttons : {0, 2, 5}) {
    mouseButtons = buttons;
    EXPECT_EQ(rt::terminalOps(t).mouse_CountButton(t), buttons)
        << "the system's count, asked each time";
  }
  // The import is restored before the assertions that follow, so nothing later sees the hook.
  wvt_test::patchImport("user32.dll", "GetSystemMetrics",
                        reinterpret_cast<void*>(originalGetSystemMetrics));
  // The position is written straight into the record's fields, and mouse_GetPos reads them back as
  // row and column.
  console.record()->mouseRow = 7;
  console.record()->mouseCol = 9;
  int row = 0, col = 0;
  rt::terminalOps(t).mouse_GetPos(t, &row, &col);
  EXPECT_EQ(row, 7);
  EXPECT_EQ(col, 9);
}

TEST(DriverTest, ScreenCodePageMapsLettersOnlyBetweenMatchingPages) {
  ConsoleTerminal console;
  rt::Terminal* t = console.terminal();
  const uint8_t* table = console.record()->displayTable;
  // Host code page 1252 letters shown through the terminal's OEM letters.
  rt::terminalOps(t).SetScreenCodePage(t, "DE", "DEWIN", true);
  // After DE over DEWIN, the display table maps 0xC4 to 0x8E and 0xFC to 0x81, while ASCII letters
  // keep their own codes.
  EXPECT_EQ(table[0xC4], 0x8E);
  EXPECT_EQ(table[0xFC], 0x81);
  EXPECT_EQ(table['A'], 'A');
  // Different letter counts, and the same page twice: the identity.
  rt::terminalOps(t).SetScreenCodePage(t, "DE", "EN", true);
  EXPECT_EQ(table[0xC4], 0xC4);
  // DEWIN is set again first so that DE over DE is seen to replace an existing mapping with the
  // identity.
  rt::terminalOps(t).SetScreenCodePage(t, "DE", "DEWIN", true);
  rt::terminalOps(t).SetScreenCodePage(t, "DE", "DE", true);
  EXPECT_EQ(table[0xC4], 0xC4);
  EXPECT_EQ(table[0x8E], 0x8E);
}

TEST(DriverTest, InputCodePageMapsTerminalToHostAndRecordsThePage) {
  ConsoleTerminal console;
  rt::Terminal* t = console.terminal();
  const WvtWindow* record = console.record();
  rt::terminalOps(t).SetInputCodePage(t, "DE", "DEWIN");
  // The input table maps the other way: terminal byte 0x8E becomes host byte 0xC4. inputCodePage
  // holds the pointer that findCodePage gives for the terminal page.
  EXPECT_EQ(record->inputTable[0x8E], 0xC4);
  EXPECT_EQ(record->inputCodePage, rt::findCodePage("DE"));
  rt::terminalOps(t).SetInputCodePage(t, "EN", "EN");
  EXPECT_EQ(record->inputTable[0x8E], 0x8E);
  EXPECT_EQ(record->inputCodePage, rt::findCodePage("EN"));
  // An unknown terminal page leaves inputCodePage null.
  rt::terminalOps(t).SetInputCodePage(t, "NOSUCH", "EN");
  EXPECT_EQ(record->inputCodePage, nullptr);
}

// ---------------------------------------------------------------------------
// Window creation and sizing

TEST(WindowSizeTest, DefaultGridIs640By400AndCentred) {
  ConsoleTerminal console;
  console.createWindow();
  const WvtWindow* record = console.record();
  // Defaults give 8 x 16 cells, so the 80 x 25 grid has a 640 x 400 client area.
  EXPECT_EQ(record->cellWidth, 8);
  EXPECT_EQ(record->cellHeight, 16);
  const RECT client = clientRect(console.window());
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 400);
  const RECT outer = windowRect(console.window());
  const RECT area = workArea();
  // Centring uses integer halves: for example, a work area 1280 wide and an outer window 656 wide
  // give left = area.left + 312.
  EXPECT_EQ(outer.left, area.left + ((area.right - area.left) - (outer.right - outer.left)) / 2);
  EXPECT_EQ(outer.top, area.top + ((area.bottom - area.top) - (outer.bottom - outer.top)) / 2);
  // Every column width and the memory bitmap follow the cell size: 80 * 8 = 640 and 25 * 16 = 400.
  for (int i = 0; i < 80; ++i) ASSERT_EQ(record->columnWidths[i], 8);
  EXPECT_EQ(record->memoryWidth, 640);
  EXPECT_EQ(record->memoryHeight, 400);
}

TEST(WindowSizeTest, NegativeFontWidthForcesTheCellWidth) {
  ConsoleTerminal console;
  // A width of -10 sets cells 10 pixels wide and clears fixedPitch, so 80 columns take 800 pixels.
  console.record()->fontWidth = -10;
  console.createWindow();
  EXPECT_EQ(console.record()->cellWidth, 10);
  EXPECT_FALSE(console.record()->fixedPitch);
  EXPECT_EQ(clientRect(console.window()).right, 800);
}

TEST(WindowSizeTest, SetModeWithAWindowResizesItToTheGrid) {
  ConsoleTerminal console;
  console.createWindow();
  rt::Terminal* t = console.terminal();
  // With a window present, 30 x 100 resizes the client area to 100*8 = 800 by 30*16 = 480.
  EXPECT_TRUE(rt::terminalOps(t).SetMode(t, 30, 100));
  EXPECT_EQ(clientRect(console.window()).right, 800);
  EXPECT_EQ(clientRect(console.window()).bottom, 480);
  // 200 columns of 8 pixels do not fit a 1280-pixel work area.
  EXPECT_FALSE(rt::terminalOps(t).SetMode(t, 30, 200));
  // A refused mode keeps the earlier 100 columns.
  EXPECT_EQ(console.record()->cols, 100);
}

TEST(WindowSizeTest, GridLargerThanTheWorkAreaGetsASmallerFont) {
  ConsoleTerminal console;
  rt::Terminal* t = console.terminal();
  ASSERT_TRUE(rt::terminalOps(t).SetMode(t, 80, 200));  // no window yet: no fit test
  // The re-fit fills the window as it was created: make that the whole screen, so
  // that a font of 6 x 12 pixels (the smallest OEM size) fits.
  WvtCreateParams& params = *console.record()->createParams;
  // Configured parameters create the window at the given size, here the full screen, which is what
  // the re-fit then fills.
  params.configured = true;
  params.visible = true;
  params.width = GetSystemMetrics(SM_CXSCREEN);
  params.height = GetSystemMetrics(SM_CYSCREEN);
  console.createWindow();
  const WvtWindow* record = console.record();
  // The grid keeps its 80 x 200, and the cell height shrinks below 16 instead.
  EXPECT_EQ(record->rows, 80);
  EXPECT_EQ(record->cols, 200);
  EXPECT_LT(record->cellHeight, 16);
  const RECT outer = windowRect(console.window());
  const RECT area = workArea();
  // The window stays inside the work area, and the client area is exactly 200 cells wide.
  EXPECT_GE(outer.left, area.left);
  EXPECT_GE(outer.top, area.top);
  EXPECT_EQ(clientRect(console.window()).right, 200 * record->cellWidth);
}

TEST(WindowSizeTest, GridLargerThanTheWorkAreaGetsFewerCellsInRowColMode) {
  ConsoleTerminal console;
  rt::Terminal* t = console.terminal();
  ASSERT_TRUE(rt::terminalOps(t).SetMode(t, 70, 200));
  // With resizeMode 1, the grid loses columns while the cell stays 8 wide, and a WVTEV_RESIZED key
  // is queued.
  console.record()->resizeMode = 1;
  console.createWindow();
  const WvtWindow* record = console.record();
  EXPECT_LT(record->cols, 200);
  EXPECT_EQ(record->cellWidth, 8);
  const std::vector<int> keys = console.drainKeys();
  EXPECT_NE(std::find(keys.begin(), keys.end(), WVTEV_RESIZED), keys.end());
}

TEST(WindowSizeTest, RefitRejectsACandidateBelowThreePixels) {
  ConsoleTerminal console;
  console.createWindow();
  HWND window = console.window();
  const RECT before = windowRect(window);
  // A client area 160 pixels wide gives candidate cells of 2 pixels.
  SetWindowPos(window, nullptr, 0, 0, 160 + (before.right - before.left) - 640,
               before.bottom - before.top, SWP_NOMOVE | SWP_NOZORDER);
  wvt_RefitFont(console.record());
  EXPECT_EQ(console.record()->cellWidth, 8);
  EXPECT_EQ(clientRect(window).right, 640);
  EXPECT_EQ(clientRect(window).bottom, 400);
}

TEST(WindowSizeTest, RefitFitsTheFontToALargerWindow) {
  ConsoleTerminal console;
  console.createWindow();
  HWND window = console.window();
  const RECT before = windowRect(window);
  const int frameWidth = (before.right - before.left) - 640;
  const int frameHeight = (before.bottom - before.top) - 400;
  // 800 x 500 allows at most 10 pixels per column and 20 per row. The fitted cell must not exceed
  // those limits, must be taller than 16, and must equal the record's font size.
  SetWindowPos(window, nullptr, 0, 0, 800 + frameWidth, 500 + frameHeight,
               SWP_NOMOVE | SWP_NOZORDER);
  wvt_RefitFont(console.record());
  const WvtWindow* record = console.record();
  EXPECT_EQ(record->cellHeight, record->fontHeight);
  EXPECT_EQ(record->cellWidth, record->fontWidth);
  EXPECT_LE(80 * record->cellWidth, 800);
  EXPECT_LE(25 * record->cellHeight, 500);
  EXPECT_GT(record->cellHeight, 16);
  EXPECT_EQ(clientRect(window).right, 80 * record->cellWidth);
}

// How wide the glyphs of the console font are drawn at a height when no width is
// asked for: the ink of the full block (0xDB), which fills its cell, drawn on a bitmap.
int fullBlockWidth(int height) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 200);
  ReleaseDC(nullptr, screen);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  LOGFONTA request{};
  request.lfHeight = height;
  request.lfCharSet = OEM_CHARSET;
  request.lfPitchAndFamily = FF_MODERN | FIXED_PITCH;
  lstrcpyA(request.lfFaceName, "Courier New");
  HFONT font = CreateFontIndirectA(&request);
  HGDIOBJ oldFont = SelectObject(dc, font);
  const RECT all{0, 0, 200, 200};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkColor(dc, RGB(0, 0, 0));
  TextOutA(dc, 0, 0, "\xDB", 1);
  int width = 0;
  while (width < 200 && GetPixel(dc, width, height / 2) == RGB(255, 255, 255)) ++width;
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(font);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return width;
}

// Whether some pixel row of the cells [left, right] of a text row is white from the
// first pixel to the last.
bool unbrokenLine(const ConsoleTerminal& console, int row, int left, int right) {
  const WvtWindow* record = console.record();
  HDC dc = GetDC(console.window());
  bool unbroken = false;
  for (int y = row * record->cellHeight; y < (row + 1) * record->cellHeight && !unbroken; ++y) {
    unbroken = true;
    for (int x = left * record->cellWidth; x < (right + 1) * record->cellWidth && unbroken; ++x) {
      unbroken = GetPixel(dc, x, y) == RGB(255, 255, 255);
    }
  }
  ReleaseDC(console.window(), dc);
  return unbroken;
}

// The console font is a bitmap font, which is drawn at the width of its glyphs
// whatever width was asked for; the cells must be that wide, or letters are cut
// ("Zemra" as "Zerrra") and box lines break. The client asks for a height alone; at
// 32, 33 and 40 the window with its frame does not fit the screen, so the font is
// fitted to the window as created, which asks for a width too. A client area between
// two of the font's sizes does the same, and so does the request's default width; the
// font fitted to a window is the largest size whose glyphs fit the cells.
TEST(WindowSizeTest, CellsAreAsWideAsTheGlyphsDrawn) {
  struct Case {
    const char* what;
    int fontHeight, fontWidth;
    // A fontWidth of 0 means no width is asked for, only the height.
    SIZE refitTo;  // a client area the font is then fitted to; 0 x 0: none
  } cases[] = {
      {"the default request", 16, 8, {}},
      {"the desktop's default height", 28, 0, {}},
      {"32", 32, 0, {}},
      {"33", 33, 0, {}},
      {"40", 40, 0, {}},
      {"28 with the default width", 28, 8, {}},
      {"a client area between two sizes", 16, 8, {880, 500}},
      // The size that the height gives is too wide for it, a smaller one fits.
      {"a client area taller than the grid", 16, 8, {900, 750}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleTerminal console;
    WvtWindow* record = console.record();
    record->fontHeight = c.fontHeight;
    record->fontWidth = c.fontWidth;
    console.createWindow();
    HWND window = console.window();
    if (c.refitTo.cx) {
      const RECT outer = windowRect(window), client = clientRect(window);
      // The outer size is the wanted client size plus the difference between the current outer and
      // client sizes, so the client area comes out at exactly refitTo.
      SetWindowPos(window, nullptr, 0, 0, c.refitTo.cx + (outer.right - outer.left) - client.right,
                   c.refitTo.cy + (outer.bottom - outer.top) - client.bottom,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      wvt_RefitFont(record);
      EXPECT_GT(record->cellHeight, 16) << "the font grows with the window";
    }
    // The cell must be as wide as the glyph drawn at the cell's height, or glyphs overlap or leave
    // gaps.
    EXPECT_EQ(record->cellWidth, fullBlockWidth(record->cellHeight))
        << record->cellWidth << " x " << record->cellHeight;
    EXPECT_EQ(clientRect(window).right, 80 * record->cellWidth);
    // Forty box-line characters in colour 0x0F. The refresh, the pump and UpdateWindow paint them
    // synchronously before the pixels are read.
    console.put(1, 0, std::string(40, '\xC4'), 0x0F);  // a box line, white on black
    console.refresh();
    wvt_test::pump(record);
    UpdateWindow(window);
    EXPECT_TRUE(unbrokenLine(console, 1, 0, 39)) << "a gap in the box line";
  }
}

// The record's device contexts, for the font hooks below.
const WvtWindow* hookedRecord = nullptr;
bool selectedInRecord(HGDIOBJ object) {
  // Any of the three contexts may be null, so each is checked before its current font is read.
  for (HDC dc : {hookedRecord->memoryDc, hookedRecord->compatibleDc, hookedRecord->windowDc}) {
    if (dc && GetCurrentObject(dc, OBJ_FONT) == object) return true;
  }
  return false;
}
using DeleteObjectProc = BOOL(WINAPI*)(HGDIOBJ);
using CreateFontIndirectProc = HFONT(WINAPI*)(const LOGFONTA*);
DeleteObjectProc originalDeleteObject = nullptr;
CreateFontIndirectProc originalCreateFontIndirect = nullptr;
std::vector<HFONT> fontsMade;
int deletedWhileSelected = 0;
// A font still selected into a device context must not be deleted; Wine puts the
// deletion off until the font is deselected, but the system may refuse it and keep
// the font. The hook refuses, and counts.
BOOL WINAPI refusingDeleteObject(HGDIOBJ object) {
  // A font selected into one of the record's contexts is refused and counted. Every other object
  // is deleted through the original function.
  if (GetObjectType(object) == OBJ_FONT && selectedInRecord(object)) {
    ++deletedWhileSelected;
    return FALSE;
  }
  return originalDeleteObject(object);
}
HFONT WINAPI recordingCreateFontIndirect(const LOGFONTA* request) {
  HFONT font = originalCreateFontIndirect(request);
  // Every font created while the hook is in place is recorded, so the test can check later which
  // ones still exist.
  if (font) fontsMade.push_back(font);
  return font;
}

// Dragging the frame of a window in GUI mode: every size change inside the size-move
// loop re-fits the font, and the end of the loop selects the font in use into the
// memory bitmap's context. Over 200 re-fits the fonts alive stay those in use.
TEST(WindowSizeTest, RefitsInGuiModeKeepNoReplacedFont) {
  ConsoleTerminal console;
  console.createWindow();
  WvtWindow* record = console.record();
  // guiMode 1 makes each size change inside the size-move loop re-fit the font.
  record->guiMode = 1;
  HWND window = console.window();
  const RECT before = windowRect(window);
  const int frameWidth = (before.right - before.left) - 640;
  const int frameHeight = (before.bottom - before.top) - 400;

  hookedRecord = record;
  fontsMade.clear();
  deletedWhileSelected = 0;
  originalDeleteObject = reinterpret_cast<DeleteObjectProc>(wvt_test::patchImport(
      "gdi32.dll", "DeleteObject", reinterpret_cast<void*>(refusingDeleteObject)));
  originalCreateFontIndirect = reinterpret_cast<CreateFontIndirectProc>(wvt_test::patchImport(
      "gdi32.dll", "CreateFontIndirectA", reinterpret_cast<void*>(recordingCreateFontIndirect)));
  ASSERT_NE(originalDeleteObject, nullptr);
  ASSERT_NE(originalCreateFontIndirect, nullptr);
  int refits = 0;
  for (int i = 0; i < 200; ++i) {
    // The two sizes alternate, so every iteration changes the client area and is expected to
    // change the font.
    const SIZE client = i % 2 ? SIZE{800, 500} : SIZE{720, 450};
    HFONT previous = record->font;
    // The enter and exit messages are sent synchronously around SetWindowPos to stand for a frame
    // drag.
    SendMessageA(window, WM_ENTERSIZEMOVE, 0, 0);
    SetWindowPos(window, nullptr, 0, 0, client.cx + frameWidth, client.cy + frameHeight,
                 SWP_NOMOVE | SWP_NOZORDER);
    SendMessageA(window, WM_EXITSIZEMOVE, 0, 0);
    if (record->font != previous) ++refits;
  }
  // The imports are restored before the assertions and before cleanup deletes fonts through the
  // system.
  wvt_test::patchImport("gdi32.dll", "DeleteObject", reinterpret_cast<void*>(originalDeleteObject));
  wvt_test::patchImport("gdi32.dll", "CreateFontIndirectA",
                        reinterpret_cast<void*>(originalCreateFontIndirect));
  // Re-fits may queue keys, which are drained so the console ends empty.
  console.drainKeys();

  EXPECT_EQ(refits, 200);
  EXPECT_EQ(deletedWhileSelected, 0);
  // Duplicate handle values are removed so that each value is counted only once when checking
  // which fonts are still alive.
  std::sort(fontsMade.begin(), fontsMade.end());
  fontsMade.erase(std::unique(fontsMade.begin(), fontsMade.end()), fontsMade.end());
  const auto alive = std::count_if(fontsMade.begin(), fontsMade.end(),
                                   [](HFONT f) { return GetObjectType(f) == OBJ_FONT; });
  // After 200 re-fits, exactly one of the fonts made is still a font: the one in use.
  EXPECT_EQ(alive, 1) << "only the font in use";
  EXPECT_EQ(GetObjectType(record->font), static_cast<DWORD>(OBJ_FONT));
}

TEST(WindowSizeTest, FitsOnScreenComparesTheTextAreaWithTheWorkArea) {
  ConsoleTerminal console;
  // Arguments as passed: face, height 16, width 8, weight 400, 0, and charset 255.
  HFONT font = wvt_MakeFont("Courier New", 16, 8, 400, 0, 255);
  ASSERT_NE(font, nullptr);
  const int width = workArea().right - workArea().left;
  // With -10, cells are 10 pixels wide, so width/10 columns fit and one more does not. For
  // example, a 1280-pixel work area fits 128 columns but not 129.
  EXPECT_TRUE(wvt_FitsOnScreen(nullptr, 25, width / 10, font, -10));
  EXPECT_FALSE(wvt_FitsOnScreen(nullptr, 25, width / 10 + 1, font, -10));
  EXPECT_TRUE(wvt_FitsOnScreen(nullptr, 25, 80, font, -10));
  DeleteObject(font);
}

TEST(WindowSizeTest, MakeFontWithoutHeightGivesTheStockOemFont) {
  // A height of 0 or a negative height gives the stock OEM_FIXED_FONT instead of a new font.
  EXPECT_EQ(wvt_MakeFont("Courier New", 0, 8, 400, 0, 255), GetStockObject(OEM_FIXED_FONT));
  EXPECT_EQ(wvt_MakeFont("Courier New", -3, 8, 400, 0, 255), GetStockObject(OEM_FIXED_FONT));
}

struct GeometryCase {
  RECT pixels;
  RECT cells;
};

TEST(WindowGeometryTest, PixelsToCellsAndBack) {
  // The record is value-initialised with zero cell fields, yet every result below uses 8 x 16
  // cells.
  WvtWindow record{};
  // Traced rule: left = px/8 and top = py/16, while right = (px-1)/8 and bottom = (py-1)/16. So
  // 16,32 gives 1,1; 17,33 gives 2,2; 16,16 gives 1,0; and a left of 9 gives 1.
  const GeometryCase cases[] = {
      {{0, 0, 16, 32}, {0, 0, 1, 1}},
      {{0, 0, 17, 33}, {0, 0, 2, 2}},
      {{0, 0, 16, 16}, {0, 0, 1, 0}},
      {{9, 17, 8, 16}, {1, 1, 0, 0}},
  };
  for (const GeometryCase& c : cases) {
    const RECT cells =
        wvt_PixelsToCellRect(&record, c.pixels.left, c.pixels.top, c.pixels.right, c.pixels.bottom);
    EXPECT_EQ(cells.left, c.cells.left);
    EXPECT_EQ(cells.top, c.cells.top);
    EXPECT_EQ(cells.right, c.cells.right);
    EXPECT_EQ(cells.bottom, c.cells.bottom);
  }
  // Cell rectangles are inclusive, with arguments left column, top row, right column, bottom row.
  // Cell 0,0 ends at 8,16, and columns 5 to 7 of row 2 span 40 to 64 by 32 to 48.
  const RECT one = wvt_CellRectToPixels(&record, 0, 0, 0, 0);
  EXPECT_EQ(one.right, 8);
  EXPECT_EQ(one.bottom, 16);
  const RECT run = wvt_CellRectToPixels(&record, 5, 2, 7, 2);
  EXPECT_EQ(run.left, 40);
  EXPECT_EQ(run.top, 32);
  EXPECT_EQ(run.right, 64);
  EXPECT_EQ(run.bottom, 48);
  // 20/8 = 2 and 36/16 = 2. The other way, column 3 and row 4 give 3*8 = 24 and 4*16 = 64.
  const POINT cell = wvt_PointToCell(&record, 20, 36);
  EXPECT_EQ(cell.x, 2);
  EXPECT_EQ(cell.y, 2);
  const POINT origin = wvt_CellToPoint(&record, 3, 4);
  EXPECT_EQ(origin.x, 24);
  EXPECT_EQ(origin.y, 64);
  // Of the first value, only the low 16 bits reach mouseRow here, so 0x10005 gives 5. The column
  // is stored as given, -2 included.
  wvt_StoreMousePos(&record, 0x10005, -2);
  EXPECT_EQ(record.mouseRow, 5);
  EXPECT_EQ(record.mouseCol, -2);
}

TEST(WindowCreateTest, TitleMenuItemAndTooltip) {
  ConsoleTerminal console;
  console.createWindow();
  HWND window = console.window();
  std::string title;
  ASSERT_TRUE(wvt_ReadTitle(window, &title));
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof(path));
  std::string name = path;
  // The expected title is the executable's file name without its directory and without its
  // extension.
  name = name.substr(name.find_last_of("\\/") + 1);
  name.resize(name.find_last_of('.'));
  EXPECT_EQ(title, name);
  char item[64] = {};
  // Command 1000 in the system menu carries markMenuText.
  GetMenuStringA(GetSystemMenu(window, FALSE), 1000, item, sizeof(item), MF_BYCOMMAND);
  EXPECT_STREQ(item, "Mark and Copy");
  EXPECT_NE(console.record()->tooltip, nullptr);
  EXPECT_NE(console.record()->windowDc, nullptr);
  EXPECT_NE(console.record()->compatibleDc, nullptr);
}

using SendMessageProc = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
SendMessageProc originalSendMessage = nullptr;
std::vector<UINT> addedToolSizes;
LRESULT WINAPI recordingSendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == TTM_ADDTOOLA) {
    // Records the cbSize of each TTM_ADDTOOLA call before forwarding the message to the original
    // function.
    addedToolSizes.push_back(reinterpret_cast<const TTTOOLINFOA*>(lParam)->cbSize);
  }
  return originalSendMessage(window, message, wParam, lParam);
}

// The tool is added with the record's first-version form; the second-version form
// that the drawing library reads and writes it with later finds the same tool.
TEST(WindowCreateTest, TooltipToolIsAddedInItsFirstVersionForm) {
  addedToolSizes.clear();
  originalSendMessage = reinterpret_cast<SendMessageProc>(wvt_test::patchImport(
      "user32.dll", "SendMessageA", reinterpret_cast<void*>(recordingSendMessage)));
  ASSERT_NE(originalSendMessage, nullptr);
  ConsoleTerminal console;
  console.createWindow();
  wvt_test::patchImport("user32.dll", "SendMessageA", reinterpret_cast<void*>(originalSendMessage));
  // One tool is added, with the first-version size, which is 40 bytes in a 32-bit build.
  EXPECT_EQ(addedToolSizes, std::vector<UINT>{TTTOOLINFOA_V1_SIZE});
  if (sizeof(void*) == 4) {
    EXPECT_EQ(addedToolSizes, std::vector<UINT>{40});
  }
  HWND tooltip = console.record()->tooltip;
  ASSERT_NE(tooltip, nullptr);

  char text[16] = {};
  TTTOOLINFOA tool{};
  // A lookup with WVT_TOOLINFO_LOOKUP_SIZE, the second-version size, finds the same tool by window
  // and id.
  tool.cbSize = WVT_TOOLINFO_LOOKUP_SIZE;
  tool.hwnd = console.window();
  tool.uId = WVT_TOOLTIP_TOOL_ID;
  ASSERT_TRUE(SendMessageA(tooltip, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&tool)));
  EXPECT_EQ(WVT_TOOLINFO_LOOKUP_SIZE, TTTOOLINFOA_V2_SIZE);
  EXPECT_NE(tool.uFlags & TTF_SUBCLASS, 0u);
  // Text and rectangle written through that form must read back the same.
  tool.rect = RECT{8, 16, 24, 32};
  char tip[] = "cells";
  tool.lpszText = tip;
  SendMessageA(tooltip, TTM_SETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&tool));
  TTTOOLINFOA readBack{};
  readBack.cbSize = WVT_TOOLINFO_LOOKUP_SIZE;
  readBack.hwnd = console.window();
  readBack.uId = WVT_TOOLTIP_TOOL_ID;
  readBack.lpszText = text;
  ASSERT_TRUE(SendMessageA(tooltip, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&readBack)));
  EXPECT_STREQ(text, "cells");
  EXPECT_EQ(readBack.rect.right, 24);
}

TEST(WindowCreateTest, ReadTitleIsCutAt127AndEmptyIsFalse) {
  ConsoleTerminal console;
  console.createWindow();
  HWND window = console.window();
  std::string title = "unchanged";
  // An empty title makes ReadTitle answer false and leave its output unchanged. A 200-character
  // title reads back cut to 127 characters.
  ASSERT_TRUE(wvt_PutTitle(window, ""));
  EXPECT_FALSE(wvt_ReadTitle(window, &title));
  EXPECT_EQ(title, "unchanged");
  ASSERT_TRUE(wvt_PutTitle(window, std::string(200, 'T').c_str()));
  ASSERT_TRUE(wvt_ReadTitle(window, &title));
  EXPECT_EQ(title, std::string(127, 'T'));
}

TEST(WindowCreateTest, ConfiguredInvisibleWindowStaysHidden) {
  ConsoleTerminal console(ConsoleTerminal::Options{.hidden = true});
  console.createWindow();
  ASSERT_NE(console.window(), nullptr);
  EXPECT_FALSE(IsWindowVisible(console.window()));
}

TEST(WindowCreateTest, MenuCommandQueuesTheMenuKey) {
  ConsoleTerminal console;
  console.createWindow();
  console.drainKeys();
  // A WM_COMMAND with id 42 is stored as lastMenuCommand and queues menuKey, 1024, exactly once.
  SendMessageA(console.window(), WM_COMMAND, MAKEWPARAM(42, 0), 0);
  EXPECT_EQ(console.record()->lastMenuCommand, 42);
  EXPECT_EQ(console.drainKeys(), std::vector<int>{1024});
}

TEST(WindowCreateTest, ExitReleasesTheWindow) {
  HWND window = nullptr;
  {
    ConsoleTerminal console;
    console.createWindow();
    window = console.window();
    ASSERT_TRUE(IsWindow(window));
  }
  // Leaving the scope destroys the console, and the handle no longer names a window.
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Trace lines of the operations at level 5

std::string format(const char* pattern, ...) {
  // vsnprintf writes at most 256 bytes, so longer output is cut. The trace lines built here are
  // shorter than that.
  char line[256];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(line, sizeof(line), pattern, args);
  va_end(args);
  return line;
}

class TraceTest : public ::testing::Test {
 protected:
  // Captured lines are cleared and the trace level is raised to 5. TearDown sets it back to 0 so
  // other tests write no trace.
  void SetUp() override {
    wvt_test::testPlatform().debugLines.clear();
    rt::settings().traceLevel = 5;
  }
  void TearDown() override { rt::settings().traceLevel = 0; }
  const std::vector<std::string>& lines() { return wvt_test::testPlatform().debugLines; }
  // A line counts only if it matches a captured debug line exactly, character for character.
  bool traced(const std::string& line) {
    return std::find(lines().begin(), lines().end(), line) != lines().end();
  }
};

TEST_F(TraceTest, OperationsWriteTheirLineAtLevelFive) {
  ConsoleTerminal console;
  rt::Terminal* t = console.terminal();
  void* p = t;
  // The init line is expected with the terminal pointer followed by 0, 1 and 2 in pointer form.
  EXPECT_TRUE(traced(format("wvt_Init(%p,%p,%p,%p)", p, reinterpret_cast<void*>(0),
                            reinterpret_cast<void*>(1), reinterpret_cast<void*>(2))));
  rt::terminalOps(t).Version(t, 1);
  EXPECT_TRUE(traced(format("wvt_Version(%p,%d)", p, 1)));
  rt::terminalOps(t).SetMode(t, 30, 90);
  EXPECT_TRUE(traced(format("wvt_SetMode(%p,%d,%d)", p, 30, 90)));
  rt::terminalOps(t).ReadKey(t, 255);
  EXPECT_TRUE(traced(format("wvt_ReadKey(%p,%d)", p, 255)));
  rt::terminalOps(t).Tone(t, 0.0, 0.0);
  EXPECT_TRUE(traced(format("wvt_Tone(%p,%lf,%lf)", p, 0.0, 0.0)));
  rt::terminalOps(t).mouse_ButtonState(t, 2);
  EXPECT_TRUE(traced(format("wvt_mouse_ButtonState(%p,%i)", p, 2)));
  rt::terminalOps(t).mouse_CountButton(t);
  EXPECT_TRUE(traced(format("wvt_mouse_CountButton(%p)", p)));
  rt::terminalOps(t).mouse_IsPresent(t);
  EXPECT_TRUE(traced(format("wvt_mouse_IsPresent(%p)", p)));
  console.put(0, 0, "x", 0x07);
  console.refresh();
  // A put followed by a refresh traces both the Redraw of row 0, column 0, one cell, and the
  // Refresh itself.
  EXPECT_TRUE(traced(format("wvt_Redraw(%p,%d,%d,%d)", p, 0, 0, 1)));
  EXPECT_TRUE(traced(format("wvt_Refresh(%p)", p)));
}

TEST_F(TraceTest, NothingIsTracedBelowLevelFive) {
  rt::settings().traceLevel = 4;
  ConsoleTerminal console;
  rt::terminalOps(console.terminal()).Version(console.terminal(), 0);
  // rfind with position 0 tests whether a line starts with "wvt_". At level 4, no line may.
  for (const std::string& line : lines()) EXPECT_NE(line.rfind("wvt_", 0), 0u) << line;
}

}  // namespace

namespace {

TEST(WindowCreateTest, IconIsGivenToTheNewWindow) {
  ConsoleTerminal console;
  HICON icon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
  console.record()->icon = icon;
  console.createWindow();
  // The same icon is given as both the big and the small icon.
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(console.window(), WM_GETICON, ICON_BIG, 0)), icon);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(console.window(), WM_GETICON, ICON_SMALL, 0)),
            icon);
  console.record()->icon = nullptr;  // a shared icon: not the record's to destroy
}

TEST(WindowCreateTest, ParentTerminalPlacesTheWindowInCellUnits) {
  ConsoleTerminal parent;
  parent.createWindow();
  ConsoleTerminal child;
  WvtCreateParams& params = *child.record()->createParams;
  params.configured = true;
  params.visible = true;
  params.parentTerminal = rt::terminalHandle(parent.terminal());
  params.rowColUnits = true;
  // With rowColUnits, x and y are a row and a column in the parent, and width and height are a
  // count of rows and a count of columns.
  params.x = 2;        // parent row
  params.y = 3;        // parent column
  params.width = 10;   // rows
  params.height = 20;  // columns
  // centreWindow is off, so the position taken from the parent stands.
  child.record()->centreWindow = false;
  child.createWindow();
  ASSERT_NE(child.window(), nullptr);
  EXPECT_EQ(child.record()->rows, 10);
  EXPECT_EQ(child.record()->cols, 20);
  // 20 columns * 8 = 160 wide and 10 rows * 16 = 160 tall.
  EXPECT_EQ(clientRect(child.window()).right, 160);
  EXPECT_EQ(clientRect(child.window()).bottom, 160);
  // Row 2 and column 3 of the parent become pixels 3*8, 2*16 in the parent's client area. After
  // the window is created, params.x and params.y hold those pixels in screen coordinates, and the
  // parent is the window's owner.
  POINT origin{3 * 8, 2 * 16};
  ClientToScreen(parent.window(), &origin);
  EXPECT_EQ(params.x, origin.x);
  EXPECT_EQ(params.y, origin.y);
  EXPECT_EQ(GetWindow(child.window(), GW_OWNER), parent.window());
}

TEST(WindowCreateTest, MissingParentCreatesATopLevelWindow) {
  ConsoleTerminal child;
  WvtCreateParams& params = *child.record()->createParams;
  params.configured = true;
  params.visible = true;
  // A value that is not a terminal object leaves the window without an owner.
  params.parentTerminal = rt::Value::integer(5);  // not a terminal object
  child.createWindow();
  ASSERT_NE(child.window(), nullptr);
  EXPECT_EQ(GetWindow(child.window(), GW_OWNER), nullptr);
}

TEST(WindowProcIdleTest, EnterIdleRunsTheRuntimesIdleStep) {
  ConsoleTerminal console;
  console.createWindow();
  int runs = 0;
  // The idle task is held in task until the test ends. A WM_ENTERIDLE from a menu loop runs it
  // exactly once.
  rt::EntryHandle task = rt::addIdleTask([&runs] { ++runs; });
  SendMessageA(console.window(), WM_ENTERIDLE, MSGF_MENU, 0);
  EXPECT_EQ(runs, 1);
}

}  // namespace
