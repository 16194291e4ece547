// Instruction cost of applying one full-screen "SCR" command (take the command off
// the block, split the payload, inflate both planes, interleave them, restore the
// cells, refresh into Redraw runs) against the bare zlib inflate of the same two
// planes. Two different screens alternate, so every apply changes every cell.
//
// Meant for callgrind, each part collected on its own (scr_apply.sh does this):
//   valgrind --tool=callgrind --toggle-collect=benchApply   scr_apply_bench apply 200
//   valgrind --tool=callgrind --toggle-collect=benchInflate scr_apply_bench inflate 200
// Without valgrind it prints the wall time per call of the chosen part.
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/client_module.h"
#include "client/command_stream.h"
#include "runtime/core/platform.h"
#include "runtime/headless/headless_driver.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/modules.h"

namespace {

constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr int kCells = kRows * kCols;

// A platform whose debug channel drops the lines (the apply writes two per SCR).
struct QuietPlatform : rt::PortablePlatform {
  void debugOutput(std::string_view) override {}
};

struct Screen {
  std::string chars;
  std::string attrs;
  std::string zchars;
  std::string zattrs;
  std::string block;  // "<SCR>...</SCR>"
};

std::string compress(const std::string& plane) {
  uLongf size = compressBound(plane.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(plane.data()), plane.size(), 6);
  out.resize(size);
  return out;
}

// An application-like screen: rows of words and numbers picked by a fixed
// pseudo-random sequence, each word in the colour of its field.
Screen makeScreen(int variant) {
  static const char* const kWords[] = {"Customer", "Order",  "Total", "Date",   "Qty",  "Item",
                                       "Price",    "Status", "Open",  "Closed", "Paid", "Due"};
  uint32_t seed = 12345u + static_cast<uint32_t>(variant) * 7919u;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  Screen s;
  for (int row = 0; row < kRows; ++row) {
    std::string line;
    std::string colours;
    while (line.size() < kCols) {
      std::string word = next() % 3 ? kWords[next() % 12] : std::to_string(next() % 100000);
      word += ' ';
      line += word;
      colours.append(word.size(), static_cast<char>(0x10 + next() % 15 + 1));
    }
    s.chars += line.substr(0, kCols);
    s.attrs += colours.substr(0, kCols);
  }
  s.zchars = compress(s.chars);
  s.zattrs = compress(s.attrs);
  const std::string payload =
      "0;0;24;79;" + std::to_string(s.zchars.size()) + "</E?>" + s.zchars + s.zattrs + "</E?>";
  s.block = "<SCR>" + payload + "</SCR>";
  if (s.block.find(client::kBlockEndMarker) != std::string::npos) std::abort();
  return s;
}

}  // namespace

extern "C" __attribute__((noinline)) void benchApply(const std::string& block) {
  client::applyBlock(block);
}

extern "C" __attribute__((noinline)) void benchInflate(const Screen& s, unsigned char* out) {
  uLongf size = kCells;
  uncompress(out, &size, reinterpret_cast<const Bytef*>(s.zchars.data()), s.zchars.size());
  size = kCells;
  uncompress(out + kCells, &size, reinterpret_cast<const Bytef*>(s.zattrs.data()), s.zattrs.size());
}

int main(int argc, char** argv) {
  const bool apply = argc > 1 && std::strcmp(argv[1], "apply") == 0;
  const bool inflate = argc > 1 && std::strcmp(argv[1], "inflate") == 0;
  const int count = argc > 2 ? std::atoi(argv[2]) : 200;
  if ((!apply && !inflate) || count <= 0) {
    std::fprintf(stderr, "usage: scr_apply_bench apply|inflate [count]\n");
    return 2;
  }
  QuietPlatform platform;
  rt::setPlatform(&platform);
  client::registerClientModule();
  rt::headless::registerDriver();
  rt::registerRuntimeFunctions();
  rt::headless::Session session(kRows, kCols);
  const Screen screens[2] = {makeScreen(0), makeScreen(3)};
  std::vector<unsigned char> out(2 * kCells);

  size_t runs = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    const Screen& s = screens[i % 2];
    if (apply) {
      benchApply(s.block);
      runs += rt::headless::runs().size();
      rt::headless::clearRuns();
    } else {
      benchInflate(s, out.data());
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (apply && rt::headless::rowText(0) != screens[(count - 1) % 2].chars.substr(0, kCols)) {
    std::fprintf(stderr, "the screen does not show the last region\n");
    return 1;
  }
  std::printf("%s x %d: %.2f us per call; planes %zu + %zu bytes; %.1f Redraw runs per apply\n",
              apply ? "apply" : "inflate", count, seconds * 1e6 / count, screens[0].zchars.size(),
              screens[0].zattrs.size(), apply ? static_cast<double>(runs) / count : 0.0);
  return 0;
}
