// Menu bars and popup menus, the pointer, the record switches and the window
// search, on a real console window.
#include "draw/window/menus.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "draw/base/context.h"
#include "tests/draw/primitives/primitive_fixture.h"

namespace draw_test {
namespace {

// Turns a handle into the runtime number form that the menu functions take and return.
rt::Value handleNumber(const void* handle) { return draw_HandleValue(handle); }

template <typename Handle>
Handle handleOf(const rt::Value& v) {
  // Goes through intptr_t so the integer is widened to pointer size before it is turned back into
  // a handle.
  return reinterpret_cast<Handle>(static_cast<intptr_t>(v.asInteger()));
}

std::string itemText(HMENU menu, UINT position) {
  char buffer[512] = {};
  // The buffer is zeroed first, so a position that does not exist reads as empty text. 512 bytes
  // hold the 300-character item.
  GetMenuStringA(menu, position, buffer, sizeof buffer, MF_BYPOSITION);
  return buffer;
}

class MenusTest : public PrimitiveTest {};

TEST_F(MenusTest, TildeBecomesTheAcceleratorMark) {
  const rt::Value menu = invoke(draw_NewPopupMenu, {});
  const HMENU handle = handleOf<HMENU>(menu);
  ASSERT_TRUE(IsMenu(handle));
  // A tilde followed by 299 letters, 300 characters in all.
  const std::string longText = "~" + std::string(299, 'x');
  EXPECT_EQ(show(invoke(draw_MenuAppend, {menu, num(MF_STRING), num(101), text("~Open")})), "L:T");
  EXPECT_EQ(show(invoke(draw_MenuAppend, {menu, num(MF_STRING), num(102), text("Save ~as")})),
            "L:T");
  EXPECT_EQ(show(invoke(draw_MenuAppend, {menu, num(MF_STRING), num(103), text(longText)})), "L:T");
  // A separator takes no text, so nil is passed for it.
  EXPECT_EQ(show(invoke(draw_MenuAppend, {menu, num(MF_SEPARATOR), num(0), rt::Value()})), "L:T");
  EXPECT_EQ(itemText(handle, 0), "&Open");
  EXPECT_EQ(itemText(handle, 1), "Save &as");
  // Unlike the short items, this one's tilde is not turned into an ampersand.
  EXPECT_EQ(itemText(handle, 2), longText) << "a 300-character text keeps its marks";
  EXPECT_EQ(GetMenuItemCount(handle), 4);
  EXPECT_EQ(show(invoke(draw_MenuDestroy, {menu})), "L:T");
  EXPECT_FALSE(IsMenu(handle));
  // Once the handle is no longer a menu, a second destroy returns false.
  EXPECT_EQ(show(invoke(draw_MenuDestroy, {menu})), "L:F");
}

TEST_F(MenusTest, ANumberForATextItemIsNotReadAsAnAddress) {
  const rt::Value menu = invoke(draw_NewPopupMenu, {});
  // The number is appended as an item without being used as a text pointer. The count shows the
  // item exists.
  invoke(draw_MenuAppend, {menu, num(MF_STRING), num(101), num(0x12345678)});
  EXPECT_EQ(GetMenuItemCount(handleOf<HMENU>(menu)), 1);
  invoke(draw_MenuDestroy, {menu});
}

TEST_F(MenusTest, DeleteAndEnableItems) {
  const rt::Value menu = invoke(draw_NewPopupMenu, {});
  const HMENU handle = handleOf<HMENU>(menu);
  invoke(draw_MenuAppend, {menu, num(MF_STRING), num(201), text("One")});
  invoke(draw_MenuAppend, {menu, num(MF_STRING), num(202), text("Two")});
  // Each call returns the item's state before the change: 0 when enabled, MF_GRAYED after graying.
  // For an id not in the menu it returns -1.
  EXPECT_EQ(show(invoke(draw_MenuEnableItem, {menu, num(201), num(MF_GRAYED)})), "N:0");
  EXPECT_EQ(show(invoke(draw_MenuEnableItem, {menu, num(201), num(MF_ENABLED)})),
            "N:" + std::to_string(MF_GRAYED));
  EXPECT_EQ(show(invoke(draw_MenuEnableItem, {menu, num(299), num(MF_GRAYED)})), "N:-1");
  // Position 0 removes "One", so "Two" moves to position 0.
  EXPECT_EQ(show(invoke(draw_MenuDelete, {menu, num(0), num(MF_BYPOSITION)})), "L:T");
  EXPECT_EQ(GetMenuItemCount(handle), 1);
  EXPECT_EQ(itemText(handle, 0), "Two");
  // A command id that no item has gives false.
  EXPECT_EQ(show(invoke(draw_MenuDelete, {menu, num(299), num(MF_BYCOMMAND)})), "L:F");
  invoke(draw_MenuDestroy, {menu});
}

TEST_F(MenusTest, AttachedMenuRefitsTheWindowToTheGrid) {
  const rt::Value bar = invoke(draw_NewMenu, {});
  const rt::Value file = invoke(draw_NewPopupMenu, {});
  invoke(draw_MenuAppend, {file, num(MF_STRING), num(301), text("~Quit")});
  // For MF_POPUP the submenu's handle takes the place of the command id.
  invoke(draw_MenuAppend, {bar, num(MF_POPUP), file, text("~File")});
  EXPECT_TRUE(invoke(draw_AttachMenu, {bar}).isNil());
  // Messages are pumped so the resize that attaching causes is handled before the sizes are read.
  pump();
  EXPECT_EQ(GetMenu(window), handleOf<HMENU>(bar));
  EXPECT_EQ(show(invoke(draw_ConsoleMenu, {})), show(bar));
  EXPECT_EQ(itemText(handleOf<HMENU>(bar), 0), "&File");

  RECT client{}, outer{};
  GetClientRect(window, &client);
  GetWindowRect(window, &outer);
  EXPECT_EQ(client.right - client.left, 640);
  EXPECT_EQ(client.bottom - client.top, 400) << "the menu bar counts as frame";
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  MENUBARINFO menuBar{};
  menuBar.cbSize = sizeof menuBar;
  ASSERT_TRUE(GetMenuBarInfo(window, OBJID_MENU, 0, &menuBar));
  EXPECT_GE(height, 400 + (menuBar.rcBar.bottom - menuBar.rcBar.top)) << "with the menu bar";
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // Integer division centres the window in the work area. For example, a work area 1920 wide and a
  // window 656 wide give a left edge of work.left + 632.
  EXPECT_EQ(outer.left, work.left + ((work.right - work.left) - width) / 2) << "centred";
  EXPECT_EQ(outer.top, work.top + ((work.bottom - work.top) - height) / 2);
  EXPECT_TRUE(invoke(draw_RedrawMenuBar, {}).isNil());

  // Attaching 0 removes the bar, and the console then reports its menu as 0.
  EXPECT_TRUE(invoke(draw_AttachMenu, {num(0)}).isNil());
  EXPECT_EQ(show(invoke(draw_ConsoleMenu, {})), "N:0");
  GetClientRect(window, &client);
  GetWindowRect(window, &outer);
  EXPECT_EQ(client.bottom - client.top, 400);
  EXPECT_LT(outer.bottom - outer.top, height) << "without the menu bar";
  invoke(draw_MenuDestroy, {bar});
}

TEST_F(MenusTest, PopupAtTheMouseReturnsTheChoice) {
  const rt::Value menu = invoke(draw_NewPopupMenu, {});
  invoke(draw_MenuAppend, {menu, num(MF_STRING), num(401), text("~First")});
  invoke(draw_MenuAppend, {menu, num(MF_STRING), num(402), text("~Second")});
  // The cursor is put at a known point so the popup opens there. It is moved back to 0,0 at the
  // end.
  SetCursorPos(300, 300);
  {
    // The first down arrow selects the first item and the second selects the next one. Enter then
    // picks it, so 402 comes back.
    ModalActor chooser("#32768", [](HWND popup) {
      PostMessageA(popup, WM_KEYDOWN, VK_DOWN, 0);
      PostMessageA(popup, WM_KEYDOWN, VK_DOWN, 0);
      PostMessageA(popup, WM_KEYDOWN, VK_RETURN, 0);
    });
    EXPECT_EQ(show(invoke(draw_PopupAtMouse, {menu})), "N:402");
    EXPECT_NE(chooser.window(), nullptr);
  }
  {
    // EndMenu closes the popup without a choice, so the result is 0.
    ModalActor dismisser("#32768", [](HWND) { EndMenu(); });
    EXPECT_EQ(show(invoke(draw_PopupAtMouseFor, {menu, rt::Value(), handleNumber(window)})), "N:0")
        << "dismissed";
    EXPECT_NE(dismisser.window(), nullptr);
  }
  SetCursorPos(0, 0);
  invoke(draw_MenuDestroy, {menu});
}

TEST_F(MenusTest, PointerShapesOfTheWindowClass) {
  const auto classPointer = [this] {
    return reinterpret_cast<HCURSOR>(GetClassLongPtrA(window, GCLP_HCURSOR));
  };
  // System pointers are shared handles, so loading one again gives the same value and the class
  // pointer can be compared with it directly.
  const HCURSOR arrow = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
  const HCURSOR beam = LoadCursorA(nullptr, MAKEINTRESOURCEA(32513));
  const HCURSOR hand = LoadCursorA(nullptr, MAKEINTRESOURCEA(32649));
  ASSERT_NE(beam, arrow);
  // The beam is set before each case so that falling back to the arrow shows as a change. 0, -3
  // and 17 all give the arrow.
  for (int shape : {0, -3, 17}) {
    invoke(draw_MouseShape, {num(2)});
    EXPECT_EQ(classPointer(), beam);
    EXPECT_TRUE(invoke(draw_MouseShape, {num(shape)}).isNil());
    EXPECT_EQ(classPointer(), arrow) << shape << " gives the standard arrow";
  }
  invoke(draw_MouseShape, {num(14)});
  EXPECT_EQ(classPointer(), hand);
  invoke(draw_MouseShape, {num(1)});
  EXPECT_EQ(classPointer(), arrow);
}

TEST_F(MenusTest, RecordSwitchesChangeOnlyForTheirKindOfArgument) {
  WvtWindow* w = record();
  // Each switch returns its old value. It changes only for its own kind of argument and reports
  // only when called with no argument.
  EXPECT_EQ(show(invoke(draw_GuiModeSwitch, {num(1)})), "L:F");
  EXPECT_EQ(w->guiMode, 0) << "a number is not a logical";
  EXPECT_EQ(show(invoke(draw_GuiModeSwitch, {flag(true)})), "L:F");
  EXPECT_TRUE(w->guiMode);
  EXPECT_EQ(show(invoke(draw_GuiModeSwitch, {})), "L:T");
  EXPECT_EQ(show(invoke(draw_GuiModeSwitch, {flag(false)})), "L:T");
  EXPECT_FALSE(w->guiMode);

  EXPECT_EQ(show(invoke(draw_ShortcutsSwitch, {flag(true)})), "L:F");
  EXPECT_TRUE(w->shortcuts);
  // A number leaves this switch true, and only the logical false clears it.
  EXPECT_EQ(show(invoke(draw_MouseMoveSwitch, {num(0)})), "L:T");
  EXPECT_TRUE(w->mouseMoveEvents);
  EXPECT_EQ(show(invoke(draw_MouseMoveSwitch, {flag(false)})), "L:T");
  EXPECT_FALSE(w->mouseMoveEvents);

  // The text is ignored and 1024 is reported. The number 1030 is stored, and the old value 1024 is
  // returned.
  EXPECT_EQ(show(invoke(draw_MenuKeySwitch, {text("5")})), "N:1024");
  EXPECT_EQ(show(invoke(draw_MenuKeySwitch, {num(1030)})), "N:1024");
  EXPECT_EQ(w->menuKey, 1030);
  // A logical leaves the stored 77 as it is, as the read-only query afterwards shows.
  EXPECT_EQ(show(invoke(draw_LastMenuCommandSwitch, {num(77)})), "N:0");
  EXPECT_EQ(show(invoke(draw_LastMenuCommandSwitch, {flag(true)})), "N:77");
  EXPECT_EQ(show(invoke(draw_LastMenuCommand, {num(5)})), "N:77") << "read only";

  // Stores 5 and returns the previous 0 as nil. With no argument it returns 5 and resets the store
  // to 0, so the next call gives nil.
  EXPECT_TRUE(invoke(draw_SwapStoredNumber, {num(5)}).isNil()) << "0 before: NIL";
  EXPECT_EQ(show(invoke(draw_SwapStoredNumber, {})), "N:5");
  EXPECT_EQ(w->storedNumber, 0);
  EXPECT_TRUE(invoke(draw_SwapStoredNumber, {}).isNil());
}

TEST_F(MenusTest, LeftButtonStateAndWindowSearch) {
  // The thread's key state is changed directly, with the high bit marking the button as down, and
  // the bit is cleared afterwards.
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_LBUTTON] = 0x80;
  SetKeyboardState(keys);
  EXPECT_EQ(show(invoke(draw_LeftButtonDown, {})), "L:T");
  keys[VK_LBUTTON] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(show(invoke(draw_LeftButtonDown, {})), "L:F");

  // A title unlikely on any other window makes the search find only the console. A title with no
  // match gives -1.
  SetWindowTextA(window, "zemra draw search 16");
  EXPECT_EQ(show(invoke(draw_WindowByTitle, {text("zemra draw search 16")})),
            show(handleNumber(window)));
  EXPECT_EQ(show(invoke(draw_WindowByTitle, {text("zemra no such window 16")})), "N:-1");
}

}  // namespace
}  // namespace draw_test
