// Trace lines on the debug-output channel and the appending trace file.
#include "client/trace_output.h"

#include <fcntl.h>

#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "client/client_module.h"
#include "runtime/core/args.h"
#include "runtime/core/errors.h"
#include "runtime/core/platform.h"
#include "runtime/library/dates.h"
#include "runtime/library/format.h"

namespace client {

namespace {

constexpr const char* kSeparator = "   ";
constexpr int kMaxTraceValues = 10;
#ifdef O_BINARY
constexpr int kBinary = O_BINARY;
#else
constexpr int kBinary = 0;
#endif

// Trims leading and trailing blanks of a number text.
std::string trimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// The runtime's default number text (STR with its default width).
std::string defaultNumberText(const rt::Value& v) { return rt::numberText(v); }
// The runtime's date text in its date format (blanks for the empty date).
std::string dateFormatText(const rt::Value& v) { return rt::dateText(v.asDate()); }

// Opens an existing file for writing, or creates a new one; -1 when both fail.
int openTraceFile(const std::string& name) {
  int handle = ::open(name.c_str(), O_WRONLY | kBinary);
  if (handle < 0) handle = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | kBinary, 0644);
  return handle;
}

// Writes at the file's current end, wherever other writers have left it.
size_t appendToTraceFile(int handle, const std::string& record) {
  if (::lseek(handle, 0, SEEK_END) < 0) return 0;
  const auto written = ::write(handle, record.data(), static_cast<unsigned>(record.size()));
  return written < 0 ? 0 : static_cast<size_t>(written);
}

}  // namespace

std::string traceText(const rt::Value& v) {
  switch (v.type()) {
    case rt::Type::Text:
      return v.asText();
    case rt::Type::Number:
      return defaultNumberText(v);
    case rt::Type::Date:
      return dateFormatText(v);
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
      return trimBlanks(defaultNumberText(v));
    case rt::Type::Date:
      return dateFormatText(v);
    case rt::Type::Logical:
      return v.asLogical() ? "T" : "F";
    default:
      return {};
  }
}

std::string traceLine(std::span<const rt::Value> values) {
  std::string line;
  // Room for a usual line at once (every screen command writes two), instead of
  // growing it piece by piece.
  line.reserve(64);
  const size_t count = std::min<size_t>(values.size(), kMaxTraceValues);
  for (size_t i = 0; i < count; ++i) {
    if (values[i].isNil()) continue;
    if (i > 0) line += kSeparator;
    if (values[i].isText()) {
      line += values[i].asText();  // without the copy that traceText returns
    } else {
      line += traceText(values[i]);
    }
  }
  return line;
}

void debugOutput(std::string_view text) {
  // The channel takes a zero-terminated string: a zero byte ends the line there.
  const size_t zero = text.find('\0');
  rt::platform().debugOutput(text.substr(0, zero));
}

void releaseTraceFile() {
  ClientState& s = state();
  if (s.traceFileState == ClientState::TraceFile::Open) {
    ::close(static_cast<int>(s.traceHandle.asInteger()));
  }
  s.traceFileState = ClientState::TraceFile::Unset;
  s.traceHandle = rt::Value();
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
    if (!args[2].isText()) {
      // The file-open function's argument error; nothing is opened yet.
      rt::argumentError("FOPEN", args);
      return rt::Value::logical(false);
    }
    const int handle = openTraceFile(args[2].asText());
    if (handle < 0) {
      s.traceFileState = TraceFile::Failed;
      return rt::Value::logical(false);
    }
    s.traceFileState = TraceFile::Open;
    s.traceHandle = rt::Value::integer(handle);
  }
  if (s.traceFileState == TraceFile::Failed) return rt::Value::logical(false);

  std::string record;
  if (args[1].isText()) {
    record = args[1].asText() + "\r\n";
  } else {
    // The line joined with CR LF: a non-text line is the concatenation's argument error.
    rt::ErrorInfo error;
    error.subCode = 1081;
    error.genCode = 1;
    error.description = "Argument error";
    error.operation = "+";
    error.arguments = {args[1], rt::Value::text("\r\n")};
    error.canSubstitute = true;
    const rt::Value substitute = rt::raiseError(error).substitute;
    if (!substitute.isText()) return rt::Value::logical(false);
    record = substitute.asText();
  }
  const size_t expected = args[1].asText().size() + 2;
  return rt::Value::logical(
      appendToTraceFile(static_cast<int>(s.traceHandle.asInteger()), record) == expected);
}

}  // namespace script
}  // namespace client
