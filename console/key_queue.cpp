// The console window's own key queue: a ring of 128 codes holding at most 127
// waiting keys. Every key stored is reported at once through the "WVT_KEY" call-out
// and stays queued until a key read takes it.
#include "console/console_internal.h"

namespace {

int nextSlot(int slot) { return (slot + 1) % WVT_KEY_RING_SIZE; }

bool isRepeatableMove(int key) { return key == WVTEV_MOUSE_MOVE || key == WVTEV_FRAME_MOVE; }

}  // namespace

void wvt_QueueKey(WvtWindow* record, int key) {
  // A move that repeats the last key while it still waits adds nothing.
  if (isRepeatableMove(key) && key == record->lastKey && record->keyRead != record->keyWrite) {
    return;
  }
  record->lastKey = key;
  record->keyRing[record->keyWrite] = key;
  const int next = nextSlot(record->keyWrite);
  // With 127 keys waiting the key stays in the free slot and the next store
  // overwrites it: a full queue loses the newest key.
  if (next != record->keyRead) record->keyWrite = next;
  wvt_CallOut(record->callouts.key, {rt::Value::integer(key)});
}

bool wvt_NextKey(WvtWindow* record, int* key) {
  if (record->keyRead == record->keyWrite) {
    if (key) *key = 0;
    return false;
  }
  if (key) *key = record->keyRing[record->keyRead];
  record->keyRead = nextSlot(record->keyRead);
  return true;
}
