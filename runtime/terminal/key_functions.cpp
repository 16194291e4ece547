// Script functions of keys, the alert box, tones and the cancel setting.
#include "runtime/core/args.h"
#include "runtime/core/settings.h"
#include "runtime/core/symbols.h"
#include "runtime/terminal/alert.h"
#include "runtime/terminal/keys.h"
#include "runtime/terminal/script_functions.h"
#include "runtime/terminal/terminal.h"
#include "runtime/terminal/terminal_internal.h"

namespace rt::detail {
namespace {

int maskArgument(const Args& a, int i) {
  return a[i].isNumber() ? a.integer(i) : defaultEventMask();
}

// INKEY(): poll once; INKEY(0): wait without limit; INKEY(n): wait up to n seconds.
Value fnInkey(Args& a) {
  double timeout = a[1].isNumber() ? a.number(1) : -1.0;
  if (a[1].isNumber() && timeout < 0) timeout = -1.0;
  return Value::integer(inkey(timeout, maskArgument(a, 2)));
}

Value fnLastKey(Args&) { return Value::integer(lastKey()); }

Value fnNextKey(Args&) { return Value::integer(nextKey()); }

// __KEYBOARD / KEYBOARD: empties the type-ahead buffer, then puts a text's keys into
// it; any other value (a number among them) only empties it.
Value fnKeyboard(Args& a) {
  keyboardClear();
  if (a[1].isText()) keyboardPut(a[1].asText());
  return Value();
}

Value fnAlert(Args& a) {
  if (!a[1].isText()) return Value();
  std::vector<std::string> options;
  if (const ArrayRef& list = a[2].asArray()) {
    for (const Value& option : *list)
      if (option.isText()) options.push_back(option.asText());
  }
  int choice =
      a[3].isText() ? alert(a[1].asText(), options, a[3].asText()) : alert(a[1].asText(), options);
  return Value::integer(choice);
}

Value fnTone(Args& a) {
  tone(a.number(1), a.number(2));
  return Value();
}

Value fnSetCancel(Args& a) {
  bool previous = settings().cancel;
  if (a[1].isLogical()) settings().cancel = a[1].asLogical();
  return Value::logical(previous);
}

}  // namespace

std::vector<FunctionDef> keyFunctions() {
  return {
      // INKEY(0) and ALERT wait for a person; TONE holds the caller for its duration
      // in ticks of 1/18.2 s.
      {"INKEY", fnInkey, "(number?, int?) -> key"},
      {"LASTKEY", fnLastKey, "() -> key"},
      {"NEXTKEY", fnNextKey, "() -> key"},
      {"KEYBOARD", fnKeyboard, "(text?) -> nil"},
      {"__KEYBOARD", fnKeyboard, "(text?) -> nil"},
      {"ALERT", fnAlert, "(text, array<text>?, colour?) -> count"},
      {"TONE", fnTone, "(number[37..32767], number[0..18]) -> nil"},
      {"SETCANCEL", fnSetCancel, "(logical?) -> logical"},
  };
}

}  // namespace rt::detail

namespace rt {

void tone(double frequency, double durationTicks) {
  detail::TerminalLock lock(currentTerminal());
  if (lock) lock.terminal()->ops.Tone(lock.terminal(), frequency, durationTicks);
}

void errorTone() { tone(220, 1); }

}  // namespace rt
