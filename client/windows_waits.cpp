// Waits of the Windows build: the session loop sleeps until a window message (a
// timer tick, a key, a paint) is pending; the waits before the session sleep the
// same way for at most the time they are given.
#include "client/windows_waits.h"

#include <windows.h>

#include <chrono>

#include "client/waits.h"

namespace client {

namespace {

// The receive timer ticks every 10 ms, so the wait rarely runs this long; the cap
// only bounds a wait that no message ends.
constexpr DWORD kLongestMessageWait = 100;

// MWMO_INPUTAVAILABLE: return at once for input already in the queue, also when an
// earlier peek has seen it.
DWORD waitForMessage(DWORD ms) {
  return MsgWaitForMultipleObjectsEx(0, nullptr, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void untilMessagePending() { waitForMessage(kLongestMessageWait); }

int messageWithin(int ms) {
  if (ms <= 0) return 0;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  if (waitForMessage(static_cast<DWORD>(ms)) == WAIT_TIMEOUT) return 0;
  const auto spent =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  return spent >= ms ? 0 : ms - static_cast<int>(spent);
}

}  // namespace

void installWindowsWaits() {
  clientWaits().untilMessagePending = untilMessagePending;
  clientWaits().messageWithin = messageWithin;
}

}  // namespace client
