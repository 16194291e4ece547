// The start procedure, login, terminal connection, session loop and call-outs,
// against stand-ins for the console window and the connection operations.
#include "client/session.h"

#include "client/client_module.h"
#include "client/waits.h"

#if defined(_WIN32)
#include <windows.h>

#include <chrono>

#include "client/windows_waits.h"
#endif
#include "client_fixture.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/terminal/keys.h"
#include "runtime/terminal/screen.h"

namespace client_test {
namespace {

using client::state;

const std::string kMarker = "|/END\\|";

// A row of 80 columns with the text centred: half the spare blanks, rounded down, left.
std::string centredRow(std::string_view text) {
  const size_t left = (80 - text.size()) / 2;
  return std::string(left, ' ') + std::string(text) + std::string(80 - text.size() - left, ' ');
}

std::string number10(int64_t n) {
  std::string digits = std::to_string(n);
  return std::string(10 - digits.size(), ' ') + digits;
}

TEST(KeyLineTest, ForwardsCodesBelow1000ExceptZero) {
  const std::vector<std::pair<int, bool>> cases{{0, false},    {65, true},    {-1, true},
                                                {-40, true},   {999, true},   {1000, false},
                                                {1002, false}, {1101, false}, {256, true}};
  for (const auto& [code, forwarded] : cases) {
    EXPECT_EQ(client::isForwardedKey(code), forwarded) << code;
  }
  EXPECT_EQ(client::keyLine(13), "13\r\n");
  EXPECT_EQ(client::keyLine(-1), "-1\r\n");
}

TEST(SessionEndTest, EndsOnClosedAbortedOrReset) {
  for (int64_t code : {-2, 10053, 10054}) EXPECT_TRUE(client::endsSession(code));
  for (int64_t code : {0, -1, -3, -4, 2, 10060}) EXPECT_FALSE(client::endsSession(code));
}

class SessionTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    login_ = std::make_shared<FakePeer>();
    terminalPeer_ = std::make_shared<FakePeer>();
    fakes().peers[2011] = login_;
    fakes().peers[2012] = terminalPeer_;
  }

  rt::Value runMain(std::initializer_list<const char*> arguments) {
    std::vector<rt::Value> values;
    for (const char* a : arguments) values.push_back(rt::Value::text(a));
    std::vector<rt::CallArg> args(values.begin(), values.end());
    return rt::callByName("MAIN", args);
  }

  std::shared_ptr<FakePeer> login_;
  std::shared_ptr<FakePeer> terminalPeer_;
};

TEST_F(SessionTest, KeysAreSentOnlyOnTheTerminalConnection) {
  rt::callByName("WVT_KEY", {rt::Value::integer(65)});
  EXPECT_TRUE(callsStartingWith("INETSENDALL").empty());

  state().commSocket =
      rt::callByName("INETCONNECT", {rt::Value::text("h"), rt::Value::integer(2012)});
  for (int code : {65, 0, -1, 1002, 1101, 13}) {
    EXPECT_EQ(rt::callByName("WVT_KEY", {rt::Value::integer(code)}).asInteger(), 0);
  }
  EXPECT_EQ(terminalPeer_->sent, "65\r\n-1\r\n13\r\n");
}

TEST_F(SessionTest, TimerIdsSelectTheirWork) {
  rt::keyboardPut("abc");
  rt::callByName("WVT_TIMER", {rt::Value::integer(4242)});
  rt::callByName("WVT_TIMER", {rt::Value::integer(client::kKeyDrainTimer)});
  EXPECT_EQ(rt::inkey(-1), 'b');
  rt::callByName("WVT_TIMER", {rt::Value::integer(client::kTypeAheadTimer)});
  EXPECT_EQ(rt::inkey(-1), 0);
  EXPECT_EQ(rt::callByName("WVT_TIMER", {rt::Value::integer(1)}).asInteger(), 0);
}

TEST_F(SessionTest, KeysAreLeftToWhatABlockWaitsInWhileItIsApplied) {
  state().isReceiving = true;
  rt::keyboardPut("q");
  for (int timer : {client::kKeyDrainTimer, client::kTypeAheadTimer})
    rt::callByName("WVT_TIMER", {rt::Value::integer(timer)});
  EXPECT_EQ(rt::inkey(-1), 'q');
  state().isReceiving = false;
}

TEST_F(SessionTest, UnreachableServerShowsTheFailureScreen) {
  fakes().peers.erase(2011);
  rt::keyboardPut("x");
  const rt::Value result = runMain({"127.0.0.1", "2011", "app"});
  EXPECT_TRUE(result.isNil());
  EXPECT_EQ(rowText(17), centredRow("Can't connect with 127.0.0.1 : Connection failed"));
  EXPECT_EQ(rowText(18), centredRow("Press a key to terminate the program..."));
  EXPECT_EQ(cell(17, 40).colour, 0x0F);
  EXPECT_TRUE(callsStartingWith("INETCLOSE").empty());
  EXPECT_TRUE(callsStartingWith("INETCLEANUP").empty());
  EXPECT_EQ(rt::inkey(-1), 0);  // the key was taken
}

TEST_F(SessionTest, FullSessionFromLoginLineToStatistics) {
  login_->incoming = "CONNECT;first;2012;more\r\n";
  const std::string block = "<CRS>5;6;1</CRS>";
  terminalPeer_->incoming = block + kMarker;
  terminalPeer_->closedByPeer = true;
  platform_.clockStep = 0.25;

  const rt::Value result = runMain({"127.0.0.1", "2011", "app", "par", "dir"});

  EXPECT_EQ(result.asInteger(), 0);
  EXPECT_EQ(login_->sent, "ZEMRA|app|par|dir|\r\nARCONNECTED\r\n");
  EXPECT_EQ(rt::cursorRow(), 5);
  EXPECT_EQ(fakes().timersSet, (std::vector<int>{5001, 5002, 5020, 5010}));
  EXPECT_EQ(fakes().timersKilled, (std::vector<int>{5001, 5002, 5020, 5010}));
  EXPECT_EQ(callsStartingWith("WVT_SETTITLE"),
            (std::vector<std::string>{"WVT_SETTITLE(\"[ 127.0.0.1 ][ 2011 ]\")",
                                      "WVT_SETTITLE(\"[ 127.0.0.1 ][ 2011 ][Secured]\")"}));
  EXPECT_EQ(callsStartingWith("INETCLOSE").size(), 2u);
  EXPECT_EQ(callsStartingWith("INETCLEANUP").size(), 1u);
  EXPECT_EQ(callsStartingWith("INETCONNECT"),
            (std::vector<std::string>{"INETCONNECT(\"127.0.0.1\",2011)",
                                      "INETCONNECT(\"127.0.0.1\",2012)"}));
  ASSERT_GE(traces().size(), 2u);
  EXPECT_EQ(traces()[traces().size() - 2], "ZemraClient - ServeServer :    " + number10(-2));
  const std::string& statistics = traces().back();
  EXPECT_EQ(statistics.rfind("Secs:   ", 0), 0u) << statistics;
  EXPECT_NE(statistics.find(".", 8), std::string::npos);
  EXPECT_NE(statistics.find("   Bytes:   " + number10(static_cast<int64_t>(block.size())) +
                            "   Screens:   " + number10(0)),
            std::string::npos)
      << statistics;
  EXPECT_EQ(fakes().calls.back(), "INETCLEANUP()");
  EXPECT_EQ(rowText(18), centredRow("Connection Secured"));
}

TEST_F(SessionTest, KeyLinesGoOutDuringTheSession) {
  login_->incoming = "CONNECT;x;2012\r\n";
  fakes().passesBeforeForcedEnd = 3;
  fakes().onPass.push_back([](int pass) {
    if (pass == 0) rt::callByName("WVT_KEY", {rt::Value::integer(-9)});
  });
  runMain({"127.0.0.1", "2011", "app"});
  EXPECT_EQ(terminalPeer_->sent, "-9\r\n");
}

TEST_F(SessionTest, SessionLoopWaitsBetweenPassesInsteadOfSpinning) {
  login_->incoming = "CONNECT;x;2012\r\n";
  fakes().passesBeforeForcedEnd = 5;
  static int waits;
  waits = 0;
  client::clientWaits().untilMessagePending = [] { ++waits; };
  runMain({"127.0.0.1", "2011", "app"});
  EXPECT_EQ(fakes().passes, 6);  // the fifth pass ends the peer, the sixth sees it
  EXPECT_EQ(waits, fakes().passes - 1);
}

#if defined(_WIN32)
// The CPU time the calling thread has used, in seconds.
double threadCpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  auto seconds = [](const FILETIME& t) {
    return static_cast<double>(static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) *
           1e-7;
  };
  return seconds(kernel) + seconds(user);
}

// The program's own wait between passes: half a second of a session loop with nothing
// to do costs its thread well under one core. A loop that spun instead of waiting
// would use nearly the whole half second. (The idle-CPU benchmark measures it.)
TEST_F(SessionTest, IdleSessionLoopUsesWellUnderOneCore) {
  client::installWindowsWaits();
  login_->incoming = "CONNECT;x;2012\r\n";
  static ULONGLONG endAt;
  endAt = GetTickCount64() + 500;
  fakes().onPass.push_back([](int) {
    if (GetTickCount64() < endAt) return;
    for (auto& [port, peer] : fakes().peers) peer->closedByPeer = true;
  });
  const double cpuBefore = threadCpuSeconds();
  const auto wallBefore = std::chrono::steady_clock::now();
  runMain({"127.0.0.1", "2011", "app"});
  const double cpu = threadCpuSeconds() - cpuBefore;
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
  ASSERT_GE(fakes().passes, 2);
  ASSERT_GE(wall, 0.5) << "the session ends only after its half second";
  EXPECT_LT(cpu / wall, 0.25) << cpu << " s of CPU in " << wall << " s, " << fakes().passes
                              << " passes";
}
#endif

TEST_F(SessionTest, ReplyWaitSleepsInTheReadinessTest) {
  static FakePeer* peer;
  static int waits;
  peer = login_.get();
  waits = 0;
  client::clientWaits().untilDataPending = [](const rt::Value&) {
    if (++waits == 3) peer->incoming = "nonsense\r\n";
  };
  runMain({"127.0.0.1", "2011", "app"});
  EXPECT_EQ(waits, 3);
  EXPECT_EQ(callsStartingWith("INETRECVLINE").size(), 1u);
}

TEST_F(SessionTest, ReplyThatOpensNoSessionEndsQuietly) {
  for (const char* reply :
       {"connect;x;2012\r\n", "CONNECT ;x;2012\r\n", "CONNECT\r\n", "XCONNECT;x;2012\r\n"}) {
    resetFakes();
    fakes().peers[2011] = login_ = std::make_shared<FakePeer>();
    fakes().peers[2012] = terminalPeer_;
    login_->incoming = reply;
    EXPECT_EQ(runMain({"127.0.0.1", "2011", "app"}).asInteger(), 0) << reply;
    EXPECT_EQ(callsStartingWith("INETCONNECT").size(), 1u) << reply;
    EXPECT_EQ(callsStartingWith("INETCLOSE").size(), 1u) << reply;
    EXPECT_EQ(callsStartingWith("INETCLEANUP").size(), 1u) << reply;
  }
  // No line at all: the peer closes.
  resetFakes();
  fakes().peers[2011] = login_ = std::make_shared<FakePeer>();
  login_->closedByPeer = true;
  EXPECT_EQ(runMain({"127.0.0.1", "2011", "app"}).asInteger(), 0);
  EXPECT_EQ(callsStartingWith("INETCONNECT").size(), 1u);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(SessionTest, TerminalPortThatRefusesIsRetriedForSixtySecondsThenQuits) {
  fakes().peers.erase(2012);
  login_->incoming = "CONNECT;x;2012\r\n";
  platform_.clockStep = 1;
  rt::keyboardPut("x");
  try {
    runMain({"127.0.0.1", "2011", "app"});
    FAIL() << "the program should have quit";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, 0);
  }
  const size_t attempts = callsStartingWith("INETCONNECT(\"127.0.0.1\",2012)").size();
  EXPECT_EQ(attempts, 61u);  // the clock advances one second at each reading
  EXPECT_EQ(rowText(17), centredRow("Can't connect with 127.0.0.1: Connection failed"));
  EXPECT_EQ(rowText(18), centredRow("Press a key to terminate the program"));
  EXPECT_EQ(login_->sent.find("ARCONNECTED"), std::string::npos);
  EXPECT_EQ(callsStartingWith("INETCLOSE").size(), 1u);
}

TEST_F(SessionTest, ReplyWithoutPortFieldIsABoundError) {
  login_->incoming = "CONNECT;only\r\n";
  fakes().peers.erase(2012);
  platform_.clockStep = 1;
  rt::keyboardPut("x");
  EXPECT_THROW(runMain({"127.0.0.1", "2011", "app"}), ProgramExit);
  ASSERT_FALSE(errors_.empty());
  EXPECT_EQ(errors_[0].subCode, 1132);
  EXPECT_EQ(callsStartingWith("INETCONNECT").back(), "INETCONNECT(\"127.0.0.1\",0)");
}

TEST_F(SessionTest, SessionOverMidnightGivesNegativeSeconds) {
  login_->incoming = "CONNECT;x;2012\r\n";
  fakes().passesBeforeForcedEnd = 2;
  platform_.clock = 86399;
  platform_.clockStep = 0;
  fakes().onPass.push_back([this](int) { platform_.clock = 5; });
  runMain({"127.0.0.1", "2011", "app"});
  const std::string& statistics = traces().back();
  EXPECT_NE(statistics.find("-86394"), std::string::npos) << statistics;
}

}  // namespace
}  // namespace client_test
