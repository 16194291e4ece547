// Connection operations over Windows Sockets 1.1.
//
// Sockets are blocking; every wait (the outcome of a connect, the next bytes of a
// read, the room for a send) is a select with the connection's time-out, or, when
// the time-out is -1, the blocking call itself; none of them dispatches window
// messages. One receive call takes whatever the system holds into the connection's
// buffer, and the reads take their bytes from that buffer, so bytes after a line end
// or a block end marker stay for the next read and count as pending data.
//
// A block read that runs out of time keeps the bytes it took: the next block read
// goes on with them, so a pause of the sender never cuts a block, and it looks for
// the marker only in the bytes that came since.
#include "client/connection.h"

#include <winsock2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/args.h"
#include "runtime/core/errors.h"
#include "runtime/core/symbols.h"

namespace client {

namespace {

constexpr const char* kPointerKind = "socket";
constexpr size_t kReceiveChunk = 64 * 1024;

// Error codes of the connection operations besides the system's numbers.
constexpr int kTimeout = -1;
constexpr int kClosed = -2;
constexpr int kLineOverrun = -3;
constexpr int kClosedSocket = -4;
constexpr int kConnectFailed = 2;

struct Connection {
  SOCKET socket = INVALID_SOCKET;
  bool connected = false;  // the connect succeeded
  int errorCode = 0;
  std::string errorText;
  int timeout = -1;  // milliseconds for every wait; -1 waits without limit
  int64_t byteCount = 0;
  std::string buffer;  // received bytes not yet taken by a read
  size_t readPos = 0;
  // The system was seen holding bytes of the socket that no receive has taken yet
  // (only a receive takes them away).
  bool bytesOnSocket = false;
  std::unique_ptr<char[]> chunk{new char[kReceiveChunk]};  // what one receive call takes
  // The block that begins at readPos, kept by block reads that ran out of time or
  // reached their maximum length: its first `examined` bytes hold no complete marker
  // of `blockMarkers`. A block beyond the maximum length is being dropped: only its
  // last bytes are held, where a marker may begin, and `dropped` of its bytes are gone.
  size_t examined = 0;
  std::vector<std::string> blockMarkers;
  bool dropping = false;
  size_t dropped = 0;

  bool open() const { return socket != INVALID_SOCKET; }
  size_t buffered() const { return buffer.size() - readPos; }
  // Buffered bytes that no read has looked at yet.
  size_t unexamined() const { return buffered() - examined; }
  void forgetBlock() {
    examined = 0;
    dropping = false;
    dropped = 0;
  }
  // Takes n bytes off the front of the buffer.
  void consume(size_t n) {
    readPos += n;
    examined = n < examined ? examined - n : 0;
  }

  void setError(int code, std::string text) {
    errorCode = code;
    errorText = std::move(text);
  }
  void setSystemError(int code) { setError(code, "Unknown error\n"); }
  void clearError() { setError(0, std::string()); }

  void closeSocket() {
    shutdown(socket, SD_BOTH);
    closesocket(socket);
    socket = INVALID_SOCKET;
    bytesOnSocket = false;
  }
  ~Connection() {
    if (open()) closeSocket();
  }
};

int socketSupportCount = 0;

void releaseConnection(void* data) { delete static_cast<Connection*>(data); }

Connection* asConnection(const rt::Value& v) {
  const rt::PointerRef& pointer = v.asPointer();
  if (!pointer || pointer->kind != kPointerKind) return nullptr;
  return static_cast<Connection*>(pointer->data);
}

// The connection argument; raises the operation's argument error when it is none.
Connection* connectionArgument(rt::Args& args, const char* operation, rt::Value& substitute) {
  Connection* c = asConnection(args[1]);
  if (!c) substitute = rt::argumentError(operation, args);
  return c;
}

// select on one socket: 1 ready, 0 the time-out ran out, -1 the wait failed.
int waitFor(SOCKET s, bool forWriting, int timeoutMs) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  const int n = select(0, forWriting ? nullptr : &set, forWriting ? &set : nullptr, nullptr,
                       timeoutMs < 0 ? nullptr : &limit);
  if (n == SOCKET_ERROR) return -1;
  return n > 0 ? 1 : 0;
}

// Whether the system holds bytes of the socket that a receive takes at once. A
// readiness wait on such a socket would only say yes; the byte count answers without
// waiting, and under Wine without the readiness wait's round trips, which can take
// milliseconds even when the answer is at hand. Once seen, the bytes stay until a
// receive takes them, so the count is not asked again before that.
bool bytesWaiting(Connection& c) {
  if (!c.bytesOnSocket) {
    u_long count = 0;
    c.bytesOnSocket = ioctlsocket(c.socket, FIONREAD, &count) == 0 && count > 0;
  }
  return c.bytesOnSocket;
}

enum class ReadEnd { Done, Closed, TimedOut, Failed, Overrun };

// The most bytes of a block kept for finding a marker whose end has not come yet.
size_t markerTail(const std::vector<std::string>& markers) {
  size_t tail = 0;
  for (const std::string& marker : markers) tail = std::max(tail, marker.size() - 1);
  return tail;
}

// Drops the bytes of the block that begins at readPos, holding only its last
// `tail` bytes, and marks the block as being dropped.
void dropHeldBlock(Connection& c, size_t tail) {
  const size_t gone = c.buffered() - std::min(c.buffered(), tail);
  std::string last = c.buffer.substr(c.readPos + gone);
  c.buffer.swap(last);  // the block's memory goes with `last`
  c.readPos = 0;
  c.dropped += gone;
  c.examined = c.buffered();
  c.dropping = true;
}

// Receives what the system holds into the buffer after a wait of at most the
// time-out: one receive call. Done when bytes came. For a block read (`forBlock`),
// when memory cannot hold them beside the bytes held already, the block being read
// (all of the buffered bytes) is dropped but for its last `tail` bytes to make room:
// Overrun, with the new bytes in the buffer all the same.
ReadEnd receiveMore(Connection& c, bool forBlock, size_t tail) {
  // Without a limit the blocking receive is the wait. (It also keeps a reset visible
  // under Wine, which reports a reset as a close to a receive that follows a
  // readiness test.)
  if (c.timeout >= 0 && !bytesWaiting(c)) {
    const int ready = waitFor(c.socket, false, c.timeout);
    if (ready < 0) {
      c.setSystemError(WSAGetLastError());
      return ReadEnd::Failed;
    }
    if (ready == 0) return ReadEnd::TimedOut;
  }
  c.bytesOnSocket = false;
  const int n = recv(c.socket, c.chunk.get(), static_cast<int>(kReceiveChunk), 0);
  if (n == SOCKET_ERROR) {
    c.setSystemError(WSAGetLastError());
    return ReadEnd::Failed;
  }
  if (n == 0) return ReadEnd::Closed;
  // The bytes already taken are let go once they are as many as those still held,
  // so a long block is moved a bounded number of times while it arrives.
  if (c.readPos > 0 && c.readPos >= c.buffered()) {
    c.buffer.erase(0, c.readPos);
    c.readPos = 0;
  }
  try {
    c.buffer.append(c.chunk.get(), static_cast<size_t>(n));
    return ReadEnd::Done;
  } catch (const std::bad_alloc&) {
    if (!forBlock) throw;
    dropHeldBlock(c, tail);
    c.buffer.append(c.chunk.get(), static_cast<size_t>(n));
    return ReadEnd::Overrun;
  }
}

// Takes bytes one at a time from the buffer, receiving more whenever it is empty,
// and hands each byte to `take` until it returns true. `maxLength` (0: none) limits
// the bytes taken. Serves line reads; a block kept by a block read is read on as the
// start of the line.
template <typename Take>
ReadEnd readBytes(Connection& c, size_t maxLength, Take take) {
  c.forgetBlock();
  for (size_t taken = 0;;) {
    if (maxLength != 0 && taken >= maxLength) return ReadEnd::Overrun;
    if (c.buffered() == 0) {
      c.buffer.clear();
      c.readPos = 0;
      const ReadEnd got = receiveMore(c, false, 0);
      if (got == ReadEnd::Closed || got == ReadEnd::Failed || got == ReadEnd::TimedOut) return got;
    }
    ++taken;
    if (take(c.buffer[c.readPos++])) return ReadEnd::Done;
  }
}

// Where the block at readPos ends: the offset just past the first marker that ends
// in the buffered bytes with at least one byte of the block before it (the bytes of
// an earlier read count), and that marker's length; npos when none has come yet.
// Only bytes that can end a marker beyond the examined ones are searched.
size_t blockEnd(const Connection& c, size_t& markerLength) {
  const std::string_view bytes(c.buffer.data() + c.readPos, c.buffered());
  size_t end = std::string_view::npos;
  for (const std::string& marker : c.blockMarkers) {
    size_t from = c.dropped > 0 ? 0 : 1;
    if (c.examined >= marker.size()) from = std::max(from, c.examined - marker.size() + 1);
    const size_t at = bytes.find(marker, from);
    if (at != std::string_view::npos && at + marker.size() < end) {
      end = at + marker.size();
      markerLength = marker.size();
    }
  }
  return end;
}

// Reads one block up to the first of the markers into `block`. A read that runs out
// of time, or that finds the connection closed or failed, returns at once; on a time-out
// the block's bytes stay for the next read, on a close or an error they are gone. A
// block that takes more than `maxLength` bytes (0: no limit) with its marker ends the
// read as the overrun as soon as that many have come: it is dropped, and the reads go
// on dropping it up to its marker, so the next block is read whole. Each read drops at
// most `maxLength` bytes of it before it answers the overrun again, so no read waits
// for more than that many bytes.
ReadEnd readBlock(Connection& c, const std::vector<std::string>& markers, size_t maxLength,
                  std::string& block) {
  if (c.blockMarkers != markers) {
    c.blockMarkers = markers;
    c.examined = 0;
  }
  const size_t tail = markerTail(markers);
  size_t droppedHere = 0;
  for (;;) {
    size_t markerLength = 0;
    const size_t end = blockEnd(c, markerLength);
    if (c.dropping) {
      if (end != std::string_view::npos) {
        // The dropped block ends here; the next one begins after its marker.
        c.consume(end);
        c.forgetBlock();
        droppedHere = 0;
        continue;
      }
      const size_t before = c.dropped;
      dropHeldBlock(c, tail);
      droppedHere += c.dropped - before;
      if (maxLength != 0 && droppedHere >= maxLength) return ReadEnd::Overrun;
    } else if (end != std::string_view::npos) {
      // A block within the maximum, or one beyond it whose marker came with it.
      const bool within = maxLength == 0 || end <= maxLength;
      ReadEnd result = within ? ReadEnd::Done : ReadEnd::Overrun;
      try {
        if (within) block.assign(c.buffer, c.readPos, end - markerLength);
      } catch (const std::bad_alloc&) {
        result = ReadEnd::Overrun;  // memory cannot hold its text: gone the same way
      }
      c.consume(end);
      c.forgetBlock();
      return result;
    } else if (maxLength != 0 && c.buffered() >= maxLength) {
      // Every buffered byte belongs to the block: no marker ends in them.
      dropHeldBlock(c, tail);
      return ReadEnd::Overrun;
    } else {
      c.examined = c.buffered();
    }
    const ReadEnd got = receiveMore(c, true, tail);
    if (got == ReadEnd::Closed || got == ReadEnd::Failed) {
      // The connection ended inside the block: its bytes are gone.
      c.consume(c.buffered());
      c.forgetBlock();
      return got;
    }
    if (got != ReadEnd::Done) return got;  // out of time (the block is kept), or no room
  }
}

// Sets code, text and count of a read that did not end normally; the bytes it
// took are gone.
void failRead(Connection& c, ReadEnd end, int overrunCode) {
  switch (end) {
    case ReadEnd::Closed:
      c.setError(kClosed, "Connection closed");
      c.byteCount = 0;
      break;
    case ReadEnd::TimedOut:
      c.setError(kTimeout, "Timeout");
      c.byteCount = -2;
      break;
    case ReadEnd::Failed:
      c.byteCount = -1;
      break;
    case ReadEnd::Overrun:
      c.setError(overrunCode, "Buffer overrun");
      c.byteCount = -2;
      break;
    case ReadEnd::Done:
      break;
  }
}

// A maximum length; 0 (none) for anything but a positive number.
size_t maxLengthArgument(const rt::Args& args, int i) { return args.clampedCount(i, SIZE_MAX); }

// Sends on one connection: one send call, or until every byte is taken.
rt::Value sendText(rt::Args& args, const char* operation, bool all) {
  rt::Value substitute;
  Connection* c = connectionArgument(args, operation, substitute);
  if (!c) return substitute;
  if (!c->open()) {
    c->setError(kClosedSocket, "Closed socket");
    return rt::Value::integer(0);
  }
  c->clearError();
  std::string text = args.text(2);
  // A negative count sends the whole text, as no count does.
  text.resize(args.partCount(3, text.size()));
  if (!c->connected) {
    // A socket whose connect failed may never become writable: fail at once
    // instead of waiting for it.
    c->setSystemError(WSAENOTCONN);
    return rt::Value::integer(-1);
  }
  size_t sent = 0;
  do {
    // Without a limit the blocking send is the wait for room; a readiness test
    // first would only add a round trip to every key line.
    if (c->timeout >= 0) {
      const int ready = waitFor(c->socket, true, c->timeout);
      if (ready <= 0) {
        if (ready == 0) {
          c->setError(kTimeout, "Timeout");
        } else {
          c->setSystemError(WSAGetLastError());
        }
        return rt::Value::integer(-1);
      }
    }
    const int n = send(c->socket, text.data() + sent, static_cast<int>(text.size() - sent), 0);
    if (n == SOCKET_ERROR) {
      c->setSystemError(WSAGetLastError());
      return rt::Value::integer(-1);
    }
    sent += static_cast<size_t>(n);
    c->byteCount = n;
  } while (all && sent < text.size());
  c->byteCount = static_cast<int64_t>(sent);
  return rt::Value::integer(static_cast<int64_t>(sent));
}

// Connects the object's socket to the first IPv4 address of the host.
void connectTo(Connection& c, const std::string& address, int port) {
  // A TCP port has 16 bits: one outside 1 to 65535 names no peer, and cut to 16 bits
  // it would name another one. It fails as the system fails a connect to port 0, an
  // address that is not valid, and nothing is resolved and no socket made.
  if (port < 1 || port > 65535) {
    c.setSystemError(WSAEADDRNOTAVAIL);
    return;
  }
  const hostent* host = gethostbyname(address.c_str());
  if (!host || host->h_addrtype != AF_INET || !host->h_addr_list[0]) {
    c.setError(host ? WSAHOST_NOT_FOUND : WSAGetLastError(), "Generic error in gethostbyname()");
    return;
  }
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<u_short>(port));
  std::memcpy(&peer.sin_addr, host->h_addr_list[0], sizeof peer.sin_addr);

  c.socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (!c.open()) {
    c.setSystemError(WSAGetLastError());
    return;
  }
  const BOOL keepAlive = TRUE;
  setsockopt(c.socket, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&keepAlive),
             sizeof keepAlive);
  u_long nonBlocking = 1;
  ioctlsocket(c.socket, FIONBIO, &nonBlocking);

  if (connect(c.socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) {
    c.connected = true;
  } else if (const int error = WSAGetLastError();
             error == WSAEWOULDBLOCK || error == WSAEINPROGRESS) {
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(c.socket, &writable);
    FD_SET(c.socket, &failed);
    timeval limit{c.timeout / 1000, (c.timeout % 1000) * 1000};
    const int n = select(0, nullptr, &writable, &failed, c.timeout < 0 ? nullptr : &limit);
    int pending = 0;
    int length = sizeof pending;
    if (n == 0) {
      c.setError(kTimeout, "Timeout");
    } else if (n == SOCKET_ERROR || FD_ISSET(c.socket, &failed) ||
               getsockopt(c.socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&pending),
                          &length) != 0 ||
               pending != 0) {
      c.setError(kConnectFailed, "Connection failed");
    } else {
      c.connected = true;
    }
  } else {
    c.setSystemError(error);
  }
  nonBlocking = 0;
  ioctlsocket(c.socket, FIONBIO, &nonBlocking);
}

rt::Value INETINIT(rt::Args&) {
  if (socketSupportCount++ == 0) {
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
  }
  return rt::Value();
}

rt::Value INETCLEANUP(rt::Args&) {
  if (socketSupportCount > 0 && --socketSupportCount == 0) WSACleanup();
  return rt::Value();
}

rt::Value INETCONNECT(rt::Args& args) {
  if (!args[1].isText() || !args[2].isNumber()) return rt::argumentError("INETCONNECT", args);
  auto c = std::make_unique<Connection>();
  connectTo(*c, args[1].asText(), args.integer(2));
  auto pointer = std::make_shared<rt::PointerData>(kPointerKind, c.release(), releaseConnection);
  return rt::Value::pointer(std::move(pointer));
}

rt::Value INETERRORCODE(rt::Args& args) {
  rt::Value substitute;
  Connection* c = connectionArgument(args, "INETERRORCODE", substitute);
  return c ? rt::Value::integer(c->errorCode) : substitute;
}

rt::Value INETERRORDESC(rt::Args& args) {
  rt::Value substitute;
  Connection* c = connectionArgument(args, "INETERRORDESC", substitute);
  return c ? rt::Value::text(c->errorText) : substitute;
}

rt::Value INETSETTIMEOUT(rt::Args& args) {
  rt::Value substitute;
  Connection* c = connectionArgument(args, "INETSETTIMEOUT", substitute);
  if (!c) return substitute;
  const int previous = c->timeout;
  if (args[2].isNumber()) c->timeout = args.integer(2);
  return rt::Value::integer(previous);
}

rt::Value INETDATAREADY(rt::Args& args) {
  rt::Value substitute;
  Connection* c = connectionArgument(args, "INETDATAREADY", substitute);
  if (!c) return substitute;
  if (args.given(2) && !args[2].isNumber()) return rt::argumentError("INETDATAREADY", args);
  if (!c->open()) {
    c->setError(kClosedSocket, "Closed socket");
    return rt::Value::logical(false);
  }
  c->clearError();
  // A block kept by a read that ran out of time is not pending again: only what came
  // since is.
  if (c->unexamined() > 0 || bytesWaiting(*c)) return rt::Value::integer(1);
  // Nothing to read: the readiness test still tells a close or an error.
  const int ready = waitFor(c->socket, false, 0);
  if (ready < 0) c->setSystemError(WSAGetLastError());
  return rt::Value::integer(ready);
}

rt::Value INETRECVLINE(rt::Args& args) {
  rt::Value substitute;
  Connection* c = connectionArgument(args, "INETRECVLINE", substitute);
  if (!c) return substitute;
  if (!c->open()) {
    c->setError(kClosedSocket, "Closed socket");
    return rt::Value::integer(0);
  }
  c->clearError();
  if (!c->connected) {
    c->setSystemError(WSAENOTCONN);
    c->byteCount = -1;
    args.setRef(2, rt::Value::integer(c->byteCount));
    return rt::Value();
  }
  std::string line;
  const ReadEnd end = readBytes(*c, maxLengthArgument(args, 3), [&line](char b) {
    line.push_back(b);
    return line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0;
  });
  rt::Value result;
  if (end == ReadEnd::Done) {
    line.resize(line.size() - 2);
    c->byteCount = static_cast<int64_t>(line.size());
    result = rt::Value::text(std::move(line));
  } else {
    failRead(*c, end, kLineOverrun);
    if (end == ReadEnd::Overrun) result = rt::Value::text("");
  }
  args.setRef(2, rt::Value::integer(c->byteCount));
  return result;
}

rt::Value INETRECVENDBLOCK(rt::Args& args) {
  rt::Value substitute;
  Connection* c = connectionArgument(args, "INETRECVENDBLOCK", substitute);
  if (!c) return substitute;
  if (!c->open()) {
    c->setError(kClosedSocket, "Closed socket");
    args.setRef(3, rt::Value::integer(-1));
    return rt::Value::text("");
  }
  c->clearError();

  std::vector<std::string> markers;
  if (args[2].isArray()) {
    for (const rt::Value& m : *args[2].asArray()) {
      if (m.isText() && !m.asText().empty()) markers.push_back(m.asText());
    }
  } else if (args[2].isText() && !args[2].asText().empty()) {
    markers.push_back(args[2].asText());
  } else if (!args.given(2)) {
    markers.push_back("\r\n");
  }

  if (!c->connected) {
    c->setSystemError(WSAENOTCONN);
    args.setRef(3, rt::Value::integer(-1));
    return rt::Value::text("");
  }

  std::string block;
  const ReadEnd end = readBlock(*c, markers, maxLengthArgument(args, 4), block);
  if (end != ReadEnd::Done) {
    failRead(*c, end, kTimeout);
    args.setRef(3, rt::Value::integer(c->byteCount));
    return rt::Value::text("");
  }
  c->byteCount = static_cast<int64_t>(block.size());
  args.setRef(3, rt::Value::integer(c->byteCount));
  return rt::Value::text(std::move(block));
}

rt::Value INETSEND(rt::Args& args) { return sendText(args, "INETSEND", false); }

rt::Value INETSENDALL(rt::Args& args) { return sendText(args, "INETSENDALL", true); }

rt::Value INETCLOSE(rt::Args& args) {
  rt::Value substitute;
  Connection* c = connectionArgument(args, "INETCLOSE", substitute);
  if (!c) return substitute;
  if (!c->open()) return rt::Value::integer(-1);
  shutdown(c->socket, SD_BOTH);
  const int result = closesocket(c->socket);
  c->socket = INVALID_SOCKET;
  c->connected = false;
  return rt::Value::integer(result);
}

// A read waits for its bytes as long as the connection's time-out says (-1: without
// limit); the byte count comes back through the argument passed by reference.
constexpr std::array<rt::FunctionDef, 12> kConnectionFunctions{{
    {"INETINIT", INETINIT, "() -> nil"},
    {"INETCLEANUP", INETCLEANUP, "() -> nil"},
    {"INETCONNECT", INETCONNECT, "(text, int[1..65535]) -> connection"},
    {"INETERRORCODE", INETERRORCODE, "(connection) -> int"},
    {"INETERRORDESC", INETERRORDESC, "(connection) -> text"},
    {"INETSETTIMEOUT", INETSETTIMEOUT, "(connection, int[-1..10000]?) -> int"},
    {"INETDATAREADY", INETDATAREADY, "(connection, int?) -> int|logical"},
    {"INETRECVLINE", INETRECVLINE, "(connection, @int?, count?) -> text|nil|int"},
    {"INETRECVENDBLOCK", INETRECVENDBLOCK,
     "(connection, text|array<text>?, @int?, count?) -> text"},
    {"INETSEND", INETSEND, "(connection, text, count?) -> int"},
    {"INETSENDALL", INETSENDALL, "(connection, text, count?) -> int"},
    {"INETCLOSE", INETCLOSE, "(connection) -> int"},
}};

}  // namespace

std::span<const rt::FunctionDef> connectionFunctions() { return kConnectionFunctions; }

void waitForPendingData(const rt::Value& connection) {
  Connection* c = asConnection(connection);
  if (!c || !c->open() || !c->connected || c->unexamined() > 0) return;
  waitFor(c->socket, false, -1);
}

}  // namespace client
