// The modules of zclient.exe in the order the program needs them: the client's module
// first (its MAIN is the start procedure), with the connection operations; then the
// console window driver, whose BS_GT_WVG_DEFAULT symbol makes it the driver chosen,
// and its script wrappers; the drawing library's functions; then the runtime's own.
// The program's entry and the tool that lists the program's script functions both
// register through here, so that the list is always the program's own.
#pragma once

namespace client {

void registerProgramModules();

}  // namespace client
