// The fuzz entry point: compiles the bytes as the body of a one-parameter code
// block, as the command stream does with a "BLK" payload, and evaluates it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

void runBlockBody(const uint8_t* data, size_t size);

}  // namespace fuzz
