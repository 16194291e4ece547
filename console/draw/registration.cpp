// The drawing library's portable script functions, registered in one call.
#include "console/draw/registration.h"

void draw_RegisterPortableFunctions() {
  draw_RegisterPaintLists();
  draw_RegisterTemplateScript();
  draw_RegisterDialogScript();
  draw_RegisterFileDialogScript();
}
