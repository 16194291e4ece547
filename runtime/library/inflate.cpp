// One zlib stream inflated in memory, within a byte limit.
#include "runtime/library/inflate.h"

#include <zlib.h>

#include <algorithm>

namespace rt {

namespace {

// The inflate state of the calling thread, made once and reset for each stream: a
// state made and ended per stream costs two allocations (the state and zlib's
// 32 KiB window) and their release for every plane of every screen command.
class Inflater {
 public:
  Inflater() : ready_(inflateInit(&stream_) == Z_OK) {}
  ~Inflater() {
    if (ready_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  // The state, reset for a new stream; none when zlib could not make it.
  z_stream* fresh() { return ready_ && inflateReset(&stream_) == Z_OK ? &stream_ : nullptr; }

 private:
  z_stream stream_{};
  bool ready_;
};

}  // namespace

std::optional<std::string> inflateStream(std::string_view data, size_t limit) {
  return inflateStream(data, limit, limit);
}

std::optional<std::string> inflateStream(std::string_view data, size_t limit, size_t keep) {
  thread_local Inflater inflater;
  z_stream* const state = inflater.fresh();
  if (!state) return std::nullopt;
  z_stream& stream = *state;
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
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

}  // namespace rt
