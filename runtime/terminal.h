// The terminal layer: the screen buffer with its cursor and colours, the table of
// console operations that a console driver overrides, the driver registry, and the
// screen services that script functions build on. Portable: no Windows header.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/value.h"
#include "runtime/vm.h"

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

// The calling thread's terminal object, or null when there is none.
Terminal* currentTerminal();

// The base operations of the terminal layer, as a full table.
const TerminalOps& baseOperations();
// Makes a terminal object of rows x cols without a driver: its table holds the base
// operations. For tests and tools; startTerminal makes the program's own.
std::unique_ptr<Terminal> makeTerminal(int rows = 25, int cols = 80);
// Makes `t` the calling thread's current terminal object (null: none); returns the
// previous one.
Terminal* setCurrentTerminal(Terminal* t);

// A terminal object as a script value (pointer kind "terminal"), and back. The value
// does not own the object; terminalFromValue gives null for any other value and for
// a terminal object that no longer exists.
Value terminalHandle(Terminal* t);
Terminal* terminalFromValue(const Value& v);

// Local data of a driver on a terminal object (the slot of its driver id).
void* driverLocalData(Terminal* t, int driverId);
void setDriverLocalData(Terminal* t, int driverId, void* data);

// The names of the registered drivers, in registration order.
std::vector<std::string> registeredDrivers();
// The name of the running driver of the calling thread's terminal ("" when none).
std::string currentDriverName();

// The terminal object's lock counts re-entries of the thread that holds it.
bool lockTerminal(Terminal* t);
void unlockTerminal(Terminal* t);

// Starts the terminal with the chosen driver (switch, BS_GT environment variable,
// BS_GT_<name>_DEFAULT symbol); internal error 9998 "Screen driver initialization
// failure" when none can be chosen. Stops it again.
void startTerminal(std::string_view driverSwitch);
void stopTerminal();
// The driver that startTerminal would choose (null when none).
const DriverRecord* chooseDriver(std::string_view driverSwitch);

// ---------------------------------------------------------------------------
// Screen services (each locks the terminal and ends with a Refresh unless inside
// a display bracket).

void dispBegin();
void dispEnd();
void writeAt(int row, int col, std::string_view text, int colour = -1);  // -1: standard colour
void writeAtCursor(std::string_view text, int colour = -1);              // moves the cursor
void setCursorPos(int row, int col);
void setCursorShape(int shape);
void scroll(int top, int left, int bottom, int right, int rows, int cols, int colour = -1);
void drawBox(int top, int left, int bottom, int right, std::string_view frame, int colour = -1);
// Save and restore of a rectangle as a cell buffer (character byte, then colour
// byte, per cell). Coordinates are clamped to the screen and reversed pairs swapped;
// restore never reads past the buffer.
std::string saveRect(int top, int left, int bottom, int right);
void restoreRect(int top, int left, int bottom, int right, std::string_view cellBuffer);
// The most bytes of a cell buffer that restoreRect with these coordinates takes: the
// clamped rectangle's cells times the bytes of a cell; 0 without a terminal.
size_t restoreRectBytes(int top, int left, int bottom, int right);
// The same restore from a character plane and a colour plane: what restoreRect does
// with the buffer that interleaves them (character byte, then colour byte, per cell;
// the colours used again from their start when there are fewer of them, the
// characters alone as the buffer when there are none), without building it.
void restorePlanes(int top, int left, int bottom, int right, std::string_view characters,
                   std::string_view colours);
int maxRow();
int maxCol();
// Console output at the cursor (QOUT, QQOUT): CR, LF, backspace and bell act, text
// wraps at the right edge and the screen scrolls up past the last row.
void writeConsole(std::string_view text);
void clearScreen();  // CLS: blanks in the standard colour, cursor to 0, 0
int cursorRow();
int cursorCol();
int cursorShape();
// The mode request (SETMODE): the driver's SetMode; false when refused.
bool setMode(int rows, int cols);

// Colour strings ("W+/BG,W+/B"): parse one pair into an attribute byte (-1 when
// the text is not a colour), and set or read the standard colours.
int colourPairToAttribute(std::string_view pair);
std::string setColourString(std::string_view colours);  // returns the previous ones
std::string colourString();                             // the current ones
std::string attributeToColourPair(int attribute);       // 0x1F gives "W+/B"
int standardColour();
// A colour argument of a script function: a text colour pair, or a number taken as
// the attribute itself; anything else gives the standard colour.
int colourFromValue(const Value& v);

// Code pages: the host code page the program selects (BS_CDPSELECT); returns false
// for an unknown name. The terminal's code pages go through SetScreenCodePage and
// SetInputCodePage of the running driver.
bool selectCodePage(std::string_view name);
void setTerminalCodePage(std::string_view termName, std::string_view hostName, bool boxDrawing);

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
// The event mask of key reads: which event codes a read returns (INKEY's second
// argument, else this default). Mouse codes 1001 to 1016 pass only with their bits.
enum EventMask : int {
  kEventMove = 1,        // 1001 mouse move, 1011-1013 drags, 1016 frame move
  kEventLeftDown = 2,    // 1002, 1006
  kEventLeftUp = 4,      // 1003
  kEventRightDown = 8,   // 1004, 1007
  kEventRightUp = 16,    // 1005
  kEventMiddle = 32,     // 1008, 1009, 1010
  kEventWheel = 64,      // 1014, 1015
  kEventKeyboard = 128,  // every other code
  kEventAll = 255,
};
int inkey(double timeoutSeconds, int eventMask);
int nextKey();                   // the key the next read would return, left in the buffer
void keyboardPutCode(int code);  // one key code into the type-ahead buffer
int& defaultEventMask();         // kEventKeyboard at start
// The cancel keys that a key read honours while SET CANCEL is on.
constexpr int kKeyAltC = 302;
constexpr int kKeyCtrlBreak = 256;
// An idle task runs one at a time, in turn, at idle steps.
void addIdleTask(std::function<void()> task);

// ---------------------------------------------------------------------------
// Alert box: returns the chosen option (1-based) or 0 for Esc / no choice.
// The message's lines are separated by ";". Box colour "W+/R", choice colour
// "W+/B" unless a colour pair is given.
int alert(std::string_view message, const std::vector<std::string>& options);
int alert(std::string_view message, const std::vector<std::string>& options,
          std::string_view boxColour);
// //NOALERT: every alert returns 0 at once.
void setAlertsSuppressed(bool suppressed);
bool alertsSuppressed();

// Makes the alert box the choice function of the default error handler (vm.h): a
// suppressed alert counts as "Quit".
void installErrorAlert();

// Trace facility: writes the line to the debug output when the trace level set at
// start is at least `level`.
void trace(int level, std::string_view line);

}  // namespace rt
