// The command stream of the terminal connection: reading command blocks, taking
// their commands apart and applying them (screen regions, cursor, tones, clock and
// code blocks).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/args.h"

namespace client::script {

rt::Value TRMRECEIVESERVER(rt::Args& args);
rt::Value TRMFETCHCOMMAND(rt::Args& args);  // private to the module
rt::Value STR2A(rt::Args& args);

}  // namespace client::script

namespace client {

// The block end marker on the terminal connection.
inline constexpr std::string_view kBlockEndMarker = "|/END\\|";
// The separator after each piece of a screen-region payload.
inline constexpr std::string_view kPieceSeparator = "</E?>";
// The attribute byte of every cell whose attribute plane did not inflate.
inline constexpr char kFallbackAttribute = 32;

// Takes the command at the front of the block: returns its tag and sets the
// payload, or returns an empty text when no command can be taken (see the comments
// in the implementation for what is then left of the block).
std::string fetchCommand(std::string& block, std::string& payload);

// The pieces of the text that are each followed by the separator; the text is left
// holding what follows the last separator.
std::vector<std::string> splitBySeparator(std::string& text, std::string_view separator);

// One-shot inflate of a zlib stream into at most `capacity` bytes: the inflated
// bytes, or none when the stream is damaged, cut short or inflates to more. Only the
// first `keep` of the bytes are returned (and held while inflating).
std::optional<std::string> inflatePlane(std::string_view stream, int64_t capacity,
                                        size_t keep = SIZE_MAX);

// Restores a region from its planes: the cell buffer is each character byte followed
// by the next attribute byte (the attribute plane reused from its start when
// shorter); a failed attribute plane gives every cell the attribute 32, an empty one
// gives the characters alone as the buffer, a failed character plane an empty one.
void restoreRegion(int top, int left, int bottom, int right,
                   const std::optional<std::string>& characters,
                   const std::optional<std::string>& attributes);

// Decodes a screen-region payload and restores it into the screen buffer.
void applyScreenRegion(std::string_view payload);
// Applies the commands of one command block in order.
void applyBlock(std::string_view block);

}  // namespace client
