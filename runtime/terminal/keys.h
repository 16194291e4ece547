// The key buffer: key reads through the driver's ReadKey with the type-ahead buffer,
// the event mask, the cancel keys, and the idle tasks that run while a read waits.
#pragma once

#include <functional>
#include <string_view>

#include "runtime/core/entry_handle.h"

namespace rt {

// Reads a key: timeoutSeconds < 0 (or NaN) polls once, 0 waits without limit, otherwise
// waits up to that many seconds; from kLongestTimedKeyWait (about 31 years) on, a
// wait has no limit either. Applies the cancel keys while SET CANCEL is on. A read
// that waits counts as a waiting key read (KeyReadWaiting) until it returns.
constexpr double kLongestTimedKeyWait = 1e9;
int inkey(double timeoutSeconds);
int lastKey();
void keyboardPut(std::string_view keys);  // KEYBOARD: appends to the type-ahead buffer
void keyboardClear();                     // empties the type-ahead buffer
void idleStep();                          // one idle step while waiting
// The event mask of key reads: which event codes a read returns (INKEY's second
// argument, else this default). Mouse codes 1001 to 1016 pass only with their bits.
enum EventMask : int {
  kEventMove = 1,        // 1001 mouse move, 1011-1013 drags, 1016 frame move
  kEventLeftDown = 2,    // 1002, 1006
  kEventLeftUp = 4,      // 1003
  kEventRightDown = 8,   // 1004, 1007
  kEventRightUp = 16,    // 1005
  kEventMiddle = 32,     // 1008, 1009, 1010
  kEventWheel = 64,      // 1014, 1015
  kEventKeyboard = 128,  // every other code
  kEventAll = 255,
};
int inkey(double timeoutSeconds, int eventMask);
int nextKey();                   // the key the next read would return, left in the buffer
void keyboardPutCode(int code);  // one key code into the type-ahead buffer
int& defaultEventMask();         // kEventKeyboard at start
// The cancel keys that a key read honours while SET CANCEL is on.
constexpr int kKeyAltC = 302;
constexpr int kKeyCtrlBreak = 256;
// A tone through the current terminal's driver (TONE); returns when it has ended.
void tone(double frequency, double durationTicks);
// The error tone: a short low tone for a key that cannot be obeyed, such as leaving
// a field that holds no valid value.
void errorTone();
// A key read that waits for the user: held by every INKEY that waits, and by a form
// from the moment it shows until its edit loop ends, the redraws between its keys
// included. Timer call-outs run inside the message dispatch of such a read, before
// the read takes the key it dispatched; work that would take keys away from the user
// (a program's key drain or type-ahead clear) asks keyReadWaiting() first and leaves
// the keys alone while one waits.
class KeyReadWaiting {
 public:
  KeyReadWaiting();
  ~KeyReadWaiting();
  KeyReadWaiting(const KeyReadWaiting&) = delete;
  KeyReadWaiting& operator=(const KeyReadWaiting&) = delete;
};
bool keyReadWaiting();
// An idle task runs one at a time, in turn, at idle steps. The handle takes it out
// again; release() it to keep it for good.
EntryHandle addIdleTask(std::function<void()> task);

}  // namespace rt
