// Keyboard translation: Windows key and character messages become console key
// codes in the key queue. The tables below are the console's whole keyboard
// vocabulary.
#include <windows.h>

#include "console/console_internal.h"

namespace {

// One key code per modifier state.
struct KeyRow {
  int key;  // virtual key or character code
  int normal;
  int shift;
  int alt;
  int ctrl;
};

// Navigation and function keys on WM_KEYDOWN / WM_SYSKEYDOWN, by virtual key.
constexpr KeyRow WvtKeyTable[] = {
    {VK_PRIOR, 18, 18, 409, 31},  {VK_NEXT, 3, 3, 417, 30},    {VK_END, 6, 6, 415, 23},
    {VK_HOME, 1, 1, 407, 29},     {VK_LEFT, 19, 19, 411, 26},  {VK_UP, 5, 5, 408, 397},
    {VK_RIGHT, 4, 4, 413, 2},     {VK_DOWN, 24, 24, 416, 401}, {VK_INSERT, 22, 22, 418, 402},
    {VK_DELETE, 7, 7, 419, 403},  {VK_F1, 28, -10, -30, -20},  {VK_F2, -1, -11, -31, -21},
    {VK_F3, -2, -12, -32, -22},   {VK_F4, -3, -13, -33, -23},  {VK_F5, -4, -14, -34, -24},
    {VK_F6, -5, -15, -35, -25},   {VK_F7, -6, -16, -36, -26},  {VK_F8, -7, -17, -37, -27},
    {VK_F9, -8, -18, -38, -28},   {VK_F10, -9, -19, -39, -29}, {VK_F11, -40, -42, -46, -44},
    {VK_F12, -41, -43, -47, -45},
};

// Keypad operators, taken on the key-down only while Alt or Ctrl is held.
constexpr KeyRow WvtKeypadTable[] = {
    {VK_MULTIPLY, 42, 42, 311, 406},
    {VK_ADD, 43, 43, 334, 400},
    {VK_SUBTRACT, 45, 45, 330, 398},
    {VK_DIVIDE, 47, 47, 420, 405},
};

// Control characters on WM_CHAR, by character code.
constexpr KeyRow WvtControlTable[] = {
    {8, 8, 423, 270, 127},
    {9, 9, 271, 421, 404},
    {13, 13, 13, 284, 10},
};

// WM_SYSCHAR by scan code (US layout of scan code set 1); 0 means "the character
// itself".
struct AltScanTable {
  int codes[51] = {};
  constexpr AltScanTable() {
    for (int scan = 2; scan <= 11; ++scan) codes[scan] = 376 + (scan - 2);    // 1 .. 0
    codes[13] = 387;                                                          // =
    codes[14] = 270;                                                          // Backspace
    for (int scan = 16; scan <= 25; ++scan) codes[scan] = 272 + (scan - 16);  // Q .. P
    for (int scan = 30; scan <= 38; ++scan) codes[scan] = 286 + (scan - 30);  // A .. L
    for (int scan = 44; scan <= 50; ++scan) codes[scan] = 300 + (scan - 44);  // Z .. M
  }
  int lookup(int scan, int character) const {
    if (scan < 0 || scan >= static_cast<int>(std::size(codes)) || codes[scan] == 0) {
      return character;
    }
    return codes[scan];
  }
};
constexpr AltScanTable WvtAltScanTable;

// Ctrl with a letter: character codes 1 to 26 stand for themselves.
constexpr int WvtCtrlLetters[26] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                    14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};

constexpr int SCAN_KEYPAD_5 = 0x4C;
constexpr int SCAN_BREAK = 0x46;  // the Scroll Lock and Break key
constexpr int SCAN_SLASH = 0x35;
constexpr int SCAN_ENTER = 0x1C;

template <size_t N>
const KeyRow* findRow(const KeyRow (&table)[N], int key) {
  for (const KeyRow& row : table) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

bool held(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }

int scanCode(LPARAM lParam) { return static_cast<int>((lParam >> 16) & 0xFF); }

void putRow(WvtWindow* record, const KeyRow& row) {
  wvt_PutKeyByModifiers(record, row.normal, row.shift, row.alt, row.ctrl);
}

LRESULT passOn(WvtWindow* record, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(record->windowHandle, message, wParam, lParam) ? 1 : 0;
}

LRESULT keyDown(WvtWindow* record, UINT message, WPARAM wParam, LPARAM lParam) {
  const int virtualKey = static_cast<int>(wParam);
  const int scan = scanCode(lParam);
  const bool alt = held(VK_MENU);
  record->ignoreNextChar = false;

  if (const KeyRow* row = findRow(WvtKeyTable, virtualKey)) {
    if (virtualKey == VK_F4 && record->altF4Closes && alt) {
      return passOn(record, message, wParam, lParam);
    }
    putRow(record, *row);
    return 0;
  }

  const bool ctrl = held(VK_CONTROL);
  const bool shift = held(VK_SHIFT);
  if (ctrl && scan == SCAN_KEYPAD_5) {
    wvt_QueueKey(record, 399);
  } else if (ctrl && virtualKey == VK_TAB) {
    wvt_QueueKey(record, shift ? 423 : 404);
  } else if (scan == SCAN_BREAK) {
    if (ctrl) {
      wvt_QueueKey(record, WVTEV_CTRL_BREAK);
      record->ignoreNextChar = true;
    } else {
      DefWindowProcA(record->windowHandle, message, wParam, lParam);
    }
  } else if (ctrl && shift && scan == SCAN_SLASH) {
    wvt_QueueKey(record, 309);
  } else if (const KeyRow* op = findRow(WvtKeypadTable, virtualKey); op && (alt || ctrl)) {
    if (alt) record->ignoreNextChar = true;
    putRow(record, *op);
  } else if (record->shortcuts) {
    return passOn(record, message, wParam, lParam);
  }
  return 0;
}

// The code of a plain typed character: the input code page's table when one is
// set, otherwise the OEM conversion for the OEM character set.
int typedCharacter(const WvtWindow* record, int character) {
  if (record->inputCodePage) {
    if (character >= 1 && character <= 255 && record->inputTable[character] != 0) {
      return record->inputTable[character];
    }
    return character;
  }
  if (record->fontCharset == OEM_CHARSET && character >= 0 && character <= 255) {
    return wvt_OemChar(static_cast<uint8_t>(character));
  }
  return character;
}

void character(WvtWindow* record, WPARAM wParam, LPARAM lParam) {
  const int code = static_cast<int>(wParam);
  const bool ctrl = held(VK_CONTROL);
  if (ctrl && scanCode(lParam) == SCAN_ENTER) {
    wvt_QueueKey(record, 10);
  } else if (ctrl && code >= 1 && code <= 26) {
    wvt_QueueKey(record, WvtCtrlLetters[code - 1]);
  } else if (const KeyRow* row = findRow(WvtControlTable, code)) {
    putRow(record, *row);
  } else if (code == 27) {
    wvt_QueueKey(record, 27);
  } else {
    wvt_QueueKey(record, typedCharacter(record, code));
  }
}

}  // namespace

LRESULT wvt_HandleKeyboard(WvtWindow* record, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      return keyDown(record, message, wParam, lParam);
    case WM_CHAR:
      if (!record->ignoreNextChar) character(record, wParam, lParam);
      record->ignoreNextChar = false;
      return 0;
    case WM_SYSCHAR:
      if (!record->ignoreNextChar) {
        wvt_QueueKey(record, WvtAltScanTable.lookup(scanCode(lParam), static_cast<int>(wParam)));
      }
      record->ignoreNextChar = false;
      return 0;
    default:
      return 0;
  }
}
