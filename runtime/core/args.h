// Arguments of a native script function, counted from 1, and the native function's
// form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "runtime/core/value.h"

namespace rt {

// One argument as a caller passes it: a value, or a reference to the caller's
// variable (`@v`), which the callee may read and write.
struct CallArg {
  Value value;
  Value* ref = nullptr;  // when set, the argument is passed by reference and `value` is unused
  CallArg() = default;
  CallArg(Value v) : value(std::move(v)) {}
  static CallArg byRef(Value& variable) {
    CallArg a;
    a.ref = &variable;
    return a;
  }
};

// A count from a script as a size: never below 0 nor above cap. The number is
// compared with the cap while it is still 64 bits wide, so a count of 2^32 or more
// reads as the cap in the 32-bit build too, where a cast to its 32-bit size_t would
// wrap it to a small count.
inline size_t clampedCount(int64_t n, size_t cap) {
  if (n <= 0) return 0;
  return static_cast<uint64_t>(n) > cap ? cap : static_cast<size_t>(n);
}

class Args {
 public:
  explicit Args(std::span<CallArg> args) : args_(args) {}

  int count() const { return static_cast<int>(args_.size()); }
  // The value of argument i (1-based); NIL when i is past the last argument.
  const Value& operator[](int i) const;
  // Present: passed at all (an explicit NIL counts as present).
  bool present(int i) const { return i >= 1 && i <= count(); }
  // Given: present and not NIL.
  bool given(int i) const { return present(i) && !(*this)[i].isNil(); }
  bool byRef(int i) const { return present(i) && args_[i - 1].ref != nullptr; }
  // Writes a secondary result back to a by-reference argument; no effect otherwise.
  void setRef(int i, Value v) const;

  // Lenient readers of native functions: a missing, NIL or non-numeric number
  // reads as 0 and a fraction is cut toward zero; a non-text reads as the empty
  // text; a flag is a logical, or a number that is not 0.
  int32_t integer(int i) const;
  double number(int i) const;
  std::string text(int i) const;
  bool flag(int i) const;
  // A handle: the low 32 bits of the number.
  uint32_t handle(int i) const;
  // A count argument: the lenient number (cut toward zero, 64 bits wide) clamped to
  // [0, cap] as clampedCount above clamps it.
  size_t clampedCount(int i, size_t cap) const;
  // How much of something of size `whole` an optional count takes: all of it when
  // the count is left out, is no number or is negative; else the count clamped.
  size_t partCount(int i, size_t whole) const;

  std::span<CallArg> raw() const { return args_; }

 private:
  std::span<CallArg> args_;
};

// The values of the arguments, a by-reference one read from its variable (for the
// arguments of an error).
std::vector<Value> argumentValues(std::span<const CallArg> args);

using NativeFunction = Value (*)(Args& args);

}  // namespace rt
