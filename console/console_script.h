// The script interface of the console window: the public WVT_ wrapper functions.
#pragma once

// The script module that holds the wrappers (the drawing library's paint-list and
// dialog-building functions join it).
inline constexpr char WVT_SCRIPT_MODULE[] = "console_script";
