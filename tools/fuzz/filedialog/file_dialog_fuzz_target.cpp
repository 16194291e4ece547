// The same bytes serve as the file text of both dialogs, as the buffer a selection
// leaves, and, cut at their zero bytes, as {description, pattern} pairs of a filter.
// Besides the sanitizers, the target checks what the texts promise: both file buffers
// have their sizes, end in a zero byte and hold the file text up to its first zero
// byte (the save buffer cut to 260 characters); the filter is each description and
// pattern followed by a zero byte, and its platform copy the filter with two more zero
// bytes when no pattern holds an extension too long for a path; a selection gives no more paths
// than the buffer has zero bytes, none of them holding a zero byte.
#include "file_dialog_fuzz_target.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "draw/dialogs/file_dialog_text.h"
#include "runtime/core/gc.h"
#include "runtime/library/library.h"
#include "tools/fuzz/fuzz_check.h"

namespace fuzz {

namespace {

std::string upToZero(std::string_view text) { return std::string(text.substr(0, text.find('\0'))); }

void checkFileBuffers(std::string_view text) {
  const rt::Value file = rt::Value::text(std::string(text));
  const std::string open = draw_OpenFileBuffer(file);
  check(open.size() == (text.empty() ? DRAW_OPEN_BUFFER_DEFAULT : text.size() + 1),
        "the open buffer has the wrong size");
  check(open.back() == '\0', "the open buffer does not end in a zero byte");
  check(draw_BufferText(open) == upToZero(text), "the open buffer lost the file text");

  const std::string save = draw_SaveFileBuffer(file);
  check(save.size() == DRAW_SAVE_PATH_LIMIT + 1, "the save buffer has the wrong size");
  check(save.back() == '\0', "the save buffer does not end in a zero byte");
  const std::string name = upToZero(text);
  check(draw_BufferText(save) == name.substr(0, std::min(name.size(), DRAW_SAVE_PATH_LIMIT)),
        "the save buffer lost the file text");
}

void checkFilter(std::string_view text) {
  std::vector<std::string> pieces;
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\0', start), text.size());
    pieces.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  rt::Value pairs = rt::Value::newArray(0);
  std::string expected;
  for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
    rt::Value pair = rt::Value::newArray(2);
    (*pair.asArray())[0] = rt::Value::text(pieces[i]);
    (*pair.asArray())[1] = rt::Value::text(pieces[i + 1]);
    pairs.asArray()->push_back(pair);
    expected += pieces[i] + '\0' + pieces[i + 1] + '\0';
  }
  const rt::Value filter = draw_FilterText(pairs);
  check(filter.isText() && filter.asText() == expected, "the filter text is not the pairs");
  const DrawPlatformFilter platform = draw_PlatformFilter(filter.asText());
  check(!platform.text.empty() && platform.text.back() == '\0',
        "the platform filter is not terminated");
  check(std::is_sorted(platform.leftOut.begin(), platform.leftOut.end()),
        "the left-out pairs are not in order");
  for (uint32_t left : platform.leftOut) {
    check(platform.givenIndex(platform.platformIndex(left)) > left,
          "a left-out pair's number maps back to itself or one before it");
  }
  // No text can hold an extension too long for a path: the filter goes as it is.
  const bool allShort = std::all_of(pieces.begin(), pieces.end(), [](const std::string& p) {
    return p.size() <= DRAW_DEFAULT_EXTENSION_LIMIT;
  });
  if (allShort) {
    check(platform.text == expected + std::string(2, '\0'), "the platform filter was changed");
  }
}

void checkSelection(std::string_view buffer) {
  const auto paths = draw_SplitMultipleSelection(buffer);
  check(paths.size() <= static_cast<size_t>(std::count(buffer.begin(), buffer.end(), '\0')),
        "more paths than the buffer has zero bytes");
  for (const std::string& path : paths) {
    check(path.find('\0') == std::string::npos, "a path holds a zero byte");
  }
}

// The texts reach the library's text functions by name: the target registers the
// library as a program's entry does, once.
void setUpOnce() {
  static const bool done = [] {
    rt::registerLibrary();
    return true;
  }();
  (void)done;
}

}  // namespace

void runFileDialogTexts(const uint8_t* data, size_t size) {
  setUpOnce();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkFileBuffers(text);
  checkFilter(text);
  checkSelection(text);
  rt::collectGarbage();
}

}  // namespace fuzz
