// The word helpers and the dialog base units, which the dialog-template builders use
// to turn pixels into dialog units; public script functions.
#include <windows.h>

#include "draw/base/arguments.h"
#include "draw/base/helpers.h"
#include "draw/base/registration.h"
#include "runtime/core/args.h"
#include "runtime/core/symbols.h"

rt::Value WIN_LOWORD(rt::Args& args) {
  return rt::Value::integer(static_cast<uint32_t>(draw_ArgInt(args, 1)) & 0xFFFF);
}

rt::Value WIN_HIWORD(rt::Args& args) {
  return rt::Value::integer(static_cast<uint32_t>(draw_ArgInt(args, 1)) >> 16);
}

rt::Value WIN_GETDIALOGBASEUNITS(rt::Args&) {
  // Horizontal unit in the low word, vertical unit in the high word.
  return rt::Value::integer(static_cast<uint32_t>(GetDialogBaseUnits()));
}

namespace {

constexpr rt::FunctionDef kFunctions[] = {
    {"WIN_LOWORD", WIN_LOWORD, "(int) -> count"},
    {"WIN_HIWORD", WIN_HIWORD, "(int) -> count"},
    {"WIN_GETDIALOGBASEUNITS", WIN_GETDIALOGBASEUNITS, "() -> int"},
};

}  // namespace

void draw_RegisterDialogUnits() { rt::registerModule("draw_utils", kFunctions); }
