// The word helpers and the dialog base units, which the dialog-template builders use
// to turn pixels into dialog units; public script functions.
#include <windows.h>

#include "console/draw/arguments.h"
#include "console/draw/helpers.h"
#include "runtime/modules.h"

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

rt::ModuleRegistrar registrar("draw_utils", {
                                                {"WIN_LOWORD", WIN_LOWORD},
                                                {"WIN_HIWORD", WIN_HIWORD},
                                                {"WIN_GETDIALOGBASEUNITS", WIN_GETDIALOGBASEUNITS},
                                            });

}  // namespace

// Referenced by the linker (console/draw/CMakeLists.txt) so that the registrar above
// is linked in.
extern "C" void draw_LinkDialogUnits() {}
