// How every native function of the drawing library reads its script arguments.
//
// Script code passes numbers as doubles or 64-bit integers; the platform wants 32-bit
// integers and handles. The readers here are lenient, as the runtime's parameter
// rules ask: a missing, NIL or non-numeric number reads as 0, a fraction is cut
// toward zero. Beyond that they are safe for any input from a server code block:
// NaN, infinities and values outside the 64-bit range read as 0, and every other
// value wraps to 32 bits (its low 32 bits), so no conversion is undefined.
//
// "Given" means present and not NIL; a default applies only to an argument that is
// not given, while a given argument of the wrong kind reads as 0, false or "".
//
// Portable: no Windows header, so the native build tests it.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/core/args.h"
#include "runtime/core/value.h"

// A number as a 64-bit integer: cut toward zero; 0 for a non-number, NaN, an
// infinity or a value beyond the 64-bit range.
int64_t draw_Integer64(const rt::Value& v);
// The low 32 bits of a 64-bit integer, as a signed number.
inline int32_t draw_Wrap32(int64_t n) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(n)));
}
// A number as a 32-bit signed integer: draw_Integer64 wrapped to 32 bits.
inline int32_t draw_Integer(const rt::Value& v) { return draw_Wrap32(draw_Integer64(v)); }
// A logical reads as itself, a number as true when it is not 0, anything else false.
bool draw_Logical(const rt::Value& v);

// Argument i (1-based) of a script call, by the rules above.
inline bool draw_ArgGiven(const rt::Args& args, int i) { return args.given(i); }
inline int32_t draw_ArgInt(const rt::Args& args, int i) { return draw_Integer(args[i]); }
inline int32_t draw_ArgInt(const rt::Args& args, int i, int32_t fallback) {
  return args.given(i) ? draw_Integer(args[i]) : fallback;
}
inline bool draw_ArgFlag(const rt::Args& args, int i) { return draw_Logical(args[i]); }
inline bool draw_ArgFlag(const rt::Args& args, int i, bool fallback) {
  return args.given(i) ? draw_Logical(args[i]) : fallback;
}
// The bytes of a text argument; "" for anything else.
inline const std::string& draw_ArgText(const rt::Args& args, int i) { return args[i].asText(); }
// A handle passed as a number: the low 32 bits of its 64-bit integer value.
inline uint32_t draw_ArgHandle(const rt::Args& args, int i) {
  return static_cast<uint32_t>(static_cast<uint64_t>(draw_Integer64(args[i])));
}

// Element k (1-based) of an array value read as a 32-bit integer; 0 when the value is
// not an array, the element is missing or it is not a number.
int32_t draw_ElementInt(const rt::Value& array, size_t k);
// The number of elements of an array value; 0 for any other value.
size_t draw_ArrayLength(const rt::Value& array);

// Offsets in pixels added to the edges of a pixel rectangle: an array
// {top, left, bottom, right}; an absent array or a non-numeric element reads as 0.
struct DrawPixelOffsets {
  int32_t top = 0;
  int32_t left = 0;
  int32_t bottom = 0;
  int32_t right = 0;
};
DrawPixelOffsets draw_PixelOffsets(const rt::Value& offsets);
