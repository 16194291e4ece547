// The Windows platform services: tone length, paths, handles, the idle wait.
#include "runtime/win32/windows_platform.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

rt::win32::WindowsPlatform platform(GetModuleHandleA(nullptr));

// The tone routine returns only when the tone's time has passed, also where Beep
// returns at once and for frequencies the speaker does not play.
TEST(WindowsPlatform, ToneLastsItsDuration) {
  for (double frequency : {440.0, 20.0, 0.0}) {
    const auto start = Clock::now();
    platform.tone(frequency, 3.64);  // 0.2 s at 18.2 ticks per second
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(190)) << frequency;
  }
  const auto start = Clock::now();
  platform.tone(440, 0);  // at least one tick
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(50));
}

TEST(WindowsPlatform, ExecutablePathAndInstance) {
  const std::string path = platform.executablePath();
  EXPECT_NE(path.find("windows_platform_test.exe"), std::string::npos) << path;
  EXPECT_EQ(platform.moduleInstance(), GetModuleHandleA(nullptr));
}

TEST(WindowsPlatform, StandardHandlesAndLocalTime) {
  EXPECT_EQ(platform.standardHandle(1),
            reinterpret_cast<intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE)));
  EXPECT_EQ(platform.standardHandle(2), reinterpret_cast<intptr_t>(GetStdHandle(STD_ERROR_HANDLE)));
  EXPECT_EQ(platform.standardHandle(7), 0);
  const double seconds = platform.secondsOfDay();
  EXPECT_GE(seconds, 0.0);
  EXPECT_LT(seconds, 86400.0);
  EXPECT_GT(platform.today(), 2451545);  // after 1 January 2000
}

TEST(WindowsPlatform, IdleWaitEndsWhenAMessageArrives) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  PostThreadMessageA(GetCurrentThreadId(), WM_USER + 7, 0, 0);
  const auto start = Clock::now();
  platform.idleWait(30000);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 7, WM_USER + 7, PM_REMOVE));
}

}  // namespace
