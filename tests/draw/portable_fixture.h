// Shared pieces of the drawing library's portable tests: a headless terminal per
// test and argument lists built from values.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "runtime/headless_driver.h"
#include "runtime/modules.h"
#include "runtime/settings.h"
#include "runtime/terminal.h"
#include "runtime/value.h"
#include "runtime/vm.h"
#include "tests/draw/arg_list.h"

namespace draw_test {

inline rt::Value num(int64_t n) { return rt::Value::integer(n); }
inline rt::Value real(double d) { return rt::Value::number(d, 2); }
inline rt::Value text(const std::string& s) { return rt::Value::text(s); }
inline rt::Value flag(bool b) { return rt::Value::logical(b); }
inline rt::Value array(std::initializer_list<rt::Value> items) {
  rt::Value v = rt::Value::newArray(items.size());
  size_t i = 0;
  for (const rt::Value& item : items) (*v.asArray())[i++] = item;
  return v;
}

// A headless terminal of 25 x 80 as the calling thread's current terminal object,
// runtime settings at their defaults.
class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::registerTerminalFunctions();
    rt::settings() = rt::Settings{};
    session_ = std::make_unique<rt::headless::Session>(25, 80);
  }
  void TearDown() override { session_.reset(); }
  rt::Terminal* terminal() const { return session_->terminal(); }

 private:
  std::unique_ptr<rt::headless::Session> session_;
};

}  // namespace draw_test
