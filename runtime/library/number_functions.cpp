// Number functions: VAL, STR, INT, ROUND, ABS, MIN, MAX, MOD.
#include <cmath>

#include "runtime/compiler/operators.h"
#include "runtime/core/args.h"
#include "runtime/core/errors.h"
#include "runtime/core/limits.h"
#include "runtime/core/symbols.h"
#include "runtime/library/format.h"
#include "runtime/library/library.h"
#include "runtime/library/text_tools.h"

namespace rt::library {

namespace {

// VAL(text): the leading number of the text (leadingNumber).
Value fnVal(Args& args) {
  Value substitute;
  if (!needText(args, 1, "VAL", substitute)) return substitute;
  return leadingNumber(args[1].asText());
}

// STR(n [, width [, decimals]]).
Value fnStr(Args& args) {
  Value substitute;
  if (!needNumber(args, 1, "STR", substitute) ||
      (args.given(2) && !needNumber(args, 2, "STR", substitute)) ||
      (args.given(3) && !needNumber(args, 3, "STR", substitute))) {
    return substitute;
  }
  const int width = args.given(2) ? args.integer(2) : -1;
  int decimals = args.given(3) ? args.integer(3) : -1;
  if (args.given(3) && decimals < 0) decimals = 0;
  if (width > 0 && static_cast<size_t>(width) > limits().maxTextLength) {
    return substituteError(kGenStringOverflow, 1234, "STR", {args[1], args[2]});
  }
  return Value::text(formatNumber(args[1], width < 1 ? -1 : width, decimals));
}

// An integer-form number when it fits, else a floating one without decimals.
Value wholeNumber(double d) {
  if (std::isfinite(d) && d > -9.2e18 && d < 9.2e18) return Value::integer(static_cast<int64_t>(d));
  return Value::number(d, 0);
}

Value fnInt(Args& args) {
  Value substitute;
  if (!needNumber(args, 1, "INT", substitute)) return substitute;
  if (args[1].isInteger()) return args[1];
  return wholeNumber(std::trunc(args[1].asDouble()));
}

// Rounds half away from zero at the decimals' place, as STR shows it.
Value fnRound(Args& args) {
  Value substitute;
  if (!needNumber(args, 1, "ROUND", substitute) || !needNumber(args, 2, "ROUND", substitute)) {
    return substitute;
  }
  const Value& n = args[1];
  int decimals = args.integer(2);
  if (n.isInteger() && decimals >= 0) return n;
  if (decimals > Value::kMaxDecimals) decimals = Value::kMaxDecimals;
  if (decimals < -18) decimals = -18;
  const double d = n.asDouble();
  if (!std::isfinite(d)) return Value::number(d, std::max(decimals, 0));
  if (decimals < 0) {
    const double scale = std::pow(10.0, -decimals);
    return wholeNumber(std::round(d / scale) * scale);
  }
  const double rounded = std::strtod(decimalText(d, decimals).c_str(), nullptr);
  if (decimals == 0) return wholeNumber(rounded);
  return Value::number(rounded, decimals);
}

Value fnAbs(Args& args) {
  Value substitute;
  if (!needNumber(args, 1, "ABS", substitute)) return substitute;
  const Value& n = args[1];
  if (n.isInteger() && n.asInteger() >= 0) return n;
  if (n.isInteger() && n.asInteger() != INT64_MIN) return Value::integer(-n.asInteger());
  return Value::number(std::fabs(n.asDouble()), n.decimals());
}

// MIN / MAX: two numbers, two dates or two logicals.
Value pick(Args& args, const char* function, bool wantMax) {
  const Value& a = args[1];
  const Value& b = args[2];
  const bool comparable = a.type() == b.type() && (a.isNumber() || a.isDate() || a.isLogical());
  if (!comparable) return argumentError(function, args);
  const bool aLess = opLess(a, b).asLogical();
  const bool bLess = opLess(b, a).asLogical();
  if (wantMax) return aLess ? b : a;
  return bLess ? b : a;
}
Value fnMin(Args& args) { return pick(args, "MIN", false); }
Value fnMax(Args& args) { return pick(args, "MAX", true); }

// MOD(a, b): the remainder with the sign of the divisor (MOD(-1, 3) is 2).
Value fnMod(Args& args) {
  Value substitute;
  if (!needNumber(args, 1, "MOD", substitute) || !needNumber(args, 2, "MOD", substitute)) {
    return substitute;
  }
  const Value& a = args[1];
  const Value& b = args[2];
  if (b.asDouble() == 0.0) return substituteError(kGenZeroDivide, 1341, "%", {a, b});
  if (a.isInteger() && b.isInteger()) {
    const int64_t y = b.asInteger();
    if (y == -1) return Value::integer(0);
    int64_t r = a.asInteger() % y;
    if (r != 0 && ((r < 0) != (y < 0))) r += y;
    return Value::integer(r);
  }
  double r = std::fmod(a.asDouble(), b.asDouble());
  if (r != 0 && ((r < 0) != (b.asDouble() < 0))) r += b.asDouble();
  return Value::number(r, std::max(a.decimals(), b.decimals()));
}

constexpr FunctionDef kFunctions[] = {
    {"VAL", fnVal, "(text) -> number"},
    // A width beyond the runtime's longest text (64 MiB) is the String overflow; more
    // decimals than a number carries (30) show as 30.
    {"STR", fnStr, "(number, count[0..67108864]?, count[0..30]?) -> text"},
    {"INT", fnInt, "(number) -> int"},
    {"ROUND", fnRound, "(number, int) -> number"},
    {"ABS", fnAbs, "(number) -> number"},
    // Also two dates or two logicals, of one type: the notation says only one pairing.
    {"MIN", fnMin, "(number, number) -> number"},
    {"MAX", fnMax, "(number, number) -> number"},
    {"MOD", fnMod, "(number, number) -> number"},
};

}  // namespace

std::span<const FunctionDef> numberFunctions() { return kFunctions; }

}  // namespace rt::library
