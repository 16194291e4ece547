// The key buffer: type-ahead, key reads through the driver's ReadKey with polling,
// waiting and time limits, the event mask, the cancel keys, and the idle step.
#include "runtime/terminal/keys.h"

#include <chrono>
#include <optional>

#include "runtime/core/entry_handle.h"
#include "runtime/core/gc.h"
#include "runtime/core/platform.h"
#include "runtime/core/requests.h"
#include "runtime/core/settings.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/terminal.h"
#include "runtime/terminal/terminal_internal.h"
#include "runtime/terminal/terminal_state.h"

namespace rt {
namespace {

// The type-ahead buffer holds at most this many keys; KEYBOARD drops the rest.
constexpr size_t kTypeAheadSize = 50;
constexpr int kIdleSleepMs = 20;

detail::TerminalLayer& keys() { return detail::terminalLayer(); }

bool passes(int key, int mask) {
  switch (key) {
    case 1001:
    case 1011:
    case 1012:
    case 1013:
    case 1016:
      return mask & kEventMove;
    case 1002:
    case 1006:
      return mask & kEventLeftDown;
    case 1003:
      return mask & kEventLeftUp;
    case 1004:
    case 1007:
      return mask & kEventRightDown;
    case 1005:
      return mask & kEventRightUp;
    case 1008:
    case 1009:
    case 1010:
      return mask & kEventMiddle;
    case 1014:
    case 1015:
      return mask & kEventWheel;
    default:
      return mask & kEventKeyboard;
  }
}

// One read from the driver. The cancel keys end the program here while SET CANCEL
// is on, wherever the read happens (a timer's key drain included).
int readDriverKey(int mask) {
  Terminal* t = currentTerminal();
  if (t == nullptr) return 0;
  int key;
  {
    detail::TerminalLock lock(t);
    key = t->ops.ReadKey(t, mask);
  }
  if ((key == kKeyAltC || key == kKeyCtrlBreak) && settings().cancel) cancel();
  return key;
}

// The next key that passes the mask, from the type-ahead buffer or else one driver
// read; keys that the mask filters out are dropped. 0 when none is there now.
int takeKey(int mask, bool remove) {
  detail::TerminalLayer& k = keys();
  while (!k.typeAhead.empty()) {
    int key = k.typeAhead.front();
    if (passes(key, mask)) {
      if (remove) k.typeAhead.pop_front();
      return key;
    }
    k.typeAhead.pop_front();
  }
  for (;;) {
    int key = readDriverKey(mask);
    if (key == 0) return 0;
    if (!passes(key, mask)) continue;
    if (!remove) k.typeAhead.push_back(key);
    return key;
  }
}

}  // namespace

int& defaultEventMask() { return keys().eventMask; }

int inkey(double timeoutSeconds) { return inkey(timeoutSeconds, keys().eventMask); }

KeyReadWaiting::KeyReadWaiting() { ++keys().waitingKeyReads; }

KeyReadWaiting::~KeyReadWaiting() { --keys().waitingKeyReads; }

bool keyReadWaiting() { return keys().waitingKeyReads > 0; }

int inkey(double timeoutSeconds, int eventMask) {
  using Clock = std::chrono::steady_clock;
  // A wait that is not a number at all (NaN from a script) is no wait: it polls, as a
  // negative one does, rather than waiting without ever counting as a waiting read.
  if (!(timeoutSeconds >= 0)) timeoutSeconds = -1.0;
  // From its first driver read on: the key this read dispatches is for it.
  std::optional<KeyReadWaiting> waiting;
  if (timeoutSeconds >= 0) waiting.emplace();
  // A wait longer than the clock can count to (a huge or infinite number from a
  // script) has no deadline, like a wait without limit: converted, it would overflow
  // into a deadline already past.
  const bool hasDeadline = timeoutSeconds > 0 && timeoutSeconds < kLongestTimedKeyWait;
  const auto deadline = hasDeadline
                            ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(timeoutSeconds))
                            : Clock::time_point::max();
  for (;;) {
    int key = takeKey(eventMask, true);
    if (key != 0) {
      keys().lastKey = key;
      return key;
    }
    // A quit requested while the read waits (the system's shut-down query arrives
    // inside the driver's message dispatch) ends the program here.
    if (quitRequested()) quit();
    if (timeoutSeconds < 0) return 0;
    if (hasDeadline && Clock::now() >= deadline) return 0;
    idleStep();
  }
}

int nextKey() { return takeKey(keys().eventMask, false); }

int lastKey() { return keys().lastKey; }

void keyboardPutCode(int code) {
  if (keys().typeAhead.size() < kTypeAheadSize) keys().typeAhead.push_back(code);
}

void keyboardPut(std::string_view text) {
  for (char ch : text) keyboardPutCode(static_cast<unsigned char>(ch));
}

void keyboardClear() { keys().typeAhead.clear(); }

EntryHandle addIdleTask(std::function<void()> task) {
  detail::TerminalLayer& k = keys();
  const uint64_t id = k.nextIdleTaskId++;
  k.idleTasks.push_back({id, std::move(task)});
  return EntryHandle([id] {
    std::erase_if(keys().idleTasks, [id](const detail::IdleTask& t) { return t.id == id; });
  });
}

void idleStep() {
  detail::TerminalLayer& k = keys();
  if (k.inIdleStep) return;
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{k.inIdleStep};
  k.inIdleStep = true;
  platform().idleWait(kIdleSleepMs);
  if (quitRequested()) return;
  // A collection that is due runs here, before the task: a modal dialog or menu can
  // wait for a long time while the program makes no calls that would run it.
  if (detail::collectionDue()) collectGarbage();
  if (!k.idleTasks.empty()) {
    // A copy: the task may add or remove tasks while it runs.
    std::function<void()> task = k.idleTasks[k.idleTurn++ % k.idleTasks.size()].run;
    task();
  }
}

}  // namespace rt
