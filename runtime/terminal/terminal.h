// The terminal layer: the life of terminal objects and the choice of their driver,
// and the screen services that script functions build on. Portable: no Windows
// header. Drivers see runtime/terminal/driver.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/core/vm.h"
#include "runtime/terminal/driver.h"

namespace rt {

// A code page known by name ("EN" and at least one more).
struct CodePage {
  std::string name;
  std::string upperLetters;  // letter i of the upper-case set
  std::string lowerLetters;  // letter i of the lower-case set, same length
};
const CodePage* findCodePage(std::string_view name);
const CodePage* currentCodePage();  // the host code page selected by the program

// Frees a terminal object that makeTerminal made.
struct TerminalDeleter {
  void operator()(Terminal* t) const;
};
using TerminalPtr = std::unique_ptr<Terminal, TerminalDeleter>;

// The calling thread's terminal object, or null when there is none.
Terminal* currentTerminal();

// Makes a terminal object of rows x cols without a driver: its table holds the base
// operations. For tests and tools; startTerminal makes the program's own.
TerminalPtr makeTerminal(int rows = 25, int cols = 80);
// Makes `t` the calling thread's current terminal object (null: none); returns the
// previous one.
Terminal* setCurrentTerminal(Terminal* t);

// A terminal object as a script value (pointer kind "terminal"), and back. The value
// does not own the object; terminalFromValue gives null for any other value and for
// a terminal object that no longer exists.
Value terminalHandle(Terminal* t);
Terminal* terminalFromValue(const Value& v);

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
// Gives a terminal object the registered driver of that name as startTerminal gives
// it the chosen one: the base operations copied into the driver's super table, then
// its FuncInit, and its driver id. Init is the caller's to call. False when there is
// no such driver or its FuncInit refuses.
bool installDriver(Terminal* t, std::string_view driverName);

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
