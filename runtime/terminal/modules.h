// Registration of the runtime's own script modules. A program registers its modules
// from its entry with plain calls, in the order it needs: its own first (the first
// module's MAIN is the start procedure, and when two modules register the same public
// name the first one wins), then the drivers it links, then the runtime's functions.
#pragma once

namespace rt {

// The terminal layer's script functions (SETPOS, INKEY, ALERT, BS_GTINFO, ...) as one
// module "TERMINAL".
void registerTerminalFunctions();

// The runtime's own functions, after the program's: the terminal layer's, then the
// library's (registerLibrary).
void registerRuntimeFunctions();

}  // namespace rt
