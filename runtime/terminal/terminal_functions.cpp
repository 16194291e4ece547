// Registers the terminal layer's script functions as the module "TERMINAL".
#include "runtime/core/symbols.h"
#include "runtime/terminal/modules.h"
#include "runtime/terminal/script_functions.h"

namespace rt {

void registerTerminalFunctions() {
  static const std::vector<FunctionDef> functions = [] {
    std::vector<FunctionDef> all = detail::screenFunctions();
    for (const FunctionDef& f : detail::keyFunctions()) all.push_back(f);
    for (const FunctionDef& f : detail::settingFunctions()) all.push_back(f);
    return all;
  }();
  registerModule("TERMINAL", std::span<const FunctionDef>(functions));
}

}  // namespace rt
