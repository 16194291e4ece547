// The runtime's library functions, one table per group, and their registration
// under the module "runtime".
#pragma once

#include <span>

#include "runtime/core/args.h"
#include "runtime/core/symbols.h"
#include "runtime/core/value.h"

namespace rt {

// Registers the runtime's own library functions (module "runtime"). A program calls
// it once, after its own modules: when two modules register the same public name,
// the first one wins, so the program's names come first.
void registerLibrary();

}  // namespace rt

namespace rt::library {

std::span<const FunctionDef> controlFunctions();  // BREAK, QUIT, ERRORLEVEL, PROCNAME, ...
std::span<const FunctionDef> valueFunctions();    // VALTYPE, EMPTY, EVAL, TYPE
std::span<const FunctionDef> textFunctions();     // LEN, SUBSTR, ..., STRTRAN
std::span<const FunctionDef> numberFunctions();   // VAL, STR, INT, ROUND, ...
std::span<const FunctionDef> dateFunctions();     // DATE, TIME, CTOD, ...
std::span<const FunctionDef> arrayFunctions();    // ARRAY, AADD, ...
std::span<const FunctionDef> fileFunctions();     // GETENV, FILE, MEMOREAD, F*
std::span<const FunctionDef> extraFunctions();    // BS_ATOKENS, BS_UNCOMPRESS, CHARMIX

// Shared argument checks: raise the function's argument error (3012) unless
// argument i has the type; return false when it has not (the caller then returns
// the substitute that `substitute` received).
bool needText(Args& args, int i, const char* function, Value& substitute);
bool needNumber(Args& args, int i, const char* function, Value& substitute);
// A text result within the text length limit, or the "String overflow" error.
Value textResult(std::string text, const char* function, Args& args);

}  // namespace rt::library
