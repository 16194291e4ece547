// Requests that end a sequence or the program: BREAK, quit and cancel, the deferred
// quit request, exit procedures and the error level.
#pragma once

#include <functional>
#include <optional>

#include "runtime/core/entry_handle.h"
#include "runtime/core/value.h"

namespace rt {

// BREAK(x): unwinds to the nearest sequence (breakSequence) carrying x. Implemented
// as a C++ exception that never crosses a Windows callback: reentrantCall and the
// window procedure boundaries absorb it.
struct BreakRequest {
  Value value;
};
// Runs body inside a sequence that absorbs a BREAK; returns the BREAK's value if one
// was raised.
std::optional<Value> breakSequence(const std::function<void()>& body);

// Ends the program: runs the exit procedures (unless cancelled), stops the terminal
// and exits the process with the error level. Never returns. A quit made while one
// is already running (from an exit procedure) skips straight to the exit.
[[noreturn]] void quit();
// The deferred quit request (system shut-down query): the machine stops granting
// re-entrant call sections and quits at its next call boundary.
void requestQuit();
bool quitRequested();
// The terminal layer's stop routine, run by quit() after the exit procedures.
void setTerminalStopHook(std::function<void()> stop);
// The cancel request (Alt+C, Ctrl+Break, window close): writes a new line, "Cancelled
// at: " and the call stack to the error output, then quits without exit procedures.
[[noreturn]] void cancel();
// The same request deferred: the lines are written now, the quit (without exit
// procedures) happens at the machine's next check, as after requestQuit. For callers
// that must return first, such as a window procedure.
void requestCancel();
// Tests replace the process exit: the hook is called with the exit code and must not
// return (it may throw).
void setExitHook(std::function<void(int exitCode)> hook);
// An exit procedure runs when the program quits (not when it is cancelled), in the
// order added. The handle takes it out again; release() it to keep it for good.
EntryHandle addExitProcedure(std::function<void()> procedure);

int errorLevel();
void setErrorLevel(int level);

}  // namespace rt
