/*
 * Supplies what the drawing functions share: the current window record and module instance,
 * cell-to-pixel conversion, colour arguments, font records and object deletion. Pixel arithmetic
 * runs in 64 bits and is wrapped back to 32 by draw_Wrap32. draw_DeleteObject uses stockFor and
 * unselect to swap an object out of the record's three device contexts before freeing it.
 */
#include "draw/base/context.h"

#include <cstdlib>
#include <cstring>

#include "console/console_internal.h"
#include "runtime/core/args.h"
#include "runtime/core/platform.h"

WvtWindow* draw_Window() { return wvt_CurrentWindow(); }

HINSTANCE draw_Instance() { return static_cast<HINSTANCE>(rt::platform().moduleInstance()); }

POINT draw_CellToPixel(const WvtWindow* w, int32_t col, int32_t row) {
  // The 16-bit cast comes first: col -1 becomes 65535, and with 8-pixel cells x is 524280.
  const int64_t x = int64_t{static_cast<uint16_t>(col)} * w->cellWidth;
  const int64_t y = int64_t{static_cast<uint16_t>(row)} * w->cellHeight;
  return POINT{draw_Wrap32(x), draw_Wrap32(y)};
}

RECT draw_InnerRect(const WvtWindow* w, int32_t top, int32_t left, int32_t bottom, int32_t right,
                    const DrawPixelOffsets& offsets) {
  const int64_t width = w->cellWidth;
  const int64_t height = w->cellHeight;
  // Rows and columns keep their sign here, unlike draw_CellToPixel; the right edge is the next
  // cell's first pixel minus one, so columns 2 to 3 with 8-pixel cells give left 16, right 31.
  return RECT{draw_Wrap32(left * width + offsets.left), draw_Wrap32(top * height + offsets.top),
              draw_Wrap32((int64_t{right} + 1) * width - 1 + offsets.right),
              draw_Wrap32((int64_t{bottom} + 1) * height - 1 + offsets.bottom)};
}

RECT draw_OuterRect(const WvtWindow* w, int32_t top, int32_t left, int32_t bottom, int32_t right,
                    const DrawPixelOffsets& offsets) {
  const RECT inner = draw_InnerRect(w, top, left, bottom, right, offsets);
  return RECT{draw_Wrap32(int64_t{inner.left} - 1), draw_Wrap32(int64_t{inner.top} - 1),
              draw_Wrap32(int64_t{inner.right} + 1), draw_Wrap32(int64_t{inner.bottom} + 1)};
}

RECT draw_InnerRectArgs(const WvtWindow* w, const rt::Args& args, int first, int offsetsArg) {
  return draw_InnerRect(w, draw_ArgInt(args, first), draw_ArgInt(args, first + 1),
                        draw_ArgInt(args, first + 2), draw_ArgInt(args, first + 3),
                        draw_PixelOffsets(args[offsetsArg]));
}

RECT draw_OuterRectArgs(const WvtWindow* w, const rt::Args& args, int first, int offsetsArg) {
  return draw_OuterRect(w, draw_ArgInt(args, first), draw_ArgInt(args, first + 1),
                        draw_ArgInt(args, first + 2), draw_ArgInt(args, first + 3),
                        draw_PixelOffsets(args[offsetsArg]));
}

COLORREF draw_BackColourArg(const WvtWindow* w, const rt::Args& args, int i) {
  return draw_BackColourFrom(w->palette, args[i]);
}

COLORREF draw_TextColourArg(const WvtWindow* w, const rt::Args& args, int i) {
  return draw_TextColourFrom(w->palette, args[i]);
}

LOGFONTA draw_FontDescription(const WvtWindow* w, const rt::Args& args, const DrawFontArgs& at) {
  LOGFONTA font{};
  // The face comes from the argument when given, else the record's font request.
  const char* face = args.given(at.face) ? draw_ArgText(args, at.face).c_str() : w->fontFace;
  // At most 31 characters, cut at a zero byte; the record was zero-filled, so the
  // name stays terminated.
  std::memcpy(font.lfFaceName, face, strnlen(face, LF_FACESIZE - 1));
  font.lfHeight = draw_ArgInt(args, at.height, w->fontHeight);
  // The record's width may be stored negative; the default uses its magnitude, so -8 asks for 8.
  font.lfWidth = draw_ArgInt(args, at.width, std::abs(w->fontWidth));
  font.lfWeight = draw_ArgInt(args, at.weight, 0);
  font.lfItalic = draw_ArgFlag(args, at.italic, false) ? 1 : 0;
  font.lfUnderline = draw_ArgFlag(args, at.underline, false) ? 1 : 0;
  font.lfStrikeOut = draw_ArgFlag(args, at.strikeOut, false) ? 1 : 0;
  font.lfCharSet = static_cast<BYTE>(draw_ArgInt(args, at.charset, w->fontCharset));
  font.lfQuality = static_cast<BYTE>(draw_ArgInt(args, at.quality, 0));
  // Degrees become tenths: an angle of 45 gives escapement 450.
  font.lfEscapement = draw_Wrap32(int64_t{draw_ArgInt(args, at.angle, 0)} * 10);
  font.lfOrientation = 0;
  font.lfOutPrecision = 0;
  font.lfClipPrecision = 0;
  font.lfPitchAndFamily = 0;
  return font;
}

HFONT draw_CreateFont(const WvtWindow* w, const rt::Args& args, const DrawFontArgs& at) {
  const LOGFONTA font = draw_FontDescription(w, args, at);
  return CreateFontIndirectA(&font);
}

namespace {

// The stock object that stands in for a deleted object of the same kind.
HGDIOBJ stockFor(DWORD kind) {
  switch (kind) {
    case OBJ_PEN:
      return GetStockObject(BLACK_PEN);
    case OBJ_BRUSH:
      return GetStockObject(WHITE_BRUSH);
    case OBJ_FONT:
      return GetStockObject(SYSTEM_FONT);
    default:
      return nullptr;
  }
}

void unselect(HDC dc, HGDIOBJ object, DWORD kind, HGDIOBJ stock) {
  // draw_SameHandle lets a handle that came back sign-extended from a script still match the
  // selected one.
  if (dc && draw_SameHandle(GetCurrentObject(dc, kind), object)) SelectObject(dc, stock);
}

}  // namespace

bool draw_DeleteObject(const WvtWindow* w, HGDIOBJ object) {
  if (!object) return false;
  DWORD kind = GetObjectType(object);
  // Extended pens are treated as pens, so they are looked up with OBJ_PEN and replaced by the
  // stock black pen.
  if (kind == OBJ_EXTPEN) kind = OBJ_PEN;
  // Kinds without a stock object, and a null record, skip the unselecting and go straight to
  // deletion.
  if (HGDIOBJ stock = stockFor(kind); stock && w) {
    unselect(w->windowDc, object, kind, stock);
    unselect(w->memoryDc, object, kind, stock);
    unselect(w->compatibleDc, object, kind, stock);
  }
  return DeleteObject(object) != FALSE;
}

rt::Value draw_HandleValue(const void* handle) {
  // The pointer's bits become an integer whose low 32 bits are kept as a signed number.
  return rt::Value::integer(draw_Wrap32(static_cast<int64_t>(reinterpret_cast<uintptr_t>(handle))));
}
