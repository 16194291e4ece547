// The terminal layer's script functions, by group; terminal_functions.cpp registers
// them as the module "TERMINAL".
#pragma once

#include <vector>

#include "runtime/core/symbols.h"

namespace rt::detail {

std::vector<FunctionDef> screenFunctions();
std::vector<FunctionDef> keyFunctions();
std::vector<FunctionDef> settingFunctions();

// The text a value shows as in console output (QOUT, DEVOUT, DISPOUTAT).
std::string displayText(const Value& v);

}  // namespace rt::detail
