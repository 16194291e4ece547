// The Windows entry in real processes: the probe programs (console and GUI
// subsystem) are started with command lines, and their output and exit codes are
// checked.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

struct Outcome {
  // Starts at all ones, so an outcome returned after CreateProcessA fails never matches an
  // expected exit code of 0.
  DWORD exitCode = 0xFFFFFFFF;
  std::string out;
  std::string err;
};

std::string besideThisProgram(const char* name) {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path, length);
  // Keeps the running test's path up to and including the last slash or backslash. For example
  // "C:\t\x.exe" gives "C:\t\" + name; with no separator, npos + 1 is 0, so only the name is used.
  return dir.substr(0, dir.find_last_of("\\/") + 1) + name;
}

std::string readAll(HANDLE pipe) {
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  return text;
}

// Runs the probe with the command line's arguments part; stdout and stderr are read
// through files so that neither pipe can fill up and block the probe.
Outcome runProbe(const char* probe, const std::string& arguments) {
  // Handles are inheritable so the child receives the write ends. The read ends are then marked
  // non-inheritable so the child holds no copy of them.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE outRead, outWrite, errRead, errWrite;
  CreatePipe(&outRead, &outWrite, &inherit, 1 << 16);
  CreatePipe(&errRead, &errWrite, &inherit, 1 << 16);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  // The probe path is quoted so a directory containing blanks stays one token. The arguments go in
  // unchanged so that the probe's own splitting is what gets tested.
  std::string line = "\"" + besideThisProgram(probe) + "\" " + arguments;
  Outcome outcome;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    ADD_FAILURE() << "cannot start " << line;
    return outcome;
  }
  // The parent's copies of the write ends must be closed, or readAll would never see the pipe end
  // and would block.
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  outcome.out = readAll(outRead);
  outcome.err = readAll(errRead);
  // A probe still running after 60 s makes GetExitCodeProcess report STILL_ACTIVE rather than an
  // exit code.
  WaitForSingleObject(process.hProcess, 60000);
  GetExitCodeProcess(process.hProcess, &outcome.exitCode);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(outRead);
  CloseHandle(errRead);
  return outcome;
}

// Collects the text between each "ARG[" and the next "]" plus newline, accepting "\r\n" as well.
// For example "ARG[a b]\nARG[]\n" gives {"a b", ""}, so empty arguments survive.
std::vector<std::string> argumentsSeen(const std::string& out) {
  std::vector<std::string> args;
  size_t pos = 0;
  while ((pos = out.find("ARG[", pos)) != std::string::npos) {
    size_t end = out.find("]\n", pos);
    if (end == std::string::npos) end = out.find("]\r\n", pos);
    if (end == std::string::npos) break;
    args.push_back(out.substr(pos + 4, end - pos - 4));
    pos = end;
  }
  return args;
}

struct LineCase {
  const char* name;
  const char* arguments;
  std::vector<std::string> expected;
};

class EntrySplit : public ::testing::TestWithParam<std::tuple<const char*, LineCase>> {};

TEST_P(EntrySplit, MainGetsTheSplitArgumentsWithoutSwitches) {
  const auto& [probe, c] = GetParam();
  Outcome outcome = runProbe(probe, c.arguments);
  EXPECT_EQ(outcome.exitCode, 0u) << outcome.err;
  EXPECT_NE(outcome.out.find("ENTRY 1"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("DRIVER HEADLESS"), std::string::npos) << outcome.out;
  EXPECT_EQ(argumentsSeen(outcome.out), c.expected) << outcome.out;
}

// The last three cases show that words beginning "//" or "--BS:" (in any letter case) are taken
// out before MAIN, while "/x" and "-bs:y" are passed through.
const LineCase kLines[] = {
    {"None", "", {}},
    {"Blanks", "a  b   c", {"a", "b", "c"}},
    {"Tabs", "a\tb", {"a", "b"}},
    {"Quoted", "\"a b\" c", {"a b", "c"}},
    {"QuoteInside", "x\"y z\"w", {"xy zw"}},
    {"EmptyQuoted", "a \"\" b", {"a", "", "b"}},
    {"Switches", "//NOALERT x --BS:foo y //GTHEADLESS", {"x", "y"}},
    {"SwitchCase", "--bS:INFO z", {"z"}},
    {"NotSwitches", "/x -bs:y", {"/x", "-bs:y"}},
};

INSTANTIATE_TEST_SUITE_P(
    Table, EntrySplit,
    ::testing::Combine(::testing::Values("entry_probe.exe", "entry_probe_gui.exe"),
                       ::testing::ValuesIn(kLines)),
    [](const auto& info) {
      // Names each test after its case plus the probe kind, for example "QuotedGui".
      return std::string(std::get<1>(info.param).name) +
             (std::string(std::get<0>(info.param)).find("gui") != std::string::npos ? "Gui"
                                                                                    : "Console");
    });

struct ExitCase {
  const char* arguments;
  DWORD exitCode;
};

class EntryExitCode : public ::testing::TestWithParam<ExitCase> {};

TEST_P(EntryExitCode, IsTheErrorLevel) {
  Outcome outcome = runProbe("entry_probe.exe", GetParam().arguments);
  EXPECT_EQ(outcome.exitCode, GetParam().exitCode) << outcome.out << outcome.err;
}

// "quit" ends with the level 4 set just before. "error" ends with 1, not the 99 that the probe
// would set after raiseError.
INSTANTIATE_TEST_SUITE_P(Table, EntryExitCode,
                         ::testing::Values(ExitCase{"", 0}, ExitCase{"level 3", 3},
                                           ExitCase{"level 0", 0}, ExitCase{"quit", 4},
                                           ExitCase{"error", 1}));

TEST(EntryErrorAlert, QuitWritesTheErrorAndTheCallStack) {
  // The GUI probe writes the error report to stderr: the subcode, the description and MAIN from
  // the call stack.
  Outcome outcome = runProbe("entry_probe_gui.exe", "error");
  EXPECT_EQ(outcome.exitCode, 1u);
  EXPECT_NE(outcome.err.find("1001"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("Undefined function"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("MAIN"), std::string::npos) << outcome.err;
}

TEST(EntryErrorAlert, NoAlertSwitchStillEndsWithOne) {
  // With //NOALERT the description is still written and the exit code is still 1.
  Outcome outcome = runProbe("entry_probe.exe", "error //NOALERT");
  EXPECT_EQ(outcome.exitCode, 1u);
  EXPECT_NE(outcome.err.find("Undefined function"), std::string::npos) << outcome.err;
}

}  // namespace
