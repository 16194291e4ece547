// Only harmless functions are registered: the library without its file, quit and
// environment functions, and a no-op WVT_SETTITLE as a stand-in for the console.
// Errors are answered with "Default" (so evaluation goes on past them), an endless
// script is stopped by the call budget, and the limits keep memory small.
#include "block_fuzz_target.h"

#include <string>

#include "runtime/compiler/compiler.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/errors.h"
#include "runtime/core/gc.h"
#include "runtime/core/limits.h"
#include "runtime/core/machine.h"
#include "runtime/core/memvars.h"
#include "runtime/core/requests.h"
#include "runtime/core/symbols.h"
#include "runtime/library/library.h"

namespace fuzz {

namespace {

struct Abandon {};  // ends one input: its call budget is spent

rt::Value noOp(rt::Args&) { return rt::Value(); }

void setUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  // Not the full library: files, QUIT and GETENV stay out of reach.
  for (auto table : {rt::library::valueFunctions(), rt::library::textFunctions(),
                     rt::library::numberFunctions(), rt::library::dateFunctions(),
                     rt::library::arrayFunctions(), rt::library::extraFunctions()}) {
    rt::registerModule("runtime", table);
  }
  for (const rt::FunctionDef& def : rt::library::controlFunctions()) {
    const std::string name = def.name;
    if (name != "QUIT" && name != "__QUIT") rt::registerModule("runtime", {def});
  }
  rt::registerModule("fuzz", {{"WVT_SETTITLE", noOp}});
  rt::setErrorHandler([](const rt::ErrorInfo& e) -> rt::ErrorOutcome {
    if (e.genCode == rt::kGenComplexity) throw Abandon{};
    return {rt::ErrorOutcome::Default, rt::Value()};
  });
  rt::setExitHook([](int) { __builtin_trap(); });  // nothing registered may quit
}

}  // namespace

void runBlockBody(const uint8_t* data, size_t size) {
  setUpOnce();
  rt::Limits& limits = rt::limits();
  limits.maxTextLength = 32 << 10;
  limits.maxArrayLength = 1 << 16;
  limits.callBudget = 5000;
  std::string text = "{|v| ";
  text.append(reinterpret_cast<const char*>(data), size);
  text += "}";
  try {
    rt::breakSequence([&] {
      const rt::Value block = rt::compileBlock(text);
      rt::evaluate(block);
    });
  } catch (const Abandon&) {
  }
  rt::clearMemvars();
  rt::collectGarbage();
  rt::setErrorLevel(0);
}

}  // namespace fuzz
