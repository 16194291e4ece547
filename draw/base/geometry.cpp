/*
 * Tells script code where console cells fall in pixels and gives the last repaint rectangle and
 * font settings. It moves and reads the mouse cursor and converts between script arrays and RECT,
 * POINT and SIZE. Each metric function reads the current record through draw_Window and, when
 * there is none, answers a zero-filled array of its usual shape. Cells become pixels through
 * draw_CellToPixel, which takes the column before the row. Sums that step one past an edge are
 * made in 64 bits and passed through draw_Wrap32.
 */
#include "draw/base/geometry.h"

#include <initializer_list>

#include "draw/base/context.h"
#include "draw/base/registration.h"
#include "runtime/core/args.h"
#include "runtime/core/symbols.h"

namespace {

// Builds a new array holding one integer per item, in the order given.
rt::Value numbers(std::initializer_list<int64_t> items) {
  rt::Value v = rt::Value::newArray(items.size());
  size_t i = 0;
  for (int64_t n : items) (*v.asArray())[i++] = rt::Value::integer(n);
  return v;
}

// Reads `count` numbers of an array of exactly that length.
bool readExact(const rt::Value& v, size_t count, int32_t* out) {
  const rt::ArrayRef& items = v.asArray();
  // A non-array or an array of any other length fails before out is touched, so the caller's
  // record keeps its old values.
  if (!items || items->size() != count) return false;
  for (size_t k = 0; k < count; ++k) out[k] = draw_Integer((*items)[k]);
  return true;
}

void storeInto(const rt::Value& v, std::initializer_list<int64_t> values) {
  const rt::ArrayRef& items = v.asArray();
  // A value that is no array is left alone, with nothing stored and no error raised.
  if (!items) return;
  size_t k = 0;
  for (int64_t n : values) {
    // A shorter array takes only its leading values: a rectangle stored into a 2-element array
    // writes left and top only. A longer array keeps its extra elements.
    if (k >= items->size()) break;
    (*items)[k++] = rt::Value::integer(n);
  }
}

// The client pixel of the cell in arguments 1 (row) and 2 (column).
POINT cellArgument(const WvtWindow* w, const rt::Args& args) {
  // Argument 2 is passed first because draw_CellToPixel takes the column before the row.
  return draw_CellToPixel(w, draw_ArgInt(args, 2), draw_ArgInt(args, 1));
}

}  // namespace

RECT draw_CellRectToPixelRect(const WvtWindow* w, int32_t top, int32_t left, int32_t bottom,
                              int32_t right) {
  const POINT first = draw_CellToPixel(w, left, top);
  // Asking where cell (bottom + 1, right + 1) begins, then stepping back one pixel, gives the last
  // pixel of the range.
  const POINT after =
      draw_CellToPixel(w, draw_Wrap32(int64_t{right} + 1), draw_Wrap32(int64_t{bottom} + 1));
  // With this, the last row and column are included without the rule needing the cell size itself.
  return RECT{first.x, first.y, draw_Wrap32(int64_t{after.x} - 1),
              draw_Wrap32(int64_t{after.y} - 1)};
}

rt::Value WVT_GETPAINTRECT(rt::Args&) {
  const WvtWindow* w = draw_Window();
  if (!w) return numbers({0, 0, 0, 0});
  // The order is top, left, bottom, right, unlike the left, top, right, bottom order of the
  // rectangle arrays below.
  return numbers({w->paintTop, w->paintLeft, w->paintBottom, w->paintRight});
}

rt::Value WVT_GETXYFROMROWCOL(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w) return numbers({0, 0});
  const POINT p = cellArgument(w, args);
  return numbers({p.x, p.y});
}

rt::Value WVT_CLIENTTOSCREEN(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w) return numbers({0, 0});
  POINT p = cellArgument(w, args);
  // Before the window exists the mapping fails; the client pixel then stands.
  POINT mapped = p;
  if (ClientToScreen(w->windowHandle, &mapped)) p = mapped;
  return numbers({p.x, p.y});
}

rt::Value WVT_GETFONTINFO(rt::Args&) {
  const WvtWindow* w = draw_Window();
  // There are seven slots: the face name, then six numbers that stay 0 when there is no record.
  rt::Value info = numbers({0, 0, 0, 0, 0, 0, 0});
  rt::ArrayData& items = *info.asArray();
  items[0] = rt::Value::text(w ? w->fontFace : "");
  if (!w) return info;
  // The font request, then the cell size in use: height before width.
  const int64_t values[] = {w->fontHeight,  w->fontWidth,  w->fontWeight,
                            w->fontQuality, w->cellHeight, w->cellWidth};
  // Slots 2 to 7 take the values array in order, one slot past its own index.
  for (size_t k = 0; k < 6; ++k) items[k + 1] = rt::Value::integer(values[k]);
  return info;
}

rt::Value WIN_AND(rt::Args& args) {
  return rt::Value::integer(draw_ArgInt(args, 1) & draw_ArgInt(args, 2));
}

rt::Value draw_BitOr(rt::Args& args) {
  return rt::Value::integer(draw_ArgInt(args, 1) | draw_ArgInt(args, 2));
}

rt::Value draw_BitNot(rt::Args& args) { return rt::Value::integer(~draw_ArgInt(args, 1)); }

rt::Value draw_InvalidateCells(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  // Without a window a null handle would invalidate every window on the desktop.
  if (!w || !w->windowHandle) return rt::Value();
  const RECT cells = draw_CellRectToPixelRect(w, draw_ArgInt(args, 1), draw_ArgInt(args, 2),
                                              draw_ArgInt(args, 3), draw_ArgInt(args, 4));
  // The platform's rectangle leaves out its right and bottom edges: one past the
  // cells' last pixel column and row.
  const RECT r{cells.left, cells.top, draw_Wrap32(int64_t{cells.right} + 1),
               draw_Wrap32(int64_t{cells.bottom} + 1)};
  InvalidateRect(w->windowHandle, &r, TRUE);
  return rt::Value();
}

rt::Value draw_MouseToCell(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w) return rt::Value::logical(false);
  POINT p = cellArgument(w, args);
  // When the mapping fails, the answer is .F. and the cursor is never moved.
  if (!ClientToScreen(w->windowHandle, &p)) return rt::Value::logical(false);
  // The left edge of the cell at mid-height.
  const int32_t y = draw_Wrap32(int64_t{p.y} + w->cellHeight / 2);
  return rt::Value::logical(SetCursorPos(p.x, y) != FALSE);
}

rt::Value draw_MouseScreenPos(rt::Args&) {
  POINT p{0, 0};
  // If the position cannot be read, the answer is {0, 0}.
  GetCursorPos(&p);
  return numbers({p.x, p.y});
}

bool draw_RectFromArray(const rt::Value& v, RECT* rect) {
  int32_t e[4];
  if (!readExact(v, 4, e)) return false;
  *rect = RECT{e[0], e[1], e[2], e[3]};
  return true;
}

bool draw_PointFromArray(const rt::Value& v, POINT* point) {
  int32_t e[2];
  if (!readExact(v, 2, e)) return false;
  *point = POINT{e[0], e[1]};
  return true;
}

bool draw_SizeFromArray(const rt::Value& v, SIZE* size) {
  int32_t e[2];
  if (!readExact(v, 2, e)) return false;
  *size = SIZE{e[0], e[1]};
  return true;
}

rt::Value draw_ArrayFromRect(const RECT& r) { return numbers({r.left, r.top, r.right, r.bottom}); }
rt::Value draw_ArrayFromPoint(const POINT& p) { return numbers({p.x, p.y}); }
rt::Value draw_ArrayFromSize(const SIZE& s) { return numbers({s.cx, s.cy}); }

void draw_StoreRect(const RECT& r, const rt::Value& array) {
  storeInto(array, {r.left, r.top, r.right, r.bottom});
}
void draw_StorePoint(const POINT& p, const rt::Value& array) { storeInto(array, {p.x, p.y}); }
void draw_StoreSize(const SIZE& s, const rt::Value& array) { storeInto(array, {s.cx, s.cy}); }

namespace {

// Only these five functions get script names; the other draw_ functions here are not in the table.
constexpr rt::FunctionDef kFunctions[] = {
    {"WVT_GETPAINTRECT", WVT_GETPAINTRECT, "() -> array<int>[4]"},
    {"WVT_GETXYFROMROWCOL", WVT_GETXYFROMROWCOL, "(int[0..24], int[0..79]) -> array<int>[2]"},
    {"WVT_CLIENTTOSCREEN", WVT_CLIENTTOSCREEN, "(int[0..24], int[0..79]) -> array<int>[2]"},
    {"WVT_GETFONTINFO", WVT_GETFONTINFO, "() -> array[7]"},
    {"WIN_AND", WIN_AND, "(int, int) -> int"},
};

}  // namespace

// Puts the table above into the draw_utils module, so script code reaches each function by the
// name in its entry.
void draw_RegisterGeometry() { rt::registerModule("draw_utils", kFunctions); }
