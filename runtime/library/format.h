// Texts of values: STR and the default number text, and the text that output
// functions (QOUT, DEVOUT, ...) show for any value.
#pragma once

#include <string>

#include "runtime/core/value.h"

namespace rt {

// STR(n, width, decimals). width < 1 takes the default width: 10 characters for the
// integer part (20, or as many as needed, when it does not fit) plus a point and the
// decimals. decimals < 0 takes the number's own count (SET DECIMALS for a floating
// number while SET FIXED is on); with a width but no decimals it is 0. Rounds half
// away from zero at the last shown decimal. A number that does not fit an explicit
// width shows as that many "*".
std::string formatNumber(const Value& number, int width = -1, int decimals = -1);
// The default number text: STR(n) with no width or decimals given.
std::string numberText(const Value& number);

// The number as plain digits with `decimals` decimals (rounded half away from
// zero), no padding: "-12.50".
std::string decimalText(double value, int decimals);

// The text a value shows as on the screen: texts as they are, numbers in their
// default number text, dates in the date format, logicals ".T." / ".F.", NIL as
// "NIL", other values (arrays, blocks, symbols, pointers, objects) as the empty text.
std::string displayText(const Value& value);

}  // namespace rt
