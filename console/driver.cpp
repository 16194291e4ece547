// The console window as a driver of the terminal layer: its registration under the
// name "WVG" and the terminal operations it supplies. Base operations are reached
// through the driver's copy of the terminal layer's table; calls on the driver's
// own terminal object go through that object's table.
#include "runtime/terminal/driver.h"

#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/console_internal.h"
#include "runtime/core/args.h"
#include "runtime/core/errors.h"
#include "runtime/core/platform.h"
#include "runtime/core/settings.h"
#include "runtime/core/symbols.h"
#include "runtime/terminal/codepage.h"
#include "runtime/terminal/trace.h"

namespace {

rt::TerminalOps superTable{};
int driverId = -1;

const rt::DriverRecord driverRecord{WVT_DRIVER_NAME, wvt_FuncInit, &superTable, &driverId};

// One trace line at level 5, formatted only when someone will read it.
void traceOperation(const char* format, ...) {
  if (rt::settings().traceLevel < 5) return;
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  rt::trace(5, line);
}

// The chosen driver's marker function: its existence in the symbol table is what
// makes the terminal layer pick "WVG".
rt::Value defaultDriverMarker(rt::Args&) { return rt::Value(); }

const char* nameOrNull(const char* name) { return name && *name ? name : nullptr; }

// The code page names after the defaults: a missing host name means the current
// host code page, a missing terminal name means the host name.
struct CodePagePair {
  const char* termName = nullptr;
  const char* hostName = nullptr;
};

CodePagePair resolveNames(const char* termName, const char* hostName) {
  CodePagePair names{nameOrNull(termName), nameOrNull(hostName)};
  if (!names.hostName) {
    const rt::CodePage* current = rt::currentCodePage();
    if (current && !current->name.empty()) names.hostName = current->name.c_str();
  }
  if (!names.termName) names.termName = names.hostName;
  return names;
}

// Fills `table` with the identity and then maps each letter of `from` to the same
// letter of `to`, when both code pages exist, differ and have as many letters.
void buildLetterTable(uint8_t* table, const char* fromName, const char* toName) {
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
  const rt::CodePage* from = rt::findCodePage(fromName);
  const rt::CodePage* to = rt::findCodePage(toName);
  if (!from || !to || from == to || from->name == to->name) return;
  if (from->upperLetters.empty() || from->upperLetters.size() != to->upperLetters.size() ||
      from->lowerLetters.size() != to->lowerLetters.size()) {
    return;
  }
  for (size_t i = 0; i < from->upperLetters.size(); ++i) {
    table[static_cast<uint8_t>(from->upperLetters[i])] = static_cast<uint8_t>(to->upperLetters[i]);
  }
  for (size_t i = 0; i < from->lowerLetters.size(); ++i) {
    table[static_cast<uint8_t>(from->lowerLetters[i])] = static_cast<uint8_t>(to->lowerLetters[i]);
  }
}

}  // namespace

bool wvt_RegisterDriver() {
  if (!rt::registerDriver(driverRecord)) return false;
  // BS_GT_WVG_DEFAULT in the symbol table is what makes the terminal layer choose "WVG".
  rt::registerModule("WVG", {{"BS_GT_WVG_DEFAULT", defaultDriverMarker, "() -> nil"}});
  return true;
}

rt::TerminalOps& wvt_SuperTable() { return superTable; }
int wvt_DriverId() { return driverId; }

bool wvt_FuncInit(rt::TerminalOps& table) {
  traceOperation("wvt_FuncInit(%p)", static_cast<void*>(&table));
  table.Init = wvt_Init;
  table.Exit = wvt_Exit;
  table.SetMode = wvt_SetMode;
  table.Redraw = wvt_Redraw;
  table.Refresh = wvt_Refresh;
  table.Version = wvt_Version;
  table.Tone = wvt_Tone;
  table.Info = wvt_Info;
  table.SetScreenCodePage = wvt_SetScreenCodePage;
  table.SetInputCodePage = wvt_SetInputCodePage;
  table.PutCell = wvt_PutCell;
  table.PutRun = wvt_PutRun;
  table.ReadKey = wvt_ReadKey;
  table.mouse_IsPresent = wvt_mouse_IsPresent;
  table.mouse_GetPos = wvt_mouse_GetPos;
  table.mouse_ButtonState = wvt_mouse_ButtonState;
  table.mouse_CountButton = wvt_mouse_CountButton;
  table.gfx_Primitive = wvt_gfx_Primitive;
  return true;
}

void wvt_Init(rt::Terminal* terminal, intptr_t stdIn, intptr_t stdOut, intptr_t stdErr) {
  traceOperation("wvt_Init(%p,%p,%p,%p)", static_cast<void*>(terminal),
                 reinterpret_cast<void*>(stdIn), reinterpret_cast<void*>(stdOut),
                 reinterpret_cast<void*>(stdErr));
  auto instance = static_cast<HINSTANCE>(rt::platform().moduleInstance());
  if (!instance) wvt_Fatal("It's not a GUI program");
  WvtWindow* record = wvt_MakeWindowRecord(terminal, instance);
  if (!record) wvt_Fatal("Maximum number of WVT windows reached, cannot create another one");
  rt::setDriverLocalData(terminal, driverId, record);
  rt::setErrorQuestionHook(wvt_ErrorQuestion);
  if (superTable.Init) superTable.Init(terminal, stdIn, stdOut, stdErr);
  rt::terminalOps(terminal).ResizeBuffer(terminal, record->rows, record->cols);
  rt::terminalOps(terminal).DiscardChanges(terminal);
}

void wvt_Exit(rt::Terminal* terminal) {
  traceOperation("wvt_Exit(%p)", static_cast<void*>(terminal));
  WvtWindow* record = wvt_WindowOf(terminal);
  if (superTable.Exit) superTable.Exit(terminal);
  if (!record) return;
  wvt_DropDrawingObjects(record);
  wvt_ReleaseWindowRecord(record);
  rt::setDriverLocalData(terminal, driverId, nullptr);
}

bool wvt_SetMode(rt::Terminal* terminal, int rows, int cols) {
  traceOperation("wvt_SetMode(%p,%d,%d)", static_cast<void*>(terminal), rows, cols);
  WvtWindow* record = wvt_WindowOf(terminal);
  if (!record) return false;
  if (rows > WVT_MAX_ROWS || cols > WVT_MAX_COLS) return false;
  if (rows == record->rows && cols == record->cols) return false;

  if (!record->windowHandle) {
    const bool stored = wvt_StoreSize(record, rows, cols);
    rt::terminalOps(terminal).DiscardChanges(terminal);
    return stored;
  }

  HFONT temporary = nullptr;
  HFONT font = record->font;
  if (!font) {
    temporary = wvt_MakeFont(record->fontFace, record->fontHeight, record->fontWidth,
                             record->fontWeight, record->fontQuality, record->fontCharset);
    font = temporary;
  }
  if (!font) return false;
  bool result = false;
  if (wvt_FitsOnScreen(record->windowHandle, rows, cols, font, record->fontWidth)) {
    result = wvt_ApplySize(record, rows, cols);
  }
  if (temporary) DeleteObject(temporary);
  rt::terminalOps(terminal).Refresh(terminal);
  return result;
}

namespace {

// The runs that Redraw invalidates while the base Refresh runs inside wvt_Refresh:
// collected into one region and invalidated at once when the base Refresh is done,
// one request to the window system for the whole screen instead of one per row.
// The update region is the same; no message is dispatched in between.
struct RedrawBatch {
  WvtWindow* record = nullptr;
  HRGN region = nullptr;
};
RedrawBatch redrawBatch;

void invalidateRun(WvtWindow* record, const RECT& pixels) {
  if (redrawBatch.record != record) {
    InvalidateRect(record->windowHandle, &pixels, FALSE);
    return;
  }
  if (!redrawBatch.region) {
    redrawBatch.region = CreateRectRgnIndirect(&pixels);
    if (!redrawBatch.region) InvalidateRect(record->windowHandle, &pixels, FALSE);
    return;
  }
  HRGN run = CreateRectRgnIndirect(&pixels);
  if (!run || CombineRgn(redrawBatch.region, redrawBatch.region, run, RGN_OR) == ERROR) {
    InvalidateRect(record->windowHandle, &pixels, FALSE);
  }
  if (run) DeleteObject(run);
}

}  // namespace

void wvt_Redraw(rt::Terminal* terminal, int row, int col, int count) {
  traceOperation("wvt_Redraw(%p,%d,%d,%d)", static_cast<void*>(terminal), row, col, count);
  WvtWindow* record = wvt_WindowOf(terminal);
  if (!record) return;
  if (record->windowHandle) {
    invalidateRun(record, wvt_CellRectToPixels(record, col, row, col + count - 1, row));
  } else {
    record->windowWanted = true;
  }
}

void wvt_Refresh(rt::Terminal* terminal) {
  traceOperation("wvt_Refresh(%p)", static_cast<void*>(terminal));
  WvtWindow* record = wvt_WindowOf(terminal);
  redrawBatch.record = record;
  if (superTable.Refresh) superTable.Refresh(terminal);
  redrawBatch.record = nullptr;
  if (redrawBatch.region) {
    InvalidateRgn(record->windowHandle, redrawBatch.region, FALSE);
    DeleteObject(redrawBatch.region);
    redrawBatch.region = nullptr;
  }
  if (!record) return;
  if (!record->windowHandle && record->windowWanted) wvt_MakeWindow(record);
  if (record->windowHandle) {
    SendMessageA(record->windowHandle, WM_WVT_CARET, 0, 0);
    wvt_PumpMessages(record);
  }
}

std::string wvt_Version(rt::Terminal* terminal, int kind) {
  traceOperation("wvt_Version(%p,%d)", static_cast<void*>(terminal), kind);
  if (kind == 0) return WVT_DRIVER_NAME;
  return "Bastrel Terminal: Windows GUI console (WVG)";
}

void wvt_Tone(rt::Terminal* terminal, double frequency, double durationTicks) {
  traceOperation("wvt_Tone(%p,%lf,%lf)", static_cast<void*>(terminal), frequency, durationTicks);
  rt::platform().tone(frequency, durationTicks);
}

bool wvt_SetScreenCodePage(rt::Terminal* terminal, const char* termName, const char* hostName,
                           bool boxDrawing) {
  if (superTable.SetScreenCodePage) {
    superTable.SetScreenCodePage(terminal, termName, hostName, boxDrawing);
  }
  WvtWindow* record = wvt_WindowOf(terminal);
  if (!record) return true;
  const CodePagePair names = resolveNames(termName, hostName);
  if (names.termName && names.hostName) {
    buildLetterTable(record->displayTable, names.hostName, names.termName);
  }
  return true;
}

bool wvt_SetInputCodePage(rt::Terminal* terminal, const char* termName, const char* hostName) {
  if (superTable.SetInputCodePage) superTable.SetInputCodePage(terminal, termName, hostName);
  WvtWindow* record = wvt_WindowOf(terminal);
  if (!record) return true;
  const CodePagePair names = resolveNames(termName, hostName);
  if (names.termName && names.hostName) {
    buildLetterTable(record->inputTable, names.termName, names.hostName);
  }
  record->inputCodePage = names.termName ? rt::findCodePage(names.termName) : nullptr;
  return true;
}

bool wvt_PutCell(rt::Terminal* terminal, int row, int col, uint8_t colour, uint8_t attribute,
                 uint16_t character) {
  if (!superTable.PutCell ||
      !superTable.PutCell(terminal, row, col, colour, attribute, character)) {
    return false;
  }
  rt::terminalOps(terminal).MarkCellChanged(terminal, row, col);
  return true;
}

// The run-wide PutCell: the run is stored by the base operation and every cell of it
// that was stored is marked for repaint, as PutCell marks its one cell.
int wvt_PutRun(rt::Terminal* terminal, int row, int col, const rt::ScreenCell* cells, int count) {
  const int stored = superTable.PutRun ? superTable.PutRun(terminal, row, col, cells, count) : 0;
  if (stored > 0) {
    const int first = std::max(col, 0);
    rt::terminalOps(terminal).MarkAreaChanged(terminal, row, first, row, first + stored - 1);
  }
  return stored;
}

int wvt_ReadKey(rt::Terminal* terminal, int eventMask) {
  traceOperation("wvt_ReadKey(%p,%d)", static_cast<void*>(terminal), eventMask);
  WvtWindow* record = wvt_WindowOf(terminal);
  if (!record) return 0;
  if (record->windowHandle) wvt_PumpMessages(record);
  int key = 0;
  return wvt_NextKey(record, &key) ? key : 0;
}

bool wvt_mouse_IsPresent(rt::Terminal* terminal) {
  traceOperation("wvt_mouse_IsPresent(%p)", static_cast<void*>(terminal));
  return true;
}

void wvt_mouse_GetPos(rt::Terminal* terminal, int* row, int* col) {
  traceOperation("wvt_mouse_GetPos(%p,%p,%p)", static_cast<void*>(terminal),
                 static_cast<void*>(row), static_cast<void*>(col));
  WvtWindow* record = wvt_WindowOf(terminal);
  if (!record) return;
  if (row) *row = record->mouseRow;
  if (col) *col = record->mouseCol;
}

bool wvt_mouse_ButtonState(rt::Terminal* terminal, int button) {
  traceOperation("wvt_mouse_ButtonState(%p,%i)", static_cast<void*>(terminal), button);
  static constexpr int buttonKeys[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
  if (button < 0 || button > 2) return false;
  return (GetKeyState(buttonKeys[button]) & 0x8000) != 0;
}

int wvt_mouse_CountButton(rt::Terminal* terminal) {
  traceOperation("wvt_mouse_CountButton(%p)", static_cast<void*>(terminal));
  return GetSystemMetrics(SM_CMOUSEBUTTONS);
}
