// The operators of the expression language on values, with the family's error
// codes: each raises its argument error (1070 to 1109) through the error handler
// when the operand types do not fit, and yields the handler's substitute.
#pragma once

#include <string_view>

#include "runtime/value.h"

namespace rt {

Value opAdd(const Value& a, const Value& b);       // 1081 "+"
Value opSubtract(const Value& a, const Value& b);  // 1082 "-"
Value opMultiply(const Value& a, const Value& b);  // 1083 "*"
Value opDivide(const Value& a, const Value& b);    // 1084 "/", zero divide 1340
Value opModulus(const Value& a, const Value& b);   // 1085 "%", zero divide 1341
Value opPower(const Value& a, const Value& b);     // 1088 "^"
Value opNegate(const Value& a);                    // 1080 "-"
Value opNot(const Value& a);                       // 1077 ".NOT."
Value opIncrement(const Value& a);                 // 1086 "++"
Value opDecrement(const Value& a);                 // 1087 "--"

Value opExactEqual(const Value& a, const Value& b);    // 1070 "=="
Value opEqual(const Value& a, const Value& b);         // 1071 "="
Value opNotEqual(const Value& a, const Value& b);      // 1072 "<>"
Value opLess(const Value& a, const Value& b);          // 1073 "<"
Value opLessEqual(const Value& a, const Value& b);     // 1074 "<="
Value opGreater(const Value& a, const Value& b);       // 1075 ">"
Value opGreaterEqual(const Value& a, const Value& b);  // 1076 ">="
Value opContains(const Value& a, const Value& b);      // 1109 "$": a occurs in b
// a[i], as script code reads an element: 1068 "array access" when a is no array or i
// no number, 1132 "Bound error" when i is outside 1 .. LEN(a); NIL after the error.
Value opIndex(const Value& base, const Value& index);

// Text comparison of the relational operators: SET EXACT off compares up to the
// right text's length (so "abc" = "ab"); on, trailing blanks do not count.
// Returns <0, 0 or >0.
int compareTexts(std::string_view a, std::string_view b, bool exact);

// Equality without errors, for searches (ASCAN): values of different types are
// not equal; texts compare as "=" does.
bool valuesMatch(const Value& a, const Value& b);

// Numbers: the result of a + b etc. with the decimals rules, no type checks.
Value numberAdd(const Value& a, const Value& b);
Value numberSubtract(const Value& a, const Value& b);

}  // namespace rt
