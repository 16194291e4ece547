// The runtime's global state and its one owner.
//
// Everything the runtime keeps from one call to the next belongs to the machine
// (runtime/core/machine.h). It holds the core's state itself: the symbol table, the
// call frames, the memory variables, the error handler and error output, the requests
// with the exit procedures and the error level, the settings and the limits. The other
// pieces of global state, kept beside the code that uses them, are parts the machine
// was given when each was first made: the library's open files, and the terminal
// layer's driver registry, key buffer with its idle tasks, alert switch, selected
// code page and internal-error hook. Terminal objects, the installed platform and the
// drivers' own data are owned by whoever made or installed them.
//
// A program's entry (a test program's main) registers its modules and drivers, then
// marks the start state; test fixtures return to it before each test.
#pragma once

namespace rt {

// Marks the present state as the start state: the functions, modules and drivers
// registered so far stay across resetToStartState(), as do the handlers, hooks,
// settings and limits as they are now.
void markStartState();

// Returns to the start state: functions, modules and drivers registered since are
// forgotten; memory variables (and the cycles they leave), exit procedures and idle
// tasks added since, the type-ahead buffer, files opened since, pending requests and
// call frames are dropped; handlers, hooks, error level, settings, limits, the alert
// switch and the code page are those of the start.
void resetToStartState();

}  // namespace rt

namespace rt::detail {

// A piece of global state outside the machine, which the machine marks and resets
// with its own.
class StatePart {
 public:
  virtual void markStart() = 0;
  virtual void resetToStart() = 0;

 protected:
  ~StatePart() = default;
};

// Gives the machine a part to mark and reset; the part lives as long as the process
// (a never-destroyed object that adopts itself when it is first made). The part's
// present state counts as its start until the next markStartState().
void adoptStatePart(StatePart& part);

}  // namespace rt::detail
