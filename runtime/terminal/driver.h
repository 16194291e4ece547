// The seam between the terminal layer and a console driver: the operation table, the
// driver record, the base table and the driver's local data. A driver sees the
// terminal object only through these; its fields belong to the terminal layer.
// Portable: no Windows header.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/core/value.h"

namespace rt {

// Opaque to drivers: one per thread, made and owned by the terminal layer.
struct Terminal;

// A property request (Info operation): new value, result, second new value. The new
// values are the caller's arguments, absent when not passed; the handler creates
// the result when it answers.
struct InfoRequest {
  bool hasNew = false;
  Value newValue;
  bool hasNew2 = false;
  Value newValue2;
  bool hasResult = false;
  Value result;
  void setResult(Value v) {
    result = std::move(v);
    hasResult = true;
  }
  // A value that the operation gives the script function (BS_GTINFO) itself while
  // creating no result: the window moves set true or false this way.
  bool hasFunctionValue = false;
  Value functionValue;
  void setFunctionValue(Value v) {
    functionValue = std::move(v);
    hasFunctionValue = true;
  }
};

// One cell of the screen buffer.
struct ScreenCell {
  uint16_t character = ' ';
  uint8_t colour = 0x07;
  uint8_t attribute = 0;
  bool operator==(const ScreenCell&) const = default;
};

// The operation table. The terminal layer fills it with its base operations; a
// driver's FuncInit overrides some of them (after the layer copied the base table
// into the driver's super table, so the driver can still call the base).
struct TerminalOps {
  void (*Init)(Terminal*, intptr_t stdIn, intptr_t stdOut, intptr_t stdErr);
  void (*Exit)(Terminal*);
  bool (*SetMode)(Terminal*, int rows, int cols);
  void (*Redraw)(Terminal*, int row, int col, int count);
  void (*Refresh)(Terminal*);
  std::string (*Version)(Terminal*, int kind);
  void (*Tone)(Terminal*, double frequency, double durationTicks);
  bool (*Info)(Terminal*, int code, InfoRequest& request);
  bool (*SetScreenCodePage)(Terminal*, const char* termName, const char* hostName, bool boxDrawing);
  bool (*SetInputCodePage)(Terminal*, const char* termName, const char* hostName);
  bool (*PutCell)(Terminal*, int row, int col, uint8_t colour, uint8_t attribute,
                  uint16_t character);
  // Stores a run of `count` cells of one row from column `col` on, and marks the row
  // changed; the cells that fall outside the buffer are not stored. Returns how many
  // were stored (they are contiguous, from column max(col, 0) on). The multi-cell
  // screen services store through it. A driver that overrides PutCell but not this
  // gets a PutRun that calls its PutCell for every cell of the run.
  int (*PutRun)(Terminal*, int row, int col, const ScreenCell* cells, int count);
  int (*ReadKey)(Terminal*, int eventMask);
  bool (*mouse_IsPresent)(Terminal*);
  void (*mouse_GetPos)(Terminal*, int* row, int* col);
  bool (*mouse_ButtonState)(Terminal*, int button);
  int (*mouse_CountButton)(Terminal*);
  int (*gfx_Primitive)(Terminal*, int type, int top, int left, int bottom, int right, int colour);
  // Base services a driver calls on its own terminal object through the table.
  bool (*ResizeBuffer)(Terminal*, int rows, int cols);
  void (*DiscardChanges)(Terminal*);
  void (*MarkAreaChanged)(Terminal*, int top, int left, int bottom, int right);
  void (*MarkCellChanged)(Terminal*, int row, int col);
  void (*GetCursorState)(Terminal*, int* row, int* col, int* shape);
  bool (*GetScreenCell)(Terminal*, int row, int col, ScreenCell* cell);
};

// A console driver as it registers itself.
struct DriverRecord {
  const char* name;                      // "WVG"
  bool (*funcInit)(TerminalOps& table);  // stores the driver's operations
  TerminalOps* superTable;               // receives the base operations before funcInit
  int* driverId;                         // receives the driver's local-data slot number
};

// Registers a driver (the program's entry calls the driver's register function).
// Fails, silently, when 32 drivers are registered or the name is taken.
bool registerDriver(const DriverRecord& driver);

// The base operations of the terminal layer, as a full table.
const TerminalOps& baseOperations();

// The operation table of a terminal object. A driver calls its own terminal object's
// operations (its overrides and the base services) through it.
TerminalOps& terminalOps(Terminal* t);

// Local data of a driver on a terminal object (the slot of its driver id); null when
// the slot is empty or the object is null.
void* driverLocalData(Terminal* t, int driverId);
void setDriverLocalData(Terminal* t, int driverId, void* data);

// The terminal object's notifier (a code block, or NIL), which a driver evaluates
// with the events of its window.
Value terminalNotifier(Terminal* t);

}  // namespace rt
