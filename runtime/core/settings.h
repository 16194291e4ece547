// The runtime's SET settings, at the defaults the program starts with.
#pragma once

#include <string>

namespace rt {

struct Settings {
  std::string dateFormat = "mm/dd/yy";
  int epoch = 1900;
  int decimals = 2;
  bool exact = false;
  bool fixed = false;
  bool escape = true;
  bool exitKeys = false;
  bool confirm = false;
  bool cancel = true;
  bool insert = false;
  std::string endOfLine = "\r\n";
  int traceLevel = 0;  // trace lines of a level up to this one are written
};

// The process-wide settings, held by the machine (runtime/core/state.h).
Settings& settings();

}  // namespace rt
