// Colour arguments of the drawing primitives: a number is a colour value itself
// (0x00BBGGRR, red in the low byte); anything else names a colour attribute, whose
// background or foreground nibble picks a palette entry.
//
// Portable: the palette is any array of 16 colour values (the console window's
// COLORREF palette in the Windows build).
#pragma once

#include <cstdint>

#include "draw/base/arguments.h"
#include "runtime/core/value.h"

// The colour attribute a non-numeric colour argument stands for: a text is a colour
// string whose first pair the terminal layer converts; empty text, a text that is no
// colour, any other kind and NIL give the terminal layer's standard colour.
int draw_ColourAttribute(const rt::Value& v);

// Background colour of an argument: the number itself, else the palette entry of the
// attribute's high nibble.
template <typename Colour>
Colour draw_BackColourFrom(const Colour (&palette)[16], const rt::Value& v) {
  if (v.isNumber()) return static_cast<Colour>(static_cast<uint32_t>(draw_Integer(v)));
  return palette[(draw_ColourAttribute(v) >> 4) & 15];
}

// Text colour of an argument: the number itself, else the palette entry of the
// attribute's low nibble.
template <typename Colour>
Colour draw_TextColourFrom(const Colour (&palette)[16], const rt::Value& v) {
  if (v.isNumber()) return static_cast<Colour>(static_cast<uint32_t>(draw_Integer(v)));
  return palette[draw_ColourAttribute(v) & 15];
}
