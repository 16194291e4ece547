// Every primitive and every menu, pointer, tooltip and chooser function of the
// library at once: without a console window record they draw, open and change
// nothing and give their "no window" result; and a thousand draws of each kind leave
// the process with as many GDI objects as before.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "draw/base/context.h"
#include "draw/primitives/controls.h"
#include "draw/primitives/frames.h"
#include "draw/primitives/pictures.h"
#include "draw/primitives/shapes.h"
#include "draw/window/choosers.h"
#include "draw/window/menus.h"
#include "draw/window/tooltips.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/terminal.h"
#include "tests/draw/primitives/primitive_fixture.h"

namespace draw_test {
namespace {

// One entry of the call table that both tests walk. It holds the native function, the exact
// argument list it gets, and the show() text its result must have when draw_Window() returns null.
// `draws` says whether the GDI-count test repeats the entry; entries with `draws` false are
// checked only without a window record.
struct Call {
  const char* name;
  NativeFunction function;
  std::vector<rt::Value> args;
  const char* noWindow;  // the result without a console window record
  bool draws;            // part of the thousand-draw count
};

// `saved` is a screen bitmap of the window, restored and kept by the restore call.
std::vector<Call> calls(const std::string& picture, const rt::Value& saved) {
  // A default-constructed value fills the argument positions that a call needs present but whose
  // value the test leaves unset, such as the one before the colour in the outline entry.
  const rt::Value none;
  // Prefixes the cell rectangle top 1, left 1, bottom 2, right 10, which SetUp also saves. For
  // example, cells({num(1)}) gives {1, 1, 2, 10, 1]. On the 8 x 16 grid that rectangle covers
  // pixels 8 to 87 across and 16 to 47 down.
  const auto cells = [](std::vector<rt::Value> more) {
    std::vector<rt::Value> args = {num(1), num(1), num(2), num(10)};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const auto offsets = array({num(-1), num(-1), num(1), num(1)});
  // Pure red as a COLORREF number, a colour apart from kGround, so anything drawn with it would
  // show in the pixel check.
  const auto colour = num(RGB(255, 0, 0));
  // Order counts only in the thousand-draw test: slot picture 1 is loaded before the entries that
  // paint from slot 1. The restore entry passes flag(true) with `saved`, so TearDown can check
  // that the bitmap outlived every restore before deleting it.
  return {
      {"field frame", draw_PaintFieldFrame, {num(2), num(10), num(5)}, "U", true},
      {"raised frame", draw_PaintRaisedFrame, cells({offsets}), "U", true},
      {"sunken frame", draw_PaintSunkenFrame, cells({offsets}), "U", true},
      {"etched frame", draw_PaintEtchedFrame, cells({}), "U", true},
      {"bump frame", draw_PaintBumpFrame, cells({}), "U", true},
      {"tool frame", draw_PaintToolFrame, cells({none, num(1)}), "L:T", true},
      {"outline", draw_PaintOutline, cells({num(PS_DOT), none, colour}), "U", true},
      {"outline in a slot pen", draw_PaintOutlineSlotPen, cells({num(1)}), "U", true},
      {"slot picture load", draw_LoadSlotPicture, {num(1), text(picture)}, "L:F", true},
      {"slot picture resource",
       draw_LoadSlotPictureResource,
       {num(2), text("WVTPICTURE"), text("PICTURE")},
       "L:F",
       true},
      {"cell picture from a file", draw_PaintCellPicture, cells({text(picture)}), "L:T", true},
      {"cell picture from a slot", draw_PaintCellPicture, cells({num(1)}), "L:T", true},
      {"slot picture", draw_PaintSlotPicture, cells({num(1), offsets}), "U", true},
      {"cells bitmap saved", draw_SaveCellsBitmap, cells({}), "A{N:0,N:0,N:0}", false},
      {"cells bitmap restored", draw_RestoreCellsBitmap, cells({saved, flag(true)}), "L:F", true},
      {"line", draw_PaintLine, cells({num(1), num(1), num(4), num(PS_DASH), num(0), colour}), "L:T",
       true},
      {"line in a slot pen", draw_PaintLineSlotPen, cells({none, none, none, num(1)}), "L:T", true},
      {"row lines", draw_PaintRowLines, {num(2), num(0), num(9), num(3)}, "L:T", true},
      {"column lines",
       draw_PaintColumnLines,
       {num(1), num(2), array({num(3), num(5)}), num(2)},
       "L:T",
       true},
      {"ellipse", draw_PaintEllipse, cells({}), "L:F", true},
      {"rectangle", draw_PaintRectangle, cells({}), "L:F", true},
      {"rounded rectangle", draw_PaintRoundedRect, cells({none, num(6), num(6)}), "L:F", true},
      {"focus frame", draw_PaintFocusFrame, cells({}), "L:F", true},
      {"filled rectangle", draw_PaintFilledRect, cells({none, colour}), "L:F", true},
      {"gradient", draw_PaintGradient,
       cells({none, num(1), array({num(0xFF00)}), array({num(0), num(0xFF00)})}), "L:F", true},
      {"text", draw_PaintText, {num(1), num(1), text("Zemra"), none, num(30), colour}, "L:F", true},
      {"text in a slot font",
       draw_PaintTextSlotFont,
       {num(1), num(1), text("Zemra"), none, colour, none, num(1)},
       "L:F",
       true},
      {"text in a rectangle", draw_PaintTextInRect, cells({text("Zemra"), num(2), num(2)}), "L:T",
       true},
      {"text block", draw_PaintTextBlock, cells({none, text("Zemra client")}), "U", true},
      {"push button", draw_PaintPushButton, cells({text("OK"), text(picture), num(1)}), "L:T",
       true},
      {"push button with a slot picture", draw_PaintPushButton, cells({text("OK"), num(1)}), "L:T",
       true},
      {"panels", draw_PaintPanels, {num(1), array({num(24), num(0), num(24), num(79)})}, "U", true},
      {"scroll arrow", draw_PaintScrollArrow, cells({none, num(3), flag(true)}), "U", true},
      {"vertical track", draw_PaintScrollTrackVert, cells({none, num(1)}), "U", true},
      {"horizontal track", draw_PaintScrollTrackHorz, cells({none, num(3)}), "U", true},
      {"progress", draw_PaintProgress, cells({none, num(40), none, colour}), "U", true},
      {"progress with a picture", draw_PaintProgress,
       cells({none, num(40), none, none, text(picture), flag(true)}), "U", true},
      {"font chooser", draw_FontChooser, {}, "A{C:,N:0,N:0,N:0,N:0,L:F,L:F,L:F}", false},
      {"colour chooser", draw_ColourChooser, {}, "N:-1", false},
      {"message box", draw_ConsoleMessageBox, {text("x")}, "N:0", false},
      {"tooltip switch", draw_TooltipSwitch, {flag(true)}, "L:F", false},
      {"tooltip for cells", draw_TooltipForCells, cells({text("x")}), "U", false},
      {"tooltip text", draw_TooltipText, {text("x")}, "U", false},
      {"tooltip margins", draw_TooltipMargins, {num(1), num(1), num(1), num(1)}, "U", false},
      {"tooltip width", draw_TooltipMaxWidth, {num(100)}, "N:0", false},
      {"tooltip background", draw_TooltipBackColour, {num(0)}, "N:0", false},
      {"tooltip text colour", draw_TooltipTextColour, {num(0)}, "N:0", false},
      {"tooltip width query", draw_TooltipMaxWidthQuery, {}, "N:0", false},
      {"tooltip background query", draw_TooltipBackColourQuery, {}, "N:0", false},
      {"tooltip text colour query", draw_TooltipTextColourQuery, {}, "N:0", false},
      {"pointer shape", draw_MouseShape, {num(3)}, "U", false},
      {"mouse moves", draw_MouseMoveSwitch, {flag(false)}, "L:F", false},
      {"GUI mode", draw_GuiModeSwitch, {flag(true)}, "L:F", false},
      {"shortcuts", draw_ShortcutsSwitch, {flag(true)}, "L:F", false},
      {"last menu command", draw_LastMenuCommandSwitch, {num(5)}, "N:0", false},
      {"menu key", draw_MenuKeySwitch, {num(5)}, "N:0", false},
      {"last menu command read", draw_LastMenuCommand, {}, "N:0", false},
      {"stored number", draw_SwapStoredNumber, {num(5)}, "U", false},
      {"menu attached", draw_AttachMenu, {num(0)}, "U", false},
      {"menu bar redrawn", draw_RedrawMenuBar, {}, "U", false},
      {"console menu", draw_ConsoleMenu, {}, "N:0", false},
      {"popup at the mouse", draw_PopupAtMouse, {num(0)}, "N:0", false},
  };
}

// Gives the call table a real picture file and a real saved bitmap. SetUp writes the file and
// saves the cell rectangle while the window record is in place, so both tests pass the same
// arguments with and without a window.
class PrimitiveCallsTest : public PrimitiveTest {
 protected:
  void SetUp() override {
    PrimitiveTest::SetUp();
    // 48 x 24 pixels: the left 24 columns are red and the right 24 blue.
    picture = writeBitmapFile("zemra_calls.bmp", 48, 24,
                              [](int x, int) { return x < 24 ? RGB(255, 0, 0) : RGB(0, 0, 255); });
    saved = invoke(draw_SaveCellsBitmap, {num(1), num(1), num(2), num(10)});
    // The saved value is an array whose third element carries the bitmap handle. SetUp stops here
    // unless that handle names a live bitmap.
    ASSERT_EQ(GetObjectType(savedBitmap()), static_cast<DWORD>(OBJ_BITMAP));
  }
  void TearDown() override {
    // The restore entry passes flag(true), so the bitmap must still exist after it. The bitmap is
    // then deleted before the base tear-down.
    EXPECT_EQ(GetObjectType(savedBitmap()), static_cast<DWORD>(OBJ_BITMAP)) << "kept";
    DeleteObject(savedBitmap());
    PrimitiveTest::TearDown();
  }
  HGDIOBJ savedBitmap() const {
    // Element 2 holds the handle as an integer; going through intptr_t widens it back to a
    // pointer-sized handle.
    return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>((*saved.asArray())[2].asInteger()));
  }
  std::string picture;
  rt::Value saved;
};

TEST_F(PrimitiveCallsTest, WithoutAWindowRecordNothingIsDrawnOrChanged) {
  const WvtWindow& w = *record();
  // `w` refers to the record itself, so these copies are the values that the calls below must
  // leave unchanged.
  const int32_t guiMode = w.guiMode, tooltipActive = w.tooltipActive,
                mouseMoves = w.mouseMoveEvents, stored = w.storedNumber, menuKey = w.menuKey;
  // Detaching the current terminal is what makes draw_Window() return null, the no-window state.
  // The old terminal is kept so it can be put back after the calls.
  rt::Terminal* current = rt::setCurrentTerminal(nullptr);
  ASSERT_EQ(draw_Window(), nullptr);
  for (const Call& call : calls(picture, saved)) {
    // show() renders each result as text, for instance "L:F" or "A{N:0,N:0,N:0}", which must match
    // the entry's expected text exactly.
    EXPECT_EQ(show(invoke(call.function, call.args)), call.noWindow) << call.name;
  }
  rt::setCurrentTerminal(current);
  // An empty expectation means every pixel of the 640 x 400 client area must still be kGround, as
  // clear() left it in SetUp.
  ExpectedPixels nothing;
  EXPECT_EQ(differences(nothing, RECT{0, 0, 640, 400}), 0);
  EXPECT_EQ(w.guiMode, guiMode);
  EXPECT_EQ(w.tooltipActive, tooltipActive);
  EXPECT_EQ(w.mouseMoveEvents, mouseMoves);
  EXPECT_EQ(w.storedNumber, stored);
  EXPECT_EQ(w.menuKey, menuKey);
  // Neither slot picture entry may have stored a picture in the record.
  EXPECT_EQ(w.pictures[0], nullptr) << "nothing loaded";
  // No menu entry may have attached a menu to the window.
  EXPECT_EQ(GetMenu(window), nullptr);
}

TEST_F(PrimitiveCallsTest, AThousandDrawsOfEachKindLeaveNoGdiObject) {
  // GUI mode is switched on, and both device contexts are refilled with the ground, before any
  // draw.
  guiMode(true);
  // Pen slot 1 and font slot 1 are made first, so the slot-pen and slot-font entries draw with
  // existing objects. Only the pen's result is checked.
  ASSERT_EQ(show(invoke(draw_MakeSlotPen, {num(1), num(PS_SOLID), num(0), num(0)})), "L:T");
  invoke(draw_MakeSlotFont, {num(1)});
  for (const Call& call : calls(picture, saved)) {
    if (!call.draws) continue;
    SCOPED_TRACE(call.name);
    invoke(call.function, call.args);  // what a first call sets up stays
    // The count is taken after the first call, so objects that a call creates once and keeps are
    // part of the baseline. A call that left one object behind each time would raise the count by
    // a thousand.
    const int objects = liveGdiObjects();
    for (int i = 0; i < 1000; ++i) invoke(call.function, call.args);
    EXPECT_EQ(liveGdiObjects(), objects);
  }
}

}  // namespace
}  // namespace draw_test
