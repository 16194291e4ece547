// The terminal layer's own implementation of every operation of the table (the
// base operations). A driver overrides some of them and reaches these through the
// copy that the layer gives it.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

#include "runtime/core/platform.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/terminal_internal.h"

namespace rt {
namespace {

// The largest buffer the layer allocates: a size beyond it is refused like a zero
// size, so a mode request with absurd numbers cannot exhaust memory.
constexpr int kMaxSide = 4096;
// 1L << 20 is 1048576 cells. So 4096 by 4096 passes the side test but fails this one, and 1024 by
// 1024 is the largest square allowed.
constexpr long kMaxCells = 1L << 20;

// The size that baseInit uses when the terminal has none yet.
constexpr int kDefaultRows = 25;
constexpr int kDefaultCols = 80;

// Row-major index computed in size_t so that rows times cols cannot overflow int. It does no
// bounds check: callers test inside or clamp first.
size_t cellIndex(const Terminal* t, int row, int col) {
  return static_cast<size_t>(row) * static_cast<size_t>(t->cols) + static_cast<size_t>(col);
}

// The extra check against cells.size() keeps a terminal whose rows and cols disagree with its
// buffer from being indexed past the end.
bool inside(const Terminal* t, int row, int col) {
  return row >= 0 && col >= 0 && row < t->rows && col < t->cols &&
         cellIndex(t, row, col) < t->cells.size();
}

// Goes through t->ops, so a driver's ResizeBuffer, mouse_GetPos and DiscardChanges take part.
// DiscardChanges runs last and marks the new buffer as already drawn, so the first Refresh draws
// nothing.
void baseInit(Terminal* t, intptr_t stdIn, intptr_t stdOut, intptr_t stdErr) {
  t->stdIn = stdIn;
  t->stdOut = stdOut;
  t->stdErr = stdErr;
  int rows = t->rows > 0 ? t->rows : kDefaultRows;
  int cols = t->cols > 0 ? t->cols : kDefaultCols;
  t->ops.ResizeBuffer(t, rows, cols);
  t->ops.mouse_GetPos(t, &t->mouseRow, &t->mouseCol);
  t->ops.DiscardChanges(t);
}

// Clears the notifier and dispCount. The cell buffers are left as they are.
void baseExit(Terminal* t) {
  t->notifier = Value();
  t->dispCount = 0;
}

// Goes through ops.ResizeBuffer so that a driver's override also applies to mode changes.
bool baseSetMode(Terminal* t, int rows, int cols) { return t->ops.ResizeBuffer(t, rows, cols); }

// Does nothing, so with the base table Refresh only brings drawn up to date.
void baseRedraw(Terminal*, int, int, int) {}

// Cells compare as one 32-bit word: the refresh compares whole rows of them.
static_assert(sizeof(ScreenCell) == sizeof(uint32_t));
bool sameCell(const ScreenCell& a, const ScreenCell& b) {
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// Only rows flagged in rowChanged are examined. The flag is cleared before Redraw, so a change
// that Redraw's call-outs make to the same row waits for the next Refresh. Each row's run is
// copied to drawn, its forced flags are cleared, and it goes to Redraw as row, first column and
// length. Example: if only cells 5 and 9 differ, Redraw gets (row, 5, 5), and cells 6 to 8 are
// sent again unchanged.
void baseRefresh(Terminal* t) {
  // The size is read again on every row: a driver's Redraw may dispatch messages
  // whose call-outs change the screen, and then the next row is judged afresh.
  for (int row = 0; row < t->rows; ++row) {
    // Rows beyond rowChanged's size are skipped rather than indexed.
    if (static_cast<size_t>(row) >= t->rowChanged.size() || !t->rowChanged[row]) continue;
    t->rowChanged[row] = 0;
    const int cols = t->cols;
    if (cols <= 0) continue;
    const size_t start = cellIndex(t, row, 0);
    const ScreenCell* cells = t->cells.data() + start;
    ScreenCell* drawn = t->drawn.data() + start;
    uint8_t* forced = t->cellForced.data() + start;
    auto differs = [&](int col) { return forced[col] || !sameCell(cells[col], drawn[col]); };
    // The run reaches from the first to the last differing cell: search it from both
    // ends, so a row that changed throughout costs two comparisons.
    int first = 0;
    while (first < cols && !differs(first)) ++first;
    // The row was flagged but nothing differs, for instance after a PutCell that stored the same
    // cell again.
    if (first == cols) continue;
    int last = cols - 1;
    while (!differs(last)) --last;
    std::copy(cells + first, cells + last + 1, drawn + first);
    std::fill(forced + first, forced + last + 1, uint8_t{0});
    t->ops.Redraw(t, row, first, last - first + 1);
  }
}

std::string baseVersion(Terminal*, int kind) {
  return kind == 0 ? "BASE" : "Bastrel Terminal: base operations";
}

void baseTone(Terminal*, double frequency, double durationTicks) {
  platform().tone(frequency, durationTicks);
}

// A null terminal name falls back to the host name, and two nulls give an empty name. The
// box-drawing flag is not used, and the call always reports success.
bool baseSetScreenCodePage(Terminal* t, const char* termName, const char* hostName, bool) {
  t->screenCodePage = termName ? termName : (hostName ? hostName : "");
  return true;
}

bool baseSetInputCodePage(Terminal* t, const char* termName, const char* hostName) {
  t->inputCodePage = termName ? termName : (hostName ? hostName : "");
  return true;
}

// A cell outside the screen is refused. A stored cell only flags its row; Refresh then finds the
// cell by comparing it with drawn.
bool basePutCell(Terminal* t, int row, int col, uint8_t colour, uint8_t attribute,
                 uint16_t character) {
  if (!inside(t, row, col)) return false;
  t->cells[cellIndex(t, row, col)] = ScreenCell{character, colour, attribute};
  t->rowChanged[row] = 1;
  return true;
}

// Clips the run to the row and returns how many cells were stored. Example: with cols 80, col -3
// and count 10, first is 0 and end is 7, so 7 cells are stored starting from cells[3].
int basePutRun(Terminal* t, int row, int col, const ScreenCell* cells, int count) {
  if (row < 0 || row >= t->rows || count <= 0) return 0;
  // 64-bit column arithmetic: a run may start far left of the screen or reach far
  // past its right edge.
  const int64_t first = std::max<int64_t>(col, 0);
  const int64_t end = std::min<int64_t>(static_cast<int64_t>(col) + count, t->cols);
  if (first >= end) return 0;
  const size_t at = cellIndex(t, row, static_cast<int>(first));
  const size_t stored = static_cast<size_t>(end - first);
  // Refuses the run when the buffer is shorter than rows times cols would make it.
  if (at + stored > t->cells.size()) return 0;
  const ScreenCell* from = cells + (first - col);
  std::copy(from, from + stored, t->cells.data() + at);
  t->rowChanged[row] = 1;
  return static_cast<int>(stored);
}

// The base table reads no keys and reports no mouse or graphics, so input comes only from a driver
// that overrides these.
int baseReadKey(Terminal*, int) { return 0; }
bool baseMouseIsPresent(Terminal*) { return false; }
void baseMouseGetPos(Terminal* t, int* row, int* col) {
  if (row) *row = t->mouseRow;
  if (col) *col = t->mouseCol;
}
bool baseMouseButtonState(Terminal*, int) { return false; }
int baseMouseCountButton(Terminal*) { return 0; }
int baseGfxPrimitive(Terminal*, int, int, int, int, int, int) { return 0; }

// Refuses zero, negative and oversized sizes and leaves the terminal untouched. The same size with
// a matching buffer is kept without flagging anything. Otherwise the new buffer starts as blanks
// in colours[0] (0x07 without colours) and takes over the overlapping top-left part. Every cell is
// forced, so the next Refresh redraws the whole screen.
bool baseResizeBuffer(Terminal* t, int rows, int cols) {
  if (rows <= 0 || cols <= 0 || rows > kMaxSide || cols > kMaxSide ||
      static_cast<long>(rows) * cols > kMaxCells)
    return false;
  if (rows == t->rows && cols == t->cols &&
      t->cells.size() == static_cast<size_t>(rows) * static_cast<size_t>(cols))
    return true;
  const ScreenCell blank{' ', static_cast<uint8_t>(t->colours.empty() ? 0x07 : t->colours[0]), 0};
  std::vector<ScreenCell> cells(static_cast<size_t>(rows) * cols, blank);
  for (int r = 0; r < std::min(rows, t->rows); ++r)
    for (int c = 0; c < std::min(cols, t->cols); ++c)
      if (cellIndex(t, r, c) < t->cells.size())
        cells[static_cast<size_t>(r) * cols + c] = t->cells[cellIndex(t, r, c)];
  t->cells = std::move(cells);
  t->drawn.assign(t->cells.size(), blank);
  t->cellForced.assign(t->cells.size(), 1);
  t->rowChanged.assign(static_cast<size_t>(rows), 1);
  t->rows = rows;
  t->cols = cols;
  return true;
}

// Treats the buffer as already shown: drawn equals cells and no flags remain, so Refresh draws
// nothing until the next change.
void baseDiscardChanges(Terminal* t) {
  t->drawn = t->cells;
  std::fill(t->cellForced.begin(), t->cellForced.end(), 0);
  std::fill(t->rowChanged.begin(), t->rowChanged.end(), 0);
}

// The corners may come in any order and are clipped to the screen. Example: top 3 and bottom 1
// become 1 to 3. Forced cells are sent by Refresh even when they equal drawn.
void baseMarkAreaChanged(Terminal* t, int top, int left, int bottom, int right) {
  if (top > bottom) std::swap(top, bottom);
  if (left > right) std::swap(left, right);
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, t->rows - 1);
  right = std::min(right, t->cols - 1);
  if (left > right) return;
  for (int r = top; r <= bottom; ++r) {
    uint8_t* forced = t->cellForced.data() + cellIndex(t, r, left);
    std::fill(forced, forced + (right - left + 1), uint8_t{1});
    t->rowChanged[r] = 1;
  }
}

void baseMarkCellChanged(Terminal* t, int row, int col) {
  if (!inside(t, row, col)) return;
  t->cellForced[cellIndex(t, row, col)] = 1;
  t->rowChanged[row] = 1;
}

// Reports shape 0 while the cursor is off the screen.
void baseGetCursorState(Terminal* t, int* row, int* col, int* shape) {
  if (row) *row = t->cursorRow;
  if (col) *col = t->cursorCol;
  if (shape) *shape = inside(t, t->cursorRow, t->cursorCol) ? t->cursorShape : 0;
}

// cell may be null, to test only whether the position exists.
bool baseGetScreenCell(Terminal* t, int row, int col, ScreenCell* cell) {
  if (!inside(t, row, col)) return false;
  if (cell) *cell = t->cells[cellIndex(t, row, col)];
  return true;
}

// Terminal-layer properties: 9 the save-buffer form, 40 and 41 the (absent) window
// and multi-window support, 42 to 44 save, restore and renew the whole screen state,
// 51 the notifier code block.
bool baseInfo(Terminal* t, int code, InfoRequest& request) {
  switch (code) {
    case 9:
      // Always reports the current value. A new value is taken only when it is logical.
      request.setResult(Value::logical(t->compatBuffer));
      if (request.hasNew && request.newValue.isLogical())
        t->compatBuffer = request.newValue.asLogical();
      return true;
    case 40:
    case 41:
      request.setResult(Value::logical(false));
      return true;
    case 42:
      request.setResult(detail::windowState(t));
      return true;
    case 43:
      request.setResult(detail::windowState(t));
      if (request.hasNew) detail::restoreWindowState(t, request.newValue);
      return true;
    // Returns the state from before the reset, then resets the colours, puts a shape-1 cursor at
    // home and blanks the screen in the first colour.
    case 44: {
      request.setResult(detail::windowState(t));
      detail::setColoursOf(t, "");
      t->cursorShape = 1;
      detail::fillRect(t, 0, 0, t->rows - 1, t->cols - 1, ' ', t->colours[0]);
      t->cursorRow = 0;
      t->cursorCol = 0;
      detail::endOutput(t);
      return true;
    }
    // Reports only a block. A new value that is not a block clears the notifier.
    case 51:
      if (t->notifier.isBlock()) request.setResult(t->notifier);
      if (request.hasNew) {
        t->notifier = request.newValue.isBlock() ? request.newValue : Value();
      }
      return true;
    // false tells the caller that this code is not answered here.
    default:
      return false;
  }
}

// Value-initialised first, so any member not assigned below stays empty.
TerminalOps makeBase() {
  TerminalOps ops{};
  ops.Init = baseInit;
  ops.Exit = baseExit;
  ops.SetMode = baseSetMode;
  ops.Redraw = baseRedraw;
  ops.Refresh = baseRefresh;
  ops.Version = baseVersion;
  ops.Tone = baseTone;
  ops.Info = baseInfo;
  ops.SetScreenCodePage = baseSetScreenCodePage;
  ops.SetInputCodePage = baseSetInputCodePage;
  ops.PutCell = basePutCell;
  ops.PutRun = basePutRun;
  ops.ReadKey = baseReadKey;
  ops.mouse_IsPresent = baseMouseIsPresent;
  ops.mouse_GetPos = baseMouseGetPos;
  ops.mouse_ButtonState = baseMouseButtonState;
  ops.mouse_CountButton = baseMouseCountButton;
  ops.gfx_Primitive = baseGfxPrimitive;
  ops.ResizeBuffer = baseResizeBuffer;
  ops.DiscardChanges = baseDiscardChanges;
  ops.MarkAreaChanged = baseMarkAreaChanged;
  ops.MarkCellChanged = baseMarkCellChanged;
  ops.GetCursorState = baseGetCursorState;
  ops.GetScreenCell = baseGetScreenCell;
  return ops;
}

}  // namespace

// Built on the first call. Every call returns the same table, whose function pointers
// completeDriverTable compares against.
const TerminalOps& baseOperations() {
  static const TerminalOps ops = makeBase();
  return ops;
}

namespace detail {

// PutRun for a driver that overrides only PutCell. It stores cell by cell through that PutCell,
// stops where the column would pass the int range, and counts only the cells PutCell accepts.
int putRunByCells(Terminal* t, int row, int col, const ScreenCell* cells, int count) {
  int stored = 0;
  for (int i = 0; i < count; ++i) {
    const int64_t c = static_cast<int64_t>(col) + i;
    if (c > std::numeric_limits<int>::max()) break;
    const ScreenCell& cell = cells[i];
    if (t->ops.PutCell(t, row, static_cast<int>(c), cell.colour, cell.attribute, cell.character))
      ++stored;
  }
  return stored;
}

void completeDriverTable(TerminalOps& table) {
  const TerminalOps& base = baseOperations();
  // Without this, a driver with its own PutCell but the base PutRun would have runs written
  // straight into cells, never passing through its PutCell.
  if (table.PutCell != base.PutCell && table.PutRun == base.PutRun) table.PutRun = putRunByCells;
}

// Asks Info with no new value, under the terminal lock. It gives true only when a result was set
// and is logical true, so a code the driver leaves unanswered counts as false.
bool infoFlag(Terminal* t, int code) {
  if (t == nullptr) return false;
  InfoRequest request;
  TerminalLock lock(t);
  t->ops.Info(t, code, request);
  return request.hasResult && request.result.asLogical();
}

}  // namespace detail
}  // namespace rt
