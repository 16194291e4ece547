// The look of common controls painted on cell rectangles of the console window: a
// push button with caption and picture, status-bar panels with a size grip,
// scroll-bar arrows and tracks with their thumb, and progress bars. They only paint:
// nothing reacts to input on what they draw. In GUI mode every one but the panels
// repeats its drawing on memoryDc. None of them carries a script name.
#pragma once

#include "runtime/core/args.h"
#include "runtime/core/value.h"

// Arguments by position, defaults in brackets; colours are plain colour numbers;
// "offsets" is a {top, left, bottom, right} array added to the rectangle's edges.
//   draw_PaintPushButton(top, left, bottom, right, caption, picture slot or file,
//                        format [0], caption colour [palette 0], face colour
//                        [palette 7], -, offsets)                                -> .T.
//       format 1 pressed (sunken), 2 and 4 no frame, 3 lines, others raised
//   draw_PaintPanels(count, {top, left, bottom, right, ...})                     -> NIL
//   draw_PaintScrollArrow(top, left, bottom, right, offsets, direction
//                         (1 up, 2 left, 3 down, 4 right), pressed [.F.])        -> NIL
//   draw_PaintScrollTrackVert(top, left, bottom, right, offsets, thumb row)      -> NIL
//   draw_PaintScrollTrackHorz(top, left, bottom, right, offsets, thumb column)   -> NIL
//   draw_PaintProgress(top, left, bottom, right, offsets, percent, -, bar colour
//                      [palette 0], picture file, vertical [.F.], from the far end [.F.])
//                                                                                -> NIL
rt::Value draw_PaintPushButton(rt::Args& args);
rt::Value draw_PaintPanels(rt::Args& args);
rt::Value draw_PaintScrollArrow(rt::Args& args);
rt::Value draw_PaintScrollTrackVert(rt::Args& args);
rt::Value draw_PaintScrollTrackHorz(rt::Args& args);
rt::Value draw_PaintProgress(rt::Args& args);
