// The terminal layer's global state and its return to the start state.
#include "runtime/terminal/terminal_state.h"

#include "runtime/core/state.h"
#include "runtime/terminal/alert.h"

namespace rt::detail {

// The lambda runs only once, so adoptStatePart sees the instance a single time, on the first call.
TerminalLayer& terminalLayer() {
  static TerminalLayer* instance = [] {
    auto* made = new TerminalLayer;
    adoptStatePart(*made);
    return made;
  }();
  return *instance;
}

// Only the driver count is kept, so resetToStart drops every driver registered after this mark but
// keeps the earlier ones.
void TerminalLayer::markStart() {
  start.drivers = drivers.size();
  start.eventMask = eventMask;
  start.idleTasks = idleTasks;
  start.alertsSuppressed = alertsSuppressed;
  start.codePage = codePage;
  start.internalErrorHook = internalErrorHook;
}

// The key buffer, last key, idle turn and idle-step flag always return to empty or zero;
// nextIdleTaskId and waitingKeyReads are left as they are.
void TerminalLayer::resetToStart() {
  drivers.resize(start.drivers);
  typeAhead.clear();
  lastKey = 0;
  eventMask = start.eventMask;
  idleTasks = start.idleTasks;
  idleTurn = 0;
  inIdleStep = false;
  alertsSuppressed = start.alertsSuppressed;
  codePage = start.codePage;
  internalErrorHook = start.internalErrorHook;
}

}  // namespace rt::detail
