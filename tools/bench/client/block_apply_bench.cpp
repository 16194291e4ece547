// Taking the commands of one large command block against taking the same commands
// from as many blocks of one command each, side by side in one run. The commands are
// "ID" commands, which apply nothing, so the figure is the cost of walking the block.
// A walk that is linear in the block keeps the ratio near 1 whatever the count; one
// that shortens the block at the front for every command grows it with the count.
//
//   block_apply_bench [commands] [rounds]     (host build, default 50000 and 5)
//
// Prints both times (the best of the rounds) and their ratio; exits 1 when the ratio
// exceeds the goal of 2.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/client_module.h"
#include "client/command_stream.h"
#include "runtime/core/platform.h"
#include "runtime/terminal/modules.h"

namespace {

constexpr double kGoal = 2.0;

struct QuietPlatform : rt::PortablePlatform {
  void debugOutput(std::string_view) override {}
};

double secondsOf(void (*apply)(const std::vector<std::string>&),
                 const std::vector<std::string>& blocks, int rounds) {
  double best = 1e30;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    apply(blocks);
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

extern "C" __attribute__((noinline)) void benchApplyBlocks(const std::vector<std::string>& blocks) {
  for (const std::string& block : blocks) client::applyBlock(block);
}

int main(int argc, char** argv) {
  const int commands = argc > 1 ? std::atoi(argv[1]) : 50000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  if (commands <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: block_apply_bench [commands] [rounds]\n");
    return 2;
  }
  QuietPlatform platform;
  rt::setPlatform(&platform);
  client::registerClientModule();
  rt::registerRuntimeFunctions();

  const std::string command = "<ID>0123456789</ID>";
  std::vector<std::string> separate(static_cast<size_t>(commands), command);
  std::vector<std::string> whole(1);
  for (int i = 0; i < commands; ++i) whole[0] += command;

  const double baseline = secondsOf(benchApplyBlocks, separate, rounds);
  const double subject = secondsOf(benchApplyBlocks, whole, rounds);
  const double ratio = subject / baseline;
  std::printf(
      "%d commands of %zu bytes: %d blocks %.3f ms, one block %.3f ms, ratio %.2f (goal <= %.1f)\n",
      commands, command.size(), commands, baseline * 1e3, subject * 1e3, ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
