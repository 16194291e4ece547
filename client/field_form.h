// The field-entry form that the server can open through a code block: GETFORM shows
// labelled entry fields on a cleared screen, runs the runtime's field editor over
// them, puts the screen back and returns the values joined into one text.
#pragma once

#include "runtime/vm.h"

namespace client::script {

rt::Value GETFORM(rt::Args& args);

}  // namespace client::script
