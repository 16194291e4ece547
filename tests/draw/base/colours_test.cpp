// Colour arguments: numbers are colours, colour strings and the standard colour pick
// palette entries by nibble.
#include "draw/base/colours.h"

#include <gtest/gtest.h>

#include "runtime/terminal/colour.h"
#include "tests/draw/portable_fixture.h"

namespace draw_test {
namespace {

// Packs red into the low byte, green into bits 8 to 15 and blue into bits 16 to 23, the same
// layout as the platform's COLORREF. For example, rgb(255, 0, 0) is 0xFF and rgb(0, 255, 0) is
// 0xFF00. So num(255) is pure red, and 0x100000000 + 0xFF00 is pure green once only its low 32
// bits are kept.
constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

// The console window's default palette.
constexpr uint32_t kPalette[16] = {
    rgb(0, 0, 0),    rgb(0, 0, 133),    rgb(0, 133, 0),   rgb(0, 133, 133),
    rgb(133, 0, 0),  rgb(133, 0, 133),  rgb(133, 133, 0), rgb(198, 198, 198),
    rgb(96, 96, 96), rgb(0, 0, 255),    rgb(96, 255, 96), rgb(96, 255, 255),
    rgb(248, 0, 38), rgb(255, 96, 255), rgb(255, 255, 0), rgb(255, 255, 255),
};

class DrawColours : public HeadlessTest {};

// Each argument is read twice, once for the text colour and once for the background. A number
// gives the same colour to both. A colour string picks kPalette entries: "W+/B" is entry 15 on
// entry 1, and "N/B*" moves the background from entry 1 to entry 9.
TEST_F(DrawColours, TextAndBackColoursOfArguments) {
  struct Case {
    const char* what;
    rt::Value argument;
    uint32_t textColour;
    uint32_t backColour;
  };
  // Anything that yields no colour pair falls back to W/N: NIL, the empty string, an unknown
  // letter and a logical all do. W/N gives kPalette[7] as text and kPalette[0] as background.
  const std::vector<Case> cases = {
      {"W+/B", text("W+/B"), rgb(255, 255, 255), rgb(0, 0, 133)},
      {"255 is pure red", num(255), rgb(255, 0, 0), rgb(255, 0, 0)},
      {"a number beyond 32 bits keeps its low bits", num(0x100000000LL + 0xFF00), rgb(0, 255, 0),
       rgb(0, 255, 0)},
      {"first pair only", text("GR+/RB,W/N"), rgb(255, 255, 0), rgb(133, 0, 133)},
      {"lower case", text("r/bg"), rgb(133, 0, 0), rgb(0, 133, 133)},
      {"blink sets the high background bit", text("N/B*"), rgb(0, 0, 0), rgb(0, 0, 255)},
      {"not given: the standard colour W/N", rt::Value(), rgb(198, 198, 198), rgb(0, 0, 0)},
      {"empty text: the standard colour", text(""), rgb(198, 198, 198), rgb(0, 0, 0)},
      {"no colour: the standard colour", text("Q/N"), rgb(198, 198, 198), rgb(0, 0, 0)},
      {"a logical: the standard colour", flag(true), rgb(198, 198, 198), rgb(0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(draw_TextColourFrom(kPalette, c.argument), c.textColour);
    EXPECT_EQ(draw_BackColourFrom(kPalette, c.argument), c.backColour);
  }
}

// A NIL argument follows the terminal's colour string instead of a fixed W/N. With "GR+/G" the
// attribute is 0x2E: background 2 in the high nibble, and text 14 (GR is 6, plus 8 for "+") in the
// low nibble. kPalette[14] is yellow and kPalette[2] is green. A string given explicitly ignores
// the terminal: "W+/B" is still 0x1F.
TEST_F(DrawColours, TheStandardColourFollowsTheTerminal) {
  rt::setColourString("GR+/G");
  EXPECT_EQ(draw_ColourAttribute(rt::Value()), 0x2E);
  EXPECT_EQ(draw_TextColourFrom(kPalette, rt::Value()), rgb(255, 255, 0));
  EXPECT_EQ(draw_BackColourFrom(kPalette, rt::Value()), rgb(0, 133, 0));
  EXPECT_EQ(draw_ColourAttribute(text("W+/B")), 0x1F);
}

}  // namespace
}  // namespace draw_test
