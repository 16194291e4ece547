// The Windows entry of a program built on the runtime. The program defines WinMain
// and hands it on here with its own registration function:
//
//   int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
//     rt::win32::runWindowsProgram(instance, commandLine, registerModules);
//   }
//
// Linking rt_win32 also gives the program a main that leads to its WinMain, so that
// GUI and console programs start the same way.
#pragma once

#include <windows.h>

namespace rt::win32 {

// Records the module instance (the Windows platform services), calls
// `registerModules`, which registers the program's modules in the order it needs
// (runtime/terminal/modules.h), then runs the program with the command line split
// into arguments (runProgram). Never returns.
[[noreturn]] void runWindowsProgram(HINSTANCE instance, const char* commandLine,
                                    void (*registerModules)());

}  // namespace rt::win32
