// Pictures of entry fields: function letters, templates, and the buffers they give.
#include "runtime/terminal/field_picture.h"

#include <vector>

#include "runtime/dates.h"
#include "runtime/format.h"
#include "runtime/settings.h"
#include "runtime/terminal.h"
#include "runtime/text_tools.h"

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

}  // namespace

FieldPicture::FieldPicture(std::string_view picture, const Value& value) {
  if (!picture.empty() && picture[0] == '@') {
    // "@" and the function letters up to the first blank; the template follows it.
    const size_t blank = picture.find(' ');
    for (char ch : picture.substr(1, blank == npos ? npos : blank - 1))
      functions_ += upperAscii(ch);
    if (blank != npos) template_ = picture.substr(blank + 1);
  } else {
    template_ = picture;
  }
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
      mask_ = !template_.empty() && upperAscii(template_[0]) == 'Y' ? "Y" : "L";
      break;
    default:
      type_ = 'C';
      layOverText(value.asText());
      break;
  }
}

bool FieldPicture::hasFunction(char function) const { return functions_.find(function) != npos; }

void FieldPicture::layOverText(const std::string& text) {
  if (hasFunction('D')) {
    mask_ = dateMask(dateFormat());
  } else if (!template_.empty()) {
    mask_ = template_;
  } else {
    mask_.assign(text.size(), hasFunction('!') ? '!' : 'X');
  }
}

void FieldPicture::layOverNumber(const Value& value) {
  if (!template_.empty()) {
    mask_ = template_;
  } else {
    // The default number text's width and decimals: a digit position for each of
    // its characters but the point.
    mask_ = numberText(value);
    for (char& ch : mask_)
      if (ch != '.') ch = '9';
  }
  point_ = mask_.find('.');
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
      return m == '9' || m == '#';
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
  if (!editing && hasFunction('B')) {
    const size_t first = out.find_first_not_of(' ');
    if (first != npos && first > 0) out = out.substr(first) + std::string(first, ' ');
  }
  return out;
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

Value FieldPicture::parseNumber(std::string_view buffer) const {
  bool negative = false;
  bool fractionSlots = false;
  std::string integer, fraction;
  for (size_t i = 0; i < buffer.size() && i < mask_.size(); ++i) {
    if (!editable(i)) continue;
    const char ch = buffer[i];
    if (ch == '-') negative = true;
    if (point_ != npos && i > point_) {
      // A blank decimal counts as 0 in its place.
      fraction += isDigit(ch) ? ch : '0';
      fractionSlots = true;
    } else if (isDigit(ch)) {
      integer += ch;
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
