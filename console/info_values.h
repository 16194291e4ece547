// How the property interface reads its argument values: leniently, never failing.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/core/value.h"

// A number: integer or floating form, fraction dropped, as a 32-bit signed integer;
// any other value reads 0.
inline int32_t wvt_InfoNumber(const rt::Value& v) {
  return v.isNumber() ? static_cast<int32_t>(v.asInteger()) : 0;
}

// A flag: a logical is itself, a number is true when it is not 0; anything else,
// NIL included, is false.
inline bool wvt_InfoFlag(const rt::Value& v) {
  if (v.isLogical()) return v.asLogical();
  if (v.isNumber()) return v.asDouble() != 0.0;
  return false;
}

// Element k (counted from 1) of an array; NIL when the value is not an array or is
// shorter, so that it reads 0, false or the empty text.
inline const rt::Value& wvt_InfoElement(const rt::Value& v, size_t k) {
  static const rt::Value nil;
  if (!v.isArray() || k < 1) return nil;
  const rt::ArrayRef& items = v.asArray();
  if (!items || items->size() < k) return nil;
  return (*items)[k - 1];
}

// The number of elements of an array value; -1 for any other value.
inline long wvt_InfoLength(const rt::Value& v) {
  if (!v.isArray() || !v.asArray()) return -1;
  return static_cast<long>(v.asArray()->size());
}

// A handle as the number that script code sees: a signed 32-bit value.
template <typename Handle>
inline rt::Value wvt_HandleValue(Handle handle) {
  return rt::Value::integer(static_cast<int32_t>(reinterpret_cast<intptr_t>(handle)));
}
