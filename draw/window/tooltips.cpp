#include "draw/window/tooltips.h"

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <cstddef>
#include <string>

#include "draw/base/context.h"
#include "draw/base/geometry.h"
#include "runtime/core/args.h"

namespace {

// The tool description read back from the tooltip: the second-version record, 44
// bytes in the 32-bit build, as the console window defines it.
constexpr UINT kToolRecordSize = WVT_TOOLINFO_LOOKUP_SIZE;

LRESULT ask(const WvtWindow* w, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessageA(w->tooltip, message, wParam, lParam);
}

// The console window's tool, read back from the tooltip; false when there is none
// (no window yet, or no tooltip). The text is not read (no buffer is given).
bool readTool(const WvtWindow* w, TTTOOLINFOA* tool) {
  *tool = TTTOOLINFOA{};
  tool->cbSize = kToolRecordSize;
  tool->hwnd = w->windowHandle;
  tool->uId = WVT_TOOLTIP_TOOL_ID;
  return w->tooltip && ask(w, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(tool)) != 0;
}

// A query of the tooltip and, when argument 1 is a number, the matching change.
rt::Value readThenSet(rt::Args& args, UINT get, UINT set, bool valueInWParam) {
  const WvtWindow* w = draw_Window();
  if (!w) return rt::Value::integer(0);
  const int64_t before = static_cast<int32_t>(ask(w, get));
  if (args[1].isNumber()) {
    const int32_t value = draw_ArgInt(args, 1);
    if (valueInWParam) {
      ask(w, set, static_cast<WPARAM>(static_cast<uint32_t>(value)));
    } else {
      ask(w, set, 0, static_cast<LPARAM>(value));
    }
  }
  return rt::Value::integer(before);
}

rt::Value query(UINT get) {
  const WvtWindow* w = draw_Window();
  if (!w) return rt::Value::integer(0);
  return rt::Value::integer(static_cast<int32_t>(ask(w, get)));
}

}  // namespace

rt::Value draw_TooltipSwitch(rt::Args& args) {
  WvtWindow* w = draw_Window();
  if (!w) return rt::Value::logical(false);
  const bool before = w->tooltipActive;
  if (args.given(1)) w->tooltipActive = draw_ArgFlag(args, 1);
  return rt::Value::logical(before);
}

rt::Value draw_TooltipForCells(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  TTTOOLINFOA tool;
  if (!w || !w->tooltipActive || !readTool(w, &tool)) return rt::Value();
  std::string text = draw_ArgText(args, 5);
  tool.rect = draw_CellRectToPixelRect(w, draw_ArgInt(args, 1), draw_ArgInt(args, 2),
                                       draw_ArgInt(args, 3), draw_ArgInt(args, 4));
  tool.lpszText = text.data();
  ask(w, TTM_SETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&tool));
  return rt::Value();
}

rt::Value draw_TooltipText(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  TTTOOLINFOA tool;
  if (!w || !readTool(w, &tool)) return rt::Value();
  std::string text = draw_ArgText(args, 1);
  tool.lpszText = text.data();
  ask(w, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
  return rt::Value();
}

rt::Value draw_TooltipMargins(rt::Args& args) {
  const WvtWindow* w = draw_Window();
  if (!w) return rt::Value();
  RECT margins{draw_ArgInt(args, 2), draw_ArgInt(args, 1), draw_ArgInt(args, 4),
               draw_ArgInt(args, 3)};
  ask(w, TTM_SETMARGIN, 0, reinterpret_cast<LPARAM>(&margins));
  return rt::Value();
}

rt::Value draw_TooltipMaxWidth(rt::Args& args) {
  return readThenSet(args, TTM_GETMAXTIPWIDTH, TTM_SETMAXTIPWIDTH, false);
}

rt::Value draw_TooltipBackColour(rt::Args& args) {
  return readThenSet(args, TTM_GETTIPBKCOLOR, TTM_SETTIPBKCOLOR, true);
}

rt::Value draw_TooltipTextColour(rt::Args& args) {
  return readThenSet(args, TTM_GETTIPTEXTCOLOR, TTM_SETTIPTEXTCOLOR, true);
}

rt::Value draw_TooltipMaxWidthQuery(rt::Args&) { return query(TTM_GETMAXTIPWIDTH); }
rt::Value draw_TooltipBackColourQuery(rt::Args&) { return query(TTM_GETTIPBKCOLOR); }
rt::Value draw_TooltipTextColourQuery(rt::Args&) { return query(TTM_GETTIPTEXTCOLOR); }
