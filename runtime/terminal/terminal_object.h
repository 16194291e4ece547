// The terminal object's fields. Only the terminal layer's own sources (and its tests)
// read them; drivers reach a terminal object through runtime/terminal/driver.h.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/terminal/driver.h"

namespace rt {

// The terminal object: one per thread here (the program uses one).
struct Terminal {
  Terminal();  // every terminal object is known to terminalFromValue while it lives
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  TerminalOps ops{};
  int rows = 25;
  int cols = 80;
  std::vector<ScreenCell> cells;    // rows * cols, row by row
  std::vector<ScreenCell> drawn;    // what was last drawn
  std::vector<uint8_t> rowChanged;  // one mark per row
  int cursorRow = 0;
  int cursorCol = 0;
  int cursorShape = 1;  // 0 hidden, 1 underline, 2 lower half, 3 full, 4 upper half
  std::vector<uint8_t> colours{0x07, 0x70, 0x00, 0x00,
                               0x07};  // standard, enhanced, border, background, unselected
  bool blink = true;                   // SETBLINK: bit 7 means blink (else bright background)
  std::vector<void*> localData;        // one slot per registered driver
  Value notifier;                      // a code block or NIL
  std::string screenCodePage;          // as recorded by SetScreenCodePage
  std::string inputCodePage;           // as recorded by SetInputCodePage
  int dispCount = 0;                   // nesting of the display bracket
  int lockDepth = 0;                   // re-entries of the owning thread
  // Cells whose redraw is forced at the next Refresh even when they equal what was
  // drawn (MarkCellChanged, MarkAreaChanged, ResizeBuffer); one mark per cell.
  std::vector<uint8_t> cellForced;
  intptr_t stdIn = 0, stdOut = 1, stdErr = 2;  // the handles given to Init
  int mouseRow = 0, mouseCol = 0;              // mouse state read during Init
  bool compatBuffer = true;                    // Info 9: save buffers hold 2 bytes per cell
  int driverId = -1;                           // the running driver's slot number
  std::recursive_mutex mutex;                  // held by lockTerminal
};

}  // namespace rt
