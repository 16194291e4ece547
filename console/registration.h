// What a program calls from its entry to have the console window: the driver and
// its script wrappers, registered after the program's own modules and before the
// runtime's functions (runtime/terminal/modules.h).
#pragma once

// Registers the driver "WVG" with the terminal layer and its BS_GT_WVG_DEFAULT
// symbol, which makes it the driver chosen at start. False when the registry refuses
// it (full, or the name taken).
bool wvt_RegisterDriver();

// Registers the script module of the public WVT_ wrapper functions (console_script.h).
void wvt_RegisterScriptModule();
