// The expression compiler and evaluator: tables of expressions with their values
// or errors.
#include <gtest/gtest.h>

#include "core_fixture.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/errors.h"
#include "runtime/core/memvars.h"
#include "runtime/core/requests.h"
#include "runtime/core/symbols.h"
#include "runtime/library/format.h"

namespace rt {
namespace {

using testing::CoreTest;

// The value's type letter and its text form ("N:3.50" style keeps decimals visible).
std::string describe(const Value& v) {
  // The first letter is the value's type. Blocks and nil fall to the default case, giving "B:" and
  // "U:" with nothing after the colon.
  std::string s(1, v.typeLetter());
  s += ':';
  switch (v.type()) {
    case Type::Number: {
      std::string t = formatNumber(v);
      // formatNumber pads with leading spaces, which are cut so "N:2.50" compares as written.
      s += t.substr(t.find_first_not_of(' '));
      break;
    }
    case Type::Text:
      s += v.asText();
      break;
    case Type::Logical:
      s += v.asLogical() ? "T" : "F";
      break;
    case Type::Array:
      // An array is shown by its length only, so "A:3" does not check the elements.
      s += std::to_string(v.asArray()->size());
      break;
    case Type::Date:
      s += std::to_string(v.asDate());
      break;
    default:
      break;
  }
  return s;
}

struct ExprCase {
  const char* text;
  const char* expected;
};

class CompilerTest : public CoreTest {};

TEST_F(CompilerTest, ExpressionValues) {
  // Some values show the rules: "2 ^ 3 ^ 2" is 64, so powers group from the left as (2^3)^2. "-2 ^
  // 2" is 4, so the minus binds first. Division and power keep two decimals ("N:2.50") unless the
  // result is whole. "x++ + x" is 1 + 2 = 3 while "++x + x" is 2 + 2 = 4.
  const ExprCase cases[] = {
      {"1 + 2", "N:3"},
      {"1.5 + 1", "N:2.5"},
      {"1.25 + 1.5", "N:2.75"},
      {"1.5 * 1.5", "N:2.25"},
      {"10 / 4", "N:2.50"},
      {"10 / 5", "N:2"},
      {"10 % 3", "N:1"},
      {"2 ** 3", "N:8.00"},
      {"2 ^ 3 ^ 2", "N:64.00"},
      {"-2 ^ 2", "N:4.00"},
      {"2 + 3 * 4", "N:14"},
      {"(2 + 3) * 4", "N:20"},
      {"0x1F + 1", "N:32"},
      {".5 + 1", "N:1.5"},
      {"7 - 10", "N:-3"},
      {"'ab' + \"cd\"", "C:abcd"},
      {"'ab  ' - 'cd'", "C:abcd  "},
      {"'abc' = 'ab'", "L:T"},
      {"'ab' = 'abc'", "L:F"},
      {"'abc' == 'ab'", "L:F"},
      {"'abc' != 'ab'", "L:F"},
      {"'a' < 'b'", "L:T"},
      {"'b' $ 'abc'", "L:T"},
      {"'' $ 'abc'", "L:F"},
      {"1 < 2 .AND. 2 < 3", "L:T"},
      {".F. .OR. .T.", "L:T"},
      {".NOT. .T.", "L:F"},
      {"!.F.", "L:T"},
      {"! 1 == 2", "L:T"},
      {".y. .and. .N.", "L:F"},
      {"NIL == NIL", "L:T"},
      {"NIL = 1", "L:F"},
      {"IIF(1 < 2, 'yes', 'no')", "C:yes"},
      {"IF(.F., 1, 2)", "N:2"},
      {"{1, 2, {3}}", "A:3"},
      {"{}", "A:0"},
      {"{1, , 3}[2]", "U:"},
      {"{1, {2, 3}}[2][1]", "N:2"},
      {"{1, {2, 3}}[2, 2]", "N:3"},
      {"x := 5, x * 2", "N:10"},
      {"x := 5, x += 2, x", "N:7"},
      {"x := 'a', x += 'b'", "C:ab"},
      {"x := 1, x++ + x", "N:3"},
      {"x := 1, ++x + x", "N:4"},
      {"x := y := 4, x + y", "N:8"},
      {"a := {1, 2}, a[2] := 9, a[2]", "N:9"},
      {"a := {1, 2}, a[1] += 5", "N:6"},
      {"EVAL({|a, b| a * b}, 6, 7)", "N:42"},
      {"EVAL({|| })", "U:"},
      {"EVAL(EVAL({|x| {|y| x + y}}, 2), 3)", "N:5"},
      {"M->q := 3, q", "N:3"},
      {"VALTYPE(NIL)", "C:U"},
  };
  // Memvars and errors are cleared for each case so an assignment in one expression cannot change
  // the next.
  for (const ExprCase& c : cases) {
    clearMemvars();
    errors.clear();
    const Value v = eval(c.text);
    // gtest evaluates the streamed message only on failure, so errors.front() is reached only when
    // there is an error.
    EXPECT_TRUE(errors.empty()) << c.text << " raised " << errorLine(errors.front());
    EXPECT_EQ(describe(v), c.expected) << c.text;
  }
}

struct ErrorCase {
  const char* text;
  int subCode;
  const char* operation;
};

TEST_F(CompilerTest, RunTimeErrors) {
  // The operation names are not always the source text: "!1" reports ".NOT.", "1 != 'a'" reports
  // "<>", and an unknown name is reported in upper case. Index 0 and an index past the end both
  // give 1132.
  const ErrorCase cases[] = {
      {"1 + 'a'", 1081, "+"},
      {"'a' - 1", 1082, "-"},
      {"'a' * 2", 1083, "*"},
      {"'a' / 2", 1084, "/"},
      {"1 / 0", 1340, "/"},
      {"1 % 0", 1341, "%"},
      {"'a' ^ 2", 1088, "^"},
      {"-'a'", 1080, "-"},
      {"!1", 1077, ".NOT."},
      {"1 == 'a'", 1070, "=="},
      {"1 = 'a'", 1071, "="},
      {"1 != 'a'", 1072, "<>"},
      {"1 < 'a'", 1073, "<"},
      {"1 <= 'a'", 1074, "<="},
      {"1 > 'a'", 1075, ">"},
      {"1 >= 'a'", 1076, ">="},
      {"1 $ 'a'", 1109, "$"},
      {"1 .AND. .T.", 1078, ".AND."},
      {".F. .OR. 2", 1079, ".OR."},
      {"undefinedvar", 1003, "UNDEFINEDVAR"},
      {"NOSUCHFUNCTION(1)", 1001, "NOSUCHFUNCTION"},
      {"{1}[2]", 1132, "array access"},
      {"{1}[0]", 1132, "array access"},
      {"5[1]", 1068, "array access"},
      {"{1}['a']", 1068, "array access"},
      {"a := {1}, a[3] := 1", 1133, "array assign"},
      {"x := 'a', x++", 1086, "++"},
      {"IIF(1, 2, 3)", 1066, "conditional"},
      {"(1):FOO", 1004, "FOO"},
      // A block answers no messages, EVAL included: the substitute (NIL) is the value.
      {"EVAL({|x| {|y| x + y}}, 2):EVAL", 1004, "EVAL"},
  };
  for (const ErrorCase& c : cases) {
    clearMemvars();
    errors.clear();
    eval(c.text);
    // ASSERT stops the test here, because front() below needs at least one error.
    ASSERT_FALSE(errors.empty()) << c.text;
    EXPECT_EQ(errors.front().subCode, c.subCode) << c.text;
    EXPECT_EQ(errors.front().operation, c.operation) << c.text;
    EXPECT_EQ(errors.front().subsystem, "BASE") << c.text;
  }
}

TEST_F(CompilerTest, SubstituteBecomesTheOperationsValue) {
  // The substitute stands in for the failed operation's value: "1 + 'a'" becomes 5, and adding 1
  // gives 6.
  substitute = Value::integer(5);
  EXPECT_EQ(eval("1 + 'a' + 1").asInteger(), 6);
  substitute = Value::logical(true);
  EXPECT_TRUE(eval("1 .AND. .T.").asLogical());
}

TEST_F(CompilerTest, ShortCircuitSkipsTheRest) {
  // The right operand is never evaluated, so the unknown function raises nothing.
  EXPECT_FALSE(eval(".F. .AND. NOSUCH()").asLogical());
  EXPECT_TRUE(eval(".T. .OR. NOSUCH()").asLogical());
  EXPECT_EQ(eval("IIF(.T., 1, NOSUCH())").asInteger(), 1);
  EXPECT_TRUE(errors.empty());
}

TEST_F(CompilerTest, SyntaxErrorsRaise1449) {
  // Each text must raise exactly one error, 1449 with operation "&", not a series of follow-on
  // errors.
  const char* bad[] = {"",          "1 +",  "(1",     "{|x| x", "{|x, x| 1}", "1 2",   "'abc",
                       "f(",        "a[1",  "1 := 2", ".X.",    "3abc",       "a:",    "{|| 1}}",
                       "IIF(1, 2)", "\x01", "a ->b",  "@x",     "++1",        "F(@1)", "{|1| 2}",
                       "x :=",      "{1,2", "()",     "a.b"};
  for (const char* text : bad) {
    errors.clear();
    evaluateExpression(text);
    ASSERT_EQ(errors.size(), 1u) << text;
    EXPECT_EQ(errors[0].subCode, 1449) << text;
    EXPECT_EQ(errors[0].operation, "&") << text;
    EXPECT_EQ(errors[0].description, "Syntax error") << text;
  }
}

TEST_F(CompilerTest, CompileBlockNeedsOneBlockLiteral) {
  // Only a single block literal compiles. Plain expressions and a block followed by more text both
  // give nil with 1449.
  EXPECT_TRUE(compileBlock("{|v| v}").isBlock());
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(compileBlock("1 + 2").isNil());
  EXPECT_EQ(lastErrorCode(), 1449);
  errors.clear();
  EXPECT_TRUE(compileBlock("{|| 1}, 2").isNil());
  EXPECT_EQ(lastErrorCode(), 1449);
}

// Every kind of nesting is allowed a hundred levels, each counted once; one more is a
// syntax error, and so is any depth beyond (never a crash).
TEST_F(CompilerTest, EachKindOfNestingIsAllowedAHundredLevels) {
  struct Form {
    const char* what;
    const char* open;
    const char* inner;
    const char* close;
    const char* value;  // of a hundred levels
  };
  const Form forms[] = {
      {"parentheses", "(", "1", ")", "N:1"},     {"call arguments", "ABS(", "1", ")", "N:1"},
      {"array literals", "{", "1", "}", "A:1"},  {"code blocks", "{||", "1", "}", "B:"},
      {"indexes", "{1}[", "1", "]", "N:1"},      {"unary minus", "- ", "1", "", "N:1"},
      {"negations", ".NOT. ", ".F.", "", "L:F"}, {"assignments", "x := ", "1", "", "N:1"},
  };
  // The text is opens times levels, the inner value, then closes times levels: parentheses at 2
  // levels give "((1))". For unary minus, 100 signs cancel to 1, and 100 .NOT.s leave .F. as it
  // is.
  auto nested = [](const Form& f, int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += f.open;
    text += f.inner;
    for (int i = 0; i < levels; ++i) text += f.close;
    return text;
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.what);
    errors.clear();
    EXPECT_EQ(describe(eval(nested(f, 100))), f.value);
    EXPECT_TRUE(errors.empty()) << errorLine(errors.front());
    // 101 levels and 5000 levels must each give nil and one syntax error rather than overflow the
    // stack.
    for (int levels : {101, 5000}) {
      errors.clear();
      EXPECT_TRUE(eval(nested(f, levels)).isNil()) << levels;
      ASSERT_EQ(errors.size(), 1u) << levels;
      EXPECT_EQ(errors[0].subCode, 1449) << levels;
    }
  }
}

TEST_F(CompilerTest, FlatChainsAreNotNesting) {
  std::string longChain = "1";
  // 20000 additions to 1 make 20001. A long flat chain does not count toward the nesting limit.
  for (int i = 0; i < 20000; ++i) longChain += " + 1";
  EXPECT_EQ(eval(longChain).asInteger(), 20001);  // flat chains are fine
  EXPECT_TRUE(errors.empty());
}

TEST_F(CompilerTest, SetExactChangesTextComparison) {
  const struct {
    const char* text;
    bool off, on;
  } cases[] = {{"'abc' = 'ab'", true, false},   {"'ab ' = 'ab'", true, true},
               {"'ab' = 'ab '", false, true},   {"'abc' != 'ab'", false, true},
               {"'abc' == 'ab'", false, false}, {"'ab' == 'ab'", true, true},
               {"'abc' > 'ab'", false, true},   {"'ab' < 'abc'", true, true},
               {"'a' = ''", true, false}};
  for (const auto& c : cases) {
    // Each case runs with EXACT off and on. For example "'ab' = 'ab '" is false off and true on,
    // since with EXACT on trailing spaces are ignored.
    settings().exact = false;
    EXPECT_EQ(eval(c.text).asLogical(), c.off) << c.text << " with EXACT off";
    settings().exact = true;
    EXPECT_EQ(eval(c.text).asLogical(), c.on) << c.text << " with EXACT on";
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(CompilerTest, TextLiteralsKeepAnyBytes) {
  // The literal holds a, a zero byte, 0xFF, a double quote and b: 5 bytes, none of which ends it
  // early.
  const std::string text = std::string("LEN('a") + '\0' + "\xff\"b')";
  EXPECT_EQ(eval(text).asInteger(), 5);
  EXPECT_EQ(eval("1.AND.2").asLogical(), false);  // 1 .AND. 2: operands are no logicals
  EXPECT_EQ(lastErrorCode(), 1078);
}

TEST_F(CompilerTest, MemvarsCarryFromOneBlockToTheNext) {
  // The memvar that the first block assigns is still there when the second block runs: 40 + 2.
  Value first = compileBlock("{|v| total := 40, v}");
  Value second = compileBlock("{|v| total + 2}");
  evaluate(first);
  EXPECT_EQ(evaluate(second).asInteger(), 42);
}

TEST_F(CompilerTest, ByReferenceParametersWriteBack) {
  // setRef writes through the @ argument. The byRef CallArg writes back to the outside value as
  // well: 3 + 1 = 4.
  registerModule("compiler-tests", {{"T_TWICE", [](Args& a) {
                                       a.setRef(1, Value::integer(a.integer(1) * 2));
                                       return Value();
                                     }}});
  EXPECT_EQ(eval("n := 4, T_TWICE(@n), n").asInteger(), 8);
  Value block = compileBlock("{|v| T_TWICE(@v), v}");
  EXPECT_EQ(evaluate(block, {Value::integer(5)}).asInteger(), 10);
  Value outside = Value::integer(3);
  std::vector<CallArg> args{CallArg::byRef(outside)};
  evaluate(compileBlock("{|p| p := p + 1}"), args);
  EXPECT_EQ(outside.asInteger(), 4);
}

TEST_F(CompilerTest, BlocksShowInTheCallStackUnderTheirCreator) {
  // Static so the capture-free lambda can fill it.
  static std::vector<Frame> seen;
  registerModule("compiler-tests2",
                 {{"T_STACK",
                   [](Args&) {
                     seen = callStack();
                     return Value();
                   }},
                  {"T_MAKER", [](Args&) { return evaluate(compileBlock("{|| T_STACK()}")); }}});
  // The stack lists the innermost call first: the function, then the block named after the
  // function that created it, then the creator.
  callByName("T_MAKER");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].function, "T_STACK");
  EXPECT_EQ(seen[1].function, "(b)T_MAKER");
  EXPECT_EQ(seen[2].function, "T_MAKER");
}

TEST_F(CompilerTest, EndlessRecursionRaisesInsteadOfCrashing) {
  // With a nil substitute the recursion must end in error 1300 instead of exhausting the stack.
  substitute = Value();
  eval("b := {|| EVAL(b)}, EVAL(b)");
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front().subCode, 1300);
}

TEST_F(CompilerTest, BreakLeavesTheBlock) {
  Value block = compileBlock("{|v| x := 1, BREAK('out'), x := 2}");
  // breakSequence returns the BREAK argument. The block stops at BREAK, so x keeps 1 and "x := 2"
  // never runs.
  const auto caught = breakSequence([&] { evaluate(block); });
  ASSERT_TRUE(caught.has_value());
  EXPECT_EQ(caught->asText(), "out");
  EXPECT_EQ(findMemvar("X")->asInteger(), 1);
}

}  // namespace
}  // namespace rt
