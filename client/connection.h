// The TCP connection operations INET* over Windows Sockets 1.1: blocking sockets,
// readiness waits by select, a per-connection error code and text, and reads
// buffered inside the connection object.
#pragma once

#include <span>

#include "runtime/core/symbols.h"

namespace client {

// The twelve operations, for the client module's symbol table.
std::span<const rt::FunctionDef> connectionFunctions();

// Blocks until the connection has data pending that no read has looked at yet:
// buffered bytes, bytes on the socket, or a close or error that the next read
// reports. Returns at once for a closed or never connected connection, or for a
// value that is no connection.
void waitForPendingData(const rt::Value& connection);

}  // namespace client
