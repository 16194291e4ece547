// Lines, grid lines, shapes, fills and text on cell rectangles of the console
// window. Every function draws on windowDc and repeats the drawing on memoryDc in
// GUI mode. None of them carries a script name.
//
// Arguments by position, defaults in brackets; "offsets" is a {top, left, bottom,
// right} array of pixels added to the rectangle's edges; colours named "text
// colour" and "background colour" are colour arguments (a number, or a colour
// string), the others plain colour numbers.
#pragma once

#include "runtime/core/args.h"
#include "runtime/core/value.h"

// Lines (lines.cpp):
//   draw_PaintLine(top, left, bottom, right, vertical [0], format [0], alignment [0],
//                  pen style [0], pen width [0], colour [0], offsets)            -> .T.
//   draw_PaintLineSlotPen(top, left, bottom, right, vertical [0], format [0],
//                         alignment [0], pen slot, offsets)                      -> .T.
//   draw_PaintRowLines(first row, left col, right col, count, offsets)           -> .T.
//   draw_PaintColumnLines(top row, bottom row, {columns}, count, offsets)
//       -> .T.; .F. for a count of 0
rt::Value draw_PaintLine(rt::Args& args);
rt::Value draw_PaintLineSlotPen(rt::Args& args);
rt::Value draw_PaintRowLines(rt::Args& args);
rt::Value draw_PaintColumnLines(rt::Args& args);

// Shapes and fills in the current pen and brush (lines.cpp):
//   draw_PaintEllipse(top, left, bottom, right, offsets)                          -> drawn
//   draw_PaintRectangle(top, left, bottom, right, offsets)                        -> drawn
//   draw_PaintRoundedRect(top, left, bottom, right, offsets, corner height [0],
//                         corner width [0])                                       -> drawn
//   draw_PaintFocusFrame(top, left, bottom, right, offsets)                       -> drawn
//   draw_PaintFilledRect(top, left, bottom, right, offsets, colour)
//       -> drawn; NIL when the brush cannot be made
//   draw_PaintGradient(top, left, bottom, right, offsets, mode [0],
//                      {r, g, b, a} start, {r, g, b, a} end)
//       -> drawn; .F. when the system offers no gradient fill
rt::Value draw_PaintEllipse(rt::Args& args);
rt::Value draw_PaintRectangle(rt::Args& args);
rt::Value draw_PaintRoundedRect(rt::Args& args);
rt::Value draw_PaintFocusFrame(rt::Args& args);
rt::Value draw_PaintFilledRect(rt::Args& args);
rt::Value draw_PaintGradient(rt::Args& args);

// Text (text.cpp):
//   draw_PaintText(row, col, text, alignment flags [0], angle, text colour,
//                  background colour, font description at 8 .. 16, {dy, dx})
//       -> .T. when the font was made and the text drawn
//   draw_PaintTextSlotFont(row, col, text, alignment flags [0], text colour,
//                          background colour, font slot, {dy, dx})
//       -> .T.; .F. for an empty slot
//   draw_PaintTextInRect(top, left, bottom, right, text, horizontal [0],
//                        vertical [0], text colour, background colour, font, offsets)
//       -> .T.
//   draw_PaintTextBlock(top, left, bottom, right, offsets, text, alignment [0], -,
//                       text colour, background colour, background mode [2], font)
//       -> NIL
rt::Value draw_PaintText(rt::Args& args);
rt::Value draw_PaintTextSlotFont(rt::Args& args);
rt::Value draw_PaintTextInRect(rt::Args& args);
rt::Value draw_PaintTextBlock(rt::Args& args);
