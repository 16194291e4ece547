// Colour strings ("W+/BG,W+/B") and the standard colours of the calling thread's
// terminal object.
#pragma once

#include <string>
#include <string_view>

#include "runtime/core/value.h"

namespace rt {

// Colour strings ("W+/BG,W+/B"): parse one pair into an attribute byte (-1 when
// the text is not a colour), and set or read the standard colours.
int colourPairToAttribute(std::string_view pair);
std::string setColourString(std::string_view colours);  // returns the previous ones
std::string colourString();                             // the current ones
std::string attributeToColourPair(int attribute);       // 0x1F gives "W+/B"
int standardColour();
// A colour argument of a script function: a text colour pair, or a number taken as
// the attribute itself; anything else gives the standard colour.
int colourFromValue(const Value& v);

}  // namespace rt
