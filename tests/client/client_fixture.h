// The fixture of the client's native tests: the client module and the stand-ins
// registered, a terminal object of 25 x 80 without a driver, a platform that
// records debug output and whose clock the test sets, an error handler that records
// every error and answers Default, and a process exit that throws instead.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_services.h"
#include "runtime/core/errors.h"
#include "runtime/core/platform.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/terminal.h"

namespace client_test {

struct TestPlatform : rt::Platform {
  void debugOutput(std::string_view line) override { debugLines.emplace_back(line); }
  void tone(double frequency, double duration) override { tones.push_back({frequency, duration}); }
  std::string executablePath() override { return exePath; }
  void* moduleInstance() override { return nullptr; }
  void sleepMilliseconds(int) override {}
  // A read that waits idles here: the user types the next of `keysWhileWaiting`.
  void idleWait(int) override;
  // A reading takes the next of `readings` while there are any; otherwise it gives
  // `clock` and advances it by `clockStep` milliseconds.
  int32_t millisecondsOfDay() override {
    if (!readings.empty()) {
      const int32_t now = readings.front();
      readings.erase(readings.begin());
      return now;
    }
    const int32_t now = clock;
    clock += clockStep;
    return now;
  }
  int32_t today() override { return 0; }

  std::vector<std::string> debugLines;
  std::vector<std::pair<double, double>> tones;
  std::string exePath = "C:\\zemra\\zclient.exe";
  int32_t clock = 3600 * 1000;
  int32_t clockStep = 0;
  std::vector<int32_t> readings;
  std::string keysWhileWaiting;
};

// Thrown by the exit hook in place of ending the process.
struct ProgramExit {
  int code;
};

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The text of a screen row (characters only).
  std::string rowText(int row) const;
  // The cell at row, col of the test's terminal object (a failed check when there is none).
  rt::ScreenCell cell(int row, int col) const;
  // Every cell of the screen, row by row, and all of them stored back.
  std::vector<rt::ScreenCell> screenCells() const;
  void setScreenCells(const std::vector<rt::ScreenCell>& cells);
  // Debug lines written since the test began.
  const std::vector<std::string>& traces() const { return platform_.debugLines; }

  TestPlatform platform_;
  std::vector<rt::ErrorInfo> errors_;
  rt::TerminalPtr terminal_;

 private:
  rt::Platform* previousPlatform_ = nullptr;
  rt::Terminal* previousTerminal_ = nullptr;
  rt::ErrorHandler previousHandler_;
};

}  // namespace client_test
