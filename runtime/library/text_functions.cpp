// Text functions: LEN, SUBSTR, LEFT, RIGHT, AT, RAT, UPPER, LOWER, the trims, the
// pads, SPACE, REPLICATE, STRTRAN, CHR, ASC, ISDIGIT, ISALPHA.
#include <algorithm>
#include <cstdint>

#include "runtime/core/args.h"
#include "runtime/core/errors.h"
#include "runtime/core/limits.h"
#include "runtime/core/symbols.h"
#include "runtime/library/dates.h"
#include "runtime/library/format.h"
#include "runtime/library/library.h"
#include "runtime/library/text_tools.h"

namespace rt::library {

namespace {

// The length argument of a text to make: any length beyond the text limit reads as
// one more than the limit, which the caller refuses as too long.
size_t lengthArg(Args& args, int i) {
  // The count is capped at limit + 1 so a too-long request stays distinguishable from an allowed
  // one. The SIZE_MAX guard keeps limit + 1 from wrapping to 0.
  const size_t limit = limits().maxTextLength;
  return args.clampedCount(i, limit < SIZE_MAX ? limit + 1 : limit);
}

Value fnLen(Args& args) {
  const Value& v = args[1];
  if (v.isText()) return Value::integer(static_cast<int64_t>(v.asText().size()));
  if (v.isArray()) return Value::integer(static_cast<int64_t>(v.asArray()->size()));
  // Any type other than text or array, NIL included, raises the argument error instead of
  // returning 0.
  return argumentError("LEN", args);
}

// SUBSTR(text, start [, count]): start counts from 1; a negative start counts from
// the end; 0 is taken as 1.
Value fnSubstr(Args& args) {
  Value substitute;
  if (!needText(args, 1, "SUBSTR", substitute) || !needNumber(args, 2, "SUBSTR", substitute) ||
      (args.given(3) && !needNumber(args, 3, "SUBSTR", substitute))) {
    return substitute;
  }
  const std::string& s = args[1].asText();
  const int64_t size = static_cast<int64_t>(s.size());
  int64_t start = args[2].asInteger();
  // Counted from the end: size 5 with start -2 gives 4, the last two characters. A start of -10 is
  // held at 1.
  if (start < 0) start = std::max<int64_t>(size + start + 1, 1);
  if (start == 0) start = 1;
  if (start > size) return Value::text("");
  // Without a count the whole rest is taken. The count is cut to what remains: "hello" from 4 with
  // count 10 gives 2, "lo".
  int64_t count = args.given(3) ? args[3].asInteger() : size;
  if (count <= 0) return Value::text("");
  count = std::min(count, size - start + 1);
  return Value::text(s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count)));
}

Value fnLeft(Args& args) {
  Value substitute;
  if (!needText(args, 1, "LEFT", substitute) || !needNumber(args, 2, "LEFT", substitute)) {
    return substitute;
  }
  const std::string& s = args[1].asText();
  return Value::text(s.substr(0, args.clampedCount(2, s.size())));
}

Value fnRight(Args& args) {
  Value substitute;
  if (!needText(args, 1, "RIGHT", substitute) || !needNumber(args, 2, "RIGHT", substitute)) {
    return substitute;
  }
  const std::string& s = args[1].asText();
  // The subtraction relies on clampedCount returning at most s.size(); a larger count would wrap
  // the unsigned start.
  return Value::text(s.substr(s.size() - args.clampedCount(2, s.size())));
}

Value fnAt(Args& args) {
  Value substitute;
  if (!needText(args, 1, "AT", substitute) || !needText(args, 2, "AT", substitute)) {
    return substitute;
  }
  const std::string& needle = args[1].asText();
  // An empty needle gives 0, not the 1 that find would report for position 0.
  if (needle.empty()) return Value::integer(0);
  const size_t at = args[2].asText().find(needle);
  // find's 0-based offset becomes a 1-based position; no match is 0.
  return Value::integer(at == std::string::npos ? 0 : static_cast<int64_t>(at) + 1);
}

Value fnRat(Args& args) {
  Value substitute;
  if (!needText(args, 1, "RAT", substitute) || !needText(args, 2, "RAT", substitute)) {
    return substitute;
  }
  const std::string& needle = args[1].asText();
  if (needle.empty()) return Value::integer(0);
  // rfind finds the last occurrence, so RAT("a", "banana") gives 6.
  const size_t at = args[2].asText().rfind(needle);
  return Value::integer(at == std::string::npos ? 0 : static_cast<int64_t>(at) + 1);
}

Value changeCase(Args& args, const char* function, bool upper) {
  Value substitute;
  if (!needText(args, 1, function, substitute)) return substitute;
  std::string s = args[1].asText();
  // Only ASCII letters change; other bytes, including those above 127, pass unchanged.
  for (char& c : s) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return Value::text(std::move(s));
}
Value fnUpper(Args& args) { return changeCase(args, "UPPER", true); }
Value fnLower(Args& args) { return changeCase(args, "LOWER", false); }

// The six C white space characters. Only the left trim uses them; the right trim strips spaces
// alone.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// RTRIM (and TRIM) remove trailing blanks; LTRIM removes leading white space.
Value trim(Args& args, const char* function, bool left, bool right) {
  Value substitute;
  if (!needText(args, 1, function, substitute)) return substitute;
  const std::string& s = args[1].asText();
  size_t begin = 0, end = s.size();
  if (left) {
    while (begin < end && isSpace(s[begin])) ++begin;
  }
  if (right) {
    while (end > begin && s[end - 1] == ' ') --end;
  }
  // When nothing is trimmed, the argument value itself is returned instead of a new text.
  if (begin == 0 && end == s.size()) return args[1];
  return Value::text(s.substr(begin, end - begin));
}
Value fnTrim(Args& args) { return trim(args, "TRIM", false, true); }
Value fnRTrim(Args& args) { return trim(args, "RTRIM", false, true); }
Value fnLTrim(Args& args) { return trim(args, "LTRIM", true, false); }
Value fnAllTrim(Args& args) { return trim(args, "ALLTRIM", true, true); }

// The padding functions also take numbers, dates and logicals in their text form.
bool padSource(const Value& v, std::string& out) {
  switch (v.type()) {
    case Type::Text:
      out = v.asText();
      return true;
    case Type::Number: {
      const std::string t = numberText(v);
      // numberText right-aligns in its default width, so the leading spaces are cut. The min turns
      // a not-found npos into t.size(), giving an empty text.
      out = t.substr(std::min(t.find_first_not_of(' '), t.size()));
      return true;
    }
    case Type::Date:
      out = dateText(v.asDate());
      return true;
    case Type::Logical:
      // A logical pads as one letter, not the ".T." / ".F." of displayText.
      out.assign(1, v.asLogical() ? 'T' : 'F');
      return true;
    default:
      return false;
  }
}

Value pad(Args& args, const char* function, PadSide side) {
  std::string s;
  // An unsupported source type or a non-number width gives the empty text, not an argument error.
  if (!padSource(args[1], s) || !args[2].isNumber()) return Value::text("");
  const size_t width = lengthArg(args, 2);
  if (width > limits().maxTextLength) {
    return substituteError(kGenStringOverflow, 1234, function, {args[1], args[2]});
  }
  // Only the first character of the fill text counts; a missing, non-text or empty fill means a
  // space.
  const char fill = args[3].isText() && !args[3].asText().empty() ? args[3].asText()[0] : ' ';
  return Value::text(padText(s, width, side, fill));
}
Value fnPadL(Args& args) { return pad(args, "PADL", PadSide::Left); }
Value fnPadR(Args& args) { return pad(args, "PADR", PadSide::Right); }
Value fnPadC(Args& args) { return pad(args, "PADC", PadSide::Centre); }

Value fnSpace(Args& args) {
  Value substitute;
  if (!needNumber(args, 1, "SPACE", substitute)) return substitute;
  const size_t n = lengthArg(args, 1);
  if (n > limits().maxTextLength) {
    return substituteError(kGenStringOverflow, 1234, "SPACE", {args[1]});
  }
  return Value::text(std::string(n, ' '));
}

Value fnReplicate(Args& args) {
  Value substitute;
  if (!needText(args, 1, "REPLICATE", substitute) ||
      !needNumber(args, 2, "REPLICATE", substitute)) {
    return substitute;
  }
  const std::string& s = args[1].asText();
  const size_t n = lengthArg(args, 2);
  // An empty text or a zero count gives the empty text before the limit check, so REPLICATE("",
  // huge) is no overflow.
  if (s.empty() || n == 0) return Value::text("");
  // Dividing the limit avoids overflowing s.size() * n. With a 64 MiB limit, a 3-byte text allows
  // up to 22369621 copies.
  if (n > limits().maxTextLength / s.size()) {
    std::vector<Value> values{args[1], args[2]};
    return substituteError(kGenStringOverflow, 1234, "REPLICATE", std::move(values));
  }
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return Value::text(std::move(out));
}

// STRTRAN(text, search [, replace [, start [, count]]]): replaces occurrences
// start, start + 1, ... (counted from 1), at most count of them.
Value fnStrTran(Args& args) {
  Value substitute;
  if (!needText(args, 1, "STRTRAN", substitute) || !needText(args, 2, "STRTRAN", substitute)) {
    return substitute;
  }
  const std::string& s = args[1].asText();
  const std::string& search = args[2].asText();
  const std::string replace = args[3].isText() ? args[3].asText() : std::string();
  // A start below 1, or not a number, means the first occurrence.
  const int64_t start = args[4].isNumber() ? std::max<int64_t>(args[4].asInteger(), 1) : 1;
  // Without a number there is no practical cap on the count of replacements.
  const int64_t count = args[5].isNumber() ? args[5].asInteger() : INT64_MAX;
  // An empty search would match everywhere without advancing, so the text is returned as it is.
  if (search.empty() || count <= 0) return args[1];
  std::string out;
  size_t pos = 0;
  int64_t seen = 0, replaced = 0;
  while (replaced < count) {
    const size_t at = s.find(search, pos);
    if (at == std::string::npos) break;
    ++seen;
    out.append(s, pos, at - pos);
    // Occurrences before `start` are counted but copied back unchanged.
    if (seen >= start) {
      out += replace;
      ++replaced;
    } else {
      out += search;
    }
    // The search resumes after the whole match, so matches never overlap: "aaa" with "aa" has one.
    pos = at + search.size();
    // Building stops once the output passes the limit; textResult then raises the String overflow
    // instead of returning the text.
    if (out.size() > limits().maxTextLength) break;
  }
  // Whatever follows the last handled match, or the whole text when none matched, is copied as it
  // is.
  out.append(s, pos, std::string::npos);
  return textResult(std::move(out), "STRTRAN", args);
}

Value fnChr(Args& args) {
  Value substitute;
  if (!needNumber(args, 1, "CHR", substitute)) return substitute;
  // Only the low 8 bits are kept: CHR(321) is CHR(65), "A".
  return Value::text(std::string(1, static_cast<char>(args[1].asInteger() & 0xFF)));
}

Value fnAsc(Args& args) {
  const Value& v = args[1];
  if (!v.isText()) return argumentError("ASC", args);
  // The byte is read as unsigned, so characters 128–255 give 128–255, not negatives. An empty text
  // gives 0.
  return Value::integer(v.asText().empty() ? 0 : static_cast<unsigned char>(v.asText()[0]));
}

Value fnIsDigit(Args& args) {
  const std::string& s = args[1].asText();
  // Only the first character is tested; an empty text is false.
  return Value::logical(!s.empty() && s[0] >= '0' && s[0] <= '9');
}

Value fnIsAlpha(Args& args) {
  const std::string& s = args[1].asText();
  const char c = s.empty() ? '\0' : s[0];
  // ASCII letters only. An empty text tests '\0', which is no letter, so the result is false.
  return Value::logical((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
}

// Each entry holds the public name, the function and a signature in the runtime's notation.
constexpr FunctionDef kFunctions[] = {
    {"LEN", fnLen, "(text|array) -> count"},
    {"SUBSTR", fnSubstr, "(text, int, count?) -> text"},
    {"LEFT", fnLeft, "(text, count) -> text"},
    {"RIGHT", fnRight, "(text, count) -> text"},
    {"AT", fnAt, "(text, text) -> count"},
    {"RAT", fnRat, "(text, text) -> count"},
    {"UPPER", fnUpper, "(text) -> text"},
    {"LOWER", fnLower, "(text) -> text"},
    {"TRIM", fnTrim, "(text) -> text"},
    {"RTRIM", fnRTrim, "(text) -> text"},
    {"LTRIM", fnLTrim, "(text) -> text"},
    {"ALLTRIM", fnAllTrim, "(text) -> text"},
    // A length beyond the runtime's longest text (64 MiB) is the String overflow; so is
    // a REPLICATE whose count times the text's length is.
    {"PADL", fnPadL, "(text|number|date|logical, count[0..67108864], char?) -> text"},
    {"PADR", fnPadR, "(text|number|date|logical, count[0..67108864], char?) -> text"},
    {"PADC", fnPadC, "(text|number|date|logical, count[0..67108864], char?) -> text"},
    {"SPACE", fnSpace, "(count[0..67108864]) -> text"},
    {"REPLICATE", fnReplicate, "(text, count[0..67108864]) -> text"},
    {"STRTRAN", fnStrTran, "(text, text, text?, index?, count?) -> text"},
    {"CHR", fnChr, "(int[0..255]) -> char"},
    {"ASC", fnAsc, "(text) -> int"},
    {"ISDIGIT", fnIsDigit, "(text) -> logical"},
    {"ISALPHA", fnIsAlpha, "(text) -> logical"},
};

}  // namespace

// registerLibrary registers this table with the other groups.
std::span<const FunctionDef> textFunctions() { return kFunctions; }

}  // namespace rt::library
