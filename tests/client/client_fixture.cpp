/*
 * SetUp resets the runtime, the fakes and the client's state, then swaps in the test platform, a
 * 25 x 80 terminal and a recording error handler, keeping the previous ones. TearDown puts them
 * back in reverse order. The screen helpers read and write cells through the terminal's
 * operations.
 */
#include "client_fixture.h"

#include "client/client_module.h"
#include "client/configuration.h"
#include "client/waits.h"
#include "runtime/core/errors.h"
#include "runtime/core/requests.h"
#include "runtime/core/state.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/keys.h"
#include "runtime/terminal/screen.h"
#include "runtime/terminal/terminal.h"

namespace client_test {

void TestPlatform::idleWait(int) {
  // Each wait types at most one key, and an empty queue makes the wait do nothing.
  if (keysWhileWaiting.empty()) return;
  rt::keyboardPutCode(static_cast<unsigned char>(keysWhileWaiting.front()));
  // The typed key is removed, so the next wait types the one after it.
  keysWhileWaiting.erase(0, 1);
}

void ClientTest::SetUp() {
  rt::resetToStartState();
  resetFakes();
  client::resetState();
  client::clientWaits() = client::ClientWaits();
  client::configEnvironment() = client::defaultConfigEnvironment();
  // The previous platform is kept so TearDown can put it back.
  previousPlatform_ = &rt::platform();
  rt::setPlatform(&platform_);
  terminal_ = rt::makeTerminal(25, 80);
  previousTerminal_ = rt::setCurrentTerminal(terminal_.get());
  previousHandler_ = rt::setErrorHandler([this](const rt::ErrorInfo& error) {
    errors_.push_back(error);
    // Every error is recorded and answered with Default, so the call that raised it goes on.
    return rt::ErrorOutcome{rt::ErrorOutcome::Default, rt::Value()};
  });
  // A program exit throws ProgramExit with its code, which a test can catch in place of the
  // process ending.
  rt::setExitHook([](int code) { throw ProgramExit{code}; });
}

void ClientTest::TearDown() {
  rt::setErrorHandler(previousHandler_);
  // The previous terminal is made current before this one is destroyed, so the current terminal
  // never refers to a freed object.
  rt::setCurrentTerminal(previousTerminal_);
  terminal_.reset();
  rt::setPlatform(previousPlatform_);
  client::resetState();
  rt::resetToStartState();
}

std::string ClientTest::rowText(int row) const {
  std::string text;
  rt::ScreenCell cell;
  // The loop stops at the first column GetScreenCell rejects, so the text is as wide as the row
  // (80 here) and empty for a row off the screen.
  for (int col = 0;
       rt::terminalOps(terminal_.get()).GetScreenCell(terminal_.get(), row, col, &cell); ++col) {
    // Only the low byte of each character is kept.
    text.push_back(static_cast<char>(cell.character));
  }
  return text;
}

std::vector<rt::ScreenCell> ClientTest::screenCells() const {
  std::vector<rt::ScreenCell> cells;
  for (int row = 0; row <= rt::maxRow(); ++row) {
    for (int col = 0; col <= rt::maxCol(); ++col) cells.push_back(cell(row, col));
  }
  return cells;
}

void ClientTest::setScreenCells(const std::vector<rt::ScreenCell>& cells) {
  rt::Terminal* t = terminal_.get();
  const int cols = rt::maxCol() + 1;
  for (int row = 0; row <= rt::maxRow(); ++row) {
    const size_t at = static_cast<size_t>(row) * cols;
    // A vector shorter than rows times columns fails here and stops storing at that row.
    ASSERT_LE(at + cols, cells.size());
    rt::terminalOps(t).PutRun(t, row, 0, cells.data() + at, cols);
  }
}

rt::ScreenCell ClientTest::cell(int row, int col) const {
  rt::ScreenCell cell;
  // On failure the default-constructed cell is returned.
  EXPECT_TRUE(rt::terminalOps(terminal_.get()).GetScreenCell(terminal_.get(), row, col, &cell))
      << "no cell at " << row << "," << col;
  return cell;
}

}  // namespace client_test
