// The clock that the server places on the mirrored screen, and the six named tone
// sequences it can play.
#include "client/clock_tones.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "client/client_module.h"
#include "runtime/core/args.h"
#include "runtime/core/errors.h"
#include "runtime/core/platform.h"
#include "runtime/terminal/colour.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/screen.h"
#include "runtime/terminal/terminal.h"

namespace client {

namespace {

constexpr ToneStep kThud[] = {{60, 0.5}};
constexpr ToneStep kWaitOn[] = {{800, 1}, {1600, 1}};
constexpr ToneStep kWaitOff[] = {{1600, 1}, {800, 1}};
constexpr ToneStep kCharge[] = {{523, 2}, {698, 2}, {880, 2}, {1046, 4}, {880, 2}, {1046, 8}};
constexpr ToneStep kNannyBoo[] = {{196, 2}, {196, 2}, {164, 2}, {220, 2}, {196, 4}, {164, 4}};
constexpr ToneStep kBadKey[] = {{480, 0.25}, {240, 0.25}};

// The spans view the constexpr tables above, whose static storage keeps them valid for the whole
// program.
struct NamedSequence {
  std::string_view name;
  std::span<const ToneStep> tones;
};

// Searched from the front, so the first exact match wins. PLAYMUSIC reuses element 0's name in its
// argument error.
constexpr std::array<NamedSequence, 6> kSequences{{{"THUD", kThud},
                                                   {"WAITON", kWaitOn},
                                                   {"WAITOFF", kWaitOff},
                                                   {"CHARGE", kCharge},
                                                   {"NANNYBOO", kNannyBoo},
                                                   {"BADKEY", kBadKey}}};

// Nothing is played when there is no current terminal or its driver has no Tone operation. The
// terminal is locked only around the driver call.
void playTone(const ToneStep& tone) {
  rt::Terminal* t = rt::currentTerminal();
  if (!t || !rt::terminalOps(t).Tone) return;
  rt::lockTerminal(t);
  rt::terminalOps(t).Tone(t, tone.frequency, tone.duration);
  rt::unlockTerminal(t);
}

// Gives a new array holding the elements of the argument, or an empty array for a non-array.
// Callers can therefore hold the result without it being the array stored in s.clockInfo.
rt::Value copyOf(const rt::Value& array) {
  rt::Value copy = rt::Value::newArray(0);
  if (array.isArray()) *copy.asArray() = *array.asArray();
  return copy;
}

// The first colour pair of a colour string as an attribute; the standard colour
// when the text is not a colour.
int firstPairAttribute(const std::string& colours) {
  // For example, "W+/R,W+/B" gives the attribute of "W+/R". Without a comma, find returns npos and
  // the whole text is used.
  return rt::colourPairToAttribute(colours.substr(0, colours.find(',')));
}

}  // namespace

// The match is case-sensitive: "thud" gives an empty span, so PLAYMUSIC plays nothing for it.
std::span<const ToneStep> toneSequence(std::string_view name) {
  for (const NamedSequence& sequence : kSequences) {
    if (sequence.name == name) return sequence.tones;
  }
  return {};
}

// For example, 3725.9 floors to 3725, which gives "01:02:05", and 90000 wraps to 3600, which gives
// "01:00:00". The 16-byte buffer holds the eight characters and the terminator.
std::string clockText(double secondsOfDay) {
  const long total = static_cast<long>(std::floor(secondsOfDay)) % 86400;
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  return text;
}

namespace script {

// NIL is a quiet no-op. The result is always NIL, whatever substitute the error handler returns.
rt::Value PLAYMUSIC(rt::Args& args) {
  const rt::Value& name = args[1];
  if (name.isNil()) return rt::Value();
  if (!name.isText()) {
    // The name is compared with each sequence name: comparing a non-text with a
    // text is the comparison's argument error.
    rt::ErrorInfo error;
    error.subCode = 1070;
    error.genCode = 1;
    error.description = "Argument error";
    error.operation = "==";
    error.arguments = {name, rt::Value::text(kSequences[0].name)};
    error.canSubstitute = true;
    rt::raiseError(error);
    return rt::Value();
  }
  for (const ToneStep& tone : toneSequence(name.asText())) playTone(tone);
  return rt::Value();
}

// Returns the setting before the call. A missing or non-logical argument only queries it.
rt::Value SETCLOCK(rt::Args& args) {
  ClientState& s = state();
  const bool previous = s.clockOn;
  if (args[1].isLogical()) s.clockOn = args[1].asLogical();
  return rt::Value::logical(previous);
}

// For example, "24;70;W+/B" stores {24, 70, "W+/B"}, and pieces after the third are ignored. A
// text with fewer than three pieces leaves the setting as it was, but the previous copy is still
// returned.
rt::Value SETCLOCKINFO(rt::Args& args) {
  ClientState& s = state();
  rt::Value previous = copyOf(s.clockInfo);
  if (args.given(1)) {
    if (!args[1].isText()) {
      rt::argumentError("BS_ATOKENS", args);  // the text splitter's argument error
      return previous;
    }
    const std::vector<std::string> pieces = rt::splitText(args[1].asText(), ";");
    if (pieces.size() >= 3) {
      rt::Value info = rt::Value::newArray(0);
      info.asArray()->push_back(rt::leadingNumber(pieces[0]));
      info.asArray()->push_back(rt::leadingNumber(pieces[1]));
      info.asArray()->push_back(rt::Value::text(pieces[2]));
      s.clockInfo = info;
    }
  }
  return previous;
}

// Does nothing while the clock is off or its info has fewer than three elements. Otherwise the
// cursor is hidden while the time is written, then its position and shape are put back.
rt::Value DISPCLOCK(rt::Args&) {
  const ClientState& s = state();
  if (!s.clockOn) return rt::Value();
  const rt::Value info = copyOf(s.clockInfo);
  if (info.asArray()->size() < 3) return rt::Value();
  const int previousShape = rt::cursorShape();
  rt::setCursorShape(0);
  const int previousRow = rt::cursorRow();
  const int previousCol = rt::cursorCol();

  const rt::ArrayData& settings = *info.asArray();
  const int row = clampToInt(settings[0].asDouble());
  const int col = clampToInt(settings[1].asDouble());
  // Both bounds are inclusive. A clock placed off the screen writes nothing, but the cursor is
  // still restored below.
  if (row >= 0 && row <= rt::maxRow() && col >= 0 && col <= rt::maxCol()) {
    rt::setCursorPos(row, col);
    rt::writeAtCursor(clockText(rt::platform().secondsOfDay()),
                      firstPairAttribute(settings[2].asText()));
  }

  rt::setCursorPos(previousRow, previousCol);
  rt::setCursorShape(previousShape);
  return rt::Value();
}

}  // namespace script
}  // namespace client
