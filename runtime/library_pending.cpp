// Library groups that are still being written; each moves to its own file.
#include "runtime/library.h"

namespace rt::library {

std::span<const FunctionDef> textFunctions() { return {}; }
std::span<const FunctionDef> numberFunctions() { return {}; }
std::span<const FunctionDef> dateFunctions() { return {}; }
std::span<const FunctionDef> arrayFunctions() { return {}; }
std::span<const FunctionDef> fileFunctions() { return {}; }
std::span<const FunctionDef> extraFunctions() { return {}; }

}  // namespace rt::library
