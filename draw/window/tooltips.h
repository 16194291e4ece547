// The console window's tooltip, seen from the drawing library: its one tool (id
// 100000 on the console window) gets a rectangle of cells and a text, and the
// tooltip itself its margins, width and colours. None carries a script name.
#pragma once

#include "runtime/core/args.h"
#include "runtime/core/value.h"

//   draw_TooltipSwitch([active])               -> tooltipActive before, as a logical
//   draw_TooltipForCells(top, left, bottom, right, text)   -> NIL; only while active
//   draw_TooltipText(text)                     -> NIL
//   draw_TooltipMargins(top, left, bottom, right)          -> NIL
//   draw_TooltipMaxWidth([width])              -> the width before
//   draw_TooltipBackColour([colour])           -> the colour before
//   draw_TooltipTextColour([colour])           -> the colour before
//   draw_TooltipMaxWidthQuery()                -> the width
//   draw_TooltipBackColourQuery()              -> the colour
//   draw_TooltipTextColourQuery()              -> the colour
// Nothing happens when the tool cannot be read (no window yet, or no tooltip);
// without a console window record the results are .F., NIL and 0.
rt::Value draw_TooltipSwitch(rt::Args& args);
rt::Value draw_TooltipForCells(rt::Args& args);
rt::Value draw_TooltipText(rt::Args& args);
rt::Value draw_TooltipMargins(rt::Args& args);
rt::Value draw_TooltipMaxWidth(rt::Args& args);
rt::Value draw_TooltipBackColour(rt::Args& args);
rt::Value draw_TooltipTextColour(rt::Args& args);
rt::Value draw_TooltipMaxWidthQuery(rt::Args& args);
rt::Value draw_TooltipBackColourQuery(rt::Args& args);
rt::Value draw_TooltipTextColourQuery(rt::Args& args);
