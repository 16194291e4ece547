// The installed platform and the portable one used until another is installed.
#include "runtime/core/platform.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace rt {
namespace {

constexpr double kTicksPerSecond = 18.2;

Platform*& installed() {
  static PortablePlatform portable;
  static Platform* p = &portable;
  return p;
}

std::tm localNow(int* milliseconds) {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  if (milliseconds) {
    auto sinceSecond = now - std::chrono::system_clock::from_time_t(seconds);
    *milliseconds = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count() % 1000);
  }
  std::tm tm{};
#if defined(_WIN32)
  localtime_s(&tm, &seconds);
#else
  localtime_r(&seconds, &tm);
#endif
  return tm;
}

}  // namespace

int32_t civilDayNumber(int year, int month, int day) {
  int a = (14 - month) / 12;
  int y = year + 4800 - a;
  int m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

Platform& platform() { return *installed(); }

void setPlatform(Platform* p) {
  static PortablePlatform fallback;
  installed() = p ? p : &fallback;
}

double toneSeconds(double durationTicks) {
  if (!(durationTicks >= 1.0)) durationTicks = 1.0;
  // The longest tone is the longest wait a 32-bit millisecond count holds (about 49
  // days): a script's huge or infinite duration is a long tone, not a number that
  // overflows the platform's wait.
  const double seconds = durationTicks / kTicksPerSecond;
  return seconds < kLongestToneSeconds ? seconds : kLongestToneSeconds;
}

double toneFrequency(double frequency) {
  if (!(frequency >= 0.0)) return 0.0;
  return frequency > 32767.0 ? 32767.0 : frequency;
}

void PortablePlatform::debugOutput(std::string_view line) { debugLines.emplace_back(line); }

void PortablePlatform::tone(double, double durationTicks) {
  std::this_thread::sleep_for(std::chrono::duration<double>(toneSeconds(durationTicks)));
}

std::string PortablePlatform::executablePath() { return ""; }

void PortablePlatform::sleepMilliseconds(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int32_t PortablePlatform::millisecondsOfDay() {
  int milliseconds = 0;
  std::tm tm = localNow(&milliseconds);
  return ((tm.tm_hour * 60 + tm.tm_min) * 60 + tm.tm_sec % 60) * 1000 + milliseconds;
}

int32_t PortablePlatform::today() {
  std::tm tm = localNow(nullptr);
  return civilDayNumber(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

}  // namespace rt
