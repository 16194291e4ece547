// Values: construction, access, sharing and release.
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/core/value.h"

namespace rt {
namespace {

// Value() is NIL with letter 'U'. A number keeps its decimals. asInteger truncates toward zero, so
// -7.9 becomes -7. asText of a non-text gives "".
TEST(Value, ScalarsKeepTypeAndContent) {
  EXPECT_TRUE(Value().isNil());
  EXPECT_EQ(Value().typeLetter(), 'U');
  EXPECT_TRUE(Value::logical(true).asLogical());
  EXPECT_EQ(Value::integer(42).asInteger(), 42);
  EXPECT_TRUE(Value::integer(42).isInteger());
  const Value n = Value::number(3.25, 2);
  EXPECT_FALSE(n.isInteger());
  EXPECT_EQ(n.decimals(), 2);
  EXPECT_DOUBLE_EQ(n.asDouble(), 3.25);
  EXPECT_EQ(Value::number(-7.9, 1).asInteger(), -7);
  EXPECT_EQ(Value::date(2451545).asDate(), 2451545);
  EXPECT_EQ(Value::text("abc").asText(), "abc");
  EXPECT_EQ(Value::integer(1).asText(), "");
}

// The length travels with the text, so all 4 bytes, zeros included, survive.
TEST(Value, TextHoldsZeroBytes) {
  const std::string bytes("a\0b\0", 4);
  const Value v = Value::text(bytes);
  EXPECT_EQ(v.asText().size(), 4u);
  EXPECT_EQ(v.asText(), bytes);
}

// Doubles beyond the int64 range clamp to INT64_MAX or INT64_MIN, and NaN gives 0.
TEST(Value, HugeFloatingNumbersSaturateAsIntegers) {
  EXPECT_EQ(Value::number(1e300, 0).asInteger(), INT64_MAX);
  EXPECT_EQ(Value::number(-1e300, 0).asInteger(), INT64_MIN);
  EXPECT_EQ(Value::number(std::nan(""), 0).asInteger(), 0);
}

TEST(Value, ArraysAreSharedByReference) {
  Value a = Value::newArray(2);
  Value b = a;
  (*b.asArray())[0] = Value::integer(5);
  EXPECT_EQ((*a.asArray())[0].asInteger(), 5);
  // Both copies point at one array, so a write through b shows in a.
  EXPECT_EQ(a.asArray(), b.asArray());
}

TEST(Value, CopiesAndMovesKeepPayload) {
  Value t = Value::text("hello");
  Value copy = t;
  Value moved = std::move(t);
  EXPECT_EQ(copy.asText(), "hello");
  EXPECT_EQ(moved.asText(), "hello");
  EXPECT_TRUE(t.isNil());  // NOLINT: moved-from values are NIL
  // Self-assignment must leave the text intact.
  copy = copy;
  EXPECT_EQ(copy.asText(), "hello");
}

TEST(Value, AssigningAnElementOfItselfIsSafe) {
  Value outer = Value::newArray(1);
  (*outer.asArray())[0] = Value::text("inner");
  outer = (*outer.asArray())[0];  // the array holding the source goes away
  EXPECT_EQ(outer.asText(), "inner");
}

TEST(Value, DeeplyNestedArraysReleaseWithoutRecursion) {
  Value chain = Value::newArray(0);
  // Each pass moves the chain into a new one-element array, so the chain ends up 1,000,001 arrays
  // deep.
  for (int i = 0; i < 1000000; ++i) {
    Value next = Value::newArray(1);
    (*next.asArray())[0] = std::move(chain);
    chain = std::move(next);
  }
  chain = Value();  // must not overflow the stack
  EXPECT_TRUE(chain.isNil());
}

TEST(Value, PointerReleasesOnceWhenLastHolderGoes) {
  static int released = 0;
  released = 0;
  {
    // The release function gets the data pointer, &released here, and increments the counter.
    Value p = Value::pointer(
        std::make_shared<PointerData>("test", &released, [](void* d) { ++*static_cast<int*>(d); }));
    Value q = p;
    p = Value();
    // q still holds the pointer, so dropping p releases nothing.
    EXPECT_EQ(released, 0);
  }
  // Once q leaves scope the count is exactly 1.
  EXPECT_EQ(released, 1);
}

TEST(Value, TypeLetters) {
  EXPECT_EQ(Value::logical(false).typeLetter(), 'L');
  // Integers share letter 'N' with other numbers; empty text is still 'C'.
  EXPECT_EQ(Value::integer(0).typeLetter(), 'N');
  EXPECT_EQ(Value::text("").typeLetter(), 'C');
  EXPECT_EQ(Value::date(0).typeLetter(), 'D');
  EXPECT_EQ(Value::newArray().typeLetter(), 'A');
}

}  // namespace
}  // namespace rt
