// Library functions: tables of calls and their values, and the argument errors.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "core_fixture.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/errors.h"
#include "runtime/core/limits.h"
#include "runtime/core/memvars.h"
#include "runtime/core/platform.h"
#include "runtime/core/requests.h"
#include "runtime/core/signature.h"
#include "runtime/core/symbols.h"
#include "runtime/library/dates.h"

namespace rt {
namespace {

using testing::CoreTest;

struct TextCase {
  const char* expression;
  const char* expected;
};

class LibraryTest : public CoreTest {
 protected:
  // Runs each expression through the fixture's recording handler and requires no error, a text
  // result and exactly the expected text, leading spaces included. Errors are cleared per case so
  // one case's error is not blamed on the next.
  void expectTexts(std::initializer_list<TextCase> cases) {
    for (const TextCase& c : cases) {
      errors.clear();
      const Value v = eval(c.expression);
      // The message after << is built only when the expectation fails, so errors.front() is read
      // only when at least one error was recorded.
      EXPECT_TRUE(errors.empty()) << c.expression << ": " << errorLine(errors.front());
      EXPECT_TRUE(v.isText()) << c.expression;
      EXPECT_EQ(v.asText(), c.expected) << c.expression;
    }
  }
};

// With no width given, a number gets ten places for its integer part and one more per decimal plus
// the point: "STR(3.14159)" is 9 spaces and 7 characters, 16 in all. Addition keeps the larger
// count of decimals (1.5 + 1 shows 2.5), multiplication adds them (1 + 2 shows 1.875), division
// takes the default of 2 unless the quotient is whole. Rounding goes half away from zero (-2.5 to
// -3), a width too small gives stars, and a negative value that rounds to zero loses its sign.
TEST_F(LibraryTest, StrFollowsTheDecimalsRules) {
  expectTexts({
      {"STR(42)", "        42"},
      {"STR(-42)", "       -42"},
      {"STR(3.14159)", "         3.14159"},
      {"STR(1.5 + 1)", "         2.5"},
      {"STR(1.5 * 1.25)", "         1.875"},
      {"STR(10 / 4)", "         2.50"},
      {"STR(10 / 3)", "         3.33"},
      {"STR(10 / 5)", "         2"},
      {"STR(2.675, 10, 2)", "      2.68"},
      {"STR(-2.5, 5)", "   -3"},
      {"STR(3.7, 5)", "    4"},
      {"STR(3.14159, 8, 3)", "   3.142"},
      {"STR(12345, 3)", "***"},
      {"STR(-999999999)", "-999999999"},
      {"STR(1234567890123)", "       1234567890123"},
      {"STR(0.001, 5, 2)", " 0.00"},
      {"STR(-0.001, 5, 2)", " 0.00"},
      {"STR(1/3 * 3)", "         1.00"},
      {"LTRIM(STR(v := 42))", "42"},
  });
}

// Division takes its decimals from the setting: at 4, 10 / 4 shows "2.5000", 15 characters. With
// fixed on and one decimal, 2.25 is shown rounded to 2.3, while the integer 7 still shows no
// decimals. TearDown's reset puts both settings back.
TEST_F(LibraryTest, SetDecimalsAndFixedChangeDivisionAndDisplay) {
  settings().decimals = 4;
  expectTexts({{"STR(10 / 4)", "         2.5000"}});
  settings().fixed = true;
  settings().decimals = 1;
  expectTexts({{"STR(2.25 + 0)", "         2.3"}, {"STR(7)", "         7"}});
}

// VAL skips leading blanks and tabs, accepts a leading plus, and stops at the first character that
// cannot continue the number. A second point ends it too, so "1.2.3" reads 1.2. The result's
// decimals count the digits read after the point: "12.50" gives 2.
TEST_F(LibraryTest, ValReadsTheLeadingNumber) {
  const struct {
    const char* text;
    double value;
    int decimals;
  } cases[] = {{"  12", 12, 0}, {"12.50", 12.5, 2}, {"-3.5x", -3.5, 1},
               {"abc", 0, 0},   {"", 0, 0},         {"1.2.3", 1.2, 1},
               {"+7", 7, 0},    {"  \t5", 5, 0},    {"2011;1", 2011, 0}};
  for (const auto& c : cases) {
    const Value v = callByName("VAL", {Value::text(c.text)});
    EXPECT_DOUBLE_EQ(v.asDouble(), c.value) << c.text;
    EXPECT_EQ(v.decimals(), c.decimals) << c.text;
  }
  // Up to 18 digits read exactly as an integer, whatever the sign.
  for (const char* text : {"-123456789012345678", "+123456789012345678", "123456789012345678"}) {
    const Value v = callByName("VAL", {Value::text(text)});
    // Eighteen digits must come back as an integer, because a double cannot hold every value of
    // that size exactly; the expected value is parsed by strtoll so it is exact.
    ASSERT_TRUE(v.isInteger()) << text;
    EXPECT_EQ(v.asInteger(), std::strtoll(text, nullptr, 10)) << text;
  }
  // One digit more, nineteen in all, no longer gives an integer result.
  EXPECT_FALSE(callByName("VAL", {Value::text("1234567890123456789")}).isInteger());
}

// SUBSTR counts a negative start from the end and takes a start of 0 as 1. TRIM cuts only trailing
// spaces. RTRIM leaves a trailing tab, and with it the space before it, while LTRIM removes a
// leading tab. PADC puts the odd padding space on the right, and text that is too long keeps its
// left part. PADL turns a number into text, and CHR(321) gives the same character as CHR(65), 321
// being 65 plus 256. STRTRAN's fourth argument is the first occurrence to replace and its fifth
// the count.
TEST_F(LibraryTest, TextFunctions) {
  expectTexts({
      {"SUBSTR('abcdef', 2, 3)", "bcd"},
      {"SUBSTR('abcdef', -2)", "ef"},
      {"SUBSTR('abcdef', 0, 2)", "ab"},
      {"SUBSTR('abc', 5)", ""},
      {"SUBSTR('abc', 2, -1)", ""},
      {"LEFT('abc', 2)", "ab"},
      {"LEFT('abc', 9)", "abc"},
      {"RIGHT('abc', 2)", "bc"},
      {"RIGHT('abc', -1)", ""},
      {"UPPER('aBc1')", "ABC1"},
      {"LOWER('AbC')", "abc"},
      {"TRIM('  a  ')", "  a"},
      {"RTRIM('a ' + CHR(9))", "a \t"},
      {"LTRIM(CHR(9) + ' a ')", "a "},
      {"ALLTRIM('  a b  ')", "a b"},
      {"PADL('ab', 4)", "  ab"},
      {"PADR('ab', 4, '*')", "ab**"},
      {"PADC('ab', 5)", " ab  "},
      {"PADC('abc', 6, '*')", "*abc**"},
      {"PADC('abcdef', 4)", "abcd"},
      {"PADL('abcdef', 3)", "abc"},
      {"PADL(42, 5)", "   42"},
      {"PADR(NIL, 3)", ""},
      {"SPACE(3)", "   "},
      {"REPLICATE('ab', 3)", "ababab"},
      {"REPLICATE('ab', -1)", ""},
      {"STRTRAN('a-b-c', '-')", "abc"},
      {"STRTRAN('a-b-c', '-', '+')", "a+b+c"},
      {"STRTRAN('a-b-c-d', '-', '+', 2)", "a-b+c+d"},
      {"STRTRAN('a-b-c-d', '-', '+', 1, 2)", "a+b+c-d"},
      {"CHR(65) + CHR(321)", "AA"},
  });
  EXPECT_EQ(eval("LEN('abc')").asInteger(), 3);
  EXPECT_EQ(eval("LEN({1, 2})").asInteger(), 2);
  // Zero bytes count as characters, so the length is taken from the stored size and not from a
  // terminator.
  EXPECT_EQ(eval("LEN(CHR(0) + CHR(0))").asInteger(), 2);
  EXPECT_EQ(eval("AT('c', 'abcabc')").asInteger(), 3);
  EXPECT_EQ(eval("RAT('c', 'abcabc')").asInteger(), 6);
  // An empty search text is found nowhere, and ASC of empty text is 0; ISDIGIT and ISALPHA look
  // only at the first character.
  EXPECT_EQ(eval("AT('', 'abc')").asInteger(), 0);
  EXPECT_EQ(eval("ASC('A')").asInteger(), 65);
  EXPECT_EQ(eval("ASC('')").asInteger(), 0);
  EXPECT_TRUE(eval("ISDIGIT('5a')").asLogical());
  EXPECT_FALSE(eval("ISALPHA('5a')").asLogical());
  EXPECT_TRUE(eval("ISALPHA('a5')").asLogical());
}

// Every call has an argument of the wrong type and must raise exactly one error: sub-code 3012,
// "Argument error", with the function's own name as the operation.
TEST_F(LibraryTest, WrongArgumentTypesRaiseTheFunctionsArgumentError) {
  const char* calls[] = {"LEN(5)",          "SUBSTR(5, 1)",  "SUBSTR('a', 'b')", "LEFT(1, 1)",
                         "UPPER(1)",        "LTRIM(NIL)",    "STR('5')",         "VAL(5)",
                         "INT('a')",        "ROUND('a', 1)", "ABS(NIL)",         "MIN(1, 'a')",
                         "CTOD(1)",         "DTOC('x')",     "YEAR(1)",          "AADD(1, 2)",
                         "BS_ATOKENS(1)",   "CHARMIX(1)",    "BS_UNCOMPRESS(1)", "AEVAL({}, 1)",
                         "REPLICATE(1, 2)", "SPACE('a')",    "FWRITE('a', 'b')", "TYPE(1)"};
  for (const char* text : calls) {
    errors.clear();
    eval(text);
    ASSERT_EQ(errors.size(), 1u) << text;
    EXPECT_EQ(errors[0].subCode, 3012) << text;
    EXPECT_EQ(errors[0].description, "Argument error") << text;
    // The expected operation is the text before the first '(': "SUBSTR(5, 1)" gives "SUBSTR".
    const std::string name(text, std::string(text).find('('));
    EXPECT_EQ(errors[0].operation, name) << text;
  }
}

// INT truncates toward zero and gives an integer. ROUND goes half away from zero, and negative
// decimals round to tens or hundreds: 1234 becomes 1200 and 1250.5 becomes 1300. MOD takes the
// sign of the divisor, so MOD(-1, 3) is 2 and MOD(7, -3) is -2.
TEST_F(LibraryTest, NumberFunctions) {
  EXPECT_EQ(eval("INT(-7.9)").asInteger(), -7);
  EXPECT_TRUE(eval("INT(7.9)").isInteger());
  EXPECT_DOUBLE_EQ(eval("ROUND(2.345, 2)").asDouble(), 2.35);
  EXPECT_EQ(eval("ROUND(2.345, 2)").decimals(), 2);
  EXPECT_EQ(eval("ROUND(2.5, 0)").asInteger(), 3);
  EXPECT_EQ(eval("ROUND(-2.5, 0)").asInteger(), -3);
  EXPECT_EQ(eval("ROUND(1234, -2)").asInteger(), 1200);
  EXPECT_EQ(eval("ROUND(1250.5, -2)").asInteger(), 1300);
  EXPECT_EQ(eval("ABS(-3)").asInteger(), 3);
  EXPECT_DOUBLE_EQ(eval("ABS(-3.5)").asDouble(), 3.5);
  EXPECT_EQ(eval("MIN(3, 2)").asInteger(), 2);
  EXPECT_EQ(eval("MAX(3, 2)").asInteger(), 3);
  EXPECT_EQ(eval("MAX(STOD('20000101'), STOD('19991231'))").asDate(), dayNumber(2000, 1, 1));
  EXPECT_EQ(eval("MOD(-1, 3)").asInteger(), 2);
  EXPECT_EQ(eval("MOD(7, -3)").asInteger(), -2);
  EXPECT_EQ(eval("MOD(7, 3)").asInteger(), 1);
  // No error may come before the zero divisor, so that the 1341 checked below belongs to MOD(1, 0)
  // alone.
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(eval("MOD(1, 0)").asInteger(), 0);
  EXPECT_EQ(lastErrorCode(), 1341);
}

// The default format is mm/dd/yy. An empty or impossible date (February 30) shows as blanks in the
// format's shape, and DTOS of an empty date is eight spaces. With the default epoch a two-digit 24
// is read as 1924, and adding or subtracting days crosses the leap day and the year end.
TEST_F(LibraryTest, DatesUseTheFormatEpochAndBlankEmptyDate) {
  expectTexts({
      {"DTOC(STOD('20240315'))", "03/15/24"},
      {"DTOC(STOD(''))", "  /  /  "},
      {"DTOC(CTOD(''))", "  /  /  "},
      {"DTOC(CTOD('02/30/24'))", "  /  /  "},
      {"DTOS(CTOD('01/02/24'))", "19240102"},
      {"DTOS(CTOD('01/02/2024'))", "20240102"},
      {"DTOS(CTOD(''))", "        "},
      {"DTOS(STOD('20240301') - 1)", "20240229"},
      {"DTOS(STOD('20231231') + 1)", "20240101"},
  });
  // Subtracting two dates gives a whole count of days, here 14.
  EXPECT_EQ(eval("STOD('20240315') - STOD('20240301')").asInteger(), 14);
  // Far out of range: saturated, never an overflow.
  EXPECT_EQ(eval("STOD('20240315') + 9223372036854775807").asDate(), INT32_MAX);
  // Below the first day the result sticks at 0, from subtracting a positive number and from adding
  // a negative one alike.
  EXPECT_EQ(eval("STOD('20240315') - 99999999999999999999").asDate(), 0);
  EXPECT_EQ(eval("STOD('20240315') + -99999999999999999999").asDate(), 0);
  // Incrementing a date that is already saturated leaves it at INT32_MAX.
  EXPECT_EQ(eval("d := STOD('20240315') + 9999999999, d++, d").asDate(), INT32_MAX);
  EXPECT_EQ(eval("DAY(STOD('20240315'))").asInteger(), 15);
  EXPECT_EQ(eval("MONTH(STOD('20240315'))").asInteger(), 3);
  EXPECT_EQ(eval("YEAR(STOD('20240315'))").asInteger(), 2024);
  EXPECT_EQ(eval("YEAR(CTOD(''))").asInteger(), 0);
  EXPECT_TRUE(eval("EMPTY(CTOD(''))").asLogical());
  // With epoch 1950, two-digit years below 50 go to the 2000s ("49" becomes 2049) and 50 and above
  // stay in the 1900s. The blank empty date follows the dd.mm.yyyy shape, "  .  .    ".
  settings().dateFormat = "dd.mm.yyyy";
  settings().epoch = 1950;
  expectTexts({{"DTOC(STOD('20240315'))", "15.03.2024"},
               {"DTOC(CTOD('15.03.49'))", "15.03.2049"},
               {"DTOC(CTOD('15.03.50'))", "15.03.1950"},
               {"DTOC(CTOD(''))", "  .  .    "}});
}

// A tone lasts at least one tick; a huge, infinite or missing duration stays a number
// of seconds whose milliseconds a 32-bit wait holds.
TEST(ToneRulesTest, DurationsBecomeSecondsWithinTheLongestWait) {
  // One tick is 1/18.2 of a second. Zero, negative infinity, NaN and one tick all give a single
  // tick, 18.2 ticks give 1 second and 91 ticks give 5, while 1e300 and infinity clamp to
  // kLongestToneSeconds.
  const double tick = 1 / 18.2;
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double ticks, seconds;
  } cases[] = {{0, tick}, {-inf, tick}, {std::nan(""), tick},         {1, tick},
               {18.2, 1}, {91, 5},      {1e300, kLongestToneSeconds}, {inf, kLongestToneSeconds}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(toneSeconds(c.ticks), c.seconds) << c.ticks;
  // 4294967296 is 2^32: the longest tone in milliseconds stays below it.
  EXPECT_LT(kLongestToneSeconds * 1000.0, 4294967296.0);
}

// The real platform clock is used, so only the shape is checked: TIME() has 8 characters with a
// colon at index 2, and SECONDS() carries 2 decimals.
TEST_F(LibraryTest, DateAndTimeComeFromThePlatform) {
  EXPECT_TRUE(eval("DATE()").isDate());
  EXPECT_GT(eval("YEAR(DATE())").asInteger(), 2000);
  const std::string time = eval("TIME()").asText();
  ASSERT_EQ(time.size(), 8u);
  EXPECT_EQ(time[2], ':');
  EXPECT_EQ(eval("SECONDS()").decimals(), 2);
}

// SECONDS() shows the whole hundredths of the clock's milliseconds, never one less
// (0.29 as a double times 100 is a hair below 29), and TIME() its whole seconds.
TEST_F(LibraryTest, SecondsAndTimeOfAClockReading) {
  // Replaces only the milliseconds of the day, with whatever the test puts in reading. setPlatform
  // installs it here and setPlatform(nullptr) at the end takes it out again.
  struct StillClock : PortablePlatform {
    int32_t millisecondsOfDay() override { return reading; }
    int32_t reading = 0;
  } clock;
  setPlatform(&clock);
  // 299 ms still shows 0.29, because hundredths are truncated and not rounded. 1009 ms shows 1.00
  // and 00:00:01, and 45296780 ms is 12 h 34 min 56.78 s.
  const struct {
    int32_t milliseconds;
    const char* seconds;
    const char* time;
  } cases[] = {
      {290, "0.29", "00:00:00"},          {299, "0.29", "00:00:00"},
      {570, "0.57", "00:00:00"},          {1009, "1.00", "00:00:01"},
      {4100, "4.10", "00:00:04"},         {43200010, "43200.01", "12:00:00"},
      {45296780, "45296.78", "12:34:56"}, {86399999, "86399.99", "23:59:59"},
  };
  for (const auto& c : cases) {
    clock.reading = c.milliseconds;
    EXPECT_EQ(eval("LTRIM(STR(SECONDS(), 12, 2))").asText(), c.seconds) << c.milliseconds;
    EXPECT_EQ(eval("TIME()").asText(), c.time) << c.milliseconds;
  }
  // Every hundredth of the first ten minutes, as the exact decimal.
  int wrong = 0;
  // 60000 hundredths make 600 seconds. Each reading falls 5 ms into its hundredth (29 becomes 295
  // ms), and the result must equal hundredths / 100.0 exactly. Failures are counted and not
  // asserted one by one, so a broken rule gives one message and not 60000.
  for (int32_t hundredths = 0; hundredths < 60000; ++hundredths) {
    clock.reading = hundredths * 10 + 5;
    const double seconds = eval("SECONDS()").asDouble();
    if (seconds != hundredths / 100.0) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  setPlatform(nullptr);
}

// ARRAY(2, 4) gives sub-arrays of 4 elements, and ASIZE can shrink an array. ACLONE copies deeply,
// so writing into b's nested array leaves a's nested array at 2.
TEST_F(LibraryTest, ArrayFunctions) {
  EXPECT_EQ(eval("LEN(ARRAY(3))").asInteger(), 3);
  EXPECT_EQ(eval("LEN(ARRAY(2, 4)[2])").asInteger(), 4);
  EXPECT_EQ(eval("a := {}, AADD(a, 5), AADD(a, 6), a[2]").asInteger(), 6);
  EXPECT_EQ(eval("a := {1, 2, 3}, ASIZE(a, 1), LEN(a)").asInteger(), 1);
  EXPECT_EQ(eval("a := {1, {2}}, b := ACLONE(a), b[2][1] := 9, a[2][1]").asInteger(), 2);
  // Cloning an array that holds itself keeps the cycle inside the copy: b[2] is b, not a.
  EXPECT_EQ(eval("a := {1}, AADD(a, a), b := ACLONE(a), b[2] == b").asLogical(), true);
  // A text search matches an element that begins with it ('a' finds 'ab'). A block is used as a
  // test of each element, and the third and fourth arguments give the start and the count.
  EXPECT_EQ(eval("ASCAN({1, 'ab', 3}, 'a')").asInteger(), 2);
  EXPECT_EQ(eval("ASCAN({1, 2, 3}, 4)").asInteger(), 0);
  EXPECT_EQ(eval("ASCAN({1, 2, 3}, {|x| x > 1})").asInteger(), 2);
  EXPECT_EQ(eval("ASCAN({1, 2, 1}, 1, 2)").asInteger(), 3);
  EXPECT_EQ(eval("ASCAN({1, 2, 1}, 1, 2, 1)").asInteger(), 0);
  // AEVAL passes each element and its index: 1*1 + 2*2 + 3*3 = 14. With start 2 and count 1, only
  // the 2 is added.
  EXPECT_EQ(eval("s := 0, AEVAL({1, 2, 3}, {|x, i| s += x * i}), s").asInteger(), 14);
  EXPECT_EQ(eval("s := 0, AEVAL({1, 2, 3}, {|x| s += x}, 2, 1), s").asInteger(), 2);
  // ADEL shifts the rest left and leaves NIL ("U") in the last slot; AINS puts NIL at the position
  // and pushes the rest right, dropping the last element.
  EXPECT_EQ(eval("a := {1, 2, 3}, ADEL(a, 1), STR(a[1]) + STR(a[2]) + VALTYPE(a[3])").asText(),
            "         2         3U");
  EXPECT_EQ(eval("a := {1, 2, 3}, AINS(a, 2), VALTYPE(a[2]) + STR(a[3])").asText(), "U         2");
  EXPECT_TRUE(errors.empty());
}

// A length that a function's signature declares meaningful makes a text; one past the
// declared range is the String overflow. The fuzzer builds its calls from the ranges,
// so the range ends where the runtime's longest text does.
TEST_F(LibraryTest, DeclaredLengthRangesEndAtTheLongestText) {
  // Each case names the function, which of its parameters is the length, and the text on either
  // side of the length, so a call can be built for any number.
  const struct {
    const char* function;
    size_t parameter;    // counted from 1
    const char* prefix;  // the call up to the length
    const char* suffix;
  } cases[] = {
      {"SPACE", 1, "SPACE(", ")"},
      {"PADL", 2, "PADL(\"ab\", ", ")"},
      {"PADR", 2, "PADR(7, ", ", \"*\")"},
      {"PADC", 2, "PADC(\"ab\", ", ")"},
      {"REPLICATE", 2, "REPLICATE(\"x\", ", ")"},
      {"STR", 2, "STR(7, ", ")"},
  };
  // The limit as it stands at the start of the test; this test does not lower it.
  const int64_t longest = static_cast<int64_t>(limits().maxTextLength);
  for (const auto& c : cases) {
    const Function* f = findFunction(c.function);
    ASSERT_NE(f, nullptr) << c.function;
    const SignatureParse parse = parseSignature(f->signature);
    ASSERT_TRUE(parse.signature) << c.function;
    ASSERT_GE(parse.signature->params.size(), c.parameter) << c.function;
    // The parameter's first alternative must be a Range from 0 to exactly the longest text.
    const SignatureAlternative& length = parse.signature->params[c.parameter - 1].alternatives[0];
    ASSERT_EQ(length.form, SignatureAlternative::Form::Range) << f->signature;
    EXPECT_EQ(length.low, 0) << f->signature;
    EXPECT_EQ(length.high, longest) << f->signature;
    // At high the call must succeed with a text of exactly n characters; at high + 1 it must raise
    // a single String overflow.
    for (const int64_t n : {length.high, length.high + 1}) {
      errors.clear();
      const std::string call = std::string(c.prefix) + std::to_string(n) + c.suffix;
      const Value v = eval(call);
      if (n <= longest) {
        EXPECT_TRUE(errors.empty()) << call;
        EXPECT_EQ(v.asText().size(), static_cast<size_t>(n)) << call;
      } else {
        ASSERT_EQ(errors.size(), 1u) << call;
        EXPECT_EQ(errors[0].genCode, kGenStringOverflow) << call;
      }
    }
  }
}

// Each size or product over the element limit, or a negative size, makes ARRAY return NIL with one
// bound error, sub-code 1131, whose operation is ARRAY.
TEST_F(LibraryTest, ArraySizesBeyondTheElementLimitRaiseBoundError) {
  const char* calls[] = {
      "ARRAY(-1)",
      "ARRAY(4194305)",           // one more than the limit
      "ARRAY(2048, 2049)",        // the product is one row over it
      "ARRAY(65536, 65536)",      // 2^32 elements: 0 in a 32-bit size_t
      "ARRAY(1024, 1024, 4096)",  // the same product over three sizes
      "ARRAY(65536, 65536, 0)",   // 2^32 arrays of no elements are still 2^32
  };
  for (const char* text : calls) {
    errors.clear();
    EXPECT_TRUE(eval(text).isNil()) << text;
    ASSERT_EQ(errors.size(), 1u) << text;
    EXPECT_EQ(errors[0].genCode, kGenBound) << text;
    EXPECT_EQ(errors[0].subCode, 1131) << text;
    EXPECT_EQ(errors[0].operation, "ARRAY") << text;
  }
}

// Each size adds one level of nesting, and a size of 0 ends it: {2, 0, 5} gives lengths {2, 0},
// since the empty arrays have nothing to descend into. The 500000-level case also shows that no
// recursion per level is needed to build the result.
TEST_F(LibraryTest, ArrayNestsOneLevelPerSize) {
  struct Case {
    std::vector<int> sizes;
    std::vector<size_t> lengths;  // the length of the first array of each level
  };
  std::vector<int> many(500000, 1);  // deeper than the native stack of either build holds
  const Case cases[] = {
      {{3}, {3}},
      {{2, 4}, {2, 4}},
      {{2, 0, 5}, {2, 0}},
      {many, std::vector<size_t>(many.size(), 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sizes.size());
    std::vector<Value> sizes;
    for (int n : c.sizes) sizes.push_back(Value::integer(n));
    // Every size is a plain integer argument; the span form of callByName takes the same CallArg
    // list a by-reference call would.
    std::vector<CallArg> args(sizes.begin(), sizes.end());
    const Value made = callByName("ARRAY", std::span<CallArg>(args));
    std::vector<size_t> lengths;
    // The walk follows the first element down, level by level, in a loop, so checking the deep
    // case needs no recursion either.
    for (Value level = made; level.isArray();) {
      const ArrayRef array = level.asArray();
      lengths.push_back(array->size());
      if (array->empty()) break;
      // Within a level every element has the same type, and sibling sub-arrays are separate
      // arrays, not one array shared.
      for (const Value& element : *array) EXPECT_EQ(element.type(), array->front().type());
      if (array->size() > 1 && array->front().isArray()) {
        EXPECT_NE(array->front().asArray(), array->back().asArray()) << "each element its own";
      }
      level = array->front();
    }
    EXPECT_EQ(lengths, c.lengths);
  }
  EXPECT_TRUE(errors.empty());
}

// Text of only whitespace, carriage return included, is empty, and so are .F., an empty array and
// the empty date; a block never is. TYPE answers "UE" for text that does not compile, "UI" for an
// unknown function, and a plain "U" both for an unknown variable and for a mismatch such as 1 +
// "a".
TEST_F(LibraryTest, ValueFunctions) {
  const struct {
    const char* text;
    bool empty;
  } empties[] = {{"NIL", true},     {"0", true},       {"0.0", true},  {"''", true},
                 {"'  '", true},    {"CHR(13)", true}, {"'a'", false}, {"1", false},
                 {".F.", true},     {".T.", false},    {"{}", true},   {"{1}", false},
                 {"{|| 1}", false}, {"CTOD('')", true}};
  for (const auto& c : empties) {
    EXPECT_EQ(eval(std::string("EMPTY(") + c.text + ")").asLogical(), c.empty) << c.text;
  }
  expectTexts({{"VALTYPE(1)", "N"},
               {"VALTYPE('')", "C"},
               {"VALTYPE({|| 1})", "B"},
               {"TYPE('1 + 1')", "N"},
               {"TYPE('1 +')", "UE"},
               {"TYPE('NOSUCHFUNC(1)')", "UI"},
               {"TYPE('nosuchvar')", "U"},
               {"TYPE('1 + \"a\"')", "U"},
               {"TYPE('{1}')", "A"}});
  // TYPE evaluates its text without letting its errors reach the handler.
  EXPECT_TRUE(errors.empty());
}

TEST_F(LibraryTest, ControlFunctions) {
  // ERRORLEVEL with an argument returns the level before it and sets the new one.
  EXPECT_EQ(eval("ERRORLEVEL(4)").asInteger(), 0);
  EXPECT_EQ(errorLevel(), 4);
  EXPECT_EQ(eval("ERRORLEVEL()").asInteger(), 4);
  // The function sets its own frame's line to 3 and then evaluates PROCNAME and PROCLINE for level
  // 0, meaning its own frame: "T_WHO" plus STR(3), which is ten characters wide.
  registerModule("library-tests", {{"T_WHO", [](Args&) {
                                      setCurrentLine(3);
                                      return evaluateExpression("PROCNAME(0) + STR(PROCLINE(0))");
                                    }}});
  EXPECT_EQ(eval("T_WHO()").asText(), "T_WHO         3");
  // __QUIT ends through the exit hook, which the fixture turns into ExitCalled.
  EXPECT_THROW(eval("__QUIT()"), testing::ExitCalled);
}

// Pieces between adjacent separators are kept even when empty. Empty text gives one empty piece
// and a lone separator gives two. The separator defaults to a space and may be several characters
// long.
TEST_F(LibraryTest, ATokensKeepsEmptyPieces) {
  const struct {
    const char* call;
    std::vector<std::string> pieces;
  } cases[] = {{"BS_ATOKENS('a;b;;c', ';')", {"a", "b", "", "c"}},
               {"BS_ATOKENS('', ';')", {""}},
               {"BS_ATOKENS(';', ';')", {"", ""}},
               {"BS_ATOKENS('a b')", {"a", "b"}},
               {"BS_ATOKENS('a</E?>b', '</E?>')", {"a", "b"}},
               {"BS_ATOKENS('CONNECT;x;2011', ';')", {"CONNECT", "x", "2011"}}};
  for (const auto& c : cases) {
    const Value v = eval(c.call);
    ASSERT_TRUE(v.isArray()) << c.call;
    std::vector<std::string> got;
    for (const Value& piece : *v.asArray()) got.push_back(piece.asText());
    EXPECT_EQ(got, c.pieces) << c.call;
  }
}

// compressBound gives the worst-case size for the buffer, compress writes the real size back into
// size, and the text is then cut to it.
std::string deflate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
           static_cast<uLong>(data.size()));
  out.resize(size);
  return out;
}

// The second argument caps the inflated size: exactly 2000 is accepted and 1999 gives NIL. Bytes
// after a complete stream are ignored, while a stream that is cut short, a damaged one, text that
// is not zlib and empty input all give NIL. None of these results records an error.
TEST_F(LibraryTest, UncompressInflatesOneStreamWithinTheLimit) {
  const std::string plain(2000, 'x');
  const std::string packed = deflate(plain);
  auto inflate = [](const std::string& data, int64_t limit) {
    return callByName("BS_UNCOMPRESS", {Value::text(data), Value::integer(limit)});
  };
  EXPECT_EQ(inflate(packed, 2000).asText(), plain);
  EXPECT_EQ(inflate(packed, 5000).asText(), plain);  // fewer bytes than allowed
  EXPECT_TRUE(inflate(packed, 1999).isNil());        // would exceed the limit
  EXPECT_TRUE(inflate(packed.substr(0, packed.size() - 3), 2000).isNil());  // cut short
  EXPECT_EQ(inflate(packed + "trailing bytes", 2000).asText(), plain);
  std::string damaged = packed;
  damaged[damaged.size() / 2] ^= 0x55;
  EXPECT_TRUE(inflate(damaged, 2000).isNil());
  EXPECT_TRUE(inflate("not zlib", 2000).isNil());
  EXPECT_TRUE(inflate("", 2000).isNil());
  // The compressed empty text is not empty, so it inflates to "" even with a limit of 0.
  EXPECT_EQ(inflate(deflate(""), 0).asText(), "");
  EXPECT_EQ(callByName("BS_UNCOMPRESS", {Value::text(packed)}).asText(), plain);
  EXPECT_TRUE(errors.empty());
}

// The attribute text is used in turn and starts over when it runs out ('12' over 'abc' gives
// a1b2c1). A longer attribute text is used only as far as needed. A missing or NIL attribute means
// a space, and an empty one leaves the text as it is.
TEST_F(LibraryTest, CharMixInterleavesAndReusesTheAttributes) {
  expectTexts({{"CHARMIX('abc', '12')", "a1b2c1"},
               {"CHARMIX('abc', '123456')", "a1b2c3"},
               {"CHARMIX('ab')", "a b "},
               {"CHARMIX('ab', NIL)", "a b "},
               {"CHARMIX('ab', '')", "ab"},
               {"CHARMIX('', 'xy')", ""}});
}

TEST_F(LibraryTest, FilesAppendAndReport) {
  // The name carries gtest's random seed so that runs with different seeds do not share a file,
  // and it is removed first so the test starts without it.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("rt_core_file_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
       ".txt");
  std::filesystem::remove(path);
  // The memory variable PATH lets the scripts below refer to the file; it is separate from the
  // environment variable read by GETENV later.
  memvar("PATH") = Value::text(path.string());
  // Opening a file that does not exist returns -1 and sets FERROR to 2 without raising an error.
  EXPECT_EQ(eval("FOPEN(path, 1)").asInteger(), -1);
  EXPECT_EQ(eval("FERROR()").asInteger(), 2);
  EXPECT_FALSE(eval("FILE(path)").asLogical());
  // The zero byte is written like any other, so FWRITE reports 4 bytes.
  EXPECT_EQ(eval("h := FCREATE(path), FWRITE(h, 'one' + CHR(0))").asInteger(), 4);
  EXPECT_TRUE(eval("FCLOSE(h)").asLogical());
  EXPECT_TRUE(eval("FILE(path)").asLogical());
  // Origin 2 seeks from the end, so the result is the file's length, 4.
  EXPECT_EQ(eval("h := FOPEN(path, 1), FSEEK(h, 0, 2)").asInteger(), 4);
  // The third argument caps the bytes written, so only "tw" is appended.
  EXPECT_EQ(eval("FWRITE(h, 'two', 2)").asInteger(), 2);
  EXPECT_EQ(eval("FERROR()").asInteger(), 0);
  eval("FCLOSE(h)");
  // The length argument is needed because the expected text contains a zero byte, which would end
  // a plain literal.
  EXPECT_EQ(eval("MEMOREAD(path)").asText(), std::string("one\0tw", 6));
  // Closing a handle that is already closed returns false and sets FERROR to 6.
  EXPECT_FALSE(eval("FCLOSE(h)").asLogical());
  EXPECT_EQ(eval("FERROR()").asInteger(), 6);
  EXPECT_EQ(eval("MEMOREAD(path + 'missing')").asText(), "");
  std::filesystem::remove(path);
  // Failures here go to return values and FERROR only; none of them reached the error handler.
  EXPECT_TRUE(errors.empty());
}

TEST_F(LibraryTest, GetEnvReadsTheEnvironment) {
  // An unset variable reads as empty text; the second check assumes PATH is set in the test
  // environment.
  EXPECT_EQ(eval("GETENV('RT_CORE_SURELY_UNSET_VARIABLE')").asText(), "");
  EXPECT_FALSE(eval("GETENV('PATH')").asText().empty());
}

TEST_F(LibraryTest, ArrayLimitsRaiseBoundError) {
  // Each case goes over 100 elements by one path or another. ARRAY(11, 10) makes 110, and 100
  // separators split into 101 pieces, as do 100 'a</E?>' and SPACE(100). Each case must raise
  // exactly one bound error with sub-code 1131.
  limits().maxArrayLength = 100;
  // Each "a := {a, ACLONE(a)}" doubles what a copy of a holds (10, 22, 46, 94, 190
  // elements): shared arrays are copied once, but a copy of a copy is a new array.
  const char* doubling =
      "a := {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, a := {a, ACLONE(a)}, "
      "a := {a, ACLONE(a)}, a := {a, ACLONE(a)}, a := {a, ACLONE(a)}, a := {a, ACLONE(a)}";
  // A splitter that would give more pieces than the limit: every piece or none.
  const char* cases[] = {"ARRAY(101)",
                         "ARRAY(11, 10)",
                         "a := ARRAY(100), AADD(a, 1)",
                         "ACLONE({ARRAY(60), ARRAY(60)})",
                         "ACLONE({ARRAY(10, 10), 1})",
                         "ACLONE({ARRAY(100, 0), {}})",
                         doubling,
                         "BS_ATOKENS(REPLICATE(';', 100), ';')",
                         "BS_ATOKENS(REPLICATE('a</E?>', 100), '</E?>')",
                         "BS_ATOKENS(SPACE(100))"};
  for (const char* text : cases) {
    errors.clear();
    eval(text);
    ASSERT_EQ(errors.size(), 1u) << text;
    EXPECT_EQ(errors[0].genCode, kGenBound) << text;
    EXPECT_EQ(errors[0].subCode, 1131) << text;
  }
  // Within the limit: whatever ARRAY makes, ACLONE copies (the slots that hold the
  // nested arrays do not count), and an array that appears twice counts once.
  const struct {
    const char* text;
    int64_t result;
  } within[] = {
      {"LEN(ACLONE(ARRAY(100)))", 100},
      {"LEN(ACLONE(ARRAY(10, 10))[10])", 10},
      {"LEN(ACLONE(ARRAY(1, 100))[1])", 100},
      {"LEN(ACLONE(ARRAY(2, 1, 50))[2][1])", 50},
      {"LEN(ACLONE(ARRAY(100, 0))[100])", 0},
      {"LEN(ACLONE({ARRAY(100)})[1])", 100},
      {"LEN(ACLONE({ARRAY(5, 5), ARRAY(3, 25)})[2][3])", 25},
      {"b := ARRAY(90), LEN(ACLONE({b, b, b})[3])", 90},
      {"a := {1, 2, 3}, a := {a, ACLONE(a)}, c := ACLONE(a), c[2][3]", 3},
  };
  // Cases at or under 100 must return their length and raise nothing. The shared b in {b, b, b}
  // counts once, so 90 elements pass.
  for (const auto& c : within) {
    errors.clear();
    EXPECT_EQ(eval(c.text).asInteger(), c.result) << c.text;
    EXPECT_TRUE(errors.empty()) << c.text;
  }
  errors.clear();
  // 99 'a;' followed by 'z' split into exactly 100 pieces, the limit itself, with 'z' last;
  // STR(100) adds the ten-character width.
  EXPECT_EQ(eval("a := BS_ATOKENS(REPLICATE('a;', 99) + 'z', ';'), STR(LEN(a)) + a[100]").asText(),
            "       100z");
  EXPECT_TRUE(errors.empty());
}

TEST_F(LibraryTest, TextLimitsRaiseStringOverflow) {
  // With a limit of 100, texts built by functions fail with sub-code 1234, REPLICATE('ab', 51)
  // making 102, and texts joined by + or - fail with 1209, 60 + 60 making 120. A text of exactly
  // 100 is still allowed.
  limits().maxTextLength = 100;
  const struct {
    const char* text;
    int subCode;
  } cases[] = {{"REPLICATE('ab', 51)", 1234},    {"SPACE(101)", 1234},
               {"PADL('a', 101)", 1234},         {"STR(1, 101)", 1234},
               {"x := SPACE(60), x + x", 1209},  {"x := SPACE(60), x - x", 1209},
               {"CHARMIX(SPACE(51), 'a')", 1234}};
  for (const auto& c : cases) {
    errors.clear();
    eval(c.text);
    ASSERT_EQ(errors.size(), 1u) << c.text;
    EXPECT_EQ(errors[0].genCode, kGenStringOverflow) << c.text;
    EXPECT_EQ(errors[0].subCode, c.subCode) << c.text;
  }
  EXPECT_EQ(eval("LEN(SPACE(100))").asInteger(), 100);
}

}  // namespace
}  // namespace rt
