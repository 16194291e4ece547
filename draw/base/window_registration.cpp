// All of the drawing library's script functions, registered in one call.
#include "draw/base/registration.h"

void draw_RegisterFunctions() {
  draw_RegisterPortableFunctions();
  draw_RegisterGeometry();
  draw_RegisterDialogUnits();
  draw_RegisterDialogs();
  draw_RegisterDialogDecor();
  draw_RegisterFileDialogs();
}
