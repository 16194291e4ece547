// Terminal objects: their life, the calling thread's current one, their handles as
// script values, the lock, and the driver registry's choice of the driver at start.
// Portable: no Windows header. Drivers see runtime/terminal/driver.h; the screen
// services, colours, code pages, keys, alert box and trace have headers of their own.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/terminal/driver.h"

namespace rt {

// Frees a terminal object that makeTerminal made.
struct TerminalDeleter {
  void operator()(Terminal* t) const;
};
using TerminalPtr = std::unique_ptr<Terminal, TerminalDeleter>;

// The calling thread's terminal object, or null when there is none.
Terminal* currentTerminal();

// Makes a terminal object of rows x cols without a driver: its table holds the base
// operations. For tests and tools; startTerminal makes the program's own.
TerminalPtr makeTerminal(int rows = 25, int cols = 80);
// Makes `t` the calling thread's current terminal object (null: none); returns the
// previous one.
Terminal* setCurrentTerminal(Terminal* t);

// A terminal object as a script value (pointer kind "terminal"), and back. The value
// does not own the object; terminalFromValue gives null for any other value and for
// a terminal object that no longer exists.
Value terminalHandle(Terminal* t);
Terminal* terminalFromValue(const Value& v);

// The names of the registered drivers, in registration order.
std::vector<std::string> registeredDrivers();
// The name of the running driver of the calling thread's terminal ("" when none).
std::string currentDriverName();

// The terminal object's lock counts re-entries of the thread that holds it.
bool lockTerminal(Terminal* t);
void unlockTerminal(Terminal* t);

// Starts the terminal with the chosen driver (switch, BS_GT environment variable,
// BS_GT_<name>_DEFAULT symbol); internal error 9998 "Screen driver initialization
// failure" when none can be chosen. Stops it again.
void startTerminal(std::string_view driverSwitch);
void stopTerminal();
// The driver that startTerminal would choose (null when none).
const DriverRecord* chooseDriver(std::string_view driverSwitch);
// Gives a terminal object the registered driver of that name as startTerminal gives
// it the chosen one: the base operations copied into the driver's super table, then
// its FuncInit, and its driver id. Init is the caller's to call. False when there is
// no such driver or its FuncInit refuses.
bool installDriver(Terminal* t, std::string_view driverName);

}  // namespace rt
