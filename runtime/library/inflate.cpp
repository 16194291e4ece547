// One zlib stream inflated in memory, within a byte limit.
#include "runtime/library/inflate.h"

#include <zlib.h>

#include <algorithm>

namespace rt {

std::optional<std::string> inflateStream(std::string_view data, size_t limit) {
  return inflateStream(data, limit, limit);
}

std::optional<std::string> inflateStream(std::string_view data, size_t limit, size_t keep) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return std::nullopt;
  std::string out;
  size_t total = 0;  // inflated so far, kept or not
  size_t consumed = 0;
  int status = Z_OK;
  char chunk[16384];
  while (status == Z_OK) {
    // uInt counts: feed the input in pieces that always fit.
    const size_t remaining = data.size() - consumed;
    const uInt feed = static_cast<uInt>(std::min<size_t>(remaining, 1u << 30));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + consumed));
    stream.avail_in = feed;
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    status = inflate(&stream, Z_NO_FLUSH);
    consumed += feed - stream.avail_in;
    const size_t produced = sizeof chunk - stream.avail_out;
    if (produced > limit - total) {
      status = Z_BUF_ERROR;  // it would inflate to more than allowed
      break;
    }
    total += produced;
    if (out.size() < keep) out.append(chunk, std::min(produced, keep - out.size()));
    if (status == Z_OK && produced == 0 && stream.avail_in == 0) status = Z_BUF_ERROR;  // cut
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

}  // namespace rt
