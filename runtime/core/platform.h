// Platform services that the portable runtime needs. The Windows implementation
// lives in runtime/win32/; the native build and tests install their own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

struct Platform {
  virtual ~Platform() = default;
  virtual void debugOutput(std::string_view line) = 0;            // OutputDebugStringA
  virtual void tone(double frequency, double durationTicks) = 0;  // returns when the tone ended
  virtual std::string executablePath() = 0;  // full path of the running program
  virtual void* moduleInstance() = 0;        // null when not started by the Windows entry
  virtual void sleepMilliseconds(int ms) = 0;
  // Local time of day in whole milliseconds since midnight (0 to 86,399,999): whole
  // numbers, so that every reading of one moment is the same number.
  virtual int32_t millisecondsOfDay() = 0;
  // The same in seconds, with milliseconds.
  double secondsOfDay() { return millisecondsOfDay() / 1000.0; }
  virtual int32_t today() = 0;  // local date as a day number
  // The process's standard input (0), output (1) and error (2) handle.
  virtual intptr_t standardHandle(int which) { return which; }
  // Waits up to ms milliseconds, returning early when input for the program arrives
  // (window messages on Windows); the idle step uses it so waiting costs no CPU.
  virtual void idleWait(int ms) { sleepMilliseconds(ms); }
};

// A portable platform: no debug channel (lines are kept in memory), tones that only
// wait, the standard library's clock. Installed until the
// Windows entry or a test installs another.
struct PortablePlatform : Platform {
  void debugOutput(std::string_view line) override;
  void tone(double frequency, double durationTicks) override;
  std::string executablePath() override;
  void* moduleInstance() override { return nullptr; }
  void sleepMilliseconds(int ms) override;
  int32_t millisecondsOfDay() override;
  int32_t today() override;
  std::vector<std::string> debugLines;
};

// Tone rules shared by every platform: duration at least 1 tick and at most
// kLongestToneSeconds, frequency 0 to 32767 Hz, 18.2 ticks per second.
constexpr double kLongestToneSeconds = 4294967.294;
double toneSeconds(double durationTicks);
double toneFrequency(double frequency);

// The day number of a calendar date as the runtime counts dates (the Julian day
// number: 1 January 2000 is 2451545); platforms use it for today().
int32_t civilDayNumber(int year, int month, int day);

// The installed platform (never null once the runtime has started).
Platform& platform();
void setPlatform(Platform* p);

}  // namespace rt
