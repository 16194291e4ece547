// The dialogs' callback rules and their script front ends over stand-ins of the
// native dialog functions that record how they were called.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "draw/dialogs/dialog_callback.h"
#include "runtime/core/args.h"
#include "runtime/core/symbols.h"
#include "tests/draw/dialogs/template_bytes.h"
#include "tests/runtime/core_fixture.h"

namespace {

using rt::Value;

// What the recording functions registered below saw, as text, and the handle the DYNAMIC recorder
// returns.
struct Recorded {
  std::vector<std::string> calls;  // "NAME(args)" in order
  int64_t handle = 4660;           // what the modeless stand-in answers
};
Recorded& recorded() {
  static Recorded r;
  return r;
}

// Formats the call as "NAME(arg,...)" from arguments 1 to count. Text longer than 20 characters
// appears only as its size, so a compiled template shows up as "<36 bytes>".
Value record(const char* name, rt::Args& a, Value answer) {
  std::string call = std::string(name) + "(";
  for (int i = 1; i <= a.count(); ++i) {
    const Value& v = a[i];
    call += (i > 1 ? "," : "") + (v.isText() && v.asText().size() > 20
                                      ? "<" + std::to_string(v.asText().size()) + " bytes>"
                                      : dialog_test::show(v));
  }
  recorded().calls.push_back(call + ")");
  return answer;
}
// Answers recorded().handle, 4660 unless a test sets it. A test sets 0 to act as a failed
// creation.
Value modeless(rt::Args& a) { return record("DYNAMIC", a, Value::integer(recorded().handle)); }
Value modal(rt::Args& a) { return record("MODAL", a, Value::integer(1)); }
Value setIcon(rt::Args& a) { return record("ICON", a, Value::integer(99)); }
Value setTimer(rt::Args& a) { return record("TIMER", a, Value::logical(true)); }
Value setMenu(rt::Args& a) { return record("MENU", a, Value()); }
// Does nothing; it exists only so that the name 'myCallback' resolves to a function.
Value myCallback(rt::Args&) { return Value(); }

class DialogScriptTest : public rt::testing::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // The recorders are registered under the native functions' names, so the script front ends
    // WVT_CREATEDIALOG and WVT_DIALOGBOX end up calling them.
    rt::registerModule("DIALOGSCRIPTTEST", {{"WVT_CREATEDIALOGDYNAMIC", modeless},
                                            {"WVT_CREATEDIALOGMODAL", modal},
                                            {"WVT_DLGSETICON", setIcon},
                                            {"WIN_SETTIMER", setTimer},
                                            {"WIN_SETMENU", setMenu},
                                            {"MYCALLBACK", myCallback}});
    recorded() = Recorded{};
  }
};

// The last DYNAMIC argument is the source kind: 0 for a text name, 1 for a number, 2 otherwise. A
// text callback arrives upper-cased with its trailing blank kept. When a handle comes back, the
// icon, the timer (id 1001) and the menu are set on it, in that order.
TEST_F(DialogScriptTest, CreateDialogPassesSourceKindAndCallbackThenDecorates) {
  struct Case {
    const char* call;
    std::vector<std::string> calls;
  } cases[] = {
      {"WVT_CREATEDIALOG('DLG_MAIN', .T., 'myCallback ')",
       {"DYNAMIC('DLG_MAIN',.T.,'MYCALLBACK ',0)"}},
      {"WVT_CREATEDIALOG(101, 1, B)", {"DYNAMIC(101,1,B,1)"}},
      {"WVT_CREATEDIALOG(.F.)", {"DYNAMIC(.F.,NIL,NIL,2)"}},
      {"WVT_CREATEDIALOG('D', , , 'app.ico', 250, 0)",
       {"DYNAMIC('D',NIL,NIL,0)", "ICON(4660,'app.ico')", "TIMER(4660,1001,250)", "MENU(4660,0)"}},
      // A timer interval that is no number starts no timer; a NIL menu sets none.
      {"WVT_CREATEDIALOG('D', , , 5, '250', NIL)", {"DYNAMIC('D',NIL,NIL,0)", "ICON(4660,5)"}},
  };
  eval("B := {|h| h}");
  for (const Case& c : cases) {
    recorded().calls.clear();
    EXPECT_EQ(eval(c.call).asInteger(), 4660) << c.call;
    EXPECT_EQ(recorded().calls, c.calls) << c.call;
  }
  EXPECT_TRUE(errors.empty());
}

// With a zero handle, none of the icon, timer or menu calls is made.
TEST_F(DialogScriptTest, NothingIsDecoratedWhenNoDialogWasCreated) {
  recorded().handle = 0;
  EXPECT_EQ(eval("WVT_CREATEDIALOG('D', , , 5, 250, 7)").asInteger(), 0);
  EXPECT_EQ(recorded().calls, std::vector<std::string>{"DYNAMIC('D',NIL,NIL,0)"});
}

// Only the first twelve elements are compiled, so the thirteenth, 'ignored', does not change the
// 36 bytes. WVT_DIALOGBOX upper-cases its callback name and passes .F. as the second argument.
TEST_F(DialogScriptTest, TemplateArraysAreCompiledFromTheirTwelveElements) {
  eval(
      "T := {{0, 0, 0, 0, 1, 2, 3, 4, 0, 0, 'A'}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, "
      "'ignored'}");
  eval("WVT_CREATEDIALOG(T)");
  eval("WVT_DIALOGBOX(T, 'x', 12)");
  // 30 bytes of fixed fields and the title "A": 34, rounded up to 36.
  EXPECT_EQ(recorded().calls, (std::vector<std::string>{"DYNAMIC(<36 bytes>,NIL,NIL,2)",
                                                        "MODAL(<36 bytes>,.F.,'X',2,12)"}));
  const std::string compiled = eval(
                                   "WVT__MAKEDLGTEMPLATE(T[1], T[2], T[3], T[4], T[5], T[6], "
                                   "T[7], T[8], T[9], T[10], T[11], T[12])")
                                   .asText();
  EXPECT_EQ(compiled.size(), 36u);
  EXPECT_TRUE(errors.empty());
}

// Each missing element raises its own bound error, and the evaluation carries on after each one.
TEST_F(DialogScriptTest, ShortTemplateArrayRaisesTheBoundError) {
  eval("WVT_DIALOGBOX({{}, {}, {}})");
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front().subCode, 1132);
  EXPECT_EQ(errors.size(), 9u);  // elements 4 to 12
}

// The owner goes last, as NIL when omitted. The kind is 0 for the text 'DLG' and 1 for the number
// 7.
TEST_F(DialogScriptTest, DialogBoxPassesItsOwner) {
  EXPECT_EQ(eval("WVT_DIALOGBOX('DLG', 'cb', 300)").asInteger(), 1);
  EXPECT_EQ(eval("WVT_DIALOGBOX(7)").asInteger(), 1);
  EXPECT_EQ(recorded().calls,
            (std::vector<std::string>{"MODAL('DLG',.F.,'CB',0,300)", "MODAL(7,.F.,NIL,1,NIL)"}));
}

// ---------------------------------------------------------------------------

TEST(DialogCallback, NamesAreUpperCasedAndEndAtABlank) {
  // Letters are upper-cased, and the name ends at the first blank, tab or NUL, so a leading blank
  // gives "". A byte above 127 is kept as it is. The name is cut to 63 characters.
  struct Case {
    std::string text;
    std::string name;
  } cases[] = {
      {"myCallback", "MYCALLBACK"},
      {"mycallback   ", "MYCALLBACK"},
      {"my\tcallback", "MY"},
      {std::string("ab\0cd", 5), "AB"},
      {" lead", ""},
      {"\xe4x", "\xe4X"},
      {std::string(70, 'a'), std::string(63, 'A')},
  };
  for (const Case& c : cases) EXPECT_EQ(draw_CallbackName(c.text), c.name) << c.text;
}

// Only a block or the name of an existing function resolves. Anything else gives
// DRAW_CALLBACK_NONE with a NIL callback.
TEST_F(DialogScriptTest, CallbacksResolveToFunctionsOrBlocks) {
  const Value block = eval("{|h| h}");
  const DrawCallback fromBlock = draw_ResolveCallback(block);
  EXPECT_EQ(fromBlock.kind, DRAW_CALLBACK_BLOCK);
  EXPECT_EQ(fromBlock.callback.asBlock(), block.asBlock());
  const DrawCallback fromName = draw_ResolveCallback(Value::text("mycallback  "));
  EXPECT_EQ(fromName.kind, DRAW_CALLBACK_FUNCTION);
  EXPECT_EQ(fromName.callback.asSymbol(), rt::findFunctionExact("MYCALLBACK"));
  for (const Value& none : {Value::text("NOSUCHFUNCTION"), Value::text(""), Value::integer(5),
                            Value(), Value::logical(true)}) {
    const DrawCallback resolved = draw_ResolveCallback(none);
    EXPECT_EQ(resolved.kind, DRAW_CALLBACK_NONE);
    EXPECT_TRUE(resolved.callback.isNil());
  }
}

// A logical, text or NIL result answers 0, and so does NaN. Fractions are cut toward zero (1.9 to
// 1, -1.9 to -1). Integers keep their low 32 bits as a signed number (0x100000005 to 5, 0xFFFFFFFF
// to -1), and a date answers its day number.
TEST(DialogCallback, AnswersFromResults) {
  struct Case {
    Value result;
    int32_t answer;
  } cases[] = {
      {Value::logical(true), 0},
      {Value::number(1.9, 1), 1},
      {Value::integer(-1), -1},
      {Value::number(-1.9, 1), -1},
      {Value::integer(0x100000005), 5},
      {Value::integer(0xFFFFFFFF), -1},
      {Value::number(NAN, 2), 0},
      {Value::date(2451545), 2451545},
      {Value::text("7"), 0},
      {Value(), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(draw_CallbackAnswer(c.result), c.answer) << dialog_test::show(c.result);
  }
}

}  // namespace
