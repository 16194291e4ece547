// Script functions of the screen: position, output, colours, boxes, save and
// restore, mode, display bracket.
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/settings.h"
#include "runtime/core/symbols.h"
#include "runtime/terminal/colour.h"
#include "runtime/terminal/screen.h"
#include "runtime/terminal/script_functions.h"
#include "runtime/terminal/terminal.h"
#include "runtime/terminal/terminal_internal.h"

namespace rt::detail {
namespace {

// The OEM code page's single and double frames.
constexpr const char* kSingleFrame = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
constexpr const char* kDoubleFrame = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";

// Uses the script library's STR when it is registered, so numbers show as scripts format them;
// without it, std::to_string is used, which writes a double with six decimals (2.5 becomes
// "2.500000").
std::string numberText(const Value& v) {
  if (const Function* str = findFunction("STR")) return call(str, {v}).asText();
  return v.isInteger() ? std::to_string(v.asInteger()) : std::to_string(v.asDouble());
}

// SETPOS and DEVPOS both map here; a missing coordinate reads as 0, so SETPOS() moves the cursor
// to row 0, column 0.
Value fnSetPos(Args& a) {
  setCursorPos(a.integer(1), a.integer(2));
  return Value();
}

Value fnRow(Args&) { return Value::integer(cursorRow()); }
Value fnCol(Args&) { return Value::integer(cursorCol()); }
Value fnMaxRow(Args&) { return Value::integer(maxRow()); }
Value fnMaxCol(Args&) { return Value::integer(maxCol()); }

// Reads the shape before any change so that it can be returned; an argument that is not a number
// only queries.
Value fnSetCursor(Args& a) {
  int previous = cursorShape();
  if (a[1].isNumber()) setCursorShape(a.integer(1));
  return Value::integer(previous);
}

// A text argument is passed to setColourString, and its return value is the result; any other
// argument only returns the current colour string.
Value fnSetColor(Args& a) {
  if (a[1].isText()) return Value::text(setColourString(a[1].asText()));
  return Value::text(colourString());
}

// The colour counts only when it is given, that is present and not NIL; otherwise -1 is passed to
// writeAtCursor.
Value fnDevOut(Args& a) {
  writeAtCursor(displayText(a[1]), a.given(2) ? colourFromValue(a[2]) : -1);
  return Value();
}

Value fnDispOutAt(Args& a) {
  writeAt(a.integer(1), a.integer(2), displayText(a[3]), a.given(4) ? colourFromValue(a[4]) : -1);
  return Value();
}

// The text starts with the end-of-line setting, so each call begins a new line, and values follow
// one space apart: QOUT(1, "a") writes the end-of-line, then the text of 1, then " a". With no
// arguments only the end-of-line is written.
Value fnQOut(Args& a) {
  std::string text = settings().endOfLine;
  for (int i = 1; i <= a.count(); ++i) {
    if (i > 1) text += ' ';
    text += displayText(a[i]);
  }
  writeConsole(text);
  return Value();
}

Value fnCls(Args&) {
  clearScreen();
  return Value();
}

// Bottom and right default to maxRow() and maxCol() when missing or NIL; top, left and both counts
// read as 0, so SCROLL() covers the whole screen with counts of 0.
Value fnScroll(Args& a) {
  scroll(a.integer(1), a.integer(2), a.given(3) ? a.integer(3) : maxRow(),
         a.given(4) ? a.integer(4) : maxCol(), a.integer(5), a.integer(6));
  return Value();
}

// A text fifth argument is used as the frame as it stands; only the number 2 picks the double
// frame; 1, NIL or anything else keeps the single frame.
Value fnDispBox(Args& a) {
  std::string frame = kSingleFrame;
  if (a[5].isText()) {
    frame = a[5].asText();
  } else if (a[5].isNumber() && a.integer(5) == 2) {
    frame = kDoubleFrame;
  }
  drawBox(a.integer(1), a.integer(2), a.integer(3), a.integer(4), frame,
          a.given(6) ? colourFromValue(a[6]) : -1);
  return Value();
}

// The saved area comes back as a text value, with the same corner defaults as SCROLL.
Value fnSaveScreen(Args& a) {
  return Value::text(saveRect(a.integer(1), a.integer(2), a.given(3) ? a.integer(3) : maxRow(),
                              a.given(4) ? a.integer(4) : maxCol()));
}

// Nothing is restored unless the fifth argument is a text; NIL is returned either way.
Value fnRestScreen(Args& a) {
  if (a[5].isText())
    restoreRect(a.integer(1), a.integer(2), a.given(3) ? a.integer(3) : maxRow(),
                a.given(4) ? a.integer(4) : maxCol(), a[5].asText());
  return Value();
}

Value fnSetMode(Args& a) { return Value::logical(setMode(a.integer(1), a.integer(2))); }

// Without a current terminal, or when the lock fails, .T. is returned and nothing changes;
// otherwise the previous flag is returned, and a logical argument replaces it.
Value fnSetBlink(Args& a) {
  TerminalLock lock(currentTerminal());
  if (!lock) return Value::logical(true);
  bool previous = lock.terminal()->blink;
  if (a[1].isLogical()) lock.terminal()->blink = a[1].asLogical();
  return Value::logical(previous);
}

// Opens the display bracket that DISPEND closes; while inside it, the screen services skip their
// refresh.
Value fnDispBegin(Args&) {
  dispBegin();
  return Value();
}

Value fnDispEnd(Args&) {
  dispEnd();
  return Value();
}

}  // namespace

// Dates go through DTOC when it is registered, else through the raw number from asDate; any type
// not listed, such as an array, shows as empty text.
std::string displayText(const Value& v) {
  switch (v.type()) {
    case Type::Text:
      return v.asText();
    case Type::Number:
      return numberText(v);
    case Type::Logical:
      return v.asLogical() ? ".T." : ".F.";
    case Type::Date:
      if (const Function* dtoc = findFunction("DTOC")) return call(dtoc, {v}).asText();
      return std::to_string(v.asDate());
    case Type::Nil:
      return "NIL";
    default:
      return "";
  }
}

// The texts describe each function's arguments and result; DEVPOS and SETPOS share one handler.
std::vector<FunctionDef> screenFunctions() {
  return {
      // Rows and columns: the ranges are those of the program's 25 by 80 screen.
      {"SETPOS", fnSetPos, "(int[0..24], int[0..79]) -> nil"},
      {"ROW", fnRow, "() -> int"},
      {"COL", fnCol, "() -> int"},
      {"MAXROW", fnMaxRow, "() -> int"},
      {"MAXCOL", fnMaxCol, "() -> int"},
      {"SETCURSOR", fnSetCursor, "(int[0..4]?) -> int"},
      {"SETCOLOR", fnSetColor, "(colour?) -> colour"},
      {"DEVPOS", fnSetPos, "(int[0..24], int[0..79]) -> nil"},
      {"DEVOUT", fnDevOut, "(any, colour|int[0..255]?) -> nil"},
      {"DISPOUTAT", fnDispOutAt, "(int[0..24], int[0..79], any, colour|int[0..255]?) -> nil"},
      {"QOUT", fnQOut, "(any?, ...) -> nil"},
      {"CLS", fnCls, "() -> nil"},
      {"SCROLL", fnScroll,
       "(int[0..24]?, int[0..79]?, int[0..24]?, int[0..79]?, int[-25..25]?, int[-80..80]?) -> nil"},
      {"DISPBOX", fnDispBox,
       "(int[0..24], int[0..79], int[0..24], int[0..79], text|int[1..2]?, colour|int[0..255]?) -> "
       "nil"},
      {"SAVESCREEN", fnSaveScreen,
       "(int[0..24]?, int[0..79]?, int[0..24]?, int[0..79]?) -> screen"},
      {"RESTSCREEN", fnRestScreen,
       "(int[0..24]?, int[0..79]?, int[0..24]?, int[0..79]?, screen) -> nil"},
      {"SETMODE", fnSetMode, "(count[1..100], count[1..300]) -> logical"},
      {"SETBLINK", fnSetBlink, "(logical?) -> logical"},
      {"DISPBEGIN", fnDispBegin, "() -> nil"},
      {"DISPEND", fnDispEnd, "() -> nil"},
  };
}

}  // namespace rt::detail
