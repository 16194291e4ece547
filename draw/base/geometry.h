// Cell and pixel geometry of the console window: the script functions that tell
// script code where cells are in pixels, the console window's last repaint
// rectangle and its font, the bit functions, and the conversions between script
// arrays and the platform's rectangles, points and sizes.
//
// Registered by name (draw_utils module): WVT_GETPAINTRECT, WVT_GETXYFROMROWCOL,
// WVT_CLIENTTOSCREEN, WVT_GETFONTINFO, WIN_AND. The draw_ functions below take
// script arguments too but carry no script name.
//
// Without a current window record the metric functions still answer arrays of their
// usual shape, filled with 0 or "", and nothing is drawn or moved.
#pragma once

#include <windows.h>

#include "console/window_record.h"
#include "runtime/core/args.h"
#include "runtime/core/value.h"

// The pixel rectangle of a cell rectangle (both ends included) by the cell-to-pixel
// rule: left and top where cell (top, left) begins, right and bottom one less than
// where cell (bottom + 1, right + 1) begins.
RECT draw_CellRectToPixelRect(const WvtWindow* w, int32_t top, int32_t left, int32_t bottom,
                              int32_t right);

rt::Value WVT_GETPAINTRECT(rt::Args& args);
rt::Value WVT_GETXYFROMROWCOL(rt::Args& args);
rt::Value WVT_CLIENTTOSCREEN(rt::Args& args);
rt::Value WVT_GETFONTINFO(rt::Args& args);
rt::Value WIN_AND(rt::Args& args);

rt::Value draw_BitOr(rt::Args& args);            // nValue, nBits -> number
rt::Value draw_BitNot(rt::Args& args);           // nValue -> number
rt::Value draw_InvalidateCells(rt::Args& args);  // nTop, nLeft, nBottom, nRight -> NIL
rt::Value draw_MouseToCell(rt::Args& args);      // nRow, nCol -> logical
rt::Value draw_MouseScreenPos(rt::Args& args);   // -> {x, y}

// Script arrays and platform records. The readers answer true only for an array of
// exactly 4 (rectangle) or 2 (point, size) elements and otherwise leave the record
// as it was; a non-numeric element reads as 0. The store routines write the
// elements of an existing array (as many of them as it has).
bool draw_RectFromArray(const rt::Value& v, RECT* rect);
bool draw_PointFromArray(const rt::Value& v, POINT* point);
bool draw_SizeFromArray(const rt::Value& v, SIZE* size);
rt::Value draw_ArrayFromRect(const RECT& rect);
rt::Value draw_ArrayFromPoint(const POINT& point);
rt::Value draw_ArrayFromSize(const SIZE& size);
void draw_StoreRect(const RECT& rect, const rt::Value& array);
void draw_StorePoint(const POINT& point, const rt::Value& array);
void draw_StoreSize(const SIZE& size, const rt::Value& array);
