// The field editor: entry fields bound to array elements, shown and edited in place
// on the screen, and the modal edit loop over a list of them.
//
//   rt::setCursorPos(5, 20);
//   std::vector<rt::EntryField> fields;
//   fields.emplace_back(record, 8, "frm_", "@!");  // element 9 of the array `record`
//   fields.back().setColours("W+/BG,W+/B");
//   fields.back().display();
//   rt::editFields(fields);  // returns when the user ends the form
//
// The loop reads its keys through the key buffer (INKEY(0)), so timers and call-outs
// keep running while it waits.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/terminal/field_picture.h"

namespace rt {

class EntryField {
 public:
  // A field at the cursor position on element `index` (counted from 0) of `array`,
  // shown with the picture (see FieldPicture). Its colours start as the terminal's
  // unselected and enhanced colours.
  EntryField(ArrayRef array, size_t index, std::string name, std::string picture);

  // Two colour pairs: the first while the field is not edited, the second while it
  // is; a single pair serves for both, and a pair that is not a colour gives the
  // standard colour.
  void setColours(std::string_view colours);
  // Characters that the field refuses whatever its picture takes (the form refuses
  // its own separator, so that no typed value can split its result).
  void refuse(std::string_view characters);
  // Draws the field: its value, or the buffer being edited with the cursor in it.
  // With "@S<n>" it takes n columns and shows the part of the buffer around the
  // cursor.
  void display();

  const std::string& name() const { return name_; }
  int row() const { return row_; }
  int col() const { return col_; }
  int unselectedColour() const { return unselected_; }
  int selectedColour() const { return selected_; }
  // The element's value (NIL once the element is gone).
  Value value() const;
  // What the field shows, and the cursor's offset in it while the field is edited.
  const std::string& buffer() const { return buffer_; }
  size_t position() const { return pos_; }
  bool hasFocus() const { return hasFocus_; }
  const FieldPicture& picture() const { return picture_; }

  // Editing, as the edit loop drives it. setFocus starts an edit from the element's
  // value; killFocus ends it and shows the element's value again.
  void setFocus();
  void killFocus();
  // Puts the buffer back to the element's value (nothing is written), the cursor at
  // the start: Esc and Ctrl+U.
  void undo();
  // Writes an edited value into the element; false (and nothing written) when the
  // buffer holds a date that is not one.
  bool assign();
  bool changed() const { return changed_; }
  // True once a typed character went into the last editable position, or found no
  // position at all.
  bool typedOut() const { return typedOut_; }

  void home();
  void end();
  void left();
  void right();
  void backspace();
  void deleteChar();
  void deleteToEnd();
  // Words are runs of characters that are not blank: Ctrl+Left goes to the start of
  // this word or the one before, Ctrl+Right to the start of the next; Ctrl+T deletes
  // from the cursor to the start of the next word, Ctrl+Backspace from the start of
  // the word before the cursor up to it.
  void wordLeft();
  void wordRight();
  void deleteWordRight();
  void deleteWordLeft();
  // A typed character, inserted or written over the one at the cursor.
  void type(char ch, bool insert);
  // A number's decimal key: the integer part goes right-aligned before the point and
  // the cursor after it.
  void toDecimalPoint();

 private:
  void rebuild(bool editing);
  size_t firstEditable() const;
  size_t lastEditable() const;
  size_t nextEditable(size_t pos) const;      // npos when none follows
  size_t previousEditable(size_t pos) const;  // npos when none precedes
  size_t runStart(size_t pos) const;          // start of the editable stretch at pos
  size_t runEnd(size_t pos) const;            // end of the editable stretch at pos
  bool wordGap(size_t pos) const;
  size_t previousWord(size_t pos) const;    // start of the word before pos
  size_t nextWord(size_t pos) const;        // start of the word after pos; npos when none
  void deleteSpan(size_t from, size_t to);  // within one editable stretch
  void edited();
  void moved(size_t pos);

  ArrayRef array_;
  size_t index_;
  std::string name_;
  FieldPicture picture_;  // decoded once; laid over the value again as it changes
  int row_;
  int col_;
  int unselected_;
  int selected_;
  std::string buffer_;
  size_t pos_ = 0;
  size_t scroll_ = 0;  // the first buffer position shown
  std::string refused_;
  bool hasFocus_ = false;
  bool changed_ = false;
  bool clear_ = false;
  bool typedOut_ = false;
};

// The modal edit loop over the fields, from the first: returns when the user ends
// the form. Up and Shift+Tab go to the previous field, Down, Tab and Enter to the
// next, Ctrl+Home to the first; Enter on the last field, PgUp, PgDn, Ctrl+W (also
// Ctrl+End) and Esc end the form. A field writes its value into its element when the
// user leaves it, except with Esc, which drops the edit of the field being edited.
// A field that holds no valid value (a date that is not one) cannot be left but with
// Esc: any other key that would leave it sounds the error tone and puts the cursor at
// its start.
// With SET CONFIRM off, typing past the end of a field acts as Enter; with SET EXIT
// on, Up on the first field and Down on the last end the form too.
void editFields(std::vector<EntryField>& fields);

}  // namespace rt
