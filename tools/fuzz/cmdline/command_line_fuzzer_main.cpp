// libFuzzer's entry into the command-line target.
#include "command_line_fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::runCommandLine(data, size);
  return 0;
}
