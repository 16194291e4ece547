// The drawing context of the console drawing library: what every drawing function
// shares. It reaches the console window record of the calling thread's current
// terminal object, turns cells and cell rectangles into pixels, reads colour
// arguments and font descriptions, repeats drawing on the memory bitmap in GUI mode,
// and deletes drawing objects only once no device context still holds them.
//
// A draw function reads its script arguments with the readers of arguments.h and
// starts from draw_Window(); when there is no record (a terminal object of another
// driver, or none at all) it draws nothing and returns its "no window" result.
#pragma once

#include <windows.h>

#include <cstdint>

#include "console/window_record.h"
#include "draw/base/arguments.h"
#include "draw/base/colours.h"
#include "runtime/core/args.h"
#include "runtime/core/value.h"

// The console window record of the calling thread's current terminal object; null
// when the thread has none or its terminal object runs another driver.
WvtWindow* draw_Window();

// The module instance handle that the runtime's Windows entry recorded at start-up
// (the one the system handed to the program); null when the program was not started
// through that entry.
HINSTANCE draw_Instance();

// ---------------------------------------------------------------------------
// Cells and pixels. Products and sums are computed in 64 bits and then wrapped to 32,
// so no row, column or cell size makes them overflow.

// The client pixel where cell (row, col) begins; row and column are first reduced to
// unsigned 16-bit numbers, so -1 is 65535.
POINT draw_CellToPixel(const WvtWindow* w, int32_t col, int32_t row);

// The pixels inside a cell rectangle (both ends included), offsets added: with 8 x 16
// cells and no offsets, the single cell (0, 0) is left 0, top 0, right 7, bottom 15.
RECT draw_InnerRect(const WvtWindow* w, int32_t top, int32_t left, int32_t bottom, int32_t right,
                    const DrawPixelOffsets& offsets = {});
// One pixel outside the inner rectangle on every side.
RECT draw_OuterRect(const WvtWindow* w, int32_t top, int32_t left, int32_t bottom, int32_t right,
                    const DrawPixelOffsets& offsets = {});
// Both rectangles with the cell rectangle in arguments first .. first + 3 (top, left,
// bottom, right) and the offsets array in argument `offsetsArg`.
RECT draw_InnerRectArgs(const WvtWindow* w, const rt::Args& args, int first, int offsetsArg);
RECT draw_OuterRectArgs(const WvtWindow* w, const rt::Args& args, int first, int offsetsArg);

// ---------------------------------------------------------------------------
// Colour arguments: a number is the colour itself; a colour string, or the standard
// colour when the argument is anything else or not given, picks a palette entry.

COLORREF draw_BackColourArg(const WvtWindow* w, const rt::Args& args, int i);
COLORREF draw_TextColourArg(const WvtWindow* w, const rt::Args& args, int i);

// ---------------------------------------------------------------------------
// Font descriptions: ten arguments at positions that differ by function.

struct DrawFontArgs {
  int face, height, width, weight, italic, underline, strikeOut, charset, quality, angle;
};
inline constexpr DrawFontArgs DRAW_FONT_ARGS_PAINT_TEXT = {8, 9, 10, 11, 14, 15, 16, 13, 12, 5};
inline constexpr DrawFontArgs DRAW_FONT_ARGS_NEW_HANDLE = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
inline constexpr DrawFontArgs DRAW_FONT_ARGS_SLOT_FONT = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// The logical font record of a description; what is not given takes the record's
// font request (face, height, width, character set) or 0 / false. The face keeps at
// most 31 characters; the escapement is the angle in tenths of a degree.
LOGFONTA draw_FontDescription(const WvtWindow* w, const rt::Args& args, const DrawFontArgs& at);
// The font of a description; null when the system refuses it.
HFONT draw_CreateFont(const WvtWindow* w, const rt::Args& args, const DrawFontArgs& at);

// ---------------------------------------------------------------------------
// Mirror drawing: `paint(dc)` draws on windowDc and, in GUI mode, the same drawing is
// repeated at once on memoryDc (which the paint copies back to the window), so the
// memory bitmap holds the same picture. The result is that of the last call.
// `paint` selects its own pens, brushes, fonts, colours and modes into each DC.
template <typename Paint>
auto draw_Mirrored(const WvtWindow* w, Paint&& paint) -> decltype(paint(HDC{})) {
  auto result = paint(w->windowDc);
  if (w->guiMode) result = paint(w->memoryDc);
  return result;
}

// ---------------------------------------------------------------------------
// Drawing objects

// Deletes a pen, brush or font (and any other GDI object). An object that windowDc,
// memoryDc or compatibleDc still has selected is first replaced there by a stock
// object of its kind, so the deletion really frees it. `w` may be null (then no DC
// is looked at). The system's answer: true when the object was deleted.
bool draw_DeleteObject(const WvtWindow* w, HGDIOBJ object);

// Slot numbers 1 to 50 address the pen, font and picture tables; anything else is no
// slot. The number is read as a 32-bit integer first.
constexpr bool draw_IsSlot(int32_t slot) { return slot >= 1 && slot <= WVT_PICTURE_SLOTS; }
// The font or pen in a slot; null for an empty slot and for a number that is no slot.
HFONT draw_SlotFont(const WvtWindow* w, int32_t slot);
HPEN draw_SlotPen(const WvtWindow* w, int32_t slot);

// Script-argument functions that change the drawing state (registered under no
// script name; arguments by position, defaults when not given).
//   draw_ReplaceCurrentPen(style, width [0], colour [0])         -> logical
//   draw_ReplaceCurrentBrush(style, colour [0], hatch [0])       -> logical
//   draw_MakeSlotPen(slot, style [0], width [0], colour [0])     -> logical
//   draw_MakeSlotFont(slot, font description at 2 .. 11)         -> NIL
//   draw_NewFontHandle(font description at 1 .. 10)             -> handle number, 0 on failure
// Without a window record they create nothing and return false, NIL or 0.
rt::Value draw_ReplaceCurrentPen(rt::Args& args);
rt::Value draw_ReplaceCurrentBrush(rt::Args& args);
rt::Value draw_MakeSlotPen(rt::Args& args);
rt::Value draw_MakeSlotFont(rt::Args& args);
rt::Value draw_NewFontHandle(rt::Args& args);

// A handle as a script number: its low 32 bits as a signed number, 0 for none.
rt::Value draw_HandleValue(const void* handle);
// Whether two handles name the same object: only their low 32 bits count. The
// system reads no more of a handle, and a 64-bit process may hold one handle
// zero-extended (as the system hands it out) and sign-extended (as it comes back
// from a script number).
inline bool draw_SameHandle(const void* a, const void* b) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a)) ==
         static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b));
}
// A handle argument: the low 32 bits of the number, sign-extended to the pointer
// width as the system does for handles passed between 32- and 64-bit code.
template <typename Handle>
Handle draw_HandleArg(const rt::Args& args, int i) {
  const auto low = static_cast<int32_t>(draw_ArgHandle(args, i));
  return reinterpret_cast<Handle>(static_cast<intptr_t>(low));
}
