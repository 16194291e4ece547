// Clipboard text through the Windows clipboard (the system converts between the OEM
// and the ANSI text formats itself).
#include "console/clipboard.h"

#include <cstring>

UINT wvt_ClipboardFormat(const WvtWindow* record) {
  return record->fontCharset == OEM_CHARSET ? CF_OEMTEXT : CF_TEXT;
}

bool wvt_PutClipboardText(UINT format, std::string_view bytes) {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  bool done = false;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
  if (memory) {
    if (char* target = static_cast<char*>(GlobalLock(memory))) {
      if (!bytes.empty()) std::memcpy(target, bytes.data(), bytes.size());
      target[bytes.size()] = '\0';
      GlobalUnlock(memory);
      done = SetClipboardData(format, memory) != nullptr;
    }
    // The clipboard owns the memory only once SetClipboardData took it.
    if (!done) GlobalFree(memory);
  }
  CloseClipboard();
  return done;
}

std::string wvt_GetClipboardText(UINT format) {
  std::string text;
  if (!IsClipboardFormatAvailable(format) || !OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(format)) {
    if (const char* bytes = static_cast<const char*>(GlobalLock(data))) {
      // Never read past the block, even when another program left no terminating zero.
      size_t limit = GlobalSize(data);
      text.assign(bytes, strnlen(bytes, limit));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}
