// The fuzz entry point of the command stream: the bytes are one command block as
// the terminal connection delivers it (without its end marker), applied to a
// screen of 25 x 80.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

void runCommandBlock(const uint8_t* data, size_t size);

}  // namespace fuzz
