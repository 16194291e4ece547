// Plain text operations shared by the runtime's text functions and native callers.
#include "runtime/library/text_tools.h"

#include <algorithm>
#include <cstdlib>

namespace rt {

Value leadingNumber(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  std::string number;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) number += text[pos++];
  bool point = false;
  int digits = 0;
  int decimals = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c >= '0' && c <= '9') {
      number += c;
      ++digits;
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      number += c;
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return Value::integer(0);
  // 18 digits always fit an integer exactly; the sign does not count.
  if (!point && digits <= 18) return Value::integer(std::strtoll(number.c_str(), nullptr, 10));
  return Value::number(std::strtod(number.c_str(), nullptr), decimals);
}

std::vector<std::string> splitText(std::string_view text, std::string_view separator,
                                   size_t maxPieces) {
  std::vector<std::string> pieces;
  if (separator.empty()) {
    if (maxPieces > 0) pieces.emplace_back(text);
    return pieces;
  }
  // The pieces are counted first, so the list is made once instead of growing.
  size_t count = 1;
  for (size_t at = text.find(separator); at != std::string_view::npos && count < maxPieces;
       at = text.find(separator, at + separator.size())) {
    ++count;
  }
  pieces.reserve(std::min(count, maxPieces));
  size_t pos = 0;
  while (pieces.size() < maxPieces) {
    const size_t at = text.find(separator, pos);
    if (at == std::string_view::npos) {
      pieces.emplace_back(text.substr(pos));
      break;
    }
    pieces.emplace_back(text.substr(pos, at - pos));
    pos = at + separator.size();
  }
  return pieces;
}

size_t countPieces(std::string_view text, std::string_view separator) {
  if (separator.empty()) return 1;
  size_t count = 1;
  for (size_t at = text.find(separator); at != std::string_view::npos;
       at = text.find(separator, at + separator.size())) {
    ++count;
  }
  return count;
}

std::string padText(std::string_view text, size_t width, PadSide side, char fill) {
  if (text.size() >= width) return std::string(text.substr(0, width));  // the left part
  const size_t missing = width - text.size();
  switch (side) {
    case PadSide::Left:
      return std::string(missing, fill) + std::string(text);
    case PadSide::Right:
      return std::string(text) + std::string(missing, fill);
    case PadSide::Centre: {
      const size_t before = missing / 2;
      return std::string(before, fill) + std::string(text) + std::string(missing - before, fill);
    }
  }
  return std::string(text);
}

std::string interleave(std::string_view characters, std::string_view attributes) {
  if (attributes.empty()) return std::string(characters);
  std::string out(characters.size() * 2, '\0');
  char* to = out.data();
  // The attributes are walked in stretches of at most their own length, each one from
  // their first byte: no index wraps inside the loop, so it stays a plain copy.
  for (size_t done = 0; done < characters.size();) {
    const size_t stretch = std::min(attributes.size(), characters.size() - done);
    const char* from = characters.data() + done;
    for (size_t i = 0; i < stretch; ++i) {
      to[2 * i] = from[i];
      to[2 * i + 1] = attributes[i];
    }
    to += 2 * stretch;
    done += stretch;
  }
  return out;
}

}  // namespace rt
