// The drawing context on a real console window with 8 x 16 cells: cells to pixels,
// pixel rectangles, colour arguments, font descriptions, mirror drawing, and the
// current pen and brush, pen slots and font slots.
#include "draw/base/context.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "runtime/core/args.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/terminal.h"
#include "tests/console/script_window_fixture.h"
#include "tests/draw/arg_list.h"

namespace wvt_test {
namespace {

using draw_test::ArgList;
using draw_test::invoke;

// GetObjectType answers 0 for a handle that names no live GDI object. The tests use this to see
// that a replaced object was really freed.
bool deleted(HGDIOBJ object) { return GetObjectType(object) == 0; }

class DrawContextTest : public ScriptWindowTest {};

// draw_Window follows the current terminal and gives null when none is set. The previous terminal
// is put back so that the fixture's record is current again for the rest of the test.
TEST_F(DrawContextTest, TheCurrentRecordAndTheInstance) {
  EXPECT_EQ(draw_Window(), record());
  EXPECT_EQ(draw_Instance(), GetModuleHandleA(nullptr));
  rt::Terminal* previous = rt::setCurrentTerminal(nullptr);
  EXPECT_EQ(draw_Window(), nullptr);
  rt::setCurrentTerminal(previous);
}

TEST_F(DrawContextTest, CellToPixel) {
  struct Case {
    int col, row;
    LONG x, y;
  };
  // Cells are 8 x 16 pixels, so (10, 2) gives (80, 32). Columns and rows act as 16-bit unsigned
  // numbers. Column -1 becomes 65535, giving x = 65535 x 8 = 524280, and row -1 gives y = 65535 x
  // 16 = 1048560. Column 65536 becomes 0, and row 65537 becomes 1, giving y = 16.
  const std::vector<Case> cases = {
      {10, 2, 80, 32}, {0, -1, 0, 1048560}, {-1, 0, 524280, 0}, {65536, 65537, 0, 16}, {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.col) + "," + std::to_string(c.row));
    const POINT p = draw_CellToPixel(record(), c.col, c.row);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
  }
  // Huge cells wrap instead of overflowing.
  record()->cellWidth = 0x40000000;
  EXPECT_EQ(draw_CellToPixel(record(), 4, 0).x, 0);
  EXPECT_EQ(draw_CellToPixel(record(), 5, 0).x, 0x40000000);
}

// The inner rectangle covers the cells' pixels with its right and bottom edges included. For the
// block, right = (19 + 1) x 8 - 1 = 159 and bottom = (4 + 1) x 16 - 1 = 79. The offsets come in
// the order top, left, bottom, right and are added to each edge: 80 - 2 = 78, 32 + 1 = 33, 159 - 4
// = 155 and 79 + 3 = 82. Negative cells are not wrapped here: row and column -1 give -8 and -16.
TEST_F(DrawContextTest, InnerAndOuterPixelRectangles) {
  struct Case {
    const char* what;
    int top, left, bottom, right;
    DrawPixelOffsets offsets;
    RECT inner;
  };
  const std::vector<Case> cases = {
      {"single cell", 0, 0, 0, 0, {}, {0, 0, 7, 15}},
      {"a block", 2, 10, 4, 19, {}, {80, 32, 159, 79}},
      {"offsets", 2, 10, 4, 19, {1, -2, 3, -4}, {78, 33, 155, 82}},
      {"negative cells", -1, -1, -1, -1, {}, {-8, -16, -1, -1}},
      // (right + 1) x width is computed in 64 bits, then wrapped: 2^31 x 8 - 1 is -1.
      {"right at the 32-bit limit", 0, 0, 0, INT32_MAX, {}, {0, 0, -1, 15}},
      {"bottom at the 32-bit limit", 0, 0, INT32_MAX, 0, {}, {0, 0, 7, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RECT inner = draw_InnerRect(record(), c.top, c.left, c.bottom, c.right, c.offsets);
    EXPECT_EQ(inner.left, c.inner.left);
    EXPECT_EQ(inner.top, c.inner.top);
    EXPECT_EQ(inner.right, c.inner.right);
    EXPECT_EQ(inner.bottom, c.inner.bottom);
    // The outer rectangle is the inner one grown by one pixel on every side. The expected values
    // use unsigned 32-bit arithmetic, so an edge at -1 wraps the same way the code does.
    const RECT outer = draw_OuterRect(record(), c.top, c.left, c.bottom, c.right, c.offsets);
    EXPECT_EQ(outer.left, static_cast<LONG>(static_cast<uint32_t>(c.inner.left) - 1));
    EXPECT_EQ(outer.top, static_cast<LONG>(static_cast<uint32_t>(c.inner.top) - 1));
    EXPECT_EQ(outer.right, static_cast<LONG>(static_cast<uint32_t>(c.inner.right) + 1));
    EXPECT_EQ(outer.bottom, static_cast<LONG>(static_cast<uint32_t>(c.inner.bottom) + 1));
  }
  ArgList list{num(2), num(10), num(4), num(19), array({num(1), num(-2), num(3), num(-4)})};
  rt::Args args = list.args();
  // The cells are read from arguments 1 to 4 and the offsets array from argument 5, which gives
  // the same 78 and 82 as the "offsets" case.
  const RECT fromArgs = draw_InnerRectArgs(record(), args, 1, 5);
  EXPECT_EQ(fromArgs.left, 78);
  EXPECT_EQ(fromArgs.bottom, 82);
  // Argument 9 does not exist, so no offsets apply and the outer right edge is 159 + 1 = 160.
  EXPECT_EQ(draw_OuterRectArgs(record(), args, 1, 9).right, 160);
}

// Argument 1 is a colour string and argument 2 is a number. Argument 3 is NIL and argument 4 is
// beyond the list, so both fall back to palette entries 7 and 0. Changing palette[15] afterwards
// changes the result for "W+", so the record's palette is read on every call.
TEST_F(DrawContextTest, ColourArgumentsUseThePalette) {
  ArgList list{text("W+/B"), num(255), rt::Value()};
  rt::Args args = list.args();
  EXPECT_EQ(draw_TextColourArg(record(), args, 1), RGB(255, 255, 255));
  EXPECT_EQ(draw_BackColourArg(record(), args, 1), RGB(0, 0, 133));
  EXPECT_EQ(draw_TextColourArg(record(), args, 2), RGB(255, 0, 0));
  EXPECT_EQ(draw_BackColourArg(record(), args, 2), RGB(255, 0, 0));
  EXPECT_EQ(draw_TextColourArg(record(), args, 3), record()->palette[7]);
  EXPECT_EQ(draw_BackColourArg(record(), args, 4), record()->palette[0]);
  record()->palette[15] = RGB(1, 2, 3);
  EXPECT_EQ(draw_TextColourArg(record(), args, 1), RGB(1, 2, 3));
}

// With no arguments the description takes its face and size from the record. The weight of 0 and
// the character set of 255 are defaults of the font request itself, not of the arguments.
TEST_F(DrawContextTest, FontDescriptionsAndTheirDefaults) {
  ArgList none{};
  rt::Args noArgs = none.args();
  const LOGFONTA defaults = draw_FontDescription(record(), noArgs, DRAW_FONT_ARGS_NEW_HANDLE);
  EXPECT_STREQ(defaults.lfFaceName, "Courier New");
  EXPECT_EQ(defaults.lfHeight, 16);
  EXPECT_EQ(defaults.lfWidth, 8);
  EXPECT_EQ(defaults.lfWeight, 0);
  EXPECT_EQ(defaults.lfCharSet, 255);
  EXPECT_EQ(defaults.lfItalic | defaults.lfUnderline | defaults.lfStrikeOut, 0);
  EXPECT_EQ(defaults.lfEscapement, 0);
  EXPECT_EQ(defaults.lfOrientation, 0);
  EXPECT_EQ(defaults.lfPitchAndFamily, 0);

  // Only the slot-font request reads fontWidth; its absolute value 9 shows up in the width default
  // checked below.
  record()->fontWidth = -9;  // a forced width counts by its absolute value
  const std::string face40(40, 'F');
  // The slot number comes first. It is followed by the face, height, width, weight, italic,
  // underline, strike-out, character set, quality and angle. Logicals and numbers both count for
  // the style flags. The angle is given in degrees and stored in tenths, so 45 becomes 450.
  ArgList slot{num(3), text(face40), num(20), num(10), num(700), flag(true),
               num(1), flag(false),  num(0),  num(5),  num(45)};
  rt::Args slotArgs = slot.args();
  const LOGFONTA font = draw_FontDescription(record(), slotArgs, DRAW_FONT_ARGS_SLOT_FONT);
  // lfFaceName holds 32 bytes including its terminating zero, so the 40-character face is cut to
  // 31.
  EXPECT_EQ(std::string(font.lfFaceName), std::string(31, 'F'));
  EXPECT_EQ(font.lfHeight, 20);
  EXPECT_EQ(font.lfWidth, 10);
  EXPECT_EQ(font.lfWeight, 700);
  EXPECT_EQ(font.lfItalic, 1);
  EXPECT_EQ(font.lfUnderline, 1);
  EXPECT_EQ(font.lfStrikeOut, 0);
  EXPECT_EQ(font.lfCharSet, 0);
  EXPECT_EQ(font.lfQuality, 5);
  EXPECT_EQ(font.lfEscapement, 450);
  const LOGFONTA widthDefault = draw_FontDescription(record(), noArgs, DRAW_FONT_ARGS_SLOT_FONT);
  EXPECT_EQ(widthDefault.lfWidth, 9);

  // Positions of the text primitive: face 8, angle 5, character set 13.
  ArgList paint{rt::Value(), rt::Value(), rt::Value(),   rt::Value(), num(90),
                rt::Value(), rt::Value(), text("Arial"), rt::Value(), rt::Value(),
                rt::Value(), rt::Value(), num(1)};
  rt::Args paintArgs = paint.args();
  // The same fields are read from other positions for the text primitive: 90 degrees at position 5
  // becomes 900, and the character set 1 at position 13 is kept as it is.
  const LOGFONTA text = draw_FontDescription(record(), paintArgs, DRAW_FONT_ARGS_PAINT_TEXT);
  EXPECT_STREQ(text.lfFaceName, "Arial");
  EXPECT_EQ(text.lfEscapement, 900);
  EXPECT_EQ(text.lfCharSet, 1);
  // A given face that is not a text is the empty face.
  ArgList numeric{num(12)};
  rt::Args numericArgs = numeric.args();
  EXPECT_STREQ(draw_FontDescription(record(), numericArgs, DRAW_FONT_ARGS_NEW_HANDLE).lfFaceName,
               "");
}

// draw_Mirrored always paints on the window DC. Only when guiMode is set does it paint the same
// drawing again on the memory bitmap. In that case the answer is the one from the memory DC pass,
// so 2 comes back.
TEST_F(DrawContextTest, MirrorDrawingRepeatsOnTheMemoryBitmapInGuiMode) {
  showWindow();
  std::vector<HDC> drawnOn;
  auto paint = [&](HDC dc) {
    drawnOn.push_back(dc);
    return dc == record()->memoryDc ? 2 : 1;
  };
  EXPECT_EQ(draw_Mirrored(record(), paint), 1);
  EXPECT_EQ(drawnOn, (std::vector<HDC>{record()->windowDc}));
  drawnOn.clear();
  record()->guiMode = true;
  EXPECT_EQ(draw_Mirrored(record(), paint), 2);
  EXPECT_EQ(drawnOn, (std::vector<HDC>{record()->windowDc, record()->memoryDc}));
  // guiMode is reset so that later drawing in this test run does not mirror.
  record()->guiMode = false;
}

// With no style, or a NIL style, no pen is made: the answer is false and the same pen stays
// current. Once a pen is made, the previous current pen is deleted.
TEST_F(DrawContextTest, CurrentPenAndBrushAreReplacedOnlyWhenCreated) {
  HPEN firstPen = record()->currentPen;
  EXPECT_EQ(show(invoke(draw_ReplaceCurrentPen, {})), "L:F");
  EXPECT_EQ(record()->currentPen, firstPen);
  EXPECT_EQ(show(invoke(draw_ReplaceCurrentPen, {rt::Value(), num(3)})), "L:F");
  EXPECT_EQ(record()->currentPen, firstPen);

  EXPECT_EQ(show(invoke(draw_ReplaceCurrentPen, {num(PS_DASH), num(1), num(RGB(9, 8, 7))})), "L:T");
  ASSERT_NE(record()->currentPen, firstPen);
  EXPECT_TRUE(deleted(firstPen));
  LOGPEN pen{};
  ASSERT_EQ(GetObjectA(record()->currentPen, sizeof pen, &pen), static_cast<int>(sizeof pen));
  EXPECT_EQ(pen.lopnStyle, static_cast<UINT>(PS_DASH));
  EXPECT_EQ(pen.lopnColor, RGB(9, 8, 7));

  // The initial hollow brush is the system's stock null brush, which no deletion
  // touches; the replaced brush below is a brush of our own.
  HBRUSH firstBrush = record()->currentBrush;
  EXPECT_EQ(show(invoke(draw_ReplaceCurrentBrush, {})), "L:F");
  EXPECT_EQ(record()->currentBrush, firstBrush);
  // The first solid brush is made from the style and colour arguments. It is then replaced by a
  // hatched one, which must free the solid brush and carry the third argument as its hatch.
  EXPECT_EQ(show(invoke(draw_ReplaceCurrentBrush, {num(BS_SOLID), num(RGB(4, 5, 6))})), "L:T");
  HBRUSH solid = record()->currentBrush;
  EXPECT_NE(solid, firstBrush);
  EXPECT_EQ(
      show(invoke(draw_ReplaceCurrentBrush, {num(BS_HATCHED), num(RGB(1, 2, 3)), num(HS_CROSS)})),
      "L:T");
  EXPECT_TRUE(deleted(solid));
  LOGBRUSH brush{};
  ASSERT_EQ(GetObjectA(record()->currentBrush, sizeof brush, &brush),
            static_cast<int>(sizeof brush));
  EXPECT_EQ(brush.lbStyle, static_cast<UINT>(BS_HATCHED));
  EXPECT_EQ(brush.lbColor, RGB(1, 2, 3));
  EXPECT_EQ(brush.lbHatch, static_cast<ULONG_PTR>(HS_CROSS));
  // A pattern brush without its bitmap cannot be made: the current one stays.
  HBRUSH kept = record()->currentBrush;
  EXPECT_EQ(show(invoke(draw_ReplaceCurrentBrush, {num(BS_PATTERN)})), "L:F");
  EXPECT_EQ(record()->currentBrush, kept);
}

// The pen is selected into both DCs and the brush into the window DC before they are replaced.
// They are still deleted, and the window and memory DCs now hold the stock black pen. So the
// replacement deselects an object from every DC that holds it before freeing it.
TEST_F(DrawContextTest, ObjectsSelectedIntoTheWindowAndMemoryDcsAreStillDeleted) {
  showWindow();
  invoke(draw_ReplaceCurrentBrush, {num(BS_SOLID), num(RGB(7, 7, 7))});
  HPEN pen = record()->currentPen;
  HBRUSH brush = record()->currentBrush;
  SelectObject(record()->windowDc, pen);
  SelectObject(record()->memoryDc, pen);
  SelectObject(record()->windowDc, brush);
  EXPECT_EQ(show(invoke(draw_ReplaceCurrentPen, {num(PS_SOLID)})), "L:T");
  EXPECT_EQ(show(invoke(draw_ReplaceCurrentBrush, {num(BS_SOLID)})), "L:T");
  EXPECT_TRUE(deleted(pen));
  EXPECT_TRUE(deleted(brush));
  EXPECT_EQ(GetCurrentObject(record()->windowDc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(record()->memoryDc, OBJ_PEN), GetStockObject(BLACK_PEN));

  // The same holds for slot fonts. Replacing slot 4 frees the font that the memory DC had
  // selected, and the memory DC no longer reports that font as its current one.
  invoke(draw_MakeSlotFont, {num(4), text("Courier New"), num(20)});
  HFONT font = draw_SlotFont(record(), 4);
  ASSERT_NE(font, nullptr);
  SelectObject(record()->memoryDc, font);
  invoke(draw_MakeSlotFont, {num(4), text("Courier New"), num(24)});
  EXPECT_TRUE(deleted(font));
  EXPECT_NE(GetCurrentObject(record()->memoryDc, OBJ_FONT), font);
  // Objects that are not selected anywhere leave the DCs as they were.
  HGDIOBJ windowFont = GetCurrentObject(record()->windowDc, OBJ_FONT);
  invoke(draw_MakeSlotFont, {num(4), text("Courier New"), num(28)});
  EXPECT_EQ(GetCurrentObject(record()->windowDc, OBJ_FONT), windowFont);
}

TEST_F(DrawContextTest, SlotPensAndFontsAreCreatedReplacedAndCounted) {
  // Counts the non-null entries of the pen and font slot arrays. This shows whether a call filled
  // a new slot or reused one.
  auto filled = [this] {
    int pens = 0, fonts = 0;
    for (int i = 0; i < WVT_PICTURE_SLOTS; ++i) {
      pens += record()->userPens[i] != nullptr;
      fonts += record()->userFonts[i] != nullptr;
    }
    return std::pair<int, int>{pens, fonts};
  };
  EXPECT_EQ(filled(), (std::pair<int, int>{0, 0}));
  // Slot numbers run from 1 to 50. Pens answer true and fonts answer NIL. The third pen argument
  // is its width and the third font argument is its height. So slot 50's pen is 50 pixels wide and
  // slot 2's font is 12 high.
  for (int slot : {1, 2, 50}) {
    EXPECT_EQ(show(invoke(draw_MakeSlotPen, {num(slot), num(PS_SOLID), num(slot), num(slot)})),
              "L:T");
    EXPECT_EQ(show(invoke(draw_MakeSlotFont, {num(slot), text("Courier New"), num(10 + slot)})),
              "U");
  }
  EXPECT_EQ(filled(), (std::pair<int, int>{3, 3}));
  LOGPEN pen{};
  GetObjectA(draw_SlotPen(record(), 50), sizeof pen, &pen);
  EXPECT_EQ(pen.lopnWidth.x, 50);
  LOGFONTA font{};
  GetObjectA(draw_SlotFont(record(), 2), sizeof font, &font);
  EXPECT_EQ(font.lfHeight, 12);

  // Replacing deletes what the slot held and leaves the count as it was.
  HPEN oldPen = draw_SlotPen(record(), 2);
  HFONT oldFont = draw_SlotFont(record(), 2);
  // Replacing with only the slot number given still creates new objects and frees the old ones,
  // while the count stays at 3.
  invoke(draw_MakeSlotPen, {num(2), num(PS_DOT)});
  invoke(draw_MakeSlotFont, {num(2)});
  EXPECT_TRUE(deleted(oldPen));
  EXPECT_TRUE(deleted(oldFont));
  EXPECT_EQ(filled(), (std::pair<int, int>{3, 3}));
  GetObjectA(draw_SlotFont(record(), 2), sizeof font, &font);
  EXPECT_EQ(font.lfHeight, 16);  // the default height is the font request's

  // Numbers that are no slot create nothing; reads of them find no object. 2^32 + 3
  // wraps to slot 3.
  for (int64_t slot :
       {int64_t{0}, int64_t{51}, int64_t{-1}, int64_t{INT32_MIN}, int64_t{0x100000000LL}}) {
    // 2^32 keeps only its low 32 bits, which are 0, so it is no slot, like 0, 51, -1 and
    // INT32_MIN. Neither a pen nor a font is created, and no lookup succeeds.
    SCOPED_TRACE(slot);
    EXPECT_EQ(show(invoke(draw_MakeSlotPen, {num(slot), num(PS_SOLID)})), "L:F");
    EXPECT_EQ(show(invoke(draw_MakeSlotFont, {num(slot), text("Courier New")})), "U");
    EXPECT_EQ(draw_SlotPen(record(), static_cast<int32_t>(slot)), nullptr);
    EXPECT_EQ(draw_SlotFont(record(), static_cast<int32_t>(slot)), nullptr);
  }
  EXPECT_EQ(filled(), (std::pair<int, int>{3, 3}));
  // 2^32 + 3 keeps its low 32 bits, 3, which is a valid slot. A value of 3e300 is not wrapped into
  // a slot and creates nothing.
  EXPECT_EQ(show(invoke(draw_MakeSlotPen, {num(0x100000003LL), num(PS_SOLID)})), "L:T");
  EXPECT_NE(draw_SlotPen(record(), 3), nullptr);
  EXPECT_EQ(show(invoke(draw_MakeSlotPen, {rt::Value::number(3.0e300, 0), num(PS_SOLID)})), "L:F");
}

// Each round selects the current objects into a DC and then replaces all four of them. Every
// object made along the way is collected. At the end, any object that is neither held now nor
// deleted counts as alive and must be 0. The table-entry set stays small only if entries are freed
// and handed out again.
TEST_F(DrawContextTest, AThousandReplacementsLeaveTheGdiObjectCountAlone) {
  showWindow();
  // Warm up once, so that every slot and cached system object exists.
  invoke(draw_MakeSlotPen, {num(1), num(PS_SOLID)});
  invoke(draw_MakeSlotFont, {num(1)});
  invoke(draw_ReplaceCurrentPen, {num(PS_SOLID)});
  invoke(draw_ReplaceCurrentBrush, {num(BS_SOLID)});
  std::vector<HGDIOBJ> made;
  std::set<uint16_t> tableSlots;
  auto note = [&](HGDIOBJ object) {
    made.push_back(object);
    // The low 16 bits of a GDI handle index the process's handle table; freed
    // entries are handed out again, so without leaks few entries are ever used.
    tableSlots.insert(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(object)));
  };
  for (int i = 0; i < 1000; ++i) {
    // Each object is selected into a DC, as a drawing would leave it.
    SelectObject(record()->windowDc, record()->currentPen);
    SelectObject(record()->windowDc, record()->currentBrush);
    SelectObject(record()->memoryDc, draw_SlotFont(record(), 1));
    SelectObject(record()->memoryDc, draw_SlotPen(record(), 1));
    invoke(draw_MakeSlotPen, {num(1), num(PS_SOLID), num(1), num(i)});
    invoke(draw_MakeSlotFont, {num(1), text("Courier New"), num(10 + i % 7)});
    invoke(draw_ReplaceCurrentPen, {num(PS_SOLID), num(1), num(i)});
    invoke(draw_ReplaceCurrentBrush, {num(BS_SOLID), num(i)});
    note(draw_SlotPen(record(), 1));
    note(draw_SlotFont(record(), 1));
    note(record()->currentPen);
    note(record()->currentBrush);
  }
  // Only the four objects held now are alive; every replaced one was deleted.
  const std::set<HGDIOBJ> held = {draw_SlotPen(record(), 1), draw_SlotFont(record(), 1),
                                  record()->currentPen, record()->currentBrush};
  int alive = 0;
  for (HGDIOBJ object : made) alive += !deleted(object) && !held.count(object);
  EXPECT_EQ(alive, 0);
  EXPECT_LT(tableSlots.size(), 100u);
}

// The handle comes back as a script number and is rebuilt from its low 32 bits. It is stored in no
// slot, so the test must delete it itself.
TEST_F(DrawContextTest, NewFontHandlesBelongToTheCaller) {
  const rt::Value handle = invoke(draw_NewFontHandle, {text("Courier New"), num(18)});
  ASSERT_TRUE(handle.isNumber());
  HFONT font =
      reinterpret_cast<HFONT>(static_cast<uintptr_t>(static_cast<uint32_t>(handle.asInteger())));
  ASSERT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
  LOGFONTA description{};
  GetObjectA(font, sizeof description, &description);
  EXPECT_EQ(description.lfHeight, 18);
  for (int i = 0; i < WVT_PICTURE_SLOTS; ++i) EXPECT_NE(record()->userFonts[i], font);
  DeleteObject(font);
}

// With no current terminal, each creator answers false, NIL or 0 and touches nothing. After the
// terminal is restored, the record's current pen, brush and first slots are as they were.
TEST_F(DrawContextTest, WithoutAWindowRecordNothingIsCreated) {
  HPEN pen = record()->currentPen;
  HBRUSH brush = record()->currentBrush;
  rt::Terminal* previous = rt::setCurrentTerminal(nullptr);
  EXPECT_EQ(show(invoke(draw_ReplaceCurrentPen, {num(PS_SOLID)})), "L:F");
  EXPECT_EQ(show(invoke(draw_ReplaceCurrentBrush, {num(BS_SOLID)})), "L:F");
  EXPECT_EQ(show(invoke(draw_MakeSlotPen, {num(1), num(PS_SOLID)})), "L:F");
  EXPECT_EQ(show(invoke(draw_MakeSlotFont, {num(1)})), "U");
  EXPECT_EQ(show(invoke(draw_NewFontHandle, {text("Courier New")})), "N:0");
  EXPECT_EQ(draw_SlotPen(nullptr, 1), nullptr);
  rt::setCurrentTerminal(previous);
  EXPECT_EQ(record()->currentPen, pen);
  EXPECT_EQ(record()->currentBrush, brush);
  EXPECT_EQ(record()->userPens[0], nullptr);
  EXPECT_EQ(record()->userFonts[0], nullptr);
}

}  // namespace
}  // namespace wvt_test
