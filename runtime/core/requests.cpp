// Requests: BREAK and its sequence, quit and cancel with the exit procedures, the
// deferred quit request and the error level.
#include "runtime/core/requests.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/core/calls.h"
#include "runtime/core/entry_handle.h"
#include "runtime/core/errors.h"
#include "runtime/core/machine.h"
#include "runtime/core/settings.h"

namespace rt {

using detail::machine;

void setExitHook(std::function<void(int exitCode)> hook) { machine().exitHook = std::move(hook); }

void setTerminalStopHook(std::function<void()> stop) { machine().terminalStop = std::move(stop); }

EntryHandle addExitProcedure(std::function<void()> procedure) {
  detail::Machine& m = machine();
  // Ids only grow, so the handle's erase removes exactly this procedure, and it does nothing once
  // quit has taken the list.
  const uint64_t id = m.nextExitProcedure++;
  m.exitProcedures.push_back({id, std::move(procedure)});
  return EntryHandle([id] {
    std::vector<detail::ExitProcedure>& list = machine().exitProcedures;
    std::erase_if(list, [id](const detail::ExitProcedure& p) { return p.id == id; });
  });
}

int errorLevel() { return machine().errorLevel; }
void setErrorLevel(int level) { machine().errorLevel = level; }

void requestQuit() { machine().quitPending = true; }
bool quitRequested() { return machine().quitPending; }

[[noreturn]] void quit() {
  detail::Machine& m = machine();
  // A quit made from inside an exit procedure or the terminal stop skips this block and goes
  // straight to flushing and exiting.
  if (!m.quitting) {
    m.quitting = true;
    if (m.runExitProcedures) {
      // The list is moved out and cleared first, so procedures added or removed while the others
      // run do not change the ones being run.
      std::vector<detail::ExitProcedure> procedures = std::move(m.exitProcedures);
      m.exitProcedures.clear();
      for (detail::ExitProcedure& procedure : procedures) {
        // Each procedure runs in its own sequence, so a BREAK in one does not stop the rest.
        breakSequence(procedure.run);
      }
    }
    if (m.terminalStop) {
      // A copy is called, so a hook that replaces or clears its own slot does not destroy the
      // function while it runs.
      std::function<void()> stop = m.terminalStop;
      stop();
    }
  }
  std::fflush(stdout);
  std::fflush(stderr);
  const int code = m.errorLevel;
  if (m.exitHook) {
    std::function<void(int)> hook = m.exitHook;
    try {
      hook(code);
    } catch (...) {
      // A test's hook ended the "process": the machine is usable again.
      m.quitting = false;
      m.quitPending = false;
      m.runExitProcedures = true;
      m.exitHookThrew = true;
      throw;
    }
  }
  std::exit(code);
}

void requestCancel() {
  const std::string& eol = settings().endOfLine;
  writeErrorOutput(eol);
  writeErrorOutput("Cancelled at: ");
  bool first = true;
  // Frames are joined by the end-of-line setting, each written as "NAME (LINE)" with " in MODULE"
  // added when the module is known.
  for (const Frame& f : callStack()) {
    if (!first) writeErrorOutput(eol);
    first = false;
    std::string line = f.function + " (" + std::to_string(f.line) + ")";
    if (!f.module.empty()) line += " in " + f.module;
    writeErrorOutput(line);
  }
  writeErrorOutput(eol);
  // This flag alone makes quit skip the exit procedures; quit sets it back only when a test's exit
  // hook throws.
  machine().runExitProcedures = false;
  requestQuit();
}

[[noreturn]] void cancel() {
  requestCancel();
  quit();
}

std::optional<Value> breakSequence(const std::function<void()>& body) {
  detail::Machine& m = machine();
  // The frame depth at entry is kept so that a BREAK raised from deeper calls can trim the frames
  // above it; any other exception passes through untouched.
  const size_t depth = m.frames.size();
  try {
    body();
  } catch (BreakRequest& request) {
    m.frames.resize(depth);
    return std::move(request.value);
  }
  return std::nullopt;
}

}  // namespace rt
