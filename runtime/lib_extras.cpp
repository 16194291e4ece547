// The runtime's extras: BS_ATOKENS (split a text), BS_UNCOMPRESS (zlib inflate)
// and CHARMIX (interleave two texts).
#include <zlib.h>

#include <algorithm>

#include "runtime/library.h"

namespace rt::library {

namespace {

// BS_ATOKENS(text [, separator]): the pieces between the separators (default " "),
// empty ones kept; an empty text gives one empty piece.
Value fnATokens(Args& args) {
  Value substitute;
  if (!needText(args, 1, "BS_ATOKENS", substitute)) return substitute;
  if (args.given(2) && !needText(args, 2, "BS_ATOKENS", substitute)) return substitute;
  const std::string& text = args[1].asText();
  const bool ownSeparator = args[2].isText() && !args[2].asText().empty();
  const std::string separator = ownSeparator ? args[2].asText() : std::string(1, ' ');
  auto pieces = std::make_shared<ArrayData>();
  size_t pos = 0;
  for (;;) {
    const size_t at = text.find(separator, pos);
    if (pieces->size() >= limits().maxArrayLength) break;
    if (at == std::string::npos) {
      pieces->push_back(Value::text(text.substr(pos)));
      break;
    }
    pieces->push_back(Value::text(text.substr(pos, at - pos)));
    pos = at + separator.size();
  }
  return Value::array(std::move(pieces));
}

// BS_UNCOMPRESS(data [, limit]): one zlib stream inflated in one go, at most
// `limit` bytes (without a limit, up to the text length limit). NIL when the
// stream is damaged, cut short, or would inflate to more than the limit; bytes
// after the end of a complete stream are ignored.
Value fnUncompress(Args& args) {
  Value substitute;
  if (!needText(args, 1, "BS_UNCOMPRESS", substitute)) return substitute;
  if (args.given(2) && !needNumber(args, 2, "BS_UNCOMPRESS", substitute)) return substitute;
  const std::string& data = args[1].asText();
  size_t limit = limits().maxTextLength;
  if (args.given(2)) {
    const int64_t n = args[2].asInteger();
    limit = n <= 0 ? 0 : std::min<uint64_t>(static_cast<uint64_t>(n), limit);
  }
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return Value();
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  std::string out;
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
    if (out.size() + produced > limit) {
      status = Z_BUF_ERROR;  // it would inflate to more than allowed
      break;
    }
    out.append(chunk, produced);
    if (status == Z_OK && produced == 0 && stream.avail_in == 0) status = Z_BUF_ERROR;  // cut
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END) return Value();
  return Value::text(std::move(out));
}

// CHARMIX(characters [, attributes]): each character byte followed by the next
// attribute byte; the attributes start again from their first byte when they run
// out. Without attributes (NIL) every byte gets a blank; an empty attribute text
// leaves the characters alone.
Value fnCharMix(Args& args) {
  Value substitute;
  if (!needText(args, 1, "CHARMIX", substitute)) return substitute;
  if (args.given(2) && !needText(args, 2, "CHARMIX", substitute)) return substitute;
  const std::string& chars = args[1].asText();
  const std::string attributes = args[2].isText() ? args[2].asText() : std::string(" ");
  if (attributes.empty()) return args[1];
  if (chars.size() > limits().maxTextLength / 2) {
    return substituteError(kGenStringOverflow, 1234, "CHARMIX", {args[1], args[2]});
  }
  std::string out;
  out.resize(chars.size() * 2);
  for (size_t i = 0; i < chars.size(); ++i) {
    out[2 * i] = chars[i];
    out[2 * i + 1] = attributes[i % attributes.size()];
  }
  return Value::text(std::move(out));
}

constexpr FunctionDef kFunctions[] = {
    {"BS_ATOKENS", fnATokens},
    {"BS_UNCOMPRESS", fnUncompress},
    {"CHARMIX", fnCharMix},
};

}  // namespace

std::span<const FunctionDef> extraFunctions() { return kFunctions; }

}  // namespace rt::library
