// The Windows platform services (KERNEL32, USER32).
#pragma once

#include "runtime/core/platform.h"

namespace rt::win32 {

// Windows services behind the runtime's Platform interface. runWindowsProgram keeps one static
// instance, built from the process's module instance, as the platform.
class WindowsPlatform : public Platform {
 public:
  explicit WindowsPlatform(void* moduleInstance) : instance_(moduleInstance) {}
  void debugOutput(std::string_view line) override;
  void tone(double frequency, double durationTicks) override;
  std::string executablePath() override;
  void* moduleInstance() override { return instance_; }
  void sleepMilliseconds(int ms) override;
  int32_t millisecondsOfDay() override;
  int32_t today() override;
  intptr_t standardHandle(int which) override;
  void idleWait(int ms) override;

 private:
  // Kept as given and only handed back by moduleInstance.
  void* instance_;
};

}  // namespace rt::win32
