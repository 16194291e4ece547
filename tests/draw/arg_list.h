// Arguments of one native call made by a test, kept alive as long as the object.
#pragma once

#include <initializer_list>
#include <span>
#include <vector>

#include "runtime/value.h"
#include "runtime/vm.h"

namespace draw_test {

class ArgList {
 public:
  ArgList(std::initializer_list<rt::Value> values) : args_(values.begin(), values.end()) {}
  explicit ArgList(const std::vector<rt::Value>& values) : args_(values.begin(), values.end()) {}
  rt::Args args() { return rt::Args(std::span<rt::CallArg>(args_)); }

 private:
  std::vector<rt::CallArg> args_;
};

// Calls a native script function with the values as its arguments.
inline rt::Value invoke(rt::Value (*function)(rt::Args&), std::initializer_list<rt::Value> values) {
  ArgList list(values);
  rt::Args args = list.args();
  return function(args);
}

}  // namespace draw_test
