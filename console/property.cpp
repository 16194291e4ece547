// The property interface of the console window, wvt_Info: one table of property
// codes, each answered by a row that reads or changes the window record, its window
// or the system. Codes that the table lacks go to the terminal layer's base Info.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "console/clipboard.h"
#include "console/console_internal.h"
#include "console/info_values.h"
#include "console/property_codes.h"
#include "console/property_rows.h"
#include "runtime/core/settings.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/trace.h"

namespace {

using rt::Value;

// Quotients handed to SetMode are taken as unsigned 16-bit numbers; a cell size of 0
// (never seen from a real font) yields 0, which the screen buffer refuses.
int cellQuotient(int pixels, int cell) {
  // Integer division drops leftover pixels: 805 pixels with 8-pixel cells gives 100, and the cast
  // then keeps only the low 16 bits of the quotient.
  return cell > 0 ? static_cast<uint16_t>(pixels / cell) : 0;
}

// Rows come before columns here and in the terminal's SetMode, so callers pass the record's own
// rows or columns for the dimension they leave alone.
void setMode(WvtInfoCall& call, int rows, int cols) {
  rt::terminalOps(call.terminal).SetMode(call.terminal, rows, cols);
}

void markWholeScreen(WvtInfoCall& call) {
  rt::terminalOps(call.terminal)
      .MarkAreaChanged(call.terminal, 0, 0, call.record->rows, call.record->cols);
}

// Used after a font change on a live window, once the window has been sized to the new grid.
void refresh(WvtInfoCall& call) { rt::terminalOps(call.terminal).Refresh(call.terminal); }

// ---------------------------------------------------------------------------
// Sizes

void widthPixels(WvtInfoCall& call) {
  WvtWindow* w = call.record;
  // The answer is the width before any change, computed in 64 bits so that columns times cell
  // width cannot overflow: 80 columns of 8 pixels answer 640.
  call.answer(Value::integer(int64_t{w->cols} * w->cellWidth));
  if (call.newValue().isNumber()) {
    int n = wvt_InfoNumber(call.newValue());
    // Only a positive number resizes: 805 with 8-pixel cells asks SetMode for 100 columns and
    // keeps the rows, while the answer stays the old width.
    if (n > 0) setMode(call, w->rows, cellQuotient(n, w->cellWidth));
  }
}

void heightPixels(WvtInfoCall& call) {
  WvtWindow* w = call.record;
  call.answer(Value::integer(int64_t{w->rows} * w->cellHeight));
  if (call.newValue().isNumber()) {
    int n = wvt_InfoNumber(call.newValue());
    // Same as the width row, but the new height sets the row count and the columns stay as they
    // are.
    if (n > 0) setMode(call, cellQuotient(n, w->cellHeight), w->cols);
  }
}

void sizePixels(WvtInfoCall& call) {
  WvtWindow* w = call.record;
  // Element 1 is the width and element 2 the height, in pixels, both as they were before the
  // change.
  Value size = Value::newArray(2);
  (*size.asArray())[0] = Value::integer(int64_t{w->cols} * w->cellWidth);
  (*size.asArray())[1] = Value::integer(int64_t{w->rows} * w->cellHeight);
  call.answer(size);
  // The new value is read 1-based in the same order as the answer: element 1 is the width and
  // element 2 the height.
  int width = wvt_InfoNumber(wvt_InfoElement(call.newValue(), 1));
  int height = wvt_InfoNumber(wvt_InfoElement(call.newValue(), 2));
  // A height of zero or less leaves the window as it was; the answer has already been given.
  if (height <= 0) return;
  // A maximised window keeps filling the work area; otherwise the new size stays put.
  int centre = w->centreWindow;
  // The record's centring setting is swapped out only for the SetMode call and restored right
  // after it, so later mode changes still see the record's own setting.
  w->centreWindow = w->maximised;
  // With 8-by-16 cells, a request of 1024 by 768 pixels becomes 48 rows and 128 columns.
  setMode(call, cellQuotient(height, w->cellHeight), cellQuotient(width, w->cellWidth));
  w->centreWindow = centre;
}

void rowsRow(WvtInfoCall& call) { call.answer(Value::integer(call.record->rows)); }
void colsRow(WvtInfoCall& call) { call.answer(Value::integer(call.record->cols)); }

void resizeModeRow(WvtInfoCall& call) {
  call.answer(Value::integer(call.record->resizeMode));
  // Stored as given, with no range check; the answer is the previous mode.
  if (call.newValue().isNumber()) call.record->resizeMode = wvt_InfoNumber(call.newValue());
}

// ---------------------------------------------------------------------------
// Desktop

RECT desktopRect() {
  // Zero-initialised, so if GetWindowRect fails the desktop sizes come out as 0.
  RECT rect{};
  GetWindowRect(GetDesktopWindow(), &rect);
  return rect;
}

RECT desktopClient() {
  RECT rect{};
  // Rows and columns are worked out from the desktop's client rectangle, while the pixel width and
  // height use its window rectangle.
  GetClientRect(GetDesktopWindow(), &rect);
  return rect;
}

void desktopWidth(WvtInfoCall& call) {
  RECT r = desktopRect();
  call.answer(Value::integer(r.right - r.left));
}

void desktopHeight(WvtInfoCall& call) {
  RECT r = desktopRect();
  call.answer(Value::integer(r.bottom - r.top));
}

void desktopRows(WvtInfoCall& call) {
  RECT r = desktopClient();
  int cell = call.record->cellHeight;
  // Whole cells only: a 1080-pixel desktop with 16-pixel cells answers 67 rows, and a zero cell
  // height answers 0.
  call.answer(Value::integer(cell > 0 ? (r.bottom - r.top) / cell : 0));
}

void desktopCols(WvtInfoCall& call) {
  RECT r = desktopClient();
  int cell = call.record->cellWidth;
  call.answer(Value::integer(cell > 0 ? (r.right - r.left) / cell : 0));
}

// ---------------------------------------------------------------------------
// Font request

void fontHeight(WvtInfoCall& call) {
  WvtWindow* w = call.record;
  // The answer is the current cell height, not the stored requested font height.
  call.answer(Value::integer(w->cellHeight));
  if (!call.newValue().isNumber()) return;
  int n = wvt_InfoNumber(call.newValue());
  if (n <= 0) return;
  // The font is built only to prove that the new height works with the other stored font settings;
  // it is never selected and is deleted at the end.
  HFONT test =
      wvt_MakeFont(w->fontFace, n, w->fontWidth, w->fontWeight, w->fontQuality, w->fontCharset);
  if (!test) return;
  // The new height is stored even when the record has no window yet.
  w->fontHeight = n;
  if (call.hasWindow()) {
    // With a window, the font in use is dropped and the window is resized to the grid, and then
    // the terminal refreshes.
    wvt_DropFontInUse(w);
    wvt_SizeWindowToGrid(w);
    refresh(call);
  }
  // Reached on every path once the test font exists, so the test font is always freed.
  DeleteObject(test);
}

void fontWidth(WvtInfoCall& call) {
  call.answer(Value::integer(call.record->fontWidth));
  if (call.newValue().isNumber()) {
    // The width is kept in range by wvt_FontWidthInRange and only stored; unlike the height,
    // nothing is rebuilt here.
    call.record->fontWidth = wvt_FontWidthInRange(wvt_InfoNumber(call.newValue()));
  }
}

void fontWeight(WvtInfoCall& call) {
  call.answer(Value::integer(call.record->fontWeight));
  // Weight and quality are stored unchecked and only take effect through later font requests that
  // read them.
  if (call.newValue().isNumber()) call.record->fontWeight = wvt_InfoNumber(call.newValue());
}

void fontQuality(WvtInfoCall& call) {
  call.answer(Value::integer(call.record->fontQuality));
  if (call.newValue().isNumber()) call.record->fontQuality = wvt_InfoNumber(call.newValue());
}

void storeFace(WvtWindow* w, const std::string& face) {
  // Up to the first zero byte and at most 31 characters, as a face name can hold.
  size_t length = std::min(strnlen(face.c_str(), face.size()), sizeof(w->fontFace) - 1);
  std::memcpy(w->fontFace, face.data(), length);
  // The terminator always falls inside the array, because the length is at most its size minus
  // one.
  w->fontFace[length] = '\0';
}

void fontFace(WvtInfoCall& call) {
  // The stored face is answered first; a value that is not text only reads it.
  call.answer(Value::text(call.record->fontFace));
  if (call.newValue().isText()) storeFace(call.record, call.newValue().asText());
}

void fontCharset(WvtInfoCall& call) {
  WvtWindow* w = call.record;
  call.answer(Value::integer(w->fontCharset));
  if (!call.newValue().isNumber()) return;
  int n = wvt_InfoNumber(call.newValue());
  // A zero, negative or unchanged charset does nothing, so the font is not rebuilt needlessly;
  // unlike the height row, no test font is made and no refresh follows.
  if (n <= 0 || n == w->fontCharset) return;
  w->fontCharset = n;
  if (call.hasWindow()) {
    wvt_DropFontInUse(w);
    wvt_SizeWindowToGrid(w);
  }
}

void fontRequest(WvtInfoCall& call) {
  WvtWindow* w = call.record;
  // The answer starts as false and becomes true only once the new font fits on the screen.
  call.answer(Value::logical(false));
  const Value& request = call.newValue();
  if (!request.isArray()) return;
  // Elements 1 to 5 are the face, height, width, weight and quality; the charset stays the
  // record's current one.
  const std::string& face = wvt_InfoElement(request, 1).asText();
  int height = wvt_InfoNumber(wvt_InfoElement(request, 2));
  int width = wvt_FontWidthInRange(wvt_InfoNumber(wvt_InfoElement(request, 3)));
  int weight = wvt_InfoNumber(wvt_InfoElement(request, 4));
  int quality = wvt_InfoNumber(wvt_InfoElement(request, 5));
  HFONT test = wvt_MakeFont(face.c_str(), height, width, weight, quality, w->fontCharset);
  if (!test) return;
  // The test is whether the current rows and columns still fit with the new font; if they do not,
  // none of the settings change.
  if (wvt_FitsOnScreen(call.window(), w->rows, w->cols, test, width)) {
    call.answer(Value::logical(true));
    // All five settings are stored together, and only after the fit test has passed.
    storeFace(w, face);
    w->fontHeight = height;
    w->fontWidth = width;
    w->fontWeight = weight;
    w->fontQuality = quality;
    if (call.hasWindow()) {
      wvt_DropFontInUse(w);
      wvt_SizeWindowToGrid(w);
      // The caret is placed again because the cell size has changed.
      wvt_PlaceCaret(w);
      refresh(call);
    }
  }
  // The test font is freed whether the request succeeded or not.
  DeleteObject(test);
}

// ---------------------------------------------------------------------------
// Keyboard state

struct KeyFlag {
  int flag;
  int virtualKey;
  // Each entry pairs a flag bit of the answer with the virtual key it reports.
  bool toggle;  // the toggle bit (low) instead of the down bit (high)
};

// The flags match the WVTKBD_ values; the bit for 64 is not used. With Shift held and Caps Lock
// on, the answer is 1 + 1024 = 1025.
constexpr KeyFlag kKeyFlags[] = {
    {1, VK_SHIFT, false},     {2, VK_CONTROL, false}, {4, VK_MENU, false},
    {8, VK_LWIN, false},      {16, VK_RWIN, false},   {32, VK_APPS, false},
    {128, VK_INSERT, true},   {256, VK_SCROLL, true}, {512, VK_NUMLOCK, true},
    {1024, VK_CAPITAL, true},
};

void shiftState(WvtInfoCall& call) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  int flags = 0;
  for (const KeyFlag& k : kKeyFlags) {
    // Modifier keys report the high down bit; the lock keys and Insert report the low toggle bit.
    BYTE bit = k.toggle ? 0x01 : 0x80;
    if (keys[k.virtualKey] & bit) flags |= k.flag;
  }
  // The answer reflects the state before any change.
  call.answer(Value::integer(flags));
  if (!call.newValue().isNumber()) return;
  int wanted = wvt_InfoNumber(call.newValue());
  // Every key in the table is rewritten, so a flag missing from the new value clears that key: a
  // new value of 512 sets Num Lock on and Shift, Ctrl and the rest off. Keys outside the table
  // keep what GetKeyboardState returned.
  for (const KeyFlag& k : kKeyFlags) {
    BYTE on = k.toggle ? 0x01 : 0x80;
    keys[k.virtualKey] = (wanted & k.flag) ? on : 0;
  }
  SetKeyboardState(keys);
}

// ---------------------------------------------------------------------------
// Plain answers and system values

void answerTrue(WvtInfoCall& call) { call.answer(Value::logical(true)); }
void answerFalse(WvtInfoCall& call) { call.answer(Value::logical(false)); }

void clipboard(WvtInfoCall& call) {
  UINT format = wvt_ClipboardFormat(call.record);
  // A text value writes the clipboard and gives no answer; any other value reads the clipboard as
  // text.
  if (call.newValue().isText()) {
    wvt_PutClipboardText(format, call.newValue().asText());
  } else {
    call.answer(Value::text(wvt_GetClipboardText(format)));
  }
}

void caretBlink(WvtInfoCall& call) {
  // GetCaretBlinkTime returns an unsigned value, so INFINITE (blinking turned off) answers -1.
  call.answer(Value::integer(static_cast<int32_t>(GetCaretBlinkTime())));
  // SetCaretBlinkTime changes the blink rate for the whole system, not only for this window.
  if (call.newValue().isNumber()) SetCaretBlinkTime(wvt_InfoNumber(call.newValue()));
}

void standardHandle(WvtInfoCall& call, DWORD which) {
  call.answer(wvt_HandleValue(GetStdHandle(which)));
}
void stdIn(WvtInfoCall& call) { standardHandle(call, STD_INPUT_HANDLE); }
void stdOut(WvtInfoCall& call) { standardHandle(call, STD_OUTPUT_HANDLE); }
void stdErr(WvtInfoCall& call) { standardHandle(call, STD_ERROR_HANDLE); }

// ---------------------------------------------------------------------------
// Palette

void palette(WvtInfoCall& call) {
  WvtWindow* w = call.record;
  const Value& index = call.newValue();
  if (index.isNumber()) {
    int i = wvt_InfoNumber(index);
    // The index is 1-based; outside 1 to 16 the row returns with no answer.
    if (i < 1 || i > 16) return;
    call.answer(Value::integer(static_cast<int32_t>(w->palette[i - 1])));
    if (call.newValue2().isNumber()) {
      // A second number replaces that one entry; the screen is marked changed only when a window
      // exists.
      w->palette[i - 1] = static_cast<COLORREF>(wvt_InfoNumber(call.newValue2()));
      if (call.hasWindow()) markWholeScreen(call);
    }
    return;
  }
  // Without a numeric index, all 16 colours are answered as an array.
  Value colours = Value::newArray(16);
  for (int k = 0; k < 16; ++k) {
    (*colours.asArray())[k] = Value::integer(static_cast<int32_t>(w->palette[k]));
  }
  call.answer(colours);
  // The palette is replaced only when the new value has exactly 16 elements; any other length just
  // reads it.
  if (wvt_InfoLength(index) != 16) return;
  for (int k = 0; k < 16; ++k) {
    w->palette[k] = static_cast<COLORREF>(wvt_InfoNumber(wvt_InfoElement(index, k + 1)));
  }
  if (call.hasWindow()) markWholeScreen(call);
}

// ---------------------------------------------------------------------------

struct PropertyRow {
  int code;
  WvtInfoRow row;
};

// Sorted by code.
constexpr PropertyRow kPropertyRows[] = {
    {WVTPROP_QUERY_0, answerTrue},
    {WVTPROP_WIDTH_PX, widthPixels},
    {WVTPROP_HEIGHT_PX, heightPixels},
    {WVTPROP_FONT_HEIGHT, fontHeight},
    {WVTPROP_FONT_WIDTH, fontWidth},
    {WVTPROP_DESKTOP_WIDTH, desktopWidth},
    {WVTPROP_DESKTOP_HEIGHT, desktopHeight},
    {WVTPROP_SHIFT_STATE, shiftState},
    {WVTPROP_SCREEN_POSITIONING, answerTrue},
    {WVTPROP_KEY_INPUT, answerTrue},
    {WVTPROP_CLIPBOARD, clipboard},
    {WVTPROP_CARET_BLINK, caretBlink},
    {WVTPROP_DESKTOP_ROWS, desktopRows},
    {WVTPROP_DESKTOP_COLS, desktopCols},
    {WVTPROP_FONT_WEIGHT, fontWeight},
    {WVTPROP_FONT_QUALITY, fontQuality},
    {WVTPROP_FONT_FACE, fontFace},
    {WVTPROP_FONT_CHARSET, fontCharset},
    {WVTPROP_TITLE, wvt_InfoTitle},
    {WVTPROP_ICON_FILE, wvt_InfoIconFile},
    {WVTPROP_ICON_RESOURCE, wvt_InfoIconResource},
    {WVTPROP_STDIN, stdIn},
    {WVTPROP_STDOUT, stdOut},
    {WVTPROP_STDERR, stdErr},
    {WVTPROP_ROWS, rowsRow},
    {WVTPROP_COLS, colsRow},
    {WVTPROP_QUERY_47, answerFalse},
    {WVTPROP_MARK_MENU, wvt_InfoMarkMenu},
    {WVTPROP_RESIZABLE, wvt_InfoResizable},
    {WVTPROP_CLOSABLE, wvt_InfoClosable},
    {WVTPROP_SIZE_PX, sizePixels},
    {WVTPROP_PALETTE, palette},
    {WVTPROP_RESIZE_MODE, resizeModeRow},
    {WVTPROP_MOVE_PX, wvt_InfoMovePixels},
    {WVTPROP_MOVE_CELLS, wvt_InfoMoveCells},
    {WVTPROP_FONT, fontRequest},
    {WVTPROP_CREATE_PARAMS, wvt_InfoCreateParams},
    {WVTPROP_ENABLE_WINDOW, wvt_InfoEnableWindow},
    {WVTPROP_DISABLE_WINDOW, wvt_InfoDisableWindow},
    {WVTPROP_FOCUS_WINDOW, wvt_InfoFocusWindow},
    {WVTPROP_WINDOW_ACTION, wvt_InfoWindowAction},
};

// Building fails if a row is put out of order, and findRow's binary search needs the order.
static_assert(std::is_sorted(std::begin(kPropertyRows), std::end(kPropertyRows),
                             [](const PropertyRow& a, const PropertyRow& b) {
                               return a.code < b.code;
                             }));

WvtInfoRow findRow(int code) {
  // Code 51 has no row: lower_bound lands on the row for 52, the codes differ, and the result is
  // null, which sends the request on to the base Info.
  auto it = std::lower_bound(std::begin(kPropertyRows), std::end(kPropertyRows), code,
                             [](const PropertyRow& r, int c) { return r.code < c; });
  return it != std::end(kPropertyRows) && it->code == code ? it->row : nullptr;
}

}  // namespace

bool wvt_Info(rt::Terminal* terminal, int code, rt::InfoRequest& request) {
  // The trace line is built only at level 5 or above; snprintf truncates it to fit the 96-byte
  // buffer.
  if (rt::settings().traceLevel >= 5) {
    char line[96];
    std::snprintf(line, sizeof line, "wvt_Info(%p,%d,%p)", static_cast<void*>(terminal), code,
                  static_cast<void*>(&request));
    rt::trace(5, line);
  }
  WvtWindow* record = wvt_WindowOf(terminal);
  WvtInfoRow row = findRow(code);
  // A terminal with no console window record is also passed to the base Info, even for a code that
  // has a row here.
  if (!record || !row) {
    rt::TerminalOps& base = wvt_SuperTable();
    // Without a base Info, the request is refused with false.
    return base.Info ? base.Info(terminal, code, request) : false;
  }
  WvtInfoCall call{record, terminal, request};
  row(call);
  // True for any code that has a row, even when the row leaves the request unanswered, as the
  // palette row does for a bad index.
  return true;
}
