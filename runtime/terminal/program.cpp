// The program's run from its arguments to its end, and the internal-error routine.
#include "runtime/terminal/program.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/errors.h"
#include "runtime/core/platform.h"
#include "runtime/core/requests.h"
#include "runtime/core/settings.h"
#include "runtime/core/symbols.h"
#include "runtime/terminal/alert.h"
#include "runtime/terminal/terminal.h"
#include "runtime/terminal/terminal_internal.h"
#include "runtime/terminal/terminal_state.h"

namespace rt {
namespace {

// The hook lives in the terminal layer's shared state; returning a reference lets
// setInternalErrorHook assign it and internalError read it.
std::function<void(int, const std::string&)>& internalErrorHook() {
  return detail::terminalLayer().internalErrorHook;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         detail::equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// An unset variable gives level 0, and so does text that does not start with a number, since atoi
// returns 0 for it.
int traceLevelFromEnvironment() {
  const char* level = std::getenv("BS_TR_LEVEL");
  if (level == nullptr) return 0;
  return std::atoi(level);
}

}  // namespace

// Quotes toggle a quoted span and are dropped, and blanks split only outside one; a quote alone
// starts an argument, so `a "b c" ""` gives "a", "b c" and an empty argument.
std::vector<std::string> splitCommandLine(std::string_view commandLine) {
  std::vector<std::string> args;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (char ch : commandLine) {
    if (ch == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if (!quoted && (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n')) {
      // The clear gives the moved-from string a known empty state before the next argument.
      if (inArgument) args.push_back(std::move(current));
      current.clear();
      inArgument = false;
    } else {
      current += ch;
      inArgument = true;
    }
  }
  if (inArgument) args.push_back(std::move(current));
  return args;
}

bool isRuntimeSwitch(std::string_view argument) {
  return argument.substr(0, 2) == "//" || startsWithIgnoringCase(argument, "--bs:");
}

RuntimeSwitches takeRuntimeSwitches(std::vector<std::string>& args) {
  RuntimeSwitches switches;
  std::vector<std::string> kept;
  for (std::string& arg : args) {
    if (!isRuntimeSwitch(arg)) {
      kept.push_back(std::move(arg));
      continue;
    }
    std::string_view body = arg;
    // Strips "//" (2 characters) or "--bs:" (5): "//GTWIN" sets the driver to "WIN", while "//GT"
    // alone sets none; unknown switches are still taken out and kept in `all`.
    body.remove_prefix(body.substr(0, 2) == "//" ? 2 : 5);
    if (startsWithIgnoringCase(body, "GT") && body.size() > 2) {
      switches.driver = std::string(body.substr(2));
    } else if (detail::equalsIgnoringCase(body, "NOALERT")) {
      switches.noAlert = true;
    }
    switches.all.push_back(std::move(arg));
  }
  // The program sees only the non-switch arguments, in their order.
  args = std::move(kept);
  return switches;
}

void runProgram(std::vector<std::string> arguments) {
  RuntimeSwitches switches = takeRuntimeSwitches(arguments);
  // Settings are reset before the trace level and the terminal are set up, so a second run starts
  // from defaults.
  settings() = Settings{};
  settings().traceLevel = traceLevelFromEnvironment();
  setAlertsSuppressed(switches.noAlert);
  setTerminalStopHook(stopTerminal);
  startTerminal(switches.driver);
  setErrorHandler(defaultErrorHandler);
  installErrorAlert();
  const Function* start = startProcedure();
  if (start == nullptr) internalError(9999, "Can't locate the starting procedure: 'MAIN'");
  std::vector<CallArg> args;
  // Each remaining argument reaches the start procedure as a text value.
  for (std::string& arg : arguments) args.emplace_back(Value::text(std::move(arg)));
  breakSequence([&] { call(start, std::span<CallArg>(args)); });
  quit();
}

// Writes the code, the text and one "Called from" line per stack frame, gives the hook its turn,
// flushes every stream and leaves with status 1 through _Exit, which runs no exit handlers.
void internalError(int code, std::string_view text) {
  std::string message = "Unrecoverable error " + std::to_string(code) + ": " + std::string(text) +
                        settings().endOfLine;
  for (const Frame& frame : callStack())
    message += "Called from " + frame.function + "(" + std::to_string(frame.line) + ")" +
               settings().endOfLine;
  writeErrorOutput(message);
  if (internalErrorHook()) internalErrorHook()(code, std::string(text));
  std::fflush(nullptr);
  std::_Exit(1);
}

void setInternalErrorHook(std::function<void(int code, const std::string& text)> hook) {
  internalErrorHook() = std::move(hook);
}

bool startedThroughEntry() { return platform().moduleInstance() != nullptr; }

}  // namespace rt
