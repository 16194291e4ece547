// The Windows build's waits of the client (see client/waits.h).
#pragma once

namespace client {

// Installs the message wait of the session loop and the timed message wait of the
// waits before the session.
void installWindowsWaits();

}  // namespace client
