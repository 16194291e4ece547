// The dialog template builders WVT_MAKEDLGTEMPLATE and WVT_ADDDLGITEM, and the
// compiler's script face WVT__MAKEDLGTEMPLATE.
//
// The builders describe a dialog in console cells: they read the cell size, the
// cell positions and the platform's dialog base units through the public functions
// WVT_GETFONTINFO, WVT_CLIENTTOSCREEN, WVT_GETXYFROMROWCOL, WIN_GETDIALOGBASEUNITS,
// WIN_LOWORD and WIN_HIWORD, by name, exactly as a code block would, and compute with
// the expression language's operators, so that a row or size that is not a number
// raises the runtime's argument error. Positions and sizes stay fractional in the
// array; the compiler cuts them.
#include <array>

#include "console/console_script.h"
#include "draw/base/registration.h"
#include "draw/base/script_access.h"
#include "draw/dialogs/dialog_template.h"
#include "runtime/compiler/operators.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/symbols.h"
#include "runtime/core/value.h"

namespace {

using rt::Args;
using rt::Value;

constexpr int64_t kDialogStyle = 0x90CF0044;   // popup, visible, caption, menus, frame
constexpr int64_t kControlStyle = 0x50000000;  // child, visible
constexpr char kDialogFace[] = "MS Sans Serif";

Value integer(int64_t n) { return Value::integer(n); }

// Pixels to dialog units by this library's own factors (not the platform's 4 and 8).
struct DialogUnits {
  Value horizontal, vertical;  // the base units, low and high word
  DialogUnits() {
    const Value base = rt::callByName("WIN_GETDIALOGBASEUNITS");
    horizontal = rt::callByName("WIN_LOWORD", {base});
    vertical = rt::callByName("WIN_HIWORD", {base});
  }
  Value x(const Value& pixels) const {
    return rt::opDivide(rt::opMultiply(pixels, Value::number(5.25, 2)), horizontal);
  }
  Value y(const Value& pixels) const {
    return rt::opDivide(rt::opMultiply(pixels, Value::number(10.25, 2)), vertical);
  }
};

// The caller's offsets array resized in place to {top, left, bottom, right}, NIL
// elements set to 0; a new one when none was given (anything but an array counts as
// none).
Value normaliseOffsets(const Value& given) {
  const Value offsets = given.isArray() ? given : Value::newArray();
  rt::callByName("ASIZE", {offsets, integer(4)});
  for (Value& edge : *offsets.asArray()) {
    if (edge.isNil()) edge = integer(0);
  }
  return offsets;
}

enum Edge { kTop = 1, kLeft = 2, kBottom = 3, kRight = 4 };

Value offset(const Value& offsets, Edge edge) { return draw_ScriptElement(offsets, edge); }

bool empty(const Value& v) { return rt::callByName("EMPTY", {v}).asLogical(); }

Value orDefault(const Value& v, bool accepted, const Value& fallback) {
  return accepted ? v : fallback;
}

// WVT_MAKEDLGTEMPLATE(nTop, nLeft, nRows, nCols, aOffsets, cTitle, nStyle, cFace,
// nPointSize, nWeight, lItalic, nHelpId, nExStyle): a new template with its header.
Value WVT_MAKEDLGTEMPLATE(Args& a) {
  Value dialog = Value::newArray(DRAW_TEMPLATE_ELEMENTS);
  for (Value& element : *dialog.asArray()) element = Value::newArray();
  const Value font = rt::callByName("WVT_GETFONTINFO");
  const Value cellWidth = draw_ScriptElement(font, 7);
  const Value cellHeight = draw_ScriptElement(font, 6);
  const Value offsets = normaliseOffsets(a[5]);

  const Value width = rt::opAdd(rt::opMultiply(cellWidth, a[4]), offset(offsets, kRight));
  const Value height = rt::opAdd(rt::opMultiply(cellHeight, a[3]), offset(offsets, kBottom));
  const Value top = a.given(1) ? a[1] : integer(0);
  const Value left = a.given(2) ? a[2] : integer(0);
  const Value corner = rt::callByName("WVT_CLIENTTOSCREEN", {top, left});
  const Value x = rt::opAdd(draw_ScriptElement(corner, 1), offset(offsets, kLeft));
  const Value y = rt::opAdd(draw_ScriptElement(corner, 2), offset(offsets, kTop));

  const DialogUnits units;
  const Value style = orDefault(a[7], a[7].isNumber(), integer(kDialogStyle));
  rt::ArrayData& header = *(*dialog.asArray())[0].asArray();
  header = {
      empty(a[12]) ? integer(0) : a[12],
      empty(a[13]) ? integer(0) : a[13],
      style,
      integer(0),
      units.x(x),
      units.y(y),
      units.x(width),
      units.y(height),
      integer(0),
      integer(0),
      orDefault(a[6], a[6].isText(), Value::text("")),
  };
  if ((style.asInteger() & DRAW_DS_SETFONT) == DRAW_DS_SETFONT) {
    header.push_back(orDefault(a[9], a[9].isNumber(), integer(8)));
    header.push_back(orDefault(a[10], a[10].isNumber(), integer(400)));
    header.push_back(orDefault(a[11], a[11].isLogical(), Value::logical(false)));
    header.push_back(orDefault(a[8], a[8].isText(), Value::text(kDialogFace)));
  }
  return dialog;
}

// WVT_ADDDLGITEM(aDialog, nTop, nLeft, nRows, nCols, aOffsets, nId, cnClass, nStyle,
// cnText, nHelpId, nExStyle): appends one control and returns the same array.
Value WVT_ADDDLGITEM(Args& a) {
  const Value dialog = a[1];
  const Value one = integer(1);
  const Value bottom = rt::opSubtract(rt::opAdd(a[2], a[4]), one);
  const Value right = rt::opSubtract(rt::opAdd(a[3], a[5]), one);
  const Value offsets = normaliseOffsets(a[6]);

  const Value start = rt::callByName("WVT_GETXYFROMROWCOL", {a[2], a[3]});
  const Value x = rt::opAdd(draw_ScriptElement(start, 1), offset(offsets, kLeft));
  const Value y = rt::opAdd(draw_ScriptElement(start, 2), offset(offsets, kTop));
  const Value end =
      rt::callByName("WVT_GETXYFROMROWCOL", {rt::opAdd(bottom, one), rt::opAdd(right, one)});
  const Value width =
      rt::opSubtract(rt::opAdd(draw_ScriptElement(end, 1), offset(offsets, kRight)), x);
  const Value height =
      rt::opSubtract(rt::opAdd(draw_ScriptElement(end, 2), offset(offsets, kBottom)), y);
  const DialogUnits units;

  const Value header = draw_ScriptElement(dialog, 1);
  const Value controls = rt::opAdd(draw_ScriptElement(header, 4), one);
  if (header.isArray() && header.asArray()->size() >= 4) (*header.asArray())[3] = controls;
  const std::array<Value, 11> record = {
      orDefault(a[11], a[11].isNumber(), integer(0)),
      orDefault(a[12], a[12].isNumber(), integer(0)),
      orDefault(a[9], a[9].isNumber(), integer(kControlStyle)),
      units.x(x),
      units.y(y),
      units.x(width),
      units.y(height),
      a[7],
      a[8],
      orDefault(a[10], a[10].isText() || a[10].isNumber(), Value::text("")),
      integer(0),
  };
  for (size_t k = 0; k < record.size(); ++k) {
    rt::callByName("AADD", {draw_ScriptElement(dialog, static_cast<int64_t>(k) + 2), record[k]});
  }
  return dialog;
}

// WVT__MAKEDLGTEMPLATE(aHeader, aHelpIds, ..., aReserved): the compiled template.
Value WVT__MAKEDLGTEMPLATE(Args& a) {
  std::array<Value, DRAW_TEMPLATE_ELEMENTS> elements;
  for (size_t k = 0; k < elements.size(); ++k) elements[k] = a[static_cast<int>(k) + 1];
  return Value::text(draw_CompileDialogTemplate(elements));
}

constexpr rt::FunctionDef kFunctions[] = {
    // Rows, columns and sizes in cells; the offsets are pixels.
    {"WVT_MAKEDLGTEMPLATE", WVT_MAKEDLGTEMPLATE,
     "(number[0..24]?, number[0..79]?, number[1..25], number[1..80], array<number>?, text?, int?, "
     "text?, count[6..36]?, count[0..1000]?, logical?, int?, int?) -> template"},
    {"WVT_ADDDLGITEM", WVT_ADDDLGITEM,
     "(template, number[0..24], number[0..79], number[1..25], number[1..80], array<number>?, "
     "int[1..65535], text|int[128..133], int?, text|int?, int?, int?) -> template"},
    {"WVT__MAKEDLGTEMPLATE", WVT__MAKEDLGTEMPLATE,
     "(array?, array?, array?, array?, array?, array?, array?, array?, array?, array?, array?, "
     "any?) -> dlgbytes"},
};

}  // namespace

void draw_RegisterTemplateScript() { rt::registerModule(WVT_SCRIPT_MODULE, kFunctions); }
