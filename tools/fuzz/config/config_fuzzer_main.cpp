// libFuzzer's entry into the configuration-file target.
#include "config_fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::runConfigFile(data, size);
  return 0;
}
