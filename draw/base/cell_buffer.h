// Reading and writing a cell rectangle of the screen buffer as two byte buffers, one
// of characters and one of colour attributes, through the calling thread's terminal
// object.
//
// Rows and columns are unsigned 16-bit numbers, both ends included. Cells are taken
// row by row and left to right; a cell that the terminal layer refuses (past the
// last column) ends its row, and the next row follows without a gap. The loops never
// go past the screen nor past either buffer's length.
//
// Portable: no Windows header.
#pragma once

#include <cstddef>
#include <cstdint>

// Fills chars[k] with the low byte of each cell's character and colours[k] with its
// colour attribute. Does nothing without a terminal object.
void draw_GetStringAttrib(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right, char* chars,
                          size_t charsSize, char* colours, size_t coloursSize);

// Stores chars[k] with colours[k] (attribute byte 0) into each cell inside one screen
// update: the terminal object stays locked for the loop, which ends with a refresh
// unless a display bracket is open.
void draw_PutStringAttrib(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right,
                          const char* chars, size_t charsSize, const char* colours,
                          size_t coloursSize);
