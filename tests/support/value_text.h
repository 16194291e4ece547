// A text form of a script value for comparisons with readable failures:
// "U", "L:T", "N:640", "C:text", "A{N:1,N:2}", or the type letter.
#pragma once

#include <string>

#include "runtime/value.h"

namespace test_support {

inline std::string valueText(const rt::Value& v) {
  switch (v.type()) {
    case rt::Type::Nil:
      return "U";
    case rt::Type::Logical:
      return v.asLogical() ? "L:T" : "L:F";
    case rt::Type::Number:
      return "N:" + std::to_string(v.asInteger());
    case rt::Type::Text:
      return "C:" + v.asText();
    case rt::Type::Array: {
      std::string s = "A{";
      const rt::ArrayData& items = *v.asArray();
      for (size_t i = 0; i < items.size(); ++i) s += (i ? "," : "") + valueText(items[i]);
      return s + "}";
    }
    default:
      return std::string(1, v.typeLetter());
  }
}

}  // namespace test_support
