// Trace lines on the debug-output channel and the appending trace file.
#include "client/trace_output.h"

#include <vector>

#include "client/client_module.h"
#include "runtime/platform.h"

namespace client {

namespace {

constexpr const char* kSeparator = "   ";
constexpr int kMaxTraceValues = 10;

// Trims leading and trailing blanks of a number text.
std::string trimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// The runtime's default number text (STR with its default width).
std::string numberText(const rt::Value& v) { return callScript("STR", {v}).asText(); }
// The runtime's date text in its date format (blanks for the empty date).
std::string dateText(const rt::Value& v) { return callScript("DTOC", {v}).asText(); }

}  // namespace

std::string traceText(const rt::Value& v) {
  switch (v.type()) {
    case rt::Type::Text:
      return v.asText();
    case rt::Type::Number:
      return numberText(v);
    case rt::Type::Date:
      return dateText(v);
    case rt::Type::Logical:
      return v.asLogical() ? "Yes" : "No ";
    default:
      return "NIL";
  }
}

std::string formText(const rt::Value& v) {
  switch (v.type()) {
    case rt::Type::Text:
      return v.asText();
    case rt::Type::Number:
      return trimBlanks(numberText(v));
    case rt::Type::Date:
      return dateText(v);
    case rt::Type::Logical:
      return v.asLogical() ? "T" : "F";
    default:
      return {};
  }
}

std::string traceLine(std::span<const rt::Value> values) {
  std::string line;
  const size_t count = std::min<size_t>(values.size(), kMaxTraceValues);
  for (size_t i = 0; i < count; ++i) {
    if (values[i].isNil()) continue;
    if (i > 0) line += kSeparator;
    line += traceText(values[i]);
  }
  return line;
}

void debugOutput(std::string_view text) {
  // The channel takes a zero-terminated string: a zero byte ends the line there.
  const size_t zero = text.find('\0');
  rt::platform().debugOutput(text.substr(0, zero));
}

void traceValues(std::initializer_list<rt::Value> values) {
  debugOutput(traceLine(std::span<const rt::Value>(values.begin(), values.size())));
}

namespace script {

rt::Value UIDEBUG(rt::Args& args) {
  std::vector<rt::Value> values;
  for (int i = 1; i <= std::min(args.count(), kMaxTraceValues); ++i) values.push_back(args[i]);
  debugOutput(traceLine(values));
  return rt::Value();
}

rt::Value UIXTOS(rt::Args& args) { return rt::Value::text(traceText(args[1])); }

rt::Value TRMXTOS(rt::Args& args) { return rt::Value::text(formText(args[1])); }

rt::Value OUTPUTDEBUGSTRING(rt::Args& args) {
  if (args[1].isText()) debugOutput(args[1].asText());
  return rt::Value();
}

rt::Value DBGTRACELOG(rt::Args& args) {
  ClientState& s = state();
  using TraceFile = ClientState::TraceFile;
  if (s.traceFileState == TraceFile::Unset) {
    constexpr int kWriteOnly = 1;
    rt::Value handle = callScript("FOPEN", {args[2], rt::Value::integer(kWriteOnly)});
    if (handle.asInteger() == -1) handle = callScript("FCREATE", {args[2]});
    if (handle.asInteger() == -1) {
      s.traceFileState = TraceFile::Failed;
      return rt::Value::logical(false);
    }
    s.traceFileState = TraceFile::Open;
    s.traceHandle = handle;
  }
  if (s.traceFileState == TraceFile::Failed) return rt::Value::logical(false);

  rt::Value record;
  if (args[1].isText()) {
    record = rt::Value::text(args[1].asText() + "\r\n");
  } else {
    // The line joined with CR LF: a non-text line is the concatenation's argument error.
    rt::ErrorInfo error;
    error.subCode = 1081;
    error.genCode = 1;
    error.description = "Argument error";
    error.operation = "+";
    error.arguments = {args[1], rt::Value::text("\r\n")};
    error.canSubstitute = true;
    record = rt::raiseError(error).substitute;
    if (!record.isText()) return rt::Value::logical(false);
  }
  constexpr int kFromEnd = 2;
  callScript("FSEEK", {s.traceHandle, rt::Value::integer(0), rt::Value::integer(kFromEnd)});
  const rt::Value written = callScript("FWRITE", {s.traceHandle, record});
  const size_t expected = args[1].asText().size() + 2;
  return rt::Value::logical(written.asInteger() == static_cast<int64_t>(expected));
}

}  // namespace script
}  // namespace client
