// Linked into every win32 test executable: switches stdout and stderr to binary mode
// before main runs, so "\n" stays "\n". Text mode would end every line of gtest's
// output with "\r\n", and CTest's test discovery would then read suite names with a
// trailing carriage return.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

[[maybe_unused]] const bool kBinaryStdio = [] {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return true;
}();

}  // namespace
