// Platform services that the portable runtime needs. The Windows implementation
// lives in runtime/win32/; the native build and tests install their own.
#pragma once

#include <string>
#include <cstdint>
#include <string_view>

namespace rt {

struct Platform {
  virtual ~Platform() = default;
  virtual void debugOutput(std::string_view line) = 0;       // OutputDebugStringA
  virtual std::string clipboardText(bool oem) = 0;            // CF_OEMTEXT when oem, else CF_TEXT
  virtual bool setClipboardText(std::string_view text, bool oem) = 0;
  virtual void tone(double frequency, double durationTicks) = 0;  // returns when the tone ended
  virtual std::string executablePath() = 0;                   // full path of the running program
  virtual void* moduleInstance() = 0;                         // null when not started by the Windows entry
  virtual void sleepMilliseconds(int ms) = 0;
  virtual double secondsOfDay() = 0;                          // local time of day, with milliseconds
  virtual int32_t today() = 0;                                // local date as a day number

  // The process's standard input (0), output (1) and error (2) handle.
  virtual intptr_t standardHandle(int which) { return which; }
  // Waits up to ms milliseconds, returning early when input for the program arrives
  // (window messages on Windows); the idle step uses it so waiting costs no CPU.
  virtual void idleWait(int ms) { sleepMilliseconds(ms); }
};

// The installed platform (never null once the runtime has started).
Platform& platform();
void setPlatform(Platform* p);

}  // namespace rt
