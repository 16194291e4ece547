// Prints every script function that zclient.exe registers, one line each: the name,
// a tab, the registering module, a tab, the function's signature. The session fuzzer
// reads this list, so that a function added to the program is called by the fuzzer,
// with arguments of the kinds it asks for, without any edit.
//
// With --kinds it prints instead the kinds that signatures use, one line each: the
// name, a tab, the script type letter of its values ('*' any, '-' a result-only
// kind), a tab, a one-line description.
//
// A public function without a signature, or with one that does not parse, is named
// on the error output and the exit code is 1, after the whole list.
#include <cstdio>
#include <cstring>

#include "client/program_modules.h"
#include "runtime/core/signature.h"
#include "runtime/core/symbols.h"

namespace {

int printKinds() {
  for (const rt::SignatureKindInfo& kind : rt::signatureKinds()) {
    const char type = kind.type == ' ' ? '-' : kind.type;
    std::printf("%.*s\t%c\t%.*s\n", static_cast<int>(kind.name.size()), kind.name.data(), type,
                static_cast<int>(kind.description.size()), kind.description.data());
  }
  return 0;
}

int printFunctions() {
  client::registerProgramModules();
  int status = 0;
  for (const rt::Function* f : rt::publicFunctions()) {
    const char* signature = f->signature ? f->signature : "";
    std::printf("%s\t%s\t%s\n", f->name.c_str(), f->module.c_str(), signature);
    const rt::SignatureParse parsed = rt::parseSignature(signature);
    if (!parsed.signature) {
      std::fprintf(stderr, "%s: %s: %s\n", f->name.c_str(),
                   f->signature ? "bad signature" : "no signature", parsed.error.c_str());
      status = 1;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--kinds") == 0) return printKinds();
  if (argc != 1) {
    std::fprintf(stderr, "usage: zclient_functions [--kinds]\n");
    return 2;
  }
  return printFunctions();
}
