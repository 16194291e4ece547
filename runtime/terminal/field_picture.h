// The picture of an entry field: its functions ("@!", "@K", "@R", "@Z", "@B", "@D",
// "@E") and its template, laid over the value's type. It turns a value into the text
// that the field shows and edits (its buffer), tells which buffer positions take
// typed characters and which characters they take, and reads an edited buffer back
// into a value. Types: "C" text, "N" number, "D" date, "L" logical; any other value
// is edited as an empty text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/value.h"

namespace rt {

class FieldPicture {
 public:
  // The picture text as the field was given it, laid over the value it starts from:
  // a number without a template takes the width and decimals of its default number
  // text, a text without a template its own length.
  FieldPicture(std::string_view picture, const Value& value);

  char type() const { return type_; }
  bool hasFunction(char function) const;
  // One template character per buffer position.
  const std::string& mask() const { return mask_; }
  size_t width() const { return mask_.size(); }
  bool editable(size_t pos) const;

  // The buffer of a value: while the field is edited (`editing`), and as the field
  // shows it otherwise, where "@Z" and "@B" apply as well.
  std::string format(const Value& value, bool editing) const;
  // The buffer with every editable position blank (what "@K" and a number's first
  // typed key start from).
  std::string blank() const;
  // The character that a typed key puts at an editable position, after the
  // template's and the functions' conversions; 0 when the position refuses it.
  char accept(size_t pos, char typed) const;
  // The value of an edited buffer. `original` is the value before the edit: a text
  // keeps the part of it that lies beyond the template.
  Value parse(std::string_view buffer, const Value& original) const;
  // A date buffer with digits that do not make a valid date.
  bool badDate(std::string_view buffer) const;
  // The position of a number's decimal point; npos when the template has none.
  size_t decimalPoint() const { return point_; }

 private:
  void layOverText(const std::string& text);
  void layOverNumber(const Value& value);
  void layOverDate();
  std::string dateFormat() const;
  std::string formatText(const std::string& text) const;
  std::string formatNumber(const Value& value, bool editing) const;
  Value parseText(std::string_view buffer, const Value& original) const;
  Value parseNumber(std::string_view buffer) const;
  char decimalChar() const { return hasFunction('E') ? ',' : '.'; }

  char type_ = 'C';
  std::string functions_;  // the function letters, upper case
  std::string template_;   // the template as given (may be empty)
  std::string mask_;
  size_t point_ = std::string::npos;
};

}  // namespace rt
