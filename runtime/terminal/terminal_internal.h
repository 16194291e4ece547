// Pieces of the terminal layer shared between its source files. Not for use
// outside runtime/terminal/.
#pragma once

#include <string>
#include <string_view>

#include "runtime/terminal/driver.h"
#include "runtime/terminal/terminal.h"
#include "runtime/terminal/terminal_object.h"

namespace rt::detail {

// Holds the lock of a terminal object for one scope (null: holds nothing).
class TerminalLock {
 public:
  explicit TerminalLock(Terminal* t) : t_(lockTerminal(t) ? t : nullptr) {}
  ~TerminalLock() {
    if (t_) unlockTerminal(t_);
  }
  TerminalLock(const TerminalLock&) = delete;
  TerminalLock& operator=(const TerminalLock&) = delete;
  Terminal* terminal() const { return t_; }
  explicit operator bool() const { return t_ != nullptr; }

 private:
  Terminal* t_;
};

// The run store of a driver that overrides PutCell alone: every cell of the run goes
// through the table's PutCell, so the driver still sees each store.
int putRunByCells(Terminal* t, int row, int col, const ScreenCell* cells, int count);
// What the layer adds to a table after the driver's FuncInit filled it: the run
// store through PutCell when the driver overrides PutCell but not PutRun.
void completeDriverTable(TerminalOps& table);

// Screen services on one terminal object; the caller holds its lock.
void endOutput(Terminal* t);  // Refresh unless inside a display bracket
int putText(Terminal* t, int row, int col, std::string_view text, int attribute);
void fillRect(Terminal* t, int top, int left, int bottom, int right, uint16_t ch, int attribute);
std::string saveCells(Terminal* t, int top, int left, int bottom, int right);
void restoreCells(Terminal* t, int top, int left, int bottom, int right, std::string_view cells);
void restorePlanes(Terminal* t, int top, int left, int bottom, int right,
                   std::string_view characters, std::string_view colours);
void consoleOut(Terminal* t, std::string_view text);
std::string coloursOf(const Terminal* t);
std::string setColoursOf(Terminal* t, std::string_view colours);
// Clamps a pair of coordinates into 0..limit and puts them in order.
void clampPair(int& low, int& high, int limit);

// The whole state of a terminal object (cursor, colours, cells) as one value, and
// back; the base Info operation's codes 42 to 44 use them.
Value windowState(Terminal* t);
bool restoreWindowState(Terminal* t, const Value& state);

// Info codes that the terminal layer asks of its driver.
constexpr int kInfoScreenPositioning = 13;
constexpr int kInfoKeyInput = 14;
bool infoFlag(Terminal* t, int code);

std::string upperAscii(std::string_view s);
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace rt::detail
