// Trace output: short diagnostic lines on the system's debug-output channel, the
// text forms of values they are made of, and the trace file of DBGTRACELOG.
#pragma once

#include <initializer_list>
#include <span>
#include <string>

#include "runtime/core/args.h"

namespace client::script {

rt::Value UIDEBUG(rt::Args& args);
rt::Value UIXTOS(rt::Args& args);
rt::Value TRMXTOS(rt::Args& args);
rt::Value OUTPUTDEBUGSTRING(rt::Args& args);
rt::Value DBGTRACELOG(rt::Args& args);

}  // namespace client::script

namespace client {

// The text of a value in a trace line.
std::string traceText(const rt::Value& v);
// The text of a value in a form result: no padding, logicals as T or F.
std::string formText(const rt::Value& v);
// The trace line of up to ten values: their texts joined by three blanks; a NIL
// value is skipped as if absent.
std::string traceLine(std::span<const rt::Value> values);
// Writes the trace line of the values to the debug-output channel.
void traceValues(std::initializer_list<rt::Value> values);
// Closes the trace file if one is open (the client never does; state resets do).
void releaseTraceFile();
// Passes text to the debug-output channel; the channel ends a line at a zero byte.
void debugOutput(std::string_view text);

}  // namespace client
