// The start procedure, the login connection, the terminal connection and its
// session loop, and the timer and key call-outs.
//
// Connection operations and console-window functions are reached by their script
// names, exactly as a server code block reaches them.
#include "client/session.h"

#include <array>
#include <optional>
#include <string>

#include "client/client_module.h"
#include "client/trace_output.h"
#include "client/waits.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/platform.h"
#include "runtime/core/requests.h"
#include "runtime/core/symbols.h"
#include "runtime/terminal/colour.h"
#include "runtime/terminal/keys.h"
#include "runtime/terminal/screen.h"

namespace client {

namespace {

constexpr const char* kCrLf = "\r\n";

int64_t errorCodeOf(const rt::Value& connection) {
  return callScript("INETERRORCODE", {connection}).asInteger();
}

std::string errorTextOf(const rt::Value& connection) {
  return callScript("INETERRORDESC", {connection}).asText();
}

// Writes a text centred across the screen on a row, from column 0, in "w+/n",
// without moving the cursor.
void writeCentredRow(int row, std::string_view text) {
  const std::string centred =
      rt::padText(text, static_cast<size_t>(rt::maxCol()) + 1, rt::PadSide::Centre);
  rt::writeAt(row, 0, centred, rt::colourPairToAttribute("w+/n"));
}

double secondsOfDay() { return rt::platform().secondsOfDay(); }

// How long the login reply is awaited. The server starts the application before it
// replies, which may take a while on a busy machine; this is the minute that the
// terminal connection is given too, so a server that answers neither step ends the
// client after about two minutes, and the user can close the window at any time.
constexpr double kReplyWaitSeconds = 60;
// Between two readiness tests of the reply wait. A window message ends the pause at
// once, so the slice only sets how soon a reply is noticed.
constexpr int kReplyPollMs = 10;
// Between two connect attempts of the terminal connection. A refused connect fails
// in well under a millisecond: attempts without a pause keep a core busy for the
// whole minute. A port that starts listening is connected at most this long after,
// about a tick of the session's 10 ms receive timer; each attempt costs some dozen
// system calls, and at this pace the retries cost less than an idle session does.
constexpr int kConnectRetryPauseMs = 12;

// Serves the console window in the waits before the session, as the session's
// dispatch and key-drain timer do: paints, the close box, keys for WVT_KEY; then the
// keys that arrived are read and dropped, which is where the runtime's cancel keys
// take effect. A close or a cancel ends the program at the next call.
void serveWindow() {
  callScript("WVT_PROCESSMESSAGES");
  while (rt::inkey(-1) != 0) {
  }
}

// Pauses for about ms milliseconds, serving the window whenever a message comes; a
// pause that no message interrupts costs one wait. Without a wait installed (the
// native tests) the window is served once in place of the pause.
void pauseServingWindow(int ms) {
  if (!clientWaits().messageWithin) {
    serveWindow();
    return;
  }
  while ((ms = clientWaits().messageWithin(ms)) > 0) serveWindow();
}

// Tests the connection until data is pending (a close or an error counts: the read
// reports it), serving the window between the tests. With a limit, gives up once
// that many seconds have passed and returns false.
bool awaitPendingData(const rt::Value& connection, std::optional<double> limitSeconds) {
  std::optional<double> start;
  while (callScript("INETDATAREADY", {connection}).asInteger() <= 0) {
    if (limitSeconds) {
      const double now = secondsOfDay();
      if (!start) start = now;
      double elapsed = now - *start;
      if (elapsed < 0) elapsed += 24 * 3600;  // the time of day passed midnight
      if (elapsed > *limitSeconds) return false;
    }
    pauseServingWindow(kReplyPollMs);
  }
  return true;
}

}  // namespace

ClientWaits& clientWaits() {
  static ClientWaits waits;
  return waits;
}

std::string keyLine(int keyCode) { return std::to_string(keyCode) + kCrLf; }

bool isForwardedKey(int keyCode) { return keyCode != 0 && keyCode < 1000; }

bool endsSession(int64_t errorCode) {
  return errorCode == -2 || errorCode == 10053 || errorCode == 10054;
}

namespace script {

rt::Value MAIN(rt::Args& args) {
  ClientState& s = state();
  s.programArgumentCount = args.count();

  callScript("WVT_CORE");
  callScript("WVT_UTILS");

  std::array<rt::Value, 5> params;
  for (int i = 0; i < 5; ++i) params[i] = args[i + 1];
  std::array<rt::CallArg, 5> refs;
  for (int i = 0; i < 5; ++i) refs[i] = rt::CallArg::byRef(params[i]);
  rt::callByName("RESOLVEPARAMS", refs);
  const std::string address = params[0].asText();
  const std::string port = params[1].asText();
  const std::string application = params[2].asText();
  const std::string parameters = params[3].asText();
  const std::string initDirectory = params[4].asText();

  callScript("WVTINITFONT");

  rt::setCursorShape(0);
  rt::setColourString("W/N");
  callScript("SETBLINK", {rt::Value::logical(true)});
  rt::clearScreen();  // also puts the cursor at row 0, column 0

  callScript("INETINIT");
  callScript("BUILDLOGIN", {rt::Value::text(address), rt::Value::text(port)});

  rt::Value login = callScript("INETCONNECT", {rt::Value::text(address), rt::leadingNumber(port)});
  if (errorCodeOf(login) != 0) {
    writeCentredRow(17, "Can't connect with " + address + " : " + errorTextOf(login));
    writeCentredRow(18, "Press a key to terminate the program...");
    rt::inkey(0);
    return rt::Value();
  }

  const std::string title = "[ " + address + " ][ " + port + " ]";
  callScript("WVT_SETTITLE", {rt::Value::text(title)});
  writeCentredRow(18, "Connection Secured");
  callScript("WVT_SETTITLE", {rt::Value::text(title + "[Secured]")});

  callScript("INETSEND", {login, rt::Value::text("ZEMRA|" + application + "|" + parameters + "|" +
                                                 initDirectory + "|" + kCrLf)});

  rt::Value reply;
  std::array<rt::CallArg, 2> lineArgs{rt::CallArg(login), rt::CallArg::byRef(reply)};
  // A private function of this module: called through its entry, so that it shows
  // in call stacks, but never by name.
  const rt::Function* receiveLine = rt::findModuleFunction(kModuleName, "TRMRECEIVEALINE");
  if (!awaitPendingData(login, kReplyWaitSeconds)) {
    writeCentredRow(17, "No reply from " + address + " within " +
                            std::to_string(static_cast<int>(kReplyWaitSeconds)) + " seconds");
    writeCentredRow(18, "Press a key to terminate the program...");
    rt::inkey(0);
  } else if (rt::call(receiveLine, lineArgs).asLogical() && reply.isText()) {
    const std::string& line = reply.asText();
    const size_t semicolon = line.find(';');
    if (semicolon != std::string::npos && line.substr(0, semicolon) == "CONNECT") {
      callScript("TRMSERVESERVER",
                 {login, rt::Value::text(address), rt::Value::text(line.substr(semicolon + 1))});
    }
  }

  callScript("INETCLOSE", {login});
  callScript("INETCLEANUP");
  return rt::Value::integer(0);
}

rt::Value TRMRECEIVEALINE(rt::Args& args) {
  const rt::Value connection = args[1];
  // The readiness test itself never waits, so the wait sits between the tests.
  awaitPendingData(connection, std::nullopt);
  rt::Value count;
  std::array<rt::CallArg, 2> readArgs{rt::CallArg(connection), rt::CallArg::byRef(count)};
  rt::Value line = rt::callByName("INETRECVLINE", readArgs);
  if (!line.isText()) return rt::Value::logical(false);
  args.setRef(2, line);
  return rt::Value::logical(true);
}

rt::Value TRMSERVESERVER(rt::Args& args) {
  ClientState& s = state();
  const rt::Value login = args[1];
  const rt::Value address = rt::Value::text(args.text(2));

  const double start = secondsOfDay();
  const std::vector<std::string> fields = rt::splitText(args.text(3), ";");
  const rt::Value port = rt::leadingNumber(fieldAt(fields, 2));

  s.commSocket = callScript("INETCONNECT", {address, port});
  while (errorCodeOf(s.commSocket) != 0) {
    const double elapsed = secondsOfDay() - start;
    if (elapsed > 60 || elapsed < 0) break;
    // Keys pressed in the pause reach WVT_KEY, whose send on the failed attempt
    // fails at once; the next attempt replaces that code.
    pauseServingWindow(kConnectRetryPauseMs);
    s.commSocket = callScript("INETCONNECT", {address, port});
  }

  if (errorCodeOf(s.commSocket) != 0) {
    callScript("INETCLOSE", {login});
    writeCentredRow(17,
                    "Can't connect with " + address.asText() + ": " + errorTextOf(s.commSocket));
    writeCentredRow(18, "Press a key to terminate the program");
    rt::inkey(0);
    rt::quit();
  }

  callScript("INETSETTIMEOUT", {s.commSocket, rt::Value::integer(-1)});
  callScript("INETSEND", {login, rt::Value::text(std::string("ARCONNECTED") + kCrLf)});
  callScript("INETCLOSE", {login});

  const std::array<std::pair<int, int>, 4> timers{
      {{kReceiveTimer, 10}, {kKeyDrainTimer, 1}, {kClockTimer, 5000}, {kTypeAheadTimer, 3000}}};
  for (const auto& [id, period] : timers) {
    callScript("WVT_SETTIMER", {rt::Value::integer(id), rt::Value::integer(period)});
  }

  const double sessionStart = secondsOfDay();
  int64_t code = 0;
  for (;;) {
    callScript("WVT_PROCESSMESSAGES");
    code = errorCodeOf(s.commSocket);
    if (endsSession(code)) break;
    // Everything of the session happens in call-outs of the dispatch; while no
    // message is pending there is nothing to do, so wait instead of spinning.
    if (clientWaits().untilMessagePending) clientWaits().untilMessagePending();
  }

  traceValues({rt::Value::text("ZemraClient - ServeServer : "), rt::Value::integer(code)});
  for (const auto& timer : timers) {
    callScript("WVT_KILLTIMER", {rt::Value::integer(timer.first)});
  }
  traceValues({rt::Value::text("Secs:"), rt::Value::number(secondsOfDay() - sessionStart, 2),
               rt::Value::text("Bytes:"), rt::Value::integer(s.bytesReceived),
               rt::Value::text("Screens:"), rt::Value::integer(s.screensReceived)});
  return rt::Value();
}

rt::Value WVT_TIMER(rt::Args& args) {
  switch (args.integer(1)) {
    case kReceiveTimer:
      callScript("TRMRECEIVESERVER");
      break;
    // Both keep keys from piling up; the keys already went out in WVT_KEY. A tick
    // arrives inside the message dispatch of a key read too, before that read takes
    // the key it dispatched: while a read waits (a form, INKEY with a wait), every
    // key is the user's answer to it and stays for it.
    case kKeyDrainTimer:
      if (!rt::keyReadWaiting()) rt::inkey(-1);
      break;
    case kTypeAheadTimer:
      if (!rt::keyReadWaiting()) rt::keyboardClear();
      break;
    case kClockTimer:
      callScript("DISPCLOCK");
      break;
    default:
      break;
  }
  return rt::Value::integer(0);
}

rt::Value WVT_KEY(rt::Args& args) {
  const ClientState& s = state();
  const int key = args.integer(1);
  if (!s.commSocket.isNil() && isForwardedKey(key)) {
    // The result is not looked at: a failure leaves its code on the connection,
    // where the session loop finds it.
    callScript("INETSENDALL", {s.commSocket, rt::Value::text(keyLine(key))});
  }
  return rt::Value::integer(0);
}

}  // namespace script
}  // namespace client
