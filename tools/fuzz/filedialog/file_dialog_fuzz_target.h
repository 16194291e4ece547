// The fuzz entry point of the file dialogs' texts: the bytes are a file text given by
// script code, the filter pairs cut from it, and the buffer the platform leaves after
// a selection.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

void runFileDialogTexts(const uint8_t* data, size_t size);

}  // namespace fuzz
