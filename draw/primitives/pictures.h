// Pictures drawn on the console window in cell rectangles, from a file each time or
// from one of the 50 picture slots of the window record, and the pixels of a cell
// rectangle saved as a bitmap and put back.
//
// A picture is the platform's picture object (IPicture), loaded from a file or from
// a resource of the program's module through the platform's picture loader. It is
// drawn over an area of width x height pixels; a width or height of 0 follows from
// the other and the picture's proportions (control_layout.h). The area's last pixel
// column and row stay unpainted: the clip region leaves them out.
#pragma once

#include <windows.h>
// after windows.h, which it needs
#include <ocidl.h>

#include <string>

#include "console/window_record.h"
#include "runtime/core/args.h"
#include "runtime/core/value.h"

// A picture object with one reference for the caller, or null when the resource
// or file is missing, unreadable or not a picture the loader knows.
IPicture* draw_PictureFromResource(const std::string& name, const std::string& type);
IPicture* draw_PictureFromFile(const std::string& path);

// Draws a picture at (x, y) on windowDc, and on memoryDc in GUI mode: true when a
// picture was given (also when its size left nothing to draw), false for none.
bool draw_PaintPicture(const WvtWindow* w, int32_t x, int32_t y, int32_t width, int32_t height,
                       IPicture* picture);
// Releases one reference: true, or false for none.
bool draw_ReleasePicture(IPicture* picture);
// Loads the file, draws it on `dc` (no mirror) and releases it: true when the file
// gave a picture.
bool draw_PaintPictureFile(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height,
                           const std::string& path);

// The picture in a slot; null for an empty slot and for a number outside 1 to 50.
IPicture* draw_SlotPicture(const WvtWindow* w, int32_t slot);

// Script-argument functions (arguments by position, defaults in brackets):
//   draw_LoadSlotPicture(slot, path)                                   -> .T. when loaded
//   draw_LoadSlotPictureResource(slot, resource name, resource type)   -> .T. when loaded
//   draw_PaintCellPicture(top, left, bottom, right, slot or path, offsets)  -> .T.
//   draw_PaintSlotPicture(top, left, bottom, right, slot, offsets)
//       -> draw_PaintPicture's result; NIL for an empty slot or a number outside 1 to 50
//   draw_SaveCellsBitmap(top, left, bottom, right)          -> {width, height, bitmap}
//   draw_RestoreCellsBitmap(top, left, bottom, right, saved, keep [.F.])
//       -> .T. when copied. Unless kept, the bitmap is deleted and element 3 of the
//          saved array set to 0, so a second restore copies nothing and gives .F.
// A load into a number outside 1 to 50 loads nothing and gives .F.; without a console
// window record nothing is loaded or drawn (.F., .T., NIL, {0, 0, 0}, .F.).
rt::Value draw_LoadSlotPicture(rt::Args& args);
rt::Value draw_LoadSlotPictureResource(rt::Args& args);
rt::Value draw_PaintCellPicture(rt::Args& args);
rt::Value draw_PaintSlotPicture(rt::Args& args);
rt::Value draw_SaveCellsBitmap(rt::Args& args);
rt::Value draw_RestoreCellsBitmap(rt::Args& args);

// The dialog and window helper that draws a picture file on a device context:
//   draw_DrawPictureFile(dc, x, y, width, height, file name)  -> .T. when drawn
rt::Value draw_DrawPictureFile(rt::Args& args);
