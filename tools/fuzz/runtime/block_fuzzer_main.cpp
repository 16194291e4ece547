// libFuzzer's entry into the code-block target.
#include "block_fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::runBlockBody(data, size);
  return 0;
}
