// Checks of the fuzz targets beyond the sanitizers: a broken promise of the code under
// test ends the run like a crash, so that libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "client/client_module.h"
#include "client/configuration.h"

namespace fuzz {

inline void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// What the parameter resolution promises: five texts, of which the address, the port
// and the application are not empty.
inline void checkResolved(const client::ConnectionParams& params) {
  for (const auto& param : params) check(param.isText(), "a parameter is not text");
  for (int i = 0; i < 3; ++i) {
    check(!client::isEmpty(params[i]), "the address, the port or the application is empty");
  }
}

}  // namespace fuzz
