// The start procedure, login, terminal connection, session loop and call-outs,
// against stand-ins for the console window and the connection operations.
#include "client/session.h"

#include <deque>
#include <functional>

#include "client/client_module.h"
#include "client/waits.h"

#if defined(_WIN32)
#include <windows.h>

#include <chrono>

#include "client/windows_waits.h"
#endif
#include "client_fixture.h"
#include "runtime/compiler/compiler.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/requests.h"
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
  platform_.clockStep = 250;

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

// Between two readiness tests the wait sleeps a short slice; a message that ends the
// sleep early is served (one dispatch) and the rest of the slice is slept.
TEST_F(SessionTest, ReplyWaitServesTheWindowBetweenReadinessTests) {
  static FakePeer* peer;
  static std::vector<int> waits;
  peer = login_.get();
  waits.clear();
  client::clientWaits().messageWithin = [](int ms) {
    waits.push_back(ms);
    if (waits.size() == 6) peer->incoming = "nonsense\r\n";
    return waits.size() % 2 == 1 ? ms / 2 : 0;  // a message halfway, then none
  };
  runMain({"127.0.0.1", "2011", "app"});
  ASSERT_EQ(waits.size(), 6u);
  for (size_t i = 0; i < waits.size(); i += 2) {
    EXPECT_TRUE(waits[i] > 0 && waits[i] <= 20) << waits[i];
    EXPECT_EQ(waits[i + 1], waits[i] / 2);
  }
  EXPECT_EQ(fakes().passes, 3);
  EXPECT_EQ(callsStartingWith("INETRECVLINE").size(), 1u);
}

// A server that takes the login and never replies: after a minute the user is told
// why the client stops, and a key ends it as a reply that opens no session does.
TEST_F(SessionTest, ReplyThatNeverComesEndsOnAFailureScreenAfterAMinute) {
  platform_.clockStep = 1000;
  platform_.keysWhileWaiting = "x";
  EXPECT_EQ(runMain({"127.0.0.1", "2011", "app"}).asInteger(), 0);
  EXPECT_EQ(rowText(17), centredRow("No reply from 127.0.0.1 within 60 seconds"));
  EXPECT_EQ(rowText(18), centredRow("Press a key to terminate the program..."));
  EXPECT_EQ(cell(17, 40).colour, 0x0F);
  EXPECT_EQ(cell(18, 40).colour, 0x0F);
  EXPECT_TRUE(platform_.keysWhileWaiting.empty()) << "no key was awaited";
  // One dispatch after each test that found nothing, the clock a second further on
  // at each: the wait gave up at its 61st second.
  EXPECT_EQ(fakes().passes, 61);
  EXPECT_TRUE(callsStartingWith("INETRECVLINE").empty());
  EXPECT_EQ(callsStartingWith("INETCONNECT").size(), 1u);
  EXPECT_EQ(callsStartingWith("INETCLOSE").size(), 1u);
  EXPECT_EQ(callsStartingWith("INETCLEANUP").size(), 1u);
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
  platform_.clockStep = 1000;
  platform_.keysWhileWaiting = "x";
  // A key in every pause between two attempts: its line goes to the failed attempt,
  // whose send fails at once, and the next attempt sets the code again.
  fakes().onPass.push_back([](int) { rt::callByName("WVT_KEY", {rt::Value::integer(65)}); });
  try {
    runMain({"127.0.0.1", "2011", "app"});
    FAIL() << "the program should have quit";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, 0);
  }
  const size_t attempts = callsStartingWith("INETCONNECT(\"127.0.0.1\",2012)").size();
  EXPECT_EQ(attempts, 61u);  // the clock advances one second at each reading
  // The window was served in each pause between two attempts.
  EXPECT_EQ(fakes().passes, 60);
  EXPECT_EQ(callsStartingWith("INETSENDALL").size(), 60u);
  EXPECT_EQ(rowText(17), centredRow("Can't connect with 127.0.0.1: Connection failed"));
  EXPECT_EQ(rowText(18), centredRow("Press a key to terminate the program"));
  EXPECT_EQ(login_->sent.find("ARCONNECTED"), std::string::npos);
  EXPECT_EQ(callsStartingWith("INETCLOSE").size(), 1u);
}

// A clock that stays within one millisecond reads the same time each time: the
// connect is retried at every reading and not given up as if midnight had passed.
// The time of day is a whole number of milliseconds over 1000, so most of these
// moments are not exact doubles and come out rounded up or down; arithmetic that
// kept the reading unrounded beside the stored start (the x87 unit's 80-bit
// registers) saw such a moment as a little before itself.
TEST_F(SessionTest, RefusedTerminalPortIsRetriedWhileTheClockStandsStill) {
  fakes().peers.erase(2012);
  constexpr size_t kReadings = 20;
  std::vector<int32_t> gaveUpEarly;  // the moments whose retries stopped short
  for (int32_t noon = 43200 * 1000, ms = noon; ms < noon + 1000; ms += 3) {
    platform_.readings.assign(kReadings, ms);
    platform_.readings.push_back(ms + 61 * 1000);
    fakes().calls.clear();
    platform_.keysWhileWaiting = "x";
    const rt::Value login =
        rt::callByName("INETCONNECT", {rt::Value::text("127.0.0.1"), rt::Value::integer(2011)});
    EXPECT_THROW(rt::callByName("TRMSERVESERVER",
                                {login, rt::Value::text("127.0.0.1"), rt::Value::text("x;2012")}),
                 ProgramExit);
    if (callsStartingWith("INETCONNECT(\"127.0.0.1\",2012)").size() != kReadings) {
      gaveUpEarly.push_back(ms);
    }
  }
  EXPECT_EQ(gaveUpEarly, std::vector<int32_t>{}) << gaveUpEarly.size() << " of 334 moments";
}

TEST_F(SessionTest, ReplyWithoutPortFieldIsABoundError) {
  login_->incoming = "CONNECT;only\r\n";
  fakes().peers.erase(2012);
  platform_.clockStep = 1000;
  platform_.keysWhileWaiting = "x";
  EXPECT_THROW(runMain({"127.0.0.1", "2011", "app"}), ProgramExit);
  ASSERT_FALSE(errors_.empty());
  EXPECT_EQ(errors_[0].subCode, 1132);
  EXPECT_EQ(callsStartingWith("INETCONNECT").back(), "INETCONNECT(\"127.0.0.1\",0)");
}

TEST_F(SessionTest, SessionOverMidnightGivesNegativeSeconds) {
  login_->incoming = "CONNECT;x;2012\r\n";
  fakes().passesBeforeForcedEnd = 2;
  platform_.clock = 86399 * 1000;
  platform_.clockStep = 0;
  fakes().onPass.push_back([this](int) { platform_.clock = 5 * 1000; });
  runMain({"127.0.0.1", "2011", "app"});
  const std::string& statistics = traces().back();
  EXPECT_NE(statistics.find("-86394"), std::string::npos) << statistics;
}

// ---------------------------------------------------------------------------
// Key reads that wait, and the timers that tick inside their message dispatch

struct KeysRanOut {};

// The console window as the key reads and refreshes of a session meet it: each of its
// message dispatches (at a key read or a screen refresh) first delivers the next key
// the user types, queueing it and calling WVT_KEY, then runs the timer ticks that
// fell due; a key read then takes the first queued key. A call-out's own key read
// (the key drain's) dispatches nothing more and takes from the queue.
struct ConsoleStandIn {
  std::deque<int> typed;  // the user's keys still to come, one per dispatch
  std::deque<int> queue;  // the console's key queue
  std::vector<int> ticks;
  int depth = 0;
  std::vector<bool> readWaiting;     // what each dispatch found
  std::function<void()> afterTicks;  // a look at the screen after each dispatch
  bool dryReadThrows = true;         // false: a read with nothing to come gives 0
};

ConsoleStandIn& console() {
  static ConsoleStandIn c;
  return c;
}

void dispatchMessages() {
  ConsoleStandIn& c = console();
  if (c.depth > 0) return;
  ++c.depth;
  c.readWaiting.push_back(rt::keyReadWaiting());
  if (!c.typed.empty()) {
    const int key = c.typed.front();
    c.typed.pop_front();
    c.queue.push_back(key);
    rt::callByName("WVT_KEY", {rt::Value::integer(key)});
  }
  for (int id : c.ticks) rt::callByName("WVT_TIMER", {rt::Value::integer(id)});
  if (c.afterTicks) c.afterTicks();
  --c.depth;
}

int consoleReadKey(rt::Terminal*, int) {
  ConsoleStandIn& c = console();
  const bool outermost = c.depth == 0;
  dispatchMessages();
  if (c.queue.empty()) {
    // A read of its own that finds nothing more to come would wait for ever.
    if (outermost && c.typed.empty() && c.dryReadThrows) throw KeysRanOut{};
    return 0;
  }
  const int key = c.queue.front();
  c.queue.pop_front();
  return key;
}

void consoleRefresh(rt::Terminal*) { dispatchMessages(); }

constexpr int kTab = 9, kEnter = 13;

class WaitingKeyReadTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    console() = ConsoleStandIn();
    rt::terminalOps(terminal_.get()).ReadKey = consoleReadKey;
    rt::terminalOps(terminal_.get()).Refresh = consoleRefresh;
    state().commSocket =
        rt::callByName("INETCONNECT", {rt::Value::text("h"), rt::Value::integer(2012)});
  }

  // Evaluates code-block text as a BLK command would; its value as text (a number
  // in digits), or "keys ran out" when a read was still waiting after the last key.
  std::string run(const std::string& expression) {
    try {
      const rt::Value v = rt::evaluate(rt::compileBlock("{|| " + expression + "}"));
      return v.isNumber() ? std::to_string(v.asInteger()) : v.asText();
    } catch (const KeysRanOut&) {
      return "keys ran out";
    }
  }

  // The key lines the server got.
  std::string keyLines(std::initializer_list<int> keys) {
    std::string lines;
    for (int key : keys) lines += client::keyLine(key);
    return lines;
  }
};

// Every tick of the session's timers falls inside the form's key reads and redraws.
// Keys typed while the form waits, and keys put into the type-ahead buffer for it,
// all reach the form; each typed key also went out as its key line.
TEST_F(WaitingKeyReadTest, EveryKeyReachesTheFormWhileTheTimersTick) {
  struct Case {
    const char* what;
    std::vector<int> ticks;
    std::deque<int> typed;
    const char* typeAhead;  // the code block's KEYBOARD text before the form
  };
  const std::string spec = "A,C,3,0,,5,20,,abc^B,N,3,0,,6,20,,0";
  const Case cases[] = {
      {"typed, the key drain ticking", {client::kKeyDrainTimer}, {'x', 'y', kTab, '7', kEnter}, ""},
      {"typed, every timer ticking",
       {client::kReceiveTimer, client::kKeyDrainTimer, client::kClockTimer,
        client::kTypeAheadTimer},
       {'x', 'y', kTab, '7', kEnter},
       ""},
      {"typed ahead, the type-ahead clear ticking", {client::kTypeAheadTimer}, {}, "xy\t7\r"},
      {"typed ahead, the key drain ticking", {client::kKeyDrainTimer}, {}, "xy\t7\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console().ticks = c.ticks;
    console().typed = c.typed;
    terminalPeer_->sent.clear();
    const std::string keyboard =
        *c.typeAhead ? "KEYBOARD(\"" + std::string(c.typeAhead) + "\"), " : "";
    EXPECT_EQ(run(keyboard + "GETFORM(\"" + spec + "\")"), "xyc^7^");
    EXPECT_EQ(terminalPeer_->sent, c.typed.empty() ? "" : keyLines({'x', 'y', kTab, '7', kEnter}));
    EXPECT_TRUE(console().queue.empty());
  }
  EXPECT_TRUE(errors_.empty());
}

// INKEY with a wait, from a code block: the key it waits for is its own.
TEST_F(WaitingKeyReadTest, InkeyThatWaitsGetsTheTypedKey) {
  console().ticks = {client::kKeyDrainTimer, client::kTypeAheadTimer};
  for (const char* read : {"INKEY(0)", "INKEY(5)", "INKEY(0.5)"}) {
    SCOPED_TRACE(read);
    console().typed = {'q'};
    EXPECT_EQ(run(read), "113");
  }
}

// While nothing waits for a key, the drain takes one key per tick and the clear
// empties the type-ahead buffer, as ever: also right after a form, after a read that
// ended without its key, and inside a read that only polls.
TEST_F(WaitingKeyReadTest, WithNoReadWaitingTheDrainAndTheClearWorkAsBefore) {
  console().ticks = {client::kKeyDrainTimer};
  console().typed = {'x', kEnter};
  EXPECT_EQ(run("GETFORM(\"A,C,1,0,,5,20,,a\")"), "x^");
  console().typed = {};
  EXPECT_EQ(run("INKEY(0)"), "keys ran out");
  console().ticks = {};
  console().dryReadThrows = false;
  EXPECT_FALSE(rt::keyReadWaiting());

  rt::keyboardPut("abc");
  rt::callByName("WVT_TIMER", {rt::Value::integer(client::kKeyDrainTimer)});
  EXPECT_EQ(rt::nextKey(), 'b');
  rt::callByName("WVT_TIMER", {rt::Value::integer(client::kTypeAheadTimer)});
  EXPECT_EQ(rt::nextKey(), 0);

  // A poll that dispatches a typed key: the drain inside it takes the key first.
  console().ticks = {client::kKeyDrainTimer};
  console().typed = {'z'};
  console().readWaiting.clear();
  EXPECT_EQ(run("INKEY()"), "0");
  EXPECT_EQ(console().readWaiting, std::vector<bool>{false});
  EXPECT_TRUE(console().queue.empty());
}

// The clock keeps being drawn over a form while it waits.
TEST_F(WaitingKeyReadTest, ClockIsDrawnOverTheForm) {
  rt::callByName("SETCLOCKINFO", {rt::Value::text("0;72;W+/R")});
  rt::callByName("SETCLOCK", {rt::Value::logical(true)});
  console().ticks = {client::kClockTimer, client::kKeyDrainTimer};
  console().typed = {'x', kEnter};
  std::vector<std::string> clock;
  console().afterTicks = [&] {
    if (rowText(5).substr(20, 1) == "x") clock.push_back(rowText(0).substr(72, 8));
  };
  EXPECT_EQ(run("GETFORM(\"A,C,1,0,,5,20,,a\")"), "x^");
  ASSERT_FALSE(clock.empty()) << "no dispatch while the form showed the typed key";
  EXPECT_EQ(clock.back().substr(2, 1) + clock.back().substr(5, 1), "::") << clock.back();
  EXPECT_TRUE(errors_.empty());
}
}  // namespace
}  // namespace client_test

namespace client_test {
namespace {

// The waits before the session (the login reply, the pauses between terminal connect
// attempts) serve the window: a close request or a cancel key ends the program at
// once, at the dispatch that brought it; any other key (Esc too) only reaches WVT_KEY,
// and the wait goes on to its end, the failure screen.
class WaitBeforeSessionTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    console() = ConsoleStandIn();
    console().dryReadThrows = false;
    rt::terminalOps(terminal_.get()).ReadKey = consoleReadKey;
    rt::setErrorOutput([this](std::string_view text) { errorOutput_ += text; });
    platform_.clockStep = 1000;
    platform_.keysWhileWaiting = "x";  // the failure screen's key
  }

  std::string errorOutput_;
};

TEST_F(WaitBeforeSessionTest, CloseOrCancelKeyEndsTheProgramAtOnceOtherKeysDoNot) {
  constexpr int kCloseBox = 0, kAltC = 302, kCtrlBreak = 256, kEsc = 27;
  struct Phase {
    const char* name;
    const char* reply;  // what the login peer sends; the terminal port refuses
    const char* failureRow;
  };
  const Phase phases[] = {
      {"reply wait", "", "No reply from 127.0.0.1 within 60 seconds"},
      {"connect retries", "CONNECT;x;2012\r\n", "Can't connect with 127.0.0.1: Connection failed"}};
  for (const Phase& phase : phases) {
    for (int event : {kCloseBox, kAltC, kCtrlBreak, kEsc}) {
      SCOPED_TRACE(std::string(phase.name) + ", event " + std::to_string(event));
      resetFakes();
      fakes().peers[2011] = login_ = std::make_shared<FakePeer>();
      login_->incoming = phase.reply;
      client::resetState();
      console() = ConsoleStandIn();
      console().dryReadThrows = false;
      errorOutput_.clear();
      platform_.keysWhileWaiting = "x";
      rt::setErrorLevel(0);
      static int given;
      given = event;
      fakes().onPass.push_back([](int pass) {
        if (pass != 2) return;
        if (given == kCloseBox) {
          rt::requestCancel();  // what the console window does for the close box
        } else {
          console().queue.push_back(given);
          rt::callByName("WVT_KEY", {rt::Value::integer(given)});
        }
      });
      bool exited = false;
      try {
        runMain({"127.0.0.1", "2011", "app"});
      } catch (const ProgramExit& exit) {
        exited = true;
        EXPECT_EQ(exit.code, 0);
      }
      EXPECT_TRUE(login_->sent.find("ARCONNECTED") == std::string::npos);
      if (event == kEsc) {
        EXPECT_GT(fakes().passes, 50);
        EXPECT_EQ(rowText(17), centredRow(phase.failureRow));
        EXPECT_EQ(errorOutput_, "");
      } else {
        EXPECT_TRUE(exited);
        EXPECT_EQ(fakes().passes, 3) << "not ended at the dispatch that brought it";
        EXPECT_NE(errorOutput_.find("Cancelled at: "), std::string::npos) << errorOutput_;
        EXPECT_NE(rowText(17), centredRow(phase.failureRow));
      }
    }
  }
}

}  // namespace
}  // namespace client_test
