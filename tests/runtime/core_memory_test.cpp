// A request for memory that fails while a script runs: the 2 GB address space of the
// 32-bit build runs out long before the runtime's limits do. The failure is the
// runtime's "Memory low" error through the error handler, never an internal error
// that ends the program. Requests above 32 MB fail here (tests/support), so the
// scripts below hit it in every build.
#include <gtest/gtest.h>

#include <string>

#include "core_fixture.h"
#include "runtime/core/calls.h"
#include "runtime/core/errors.h"
#include "runtime/core/requests.h"
#include "tests/support/allocation_probe.h"
#include "tests/support/value_text.h"

namespace rt {
namespace {

using test_support::AllocationLimit;
using test_support::valueText;
using testing::CoreTest;
using testing::ExitCalled;

constexpr size_t kRoom = size_t{32} << 20;

// Forty texts of 64 MB each: within every limit, and 2.5 GB in all.
constexpr const char* kFortyLargeTexts =
    "EVAL({|a| AEVAL(a, {|x, i| a[i] := SPACE(67108864)}), LEN(a)}, ARRAY(40))";

using MemoryTest = CoreTest;

TEST_F(MemoryTest, FailedRequestsAreMemoryErrorsOfTheOperation) {
  const struct {
    const char* text;
    const char* answer;     // with the handler's substitute NIL
    const char* operation;  // of each error
    size_t errors;
  } cases[] = {
      {kFortyLargeTexts, "N:40", "SPACE", 40},
      {"REPLICATE('ab', 20000000)", "U", "REPLICATE", 1},
      {"x := SPACE(20000000), x + x", "U", "+", 1},
      {"x := SPACE(20000000), x - x", "U", "-", 1},
  };
  for (const auto& c : cases) {
    errors.clear();
    AllocationLimit limit(kRoom);
    EXPECT_EQ(valueText(eval(c.text)), c.answer) << c.text;
    EXPECT_GE(limit.refused(), c.errors) << c.text;
    ASSERT_EQ(errors.size(), c.errors) << c.text;
    for (const ErrorInfo& e : errors) {
      EXPECT_EQ(errorLine(e), std::string("Error BASE/5300  Memory low: ") + c.operation) << c.text;
      EXPECT_EQ(e.genCode, kGenMemory) << c.text;
      EXPECT_TRUE(e.canSubstitute) << c.text;
    }
  }
}

// What a block's own evaluation asks for outside any function or operator (here the
// elements of an array written in it) fails as the block's operation.
TEST_F(MemoryTest, FailedRequestsOfABlockAreMemoryErrorsOfTheBlock) {
  std::string elements = "1";
  for (int i = 1; i < 4096; ++i) elements += ", 1";
  const Value block = compileBlock("{|n| {" + elements + "}}");
  Value answer;
  {
    AllocationLimit limit(8192);
    answer = evaluate(block, {Value::integer(7)});
  }
  EXPECT_TRUE(answer.isNil());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errorLine(errors[0]), "Error BASE/5300  Memory low: (b)");
  ASSERT_EQ(errors[0].arguments.size(), 1u);
  EXPECT_EQ(errors[0].arguments[0].asInteger(), 7);
}

// The client runs a server's code block inside a call-out: "Quit" of the default
// handler ends the program with the error line and the calls, as for any error.
TEST_F(MemoryTest, QuitOfTheDefaultHandlerEndsWithTheErrorLine) {
  setErrorHandler(nullptr);
  std::vector<std::string> questions;
  setErrorChoiceFunction([&questions](const std::string& text, const std::vector<std::string>&) {
    questions.push_back(text);
    return 1;  // Quit
  });
  int exitCode = -1;
  {
    AllocationLimit limit(kRoom);
    try {
      reentrantCall([] { evaluate(compileBlock(std::string("{|| ") + kFortyLargeTexts + "}")); });
    } catch (const ExitCalled& exit) {
      exitCode = exit.code;
    }
  }
  setErrorChoiceFunction(nullptr);
  EXPECT_EQ(exitCode, 1);
  EXPECT_EQ(questions, std::vector<std::string>{"Error BASE/5300  Memory low: SPACE"});
  EXPECT_EQ(errorOutput.rfind("Error BASE/5300  Memory low: SPACE", 0), 0u) << errorOutput;
  EXPECT_NE(errorOutput.find("Called from SPACE(0)"), std::string::npos) << errorOutput;
  EXPECT_NE(errorOutput.find("Called from AEVAL(0)"), std::string::npos) << errorOutput;
  EXPECT_EQ(errorOutput.find("Internal error"), std::string::npos) << errorOutput;
}

}  // namespace
}  // namespace rt
