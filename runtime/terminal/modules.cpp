// The list of module registrars and their registration in start-up order.
#include "runtime/terminal/modules.h"

#include <string>

#include "runtime/core/symbols.h"
#include "runtime/library/library.h"

namespace rt {
namespace {

struct PendingModule {
  const char* module;
  std::vector<FunctionDef> functions;
  ModuleOrder order;
  bool registered = false;
};

std::vector<PendingModule>& pending() {
  static std::vector<PendingModule> list;
  return list;
}

}  // namespace

ModuleRegistrar::ModuleRegistrar(const char* module, std::initializer_list<FunctionDef> functions,
                                 ModuleOrder order) {
  pending().push_back(PendingModule{module, std::vector<FunctionDef>(functions), order});
}

void registerModules() {
  for (ModuleOrder order : {ModuleOrder::Primary, ModuleOrder::Other}) {
    for (PendingModule& m : pending()) {
      if (m.order != order || m.registered) continue;
      m.registered = true;
      registerModule(m.module, std::span<const FunctionDef>(m.functions));
    }
  }
  registerTerminalFunctions();
  registerLibrary();
}

}  // namespace rt
