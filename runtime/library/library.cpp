// Registration of the library and the argument checks its functions share.
#include "runtime/library/library.h"

#include "runtime/core/args.h"
#include "runtime/core/errors.h"
#include "runtime/core/limits.h"
#include "runtime/core/symbols.h"

namespace rt {

void registerLibrary() {
  // Each table is registered under the one module name "runtime", in the listed order.
  for (auto table :
       {library::controlFunctions(), library::valueFunctions(), library::textFunctions(),
        library::numberFunctions(), library::dateFunctions(), library::arrayFunctions(),
        library::fileFunctions(), library::extraFunctions()}) {
    registerModule("runtime", table);
  }
}

namespace library {

// Argument indexes count from 1. On a wrong type, `substitute` gets whatever argumentError
// produced, and the caller must return it.
bool needText(Args& args, int i, const char* function, Value& substitute) {
  if (args[i].isText()) return true;
  substitute = argumentError(function, args);
  return false;
}

bool needNumber(Args& args, int i, const char* function, Value& substitute) {
  if (args[i].isNumber()) return true;
  substitute = argumentError(function, args);
  return false;
}

Value textResult(std::string text, const char* function, Args& args) {
  if (text.size() > limits().maxTextLength) {
    std::vector<Value> values;
    // The error receives every argument, in order, for the error handler to see.
    for (int i = 1; i <= args.count(); ++i) values.push_back(args[i]);
    return substituteError(kGenStringOverflow, 1234, function, std::move(values));
  }
  return Value::text(std::move(text));
}

}  // namespace library
}  // namespace rt
