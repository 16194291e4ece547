// The tokenizer of the expression language.
#include "runtime/compiler/lexer.h"

#include <cmath>

namespace rt::detail {

namespace {

// These tests are ASCII only. The underscore counts as a letter, and upper() changes only a to z.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// v is written only when the byte is a hex digit.
bool hexDigit(char c, int& v) {
  if (isDigit(c))
    v = c - '0';
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  else
    return false;
  return true;
}

// The dotted words: .T. .F. .Y. .N. .AND. .OR. .NOT. (any case).
bool dottedWord(std::string_view text, size_t pos, Token& token, size_t& length) {
  // A logical value of -1 marks the operator words, which carry no value.
  static constexpr struct {
    const char* word;
    Tok kind;
    int logical;
  } kWords[] = {{"T", Tok::Logical, 1}, {"F", Tok::Logical, 0}, {"Y", Tok::Logical, 1},
                {"N", Tok::Logical, 0}, {"AND", Tok::And, -1},  {"OR", Tok::Or, -1},
                {"NOT", Tok::Not, -1}};
  for (const auto& w : kWords) {
    const std::string_view word = w.word;
    // The word needs its two dots as well: ".T." takes 3 bytes from pos, so shorter remaining text
    // skips the word.
    if (pos + word.size() + 2 > text.size()) continue;
    bool same = true;
    for (size_t i = 0; i < word.size() && same; ++i) same = upper(text[pos + 1 + i]) == word[i];
    // The closing dot is required. ".TRUE." fails on "T" because 'R' follows, matches no other
    // word, and ends as an unexpected '.'.
    if (!same || text[pos + 1 + word.size()] != '.') continue;
    token.kind = w.kind;
    if (w.logical >= 0) token.value = Value::logical(w.logical == 1);
    // The length counts both dots, so ".AND." is 5.
    length = word.size() + 2;
    return true;
  }
  return false;
}

size_t scanNumber(std::string_view text, size_t pos, Token& token) {
  const size_t start = pos;
  if (text[pos] == '0' && pos + 1 < text.size() && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
    size_t p = pos + 2;
    uint64_t n = 0;
    double d = 0;
    bool overflow = false;
    int v;
    while (p < text.size() && hexDigit(text[p], v)) {
      // Flags loss when the next shift would push bits out, meaning n is above 2^60-1. The double
      // d keeps accumulating either way.
      if (n > (UINT64_MAX >> 4)) overflow = true;
      n = (n << 4) | static_cast<uint64_t>(v);
      d = d * 16 + v;
      ++p;
    }
    // "0x" with no hex digit returns 0, which tokenize reports as a malformed number.
    if (p == pos + 2) return 0;
    token.kind = Tok::Number;
    token.value =
        (!overflow && n <= uint64_t(INT64_MAX)) ? Value::integer(int64_t(n)) : Value::number(d, 0);
    return p - start;
  }
  size_t p = pos;
  while (p < text.size() && isDigit(text[p])) ++p;
  int decimals = 0;
  // The dot is taken only before a digit. In "1.AND.x", 1 ends before the dot and ".AND." becomes
  // its own token.
  if (p < text.size() && text[p] == '.' && p + 1 < text.size() && isDigit(text[p + 1])) {
    ++p;
    while (p < text.size() && isDigit(text[p])) {
      ++p;
      ++decimals;
    }
  }
  const std::string digits(text.substr(start, p - start));
  token.kind = Tok::Number;
  // Up to 18 digits always fit int64, so stoll cannot overflow. Longer runs, and fractions such as
  // "3.25" (2 decimals), go through strtod.
  if (decimals == 0 && digits.size() <= 18) {
    token.value = Value::integer(std::stoll(digits));
  } else {
    token.value = Value::number(std::strtod(digits.c_str(), nullptr), decimals);
  }
  return p - start;
}

}  // namespace

// Appends to tokens. On success the last token is End, at the offset after any trailing
// whitespace.
bool tokenize(std::string_view text, std::vector<Token>& tokens, std::string& error) {
  size_t pos = 0;
  while (true) {
    while (pos < text.size() &&
           (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n')) {
      ++pos;
    }
    Token token;
    token.offset = pos;
    if (pos >= text.size()) {
      tokens.push_back(std::move(token));
      return true;
    }
    const char c = text[pos];
    const char next = pos + 1 < text.size() ? text[pos + 1] : '\0';
    size_t length = 1;
    // Picks the two-byte token when the next byte is `second`, else the one-byte token.
    auto two = [&](char second, Tok withSecond, Tok alone) {
      if (next == second) {
        token.kind = withSecond;
        length = 2;
      } else {
        token.kind = alone;
      }
    };
    if (isDigit(c) || (c == '.' && isDigit(next))) {
      if (c == '.') {
        // ".5": a fraction without its leading zero.
        size_t p = pos + 1;
        while (p < text.size() && isDigit(text[p])) ++p;
        // A leading '0' is added, so ".25" parses as "0.25" with 2 decimals.
        std::string digits(1, '0');
        digits.append(text.substr(pos, p - pos));
        token.kind = Tok::Number;
        token.value = Value::number(std::strtod(digits.c_str(), nullptr), int(p - pos - 1));
        length = p - pos;
      } else {
        length = scanNumber(text, pos, token);
        if (length == 0) {
          error = "malformed number at offset " + std::to_string(pos);
          return false;
        }
      }
      // A number that runs straight into a letter is rejected: "12abc", "1e5", and "0x1G", where G
      // is no hex digit.
      if (pos + length < text.size() && isLetter(text[pos + length])) {
        error = "malformed number at offset " + std::to_string(pos);
        return false;
      }
    } else if (isLetter(c)) {
      size_t p = pos;
      // Digits may follow the first letter. The name is upper-cased as it is read, so "abc1" gives
      // ABC1.
      while (p < text.size() && (isLetter(text[p]) || isDigit(text[p]))) {
        token.name += upper(text[p]);
        ++p;
      }
      token.kind = Tok::Name;
      length = p - pos;
    } else if (c == '"' || c == '\'') {
      // Text ends at the next quote of the same kind. There are no escapes, so 'a"b' holds a
      // double quote.
      const size_t close = text.find(c, pos + 1);
      if (close == std::string_view::npos) {
        error = "unterminated text at offset " + std::to_string(pos);
        return false;
      }
      token.kind = Tok::String;
      token.value = Value::text(text.substr(pos + 1, close - pos - 1));
      // The length includes both quotes.
      length = close - pos + 1;
    } else if (c == '.') {
      if (!dottedWord(text, pos, token, length)) {
        error = "unexpected '.' at offset " + std::to_string(pos);
        return false;
      }
    } else {
      switch (c) {
        case '(':
          token.kind = Tok::LParen;
          break;
        case ')':
          token.kind = Tok::RParen;
          break;
        case '{':
          token.kind = Tok::LBrace;
          break;
        case '}':
          token.kind = Tok::RBrace;
          break;
        case '[':
          token.kind = Tok::LBracket;
          break;
        case ']':
          token.kind = Tok::RBracket;
          break;
        case ',':
          token.kind = Tok::Comma;
          break;
        case '|':
          token.kind = Tok::Pipe;
          break;
        case '@':
          token.kind = Tok::At;
          break;
        case '$':
          token.kind = Tok::Contains;
          break;
        case '#':
          token.kind = Tok::NotEqual;
          break;
        case ':':
          two('=', Tok::Assign, Tok::Colon);
          break;
        case '+':
          if (next == '+') {
            token.kind = Tok::Inc;
            length = 2;
          } else {
            two('=', Tok::PlusAssign, Tok::Plus);
          }
          break;
        case '-':
          // "--" and "->" are checked before "-=" and plain minus.
          if (next == '-') {
            token.kind = Tok::Dec;
            length = 2;
          } else if (next == '>') {
            token.kind = Tok::Alias;
            length = 2;
          } else {
            two('=', Tok::MinusAssign, Tok::Minus);
          }
          break;
        case '*':
          if (next == '*') {
            // "**=" is 3 bytes and power-assign; "**" is power. '^' gives the same two tokens.
            const bool assign = pos + 2 < text.size() && text[pos + 2] == '=';
            token.kind = assign ? Tok::PowerAssign : Tok::Power;
            length = assign ? 3 : 2;
          } else {
            two('=', Tok::StarAssign, Tok::Star);
          }
          break;
        case '/':
          two('=', Tok::SlashAssign, Tok::Slash);
          break;
        case '%':
          two('=', Tok::PercentAssign, Tok::Percent);
          break;
        case '^':
          two('=', Tok::PowerAssign, Tok::Power);
          break;
        case '=':
          two('=', Tok::ExactEqual, Tok::Equal);
          break;
        case '!':
          // "!=" is one of three spellings of NotEqual, along with '#' and "<>".
          two('=', Tok::NotEqual, Tok::Not);
          break;
        case '<':
          if (next == '>') {
            token.kind = Tok::NotEqual;
            length = 2;
          } else {
            two('=', Tok::LessEqual, Tok::Less);
          }
          break;
        case '>':
          two('=', Tok::GreaterEqual, Tok::Greater);
          break;
        default:
          // The offending byte is shown as its decimal value.
          error = "unexpected byte " + std::to_string(static_cast<unsigned char>(c)) +
                  " at offset " + std::to_string(pos);
          return false;
      }
    }
    // Advances by the token's length, which is 1 unless a branch above set it.
    pos += length;
    tokens.push_back(std::move(token));
  }
}

}  // namespace rt::detail
