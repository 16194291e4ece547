// Codes of the console window's property interface (wvt_Info), its window actions
// and show states, and the primitive codes of its pixel graphics.
#pragma once

// Property codes: the first argument of BS_GTINFO.
constexpr int WVTPROP_QUERY_0 = 0;
constexpr int WVTPROP_WIDTH_PX = 1;
constexpr int WVTPROP_HEIGHT_PX = 2;
constexpr int WVTPROP_FONT_HEIGHT = 4;
constexpr int WVTPROP_FONT_WIDTH = 5;
constexpr int WVTPROP_DESKTOP_WIDTH = 6;
constexpr int WVTPROP_DESKTOP_HEIGHT = 7;
constexpr int WVTPROP_SHIFT_STATE = 10;
constexpr int WVTPROP_SCREEN_POSITIONING = 13;
constexpr int WVTPROP_KEY_INPUT = 14;
constexpr int WVTPROP_CLIPBOARD = 15;
constexpr int WVTPROP_CARET_BLINK = 19;
constexpr int WVTPROP_DESKTOP_ROWS = 20;
constexpr int WVTPROP_DESKTOP_COLS = 21;
constexpr int WVTPROP_FONT_WEIGHT = 22;
constexpr int WVTPROP_FONT_QUALITY = 23;
constexpr int WVTPROP_FONT_FACE = 24;
constexpr int WVTPROP_FONT_CHARSET = 25;
constexpr int WVTPROP_TITLE = 26;
constexpr int WVTPROP_ICON_FILE = 27;
constexpr int WVTPROP_ICON_RESOURCE = 28;
constexpr int WVTPROP_STDIN = 30;
constexpr int WVTPROP_STDOUT = 31;
constexpr int WVTPROP_STDERR = 32;
constexpr int WVTPROP_ROWS = 34;
constexpr int WVTPROP_COLS = 35;
constexpr int WVTPROP_QUERY_47 = 47;
constexpr int WVTPROP_MARK_MENU = 48;
constexpr int WVTPROP_RESIZABLE = 49;
constexpr int WVTPROP_CLOSABLE = 50;
constexpr int WVTPROP_NOTIFIER = 51;  // answered by the terminal layer's base Info
constexpr int WVTPROP_SIZE_PX = 52;
constexpr int WVTPROP_PALETTE = 53;
constexpr int WVTPROP_RESIZE_MODE = 54;
constexpr int WVTPROP_MOVE_PX = 55;
constexpr int WVTPROP_MOVE_CELLS = 56;
constexpr int WVTPROP_FONT = 71;
constexpr int WVTPROP_CREATE_PARAMS = 72;
constexpr int WVTPROP_ENABLE_WINDOW = 73;
constexpr int WVTPROP_DISABLE_WINDOW = 74;
constexpr int WVTPROP_FOCUS_WINDOW = 75;
constexpr int WVTPROP_WINDOW_ACTION = 1000;

// Window actions: the sub-code of WVTPROP_WINDOW_ACTION, in the new value.
constexpr int WVTACT_NONE = 0;
constexpr int WVTACT_WINDOW_HANDLE = 1;
constexpr int WVTACT_CENTRE = 2;
constexpr int WVTACT_PROCESS_MESSAGES = 3;
constexpr int WVTACT_PUT_KEY = 4;
constexpr int WVTACT_RESET_WINDOW = 5;
constexpr int WVTACT_SHOW_STATE = 6;
constexpr int WVTACT_SET_TIMER = 7;
constexpr int WVTACT_KILL_TIMER = 8;
constexpr int WVTACT_MOVE = 9;
constexpr int WVTACT_SHOW_WINDOW = 10;
constexpr int WVTACT_UPDATE = 11;
constexpr int WVTACT_TRAY_ICON = 12;
constexpr int WVTACT_TRANSPARENCY = 13;

// Show states of WVTACT_SHOW_STATE.
constexpr int WVTSHOW_TOPMOST = 1;
constexpr int WVTSHOW_NOT_TOPMOST = 2;
constexpr int WVTSHOW_MINIMIZE = 3;
constexpr int WVTSHOW_MAXIMIZE = 4;
constexpr int WVTSHOW_HIDE = 5;
constexpr int WVTSHOW_NORMAL = 6;

// Primitive codes of the pixel graphics (wvt_gfx_Primitive).
constexpr int WVTGFX_MAKE_COLOUR = 3;
constexpr int WVTGFX_PIXEL = 51;
constexpr int WVTGFX_LINE = 52;
constexpr int WVTGFX_FRAME = 53;
constexpr int WVTGFX_FILLED_BOX = 54;
constexpr int WVTGFX_CIRCLE = 55;
constexpr int WVTGFX_FILLED_CIRCLE = 56;
constexpr int WVTGFX_ELLIPSE = 57;
constexpr int WVTGFX_FILLED_ELLIPSE = 58;
constexpr int WVTGFX_FLOOD_FILL = 59;

// Keyboard state flags of WVTPROP_SHIFT_STATE.
constexpr int WVTKBD_SHIFT = 1;
constexpr int WVTKBD_CTRL = 2;
constexpr int WVTKBD_ALT = 4;
constexpr int WVTKBD_LWIN = 8;
constexpr int WVTKBD_RWIN = 16;
constexpr int WVTKBD_APPS = 32;
constexpr int WVTKBD_INSERT = 128;
constexpr int WVTKBD_SCROLL = 256;
constexpr int WVTKBD_NUMLOCK = 512;
constexpr int WVTKBD_CAPSLOCK = 1024;
