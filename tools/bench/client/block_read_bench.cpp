// Reading command blocks over loopback: 10,000 blocks of 6 KiB read with the client's
// own read path (per block, as each receive tick does: INETDATAREADY, INETSETTIMEOUT
// 0, INETRECVENDBLOCK with the block end marker, INETSETTIMEOUT -1; a read that finds
// the block not yet whole keeps it, and the next one goes on with it) against a raw
// recv loop over the same bytes. A sender thread in this process writes the blocks
// as fast as the connection takes them. Counts the receive calls (recv through the
// program's import table) and prints both throughputs and their ratio; the goal is at
// least half the raw throughput. A third pass reads with INETRECVENDBLOCK alone.
//
// Run under Wine, for example:
//   wine build/win32/tools/bench/client/block_read_bench.exe [blocks] [block bytes]
#include <winsock2.h>
// after winsock2.h, which must come first
#include <windows.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "client/connection.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/errors.h"
#include "runtime/core/symbols.h"
#include "tests/console/import_patch.h"

namespace {

const std::string kMarker = "|/END\\|";

using RecvProc = int(WSAAPI*)(SOCKET, char*, int, int);
RecvProc originalRecv = nullptr;
long recvCalls = 0;

int WSAAPI countingRecv(SOCKET s, char* buffer, int length, int flags) {
  ++recvCalls;
  return originalRecv(s, buffer, length, flags);
}

// The byte stream: blocks of `size` bytes, each "<ID>" filler "</ID>" and the marker.
std::string makeStream(int blocks, int size) {
  const std::string open = "<ID>", close = "</ID>";
  const int filler = size - static_cast<int>(open.size() + close.size() + kMarker.size());
  std::string block = open;
  for (int i = 0; i < filler; ++i) block.push_back(static_cast<char>('A' + i % 26));
  block += close + kMarker;
  std::string stream;
  stream.reserve(static_cast<size_t>(blocks) * block.size());
  for (int i = 0; i < blocks; ++i) stream += block;
  return stream;
}

// Accepts one connection on a loopback port and writes the stream to it.
class Sender {
 public:
  explicit Sender(const std::string& stream) : stream_(stream) {
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 1);
    int length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~Sender() {
    thread_.join();
    closesocket(listener_);
  }
  int port() const { return port_; }

 private:
  void run() {
    SOCKET peer = accept(listener_, nullptr, nullptr);
    size_t sent = 0;
    while (sent < stream_.size()) {
      const int chunk = static_cast<int>(std::min<size_t>(65536, stream_.size() - sent));
      const int n = send(peer, stream_.data() + sent, chunk, 0);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    shutdown(peer, SD_SEND);
    char drain[256];
    while (recv(peer, drain, sizeof drain, 0) > 0) {
    }
    closesocket(peer);
  }

  const std::string& stream_;
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::thread thread_;
};

struct Result {
  double seconds = 0;
  long recvCalls = 0;
  long blocks = 0;
  size_t bytes = 0;
};

rt::Value call(const char* name, std::initializer_list<rt::Value> args) {
  return rt::callByName(name, args);
}

// fullTick: the calls of a receive tick around each read; else INETRECVENDBLOCK alone.
Result readWithClient(const std::string& stream, int blocks, bool fullTick) {
  Sender sender(stream);
  const rt::Value c =
      call("INETCONNECT", {rt::Value::text("127.0.0.1"), rt::Value::integer(sender.port())});
  if (call("INETERRORCODE", {c}).asInteger() != 0) {
    std::fprintf(stderr, "connect failed\n");
    std::exit(1);
  }
  call("INETSETTIMEOUT", {c, rt::Value::integer(-1)});
  Result result;
  recvCalls = 0;
  const auto start = std::chrono::steady_clock::now();
  while (result.blocks < blocks) {
    // The receive tick polls first; here the data is nearly always there already.
    if (fullTick) {
      if (call("INETDATAREADY", {c, rt::Value::integer(100)}).asInteger() <= 0) continue;
      call("INETSETTIMEOUT", {c, rt::Value::integer(0)});
    }
    rt::Value count;
    std::array<rt::CallArg, 3> args{rt::CallArg(c), rt::CallArg(rt::Value::text(kMarker)),
                                    rt::CallArg::byRef(count)};
    const rt::Value block = rt::callByName("INETRECVENDBLOCK", args);
    if (fullTick) call("INETSETTIMEOUT", {c, rt::Value::integer(-1)});
    // Not whole yet: the bytes stay in the connection for the next tick.
    if (fullTick && count.asInteger() == -2 && call("INETERRORCODE", {c}).asInteger() == -1 &&
        call("INETERRORDESC", {c}).asText() == "Timeout") {
      continue;
    }
    if (count.asInteger() <= 0) {
      std::fprintf(stderr, "block %ld: read failed (%lld)\n", result.blocks,
                   static_cast<long long>(count.asInteger()));
      std::exit(1);
    }
    result.bytes += block.asText().size() + kMarker.size();
    ++result.blocks;
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.recvCalls = recvCalls;
  call("INETCLOSE", {c});
  return result;
}

Result readRaw(const std::string& stream) {
  Sender sender(stream);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<u_short>(sender.port()));
  connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  Result result;
  recvCalls = 0;
  static char buffer[65536];
  const auto start = std::chrono::steady_clock::now();
  while (result.bytes < stream.size()) {
    const int n = recv(s, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    result.bytes += static_cast<size_t>(n);
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.recvCalls = recvCalls;
  shutdown(s, SD_BOTH);
  closesocket(s);
  return result;
}

void report(const char* name, const Result& r, int blocks) {
  std::printf("%-7s %8.3f s  %8.1f MB/s  %9ld recv calls  %.3f recv calls per block\n", name,
              r.seconds, r.bytes / r.seconds / 1e6, r.recvCalls,
              static_cast<double>(r.recvCalls) / blocks);
}

}  // namespace

int main(int argc, char** argv) {
  const int blocks = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int size = argc > 2 ? std::atoi(argv[2]) : 6144;
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  originalRecv = reinterpret_cast<RecvProc>(
      wvt_test::patchImport("ws2_32.dll", "recv", reinterpret_cast<void*>(&countingRecv)));
  if (!originalRecv) {
    std::fprintf(stderr, "recv is not imported from ws2_32.dll\n");
    return 1;
  }
  rt::registerModule("BLOCKBENCH", client::connectionFunctions());
  rt::setErrorHandler([](const rt::ErrorInfo& error) {
    std::fprintf(stderr, "error %s\n", rt::errorLine(error).c_str());
    std::exit(1);
    return rt::ErrorOutcome{};
  });
  call("INETINIT", {});
  const std::string stream = makeStream(blocks, size);
  std::printf("%d blocks of %d bytes (%zu bytes) over loopback\n", blocks, size, stream.size());
  // Raw first, then the client, then raw again: the figure is the mean of the two raws.
  const Result raw1 = readRaw(stream);
  const Result client = readWithClient(stream, blocks, true);
  const Result readOnly = readWithClient(stream, blocks, false);
  const Result raw2 = readRaw(stream);
  report("raw", raw1, blocks);
  report("tick", client, blocks);
  report("read", readOnly, blocks);
  report("raw", raw2, blocks);
  const double rawRate = (raw1.bytes / raw1.seconds + raw2.bytes / raw2.seconds) / 2;
  std::printf("tick (poll, time-outs and read per block) / raw throughput = %.3f (goal >= 0.5)\n",
              client.bytes / client.seconds / rawRate);
  std::printf("read (INETRECVENDBLOCK alone) / raw throughput = %.3f\n",
              readOnly.bytes / readOnly.seconds / rawRate);
  call("INETCLEANUP", {});
  return 0;
}
