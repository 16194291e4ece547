// The machine: symbol table, calls and frames, by-reference arguments, memory
// variables, errors and the default handler's choices, quit and break.
#include <gtest/gtest.h>

#include "core_fixture.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/entry_handle.h"
#include "runtime/core/errors.h"
#include "runtime/core/limits.h"
#include "runtime/core/memvars.h"
#include "runtime/core/requests.h"
#include "runtime/core/state.h"
#include "runtime/core/symbols.h"

namespace rt {
namespace {

using testing::CoreTest;
using testing::ExitCalled;

// Filled by recordStack, which as a plain function pointer cannot capture a test's local variable.
std::vector<Frame> seenStack;

Value recordStack(Args&) {
  seenStack = callStack();
  return Value::integer(1);
}
Value callRecorder(Args&) {
  setCurrentLine(12);
  return callByName("T_RECORD");
}
// Writes through the first argument's reference and returns how many arguments were passed, so a
// test can tell both effects apart.
Value setFirstByRef(Args& args) {
  args.setRef(1, Value::text("written"));
  return Value::integer(args.count());
}
Value privateHelper(Args&) { return Value::text("private"); }
// Returns whatever the error handler answers, which under the recording handler is the fixture's
// substitute.
Value raiseArgumentError(Args& args) { return argumentError("T_ARGERR", args); }
Value sumArgs(Args& args) {
  int64_t total = 0;
  // Arguments are numbered from 1 up to count(), inclusive.
  for (int i = 1; i <= args.count(); ++i) total += args.integer(i);
  return Value::integer(total);
}

class MachineTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // T_PRIVATE is registered with its last field false, which leaves it out of lookup by name.
    registerModule("tests", {{"T_RECORD", recordStack},
                             {"T_OUTER", callRecorder},
                             {"T_SETREF", setFirstByRef},
                             {"T_PRIVATE", privateHelper, nullptr, false},
                             {"T_ARGERR", raiseArgumentError},
                             {"T_SUM", sumArgs},
                             {"MAIN", sumArgs}});
    // A second module registers T_SUM and MAIN again, so that lookups can show the first
    // registration winning.
    registerModule("later", {{"T_SUM", recordStack}, {"MAIN", recordStack}});
  }
};

// findFunction ignores case, while findFunctionExact matches only the upper-case name. The start
// procedure is the MAIN of the first module.
TEST_F(MachineTest, LookupIsByUpperCaseNameAndFirstModuleWins) {
  const Function* f = findFunction("t_sum");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->module, "tests");
  EXPECT_EQ(findFunctionExact("t_sum"), nullptr);
  EXPECT_EQ(findFunctionExact("T_SUM"), f);
  EXPECT_EQ(startProcedure()->module, "tests");
}

TEST_F(MachineTest, PrivateFunctionsAreNotFoundByName) {
  EXPECT_EQ(findFunction("T_PRIVATE"), nullptr);
  const Function* f = findModuleFunction("tests", "T_PRIVATE");
  ASSERT_NE(f, nullptr);
  // Reached through its module, the private function still runs; called by name it raises 1001
  // with its name as the operation.
  EXPECT_EQ(call(f, {}).asText(), "private");
  callByName("T_PRIVATE");
  EXPECT_EQ(lastErrorCode(), 1001);
  EXPECT_EQ(errors.back().operation, "T_PRIVATE");
}

// Every listed function must be the one its name resolves to, T_SUM must appear once and from
// "tests", and the fixture's public names must come in registration order, without T_PRIVATE.
TEST_F(MachineTest, PublicFunctionsAreWhatScriptsCanCallEachNameOnce) {
  std::vector<const Function*> listed = publicFunctions();
  int sums = 0;
  for (const Function* f : listed) {
    EXPECT_EQ(findFunctionExact(f->name), f) << f->name;
    EXPECT_NE(f->name, "T_PRIVATE");
    if (f->name == "T_SUM") {
      ++sums;
      EXPECT_EQ(f->module, "tests");
    }
  }
  EXPECT_EQ(sums, 1);
  // In the order of registration.
  std::vector<std::string> ours;
  for (const Function* f : listed) {
    if (f->module == "tests") ours.push_back(f->name);
  }
  EXPECT_EQ(ours, (std::vector<std::string>{"T_RECORD", "T_OUTER", "T_SETREF", "T_ARGERR", "T_SUM",
                                            "MAIN"}));
}

TEST_F(MachineTest, LibraryIsRegisteredOnFirstLookup) {
  const Function* f = findFunction("VALTYPE");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->module, "runtime");
}

TEST_F(MachineTest, CallsPushFramesInnermostFirst) {
  seenStack.clear();
  callByName("T_OUTER");
  ASSERT_EQ(seenStack.size(), 2u);
  EXPECT_EQ(seenStack[0].function, "T_RECORD");
  EXPECT_EQ(seenStack[1].function, "T_OUTER");
  // The line set by the outer function stays on its frame while the inner one runs, and the stack
  // is empty again once both return.
  EXPECT_EQ(seenStack[1].line, 12);
  EXPECT_TRUE(callStack().empty());
}

TEST_F(MachineTest, ByReferenceArgumentReceivesTheWrite) {
  Value variable = Value::integer(1);
  // A by-reference argument gets the write made through setRef, and the count of 2 includes the
  // plain second argument. The same call with a plain copy leaves the caller's value at 1.
  std::vector<CallArg> args{CallArg::byRef(variable), CallArg(Value::integer(2))};
  EXPECT_EQ(callByName("T_SETREF", args).asInteger(), 2);
  EXPECT_EQ(variable.asText(), "written");
  Value plain = Value::integer(1);
  std::vector<CallArg> byValue{CallArg(plain)};
  callByName("T_SETREF", byValue);
  EXPECT_EQ(plain.asInteger(), 1);
}

TEST_F(MachineTest, ArgsReadLeniently) {
  std::vector<CallArg> list{CallArg(Value::number(7.9, 1)), CallArg(Value::text("x")),
                            CallArg(Value()), CallArg(Value::integer(0x1FFFFFFFF))};
  // Reads never fail: 7.9 truncates to 7, text reads as 0 and a number as "". A NIL argument is
  // present but not given, and positions past the end are not present and read as NIL. 0x1FFFFFFFF
  // read as a handle keeps its low 32 bits.
  Args args(list);
  EXPECT_EQ(args.integer(1), 7);
  EXPECT_EQ(args.integer(2), 0);
  EXPECT_EQ(args.text(1), "");
  EXPECT_EQ(args.text(2), "x");
  EXPECT_TRUE(args.present(3));
  EXPECT_FALSE(args.given(3));
  EXPECT_FALSE(args.present(5));
  EXPECT_TRUE(args[9].isNil());
  EXPECT_TRUE(args.flag(1));
  EXPECT_EQ(args.handle(4), 0xFFFFFFFFu);
}

// A symbol is called with the given arguments (2 + 3 = 5), and text names a function looked up
// without regard to case. An integer cannot be evaluated, so it raises 1004, and the substitute
// becomes the result.
TEST_F(MachineTest, EvaluateTakesSymbolsTextsAndBlocks) {
  EXPECT_EQ(evaluate(Value::symbol(findFunction("T_SUM")), {Value::integer(2), Value::integer(3)})
                .asInteger(),
            5);
  EXPECT_EQ(evaluate(Value::text("t_sum"), {Value::integer(4)}).asInteger(), 4);
  substitute = Value::text("sub");
  EXPECT_EQ(evaluate(Value::integer(3)).asText(), "sub");
  EXPECT_EQ(lastErrorCode(), 1004);
}

TEST_F(MachineTest, MemvarsAreCreatedAndFound) {
  // Names ignore case: "Counter" is created by memvar and found as "COUNTER" and "counter", until
  // clearMemvars removes it.
  EXPECT_EQ(findMemvar("counter"), nullptr);
  memvar("Counter") = Value::integer(3);
  ASSERT_NE(findMemvar("COUNTER"), nullptr);
  EXPECT_EQ(findMemvar("counter")->asInteger(), 3);
  clearMemvars();
  EXPECT_EQ(findMemvar("counter"), nullptr);
}

TEST_F(MachineTest, ArgumentErrorCarriesOperationAndArguments) {
  // The substitute comes back as the call's own result. The error records the arguments and can be
  // substituted but not retried, and errorLine joins subsystem, sub-code, description and
  // operation.
  substitute = Value::integer(99);
  const Value v = callByName("T_ARGERR", {Value::text("a"), Value::integer(1)});
  EXPECT_EQ(v.asInteger(), 99);
  ASSERT_EQ(errors.size(), 1u);
  const ErrorInfo& e = errors[0];
  EXPECT_EQ(e.subsystem, "BASE");
  EXPECT_EQ(e.subCode, 3012);
  EXPECT_EQ(e.genCode, kGenArgument);
  EXPECT_EQ(e.description, "Argument error");
  EXPECT_EQ(e.operation, "T_ARGERR");
  ASSERT_EQ(e.arguments.size(), 2u);
  EXPECT_EQ(e.arguments[0].asText(), "a");
  EXPECT_TRUE(e.canSubstitute);
  EXPECT_FALSE(e.canRetry);
  EXPECT_EQ(errorLine(e), "Error BASE/3012  Argument error: T_ARGERR");
}

TEST_F(MachineTest, BreakIsCaughtByTheNearestSequence) {
  // The inner sequence catches nothing, because nothing breaks inside it; the BreakRequest thrown
  // afterwards reaches the outer one, which returns its value. A sequence without a break returns
  // no value.
  const auto value = breakSequence([] {
    breakSequence([] {});
    throw BreakRequest{Value::integer(7)};
  });
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->asInteger(), 7);
  EXPECT_FALSE(breakSequence([] {}).has_value());
}

TEST_F(MachineTest, ReentrantCallAbsorbsBreakAndRestoresFrames) {
  bool ran = false;
  // A BREAK inside a call-out stops at the call-out, which still reports true and leaves no frames
  // behind.
  EXPECT_TRUE(reentrantCall([&] {
    ran = true;
    callByName("BREAK", {Value::integer(1)});
  }));
  EXPECT_TRUE(ran);
  EXPECT_TRUE(callStack().empty());
}

TEST_F(MachineTest, QuitRunsExitProceduresThenExitsWithErrorLevel) {
  // quit runs the exit procedures, then the terminal stop hook, then the exit hook with the error
  // level, here 3.
  std::vector<std::string> order;
  EntryHandle exitProcedure = addExitProcedure([&] { order.push_back("exit"); });
  setTerminalStopHook([&] { order.push_back("terminal"); });
  setErrorLevel(3);
  try {
    quit();
  } catch (const ExitCalled& e) {
    EXPECT_EQ(e.code, 3);
  }
  // The hook captures the local order, so it is taken out before the test ends.
  setTerminalStopHook(nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"exit", "terminal"}));
  EXPECT_TRUE(machineRunning());
}

TEST_F(MachineTest, PendingQuitStopsCallOutsAndEndsAtTheNextCall) {
  // Once a quit is pending, call-outs are refused without running, the next call ends the program,
  // and the request is cleared when it does.
  requestQuit();
  EXPECT_FALSE(machineRunning());
  bool ran = false;
  EXPECT_FALSE(reentrantCall([&] { ran = true; }));
  EXPECT_FALSE(ran);
  EXPECT_THROW(callByName("T_SUM"), ExitCalled);
  EXPECT_FALSE(quitRequested());
}

TEST_F(MachineTest, QuitRequestMadeInsideACallOutSurvivesIt) {
  // A quit requested inside a call-out outlives it: the machine stops running, and the next call
  // of any kind ends the program.
  EXPECT_TRUE(reentrantCall([] { requestQuit(); }));
  EXPECT_TRUE(quitRequested());
  EXPECT_FALSE(machineRunning());
  EXPECT_THROW(evaluate(compileBlock("{|| 1}")), ExitCalled);  // the next call ends it
}

TEST_F(MachineTest, CallOutsAreRefusedWhileQuitting) {
  bool refused = false;
  // While quit runs the exit procedures, a call-out made from one of them is refused.
  EntryHandle exitProcedure = addExitProcedure([&] { refused = !reentrantCall([] {}); });
  EXPECT_THROW(quit(), ExitCalled);
  EXPECT_TRUE(refused);
}

TEST_F(MachineTest, UnexpectedExceptionInACallOutEndsTheProgram) {
  struct Unexpected {};
  // An exception the runtime does not know ends the program with error level 1 and a message on
  // the error output.
  EXPECT_THROW(reentrantCall([] { throw Unexpected{}; }), ExitCalled);
  EXPECT_EQ(errorLevel(), 1);
  EXPECT_NE(errorOutput.find("unexpected exception"), std::string::npos);
}

TEST_F(MachineTest, CallBudgetEndsEndlessScripts) {
  // A budget of 3 allows three calls; the fourth returns NIL with error 1300, "Operation too
  // complex", naming the function.
  limits().callBudget = 3;
  EXPECT_EQ(callByName("T_SUM", {Value::integer(1)}).asInteger(), 1);
  callByName("T_SUM");
  callByName("T_SUM");
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(callByName("T_SUM", {Value::integer(1)}).isNil());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].subCode, 1300);
  EXPECT_EQ(errors[0].description, "Operation too complex");
  EXPECT_EQ(errors[0].operation, "T_SUM");
}

TEST_F(MachineTest, CancelWritesTheCallStackAndSkipsExitProcedures) {
  bool exitRan = false;
  EntryHandle exitProcedure = addExitProcedure([&] { exitRan = true; });
  registerModule("tests2", {{"T_CANCEL", [](Args&) -> Value { cancel(); }}});
  EXPECT_THROW(callByName("T_CANCEL"), ExitCalled);
  EXPECT_FALSE(exitRan);
  EXPECT_EQ(errorOutput, "\r\nCancelled at: T_CANCEL (0) in tests2\r\n");
}

TEST_F(MachineTest, ExitProcedureHandlesTakeTheirProceduresOut) {
  std::string ran;
  // Destroying a handle removes its procedure, and remove works only once. A released handle no
  // longer owns its procedure, so replacing it leaves the procedure in: only 1 and 4 run.
  EntryHandle first = addExitProcedure([&] { ran += '1'; });
  {
    EntryHandle second = addExitProcedure([&] { ran += '2'; });
  }  // the second procedure goes with its handle
  EntryHandle third = addExitProcedure([&] { ran += '3'; });
  EntryHandle fourth = addExitProcedure([&] { ran += '4'; });
  third.remove();
  third.remove();  // once is all it does
  fourth.release();
  fourth = EntryHandle();  // a released handle leaves its procedure in
  EXPECT_THROW(quit(), ExitCalled);
  EXPECT_EQ(ran, "14");
}

// ---------------------------------------------------------------------------
// The start state

TEST_F(MachineTest, ResetReturnsToTheStartState) {
  // The library registered by the test program's main is part of the start state. Everything added
  // after it is gone after the reset: modules, the start procedure, memvars, released exit
  // procedures, the error level, settings, limits and the pending quit.
  ASSERT_NE(findFunction("LEN"), nullptr) << "the test program's main registered the library";
  registerModule("later-still", {{"T_LATER", sumArgs}});
  memvar("LEFT_BEHIND") = Value::integer(1);
  bool exitRan = false;
  addExitProcedure([&] { exitRan = true; }).release();
  setErrorLevel(9);
  settings().decimals = 5;
  limits().callBudget = 10;
  requestQuit();

  resetToStartState();
  EXPECT_EQ(findFunction("T_LATER"), nullptr);
  EXPECT_EQ(findFunction("T_SUM"), nullptr) << "registered by the fixture, after the start";
  EXPECT_NE(findFunction("LEN"), nullptr);
  EXPECT_EQ(startProcedure(), nullptr);
  EXPECT_EQ(findMemvar("LEFT_BEHIND"), nullptr);
  EXPECT_EQ(errorLevel(), 0);
  EXPECT_EQ(settings().decimals, 2);
  EXPECT_EQ(limits().callBudget, -1);
  EXPECT_FALSE(quitRequested());
  EXPECT_TRUE(machineRunning());
  // Installed again, as SetUp does after its own reset, so that quit throws instead of ending the
  // process.
  setExitHook([](int code) { throw ExitCalled{code}; });
  EXPECT_THROW(quit(), ExitCalled);
  EXPECT_FALSE(exitRan);
}

TEST_F(MachineTest, DeferredCancelWritesNowAndEndsAtTheNextCall) {
  bool exitRan = false;
  EntryHandle exitProcedure = addExitProcedure([&] { exitRan = true; });
  // requestCancel writes the cancel message at once and returns. The quit stays pending until the
  // next call, which ends the program without running exit procedures and with the error level
  // still 0.
  registerModule("tests3", {{"T_REQUEST_CANCEL", [](Args&) {
                               requestCancel();
                               return Value();
                             }}});
  EXPECT_TRUE(callByName("T_REQUEST_CANCEL").isNil()) << "the request returns";
  EXPECT_EQ(errorOutput, "\r\nCancelled at: T_REQUEST_CANCEL (0) in tests3\r\n");
  EXPECT_TRUE(quitRequested());
  EXPECT_THROW(callByName("T_SUM"), ExitCalled);
  EXPECT_FALSE(exitRan);
  EXPECT_EQ(errorLevel(), 0);
}

// ---------------------------------------------------------------------------
// The default handler

class DefaultHandlerTest : public CoreTest {
 protected:
  // Removing the recording handler lets the default handler run. Its question goes to this choice
  // function, which records what was shown and answers the next scripted choice, or -1 once there
  // are none.
  void SetUp() override {
    CoreTest::SetUp();
    setErrorHandler(nullptr);
    setErrorChoiceFunction([this](const std::string& text, const std::vector<std::string>& o) {
      shownText = text;
      shownOptions = o;
      ++asked;
      return answers.empty() ? -1 : takeAnswer();
    });
  }
  // Answers are used in order, front first.
  int takeAnswer() {
    const int a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  std::vector<int> answers;
  std::string shownText;
  std::vector<std::string> shownOptions;
  int asked = 0;
};

struct OptionCase {
  bool retry, deflt;
  std::vector<std::string> options;
};

// Quit is always offered, then Retry and Default as the error allows. Choosing Quit as the only
// option ends through the exit hook, while a last option of Retry or Default becomes that outcome.
TEST_F(DefaultHandlerTest, OffersQuitAndWhatTheErrorAllows) {
  const OptionCase cases[] = {{false, false, {"Quit"}},
                              {true, false, {"Quit", "Retry"}},
                              {false, true, {"Quit", "Default"}},
                              {true, true, {"Quit", "Retry", "Default"}}};
  for (const OptionCase& c : cases) {
    ErrorInfo e;
    e.subCode = 1;
    e.canRetry = c.retry;
    e.canDefault = c.deflt;
    answers = {static_cast<int>(c.options.size())};  // the last option
    if (c.options.size() == 1) {
      EXPECT_THROW(raiseError(e), ExitCalled);
    } else {
      const ErrorOutcome o = raiseError(e);
      EXPECT_EQ(o.kind, c.options.back() == "Retry" ? ErrorOutcome::Retry : ErrorOutcome::Default);
    }
    EXPECT_EQ(shownOptions, c.options);
  }
}

TEST_F(DefaultHandlerTest, EscAsksAgain) {
  ErrorInfo e;
  e.canRetry = true;
  // Each answer of 0 asks again, so the third answer, 2 (Retry among Quit and Retry), decides
  // after three questions.
  answers = {0, 0, 2};
  EXPECT_EQ(raiseError(e).kind, ErrorOutcome::Retry);
  EXPECT_EQ(asked, 3);
}

// A call-out that fails on every message (a dialog's callback, a timer's) would
// raise its error again under the question, and again under that one: while the
// question is up no call-out runs, and the console's hook hears of it. Answered,
// the call-outs run again.
TEST_F(DefaultHandlerTest, CallOutsWaitWhileTheQuestionIsUp) {
  std::vector<std::string> seen;
  // The hook hears "up" before the question and "answered" after it. Between them the call-out
  // tried inside the choice function is held, and once the question is answered call-outs run
  // again.
  setErrorQuestionHook([&seen](bool asking) { seen.push_back(asking ? "up" : "answered"); });
  setErrorChoiceFunction([&seen](const std::string&, const std::vector<std::string>&) {
    const bool ran = reentrantCall([&seen] { seen.push_back("call-out"); });
    seen.push_back(ran ? "ran" : "held");
    return 2;  // Retry
  });
  ErrorInfo e;
  e.canRetry = true;
  EXPECT_EQ(raiseError(e).kind, ErrorOutcome::Retry);
  setErrorQuestionHook(nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"up", "held", "answered"}));
  EXPECT_FALSE(errorQuestionUp());
  bool ran = false;
  EXPECT_TRUE(reentrantCall([&ran] { ran = true; }));
  EXPECT_TRUE(ran) << "after the answer the call-outs run again";
}

TEST_F(DefaultHandlerTest, QuitWritesErrorLineAndCallStackAndExitsWithOne) {
  // The error's operation comes from the name passed to argumentError, not from the function that
  // raised it. Quit writes the error line and then one "Called from" line per frame, innermost
  // first with its line, and exits with 1.
  registerModule("handler", {{"T_FAILS", [](Args& a) { return argumentError("SUBSTR", a); }},
                             {"T_CALLS_FAILS", [](Args&) {
                                setCurrentLine(7);
                                return callByName("T_FAILS");
                              }}});
  answers = {1};
  try {
    callByName("T_CALLS_FAILS");
    FAIL() << "Quit returned";
  } catch (const ExitCalled& e) {
    EXPECT_EQ(e.code, 1);
  }
  EXPECT_EQ(shownText, "Error BASE/3012  Argument error: SUBSTR");
  EXPECT_EQ(shownOptions, std::vector<std::string>{"Quit"});
  EXPECT_EQ(errorOutput,
            "Error BASE/3012  Argument error: SUBSTR\r\n"
            "Called from T_FAILS(0)\r\n"
            "Called from T_CALLS_FAILS(7)\r\n");
  EXPECT_EQ(errorLevel(), 1);
}

TEST_F(DefaultHandlerTest, ZeroDivideAnswersZeroWithoutAlert) {
  // Division by zero, / and % alike, answers 0 without asking anything.
  EXPECT_EQ(evaluateExpression("10 / 0").asInteger(), 0);
  EXPECT_EQ(evaluateExpression("10 % 0").asInteger(), 0);
  EXPECT_EQ(asked, 0);
}

TEST_F(DefaultHandlerTest, WithoutChoiceFunctionQuitsAtOnce) {
  // With no choice function, an error quits at once and writes only the error line, with no call
  // stack.
  setErrorChoiceFunction(nullptr);
  EXPECT_THROW(compileBlock("{|v| ) }"), ExitCalled);
  EXPECT_EQ(errorOutput, "Error BASE/1449  Syntax error: &\r\n");
}

}  // namespace
}  // namespace rt
