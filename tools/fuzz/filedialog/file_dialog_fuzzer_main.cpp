// libFuzzer's entry into the file-dialog target.
#include "file_dialog_fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::runFileDialogTexts(data, size);
  return 0;
}
