/*
 * Reads and writes script array elements by 1-based index, raising the language's array errors for
 * a non-array or an out-of-range index.
 */
#include "console/draw/script_access.h"

#include <utility>

namespace {

// Locates element k as the expression language does; false (after the error) when
// it cannot be reached.
bool locate(const rt::Value& array, int64_t k, bool write) {
  rt::ErrorInfo error;
  error.operation = write ? "array assign" : "array access";
  error.arguments = {array, rt::Value::integer(k)};
  if (!array.isArray()) {
    error.genCode = rt::kGenArgument;
    error.subCode = write ? 1069 : 1068;
  } else if (k < 1 || static_cast<uint64_t>(k) > array.asArray()->size()) {
    error.genCode = rt::kGenBound;
    error.subCode = write ? 1133 : 1132;
  } else {
    return true;
  }
  rt::raiseError(std::move(error));
  return false;
}

}  // namespace

rt::Value draw_ScriptElement(const rt::Value& array, int64_t k) {
  // After the raised error the read yields NIL.
  if (!locate(array, k, false)) return rt::Value();
  return (*array.asArray())[static_cast<size_t>(k - 1)];
}

void draw_ScriptStore(const rt::Value& array, int64_t k, rt::Value value) {
  if (locate(array, k, true)) (*array.asArray())[static_cast<size_t>(k - 1)] = std::move(value);
}
