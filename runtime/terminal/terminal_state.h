// The terminal layer's global state in one object, a part of the runtime's global
// state (runtime/core/state.h): the driver registry, the key buffer with its idle
// tasks, the alert switch, the selected code page and the internal-error hook. Not
// for use outside runtime/terminal/. Terminal objects are not in it: whoever makes
// one owns it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/state.h"
#include "runtime/terminal/codepage.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/keys.h"

namespace rt::detail {

// An idle task, with the number its handle removes it by.
struct IdleTask {
  uint64_t id;
  std::function<void()> run;
};

struct TerminalLayer final : StatePart {
  // The driver registry, in registration order: a driver's id is its index.
  std::vector<DriverRecord> drivers;

  // The key buffer (keys.cpp).
  std::deque<int> typeAhead;
  int lastKey = 0;
  int eventMask = kEventKeyboard;
  std::vector<IdleTask> idleTasks;
  uint64_t nextIdleTaskId = 1;
  size_t idleTurn = 0;  // the task whose turn is next, counted without end
  bool inIdleStep = false;
  // KeyReadWaiting holders, nested reads each counted; kept by resetToStart, since
  // each holder gives its count back when it goes.
  int waitingKeyReads = 0;

  bool alertsSuppressed = false;       // //NOALERT (alert.cpp)
  const CodePage* codePage = nullptr;  // the host code page selected (null: the first)
  std::function<void(int, const std::string&)> internalErrorHook;  // program.cpp

  // What resetToStart() returns to.
  struct Start {
    size_t drivers = 0;
    int eventMask = kEventKeyboard;
    std::vector<IdleTask> idleTasks;
    bool alertsSuppressed = false;
    const CodePage* codePage = nullptr;
    std::function<void(int, const std::string&)> internalErrorHook;
  } start;

  void markStart() override;
  void resetToStart() override;
};

// The one instance, never destroyed; the machine adopts it when it is first made.
TerminalLayer& terminalLayer();

}  // namespace rt::detail
