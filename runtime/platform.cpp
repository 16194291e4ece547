// The portable platform: what the native build and tests run on. Debug output goes
// to standard error, the clipboard is a text kept in memory, there is no speaker.
#include "runtime/platform.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#if defined(__linux__)
#include <unistd.h>
#endif

#include "runtime/dates.h"

namespace rt {

namespace {

// Keeps separate in-memory clipboard texts for the OEM and ANSI formats.
class PortablePlatform final : public Platform {
 public:
  void debugOutput(std::string_view line) override {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    // The flush after each line lets the output appear at once.
    std::fflush(stderr);
  }
  // Text set with oem true is not seen when reading with oem false.
  std::string clipboardText(bool oem) override { return oem ? oemClipboard_ : ansiClipboard_; }
  bool setClipboardText(std::string_view text, bool oem) override {
    (oem ? oemClipboard_ : ansiClipboard_) = std::string(text);
    return true;
  }
  void tone(double, double) override {}  // no speaker: the tone is over at once
  std::string executablePath() override {
#if defined(__linux__)
    char buffer[4096];
    // readlink writes no terminator, so the length n bounds the string. A failure, or a build that
    // is not Linux, yields "".
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n > 0) return std::string(buffer, static_cast<size_t>(n));
#endif
    return "";
  }
  void* moduleInstance() override { return nullptr; }
  void sleepMilliseconds(int ms) override {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  double secondsOfDay() override {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // localtime returns shared storage, so the result is copied at once.
    const std::tm local = *std::localtime(&t);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch())
                        .count() % 1000;
    // Adds the milliseconds of the current second: 13:05:07 and 250 ms gives 47107.25.
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ms / 1000.0;
  }
  int32_t today() override {
    const std::time_t t = std::time(nullptr);
    const std::tm local = *std::localtime(&t);
    // tm_year counts from 1900 and tm_mon from 0, hence the adjustments.
    return dayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  }

 private:
  std::string oemClipboard_;
  std::string ansiClipboard_;
};

Platform*& installed() {
  // Null means that nothing has been installed.
  static Platform* current = nullptr;
  return current;
}

}  // namespace

Platform& platform() {
  static PortablePlatform* portable = new PortablePlatform;  // never destroyed
  Platform* p = installed();
  // An installed platform wins; otherwise the portable one, made on the first call.
  return p ? *p : *portable;
}

// Passing null falls back to the portable platform. Nothing here deletes the object passed in.
void setPlatform(Platform* p) { installed() = p; }

}  // namespace rt
