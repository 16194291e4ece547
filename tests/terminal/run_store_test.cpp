// The run-wide store (PutRun): the base operation, the store through PutCell that a
// driver overriding PutCell alone gets, and the screen services that store through
// it. A driver that sees every cell through its PutCell stands for the layer as it
// stored before runs existed: the headless driver (base PutRun) must leave the same
// cells and get the same Redraw runs.
#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/terminal/driver.h"
#include "runtime/terminal/screen.h"
#include "runtime/terminal/terminal.h"
#include "tests/terminal/terminal_fixture.h"

namespace {

using rt::headless::RedrawRun;

// The driver "CELLSONLY": PutCell overridden (it logs every cell stored), Redraw
// recorded; PutRun left to the terminal layer.
struct CellsOnly {
  static constexpr const char* kName = "CELLSONLY";
  static inline rt::TerminalOps super{};
  static inline int driverId = -1;
  static inline std::vector<std::pair<int, int>> stored;
  static inline std::vector<RedrawRun> runs;

  static bool putCell(rt::Terminal* t, int row, int col, uint8_t colour, uint8_t attribute,
                      uint16_t character) {
    if (!super.PutCell(t, row, col, colour, attribute, character)) return false;
    stored.emplace_back(row, col);
    return true;
  }
  static void redraw(rt::Terminal*, int row, int col, int count) {
    runs.push_back(RedrawRun{row, col, count});
  }
  static bool funcInit(rt::TerminalOps& table) {
    table.PutCell = putCell;
    table.Redraw = redraw;
    return true;
  }
  // Registers the driver unless the registry has it (a test fixture's return to the
  // start state forgets it).
  static void registerDriver() {
    const std::vector<std::string> names = rt::registeredDrivers();
    if (std::find(names.begin(), names.end(), kName) == names.end()) {
      rt::registerDriver(rt::DriverRecord{kName, funcInit, &super, &driverId});
    }
  }
};

// What a driver was left with: every cell of the screen, the Redraw runs, the cells
// that went through PutCell (CELLSONLY only) and what the action returned.
struct Outcome {
  std::vector<rt::ScreenCell> cells;
  std::vector<RedrawRun> runs;
  std::vector<std::pair<int, int>> stored;
  int result = 0;
};

// A screen with text of several colours on it, so that stores both change cells
// and store what a cell already holds.
void prepareScreen() {
  for (int row = 0; row < 25; ++row) {
    rt::writeAt(row, 0, std::string(80, static_cast<char>('a' + row % 26)), 0x10 + row % 7);
  }
  rt::writeAt(3, 4, "HELLO", 0x4E);
}

// Runs the action on a freshly started terminal of the named driver.
Outcome runOn(const char* driver, const std::function<int(rt::Terminal*)>& action) {
  CellsOnly::registerDriver();
  rt::stopTerminal();
  rt::startTerminal(driver);
  rt::Terminal* t = rt::currentTerminal();
  prepareScreen();
  rt::headless::clearRuns();
  CellsOnly::runs.clear();
  CellsOnly::stored.clear();
  Outcome outcome;
  outcome.result = action(t);
  t->ops.Refresh(t);
  outcome.cells = t->cells;
  outcome.runs = std::string(driver) == CellsOnly::kName ? CellsOnly::runs : rt::headless::runs();
  outcome.stored = CellsOnly::stored;
  rt::stopTerminal();
  return outcome;
}

// A cell buffer of `count` two-byte cells with characters from `first` on.
std::string cellBuffer(size_t count, char first, char colour) {
  std::string buffer;
  for (size_t i = 0; i < count; ++i) {
    buffer += static_cast<char>(first + i % 26);
    buffer += static_cast<char>(colour + i % 3);
  }
  return buffer;
}

rt::ScreenCell cellAt(const Outcome& outcome, int row, int col) {
  return outcome.cells[static_cast<size_t>(row) * 80 + static_cast<size_t>(col)];
}

// ---------------------------------------------------------------------------
// The operation itself, on both drivers

struct PutRunCase {
  const char* name;
  int row, col, count;
  int stored;     // what PutRun returns
  int firstCol;   // where the stored cells begin
  int firstCell;  // index in the run of the first stored cell
};

class PutRunOperation : public ::testing::TestWithParam<PutRunCase> {};

TEST_P(PutRunOperation, StoresTheCellsInsideTheBufferAndMarksTheirRow) {
  const PutRunCase& c = GetParam();
  std::vector<rt::ScreenCell> run;
  for (int i = 0; i < c.count; ++i) {
    run.push_back(rt::ScreenCell{static_cast<uint16_t>('A' + i), 0x1F, static_cast<uint8_t>(i)});
  }
  auto action = [&](rt::Terminal* t) {
    return t->ops.PutRun(t, c.row, c.col, run.data(), c.count);
  };
  const Outcome base = runOn(rt::headless::kDriverName, action);
  const Outcome byCells = runOn(CellsOnly::kName, action);
  EXPECT_EQ(base.result, c.stored);
  EXPECT_EQ(byCells.result, c.stored);
  EXPECT_EQ(byCells.stored.size(), static_cast<size_t>(c.stored));
  EXPECT_EQ(base.cells, byCells.cells);
  EXPECT_EQ(base.runs, byCells.runs);
  for (int i = 0; i < c.stored; ++i) {
    EXPECT_EQ(cellAt(base, c.row, c.firstCol + i), run[c.firstCell + i]) << i;
  }
  if (c.stored > 0) {
    EXPECT_EQ(base.runs, (std::vector<RedrawRun>{{c.row, c.firstCol, c.stored}}));
  } else {
    EXPECT_TRUE(base.runs.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PutRunOperation,
                         ::testing::Values(PutRunCase{"InsideTheRow", 3, 5, 4, 4, 5, 0},
                                           PutRunCase{"WholeRow", 24, 0, 80, 80, 0, 0},
                                           PutRunCase{"StartsLeftOfTheScreen", 3, -2, 4, 2, 0, 2},
                                           PutRunCase{"EndsPastTheRightEdge", 3, 78, 4, 2, 78, 0},
                                           PutRunCase{"WiderThanTheRow", 7, -3, 90, 80, 0, 3},
                                           PutRunCase{"RowBelowTheScreen", 25, 0, 4, 0, 0, 0},
                                           PutRunCase{"RowAboveTheScreen", -1, 0, 4, 0, 0, 0},
                                           PutRunCase{"RightOfTheScreen", 3, 80, 2, 0, 0, 0},
                                           PutRunCase{"FarRight", 3, INT_MAX - 1, 4, 0, 0, 0},
                                           PutRunCase{"FarLeft", 3, INT_MIN, 4, 0, 0, 0},
                                           PutRunCase{"NoCells", 3, 0, 0, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PutRunTable, OnlyADriverThatOverridesPutCellAloneStoresRunsCellByCell) {
  const auto kept = runOn(rt::headless::kDriverName, [](rt::Terminal* t) {
    return t->ops.PutRun == rt::baseOperations().PutRun ? 1 : 0;
  });
  EXPECT_EQ(kept.result, 1);
  const auto replaced = runOn(CellsOnly::kName, [](rt::Terminal* t) {
    return t->ops.PutRun != rt::baseOperations().PutRun ? 1 : 0;
  });
  EXPECT_EQ(replaced.result, 1);
}

// ---------------------------------------------------------------------------
// The screen services store through it

struct ServiceCase {
  const char* name;
  std::function<void(rt::Terminal*)> action;
  size_t cellsStored;  // how many cells the PutCell-only driver must see
};

class ServicesThroughRuns : public ::testing::TestWithParam<ServiceCase> {};

TEST_P(ServicesThroughRuns, LeaveTheSameScreenAndRunsAsCellByCellStores) {
  const ServiceCase& c = GetParam();
  auto action = [&](rt::Terminal* t) {
    c.action(t);
    return 0;
  };
  const Outcome base = runOn(rt::headless::kDriverName, action);
  const Outcome byCells = runOn(CellsOnly::kName, action);
  EXPECT_EQ(base.cells, byCells.cells);
  EXPECT_EQ(base.runs, byCells.runs);
  EXPECT_EQ(byCells.stored.size(), c.cellsStored);
  for (const auto& [row, col] : byCells.stored) {
    EXPECT_TRUE(row >= 0 && row < 25 && col >= 0 && col < 80) << row << "," << col;
  }
}

const ServiceCase kServiceCases[] = {
    {"Restore", [](rt::Terminal*) { rt::restoreRect(2, 3, 4, 6, cellBuffer(12, 'A', 0x17)); }, 12},
    {"RestoreOfTheSameCells",
     [](rt::Terminal*) { rt::restoreRect(3, 0, 4, 79, rt::saveRect(3, 0, 4, 79)); }, 160},
    {"RestoreOfAShortBuffer",
     [](rt::Terminal*) { rt::restoreRect(2, 3, 3, 7, cellBuffer(7, 'k', 0x20)); }, 7},
    {"RestoreClamped",
     [](rt::Terminal*) { rt::restoreRect(23, 77, 40, 200, cellBuffer(6, 'p', 0x30)); }, 6},
    {"RestoreOfFourByteCells",
     [](rt::Terminal* t) {
       t->compatBuffer = false;
       rt::restoreRect(5, 5, 6, 7, std::string(24, 'Z'));
     },
     6},
    {"RestoreOfTheWholeState",
     [](rt::Terminal*) {
       rt::InfoRequest save;
       rt::terminalInfo(42, save);
       rt::clearScreen();
       rt::InfoRequest restore;
       restore.hasNew = true;
       restore.newValue = save.result;
       rt::terminalInfo(43, restore);
     },
     4000},
    {"PlanesOfTheWholeScreen",
     [](rt::Terminal*) {
       rt::restorePlanes(0, 0, 24, 79, std::string(2000, 'P'), std::string(2000, '\x2E'));
     },
     2000},
    {"PlanesWithColoursUsedAgain",
     [](rt::Terminal*) { rt::restorePlanes(4, 0, 5, 9, "abcdefghijklmnopqrst", "\x1E\x2F"); }, 20},
    {"WriteAtClippedLeft", [](rt::Terminal*) { rt::writeAt(1, -2, "abcdef", 0x4F); }, 4},
    {"WriteAtClippedRight", [](rt::Terminal*) { rt::writeAt(0, 77, "abcdef"); }, 3},
    {"ClearScreen", [](rt::Terminal*) { rt::clearScreen(); }, 2000},
    {"ScrollUp", [](rt::Terminal*) { rt::scroll(2, 2, 6, 10, 1, 0); }, 45},
    {"ScrollSideways", [](rt::Terminal*) { rt::scroll(0, 0, 24, 79, 0, -3); }, 2000},
    {"BoxWithFill", [](rt::Terminal*) { rt::drawBox(1, 1, 4, 6, "12345678."); }, 24},
    {"BoxWithoutFill", [](rt::Terminal*) { rt::drawBox(4, 6, 1, 1, "12345678"); }, 16},
    {"BoxOfOneRow", [](rt::Terminal*) { rt::drawBox(5, 5, 5, 9, "abcdefgh"); }, 5},
    {"BoxOfOneColumn", [](rt::Terminal*) { rt::drawBox(3, 7, 6, 7, "abcdefgh"); }, 4},
    {"BoxFarLargerThanTheScreen",
     [](rt::Terminal*) { rt::drawBox(-5, -2000000000, 2, 2000000000, "12345678."); }, 240},
    {"ConsoleOutputWrapsAndScrolls",
     [](rt::Terminal*) {
       rt::setCursorPos(24, 78);
       rt::writeConsole("xyz");
     },
     2 + 1920 + 80 + 1},
    {"ConsoleOutputMovesBack",
     [](rt::Terminal*) {
       rt::setCursorPos(3, 0);
       rt::writeConsole("ab\bc\r\nd");
     },
     4},
};

INSTANTIATE_TEST_SUITE_P(Table, ServicesThroughRuns, ::testing::ValuesIn(kServiceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ServicesThroughRunsResult, BoxesAndConsoleOutputShowWhatTheyWrote) {
  const Outcome box = runOn(rt::headless::kDriverName, [](rt::Terminal*) {
    rt::drawBox(-5, -2000000000, 2, 2000000000, "12345678.");
    rt::drawBox(5, 5, 5, 9, "abcdefgh");
    rt::drawBox(10, 7, 13, 7, "abcdefgh");
    return 0;
  });
  auto rowText = [](const Outcome& o, int row, int col, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>(cellAt(o, row, col + i).character);
    return text;
  };
  EXPECT_EQ(rowText(box, 0, 0, 80), std::string(80, '.'));
  EXPECT_EQ(rowText(box, 2, 0, 80), std::string(80, '6'));
  EXPECT_EQ(rowText(box, 5, 4, 7), "fabbbcf");
  EXPECT_EQ(rowText(box, 10, 7, 1) + rowText(box, 11, 7, 1) + rowText(box, 12, 7, 1) +
                rowText(box, 13, 7, 1),
            "ahhg");
  const Outcome console = runOn(rt::headless::kDriverName, [](rt::Terminal*) {
    rt::setCursorPos(3, 0);
    rt::writeConsole("ab\bc\r\nd");
    return 0;
  });
  EXPECT_EQ(rowText(console, 3, 0, 3), "acd");
  EXPECT_EQ(rowText(console, 4, 0, 2), "de");
}

}  // namespace
