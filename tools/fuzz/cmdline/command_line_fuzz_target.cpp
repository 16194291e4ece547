// Splits the bytes as the program's command line, takes out the runtime switches,
// chooses the terminal driver by the switch, and resolves the connection parameters
// from the arguments that remain, as the start of the program does (the driver is
// only looked up, not started). A configuration file "zclient.ini" and one named
// "site.ini" exist beside the executable. Besides the sanitizers, the target checks:
// no argument keeps a double quote; quoting each argument and joining them splits
// back into the same arguments; the switches and the other arguments together are
// the arguments in their order, and no switch stays among the others; the resolved
// parameters are five texts with an address, a port and an application.
#include "command_line_fuzz_target.h"

#include <string>
#include <string_view>
#include <vector>

#include "client/configuration.h"
#include "runtime/terminal/program.h"
#include "runtime/terminal/terminal.h"
#include "tools/fuzz/fuzz_check.h"

namespace fuzz {

void runCommandLine(const uint8_t* data, size_t size) {
  const std::string_view commandLine(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> arguments = rt::splitCommandLine(commandLine);

  std::string quoted;
  for (const std::string& argument : arguments) {
    check(argument.find('"') == std::string::npos, "an argument keeps a double quote");
    quoted += "\"" + argument + "\" ";
  }
  check(rt::splitCommandLine(quoted) == arguments, "quoted arguments split differently");

  std::vector<std::string> kept = arguments;
  const rt::RuntimeSwitches switches = rt::takeRuntimeSwitches(kept);
  check(kept.size() + switches.all.size() == arguments.size(), "an argument was lost");
  size_t nextKept = 0, nextSwitch = 0;
  for (const std::string& argument : arguments) {
    if (rt::isRuntimeSwitch(argument)) {
      check(nextSwitch < switches.all.size() && switches.all[nextSwitch++] == argument,
            "the switches are not the arguments' switches in order");
    } else {
      check(nextKept < kept.size() && kept[nextKept++] == argument,
            "the other arguments are not kept in order");
    }
  }
  rt::chooseDriver(switches.driver);

  client::ConnectionParams params;
  for (size_t i = 0; i < params.size() && i < kept.size(); ++i) {
    params[i] = rt::Value::text(kept[i]);
  }
  client::ConfigEnvironment environment;
  environment.executablePath = [] { return std::string("C:\\Zemra\\zclient.exe"); };
  environment.fileExists = [](const std::string& path) {
    return path == "C:\\Zemra\\zclient.ini" || path == "C:\\Zemra\\site.ini";
  };
  environment.readFile = [](const std::string& path) {
    return std::string(path.ends_with("site.ini")
                           ? "serverip = 10.0.0.7\r\nserverport=2011\r\napplication=app\r\n"
                           : "serverip=host\r\n");
  };
  environment.alert = [](const std::string&) {};
  environment.environment = [](const char*) { return std::optional<std::string>(); };
  client::resolveParams(params, static_cast<int>(kept.size()), environment);
  checkResolved(params);
}

}  // namespace fuzz
