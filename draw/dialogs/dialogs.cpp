// Script-driven dialogs: WVT_CREATEDIALOGDYNAMIC opens a modeless dialog and
// WVT_CREATEDIALOGMODAL runs a modal one, from a dialog resource of the program or a
// compiled template; every message of such a dialog goes first to its script
// callback and then to the library's closing rules.
//
// The dialogs live in the two slot tables of the console window record (50 modeless,
// 50 modal). A slot holds the dialog, its callback (a function symbol or a code
// block; for a code block the block entry holds the same reference) and the kind.
// The dialog procedures find a dialog's slot by its handle, each time they need it:
// a callback may close its own dialog, or open another that takes the freed slot,
// while it runs.
#include "draw/dialogs/dialogs.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "draw/base/arguments.h"
#include "draw/base/context.h"
#include "draw/base/registration.h"
#include "draw/dialogs/dialog_callback.h"
#include "draw/dialogs/dialog_template.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/symbols.h"
#include "runtime/core/value.h"

namespace {

using rt::Args;
using rt::Value;

// The portable callback rules name the record's callback kinds.
static_assert(DRAW_CALLBACK_NONE == WVT_CALLBACK_NONE);
static_assert(DRAW_CALLBACK_FUNCTION == WVT_CALLBACK_FUNCTION);
static_assert(DRAW_CALLBACK_BLOCK == WVT_CALLBACK_BLOCK);

enum class Table { Modeless, Modal };

// One slot of one table, by reference into the record.
struct Slot {
  HWND& dialog;
  Value& callback;
  Value& block;
  int32_t& kind;
};

Slot slotOf(WvtWindow* w, Table table, int i) {
  if (table == Table::Modeless) {
    return {w->modelessDialogs[i], w->modelessCallbacks[i], w->modelessBlocks[i],
            w->modelessKinds[i]};
  }
  return {w->modalDialogs[i], w->modalCallbacks[i], w->modalBlocks[i], w->modalKinds[i]};
}

// The first slot of the table whose dialog entry is `dialog` (null: the first free
// one); -1 when there is none.
int findSlot(WvtWindow* w, Table table, HWND dialog) {
  for (int i = 0; i < WVT_DIALOG_SLOTS; ++i) {
    if (slotOf(w, table, i).dialog == dialog) return i;
  }
  return -1;
}

void storeCallback(const Slot& slot, const DrawCallback& callback) {
  slot.callback = callback.callback;
  slot.block = callback.kind == DRAW_CALLBACK_BLOCK ? callback.callback : Value();
  slot.kind = callback.kind;
}

// Frees a slot: the slot's code-block reference goes with its two entries.
void clearSlot(const Slot& slot) {
  slot.dialog = nullptr;
  slot.callback = Value();
  slot.block = Value();
  slot.kind = DRAW_CALLBACK_NONE;
}

void releaseSlot(Table table, HWND dialog) {
  WvtWindow* w = draw_Window();
  const int i = w ? findSlot(w, table, dialog) : -1;
  if (i >= 0) clearSlot(slotOf(w, table, i));
}

// The dialogs whose WM_PAINT a callback is handling. The paint stays pending until
// its handling ends, so a callback that dispatches messages meanwhile (every screen
// refresh does) is handed the same paint again, and again inside that one, without
// end; the repeat goes to the platform's default painting instead.
class PaintInProgress {
 public:
  explicit PaintInProgress(HWND dialog) : dialog_(dialog), repeat_(held(dialog)) {
    if (!repeat_) painting().push_back(dialog);
  }
  ~PaintInProgress() {
    if (!repeat_) painting().erase(std::find(painting().begin(), painting().end(), dialog_));
  }
  PaintInProgress(const PaintInProgress&) = delete;
  PaintInProgress& operator=(const PaintInProgress&) = delete;
  bool repeat() const { return repeat_; }

 private:
  static std::vector<HWND>& painting() {
    static std::vector<HWND> dialogs;
    return dialogs;
  }
  static bool held(HWND dialog) {
    return std::find(painting().begin(), painting().end(), dialog) != painting().end();
  }
  HWND dialog_;
  bool repeat_;
};

// Hands a message to the dialog's callback; its answer, 0 without one. The callback
// is held for the whole call, so a callback that frees its own slot (by closing its
// dialog, or by ending the program) still runs to its end.
INT_PTR callBack(Table table, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  std::optional<PaintInProgress> paint;
  if (message == WM_PAINT && paint.emplace(dialog).repeat()) return 0;
  WvtWindow* w = draw_Window();
  const int i = w ? findSlot(w, table, dialog) : -1;
  if (i < 0) return 0;
  const Slot slot = slotOf(w, table, i);
  const Value callback = slot.callback;
  const int32_t kind = slot.kind;
  const bool callable = (kind == DRAW_CALLBACK_FUNCTION && callback.isSymbol()) ||
                        (kind == DRAW_CALLBACK_BLOCK && callback.isBlock());
  if (!callable) return 0;
  const std::initializer_list<Value> args = {
      draw_HandleValue(dialog),
      Value::integer(message),
      Value::integer(static_cast<uint32_t>(wParam)),
      Value::integer(static_cast<int32_t>(lParam)),
  };
  int32_t answer = 0;
  rt::reentrantCall([&] {
    const Value result = kind == DRAW_CALLBACK_FUNCTION ? rt::call(callback.asSymbol(), args)
                                                        : rt::evaluate(callback, args);
    answer = draw_CallbackAnswer(result);
  });
  return answer;
}

// The closing rules, after the callback has seen the message. `close` destroys a
// modeless dialog or ends a modal one with the given result.
template <typename Close>
INT_PTR closingRules(Table table, HWND dialog, UINT message, WPARAM wParam, INT_PTR answer,
                     Close close) {
  switch (message) {
    case WM_CLOSE:
      close(IDCANCEL);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        close(IDOK);
        return table == Table::Modeless ? 1 : 0;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        close(IDCANCEL);
        return 0;
      }
      return answer;
    case WM_NCDESTROY:
      releaseSlot(table, dialog);
      draw_DropDialogIcon(dialog);
      return 0;
    case WM_PAINT:
      // A callback that claims the paint has not painted: script code has no paint
      // call on a dialog. Left invalid, the dialog is sent WM_PAINT again at once, for
      // ever; the thread's message loops never run dry and its timers, which come
      // after paint, never fire (a modal dialog then waits for a tick that never
      // comes, the console's dispatch never returns).
      if (answer) ValidateRect(dialog, nullptr);
      return answer;
    default:
      return answer;
  }
}

// A compiled template handed in as text, checked and copied into memory aligned as
// the platform expects; empty when the bytes are no template it could read safely.
class TemplateCopy {
 public:
  explicit TemplateCopy(const Value& source) {
    if (!source.isText() || !draw_CheckDialogTemplate(source.asText())) return;
    const std::string& bytes = source.asText();
    memory_ = LocalAlloc(LMEM_FIXED, bytes.size());
    if (memory_) std::memcpy(memory_, bytes.data(), bytes.size());
  }
  ~TemplateCopy() {
    if (memory_) LocalFree(memory_);
  }
  TemplateCopy(const TemplateCopy&) = delete;
  TemplateCopy& operator=(const TemplateCopy&) = delete;
  const DLGTEMPLATE* get() const { return static_cast<const DLGTEMPLATE*>(memory_); }

 private:
  HLOCAL memory_ = nullptr;
};

// The resource of a source: a name for kind 0, a number for kind 1; null when the
// source does not match its kind.
const char* resourceOf(const Value& source, int32_t kind) {
  if (kind == DRAW_SOURCE_RESOURCE_NAME) return source.isText() ? source.asText().c_str() : nullptr;
  if (kind != DRAW_SOURCE_RESOURCE_NUMBER || !source.isNumber()) return nullptr;
  const auto number = static_cast<WORD>(draw_Integer64(source));
  return number ? MAKEINTRESOURCEA(number) : nullptr;
}

HWND createModeless(const Value& source, int32_t kind, HWND owner) {
  if (kind == DRAW_SOURCE_TEMPLATE) {
    const TemplateCopy copy(source);
    if (!copy.get()) return nullptr;
    return CreateDialogIndirectParamA(draw_Instance(), copy.get(), owner, draw_ModelessDlgProc, 0);
  }
  const char* resource = resourceOf(source, kind);
  if (!resource) return nullptr;
  return CreateDialogParamA(draw_Instance(), resource, owner, draw_ModelessDlgProc, 0);
}

INT_PTR runModal(const Value& source, int32_t kind, HWND owner, int slot) {
  const LPARAM parameter = slot + 1;
  if (kind == DRAW_SOURCE_TEMPLATE) {
    const TemplateCopy copy(source);
    if (!copy.get()) return -1;
    return DialogBoxIndirectParamA(draw_Instance(), copy.get(), owner, draw_ModalDlgProc,
                                   parameter);
  }
  const char* resource = resourceOf(source, kind);
  if (!resource) return -1;
  return DialogBoxParamA(draw_Instance(), resource, owner, draw_ModalDlgProc, parameter);
}

bool knownKind(int32_t kind) {
  return kind == DRAW_SOURCE_RESOURCE_NAME || kind == DRAW_SOURCE_RESOURCE_NUMBER ||
         kind == DRAW_SOURCE_TEMPLATE;
}

// WVT_CREATEDIALOGDYNAMIC(source, lOwned, callback, nKind): the dialog's handle, or 0.
// A number as the callback would select a native dialog procedure of the program,
// and this program has none: nothing is created.
Value WVT_CREATEDIALOGDYNAMIC(Args& a) {
  WvtWindow* w = draw_Window();
  const int32_t kind = draw_ArgInt(a, 4);
  if (!w || findSlot(w, Table::Modeless, nullptr) < 0 || a[3].isNumber() || !knownKind(kind)) {
    return Value::integer(0);
  }
  const DrawCallback callback = draw_ResolveCallback(a[3]);
  const HWND owner = a.flag(2) ? w->windowHandle : nullptr;
  const HWND dialog = createModeless(a[1], kind, owner);
  if (!dialog) return Value::integer(0);
  // Creation may have run script code that took slots meanwhile.
  w = draw_Window();
  const int i = w ? findSlot(w, Table::Modeless, nullptr) : -1;
  if (i < 0) {
    DestroyWindow(dialog);
    return Value::integer(0);
  }
  const Slot slot = slotOf(w, Table::Modeless, i);
  storeCallback(slot, callback);
  slot.dialog = dialog;
  // The platform's own WM_INITDIALOG came before the slot was filled.
  SendMessageA(dialog, WM_INITDIALOG, 0, 0);
  return draw_HandleValue(dialog);
}

// WVT_CREATEDIALOGMODAL(source, <not read>, callback, nKind, hOwner): 1 after IDOK,
// 2 after IDCANCEL or WM_CLOSE; -1 when no dialog was created; 0 when the owner is
// not a window of this thread (a modal dialog disables its owner), no slot is free or
// the kind is unknown.
Value WVT_CREATEDIALOGMODAL(Args& a) {
  WvtWindow* w = draw_Window();
  if (!w) return Value::integer(0);
  HWND owner = w->windowHandle;
  if (a.given(5)) owner = a[5].isNumber() ? draw_ArgWindow(a, 5) : nullptr;
  if (owner && !draw_IsThreadWindow(owner)) return Value::integer(0);
  const int i = findSlot(w, Table::Modal, nullptr);
  const int32_t kind = draw_ArgInt(a, 4);
  if (i < 0 || !knownKind(kind)) return Value::integer(0);
  storeCallback(slotOf(w, Table::Modal, i), draw_ResolveCallback(a[3].isNumber() ? Value() : a[3]));
  const INT_PTR result = runModal(a[1], kind, owner, i);
  if (result == -1) {
    // Nothing was created, so nothing registered in the slot: it is still this call's.
    w = draw_Window();
    if (w) clearSlot(slotOf(w, Table::Modal, i));
  }
  return Value::integer(result);
}

constexpr rt::FunctionDef kFunctions[] = {
    // The source goes with the kind: 0 a resource name, 1 a resource number, 2 the
    // bytes of a compiled template.
    {"WVT_CREATEDIALOGDYNAMIC", WVT_CREATEDIALOGDYNAMIC,
     "(dlgbytes|text|int, logical?, callback|block?, int[0..2]) -> dialog"},
    {"WVT_CREATEDIALOGMODAL", WVT_CREATEDIALOGMODAL,
     "(dlgbytes|text|int, any?, callback|block?, int[0..2], window|dialog?) -> int[-1..2]"},
};

}  // namespace

INT_PTR CALLBACK draw_ModelessDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const INT_PTR answer = callBack(Table::Modeless, dialog, message, wParam, lParam);
  return closingRules(Table::Modeless, dialog, message, wParam, answer,
                      [dialog](INT_PTR) { DestroyWindow(dialog); });
}

INT_PTR CALLBACK draw_ModalDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG && lParam >= 1 && lParam <= WVT_DIALOG_SLOTS) {
    // Registration: the call that runs this dialog reserved slot lParam - 1.
    WvtWindow* w = draw_Window();
    if (w && !w->modalDialogs[lParam - 1]) {
      w->modalDialogs[lParam - 1] = dialog;
      SendMessageA(dialog, WM_INITDIALOG, 0, 0);
    }
    return 0;
  }
  const INT_PTR answer = callBack(Table::Modal, dialog, message, wParam, lParam);
  return closingRules(Table::Modal, dialog, message, wParam, answer,
                      [dialog](INT_PTR result) { EndDialog(dialog, result); });
}

void draw_RegisterDialogs() { rt::registerModule(DRAW_UTILS_MODULE, kFunctions); }
