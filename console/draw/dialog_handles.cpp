/*
 * Handles reach scripts as their low 32 bits, signed, and come back sign-extended to pointer
 * width.
 */
#include "console/draw/dialog_handles.h"

#include "console/draw/script_access.h"

rt::Value draw_HandleNumber(const void* handle) {
  return rt::Value::integer(static_cast<int32_t>(reinterpret_cast<uintptr_t>(handle)));
}

int32_t draw_ArgInteger(const rt::Args& args, int i) {
  // Going through uint64_t keeps only the low 32 bits, so 0x100000005 becomes 5.
  return static_cast<int32_t>(static_cast<uint64_t>(draw_NumberToInteger(args[i])));
}

HWND draw_ArgWindow(const rt::Args& args, int i) {
  return reinterpret_cast<HWND>(static_cast<intptr_t>(draw_ArgInteger(args, i)));
}

HINSTANCE draw_DialogInstance(const WvtWindow* w) { return w->instance; }
