// Device contexts, drawing objects, text in a rectangle, icons and bitmaps, the
// platform's multiply-then-divide and the user fonts of the console window.
#include <windows.h>

#include <string>

#include "draw/base/context.h"
#include "draw/base/geometry.h"
#include "draw/base/helpers.h"
#include "runtime/core/args.h"

namespace {

HDC dcArg(const rt::Args& args) { return draw_HandleArg<HDC>(args, 1); }

COLORREF colourArg(const rt::Args& args, int i) {
  return static_cast<COLORREF>(static_cast<uint32_t>(draw_ArgInt(args, i)));
}

// Whether the console window record owns the object: its console font, its memory
// bitmap, its current pen and brush and its fixed pens and brushes. The record
// selects them again and deletes them itself when it replaces them or goes away.
bool recordOwns(const WvtWindow* w, HGDIOBJ object) {
  const HGDIOBJ owned[] = {
      w->font,        w->memoryBitmap, w->penWhite,      w->penBlack,   w->penLightGrey,
      w->penDarkGrey, w->penPalette7,  w->penNull,       w->currentPen, w->currentBrush,
      w->brushHatch,  w->brushBlack,   w->brushPalette7,
  };
  for (HGDIOBJ held : owned) {
    if (held && draw_SameHandle(held, object)) return true;
  }
  return false;
}

// A resource number: the low 16 bits of the number.
LPCSTR resourceNumber(const rt::Value& v) {
  return MAKEINTRESOURCEA(static_cast<uint16_t>(draw_Integer(v)));
}

}  // namespace

rt::Value draw_GetWindowDc(rt::Args& args) {
  return draw_HandleValue(GetDC(draw_HandleArg<HWND>(args, 1)));
}

rt::Value draw_ReleaseWindowDc(rt::Args& args) {
  return rt::Value::logical(
      ReleaseDC(draw_HandleArg<HWND>(args, 1), draw_HandleArg<HDC>(args, 2)) != 0);
}

rt::Value draw_SetDcTextColor(rt::Args& args) {
  return rt::Value::integer(SetTextColor(dcArg(args), colourArg(args, 2)));
}

rt::Value draw_SetDcBackColor(rt::Args& args) {
  return rt::Value::integer(SetBkColor(dcArg(args), colourArg(args, 2)));
}

rt::Value draw_SetDcBackMode(rt::Args& args) {
  return rt::Value::integer(SetBkMode(dcArg(args), draw_ArgInt(args, 2)));
}

rt::Value draw_GetStockGdiObject(rt::Args& args) {
  return draw_HandleValue(GetStockObject(draw_ArgInt(args, 1)));
}

rt::Value draw_SelectGdiObject(rt::Args& args) {
  return draw_HandleValue(SelectObject(dcArg(args), draw_HandleArg<HGDIOBJ>(args, 2)));
}

rt::Value draw_DeleteGdiObject(rt::Args& args) {
  // Through the context, so that an object the console window's DCs still hold is
  // deselected there first and really freed. A slot that holds it lets go of it, so
  // the record never deletes the dead handle again (perhaps another object's by then).
  // What the record itself owns is not deleted: it would go on drawing with the dead
  // handle and delete it a second time. Replacing the current pen or brush frees the
  // old one.
  WvtWindow* w = draw_Window();
  const auto object = draw_HandleArg<HGDIOBJ>(args, 1);
  if (w && object && recordOwns(w, object)) return rt::Value::logical(false);
  if (w && object) {
    for (HFONT& font : w->userFonts) {
      if (font && draw_SameHandle(font, object)) font = nullptr;
    }
    for (HPEN& pen : w->userPens) {
      if (pen && draw_SameHandle(pen, object)) pen = nullptr;
    }
  }
  return rt::Value::logical(draw_DeleteObject(w, object));
}

rt::Value draw_CreateLogBrush(rt::Args& args) {
  LOGBRUSH description{};
  description.lbStyle = static_cast<UINT>(draw_ArgInt(args, 1));
  description.lbColor = colourArg(args, 2);
  description.lbHatch = static_cast<ULONG_PTR>(static_cast<LONG_PTR>(draw_ArgInt(args, 3)));
  return draw_HandleValue(CreateBrushIndirect(&description));
}

rt::Value draw_DrawRectangle(rt::Args& args) {
  Rectangle(dcArg(args), draw_ArgInt(args, 2), draw_ArgInt(args, 3), draw_ArgInt(args, 4),
            draw_ArgInt(args, 5));
  return rt::Value();
}

rt::Value draw_DrawTextInRect(rt::Args& args) {
  RECT rect{0, 0, 0, 0};
  draw_RectFromArray(args[3], &rect);
  // The text up to its first zero byte, in a copy with room for the ellipsis that
  // DT_MODIFYSTRING may write into it.
  std::string text = draw_ArgText(args, 2).c_str();
  const int length = static_cast<int>(text.size());
  text.append(4, '\0');
  const int height =
      DrawTextA(dcArg(args), text.data(), length, &rect, static_cast<UINT>(draw_ArgInt(args, 4)));
  return rt::Value::logical(height != 0);
}

rt::Value draw_LoadIconHandle(rt::Args& args) {
  const rt::Value& icon = args[1];
  HICON handle = nullptr;
  if (icon.isNumber()) {
    handle = LoadIconA(draw_Instance(), resourceNumber(icon));
  } else {
    // An icon file, at the size stored in it.
    handle = static_cast<HICON>(
        LoadImageA(nullptr, icon.asText().c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
  }
  return draw_HandleValue(handle);
}

rt::Value draw_LoadBitmapHandle(rt::Args& args) {
  const rt::Value& source = args[1];
  HBITMAP handle = nullptr;
  switch (draw_ArgInt(args, 2)) {
    case 0:
      handle = LoadBitmapA(draw_Instance(), resourceNumber(source));
      break;
    case 1:
      handle = LoadBitmapA(draw_Instance(), source.asText().c_str());
      break;
    case 2:
      handle = static_cast<HBITMAP>(
          LoadImageA(nullptr, source.asText().c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
      break;
    default:
      break;
  }
  return draw_HandleValue(handle);
}

rt::Value draw_MulDivide(rt::Args& args) {
  return rt::Value::integer(
      MulDiv(draw_ArgInt(args, 1), draw_ArgInt(args, 2), draw_ArgInt(args, 3)));
}

rt::Value draw_GetUserFont(rt::Args& args) {
  return draw_HandleValue(draw_SlotFont(draw_Window(), draw_ArgInt(args, 1)));
}
