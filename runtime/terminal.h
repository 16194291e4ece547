// The terminal layer: the screen buffer with its cursor and colours, the table of
// console operations that a console driver overrides, the driver registry, and the
// screen services that script functions build on. Portable: no Windows header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace rt {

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
  bool (*PutCell)(Terminal*, int row, int col, uint8_t colour, uint8_t attribute, uint16_t character);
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
  const char* name;                       // "WVG"
  bool (*funcInit)(TerminalOps& table);   // stores the driver's operations
  TerminalOps* superTable;                // receives the base operations before funcInit
  int* driverId;                          // receives the driver's local-data slot number
};

// Registers a driver (a start-up initialiser calls this). Fails, silently, when 32
// drivers are registered or the name is taken.
bool registerDriver(const DriverRecord& driver);

// A code page known by name ("EN" and at least one more).
struct CodePage {
  std::string name;
  std::string upperLetters;  // letter i of the upper-case set
  std::string lowerLetters;  // letter i of the lower-case set, same length
};
const CodePage* findCodePage(std::string_view name);
const CodePage* currentCodePage();  // the host code page selected by the program

// The terminal object: one per thread here (the program uses one).
struct Terminal {
  TerminalOps ops{};
  int rows = 25;
  int cols = 80;
  std::vector<ScreenCell> cells;      // rows * cols, row by row
  std::vector<ScreenCell> drawn;      // what was last drawn
  std::vector<uint8_t> rowChanged;    // one mark per row
  int cursorRow = 0;
  int cursorCol = 0;
  int cursorShape = 1;                // 0 hidden, 1 underline, 2 lower half, 3 full, 4 upper half
  std::vector<uint8_t> colours{0x07, 0x70, 0x00, 0x00, 0x07};  // standard, enhanced, border, background, unselected
  bool blink = true;                  // SETBLINK: bit 7 means blink (else bright background)
  std::vector<void*> localData;       // one slot per registered driver
  Value notifier;                     // a code block or NIL
  std::string screenCodePage;         // as recorded by SetScreenCodePage
  std::string inputCodePage;          // as recorded by SetInputCodePage
  int dispCount = 0;                  // nesting of the display bracket
  int lockDepth = 0;                  // re-entries of the owning thread
};

// The calling thread's terminal object, or null when there is none.
Terminal* currentTerminal();

// The terminal object's lock counts re-entries of the thread that holds it.
bool lockTerminal(Terminal* t);
void unlockTerminal(Terminal* t);

// Starts the terminal with the chosen driver (switch, BS_GT environment variable,
// BS_GT_<name>_DEFAULT symbol); internal error 9998 "Screen driver initialization
// failure" when none can be chosen. Stops it again.
void startTerminal(std::string_view driverSwitch);
void stopTerminal();

// ---------------------------------------------------------------------------
// Screen services (each locks the terminal and ends with a Refresh unless inside
// a display bracket).

void dispBegin();
void dispEnd();
void writeAt(int row, int col, std::string_view text, int colour = -1);  // -1: standard colour
void writeAtCursor(std::string_view text, int colour = -1);               // moves the cursor
void setCursorPos(int row, int col);
void setCursorShape(int shape);
void scroll(int top, int left, int bottom, int right, int rows, int cols, int colour = -1);
void drawBox(int top, int left, int bottom, int right, std::string_view frame, int colour = -1);
// Save and restore of a rectangle as a cell buffer (character byte, then colour
// byte, per cell). Coordinates are clamped to the screen and reversed pairs swapped;
// restore never reads past the buffer.
std::string saveRect(int top, int left, int bottom, int right);
void restoreRect(int top, int left, int bottom, int right, std::string_view cellBuffer);
int maxRow();
int maxCol();

// Colour strings ("W+/BG,W+/B"): parse one pair into an attribute byte (-1 when
// the text is not a colour), and set or read the standard colours.
int colourPairToAttribute(std::string_view pair);
std::string setColourString(std::string_view colours);  // returns the previous ones

// Property access by code through the current terminal's Info operation.
bool terminalInfo(int code, InfoRequest& request);

// ---------------------------------------------------------------------------
// Keys

// Reads a key: timeoutSeconds < 0 polls once, 0 waits without limit, otherwise
// waits up to that many seconds. Applies the cancel keys while SET CANCEL is on.
int inkey(double timeoutSeconds);
int lastKey();
void keyboardPut(std::string_view keys);  // KEYBOARD: appends to the type-ahead buffer
void keyboardClear();                     // empties the type-ahead buffer
void idleStep();                          // one idle step while waiting

// ---------------------------------------------------------------------------
// Alert box: returns the chosen option (1-based) or 0 for Esc / no choice.
int alert(std::string_view message, const std::vector<std::string>& options);

// Trace facility: writes the line to the debug output when the trace level set at
// start is at least `level`.
void trace(int level, std::string_view line);

}  // namespace rt
