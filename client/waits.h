// The two places where the client waits. Both waits dispatch no window messages
// themselves; they only block until there is something to do. The Windows build
// installs the real waits (MsgWaitForMultipleObjects, select); without them the
// client does not wait at all, which is what the native tests want.
#pragma once

#include "runtime/core/value.h"

namespace client {

struct ClientWaits {
  // Between passes of the session loop: blocks while no window message is pending
  // (returns at once when one is).
  void (*untilMessagePending)() = nullptr;
  // In the wait for the login reply: blocks until the connection has data pending
  // (buffered bytes, bytes on the socket, or a close or error to report).
  void (*untilDataPending)(const rt::Value& connection) = nullptr;
};

ClientWaits& clientWaits();

}  // namespace client
