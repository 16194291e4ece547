// The rows of the property interface, shared by its source files: each row reads or
// changes one property of a console window record and its window.
#pragma once

#include <windows.h>

#include "console/window_record.h"
#include "runtime/core/value.h"
#include "runtime/terminal/driver.h"

// One property request being answered.
struct WvtInfoCall {
  WvtWindow* record;
  rt::Terminal* terminal;
  rt::InfoRequest& request;

  HWND window() const { return record->windowHandle; }
  bool hasWindow() const { return record->windowHandle != nullptr; }
  bool hasNew() const { return request.hasNew; }
  const rt::Value& newValue() const { return request.newValue; }
  bool hasNew2() const { return request.hasNew2; }
  const rt::Value& newValue2() const { return request.newValue2; }
  void answer(rt::Value v) { request.setResult(std::move(v)); }
  // The value that BS_GTINFO itself yields for a request that creates no result
  // (moves and topmost changes: whether the system carried them out).
  void setFunctionValue(bool done) { request.setFunctionValue(rt::Value::logical(done)); }
};

using WvtInfoRow = void (*)(WvtInfoCall& call);

// Rows of property_window.cpp.
void wvt_InfoTitle(WvtInfoCall& call);
void wvt_InfoIconFile(WvtInfoCall& call);
void wvt_InfoIconResource(WvtInfoCall& call);
void wvt_InfoMarkMenu(WvtInfoCall& call);
void wvt_InfoResizable(WvtInfoCall& call);
void wvt_InfoClosable(WvtInfoCall& call);
void wvt_InfoMovePixels(WvtInfoCall& call);
void wvt_InfoMoveCells(WvtInfoCall& call);
void wvt_InfoCreateParams(WvtInfoCall& call);
void wvt_InfoEnableWindow(WvtInfoCall& call);
void wvt_InfoDisableWindow(WvtInfoCall& call);
void wvt_InfoFocusWindow(WvtInfoCall& call);

// The window actions (window_actions.cpp).
void wvt_InfoWindowAction(WvtInfoCall& call);

// Moves the window's top-left corner to (x, y) screen pixels keeping its size and Z
// order; true when the system moved it.
bool wvt_MoveWindowTo(HWND window, int x, int y);
