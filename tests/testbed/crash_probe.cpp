// Crashes on purpose: a write through a null pointer two calls below main. The test
// prefix has Wine's debugger write the backtrace of such a crash into the program's
// output (see crash_backtrace_test.py).
#include <cstdio>

namespace {

// The pointer itself volatile, so that the compiler reads it at the write instead of
// treating the write as one that cannot return; the calls are not inlined, so that
// each is a frame of its own.
int* volatile nowhere = nullptr;

__attribute__((noinline)) void crashProbeWriteThroughNull(int value) { *nowhere = value; }

__attribute__((noinline)) int crashProbeCaller(int value) {
  crashProbeWriteThroughNull(value + 1);
  return value;
}

}  // namespace

int main() {
  std::puts("crash probe: writing through a null pointer");
  std::fflush(stdout);
  return crashProbeCaller(41);
}
