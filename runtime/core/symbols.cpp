// The symbol table: public functions by name, private ones only by module.
#include "runtime/core/symbols.h"

#include <algorithm>

#include "runtime/core/machine.h"

namespace rt {

namespace detail {

std::string upperName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// Private functions get no name entry and can never become the start procedure. resetToStartState
// clears the name table and calls this again for every kept function in order, so the first
// registrant of each name wins again.
void indexFunction(const Function& f) {
  if (!f.isPublic) return;
  Machine& m = machine();
  // The first module to register a name keeps it.
  m.publicByName.try_emplace(f.name, &f);
  // Only a public function named exactly "MAIN" qualifies, and the first one indexed keeps the
  // slot.
  if (!m.mainFunction && f.name == "MAIN") m.mainFunction = &f;
}

}  // namespace detail

using detail::machine;

void registerModule(const char* module, std::span<const FunctionDef> functions) {
  detail::Machine& m = machine();
  for (const FunctionDef& def : functions) {
    // Definitions without a name or a native function are skipped silently.
    if (!def.name || !def.native) continue;
    Function& f = m.functions.emplace_back();
    f.name = def.name;
    f.module = module ? module : "";
    f.native = def.native;
    f.isPublic = def.isPublic;
    f.signature = def.signature;
    detail::indexFunction(f);
  }
}

void registerModule(const char* module, std::initializer_list<FunctionDef> functions) {
  registerModule(module, std::span<const FunctionDef>(functions.begin(), functions.size()));
}

const Function* findFunctionExact(std::string_view name) {
  const auto& table = machine().publicByName;
  auto it = table.find(name);
  return it == table.end() ? nullptr : it->second;
}

// Upper-cases (ASCII a-z only) only when a lower-case letter is present, so a name already in
// upper case is looked up without building a copy.
const Function* findFunction(std::string_view name) {
  for (char c : name) {
    if (c >= 'a' && c <= 'z') return findFunctionExact(detail::upperName(name));
  }
  return findFunctionExact(name);
}

// Scans every entry in registration order and returns the first match, private entries included.
const Function* findModuleFunction(std::string_view module, std::string_view name) {
  for (const Function& f : machine().functions) {
    if (f.module == module && f.name == name) return &f;
  }
  return nullptr;
}

const Function* startProcedure() { return machine().mainFunction; }

// An entry is listed only if the name table points at it, so a name registered again by a later
// module appears once, at its first registration.
std::vector<const Function*> publicFunctions() {
  std::vector<const Function*> found;
  for (const Function& f : machine().functions) {
    if (f.isPublic && findFunctionExact(f.name) == &f) found.push_back(&f);
  }
  return found;
}

}  // namespace rt
