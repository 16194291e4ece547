// The dialog template compiler: turns the script-side dialog description (a
// WvtDialogTemplate, an array of a header and eleven columns) into the platform's
// extended in-memory dialog template, byte for byte, and checks a template that
// arrives as bytes before the platform is allowed to read it.
//
// Portable: no Windows header, so the native build tests it and fuzzes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/value.h"

// The template is assembled in a zero-filled work buffer of this many bytes; a
// template that would not fit compiles to the empty text.
inline constexpr size_t DRAW_TEMPLATE_BUFFER_SIZE = 65534;

// Elements of a WvtDialogTemplate: the header, then one column per control property.
inline constexpr size_t DRAW_TEMPLATE_ELEMENTS = 12;

// Style bit that puts a font block after the title.
inline constexpr int64_t DRAW_DS_SETFONT = 0x40;

// A write position rounded up to the next multiple of 4 bytes.
constexpr size_t draw_AlignDword(size_t position) { return (position + 3) & ~size_t{3}; }

// The zero-filled work buffer with its write position. Every write checks the bound
// first; once a write did not fit, the buffer counts as overflowed and stays so.
class DrawTemplateBuffer {
 public:
  DrawTemplateBuffer() : bytes_(DRAW_TEMPLATE_BUFFER_SIZE, 0) {}

  size_t position() const { return position_; }
  bool overflowed() const { return overflowed_; }

  void put8(uint8_t value);
  void put16(uint16_t value);
  void put32(uint32_t value);
  // True when `units` 16-bit units still fit; otherwise marks the overflow.
  bool reserveUnits(size_t units);
  // Skips to the next multiple of 4 (the skipped bytes stay zero).
  void align();
  // The used length rounded up to a multiple of 4; empty when anything overflowed.
  std::string finish();

 private:
  bool room(size_t count);

  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
  bool overflowed_ = false;
};

// Writes the text field of a script string: one 16-bit unit per byte and a zero
// unit. Bytes 0 to 127 keep their value; bytes 128 to 255 become the characters
// that the Western Windows code page (1252) gives them, so that a title written on
// the console's host side shows the same letters in the dialog. Returns the number
// of units written, terminator included; 0 when the field did not fit.
size_t draw_WidenString(DrawTemplateBuffer& buffer, std::string_view text);

// Compiles the twelve elements of a WvtDialogTemplate (header first; the twelfth is
// not read; missing elements read as NIL). Returns the template, a byte string whose
// length is a multiple of 4, or the empty text when it would not fit the work buffer.
std::string draw_CompileDialogTemplate(std::span<const rt::Value> elements);

// True when the platform can read `bytes` as a dialog template (extended or classic)
// without leaving them: the header, every control record with its creation data and
// every text field lie inside. Records are checked at the offsets the platform uses
// once the bytes sit in memory aligned to 4 bytes. A control whose creation data has
// an odd count of bytes is refused: platforms step over such data differently, so
// what they read after it is not what was checked (the compiler writes none).
bool draw_CheckDialogTemplate(std::string_view bytes);
