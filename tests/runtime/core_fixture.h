// A fixture for runtime-core tests: each starts from the test program's start state
// and returns to it at its end (runtime/core/state.h); errors are recorded and
// answered by a chosen outcome, the process exit becomes an exception, the error
// output is captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/compiler/compiler.h"
#include "runtime/core/errors.h"
#include "runtime/core/gc.h"
#include "runtime/core/requests.h"
#include "runtime/core/settings.h"
#include "runtime/core/state.h"

namespace rt::testing {

struct ExitCalled {
  int code;
};

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetToStartState();
    setErrorHandler([this](const ErrorInfo& e) {
      errors.push_back(e);
      ErrorOutcome outcome;
      outcome.kind = ErrorOutcome::Default;
      outcome.substitute = substitute;
      return outcome;
    });
    setExitHook([](int code) { throw ExitCalled{code}; });
    setErrorOutput([this](std::string_view text) { errorOutput += text; });
  }
  // What a test registered or left behind goes, the cycles it made are collected.
  void TearDown() override { resetToStartState(); }

  // Evaluates an expression; errors are recorded in `errors`.
  Value eval(std::string_view text) { return evaluateExpression(text); }
  int lastErrorCode() const { return errors.empty() ? 0 : errors.back().subCode; }

  std::vector<ErrorInfo> errors;
  Value substitute;  // what the recording handler answers
  std::string errorOutput;
};

}  // namespace rt::testing
