// Configuration and start screen: the five connection parameters (command line,
// configuration file beside the executable, built-in defaults), the console font,
// and the start screen.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/core/args.h"

namespace client::script {

rt::Value RESOLVEPARAMS(rt::Args& args);
rt::Value EXEFILEPATH(rt::Args& args);  // private to the module
rt::Value WVTINITFONT(rt::Args& args);
rt::Value BUILDLOGIN(rt::Args& args);

}  // namespace client::script

namespace client {

// What the configuration reads from outside. The defaults use the platform's
// executable path, the file system, the environment and the runtime's alert box;
// tests install their own.
struct ConfigEnvironment {
  std::function<std::string()> executablePath;
  std::function<bool(const std::string& path)> fileExists;
  // The whole file as bytes; none when it cannot be opened.
  std::function<std::optional<std::string>(const std::string& path)> readFile;
  std::function<void(const std::string& message)> alert;
  // An environment variable; none when it is not set.
  std::function<std::optional<std::string>(const char* name)> environment;
};

ConfigEnvironment& configEnvironment();
ConfigEnvironment defaultConfigEnvironment();

// Server address, server port, application, application parameters, initial
// directory; NIL for an absent one.
using ConnectionParams = std::array<rt::Value, 5>;

// Resolves the parameters in place. `programArgumentCount` is the number of the
// program's own arguments (runtime switches excluded).
void resolveParams(ConnectionParams& params, int programArgumentCount,
                   const ConfigEnvironment& environment);

// The built-in defaults, used all together.
ConnectionParams defaultParams();

// The path of the configuration file named `fileName`: a whole path (a drive letter,
// a colon and a backslash or slash, or two backslashes: a network path) as it is;
// anything else, also a path that starts with one backslash, beside the executable:
// its folder, up to and with its last backslash, followed by the name. A name with a
// drive but no separator after it ("C:site.ini") is no whole path: it would be read
// from that drive's current folder, which the user does not see.
std::string configFilePath(std::string_view executablePath, std::string_view fileName);
// The text of a configuration file's bytes: without a UTF-8 byte-order mark at its
// start and without a last byte 26 (Ctrl+Z).
std::string_view configText(std::string_view bytes);
// The lines of a configuration file: CR LF, a lone LF and the pair 141, 10 end a
// line, tabs expand to the next multiple of 3 columns, a line over 254 columns
// continues as the next one.
std::vector<std::string> configLines(std::string_view text);
// The accepted (key, value) pairs of a configuration file, in file order.
std::vector<std::pair<std::string, std::string>> settingsList(std::string_view text);

// The console font height for a desktop width in pixels.
int fontHeightForDesktopWidth(int64_t width);

// The executable's path, at most 259 characters; empty when the system cannot give it.
std::string exeFilePath();

// The last row of the start screen.
inline constexpr std::string_view kSlogan = "Remote applications at your fingertips";

}  // namespace client
