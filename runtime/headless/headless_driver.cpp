// The headless driver: Redraw runs recorded, keys from a queue, properties from a
// table. Its state lives in its local-data slot of the terminal object.
#include "runtime/headless/headless_driver.h"

#include <algorithm>
#include <deque>
#include <map>

#include "runtime/terminal/driver.h"
#include "runtime/terminal/screen.h"
#include "runtime/terminal/terminal.h"

namespace rt::headless {
namespace {

// Per-terminal state, created in init and deleted in exitDriver. Runs and refreshes only grow,
// keys is consumed oldest first, info overrides property answers, and keySource supplies keys once
// the queue is empty.
struct State {
  std::vector<RedrawRun> runs;
  int refreshes = 0;
  std::deque<int> keys;
  std::map<int, Value> info;
  std::function<int()> keySource;
};

// The base operations; its address goes into the driver record, and Init, Exit, Refresh and Info
// forward to it.
TerminalOps super{};
// Its address goes into the driver record; registerDriver returns the value read from here, -1
// until it is set.
int driverId = -1;

State* state(Terminal* t) { return static_cast<State*>(driverLocalData(t, driverId)); }

// Null when the calling thread has no terminal, which turns every test helper below into a no-op
// or an empty answer.
State* currentState() {
  Terminal* t = currentTerminal();
  return t ? state(t) : nullptr;
}

// The state is attached before the base Init runs, so this driver's operations called from within
// it already find their state.
void init(Terminal* t, intptr_t in, intptr_t out, intptr_t err) {
  setDriverLocalData(t, driverId, new State);
  super.Init(t, in, out, err);
}

// The state stays attached while the base Exit runs, so operations it calls still see it; only
// then is the slot cleared and the state freed.
void exitDriver(Terminal* t) {
  State* s = state(t);
  super.Exit(t);
  setDriverLocalData(t, driverId, nullptr);
  delete s;
}

void redraw(Terminal* t, int row, int col, int count) {
  if (State* s = state(t)) s->runs.push_back(RedrawRun{row, col, count});
}

void refresh(Terminal* t) {
  if (State* s = state(t)) ++s->refreshes;
  super.Refresh(t);
}

std::string version(Terminal*, int kind) {
  return kind == 0 ? kDriverName : "Bastrel Terminal: headless driver for tests";
}

// The order is a test-set answer, then the built-in true for 13 and 14, then the base operation;
// so setInfo(13, Value::logical(false)) overrides the default.
bool info(Terminal* t, int code, InfoRequest& request) {
  if (State* s = state(t)) {
    auto found = s->info.find(code);
    if (found != s->info.end()) {
      request.setResult(found->second);
      return true;
    }
  }
  if (code == 13 || code == 14) {
    request.setResult(Value::logical(true));
    return true;
  }
  return super.Info(t, code, request);
}

// An empty queue without a key source reads as 0, no key.
int readKey(Terminal* t, int) {
  State* s = state(t);
  if (s == nullptr) return 0;
  if (s->keys.empty()) return s->keySource ? s->keySource() : 0;
  int key = s->keys.front();
  s->keys.pop_front();
  return key;
}

bool funcInit(TerminalOps& table) {
  table.Init = init;
  table.Exit = exitDriver;
  table.Redraw = redraw;
  table.Refresh = refresh;
  table.Version = version;
  table.Info = info;
  table.ReadKey = readKey;
  return true;
}

}  // namespace

// Looks the name up first, so repeated calls register once; either way the stored id is returned.
int registerDriver() {
  const std::vector<std::string> names = registeredDrivers();
  if (std::find(names.begin(), names.end(), kDriverName) == names.end()) {
    rt::registerDriver(DriverRecord{kDriverName, funcInit, &super, &driverId});
  }
  return driverId;
}

std::vector<RedrawRun> runs() {
  State* s = currentState();
  return s ? s->runs : std::vector<RedrawRun>{};
}

void clearRuns() {
  if (State* s = currentState()) s->runs.clear();
}

int refreshCount() {
  State* s = currentState();
  return s ? s->refreshes : 0;
}

void feedKeys(std::initializer_list<int> keys) {
  for (int key : keys) feedKey(key);
}

void feedKey(int key) {
  if (State* s = currentState()) s->keys.push_back(key);
}

size_t keysLeft() {
  State* s = currentState();
  return s ? s->keys.size() : 0;
}

void setKeySource(std::function<int()> source) {
  if (State* s = currentState()) s->keySource = std::move(source);
}

void setInfo(int code, Value result) {
  if (State* s = currentState()) s->info[code] = std::move(result);
}

void clearInfo(int code) {
  if (State* s = currentState()) s->info.erase(code);
}

// Walks columns from 0 until GetScreenCell reports failure, keeping only the low byte of each
// character.
std::string rowText(int row) {
  Terminal* t = currentTerminal();
  std::string text;
  if (t == nullptr) return text;
  ScreenCell cell;
  for (int col = 0; terminalOps(t).GetScreenCell(t, row, col, &cell); ++col) {
    text += static_cast<char>(cell.character & 0xFF);
  }
  return text;
}

// Any running terminal is stopped first. The mode changes only when the size differs from the
// started one; DiscardChanges then drops what the change left pending, and clearRuns forgets runs
// recorded during start-up, so a test sees only its own drawing.
Session::Session(int rows, int cols) {
  stopTerminal();
  startTerminal(kDriverName);
  terminal_ = currentTerminal();
  if (terminal_ && (rows != maxRow() + 1 || cols != maxCol() + 1)) {
    terminalOps(terminal_).SetMode(terminal_, rows, cols);
    terminalOps(terminal_).DiscardChanges(terminal_);
  }
  clearRuns();
}

Session::~Session() { stopTerminal(); }

}  // namespace rt::headless
