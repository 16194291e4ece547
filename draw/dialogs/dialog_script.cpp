// The script front ends of the dialogs: WVT_CREATEDIALOG opens a modeless dialog and
// gives it an icon, a dialog timer and a menu; WVT_DIALOGBOX runs a modal one. Both
// take a WvtDialogTemplate (compiled here with WVT__MAKEDLGTEMPLATE), a resource name
// or a resource number, and reach the native functions by name, as a code block
// would.
#include <array>

#include "console/console_script.h"
#include "draw/base/registration.h"
#include "draw/base/script_access.h"
#include "draw/dialogs/dialog_template.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/symbols.h"
#include "runtime/core/value.h"

namespace {

using rt::Args;
using rt::Value;

constexpr int64_t kDialogTimerId = 1001;

// Source kinds of the native dialog functions.
constexpr int64_t kResourceName = 0;
constexpr int64_t kResourceNumber = 1;
constexpr int64_t kCompiledTemplate = 2;

struct DialogSource {
  Value source;
  Value kind;
};

// A text is a resource name, a number a resource number; anything else is meant as
// a template: an array is compiled from its first twelve elements (a shorter one
// raises the bound error as they are taken).
DialogSource dialogSource(const Value& dialog) {
  if (dialog.isText()) return {dialog, Value::integer(kResourceName)};
  if (dialog.isNumber()) return {dialog, Value::integer(kResourceNumber)};
  if (!dialog.isArray()) return {dialog, Value::integer(kCompiledTemplate)};
  std::array<rt::CallArg, DRAW_TEMPLATE_ELEMENTS> elements;
  for (size_t k = 0; k < elements.size(); ++k) {
    elements[k] = rt::CallArg(draw_ScriptElement(dialog, static_cast<int64_t>(k) + 1));
  }
  return {rt::callByName("WVT__MAKEDLGTEMPLATE", elements), Value::integer(kCompiledTemplate)};
}

Value callbackName(const Value& callback) {
  return callback.isText() ? rt::callByName("UPPER", {callback}) : callback;
}

// WVT_CREATEDIALOG(acnDialog, lOwned, cbCallback, ncIcon, nTimerTicks, hMenu)
Value WVT_CREATEDIALOG(Args& a) {
  const Value callback = callbackName(a[3]);
  const DialogSource dialog = dialogSource(a[1]);
  const Value handle =
      rt::callByName("WVT_CREATEDIALOGDYNAMIC", {dialog.source, a[2], callback, dialog.kind});
  if (handle.asInteger() == 0) return handle;
  if (a.given(4)) rt::callByName("WVT_DLGSETICON", {handle, a[4]});
  if (a[5].isNumber()) {
    rt::callByName("WIN_SETTIMER", {handle, Value::integer(kDialogTimerId), a[5]});
  }
  if (a.given(6)) rt::callByName("WIN_SETMENU", {handle, a[6]});
  return handle;
}

// WVT_DIALOGBOX(acnDialog, cbCallback, hOwner)
Value WVT_DIALOGBOX(Args& a) {
  const Value callback = callbackName(a[2]);
  const DialogSource dialog = dialogSource(a[1]);
  return rt::callByName("WVT_CREATEDIALOGMODAL",
                        {dialog.source, Value::logical(false), callback, dialog.kind, a[3]});
}

constexpr rt::FunctionDef kFunctions[] = {
    // The dialog: a template, a resource name or a resource number.
    {"WVT_CREATEDIALOG", WVT_CREATEDIALOG,
     "(template|text|int, logical?, callback|block?, int|text?, count?, menu?) -> dialog"},
    // Modal: returns when the dialog closes (1 after OK, 2 after Cancel).
    {"WVT_DIALOGBOX", WVT_DIALOGBOX,
     "(template|text|int, callback|block?, window|dialog?) -> int[-1..2]"},
};

}  // namespace

void draw_RegisterDialogScript() { rt::registerModule(WVT_SCRIPT_MODULE, kFunctions); }
