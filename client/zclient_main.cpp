// The program: the client's module (its MAIN is the start procedure) with the
// connection operations, registered from a start-up initialiser of this object file,
// which the executable always links. The entry itself (WinMain) is the runtime's;
// the console window driver registers itself and its BS_GT_WVG_DEFAULT symbol, so
// that it is the driver chosen.
#include <vector>

#include "client/client_module.h"
#include "client/connection.h"
#include "client/windows_waits.h"
#include "runtime/core/symbols.h"

namespace {

const bool registered = [] {
  const auto connections = client::connectionFunctions();
  client::registerClientModule(
      std::vector<rt::FunctionDef>(connections.begin(), connections.end()));
  client::installWindowsWaits();
  return true;
}();

}  // namespace
