// Connection parameters, console font and start screen.
#include "client/configuration.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "client/client_module.h"
#include "runtime/core/args.h"
#include "runtime/core/platform.h"
#include "runtime/terminal/alert.h"
#include "runtime/terminal/codepage.h"
#include "runtime/terminal/colour.h"
#include "runtime/terminal/screen.h"

#ifndef ZEMRA_DEFAULT_SERVER
#define ZEMRA_DEFAULT_SERVER "localhost"
#endif

namespace client {

namespace {

constexpr const char* kConfigFileName = "zclient.ini";
constexpr size_t kMaxLineColumns = 254;
constexpr size_t kTabStop = 3;
constexpr size_t kMaxPathCharacters = 259;
// What Notepad writes at the start of a file it saves as UTF-8.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Keys of the configuration file in the order they are looked up, with the
// position of the parameter each one sets.
constexpr std::array<std::pair<const char*, int>, 5> kKeys{{{"serverip", 0},
                                                            {"serverport", 1},
                                                            {"application", 2},
                                                            {"parameters", 3},
                                                            {"initdirectory", 4}}};

std::string trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string lowerCased(std::string key) {
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

std::optional<std::string> readWholeFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  std::fclose(file);
  return text;
}

// Existence apart from readability: a file that another program holds locked, or
// that grants no read right, still exists (and then reads as empty text). The file's
// directory entry is asked, with the same narrow path that fopen takes.
bool fileExists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::optional<std::string> environmentVariable(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

// A path that names the file wherever the program runs: a network path (two
// backslashes first) or a drive letter, a colon and a separator. Joined to the
// executable's folder, a drive path names no file (a colon cannot stand inside a
// path), and a network path a folder below the executable's (the system reads the
// doubled backslashes as one).
bool isWholePath(std::string_view name) {
  auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  const bool networkPath = name.starts_with("\\\\");
  const bool drivePath = name.size() >= 3 && isLetter(name[0]) && name[1] == ':' &&
                         (name[2] == '\\' || name[2] == '/');
  return networkPath || drivePath;
}

// Output at a position with a colour; the cursor ends just right of the text.
void say(int row, std::string_view text, const char* colour) {
  rt::setCursorPos(row, 0);
  rt::writeAtCursor(text, rt::colourPairToAttribute(colour));
}

}  // namespace

ConfigEnvironment defaultConfigEnvironment() {
  ConfigEnvironment environment;
  environment.executablePath = exeFilePath;
  environment.fileExists = fileExists;
  environment.readFile = readWholeFile;
  environment.alert = [](const std::string& message) { rt::alert(message, {"Ok"}, "W+/R,W+/B"); };
  environment.environment = environmentVariable;
  return environment;
}

ConfigEnvironment& configEnvironment() {
  static ConfigEnvironment environment = defaultConfigEnvironment();
  return environment;
}

ConnectionParams defaultParams() {
  return {rt::Value::text(ZEMRA_DEFAULT_SERVER), rt::Value::text("2011"),
          rt::Value::text("\\Talvexio.qvd\\ZemraRMT\\Zemra.exe"),
          rt::Value::text("\\talvexio.dat\\zemrasvr"),
          rt::Value::text("\\Talvexio.qvd\\ZemraRMT\\")};
}

std::vector<std::string> configLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  auto endLine = [&] {
    lines.push_back(std::move(line));
    line.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool lineFeedNext = i + 1 < text.size() && text[i + 1] == '\n';
    if ((c == '\r' || c == 141) && lineFeedNext) {
      endLine();
      ++i;
      continue;
    }
    // A lone line feed ends a line too: most editors outside Windows end lines so.
    if (c == '\n') {
      endLine();
      continue;
    }
    if (c == '\t') {
      if (line.size() + kTabStop - line.size() % kTabStop > kMaxLineColumns) endLine();
      line.append(kTabStop - line.size() % kTabStop, ' ');
      continue;
    }
    if (line.size() + 1 > kMaxLineColumns) endLine();
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::string_view configText(std::string_view bytes) {
  if (bytes.starts_with(kUtf8ByteOrderMark)) bytes.remove_prefix(kUtf8ByteOrderMark.size());
  if (!bytes.empty() && bytes.back() == 26) bytes.remove_suffix(1);
  return bytes;
}

std::string configFilePath(std::string_view executablePath, std::string_view fileName) {
  if (isWholePath(fileName)) return std::string(fileName);
  const size_t folderEnd = executablePath.rfind('\\');
  const std::string_view folder = folderEnd == std::string_view::npos
                                      ? std::string_view()
                                      : executablePath.substr(0, folderEnd + 1);
  return std::string(folder) + std::string(fileName);
}

std::vector<std::pair<std::string, std::string>> settingsList(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> settings;
  for (std::string_view line : configLines(text)) {
    if (isBlankText(line)) continue;
    line = line.substr(0, line.find('#'));
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string key = lowerCased(trimmed(line.substr(0, equals)));
    std::string value = trimmed(line.substr(equals + 1));
    if (isBlankText(value)) continue;
    settings.emplace_back(std::move(key), std::move(value));
  }
  return settings;
}

void resolveParams(ConnectionParams& params, int programArgumentCount,
                   const ConfigEnvironment& environment) {
  std::string fileName = kConfigFileName;
  if (programArgumentCount == 1) {
    fileName = params[0].asText();
    params[0] = rt::Value();
  }
  const std::string path = configFilePath(environment.executablePath(), fileName);

  if (isEmpty(params[0]) && environment.fileExists(path)) {
    environment.alert("File found: " + path);
    const std::string bytes = environment.readFile(path).value_or(std::string());
    const auto settings = settingsList(configText(bytes));
    for (const auto& [key, position] : kKeys) {
      for (const auto& setting : settings) {
        if (setting.first == key) {
          params[position] = rt::Value::text(setting.second);
          break;
        }
      }
    }
  }

  if (!isEmpty(params[0]) && (isEmpty(params[1]) || isEmpty(params[2]))) params[0] = rt::Value();
  if (isEmpty(params[0])) params = defaultParams();
  if (isEmpty(params[3])) params[3] = rt::Value::text("");
  if (isEmpty(params[4])) params[4] = rt::Value::text("");
}

int fontHeightForDesktopWidth(int64_t width) {
  if (width >= 1280) return 28;
  if (width >= 1200) return 22;
  if (width >= 1000) return 18;
  if (width >= 800) return 16;
  return 15;
}

std::string exeFilePath() {
  std::string path = rt::platform().executablePath();
  if (path.size() > kMaxPathCharacters) path.resize(kMaxPathCharacters);
  return path;
}

namespace script {

rt::Value RESOLVEPARAMS(rt::Args& args) {
  ConnectionParams params;
  for (int i = 0; i < 5; ++i) params[i] = args[i + 1];
  resolveParams(params, state().programArgumentCount, configEnvironment());
  for (int i = 0; i < 5; ++i) args.setRef(i + 1, params[i]);
  return rt::Value();
}

rt::Value EXEFILEPATH(rt::Args&) { return rt::Value::text(exeFilePath()); }

rt::Value WVTINITFONT(rt::Args&) {
  const ConfigEnvironment& environment = configEnvironment();
  std::string face = environment.environment("ZemraFont").value_or(std::string());
  rt::Value height = rt::leadingNumber(environment.environment("ZemraFontSize").value_or(""));

  callScript("WVT_SETCODEPAGE", {rt::Value::integer(255)});
  // Host and terminal in the same code page: characters pass untranslated.
  rt::selectCodePage("EN");
  rt::setTerminalCodePage("EN", "EN", false);

  if (isBlankText(face)) face = "Courier New";
  if (height.asDouble() == 0) {
    height =
        rt::Value::integer(fontHeightForDesktopWidth(callScript("WVT_GETSCREENWIDTH").asInteger()));
  }
  callScript("WVT_SETFONT",
             {rt::Value::text(face), height, rt::Value::integer(0), rt::Value::integer(0)});
  rt::setMode(25, 80);
  return rt::Value();
}

rt::Value BUILDLOGIN(rt::Args& args) {
  const size_t width = static_cast<size_t>(rt::maxCol()) + 1;
  const auto centred = [width](std::string_view text) {
    return rt::padText(text, width, rt::PadSide::Centre);
  };
  const std::string address = args.text(1);
  const std::string port = args.text(2);
  say(0, centred("Zemra Client 0.9.04-F"), "W+/r");
  say(10, centred("...Please Wait..."), "W+/N");
  say(12, centred("Securing Server Connection"), "W+/N");
  say(13, centred("Address[ " + address + " ]  Port[ " + port + " ]"), "W+/N");
  say(rt::maxRow(), centred(kSlogan), "W+/r");
  return rt::Value();
}

}  // namespace script
}  // namespace client
