// Entry fields and the modal edit loop.
#include "runtime/terminal/field_editor.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "runtime/core/settings.h"
#include "runtime/terminal/colour.h"
#include "runtime/terminal/keys.h"
#include "runtime/terminal/screen.h"
#include "runtime/terminal/terminal.h"
#include "runtime/terminal/terminal_internal.h"

namespace rt {
namespace {

constexpr size_t npos = std::string::npos;

// Key codes of the console that the loop acts on.
constexpr int kKeyHome = 1;
constexpr int kKeyCtrlRight = 2;
constexpr int kKeyPgDn = 3;
constexpr int kKeyRight = 4;
constexpr int kKeyUp = 5;
constexpr int kKeyEnd = 6;
constexpr int kKeyDel = 7;
constexpr int kKeyBackspace = 8;
constexpr int kKeyTab = 9;
constexpr int kKeyEnter = 13;
constexpr int kKeyPgUp = 18;
constexpr int kKeyLeft = 19;
constexpr int kKeyCtrlT = 20;
constexpr int kKeyCtrlU = 21;
constexpr int kKeyIns = 22;
constexpr int kKeyCtrlW = 23;  // the console reports Ctrl+End with this code as well
constexpr int kKeyDown = 24;
constexpr int kKeyCtrlY = 25;
constexpr int kKeyCtrlLeft = 26;
constexpr int kKeyEsc = 27;
constexpr int kKeyCtrlHome = 29;
constexpr int kKeyCtrlBackspace = 127;
constexpr int kKeyShiftTab = 271;

// Cursor shapes while a field is edited: an underline, a lower half block in insert
// mode.
constexpr int kOverwriteCursor = 1;
constexpr int kInsertCursor = 2;

int colourOrStandard(std::string_view pair) {
  const int attribute = colourPairToAttribute(pair);
  return attribute >= 0 ? attribute : standardColour();
}

int clampToInt(int64_t n) {
  return static_cast<int>(
      std::clamp<int64_t>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// How the user left a field.
enum class Exit { None, Up, Down, Top, Enter, Write, Escape };

void showInsertMode() { setCursorShape(settings().insert ? kInsertCursor : kOverwriteCursor); }

Exit applyKey(EntryField& field, int key) {
  switch (key) {
    case kKeyUp:
    case kKeyShiftTab:
      return Exit::Up;
    case kKeyDown:
    case kKeyTab:
      return Exit::Down;
    case kKeyEnter:
      return Exit::Enter;
    case kKeyCtrlHome:
      return Exit::Top;
    case kKeyPgUp:
    case kKeyPgDn:
    case kKeyCtrlW:
      return Exit::Write;
    case kKeyEsc:
      if (!settings().escape) return Exit::None;
      field.undo();
      return Exit::Escape;
    case kKeyIns:
      settings().insert = !settings().insert;
      showInsertMode();
      return Exit::None;
    case kKeyHome:
      field.home();
      return Exit::None;
    case kKeyEnd:
      field.end();
      return Exit::None;
    case kKeyLeft:
      field.left();
      return Exit::None;
    case kKeyRight:
      field.right();
      return Exit::None;
    case kKeyBackspace:
      field.backspace();
      return Exit::None;
    case kKeyDel:
      field.deleteChar();
      return Exit::None;
    case kKeyCtrlY:
      field.deleteToEnd();
      return Exit::None;
    case kKeyCtrlLeft:
      field.wordLeft();
      return Exit::None;
    case kKeyCtrlRight:
      field.wordRight();
      return Exit::None;
    case kKeyCtrlT:
      field.deleteWordRight();
      return Exit::None;
    case kKeyCtrlBackspace:
      field.deleteWordLeft();
      return Exit::None;
    case kKeyCtrlU:
      field.undo();
      return Exit::None;
    default:
      break;
  }
  if (key < ' ' || key > 255) return Exit::None;
  const char ch = static_cast<char>(key);
  if (field.picture().type() == 'N' && (ch == '.' || ch == ',')) {
    field.toDecimalPoint();
    return Exit::None;
  }
  field.type(ch, settings().insert);
  return field.typedOut() && !settings().confirm ? Exit::Enter : Exit::None;
}

// Edits one field until the user leaves it; writes its value unless left with Esc.
Exit editField(EntryField& field) {
  field.setFocus();
  showInsertMode();
  Exit exit = Exit::None;
  for (;;) {
    while (exit == Exit::None) exit = applyKey(field, inkey(0));
    if (exit == Exit::Escape || field.assign()) break;
    // A date that is not one keeps the user in the field, at its start.
    errorTone();
    field.home();
    exit = Exit::None;
  }
  field.killFocus();
  return exit;
}

}  // namespace

EntryField::EntryField(ArrayRef array, size_t index, std::string name, std::string picture)
    : array_(std::move(array)),
      index_(index),
      name_(std::move(name)),
      picture_(picture, value()),
      row_(cursorRow()),
      col_(cursorCol()) {
  // The terminal's unselected and enhanced colours until the owner sets its own.
  detail::TerminalLock lock(currentTerminal());
  const std::vector<uint8_t> colours =
      lock ? lock.terminal()->colours : std::vector<uint8_t>{0x07, 0x70, 0, 0, 0x07};
  unselected_ = colours.size() > 4 ? colours[4] : 0x07;
  selected_ = colours.size() > 1 ? colours[1] : 0x70;
  buffer_ = picture_.format(value(), false);
}

Value EntryField::value() const {
  if (!array_ || index_ >= array_->size()) return Value();
  return (*array_)[index_];
}

// Out of line: inlined into a caller that passes a literal, GCC 12 misreads the
// string assignment as an overlapping copy of unbounded size (-Wrestrict).
void EntryField::refuse(std::string_view characters) { refused_ = characters; }

void EntryField::setColours(std::string_view colours) {
  const size_t comma = colours.find(',');
  unselected_ = colourOrStandard(colours.substr(0, comma));
  std::string_view second = comma == npos ? std::string_view() : colours.substr(comma + 1);
  second = second.substr(0, second.find(','));
  const bool given = second.find_first_not_of(" \t") != npos;
  selected_ = given ? colourOrStandard(second) : unselected_;
}

void EntryField::display() {
  const int attribute = hasFocus_ ? selected_ : unselected_;
  // "@S<n>" shows n columns of the buffer: from its start while the field is not
  // edited, and so that the cursor is among them while it is.
  const size_t columns = std::min(picture_.columns(), buffer_.size());
  if (!hasFocus_ || columns == 0) {
    scroll_ = 0;
  } else if (pos_ < scroll_) {
    scroll_ = pos_;
  } else if (pos_ >= scroll_ + columns) {
    scroll_ = pos_ - columns + 1;
  }
  scroll_ = std::min(scroll_, buffer_.size() - columns);
  const std::string_view view = std::string_view(buffer_).substr(scroll_, columns);
  // Only the part that can be on the screen is written: the field may be far wider
  // than the screen, or start left of it.
  const int64_t size = static_cast<int64_t>(view.size());
  const int64_t skip = std::clamp<int64_t>(-int64_t{col_}, 0, size);
  const int64_t room = std::clamp<int64_t>(int64_t{maxCol()} + 1 - (col_ + skip), 0, size - skip);
  dispBegin();
  writeAt(row_, static_cast<int>(col_ + skip),
          view.substr(static_cast<size_t>(skip), static_cast<size_t>(room)), attribute);
  if (hasFocus_) {
    setCursorPos(row_, clampToInt(int64_t{col_} + static_cast<int64_t>(pos_ - scroll_)));
  }
  dispEnd();
}

void EntryField::rebuild(bool editing) {
  const Value current = value();
  picture_ = FieldPicture(picture_.code(), current);
  buffer_ = picture_.format(current, editing);
}

void EntryField::setFocus() {
  hasFocus_ = true;
  undo();
}

void EntryField::killFocus() {
  hasFocus_ = false;
  clear_ = false;
  typedOut_ = false;
  rebuild(false);
  display();
}

void EntryField::undo() {
  rebuild(true);
  pos_ = firstEditable() == npos ? 0 : firstEditable();
  changed_ = false;
  typedOut_ = false;
  // The first typed character replaces the whole value with "@K", and always in a
  // number.
  clear_ = picture_.hasFunction('K') || picture_.type() == 'N';
  display();
}

bool EntryField::assign() {
  if (!changed_) return true;
  if (picture_.badDate(buffer_)) return false;
  const Value edited = picture_.parse(buffer_, value());
  if (array_ && index_ < array_->size()) (*array_)[index_] = edited;
  changed_ = false;
  return true;
}

size_t EntryField::firstEditable() const { return nextEditable(npos); }

size_t EntryField::lastEditable() const {
  for (size_t i = buffer_.size(); i-- > 0;)
    if (picture_.editable(i)) return i;
  return npos;
}

// nextEditable(npos) is the first editable position (npos + 1 wraps to 0).
size_t EntryField::nextEditable(size_t pos) const {
  for (size_t i = pos + 1; i < buffer_.size(); ++i)
    if (picture_.editable(i)) return i;
  return npos;
}

size_t EntryField::previousEditable(size_t pos) const {
  for (size_t i = std::min(pos, buffer_.size()); i-- > 0;)
    if (picture_.editable(i)) return i;
  return npos;
}

size_t EntryField::runStart(size_t pos) const {
  size_t start = pos;
  while (start > 0 && picture_.editable(start - 1)) --start;
  return start;
}

size_t EntryField::runEnd(size_t pos) const {
  size_t end = pos;
  while (end < buffer_.size() && picture_.editable(end)) ++end;
  return end;
}

// A position outside every word: a blank, or a character of the template.
bool EntryField::wordGap(size_t pos) const {
  return !picture_.editable(pos) || buffer_[pos] == ' ';
}

size_t EntryField::previousWord(size_t pos) const {
  size_t at = std::min(pos, buffer_.size());
  while (at > 0 && wordGap(at - 1)) --at;
  while (at > 0 && !wordGap(at - 1)) --at;
  return at;
}

size_t EntryField::nextWord(size_t pos) const {
  size_t at = pos;
  while (at < buffer_.size() && !wordGap(at)) ++at;
  while (at < buffer_.size() && wordGap(at)) ++at;
  return at < buffer_.size() ? at : npos;
}

// Removes the characters from `from` up to `to` of one editable stretch: the rest of
// the stretch moves left and blanks fill its end.
void EntryField::deleteSpan(size_t from, size_t to) {
  const size_t end = runEnd(from);
  to = std::min(to, end);
  if (from >= to) return;
  const auto at = [this](size_t i) { return buffer_.begin() + static_cast<std::ptrdiff_t>(i); };
  std::copy(at(to), at(end), at(from));
  std::fill(at(end - (to - from)), at(end), ' ');
  edited();
}

void EntryField::moved(size_t pos) {
  if (pos != npos) pos_ = pos;
  clear_ = false;
  typedOut_ = false;
  display();
}

void EntryField::edited() {
  changed_ = true;
  clear_ = false;
  typedOut_ = false;
  display();
}

void EntryField::home() { moved(firstEditable()); }

// End goes just past the last character that is not blank; pressed there, to the
// last position.
void EntryField::end() {
  size_t lastCharacter = npos;
  for (size_t i = 0; i < buffer_.size(); ++i)
    if (picture_.editable(i) && buffer_[i] != ' ') lastCharacter = i;
  size_t target = lastCharacter == npos ? firstEditable() : nextEditable(lastCharacter);
  if (target == npos || target == pos_) target = lastEditable();
  moved(target);
}

void EntryField::left() { moved(previousEditable(pos_)); }

void EntryField::right() { moved(nextEditable(pos_)); }

void EntryField::backspace() {
  const size_t previous = previousEditable(pos_);
  if (previous == npos) {
    moved(npos);
    return;
  }
  pos_ = previous;
  deleteChar();
}

// Deletes the character at the cursor: the rest of its editable stretch moves left.
void EntryField::deleteChar() {
  if (picture_.editable(pos_)) deleteSpan(pos_, pos_ + 1);
}

void EntryField::deleteToEnd() {
  for (size_t i = pos_; i < buffer_.size(); ++i)
    if (picture_.editable(i)) buffer_[i] = ' ';
  edited();
}

void EntryField::wordLeft() {
  const size_t target = previousWord(pos_);
  moved(picture_.editable(target) ? target : firstEditable());
}

void EntryField::wordRight() { moved(nextWord(pos_)); }

void EntryField::deleteWordRight() {
  if (!picture_.editable(pos_)) return;
  const size_t next = nextWord(pos_);
  deleteSpan(pos_, next == npos ? buffer_.size() : next);
}

void EntryField::deleteWordLeft() {
  const size_t start = std::max(previousWord(pos_), runStart(pos_));
  if (start >= pos_ || !picture_.editable(start)) return;
  const size_t to = pos_;
  pos_ = start;
  deleteSpan(start, to);
}

void EntryField::type(char ch, bool insert) {
  if (firstEditable() == npos) {
    typedOut_ = true;
    return;
  }
  const char accepted = refused_.find(ch) == npos ? picture_.accept(pos_, ch) : '\0';
  if (accepted == 0) return;
  if (clear_) {
    buffer_ = picture_.blank();
    pos_ = firstEditable();
    clear_ = false;
  }
  if (insert) {
    // The rest of the editable stretch moves right; its last character drops off.
    const size_t end = runEnd(pos_);
    std::copy_backward(buffer_.begin() + static_cast<std::ptrdiff_t>(pos_),
                       buffer_.begin() + static_cast<std::ptrdiff_t>(end) - 1,
                       buffer_.begin() + static_cast<std::ptrdiff_t>(end));
  }
  buffer_[pos_] = accepted;
  changed_ = true;
  const size_t next = nextEditable(pos_);
  typedOut_ = next == npos;
  if (next != npos) pos_ = next;
  display();
}

void EntryField::toDecimalPoint() {
  const size_t point = picture_.decimalPoint();
  if (picture_.type() != 'N' || point == npos) return;
  if (clear_) buffer_ = picture_.blank();
  clear_ = false;
  buffer_ = picture_.format(picture_.parse(buffer_, value()), true);
  const size_t after = nextEditable(point);
  if (after != npos) pos_ = after;
  changed_ = true;
  typedOut_ = false;
  display();
}

void editFields(std::vector<EntryField>& fields) {
  if (fields.empty()) return;
  const int shape = cursorShape();
  size_t current = 0;
  for (bool done = false; !done;) {
    const Exit exit = editField(fields[current]);
    const bool first = current == 0;
    const bool last = current + 1 == fields.size();
    switch (exit) {
      case Exit::Up:
        if (!first) --current;
        done = first && settings().exitKeys;
        break;
      case Exit::Down:
        if (!last) ++current;
        done = last && settings().exitKeys;
        break;
      case Exit::Enter:
        if (!last) ++current;
        done = last;
        break;
      case Exit::Top:
        current = 0;
        break;
      default:  // Write, Escape
        done = true;
        break;
    }
  }
  setCursorShape(shape);
}

}  // namespace rt
