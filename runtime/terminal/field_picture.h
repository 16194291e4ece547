// The picture of an entry field: its functions ("@!", "@A", "@K", "@R", "@Z", "@B",
// "@C", "@X", "@(", "@D", "@E", "@S<n>") and its template, laid over the value's type. It turns a
// value into the text that the field shows and edits (its buffer), tells which buffer positions
// take typed characters and which characters they take, and reads an edited buffer back into a
// value. Types: "C" text, "N" number, "D" date, "L" logical; any other value is edited as an empty
// text.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/core/value.h"

namespace rt {

class FieldPicture {
 public:
  // A picture text taken apart once: which function letters it has, the columns of
  // "@S<n>" and its template. A field keeps it for as long as it lives, so that
  // showing and editing never read the picture text again.
  struct Code {
    std::array<bool, 256> functions{};  // by upper-case letter
    size_t scroll = 0;                  // "@S<n>": the columns shown; 0 shows all
    std::string templ;                  // the template as given (may be empty)
  };
  static std::shared_ptr<const Code> decode(std::string_view picture);
  // How many picture texts were taken apart so far.
  static size_t decodeCount();

  // The picture text as the field was given it, laid over the value it starts from:
  // a number without a template takes the width and decimals of its default number
  // text, a text without a template its own length.
  FieldPicture(std::string_view picture, const Value& value);
  FieldPicture(std::shared_ptr<const Code> code, const Value& value);

  char type() const { return type_; }
  bool hasFunction(char function) const {
    return code_->functions[static_cast<unsigned char>(function)];
  }
  // The columns the field takes on the screen: "@S<n>" columns, else its width.
  size_t columns() const;
  const std::shared_ptr<const Code>& code() const { return code_; }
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
  void markNumber(std::string& out, bool negative) const;
  Value parseText(std::string_view buffer, const Value& original) const;
  Value parseNumber(std::string_view buffer) const;
  char decimalChar() const { return hasFunction('E') ? ',' : '.'; }

  const std::string& templ() const { return code_->templ; }

  std::shared_ptr<const Code> code_;
  char type_ = 'C';
  std::string mask_;
  size_t point_ = std::string::npos;
  // A number's cells after its template: ")" of "@(", then " CR" or " DB" of "@C"
  // and "@X"; they hold the marks only while the field is not edited.
  size_t marks_ = 0;
};

}  // namespace rt
