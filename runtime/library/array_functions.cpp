// Array functions: ARRAY, AADD, ASIZE, ACLONE, ASCAN, AEVAL, ADEL, AINS.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "runtime/compiler/operators.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/errors.h"
#include "runtime/core/limits.h"
#include "runtime/core/symbols.h"
#include "runtime/library/library.h"

namespace rt::library {

namespace {

// The nested arrays of ARRAY, made one dimension after the other: a call may name
// any number of dimensions, and a recursion per dimension would run the native
// stack out long before the element limit is reached.
Value makeDimensions(const std::vector<size_t>& sizes) {
  Value root = Value::newArray(sizes.front());
  std::vector<ArrayRef> level{root.asArray()};
  for (size_t d = 1; d < sizes.size() && !level.empty(); ++d) {
    std::vector<ArrayRef> next;
    next.reserve(level.size() * sizes[d - 1]);  // within the element limit
    for (const ArrayRef& array : level) {
      for (Value& element : *array) {
        element = Value::newArray(sizes[d]);
        next.push_back(element.asArray());
      }
    }
    level = std::move(next);
  }
  return root;
}

// ARRAY(n1 [, n2 ...]): an array of n1 elements, each an array of n2, and so on.
// The element count, the product of the sizes, is taken in 64 bits with an overflow
// check: in a 32-bit size_t, 65536 x 65536 would wrap to 0 and pass the limit.
Value fnArray(Args& args) {
  if (args.count() == 0) return Value();
  std::vector<size_t> sizes;
  uint64_t total = 1;
  for (int i = 1; i <= args.count(); ++i) {
    if (!args[i].isNumber()) return argumentError("ARRAY", args);
    const int64_t n = args[i].asInteger();
    if (n < 0 || static_cast<uint64_t>(n) > limits().maxArrayLength)
      return arrayTooLarge("ARRAY", args);
    sizes.push_back(static_cast<size_t>(n));
    if (n > 0 && (__builtin_mul_overflow(total, static_cast<uint64_t>(n), &total) ||
                  total > limits().maxArrayLength)) {
      return arrayTooLarge("ARRAY", args);
    }
  }
  return makeDimensions(sizes);
}

Value fnAAdd(Args& args) {
  if (!args[1].isArray()) return argumentError("AADD", args);
  const ArrayRef array = args[1].asArray();
  if (array->size() >= limits().maxArrayLength) return arrayTooLarge("AADD", args);
  array->push_back(args[2]);
  return args[2];
}

Value fnASize(Args& args) {
  if (!args[1].isArray() || !args[2].isNumber()) return argumentError("ASIZE", args);
  const int64_t n = args[2].asInteger();
  if (n > 0 && static_cast<uint64_t>(n) > limits().maxArrayLength)
    return arrayTooLarge("ASIZE", args);
  const ArrayRef array = args[1].asArray();
  array->resize(n < 0 ? 0 : static_cast<size_t>(n));
  return args[1];
}

// ACLONE copies nested arrays too, keeping their sharing: an array that appears
// twice (or contains itself) is copied once. Like ARRAY, a copy is a "Bound error"
// when it holds more elements than the array limit, counted as ARRAY counts them:
// the innermost elements, not the slots that only hold the nested arrays (so
// ARRAY(10, 10) counts 100, and ACLONE copies whatever ARRAY can make). An element
// is a slot holding anything but an array still to be copied (a value, or an array
// copied already), and an empty array counts as one. Without the limit, arrays that
// share their elements could be built to hold twice as much with each statement,
// and copying them would take all memory.
Value fnAClone(Args& args) {
  if (!args[1].isArray()) return Value();
  std::unordered_map<const ArrayData*, ArrayRef> copies;
  std::vector<std::pair<ArrayRef, ArrayRef>> pending;
  size_t elements = 0;
  auto count = [&](size_t n) {
    elements += n;
    return elements > limits().maxArrayLength;
  };
  // The copy of source, made (empty, filled below) the first time it is met.
  auto copyOf = [&](const ArrayRef& source, bool& isNew) {
    auto it = copies.find(source.get());
    isNew = it == copies.end();
    if (!isNew) return it->second;
    auto copy = std::make_shared<ArrayData>(source->size());
    copies.emplace(source.get(), copy);
    pending.emplace_back(source, copy);
    return copy;
  };
  bool isNew = true;
  const ArrayRef root = copyOf(args[1].asArray(), isNew);
  bool tooMany = false;
  while (!pending.empty() && !tooMany) {
    auto [source, copy] = std::move(pending.back());
    pending.pop_back();
    if (source->empty()) tooMany = count(1);
    for (size_t i = 0; i < source->size() && !tooMany; ++i) {
      const Value& v = (*source)[i];
      isNew = false;
      (*copy)[i] = v.isArray() ? Value::array(copyOf(v.asArray(), isNew)) : v;
      if (!isNew) tooMany = count(1);
    }
  }
  if (tooMany) return arrayTooLarge("ACLONE", args);
  return Value::array(root);
}

// The range [first, last) of elements that start and count select (1-based start).
void range(Args& args, size_t size, int startArg, size_t& first, size_t& last) {
  const int64_t start = args[startArg].isNumber() ? args[startArg].asInteger() : 1;
  first = start > 1 ? clampedCount(start - 1, size) : 0;
  last = size;
  if (args[startArg + 1].isNumber()) last = first + args.clampedCount(startArg + 1, size - first);
}

// ASCAN(array, value or block [, start [, count]]): the first matching position, 0
// when none. A block is evaluated with the element and its position and matches
// when it returns .T.
Value fnAScan(Args& args) {
  if (!args[1].isArray()) return Value::integer(0);
  const ArrayRef array = args[1].asArray();
  const Value target = args[2];
  size_t first, last;
  range(args, array->size(), 3, first, last);
  for (size_t i = first; i < last && i < array->size(); ++i) {
    const Value element = (*array)[i];
    const bool match = target.isBlock()
                           ? evaluate(target, {element, Value::integer(int64_t(i) + 1)}).asLogical()
                           : valuesMatch(element, target);
    if (match) return Value::integer(static_cast<int64_t>(i) + 1);
  }
  return Value::integer(0);
}

// AEVAL(array, block [, start [, count]]): evaluates the block with each element and
// its position; returns the array.
Value fnAEval(Args& args) {
  if (!args[1].isArray() || !args[2].isBlock()) return argumentError("AEVAL", args);
  const ArrayRef array = args[1].asArray();
  const Value block = args[2];
  size_t first, last;
  range(args, array->size(), 3, first, last);
  for (size_t i = first; i < last && i < array->size(); ++i) {
    const Value element = (*array)[i];
    evaluate(block, {element, Value::integer(static_cast<int64_t>(i) + 1)});
  }
  return args[1];
}

// ADEL(array, n): removes element n, the others move up, the last becomes NIL.
Value fnADel(Args& args) {
  if (!args[1].isArray()) return argumentError("ADEL", args);
  const ArrayRef array = args[1].asArray();
  const int64_t n = args[2].asInteger();
  if (n >= 1 && static_cast<uint64_t>(n) <= array->size()) {
    array->erase(array->begin() + (n - 1));
    array->emplace_back();
  }
  return args[1];
}

// AINS(array, n): a NIL element at n, the others move down, the last is lost.
Value fnAIns(Args& args) {
  if (!args[1].isArray()) return argumentError("AINS", args);
  const ArrayRef array = args[1].asArray();
  const int64_t n = args[2].asInteger();
  if (n >= 1 && static_cast<uint64_t>(n) <= array->size()) {
    array->pop_back();
    array->insert(array->begin() + (n - 1), Value());
  }
  return args[1];
}

constexpr FunctionDef kFunctions[] = {
    {"ARRAY", fnArray, "(count, ...) -> array"},
    {"AADD", fnAAdd, "(array, any) -> any"},
    {"ASIZE", fnASize, "(array, count) -> array"},
    {"ACLONE", fnAClone, "(array) -> array"},
    {"ASCAN", fnAScan, "(array, any, index?, count?) -> count"},
    {"AEVAL", fnAEval, "(array, block, index?, count?) -> array"},
    {"ADEL", fnADel, "(array, index) -> array"},
    {"AINS", fnAIns, "(array, index) -> array"},
};

}  // namespace

std::span<const FunctionDef> arrayFunctions() { return kFunctions; }

}  // namespace rt::library
