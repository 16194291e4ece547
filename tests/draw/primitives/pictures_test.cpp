// Pictures from files and resources in the picture slots, drawn in cell
// rectangles and by file, and screen bitmaps saved and restored.
#include "draw/primitives/pictures.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "draw/base/context.h"
#include "tests/draw/primitives/primitive_fixture.h"

namespace draw_test {
namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);

// 48 x 24 pixels (a whole number of the loader's units at 96 pixels an inch), the
// left half red and the right half blue: twice as wide as high.
COLORREF redBlue(int x, int) { return x < 24 ? kRed : kBlue; }

// Each test writes two fresh 48 x 24 files: the red-blue one and a plain yellow one.
class PicturesTest : public PrimitiveTest {
 protected:
  void SetUp() override {
    PrimitiveTest::SetUp();
    redBluePath = writeBitmapFile("zemra_red_blue.bmp", 48, 24, redBlue);
    yellowPath = writeBitmapFile("zemra_yellow.bmp", 48, 24, [](int, int) { return kYellow; });
  }
  std::string redBluePath, yellowPath;
};

TEST_F(PicturesTest, KeepProportionsFromTheHeight) {
  // The window DC's handle is passed as a number, since the file drawing routine takes its target
  // DC as an argument.
  const auto dc = num(draw_HandleValue(record()->windowDc).asInteger());
  // Width 0 at height 32: 64 wide, at (100, 50); the last column and row stay clear.
  EXPECT_EQ(show(invoke(draw_DrawPictureFile,
                        {dc, num(100), num(50), num(0), num(32), text(redBluePath)})),
            "L:T");
  // A width of 0 is derived from the height and the 2 : 1 picture: 32 x 2 = 64. The area is x 100
  // to 163 and y 50 to 81, with column 163 and row 81 clipped.
  EXPECT_EQ(pixel(100, 50), kRed);
  EXPECT_EQ(pixel(131, 60), kRed);
  EXPECT_EQ(pixel(132, 60), kBlue) << "the halves meet at x 100 + 32";
  EXPECT_EQ(pixel(162, 80), kBlue) << "x 100 + 62: the picture is 64 wide";
  EXPECT_EQ(pixel(163, 60), kGround) << "its last column is clipped away";
  EXPECT_EQ(pixel(120, 80), kRed);
  EXPECT_EQ(pixel(120, 81), kGround) << "and its last row";
  // A file that does not exist gives false.
  EXPECT_EQ(show(invoke(draw_DrawPictureFile,
                        {dc, num(100), num(50), num(0), num(32), text("Z:\\no\\such.bmp")})),
            "L:F");
}

// The offsets add 4 to the bottom only, so y runs from 32 to 47 + 4 = 51. Columns 2 to 6 are x 16
// to 55. The 48-pixel picture stretches to 40, so each half is 20: x 16 to 35 red, 36 to 55 blue,
// and column 55 clipped.
TEST_F(PicturesTest, ACellAreaStretchesAndClipsTheLastColumnAndRow) {
  // The cells (2, 2, 2, 6) and 4 pixels more below: x 16 to 55, y 32 to 51, 40 x 20.
  const auto offsets = array({num(0), num(0), num(4), num(0)});
  EXPECT_EQ(show(invoke(draw_PaintCellPicture,
                        {num(2), num(2), num(2), num(6), text(redBluePath), offsets})),
            "L:T");
  EXPECT_EQ(pixel(16, 32), kRed);
  EXPECT_EQ(pixel(35, 40), kRed) << "the left half stretched to 20 pixels";
  EXPECT_EQ(pixel(36, 40), kBlue);
  EXPECT_EQ(pixel(54, 50), kBlue);
  EXPECT_EQ(pixel(55, 40), kGround) << "the last column is clipped";
  EXPECT_EQ(pixel(40, 51), kGround) << "the last row is clipped";
  EXPECT_EQ(pixel(15, 40), kGround);
}

TEST_F(PicturesTest, NothingForAnAreaOfOnePixelOrForAPictureWithoutSize) {
  const auto dc = num(draw_HandleValue(record()->windowDc).asInteger());
  // A width or height of 1, or a 0 x 0 area, draws nothing but still reports true.
  for (auto [w, h] : {std::pair{1, 20}, {40, 1}, {0, 0}}) {
    EXPECT_EQ(show(invoke(draw_DrawPictureFile,
                          {dc, num(10), num(10), num(w), num(h), text(redBluePath)})),
              "L:T");
  }
  EXPECT_EQ(pixel(10, 10), kGround);
  EXPECT_EQ(pixel(11, 11), kGround);
  ASSERT_EQ(show(invoke(draw_LoadSlotPicture, {num(1), text(redBluePath)})), "L:T");
  // Drawing a loaded picture into a zero area counts as done; a null picture returns false.
  EXPECT_TRUE(draw_PaintPicture(record(), 10, 10, 0, 0, record()->pictures[0]));
  EXPECT_FALSE(draw_PaintPicture(record(), 10, 10, 40, 20, nullptr));
  EXPECT_EQ(pixel(10, 10), kGround);
}

TEST_F(PicturesTest, SlotsLoadReplaceAndKeep) {
  EXPECT_EQ(show(invoke(draw_LoadSlotPicture, {num(3), text(redBluePath)})), "L:T");
  // Slot 3 is pictures[2], since slots count from 1.
  IPicture* first = record()->pictures[2];
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(show(invoke(draw_LoadSlotPicture, {num(3), text("Z:\\no\\such.bmp")})), "L:F");
  EXPECT_EQ(record()->pictures[2], first) << "a failed load keeps the slot";

  // The extra reference keeps the first picture alive after the slot lets go. Release returning 0
  // then shows that the test's reference was the last one.
  first->AddRef();
  EXPECT_EQ(show(invoke(draw_LoadSlotPicture, {num(3), text(yellowPath)})), "L:T");
  EXPECT_NE(record()->pictures[2], first);
  EXPECT_EQ(first->Release(), 0u) << "the slot released the picture it held";

  // Cells (0, 0, 0, 4) are x 0 to 39 and y 0 to 15, so x 38 is the last yellow column and 39 the
  // clipped one.
  EXPECT_EQ(show(invoke(draw_PaintSlotPicture, {num(0), num(0), num(0), num(4), num(3)})), "L:T");
  EXPECT_EQ(pixel(0, 0), kYellow);
  EXPECT_EQ(pixel(38, 14), kYellow);
  EXPECT_EQ(pixel(39, 8), kGround);
}

TEST_F(PicturesTest, SlotNumbersOutsideTheTable) {
  // Out-of-range numbers fail to load, and painting them quietly does nothing.
  for (int slot : {0, -1, 51, 1000}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(show(invoke(draw_LoadSlotPicture, {num(slot), text(redBluePath)})), "L:F")
        << "nothing is loaded for a number that is no slot";
    EXPECT_TRUE(invoke(draw_PaintSlotPicture, {num(0), num(0), num(0), num(4), num(slot)}).isNil());
  }
  EXPECT_TRUE(invoke(draw_PaintSlotPicture, {num(0), num(0), num(0), num(4), num(8)}).isNil())
      << "an empty slot";
  // The cell routine returns true for slot 51 even though it draws nothing.
  EXPECT_EQ(show(invoke(draw_PaintCellPicture, {num(0), num(0), num(0), num(4), num(51)})), "L:T");
  EXPECT_EQ(pixel(0, 0), kGround);
}

TEST_F(PicturesTest, PictureFromAResource) {
  // The picture comes from a resource by name and type rather than from a file. A missing name
  // fails and leaves slot 6 (pictures[5]) empty.
  EXPECT_EQ(
      show(invoke(draw_LoadSlotPictureResource, {num(5), text("WVTPICTURE"), text("PICTURE")})),
      "L:T");
  EXPECT_EQ(
      show(invoke(draw_LoadSlotPictureResource, {num(6), text("NOSUCHPICTURE"), text("PICTURE")})),
      "L:F");
  EXPECT_EQ(record()->pictures[5], nullptr);
  invoke(draw_PaintCellPicture, {num(0), num(0), num(0), num(5), num(5)});
  EXPECT_EQ(pixel(0, 0), kRed);
  EXPECT_EQ(pixel(38, 14), kBlue);
}

TEST_F(PicturesTest, GuiModeMirrorsSlotAndFilePictures) {
  guiMode(true);
  ASSERT_EQ(show(invoke(draw_LoadSlotPicture, {num(1), text(yellowPath)})), "L:T");
  invoke(draw_PaintSlotPicture, {num(0), num(0), num(0), num(4), num(1)});
  // The cell routine also accepts a file path in place of a slot number.
  invoke(draw_PaintCellPicture, {num(2), num(0), num(2), num(4), text(redBluePath)});
  EXPECT_EQ(memoryPixel(0, 0), kYellow);
  EXPECT_EQ(memoryPixel(0, 32), kRed);
  EXPECT_EQ(memoryPixel(38, 46), kBlue);
  EXPECT_EQ(memoryPixel(39, 40), kGround);
}

TEST_F(PicturesTest, ScreenBitmapSavedAndRestoredAtTheSameSizeOrStretched) {
  const auto dc = num(draw_HandleValue(record()->windowDc).asInteger());
  // The cells (1, 1, 2, 4) hold the red-blue picture: x 8 to 39, y 16 to 47.
  invoke(draw_DrawPictureFile, {dc, num(8), num(16), num(33), num(33), text(redBluePath)});
  // The save returns width, height and bitmap handle: 32 pixels each way for 4 columns by 2 rows.
  const rt::Value saved = invoke(draw_SaveCellsBitmap, {num(1), num(1), num(2), num(4)});
  ASSERT_TRUE(saved.isArray());
  ASSERT_EQ(saved.asArray()->size(), 3u);
  EXPECT_EQ(show((*saved.asArray())[0]), "N:32");
  EXPECT_EQ(show((*saved.asArray())[1]), "N:32");
  const auto bitmap =
      reinterpret_cast<HBITMAP>(static_cast<intptr_t>((*saved.asArray())[2].asInteger()));
  EXPECT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP));

  clear();
  // With a true keep flag at the same size, the copy is one to one and the bitmap survives.
  EXPECT_EQ(
      show(invoke(draw_RestoreCellsBitmap, {num(1), num(1), num(2), num(4), saved, flag(true)})),
      "L:T");
  EXPECT_EQ(pixel(8, 16), kRed);
  EXPECT_EQ(pixel(39, 47), kBlue);
  EXPECT_EQ(pixel(40, 30), kGround);
  EXPECT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP)) << "kept";

  clear();
  // Twice the size: the cells (4, 10, 7, 17), x 80 to 143, y 64 to 127.
  EXPECT_EQ(show(invoke(draw_RestoreCellsBitmap, {num(4), num(10), num(7), num(17), saved})),
            "L:T");
  EXPECT_EQ(pixel(80, 64), kRed);
  EXPECT_EQ(pixel(110, 120), kRed) << "the left half, stretched to 32 pixels";
  EXPECT_EQ(pixel(114, 120), kBlue);
  EXPECT_EQ(pixel(143, 127), kBlue);
  EXPECT_EQ(GetObjectType(bitmap), 0u) << "deleted";
  EXPECT_EQ(show((*saved.asArray())[2]), "N:0") << "and its number cleared";

  clear();
  // A zero handle copies nothing and returns false.
  EXPECT_EQ(show(invoke(draw_RestoreCellsBitmap, {num(1), num(1), num(2), num(4), saved})), "L:F")
      << "a second restore copies nothing";
  EXPECT_EQ(pixel(8, 16), kGround);
}

// An array pointing at a pen, whether a slot pen or one the record owns, is refused. The pen is
// not deleted and the handle element is unchanged.
TEST_F(PicturesTest, ARestoreActsOnlyOnABitmap) {
  invoke(draw_MakeSlotPen, {num(2), num(PS_SOLID), num(1), num(0)});
  const HPEN slotPen = record()->userPens[1];
  const HPEN recordPen = record()->penWhite.get();
  for (const HPEN pen : {slotPen, recordPen}) {
    const rt::Value saved = array({num(24), num(32), draw_HandleValue(pen)});
    EXPECT_EQ(show(invoke(draw_RestoreCellsBitmap, {num(1), num(1), num(2), num(4), saved})),
              "L:F");
    EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_PEN)) << "still its owner's";
    EXPECT_EQ(show((*saved.asArray())[2]), show(draw_HandleValue(pen)));
  }
}

// Each restore without the keep flag deletes its bitmap, so 1000 save and restore rounds must end
// at the starting GDI object count.
TEST_F(PicturesTest, ScreenBitmapsLeaveNoObjectBehind) {
  const int objects = liveGdiObjects();
  for (int i = 0; i < 1000; ++i) {
    const rt::Value saved = invoke(draw_SaveCellsBitmap, {num(1), num(1), num(2), num(4)});
    invoke(draw_RestoreCellsBitmap, {num(3), num(1), num(5), num(4), saved});
  }
  EXPECT_EQ(liveGdiObjects(), objects);
}

// Since the last column and row are always clipped, 2 x 20 leaves column 10 on rows 10 to 28, and
// 40 x 2 leaves row 10, red to x 29 and blue from 30 to 48.
TEST_F(PicturesTest, TheSmallestAreasThatShowAnythingShowOneColumnOrRow) {
  const auto dc = num(draw_HandleValue(record()->windowDc).asInteger());
  struct Case {
    int width, height;
    RECT shown;  // {left, top, right, bottom}, right and bottom left out
  };
  // Both at (10, 10): a tile of 2 x 20 clipped to its first column, one of 40 x 2 to
  // its first row, the red half first.
  for (const Case& c : {Case{2, 20, {10, 10, 11, 29}}, Case{40, 2, {10, 10, 49, 11}}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    clear();
    EXPECT_EQ(show(invoke(draw_DrawPictureFile,
                          {dc, num(10), num(10), num(c.width), num(c.height), text(redBluePath)})),
              "L:T");
    ExpectedPixels expected;
    expected.fill(c.shown, kRed);
    if (c.width == 40) expected.fill(RECT{30, 10, 49, 11}, kBlue);
    EXPECT_EQ(differences(expected, RECT{0, 0, 60, 40}), 0);
  }
}

}  // namespace
}  // namespace draw_test
