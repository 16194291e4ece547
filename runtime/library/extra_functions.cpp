// The runtime's extras: BS_ATOKENS (split a text), BS_UNCOMPRESS (zlib inflate)
// and CHARMIX (interleave two texts).
#include <algorithm>

#include "runtime/core/args.h"
#include "runtime/core/errors.h"
#include "runtime/core/limits.h"
#include "runtime/core/symbols.h"
#include "runtime/library/inflate.h"
#include "runtime/library/library.h"
#include "runtime/library/text_tools.h"

namespace rt::library {

namespace {

// BS_ATOKENS(text [, separator]): the pieces between the separators (default " "),
// empty ones kept; an empty text gives one empty piece. More pieces than an array
// may hold is the array limit's bound error: a caller counts on every piece.
Value fnATokens(Args& args) {
  Value substitute;
  if (!needText(args, 1, "BS_ATOKENS", substitute)) return substitute;
  if (args.given(2) && !needText(args, 2, "BS_ATOKENS", substitute)) return substitute;
  const bool ownSeparator = args[2].isText() && !args[2].asText().empty();
  const std::string_view separator = ownSeparator ? std::string_view(args[2].asText()) : " ";
  const std::string& text = args[1].asText();
  if (countPieces(text, separator) > limits().maxArrayLength) {
    return arrayTooLarge("BS_ATOKENS", args);
  }
  auto pieces = std::make_shared<ArrayData>();
  for (std::string& piece : splitText(text, separator)) {
    pieces->push_back(Value::text(std::move(piece)));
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
  size_t limit = limits().maxTextLength;
  if (args.given(2)) {
    const int64_t n = args[2].asInteger();
    limit = n <= 0 ? 0 : std::min<uint64_t>(static_cast<uint64_t>(n), limit);
  }
  std::optional<std::string> out = inflateStream(args[1].asText(), limit);
  if (!out) return Value();
  return Value::text(std::move(*out));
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
  return Value::text(interleave(chars, attributes));
}

constexpr FunctionDef kFunctions[] = {
    {"BS_ATOKENS", fnATokens, "(text, text?) -> array<text>"},
    {"BS_UNCOMPRESS", fnUncompress, "(text, count?) -> text|nil"},
    {"CHARMIX", fnCharMix, "(text, text?) -> text"},
};

}  // namespace

std::span<const FunctionDef> extraFunctions() { return kFunctions; }

}  // namespace rt::library
