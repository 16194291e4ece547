// The terminal client's script module: its private state and the small helpers that
// its functions share. Nothing declared here is registered under a script name, so
// code blocks from the server can neither read nor change it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/symbols.h"
#include "runtime/core/value.h"
#include "runtime/library/text_tools.h"

namespace client {

// Module-private state of the client. Owned by this module; one per process.
struct ClientState {
  rt::Value commSocket;       // the terminal connection; NIL until the first connect attempt
  int64_t bytesReceived = 0;  // command-block bytes received, markers excluded
  int64_t screensReceived = 0;
  bool isReceiving = false;  // keeps the receive handler from running inside itself
  int64_t commandSeq = 0;    // sequence number of the per-command trace lines
  rt::Value clockInfo = rt::Value::newArray(0);  // {} or {row, col, colour}
  bool clockOn = false;
  enum class TraceFile { Unset, Failed, Open } traceFileState = TraceFile::Unset;
  rt::Value traceHandle;         // the trace file's handle while traceFileState is Open
  int programArgumentCount = 0;  // arguments MAIN received (runtime switches excluded)
};

ClientState& state();
// Back to the state at program start (tests).
void resetState();

// The client's functions: public ones by name, private ones without a name.
std::vector<rt::FunctionDef> clientFunctions();
// Registers the client's module with the runtime, adding `extra` (the connection
// operations of the Windows build). Must be the first module registered: its MAIN is
// the start procedure.
void registerClientModule(std::span<const rt::FunctionDef> extra = {});

// The module name that call stacks show for the client's functions.
inline constexpr const char* kModuleName = "ZCLIENT";

// ---------------------------------------------------------------------------
// Helpers shared by the client's functions.

// Empty in the client's sense: NIL, a text of only blanks, tabs, CR and LF, or the
// number 0.
bool isEmpty(const rt::Value& v);
bool isBlankText(std::string_view text);

// The number of a text (rt::leadingNumber, as VAL reads it) cut to an int: toward
// zero, clamped to the int range.
int leadingInt(std::string_view text);
// A number value as an int, cut toward zero and clamped to the int range.
int clampToInt(double d);

// Element i (1-based) of a field list; a missing element raises the runtime's array
// bound error through the error handler and yields the handler's substitute as text.
std::string fieldAt(const std::vector<std::string>& fields, int i);

// Raises error BASE/1132 "Bound error" for an access to element i of an array of n
// elements; returns the handler's substitute.
rt::Value boundError(size_t n, int64_t i);

// Calls a public script function by name with arguments by value.
rt::Value callScript(std::string_view name, std::initializer_list<rt::Value> args = {});

}  // namespace client
