// The TCP connection operations INET* over Windows Sockets 1.1: blocking sockets,
// readiness waits by select, a per-connection error code and text, and reads
// buffered inside the connection object.
#pragma once

#include <span>

#include "runtime/core/symbols.h"

namespace client {

// The twelve operations, for the client module's symbol table.
std::span<const rt::FunctionDef> connectionFunctions();

}  // namespace client
