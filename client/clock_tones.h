// The on-screen clock and the named tone sequences.
#pragma once

#include <span>
#include <string_view>

#include "runtime/core/args.h"

namespace client::script {

rt::Value PLAYMUSIC(rt::Args& args);
rt::Value SETCLOCK(rt::Args& args);
rt::Value SETCLOCKINFO(rt::Args& args);
rt::Value DISPCLOCK(rt::Args& args);

}  // namespace client::script

namespace client {

struct ToneStep {
  double frequency;  // Hz
  double duration;   // ticks of 1/18.2 second
};

// The tones of a sequence whose name matches exactly; empty for any other name.
std::span<const ToneStep> toneSequence(std::string_view name);

// The clock text of a time of day in seconds: "hh:mm:ss", 24-hour clock.
std::string clockText(double secondsOfDay);

}  // namespace client
