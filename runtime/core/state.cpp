// The owner of the runtime's global state: the machine, its parts, and the return to
// the start state.
#include "runtime/core/state.h"

#include <utility>
#include <vector>

#include "runtime/core/gc.h"
#include "runtime/core/machine.h"
#include "runtime/core/memvars.h"
#include "runtime/core/symbols.h"

namespace rt {

namespace detail {

Machine& machine() {
  // Never destroyed: exit procedures and static destructors of other modules may
  // still reach the machine while the process ends.
  static Machine* instance = new Machine;
  return *instance;
}

void adoptStatePart(StatePart& part) {
  part.markStart();
  machine().parts.push_back(&part);
}

}  // namespace detail

using detail::machine;

void markStartState() {
  detail::Machine& m = machine();
  m.start.functions = m.functions.size();
  m.start.handler = m.handler;
  m.start.choose = m.choose;
  m.start.errorOutput = m.errorOutput;
  m.start.exitHook = m.exitHook;
  m.start.terminalStop = m.terminalStop;
  m.start.exitProcedures = m.exitProcedures;
  m.start.errorLevel = m.errorLevel;
  m.start.settings = m.settings;
  m.start.limits = m.limits;
  for (detail::StatePart* part : m.parts) part->markStart();
}

void resetToStartState() {
  detail::Machine& m = machine();
  for (detail::StatePart* part : m.parts) part->resetToStart();

  clearMemvars();
  std::vector<detail::ExitProcedure> exitProcedures = std::move(m.exitProcedures);
  exitProcedures.clear();
  collectGarbage();

  m.functions.resize(m.start.functions);
  m.publicByName.clear();
  m.mainFunction = nullptr;
  for (const Function& f : m.functions) detail::indexFunction(f);

  m.frames.clear();
  m.stackBase = 0;
  m.handler = m.start.handler;
  m.choose = m.start.choose;
  m.errorDepth = 0;
  m.errorQuestions = 0;
  m.errorOutput = m.start.errorOutput;
  m.exitHook = m.start.exitHook;
  m.terminalStop = m.start.terminalStop;
  m.exitProcedures = m.start.exitProcedures;
  m.quitting = false;
  m.quitPending = false;
  m.exitHookThrew = false;
  m.runExitProcedures = true;
  m.errorLevel = m.start.errorLevel;
  m.settings = m.start.settings;
  m.limits = m.start.limits;
}

}  // namespace rt
