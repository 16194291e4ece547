#include "draw/base/cell_buffer.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "runtime/terminal/driver.h"
#include "runtime/terminal/screen.h"
#include "runtime/terminal/terminal.h"
#include "runtime/terminal/trace.h"

namespace {

void traceCall(const char* name, uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
               const void* chars, const void* colours) {
  char line[160];
  std::snprintf(line, sizeof line, "%s( %hu, %hu, %hu, %hu, %p, %p )", name, top, left, bottom,
                right, chars, colours);
  rt::trace(5, line);
}

// Visits the cells of the rectangle that lie on the screen, in buffer order, while
// `visit` answers true; k counts the cells visited. The bounds come from the current
// terminal object, so a rectangle reaching past the screen costs no more than the
// screen itself; a refused cell still ends its row.
void forEachCell(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right, size_t limit,
                 const std::function<bool(int row, int col, size_t k)>& visit) {
  const int lastRow = std::min<int>(bottom, rt::maxRow());
  const int lastCol = std::min<int>(right, rt::maxCol());
  size_t k = 0;
  for (int row = top; row <= lastRow; ++row) {
    for (int col = left; col <= lastCol; ++col) {
      if (k >= limit) return;
      if (!visit(row, col, k)) break;
      ++k;
    }
  }
}

}  // namespace

void draw_GetStringAttrib(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right, char* chars,
                          size_t charsSize, char* colours, size_t coloursSize) {
  traceCall("draw_GetStringAttrib", top, left, bottom, right, chars, colours);
  rt::Terminal* t = rt::currentTerminal();
  if (!t || !rt::lockTerminal(t)) return;
  forEachCell(top, left, bottom, right, std::min(charsSize, coloursSize),
              [&](int row, int col, size_t k) {
                rt::ScreenCell cell;
                if (!rt::terminalOps(t).GetScreenCell(t, row, col, &cell)) return false;
                chars[k] = static_cast<char>(cell.character & 0xFF);
                colours[k] = static_cast<char>(cell.colour);
                return true;
              });
  rt::unlockTerminal(t);
}

void draw_PutStringAttrib(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
                          const char* chars, size_t charsSize, const char* colours,
                          size_t coloursSize) {
  traceCall("draw_PutStringAttrib", top, left, bottom, right, chars, colours);
  rt::Terminal* t = rt::currentTerminal();
  if (!t || !rt::lockTerminal(t)) return;
  // Inside the script's own display bracket the refresh waits for its end.
  rt::dispBegin();
  forEachCell(top, left, bottom, right, std::min(charsSize, coloursSize),
              [&](int row, int col, size_t k) {
                return rt::terminalOps(t).PutCell(t, row, col, static_cast<uint8_t>(colours[k]), 0,
                                                  static_cast<unsigned char>(chars[k]));
              });
  rt::dispEnd();
  rt::unlockTerminal(t);
}
