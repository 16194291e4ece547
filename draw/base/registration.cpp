// The drawing library's portable script functions, registered in one call.
#include "draw/base/registration.h"

void draw_RegisterPortableFunctions() {
  draw_RegisterPaintLists();
  draw_RegisterTemplateScript();
  draw_RegisterDialogScript();
  draw_RegisterFileDialogScript();
}
