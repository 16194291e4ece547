// "Mark and Copy": a rectangle dragged with the left button after the system-menu
// item was chosen is highlighted cell by cell and copied to the clipboard as text.
#pragma once

#include <windows.h>

#include <string>

#include "console/window_record.h"

// Left button down while armed: the selection starts at client pixel (x, y).
void wvt_SelectStart(WvtWindow* record, int x, int y);
// Mouse move while selecting: the highlight follows the point, whole cells only.
void wvt_SelectDrag(WvtWindow* record, int x, int y);
// Left button up while selecting: the highlight goes and the cells go to the
// clipboard.
void wvt_SelectEnd(WvtWindow* record);
// The mouse, held by the drag, went to another window (`newOwner`) or to none before
// the release: the selection ends without a copy.
void wvt_SelectCaptureLost(WvtWindow* record, HWND newOwner);

// The cells (RECT of columns and rows, both ends included) touched by the pixel
// rectangle spanned by the anchor and the current point.
RECT wvt_SelectionCells(const WvtWindow* record);
// The text of a cell rectangle: the low byte of each cell's character as the screen
// buffer holds it, CR LF after each row; a row ends early at the buffer's edge.
std::string wvt_SelectionText(WvtWindow* record, const RECT& cells);
