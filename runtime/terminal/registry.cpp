// The driver registry, the choice of the driver at start, and the life of terminal
// objects (current object per thread, handles, the re-entrant lock).
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <set>

#include "runtime/core/platform.h"
#include "runtime/core/symbols.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/program.h"
#include "runtime/terminal/terminal.h"
#include "runtime/terminal/terminal_internal.h"
#include "runtime/terminal/terminal_state.h"

namespace rt {
namespace {

constexpr size_t kMaxDrivers = 32;

// The registry lives in the terminal layer's shared state, and a driver's id is its index in this
// vector, so install, registerDriver and currentDriverName all read ids as positions here.
std::vector<DriverRecord>& drivers() { return detail::terminalLayer().drivers; }

// Every terminal object that exists, so that a handle can be checked before use.
std::mutex& liveMutex() {
  // Function-local statics are built on first use, so a Terminal made during static start-up still
  // finds the set and its mutex.
  static std::mutex m;
  return m;
}
std::set<const Terminal*>& liveTerminals() {
  static std::set<const Terminal*> s;
  return s;
}

// The calling thread's terminal; the destructor clears it when that object is destroyed on this
// thread.
thread_local Terminal* current = nullptr;
// The terminal object that startTerminal made for the program, and its driver.
thread_local std::unique_ptr<Terminal> started;
thread_local const DriverRecord* startedDriver = nullptr;

// Only ASCII letters are matched without case; an empty name never matches, so an absent switch
// falls through to the next choice in chooseDriver.
const DriverRecord* findDriver(std::string_view name) {
  if (name.empty()) return nullptr;
  for (const DriverRecord& d : drivers())
    if (detail::equalsIgnoringCase(d.name, name)) return &d;
  return nullptr;
}

// Gives `t` the base operations, overridden by the driver's FuncInit, and the
// driver's id. The driver keeps the base table so that its operations can still
// reach them.
bool install(Terminal* t, const DriverRecord& driver) {
  t->ops = baseOperations();
  // Grows to at least one slot per registered driver and never shrinks, so any driver id can index
  // localData.
  t->localData.resize(std::max(t->localData.size(), drivers().size()), nullptr);
  // The id is the record's position, so `driver` must be an element of drivers() and not a copy.
  t->driverId = static_cast<int>(&driver - drivers().data());
  // The driver gets the base operations before its FuncInit overrides them in t->ops.
  if (driver.superTable) *driver.superTable = t->ops;
  // On failure t->ops is left partly overridden and driverId already set.
  if (!driver.funcInit(t->ops)) return false;
  detail::completeDriverTable(t->ops);
  return true;
}

}  // namespace

namespace detail {

std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // The size check comes first, so strings of different length are never copied.
  return a.size() == b.size() && upperAscii(a) == upperAscii(b);
}

}  // namespace detail

Terminal::Terminal() {
  std::lock_guard<std::mutex> guard(liveMutex());
  // Registered at construction so that terminalFromValue can check a handle's address.
  liveTerminals().insert(this);
}

Terminal::~Terminal() {
  std::lock_guard<std::mutex> guard(liveMutex());
  liveTerminals().erase(this);
  if (current == this) current = nullptr;
}

bool registerDriver(const DriverRecord& driver) {
  if (driver.name == nullptr || driver.funcInit == nullptr) return false;
  // Refused when 32 drivers exist or the name is taken, ignoring case: "Win" after "WIN" fails.
  if (drivers().size() >= kMaxDrivers || findDriver(driver.name) != nullptr) return false;
  drivers().push_back(driver);
  // The driver's id variable receives its index, e.g. 0 for the first driver.
  if (driver.driverId) *driver.driverId = static_cast<int>(drivers().size() - 1);
  return true;
}

std::vector<std::string> registeredDrivers() {
  std::vector<std::string> names;
  for (const DriverRecord& d : drivers()) names.emplace_back(d.name);
  return names;
}

// Order: the switch, then the BS_GT variable, then the first registered driver whose
// BS_GT_<NAME>_DEFAULT symbol exists, e.g. BS_GT_WIN_DEFAULT for "win"; null when none applies.
const DriverRecord* chooseDriver(std::string_view driverSwitch) {
  if (const DriverRecord* d = findDriver(driverSwitch)) return d;
  if (const char* env = std::getenv("BS_GT")) {
    if (const DriverRecord* d = findDriver(env)) return d;
  }
  for (const DriverRecord& d : drivers()) {
    if (findFunction("BS_GT_" + detail::upperAscii(d.name) + "_DEFAULT") != nullptr) return &d;
  }
  return nullptr;
}

Terminal* currentTerminal() { return current; }

// Returns the previous object so a caller can put it back.
Terminal* setCurrentTerminal(Terminal* t) {
  Terminal* previous = current;
  current = t;
  return previous;
}

void TerminalDeleter::operator()(Terminal* t) const { delete t; }

// The object gets only the base operations and is not put into the started slot or made current.
TerminalPtr makeTerminal(int rows, int cols) {
  TerminalPtr t(new Terminal());
  t->ops = baseOperations();
  t->localData.assign(drivers().size(), nullptr);
  t->ops.ResizeBuffer(t.get(), rows, cols);
  t->ops.DiscardChanges(t.get());
  return t;
}

bool installDriver(Terminal* t, std::string_view driverName) {
  const DriverRecord* driver = findDriver(driverName);
  return t != nullptr && driver != nullptr && install(t, *driver);
}

void startTerminal(std::string_view driverSwitch) {
  // A second call does nothing; the first object and driver stay.
  if (started) return;
  const DriverRecord* driver = chooseDriver(driverSwitch);
  if (driver == nullptr) internalError(9998, "Screen driver initialization failure");
  auto t = std::make_unique<Terminal>();
  // internalError does not return, so a failed install never reaches the assignments below.
  if (!install(t.get(), *driver)) internalError(9998, "Screen driver initialization failure");
  started = std::move(t);
  startedDriver = driver;
  current = started.get();
  Platform& p = platform();
  detail::TerminalLock lock(current);
  // Init runs under the terminal's lock, with standard handles 0, 1 and 2.
  current->ops.Init(current, p.standardHandle(0), p.standardHandle(1), p.standardHandle(2));
}

void stopTerminal() {
  if (!started) return;
  {
    // The lock's scope ends before reset, so its mutex is released before the object that holds it
    // is destroyed.
    detail::TerminalLock lock(started.get());
    started->ops.Exit(started.get());
  }
  if (current == started.get()) current = nullptr;
  started.reset();
  startedDriver = nullptr;
}

std::string currentDriverName() {
  Terminal* t = current;
  // Empty when there is no current terminal or its id is outside the registry.
  if (t == nullptr || t->driverId < 0 || t->driverId >= static_cast<int>(drivers().size()))
    return "";
  return drivers()[t->driverId].name;
}

bool lockTerminal(Terminal* t) {
  if (t == nullptr) return false;
  t->mutex.lock();
  // lockDepth counts the holds; every lockTerminal needs a matching unlockTerminal.
  ++t->lockDepth;
  return true;
}

void unlockTerminal(Terminal* t) {
  if (t == nullptr) return;
  --t->lockDepth;
  t->mutex.unlock();
}

Value terminalHandle(Terminal* t) {
  if (t == nullptr) return Value();
  // The handle carries only the address; terminalFromValue checks it is still live before use.
  return Value::pointer(std::make_shared<PointerData>("terminal", t, nullptr));
}

Terminal* terminalFromValue(const Value& v) {
  const PointerRef& p = v.asPointer();
  if (!p || p->kind != "terminal") return nullptr;
  auto* t = static_cast<Terminal*>(p->data);
  std::lock_guard<std::mutex> guard(liveMutex());
  // A destroyed terminal's address is gone from the set, so a stale handle yields null.
  return liveTerminals().count(t) ? t : nullptr;
}

// No null check: t must not be null.
TerminalOps& terminalOps(Terminal* t) { return t->ops; }

Value terminalNotifier(Terminal* t) { return t != nullptr ? t->notifier : Value(); }

void* driverLocalData(Terminal* t, int driverId) {
  if (t == nullptr || driverId < 0 || driverId >= static_cast<int>(t->localData.size()))
    return nullptr;
  return t->localData[driverId];
}

void setDriverLocalData(Terminal* t, int driverId, void* data) {
  if (t == nullptr || driverId < 0) return;
  // A slot past the end grows the vector, the new slots null.
  if (driverId >= static_cast<int>(t->localData.size())) t->localData.resize(driverId + 1);
  t->localData[driverId] = data;
}

}  // namespace rt
