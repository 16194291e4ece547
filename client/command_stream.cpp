// Reading command blocks from the terminal connection and applying their commands.
//
// Every byte here comes from the network. Tags, closing tags, the piece separator
// and the block end marker are plain byte sequences whose first occurrence ends the
// element; numbers are read leniently; compressed planes are inflated into at most
// as many bytes as the region has cells.
#include "client/command_stream.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "client/client_module.h"
#include "client/trace_output.h"
#include "runtime/compiler.h"
#include "runtime/inflate.h"
#include "runtime/terminal.h"

namespace client {

namespace {

void traceCommand(const char* tag) {
  ClientState& s = state();
  ++s.commandSeq;
  traceValues({rt::Value::text("Client:"), rt::Value::integer(s.commandSeq), rt::Value::text(tag)});
}

void applyCursor(const std::string& payload) {
  const std::vector<std::string> fields = rt::splitText(payload, ";");
  const int row = leadingInt(fieldAt(fields, 1));
  const int col = leadingInt(fieldAt(fields, 2));
  rt::setCursorPos(row, col);
  rt::setCursorShape(leadingInt(fieldAt(fields, 3)));
}

// The payload is the body of a code block with one parameter `v`. A BREAK ends the
// evaluation quietly; every other error goes to the error handler.
void evaluateCodeBlock(const std::string& payload) {
  const std::string text = "{|v| " + payload + "}";
  rt::breakSequence([&text] {
    const rt::Value block = rt::compileBlock(text);
    if (block.isBlock()) rt::evaluate(block);
  });
}

void applyCommand(const std::string& tag, const std::string& payload) {
  ClientState& s = state();
  if (tag == "SCR") {
    ++s.screensReceived;
    ++s.commandSeq;
    const rt::Value seq = rt::Value::integer(s.commandSeq);
    traceValues({rt::Value::text("Client:"), seq, rt::Value::text("SCR"), rt::Value::integer(0)});
    applyScreenRegion(payload);
    traceValues({rt::Value::text("Client:"), seq, rt::Value::text("SCR"), rt::Value::integer(1)});
  } else if (tag == "CRS") {
    applyCursor(payload);
    traceCommand("CRS");
  } else if (tag == "MUSIC") {
    callScript("PLAYMUSIC", {rt::Value::text(payload)});
    traceCommand("MUSIC");
  } else if (tag == "CLK_ONOFF") {
    callScript("SETCLOCK", {rt::Value::logical(payload == "TRUE")});
    traceCommand("CLK_ONOFF");
  } else if (tag == "CLK_INFO") {
    callScript("SETCLOCKINFO", {rt::Value::text(payload)});
    traceCommand("CLK_INFO");
  } else if (tag == "BLK") {
    evaluateCodeBlock(payload);
    traceCommand("BLK");
  }
  // "ID" and unknown tags: nothing, not counted, not traced.
}

// Clears the busy flag however the receive handler is left.
struct ReceivingGuard {
  ReceivingGuard() { state().isReceiving = true; }
  ~ReceivingGuard() { state().isReceiving = false; }
};

}  // namespace

namespace {

// Takes the command at the front of the block into tag and payload; false when
// there is none. A block that does not begin with "<", or has no ">", stays as it
// is; once the opening tag is found it is taken off, even when no closing tag follows.
bool takeCommand(std::string& block, std::string& tag, std::string& payload) {
  if (block.empty() || block.front() != '<') return false;
  const size_t close = block.find('>');
  if (close == std::string::npos) return false;
  std::string name = block.substr(1, close - 1);
  block.erase(0, close + 1);
  const std::string closing = "</" + name + ">";
  const size_t end = block.find(closing);
  if (end == std::string::npos) return false;
  payload = block.substr(0, end);
  block.erase(0, end + closing.size());
  tag = std::move(name);
  return true;
}

}  // namespace

std::string fetchCommand(std::string& block, std::string& payload) {
  std::string tag;
  return takeCommand(block, tag, payload) ? tag : std::string();
}

std::vector<std::string> splitBySeparator(std::string& text, std::string_view separator) {
  std::vector<std::string> pieces;
  if (separator.empty()) return pieces;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string::npos;
       at = text.find(separator, start)) {
    pieces.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  text.erase(0, start);
  return pieces;
}

std::optional<std::string> inflatePlane(std::string_view stream, int64_t capacity) {
  const uint64_t cells = capacity <= 0 ? 0 : static_cast<uint64_t>(capacity);
  return rt::inflateStream(stream, static_cast<size_t>(std::min<uint64_t>(cells, SIZE_MAX)));
}

void restoreRegion(int top, int left, int bottom, int right,
                   const std::optional<std::string>& characters,
                   const std::optional<std::string>& attributes) {
  // The restore clamps the rectangle to the screen and takes only the complete
  // cells that the buffer holds; the planes go in without an interleaved copy.
  if (!characters) {
    rt::restoreRect(top, left, bottom, right, {});
  } else {
    rt::restorePlanes(
        top, left, bottom, right, *characters,
        attributes ? std::string_view(*attributes) : std::string_view(&kFallbackAttribute, 1));
  }
}

namespace {

// Piece i (1-based) of the text as splitBySeparator would give it, as a view into
// the text: only a piece that a separator ends counts; empty when there is none.
std::string_view pieceAt(std::string_view text, std::string_view separator, int i) {
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    if (at == std::string_view::npos) return {};
    if (--i == 0) return text.substr(start, at - start);
    start = at + separator.size();
  }
}

}  // namespace

void applyScreenRegion(std::string_view payload) {
  // The planes are read where they stand in the payload instead of being copied out.
  const std::vector<std::string> header = rt::splitText(pieceAt(payload, kPieceSeparator, 1), ";");
  std::array<double, 5> numbers{};
  for (int i = 0; i < 5; ++i) numbers[i] = rt::leadingNumber(fieldAt(header, i + 1)).asDouble();
  const int top = clampToInt(numbers[0]);
  const int left = clampToInt(numbers[1]);
  const int bottom = clampToInt(numbers[2]);
  const int right = clampToInt(numbers[3]);
  const std::string_view data = pieceAt(payload, kPieceSeparator, 2);

  // A header may claim any size: the count saturates instead of overflowing, and is 0
  // when the rows or the columns are not positive.
  const int64_t rows = static_cast<int64_t>(bottom) - top + 1;
  const int64_t cols = static_cast<int64_t>(right) - left + 1;
  constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
  const int64_t cells = rows <= 0 || cols <= 0 ? 0 : rows > kMost / cols ? kMost : rows * cols;
  const size_t planeLength =
      static_cast<size_t>(std::clamp<double>(numbers[4], 0, static_cast<double>(data.size())));
  const auto characters = inflatePlane(data.substr(0, planeLength), cells);
  const auto attributes = inflatePlane(data.substr(planeLength), cells);
  restoreRegion(top, left, bottom, right, characters, attributes);
}

void applyBlock(std::string block) {
  std::string payload;
  for (;;) {
    const std::string tag = fetchCommand(block, payload);
    if (isBlankText(tag)) break;  // what is left of the block is dropped
    applyCommand(tag, payload);
  }
}

namespace script {

rt::Value TRMRECEIVESERVER(rt::Args&) {
  ClientState& s = state();
  if (s.isReceiving || s.commSocket.isNil()) return rt::Value::integer(0);
  ReceivingGuard guard;
  const rt::Value connection = s.commSocket;

  const rt::Value ready = callScript("INETDATAREADY", {connection, rt::Value::integer(100)});
  if (ready.asInteger() <= 0) return rt::Value::integer(0);
  traceValues(
      {rt::Value::text("if INetDataReady( commSocket,100 ) >= 0"), ready, rt::Value::integer(0)});

  callScript("INETSETTIMEOUT", {connection, rt::Value::integer(10)});
  rt::Value count;
  std::array<rt::CallArg, 3> readArgs{rt::CallArg(connection),
                                      rt::CallArg(rt::Value::text(kBlockEndMarker)),
                                      rt::CallArg::byRef(count)};
  const rt::Value block = rt::callByName("INETRECVENDBLOCK", readArgs);
  callScript("INETSETTIMEOUT", {connection, rt::Value::integer(-1)});

  // A block cut off by the wait, a close or an error comes back empty: dropped whole.
  if (count.asInteger() <= 0 || !block.isText() || isBlankText(block.asText())) {
    return rt::Value::integer(0);
  }
  s.bytesReceived += count.asInteger();
  applyBlock(block.asText());
  return rt::Value::integer(0);
}

rt::Value TRMFETCHCOMMAND(rt::Args& args) {
  const std::string original = args[1].asText();
  std::string block = original;
  std::string tag;
  std::string payload;
  const bool taken = takeCommand(block, tag, payload);
  if (block.size() != original.size()) args.setRef(1, rt::Value::text(block));
  if (taken) args.setRef(2, rt::Value::text(payload));
  return rt::Value::text(tag);
}

rt::Value STR2A(rt::Args& args) {
  std::string text = args.text(1);
  const std::vector<std::string> pieces = splitBySeparator(text, args.text(2));
  args.setRef(1, rt::Value::text(text));
  rt::Value result = rt::Value::newArray(0);
  for (const std::string& piece : pieces) result.asArray()->push_back(rt::Value::text(piece));
  return result;
}

}  // namespace script
}  // namespace client
