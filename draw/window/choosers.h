// The platform's font and colour choosers and its message box, owned by the console
// window. They are modal: while one is open the thread's messages are dispatched,
// so console call-outs and timers may run inside. None carries a script name.
#pragma once

#include "runtime/core/args.h"
#include "runtime/core/value.h"

//   draw_FontChooser(face, point size, width, weight, quality, italic, underline,
//                    strike-out)
//       -> {face, point size, width, weight, quality, italic, underline, strike-out};
//          cancelled: {"", 0, 0, 0, 0, .F., .F., .F.}
//   draw_ColourChooser(colour [0], {16 custom colours}, flags [0x103])
//       -> the colour chosen, -1 when cancelled
//   draw_ColourChooserOwned(colour [0], {16 custom colours}, flags [0x103], owner [none])
//       -> the same, owned by the given window
//   draw_ConsoleMessageBox(text, caption, style [0])  -> the button pressed
// Without a console window record, the functions that the console window owns open
// nothing and give their cancelled result (the message box 0).
rt::Value draw_FontChooser(rt::Args& args);
rt::Value draw_ColourChooser(rt::Args& args);
rt::Value draw_ColourChooserOwned(rt::Args& args);
rt::Value draw_ConsoleMessageBox(rt::Args& args);
