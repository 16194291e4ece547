// Colour strings to attributes and back.
#include "runtime/terminal/colour.h"

#include "tests/terminal/terminal_fixture.h"

namespace {

struct PairCase {
  const char* text;
  int attribute;
};

class ColourPairs : public ::testing::TestWithParam<PairCase> {};

TEST_P(ColourPairs, ParseToAttribute) {
  EXPECT_EQ(rt::colourPairToAttribute(GetParam().text), GetParam().attribute) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ColourPairs,
    ::testing::Values(PairCase{"W/N", 0x07}, PairCase{"W+/B", 0x1F}, PairCase{"N/W", 0x70},
                      PairCase{"GR+/N", 0x0E}, PairCase{"w+/bg", 0x3F}, PairCase{"W+/r", 0x4F},
                      PairCase{"W/B*", 0x97}, PairCase{"BG/R", 0x43}, PairCase{"RB/GR", 0x65},
                      PairCase{"W", 0x07}, PairCase{"/B", 0x10}, PairCase{"I", 0x70},
                      PairCase{"X", 0x00}, PairCase{"15/1", 0x1F}, PairCase{" W+ / R ", 0x4F},
                      PairCase{"", -1}, PairCase{"   ", -1}, PairCase{"Q/N", -1},
                      PairCase{"W//N", -1}, PairCase{"W,N", -1}));

TEST(ColourPairs, EveryAttributeRoundTrips) {
  for (int attribute = 0; attribute < 256; ++attribute)
    EXPECT_EQ(rt::colourPairToAttribute(rt::attributeToColourPair(attribute)), attribute)
        << rt::attributeToColourPair(attribute);
  EXPECT_EQ(rt::attributeToColourPair(0x1F), "W+/B");
  EXPECT_EQ(rt::attributeToColourPair(0x00), "N/N");
  EXPECT_EQ(rt::attributeToColourPair(0xCE), "GR+/R*");
}

TEST_F(TerminalTest, SetColourStringSetsPairsInOrderAndReturnsThePrevious) {
  EXPECT_EQ(rt::setColourString("W+/B,N/G"), "W/N,N/W,N/N,N/N,W/N");
  EXPECT_EQ(rt::colourString(), "W+/B,N/G,N/N,N/N,W/N");
  // An empty or unreadable pair keeps its colour.
  rt::setColourString(",R/W,bad");
  EXPECT_EQ(rt::colourString(), "W+/B,R/W,N/N,N/N,W/N");
  // An empty string restores the start colours.
  rt::setColourString("");
  EXPECT_EQ(rt::colourString(), "W/N,N/W,N/N,N/N,W/N");
  EXPECT_EQ(rt::standardColour(), 0x07);
}

TEST_F(TerminalTest, ColourArgumentsTakeTextOrNumber) {
  rt::setColourString("G/N");
  EXPECT_EQ(rt::colourFromValue(rt::Value::text("W+/R")), 0x4F);
  EXPECT_EQ(rt::colourFromValue(rt::Value::text("W+/R,N/W")), 0x4F);
  EXPECT_EQ(rt::colourFromValue(rt::Value::integer(0x1E)), 0x1E);
  EXPECT_EQ(rt::colourFromValue(rt::Value::text("nonsense")), 0x02);
  EXPECT_EQ(rt::colourFromValue(rt::Value()), 0x02);
}

}  // namespace
