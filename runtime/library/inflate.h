// Inflating one zlib stream in memory (BS_UNCOMPRESS and the command stream's planes).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

// The bytes that one zlib stream inflates to, at most `limit` of them. None when the
// stream is damaged, cut short, or would inflate to more than the limit; bytes after
// the end of a complete stream are ignored. Memory grows with what the stream really
// holds, never with the limit.
std::optional<std::string> inflateStream(std::string_view data, size_t limit);
// The same check of the whole stream against the limit, keeping only its first
// `keep` bytes: the rest is inflated into a scratch buffer and dropped, so memory
// never grows beyond `keep` whatever the stream holds.
std::optional<std::string> inflateStream(std::string_view data, size_t limit, size_t keep);

}  // namespace rt
