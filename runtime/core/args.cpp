// Arguments of native script functions and their lenient readers.
#include "runtime/core/args.h"

#include <cstdint>

namespace rt {

namespace {

// A function-local static, so the reference returned for a missing argument stays valid.
const Value& nilValue() {
  static const Value nil;
  return nil;
}

// A non-number reads as 0. A number outside the 32-bit range saturates: 5e9 reads as INT32_MAX.
int32_t clampToInt32(const Value& v) {
  if (!v.isNumber()) return 0;
  const int64_t n = v.asInteger();
  if (n > INT32_MAX) return INT32_MAX;
  if (n < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(n);
}

}  // namespace

const Value& Args::operator[](int i) const {
  if (i < 1 || i > count()) return nilValue();
  const CallArg& a = args_[i - 1];
  // A by-reference argument is read through the caller's variable, so the callee sees its current
  // value.
  return a.ref ? *a.ref : a.value;
}

void Args::setRef(int i, Value v) const {
  // Quietly ignored for a missing argument or one passed by value.
  if (byRef(i)) *args_[i - 1].ref = std::move(v);
}

int32_t Args::integer(int i) const { return clampToInt32((*this)[i]); }

double Args::number(int i) const { return (*this)[i].asDouble(); }

std::string Args::text(int i) const { return (*this)[i].asText(); }

bool Args::flag(int i) const {
  const Value& v = (*this)[i];
  if (v.isLogical()) return v.asLogical();
  if (v.isNumber()) return v.asDouble() != 0.0;
  return false;
}

size_t Args::clampedCount(int i, size_t cap) const {
  return rt::clampedCount((*this)[i].asInteger(), cap);
}

size_t Args::partCount(int i, size_t whole) const {
  const Value& v = (*this)[i];
  // For whole 10: a count of -1 or a text takes 10, a count of 3 takes 3, and a count of 20 is
  // clamped to 10.
  return v.isNumber() && v.asInteger() >= 0 ? clampedCount(i, whole) : whole;
}

std::vector<Value> argumentValues(std::span<const CallArg> args) {
  std::vector<Value> values;
  values.reserve(args.size());
  for (const CallArg& a : args) values.push_back(a.ref ? *a.ref : a.value);
  return values;
}

uint32_t Args::handle(int i) const {
  // The number is cut to 64 bits and then to its low 32 bits, so -1 reads as 4294967295.
  return static_cast<uint32_t>(static_cast<uint64_t>((*this)[i].asInteger()));
}

}  // namespace rt
