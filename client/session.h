// The spine of the terminal client: the start procedure, the login connection and
// its reply, the terminal connection with its timers and session loop, and the two
// call-outs that the console window makes into the client.
#pragma once

#include "runtime/core/args.h"

namespace client::script {

rt::Value MAIN(rt::Args& args);
rt::Value TRMSERVESERVER(rt::Args& args);
rt::Value TRMRECEIVEALINE(rt::Args& args);  // private to the module
rt::Value WVT_TIMER(rt::Args& args);
rt::Value WVT_KEY(rt::Args& args);

}  // namespace client::script

namespace client {

// Timer ids of the session.
inline constexpr int kReceiveTimer = 5001;
inline constexpr int kKeyDrainTimer = 5002;
inline constexpr int kTypeAheadTimer = 5010;
inline constexpr int kClockTimer = 5020;

// The key line of a key code: its decimal text and CR LF.
std::string keyLine(int keyCode);
// Whether WVT_KEY forwards a key code to the server.
bool isForwardedKey(int keyCode);
// Error codes of the terminal connection that end the session loop.
bool endsSession(int64_t errorCode);

}  // namespace client
