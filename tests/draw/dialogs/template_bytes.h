// Helpers of the dialog tests: little-endian byte layouts written field by field, and
// a readable text form of script values.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/value.h"

namespace dialog_test {

struct Bytes {
  std::vector<uint8_t> bytes;

  static std::vector<uint8_t> of(std::string_view text) {
    return std::vector<uint8_t>(text.begin(), text.end());
  }
  std::string text() const { return std::string(bytes.begin(), bytes.end()); }

  Bytes& u8(uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  Bytes& u16(uint16_t v) { return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)); }
  Bytes& u32(uint32_t v) {
    return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16));
  }
  // ASCII text as 16-bit units and a zero unit.
  Bytes& wide(std::string_view s) {
    for (char c : s) u16(static_cast<uint8_t>(c));
    return u16(0);
  }
  // 0xFFFF and a number: a class atom or a resource ordinal.
  Bytes& ordinal(uint16_t n) { return u16(0xFFFF).u16(n); }
  // The fixed part of an extended control record (help id and extended style 0),
  // starting at the next multiple of 4.
  Bytes& record(uint32_t style, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                uint32_t id) {
    return pad4().u32(0).u32(0).u32(style).u16(x).u16(y).u16(width).u16(height).u32(id);
  }
  Bytes& pad4() {
    while (bytes.size() % 4) u8(0);
    return *this;
  }
  Bytes& append(const Bytes& other) {
    bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end());
    return *this;
  }
};

std::string show(const rt::ArrayData& items);

// "NIL", ".T.", "12", "39.5", "'text'", "D:2451545", "{1,'a',{}}".
inline std::string show(const rt::Value& v) {
  switch (v.type()) {
    case rt::Type::Nil:
      return "NIL";
    case rt::Type::Logical:
      return v.asLogical() ? ".T." : ".F.";
    case rt::Type::Number: {
      if (v.isInteger()) return std::to_string(v.asInteger());
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, "%.10g", v.asDouble());
      return buffer;
    }
    case rt::Type::Text:
      return "'" + v.asText() + "'";
    case rt::Type::Date:
      return "D:" + std::to_string(v.asDate());
    case rt::Type::Array:
      return show(*v.asArray());
    default:
      return std::string(1, v.typeLetter());
  }
}

inline std::string show(const rt::ArrayData& items) {
  std::string s = "{";
  for (size_t i = 0; i < items.size(); ++i) s += (i ? "," : "") + show(items[i]);
  return s + "}";
}

}  // namespace dialog_test
