// Entry fields on the headless terminal: fields on the elements of one array, keys
// fed to the edit loop, and the values and the screen read back.
#pragma once

#include <string>
#include <vector>

#include "runtime/library/dates.h"
#include "runtime/library/format.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/field_editor.h"
#include "runtime/terminal/screen.h"
#include "tests/terminal/terminal_fixture.h"

namespace field_test {

// Console key codes the tests press.
constexpr int kHome = 1, kCtrlRight = 2, kPgDn = 3, kRight = 4, kUp = 5, kEnd = 6, kDel = 7,
              kBackspace = 8, kTab = 9, kEnter = 13, kPgUp = 18, kLeft = 19, kCtrlT = 20,
              kCtrlU = 21, kIns = 22, kCtrlW = 23, kDown = 24, kCtrlY = 25, kCtrlLeft = 26,
              kEsc = 27, kCtrlHome = 29, kCtrlBackspace = 127, kShiftTab = 271;

// Thrown by the key source when a test's keys are used up: the loop waits for keys
// without limit, so a form that does not end must fail the test, not hang it.
struct KeysRanOut {};

// A value as a short text that tells its type: "C:abc", "N:12", "N:2.25", "D:20240315",
// "L:T", "U".
inline std::string describe(const rt::Value& v) {
  switch (v.type()) {
    case rt::Type::Text:
      return "C:" + v.asText();
    case rt::Type::Number:
      return "N:" + (v.isInteger() ? std::to_string(v.asInteger())
                                   : rt::decimalText(v.asDouble(), v.decimals()));
    case rt::Type::Date:
      return "D:" + rt::dateKey(v.asDate());
    case rt::Type::Logical:
      return v.asLogical() ? "L:T" : "L:F";
    default:
      return "U";
  }
}

inline rt::Value date(int year, int month, int day) {
  return rt::Value::date(rt::dayNumber(year, month, day));
}

class FieldTest : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    rt::headless::setKeySource([]() -> int { throw KeysRanOut{}; });
  }

  // A field at (row, col) on a new element that holds `value`; returns its index.
  size_t addField(int row, int col, rt::Value value, const std::string& picture = "",
                  const std::string& colours = "W+/BG,W+/B") {
    values_->push_back(std::move(value));
    rt::setCursorPos(row, col);
    fields_.emplace_back(values_, values_->size() - 1, "frm_", picture);
    fields_.back().setColours(colours);
    fields_.back().display();
    return fields_.size() - 1;
  }

  // Runs the edit loop over the fields with these keys; the loop must end with the
  // last of them.
  void edit(const std::vector<int>& keys) {
    for (int key : keys) rt::headless::feedKey(key);
    try {
      rt::editFields(fields_);
    } catch (const KeysRanOut&) {
      ADD_FAILURE() << "the form did not end with its keys";
    }
    EXPECT_EQ(rt::headless::keysLeft(), 0u) << "the form ended before its last key";
  }

  std::string valueOf(size_t field) const { return describe((*values_)[field]); }

  // What the screen shows where the field is, in the columns the field takes.
  std::string shown(size_t field) const {
    const rt::EntryField& f = fields_[field];
    return rt::headless::rowText(f.row()).substr(static_cast<size_t>(f.col()),
                                                 f.picture().columns());
  }

  uint8_t colourAt(int row, int col) const {
    rt::ScreenCell cell;
    terminal()->ops.GetScreenCell(terminal(), row, col, &cell);
    return cell.colour;
  }

  rt::ArrayRef values_ = std::make_shared<rt::ArrayData>();
  std::vector<rt::EntryField> fields_;
};

}  // namespace field_test
