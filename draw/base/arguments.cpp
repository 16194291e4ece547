#include "draw/base/arguments.h"

#include <cmath>

int64_t draw_Integer64(const rt::Value& v) {
  if (!v.isNumber()) return 0;
  if (v.isInteger()) return v.asInteger();
  const double d = std::trunc(v.asDouble());
  // 2^63 is exact as a double; everything at or beyond it (and below -2^63) is out
  // of range, as are NaN and the infinities, which fail both comparisons or the first.
  constexpr double kLimit = 9223372036854775808.0;
  if (!(d < kLimit && d >= -kLimit)) return 0;
  return static_cast<int64_t>(d);
}

bool draw_Logical(const rt::Value& v) {
  if (v.isLogical()) return v.asLogical();
  if (v.isNumber()) return v.isInteger() ? v.asInteger() != 0 : v.asDouble() != 0.0;
  return false;
}

int32_t draw_ElementInt(const rt::Value& array, size_t k) {
  const rt::ArrayRef& items = array.asArray();
  if (!items || k < 1 || k > items->size()) return 0;
  return draw_Integer((*items)[k - 1]);
}

size_t draw_ArrayLength(const rt::Value& array) {
  const rt::ArrayRef& items = array.asArray();
  return items ? items->size() : 0;
}

DrawPixelOffsets draw_PixelOffsets(const rt::Value& offsets) {
  return DrawPixelOffsets{draw_ElementInt(offsets, 1), draw_ElementInt(offsets, 2),
                          draw_ElementInt(offsets, 3), draw_ElementInt(offsets, 4)};
}
