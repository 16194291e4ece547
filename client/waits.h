// The places where the client waits. The waits dispatch no window messages
// themselves; they only block until there is something to do. The Windows build
// installs the real waits (MsgWaitForMultipleObjects); without them the client does
// not wait at all, which is what the native tests want.
#pragma once

namespace client {

struct ClientWaits {
  // Between passes of the session loop: blocks while no window message is pending
  // (returns at once when one is).
  void (*untilMessagePending)() = nullptr;
  // In the waits before the session (the login reply, the pause between two connect
  // attempts): blocks until a window message is pending or `ms` milliseconds have
  // passed. Returns the milliseconds still left of them when a message ended the
  // wait, 0 when they ran out.
  int (*messageWithin)(int ms) = nullptr;
};

ClientWaits& clientWaits();

}  // namespace client
