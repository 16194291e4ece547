// The client module: its symbol table, its private state and shared helpers.
#include "client/client_module.h"

#include <cmath>
#include <limits>

#include "client/clock_tones.h"
#include "client/command_stream.h"
#include "client/configuration.h"
#include "client/field_form.h"
#include "client/session.h"
#include "client/trace_output.h"
#include "runtime/core/calls.h"
#include "runtime/core/errors.h"
#include "runtime/core/symbols.h"

namespace client {

// A function-local static, built on the first call and kept for the rest of the process. Every
// client function reads and writes the client's state through this one object.
ClientState& state() {
  static ClientState clientState;
  return clientState;
}

// The trace file is released first, while traceHandle and traceFileState still describe it. The
// assignment that follows sets the handle back to NIL and the state back to Unset.
void resetState() {
  releaseTraceFile();
  state() = ClientState();
}

// Entries with a null signature and the flag false are the private ones, appended after the public
// ones.
std::vector<rt::FunctionDef> clientFunctions() {
  using namespace script;
  // MAIN and TRMSERVESERVER run the program and its session, GETFORM waits for the
  // user's entries, RESOLVEPARAMS shows an alert when it reads the configuration file.
  return {
      {"MAIN", MAIN, "(text?, text?, text?, text?, text?) -> int|nil"},
      {"RESOLVEPARAMS", RESOLVEPARAMS, "(@text?, @text?, @text?, @text?, @text?) -> nil"},
      {"WVTINITFONT", WVTINITFONT, "() -> nil"},
      {"BUILDLOGIN", BUILDLOGIN, "(text?, text?) -> nil"},
      {"TRMSERVESERVER", TRMSERVESERVER, "(connection, text, text) -> nil"},
      {"TRMRECEIVESERVER", TRMRECEIVESERVER, "() -> int"},
      {"WVT_TIMER", WVT_TIMER, "(timer) -> int"},
      {"WVT_KEY", WVT_KEY, "(key) -> int"},
      {"STR2A", STR2A, "(@text, text) -> array<text>"},
      {"UIDEBUG", UIDEBUG, "(any?, ...) -> nil"},
      {"UIXTOS", UIXTOS, "(any) -> text"},
      {"TRMXTOS", TRMXTOS, "(any) -> text"},
      {"GETFORM", GETFORM, "(form) -> text"},
      {"PLAYMUSIC", PLAYMUSIC,
       "(\"THUD\"|\"WAITON\"|\"WAITOFF\"|\"CHARGE\"|\"NANNYBOO\"|\"BADKEY\"|text?) -> nil"},
      {"SETCLOCK", SETCLOCK, "(logical?) -> logical"},
      {"SETCLOCKINFO", SETCLOCKINFO, "(text?) -> array"},
      {"DISPCLOCK", DISPCLOCK, "() -> nil"},
      {"DBGTRACELOG", DBGTRACELOG, "(text, text) -> logical"},
      {"OUTPUTDEBUGSTRING", OUTPUTDEBUGSTRING, "(text) -> nil"},
      // Private to the module: listed for call stacks, never found by name.
      {"TRMFETCHCOMMAND", TRMFETCHCOMMAND, nullptr, false},
      {"TRMRECEIVEALINE", TRMRECEIVEALINE, nullptr, false},
      {"EXEFILEPATH", EXEFILEPATH, nullptr, false},
  };
}

// The client's own functions come first and the `extra` entries follow them in the list handed to
// the runtime.
void registerClientModule(std::span<const rt::FunctionDef> extra) {
  std::vector<rt::FunctionDef> functions = clientFunctions();
  functions.insert(functions.end(), extra.begin(), extra.end());
  rt::registerModule(kModuleName, std::span<const rt::FunctionDef>(functions));
}

// Empty text counts as blank because find_first_not_of finds nothing in it. For example, "\t \n"
// is blank and " a" is not.
bool isBlankText(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Arrays, logicals and any other kind of value are never empty. The number -0 compares equal to 0,
// so it is empty too.
bool isEmpty(const rt::Value& v) {
  if (v.isNil()) return true;
  if (v.isText()) return isBlankText(v.asText());
  if (v.isNumber()) return v.asDouble() == 0;
  return false;
}

// Truncation happens in double before the range checks, so a value outside the int range is never
// cast. For example, -2.7 gives -2, 3e10 gives INT_MAX, and NaN gives 0.
int clampToInt(double d) {
  if (std::isnan(d)) return 0;
  d = std::trunc(d);
  if (d >= static_cast<double>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  if (d <= static_cast<double>(std::numeric_limits<int>::min())) {
    return std::numeric_limits<int>::min();
  }
  return static_cast<int>(d);
}

// Whatever number rt::leadingNumber reads from the front of the text is cut to an int by
// clampToInt.
int leadingInt(std::string_view text) { return clampToInt(rt::leadingNumber(text).asDouble()); }

// The error's arguments are a fresh array of n elements, which stands for the accessed array, and
// the index i. The value returned is whatever substitute the error handler supplies.
rt::Value boundError(size_t n, int64_t i) {
  rt::ErrorInfo error;
  error.subCode = 1132;
  error.genCode = 2;
  error.description = "Bound error";
  error.operation = "array access";
  error.arguments = {rt::Value::newArray(n), rt::Value::integer(i)};
  return rt::raiseError(error).substitute;
}

std::string fieldAt(const std::vector<std::string>& fields, int i) {
  // The check i >= 1 comes before the cast, so a negative index cannot wrap to a huge size_t. With
  // three fields, i = 4 raises the bound error with n = 3.
  if (i >= 1 && static_cast<size_t>(i) <= fields.size()) return fields[i - 1];
  return boundError(fields.size(), i).asText();
}

rt::Value callScript(std::string_view name, std::initializer_list<rt::Value> args) {
  return rt::callByName(name, args);
}

}  // namespace client
