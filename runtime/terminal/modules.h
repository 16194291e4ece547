// Module registration at start-up. Each script module declares one registrar at
// namespace scope in one of its sources:
//
//   static rt::ModuleRegistrar registrar("CLIENT", {{"MAIN", Main}, ...},
//                                        rt::ModuleOrder::Primary);
//
// The entry (runProgram) registers every module's functions in the symbol table:
// the primary module (the terminal client's, whose MAIN is the start procedure)
// first, then the others in the order their registrars ran, then the runtime's own
// library functions. A registrar in a static library is only linked when something
// else in its object file is referenced; keep it beside a function the program
// calls, or link the library whole.
#pragma once

#include <initializer_list>
#include <vector>

#include "runtime/core/symbols.h"

namespace rt {

enum class ModuleOrder { Primary, Other };

class ModuleRegistrar {
 public:
  ModuleRegistrar(const char* module, std::initializer_list<FunctionDef> functions,
                  ModuleOrder order = ModuleOrder::Other);
};

// Registers every module that has a registrar and has not been registered yet, in
// the order above, then the terminal layer's script functions and the runtime's
// library (registerLibrary, library.h), each once. A name registered twice keeps its
// first function, so the program's own modules come first.
void registerModules();

// The terminal layer's script functions (SETPOS, INKEY, ALERT, BS_GTINFO, ...) as
// one module "TERMINAL"; registerModules calls it, native tests may call it alone.
// Registers only once.
void registerTerminalFunctions();

}  // namespace rt
