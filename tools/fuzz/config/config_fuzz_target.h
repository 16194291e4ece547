// The fuzz entry point of the configuration file reader: the bytes are the whole
// file beside the executable, read by the parameter resolution when the command
// line gives no address.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

void runConfigFile(const uint8_t* data, size_t size);

}  // namespace fuzz
