// The alert box: choices by keys, the box on the screen, plain lines, suppression.
#include "runtime/terminal/alert.h"

#include <vector>

#include "runtime/core/calls.h"
#include "runtime/core/errors.h"
#include "runtime/core/requests.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/screen.h"
#include "tests/terminal/terminal_fixture.h"

namespace {

using rt::headless::feedKeys;
using rt::headless::rowText;

const std::vector<std::string> kOptions{"Quit", "Retry", "Default"};

struct ChoiceCase {
  std::vector<int> keys;
  int choice;
};

class AlertChoices : public TerminalTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(AlertChoices, KeysPickTheChoice) {
  for (int key : GetParam().keys) rt::headless::feedKey(key);
  EXPECT_EQ(rt::alert("Something happened", kOptions), GetParam().choice);
  EXPECT_EQ(rt::headless::keysLeft(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, AlertChoices,
                         ::testing::Values(ChoiceCase{{13}, 1}, ChoiceCase{{4, 13}, 2},
                                           ChoiceCase{{4, 4, 4, 13}, 3}, ChoiceCase{{4, 19, 13}, 1},
                                           ChoiceCase{{19, 13}, 1}, ChoiceCase{{27}, 0},
                                           ChoiceCase{{4, 27}, 0}, ChoiceCase{{'r'}, 2},
                                           ChoiceCase{{'D'}, 3}, ChoiceCase{{'q'}, 1},
                                           ChoiceCase{{'x', 1001, 13}, 1}));

TEST_F(TerminalTest, AlertDrawsItsBoxAndRestoresTheScreen) {
  rt::writeAt(12, 0, std::string(80, '#'));
  rt::setCursorPos(3, 4);
  rt::setCursorShape(1);
  const std::string before = rt::saveRect(0, 0, 24, 79);
  std::vector<std::string> seen;
  int reads = 0;
  rt::headless::setKeySource([&] {
    if (++reads == 1) {
      for (int r = 0; r < 25; ++r) seen.push_back(rowText(r));
      return 4;  // Right: the second choice is shown selected
    }
    return 13;
  });
  EXPECT_EQ(rt::alert("File found: x;second line", {"Ok", "Cancel"}), 2);
  bool message = false, second = false, choices = false;
  for (const std::string& row : seen) {
    message |= row.find("File found: x") != std::string::npos;
    second |= row.find("second line") != std::string::npos;
    choices |= row.find(" Ok    Cancel ") != std::string::npos;
  }
  EXPECT_TRUE(message);
  EXPECT_TRUE(second);
  EXPECT_TRUE(choices);
  EXPECT_EQ(rt::saveRect(0, 0, 24, 79), before);
  EXPECT_EQ(rt::cursorRow(), 3);
  EXPECT_EQ(rt::cursorCol(), 4);
  EXPECT_EQ(rt::cursorShape(), 1);
}

TEST_F(TerminalTest, AlertBoxColoursAndSelectedChoice) {
  int row = -1, col = -1;
  rt::headless::setKeySource([&] {
    for (int r = 0; r < 25 && row < 0; ++r) {
      size_t at = rowText(r).find(" Yes ");
      if (at != std::string::npos) {
        row = r;
        col = static_cast<int>(at);
      }
    }
    return 13;
  });
  EXPECT_EQ(rt::alert("Go?", {"Yes", "No"}), 1);
  ASSERT_GE(row, 0);
  // The screen is restored by now; look again while a second alert waits.
  rt::ScreenCell selected, box;
  rt::headless::setKeySource([&] {
    terminal()->ops.GetScreenCell(terminal(), row, col + 1, &selected);
    terminal()->ops.GetScreenCell(terminal(), row - 2, col, &box);
    return 13;
  });
  rt::alert("Go?", {"Yes", "No"});
  EXPECT_EQ(selected.colour, 0x1F);  // W+/B
  EXPECT_EQ(box.colour, 0x4F);       // W+/R
}

TEST_F(TerminalTest, AlertWithoutScreenPositioningWritesPlainLines) {
  rt::headless::setInfo(13, rt::Value::logical(false));
  feedKeys({'n'});
  EXPECT_EQ(rt::alert("Plain message", {"Yes", "No"}), 2);
  bool found = false;
  for (int r = 0; r < 25; ++r) found |= rowText(r).find("Plain message") != std::string::npos;
  EXPECT_TRUE(found);
}

TEST_F(TerminalTest, AlertWithoutKeyInputTakesTheFirstChoiceAtOnce) {
  rt::headless::setInfo(14, rt::Value::logical(false));
  feedKeys({4, 13});
  EXPECT_EQ(rt::alert("No keys here", {"One", "Two"}), 1);
  EXPECT_EQ(rt::headless::keysLeft(), 2u);
}

TEST_F(TerminalTest, SuppressedAlertReturnsAtOnce) {
  rt::setAlertsSuppressed(true);
  feedKeys({13});
  EXPECT_EQ(rt::alert("Hidden", {"Ok"}), 0);
  EXPECT_EQ(rt::headless::keysLeft(), 1u);
}

TEST_F(TerminalTest, AlertFunctionTakesItsOptionsArray) {
  rt::Value options = rt::Value::newArray(2);
  (*options.asArray())[0] = rt::Value::text("Ok");
  (*options.asArray())[1] = rt::Value::text("Later");
  feedKeys({'l'});
  EXPECT_EQ(rt::callByName("ALERT", {rt::Value::text("Message"), options}).asInteger(), 2);
  feedKeys({13});
  EXPECT_EQ(rt::callByName("ALERT", {rt::Value::text("Only Ok")}).asInteger(), 1);
}

TEST_F(TerminalTest, ErrorAlertQuitWritesAndEndsWithExitCodeOne) {
  rt::ErrorInfo error;
  error.subCode = 1449;
  error.description = "Syntax error";
  error.operation = "&";
  feedKeys({13});
  try {
    rt::defaultErrorHandler(error);
    FAIL() << "the handler returned";
  } catch (const ProgramEnded& end) {
    EXPECT_EQ(rt::errorLevel(), 1);
  }
  rt::setErrorLevel(0);
}

TEST_F(TerminalTest, ErrorAlertOffersRetryAndDefaultWhenAllowed) {
  rt::ErrorInfo error;
  error.subCode = 1003;
  error.description = "Variable does not exist";
  error.canRetry = true;
  error.canDefault = true;
  feedKeys({'r'});
  EXPECT_EQ(rt::defaultErrorHandler(error).kind, rt::ErrorOutcome::Retry);
  feedKeys({27, 'd'});  // Esc gives no choice: the alert comes again
  EXPECT_EQ(rt::defaultErrorHandler(error).kind, rt::ErrorOutcome::Default);
}

TEST_F(TerminalTest, ZeroDivideAnswersZeroWithoutAlert) {
  rt::ErrorInfo error;
  error.genCode = rt::kGenZeroDivide;
  error.subCode = 1340;
  error.canSubstitute = true;
  feedKeys({13});
  rt::ErrorOutcome outcome = rt::defaultErrorHandler(error);
  EXPECT_EQ(outcome.kind, rt::ErrorOutcome::Default);
  EXPECT_TRUE(outcome.substitute.isNumber());
  EXPECT_EQ(outcome.substitute.asInteger(), 0);
  EXPECT_EQ(rt::headless::keysLeft(), 1u);
}

TEST_F(TerminalTest, SuppressedErrorAlertEndsAsAfterQuit) {
  rt::setAlertsSuppressed(true);
  rt::ErrorInfo error;
  error.subCode = 1001;
  error.canRetry = true;
  EXPECT_THROW(rt::defaultErrorHandler(error), ProgramEnded);
  EXPECT_EQ(rt::errorLevel(), 1);
  rt::setErrorLevel(0);
}

}  // namespace
