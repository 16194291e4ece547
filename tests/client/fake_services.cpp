/*
 * Stands in for the console window's wrappers and the connection operations, registered under the
 * same script names so the client runs against scripted peers. Most fakes append a text of their
 * call to the shared log in fakes(). Connection state lives in a FakeConnection owned by a pointer
 * value, plus the FakePeer that INETCONNECT looked up by port, which the test's map shares. Reads
 * consume the peer's incoming bytes and report through a by-reference length: the length on
 * success, -2 on timeout or overrun, 0 once the peer has closed. WVT_PROCESSMESSAGES fires the
 * client's receive timer and, after enough passes, closes every peer.
 */
#include "fake_services.h"

#include <algorithm>
#include <array>

#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/symbols.h"

namespace client_test {

namespace {

// Tag checked by fakeConnection, so that only pointers made by INETCONNECT are read as a
// FakeConnection.
constexpr const char* kKind = "fakesocket";

// Renders a value in script literal style for the call log; numbers go through asInteger, so any
// fraction is lost.
std::string describe(const rt::Value& v) {
  switch (v.type()) {
    case rt::Type::Nil:
      return "NIL";
    case rt::Type::Text:
      return "\"" + v.asText() + "\"";
    case rt::Type::Number:
      return std::to_string(v.asInteger());
    case rt::Type::Logical:
      return v.asLogical() ? ".T." : ".F.";
    case rt::Type::Array: {
      std::string text = "{";
      // Every element's text is non-empty, so a length above one means an element was already
      // written and a comma is needed.
      for (const rt::Value& e : *v.asArray()) text += (text.size() > 1 ? "," : "") + describe(e);
      return text + "}";
    }
    case rt::Type::Pointer:
      return "<conn>";
    default:
      return "?";
  }
}

// Arguments are 1-based, so INETSEND with a connection and "hi" logs INETSEND(<conn>,"hi").
void record(const char* name, rt::Args& args) {
  std::string text = std::string(name) + "(";
  for (int i = 1; i <= args.count(); ++i) text += (i > 1 ? "," : "") + describe(args[i]);
  fakes().calls.push_back(text + ")");
}

// The connection is the first argument; a value that is not a fake connection gives null.
FakeConnection* connectionOf(rt::Args& args) { return fakeConnection(args[1]); }

// Error code and text of the latest operation.
void setError(FakeConnection& c, int code, std::string text) {
  c.errorCode = code;
  c.errorText = std::move(text);
}

rt::Value nothing(rt::Args& args, const char* name) {
  record(name, args);
  return rt::Value();
}

// Defines a fake that only logs its call and returns NIL.
#define FAKE_RECORDING(NAME) \
  rt::Value NAME(rt::Args& args) { return nothing(args, #NAME); }

FAKE_RECORDING(WVT_CORE)
FAKE_RECORDING(WVT_UTILS)
FAKE_RECORDING(WVT_SETTITLE)
FAKE_RECORDING(WVT_SETCODEPAGE)
FAKE_RECORDING(INETINIT)
FAKE_RECORDING(INETCLEANUP)

rt::Value WVT_SETFONT(rt::Args& args) {
  record("WVT_SETFONT", args);
  return rt::Value::logical(true);
}

rt::Value WVT_GETSCREENWIDTH(rt::Args& args) {
  record("WVT_GETSCREENWIDTH", args);
  return rt::Value::integer(fakes().screenWidth);
}

rt::Value WVT_SETTIMER(rt::Args& args) {
  record("WVT_SETTIMER", args);
  fakes().timersSet.push_back(args.integer(1));
  return rt::Value();
}

rt::Value WVT_KILLTIMER(rt::Args& args) {
  record("WVT_KILLTIMER", args);
  fakes().timersKilled.push_back(args.integer(1));
  return rt::Value();
}

// One pass of the session loop's dispatch: the receive timer ticks once.
rt::Value WVT_PROCESSMESSAGES(rt::Args&) {
  FakeServices& f = fakes();
  // The hooks see the count before the increment, so the first pass is 0.
  const int pass = f.passes++;
  for (auto& hook : f.onPass) hook(pass);
  // Runs the client's timer handler by its script name, as if its timer had fired.
  rt::callByName("WVT_TIMER", {rt::Value::integer(5001)});
  // With the default of 1000, the 1000th pass and every later one log "forced end", since passes
  // keeps counting.
  if (f.passes >= f.passesBeforeForcedEnd) {
    f.calls.push_back("forced end");
    // Ends the session of whatever connection the loop is watching.
    for (auto& [port, peer] : f.peers) peer->closedByPeer = true;
  }
  return rt::Value::logical(true);
}

rt::Value INETCONNECT(rt::Args& args) {
  record("INETCONNECT", args);
  auto c = new FakeConnection;
  // The port is argument 2; an unknown port still returns a connection, with no peer and error 2.
  auto found = fakes().peers.find(args.integer(2));
  if (found == fakes().peers.end()) {
    setError(*c, 2, "Connection failed");
  } else {
    c->peer = found->second;
    // Copying the peer's connect error makes 0 mean connected; the shared peer lets bytes a test
    // adds later reach this connection.
    setError(*c, c->peer->connectError, c->peer->connectText);
  }
  // The value owns the FakeConnection, and the deleter frees it when the last reference goes.
  return rt::Value::pointer(std::make_shared<rt::PointerData>(
      kKind, c, [](void* p) { delete static_cast<FakeConnection*>(p); }));
}

rt::Value INETERRORCODE(rt::Args& args) {
  FakeConnection* c = connectionOf(args);
  return rt::Value::integer(c ? c->errorCode : 0);
}

rt::Value INETERRORDESC(rt::Args& args) {
  FakeConnection* c = connectionOf(args);
  return rt::Value::text(c ? c->errorText : std::string());
}

rt::Value INETSETTIMEOUT(rt::Args& args) {
  record("INETSETTIMEOUT", args);
  FakeConnection* c = connectionOf(args);
  // Returns the previous timeout (-1 at first); a non-numeric second argument only queries it.
  const int previous = c->timeout;
  if (args[2].isNumber()) c->timeout = args.integer(2);
  return rt::Value::integer(previous);
}

rt::Value INETDATAREADY(rt::Args& args) {
  FakeConnection* c = connectionOf(args);
  if (c->closed) {
    setError(*c, -4, "Closed socket");
    return rt::Value::logical(false);
  }
  setError(*c, 0, "");
  // Polls are counted across all connections; when the count reaches pollsBeforeForcedClose, this
  // peer is closed.
  if (c->peer && ++fakes().polls >= fakes().pollsBeforeForcedClose) {
    c->peer->closedByPeer = true;
  }
  // Bytes are pending only beyond the kept prefix: "abc" with kept 3 stays idle until a fourth
  // byte comes. A closed peer always reads as pending, so the client reads and sees the close.
  const bool pending =
      c->peer && (c->peer->incoming.size() > c->peer->kept || c->peer->closedByPeer);
  return rt::Value::integer(pending ? 1 : 0);
}

// A read that found no end: the bytes are gone, the code tells why.
void failRead(FakeConnection& c) {
  // Clearing kept and dropping together keeps the peer consistent for a later reconnect or read.
  c.peer->incoming.clear();
  c.peer->kept = 0;
  c.peer->dropping = false;
  if (c.peer->closedByPeer) {
    setError(c, -2, "Connection closed");
  } else {
    setError(c, -1, "Timeout");
  }
}

rt::Value INETRECVLINE(rt::Args& args) {
  record("INETRECVLINE", args);
  FakeConnection* c = connectionOf(args);
  setError(*c, 0, "");
  const size_t end = c->peer ? c->peer->incoming.find("\r\n") : std::string::npos;
  if (end == std::string::npos) {
    failRead(*c);
    args.setRef(2, rt::Value::integer(c->errorCode == -2 ? 0 : -2));
    return rt::Value();
  }
  std::string line = c->peer->incoming.substr(0, end);
  // Drops the line together with its CRLF: "ab\r\ncd" returns "ab", sets length 2 and leaves "cd".
  c->peer->incoming.erase(0, end + 2);
  args.setRef(2, rt::Value::integer(static_cast<int64_t>(line.size())));
  return rt::Value::text(line);
}

rt::Value INETRECVENDBLOCK(rt::Args& args) {
  record("INETRECVENDBLOCK", args);
  FakeConnection* c = connectionOf(args);
  setError(*c, 0, "");
  const std::string marker = args.text(2);
  FakePeer& peer = *c->peer;
  std::string& incoming = peer.incoming;
  // Holds only the last bytes of a dropped block, where its marker may begin.
  const auto holdTail = [&] {
    // A marker split across reads has at most marker.size()-1 bytes here already, so e.g. marker
    // "\r\n\r\n" over 10 bytes keeps only 3.
    incoming.erase(0, incoming.size() - std::min(incoming.size(), marker.size() - 1));
    peer.kept = incoming.size();
  };
  if (peer.dropping) {
    // The rest of a block beyond the maximum length: dropped up to its marker.
    const size_t dropEnd = incoming.find(marker);
    if (dropEnd == std::string::npos) {
      holdTail();
      if (peer.closedByPeer) {
        failRead(*c);
      } else {
        setError(*c, -1, "Timeout");
      }
      args.setRef(3, rt::Value::integer(c->errorCode == -2 ? 0 : -2));
      return rt::Value::text("");
    }
    // Once the dropped block's marker is found, the same call goes on to read the next block.
    incoming.erase(0, dropEnd + marker.size());
    peer.dropping = false;
    peer.kept = 0;
  }
  // The marker ends a block only with at least one byte before it.
  const size_t end = incoming.find(marker, 1);
  // A block that takes more bytes than the maximum length is dropped up to its
  // marker, by this read and the next ones when the marker has not come yet.
  const int64_t maxLength = args[4].isNumber() ? args[4].asInteger() : 0;
  // Taken includes the marker: "abc#" gives end 3 and taken 4, so a maximum of 3 overruns even
  // though the block is 3 bytes.
  const size_t taken = end == std::string::npos ? incoming.size() : end + marker.size();
  if (maxLength > 0 && taken > static_cast<uint64_t>(maxLength)) {
    // Without a marker the drop continues in later reads through dropping; with one, block and
    // marker are discarded now.
    if (end == std::string::npos) {
      peer.dropping = true;
      holdTail();
    } else {
      incoming.erase(0, taken);
      peer.kept = 0;
    }
    setError(*c, -1, "Buffer overrun");
    args.setRef(3, rt::Value::integer(-2));
    return rt::Value::text("");
  }
  if (end == std::string::npos) {
    // Out of time: the bytes stay for the next read. A close drops them.
    if (peer.closedByPeer) {
      failRead(*c);
    } else {
      // Marking all bytes as kept stops INETDATAREADY from reporting these same bytes as pending
      // again.
      peer.kept = incoming.size();
      setError(*c, -1, "Timeout");
    }
    args.setRef(3, rt::Value::integer(c->errorCode == -2 ? 0 : -2));
    return rt::Value::text("");
  }
  peer.kept = 0;
  std::string block = incoming.substr(0, end);
  incoming.erase(0, taken);
  args.setRef(3, rt::Value::integer(static_cast<int64_t>(block.size())));
  // The hook runs after the block left incoming, so it can append the next data.
  if (fakes().afterBlockRead) fakes().afterBlockRead();
  return rt::Value::text(std::move(block));
}

rt::Value send(rt::Args& args, const char* name) {
  record(name, args);
  FakeConnection* c = connectionOf(args);
  if (c->closed) {
    setError(*c, -4, "Closed socket");
    return rt::Value::integer(0);
  }
  if (!c->peer || c->peer->connectError != 0) {
    // No peer or a refused connect answers -1 with a fixed error code.
    setError(*c, 10057, "Unknown error\n");
    return rt::Value::integer(-1);
  }
  setError(*c, 0, "");
  // Sent bytes accumulate across calls; INETSEND and INETSENDALL differ only in the name they log.
  c->peer->sent += args.text(2);
  return rt::Value::integer(static_cast<int64_t>(args.text(2).size()));
}

rt::Value INETSEND(rt::Args& args) { return send(args, "INETSEND"); }
rt::Value INETSENDALL(rt::Args& args) { return send(args, "INETSENDALL"); }

rt::Value INETCLOSE(rt::Args& args) {
  record("INETCLOSE", args);
  FakeConnection* c = connectionOf(args);
  // A second close answers -1 and changes nothing.
  if (c->closed) return rt::Value::integer(-1);
  c->closed = true;
  return rt::Value::integer(0);
}

}  // namespace

FakeServices& fakes() {
  // One instance for the whole process, created on first use.
  static FakeServices services;
  return services;
}

// Replaces every field, hooks and peers included; connections that still hold a peer keep it
// through their shared pointer.
void resetFakes() { fakes() = FakeServices(); }

FakeConnection* fakeConnection(const rt::Value& v) {
  const rt::PointerRef& p = v.asPointer();
  // A null pointer or one of another kind gives null.
  if (!p || p->kind != kKind) return nullptr;
  return static_cast<FakeConnection*>(p->data);
}

std::vector<std::string> callsStartingWith(const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& call : fakes().calls) {
    // rfind at position 0 tests only the start, so "INET" matches "INETSEND(...)".
    if (call.rfind(prefix, 0) == 0) found.push_back(call);
  }
  return found;
}

void registerFakeServices() {
  rt::registerModule("FAKECONSOLE", {{"WVT_CORE", WVT_CORE},
                                     {"WVT_UTILS", WVT_UTILS},
                                     {"WVT_SETTITLE", WVT_SETTITLE},
                                     {"WVT_SETCODEPAGE", WVT_SETCODEPAGE},
                                     {"WVT_SETFONT", WVT_SETFONT},
                                     {"WVT_GETSCREENWIDTH", WVT_GETSCREENWIDTH},
                                     {"WVT_SETTIMER", WVT_SETTIMER},
                                     {"WVT_KILLTIMER", WVT_KILLTIMER},
                                     {"WVT_PROCESSMESSAGES", WVT_PROCESSMESSAGES}});
  rt::registerModule("FAKENET", {{"INETINIT", INETINIT},
                                 {"INETCLEANUP", INETCLEANUP},
                                 {"INETCONNECT", INETCONNECT},
                                 {"INETERRORCODE", INETERRORCODE},
                                 {"INETERRORDESC", INETERRORDESC},
                                 {"INETSETTIMEOUT", INETSETTIMEOUT},
                                 {"INETDATAREADY", INETDATAREADY},
                                 {"INETRECVLINE", INETRECVLINE},
                                 {"INETRECVENDBLOCK", INETRECVENDBLOCK},
                                 {"INETSEND", INETSEND},
                                 {"INETSENDALL", INETSENDALL},
                                 {"INETCLOSE", INETCLOSE}});
}

}  // namespace client_test
