// The console window record: one WvtWindow per terminal object that runs the "WVG"
// driver, with its creation parameters, call-outs and the constants that the
// window procedure, the property interface and the drawing library share.
//
// Field order follows the record's documented layout; defaults are given here as
// member initialisers so that a record made with `new WvtWindow{}` already holds
// them (the creation routine then fills what depends on the terminal and the
// system: terminal, instance, table slot, win9x, drawing objects, call-outs).
#pragma once

#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>  // TTTOOLINFOA
#include <ocidl.h>     // IPicture

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "runtime/core/symbols.h"
#include "runtime/core/value.h"
#include "runtime/terminal/codepage.h"
#include "runtime/terminal/driver.h"

// ---------------------------------------------------------------------------
// Limits and sizes

constexpr int WVT_MAX_WINDOWS = 256;        // live records in the window table
constexpr int WVT_MAX_ROWS = 256;           // SetMode refuses more rows ...
constexpr int WVT_MAX_COLS = 256;           // ... or columns (columnWidths holds 256)
constexpr int WVT_KEY_RING_SIZE = 128;      // key queue slots; at most 127 keys wait
constexpr int WVT_DIALOG_SLOTS = 50;        // per dialog table (modeless, modal)
constexpr int WVT_PICTURE_SLOTS = 50;       // pictures, user fonts, user pens
constexpr int WVT_FONT_FACE_SIZE = 32;      // fontFace bytes, zero included
constexpr int WVT_RUN_BUFFER_SIZE = 256;    // bytes of one paint run
constexpr int WVT_TITLE_BUFFER_SIZE = 128;  // window title read buffer

// ---------------------------------------------------------------------------
// Window class, messages and identifiers

inline constexpr char WVT_CLASS_NAME[] = "Bastrel_WVG_Class";
inline constexpr char WVT_DRIVER_NAME[] = "WVG";
inline constexpr char WVT_MARK_MENU_TEXT[] = "Mark and Copy";

constexpr UINT WVT_MENU_MARK_COPY = 1000;     // system-menu item "Mark and Copy"
constexpr UINT WM_WVT_CARET = WM_USER + 1;    // caret update request sent by Refresh
constexpr UINT WM_WVT_TRAY = 0x0977;          // tray icon callback message
constexpr UINT WVT_TRAY_ICON_ID = 99;         // tray icon identifier
constexpr UINT WVT_TOOLTIP_TOOL_ID = 100000;  // the console window's tooltip tool
// The tool record of the console window's tooltip: the first-version form when the
// tool is added (40 bytes in the 32-bit build), the second-version form (44 bytes
// there) when the drawing library looks the same tool up later.
constexpr UINT WVT_TOOLINFO_V1_SIZE =
    static_cast<UINT>(offsetof(TTTOOLINFOA, lpszText) + sizeof(TTTOOLINFOA::lpszText));
constexpr UINT WVT_TOOLINFO_LOOKUP_SIZE =
    static_cast<UINT>(offsetof(TTTOOLINFOA, lParam) + sizeof(TTTOOLINFOA::lParam));
static_assert(sizeof(void*) != 4 || (WVT_TOOLINFO_V1_SIZE == 40 && WVT_TOOLINFO_LOOKUP_SIZE == 44));
constexpr UINT_PTR WVT_DIALOG_TIMER_ID = 1001;

// The first-version NOTIFYICONDATAA, in the size the platform gives it: 88 bytes in the
// 32-bit build.
constexpr UINT WVT_TRAY_RECORD_SIZE = NOTIFYICONDATAA_V1_SIZE;

// ---------------------------------------------------------------------------
// Event key codes of the console key code set

constexpr int WVTEV_CTRL_BREAK = 256;
constexpr int WVTEV_MOUSE_MOVE = 1001;
constexpr int WVTEV_LEFT_DOWN = 1002;
constexpr int WVTEV_LEFT_UP = 1003;
constexpr int WVTEV_RIGHT_DOWN = 1004;
constexpr int WVTEV_RIGHT_UP = 1005;
constexpr int WVTEV_LEFT_DOUBLE = 1006;
constexpr int WVTEV_RIGHT_DOUBLE = 1007;
constexpr int WVTEV_MIDDLE_DOWN = 1008;
constexpr int WVTEV_MIDDLE_UP = 1009;
constexpr int WVTEV_MIDDLE_DOUBLE = 1010;
constexpr int WVTEV_DRAG_LEFT = 1011;
constexpr int WVTEV_DRAG_RIGHT = 1012;
constexpr int WVTEV_DRAG_MIDDLE = 1013;
constexpr int WVTEV_WHEEL_UP = 1014;
constexpr int WVTEV_WHEEL_DOWN = 1015;
constexpr int WVTEV_FRAME_MOVE = 1016;
constexpr int WVTEV_MENU = 1024;
constexpr int WVTEV_RESIZED = 1101;

// Notifier events handed to the terminal object's notifier code block.
constexpr int WVT_NOTIFY_ACTIVATED = 2;
constexpr int WVT_NOTIFY_DEACTIVATED = 3;
constexpr int WVT_NOTIFY_CLOSE = 4;  // a non-zero result refuses the close
constexpr int WVT_NOTIFY_RESIZED = 5;

// Fatal error code of the console window (the internal-error routine).
constexpr int WVT_FATAL_CODE = 10001;

// Callback kinds of a dialog slot.
constexpr int WVT_CALLBACK_NONE = 0;
constexpr int WVT_CALLBACK_FUNCTION = 1;
constexpr int WVT_CALLBACK_BLOCK = 2;

// Optional entry points looked up at set-up.
using WvtGradientFillProc = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);
using WvtSetLayeredProc = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);

// ---------------------------------------------------------------------------

// Owns one GDI object (a pen, a brush): deletes it when it is replaced or reset, and
// at the latest with the record. It reads as the handle itself, so it goes wherever
// the handle does. The record's teardown (wvt_DropDrawingObjects) resets the record's
// objects in their order, after the DCs have given them back.
template <typename Handle>
class WvtGdiObject {
 public:
  WvtGdiObject() = default;
  ~WvtGdiObject() { reset(); }
  WvtGdiObject(const WvtGdiObject&) = delete;
  WvtGdiObject& operator=(const WvtGdiObject&) = delete;

  operator Handle() const { return handle_; }
  Handle get() const { return handle_; }
  // Deletes the object held (unless it is `handle`) and holds `handle`.
  void reset(Handle handle = nullptr) {
    if (handle_ && handle_ != handle) DeleteObject(handle_);
    handle_ = handle;
  }
  // Gives the object up without deleting it.
  Handle release() { return std::exchange(handle_, nullptr); }

 private:
  Handle handle_ = nullptr;
};

// Window creation parameters; only the property interface sets them, and only
// before the window exists.
struct WvtCreateParams {
  int32_t exStyle = 0;
  int32_t style = WS_OVERLAPPEDWINDOW;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = CW_USEDEFAULT;
  int32_t height = CW_USEDEFAULT;
  rt::Value parentTerminal;  // a held terminal object handle, or NIL
  bool visible = false;
  bool rowColUnits = false;  // x, y are the parent's row and column, width/height rows/cols
  bool configured = false;   // once the property interface stored parameters
};

// Script functions called back by name; each is looked up once per record with the
// exact, case-sensitive lookup and stays null when the program does not define it.
struct WvtCallouts {
  const rt::Function* paint = nullptr;      // "WVT_PAINT"
  const rt::Function* setFocus = nullptr;   // "WVT_SETFOCUS"
  const rt::Function* killFocus = nullptr;  // "WVT_KILLFOCUS"
  const rt::Function* timer = nullptr;      // "WVT_TIMER"
  const rt::Function* key = nullptr;        // "WVT_KEY"
};

// The default palette, one Windows colour value (red in the low byte) per index.
inline constexpr COLORREF WVT_DEFAULT_PALETTE[16] = {
    RGB(0, 0, 0),    RGB(0, 0, 133),    RGB(0, 133, 0),   RGB(0, 133, 133),
    RGB(133, 0, 0),  RGB(133, 0, 133),  RGB(133, 133, 0), RGB(198, 198, 198),
    RGB(96, 96, 96), RGB(0, 0, 255),    RGB(96, 255, 96), RGB(96, 255, 255),
    RGB(248, 0, 38), RGB(255, 96, 255), RGB(255, 255, 0), RGB(255, 255, 255),
};

struct WvtWindow {
  rt::Terminal* terminal = nullptr;  // the owner; not owned
  int32_t tableIndex = 0;            // slot in the window table
  HINSTANCE instance = nullptr;      // module instance of the Windows entry

  uint16_t rows = 25;
  uint16_t cols = 80;
  COLORREF palette[16] = {WVT_DEFAULT_PALETTE[0],  WVT_DEFAULT_PALETTE[1],  WVT_DEFAULT_PALETTE[2],
                          WVT_DEFAULT_PALETTE[3],  WVT_DEFAULT_PALETTE[4],  WVT_DEFAULT_PALETTE[5],
                          WVT_DEFAULT_PALETTE[6],  WVT_DEFAULT_PALETTE[7],  WVT_DEFAULT_PALETTE[8],
                          WVT_DEFAULT_PALETTE[9],  WVT_DEFAULT_PALETTE[10], WVT_DEFAULT_PALETTE[11],
                          WVT_DEFAULT_PALETTE[12], WVT_DEFAULT_PALETTE[13], WVT_DEFAULT_PALETTE[14],
                          WVT_DEFAULT_PALETTE[15]};

  bool caretExists = false;
  bool caretHidden = true;
  int32_t caretHeight = 0;  // negative: the caret sits at the top of the cell
  int32_t caretWidth = 0;

  int32_t mouseCol = 0;
  int32_t mouseRow = 0;
  bool mouseMoveEvents = true;

  int32_t keyRing[WVT_KEY_RING_SIZE] = {};
  int32_t keyWrite = 0;
  int32_t keyRead = 0;
  int32_t lastKey = 0;

  int32_t cellWidth = 8;
  int32_t cellHeight = 16;
  bool fixedPitch = false;
  int32_t columnWidths[WVT_MAX_COLS] = {};  // ExtTextOutA advances; first `cols` hold cellWidth

  int32_t fontHeight = 16;
  int32_t fontWidth = 8;  // negative forces the cell width to its absolute value
  int32_t fontWeight = 400;
  int32_t fontQuality = 0;
  char fontFace[WVT_FONT_FACE_SIZE] = "Courier New";
  HFONT font = nullptr;  // owned

  HWND windowHandle = nullptr;
  bool windowWanted = false;  // drawn while no window existed: the next Refresh creates it

  const rt::CodePage* inputCodePage = nullptr;
  uint8_t inputTable[256] = {};    // terminal byte -> host byte; identity after creation
  uint8_t displayTable[256] = {};  // host byte -> terminal byte; identity after creation

  HICON icon = nullptr;
  bool iconOwned = false;
  int32_t fontCharset = 255;  // OEM_CHARSET: also selects the OEM conversions
  bool win9x = false;
  bool altF4Closes = false;
  bool centreWindow = true;
  bool ignoreNextChar = false;
  bool maximised = false;
  bool selecting = false;
  bool selectArmed = false;
  bool resizable = true;
  bool markMenuEnabled = true;
  std::string markMenuText = WVT_MARK_MENU_TEXT;
  bool closable = true;
  int32_t resizeMode = 0;  // 0: a user resize fits the font; otherwise rows and columns
  int32_t selectAnchorX = 0;
  int32_t selectAnchorY = 0;
  int32_t selectCurrentX = 0;
  int32_t selectCurrentY = 0;
  RECT selectLastRect = {0, 0, 0, 0};
  bool inSizeMove = false;
  bool sizeGuard = false;
  int32_t paintTop = 0;
  int32_t paintBottom = 0;
  int32_t paintLeft = 0;
  int32_t paintRight = 0;

  HDC windowDc = nullptr;
  HDC compatibleDc = nullptr;
  int32_t lastMenuCommand = 0;
  int32_t menuKey = WVTEV_MENU;
  bool shortcuts = false;
  bool guiMode = false;
  HDC memoryDc = nullptr;
  HBITMAP memoryBitmap = nullptr;
  int32_t memoryWidth = 0;
  int32_t memoryHeight = 0;
  bool firstPaintDone = false;
  bool firstFocusDone = false;
  bool focusGained = false;
  bool focusLost = false;

  WvtCallouts callouts;

  WvtGdiObject<HPEN> penWhite;
  WvtGdiObject<HPEN> penBlack;
  WvtGdiObject<HPEN> penLightGrey;
  WvtGdiObject<HPEN> penDarkGrey;
  WvtGdiObject<HPEN> penPalette7;
  WvtGdiObject<HPEN> penNull;
  WvtGdiObject<HPEN> currentPen;
  WvtGdiObject<HBRUSH> currentBrush;
  WvtGdiObject<HBRUSH> brushHatch;
  WvtGdiObject<HBRUSH> brushBlack;
  WvtGdiObject<HBRUSH> brushPalette7;

  IPicture* pictures[WVT_PICTURE_SLOTS] = {};  // one counted reference per slot
  HFONT userFonts[WVT_PICTURE_SLOTS] = {};
  HPEN userPens[WVT_PICTURE_SLOTS] = {};

  HMODULE gradientModule = nullptr;
  WvtGradientFillProc gradientFill = nullptr;
  HMODULE layeredModule = nullptr;
  WvtSetLayeredProc setLayeredAttributes = nullptr;

  int32_t storedNumber = 0;
  HWND tooltip = nullptr;
  bool tooltipActive = false;

  // Dialog slots, modeless table then modal table. A callback is a function symbol
  // or a code block; for a code block the block entry holds the same reference.
  HWND modelessDialogs[WVT_DIALOG_SLOTS] = {};
  rt::Value modelessCallbacks[WVT_DIALOG_SLOTS];
  rt::Value modelessBlocks[WVT_DIALOG_SLOTS];
  int32_t modelessKinds[WVT_DIALOG_SLOTS] = {};
  HWND modalDialogs[WVT_DIALOG_SLOTS] = {};
  rt::Value modalCallbacks[WVT_DIALOG_SLOTS];
  rt::Value modalBlocks[WVT_DIALOG_SLOTS];
  int32_t modalKinds[WVT_DIALOG_SLOTS] = {};

  std::unique_ptr<WvtCreateParams> createParams;  // allocated with the record
};
