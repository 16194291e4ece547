// Clipboard text of the console window: "Mark and Copy" and the clipboard property
// read and write text in the clipboard format that follows the font's character set.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "console/window_record.h"

// CF_OEMTEXT while the font uses the OEM character set (255), else CF_TEXT.
UINT wvt_ClipboardFormat(const WvtWindow* record);

// Opens the clipboard without an owner window, empties it and puts the bytes and a
// terminating zero under `format`. False, and nothing changed, when the clipboard
// cannot be opened or the memory cannot be had.
bool wvt_PutClipboardText(UINT format, std::string_view bytes);

// The clipboard text in `format` up to its first zero byte; "" when the format is
// not there or the clipboard cannot be opened.
std::string wvt_GetClipboardText(UINT format);
