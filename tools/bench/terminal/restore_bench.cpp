// A full-screen restore of 25 x 80 = 2,000 cells followed by Refresh through the
// headless driver, in cells per second, against the floor: a bare memcpy of the
// same cell buffer. Both are measured side by side in one run; the ratio is what to
// compare between versions.
//
//   terminal_restore_bench [rounds]     (default 20000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/headless/headless_driver.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/screen.h"

namespace {

constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr int kCells = kRows * kCols;

using Clock = std::chrono::steady_clock;

// Two screens that differ in every cell, so that each restore changes the whole
// screen and the Refresh redraws every row.
std::string screenBuffer(char base, unsigned char colour) {
  std::string cells;
  for (int i = 0; i < kCells; ++i) {
    cells += static_cast<char>(base + i % 26);
    cells += static_cast<char>(colour);
  }
  return cells;
}

double secondsOf(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 20000;
  const std::string screens[2] = {screenBuffer('A', 0x1F), screenBuffer('a', 0x4E)};

  rt::headless::registerDriver();
  rt::headless::Session session(kRows, kCols);

  // The floor: copying the cell buffer into a screen-sized block.
  std::vector<char> target(screens[0].size());
  volatile char sink = 0;
  const auto copyStart = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    const std::string& from = screens[i & 1];
    std::memcpy(target.data(), from.data(), from.size());
    // The copy must happen each round: the barrier makes the target observable.
    asm volatile("" : : "r"(target.data()) : "memory");
    sink = sink + target[static_cast<size_t>(i) % target.size()];
  }
  const double copySeconds = secondsOf(Clock::now() - copyStart);

  const auto restoreStart = Clock::now();
  for (int i = 0; i < rounds; ++i) rt::restoreRect(0, 0, kRows - 1, kCols - 1, screens[i & 1]);
  const double restoreSeconds = secondsOf(Clock::now() - restoreStart);

  const size_t runs = rt::headless::runs().size();
  if (runs != static_cast<size_t>(rounds) * kRows) {
    std::fprintf(stderr, "unexpected Redraw count %zu\n", runs);
    return 1;
  }
  const double cells = static_cast<double>(rounds) * kCells;
  const double restoreRate = cells / restoreSeconds;
  const double copyRate = cells / copySeconds;
  std::printf("rounds %d, cells per round %d\n", rounds, kCells);
  std::printf("restore + Refresh: %.3g cells/s\n", restoreRate);
  std::printf("memcpy floor:      %.3g cells/s\n", copyRate);
  std::printf("ratio floor / restore: %.1f\n", copyRate / restoreRate);
  return sink == 127 ? 2 : 0;  // keeps the copies from being optimised away
}
