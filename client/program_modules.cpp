/*
 * Registers every module of the program in one fixed sequence: the client module with its
 * connection operations, the console window driver and its script wrappers, the drawing functions,
 * then the runtime's.
 */
#include "client/program_modules.h"

#include "client/client_module.h"
#include "client/connection.h"
#include "console/registration.h"
#include "draw/base/registration.h"
#include "runtime/terminal/modules.h"

namespace client {

void registerProgramModules() {
  registerClientModule(connectionFunctions());
  wvt_RegisterDriver();
  wvt_RegisterScriptModule();
  draw_RegisterFunctions();
  rt::registerRuntimeFunctions();
}

}  // namespace client
