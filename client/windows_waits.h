// The Windows build's waits of the client (see client/waits.h).
#pragma once

namespace client {

// Installs the message wait of the session loop and the data wait of the login
// reply.
void installWindowsWaits();

}  // namespace client
