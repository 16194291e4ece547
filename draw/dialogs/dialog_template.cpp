// The dialog template compiler and the template check. Layout of the extended
// template (little-endian):
//   header  version 1, signature 0xFFFF, help id, extended style, style (4 bytes
//           each after the first two units), control count, x, y, width, height,
//           menu 0, class 0, title text field
//   font    (style bit 0x40 only) point size, weight, italic byte, character-set
//           byte, face text field
//   records one per control, each starting at a multiple of 4 from the start:
//           help id, extended style, style (4 each), x, y, width, height (2 each),
//           control id (4), class, text, extra data count 0
// and the whole rounded up to a multiple of 4.
#include "draw/dialogs/dialog_template.h"

#include "draw/base/arguments.h"

namespace {

using rt::Value;

// Bytes 0x80 to 0x9F of code page 1252; from 0xA0 on the code page matches the
// first 256 Unicode characters.
constexpr uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

uint16_t unitOf(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kWindows1252High[byte - 0x80];
  return byte;
}

// A 4-byte field: the low 32 bits of a number, or a date's day number.
uint32_t field32(const Value& v) {
  if (v.isDate()) return static_cast<uint32_t>(v.asDate());
  return static_cast<uint32_t>(static_cast<uint64_t>(draw_Integer64(v)));
}

// A 2-byte field: the low 16 bits of a number.
uint16_t field16(const Value& v) {
  return static_cast<uint16_t>(static_cast<uint64_t>(draw_Integer64(v)));
}

// Element k (1-based) of an array value; NIL beyond its end or for a non-array.
const Value& elementOf(const Value& array, size_t k) {
  static const Value nil;
  if (!array.isArray() || k < 1 || k > array.asArray()->size()) return nil;
  return (*array.asArray())[k - 1];
}

// A text field when the value is a string, else the given fallback: an ordinal
// (0xFFFF and the number) for classes and control texts.
void putNameOrOrdinal(DrawTemplateBuffer& buffer, const Value& v) {
  if (v.isText()) {
    draw_WidenString(buffer, v.asText());
  } else {
    buffer.put16(0xFFFF);
    buffer.put16(field16(v));
  }
}

// A text field when the value is a string, else an empty one (a single zero unit).
void putText(DrawTemplateBuffer& buffer, const Value& v) {
  if (v.isText()) {
    draw_WidenString(buffer, v.asText());
  } else {
    buffer.put16(0);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The work buffer

bool DrawTemplateBuffer::room(size_t count) {
  if (overflowed_ || count > bytes_.size() - position_) {
    overflowed_ = true;
    return false;
  }
  return true;
}

bool DrawTemplateBuffer::reserveUnits(size_t units) {
  if (overflowed_ || units > (bytes_.size() - position_) / 2) {
    overflowed_ = true;
    return false;
  }
  return true;
}

void DrawTemplateBuffer::put8(uint8_t value) {
  if (room(1)) bytes_[position_++] = value;
}

void DrawTemplateBuffer::put16(uint16_t value) {
  if (!room(2)) return;
  bytes_[position_++] = static_cast<uint8_t>(value);
  bytes_[position_++] = static_cast<uint8_t>(value >> 8);
}

void DrawTemplateBuffer::put32(uint32_t value) {
  if (!room(4)) return;
  for (int shift = 0; shift < 32; shift += 8) {
    bytes_[position_++] = static_cast<uint8_t>(value >> shift);
  }
}

void DrawTemplateBuffer::align() {
  const size_t aligned = draw_AlignDword(position_);
  if (room(aligned - position_)) position_ = aligned;
}

std::string DrawTemplateBuffer::finish() {
  align();
  if (overflowed_) return std::string();
  return std::string(reinterpret_cast<const char*>(bytes_.data()), position_);
}

size_t draw_WidenString(DrawTemplateBuffer& buffer, std::string_view text) {
  if (!buffer.reserveUnits(text.size() + 1)) return 0;
  for (char byte : text) buffer.put16(unitOf(static_cast<unsigned char>(byte)));
  buffer.put16(0);
  return text.size() + 1;
}

// ---------------------------------------------------------------------------
// Compiling

std::string draw_CompileDialogTemplate(std::span<const Value> elements) {
  auto argument = [&](size_t k) -> const Value& {
    static const Value nil;
    return k >= 1 && k <= elements.size() ? elements[k - 1] : nil;
  };
  const Value& header = argument(1);
  auto head = [&](size_t k) -> const Value& { return elementOf(header, k); };

  DrawTemplateBuffer buffer;
  buffer.put16(1);
  buffer.put16(0xFFFF);
  buffer.put32(field32(head(1)));
  buffer.put32(field32(head(2)));
  const uint32_t style = field32(head(3));
  buffer.put32(style);
  const uint16_t controls = field16(head(4));
  buffer.put16(controls);
  for (size_t k = 5; k <= 8; ++k) buffer.put16(field16(head(k)));
  buffer.put16(0);  // no menu
  buffer.put16(0);  // the platform's dialog class
  putText(buffer, head(11));

  if (style & DRAW_DS_SETFONT) {
    buffer.put16(field16(head(12)));
    buffer.put16(field16(head(13)));
    const Value& italic = head(14);
    if (italic.isLogical()) {
      buffer.put8(italic.asLogical() ? 1 : 0);
      buffer.put8(0);  // character set
    } else {
      buffer.put16(field16(italic));  // italic in the low byte, character set in the high
    }
    putText(buffer, head(15));
  }

  for (size_t i = 1; i <= controls && !buffer.overflowed(); ++i) {
    auto column = [&](size_t k) -> const Value& { return elementOf(argument(k), i); };
    buffer.align();
    buffer.put32(field32(column(2)));
    buffer.put32(field32(column(3)));
    buffer.put32(field32(column(4)));
    for (size_t k = 5; k <= 8; ++k) buffer.put16(field16(column(k)));
    buffer.put32(field32(column(9)));
    putNameOrOrdinal(buffer, column(10));
    putNameOrOrdinal(buffer, column(11));
    buffer.put16(0);  // no extra data
  }
  return buffer.finish();
}

// ---------------------------------------------------------------------------
// Checking a template that came as bytes

namespace {

// Reads the template as the platform does, refusing anything that would make it
// read past the end.
class TemplateReader {
 public:
  explicit TemplateReader(std::string_view bytes) : bytes_(bytes) {}

  bool skip(size_t count) {
    if (count > bytes_.size() - position_) return false;
    position_ += count;
    return true;
  }
  bool word(uint16_t* out) {
    if (bytes_.size() - position_ < 2) return false;
    *out = static_cast<uint16_t>(static_cast<unsigned char>(bytes_[position_]) |
                                 static_cast<unsigned char>(bytes_[position_ + 1]) << 8);
    position_ += 2;
    return true;
  }
  bool dword(uint32_t* out) {
    uint16_t low = 0, high = 0;
    if (!word(&low) || !word(&high)) return false;
    *out = low | static_cast<uint32_t>(high) << 16;
    return true;
  }
  // A zero-terminated string of 16-bit units.
  bool text() {
    uint16_t unit = 1;
    while (unit != 0) {
      if (!word(&unit)) return false;
    }
    return true;
  }
  // A string, or 0xFFFF followed by an ordinal.
  bool nameOrOrdinal() {
    uint16_t first = 0;
    if (!word(&first)) return false;
    if (first == 0xFFFF) return skip(2);
    if (first == 0) return true;
    return text();
  }
  bool align() { return skip(draw_AlignDword(position_) - position_); }

 private:
  std::string_view bytes_;
  size_t position_ = 0;
};

}  // namespace

bool draw_CheckDialogTemplate(std::string_view bytes) {
  TemplateReader reader(bytes);
  uint16_t version = 0, signature = 0;
  if (!reader.word(&version) || !reader.word(&signature)) return false;
  const bool extended = version == 1 && signature == 0xFFFF;
  uint32_t style = 0;
  if (extended) {
    if (!reader.skip(8) || !reader.dword(&style)) return false;  // help id, extended style
  } else {
    style = version | static_cast<uint32_t>(signature) << 16;
    if (!reader.skip(4)) return false;  // extended style
  }
  uint16_t controls = 0;
  if (!reader.word(&controls) || !reader.skip(8)) return false;  // x, y, width, height
  if (!reader.nameOrOrdinal() || !reader.nameOrOrdinal() || !reader.text()) return false;
  if (style & DRAW_DS_SETFONT) {
    uint16_t pointSize = 0;
    if (!reader.word(&pointSize)) return false;
    // 0x7FFF asks for the system's message font, and platforms differ on whether a
    // face name then follows: such a template cannot be checked safely.
    if (pointSize == 0x7FFF) return false;
    if (extended && !reader.skip(4)) return false;  // weight, italic, character set
    if (!reader.text()) return false;
  }
  const size_t fixedRecord = extended ? 24 : 18;
  for (uint16_t i = 0; i < controls; ++i) {
    if (!reader.align() || !reader.skip(fixedRecord)) return false;
    if (!reader.nameOrOrdinal() || !reader.nameOrOrdinal()) return false;
    uint16_t extra = 0;
    if (!reader.word(&extra)) return false;
    // Creation data: the count of bytes that follow. Readers disagree on an odd count
    // (one rounds it down to whole units, another up), so the records after it would
    // be read at offsets other than the ones checked here; only whole units are taken.
    if (extra % 2 != 0 || !reader.skip(extra)) return false;
  }
  return true;
}
