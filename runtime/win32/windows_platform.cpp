// The Windows platform services.
#include "runtime/win32/windows_platform.h"

#include <windows.h>

#include <chrono>

namespace rt::win32 {

void WindowsPlatform::debugOutput(std::string_view line) {
  OutputDebugStringA(std::string(line).c_str());
}

// Beep blocks on Windows but returns at once under Wine: the tone's time is waited
// out here either way, so a tone always lasts as long as it was asked to.
void WindowsPlatform::tone(double frequency, double durationTicks) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const double hz = toneFrequency(frequency);
  const auto length = std::chrono::duration<double>(toneSeconds(durationTicks));
  const DWORD ms = static_cast<DWORD>(length.count() * 1000.0);
  if (hz >= 37.0) Beep(static_cast<DWORD>(hz), ms);
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      start + std::chrono::duration_cast<Clock::duration>(length) - Clock::now());
  if (left.count() > 0) Sleep(static_cast<DWORD>(left.count()));
}

std::string WindowsPlatform::executablePath() {
  char buffer[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  return std::string(buffer, length < MAX_PATH ? length : MAX_PATH - 1);
}

void WindowsPlatform::sleepMilliseconds(int ms) { Sleep(ms > 0 ? static_cast<DWORD>(ms) : 0); }

int32_t WindowsPlatform::millisecondsOfDay() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return ((now.wHour * 60 + now.wMinute) * 60 + now.wSecond) * 1000 + now.wMilliseconds;
}

int32_t WindowsPlatform::today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return civilDayNumber(now.wYear, now.wMonth, now.wDay);
}

intptr_t WindowsPlatform::standardHandle(int which) {
  static const DWORD ids[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  if (which < 0 || which > 2) return 0;
  return reinterpret_cast<intptr_t>(GetStdHandle(ids[which]));
}

// Waiting for input rather than sleeping: a message that arrives ends the wait, and
// a wait costs no CPU.
void WindowsPlatform::idleWait(int ms) {
  MsgWaitForMultipleObjects(0, nullptr, FALSE, ms > 0 ? static_cast<DWORD>(ms) : 0, QS_ALLINPUT);
}

}  // namespace rt::win32
