// Pictures of entry fields: function letters, templates, and the buffers they give.
#include "runtime/terminal/field_picture.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "runtime/core/settings.h"
#include "runtime/library/dates.h"
#include "runtime/library/format.h"
#include "runtime/library/text_tools.h"
#include "runtime/terminal/codepage.h"

namespace rt {
namespace {

constexpr size_t npos = std::string::npos;

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

char upperAscii(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

// Letters are the plain ones and those of the host code page, so that a field of
// letters takes the umlauts of a German code page too.
bool isLetter(char ch) {
  if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) return true;
  const CodePage* page = currentCodePage();
  return ch != '\0' && page != nullptr &&
         (page->upperLetters.find(ch) != npos || page->lowerLetters.find(ch) != npos);
}

char upperLetter(char ch) {
  if (ch >= 'a' && ch <= 'z') return upperAscii(ch);
  const CodePage* page = currentCodePage();
  if (ch == '\0' || page == nullptr) return ch;
  const size_t at = page->lowerLetters.find(ch);
  return at < page->upperLetters.size() ? page->upperLetters[at] : ch;
}

// The template of a date format: a digit position for each digit that the format
// shows, its separators kept.
std::string dateMask(std::string_view format) {
  std::string mask = dateText(dayNumber(2000, 1, 1), format);
  for (char& ch : mask)
    if (isDigit(ch)) ch = '9';
  return mask;
}

std::atomic<size_t> decodes{0};

}  // namespace

std::shared_ptr<const FieldPicture::Code> FieldPicture::decode(std::string_view picture) {
  decodes.fetch_add(1, std::memory_order_relaxed);
  auto code = std::make_shared<Code>();
  if (picture.empty() || picture[0] != '@') {
    code->templ = picture;
    return code;
  }
  // "@" and the function letters up to the first blank; the template follows it.
  const size_t blank = picture.find(' ');
  const std::string_view letters = picture.substr(1, blank == npos ? npos : blank - 1);
  for (size_t i = 0; i < letters.size(); ++i) {
    const char letter = upperAscii(letters[i]);
    code->functions[static_cast<unsigned char>(letter)] = true;
    if (letter != 'S') continue;
    // "S" takes the digits after it: the columns the field shows.
    size_t columns = 0;
    for (; i + 1 < letters.size() && isDigit(letters[i + 1]); ++i) {
      const size_t digit = static_cast<size_t>(letters[i + 1] - '0');
      columns = columns > (SIZE_MAX - digit) / 10 ? SIZE_MAX : columns * 10 + digit;
    }
    code->scroll = columns;
  }
  if (blank != npos) code->templ = picture.substr(blank + 1);
  return code;
}

size_t FieldPicture::decodeCount() { return decodes.load(std::memory_order_relaxed); }

FieldPicture::FieldPicture(std::string_view picture, const Value& value)
    : FieldPicture(decode(picture), value) {}

FieldPicture::FieldPicture(std::shared_ptr<const Code> code, const Value& value)
    : code_(std::move(code)) {
  switch (value.type()) {
    case Type::Number:
      type_ = 'N';
      layOverNumber(value);
      break;
    case Type::Date:
      type_ = 'D';
      layOverDate();
      break;
    case Type::Logical:
      type_ = 'L';
      mask_ = !templ().empty() && upperAscii(templ()[0]) == 'Y' ? "Y" : "L";
      break;
    default:
      type_ = 'C';
      layOverText(value.asText());
      break;
  }
}

size_t FieldPicture::columns() const {
  return code_->scroll > 0 ? std::min(code_->scroll, width()) : width();
}

void FieldPicture::layOverText(const std::string& text) {
  if (hasFunction('D')) {
    mask_ = dateMask(dateFormat());
  } else if (!templ().empty()) {
    mask_ = templ();
  } else {
    mask_.assign(text.size(), hasFunction('!') ? '!' : 'X');
  }
}

void FieldPicture::layOverNumber(const Value& value) {
  if (!templ().empty()) {
    mask_ = templ();
  } else {
    // The default number text's width and decimals: a digit position for each of
    // its characters but the point.
    mask_ = numberText(value);
    for (char& ch : mask_)
      if (ch != '.') ch = '9';
  }
  point_ = mask_.find('.');
  marks_ = (hasFunction('(') ? 1 : 0) + (hasFunction('C') || hasFunction('X') ? 3 : 0);
  mask_.append(marks_, ' ');
}

void FieldPicture::layOverDate() { mask_ = dateMask(dateFormat()); }

// "@E" shows dates with the day first, whatever the date format says.
std::string FieldPicture::dateFormat() const {
  const std::string& format = settings().dateFormat;
  if (!hasFunction('E')) return format;
  const bool century = format.find("yyyy") != npos || format.find("YYYY") != npos;
  return century ? "dd/mm/yyyy" : "dd/mm/yy";
}

bool FieldPicture::editable(size_t pos) const {
  if (pos >= mask_.size()) return false;
  const char m = mask_[pos];
  switch (type_) {
    case 'N':
      return pos < mask_.size() - marks_ && (m == '9' || m == '#' || m == '$' || m == '*');
    case 'D':
      return m == '9';
    case 'L':
      return m == 'L' || m == 'Y';
    default:
      return m != '\0' && std::string_view("9#ANXLY!").find(m) != npos;
  }
}

std::string FieldPicture::format(const Value& value, bool editing) const {
  switch (type_) {
    case 'N':
      return formatNumber(value, editing);
    case 'D':
      return dateText(value.asDate(), dateFormat());
    case 'L':
      if (mask_ == "Y") return value.asLogical() ? "Y" : "N";
      return value.asLogical() ? "T" : "F";
    default:
      return formatText(value.asText());
  }
}

std::string FieldPicture::formatText(const std::string& text) const {
  // Without "@R" each position shows the text's character at the same place, and the
  // template's other characters take the place of the text's; with "@R" they are
  // put in between and the text's characters fill the editable positions in turn.
  const bool between = hasFunction('R');
  std::string out = mask_;
  size_t next = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    if (!editable(i)) continue;
    const size_t from = between ? next++ : i;
    const char ch = from < text.size() ? text[from] : ' ';
    out[i] = hasFunction('!') || mask_[i] == '!' ? upperLetter(ch) : ch;
  }
  return out;
}

std::string FieldPicture::formatNumber(const Value& value, bool editing) const {
  // "@Z" and "@B" change only how the field shows while it is not edited: the
  // buffer being edited always holds the number's digits in place.
  if (!editing && hasFunction('Z') && value.asDouble() == 0) return std::string(width(), ' ');
  std::vector<size_t> integerSlots, fractionSlots;
  for (size_t i = 0; i < mask_.size(); ++i) {
    if (editable(i)) (point_ == npos || i < point_ ? integerSlots : fractionSlots).push_back(i);
  }
  std::string digits = rt::formatNumber(value, -1, static_cast<int>(fractionSlots.size()));
  digits.erase(0, digits.find_first_not_of(' '));
  if (digits.find('*') != npos) return std::string(width(), '*');
  const bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.erase(0, 1);
  const size_t point = digits.find('.');
  std::string integer = digits.substr(0, point);
  const std::string fraction = point == npos ? "" : digits.substr(point + 1);
  // A template without integer positions shows a number below 1 by its fraction.
  if (integer == "0" && integerSlots.size() < 1 + (negative ? 1 : 0)) integer.clear();
  if (integer.size() + (negative ? 1 : 0) > integerSlots.size()) return std::string(width(), '*');

  std::string out = blank();
  size_t slot = integerSlots.size();
  for (size_t i = integer.size(); i-- > 0;) out[integerSlots[--slot]] = integer[i];
  if (negative) out[integerSlots[--slot]] = '-';
  for (size_t i = 0; i < fractionSlots.size(); ++i)
    out[fractionSlots[i]] = i < fraction.size() ? fraction[i] : '0';
  // A thousands separator shows once a digit stands left of it.
  bool digitSeen = false;
  for (size_t i = 0; i < out.size() && i < point_; ++i) {
    if (isDigit(out[i])) digitSeen = true;
    if (mask_[i] == ',' && digitSeen) out[i] = hasFunction('E') ? '.' : ',';
  }
  if (editing) return out;
  markNumber(out, negative);
  if (hasFunction('B')) {
    const size_t first = out.find_first_not_of(' ');
    if (first != npos && first > 0) out = out.substr(first) + std::string(first, ' ');
  }
  return out;
}

// What a number shows only while it is not edited: the parentheses of "@(" in place
// of the minus sign, the leading blanks of "$" and "*" positions filled with that
// character, and the credit or debit mark of "@C" and "@X" (the debit mark stands
// for the minus sign).
void FieldPicture::markNumber(std::string& out, bool negative) const {
  const size_t body = mask_.size() - marks_;
  const bool parentheses = hasFunction('(');
  const size_t sign = negative ? out.find('-') : npos;
  if (sign != npos && (parentheses || hasFunction('X'))) out[sign] = parentheses ? '(' : ' ';
  const size_t lead = std::min(body, out.find_first_not_of(' '));
  // From the first "$" or "*" position on, every leading blank takes its character.
  char fill = 0;
  for (size_t i = 0; i < lead; ++i) {
    if (mask_[i] == '$' || mask_[i] == '*') fill = mask_[i];
    if (fill != 0) out[i] = fill;
  }
  size_t at = body;
  if (parentheses) out[at++] = negative ? ')' : ' ';
  if (at < mask_.size()) {
    const bool credit = hasFunction('C') && !negative && out.find_first_of("123456789") != npos;
    const bool debit = hasFunction('X') && negative;
    out.replace(at, 3, credit ? " CR" : debit ? " DB" : "   ");
  }
}

std::string FieldPicture::blank() const {
  std::string out = mask_;
  for (size_t i = 0; i < out.size(); ++i) {
    if (editable(i)) {
      out[i] = ' ';
    } else if (type_ == 'N' && i == point_) {
      out[i] = decimalChar();
    } else if (type_ == 'N' && mask_[i] == ',') {
      out[i] = ' ';
    }
  }
  return out;
}

char FieldPicture::accept(size_t pos, char typed) const {
  if (!editable(pos)) return 0;
  char ch = typed;
  bool accepted = false;
  switch (mask_[pos]) {
    case '9':
    case '$':
    case '*':
      accepted = isDigit(ch) || (type_ == 'N' && (ch == '-' || ch == '+'));
      break;
    case '#':
      accepted = isDigit(ch) || ch == ' ' || ch == '-' || ch == '+';
      break;
    case 'A':
      accepted = isLetter(ch);
      break;
    case 'N':
      accepted = isLetter(ch) || isDigit(ch);
      break;
    case 'X':
      accepted = true;
      break;
    case 'L':
      ch = upperAscii(ch);
      accepted = std::string_view("TFYN").find(ch) != npos;
      // A logical field shows T or F whichever letter said so.
      if (accepted && type_ == 'L') ch = ch == 'T' || ch == 'Y' ? 'T' : 'F';
      break;
    case 'Y':
      ch = upperAscii(ch);
      accepted = ch == 'Y' || ch == 'N';
      break;
    case '!':
      ch = upperLetter(ch);
      accepted = true;
      break;
    default:
      break;
  }
  if (!accepted) return 0;
  if (type_ == 'C' && hasFunction('A') && !isLetter(ch)) return 0;
  if (type_ == 'C' && hasFunction('!')) ch = upperLetter(ch);
  return ch;
}

Value FieldPicture::parse(std::string_view buffer, const Value& original) const {
  switch (type_) {
    case 'N':
      return parseNumber(buffer);
    case 'D': {
      if (buffer.find_first_of("0123456789") == npos) return Value::date(0);
      return Value::date(parseDateText(buffer, dateFormat(), settings().epoch));
    }
    case 'L':
      return Value::logical(!buffer.empty() && std::string_view("TtYy").find(buffer[0]) != npos);
    default:
      return parseText(buffer, original);
  }
}

Value FieldPicture::parseText(std::string_view buffer, const Value& original) const {
  std::string text;
  size_t covered = buffer.size();  // characters of the original that the buffer stands for
  if (hasFunction('R')) {
    covered = 0;
    for (size_t i = 0; i < buffer.size(); ++i) {
      if (!editable(i)) continue;
      text += buffer[i];
      ++covered;
    }
  } else {
    text = buffer;
  }
  // A template shorter than the text edits its beginning; the rest stays.
  const std::string& before = original.asText();
  if (before.size() > covered) text += before.substr(covered);
  return Value::text(std::move(text));
}

// A number is read as the field shows it, from the left: leading blanks, a sign, the
// digits up to the first blank, so that digits with blanks between them are never
// joined into one number (" 5      12" reads as 5). Decimal positions count in their
// places, a blank one as 0, unless the integer digits stopped at a blank.
Value FieldPicture::parseNumber(std::string_view buffer) const {
  enum class Stage { Lead, Digits, Stopped } stage = Stage::Lead;
  bool negative = false;
  bool fractionSlots = false;
  std::string integer, fraction;
  for (size_t i = 0; i < buffer.size() && i < mask_.size(); ++i) {
    if (!editable(i)) continue;
    const char ch = buffer[i];
    if (point_ != npos && i > point_) {
      fractionSlots = true;
      fraction += isDigit(ch) && stage != Stage::Stopped ? ch : '0';
    } else if (isDigit(ch)) {
      if (stage == Stage::Lead) stage = Stage::Digits;
      if (stage == Stage::Digits) integer += ch;
    } else if (stage == Stage::Digits) {
      stage = Stage::Stopped;
    } else if (stage == Stage::Lead && ch == '-') {
      negative = true;
    }
  }
  std::string text = negative ? "-" : "";
  text += integer.empty() ? "0" : integer;
  if (fractionSlots) text += "." + fraction;
  return leadingNumber(text);
}

bool FieldPicture::badDate(std::string_view buffer) const {
  return type_ == 'D' && buffer.find_first_of("0123456789") != npos &&
         parse(buffer, Value()).asDate() == 0;
}

}  // namespace rt
