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

bool draw_TextFits(std::string_view text, size_t limit) {
  return text.substr(0, text.find('\0')).size() <= limit;
}

namespace {

// Whether the dialog could append a part's extension to some path: one longer than
// a default extension may be fits after none.
bool extensionFits(std::string_view part) {
  const size_t dot = part.find('.');
  return dot == std::string_view::npos ||
         draw_TextFits(part.substr(dot + 1), DRAW_DEFAULT_EXTENSION_LIMIT);
}

// A pattern without the ";"-separated parts whose extension fits after no path.
std::string fittingParts(std::string_view pattern) {
  std::string kept;
  bool first = true;
  for (size_t at = 0; at <= pattern.size();) {
    const size_t end = std::min(pattern.find(';', at), pattern.size());
    const std::string_view part = pattern.substr(at, end - at);
    if (extensionFits(part)) {
      if (!first) kept += ';';
      kept += part;
      first = false;
    }
    at = end + 1;
  }
  return kept;
}

}  // namespace

DrawPlatformFilter draw_PlatformFilter(std::string_view filter) {
  DrawPlatformFilter result{std::string(filter), {}};
  std::string& text = result.text;
  // With the zero that ends the string's storage, three zero bytes follow the text:
  // enough to end a description, an empty pattern and the list.
  text.append(2, '\0');
  // The pairs up to an empty description. An empty pattern is left as it is: the
  // platform may stop there or read on, so what follows is looked at too.
  size_t at = 0;
  for (uint32_t pair = 1; text[at] != '\0'; ++pair) {
    const size_t patternAt = text.find('\0', at) + 1;
    const size_t patternEnd = text.find('\0', patternAt);
    const std::string_view pattern =
        std::string_view(text).substr(patternAt, patternEnd - patternAt);
    const std::string kept = fittingParts(pattern);
    if (kept.empty() && !pattern.empty()) {
      text.erase(at, patternEnd + 1 - at);
      result.leftOut.push_back(pair);
      continue;
    }
    text.replace(patternAt, pattern.size(), kept);
    at = patternAt + kept.size() + 1;
  }
  return result;
}

uint32_t DrawPlatformFilter::platformIndex(uint32_t given) const {
  const auto before = std::lower_bound(leftOut.begin(), leftOut.end(), given) - leftOut.begin();
  return given - static_cast<uint32_t>(before);
}

uint32_t DrawPlatformFilter::givenIndex(uint32_t platform) const {
  if (platform == 0) return 0;
  uint32_t given = platform;
  for (uint32_t left : leftOut) {
    if (left <= given) ++given;
  }
  return given;
}

std::string draw_BufferText(std::string_view buffer) {
  return std::string(buffer.substr(0, buffer.find('\0')));
}

bool draw_FileTextJoinsFolders(std::string_view file, const std::vector<std::string>& folders) {
  const bool wholePath =
      file.starts_with('\\') || file.starts_with('/') || (file.size() >= 2 && file[1] == ':');
  size_t joined = file.size();
  if (!wholePath) {
    for (const std::string& folder : folders) {
      const bool ends = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
      joined = std::max(joined, folder.size() + (ends ? 0 : 1) + file.size());
    }
  }
  return joined < DRAW_SAVE_PATH_LIMIT;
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
