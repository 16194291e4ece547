// An entry field whose picture carries many function letters, shown and edited
// through the headless driver, against the same field with a picture of one
// function letter. Both are measured side by side in one run: the ratio tells how
// much the picture's length costs beyond the field's width (1 when it costs
// nothing).
//
//   terminal_long_picture_bench [letters] [width] [rounds]   (default 100000 100000 3)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/headless/headless_driver.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/field_editor.h"
#include "runtime/terminal/screen.h"

namespace {

using Clock = std::chrono::steady_clock;

// Console key code of End.
constexpr int kEnd = 6;

// One form of one text field: shown, then edited with a letter, End and a letter,
// which fills the last position and so ends the form. Returns the seconds it took and checks the
// value written back.
double editOnce(const std::string& picture, size_t width, bool& ok) {
  auto values = std::make_shared<rt::ArrayData>();
  values->push_back(rt::Value::text(std::string(width, 'a')));
  const auto start = Clock::now();
  rt::setCursorPos(5, 10);
  std::vector<rt::EntryField> fields;
  fields.emplace_back(values, 0, "frm_", picture);
  fields.back().display();
  rt::headless::feedKeys({'x', kEnd, 'y'});
  rt::editFields(fields);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const std::string& value = (*values)[0].asText();
  ok = ok && value.size() == width && value.front() == 'x' && value.back() == 'y';
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t letters = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  const size_t width = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100000;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;

  rt::headless::registerDriver();
  rt::headless::Session session(25, 80);

  // "@" and the letters, then a blank: no template, so the field is the value's
  // width. "Z" changes nothing in a text field, so both fields edit alike.
  const std::string longPicture = "@" + std::string(letters, 'Z') + " ";
  const std::string shortPicture = "@Z ";
  bool ok = true;
  double longSeconds = 0, shortSeconds = 0;
  for (int i = 0; i < rounds; ++i) {
    shortSeconds += editOnce(shortPicture, width, ok);
    longSeconds += editOnce(longPicture, width, ok);
  }
  if (!ok) {
    std::fprintf(stderr, "a field did not write back what was typed\n");
    return 1;
  }
  std::printf("function letters %zu, field width %zu, rounds %d\n", letters, width, rounds);
  std::printf("one letter:   %.4f s per form\n", shortSeconds / rounds);
  std::printf("many letters: %.4f s per form\n", longSeconds / rounds);
  std::printf("ratio many / one: %.2f\n", longSeconds / shortSeconds);
  return 0;
}
