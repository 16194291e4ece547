// The program's start and end as the runtime runs them: the command line split into
// arguments, the runtime switches taken out, settings, terminal and error handler set
// up, MAIN called, and the internal-error routine for fatal conditions. The Windows
// entry (runtime/win32/entry.h) calls runProgram; tests may call it too.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// Splits a command line: blanks, tabs, CR and LF separate arguments outside double
// quotes; a double quote toggles quoting and is removed.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

// A runtime switch begins with "//" or with "--bs:" in any case.
bool isRuntimeSwitch(std::string_view argument);

// What the runtime switches asked for: //GT<name> chooses the terminal driver,
// //NOALERT suppresses alerts; any other switch is accepted and ignored.
struct RuntimeSwitches {
  std::string driver;
  bool noAlert = false;
  std::vector<std::string> all;  // every switch, as given
};
// Removes the runtime switches from args, keeping the others in order.
RuntimeSwitches takeRuntimeSwitches(std::vector<std::string>& args);

// Runs the program with its arguments (the program name not among them), once its
// entry has registered its modules (runtime/terminal/modules.h): settings at their
// defaults (trace level from the BS_TR_LEVEL environment variable), the terminal
// started with the chosen driver, the default error handler installed, MAIN called
// with the arguments that are not runtime switches, then the program's end through
// quit(): exit procedures, terminal stopped, exit code = error level.
[[noreturn]] void runProgram(std::vector<std::string> arguments);

// The fatal end: code, text and call stack to the error output, exit code 1.
[[noreturn]] void internalError(int code, std::string_view text);
// Tests replace the process end of internalError; the hook must not return (it may
// throw).
void setInternalErrorHook(std::function<void(int code, const std::string& text)> hook);

// True when the program was started through the Windows entry, which records the
// module instance (platform().moduleInstance() is not null).
bool startedThroughEntry();

}  // namespace rt
