// The screen and setting script functions as server code reaches them by name.
#include "runtime/core/calls.h"
#include "runtime/terminal/screen.h"
#include "tests/terminal/terminal_fixture.h"

namespace {

using rt::Value;
using rt::headless::rowText;

// Forwards to rt::callByName with the arguments as one list, which is how server code reaches a
// script function by its name; leaving out the list makes a call with no arguments.
Value call(const char* name, std::initializer_list<Value> args = {}) {
  return rt::callByName(name, args);
}

TEST_F(TerminalTest, CursorFunctions) {
  call("SETPOS", {Value::integer(3), Value::integer(9)});
  EXPECT_EQ(call("ROW").asInteger(), 3);
  EXPECT_EQ(call("COL").asInteger(), 9);
  call("DEVPOS", {Value::integer(4), Value::integer(1)});
  EXPECT_EQ(call("ROW").asInteger(), 4);
  // SETCURSOR returns the shape in force and sets a new one when given one. Here it returns 1 from
  // the start state and sets 0, so the call without arguments that follows reads 0 back.
  EXPECT_EQ(call("SETCURSOR", {Value::integer(0)}).asInteger(), 1);
  EXPECT_EQ(call("SETCURSOR").asInteger(), 0);
  // SET 16 reads and writes the same cursor shape as SETCURSOR. It returns the 0 set just before,
  // and its new value 3 is what rt::cursorShape reports.
  EXPECT_EQ(call("SET", {Value::integer(16), Value::integer(3)}).asInteger(), 0);
  EXPECT_EQ(rt::cursorShape(), 3);
}

TEST_F(TerminalTest, OutputFunctions) {
  call("DISPOUTAT",
       {Value::integer(2), Value::integer(5), Value::text("abc"), Value::text("W+/R")});
  EXPECT_EQ(rowText(2).substr(5, 3), "abc");
  EXPECT_EQ(rt::cursorCol(), 0);  // DISPOUTAT leaves the cursor
  call("DEVPOS", {Value::integer(6), Value::integer(2)});
  call("DEVOUT", {Value::text("xy")});
  EXPECT_EQ(rowText(6).substr(2, 2), "xy");
  // DEVOUT moves the cursor past what it writes: column 2 plus the two characters of "xy" gives 4.
  EXPECT_EQ(rt::cursorCol(), 4);
  // QOUT first moves to a new line, so from row 6 its output starts at row 7, column 0. Its
  // arguments are joined by one blank.
  call("QOUT", {Value::text("one"), Value::text("two")});
  EXPECT_EQ(rowText(7).substr(0, 7), "one two");
  call("CLS");
  // After CLS, row 2 holds 80 blanks; 80 is the width of the fixture's 25 by 80 session.
  EXPECT_EQ(rowText(2), std::string(80, ' '));
}

TEST_F(TerminalTest, ColourFunctions) {
  // SETCOLOR returns the colour string that was in force, here the start state's, and installs the
  // new one. The calls after it show that both SETCOLOR without arguments and SET 15 read the new
  // value.
  EXPECT_EQ(call("SETCOLOR", {Value::text("W+/B,N/W")}).asText(), "W/N,N/W,N/N,N/N,W/N");
  EXPECT_EQ(call("SETCOLOR").asText().substr(0, 4), "W+/B");
  EXPECT_EQ(call("SET", {Value::integer(15)}).asText().substr(0, 4), "W+/B");
  // SETBLINK returns the previous setting, true, and stores false, which the call without
  // arguments then reads.
  EXPECT_TRUE(call("SETBLINK", {Value::logical(false)}).asLogical());
  EXPECT_FALSE(call("SETBLINK").asLogical());
}

TEST_F(TerminalTest, SaveAndRestoreFunctions) {
  call("DISPOUTAT", {Value::integer(0), Value::integer(0), Value::text("keep")});
  // The region runs from row 0, column 0 to row 0, column 3, which is four cells. The result of 8
  // characters means two per cell.
  Value saved = call("SAVESCREEN",
                     {Value::integer(0), Value::integer(0), Value::integer(0), Value::integer(3)});
  ASSERT_TRUE(saved.isText());
  EXPECT_EQ(saved.asText().size(), 8u);
  call("SCROLL");
  EXPECT_EQ(rowText(0).substr(0, 4), "    ");
  call("RESTSCREEN",
       {Value::integer(0), Value::integer(0), Value::integer(0), Value::integer(3), saved});
  EXPECT_EQ(rowText(0).substr(0, 4), "keep");
  // Without coordinates SAVESCREEN takes the whole screen: 25 rows × 80 columns × 2 = 4000
  // characters.
  EXPECT_EQ(call("SAVESCREEN").asText().size(), 25u * 80u * 2u);
}

TEST_F(TerminalTest, BoxFunctionFrames) {
  // A numeric last argument selects a frame style, and the next call, which has no style argument,
  // gets a different frame.
  call("DISPBOX", {Value::integer(0), Value::integer(0), Value::integer(2), Value::integer(2),
                   Value::integer(2)});
  EXPECT_EQ(rowText(0).substr(0, 3), "\xC9\xCD\xBB");
  call("DISPBOX", {Value::integer(3), Value::integer(0), Value::integer(5), Value::integer(2)});
  EXPECT_EQ(rowText(3).substr(0, 3), "\xDA\xC4\xBF");
  // A text argument gives the frame characters themselves. Row 7 is the middle of rows 6 to 8, so
  // its three cells are the left side, the ninth character as fill, and the right side: "|#|".
  call("DISPBOX", {Value::integer(6), Value::integer(0), Value::integer(8), Value::integer(2),
                   Value::text("+-+|+-+|#")});
  EXPECT_EQ(rowText(7).substr(0, 3), "|#|");
}

TEST_F(TerminalTest, ModeAndBracketFunctions) {
  // SETMODE reports success. MAXROW and MAXCOL return the last index, so 30 rows and 90 columns
  // give 29 and 89.
  EXPECT_TRUE(call("SETMODE", {Value::integer(30), Value::integer(90)}).asLogical());
  EXPECT_EQ(call("MAXROW").asInteger(), 29);
  EXPECT_EQ(call("MAXCOL").asInteger(), 89);
  terminal()->ops.Refresh(terminal());  // the new size redraws every row once
  EXPECT_EQ(rt::headless::runs().size(), 30u);
  call("DISPBEGIN");
  // The runs are cleared after DISPBEGIN, so anything recorded later comes from the DISPOUTAT.
  // Nothing reaches the driver until DISPEND releases one run.
  rt::headless::clearRuns();
  call("DISPOUTAT", {Value::integer(1), Value::integer(1), Value::text("z")});
  EXPECT_TRUE(rt::headless::runs().empty());
  call("DISPEND");
  EXPECT_EQ(rt::headless::runs().size(), 1u);
}

TEST_F(TerminalTest, SetFunctionKeepsTheSettings) {
  EXPECT_EQ(call("SET", {Value::integer(4)}).asText(), "mm/dd/yy");
  // SET 12 returns the previous value, true, and the false it stores shows up in
  // rt::settings().cancel.
  EXPECT_TRUE(call("SET", {Value::integer(12), Value::logical(false)}).asLogical());
  EXPECT_FALSE(rt::settings().cancel);
  // The previous decimals setting, 2, is returned, and 4 is stored.
  EXPECT_EQ(call("SET", {Value::integer(3), Value::integer(4)}).asInteger(), 2);
  EXPECT_EQ(rt::settings().decimals, 4);
  // The text "ON" is taken as true for setting 1 (exact). The call returns the previous false.
  EXPECT_FALSE(call("SET", {Value::integer(1), Value::text("ON")}).asLogical());
  EXPECT_TRUE(rt::settings().exact);
  // A setting number SET does not know returns NIL.
  EXPECT_TRUE(call("SET", {Value::integer(999)}).isNil());
}

TEST_F(TerminalTest, CodePageFunctions) {
  // BS_CDPSELECT returns the code page that was selected and selects the new one: EN at the start,
  // then DE after the first call.
  EXPECT_EQ(call("BS_CDPSELECT", {Value::text("DE")}).asText(), "EN");
  EXPECT_EQ(call("BS_CDPSELECT", {Value::text("EN")}).asText(), "DE");
  // BS_SETTERMCP sets the screen and input code pages of the terminal object, both of which are
  // checked.
  call("BS_SETTERMCP", {Value::text("EN"), Value::text("EN")});
  EXPECT_EQ(terminal()->screenCodePage, "EN");
  EXPECT_EQ(terminal()->inputCodePage, "EN");
}

}  // namespace
