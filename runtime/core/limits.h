// The lengths, call counts and native stack that scripts run within.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rt {

// Limits that keep any script inside the process's means. Texts longer than
// maxTextLength raise "String overflow", arrays longer than maxArrayLength "Bound
// error". callBudget, when not negative, is the number of calls the machine still
// makes before every further call raises "Operation too complex" (the fuzz target
// uses it to end endless scripts; -1, the default, is no limit).
struct Limits {
  size_t maxTextLength = size_t{64} << 20;
  size_t maxArrayLength = size_t{4} << 20;
  int64_t callBudget = -1;
  size_t stackBudget = size_t{512} << 10;  // bytes of native stack script calls may use
};
Limits& limits();

}  // namespace rt
