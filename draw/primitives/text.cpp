// Text at a cell in a font of its own or of a font slot, text placed in a cell
// rectangle, and text formatted into one with word breaks.
#include <windows.h>

#include <string>

#include "draw/base/cell_pixels.h"
#include "draw/base/context.h"
#include "draw/primitives/control_layout.h"
#include "draw/primitives/shapes.h"
#include "runtime/core/args.h"

namespace {

// The length handed to the ANSI text calls below is the string's byte count, cast to int.
int textLength(const std::string& text) { return static_cast<int>(text.size()); }

// A font handle passed as a number, or null when the number is not a font: the
// device context then keeps the font it has.
HFONT fontArg(const rt::Args& args, int i) {
  HFONT font = draw_HandleArg<HFONT>(args, i);
  // Checking the object type means a pen, brush or invalid number gives null, so the SelectObject
  // calls below are skipped and the current font stays.
  return font && GetObjectType(font) == OBJ_FONT ? font : nullptr;
}

// Where the text of draw_PaintText and draw_PaintTextSlotFont starts: the cell's
// pixel with element 2 of the offsets added to x and element 1 to y.
POINT textOrigin(const WvtWindow* w, const rt::Args& args, int offsetsArg) {
  // Argument 2 (the column) is passed before argument 1 (the row).
  const POINT cell = draw_CellToPixel(w, draw_ArgInt(args, 2), draw_ArgInt(args, 1));
  const rt::Value& offsets = args[offsetsArg];
  // The sums are made in 64 bits and narrowed back with draw_Wrap32. For example, a cell at (80,
  // 32) with offsets {4, -2} starts the text at x 78, y 36.
  return POINT{draw_Wrap32(int64_t{cell.x} + draw_ElementInt(offsets, 2)),
               draw_Wrap32(int64_t{cell.y} + draw_ElementInt(offsets, 1))};
}

// Placement and colours are computed once, so both device contexts get identical values.
struct TextAtCell {
  POINT origin;
  COLORREF textColour, backColour;
  UINT alignment;
};

// Text output at a cell; the font stays selected unless `restoreFont` is set.
void drawAtCell(const WvtWindow* w, const TextAtCell& at, const std::string& text, HFONT font,
                bool restoreFont) {
  // draw_Mirrored calls the lambda for each device context, so colours, alignment and font are set
  // on each one separately.
  draw_Mirrored(w, [&](HDC dc) {
    SetBkColor(dc, at.backColour);
    SetTextColor(dc, at.textColour);
    SetTextAlign(dc, at.alignment);
    // SelectObject returns the font selected before. With restoreFont set, that font is put back
    // after the output, so the caller may delete `font` without it remaining selected.
    const HGDIOBJ previous = SelectObject(dc, font);
    ExtTextOutA(dc, at.origin.x, at.origin.y, 0, nullptr, text.data(),
                static_cast<UINT>(textLength(text)), nullptr);
    if (restoreFont && previous) SelectObject(dc, previous);
    return true;
  });
}

// Turns the anchor chosen by draw::textInRect into a horizontal SetTextAlign flag. Left gives
// TA_LEFT.
UINT anchorAlignment(draw::TextAnchor anchor) {
  switch (anchor) {
    case draw::TextAnchor::Right:
      return TA_RIGHT;
    case draw::TextAnchor::Centre:
      return TA_CENTER;
    case draw::TextAnchor::Left:
      break;
  }
  return TA_LEFT;
}

// The alignment argument of draw_PaintTextBlock: 1 is right, 2 is centred, and any other value (0,
// negative, 3 and up) is left.
UINT blockAlignment(int32_t alignment) {
  switch (alignment) {
    case 1:
      return DT_RIGHT;
    case 2:
      return DT_CENTER;
    default:
      return DT_LEFT;
  }
}

}  // namespace

// Builds its own font from the description at arguments 8 to 16, draws with it, and deletes it
// afterwards. If no font can be made, the result is .F. and nothing is drawn.
rt::Value draw_PaintText(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w) return rt::Value::logical(false);
  HFONT font = draw_CreateFont(w, args, DRAW_FONT_ARGS_PAINT_TEXT);
  if (!font) return rt::Value::logical(false);
  // The offsets are argument 17, the colours arguments 6 and 7, and the alignment flags argument
  // 4. The default 0 equals TA_LEFT | TA_TOP | TA_NOUPDATECP.
  const TextAtCell at{textOrigin(w, args, 17), draw_TextColourArg(w, args, 6),
                      draw_BackColourArg(w, args, 7), static_cast<UINT>(draw_ArgInt(args, 4, 0))};
  drawAtCell(w, at, draw_ArgText(args, 3), font, true);
  // The delete happens only after drawAtCell has put the previous font back on every context.
  draw_DeleteObject(w, font);
  return rt::Value::logical(true);
}

// Uses the font held in the slot given by argument 7 and leaves it selected; it is not deleted
// here.
rt::Value draw_PaintTextSlotFont(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  HFONT font = draw_SlotFont(w, draw_ArgInt(args, 7));
  if (!font) return rt::Value::logical(false);
  const TextAtCell at{textOrigin(w, args, 8), draw_TextColourArg(w, args, 5),
                      draw_BackColourArg(w, args, 6), static_cast<UINT>(draw_ArgInt(args, 4, 0))};
  drawAtCell(w, at, draw_ArgText(args, 3), font, false);
  return rt::Value::logical(true);
}

rt::Value draw_PaintTextInRect(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  // Without a window nothing is drawn, but the result is still .T.
  if (!w) return rt::Value::logical(true);
  // The rectangle comes from arguments 1 to 4, with the offsets at argument 11.
  const RECT r = draw_CellPixelRectArgs(w, args, 1, 11);
  const std::string& text = draw_ArgText(args, 5);
  const COLORREF textColour = draw_TextColourArg(w, args, 8);
  const COLORREF backColour = draw_BackColourArg(w, args, 9);
  HFONT font = fontArg(args, 10);
  auto prepare = [&](HDC dc) {
    SetTextColor(dc, textColour);
    SetBkColor(dc, backColour);
    if (font) SelectObject(dc, font);
  };
  // Measured once, on windowDc.
  prepare(w->windowDc);
  SIZE extent{};
  // Only the text height, extent.cy, is passed on. With the horizontal mode (argument 6) and
  // vertical mode (argument 7), it lets textInRect choose the anchor and the starting point.
  GetTextExtentPoint32A(w->windowDc, text.data(), textLength(text), &extent);
  const draw::TextPlacement place =
      draw::textInRect(draw::PixelBox{r.left, r.top, r.right, r.bottom}, draw_ArgInt(args, 6, 0),
                       draw_ArgInt(args, 7, 0), extent.cy);
  draw_Mirrored(w, [&](HDC dc) {
    // windowDc was already prepared for measuring, so only the other context is prepared here.
    if (dc != w->windowDc) prepare(dc);
    SetTextAlign(dc, anchorAlignment(place.anchor) | TA_TOP);
    // ETO_OPAQUE fills all of r with the background colour, and ETO_CLIPPED cuts off text that
    // runs past r.
    ExtTextOutA(dc, place.x, place.y, ETO_CLIPPED | ETO_OPAQUE, &r, text.data(),
                static_cast<UINT>(textLength(text)), nullptr);
    return true;
  });
  return rt::Value::logical(true);
}

rt::Value draw_PaintTextBlock(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w) return rt::Value();
  // The rectangle comes from arguments 1 to 4, with the offsets at argument 5.
  const RECT r = draw_InnerRectArgs(w, args, 1, 5);
  const std::string& text = draw_ArgText(args, 6);
  // DT_WORDBREAK wraps lines at words inside the box; for example, alignment 2 gives DT_WORDBREAK
  // | DT_CENTER.
  const UINT format = DT_WORDBREAK | blockAlignment(draw_ArgInt(args, 7, 0));
  const COLORREF textColour = draw_TextColourArg(w, args, 9);
  const COLORREF backColour = draw_BackColourArg(w, args, 10);
  // The default OPAQUE (2) fills the background behind the characters.
  const int backMode = draw_ArgInt(args, 11, OPAQUE);
  HFONT font = fontArg(args, 12);
  draw_Mirrored(w, [&](HDC dc) {
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    SetTextColor(dc, textColour);
    SetBkColor(dc, backColour);
    SetBkMode(dc, backMode);
    if (font) SelectObject(dc, font);
    // DrawTextA takes a non-const rectangle, so it gets a copy and r stays unchanged for the next
    // context.
    RECT box = r;
    DrawTextA(dc, text.data(), textLength(text), &box, format);
    return true;
  });
  return rt::Value();
}
