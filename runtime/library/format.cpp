// Number and value texts.
#include "runtime/library/format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "runtime/core/limits.h"
#include "runtime/core/settings.h"
#include "runtime/library/dates.h"

namespace rt {

namespace {

// Rounds a decimal digit string in place: digits holds the integer and fraction
// digits, `keep` of them are kept; returns true when a carry came out of the top.
bool roundDigits(std::string& digits, size_t keep) {
  // With `keep` at or past the end nothing is dropped, so there is nothing to round and no carry.
  if (keep >= digits.size()) return false;
  // Only the first dropped digit decides: "2675" with keep 3 sees '5' and becomes "268". Digits
  // hold the magnitude, so this rounds half away from zero.
  const bool up = digits[keep] >= '5';
  digits.resize(keep);
  if (!up) return false;
  // The carry runs leftwards through nines: "995" with keep 2 becomes "99", then "00", and returns
  // true so the caller prepends '1'.
  for (size_t i = keep; i-- > 0;) {
    if (digits[i] == '9') {
      digits[i] = '0';
    } else {
      ++digits[i];
      return false;
    }
  }
  return true;
}

}  // namespace

std::string decimalText(double value, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > Value::kMaxDecimals) decimals = Value::kMaxDecimals;
  // Infinities and NaN have no digits and show as a single "*".
  if (!std::isfinite(value)) return "*";
  // signbit also catches -0.0; the '-' is added later only when some shown digit is not zero.
  const bool negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  std::string intPart, fracPart;
  if (magnitude >= 1e15) {
    // Beyond 15 significant digits the binary value's exact expansion is shown.
    char buffer[400];
    // The %f path rounds the exact binary value. 400 bytes hold the largest double's 309 integer
    // digits plus a point and the capped decimals.
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, magnitude);
    std::string text = buffer;
    const size_t point = text.find('.');
    intPart = text.substr(0, point);
    if (point != std::string::npos) fracPart = text.substr(point + 1);
  } else {
    // 15 significant digits are what a double holds for sure; rounding works on
    // them in decimal, so 2.675 rounds to 2.68 as its text suggests.
    char buffer[64];
    // One digit before the point and 14 after make 15 significant digits, e.g. 2.675 gives
    // "2.67500000000000e+00".
    std::snprintf(buffer, sizeof buffer, "%.14e", magnitude);
    std::string mantissa;
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p) {
      if (*p >= '0' && *p <= '9') mantissa += *p;
    }
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    // digits = mantissa scaled so that the point sits after intLen digits.
    std::string digits;
    int intLen;
    if (exponent >= 0) {
      digits = mantissa;
      intLen = exponent + 1;
      // Only needed when %.14e rounds up to the next power, e.g. just below 1e15 it prints
      // "1.00000000000000e+15": intLen is 16 and the mantissa has 15 digits.
      if (static_cast<int>(digits.size()) < intLen) digits.append(intLen - digits.size(), '0');
    } else {
      // For 0.00123, exponent -3 gives "000123…" with intLen 1, that is "0" and fraction "00123…".
      digits = std::string(-exponent, '0') + mantissa;
      intLen = 1;
    }
    // Asking for more decimals than there are digits pads zeros, so rounding never reads past the
    // end.
    const size_t keep = static_cast<size_t>(intLen + decimals);
    if (digits.size() < keep) digits.append(keep - digits.size(), '0');
    // For 9.996 at 2 decimals, "9996…" rounds to "000" with a carry, becoming "1000" with intLen
    // 2: "10.00".
    if (roundDigits(digits, keep)) {
      digits.insert(digits.begin(), '1');
      ++intLen;
    }
    intPart = digits.substr(0, intLen);
    fracPart = digits.substr(intLen);
    const size_t nonZero = intPart.find_first_not_of('0');
    intPart = nonZero == std::string::npos ? "0" : intPart.substr(nonZero);
  }
  std::string out;
  // Without this check, -0.001 at 2 decimals would show as "-0.00".
  const bool allZero = intPart.find_first_not_of('0') == std::string::npos &&
                       fracPart.find_first_not_of('0') == std::string::npos;
  if (negative && !allZero) out += '-';
  out += intPart;
  if (decimals > 0) out += "." + fracPart;
  return out;
}

std::string formatNumber(const Value& number, int width, int decimals) {
  if (width > 0 && decimals < 0) decimals = 0;
  if (decimals < 0) {
    decimals = number.decimals();
    if (!number.isInteger() && settings().fixed) decimals = settings().decimals;
  }
  if (decimals > Value::kMaxDecimals) decimals = Value::kMaxDecimals;
  std::string digits;
  bool finite = true;
  // Integer-form numbers print exactly through to_string, with no detour through double; given
  // decimals are padded with zeros.
  if (number.isInteger() && decimals == 0) {
    digits = std::to_string(number.asInteger());
  } else if (number.isInteger()) {
    digits = std::to_string(number.asInteger()) + "." + std::string(decimals, '0');
  } else {
    // A non-finite floating number leaves digits empty and ends as a row of '*'.
    finite = std::isfinite(number.asDouble());
    if (finite) digits = decimalText(number.asDouble(), decimals);
  }
  if (width < 1) {
    const size_t point = digits.find('.');
    const size_t intLen = point == std::string::npos ? digits.size() : point;
    // For "-12.50", intLen 3 takes width 10 + 2 + 1 = 13. An intLen of 15 takes 20; one of 25
    // keeps 25.
    size_t intWidth = intLen <= 10 ? 10 : intLen <= 20 ? 20 : intLen;
    width = static_cast<int>(intWidth + (decimals > 0 ? decimals + 1 : 0));
    if (!finite) return std::string(width, '*');
  }
  const size_t max = limits().maxTextLength;
  if (static_cast<size_t>(width) > max) width = static_cast<int>(max);
  // Digits wider than the width are never cut; the whole field becomes '*'.
  if (!finite || digits.size() > static_cast<size_t>(width)) return std::string(width, '*');
  return std::string(width - digits.size(), ' ') + digits;
}

std::string numberText(const Value& number) { return formatNumber(number); }

std::string displayText(const Value& value) {
  switch (value.type()) {
    case Type::Nil:
      return "NIL";
    case Type::Logical:
      return value.asLogical() ? ".T." : ".F.";
    case Type::Number:
      return numberText(value);
    case Type::Text:
      return value.asText();
    case Type::Date:
      return dateText(value.asDate());
    default:
      return "";
  }
}

}  // namespace rt
