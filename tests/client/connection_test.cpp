// The connection operations against a peer on the loopback interface, written
// here with plain Winsock so that it shares nothing with the code under test.
#include "client/connection.h"

#include <gtest/gtest.h>
#include <winsock2.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/errors.h"
#include "runtime/core/state.h"
#include "runtime/core/symbols.h"
#include "runtime/library/text_tools.h"
#include "tests/support/allocation_probe.h"

namespace {

const std::string kMarker = "|/END\\|";

// A listening socket on 127.0.0.1 and the one connection it accepts.
class Peer {
 public:
  // On the given port, or on one the system chooses.
  explicit Peer(int port = 0) {
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    listening_ = bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 listen(listener_, 4) == 0;
    int length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~Peer() {
    if (accepted_ != INVALID_SOCKET) closesocket(accepted_);
    closesocket(listener_);
  }
  int port() const { return port_; }
  bool listening() const { return listening_; }
  void accept() { accepted_ = ::accept(listener_, nullptr, nullptr); }
  // Whether a connection waits to be accepted (the test never waits for one).
  bool connectionWaiting() const {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listener_, &readable);
    timeval now{0, 0};
    return select(0, &readable, nullptr, nullptr, &now) == 1;
  }
  void send(const std::string& bytes) {
    ::send(accepted_, bytes.data(), static_cast<int>(bytes.size()), 0);
  }
  std::string receive(size_t count) {
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < count) {
      const int n = recv(accepted_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
  }
  void close() {
    closesocket(accepted_);
    accepted_ = INVALID_SOCKET;
  }
  // Closes with a reset instead of the orderly close: an abortive close, and bytes
  // left unread, each make the system reset the connection.
  void reset() {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(accepted_, &readable);
    select(0, &readable, nullptr, nullptr, nullptr);  // the client's bytes have arrived
    linger abort{1, 0};
    setsockopt(accepted_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort),
               sizeof abort);
    close();
  }

 private:
  SOCKET listener_ = INVALID_SOCKET;
  SOCKET accepted_ = INVALID_SOCKET;
  int port_ = 0;
  bool listening_ = false;
};

// A port on which nothing listens.
int closedPort() {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  closesocket(s);
  return ntohs(address.sin_port);
}

class ConnectionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }

  void SetUp() override {
    rt::resetToStartState();
    previousHandler_ = rt::setErrorHandler([this](const rt::ErrorInfo& error) {
      errors_.push_back(error);
      return rt::ErrorOutcome{rt::ErrorOutcome::Default, rt::Value()};
    });
    call("INETINIT");
  }
  void TearDown() override {
    call("INETCLEANUP");
    rt::setErrorHandler(previousHandler_);
  }

  static rt::Value call(const char* name, std::initializer_list<rt::Value> args = {}) {
    return rt::callByName(name, args);
  }

  rt::Value connectTo(const Peer& peer) {
    rt::Value c =
        call("INETCONNECT", {rt::Value::text("127.0.0.1"), rt::Value::integer(peer.port())});
    EXPECT_EQ(code(c), 0) << text(c);
    return c;
  }

  static int64_t code(const rt::Value& c) { return call("INETERRORCODE", {c}).asInteger(); }
  static std::string text(const rt::Value& c) { return call("INETERRORDESC", {c}).asText(); }
  static void setTimeout(const rt::Value& c, int ms) {
    call("INETSETTIMEOUT", {c, rt::Value::integer(ms)});
  }

  // INETRECVLINE with the count by reference (and a maximum length when given).
  static rt::Value recvLine(const rt::Value& c, int64_t& count, int maxLength = 0) {
    rt::Value n;
    std::vector<rt::CallArg> args{rt::CallArg(c), rt::CallArg::byRef(n)};
    if (maxLength) args.emplace_back(rt::Value::integer(maxLength));
    rt::Value line = rt::callByName("INETRECVLINE", args);
    count = n.asInteger();
    return line;
  }
  static rt::Value recvBlock(const rt::Value& c, int64_t& count, int maxLength = 0,
                             const std::string& marker = kMarker) {
    rt::Value n;
    std::vector<rt::CallArg> args{rt::CallArg(c), rt::CallArg(rt::Value::text(marker)),
                                  rt::CallArg::byRef(n)};
    if (maxLength) args.emplace_back(rt::Value::integer(maxLength));
    rt::Value block = rt::callByName("INETRECVENDBLOCK", args);
    count = n.asInteger();
    return block;
  }
  static int64_t dataReady(const rt::Value& c) {
    return call("INETDATAREADY", {c, rt::Value::integer(100)}).asInteger();
  }

  std::vector<rt::ErrorInfo> errors_;

 private:
  rt::ErrorHandler previousHandler_;
};

TEST_F(ConnectionTest, RefusedConnectFailsWithCode2) {
  const rt::Value c =
      call("INETCONNECT", {rt::Value::text("127.0.0.1"), rt::Value::integer(closedPort())});
  EXPECT_EQ(code(c), 2);
  EXPECT_EQ(text(c), "Connection failed");
}

// A port is 16 bits: one outside 1 to 65535 fails as the system fails a connect to
// port 0, without a socket, and reaches no peer, not even the one its low 16 bits
// name (99999 is 34463 there, -1 is 65535, 65536 is 0). The ports come as the
// client reads them from its command line or file: the leading number of the text.
TEST_F(ConnectionTest, PortOutsideSixteenBitsConnectsNowhere) {
  Peer at65535(65535);
  Peer at34463(34463);
  ASSERT_TRUE(at65535.listening() && at34463.listening()) << "a port of the test is in use";
  const std::vector<std::pair<const char*, int>> cases{
      {"0", WSAEADDRNOTAVAIL},     {"65535", 0},
      {"65536", WSAEADDRNOTAVAIL}, {"99999", WSAEADDRNOTAVAIL},
      {"-1", WSAEADDRNOTAVAIL},    {"abc", WSAEADDRNOTAVAIL}};
  for (const auto& [portText, expected] : cases) {
    const rt::Value c =
        call("INETCONNECT", {rt::Value::text("127.0.0.1"), rt::leadingNumber(portText)});
    EXPECT_EQ(code(c), expected) << portText;
    if (expected != 0) {
      EXPECT_EQ(text(c), "Unknown error\n") << portText;
      EXPECT_EQ(call("INETCLOSE", {c}).asInteger(), -1) << portText << ": a socket was made";
    }
    if (std::string_view(portText) == "65535") {
      ASSERT_TRUE(at65535.connectionWaiting());
      at65535.accept();
    }
    EXPECT_FALSE(at65535.connectionWaiting()) << portText;
    EXPECT_FALSE(at34463.connectionWaiting()) << portText;
  }
}

TEST_F(ConnectionTest, UnknownHostGivesTheResolverError) {
  const rt::Value c =
      call("INETCONNECT", {rt::Value::text("no-such-host.invalid"), rt::Value::integer(2011)});
  EXPECT_EQ(code(c), 11001);
  EXPECT_EQ(text(c), "Generic error in gethostbyname()");
  EXPECT_EQ(call("INETCLOSE", {c}).asInteger(), -1);  // no socket was made
}

TEST_F(ConnectionTest, SendOnFailedConnectFailsAtOnce) {
  const rt::Value c =
      call("INETCONNECT", {rt::Value::text("127.0.0.1"), rt::Value::integer(closedPort())});
  EXPECT_EQ(call("INETSENDALL", {c, rt::Value::text("65\r\n")}).asInteger(), -1);
  EXPECT_EQ(code(c), WSAENOTCONN);
  EXPECT_EQ(text(c), "Unknown error\n");
  EXPECT_EQ(call("INETSEND", {c, rt::Value::text("x")}).asInteger(), -1);
}

TEST_F(ConnectionTest, SendsReachThePeer) {
  Peer peer;
  const rt::Value c = connectTo(peer);
  peer.accept();
  EXPECT_EQ(call("INETSEND", {c, rt::Value::text("hello")}).asInteger(), 5);
  EXPECT_EQ(call("INETSEND", {c, rt::Value::text("abcdef"), rt::Value::integer(2)}).asInteger(), 2);
  EXPECT_EQ(peer.receive(7), "helloab");

  const std::string big(300000, 'k');
  std::string received;
  std::thread reader([&] { received = peer.receive(big.size()); });
  EXPECT_EQ(call("INETSENDALL", {c, rt::Value::text(big)}).asInteger(),
            static_cast<int64_t>(big.size()));
  reader.join();
  EXPECT_EQ(received, big);
  EXPECT_EQ(code(c), 0);
}

TEST_F(ConnectionTest, LinesAfterTheFirstStayBuffered) {
  Peer peer;
  const rt::Value c = connectTo(peer);
  peer.accept();
  EXPECT_EQ(dataReady(c), 0);
  peer.send("one\r\ntwo\r\n");
  int64_t count = 0;
  EXPECT_EQ(recvLine(c, count).asText(), "one");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(dataReady(c), 1);  // "two" is in the connection's buffer
  EXPECT_EQ(recvLine(c, count).asText(), "two");
  EXPECT_EQ(dataReady(c), 0);
}

TEST_F(ConnectionTest, BlocksEndAtAMarkerWithBytesBeforeIt) {
  Peer peer;
  const rt::Value c = connectTo(peer);
  peer.accept();
  peer.send(kMarker + "abc" + kMarker + "<A>1</A>" + kMarker + "x");
  int64_t count = 0;
  EXPECT_EQ(recvBlock(c, count).asText(), kMarker + "abc");
  EXPECT_EQ(count, 10);
  EXPECT_EQ(recvBlock(c, count).asText(), "<A>1</A>");
  EXPECT_EQ(dataReady(c), 1);
}

TEST_F(ConnectionTest, MarkerSplitAcrossTwoSends) {
  Peer peer;
  const rt::Value c = connectTo(peer);
  peer.accept();
  setTimeout(c, 5000);
  std::thread writer([&] {
    peer.send("<A>1</A>|/EN");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    peer.send("D\\|next");
  });
  int64_t count = 0;
  const rt::Value block = recvBlock(c, count);
  writer.join();
  EXPECT_EQ(block.asText(), "<A>1</A>");
  EXPECT_EQ(count, 8);
}

// A block read that runs out of time inside a block keeps the block's bytes, wherever
// the pause falls (after its first byte, inside a tag, inside the marker, before the
// marker's last byte, several times over): they are not pending again until more come,
// and the read that finds the marker returns the whole block. A line read still loses
// what it took when its wait runs out.
TEST_F(ConnectionTest, PausesInABlockKeepItsBytesForTheNextRead) {
  const std::string block = "<CRS>5;10;1</CRS>";
  const std::string bytes = block + kMarker + "<A>1</A>" + kMarker;
  const std::vector<std::vector<size_t>> table = {
      {1}, {3}, {2, 9, 14}, {block.size() + 3}, {block.size() + 6}, {3, block.size() + 1}};
  for (const std::vector<size_t>& cuts : table) {
    SCOPED_TRACE(::testing::PrintToString(cuts));
    Peer peer;
    const rt::Value c = connectTo(peer);
    peer.accept();
    setTimeout(c, 10);
    size_t from = 0;
    int64_t count = 0;
    for (size_t cut : cuts) {
      peer.send(bytes.substr(from, cut - from));
      from = cut;
      client::waitForPendingData(c);  // the piece has arrived
      EXPECT_EQ(recvBlock(c, count).asText(), "");
      EXPECT_EQ(count, -2);
      EXPECT_EQ(code(c), -1);
      EXPECT_EQ(text(c), "Timeout");
      EXPECT_EQ(dataReady(c), 0);
    }
    peer.send(bytes.substr(from));
    setTimeout(c, 5000);
    EXPECT_EQ(recvBlock(c, count).asText(), block);
    EXPECT_EQ(count, static_cast<int64_t>(block.size()));
    EXPECT_EQ(code(c), 0);
    EXPECT_EQ(recvBlock(c, count).asText(), "<A>1</A>");

    setTimeout(c, 10);
    peer.send("abc");
    client::waitForPendingData(c);
    EXPECT_TRUE(recvLine(c, count).isNil());
    EXPECT_EQ(count, -2);
    EXPECT_EQ(code(c), -1);
    peer.send("def\r\n");
    setTimeout(c, 5000);
    EXPECT_EQ(recvLine(c, count).asText(), "def");
  }
}

// A peer that trickles a block one byte at a time, against a read without a time-out
// and with a maximum length: the read ends when the maximum is reached, not at the
// marker or at the close. The rest of the block is dropped up to its marker by the
// next read, which takes the block after it.
TEST_F(ConnectionTest, TricklingPeerEndsAReadAtItsMaximumLength) {
  const std::string marker = "#MK#";
  const std::string block = "0123456789ABCDEF";
  Peer peer;
  const rt::Value c = connectTo(peer);
  peer.accept();
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  std::thread writer([&] {
    for (size_t i = 0; i < 10; ++i) {
      peer.send(block.substr(i, 1));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::unique_lock<std::mutex> lock(mutex);
    // A read that does not end at the maximum sees the close instead.
    if (!answered.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) {
      peer.close();
      return;
    }
    for (char b : block.substr(10) + marker + "<A>1</A>" + marker) {
      peer.send(std::string(1, b));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  int64_t count = 0;
  const rt::Value first = recvBlock(c, count, 10, marker);
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  answered.notify_one();
  EXPECT_EQ(first.asText(), "");
  EXPECT_EQ(count, -2);
  EXPECT_EQ(code(c), -1);
  EXPECT_EQ(text(c), "Buffer overrun");
  const rt::Value next = recvBlock(c, count, 0, marker);
  writer.join();
  EXPECT_EQ(next.asText(), "<A>1</A>");
  EXPECT_EQ(count, 8);
  EXPECT_EQ(code(c), 0);
}

// The readiness test answers 1 for bytes on the socket, bytes left in the buffer and
// a close alike, and 0 only when nothing is pending; a read with a time-out then
// takes the bytes that are there, after which they are no longer pending.
TEST_F(ConnectionTest, ReadinessCoversEveryKindOfPendingInput) {
  struct Case {
    const char* name;
    std::string sent;   // what the peer sends first
    bool readLine;      // the client reads one line of it before the test
    bool closed;        // then the peer closes
    int64_t ready;      // the readiness test's answer
    std::string block;  // what a block read with a 10 ms time-out takes then
  };
  const Case cases[] = {
      {"nothing pending", "", false, false, 0, ""},
      {"bytes on the socket, none read", "abc" + kMarker, false, false, 1, "abc"},
      {"bytes left after a line", "x\r\nrest" + kMarker, true, false, 1, "rest"},
      {"a close", "", false, true, 1, ""},
      {"bytes and then a close", "end" + kMarker, false, true, 1, "end"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Peer peer;
    const rt::Value c = connectTo(peer);
    peer.accept();
    if (!test.sent.empty()) peer.send(test.sent);
    int64_t count = 0;
    if (test.readLine) {
      EXPECT_EQ(recvLine(c, count).asText(), "x");
    }
    if (test.closed) peer.close();
    EXPECT_EQ(dataReady(c), test.ready);
    EXPECT_EQ(code(c), 0);
    setTimeout(c, 10);
    EXPECT_EQ(recvBlock(c, count).asText(), test.block);
    // Each arm is a signed count of its own: an arm of size_t would turn -2 into
    // 4294967294 in the 32-bit build.
    const int64_t expectedCount =
        test.block.empty() ? (test.closed ? 0 : -2) : static_cast<int64_t>(test.block.size());
    EXPECT_EQ(count, expectedCount);
    // What the read took is no longer pending; a close still is.
    EXPECT_EQ(dataReady(c), test.closed ? 1 : 0);
    call("INETCLOSE", {c});
  }
}

TEST_F(ConnectionTest, PeerCloseReadsAsConnectionClosed) {
  Peer peer;
  const rt::Value c = connectTo(peer);
  peer.accept();
  peer.close();
  EXPECT_EQ(dataReady(c), 1);
  int64_t count = 99;
  EXPECT_TRUE(recvLine(c, count).isNil());
  EXPECT_EQ(count, 0);
  EXPECT_EQ(code(c), -2);
  EXPECT_EQ(text(c), "Connection closed");
  EXPECT_EQ(recvBlock(c, count).asText(), "");
  EXPECT_EQ(count, 0);
  EXPECT_EQ(code(c), -2);
}

TEST_F(ConnectionTest, PeerResetReadsAs10054) {
  Peer peer;
  const rt::Value c = connectTo(peer);
  peer.accept();
  call("INETSEND", {c, rt::Value::text("left unread")});
  // The read waits without limit while the reset comes.
  std::thread resetter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    peer.reset();
  });
  int64_t count = 0;
  const rt::Value block = recvBlock(c, count);
  resetter.join();
  EXPECT_EQ(block.asText(), "");
  EXPECT_EQ(count, -1);
  EXPECT_EQ(code(c), 10054);
  EXPECT_EQ(text(c), "Unknown error\n");
}

TEST_F(ConnectionTest, MaximumLengthsOverrun) {
  Peer peer;
  const rt::Value c = connectTo(peer);
  peer.accept();
  peer.send("abcdefgh\r\nabcdefgh" + kMarker);
  int64_t count = 0;
  EXPECT_EQ(recvLine(c, count, 5).asText(), "");
  EXPECT_EQ(count, -2);
  EXPECT_EQ(code(c), -3);
  EXPECT_EQ(text(c), "Buffer overrun");
  EXPECT_EQ(recvLine(c, count).asText(), "fgh");
  EXPECT_EQ(recvBlock(c, count, 5).asText(), "");
  EXPECT_EQ(count, -2);
  EXPECT_EQ(code(c), -1);
  EXPECT_EQ(text(c), "Buffer overrun");
}

// A block beyond the maximum length is dropped up to its marker, wherever the limit
// falls (inside the block or inside its marker), so the next read takes the next block
// whole. A pause after the limit is reached does not end the block: the bytes after
// it are still its rest, dropped up to its marker.
TEST_F(ConnectionTest, BlockBeyondTheMaximumLengthIsDroppedUpToItsMarker) {
  const std::string block = "abcdefgh";
  const int whole = static_cast<int>(block.size() + kMarker.size());
  Peer peer;
  const rt::Value c = connectTo(peer);
  peer.accept();
  setTimeout(c, 5000);
  for (int maxLength = 1; maxLength <= whole; ++maxLength) {
    SCOPED_TRACE(maxLength);
    peer.send(block + kMarker + "<A>1</A>" + kMarker);
    int64_t count = 0;
    EXPECT_EQ(recvBlock(c, count, maxLength).asText(), maxLength < whole ? "" : block);
    EXPECT_EQ(count, maxLength < whole ? -2 : static_cast<int64_t>(block.size()));
    EXPECT_EQ(text(c), maxLength < whole ? "Buffer overrun" : "");
    EXPECT_EQ(recvBlock(c, count).asText(), "<A>1</A>");
  }
  setTimeout(c, 10);
  peer.send(block);
  client::waitForPendingData(c);
  int64_t count = 0;
  EXPECT_EQ(recvBlock(c, count, 5).asText(), "");
  EXPECT_EQ(count, -2);
  EXPECT_EQ(code(c), -1);
  EXPECT_EQ(text(c), "Buffer overrun");
  EXPECT_EQ(recvBlock(c, count).asText(), "");  // the rest has not come
  EXPECT_EQ(text(c), "Timeout");
  peer.send("def" + kMarker + "<A>2</A>" + kMarker);
  setTimeout(c, 5000);
  EXPECT_EQ(recvBlock(c, count).asText(), "<A>2</A>");
}

// A block that memory cannot hold (here: no single request above 128 KB is met) is
// dropped as one beyond the maximum length is, instead of failing the read.
TEST_F(ConnectionTest, BlockThatMemoryCannotHoldIsDroppedUpToItsMarker) {
  const std::string bytes = std::string(size_t{512} << 10, 'x') + kMarker + "<A>1</A>" + kMarker;
  Peer peer;
  const rt::Value c = connectTo(peer);
  peer.accept();
  setTimeout(c, 5000);
  std::thread writer([&] { peer.send(bytes); });
  int64_t count = 0;
  rt::Value dropped;
  size_t refused = 0;
  {
    test_support::AllocationLimit limit(size_t{128} << 10);
    dropped = recvBlock(c, count);
    refused = limit.refused();
  }
  writer.join();
  EXPECT_GE(refused, 1u);
  EXPECT_EQ(dropped.asText().size(), 0u);
  EXPECT_EQ(count, -2);
  EXPECT_EQ(text(c), "Buffer overrun");
  EXPECT_EQ(recvBlock(c, count).asText().substr(0, 20), "<A>1</A>");
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ConnectionTest, ClosedConnectionAnswersClosedSocket) {
  Peer peer;
  const rt::Value c = connectTo(peer);
  EXPECT_EQ(call("INETCLOSE", {c}).asInteger(), 0);
  EXPECT_EQ(call("INETCLOSE", {c}).asInteger(), -1);
  EXPECT_EQ(code(c), 0);  // closing leaves the code alone
  const rt::Value ready = call("INETDATAREADY", {c});
  EXPECT_TRUE(ready.isLogical());
  EXPECT_FALSE(ready.asLogical());
  EXPECT_EQ(code(c), -4);
  EXPECT_EQ(text(c), "Closed socket");
  int64_t count = 0;
  EXPECT_EQ(recvLine(c, count).asInteger(), 0);
  EXPECT_EQ(recvBlock(c, count).asText(), "");
  EXPECT_EQ(count, -1);
  EXPECT_EQ(call("INETSENDALL", {c, rt::Value::text("x")}).asInteger(), 0);
  EXPECT_EQ(code(c), -4);
}

TEST_F(ConnectionTest, TimeOutSettingReturnsThePreviousOne) {
  Peer peer;
  const rt::Value c = connectTo(peer);
  EXPECT_EQ(call("INETSETTIMEOUT", {c, rt::Value::integer(10)}).asInteger(), -1);
  EXPECT_EQ(call("INETSETTIMEOUT", {c}).asInteger(), 10);
  EXPECT_EQ(call("INETSETTIMEOUT", {c}).asInteger(), 10);
}

TEST_F(ConnectionTest, WrongArgumentsAreArgumentErrors) {
  call("INETERRORCODE", {rt::Value::text("not a connection")});
  call("INETCONNECT", {rt::Value::integer(1), rt::Value::integer(2)});
  Peer peer;
  const rt::Value c = connectTo(peer);
  call("INETDATAREADY", {c, rt::Value::text("100")});
  ASSERT_EQ(errors_.size(), 3u);
  EXPECT_EQ(errors_[0].subCode, 3012);
  EXPECT_EQ(errors_[0].operation, "INETERRORCODE");
  EXPECT_EQ(errors_[1].operation, "INETCONNECT");
  EXPECT_EQ(errors_[2].operation, "INETDATAREADY");
}

}  // namespace

// The connection operations' test program: their module registered as the program's
// entry registers it, the start state marked, then every test.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  rt::registerModule("NETTEST", client::connectionFunctions());
  rt::markStartState();
  return RUN_ALL_TESTS();
}
