#include "draw/base/colours.h"

#include "runtime/terminal/colour.h"

int draw_ColourAttribute(const rt::Value& v) {
  // The terminal layer reads the first pair of a colour string and falls back to the
  // standard colour for anything that is not one.
  return v.isText() ? rt::colourFromValue(v) : rt::standardColour();
}
