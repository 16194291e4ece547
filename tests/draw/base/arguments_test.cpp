// Argument reading of the drawing library: numbers, defaults, logicals, texts,
// handles, array elements and pixel offsets.
#include "draw/base/arguments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/core/args.h"
#include "tests/draw/portable_fixture.h"

namespace draw_test {
namespace {

// One row per input: the value, and what the 64-bit and 32-bit readers must each return for it.
struct NumberCase {
  const char* what;
  rt::Value value;
  int64_t wide;    // draw_Integer64
  int32_t narrow;  // draw_Integer
};

// draw_Integer64 cuts fractions toward zero (70000.9 gives 70000, -3.9 gives -3). It gives 0 for
// values that are not numbers, for NaN, for the infinities, and for doubles outside the 64-bit
// range such as 2^63 and ±1e19. -2^63 fits exactly, so it is kept. draw_Integer keeps the low 32
// bits of that result: 2^31 gives INT32_MIN, 2^32+1 gives 1, -2^32-5 gives -5, and INT64_MAX gives
// -1.
TEST(DrawArguments, NumbersCutTowardZeroAndWrapTo32Bits) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<NumberCase> cases = {
      {"NIL", rt::Value(), 0, 0},
      {"text", text("12"), 0, 0},
      {"logical", flag(true), 0, 0},
      {"array", array({num(3)}), 0, 0},
      {"integer", num(42), 42, 42},
      {"negative", num(-7), -7, -7},
      {"fraction", real(70000.9), 70000, 70000},
      {"negative fraction", real(-3.9), -3, -3},
      {"2^31", num(2147483648LL), 2147483648LL, INT32_MIN},
      {"2^32 + 1", num(4294967297LL), 4294967297LL, 1},
      {"-2^32 - 5", num(-4294967301LL), -4294967301LL, -5},
      {"2^32 + 1 as a double", real(4294967297.0), 4294967297LL, 1},
      {"largest integer", num(INT64_MAX), INT64_MAX, -1},
      {"NaN", real(std::nan("")), 0, 0},
      {"+Inf", real(inf), 0, 0},
      {"-Inf", real(-inf), 0, 0},
      {"2^63 as a double", real(9223372036854775808.0), 0, 0},
      {"1e19", real(1e19), 0, 0},
      {"-1e19", real(-1e19), 0, 0},
      {"-2^63 as a double", real(-9223372036854775808.0), INT64_MIN, 0},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(draw_Integer64(c.value), c.wide);
    EXPECT_EQ(draw_Integer(c.value), c.narrow);
  }
}

TEST(DrawArguments, DefaultsApplyOnlyWhenNotGiven) {
  // Positions 1 to 5 hold NIL, 5, a text, false and 0.0. Position 6 lies past the end, so it is
  // missing.
  ArgList list{rt::Value(), num(5), text("x"), flag(false), real(0.0)};
  rt::Args args = list.args();
  // 1 is NIL and 6 is missing: not given, so the default holds.
  EXPECT_EQ(draw_ArgInt(args, 1, 16), 16);
  EXPECT_EQ(draw_ArgInt(args, 6, 16), 16);
  EXPECT_EQ(draw_ArgInt(args, 2, 16), 5);
  // A given argument of the wrong kind reads as 0 or false, never as the default.
  EXPECT_EQ(draw_ArgInt(args, 3, 16), 0);
  EXPECT_FALSE(draw_ArgFlag(args, 3, true));
  EXPECT_TRUE(draw_ArgFlag(args, 1, true));
  EXPECT_TRUE(draw_ArgFlag(args, 6, true));
  EXPECT_FALSE(draw_ArgFlag(args, 4, true));
  // A given 0.0 reads as false, just as the nonzero -2 and 0.25 below read as true; the default
  // plays no part.
  EXPECT_FALSE(draw_ArgFlag(args, 5, true));
  EXPECT_FALSE(draw_ArgGiven(args, 1));
  EXPECT_TRUE(draw_ArgGiven(args, 4));
  EXPECT_FALSE(draw_ArgGiven(args, 6));
}

TEST(DrawArguments, LogicalsTextsAndHandles) {
  ArgList list{flag(true), num(-2), real(0.25), text("face"), num(0x1234567890LL), real(-1.0)};
  rt::Args args = list.args();
  EXPECT_TRUE(draw_ArgFlag(args, 1));
  EXPECT_TRUE(draw_ArgFlag(args, 2));
  EXPECT_TRUE(draw_ArgFlag(args, 3));
  EXPECT_FALSE(draw_ArgFlag(args, 4));
  EXPECT_FALSE(draw_ArgFlag(args, 7));
  EXPECT_EQ(draw_ArgText(args, 4), "face");
  // A number or a missing position reads as an empty text.
  EXPECT_EQ(draw_ArgText(args, 2), "");
  EXPECT_EQ(draw_ArgText(args, 9), "");
  // Handles keep the low 32 bits: 0x1234567890 gives 0x34567890, and -1.0 gives all ones. A text
  // gives 0.
  EXPECT_EQ(draw_ArgHandle(args, 5), 0x34567890u);
  EXPECT_EQ(draw_ArgHandle(args, 6), 0xFFFFFFFFu);
  EXPECT_EQ(draw_ArgHandle(args, 4), 0u);
}

// Offsets are read in the order top, left, bottom and right. Missing or non-numeric elements read
// as 0, 2.7 is cut to 2, and elements past the fourth are ignored.
TEST(DrawArguments, PixelOffsetsDefaultToZero) {
  struct Case {
    const char* what;
    rt::Value offsets;
    DrawPixelOffsets expected;
  };
  const std::vector<Case> cases = {
      {"absent", rt::Value(), {0, 0, 0, 0}},
      {"not an array", num(7), {0, 0, 0, 0}},
      {"full", array({num(1), num(-2), num(3), num(-4)}), {1, -2, 3, -4}},
      {"short", array({num(5), num(6)}), {5, 6, 0, 0}},
      {"non-numeric elements",
       array({text("1"), rt::Value(), real(2.7), flag(true)}),
       {0, 0, 2, 0}},
      {"longer", array({num(1), num(2), num(3), num(4), num(5)}), {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DrawPixelOffsets o = draw_PixelOffsets(c.offsets);
    EXPECT_EQ(o.top, c.expected.top);
    EXPECT_EQ(o.left, c.expected.left);
    EXPECT_EQ(o.bottom, c.expected.bottom);
    EXPECT_EQ(o.right, c.expected.right);
  }
  // draw_ElementInt counts from 1: index 1 is the first element, and both 0 and positions past the
  // end give 0.
  EXPECT_EQ(draw_ElementInt(array({num(9)}), 0), 0);
  EXPECT_EQ(draw_ElementInt(array({num(9)}), 1), 9);
  EXPECT_EQ(draw_ElementInt(array({num(9)}), 2), 0);
}

}  // namespace
}  // namespace draw_test
