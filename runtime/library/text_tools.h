// Plain text operations behind the runtime's text functions (VAL, BS_ATOKENS, PADL /
// PADR / PADC, CHARMIX), for native code that needs the same rules without going
// through a script call. Argument checks and limits stay with each caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/value.h"

namespace rt {

// The leading number of a text, as VAL reads it: leading blanks and tabs skipped, an
// optional sign, digits with at most one decimal point. The number carries as many
// decimals as the text wrote; without a point and with at most 18 digits it is an
// integer. 0 when the text does not begin with a number.
Value leadingNumber(std::string_view text);

// The pieces of the text between the occurrences of the separator, empty ones kept;
// an empty text gives one empty piece, an empty separator the whole text. At most
// maxPieces pieces: the rest of the text is then dropped.
std::vector<std::string> splitText(std::string_view text, std::string_view separator,
                                   size_t maxPieces = SIZE_MAX);

// How many pieces splitText would give without a limit, counted without making them.
size_t countPieces(std::string_view text, std::string_view separator);

enum class PadSide { Left, Right, Centre };
// The text filled up with `fill` to `width` characters on the given side; centred
// text gets half of the missing characters on the left, rounded down. A text that is
// longer than the width keeps its first `width` characters.
std::string padText(std::string_view text, size_t width, PadSide side, char fill = ' ');

// Each character byte followed by the next attribute byte; the attributes start again
// from their first byte when they run out. Empty attributes leave the characters alone.
std::string interleave(std::string_view characters, std::string_view attributes);

}  // namespace rt
