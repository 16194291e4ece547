// The table of live console window records, their creation and release, the
// drawing objects every record carries, and the ways other code reaches a record.
#include <windows.h>

#include <cstring>

#include "console/console_internal.h"

namespace {

// The window table and its lock. The lock is a critical section made on first
// use, so records can be created from any start-up order.
struct WindowTable {
  CRITICAL_SECTION lock;
  WvtWindow* slots[WVT_MAX_WINDOWS] = {};
  int count = 0;
  WindowTable() { InitializeCriticalSection(&lock); }
};

WindowTable& windowTable() {
  static WindowTable* table = new WindowTable;  // never destroyed: records may outlive exit order
  return *table;
}

class TableLock {
 public:
  TableLock() { EnterCriticalSection(&windowTable().lock); }
  ~TableLock() { LeaveCriticalSection(&windowTable().lock); }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;
};

bool isWindows9x() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExA(&info)) return false;
  return info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

template <typename Proc>
Proc entryPoint(HMODULE module, const char* name) {
  FARPROC proc = GetProcAddress(module, name);
  return reinterpret_cast<Proc>(reinterpret_cast<void*>(proc));
}

template <typename Handle>
void deleteHandle(Handle& handle) {
  if (handle) DeleteObject(handle);
  handle = nullptr;
}

// The drawing primitives leave their pen, brush and font selected into the record's
// DCs, as later drawing goes on from them. Windows refuses to delete an object that is
// still selected, so the DCs get stock objects back before the record's own go.
void selectStockObjects(HDC dc) {
  if (!dc) return;
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
}

}  // namespace

WvtWindow* wvt_MakeWindowRecord(rt::Terminal* terminal, HINSTANCE instance) {
  const bool win9x = isWindows9x();
  auto* record = new WvtWindow{};
  record->terminal = terminal;
  record->instance = instance;
  if (!wvt_AddToTable(record)) {
    delete record;
    return nullptr;
  }
  record->win9x = win9x ? 1 : 0;
  record->createParams = new WvtCreateParams{};
  for (int i = 0; i < 256; ++i) {
    record->inputTable[i] = static_cast<uint8_t>(i);
    record->displayTable[i] = static_cast<uint8_t>(i);
  }
  wvt_MakeDrawingObjects(record);
  return record;
}

bool wvt_AddToTable(WvtWindow* record) {
  WindowTable& table = windowTable();
  TableLock hold;
  if (table.count >= WVT_MAX_WINDOWS) return false;
  // The first live record brings the window class (a refusal ends the program, so
  // it is asked before the record takes a slot).
  if (table.count == 0) wvt_DeclareWindowClass(record->instance);
  int slot = 0;
  while (table.slots[slot]) ++slot;
  table.slots[slot] = record;
  record->tableIndex = slot;
  ++table.count;
  return true;
}

WvtWindow* wvt_FindByHandle(HWND window) {
  WindowTable& table = windowTable();
  TableLock hold;
  int visited = 0;
  for (int slot = 0; slot < WVT_MAX_WINDOWS && visited < table.count; ++slot) {
    WvtWindow* record = table.slots[slot];
    if (!record) continue;
    ++visited;
    if (record->windowHandle == window) return record;
  }
  return nullptr;
}

int wvt_WindowCount() {
  TableLock hold;
  return windowTable().count;
}

void wvt_MakeDrawingObjects(WvtWindow* record) {
  record->inSizeMove = 0;

  record->penWhite = CreatePen(PS_SOLID, 0, RGB(255, 255, 255));
  record->penBlack = CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
  record->penLightGrey = CreatePen(PS_SOLID, 0, RGB(205, 205, 205));
  record->penDarkGrey = CreatePen(PS_SOLID, 0, RGB(150, 150, 150));
  record->penPalette7 = CreatePen(PS_SOLID, 0, record->palette[7]);
  record->penNull = CreatePen(PS_NULL, 0, 0);
  record->currentPen = CreatePen(PS_SOLID, 0, RGB(0, 0, 0));

  LOGBRUSH hollow{};
  hollow.lbStyle = BS_HOLLOW;
  record->currentBrush = CreateBrushIndirect(&hollow);
  record->brushHatch = CreateHatchBrush(HS_DIAGCROSS, RGB(210, 210, 210));
  record->brushBlack = CreateSolidBrush(RGB(0, 0, 0));
  record->brushPalette7 = CreateSolidBrush(record->palette[7]);

  record->lastMenuCommand = 0;
  record->menuKey = WVTEV_MENU;
  record->shortcuts = 0;

  WvtCallouts& callouts = record->callouts;
  callouts.paint = rt::findFunctionExact("WVT_PAINT");
  callouts.setFocus = rt::findFunctionExact("WVT_SETFOCUS");
  callouts.killFocus = rt::findFunctionExact("WVT_KILLFOCUS");
  callouts.mouse = rt::findFunctionExact("WVT_MOUSE");
  callouts.timer = rt::findFunctionExact("WVT_TIMER");
  callouts.key = rt::findFunctionExact("WVT_KEY");

  record->paintTop = record->paintLeft = record->paintBottom = record->paintRight = 0;
  record->tooltipActive = 0;

  if (HMODULE module = LoadLibraryA("msimg32.dll")) {
    auto proc = entryPoint<WvtGradientFillProc>(module, "GradientFill");
    if (proc) {
      record->gradientModule = module;
      record->gradientFill = proc;
    } else {
      FreeLibrary(module);
    }
  }
  if (HMODULE module = LoadLibraryA("user32.dll")) {
    auto proc = entryPoint<WvtSetLayeredProc>(module, "SetLayeredWindowAttributes");
    if (proc) {
      record->layeredModule = module;
      record->setLayeredAttributes = proc;
    } else {
      FreeLibrary(module);
    }
  }

  for (int i = 0; i < WVT_DIALOG_SLOTS; ++i) {
    record->modelessDialogs[i] = nullptr;
    record->modelessCallbacks[i] = rt::Value();
    record->modelessKinds[i] = WVT_CALLBACK_NONE;
    record->modalDialogs[i] = nullptr;
    record->modalCallbacks[i] = rt::Value();
    record->modalKinds[i] = WVT_CALLBACK_NONE;
  }

  record->guiMode = 0;
  record->firstPaintDone = 0;
  record->firstFocusDone = 0;
  record->focusGained = 0;
  record->focusLost = 0;
}

void wvt_DropDrawingObjects(WvtWindow* record) {
  for (HWND& dialog : record->modelessDialogs) {
    if (dialog) SendMessageA(dialog, WM_CLOSE, 0, 0);
    dialog = nullptr;
  }

  selectStockObjects(record->windowDc);
  selectStockObjects(record->memoryDc);
  selectStockObjects(record->compatibleDc);
  deleteHandle(record->penWhite);
  deleteHandle(record->penBlack);
  deleteHandle(record->penLightGrey);
  deleteHandle(record->penDarkGrey);
  deleteHandle(record->penPalette7);
  deleteHandle(record->penNull);
  deleteHandle(record->currentPen);
  deleteHandle(record->currentBrush);
  deleteHandle(record->brushHatch);
  deleteHandle(record->brushBlack);
  deleteHandle(record->brushPalette7);

  if (record->windowDc) ReleaseDC(record->windowHandle, record->windowDc);
  record->windowDc = nullptr;
  deleteHandle(record->font);

  if (record->tooltip) DestroyWindow(record->tooltip);
  record->tooltip = nullptr;

  if (record->compatibleDc) DeleteDC(record->compatibleDc);
  record->compatibleDc = nullptr;
  if (record->memoryDc) DeleteDC(record->memoryDc);
  record->memoryDc = nullptr;
  deleteHandle(record->memoryBitmap);

  for (int i = 0; i < WVT_PICTURE_SLOTS; ++i) {
    if (record->pictures[i]) record->pictures[i]->Release();
    record->pictures[i] = nullptr;
    deleteHandle(record->userFonts[i]);
    deleteHandle(record->userPens[i]);
  }

  if (record->gradientModule) FreeLibrary(record->gradientModule);
  record->gradientModule = nullptr;
  record->gradientFill = nullptr;
  if (record->layeredModule) FreeLibrary(record->layeredModule);
  record->layeredModule = nullptr;
  record->setLayeredAttributes = nullptr;
}

void wvt_ReleaseWindowRecord(WvtWindow* record) {
  if (!record) return;
  bool lastRecord = false;
  {
    WindowTable& table = windowTable();
    TableLock hold;
    const int slot = record->tableIndex;
    if (slot >= 0 && slot < WVT_MAX_WINDOWS && table.slots[slot] == record) {
      table.slots[slot] = nullptr;
      lastRecord = --table.count == 0;
    }
  }

  record->markMenuText.clear();
  record->callouts = WvtCallouts{};

  for (int i = 0; i < WVT_DIALOG_SLOTS; ++i) {
    if (record->modelessKinds[i] == WVT_CALLBACK_BLOCK) {
      // Both entries share one reference; dropping both releases the block once.
      record->modelessCallbacks[i] = rt::Value();
      record->modelessBlocks[i] = rt::Value();
    }
  }

  if (record->createParams) record->createParams->parentTerminal = rt::Value();
  delete record->createParams;
  record->createParams = nullptr;

  if (record->windowHandle) DestroyWindow(record->windowHandle);
  record->windowHandle = nullptr;
  if (record->icon && record->iconOwned) DestroyIcon(record->icon);
  record->icon = nullptr;

  // The class goes with the last record, but only once its window is gone: the
  // system refuses to unregister a class that a window still uses, and the next
  // record could then not register it again.
  const HINSTANCE instance = record->instance;
  delete record;
  if (lastRecord) {
    TableLock hold;
    if (windowTable().count == 0) wvt_ForgetWindowClass(instance);
  }
}

WvtWindow* wvt_WindowOf(rt::Terminal* terminal) {
  const int id = wvt_DriverId();
  if (!terminal || id < 0 || static_cast<size_t>(id) >= terminal->localData.size()) return nullptr;
  return static_cast<WvtWindow*>(terminal->localData[id]);
}

WvtWindow* wvt_CurrentWindow() {
  rt::Terminal* terminal = rt::currentTerminal();
  if (!terminal || !rt::lockTerminal(terminal)) return nullptr;
  WvtWindow* record = wvt_WindowOf(terminal);
  rt::unlockTerminal(terminal);
  return record;
}

int wvt_RaiseNotifier(WvtWindow* record, int event) {
  if (!record || !record->terminal) return 0;
  // A copy: the block may replace the terminal's notifier while it runs.
  const rt::Value notifier = record->terminal->notifier;
  if (!notifier.isBlock()) return 0;
  int result = 0;
  rt::reentrantCall([&] {
    const rt::Value answer = rt::evaluate(notifier, {rt::Value::integer(event)});
    result = answer.isNumber() ? static_cast<int>(answer.asInteger()) : 0;
  });
  return result;
}

void wvt_CallOut(const rt::Function* callout, std::initializer_list<rt::Value> args) {
  if (!callout) return;
  rt::reentrantCall([&] { rt::call(callout, args); });
}
