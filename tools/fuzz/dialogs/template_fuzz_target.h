// The fuzz entry point of the dialog template compiler. The bytes serve twice:
// - as a template that a server sends (source kind 2): the check must read them
//   without leaving them, whatever they hold;
// - as a description of a WvtDialogTemplate (see template_fuzz_target.cpp for the
//   encoding): its compiled template must be the empty text, or a template whose
//   length is a multiple of 4 within the work buffer, that holds as many records as
//   the header asks for and that the check accepts unless one of its texts holds a
//   zero byte (the platform would end that text field early) or its point size asks
//   for the system's message font (0x7FFF).
// A broken rule ends the run with a trap, which libFuzzer reports as a crash.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

void runDialogTemplate(const uint8_t* data, size_t size);

}  // namespace fuzz
