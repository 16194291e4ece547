// No script function is registered and the runtime's library is kept out of reach,
// so a "BLK" payload is compiled and evaluated but can call nothing; the commands
// that the client applies through its own script functions ("MUSIC", "CLK_ONOFF",
// "CLK_INFO") meet an undefined-function error, answered with "Default" like every
// error. What remains is what the network reaches directly: taking commands off the
// block, the screen-region header, both planes inflated and interleaved, the
// restore, and the cursor fields.
#include "command_fuzz_target.h"

#include <memory>
#include <string>

#include "client/client_module.h"
#include "client/command_stream.h"
#include "runtime/core/errors.h"
#include "runtime/core/gc.h"
#include "runtime/core/limits.h"
#include "runtime/core/machine.h"
#include "runtime/core/memvars.h"
#include "runtime/core/requests.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/terminal.h"

namespace fuzz {

namespace {

struct Abandon {};  // ends one input: its call budget is spent

rt::Terminal* screen() {
  static rt::TerminalPtr terminal = [] {
    auto t = rt::makeTerminal(25, 80);
    rt::setCurrentTerminal(t.get());
    return t;
  }();
  return terminal.get();
}

void setUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  rt::setErrorHandler([](const rt::ErrorInfo& e) -> rt::ErrorOutcome {
    if (e.genCode == rt::kGenComplexity) throw Abandon{};
    return {rt::ErrorOutcome::Default, rt::Value()};
  });
  rt::setExitHook([](int) { __builtin_trap(); });  // nothing reachable may quit
  screen();
}

}  // namespace

void runCommandBlock(const uint8_t* data, size_t size) {
  setUpOnce();
  rt::limits().callBudget = 5000;
  try {
    client::applyBlock(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const Abandon&) {
  }
  client::resetState();
  rt::clearMemvars();
  rt::collectGarbage();
}

}  // namespace fuzz
