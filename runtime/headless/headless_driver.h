// A terminal driver without a screen, for native tests: it records every Redraw run,
// reads keys from a queue that the test fills, and answers property requests from
// a table that the test sets (codes 13 and 14, screen positioning and key input,
// answer true unless set otherwise; other codes go to the base Info operation).
//
// Typical use:
//
//   rt::headless::Session screen;           // starts a terminal with "HEADLESS"
//   rt::writeAt(2, 5, "abc");
//   EXPECT_EQ(rt::headless::runs(), (std::vector<rt::headless::RedrawRun>{{2, 5, 3}}));
//   rt::headless::feedKeys({'y', 13});
//   EXPECT_EQ(rt::inkey(0), 'y');
//
// Everything works on the calling thread's current terminal object.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/terminal/driver.h"

namespace rt::headless {

constexpr const char* kDriverName = "HEADLESS";

// Registers the driver unless it is registered already, and returns its driver id.
// A program calls it from its entry (a test program from its main), with its modules.
int registerDriver();

// One Redraw call: row, first column, count of cells.
struct RedrawRun {
  int row = 0;
  int col = 0;
  int count = 0;
  bool operator==(const RedrawRun&) const = default;
};

// The Redraw runs recorded since the start or the last clearRuns().
std::vector<RedrawRun> runs();
void clearRuns();
int refreshCount();  // Refresh calls since the start

// Keys that ReadKey returns, oldest first; 0 once they are used up.
void feedKeys(std::initializer_list<int> keys);
void feedKey(int key);
size_t keysLeft();
// Called by ReadKey when the queue is empty (a test looks at the screen while a
// key read waits, or makes keys on demand); its result is the key read, 0 for none.
// An empty function removes it.
void setKeySource(std::function<int()> source);

// The answer to a property code (replaces the driver's own); clearInfo() removes it.
void setInfo(int code, Value result);
void clearInfo(int code);

// The characters of one screen row as text (low bytes), for checks.
std::string rowText(int row);

// Starts a terminal with the headless driver (registered already) for the calling
// thread (stopping a running one first) at rows x cols, with nothing pending; stops it at the end.
class Session {
 public:
  explicit Session(int rows = 25, int cols = 80);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  Terminal* terminal() const { return terminal_; }

 private:
  Terminal* terminal_;
};

}  // namespace rt::headless
