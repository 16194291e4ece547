// Script numbers wider than 32 bits give the same answers in every build: counts at
// and beyond 2^32 (a 32-bit size_t, int or long must not wrap them), and integers
// against doubles near 2^53 (the 32-bit build must not compare them in the x87
// unit's 80-bit registers). The expected answers are those of the 64-bit builds.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

#include "core_fixture.h"
#include "runtime/core/errors.h"
#include "runtime/core/memvars.h"
#include "tests/support/value_text.h"

namespace rt {
namespace {

using test_support::valueText;
using testing::CoreTest;

// 2^32 - 1, 2^32 and 2^32 + 1 as integers (a 32-bit cast turns them into
// 4294967295, 0 and 1), and 2^40 as a double.
constexpr const char* kCounts[] = {"4294967295", "4294967296", "4294967297", "2^40"};

struct CountCase {
  const char* expression;  // "#" stands for the count
  const char* answers[4];  // the result at each count (tests/support/value_text.h)
  int subCode;             // the error every count raises; 0 for none
};

std::string withCount(const char* expression, const char* count) {
  std::string text = expression;
  for (size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at)) {
    text.replace(at, 1, count);
  }
  return text;
}

class WideNumbersTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    path_ = std::filesystem::temp_directory_path() /
            ("rt_wide_numbers_" +
             std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".bin");
    memvar("PATH") = Value::text(path_.string());
    // "abc" deflated, for the limit of BS_UNCOMPRESS.
    Bytef packed[64];
    uLongf size = sizeof packed;
    ASSERT_EQ(compress(packed, &size, reinterpret_cast<const Bytef*>("abc"), 3), Z_OK);
    memvar("PACKED") = Value::text(std::string(reinterpret_cast<const char*>(packed), size));
  }
  void TearDown() override {
    CoreTest::TearDown();  // closes the file the test opened
    std::filesystem::remove(path_);
  }

  std::filesystem::path path_;
};

TEST_F(WideNumbersTest, CountsBeyond32BitsAnswerAsIn64Bits) {
  ASSERT_GE(eval("h := FCREATE(path)").asInteger(), 0);
  const CountCase cases[] = {
      {"SPACE(#)", {"U", "U", "U", "U"}, 1234},
      {"REPLICATE('ab', #)", {"U", "U", "U", "U"}, 1234},
      {"PADL('x', #)", {"U", "U", "U", "U"}, 1234},
      {"PADR('x', #)", {"U", "U", "U", "U"}, 1234},
      {"PADC('x', #)", {"U", "U", "U", "U"}, 1234},
      {"STR(1, #)", {"U", "U", "U", "U"}, 1234},
      {"LEFT('abc', #)", {"C:abc", "C:abc", "C:abc", "C:abc"}, 0},
      {"RIGHT('abc', #)", {"C:abc", "C:abc", "C:abc", "C:abc"}, 0},
      {"SUBSTR('abcdef', #)", {"C:", "C:", "C:", "C:"}, 0},
      {"SUBSTR('abcdef', 2, #)", {"C:bcdef", "C:bcdef", "C:bcdef", "C:bcdef"}, 0},
      {"SUBSTR('abcdef', -(#), 2)", {"C:ab", "C:ab", "C:ab", "C:ab"}, 0},
      {"STRTRAN('a-b-c', '-', '+', #)", {"C:a-b-c", "C:a-b-c", "C:a-b-c", "C:a-b-c"}, 0},
      {"STRTRAN('a-b-c', '-', '+', 1, #)", {"C:a+b+c", "C:a+b+c", "C:a+b+c", "C:a+b+c"}, 0},
      {"ASCAN({1, 2, 3}, 1, #)", {"N:0", "N:0", "N:0", "N:0"}, 0},
      {"ASCAN({1, 2, 3}, 3, 1, #)", {"N:3", "N:3", "N:3", "N:3"}, 0},
      {"n := 0, AEVAL({1, 2, 3}, {|x| n := n + x}, #), n", {"N:0", "N:0", "N:0", "N:0"}, 0},
      {"n := 0, AEVAL({1, 2, 3}, {|x| n := n + x}, 2, #), n", {"N:5", "N:5", "N:5", "N:5"}, 0},
      {"ARRAY(#)", {"U", "U", "U", "U"}, 1131},
      {"ASIZE({1}, #)", {"U", "U", "U", "U"}, 1131},
      {"AINS({1, 2, 3}, #)",
       {"A{N:1,N:2,N:3}", "A{N:1,N:2,N:3}", "A{N:1,N:2,N:3}", "A{N:1,N:2,N:3}"},
       0},
      {"ADEL({1, 2, 3}, #)",
       {"A{N:1,N:2,N:3}", "A{N:1,N:2,N:3}", "A{N:1,N:2,N:3}", "A{N:1,N:2,N:3}"},
       0},
      {"{1, 2, 3}[#]", {"U", "U", "U", "U"}, 1132},
      {"PROCNAME(#)", {"C:", "C:", "C:", "C:"}, 0},
      {"LEN(BS_UNCOMPRESS(packed, #))", {"N:3", "N:3", "N:3", "N:3"}, 0},
      {"FWRITE(h, 'abc', #)", {"N:3", "N:3", "N:3", "N:3"}, 0},
      {"FSEEK(h, #)", {"N:4294967295", "N:4294967296", "N:4294967297", "N:1099511627776"}, 0},
      {"FSEEK(h, #), FSEEK(h, -1, 1)",
       {"N:4294967294", "N:4294967295", "N:4294967296", "N:1099511627775"},
       0},
  };
  for (const CountCase& c : cases) {
    for (size_t k = 0; k < std::size(kCounts); ++k) {
      const std::string text = withCount(c.expression, kCounts[k]);
      errors.clear();
      EXPECT_EQ(valueText(eval(text)), c.answers[k]) << text;
      EXPECT_EQ(lastErrorCode(), c.subCode) << text;
      EXPECT_LE(errors.size(), 1u) << text;
    }
  }
  EXPECT_EQ(eval("FERROR()").asInteger(), 0);
  // The largest count the runtime reads, where one more would overflow.
  EXPECT_EQ(valueText(eval("PROCNAME(9223372036854775807)")), "C:");
}

// An integer against a double near 2^53: the integer converts to the nearest double
// (9007199254740993 to 2^53) and the two compare as doubles, so each pair has one
// order, whichever side it is on. MAX and MIN give the greater or the smaller
// operand, the first one when they are equal.
TEST_F(WideNumbersTest, IntegersAgainstDoublesNear2To53HaveOneOrderBothWays) {
  const struct {
    const char* a;
    const char* b;
    int order;  // of a against b
  } cases[] = {
      {"2^53", "9007199254740993", 0},     {"2^53", "9007199254740992", 0},
      {"2^53 + 1", "9007199254740993", 0},  // 2^53 + 1 is no double: the sum is 2^53
      {"2^53 + 2", "9007199254740993", 1}, {"2^53 - 1", "9007199254740993", -1},
      {"9007199254740993 - 2^53", "0", 0},
  };
  for (const auto& c : cases) {
    const std::string a = c.a;
    const std::string b = c.b;
    const struct {
      std::string expression;
      bool expected;
    } relations[] = {
        {a + " < " + b, c.order < 0},   {b + " > " + a, c.order < 0},
        {a + " > " + b, c.order > 0},   {b + " < " + a, c.order > 0},
        {a + " = " + b, c.order == 0},  {b + " = " + a, c.order == 0},
        {a + " == " + b, c.order == 0}, {b + " == " + a, c.order == 0},
        {a + " <= " + b, c.order <= 0}, {b + " >= " + a, c.order <= 0},
        {a + " != " + b, c.order != 0}, {b + " != " + a, c.order != 0},
    };
    for (const auto& r : relations) {
      EXPECT_EQ(valueText(eval(r.expression)), r.expected ? "L:T" : "L:F") << r.expression;
    }
    const std::string greater = valueText(eval(c.order < 0 ? b : a));
    const std::string greaterBA = valueText(eval(c.order > 0 ? a : b));
    const std::string smaller = valueText(eval(c.order > 0 ? b : a));
    const std::string smallerBA = valueText(eval(c.order < 0 ? a : b));
    EXPECT_EQ(valueText(eval("MAX(" + a + ", " + b + ")")), greater) << a << ", " << b;
    EXPECT_EQ(valueText(eval("MAX(" + b + ", " + a + ")")), greaterBA) << b << ", " << a;
    EXPECT_EQ(valueText(eval("MIN(" + a + ", " + b + ")")), smaller) << a << ", " << b;
    EXPECT_EQ(valueText(eval("MIN(" + b + ", " + a + ")")), smallerBA) << b << ", " << a;
  }
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace rt
