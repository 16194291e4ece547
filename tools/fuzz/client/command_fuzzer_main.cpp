// libFuzzer's entry into the command-stream target.
#include "command_fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::runCommandBlock(data, size);
  return 0;
}
