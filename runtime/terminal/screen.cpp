// Screen services on top of the operation table: output at a position, console
// output, scroll and clear, boxes, save and restore of rectangles, the display
// bracket, the cursor and the mode. Every cell goes through the table's PutCell so
// that the driver sees each store; each service ends with a Refresh unless a
// display bracket is open.
#include <algorithm>

#include "runtime/settings.h"
#include "runtime/terminal.h"
#include "runtime/terminal/terminal_internal.h"

namespace rt {
namespace detail {
namespace {

int colourOr(const Terminal* t, int colour) {
  if (colour >= 0) return colour & 0xFF;
  return t->colours.empty() ? 0x07 : t->colours[0];
}

// One row up inside the whole screen, the last row blank (console output past the
// bottom).
void scrollScreenUp(Terminal* t) {
  for (int r = 1; r < t->rows; ++r) {
    for (int c = 0; c < t->cols; ++c) {
      ScreenCell cell;
      t->ops.GetScreenCell(t, r, c, &cell);
      t->ops.PutCell(t, r - 1, c, cell.colour, cell.attribute, cell.character);
    }
  }
  fillRect(t, t->rows - 1, 0, t->rows - 1, t->cols - 1, ' ', colourOr(t, -1));
}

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
  int written = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    long c = static_cast<long>(col) + static_cast<long>(i);
    if (c < 0) continue;
    if (c >= t->cols) break;
    t->ops.PutCell(t, row, static_cast<int>(c), static_cast<uint8_t>(attribute), 0,
                   static_cast<unsigned char>(text[i]));
    ++written;
  }
  return written;
}

void fillRect(Terminal* t, int top, int left, int bottom, int right, uint16_t ch, int attribute) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, t->rows - 1);
  right = std::min(right, t->cols - 1);
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c)
      t->ops.PutCell(t, r, c, static_cast<uint8_t>(attribute), 0, ch);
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
  clampPair(top, bottom, t->rows - 1);
  clampPair(left, right, t->cols - 1);
  const size_t cellSize = t->compatBuffer ? 2 : 4;
  // A short buffer ends the restore at its last whole cell: count them once instead
  // of checking the buffer before every cell.
  size_t remaining = cells.size() / cellSize;
  const auto* p = reinterpret_cast<const unsigned char*>(cells.data());
  const size_t width = static_cast<size_t>(right - left + 1);
  for (int r = top; r <= bottom && remaining > 0; ++r) {
    const int end = left + static_cast<int>(std::min(width, remaining));
    remaining -= static_cast<size_t>(end - left);
    // Every cell still goes through the table: a driver's PutCell sees each store.
    if (cellSize == 2) {
      for (int c = left; c < end; ++c, p += 2) t->ops.PutCell(t, r, c, p[1], 0, p[0]);
    } else {
      for (int c = left; c < end; ++c, p += 4)
        t->ops.PutCell(t, r, c, p[2], p[3], static_cast<uint16_t>(p[0] | (p[1] << 8)));
    }
  }
}

void consoleOut(Terminal* t, std::string_view text) {
  const int attribute = colourOr(t, -1);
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
          scrollScreenUp(t);
          t->cursorRow = t->rows - 1;
        }
        if (t->cursorCol >= t->cols) {
          t->cursorCol = 0;
          ++t->cursorRow;
          if (t->cursorRow >= t->rows) {
            scrollScreenUp(t);
            t->cursorRow = t->rows - 1;
          }
        }
        t->ops.PutCell(t, t->cursorRow, t->cursorCol, static_cast<uint8_t>(attribute), 0,
                       static_cast<unsigned char>(ch));
        ++t->cursorCol;
        continue;
    }
    if (t->cursorRow >= t->rows) {
      scrollScreenUp(t);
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
    for (int r = 0; r < t->rows; ++r) {
      for (int c = 0; c < t->cols; ++c) {
        const auto* p = reinterpret_cast<const unsigned char*>(
            cells.data() + (static_cast<size_t>(r) * t->cols + c) * 4);
        t->ops.PutCell(t, r, c, p[2], p[3], static_cast<uint16_t>(p[0] | (p[1] << 8)));
      }
    }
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
    for (int r = 0; r < height; ++r) {
      for (int c = 0; c < width; ++c) {
        long sr = static_cast<long>(r) + rows;
        long sc = static_cast<long>(c) + cols;
        ScreenCell cell{' ', static_cast<uint8_t>(attribute), 0};
        if (sr >= 0 && sr < height && sc >= 0 && sc < width)
          cell = area[static_cast<size_t>(sr) * width + static_cast<size_t>(sc)];
        t->ops.PutCell(t, top + r, left + c, cell.colour, cell.attribute, cell.character);
      }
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
  auto put = [&](int r, int c, uint16_t ch) {
    t->ops.PutCell(t, r, c, static_cast<uint8_t>(attribute), 0, ch);
  };
  if (frame.size() > 8 && bottom - top > 1 && right - left > 1)
    detail::fillRect(t, top + 1, left + 1, bottom - 1, right - 1, part(8), attribute);
  for (int c = left + 1; c < right; ++c) {
    put(top, c, part(1));
    if (bottom != top) put(bottom, c, part(5));
  }
  for (int r = top + 1; r < bottom; ++r) {
    put(r, left, part(7));
    if (right != left) put(r, right, part(3));
  }
  put(top, left, part(0));
  if (right != left) put(top, right, part(2));
  if (bottom != top) {
    put(bottom, left, part(6));
    if (right != left) put(bottom, right, part(4));
  }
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
