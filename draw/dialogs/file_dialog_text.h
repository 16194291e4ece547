// The texts and buffers of the open and save file dialogs: the filter text built
// from {description, pattern} pairs, the copy of it that the platform reads, the
// file buffers of the two cores and the split of a multiple selection.
//
// Portable: no Windows header, so the native build tests it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/value.h"

// The platform's path limit: the save dialog's file buffer holds this many characters.
inline constexpr size_t DRAW_SAVE_PATH_LIMIT = 260;
// The longest initial folder the dialogs are handed: the platform's limit on the path
// of a folder. A longer text names no folder the platform can have, and its dialog
// copies the folder into a buffer of the path limit without checking.
inline constexpr size_t DRAW_INITIAL_FOLDER_LIMIT = 248;
// The longest default extension the dialogs are handed: with the dot, the longest that
// still fits the path limit after the shortest file path ("C:\x"). The dialog appends
// it to the chosen path in a buffer of the path limit without checking.
inline constexpr size_t DRAW_DEFAULT_EXTENSION_LIMIT = DRAW_SAVE_PATH_LIMIT - 6;
// The open dialog's buffer when no file text is given.
inline constexpr size_t DRAW_OPEN_BUFFER_DEFAULT = 1024;
// The file text of a multiple selection: this many blanks.
inline constexpr size_t DRAW_MULTIPLE_SELECTION_SIZE = 32000;
// The file text of a single selection: padded with zero bytes (or cut) to this length,
// so that the open dialog's buffer, one byte longer, holds every path the platform can
// give: the path limit with its terminating zero. A shorter buffer makes the dialog
// fail on a longer path, and the choice comes back as a cancel does.
inline constexpr size_t DRAW_SINGLE_SELECTION_SIZE = DRAW_SAVE_PATH_LIMIT - 1;
// The platform's allow-multiple-selection flag, and the flag of its Explorer-style
// dialog (without it a multiple selection comes back in the old style).
inline constexpr int DRAW_OFN_ALLOWMULTISELECT = 512;
inline constexpr int DRAW_OFN_EXPLORER = 0x80000;

// The filter text of a list of pairs, as script code joins it: for each pair the
// description, a zero byte, the pattern and a zero byte. The list's length comes from
// LEN and each pair is read as script code reads it, so a list or pair of the wrong
// kind raises the runtime's own error (and a description or pattern that is no text
// raises the "+" argument error); the result is then what the error handler answered.
rt::Value draw_FilterText(const rt::Value& pairs);

// Whether a text, up to its first zero byte (where the platform stops reading), has
// at most `limit` characters.
bool draw_TextFits(std::string_view text, size_t limit);

// The filter as the platform reads it: the pairs' strings up to an empty one. The
// copy always ends in two zero bytes after the text, so that a text without its
// terminating zero pair (one cut in the middle of a pair, for example) cannot make
// the platform read past its end.
// When the user names a file without an extension, the dialog appends the extension
// of the selected pattern (the text after the first dot of its first ";"-separated
// part) to the path in a buffer of the path limit, without checking. A part with an
// extension of more than DRAW_DEFAULT_EXTENSION_LIMIT characters matches no file and
// would overrun that buffer: it is left out of its pattern, and a pair whose pattern
// keeps no part is left out of the filter. The pairs' numbers then differ from the
// given ones: `platformIndex` and `givenIndex` translate them. Every other filter is
// handed on as it is.
struct DrawPlatformFilter {
  std::string text;
  std::vector<uint32_t> leftOut;  // the given pairs (numbered from 1) left out, ascending

  // The filter index to hand the platform for a given one: a left-out pair's number
  // gives the pair after it; 0 (no filter chosen) stays 0.
  uint32_t platformIndex(uint32_t given) const;
  // The given filter index of one the platform hands back.
  uint32_t givenIndex(uint32_t platform) const;
};
DrawPlatformFilter draw_PlatformFilter(std::string_view filter);

// The open dialog's file buffer: one byte more than a non-empty file text, else
// 1024 bytes; it holds the file text up to its first zero byte, the rest zero.
std::string draw_OpenFileBuffer(const rt::Value& file);
// The save dialog's buffer: 260 characters and a terminating zero; it holds the file
// text up to its first zero byte, cut to 260 characters, the rest zero.
std::string draw_SaveFileBuffer(const rt::Value& file);
// The text of a buffer up to its first zero byte.
std::string draw_BufferText(std::string_view buffer);

// Whether a file text, joined to the longest of the folders a dialog may open in,
// still fits the path limit with its terminating zero. A text that starts with a
// drive or a backslash is a whole path and joins no folder. When the user presses OK
// on a name that does not fit, the dialog joins it to its folder in a buffer of the
// path limit without checking and then reads a path it never wrote.
bool draw_FileTextJoinsFolders(std::string_view file, const std::vector<std::string>& folders);

// The full paths of a multiple selection as the platform leaves it in the buffer:
// the directory, a zero byte, each name and a zero byte, and one more zero byte; or,
// for one file, its full path and two zero bytes. Each name becomes directory + "\" +
// name. A buffer without two adjacent zero bytes but with a path before its first
// zero byte gives that one path; one without any zero byte gives no path.
// The old-style dialog (`explorer` false) leaves the directory and the names separated
// by blanks up to a zero byte, or one full path; the paths are made the same way.
std::vector<std::string> draw_SplitMultipleSelection(std::string_view buffer, bool explorer = true);
