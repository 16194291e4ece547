// Platform services that the portable runtime needs. The Windows implementation
// lives in runtime/win32/; the native build and tests install their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

// A portable platform for native programs and tests, header-only so that any
// library can use it: debug lines kept in memory, a clipboard of its own, tones that
// only wait out their time, the standard library's clock. Tests derive from it and
// override what they need (a module instance, an executable path).
struct PortablePlatform : Platform {
  void debugOutput(std::string_view line) override { debugLines.emplace_back(line); }
  std::string clipboardText(bool) override { return clipboard; }
  bool setClipboardText(std::string_view text, bool) override {
    clipboard.assign(text);
    return true;
  }
  void tone(double, double durationTicks) override {
    sleepMilliseconds(static_cast<int>((durationTicks >= 1.0 ? durationTicks : 1.0) / 18.2 * 1000));
  }
  std::string executablePath() override { return ""; }
  void* moduleInstance() override { return nullptr; }
  void sleepMilliseconds(int ms) override {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  double secondsOfDay() override {
    std::tm tm{};
    double fraction = 0;
    local(tm, fraction);
    return tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + fraction;
  }
  int32_t today() override {
    std::tm tm{};
    double fraction = 0;
    local(tm, fraction);
    // The Julian day number of the local date.
    const int a = (14 - (tm.tm_mon + 1)) / 12;
    const int y = tm.tm_year + 1900 + 4800 - a;
    const int m = tm.tm_mon + 1 + 12 * a - 3;
    return tm.tm_mday + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
  }

  std::string clipboard;
  std::vector<std::string> debugLines;

 private:
  static void local(std::tm& tm, double& fraction) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    fraction = std::chrono::duration<double>(now - std::chrono::system_clock::from_time_t(seconds))
                   .count();
#if defined(_WIN32)
    localtime_s(&tm, &seconds);
#else
    localtime_r(&seconds, &tm);
#endif
  }
};

// The installed platform (never null once the runtime has started).
Platform& platform();
void setPlatform(Platform* p);

}  // namespace rt
