// Prints every script function that zclient.exe registers, one line each: the name,
// a tab, the registering module. The session fuzzer reads this list, so that a
// function added to the program is called by the fuzzer without any edit.
#include <cstdio>

#include "client/program_modules.h"
#include "runtime/core/symbols.h"

int main() {
  client::registerProgramModules();
  for (const rt::Function* f : rt::publicFunctions())
    std::printf("%s\t%s\n", f->name.c_str(), f->module.c_str());
  return 0;
}
