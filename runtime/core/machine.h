// The machine: the owner of the runtime's global state (runtime/core/state.h), shared
// by the files of the runtime core (not a public interface: other modules use the
// other headers of runtime/core/). One instance, never destroyed, used from the one
// GUI thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/core/limits.h"
#include "runtime/core/settings.h"
#include "runtime/core/state.h"
#include "runtime/core/symbols.h"

namespace rt::detail {

struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <typename T>
using NameMap = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

// One active call: names point into the Function entry or the running code block,
// both of which outlive the call.
struct ActiveFrame {
  const std::string* name;
  const std::string* module;
  int line;
};

// An exit procedure, with the number its handle removes it by.
struct ExitProcedure {
  uint64_t id;
  std::function<void()> run;
};

struct Machine {
  // Symbol table. Entries never move (deque), so Function pointers stay valid.
  std::deque<Function> functions;
  NameMap<const Function*> publicByName;
  const Function* mainFunction = nullptr;

  // Calls.
  std::vector<ActiveFrame> frames;
  uintptr_t stackBase = 0;

  // Memory variables.
  NameMap<Value> memvars;

  // Errors.
  ErrorHandler handler;
  ErrorChoiceFunction choose;
  int errorDepth = 0;
  int errorQuestions = 0;  // default-handler questions up at the moment
  std::function<void(bool)> errorQuestionHook;
  std::function<void(std::string_view)> errorOutput;

  // Requests and the end of the program.
  std::function<void(int)> exitHook;
  std::function<void()> terminalStop;
  std::vector<ExitProcedure> exitProcedures;
  uint64_t nextExitProcedure = 1;
  bool quitting = false;
  bool quitPending = false;
  bool exitHookThrew = false;
  bool runExitProcedures = true;
  int errorLevel = 0;

  // Settings and limits (settings.h, limits.h).
  Settings settings;
  Limits limits;

  // The parts of global state kept outside the machine (state.h).
  std::vector<StatePart*> parts;

  // The start state that resetToStartState() returns to.
  struct Start {
    size_t functions = 0;
    ErrorHandler handler;
    ErrorChoiceFunction choose;
    std::function<void(std::string_view)> errorOutput;
    std::function<void(int)> exitHook;
    std::function<void()> terminalStop;
    std::vector<ExitProcedure> exitProcedures;
    int errorLevel = 0;
    Settings settings;
    Limits limits;
  } start;
};

Machine& machine();

// Enters a public function in the names of the symbol table (the first module to
// register a name keeps it) and, when it is the first MAIN, makes it the start
// procedure.
void indexFunction(const Function& f);

// Upper-cases ASCII letters (names of the symbol table and memory variables).
std::string upperName(std::string_view name);

// Raises BASE/1300 "Operation too complex" when the script recursed too deep or
// spent its call budget; returns false when the call must not run.
bool admitCall(std::string_view name);

// An address on the native stack just below the caller's frame: how deep the stack
// is now, for the budget of script calls. A function of its own, never inlined: the
// frame address it reads forces a frame pointer on the function that reads it, and
// the 64-bit compiler then describes the XMM registers that function saves at the
// wrong place, so an exception unwinding through it (a BREAK through a code block)
// would leave the catching frames and their callers with corrupted XMM registers.
uintptr_t stackAddress();

// Pushes a frame for the lifetime of the object.
class FrameGuard {
 public:
  FrameGuard(const std::string* name, const std::string* module) {
    Machine& m = machine();
    if (m.frames.empty()) m.stackBase = stackAddress();
    m.frames.push_back({name, module, 0});
  }
  ~FrameGuard() { machine().frames.pop_back(); }
  FrameGuard(const FrameGuard&) = delete;
  FrameGuard& operator=(const FrameGuard&) = delete;
};

// Memory variable lookup by an already upper-cased name.
Value* findMemvarUpper(std::string_view upper);
Value& memvarUpper(std::string_view upper);

}  // namespace rt::detail
