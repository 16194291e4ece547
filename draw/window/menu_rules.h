// The rules of the menu and pointer functions that need no window: the text of a
// menu item, the system pointer of a pointer shape number, and the size and place
// of the console window after a menu bar is attached.
//
// Portable, like frame_segments.h.
#pragma once

#include <cstdint>
#include <string>

namespace draw {

// The text handed to the platform for a menu item: a text of 1 to 255 characters
// with every "~" turned into "&", the platform's accelerator mark; an empty or a
// longer text unchanged.
std::string menuItemText(const std::string& text);

// The platform's id of the system pointer for a pointer shape number: 1 to 16 name
// one each; every other number gives the standard arrow (32512).
int32_t pointerShapeId(int32_t shape);

struct WindowPlace {
  int32_t left = 0, top = 0, width = 0, height = 0;
  bool operator==(const WindowPlace&) const = default;
};

// The console window re-fitted to its grid once the menu bar counts as frame:
// width and height are the grid plus the frame (window less client size), each
// kept to 16 bits unsigned. When centred and a work area is known, the window is
// centred in it; otherwise it stays at (left, top).
struct RefitInput {
  int32_t rows = 0, cols = 0, cellWidth = 0, cellHeight = 0;
  int32_t frameWidth = 0, frameHeight = 0;  // window size less client size
  int32_t left = 0, top = 0;                // where the window is now
  bool centre = false;
  bool haveWorkArea = false;
  int32_t workLeft = 0, workTop = 0, workWidth = 0, workHeight = 0;
};
WindowPlace menuRefit(const RefitInput& in);

}  // namespace draw
