// Three-dimensional frames and plain outlines around or inside cell rectangles of
// the console window, in the record's fixed grey, white and black pens.
//
// The nine frame routines draw on a given device context in pixels (top, left,
// bottom, right), segment by segment (frame_segments.h); each selects its pens one
// after the other and leaves the last one selected. The eight script-argument
// functions turn a cell rectangle into pixels and call them on windowDc, and again
// on memoryDc in GUI mode. None of them carries a script name.
#pragma once

#include <windows.h>

#include "console/window_record.h"
#include "draw/primitives/frame_segments.h"
#include "runtime/core/args.h"
#include "runtime/core/value.h"

// Draws segments on `dc`, each in its record pen; SegmentPen::Chosen segments in
// `chosen`, or in the pen the device context already has when `chosen` is null.
void draw_PaintSegments(const WvtWindow* w, HDC dc, const draw::SegmentList& segments, HPEN chosen);

// One frame routine on the pixel rectangle.
void draw_Frame(const WvtWindow* w, HDC dc, draw::FrameKind kind, int32_t top, int32_t left,
                int32_t bottom, int32_t right);

// Script-argument functions (arguments by position, defaults in brackets):
//   draw_PaintFieldFrame(row, col, width in cells)                    -> NIL
//   draw_PaintRaisedFrame(top, left, bottom, right, offsets)          -> NIL  outer rectangle
//   draw_PaintSunkenFrame(top, left, bottom, right, offsets)          -> NIL  outer rectangle
//   draw_PaintEtchedFrame(top, left, bottom, right, offsets)          -> NIL  inner rectangle
//   draw_PaintBumpFrame(top, left, bottom, right, offsets)            -> NIL  inner rectangle
//   draw_PaintToolFrame(top, left, bottom, right, offsets, kind [0])  -> .T.
//       kind 0 flat, 1 thin raised, 2 thin sunken, anything else nothing
//   draw_PaintOutline(top, left, bottom, right, style, -, colour [0], offsets)       -> NIL
//   draw_PaintOutlineSlotPen(top, left, bottom, right, pen slot, offsets)            -> NIL
// Without a console window record they draw nothing and return the same.
rt::Value draw_PaintFieldFrame(rt::Args& args);
rt::Value draw_PaintRaisedFrame(rt::Args& args);
rt::Value draw_PaintSunkenFrame(rt::Args& args);
rt::Value draw_PaintEtchedFrame(rt::Args& args);
rt::Value draw_PaintBumpFrame(rt::Args& args);
rt::Value draw_PaintToolFrame(rt::Args& args);
rt::Value draw_PaintOutline(rt::Args& args);
rt::Value draw_PaintOutlineSlotPen(rt::Args& args);
