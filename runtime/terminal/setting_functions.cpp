// Script functions of settings and properties: SET, BS_GTINFO and the code pages.
#include "runtime/core/args.h"
#include "runtime/core/errors.h"
#include "runtime/core/settings.h"
#include "runtime/core/symbols.h"
#include "runtime/terminal/codepage.h"
#include "runtime/terminal/colour.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/screen.h"
#include "runtime/terminal/script_functions.h"
#include "runtime/terminal/terminal.h"
#include "runtime/terminal/terminal_internal.h"

namespace rt::detail {
namespace {

// The SET numbers of the family that this runtime keeps.
enum SetCode {
  // fnSet switches on these numbers, so any code that is not listed reaches its default and
  // returns NIL.
  kSetExact = 1,
  kSetFixed = 2,
  kSetDecimals = 3,
  kSetDateFormat = 4,
  kSetEpoch = 5,
  kSetCancel = 12,
  kSetColor = 15,
  kSetCursor = 16,
  kSetConfirm = 27,
  kSetEscape = 28,
  kSetInsert = 29,
  kSetExit = 30,
};

// The result is always the value before the call. A logical sets the flag, as does "ON" or "OFF"
// in any letter case; any other text or type leaves it unchanged.
Value setFlag(bool& flag, const Args& a) {
  Value previous = Value::logical(flag);
  if (a[2].isLogical()) flag = a[2].asLogical();
  // The family also takes "ON" and "OFF" as texts.
  if (a[2].isText()) {
    std::string word = upperAscii(a[2].asText());
    if (word == "ON") flag = true;
    if (word == "OFF") flag = false;
  }
  return previous;
}

Value setNumber(int& number, const Args& a) {
  Value previous = Value::integer(number);
  if (a[2].isNumber()) number = a.integer(2);
  return previous;
}

// A missing or non-numeric code reads as 0, which reaches the default case and gives NIL.
Value fnSet(Args& a) {
  Settings& s = settings();
  switch (a.integer(1)) {
    case kSetExact:
      return setFlag(s.exact, a);
    case kSetFixed:
      return setFlag(s.fixed, a);
    case kSetDecimals:
      return setNumber(s.decimals, a);
    case kSetDateFormat: {
      Value previous = Value::text(s.dateFormat);
      if (a[2].isText()) s.dateFormat = a[2].asText();
      return previous;
    }
    case kSetEpoch:
      return setNumber(s.epoch, a);
    case kSetCancel:
      return setFlag(s.cancel, a);
    // Behaves as SETCOLOR does, with the value in the second argument.
    case kSetColor:
      if (a[2].isText()) return Value::text(setColourString(a[2].asText()));
      return Value::text(colourString());
    // Behaves as SETCURSOR does, with the value in the second argument.
    case kSetCursor: {
      Value previous = Value::integer(cursorShape());
      if (a[2].isNumber()) setCursorShape(a.integer(2));
      return previous;
    }
    case kSetConfirm:
      return setFlag(s.confirm, a);
    case kSetEscape:
      return setFlag(s.escape, a);
    case kSetInsert:
      return setFlag(s.insert, a);
    case kSetExit:
      return setFlag(s.exitKeys, a);
    default:
      return Value();
  }
}

// BS_GTINFO(nCode, [xNew], [xNew2]): one property request through the current
// terminal's Info operation.
Value fnGtInfo(Args& a) {
  // A non-numeric code raises argument error 3012 and returns whatever the handler substitutes.
  if (!a[1].isNumber()) return argumentError("BS_GTINFO", a);
  InfoRequest request;
  // The test is present, not given, so an explicit NIL still counts as a new value to pass to
  // Info.
  if (a.present(2)) {
    request.hasNew = true;
    request.newValue = a[2];
  }
  if (a.present(3)) {
    request.hasNew2 = true;
    request.newValue2 = a[3];
  }
  TerminalLock lock(currentTerminal());
  // Without a current terminal, or when its lock fails, the driver is not asked and NIL is
  // returned.
  if (!lock) return Value();
  lock.terminal()->ops.Info(lock.terminal(), a.integer(1), request);
  // When Info fills both, the plain result wins over the function value.
  if (request.hasResult) return request.result;
  if (request.hasFunctionValue) return request.functionValue;
  return Value();
}

// BS_CDPSELECT([cName]): the host code page; selects cName when it names one.
Value fnCdpSelect(Args& a) {
  // The name is read before the selection, so the result is the code page that was active on
  // entry.
  Value previous = Value::text(currentCodePage()->name);
  if (a[1].isText()) selectCodePage(a[1].asText());
  return previous;
}

// BS_SETTERMCP(cTerm, [cHost], [lBoxDrawing]): the terminal's display and keyboard
// code pages.
Value fnSetTermCp(Args& a) {
  // Missing arguments read as empty texts and false.
  setTerminalCodePage(a.text(1), a.text(2), a.flag(3));
  return Value();
}

}  // namespace

std::vector<FunctionDef> settingFunctions() {
  return {
      {"SET", fnSet, "(int[1..30], any?) -> any"},
      {"BS_GTINFO", fnGtInfo, "(property, any?, any?) -> any"},
      {"BS_CDPSELECT", fnCdpSelect, "(text?) -> text"},
      {"BS_SETTERMCP", fnSetTermCp, "(text, text?, logical?) -> nil"},
  };
}

}  // namespace rt::detail
