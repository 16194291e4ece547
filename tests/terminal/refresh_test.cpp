// Refresh: one Redraw per changed row, from its first to its last differing cell.
#include <functional>
#include <vector>

#include "runtime/terminal/driver.h"
#include "runtime/terminal/screen.h"
#include "tests/terminal/terminal_fixture.h"

namespace {

using rt::headless::RedrawRun;

struct RefreshCase {
  const char* name;
  std::function<void(rt::Terminal*)> change;
  std::vector<RedrawRun> expected;
};

// Writes with the same colour and attribute bytes the cleared screen has, so putting a blank
// changes nothing, as the SameContentIsNotRedrawn case relies on.
void putChar(rt::Terminal* t, int row, int col, char ch) {
  t->ops.PutCell(t, row, col, 0x07, 0, static_cast<unsigned char>(ch));
}

class RefreshRuns : public TerminalTest, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(RefreshRuns, RedrawsEachChangedRowOnce) {
  rt::Terminal* t = terminal();
  GetParam().change(t);
  t->ops.Refresh(t);
  EXPECT_EQ(rt::headless::runs(), GetParam().expected);
  // Nothing is pending afterwards: a second Refresh draws nothing.
  rt::headless::clearRuns();
  t->ops.Refresh(t);
  EXPECT_TRUE(rt::headless::runs().empty());
  // After Refresh the drawn buffer matches the cell buffer, which is why the second Refresh finds
  // nothing to draw.
  EXPECT_EQ(t->drawn, t->cells);
}

// A run is row, first column and cell count, e.g. changes at columns 2 and 40 give one run of 40 -
// 2 + 1 = 39.
const RefreshCase kRefreshCases[] = {
    {"OneCell", [](rt::Terminal* t) { putChar(t, 3, 7, 'x'); }, {{3, 7, 1}}},
    {"RunFromFirstToLastDifference",
     [](rt::Terminal* t) {
       putChar(t, 0, 2, 'a');
       putChar(t, 0, 40, 'b');
     },
     {{0, 2, 39}}},
    {"UnchangedCellsInsideTheRunAreIncluded",
     [](rt::Terminal* t) {
       putChar(t, 1, 0, 'a');
       putChar(t, 1, 1, ' ');  // same as before
       putChar(t, 1, 79, 'z');
     },
     {{1, 0, 80}}},
    {"RowsInOrder",
     [](rt::Terminal* t) {
       putChar(t, 20, 5, 'a');
       putChar(t, 4, 6, 'b');
     },
     {{4, 6, 1}, {20, 5, 1}}},
    {"SameContentIsNotRedrawn", [](rt::Terminal* t) { putChar(t, 5, 5, ' '); }, {}},
    {"ChangedBackIsNotRedrawn",
     [](rt::Terminal* t) {
       putChar(t, 5, 5, 'q');
       putChar(t, 5, 5, ' ');
     },
     {}},
    {"ColourChangeCounts",
     [](rt::Terminal* t) { t->ops.PutCell(t, 2, 9, 0x1F, 0, ' '); },
     {{2, 9, 1}}},
    {"AttributeByteCounts",
     [](rt::Terminal* t) { t->ops.PutCell(t, 2, 9, 0x07, 1, ' '); },
     {{2, 9, 1}}},
    {"MarkedCellIsRedrawnUnchanged",
     [](rt::Terminal* t) { t->ops.MarkCellChanged(t, 6, 11); },
     {{6, 11, 1}}},
    {"MarkedCellEndsTheRun",
     [](rt::Terminal* t) {
       putChar(t, 7, 3, 'a');
       // A marked cell counts as a difference, so the run goes from column 3 through 60: 58 cells.
       t->ops.MarkCellChanged(t, 7, 60);
     },
     {{7, 3, 58}}},
    {"WholeRow",
     [](rt::Terminal* t) {
       for (int col = 0; col < 80; ++col) putChar(t, 12, col, 'w');
     },
     {{12, 0, 80}}},
    {"MarkedAreaCornersInAnyOrder",
     [](rt::Terminal* t) { t->ops.MarkAreaChanged(t, 9, 12, 8, 10); },
     {{8, 10, 3}, {9, 10, 3}}},
    {"MarkedAreaOutsideIsIgnored",
     [](rt::Terminal* t) { t->ops.MarkAreaChanged(t, 23, 78, 30, 90); },
     {{23, 78, 2}, {24, 78, 2}}},
    {"DiscardedChangesAreNotDrawn",
     [](rt::Terminal* t) {
       putChar(t, 1, 1, 'a');
       t->ops.MarkCellChanged(t, 2, 2);
       t->ops.DiscardChanges(t);
     },
     {}},
    {"PutCellOutsideMarksNothing",
     [](rt::Terminal* t) {
       // A cell outside the buffer is refused and is not marked as changed.
       EXPECT_FALSE(t->ops.PutCell(t, 25, 0, 0x07, 0, 'a'));
       EXPECT_FALSE(t->ops.PutCell(t, 0, 80, 0x07, 0, 'a'));
       EXPECT_FALSE(t->ops.PutCell(t, -1, 0, 0x07, 0, 'a'));
     },
     {}},
};

INSTANTIATE_TEST_SUITE_P(Table, RefreshRuns, ::testing::ValuesIn(kRefreshCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalTest, ResizeKeepsContentAndRedrawsEveryRow) {
  rt::Terminal* t = terminal();
  putChar(t, 0, 0, 'k');
  t->ops.Refresh(t);
  rt::headless::clearRuns();
  // Resizing keeps the content that fits in the new size and marks every row for a full redraw.
  ASSERT_TRUE(t->ops.ResizeBuffer(t, 3, 4));
  EXPECT_EQ(t->rows, 3);
  EXPECT_EQ(t->cols, 4);
  t->ops.Refresh(t);
  EXPECT_EQ(rt::headless::runs(), (std::vector<RedrawRun>{{0, 0, 4}, {1, 0, 4}, {2, 0, 4}}));
  EXPECT_EQ(rt::headless::rowText(0), "k   ");
}

TEST_F(TerminalTest, ResizeRefusesEmptyAndKeepsSameSize) {
  rt::Terminal* t = terminal();
  EXPECT_FALSE(t->ops.ResizeBuffer(t, 0, 80));
  EXPECT_FALSE(t->ops.ResizeBuffer(t, 25, -1));
  // Zero, negative and oversized dimensions are refused. The same size is accepted and leaves
  // nothing to redraw.
  EXPECT_FALSE(t->ops.ResizeBuffer(t, 100000, 100000));
  EXPECT_TRUE(t->ops.ResizeBuffer(t, 25, 80));
  t->ops.Refresh(t);
  EXPECT_TRUE(rt::headless::runs().empty());
  EXPECT_EQ(t->rows, 25);
}

TEST_F(TerminalTest, ScreenServicesEndWithRefreshUnlessBracketed) {
  rt::dispBegin();
  rt::writeAt(1, 1, "ab");
  rt::dispBegin();
  rt::writeAt(2, 2, "cd");
  // Only the outermost end refreshes: the inner end leaves both writes pending.
  rt::dispEnd();
  EXPECT_TRUE(rt::headless::runs().empty());
  rt::dispEnd();
  EXPECT_EQ(rt::headless::runs(), (std::vector<RedrawRun>{{1, 1, 2}, {2, 2, 2}}));
  // The nesting count does not go below zero.
  rt::dispEnd();  // an extra end does nothing
  EXPECT_EQ(terminal()->dispCount, 0);
}

TEST_F(TerminalTest, CursorStateHidesTheCursorOutsideTheScreen) {
  rt::setCursorPos(3, 4);
  rt::setCursorShape(2);
  int row = 0, col = 0, shape = 0;
  terminal()->ops.GetCursorState(terminal(), &row, &col, &shape);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 4);
  EXPECT_EQ(shape, 2);
  rt::setCursorPos(25, 4);
  terminal()->ops.GetCursorState(terminal(), &row, &col, &shape);
  // A cursor placed below the last row is reported with shape 0, that is, hidden.
  EXPECT_EQ(shape, 0);
}

}  // namespace
