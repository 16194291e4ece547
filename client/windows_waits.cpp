// Waits of the Windows build: the session loop sleeps until a window message (a
// timer tick, a key, a paint) is pending, and the login reply wait sleeps in select.
#include "client/windows_waits.h"

#include <windows.h>

#include "client/connection.h"
#include "client/waits.h"

namespace client {

namespace {

// The receive timer ticks every 10 ms, so the wait rarely runs this long; the cap
// only bounds a wait that no message ends.
constexpr DWORD kLongestMessageWait = 100;

void untilMessagePending() {
  // MWMO_INPUTAVAILABLE: return at once for input already in the queue, also when
  // an earlier peek has seen it.
  MsgWaitForMultipleObjectsEx(0, nullptr, kLongestMessageWait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

}  // namespace

void installWindowsWaits() {
  clientWaits().untilMessagePending = untilMessagePending;
  clientWaits().untilDataPending = waitForPendingData;
}

}  // namespace client
