// Screen services on top of the operation table: output at a position, console
// output, scroll and clear, boxes, save and restore of rectangles, the display
// bracket, the cursor and the mode. Every cell goes through the table's store
// operations (PutRun for a run of one row, PutCell for a single cell) so that the
// driver sees each store; each service ends with a Refresh unless a display bracket
// is open.
#include "runtime/terminal/screen.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/core/settings.h"
#include "runtime/library/text_tools.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/terminal.h"
#include "runtime/terminal/terminal_internal.h"

namespace rt {
namespace detail {
namespace {

// The most cells that one PutRun call of a service stores: the run is built in a
// buffer of this many cells on the stack, and a longer run goes out in pieces.
constexpr int kRunChunk = 256;

// Room for one run on the stack, left uninitialised: a service writes each cell
// before PutRun reads it (an array of cells would first set every cell to a blank).
union RunBuffer {
  RunBuffer() {}
  ScreenCell cells[kRunChunk];
};

// Stores `count` cells of one row from column `col` on through the table's PutRun,
// the cells made a piece at a time: fill(cells, first, n) writes cells first to
// first + n - 1 of the run into cells[0] to cells[n - 1].
template <typename Fill>
void storeFilledRun(Terminal* t, int row, int col, int count, Fill fill) {
  RunBuffer chunk;
  for (int done = 0; done < count; done += kRunChunk) {
    const int n = std::min(count - done, kRunChunk);
    fill(chunk.cells, done, n);
    t->ops.PutRun(t, row, col + done, chunk.cells, n);
  }
}

// The same with cell i of the run made by cellAt(i).
template <typename CellAt>
void storeRun(Terminal* t, int row, int col, int count, CellAt cellAt) {
  storeFilledRun(t, row, col, count, [&cellAt](ScreenCell* cells, int first, int n) {
  // A restore makes every cell of the screen here: unrolled, the loop costs about
  // two thirds of the instructions per cell.
#pragma GCC unroll 8
    for (int i = 0; i < n; ++i) cells[i] = cellAt(first + i);
  });
}

// A cell made in one 32-bit word where the layout allows it: a restore makes one
// for every cell it stores, and the compiler would otherwise write the three fields
// one by one.
ScreenCell packedCell(uint16_t character, uint8_t colour, uint8_t attribute) {
  if constexpr (std::endian::native == std::endian::little) {
    static_assert(offsetof(ScreenCell, colour) == 2 && offsetof(ScreenCell, attribute) == 3);
    return std::bit_cast<ScreenCell>(static_cast<uint32_t>(character) |
                                     static_cast<uint32_t>(colour) << 16 |
                                     static_cast<uint32_t>(attribute) << 24);
  } else {
    return ScreenCell{character, colour, attribute};
  }
}

// A cell of a four-byte cell buffer: character low and high byte, colour, attribute.
ScreenCell fourByteCell(const unsigned char* p) {
  return packedCell(static_cast<uint16_t>(p[0] | (p[1] << 8)), p[2], p[3]);
}

// Cells made from a character plane and a colour plane, one byte of each per cell,
// the attribute 0: out[i] from characters[i] and colours[i]. A full-screen restore
// makes two thousand of them; with SSE2, sixteen at a time.
void packPlanes(const unsigned char* characters, const unsigned char* colours, ScreenCell* out,
                size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  static_assert(sizeof(ScreenCell) == 4 && offsetof(ScreenCell, colour) == 2 &&
                offsetof(ScreenCell, attribute) == 3);
  // Each cell's four bytes: character, 0 (its high byte), colour, 0 (the attribute).
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(characters + i));
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + i));
    const __m128i cLow = _mm_unpacklo_epi8(c, zero);
    const __m128i cHigh = _mm_unpackhi_epi8(c, zero);
    const __m128i aLow = _mm_unpacklo_epi8(a, zero);
    const __m128i aHigh = _mm_unpackhi_epi8(a, zero);
    auto* to = reinterpret_cast<__m128i*>(out + i);
    _mm_storeu_si128(to, _mm_unpacklo_epi16(cLow, aLow));
    _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(cLow, aLow));
    _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(cHigh, aHigh));
    _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(cHigh, aHigh));
  }
#endif
  for (; i < n; ++i) out[i] = packedCell(characters[i], colours[i], 0);
}

// The restore of a rectangle from `available` source cells, row by row; fill(cells,
// first, n) makes source cells first to first + n - 1. The rectangle is clamped to
// the screen and a reversed pair swapped; a short source ends the restore at its
// last cell.
template <typename Fill>
void restoreFilled(Terminal* t, int top, int left, int bottom, int right, size_t available,
                   Fill fill) {
  clampPair(top, bottom, t->rows - 1);
  clampPair(left, right, t->cols - 1);
  const size_t width = static_cast<size_t>(right - left + 1);
  size_t done = 0;
  for (int r = top; r <= bottom && done < available; ++r) {
    const int count = static_cast<int>(std::min(width, available - done));
    // Each row goes through the table as one run: the driver sees every store.
    storeFilledRun(t, r, left, count, [&fill, done](ScreenCell* cells, int first, int n) {
      fill(cells, done + static_cast<size_t>(first), n);
    });
    done += static_cast<size_t>(count);
  }
}

// The same with source cell i made by cellAt(i).
template <typename CellAt>
void restoreFrom(Terminal* t, int top, int left, int bottom, int right, size_t available,
                 CellAt cellAt) {
  restoreFilled(t, top, left, bottom, right, available,
                [&cellAt](ScreenCell* cells, size_t first, int n) {
#pragma GCC unroll 8
                  for (int i = 0; i < n; ++i) cells[i] = cellAt(first + static_cast<size_t>(i));
                });
}

int colourOr(const Terminal* t, int colour) {
  if (colour >= 0) return colour & 0xFF;
  return t->colours.empty() ? 0x07 : t->colours[0];
}

ScreenCell screenCell(Terminal* t, int row, int col) {
  ScreenCell cell;
  t->ops.GetScreenCell(t, row, col, &cell);
  return cell;
}

// One row up inside the whole screen, the last row blank (console output past the
// bottom).
void scrollScreenUp(Terminal* t) {
  for (int r = 1; r < t->rows; ++r)
    storeRun(t, r - 1, 0, t->cols, [&](int c) { return screenCell(t, r, c); });
  fillRect(t, t->rows - 1, 0, t->rows - 1, t->cols - 1, ' ', colourOr(t, -1));
}

// The cells of a row that console output has written but not yet stored: they go
// out as one run when the output moves elsewhere, scrolls or ends.
class PendingRun {
 public:
  explicit PendingRun(Terminal* t) : t_(t) {}
  ~PendingRun() { flush(); }
  PendingRun(const PendingRun&) = delete;
  PendingRun& operator=(const PendingRun&) = delete;
  void put(int row, int col, ScreenCell cell) {
    if (count_ > 0 && (row != row_ || col != col_ + count_ || count_ == kRunChunk)) flush();
    if (count_ == 0) {
      row_ = row;
      col_ = col;
    }
    run_.cells[count_++] = cell;
  }
  void flush() {
    if (count_ > 0) t_->ops.PutRun(t_, row_, col_, run_.cells, count_);
    count_ = 0;
  }

 private:
  Terminal* t_;
  int row_ = 0;
  int col_ = 0;
  int count_ = 0;
  RunBuffer run_;
};

}  // namespace

void clampPair(int& low, int& high, int limit) {
  low = std::clamp(low, 0, std::max(limit, 0));
  high = std::clamp(high, 0, std::max(limit, 0));
  if (low > high) std::swap(low, high);
}

void endOutput(Terminal* t) {
  if (t->dispCount == 0) t->ops.Refresh(t);
}

int putText(Terminal* t, int row, int col, std::string_view text, int attribute) {
  if (row < 0 || row >= t->rows) return 0;
  // Only the characters that land on the row: those left of column 0 are skipped,
  // the text ends at the right edge.
  const int64_t skip = std::max<int64_t>(0, -static_cast<int64_t>(col));
  const int64_t end =
      std::min<int64_t>(static_cast<int64_t>(text.size()), static_cast<int64_t>(t->cols) - col);
  if (skip >= end) return 0;
  const auto colour = static_cast<uint8_t>(attribute);
  const char* from = text.data() + skip;
  storeRun(t, row, static_cast<int>(col + skip), static_cast<int>(end - skip), [&](int i) {
    return ScreenCell{static_cast<unsigned char>(from[i]), colour, 0};
  });
  return static_cast<int>(end - skip);
}

void fillRect(Terminal* t, int top, int left, int bottom, int right, uint16_t ch, int attribute) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, t->rows - 1);
  right = std::min(right, t->cols - 1);
  const ScreenCell cell{ch, static_cast<uint8_t>(attribute), 0};
  for (int r = top; r <= bottom && left <= right; ++r)
    storeRun(t, r, left, right - left + 1, [&](int) { return cell; });
}

std::string saveCells(Terminal* t, int top, int left, int bottom, int right) {
  clampPair(top, bottom, t->rows - 1);
  clampPair(left, right, t->cols - 1);
  std::string out;
  out.reserve(static_cast<size_t>(bottom - top + 1) * (right - left + 1) *
              (t->compatBuffer ? 2 : 4));
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      ScreenCell cell;
      if (!t->ops.GetScreenCell(t, r, c, &cell)) cell = ScreenCell{};
      out += static_cast<char>(cell.character & 0xFF);
      if (!t->compatBuffer) out += static_cast<char>(cell.character >> 8);
      out += static_cast<char>(cell.colour);
      if (!t->compatBuffer) out += static_cast<char>(cell.attribute);
    }
  }
  return out;
}

void restoreCells(Terminal* t, int top, int left, int bottom, int right, std::string_view cells) {
  const auto* p = reinterpret_cast<const unsigned char*>(cells.data());
  if (t->compatBuffer) {
    restoreFrom(t, top, left, bottom, right, cells.size() / 2,
                [p](size_t i) { return packedCell(p[2 * i], p[2 * i + 1], 0); });
  } else {
    restoreFrom(t, top, left, bottom, right, cells.size() / 4,
                [p](size_t i) { return fourByteCell(p + 4 * i); });
  }
}

void restorePlanes(Terminal* t, int top, int left, int bottom, int right,
                   std::string_view characters, std::string_view colours) {
  if (!t->compatBuffer || colours.size() < characters.size()) {
    // Four-byte cells, or colours used again from their start: the buffer itself.
    restoreCells(t, top, left, bottom, right, interleave(characters, colours));
    return;
  }
  const auto* c = reinterpret_cast<const unsigned char*>(characters.data());
  const auto* a = reinterpret_cast<const unsigned char*>(colours.data());
  restoreFilled(t, top, left, bottom, right, characters.size(),
                [c, a](ScreenCell* cells, size_t first, int n) {
                  packPlanes(c + first, a + first, cells, static_cast<size_t>(n));
                });
}

void consoleOut(Terminal* t, std::string_view text) {
  const int attribute = colourOr(t, -1);
  PendingRun pending(t);
  auto scrollUp = [&] {
    pending.flush();  // the scroll moves what was written
    scrollScreenUp(t);
  };
  for (char ch : text) {
    if (t->cursorRow < 0) t->cursorRow = 0;
    if (t->cursorCol < 0) t->cursorCol = 0;
    switch (ch) {
      case '\r':
        t->cursorCol = 0;
        continue;
      case '\n':
        ++t->cursorRow;
        break;
      case '\b':
        if (t->cursorCol > 0) --t->cursorCol;
        continue;
      default:
        if (t->cursorRow >= t->rows) {
          scrollUp();
          t->cursorRow = t->rows - 1;
        }
        if (t->cursorCol >= t->cols) {
          t->cursorCol = 0;
          ++t->cursorRow;
          if (t->cursorRow >= t->rows) {
            scrollUp();
            t->cursorRow = t->rows - 1;
          }
        }
        pending.put(t->cursorRow, t->cursorCol,
                    ScreenCell{static_cast<unsigned char>(ch), static_cast<uint8_t>(attribute), 0});
        ++t->cursorCol;
        continue;
    }
    if (t->cursorRow >= t->rows) {
      scrollUp();
      t->cursorRow = t->rows - 1;
    }
  }
}

Value windowState(Terminal* t) {
  Value state = Value::newArray(7);
  ArrayData& a = *state.asArray();
  a[0] = Value::integer(t->cursorRow);
  a[1] = Value::integer(t->cursorCol);
  a[2] = Value::integer(t->cursorShape);
  a[3] = Value::text(coloursOf(t));
  a[4] = Value::integer(t->rows);
  a[5] = Value::integer(t->cols);
  std::string cells;
  cells.reserve(t->cells.size() * 4);
  for (const ScreenCell& cell : t->cells) {
    cells += static_cast<char>(cell.character & 0xFF);
    cells += static_cast<char>(cell.character >> 8);
    cells += static_cast<char>(cell.colour);
    cells += static_cast<char>(cell.attribute);
  }
  a[6] = Value::text(std::move(cells));
  return state;
}

bool restoreWindowState(Terminal* t, const Value& state) {
  const ArrayRef& a = state.asArray();
  if (!a || a->size() != 7) return false;
  t->cursorRow = static_cast<int>((*a)[0].asInteger());
  t->cursorCol = static_cast<int>((*a)[1].asInteger());
  t->cursorShape = static_cast<int>((*a)[2].asInteger());
  if ((*a)[3].isText()) setColoursOf(t, (*a)[3].asText());
  // The cells come back only onto a screen of the size they were taken from.
  const std::string& cells = (*a)[6].asText();
  if ((*a)[4].asInteger() == t->rows && (*a)[5].asInteger() == t->cols &&
      cells.size() == t->cells.size() * 4) {
    const auto* p = reinterpret_cast<const unsigned char*>(cells.data());
    for (int r = 0; r < t->rows; ++r, p += static_cast<size_t>(t->cols) * 4)
      storeRun(t, r, 0, t->cols, [&](int c) { return fourByteCell(p + 4 * c); });
  }
  endOutput(t);
  return true;
}

}  // namespace detail

using detail::TerminalLock;

void dispBegin() {
  TerminalLock lock(currentTerminal());
  if (lock) ++lock.terminal()->dispCount;
}

void dispEnd() {
  TerminalLock lock(currentTerminal());
  if (!lock || lock.terminal()->dispCount == 0) return;
  if (--lock.terminal()->dispCount == 0) lock.terminal()->ops.Refresh(lock.terminal());
}

void writeAt(int row, int col, std::string_view text, int colour) {
  TerminalLock lock(currentTerminal());
  if (!lock) return;
  Terminal* t = lock.terminal();
  detail::putText(t, row, col, text, detail::colourOr(t, colour));
  detail::endOutput(t);
}

void writeAtCursor(std::string_view text, int colour) {
  TerminalLock lock(currentTerminal());
  if (!lock) return;
  Terminal* t = lock.terminal();
  detail::putText(t, t->cursorRow, t->cursorCol, text, detail::colourOr(t, colour));
  long end = static_cast<long>(t->cursorCol) + static_cast<long>(text.size());
  t->cursorCol = static_cast<int>(std::min<long>(end, std::max(t->cols, t->cursorCol)));
  detail::endOutput(t);
}

void writeConsole(std::string_view text) {
  TerminalLock lock(currentTerminal());
  if (!lock) return;
  detail::consoleOut(lock.terminal(), text);
  detail::endOutput(lock.terminal());
}

void setCursorPos(int row, int col) {
  TerminalLock lock(currentTerminal());
  if (!lock) return;
  lock.terminal()->cursorRow = row;
  lock.terminal()->cursorCol = col;
  detail::endOutput(lock.terminal());
}

void setCursorShape(int shape) {
  TerminalLock lock(currentTerminal());
  if (!lock) return;
  lock.terminal()->cursorShape = shape;
  detail::endOutput(lock.terminal());
}

int cursorRow() {
  TerminalLock lock(currentTerminal());
  return lock ? lock.terminal()->cursorRow : 0;
}

int cursorCol() {
  TerminalLock lock(currentTerminal());
  return lock ? lock.terminal()->cursorCol : 0;
}

int cursorShape() {
  TerminalLock lock(currentTerminal());
  return lock ? lock.terminal()->cursorShape : 0;
}

void scroll(int top, int left, int bottom, int right, int rows, int cols, int colour) {
  TerminalLock lock(currentTerminal());
  if (!lock) return;
  Terminal* t = lock.terminal();
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, t->rows - 1);
  right = std::min(right, t->cols - 1);
  if (top > bottom || left > right) return;
  const int attribute = detail::colourOr(t, colour);
  const int height = bottom - top + 1;
  const int width = right - left + 1;
  if (rows == 0 && cols == 0) {
    detail::fillRect(t, top, left, bottom, right, ' ', attribute);
  } else {
    std::vector<ScreenCell> area(static_cast<size_t>(height) * width);
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c)
        t->ops.GetScreenCell(t, top + r, left + c, &area[static_cast<size_t>(r) * width + c]);
    const ScreenCell blank{' ', static_cast<uint8_t>(attribute), 0};
    for (int r = 0; r < height; ++r) {
      const int64_t sr = static_cast<int64_t>(r) + rows;
      detail::storeRun(t, top + r, left, width, [&](int c) {
        const int64_t sc = static_cast<int64_t>(c) + cols;
        if (sr < 0 || sr >= height || sc < 0 || sc >= width) return blank;
        return area[static_cast<size_t>(sr) * width + static_cast<size_t>(sc)];
      });
    }
  }
  detail::endOutput(t);
}

void clearScreen() {
  TerminalLock lock(currentTerminal());
  if (!lock) return;
  Terminal* t = lock.terminal();
  detail::fillRect(t, 0, 0, t->rows - 1, t->cols - 1, ' ', detail::colourOr(t, -1));
  t->cursorRow = 0;
  t->cursorCol = 0;
  detail::endOutput(t);
}

void drawBox(int top, int left, int bottom, int right, std::string_view frame, int colour) {
  TerminalLock lock(currentTerminal());
  if (!lock) return;
  Terminal* t = lock.terminal();
  if (top > bottom) std::swap(top, bottom);
  if (left > right) std::swap(left, right);
  const int attribute = detail::colourOr(t, colour);
  // Frame characters: top-left, top, top-right, right, bottom-right, bottom,
  // bottom-left, left, then an optional fill character.
  auto part = [&](size_t i) -> uint16_t {
    return i < frame.size() ? static_cast<unsigned char>(frame[i]) : ' ';
  };
  const auto boxColour = static_cast<uint8_t>(attribute);
  // One row of the box as one run: `first` at column left, `middle` between, `last`
  // at column right (a box one column wide has only `first`). Only the cells on the
  // screen are stored, so a box far larger than the screen costs no more than one
  // that fits.
  const int from = std::max(left, 0);
  const int to = std::min(right, t->cols - 1);
  auto boxRow = [&](int row, uint16_t first, uint16_t middle, uint16_t last) {
    if (from > to) return;
    detail::storeRun(t, row, from, to - from + 1, [&](int i) {
      const int c = from + i;
      return ScreenCell{c == left ? first : c == right ? last : middle, boxColour, 0};
    });
  };
  auto put = [&](int r, int c, uint16_t ch) { t->ops.PutCell(t, r, c, boxColour, 0, ch); };
  const bool filled = frame.size() > 8 && static_cast<int64_t>(right) - left > 1;
  boxRow(top, part(0), part(1), part(2));
  const int64_t firstSide = std::max<int64_t>(static_cast<int64_t>(top) + 1, 0);
  const int64_t lastSide = std::min<int64_t>(static_cast<int64_t>(bottom) - 1, t->rows - 1);
  for (int64_t r = firstSide; r <= lastSide; ++r) {
    const int row = static_cast<int>(r);
    if (filled) {
      boxRow(row, part(7), part(8), part(3));
    } else {
      put(row, left, part(7));
      if (right != left) put(row, right, part(3));
    }
  }
  if (bottom != top) boxRow(bottom, part(6), part(5), part(4));
  detail::endOutput(t);
}

std::string saveRect(int top, int left, int bottom, int right) {
  TerminalLock lock(currentTerminal());
  if (!lock) return "";
  return detail::saveCells(lock.terminal(), top, left, bottom, right);
}

size_t restoreRectBytes(int top, int left, int bottom, int right) {
  TerminalLock lock(currentTerminal());
  if (!lock) return 0;
  Terminal* t = lock.terminal();
  detail::clampPair(top, bottom, t->rows - 1);
  detail::clampPair(left, right, t->cols - 1);
  const size_t cellSize = t->compatBuffer ? 2 : 4;
  return static_cast<size_t>(bottom - top + 1) * static_cast<size_t>(right - left + 1) * cellSize;
}

void restoreRect(int top, int left, int bottom, int right, std::string_view cellBuffer) {
  TerminalLock lock(currentTerminal());
  if (!lock) return;
  detail::restoreCells(lock.terminal(), top, left, bottom, right, cellBuffer);
  detail::endOutput(lock.terminal());
}

void restorePlanes(int top, int left, int bottom, int right, std::string_view characters,
                   std::string_view colours) {
  TerminalLock lock(currentTerminal());
  if (!lock) return;
  detail::restorePlanes(lock.terminal(), top, left, bottom, right, characters, colours);
  detail::endOutput(lock.terminal());
}

int maxRow() {
  TerminalLock lock(currentTerminal());
  return lock ? lock.terminal()->rows - 1 : 24;
}

int maxCol() {
  TerminalLock lock(currentTerminal());
  return lock ? lock.terminal()->cols - 1 : 79;
}

bool setMode(int rows, int cols) {
  TerminalLock lock(currentTerminal());
  if (!lock) return false;
  return lock.terminal()->ops.SetMode(lock.terminal(), rows, cols);
}

bool terminalInfo(int code, InfoRequest& request) {
  TerminalLock lock(currentTerminal());
  if (!lock) return false;
  return lock.terminal()->ops.Info(lock.terminal(), code, request);
}

}  // namespace rt
