// The platform of a console test program: the portable services, with the program's
// own module instance and path, so that the console window starts as in a GUI program.
#pragma once

#include <windows.h>

#include <string>

#include "runtime/core/platform.h"

namespace wvt_test {

struct GuiTestPlatform : rt::PortablePlatform {
  void* moduleInstance() override { return GetModuleHandleA(nullptr); }
  std::string executablePath() override {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof(path));
    return path;
  }
};

}  // namespace wvt_test
