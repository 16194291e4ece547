// Colour strings: "W+/BG,W+/B" and the like, to colour attribute bytes and back.
#include "runtime/terminal/colour.h"

#include <array>

#include "runtime/terminal/driver.h"
#include "runtime/terminal/terminal.h"
#include "runtime/terminal/terminal_internal.h"

namespace rt {
namespace {

// The five colours of a terminal object at start: standard, enhanced, border,
// background, unselected.
constexpr std::array<uint8_t, 5> kDefaultColours{0x07, 0x70, 0x00, 0x00, 0x07};

// Indexed by a side's low three bits (bit 0 blue, bit 1 green, bit 2 red, as the parser sets
// them), so 6 gives "GR".
constexpr const char* kColourLetters[8] = {"N", "B", "G", "BG", "R", "RB", "GR", "W"};

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

// Letters OR their bits into the side before or after the slash; a second slash or an unknown
// character gives -1. Digits make a number that replaces that side's letters, keeping its low four
// bits. "W+/B" gives foreground 7 and background 1, then bright adds 0x08: 0x1F.
int colourPairToAttribute(std::string_view pair) {
  pair = trimBlanks(pair);
  if (pair.empty()) return -1;
  int part[2] = {0, 0};
  int number[2] = {-1, -1};
  bool bright = false;
  bool blink = false;
  int side = 0;
  for (char raw : pair) {
    // Only ASCII letters are folded to upper case.
    char ch = (raw >= 'a' && raw <= 'z') ? static_cast<char>(raw - 'a' + 'A') : raw;
    switch (ch) {
      case '/':
        if (side == 1) return -1;
        side = 1;
        break;
      case 'N':
        break;
      case 'B':
        part[side] |= 1;
        break;
      case 'G':
        part[side] |= 2;
        break;
      case 'R':
        part[side] |= 4;
        break;
      case 'W':
        part[side] |= 7;
        break;
      case 'U':  // underline: blue on a colour screen
        part[side] |= 1;
        break;
      case 'I':  // inverse
        // Sets both sides wherever it appears; letters after it still OR into them.
        part[0] = 0;
        part[1] = 7;
        break;
      case 'X':  // blank
        part[0] = 0;
        part[1] = 0;
        break;
      case '+':
        bright = true;
        break;
      case '*':
        blink = true;
        break;
      case ' ':
        break;
      default:
        if (ch >= '0' && ch <= '9') {
          // The running number is cut to a byte at every digit.
          number[side] = ((number[side] < 0 ? 0 : number[side]) * 10 + (ch - '0')) & 0xFF;
          break;
        }
        return -1;
    }
  }
  int fg = number[0] >= 0 ? (number[0] & 0x0F) : part[0];
  int bg = number[1] >= 0 ? (number[1] & 0x0F) : part[1];
  int attribute = (fg & 0x0F) | ((bg & 0x0F) << 4);
  // Bright and blink are added after any number, so "14+" still sets 0x08.
  if (bright) attribute |= 0x08;
  if (blink) attribute |= 0x80;
  return attribute;
}

std::string attributeToColourPair(int attribute) {
  // Only three bits of each side get a letter; bright shows as '+', blink as '*'. Bit 0x08 of the
  // background is not shown.
  std::string out = kColourLetters[attribute & 7];
  if (attribute & 0x08) out += '+';
  out += '/';
  out += kColourLetters[(attribute >> 4) & 7];
  if (attribute & 0x80) out += '*';
  return out;
}

namespace detail {

std::string coloursOf(const Terminal* t) {
  std::string out;
  for (size_t i = 0; i < t->colours.size(); ++i) {
    if (i) out += ',';
    out += attributeToColourPair(t->colours[i]);
  }
  return out;
}

std::string setColoursOf(Terminal* t, std::string_view colours) {
  // Taken before the resize, so the old colours come back exactly as they were.
  std::string previous = coloursOf(t);
  // Grows the list to at least five slots, filling with 0; it never shrinks.
  if (t->colours.size() < kDefaultColours.size()) t->colours.resize(kDefaultColours.size(), 0);
  if (trimBlanks(colours).empty()) {
    for (size_t i = 0; i < kDefaultColours.size(); ++i) t->colours[i] = kDefaultColours[i];
    return previous;
  }
  // Pair by pair; an empty or unreadable pair leaves that colour as it was.
  size_t index = 0;
  // Each comma-separated pair goes to the next slot and pairs beyond the last slot are ignored:
  // "W/B,,R" sets slots 0 and 2 and leaves slot 1.
  while (index < t->colours.size()) {
    size_t comma = colours.find(',');
    int attribute = colourPairToAttribute(colours.substr(0, comma));
    if (attribute >= 0) t->colours[index] = static_cast<uint8_t>(attribute);
    if (comma == std::string_view::npos) break;
    colours.remove_prefix(comma + 1);
    ++index;
  }
  return previous;
}

}  // namespace detail

std::string setColourString(std::string_view colours) {
  detail::TerminalLock lock(currentTerminal());
  // Without a terminal object nothing is set and the result is empty.
  if (!lock) return "";
  return detail::setColoursOf(lock.terminal(), colours);
}

std::string colourString() {
  detail::TerminalLock lock(currentTerminal());
  if (!lock) return "";
  return detail::coloursOf(lock.terminal());
}

int standardColour() {
  detail::TerminalLock lock(currentTerminal());
  // 0x07 when there is no terminal object or it has no colours.
  if (!lock || lock.terminal()->colours.empty()) return 0x07;
  return lock.terminal()->colours[0];
}

int colourFromValue(const Value& v) {
  if (v.isText()) {
    std::string_view text = v.asText();
    // Only the first pair counts; text that is not a colour falls through to the standard colour.
    int attribute = colourPairToAttribute(text.substr(0, text.find(',')));
    if (attribute >= 0) return attribute;
  } else if (v.isNumber()) {
    // A number's low byte is the attribute as it stands.
    return static_cast<int>(v.asInteger() & 0xFF);
  }
  return standardColour();
}

}  // namespace rt
