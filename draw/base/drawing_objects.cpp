// The drawing state that the library may change: the current pen and brush, the pen
// slots and the font slots, and fonts handed to the caller.
//
// Every change creates the new object first; only when it exists is the old one
// deleted (once no device context holds it) and the new one stored, so a failed
// creation leaves everything as it was. A slot number outside 1 to 50 addresses no
// slot: nothing is created for it, so nothing can leak or be written out of bounds.
#include <windows.h>

#include "draw/base/context.h"
#include "runtime/core/args.h"

namespace {

// The record's DCs give the old object back before it is deleted.
template <typename Handle>
void replaceObject(const WvtWindow* w, Handle& held, Handle fresh) {
  draw_DeleteObject(w, held);
  held = fresh;
}
template <typename Handle>
void replaceObject(const WvtWindow* w, WvtGdiObject<Handle>& held, Handle fresh) {
  draw_DeleteObject(w, held.release());
  held.reset(fresh);
}

COLORREF colourArg(const rt::Args& args, int i) {
  return static_cast<COLORREF>(static_cast<uint32_t>(draw_ArgInt(args, i, 0)));
}

}  // namespace

HFONT draw_SlotFont(const WvtWindow* w, int32_t slot) {
  return w && draw_IsSlot(slot) ? w->userFonts[slot - 1] : nullptr;
}

HPEN draw_SlotPen(const WvtWindow* w, int32_t slot) {
  return w && draw_IsSlot(slot) ? w->userPens[slot - 1] : nullptr;
}

rt::Value draw_ReplaceCurrentPen(rt::Args& args) {
  WvtWindow* w = draw_Window();
  if (!w || !args.given(1)) return rt::Value::logical(false);
  HPEN pen = CreatePen(draw_ArgInt(args, 1), draw_ArgInt(args, 2, 0), colourArg(args, 3));
  if (!pen) return rt::Value::logical(false);
  replaceObject(w, w->currentPen, pen);
  return rt::Value::logical(true);
}

rt::Value draw_ReplaceCurrentBrush(rt::Args& args) {
  WvtWindow* w = draw_Window();
  if (!w || !args.given(1)) return rt::Value::logical(false);
  LOGBRUSH description{};
  description.lbStyle = static_cast<UINT>(draw_ArgInt(args, 1));
  description.lbColor = colourArg(args, 2);
  // lbHatch is pointer-sized: the hatch style number, sign-extended like the system
  // does for a negative (invalid) style.
  description.lbHatch = static_cast<ULONG_PTR>(static_cast<LONG_PTR>(draw_ArgInt(args, 3, 0)));
  HBRUSH brush = CreateBrushIndirect(&description);
  if (!brush) return rt::Value::logical(false);
  replaceObject(w, w->currentBrush, brush);
  return rt::Value::logical(true);
}

rt::Value draw_MakeSlotPen(rt::Args& args) {
  WvtWindow* w = draw_Window();
  const int32_t slot = draw_ArgInt(args, 1);
  if (!w || !draw_IsSlot(slot)) return rt::Value::logical(false);
  HPEN pen = CreatePen(draw_ArgInt(args, 2, 0), draw_ArgInt(args, 3, 0), colourArg(args, 4));
  if (!pen) return rt::Value::logical(false);
  replaceObject(w, w->userPens[slot - 1], pen);
  return rt::Value::logical(true);
}

rt::Value draw_MakeSlotFont(rt::Args& args) {
  WvtWindow* w = draw_Window();
  const int32_t slot = draw_ArgInt(args, 1);
  if (!w || !draw_IsSlot(slot)) return rt::Value();
  if (HFONT font = draw_CreateFont(w, args, DRAW_FONT_ARGS_SLOT_FONT)) {
    replaceObject(w, w->userFonts[slot - 1], font);
  }
  return rt::Value();
}

rt::Value draw_NewFontHandle(rt::Args& args) {
  WvtWindow* w = draw_Window();
  if (!w) return rt::Value::integer(0);
  // The caller owns the font; nothing in the library deletes it.
  return draw_HandleValue(draw_CreateFont(w, args, DRAW_FONT_ARGS_NEW_HANDLE));
}
