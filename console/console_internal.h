// Internal functions of the console window driver, shared between its source files
// and with the console drawing library. Everything runs on the thread that owns the
// terminal object and its window.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "console/registration.h"
#include "console/window_record.h"
#include "runtime/core/symbols.h"
#include "runtime/core/value.h"
#include "runtime/terminal/driver.h"

// ---------------------------------------------------------------------------
// Window record and window table (window_table.cpp)

// A new record with its defaults, drawing objects and call-outs, or null when the
// window table already holds 256 records.
WvtWindow* wvt_MakeWindowRecord(rt::Terminal* terminal, HINSTANCE instance);
bool wvt_AddToTable(WvtWindow* record);
// The record whose windowHandle is `window`, or null.
WvtWindow* wvt_FindByHandle(HWND window);
// Removes the record from the table, destroys its window and frees it.
void wvt_ReleaseWindowRecord(WvtWindow* record);
void wvt_MakeDrawingObjects(WvtWindow* record);
void wvt_DropDrawingObjects(WvtWindow* record);
// Number of live records (for tests and diagnostics).
int wvt_WindowCount();

// The record of the calling thread's current terminal object, or null.
WvtWindow* wvt_CurrentWindow();
// The record that a terminal object keeps in this driver's local-data slot, or null.
WvtWindow* wvt_WindowOf(rt::Terminal* terminal);

// Evaluates the terminal object's notifier block with `event`; its result as an
// integer, 0 when there is no block, the call was refused or the result is not numeric.
int wvt_RaiseNotifier(WvtWindow* record, int event);

// Calls a call-out symbol inside a re-entrant call section when it is set; the
// result is discarded.
void wvt_CallOut(const rt::Function* callout, std::initializer_list<rt::Value> args);

// The default error handler's question comes up (true) or has been answered (false):
// the console takes the keyboard for it and gives it back (error_question.cpp).
void wvt_ErrorQuestion(bool asking);

// Ends the program through the runtime's internal-error routine, code 10001.
[[noreturn]] void wvt_Fatal(const char* text);

// ---------------------------------------------------------------------------
// Driver registration and terminal operations (driver.cpp)

// The driver's copy of the terminal layer's base operations.
rt::TerminalOps& wvt_SuperTable();
// The driver's local-data slot number (-1 before registration).
int wvt_DriverId();

bool wvt_FuncInit(rt::TerminalOps& table);
void wvt_Init(rt::Terminal* terminal, intptr_t stdIn, intptr_t stdOut, intptr_t stdErr);
void wvt_Exit(rt::Terminal* terminal);
bool wvt_SetMode(rt::Terminal* terminal, int rows, int cols);
void wvt_Redraw(rt::Terminal* terminal, int row, int col, int count);
void wvt_Refresh(rt::Terminal* terminal);
std::string wvt_Version(rt::Terminal* terminal, int kind);
void wvt_Tone(rt::Terminal* terminal, double frequency, double durationTicks);
bool wvt_SetScreenCodePage(rt::Terminal* terminal, const char* termName, const char* hostName,
                           bool boxDrawing);
bool wvt_SetInputCodePage(rt::Terminal* terminal, const char* termName, const char* hostName);
bool wvt_PutCell(rt::Terminal* terminal, int row, int col, uint8_t colour, uint8_t attribute,
                 uint16_t character);
int wvt_PutRun(rt::Terminal* terminal, int row, int col, const rt::ScreenCell* cells, int count);
int wvt_ReadKey(rt::Terminal* terminal, int eventMask);
bool wvt_mouse_IsPresent(rt::Terminal* terminal);
void wvt_mouse_GetPos(rt::Terminal* terminal, int* row, int* col);
bool wvt_mouse_ButtonState(rt::Terminal* terminal, int button);
int wvt_mouse_CountButton(rt::Terminal* terminal);

// Property interface (property.cpp).
bool wvt_Info(rt::Terminal* terminal, int code, rt::InfoRequest& request);
// Pixel graphics on the window (gfx.cpp).
int wvt_gfx_Primitive(rt::Terminal* terminal, int type, int top, int left, int bottom, int right,
                      int colour);

// ---------------------------------------------------------------------------
// Window creation, fonts and sizing (window_create.cpp, window_size.cpp)

void wvt_DeclareWindowClass(HINSTANCE instance);  // failure is fatal
void wvt_ForgetWindowClass(HINSTANCE instance);
bool wvt_MakeWindow(WvtWindow* record);
HWND wvt_CallCreateWindow(WvtWindow* record);
// The widths a font request may hold: cells of at most 32767 pixels, the extent of
// a 16-bit coordinate. A negative width forces the cell width to its absolute value,
// so the range is the same on both sides; requests from scripts are held to it.
constexpr int WVT_MAX_FONT_WIDTH = 32767;
inline int wvt_FontWidthInRange(int64_t width) {
  return static_cast<int>(std::clamp<int64_t>(width, -WVT_MAX_FONT_WIDTH, WVT_MAX_FONT_WIDTH));
}
// The pixels of `cells` cells of `cellPixels` each, plus `extra`: taken in 64 bits and
// held to what a window coordinate can hold.
inline LONG wvt_PixelExtent(int64_t cells, int64_t cellPixels, int64_t extra = 0) {
  return static_cast<LONG>(std::clamp<int64_t>(cells * cellPixels + extra, INT32_MIN, INT32_MAX));
}

// A font from a request; height 0 or less gives the stock OEM fixed font. Null
// when the system refuses.
HFONT wvt_MakeFont(const char* face, int height, int width, int weight, int quality, int charset);
// Deletes the font in use, first handing the record's device contexts a stock font,
// and leaves none, so that the next sizing builds it from the font request.
void wvt_DropFontInUse(WvtWindow* record);
bool wvt_StoreSize(WvtWindow* record, int rows, int cols);
bool wvt_ApplySize(WvtWindow* record, int rows, int cols);
void wvt_SizeWindowToGrid(WvtWindow* record);
// Moves and sizes the console window (window_place.cpp) without activating it; a null
// band keeps its Z order. True when the system did it.
bool wvt_PlaceWindow(HWND window, HWND band, int x, int y, int width, int height, UINT flags);
// Shows the console window with a show command, leaving the activation where it is:
// the active window stays active, any other one is shown without activation.
void wvt_ShowWindow(HWND window, int command);
// Hides the window and shows it normally again (a new frame style needs it), leaving
// the activation where it was.
void wvt_ReshowWindow(HWND window);
void wvt_RefitFont(WvtWindow* record);
void wvt_RefitRowsCols(WvtWindow* record);
// Whether rows x cols cells of `font` fit the work area (frame not counted). A null
// window measures on the screen's device context.
bool wvt_FitsOnScreen(HWND window, int rows, int cols, HFONT font, int fontWidth);
void wvt_MakeMemoryBitmap(WvtWindow* record);
void wvt_ResizeMemoryBitmap(WvtWindow* record);
void wvt_CopyFromMemoryBitmap(WvtWindow* record, const RECT& rect);
void wvt_MakeTooltip(WvtWindow* record);
bool wvt_PutTitle(HWND window, const char* text);
// The window title, at most 127 characters; false (and `out` untouched) when empty.
bool wvt_ReadTitle(HWND window, std::string* out);
void wvt_MenuCommand(WvtWindow* record, int id);

// Cell geometry. Points and cell rectangles use POINT {x = col, y = row} and
// RECT {left, top, right, bottom} in columns and rows.
POINT wvt_CellToPoint(const WvtWindow* record, int col, int row);
RECT wvt_CellRectToPixels(const WvtWindow* record, int left, int top, int right, int bottom);
POINT wvt_PointToCell(const WvtWindow* record, int x, int y);
RECT wvt_PixelsToCellRect(const WvtWindow* record, int left, int top, int right, int bottom);
void wvt_StoreMousePos(WvtWindow* record, int row, int col);

// Input helpers.
void wvt_PutKeyByModifiers(WvtWindow* record, int normal, int shift, int alt, int ctrl);
uint8_t wvt_OemChar(uint8_t byte);

// ---------------------------------------------------------------------------
// Window procedure, painting and caret (window_proc.cpp, paint.cpp, caret.cpp)

LRESULT CALLBACK wvt_ConsoleProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void wvt_PumpMessages(WvtWindow* record);
bool wvt_RouteDialogMessage(WvtWindow* record, MSG* message);
// WM_PAINT: repaints the window's update region, when it has one.
void wvt_PaintMessage(WvtWindow* record);
void wvt_DrawRun(WvtWindow* record, HDC dc, int col, int row, uint8_t colour, const char* bytes,
                 int count);
void wvt_PlaceCaret(WvtWindow* record);
void wvt_DropCaret(WvtWindow* record);

// ---------------------------------------------------------------------------
// Keyboard translation and key queue (keyboard.cpp, key_queue.cpp)

void wvt_QueueKey(WvtWindow* record, int key);
bool wvt_NextKey(WvtWindow* record, int* key);
LRESULT wvt_HandleKeyboard(WvtWindow* record, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Mouse input and Mark and Copy (mouse.cpp)

void wvt_HandleMouse(WvtWindow* record, UINT message, WPARAM wParam, LPARAM lParam);
