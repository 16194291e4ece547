// The field-entry form that the server can open through a code block: GETFORM shows
// labelled entry fields on a cleared screen, runs the runtime's field editor over
// them, puts the screen back and returns the values joined into one text.
#pragma once

#include <cstddef>

#include "runtime/core/args.h"

namespace client {

// The most fields one form holds: one per cell of the 25 x 80 screen. Field-spec text of more
// is refused with the array limit's bound error before the screen is touched (the form's
// result is then the error handler's substitute, as after its other errors); a form
// at the limit costs its program a few hundred kilobytes.
constexpr size_t kMaxFormFields = 2000;

namespace script {

rt::Value GETFORM(rt::Args& args);

}  // namespace script
}  // namespace client
