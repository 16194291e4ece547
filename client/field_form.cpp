// GETFORM: the field-spec text, its field records, the form on the screen and the
// result text.
#include "client/field_form.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/client_module.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/errors.h"
#include "runtime/core/limits.h"
#include "runtime/library/dates.h"
#include "runtime/library/text_tools.h"
#include "runtime/terminal/colour.h"
#include "runtime/terminal/field_editor.h"
#include "runtime/terminal/keys.h"
#include "runtime/terminal/screen.h"

namespace client {
namespace {

constexpr const char* kDefaultPicture = "@ ";
constexpr const char* kDefaultColours = "W+/BG,W+/B";
constexpr const char* kLabelColour = "W+/B";
constexpr const char* kFieldName = "frm_";
constexpr int64_t kLabelOffset = 10;  // the label starts this many columns left of its field

// The nine positions of a field, counted from 1 as in the field-spec text.
enum Position : int {
  kLabel = 1,
  kType,
  kWidth,
  kDecimals,
  kPicture,
  kRow,
  kColumn,
  kColour,
  kValue,
  kPositions = kValue
};

rt::Value& at(rt::ArrayData& record, Position p) { return record[p - 1]; }

// The value's text in the form's result.
std::string resultText(const rt::Value& value) {
  return rt::callByName("TRMXTOS", {value}).asText();
}

// The form's result must be a text the runtime can hold, so each field's value takes
// its text's length from the room that the result still has (its "^" was taken for
// it beforehand). The server sets a text field's width, so a width beyond what is
// left raises the padding's "String overflow" through the error handler before any
// text is made; any other value beyond it raises the form's own.
rt::Value paddedText(const std::string& text, const rt::Value& width, size_t& room) {
  const int64_t count = width.asInteger();  // cut toward zero, 64 bits
  if (count <= 0) return rt::Value::text("");
  if (static_cast<uint64_t>(count) > room) {
    return rt::substituteError(rt::kGenStringOverflow, 1234, "PADR",
                               {rt::Value::text(text), width});
  }
  room -= static_cast<size_t>(count);
  return rt::Value::text(rt::padText(text, static_cast<size_t>(count), rt::PadSide::Right));
}

rt::Value fitted(rt::Value value, size_t& room) {
  const size_t length = resultText(value).size();
  if (length > room) {
    return rt::substituteError(rt::kGenStringOverflow, 1234, "GETFORM", {std::move(value)});
  }
  room -= length;
  return value;
}

rt::Value initialValue(const std::string& type, const std::string& text, const rt::Value& width,
                       size_t& room) {
  if (type == "C") return paddedText(text, width, room);
  if (type == "N") return fitted(rt::leadingNumber(text), room);
  if (type == "D") return fitted(rt::Value::date(rt::parseDateText(text)), room);
  if (type == "L") return fitted(rt::Value::logical(text == "T"), room);
  return fitted(rt::Value::text(text), room);
}

std::string orDefault(const std::string& text, const char* fallback) {
  return isBlankText(text) ? fallback : text;
}

// One field record from its piece of the field-spec text. A missing position raises the array
// bound error (and takes the handler's substitute); positions after the ninth are
// ignored.
rt::ArrayRef fieldRecord(const std::string& piece, size_t& room) {
  const std::vector<std::string> positions = rt::splitText(piece, ",", kPositions);
  auto record = std::make_shared<rt::ArrayData>(kPositions);
  rt::ArrayData& r = *record;
  for (Position p : {kWidth, kDecimals, kRow, kColumn})
    at(r, p) = rt::leadingNumber(fieldAt(positions, p));
  at(r, kColour) = rt::Value::text(orDefault(fieldAt(positions, kColour), kDefaultColours));
  at(r, kPicture) = rt::Value::text(orDefault(fieldAt(positions, kPicture), kDefaultPicture));
  at(r, kType) = rt::Value::text(fieldAt(positions, kType));
  at(r, kValue) =
      initialValue(at(r, kType).asText(), fieldAt(positions, kValue), at(r, kWidth), room);
  at(r, kLabel) = rt::Value::text(fieldAt(positions, kLabel));
  return record;
}

// Draws a record's label and creates its entry field at the cursor.
void showField(const rt::ArrayRef& record, std::vector<rt::EntryField>& fields) {
  rt::ArrayData& r = *record;
  const int64_t row = at(r, kRow).asInteger();
  const int64_t column = at(r, kColumn).asInteger();
  // A label that would start left of column 0 is not shown at all; the screen's
  // output would show the part of it that lies on the screen.
  if (column >= kLabelOffset) {
    rt::writeAt(clampToInt(static_cast<double>(row)),
                clampToInt(static_cast<double>(column - kLabelOffset)), at(r, kLabel).asText(),
                rt::colourPairToAttribute(kLabelColour));
  }
  rt::setCursorPos(clampToInt(static_cast<double>(row)), clampToInt(static_cast<double>(column)));
  fields.emplace_back(record, kValue - 1, kFieldName, at(r, kPicture).asText());
  // A "^" typed into a value would split the result into one field too many.
  fields.back().refuse("^");
  fields.back().setColours(at(r, kColour).asText());
  fields.back().display();
}

}  // namespace

namespace script {

rt::Value GETFORM(rt::Args& args) {
  // Counted before anything is split or made, so that field-spec text of a million fields
  // costs no more than its count.
  if (args[1].isText() && rt::countPieces(args[1].asText(), "^") > kMaxFormFields) {
    return rt::arrayTooLarge("GETFORM", args);
  }
  // The runtime's splitter raises its own argument error for a spec that is no text.
  const rt::Value pieces = rt::callByName("BS_ATOKENS", {args[1], rt::Value::text("^")});
  std::vector<rt::ArrayRef> records;
  const size_t limit = rt::limits().maxTextLength;
  if (const rt::ArrayRef& list = pieces.asArray()) {
    size_t room = limit - std::min(list->size(), limit);  // one "^" per field
    for (const rt::Value& piece : *list) records.push_back(fieldRecord(piece.asText(), room));
  }
  if (records.empty()) return rt::Value::text("");

  const std::string screen = rt::saveRect(0, 0, rt::maxRow(), rt::maxCol());
  {
    // From the moment the form shows until its edit loop ends, every key the user
    // types is for the form, also one typed while a field is being redrawn.
    const rt::KeyReadWaiting waiting;
    rt::clearScreen();
    std::vector<rt::EntryField> fields;
    fields.reserve(records.size());
    for (const rt::ArrayRef& record : records) showField(record, fields);
    rt::editFields(fields);
  }
  rt::restoreRect(0, 0, rt::maxRow(), rt::maxCol(), screen);

  // What the user typed can be longer than what the fields held (a number of more
  // digits), so the result is checked as it is built.
  std::string result;
  for (const rt::ArrayRef& record : records) {
    const std::string text = resultText(at(*record, kValue));
    if (text.size() >= limit - result.size()) {
      return rt::substituteError(rt::kGenStringOverflow, 1234, "GETFORM", {args[1]});
    }
    result += text;
    result += '^';
  }
  return rt::Value::text(std::move(result));
}

}  // namespace script
}  // namespace client
