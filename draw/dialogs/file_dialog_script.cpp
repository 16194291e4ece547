// The script front ends of the file dialogs, WVT_GETOPENFILENAME and
// WVT_GETSAVEFILENAME: they build the filter text, prepare the file text, call the
// native cores WVT__GETOPENFILENAME and WVT__GETSAVEFILENAME by name and, for a
// multiple selection, split the result into full paths.
//
// Arguments of both: hOwner, cFile, cTitle, aFilter, nFlags, cInitDir, cDefExt,
// nFilterIndex (by reference: the chosen filter index comes back through it).
#include <string>

#include "console/console_script.h"
#include "draw/base/registration.h"
#include "draw/dialogs/file_dialog_text.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/symbols.h"
#include "runtime/core/value.h"
#include "runtime/library/text_tools.h"

namespace {

using rt::Args;
using rt::CallArg;
using rt::Value;

constexpr int kFilterIndexArg = 8;

// The call of a core: the caller's arguments with the filter text and file text in
// place, and the filter index passed on by reference (the caller's own variable when
// it passed one by reference, else a copy).
Value callCore(const char* core, Args& a, CallArg file, const Value& filter) {
  Value index = a[kFilterIndexArg];
  CallArg indexArg = a.byRef(kFilterIndexArg) ? CallArg::byRef(*a.raw()[kFilterIndexArg - 1].ref)
                                              : CallArg::byRef(index);
  CallArg args[] = {a[1], std::move(file), a[3], filter, a[5], a[6], a[7], indexArg};
  return rt::callByName(core, args);
}

Value WVT_GETOPENFILENAME(Args& a) {
  const Value& pairs = a[4];
  const Value filter = pairs.isNil() || pairs.isArray()
                           ? draw_FilterText(pairs.isNil() ? Value::newArray() : pairs)
                           : Value::text("");
  const Value flagged =
      rt::callByName("WIN_AND", {a[5], Value::integer(DRAW_OFN_ALLOWMULTISELECT)});
  const bool multiple = flagged.asInteger() != 0;
  Value file;
  if (multiple) {
    file = Value::text(std::string(DRAW_MULTIPLE_SELECTION_SIZE, ' '));
  } else {
    const Value trimmed = rt::callByName("RTRIM", {a[2]});
    file = Value::text(
        rt::padText(trimmed.asText(), DRAW_SINGLE_SELECTION_SIZE, rt::PadSide::Right, '\0'));
  }
  const Value chosen = callCore("WVT__GETOPENFILENAME", a, CallArg::byRef(file), filter);
  if (!multiple) return chosen;
  const bool explorer =
      rt::callByName("WIN_AND", {a[5], Value::integer(DRAW_OFN_EXPLORER)}).asInteger() != 0;
  const std::vector<std::string> paths = draw_SplitMultipleSelection(file.asText(), explorer);
  Value result = Value::newArray(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) (*result.asArray())[i] = Value::text(paths[i]);
  return result;
}

Value WVT_GETSAVEFILENAME(Args& a) {
  const Value filter = draw_FilterText(a[4].isNil() ? Value::newArray() : a[4]);
  return callCore("WVT__GETSAVEFILENAME", a, CallArg(a[2]), filter);
}

// Both run a modal dialog: they return when the user closes it. The filter index
// comes back through argument 8. The open dialog's file text is trimmed for a single
// selection, so it is a text (the trim's argument error otherwise).
constexpr rt::FunctionDef kFunctions[] = {
    {"WVT_GETOPENFILENAME", WVT_GETOPENFILENAME,
     "(window|dialog?, text, text?, array<array<text>[2]>?, int?, text?, text?, @count?) -> "
     "text|array<text>"},
    {"WVT_GETSAVEFILENAME", WVT_GETSAVEFILENAME,
     "(window|dialog?, text?, text?, array<array<text>[2]>?, int?, text?, text?, @count?) -> text"},
};

}  // namespace

void draw_RegisterFileDialogScript() { rt::registerModule(WVT_SCRIPT_MODULE, kFunctions); }
