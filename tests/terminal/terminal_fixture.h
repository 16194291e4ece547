// A headless terminal for each test, which starts from the test program's start state
// and returns to it (runtime/core/state.h), and the program's end turned into an
// exception so that quit, cancel and internal errors can be observed. The terminal layer's tests
// look into the terminal object's fields (terminal_object.h), which drivers cannot.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/core/requests.h"
#include "runtime/core/settings.h"
#include "runtime/core/state.h"
#include "runtime/headless/headless_driver.h"
#include "runtime/terminal/alert.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/program.h"
#include "runtime/terminal/terminal_object.h"

struct ProgramEnded {
  int exitCode;
};

struct InternalErrorRaised {
  int code;
  std::string text;
};

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::resetToStartState();
    rt::installErrorAlert();
    rt::setExitHook([](int code) { throw ProgramEnded{code}; });
    rt::setInternalErrorHook([](int code, const std::string& text) {
      throw InternalErrorRaised{code, text};
    });
    session_ = std::make_unique<rt::headless::Session>(25, 80);
  }
  void TearDown() override {
    session_.reset();
    rt::resetToStartState();
  }
  rt::Terminal* terminal() const { return session_->terminal(); }

 private:
  std::unique_ptr<rt::headless::Session> session_;
};
