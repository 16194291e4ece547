#include "draw/dialogs/file_dialog_text.h"

#include <algorithm>

#include "draw/base/script_access.h"
#include "runtime/compiler/operators.h"
#include "runtime/core/calls.h"

rt::Value draw_FilterText(const rt::Value& pairs) {
  const rt::Value zero = rt::Value::text(std::string(1, '\0'));
  rt::Value filter = rt::Value::text("");
  const int64_t count = rt::callByName("LEN", {pairs}).asInteger();
  for (int64_t i = 1; i <= count; ++i) {
    const rt::Value pair = draw_ScriptElement(pairs, i);
    rt::Value entry = rt::opAdd(draw_ScriptElement(pair, 1), zero);
    entry = rt::opAdd(rt::opAdd(entry, draw_ScriptElement(pair, 2)), zero);
    filter = rt::opAdd(filter, entry);
  }
  return filter;
}

std::string draw_PlatformFilter(std::string_view filter) {
  std::string copy(filter);
  // With the zero that ends the string's storage, three zero bytes follow the text:
  // enough to end a description, an empty pattern and the list.
  copy.append(2, '\0');
  return copy;
}

std::string draw_BufferText(std::string_view buffer) {
  return std::string(buffer.substr(0, buffer.find('\0')));
}

namespace {

// A buffer of `size` zero bytes that starts with the file text up to its first zero
// byte, cut to leave the last byte zero.
std::string fileBuffer(const rt::Value& file, size_t size) {
  std::string buffer(size, '\0');
  const std::string text = draw_BufferText(file.asText());
  std::copy_n(text.begin(), std::min(text.size(), size - 1), buffer.begin());
  return buffer;
}

}  // namespace

std::string draw_OpenFileBuffer(const rt::Value& file) {
  const size_t length = file.asText().size();
  return fileBuffer(file, length > 0 ? length + 1 : DRAW_OPEN_BUFFER_DEFAULT);
}

std::string draw_SaveFileBuffer(const rt::Value& file) {
  return fileBuffer(file, DRAW_SAVE_PATH_LIMIT + 1);
}

std::vector<std::string> draw_SplitMultipleSelection(std::string_view buffer, bool explorer) {
  if (!explorer) {
    // The old style's blanks become the Explorer style's zero bytes; a run of blanks
    // separates like one.
    std::string list;
    for (char c : draw_BufferText(buffer)) {
      if (c != ' ') {
        list += c;
      } else if (!list.empty() && list.back() != '\0') {
        list += '\0';
      }
    }
    if (list.empty()) return {};
    if (list.back() != '\0') list += '\0';
    list += '\0';
    return draw_SplitMultipleSelection(list, true);
  }
  const size_t pair = buffer.find(std::string_view("\0\0", 2));
  if (pair == std::string_view::npos) {
    // One chosen file whose path the platform ended with a single zero byte.
    const size_t end = buffer.find('\0');
    if (end == std::string_view::npos || end == 0) return {};
    return {std::string(buffer.substr(0, end))};
  }
  const std::string_view kept = buffer.substr(0, pair + 1);
  const size_t end = kept.find('\0');
  const std::string directory(kept.substr(0, end));
  std::string_view names = kept.substr(end + 1);
  if (names.empty()) return {directory};
  std::vector<std::string> paths;
  while (!names.empty()) {
    const size_t next = names.find('\0');
    paths.push_back(directory + "\\" + std::string(names.substr(0, next)));
    names.remove_prefix(next + 1);
  }
  return paths;
}
