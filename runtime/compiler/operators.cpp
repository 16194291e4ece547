// Arithmetic, comparison and logical operators.
#include "runtime/compiler/operators.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "runtime/core/errors.h"
#include "runtime/core/limits.h"
#include "runtime/core/settings.h"

namespace rt {

namespace {

// Builds the argument error for a binary operator: the sub-code and the operator's text name the
// failing operation, and both operands go along as the error's arguments.
Value operatorError(int subCode, std::string_view op, const Value& a, const Value& b) {
  return substituteError(kGenArgument, subCode, op, {a, b});
}

// The same error for a unary operator, which has one operand to pass along.
Value operatorError(int subCode, std::string_view op, const Value& a) {
  return substituteError(kGenArgument, subCode, op, {a});
}

// Sums and differences keep the larger count of decimals, so 1.5 plus 2.25 keeps 2.
int maxDecimals(const Value& a, const Value& b) { return std::max(a.decimals(), b.decimals()); }

// Rejects a built text longer than limits().maxTextLength with the string-overflow error 1209,
// naming both operands. Otherwise the text becomes the result.
Value textResult(std::string s, std::string_view op, const Value& a, const Value& b) {
  if (s.size() > limits().maxTextLength) {
    return substituteError(kGenStringOverflow, 1209, op, {a, b});
  }
  return Value::text(std::move(s));
}

bool bothNumbers(const Value& a, const Value& b) { return a.isNumber() && b.isNumber(); }

// Date arithmetic saturates: a day count far out of range gives the last day
// number a date can hold, or the empty date below the first.
Value dateMoved(int32_t day, int64_t days, bool forward) {
  // The move is done in 64 bits. A day number is only 32 bits wide, so overflow is possible only
  // when the step itself is near the 64-bit limits.
  int64_t moved;
  const bool overflow = forward ? __builtin_add_overflow(int64_t{day}, days, &moved)
                                : __builtin_sub_overflow(int64_t{day}, days, &moved);
  // On overflow, the direction of travel picks the end. Adding a negative step, or subtracting a
  // positive one, lands at 0; any other overflow lands at INT32_MAX.
  if (overflow) moved = (days < 0) == forward ? 0 : INT32_MAX;
  // Ordinary results are clamped too: day 10 moved forward by -20 gives -10, which becomes 0.
  return Value::date(static_cast<int32_t>(std::clamp<int64_t>(moved, 0, INT32_MAX)));
}

// Ordering of two values of the same comparable type; false when they are not.
bool orderOf(const Value& a, const Value& b, int& order) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Type::Number:
      // Two integers are compared as integers, so values above 2^53 that would round to the same
      // double still order correctly. Any non-integer pair goes through doubles.
      if (a.isInteger() && b.isInteger()) {
        order = a.asInteger() < b.asInteger() ? -1 : a.asInteger() > b.asInteger() ? 1 : 0;
      } else {
        const double x = a.asDouble(), y = b.asDouble();
        order = x < y ? -1 : x > y ? 1 : 0;
      }
      return true;
    case Type::Text:
      // How texts compare depends on settings().exact, through compareTexts.
      order = compareTexts(a.asText(), b.asText(), settings().exact);
      return true;
    case Type::Date:
      order = a.asDate() < b.asDate() ? -1 : a.asDate() > b.asDate() ? 1 : 0;
      return true;
    case Type::Logical:
      // False orders before true: false against true gives -1.
      order = int(a.asLogical()) - int(b.asLogical());
      return true;
    default:
      return false;
  }
}

// Identity of shared values, equality of the others; only for same-typed values.
bool sameValue(const Value& a, const Value& b) {
  // The caller must already have checked that both types match. Only the type of a is switched on,
  // and the b accessor is assumed to fit it.
  switch (a.type()) {
    case Type::Nil:
      return true;
    case Type::Array:
      return a.asArray() == b.asArray();
    case Type::Block:
      return a.asBlock() == b.asBlock();
    case Type::Symbol:
      return a.asSymbol() == b.asSymbol();
    case Type::Pointer:
      // Two pointers are the same when the data they point at is the same, even if the pointer
      // objects differ.
      return a.asPointer()->data == b.asPointer()->data;
    case Type::Object:
      return a.asObject() == b.asObject();
    default: {
      // Numbers, texts, dates and logicals are equal when orderOf gives 0. A type orderOf cannot
      // order is never equal to anything.
      int order = 0;
      return orderOf(a, b, order) && order == 0;
    }
  }
}

// Values of different types, or of a type that has no order, raise the operator's own argument
// error. Otherwise the test turns the -1/0/1 order into the logical result.
Value relational(const Value& a, const Value& b, int subCode, std::string_view op,
                 bool (*test)(int)) {
  int order = 0;
  if (!orderOf(a, b, order)) return operatorError(subCode, op, a, b);
  return Value::logical(test(order));
}

}  // namespace

int compareTexts(std::string_view a, std::string_view b, bool exact) {
  size_t lenA = a.size(), lenB = b.size();
  // In exact mode, trailing blanks are trimmed only from the longer text, and never below the
  // shorter length. So "AB  " against "AB" trims to 2 and 2.
  if (exact) {
    while (lenA > lenB && a[lenA - 1] == ' ') --lenA;
    while (lenB > lenA && b[lenB - 1] == ' ') --lenB;
  }
  const size_t common = std::min(lenA, lenB);
  // The byte compare is skipped when no common part exists, so memcmp is never handed an empty
  // view.
  if (common > 0) {
    const int c = std::memcmp(a.data(), b.data(), common);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  // Outside exact mode, a left text that is longer but matches the whole right text counts as
  // equal. "ABC" against "AB" gives 0, but "AB" against "ABC" gives -1. Exact mode orders by
  // length: "AB" against "ABC" gives -1 either way.
  if (lenA != lenB && (exact || lenB > lenA)) return lenA < lenB ? -1 : 1;
  return 0;
}

// Two integers add as integers unless the sum overflows 64 bits. INT64_MAX plus 1, for example,
// falls through to a double sum.
Value numberAdd(const Value& a, const Value& b) {
  if (a.isInteger() && b.isInteger()) {
    int64_t r;
    if (!__builtin_add_overflow(a.asInteger(), b.asInteger(), &r)) return Value::integer(r);
  }
  return Value::number(a.asDouble() + b.asDouble(), maxDecimals(a, b));
}

Value numberSubtract(const Value& a, const Value& b) {
  if (a.isInteger() && b.isInteger()) {
    int64_t r;
    if (!__builtin_sub_overflow(a.asInteger(), b.asInteger(), &r)) return Value::integer(r);
  }
  return Value::number(a.asDouble() - b.asDouble(), maxDecimals(a, b));
}

Value opAdd(const Value& a, const Value& b) {
  if (bothNumbers(a, b)) return numberAdd(a, b);
  if (a.isText() && b.isText()) {
    // An empty right text returns the left value as it is, without building a copy.
    if (b.asText().empty()) return a;
    // The length limit is checked before concatenating, so an oversized text is never allocated.
    if (a.asText().size() + b.asText().size() > limits().maxTextLength) {
      return substituteError(kGenStringOverflow, 1209, "+", {a, b});
    }
    try {
      return Value::text(a.asText() + b.asText());
    } catch (const std::bad_alloc&) {
      return memoryLow("+", {a, b});
    }
  }
  // A date plus a number moves by the number read as an integer. The order of the operands does
  // not matter.
  if (a.isDate() && b.isNumber()) return dateMoved(a.asDate(), b.asInteger(), true);
  if (a.isNumber() && b.isDate()) return dateMoved(b.asDate(), a.asInteger(), true);
  return operatorError(1081, "+", a, b);
}

Value opSubtract(const Value& a, const Value& b) {
  if (bothNumbers(a, b)) return numberSubtract(a, b);
  if (a.isText() && b.isText()) {
    // The left text's trailing blanks move to the end of the result.
    const std::string& left = a.asText();
    // When the left text is all blanks, find_last_not_of gives npos, and npos plus 1 wraps to 0.
    // So "   " minus "X" gives "X   ".
    const size_t kept = left.find_last_not_of(' ') + 1;
    try {
      std::string s = left.substr(0, kept) + b.asText();
      s.append(left.size() - kept, ' ');
      return textResult(std::move(s), "-", a, b);
    } catch (const std::bad_alloc&) {
      return memoryLow("-", {a, b});
    }
  }
  // The difference of two dates is a day count, computed in 64 bits so it cannot overflow.
  if (a.isDate() && b.isDate()) return Value::integer(int64_t{a.asDate()} - b.asDate());
  // Only date minus number is accepted; number minus date falls to error 1082.
  if (a.isDate() && b.isNumber()) return dateMoved(a.asDate(), b.asInteger(), false);
  return operatorError(1082, "-", a, b);
}

Value opMultiply(const Value& a, const Value& b) {
  if (!bothNumbers(a, b)) return operatorError(1083, "*", a, b);
  if (a.isInteger() && b.isInteger()) {
    int64_t r;
    if (!__builtin_mul_overflow(a.asInteger(), b.asInteger(), &r)) return Value::integer(r);
  }
  // Decimals add up in a product: 1.5 times 2.25 keeps 3.
  return Value::number(a.asDouble() * b.asDouble(), a.decimals() + b.decimals());
}

Value opDivide(const Value& a, const Value& b) {
  if (!bothNumbers(a, b)) return operatorError(1084, "/", a, b);
  // The zero test on the double catches an integer 0 and 0.0 alike.
  if (b.asDouble() == 0.0) return substituteError(kGenZeroDivide, 1340, "/", {a, b});
  if (a.isInteger() && b.isInteger()) {
    const int64_t x = a.asInteger(), y = b.asInteger();
    // An integer result is given only when the division is exact: 6/3 gives 2, while 7/2 gives 3.5
    // as a double. INT64_MIN / -1 would overflow, so it takes the double path.
    if (!(x == INT64_MIN && y == -1) && x % y == 0) return Value::integer(x / y);
  }
  return Value::number(a.asDouble() / b.asDouble(), settings().decimals);
}

Value opModulus(const Value& a, const Value& b) {
  if (!bothNumbers(a, b)) return operatorError(1085, "%", a, b);
  if (b.asDouble() == 0.0) return substituteError(kGenZeroDivide, 1341, "%", {a, b});
  if (a.isInteger() && b.isInteger()) {
    const int64_t y = b.asInteger();
    // A divisor of -1 always leaves remainder 0. Taking that case out of % keeps INT64_MIN % -1
    // from overflowing. The sign of a remainder follows the dividend: -7 % 3 gives -1.
    return Value::integer(y == -1 ? 0 : a.asInteger() % y);
  }
  return Value::number(std::fmod(a.asDouble(), b.asDouble()), settings().decimals);
}

Value opPower(const Value& a, const Value& b) {
  if (!bothNumbers(a, b)) return operatorError(1088, "^", a, b);
  // Powers are always computed as doubles, with the default decimals, even for integer operands.
  return Value::number(std::pow(a.asDouble(), b.asDouble()), settings().decimals);
}

Value opNegate(const Value& a) {
  if (!a.isNumber()) return operatorError(1080, "-", a);
  // INT64_MIN has no positive integer counterpart, so it is negated as a double.
  if (a.isInteger() && a.asInteger() != INT64_MIN) return Value::integer(-a.asInteger());
  return Value::number(-a.asDouble(), a.decimals());
}

Value opNot(const Value& a) {
  if (!a.isLogical()) return operatorError(1077, ".NOT.", a);
  return Value::logical(!a.asLogical());
}

Value opIncrement(const Value& a) {
  if (a.isNumber()) return numberAdd(a, Value::integer(1));
  // A date steps one day at a time and saturates as dateMoved does.
  if (a.isDate()) return dateMoved(a.asDate(), 1, true);
  return operatorError(1086, "++", a);
}

Value opDecrement(const Value& a) {
  if (a.isNumber()) return numberSubtract(a, Value::integer(1));
  if (a.isDate()) return dateMoved(a.asDate(), 1, false);
  return operatorError(1087, "--", a);
}

Value opExactEqual(const Value& a, const Value& b) {
  // NIL equals only NIL, and comparing NIL with any other type gives false, not an error.
  if (a.isNil() || b.isNil()) return Value::logical(a.isNil() && b.isNil());
  if (a.type() != b.type()) return operatorError(1070, "==", a, b);
  // Texts must match byte for byte and in length, regardless of settings().exact: "AB" == "AB " is
  // false.
  if (a.isText()) return Value::logical(a.asText() == b.asText());
  return Value::logical(sameValue(a, b));
}

Value opEqual(const Value& a, const Value& b) {
  if (a.isNil() || b.isNil()) return Value::logical(a.isNil() && b.isNil());
  // Arrays, blocks and objects are refused by = and <>, although == compares them by identity.
  if (a.type() != b.type() || a.isArray() || a.isBlock() || a.isObject()) {
    return operatorError(1071, "=", a, b);
  }
  return Value::logical(sameValue(a, b));
}

Value opNotEqual(const Value& a, const Value& b) {
  if (a.isNil() || b.isNil()) return Value::logical(!(a.isNil() && b.isNil()));
  if (a.type() != b.type() || a.isArray() || a.isBlock() || a.isObject()) {
    return operatorError(1072, "<>", a, b);
  }
  return Value::logical(!sameValue(a, b));
}

// The four orderings differ only in their error sub-code and in how they read the order.
Value opLess(const Value& a, const Value& b) {
  return relational(a, b, 1073, "<", [](int o) { return o < 0; });
}
Value opLessEqual(const Value& a, const Value& b) {
  return relational(a, b, 1074, "<=", [](int o) { return o <= 0; });
}
Value opGreater(const Value& a, const Value& b) {
  return relational(a, b, 1075, ">", [](int o) { return o > 0; });
}
Value opGreaterEqual(const Value& a, const Value& b) {
  return relational(a, b, 1076, ">=", [](int o) { return o >= 0; });
}

Value opContains(const Value& a, const Value& b) {
  if (!a.isText() || !b.isText()) return operatorError(1109, "$", a, b);
  const std::string& needle = a.asText();
  // The left text is searched for inside the right one, so "B" $ "ABC" is true. An empty left text
  // gives false, even though find would report a match at position 0.
  return Value::logical(!needle.empty() && b.asText().find(needle) != std::string::npos);
}

// Unlike the operators, mismatched types give false instead of an error. Texts follow
// settings().exact, and other values are compared as sameValue compares them.
bool valuesMatch(const Value& a, const Value& b) {
  if (a.type() != b.type()) return false;
  if (a.isText()) return compareTexts(a.asText(), b.asText(), settings().exact) == 0;
  return sameValue(a, b);
}

}  // namespace rt
