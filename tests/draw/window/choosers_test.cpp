// The font and colour choosers and the message box, opened for real and closed by
// the test, and the console window's tooltip.
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <cstddef>
#include <string>

#include "draw/base/context.h"
#include "draw/window/choosers.h"
#include "draw/window/tooltips.h"
#include "tests/draw/primitives/primitive_fixture.h"

namespace draw_test {
namespace {

// Closes the first dialog of this thread with a command, as its button would.
ModalActor closeDialogWith(WPARAM command) {
  // The command is captured by value because the lambda runs after this function has returned,
  // once the dialog appears.
  return ModalActor("#32770",
                    [command](HWND dialog) { PostMessageA(dialog, WM_COMMAND, command, 0); });
}

// Used as the font enumeration callback: returning 1 goes on to the next face and returning 0
// stops, so only the first TrueType face reaches the string. Faces whose name starts with '@' are
// passed over as well.
int CALLBACK takeTrueTypeFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM out) {
  if (!(type & TRUETYPE_FONTTYPE) || font->lfFaceName[0] == '@') return 1;
  *reinterpret_cast<std::string*>(out) = font->lfFaceName;
  return 0;
}

// A TrueType face that the font chooser lists: the first the system knows, so the
// test depends on no particular font being installed.
std::string someTrueTypeFace() {
  std::string face;
  HDC screen = GetDC(nullptr);
  LOGFONTA any{};
  any.lfCharSet = DEFAULT_CHARSET;
  // If no face passes the filter, the string stays empty, and the test checks for that before
  // using it.
  EnumFontFamiliesExA(screen, &any, takeTrueTypeFace, reinterpret_cast<LPARAM>(&face), 0);
  ReleaseDC(nullptr, screen);
  return face;
}

class ChoosersTest : public PrimitiveTest {};

TEST_F(ChoosersTest, FontChooserCancelledAndChosen) {
  {
    // The closer is made before the call because the chooser is modal: the call returns only after
    // the posted command has closed it.
    ModalActor closer = closeDialogWith(IDCANCEL);
    // On cancel the result still has all eight items, with an empty face, zero numbers and false
    // flags.
    EXPECT_EQ(show(invoke(draw_FontChooser, {})), "A{C:,N:0,N:0,N:0,N:0,L:F,L:F,L:F}");
    ASSERT_NE(closer.window(), nullptr) << "the dialog was shown";
    EXPECT_EQ(closer.owner(), window) << "owned by the console window";
  }
  {
    const std::string face = someTrueTypeFace();
    ASSERT_FALSE(face.empty());
    ModalActor closer = closeDialogWith(IDOK);
    // Size 12, bold weight and a true sixth argument go in. Reading the result shows the sixth
    // argument as item 5 and the weight as item 3.
    const rt::Value chosen = invoke(draw_FontChooser, {text(face), num(12), rt::Value(),
                                                       num(FW_BOLD), rt::Value(), flag(true)});
    ASSERT_NE(closer.window(), nullptr);
    ASSERT_TRUE(chosen.isArray());
    const rt::ArrayData& items = *chosen.asArray();
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(show(items[0]), "C:" + face) << "the face it opened with";
    EXPECT_EQ(show(items[1]), "N:12") << "the point size comes back from the height";
    EXPECT_EQ(show(items[3]), "N:700");
    EXPECT_EQ(show(items[5]), "L:T") << "italic";
    EXPECT_EQ(show(items[6]), "L:F");
  }
}

TEST_F(ChoosersTest, ColourChoosersCancelledAndChosen) {
  {
    ModalActor closer = closeDialogWith(IDCANCEL);
    // Cancel gives -1, so no colour can be mistaken for a cancelled choice.
    EXPECT_EQ(show(invoke(draw_ColourChooser, {})), "N:-1");
    ASSERT_NE(closer.window(), nullptr);
    EXPECT_EQ(closer.owner(), window);
  }
  {
    ModalActor closer = closeDialogWith(IDOK);
    // Closing with OK picks no new colour, so the starting colour comes back: 0x00336699 is
    // 3368601.
    EXPECT_EQ(show(invoke(draw_ColourChooser, {num(0x00336699)})),
              "N:" + std::to_string(0x00336699));
  }
  {
    ModalActor closer = closeDialogWith(IDOK);
    // The custom list mixes a colour with a text, and the chooser must still open and return. The
    // flags value goes through as given.
    const auto custom = array({num(0x0000FF), text("not a colour")});
    EXPECT_EQ(show(invoke(draw_ColourChooserOwned,
                          {num(0x00FF00), custom, num(0x103), draw_HandleValue(window)})),
              "N:" + std::to_string(0x00FF00));
    ASSERT_NE(closer.window(), nullptr);
    EXPECT_EQ(closer.owner(), window) << "the owner given";
  }
  {
    ModalActor closer = closeDialogWith(IDCANCEL);
    // With no arguments the owned variant has no owner, unlike the plain chooser, which is owned
    // by the console window.
    EXPECT_EQ(show(invoke(draw_ColourChooserOwned, {})), "N:-1");
    ASSERT_NE(closer.window(), nullptr);
    EXPECT_EQ(closer.owner(), nullptr) << "no owner";
  }
}

TEST_F(ChoosersTest, MessageBoxGivesTheButtonPressed) {
  {
    ModalActor closer = closeDialogWith(IDOK);
    // The result is the id of the button whose command was posted: IDOK is 1 and IDCANCEL is 2.
    // The second argument becomes the box's title.
    EXPECT_EQ(show(invoke(draw_ConsoleMessageBox, {text("Saved."), text("Zemra 16")})), "N:1");
    EXPECT_EQ(closer.title(), "Zemra 16");
    EXPECT_EQ(closer.owner(), window);
  }
  {
    ModalActor closer = closeDialogWith(IDCANCEL);
    EXPECT_EQ(show(invoke(draw_ConsoleMessageBox,
                          {text("Go on?"), text("Zemra 16 question"), num(MB_OKCANCEL)})),
              "N:2");
  }
}

class TooltipTest : public PrimitiveTest {
 protected:
  // The console window's tool as the tooltip holds it, with its text.
  TTTOOLINFOA tool(std::string* textOut) const {
    // TTM_GETTOOLINFOA copies the text into the buffer lpszText points to. Callers get the text
    // through textOut, which is filled before the next call reuses the buffer.
    static char buffer[256];
    buffer[0] = 0;
    TTTOOLINFOA info{};
    // The size counts the structure only up to and including lParam, leaving out any members after
    // it.
    info.cbSize = offsetof(TTTOOLINFOA, lParam) + sizeof(LPARAM);
    info.hwnd = window;
    // The tooltip identifies the tool by this id together with the console window.
    info.uId = WVT_TOOLTIP_TOOL_ID;
    info.lpszText = buffer;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(
        SendMessageA(record()->tooltip, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&info)));
    *textOut = buffer;
    return info;
  }
};

TEST_F(TooltipTest, SwitchAndToolForCells) {
  ASSERT_NE(record()->tooltip, nullptr);
  // With no argument the switch only reports its state, which starts false.
  EXPECT_EQ(show(invoke(draw_TooltipSwitch, {})), "L:F");
  std::string text0;
  const RECT before = tool(&text0).rect;
  invoke(draw_TooltipForCells, {num(1), num(2), num(3), num(4), text("Cells")});
  std::string text1;
  const TTTOOLINFOA unchanged = tool(&text1);
  EXPECT_TRUE(EqualRect(&unchanged.rect, &before)) << "inactive: nothing changes";
  EXPECT_EQ(text1, text0);

  // The switch returns the state it had before the call.
  EXPECT_EQ(show(invoke(draw_TooltipSwitch, {num(1)})), "L:F") << "a number sets it";
  EXPECT_TRUE(record()->tooltipActive);
  EXPECT_TRUE(
      invoke(draw_TooltipForCells, {num(1), num(2), num(3), num(4), text("Cells")}).isNil());
  std::string text2;
  const TTTOOLINFOA moved = tool(&text2);
  const RECT cells{16, 16, 39, 63};
  EXPECT_TRUE(EqualRect(&moved.rect, &cells)) << moved.rect.left << "," << moved.rect.top << ","
                                              << moved.rect.right << "," << moved.rect.bottom;
  EXPECT_EQ(text2, "Cells");

  // Turning the switch off returns true, the state before.
  EXPECT_EQ(show(invoke(draw_TooltipSwitch, {flag(false)})), "L:T");
  EXPECT_TRUE(invoke(draw_TooltipText, {text("Any time")}).isNil());
  std::string text3;
  tool(&text3);
  EXPECT_EQ(text3, "Any time") << "the text changes whatever the switch says";
}

TEST_F(TooltipTest, MarginsWidthAndColours) {
  // The four arguments are read as top, left, bottom and right: 1,2,3,4 give left 2, top 1, right
  // 4, bottom 3.
  invoke(draw_TooltipMargins, {num(1), num(2), num(3), num(4)});
  RECT margins{};
  SendMessageA(record()->tooltip, TTM_GETMARGIN, 0, reinterpret_cast<LPARAM>(&margins));
  EXPECT_EQ(margins.left, 2);
  EXPECT_EQ(margins.top, 1);
  EXPECT_EQ(margins.right, 4);
  EXPECT_EQ(margins.bottom, 3);

  const rt::Value width = invoke(draw_TooltipMaxWidthQuery, {});
  // Setting the width returns the width it had before.
  EXPECT_EQ(show(invoke(draw_TooltipMaxWidth, {num(200)})), show(width));
  // A text argument leaves the width at 200, and the current width is returned.
  EXPECT_EQ(show(invoke(draw_TooltipMaxWidth, {text("300")})), "N:200") << "not a number";
  EXPECT_EQ(show(invoke(draw_TooltipMaxWidthQuery, {})), "N:200");

  // Each row pairs a setter with its query. Every setter returns the previous colour, and with no
  // argument it only reports.
  const struct {
    NativeFunction set, query;
    int32_t colour;
  } colours[] = {
      {draw_TooltipBackColour, draw_TooltipBackColourQuery, 0x00FFEE},
      {draw_TooltipTextColour, draw_TooltipTextColourQuery, 0x112233},
  };
  for (const auto& c : colours) {
    const rt::Value before = invoke(c.query, {});
    EXPECT_EQ(show(invoke(c.set, {num(c.colour)})), show(before));
    EXPECT_EQ(show(invoke(c.query, {})), show(num(c.colour)));
    EXPECT_EQ(show(invoke(c.set, {})), show(num(c.colour))) << "no argument: a query";
  }
}

}  // namespace
}  // namespace draw_test
