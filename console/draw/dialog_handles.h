// Handles and arguments of the dialog functions: how a handle becomes a script number
// and back, and the module instance that dialogs and icons come from.
#pragma once

#include <windows.h>

#include <cstdint>

#include "console/window_record.h"
#include "runtime/value.h"
#include "runtime/vm.h"

// A handle as a script number: its low 32 bits as a signed number, 0 for none.
rt::Value draw_HandleNumber(const void* handle);
// Argument i as a 32-bit integer: cut toward zero, its low 32 bits.
int32_t draw_ArgInteger(const rt::Args& args, int i);
// Argument i as a window handle: the low 32 bits of the number, sign-extended as the
// platform widens 32-bit handles.
HWND draw_ArgWindow(const rt::Args& args, int i);
// The module instance that the program's dialog and icon resources come from.
HINSTANCE draw_DialogInstance(const WvtWindow* w);
