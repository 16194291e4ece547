// The symbol table: modules register their functions by name at start-up; script
// code and call-outs find them by name.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/args.h"

namespace rt {

struct Function {
  std::string name;    // upper case
  std::string module;  // the registering module, for call stacks
  NativeFunction native = nullptr;
  bool isPublic = true;
  const char* signature = nullptr;  // the registration's signature (signature.h)
};

// A registration. A public function declares its signature (runtime/core/signature.h)
// beside its name: what it reads from each argument and what it returns; a private one
// needs none.
struct FunctionDef {
  const char* name;
  NativeFunction native;
  const char* signature = nullptr;
  bool isPublic = true;  // false: private to its module, not reachable by name
};

// Registers a module's functions. Modules register at start-up in order; the first
// module's "MAIN" is the start procedure. Private functions get an entry (so they
// show in call stacks) but are never found by name.
void registerModule(const char* module, std::initializer_list<FunctionDef> functions);
void registerModule(const char* module, std::span<const FunctionDef> functions);

// Exact, case-sensitive lookup of a public function (call-outs use this).
const Function* findFunctionExact(std::string_view name);
// Script-side lookup: the name is upper-cased first.
const Function* findFunction(std::string_view name);
// A module's own lookup, private functions included (exact name); null when none.
// Native code calls a private function through call() with this entry so that it
// shows in call stacks.
const Function* findModuleFunction(std::string_view module, std::string_view name);
// The start procedure: "MAIN" of the first module that registered one; null when none.
const Function* startProcedure();
// Every function a script can call by name, in the order of registration (the entry
// that keeps each name: the first module to register it).
std::vector<const Function*> publicFunctions();

}  // namespace rt
