// libFuzzer's entry into the dialog template target.
#include "template_fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::runDialogTemplate(data, size);
  return 0;
}
