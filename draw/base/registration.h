// What a program calls from its entry to have the drawing library's script functions,
// after the console window's driver and wrappers (console/registration.h) and before
// the runtime's own functions (runtime/terminal/modules.h). The wrappers of the paint
// lists, dialog templates, dialogs and file dialogs join the console's script module;
// the helpers form the module "draw_utils".
#pragma once

// Both builds: paint lists, dialog-template builders, the script front ends of the
// dialogs and file dialogs.
void draw_RegisterPortableFunctions();
// Win32 build: the portable ones, then geometry, dialog units, dialogs, dialog
// decorations and file dialogs.
void draw_RegisterFunctions();

// Each source's own part, in the order above.
void draw_RegisterPaintLists();
void draw_RegisterTemplateScript();
void draw_RegisterDialogScript();
void draw_RegisterFileDialogScript();
void draw_RegisterGeometry();
void draw_RegisterDialogUnits();
void draw_RegisterDialogs();
void draw_RegisterDialogDecor();
void draw_RegisterFileDialogs();
