// Stand-ins for the console window's wrappers and the connection operations, so
// that the client's portable functions run natively: the client reaches both only
// by their script names, and these register under the same names.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/value.h"

namespace client_test {

// What a connect to one port finds, and what the client sent there.
struct FakePeer {
  int connectError = 0;       // error code of the connect (0: connected)
  std::string connectText;    // its text
  std::string incoming;       // bytes the server has sent and the client not read yet
  bool closedByPeer = false;  // reads past `incoming` report -2 "Connection closed"
  std::string sent;           // bytes the client sent
  // Bytes at the front of `incoming` that a block read kept when they held no marker:
  // not pending again until more come.
  size_t kept = 0;
  bool dropping = false;  // the block at the front is beyond a read's maximum length
};

struct FakeConnection {
  std::shared_ptr<FakePeer> peer;
  int errorCode = 0;
  std::string errorText;
  int timeout = -1;
  bool closed = false;
};

struct FakeServices {
  std::map<int, std::shared_ptr<FakePeer>> peers;  // by port; an unknown port refuses
  std::vector<std::string> calls;                  // every call: NAME(arg, ...)
  int64_t screenWidth = 1280;
  int passesBeforeForcedEnd = 1000;  // the fake message dispatch ends a stuck session
  int passes = 0;
  // After this many readiness tests the peer closes, so that a client that would wait
  // for its data without end still ends.
  int pollsBeforeForcedClose = 100000;
  int polls = 0;
  std::vector<int> timersSet;
  std::vector<int> timersKilled;
  // Run by each WVT_PROCESSMESSAGES pass before the receive tick (tests add keys).
  std::vector<std::function<void(int pass)>> onPass;
  // Run by INETRECVENDBLOCK after it read a block, before it hands the block over.
  std::function<void()> afterBlockRead;
};

FakeServices& fakes();
void resetFakes();
// Registers the stand-ins (the test program's main does, once).
void registerFakeServices();
// The connection object behind a value, or null.
FakeConnection* fakeConnection(const rt::Value& v);
// Calls whose text starts with the prefix, in order.
std::vector<std::string> callsStartingWith(const std::string& prefix);

}  // namespace client_test
