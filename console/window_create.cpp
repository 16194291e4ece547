// The Windows side of a console window record: the window class, the window and
// what lives with it (title, system-menu item, device contexts, memory bitmap,
// tooltip), plus the title and menu-command helpers.
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <algorithm>
#include <string>

#include "console/console_internal.h"
#include "runtime/core/platform.h"
#include "runtime/core/symbols.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/terminal.h"

namespace {

// The program's name for the title: the file name without folder and extension.
std::string programName(const std::string& path) {
  // Both kinds of separator are searched, so "C:\apps/tool.exe" gives "tool.exe"; a path with no
  // separator is kept whole.
  const size_t slash = path.find_last_of("\\/");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Only the last dot is cut, so "my.app.exe" becomes "my.app"; a name without a dot comes back
  // unchanged.
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

// The window of the terminal object that a creation parameter names, or null.
WvtWindow* parentRecord(const WvtCreateParams& params) {
  rt::Terminal* terminal = rt::terminalFromValue(params.parentTerminal);
  if (!terminal) return nullptr;
  WvtWindow* parent = wvt_WindowOf(terminal);
  // A parent counts only once its record exists and its window has been made; otherwise the window
  // is created with no parent at the coordinates as given.
  return parent && parent->windowHandle ? parent : nullptr;
}

// Rows or columns asked for in cell units: a value the driver cannot hold keeps
// the current size (zero) or is clamped to the driver's limit.
uint16_t cellCount(int32_t requested, uint16_t current) {
  // The cast keeps the low 16 bits: 65536 becomes 0 and keeps the current count, and -1 becomes
  // 65535 and is clamped to 256. The row limit also serves columns; both limits are 256.
  const uint16_t count = static_cast<uint16_t>(requested);
  if (count == 0) return current;
  return std::min<uint16_t>(count, WVT_MAX_ROWS);
}

}  // namespace

void wvt_DeclareWindowClass(HINSTANCE instance) {
  WNDCLASSA windowClass{};
  // CS_DBLCLKS lets double-click messages reach the procedure's mouse range.
  windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  windowClass.lpfnWndProc = wvt_ConsoleProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  windowClass.lpszClassName = WVT_CLASS_NAME;
  if (!RegisterClassA(&windowClass)) wvt_Fatal("Failed to register WVT window class");
}

void wvt_ForgetWindowClass(HINSTANCE instance) { UnregisterClassA(WVT_CLASS_NAME, instance); }

HWND wvt_CallCreateWindow(WvtWindow* record) {
  WvtCreateParams& params = *record->createParams;
  // The window is first titled with the full executable path; wvt_MakeWindow later replaces that
  // with the short program name.
  const std::string text = rt::platform().executablePath();
  HWND parentWindow = nullptr;
  if (params.configured) {
    if (WvtWindow* parent = parentRecord(params)) {
      parentWindow = parent->windowHandle;
      RECT client{};
      GetClientRect(parentWindow, &client);
      POINT corner{};
      // In cell units the axes are crossed: x is the parent's row and y its column. With 8x16
      // cells, x=2 and y=10 put the corner 80 pixels across and 32 down. Width then sets the rows
      // and height the columns.
      if (params.rowColUnits) {
        corner.x = parent->cellWidth * params.y + client.left;
        corner.y = parent->cellHeight * params.x + client.top;
        record->rows = cellCount(params.width, record->rows);
        record->cols = cellCount(params.height, record->cols);
      } else {
        corner.x = params.x + client.left;
        corner.y = params.y + client.top;
      }
      // Until here the corner is relative to the parent's client area; the create call receives it
      // in screen coordinates.
      ClientToScreen(parentWindow, &corner);
      params.x = corner.x;
      params.y = corner.y;
    }
  }
  return CreateWindowExA(params.exStyle, WVT_CLASS_NAME, text.c_str(), params.style, params.x,
                         params.y, params.width, params.height, parentWindow, nullptr,
                         record->instance, nullptr);
}

bool wvt_MakeWindow(WvtWindow* record) {
  // A repeated call does nothing once a handle is stored.
  if (record->windowHandle) return true;
  // Stored only now: messages sent during creation find no record and take the
  // default path; the window is sized here instead.
  HWND window = wvt_CallCreateWindow(record);
  if (!window) wvt_Fatal("Failed to create WVT window");
  record->windowHandle = window;

  wvt_ApplySize(record, record->rows, record->cols);

  // The same icon serves as both the small and the big icon.
  if (record->icon) {
    SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(record->icon));
    SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(record->icon));
  }

  wvt_PutTitle(window, programName(rt::platform().executablePath()).c_str());

  // The appended item's id is what WM_SYSCOMMAND checks to arm the mark-and-copy selection.
  if (HMENU menu = GetSystemMenu(window, FALSE)) {
    AppendMenuA(menu, MF_STRING, WVT_MENU_MARK_COPY, record->markMenuText.c_str());
  }

  const WvtCreateParams& params = *record->createParams;
  // Configured parameters decide visibility. Otherwise a program that defines BS_NOSTARTUPWINDOW
  // starts hidden, and any other program starts shown.
  int show = SW_SHOWNORMAL;
  if (params.configured) {
    show = params.visible ? SW_SHOWNORMAL : SW_HIDE;
  } else if (rt::findFunctionExact("BS_NOSTARTUPWINDOW")) {
    show = SW_HIDE;
  }
  ShowWindow(window, show);
  UpdateWindow(window);

  // The device contexts are taken only after the window exists, because the memory bitmap and its
  // DC are made compatible with windowDc.
  record->windowDc = GetDC(window);
  record->compatibleDc = CreateCompatibleDC(record->windowDc);
  wvt_MakeMemoryBitmap(record);
  wvt_MakeTooltip(record);
  return true;
}

void wvt_MakeMemoryBitmap(WvtWindow* record) {
  record->memoryWidth = wvt_PixelExtent(record->cols, record->cellWidth);
  record->memoryHeight = wvt_PixelExtent(record->rows, record->cellHeight);
  // The old DC and bitmap are deleted before being replaced, so repeated calls do not pile them
  // up.
  if (record->memoryDc) DeleteDC(record->memoryDc);
  record->memoryDc = CreateCompatibleDC(record->windowDc);
  if (record->memoryBitmap) DeleteObject(record->memoryBitmap);
  record->memoryBitmap =
      CreateCompatibleBitmap(record->windowDc, record->memoryWidth, record->memoryHeight);
  SelectObject(record->memoryDc, record->memoryBitmap);
  SetTextCharacterExtra(record->memoryDc, 0);
  if (record->font) SelectObject(record->memoryDc, record->font);
}

void wvt_ResizeMemoryBitmap(WvtWindow* record) {
  // Only in GUI mode, and only after wvt_MakeMemoryBitmap, does the bitmap follow the client area
  // rather than the grid.
  if (!record->guiMode || !record->memoryDc) return;
  RECT client{};
  GetClientRect(record->windowHandle, &client);
  record->memoryWidth = client.right - client.left;
  record->memoryHeight = client.bottom - client.top;
  HBITMAP bitmap =
      CreateCompatibleBitmap(record->windowDc, record->memoryWidth, record->memoryHeight);
  // The new bitmap is selected before the old one is deleted, because GDI cannot delete a bitmap
  // that is still selected into a DC.
  SelectObject(record->memoryDc, bitmap);
  if (record->memoryBitmap) DeleteObject(record->memoryBitmap);
  record->memoryBitmap = bitmap;
  SetTextCharacterExtra(record->memoryDc, 0);
  if (record->font) SelectObject(record->memoryDc, record->font);
}

void wvt_CopyFromMemoryBitmap(WvtWindow* record, const RECT& rect) {
  // The same rectangle is copied between the two surfaces; without GUI mode or either DC nothing
  // is drawn.
  if (!record->guiMode || !record->memoryDc || !record->windowDc) return;
  BitBlt(record->windowDc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
         record->memoryDc, rect.left, rect.top, SRCCOPY);
}

void wvt_MakeTooltip(WvtWindow* record) {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_BAR_CLASSES;
  // The tooltip is optional: any failure here leaves record->tooltip null.
  if (!InitCommonControlsEx(&controls)) return;
  HWND tooltip = CreateWindowExA(0, TOOLTIPS_CLASSA, "", WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                 record->instance, nullptr);
  if (!tooltip) return;
  // Topmost, so the tip shows above the console window.
  SetWindowPos(tooltip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  TTTOOLINFOA tool{};
  tool.cbSize = WVT_TOOLINFO_V1_SIZE;
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = record->windowHandle;
  tool.uId = WVT_TOOLTIP_TOOL_ID;
  tool.hinst = record->instance;
  // lpszText is a non-const pointer, so it gets a writable empty buffer.
  char empty[1] = "";
  tool.lpszText = empty;
  // The record keeps the tooltip only if the tool was added; otherwise the tooltip window is
  // destroyed.
  if (SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool))) {
    record->tooltip = tooltip;
  } else {
    DestroyWindow(tooltip);
  }
}

bool wvt_PutTitle(HWND window, const char* text) { return SetWindowTextA(window, text) != 0; }

bool wvt_ReadTitle(HWND window, std::string* out) {
  // Titles longer than 127 characters are truncated. An empty title or a failed read returns false
  // and leaves out untouched.
  char buffer[WVT_TITLE_BUFFER_SIZE] = {};
  const int length = GetWindowTextA(window, buffer, sizeof(buffer));
  if (length <= 0) return false;
  // out may be null when the caller only tests for a title.
  if (out) out->assign(buffer, static_cast<size_t>(length));
  return true;
}

void wvt_MenuCommand(WvtWindow* record, int id) {
  // The id is stored before the key is queued, so script code that reacts to the menu key finds
  // the command; menuKey defaults to WVTEV_MENU (1024).
  record->lastMenuCommand = id;
  wvt_QueueKey(record, record->menuKey);
}
