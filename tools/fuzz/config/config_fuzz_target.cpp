// Reads the bytes as the configuration file: its lines, its settings, and the
// parameters resolved from them. Besides the sanitizers, the target checks what the
// reader promises: lines of at most 254 columns without a line end in them, keys
// lower-cased, values trimmed and without a comment, and five text parameters with
// an address, a port and an application when the resolution is done.
#include "config_fuzz_target.h"

#include <string>
#include <string_view>

#include "client/client_module.h"
#include "client/configuration.h"
#include "tools/fuzz/fuzz_check.h"

namespace fuzz {

void runConfigFile(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  for (const std::string& line : client::configLines(text)) {
    check(line.size() <= 254, "a line is wider than 254 columns");
    check(line.find('\n') == std::string::npos, "a line holds a line feed");
    check(line.find('\t') == std::string::npos, "a tab was not expanded");
  }
  for (const auto& [key, value] : client::settingsList(text)) {
    check(key.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos,
          "a key is not lower-cased");
    check(key.find('=') == std::string::npos, "a key holds the separator");
    check(key.find('#') == std::string::npos && value.find('#') == std::string::npos,
          "a comment was kept");
    check(!client::isBlankText(value), "a blank value was accepted");
    check(value.find_first_of(" \t\r\n") != 0 && value.back() != ' ', "a value is not trimmed");
  }

  client::ConfigEnvironment environment;
  environment.executablePath = [] { return std::string("C:\\Zemra\\zclient.exe"); };
  environment.fileExists = [](const std::string& path) { return path == "C:\\Zemra\\zclient.ini"; };
  environment.readFile = [text](const std::string&) { return std::string(text); };
  environment.alert = [](const std::string&) {};
  environment.environment = [](const char*) { return std::optional<std::string>(); };
  client::ConnectionParams params;
  client::resolveParams(params, 0, environment);
  checkResolved(params);
}

}  // namespace fuzz
