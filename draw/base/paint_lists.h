// Paint lists: named lists of code blocks, each tied to a cell rectangle, that
// script code re-runs when that part of the console window was repainted.
//
// A paint object is {object id, block, attributes}; attributes are NIL, {} or
// {type, top, left, bottom, right [, browse object]}, where type 4 marks a browse
// whose horizontal extent comes from its ACOLUMNSSEP answer. A paint list entry is
// {list id, objects}. The registry of entries and the current list are the calling
// thread's; arrays are shared by reference, never copied.
//
// Public script functions of the console_script module: WVTSETPAINT, SETPAINT,
// GETPAINT, DELPAINT, PURGEPAINT, INSERTPAINT and WVTPAINTOBJECTS. Nothing checks
// argument types: ids compare with the exact-equality operator and elements are read
// as script code reads them, so bad arguments raise the runtime's own errors.
//
// Portable: no Windows header; WVTPAINTOBJECTS reaches WVT_GETPAINTRECT by name.
#pragma once

#include "runtime/core/args.h"
#include "runtime/core/value.h"

rt::Value WVTSETPAINT(rt::Args& args);
rt::Value SETPAINT(rt::Args& args);
rt::Value GETPAINT(rt::Args& args);
rt::Value DELPAINT(rt::Args& args);
rt::Value PURGEPAINT(rt::Args& args);
rt::Value INSERTPAINT(rt::Args& args);
rt::Value WVTPAINTOBJECTS(rt::Args& args);

// Gives the registry and the current list new initial objects: a registry holding
// one entry {"", {}} and an empty current list. Every thread that has not used the
// paint lists yet starts from these; the calling thread takes them at once. The
// module's start-up state; tests call it to start afresh.
void draw_ResetPaintLists();
// The calling thread's registry array itself (shared, not a copy), for diagnostics
// and tests.
rt::Value draw_PaintRegistry();
