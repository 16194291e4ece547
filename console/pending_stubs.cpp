// Temporary stand-ins for the mouse handler, the property interface and the pixel
// graphics until their own files land; delete this file when they do.
#include "console/console_internal.h"

bool wvt_Info(rt::Terminal* terminal, int code, rt::InfoRequest& request) {
  rt::TerminalOps& base = wvt_SuperTable();
  return base.Info ? base.Info(terminal, code, request) : false;
}

int wvt_gfx_Primitive(rt::Terminal*, int, int, int, int, int, int) { return 0; }

void wvt_HandleMouse(WvtWindow*, UINT, WPARAM, LPARAM) {}
