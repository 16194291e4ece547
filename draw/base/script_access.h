// Script-level steps of the library's front-end functions (the template builders,
// the dialog and file-dialog front ends): they work on script values the way script
// code does, so a wrong type raises the runtime's own error through the error
// handler and the computation goes on with the handler's substitute.
//
// Portable: no Windows header.
#pragma once

#include <cstdint>

#include "runtime/compiler/operators.h"
#include "runtime/core/value.h"

// array[k] as script code reads it: the argument error 1068 when `array` is not an
// array, the bound error 1132 when k is outside it; NIL then.
inline rt::Value draw_ScriptElement(const rt::Value& array, int64_t k) {
  return rt::opIndex(array, rt::Value::integer(k));
}
