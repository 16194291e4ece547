// The script interface of the console window: small public functions, each turning
// its arguments into one request of the property interface through BS_GTINFO, and
// the two empty marker functions WVT_CORE and WVT_UTILS.
//
// A wrapper passes every argument on, a missing one as NIL, so that the property
// interface sees it as present. Its value is the value of its request unless the
// function says otherwise.
#include "console/console_script.h"

#include <initializer_list>

#include "console/property_codes.h"
#include "console/registration.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/symbols.h"
#include "runtime/core/value.h"

namespace {

using rt::Args;
using rt::Value;

Value num(int n) { return Value::integer(n); }

Value pair(const Value& a, const Value& b) {
  Value v = Value::newArray(2);
  (*v.asArray())[0] = a;
  (*v.asArray())[1] = b;
  return v;
}

Value gtInfo(std::initializer_list<Value> args) { return rt::callByName("BS_GTINFO", args); }

Value action(int subCode) { return gtInfo({num(WVTPROP_WINDOW_ACTION), num(subCode)}); }
Value action(int subCode, const Value& argument) {
  return gtInfo({num(WVTPROP_WINDOW_ACTION), num(subCode), argument});
}

Value WVT_CORE(Args&) { return Value(); }
Value WVT_UTILS(Args&) { return Value(); }

Value WVT_SETTITLE(Args& a) { return gtInfo({num(WVTPROP_TITLE), a[1]}); }
Value WVT_GETTITLE(Args&) { return gtInfo({num(WVTPROP_TITLE)}); }

// A number names an icon resource; else a resource name in the second argument;
// else a text in the first names an icon file.
Value WVT_SETICON(Args& a) {
  if (a[1].isNumber()) {
    gtInfo({num(WVTPROP_ICON_RESOURCE), a[1]});
  } else if (a[2].isText()) {
    gtInfo({num(WVTPROP_ICON_RESOURCE), a[2]});
  } else if (a[1].isText()) {
    gtInfo({num(WVTPROP_ICON_FILE), a[1]});
  }
  return Value();
}

// Each NIL argument (only NIL) takes the current value; the height default is the
// cell height, not the requested font height.
Value WVT_SETFONT(Args& a) {
  Value face = a[1], height = a[2], width = a[3], weight = a[4], quality = a[5];
  if (face.isNil()) face = gtInfo({num(WVTPROP_FONT_FACE)});
  if (width.isNil()) width = gtInfo({num(WVTPROP_FONT_WIDTH)});
  if (weight.isNil()) weight = gtInfo({num(WVTPROP_FONT_WEIGHT)});
  if (quality.isNil()) quality = gtInfo({num(WVTPROP_FONT_QUALITY)});
  if (height.isNil()) height = gtInfo({num(WVTPROP_FONT_HEIGHT)});
  Value request = Value::newArray(5);
  rt::ArrayData& items = *request.asArray();
  items[0] = face;
  items[1] = height;
  items[2] = width;
  items[3] = weight;
  items[4] = quality;
  return gtInfo({num(WVTPROP_FONT), request});
}

Value WVT_SETCODEPAGE(Args& a) { return gtInfo({num(WVTPROP_FONT_CHARSET), a[1]}); }
Value WVT_GETPALETTE(Args&) { return gtInfo({num(WVTPROP_PALETTE)}); }
Value WVT_SETPALETTE(Args& a) { return gtInfo({num(WVTPROP_PALETTE), a[1]}); }
Value WVT_GETRGBCOLOR(Args& a) { return gtInfo({num(WVTPROP_PALETTE), a[1]}); }
Value WVT_SETALTF4CLOSE(Args& a) { return gtInfo({num(WVTPROP_CLOSABLE), a[1]}); }
Value WVT_GETSCREENWIDTH(Args&) { return gtInfo({num(WVTPROP_DESKTOP_WIDTH)}); }
Value WVT_GETSCREENHEIGHT(Args&) { return gtInfo({num(WVTPROP_DESKTOP_HEIGHT)}); }
Value WVT_GETWINDOWHANDLE(Args&) { return action(WVTACT_WINDOW_HANDLE); }

// Registered as WVT_CENTERWINDOW and WVT_WINDOWCENTRE.
Value WVT_CENTERWINDOW(Args& a) {
  Value centre = a[1].isNil() ? Value::logical(true) : a[1];
  Value reset = a[2].isNil() ? Value::logical(false) : a[2];
  return action(WVTACT_CENTRE, pair(centre, reset));
}

Value WVT_PROCESSMESSAGES(Args&) {
  action(WVTACT_PROCESS_MESSAGES);
  return Value::logical(true);
}

Value keyboard(const Value& key) {
  action(WVTACT_PUT_KEY, key);
  return Value();
}
Value WVT_KEYBOARD(Args& a) { return keyboard(a[1]); }

Value WVT_GETCLIPBOARD(Args&) { return gtInfo({num(WVTPROP_CLIPBOARD)}); }
Value WVT_SETCLIPBOARD(Args& a) { return gtInfo({num(WVTPROP_CLIPBOARD), a[1]}); }

// Types the clipboard text: one key code per byte, line ends as 13 and 10.
Value WVT_PASTEFROMCLIPBOARD(Args&) {
  Value text = gtInfo({num(WVTPROP_CLIPBOARD)});
  for (char byte : text.asText()) keyboard(num(static_cast<unsigned char>(byte)));
  return Value();
}

Value WVT_RESETWINDOW(Args&) { return action(WVTACT_RESET_WINDOW); }
Value WVT_SETTIMER(Args& a) { return action(WVTACT_SET_TIMER, pair(a[1], a[2])); }
Value WVT_KILLTIMER(Args& a) { return action(WVTACT_KILL_TIMER, a[1]); }
Value WVT_SETONTOP(Args&) { return action(WVTACT_SHOW_STATE, num(WVTSHOW_TOPMOST)); }
Value WVT_SETASNORMAL(Args&) { return action(WVTACT_SHOW_STATE, num(WVTSHOW_NOT_TOPMOST)); }
Value WVT_MINIMIZE(Args&) { return action(WVTACT_SHOW_STATE, num(WVTSHOW_MINIMIZE)); }
Value WVT_MAXIMIZE(Args&) { return action(WVTACT_SHOW_STATE, num(WVTSHOW_MAXIMIZE)); }
Value WVT_HIDE(Args&) { return action(WVTACT_SHOW_STATE, num(WVTSHOW_HIDE)); }
Value WVT_SHOW(Args&) { return action(WVTACT_SHOW_STATE, num(WVTSHOW_NORMAL)); }
Value WVT_SETWINDOWPOS(Args& a) { return action(WVTACT_MOVE, pair(a[1], a[2])); }
Value WVT_SHOWWINDOW(Args& a) { return action(WVTACT_SHOW_WINDOW, a[1]); }
Value WVT_UPDATE(Args&) { return action(WVTACT_UPDATE); }

// The wrappers, as the script module registers them.
constexpr rt::FunctionDef kWrappers[] = {
    {"WVT_CORE", WVT_CORE, "() -> nil"},
    {"WVT_UTILS", WVT_UTILS, "() -> nil"},
    {"WVT_SETTITLE", WVT_SETTITLE, "(text) -> text|nil"},
    {"WVT_GETTITLE", WVT_GETTITLE, "() -> text|nil"},
    {"WVT_SETICON", WVT_SETICON, "(int|text?, text?) -> nil"},
    {"WVT_SETFONT", WVT_SETFONT,
     "(text?, count[1..100]?, int[-32..32]?, count[0..1000]?, count[0..6]?) -> logical|nil"},
    {"WVT_SETCODEPAGE", WVT_SETCODEPAGE, "(count[0..255]) -> count|nil"},
    {"WVT_GETPALETTE", WVT_GETPALETTE, "() -> array<rgb>[16]|nil"},
    {"WVT_SETPALETTE", WVT_SETPALETTE, "(array<rgb>[16]) -> array<rgb>[16]|nil"},
    {"WVT_GETRGBCOLOR", WVT_GETRGBCOLOR, "(int[1..16]) -> rgb|nil"},
    {"WVT_SETALTF4CLOSE", WVT_SETALTF4CLOSE, "(logical?) -> logical|nil"},
    {"WVT_GETSCREENWIDTH", WVT_GETSCREENWIDTH, "() -> count|nil"},
    {"WVT_GETSCREENHEIGHT", WVT_GETSCREENHEIGHT, "() -> count|nil"},
    {"WVT_GETWINDOWHANDLE", WVT_GETWINDOWHANDLE, "() -> window|nil"},
    {"WVT_CENTERWINDOW", WVT_CENTERWINDOW, "(logical?, logical?) -> logical|nil"},
    {"WVT_WINDOWCENTRE", WVT_CENTERWINDOW, "(logical?, logical?) -> logical|nil"},
    {"WVT_PROCESSMESSAGES", WVT_PROCESSMESSAGES, "() -> logical"},
    {"WVT_KEYBOARD", WVT_KEYBOARD, "(key) -> nil"},
    {"WVT_GETCLIPBOARD", WVT_GETCLIPBOARD, "() -> text|nil"},
    {"WVT_SETCLIPBOARD", WVT_SETCLIPBOARD, "(text) -> nil"},
    {"WVT_PASTEFROMCLIPBOARD", WVT_PASTEFROMCLIPBOARD, "() -> nil"},
    {"WVT_RESETWINDOW", WVT_RESETWINDOW, "() -> nil"},
    {"WVT_SETTIMER", WVT_SETTIMER, "(timer[1..9999], count[1..60000]) -> nil"},
    {"WVT_KILLTIMER", WVT_KILLTIMER, "(timer[1..9999]) -> nil"},
    {"WVT_SETONTOP", WVT_SETONTOP, "() -> logical|nil"},
    {"WVT_SETASNORMAL", WVT_SETASNORMAL, "() -> logical|nil"},
    {"WVT_MINIMIZE", WVT_MINIMIZE, "() -> nil"},
    {"WVT_MAXIMIZE", WVT_MAXIMIZE, "() -> nil"},
    {"WVT_HIDE", WVT_HIDE, "() -> nil"},
    {"WVT_SHOW", WVT_SHOW, "() -> nil"},
    {"WVT_SETWINDOWPOS", WVT_SETWINDOWPOS, "(int, int) -> logical|nil"},
    {"WVT_SHOWWINDOW", WVT_SHOWWINDOW, "(int[0..11]) -> nil"},
    {"WVT_UPDATE", WVT_UPDATE, "() -> nil"},
};

}  // namespace

void wvt_RegisterScriptModule() { rt::registerModule(WVT_SCRIPT_MODULE, kWrappers); }
