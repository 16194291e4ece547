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
#include <new>

#include "client/client_module.h"
#include "client/trace_output.h"
#include "runtime/compiler/compiler.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/errors.h"
#include "runtime/core/limits.h"
#include "runtime/core/requests.h"
#include "runtime/library/inflate.h"
#include "runtime/library/text_tools.h"
#include "runtime/terminal/screen.h"

namespace client {

namespace {

void traceCommand(const char* tag) {
  ClientState& s = state();
  ++s.commandSeq;
  traceValues({rt::Value::text("Client:"), rt::Value::integer(s.commandSeq), rt::Value::text(tag)});
}

void applyCursor(std::string_view payload) {
  const std::vector<std::string> fields = rt::splitText(payload, ";");
  const int row = leadingInt(fieldAt(fields, 1));
  const int col = leadingInt(fieldAt(fields, 2));
  rt::setCursorPos(row, col);
  rt::setCursorShape(leadingInt(fieldAt(fields, 3)));
}

// The payload is the body of a code block with one parameter `v`. A BREAK ends the
// evaluation quietly; every other error goes to the error handler.
void evaluateCodeBlock(std::string_view payload) {
  // One copy of the payload, made at its size: the text of a long payload is the
  // client's largest request for memory.
  static constexpr std::string_view kHead = "{|v| ";
  std::string text;
  text.reserve(kHead.size() + payload.size() + 1);
  text.append(kHead).append(payload).append("}");
  rt::breakSequence([&text] {
    const rt::Value block = rt::compileBlock(text);
    if (block.isBlock()) rt::evaluate(block);
  });
}

void applyCommand(std::string_view tag, std::string_view payload) {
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

// Takes the command that begins at `offset` of the block into tag and payload, as
// views into the block, and moves the offset past it; false when there is none. The
// block itself is never changed, so a block of many commands is walked once instead
// of being shortened at the front for each of them. A block that does not have "<"
// at the offset, or no ">" after it, keeps the offset; once the opening tag is found
// the offset moves past it, even when no closing tag follows.
bool takeCommandAt(std::string_view block, size_t& offset, std::string_view& tag,
                   std::string_view& payload) {
  if (offset >= block.size() || block[offset] != '<') return false;
  const size_t close = block.find('>', offset);
  if (close == std::string_view::npos) return false;
  const std::string_view name = block.substr(offset + 1, close - offset - 1);
  offset = close + 1;
  const std::string closing = "</" + std::string(name) + ">";
  const size_t end = block.find(closing, offset);
  if (end == std::string_view::npos) return false;
  payload = block.substr(offset, end - offset);
  offset = end + closing.size();
  tag = name;
  return true;
}

// The same for a block held in a text that loses what was taken; the payload is
// set only when a command was taken.
bool takeCommand(std::string& block, std::string& tag, std::string& payload) {
  size_t offset = 0;
  std::string_view tagView;
  std::string_view payloadView;
  const bool taken = takeCommandAt(block, offset, tagView, payloadView);
  if (taken) {
    tag = tagView;
    payload = payloadView;
  }
  block.erase(0, offset);
  return taken;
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

std::optional<std::string> inflatePlane(std::string_view stream, int64_t capacity, size_t keep) {
  const uint64_t cells = capacity <= 0 ? 0 : static_cast<uint64_t>(capacity);
  return rt::inflateStream(stream, static_cast<size_t>(std::min<uint64_t>(cells, SIZE_MAX)), keep);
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
// the text: only a piece that a separator ends counts. A missing piece is an access
// beyond the pieces, the bound error; the handler's substitute (as text, kept in
// `substitute`) stands in for it when the handler returns.
std::string_view pieceAt(std::string_view text, std::string_view separator, int i,
                         std::string& substitute) {
  size_t start = 0;
  for (int found = 0;; ++found) {
    const size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      substitute = boundError(static_cast<size_t>(found), i).asText();
      return substitute;
    }
    if (found + 1 == i) return text.substr(start, at - start);
    start = at + separator.size();
  }
}

}  // namespace

void applyScreenRegion(std::string_view payload) {
  // The planes are read where they stand in the payload instead of being copied out.
  std::string headerSubstitute;
  std::string dataSubstitute;
  const std::vector<std::string> header =
      rt::splitText(pieceAt(payload, kPieceSeparator, 1, headerSubstitute), ";");
  std::array<double, 5> numbers{};
  for (int i = 0; i < 5; ++i) numbers[i] = rt::leadingNumber(fieldAt(header, i + 1)).asDouble();
  const int top = clampToInt(numbers[0]);
  const int left = clampToInt(numbers[1]);
  const int bottom = clampToInt(numbers[2]);
  const int right = clampToInt(numbers[3]);
  const std::string_view data = pieceAt(payload, kPieceSeparator, 2, dataSubstitute);

  // A header may claim any size: the count saturates instead of overflowing, and is 0
  // when the rows or the columns are not positive.
  const int64_t rows = static_cast<int64_t>(bottom) - top + 1;
  const int64_t cols = static_cast<int64_t>(right) - left + 1;
  constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
  const int64_t cells = rows <= 0 || cols <= 0 ? 0 : rows > kMost / cols ? kMost : rows * cols;
  const size_t planeLength =
      static_cast<size_t>(std::clamp<double>(numbers[4], 0, static_cast<double>(data.size())));
  // The restore clamps the rectangle to the screen and takes the complete cells that
  // the buffer holds, from its start: only that much of the planes is kept, however
  // many cells the header claims. Each plane is still inflated whole, to check it
  // against the claimed count. The cell buffer takes one byte of each plane per cell,
  // or, after an attribute plane of no bytes, the characters alone.
  const size_t readable = rt::restoreRectBytes(top, left, bottom, right);
  const auto attributes = inflatePlane(data.substr(planeLength), cells, readable / 2);
  const size_t characterBytes = attributes && attributes->empty() ? readable : readable / 2;
  const auto characters = inflatePlane(data.substr(0, planeLength), cells, characterBytes);
  restoreRegion(top, left, bottom, right, characters, attributes);
}

void applyBlock(std::string_view block) {
  size_t offset = 0;
  std::string_view tag;
  std::string_view payload;
  while (takeCommandAt(block, offset, tag, payload) && !isBlankText(tag)) {
    applyCommand(tag, payload);
  }
  // What is left of the block is dropped.
}

namespace {

// The most bytes a block read takes: the block comes back as a script text, which
// the runtime's text limit bounds (64 MB), and its end marker comes with it. Real
// blocks are far shorter: a screen region of the largest screen (2^20 cells) is two
// compressed planes of about 1 MB each, and code blocks are short texts. A longer
// block, or one that memory cannot hold, is dropped up to its end marker by this and
// the following reads, so the next block is read whole; nothing of it is applied.
int64_t blockReadLimit() {
  return static_cast<int64_t>(rt::limits().maxTextLength + kBlockEndMarker.size());
}

void traceDroppedBlock(const char* why) {
  traceValues(
      {rt::Value::text("ZemraClient - ReceiveServer : block dropped"), rt::Value::text(why)});
}

}  // namespace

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

  // The read takes what has arrived and never waits: a block that has not fully
  // arrived stays in the connection, and a later tick completes it when the rest of
  // its bytes come, however long the sender pauses between them. A block kept that
  // way is not pending data again, so a tick with nothing new writes no trace line.
  callScript("INETSETTIMEOUT", {connection, rt::Value::integer(0)});
  rt::Value count;
  std::array<rt::CallArg, 4> readArgs{
      rt::CallArg(connection), rt::CallArg(rt::Value::text(kBlockEndMarker)),
      rt::CallArg::byRef(count), rt::CallArg(rt::Value::integer(blockReadLimit()))};
  const rt::Value block = rt::callByName("INETRECVENDBLOCK", readArgs);
  callScript("INETSETTIMEOUT", {connection, rt::Value::integer(-1)});

  if (count.asInteger() == -2 &&
      callScript("INETERRORDESC", {connection}).asText() == "Buffer overrun") {
    traceDroppedBlock("Buffer overrun");
    return rt::Value::integer(0);
  }
  // Nothing to apply: the block has not fully arrived (its bytes are kept), the
  // connection ended inside it (its bytes are gone), or it is blank.
  if (count.asInteger() <= 0 || !block.isText() || isBlankText(block.asText())) {
    return rt::Value::integer(0);
  }
  s.bytesReceived += count.asInteger();
  // The commands of a block that the client cannot copy for its code blocks (or
  // compile) are dropped from there on; the commands before them stay applied. A
  // code block's own requests fail as its run-time errors instead.
  try {
    applyBlock(block.asText());
  } catch (const std::bad_alloc&) {
    traceDroppedBlock("Memory low");
  }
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
  const std::string separator = args.text(2);
  // One piece per separator: more than an array holds is its bound error, and the
  // text is left as it was.
  if (!separator.empty() && rt::countPieces(text, separator) - 1 > rt::limits().maxArrayLength) {
    return rt::arrayTooLarge("STR2A", args);
  }
  const std::vector<std::string> pieces = splitBySeparator(text, separator);
  args.setRef(1, rt::Value::text(text));
  rt::Value result = rt::Value::newArray(0);
  for (const std::string& piece : pieces) result.asArray()->push_back(rt::Value::text(piece));
  return result;
}

}  // namespace script
}  // namespace client
