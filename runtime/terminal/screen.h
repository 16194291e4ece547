// Screen services of the calling thread's terminal object: output at a position and
// at the cursor, scroll and clear, boxes, save and restore of a rectangle, the
// cursor, the display bracket, the mode request and property access. Each locks the
// terminal and ends with a Refresh unless inside a display bracket.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/terminal/driver.h"

namespace rt {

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

// Property access by code through the current terminal's Info operation.
bool terminalInfo(int code, InfoRequest& request);

}  // namespace rt
