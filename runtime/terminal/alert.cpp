// The alert box: message lines and choices in a box on the console when the driver
// positions on the screen (Info 13), plain lines otherwise; it waits for a key when
// the driver has key input (Info 14), else it takes the first choice at once.
#include "runtime/terminal/alert.h"

#include <algorithm>

#include "runtime/core/settings.h"
#include "runtime/terminal/colour.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/keys.h"
#include "runtime/terminal/screen.h"
#include "runtime/terminal/terminal.h"
#include "runtime/terminal/terminal_internal.h"
#include "runtime/terminal/terminal_state.h"

namespace rt {
namespace {

// Key codes that applyKey acts on. Any other code from 1 to 255 is tried as a choice's first
// letter instead.
constexpr int kKeyEnter = 13;
constexpr int kKeyEsc = 27;
constexpr int kKeyLeft = 19;
constexpr int kKeyRight = 4;

// Colour pairs for colourPairToAttribute. alert falls back to each default on its own when the
// pair given for it does not parse.
constexpr const char* kBoxColour = "W+/R";
constexpr const char* kChoiceColour = "W+/B";
// Single-line frame of the OEM code page, with a blank fill.
constexpr const char* kBoxFrame = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3 ";

// Splits the message at each ';' and cuts every piece into slices of at most width characters. For
// example, width 4 and "abcdefghij" give "abcd", "efgh" and "ij". An empty piece still yields one
// empty line, because the do-while stores before it tests, so "a;;b" gives three lines. width must
// be at least 1, and the callers pass max(cols, 1) or cols - 4 with cols of at least 5.
std::vector<std::string> messageLines(std::string_view message, int width) {
  std::vector<std::string> lines;
  for (;;) {
    size_t semicolon = message.find(';');
    std::string_view line = message.substr(0, semicolon);
    // A line wider than the box can be is broken into pieces.
    do {
      lines.emplace_back(line.substr(0, static_cast<size_t>(width)));
      line.remove_prefix(std::min(line.size(), static_cast<size_t>(width)));
    } while (!line.empty());
    // npos marks the last piece. Past it, remove_prefix(npos + 1) would remove nothing and the
    // loop would never end.
    if (semicolon == std::string_view::npos) break;
    message.remove_prefix(semicolon + 1);
  }
  return lines;
}

// The choice that a key picks: Left and Right move, Enter takes, Esc gives 0, a
// choice's first letter takes it. -1: the key does not decide.
int applyKey(int key, int& current, const std::vector<std::string>& options) {
  // current is 0-based and a decided choice is 1-based, so Enter with current 2 returns 3. Left
  // and Right stop at the ends instead of wrapping, and their -1 makes the caller draw the new
  // selection.
  const int count = static_cast<int>(options.size());
  if (key == kKeyEnter) return current + 1;
  if (key == kKeyEsc) return 0;
  if (key == kKeyLeft) {
    if (current > 0) --current;
    return -1;
  }
  if (key == kKeyRight) {
    if (current < count - 1) ++current;
    return -1;
  }
  // The first option whose first letter matches wins, so with "Save" and "Skip" the key s always
  // gives 1.
  if (key > 0 && key < 256) {
    std::string letter = detail::upperAscii(std::string(1, static_cast<char>(key)));
    for (int i = 0; i < count; ++i) {
      if (!options[i].empty() && detail::upperAscii(options[i].substr(0, 1)) == letter)
        return i + 1;
    }
  }
  return -1;
}

// Calls show before every key, so a move by Left or Right is on screen before the next key is
// read. It loops until applyKey returns 0 or more.
int waitForChoice(const std::vector<std::string>& options, int& current,
                  const std::function<void()>& show) {
  for (;;) {
    show();
    int choice = applyKey(inkey(0, kEventKeyboard), current, options);
    if (choice >= 0) return choice;
  }
}

int plainAlert(const std::vector<std::string>& lines, const std::vector<std::string>& options,
               bool keyInput) {
  // Writes an end-of-line first, then each line followed by one, then the choices in parentheses.
  // For example, {"Disk full"} with {"Retry", "Quit"} gives "Disk full" and then "(Retry, Quit)".
  std::string text = settings().endOfLine;
  for (const std::string& line : lines) text += line + settings().endOfLine;
  std::string choices;
  for (size_t i = 0; i < options.size(); ++i) choices += (i ? ", " : "") + options[i];
  text += "(" + choices + ")";
  writeConsole(text);
  if (!keyInput) return 1;
  // show does nothing here because the prompt is already written, so Left and Right only move
  // current unseen.
  int current = 0;
  return waitForChoice(options, current, [] {});
}

int boxAlert(Terminal* t, std::vector<std::string> lines, const std::vector<std::string>& options,
             int boxAttribute, int choiceAttribute) {
  // The size is copied under the lock. The drawing below runs without holding it.
  int rows;
  int cols;
  {
    detail::TerminalLock lock(t);
    rows = t->rows;
    cols = t->cols;
  }
  int choicesWidth = 0;
  // Each choice takes its length plus two padding spaces, and every choice after the first adds a
  // two-column gap. For example, "Ok" and "Cancel" give 4 + 10 = 14.
  for (const std::string& option : options)
    choicesWidth += static_cast<int>(option.size()) + 2 + (choicesWidth ? 2 : 0);
  // The box is its lines plus four rows: frame, a blank row, the choice row and frame. Lines
  // beyond rows - 4 are dropped, and alert only gets here with at least 5 rows, so at least one
  // line stays.
  if (static_cast<int>(lines.size()) > rows - 4) lines.resize(std::max(rows - 4, 1));
  int textWidth = choicesWidth;
  for (const std::string& line : lines)
    textWidth = std::max(textWidth, static_cast<int>(line.size()));
  // Two columns on each side hold frame and margin. Example: on 25 by 80 with one 10-character
  // line and "Ok"/"Cancel", width is 18 and height 5, so top is 10 and left is 31.
  const int width = std::min(textWidth + 4, cols);
  const int height = std::min(static_cast<int>(lines.size()) + 4, rows);
  const int top = (rows - height) / 2;
  const int left = (cols - width) / 2;
  const int bottom = top + height - 1;
  const int right = left + width - 1;

  // The covered area and the cursor are saved before the first draw and put back after the choice.
  const std::string saved = saveRect(top, left, bottom, right);
  const int savedRow = cursorRow();
  const int savedCol = cursorCol();
  const int savedShape = cursorShape();

  // Redraws the whole box for every key. Each line is centred but never starts left of the inner
  // column. The choices start where the choice row is centred and step by label plus the
  // two-column gap that choicesWidth counted.
  auto show = [&](int selected) {
    dispBegin();
    setCursorShape(0);
    drawBox(top, left, bottom, right, kBoxFrame, boxAttribute);
    for (size_t i = 0; i < lines.size(); ++i) {
      int col = left + (width - static_cast<int>(lines[i].size())) / 2;
      writeAt(top + 1 + static_cast<int>(i), std::max(col, left + 1), lines[i], boxAttribute);
    }
    int col = left + (width - choicesWidth) / 2;
    for (size_t i = 0; i < options.size(); ++i) {
      std::string label = " " + options[i] + " ";
      writeAt(bottom - 1, col, label,
              static_cast<int>(i) == selected ? choiceAttribute : boxAttribute);
      col += static_cast<int>(label.size()) + 2;
    }
    dispEnd();
  };

  int current = 0;
  int choice = waitForChoice(options, current, [&] { show(current); });

  dispBegin();
  restoreRect(top, left, bottom, right, saved);
  setCursorPos(savedRow, savedCol);
  setCursorShape(savedShape);
  dispEnd();
  return choice;
}

}  // namespace

void setAlertsSuppressed(bool value) { detail::terminalLayer().alertsSuppressed = value; }
bool alertsSuppressed() { return detail::terminalLayer().alertsSuppressed; }

// Joins the defaults with a comma, the form that the other overload splits.
int alert(std::string_view message, const std::vector<std::string>& options) {
  return alert(message, options, std::string(kBoxColour) + "," + kChoiceColour);
}

int alert(std::string_view message, const std::vector<std::string>& options,
          std::string_view boxColour) {
  // Suppression is checked before anything else and gives 0, the same result as Esc.
  if (alertsSuppressed()) return 0;
  // An empty option list becomes a single "Ok", so the choice row and the letter match always have
  // an entry.
  std::vector<std::string> choices = options.empty() ? std::vector<std::string>{"Ok"} : options;
  Terminal* t = currentTerminal();
  if (t == nullptr) return 1;
  const bool positioning = detail::infoFlag(t, detail::kInfoScreenPositioning);
  const bool keyInput = detail::infoFlag(t, detail::kInfoKeyInput);
  int rows;
  int cols;
  {
    detail::TerminalLock lock(t);
    rows = t->rows;
    cols = t->cols;
  }
  // A screen under 5 rows or 5 columns cannot hold frame and text, so it gets plain lines even
  // when the driver positions.
  if (!positioning || rows < 5 || cols < 5)
    return plainAlert(messageLines(message, std::max(cols, 1)), choices, keyInput);
  if (!keyInput) return 1;

  // boxColour is "box,choice". Without a comma the whole string is the box pair. A pair that
  // colourPairToAttribute rejects with a negative result falls back to its own default, whatever
  // happens to the other.
  size_t comma = boxColour.find(',');
  int boxAttribute = colourPairToAttribute(boxColour.substr(0, comma));
  int choiceAttribute =
      comma == std::string_view::npos ? -1 : colourPairToAttribute(boxColour.substr(comma + 1));
  if (boxAttribute < 0) boxAttribute = colourPairToAttribute(kBoxColour);
  if (choiceAttribute < 0) choiceAttribute = colourPairToAttribute(kChoiceColour);
  return boxAlert(t, messageLines(message, cols - 4), choices, boxAttribute, choiceAttribute);
}

}  // namespace rt
