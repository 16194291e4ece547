// The fuzz entry point of the command line: the bytes are the arguments part of the
// process's command line, as WinMain receives it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

void runCommandLine(const uint8_t* data, size_t size);

}  // namespace fuzz
