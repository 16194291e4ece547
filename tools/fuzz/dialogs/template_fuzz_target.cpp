// Encoding of the WvtDialogTemplate description, read byte by byte (missing bytes
// read as 0):
//   element  a shape byte: bit 7 set gives a single value in place of the array,
//            otherwise the low 4 bits count its values (the header may have up to
//            15, a column up to 15 controls); then the values
//   value    a tag byte, tag % 8: 0 NIL, 1 logical (next byte's bit 0), 2 a small
//            integer (signed byte), 3 a 32-bit integer, 4 a double from 8 raw bytes
//            (NaN and infinities included), 5 a text of the next n bytes (n a 16-bit
//            count), 6 a text of n copies of one byte (n a 16-bit count, then the
//            byte), 7 a date (32-bit day number)
// The header comes first, then the eleven columns.
#include "template_fuzz_target.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "draw/dialogs/dialog_template.h"
#include "runtime/core/value.h"

namespace fuzz {

namespace {

using rt::Value;

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return position_ < size_ ? data_[position_++] : 0; }
  uint32_t bytes(int count) {
    uint32_t n = 0;
    for (int i = 0; i < count; ++i) n |= static_cast<uint32_t>(byte()) << (8 * i);
    return n;
  }
  std::string text(size_t count) {
    const size_t available = std::min(count, size_ - position_);
    std::string s(reinterpret_cast<const char*>(data_ + position_), available);
    position_ += available;
    return s;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

Value readValue(Input& in) {
  switch (in.byte() % 8) {
    case 1:
      return Value::logical(in.byte() & 1);
    case 2:
      return Value::integer(static_cast<int8_t>(in.byte()));
    case 3:
      return Value::integer(static_cast<int32_t>(in.bytes(4)));
    case 4: {
      const uint64_t raw = static_cast<uint64_t>(in.bytes(4)) | uint64_t{in.bytes(4)} << 32;
      double d;
      std::memcpy(&d, &raw, sizeof d);
      return Value::number(d, 2);
    }
    case 5:
      return Value::text(in.text(in.bytes(2)));
    case 6: {
      const size_t count = in.bytes(2);
      return Value::text(std::string(count, static_cast<char>(in.byte())));
    }
    case 7:
      return Value::date(static_cast<int32_t>(in.bytes(4)));
    default:
      return Value();
  }
}

Value readElement(Input& in) {
  const uint8_t shape = in.byte();
  if (shape & 0x80) return readValue(in);
  Value array = Value::newArray(shape & 0x0F);
  for (Value& item : *array.asArray()) item = readValue(in);
  return array;
}

// ---------------------------------------------------------------------------
// The length the layout asks for, worked out apart from the compiler.

const Value& element(const Value& array, size_t k) {
  static const Value nil;
  if (!array.isArray() || k < 1 || k > array.asArray()->size()) return nil;
  return (*array.asArray())[k - 1];
}

// A number cut toward zero as a 64-bit integer; 0 when it is none or lies outside.
uint64_t cut(const Value& v) {
  if (v.isInteger()) return static_cast<uint64_t>(v.asInteger());
  if (!v.isNumber()) return 0;
  const double d = std::trunc(v.asDouble());
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return 0;
  return static_cast<uint64_t>(static_cast<int64_t>(d));
}
uint64_t low16(const Value& v) { return cut(v) & 0xFFFF; }
uint64_t low32(const Value& v) {
  return v.isDate() ? static_cast<uint32_t>(v.asDate()) : cut(v) & 0xFFFFFFFF;
}

uint64_t align4(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

struct Layout {
  uint64_t length = 0;
  // A text field holds a zero unit before its end: the platform ends the field
  // there and reads the rest of the template shifted, so the check may refuse it.
  bool zeroInText = false;
  // Point size 0x7FFF asks for the system's message font; the check refuses such
  // templates, since platforms disagree on what follows.
  bool systemFont = false;

  uint64_t field(const Value& v, uint64_t otherwise) {
    if (!v.isText()) return otherwise;
    if (v.asText().find('\0') != std::string::npos) zeroInText = true;
    return 2 * (v.asText().size() + 1);
  }
};

Layout expectedLayout(const std::array<Value, DRAW_TEMPLATE_ELEMENTS>& t) {
  const Value& header = t[0];
  Layout layout;
  layout.length = 30 + layout.field(element(header, 11), 2);
  if (low32(element(header, 3)) & 0x40) {
    layout.length += 6 + layout.field(element(header, 15), 2);
    layout.systemFont = low16(element(header, 12)) == 0x7FFF;
  }
  const uint64_t controls = low16(element(header, 4));
  for (uint64_t i = 1; i <= controls; ++i) {
    layout.length = align4(layout.length) + 24 + layout.field(element(t[9], i), 4) +
                    layout.field(element(t[10], i), 4) + 2;
  }
  layout.length = align4(layout.length);
  return layout;
}

uint16_t word(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1])
                                                                     << 8);
}

void require(bool rule) {
  if (!rule) __builtin_trap();
}

}  // namespace

void runDialogTemplate(const uint8_t* data, size_t size) {
  draw_CheckDialogTemplate(std::string_view(reinterpret_cast<const char*>(data), size));

  Input in(data, size);
  std::array<Value, DRAW_TEMPLATE_ELEMENTS> description;
  for (Value& e : description) e = readElement(in);
  const std::string compiled = draw_CompileDialogTemplate(description);
  const Layout expected = expectedLayout(description);
  if (expected.length > DRAW_TEMPLATE_BUFFER_SIZE) {
    require(compiled.empty());
    return;
  }
  require(compiled.size() == expected.length);
  require(word(compiled, 0) == 1 && word(compiled, 2) == 0xFFFF);
  require(word(compiled, 16) == low16(element(description[0], 4)));
  const bool accepted = draw_CheckDialogTemplate(compiled);
  require(accepted || expected.zeroInText || expected.systemFont);
}

}  // namespace fuzz
