/*
 * Turns argument 3 of the dialog functions into a callback (a block, or a function found by its
 * upper-cased name) and turns a callback's result into the dialog procedure's 32-bit answer.
 */
#include "draw/dialogs/dialog_callback.h"

#include "draw/base/arguments.h"
#include "runtime/core/symbols.h"

std::string draw_CallbackName(std::string_view text) {
  constexpr size_t kLongest = 63;
  std::string name;
  for (char c : text) {
    if (c == '\0' || c == ' ' || c == '\t' || name.size() == kLongest) break;
    name += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return name;
}

DrawCallback draw_ResolveCallback(const rt::Value& given) {
  if (given.isBlock()) return {given, DRAW_CALLBACK_BLOCK};
  if (given.isText()) {
    const std::string name = draw_CallbackName(given.asText());
    // An empty name, as from a text that starts with a blank, is never looked up, so it gives no
    // callback.
    if (const rt::Function* function = name.empty() ? nullptr : rt::findFunctionExact(name)) {
      return {rt::Value::symbol(function), DRAW_CALLBACK_FUNCTION};
    }
  }
  return {};
}

int32_t draw_CallbackAnswer(const rt::Value& result) {
  if (result.isDate()) return result.asDate();
  const int64_t n = draw_Integer64(result);
  // Going through unsigned types keeps the low 32 bits without signed overflow: 0x100000005
  // answers 5, and -1 stays -1.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(n)));
}
