// The dialog template builders and compiler, byte for byte, against layouts written
// out by hand. The console metrics come from stand-ins of WVT_GETFONTINFO,
// WVT_CLIENTTOSCREEN, WVT_GETXYFROMROWCOL and WIN_GETDIALOGBASEUNITS: 8 x 16 cells,
// the console's client area at screen (100, 40), and base units 7 x 41, which make
// the library's factors exact (5.25 / 7 = 0.75 and 10.25 / 41 = 0.25 units per pixel).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "draw/dialogs/dialog_template.h"
#include "runtime/core/args.h"
#include "runtime/core/memvars.h"
#include "runtime/core/symbols.h"
#include "tests/draw/dialogs/template_bytes.h"
#include "tests/runtime/core_fixture.h"

namespace {

using dialog_test::Bytes;
using rt::Value;

Value num(double n) { return Value::number(n, 2); }
Value integer(int64_t n) { return Value::integer(n); }

Value pair(int64_t a, int64_t b) {
  Value v = Value::newArray(2);
  (*v.asArray())[0] = integer(a);
  (*v.asArray())[1] = integer(b);
  return v;
}

Value fontInfo(rt::Args&) {
  Value v = Value::newArray(7);
  rt::ArrayData& items = *v.asArray();
  items = {Value::text("Courier New"),
           integer(16),
           integer(8),
           integer(400),
           integer(0),
           integer(16),
           integer(8)};
  return v;
}
Value clientToScreen(rt::Args& a) { return pair(a.integer(2) * 8 + 100, a.integer(1) * 16 + 40); }
Value xyFromRowCol(rt::Args& a) { return pair(a.integer(2) * 8, a.integer(1) * 16); }
Value baseUnits(rt::Args&) { return integer(7 | 41 << 16); }
Value lowWord(rt::Args& a) { return integer(a.integer(1) & 0xFFFF); }
Value highWord(rt::Args& a) { return integer(static_cast<uint32_t>(a.integer(1)) >> 16); }

class TemplateTest : public rt::testing::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    rt::registerModule("TEMPLATETEST", {{"WVT_GETFONTINFO", fontInfo},
                                        {"WVT_CLIENTTOSCREEN", clientToScreen},
                                        {"WVT_GETXYFROMROWCOL", xyFromRowCol},
                                        {"WIN_GETDIALOGBASEUNITS", baseUnits},
                                        {"WIN_LOWORD", lowWord},
                                        {"WIN_HIWORD", highWord}});
  }

  // Compiles the array in the memory variable T as the front ends do.
  std::string compiled() {
    return eval(
               "WVT__MAKEDLGTEMPLATE(T[1], T[2], T[3], T[4], T[5], T[6], T[7], T[8], T[9], "
               "T[10], T[11], T[12])")
        .asText();
  }
  rt::ArrayData& column(int k) { return *(*rt::findMemvar("T")->asArray())[k - 1].asArray(); }
};

// The fixed fields of a header as the tests' stand-ins place a dialog at cell
// (2, 3) over 10 rows and 40 columns: x (3 * 8 + 100) * 0.75 = 93, y (2 * 16 + 40)
// * 0.25 = 18, width 320 * 0.75 = 240, height 160 * 0.25 = 40.
Bytes dialogHeader(uint32_t style, uint16_t controls) {
  Bytes b;
  b.u16(1).u16(0xFFFF).u32(0).u32(0).u32(style).u16(controls);
  b.u16(93).u16(18).u16(240).u16(40).u16(0).u16(0);
  return b;
}

TEST_F(TemplateTest, EmptyTemplateWithDefaultsIsSixtyEightBytes) {
  eval("T := WVT_MAKEDLGTEMPLATE(2, 3, 10, 40)");
  const std::string bytes = compiled();
  const std::vector<uint8_t> expected = {
      0x01, 0x00, 0xFF, 0xFF,                          // version, signature
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // help id, extended style
      0x44, 0x00, 0xCF, 0x90,                          // style 0x90CF0044
      0x00, 0x00,                                      // no controls
      0x5D, 0x00, 0x12, 0x00, 0xF0, 0x00, 0x28, 0x00,  // 93, 18, 240, 40
      0x00, 0x00, 0x00, 0x00,                          // menu, class
      0x00, 0x00,                                      // empty title
      0x08, 0x00, 0x90, 0x01, 0x00, 0x00,              // 8 points, weight 400, not italic
      'M',  0,    'S',  0,    ' ',  0,    'S',  0,    'a', 0,   'n', 0, 's', 0, ' ',
      0,    'S',  0,    'e',  0,    'r',  0,    'i',  0,   'f', 0,   0, 0,  // face, 66 bytes so far
      0x00, 0x00,                                                           // rounded up to 68
  };
  EXPECT_EQ(Bytes::of(bytes), expected);
  EXPECT_TRUE(errors.empty());
}

TEST_F(TemplateTest, HeaderHoldsTheDefaultsAndTheArgumentsInTableOrder) {
  struct Case {
    const char* call;
    const char* expected;
  } cases[] = {
      {"WVT_MAKEDLGTEMPLATE(2, 3, 10, 40)",
       "{0,0,2429485124,0,93,18,240,40,0,0,'',8,400,.F.,'MS Sans Serif'}"},
      // No font flag in the style: eleven values.
      {"WVT_MAKEDLGTEMPLATE(2, 3, 10, 40, , 'Title', 0x80C80000)",
       "{0,0,2160590848,0,93,18,240,40,0,0,'Title'}"},
      // Empty help id and extended style read as 0; font values of the wrong type
      // take their defaults.
      {"WVT_MAKEDLGTEMPLATE(2, 3, 10, 40, , 5, 0x40, 7, 'x', 700, 1, '', .F.)",
       "{0,0,64,0,93,18,240,40,0,0,'',8,700,.F.,'MS Sans Serif'}"},
      {"WVT_MAKEDLGTEMPLATE(2, 3, 10, 40, , 'T', 0x40, 'Arial', 10, 700, .T., 42, 8)",
       "{42,8,64,0,93,18,240,40,0,0,'T',10,700,.T.,'Arial'}"},
      // Missing top and left count as 0; offsets move the corner and add to the
      // size: x (100 + 4) * 0.75 = 78, y (40 + 8) * 0.25 = 12, width (320 + 12) *
      // 0.75 = 249, height (160 - 2) * 0.25 = 39.5.
      {"WVT_MAKEDLGTEMPLATE(, , 10, 40, {8, 4, -2, 12}, , 0)", "{0,0,0,0,78,12,249,39.5,0,0,''}"},
  };
  for (const Case& c : cases) {
    eval(std::string("T := ") + c.call);
    EXPECT_EQ(dialog_test::show(column(1)), c.expected) << c.call;
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(TemplateTest, NoFontBlockWithoutTheFontStyleBit) {
  eval("T := WVT_MAKEDLGTEMPLATE(2, 3, 10, 40, , 'Ab', 0x80C80000)");
  Bytes expected = dialogHeader(0x80C80000, 0);
  expected.wide("Ab").pad4();
  EXPECT_EQ(Bytes::of(compiled()), expected.bytes);
  EXPECT_EQ(column(1).size(), 11u);
}

TEST_F(TemplateTest, ControlRecordsStartOnAMultipleOfFour) {
  // Titles of 2 and 3 characters end the header at 36 and 38 bytes: the first
  // record starts at 36, then after two zero bytes at 40. The class name of six
  // characters leaves the first record at an odd number of units, so the second
  // record is aligned again.
  for (const char* title : {"ab", "abc"}) {
    eval(std::string("T := WVT_MAKEDLGTEMPLATE(2, 3, 10, 40, , '") + title + "', 0x80C80000)");
    eval("WVT_ADDDLGITEM(T, 1, 2, 3, 10, {1, 2, 3, 4}, 101, 'BUTTON', , 'OK')");
    eval("WVT_ADDDLGITEM(T, 0, 0, 1, 1, , 102, 0x0080, 0x50010000, 7)");
    Bytes expected = dialogHeader(0x80C80000, 2);
    expected.wide(title).pad4();
    EXPECT_EQ(expected.bytes.size(), std::string(title).size() == 2 ? 36u : 40u);
    // x (16 + 2) * 0.75 = 13.5, y (16 + 1) * 0.25 = 4.25, width (96 + 4 - 18) *
    // 0.75 = 61.5, height (64 + 3 - 17) * 0.25 = 12.5, all cut toward zero.
    expected.record(0x50000000, 13, 4, 61, 12, 101).wide("BUTTON").wide("OK").u16(0);
    expected.record(0x50010000, 0, 0, 6, 4, 102).ordinal(0x80).ordinal(7).u16(0).pad4();
    EXPECT_EQ(Bytes::of(compiled()), expected.bytes) << title;
  }
  EXPECT_EQ(dialog_test::show(column(5)), "{13.5,0}");
  EXPECT_EQ(dialog_test::show(column(6)), "{4.25,0}");
  EXPECT_TRUE(errors.empty());
}

TEST_F(TemplateTest, ClassesAndTextsAsNamesOrdinalsOrEmpty) {
  struct Case {
    const char* control;  // class and text arguments of WVT_ADDDLGITEM
    const char* column10;
    const char* column11;
    Bytes names;  // the class and text fields of the record
  } cases[] = {
      {"0x0080, , 'Go'", "{128}", "{'Go'}", Bytes().u16(0xFFFF).u16(0x80).wide("Go")},
      {"'STATIC', , 5", "{'STATIC'}", "{5}", Bytes().wide("STATIC").u16(0xFFFF).u16(5)},
      {"'EDIT', , NIL", "{'EDIT'}", "{''}", Bytes().wide("EDIT").u16(0)},
      {"'EDIT', , .T.", "{'EDIT'}", "{''}", Bytes().wide("EDIT").u16(0)},
      {"NIL, , 'x'", "{NIL}", "{'x'}", Bytes().u16(0xFFFF).u16(0).wide("x")},
      {"0x10085, , ''", "{65669}", "{''}", Bytes().u16(0xFFFF).u16(0x85).u16(0)},
  };
  for (const Case& c : cases) {
    eval("T := WVT_MAKEDLGTEMPLATE(2, 3, 10, 40, , '', 0)");
    eval(std::string("WVT_ADDDLGITEM(T, 0, 0, 1, 1, , 9, ") + c.control + ")");
    EXPECT_EQ(dialog_test::show(column(10)), c.column10) << c.control;
    EXPECT_EQ(dialog_test::show(column(11)), c.column11) << c.control;
    Bytes expected = dialogHeader(0, 1);
    expected.u16(0).record(0x50000000, 0, 0, 6, 4, 9).append(c.names).u16(0).pad4();
    EXPECT_EQ(Bytes::of(compiled()), expected.bytes) << c.control;
  }
}

TEST_F(TemplateTest, OffsetsAreNormalisedInTheCallersArray) {
  eval("T := WVT_MAKEDLGTEMPLATE(2, 3, 10, 40)");
  eval("O := {5}");
  eval("P := O");
  eval("WVT_ADDDLGITEM(T, 0, 0, 1, 1, O, 1, 'BUTTON')");
  EXPECT_EQ(dialog_test::show(*rt::findMemvar("P")), "{5,0,0,0}");
  eval("Q := {NIL, 2, NIL, 4, 5}");
  eval("WVT_MAKEDLGTEMPLATE(0, 0, 1, 1, Q)");
  EXPECT_EQ(dialog_test::show(*rt::findMemvar("Q")), "{0,2,0,4}");
  EXPECT_TRUE(errors.empty());
}

TEST_F(TemplateTest, ItemUpdatesTheCountAndEveryColumn) {
  eval("T := WVT_MAKEDLGTEMPLATE(2, 3, 10, 40)");
  const Value returned =
      eval("WVT_ADDDLGITEM(T, 1, 2, 3, 10, {1, 2, 3, 4}, 101, 'BUTTON', , 'OK')");
  EXPECT_EQ(returned.asArray(), rt::findMemvar("T")->asArray());
  eval("WVT_ADDDLGITEM(T, 0, 0, 1, 1, , 'id', 0x82, 5, 8, 33, 0x20)");
  EXPECT_EQ(column(1)[3].asInteger(), 2);
  const char* expected[] = {"{0,33}",         "{0,32}",   "{1342177280,5}", "{13.5,0}",
                            "{4.25,0}",       "{61.5,6}", "{12.5,4}",       "{101,'id'}",
                            "{'BUTTON',130}", "{'OK',8}", "{0,0}"};
  for (int k = 2; k <= 12; ++k) EXPECT_EQ(dialog_test::show(column(k)), expected[k - 2]) << k;
}

TEST_F(TemplateTest, NumbersAreCutTowardZeroAndKeepTheirLowBits) {
  struct Case {
    Value value;
    uint16_t word;   // as x, a 2-byte field
    uint32_t dword;  // as the help id, a 4-byte field
  } cases[] = {
      {num(12.9), 12, 12},
      {num(-0.5), 0, 0},
      {num(-1.7), 0xFFFF, 0xFFFFFFFF},
      {num(std::nan("")), 0, 0},
      {num(INFINITY), 0, 0},
      {num(1e30), 0, 0},
      {integer(70000), 4464, 70000},
      {integer(0x1FFFFFFFFLL), 0xFFFF, 0xFFFFFFFF},
      {Value::date(2451545), 0, 2451545},
      {Value::text("12"), 0, 0},
      {Value::logical(true), 0, 0},
  };
  for (const Case& c : cases) {
    Value header = Value::newArray(11);
    rt::ArrayData& h = *header.asArray();
    h[0] = c.value;  // help id
    h[2] = integer(0);
    h[3] = integer(0);
    h[4] = c.value;  // x
    const std::string bytes = draw_CompileDialogTemplate(std::vector<Value>{header});
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(Bytes::of(bytes.substr(4, 4)), Bytes().u32(c.dword).bytes)
        << dialog_test::show(c.value);
    EXPECT_EQ(Bytes::of(bytes.substr(18, 2)), Bytes().u16(c.word).bytes)
        << dialog_test::show(c.value);
  }
}

TEST_F(TemplateTest, ItalicAsANumberFillsItalicAndCharacterSet) {
  for (auto [italic, low, high] :
       {std::tuple{integer(0x0201), 1, 2}, std::tuple{integer(1), 1, 0},
        std::tuple{Value::logical(true), 1, 0}, std::tuple{Value::text("x"), 0, 0}}) {
    eval("T := WVT_MAKEDLGTEMPLATE(2, 3, 10, 40)");
    column(1)[13] = italic;
    const std::string bytes = compiled();
    ASSERT_EQ(bytes.size(), 68u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[36]), low);
    EXPECT_EQ(static_cast<uint8_t>(bytes[37]), high);
  }
}

TEST_F(TemplateTest, FaceThatIsNoTextCompilesAsAnEmptyName) {
  eval("T := WVT_MAKEDLGTEMPLATE(2, 3, 10, 40)");
  column(1)[14] = integer(3);
  Bytes expected = dialogHeader(0x90CF0044, 0);
  expected.u16(0).u16(8).u16(400).u16(0).u16(0).pad4();
  EXPECT_EQ(Bytes::of(compiled()), expected.bytes);
}

TEST_F(TemplateTest, HighBytesBecomeWindowsCharacters) {
  eval("T := WVT_MAKEDLGTEMPLATE(2, 3, 10, 40, , CHR(128) + CHR(233) + CHR(159) + CHR(129), 0)");
  Bytes expected = dialogHeader(0, 0);
  expected.u16(0x20AC).u16(0x00E9).u16(0x0178).u16(0x0081).u16(0).pad4();
  EXPECT_EQ(Bytes::of(compiled()), expected.bytes);
}

TEST_F(TemplateTest, ControlsBeyondTheColumnsCompileToZeroRecords) {
  eval("T := WVT_MAKEDLGTEMPLATE(2, 3, 10, 40, , '', 0)");
  eval("WVT_ADDDLGITEM(T, 0, 0, 1, 1, , 9, 'B')");
  column(1)[3] = integer(65538);  // the low 16 bits: two controls, one of them in the columns
  Bytes expected = dialogHeader(0, 2);
  expected.u16(0).record(0x50000000, 0, 0, 6, 4, 9).wide("B").u16(0).u16(0);
  expected.record(0, 0, 0, 0, 0, 0).ordinal(0).ordinal(0).u16(0).pad4();
  EXPECT_EQ(Bytes::of(compiled()), expected.bytes);
}

TEST_F(TemplateTest, TemplateThatDoesNotFitIsTheEmptyText) {
  struct Case {
    const char* what;
    size_t titleLength;
    Value controls;
    size_t expectedLength;
  } cases[] = {
      {"header up to the last byte that rounds within the buffer", 32750, integer(0), 65532},
      {"rounding 65534 up passes the buffer", 32751, integer(0), 0},
      {"alignment before a record passes the buffer", 32751, integer(1), 0},
      {"a title longer than the buffer", 40000, integer(0), 0},
      {"-1 controls read as 65535", 0, integer(-1), 0},
      {"65535 controls", 0, integer(65535), 0},
      {"1800 empty controls fit", 0, integer(1800), 32 + 1800 * 36},
  };
  for (const Case& c : cases) {
    Value header = Value::newArray(11);
    rt::ArrayData& h = *header.asArray();
    h[2] = integer(0);
    h[3] = c.controls;
    h[10] = Value::text(std::string(c.titleLength, 'x'));
    const std::string bytes = draw_CompileDialogTemplate(std::vector<Value>{header});
    EXPECT_EQ(bytes.size(), c.expectedLength) << c.what;
  }
}

TEST_F(TemplateTest, ArgumentsOfTheWrongKindReadAsZero) {
  // A header that is no array, columns that are no arrays: every field reads as 0,
  // the title is empty and no control is read.
  const std::vector<Value> elements = {Value::text("x"), integer(4)};
  Bytes expected;
  expected.u16(1).u16(0xFFFF).u32(0).u32(0).u32(0).u16(0);
  expected.u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).pad4();
  EXPECT_EQ(Bytes::of(draw_CompileDialogTemplate(elements)), expected.bytes);
  EXPECT_EQ(draw_CompileDialogTemplate({}).size(), 32u);
}

TEST_F(TemplateTest, RowThatIsNoNumberRaisesTheArgumentError) {
  eval("T := WVT_MAKEDLGTEMPLATE(2, 3, 'ten', 40)");
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front().subCode, 1083);  // "*"
  errors.clear();
  eval("WVT_ADDDLGITEM(T, 0, 0, NIL, 1)");
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front().subCode, 1081);  // "+"
}

// ---------------------------------------------------------------------------
// The check of templates that arrive as bytes

// A classic template header up to its menu field.
Bytes classic(uint32_t style, uint16_t controls) {
  return Bytes().u32(style).u32(0).u16(controls).u16(0).u16(0).u16(9).u16(9);
}

// An extended template header up to its menu field, without controls.
Bytes extendedStart() {
  return Bytes().u16(1).u16(0xFFFF).u32(0).u32(0).u32(0).u16(0).u16(0).u16(0).u16(0).u16(0);
}

// An extended template of one record whose creation data count is `count`,
// followed by `data`.
Bytes withCreationData(uint16_t count, const Bytes& data) {
  return dialogHeader(0, 1).u16(0).record(0, 0, 0, 0, 0, 0).u16(0).u16(0).u16(count).append(data);
}

TEST(TemplateCheck, AcceptsCompiledTemplatesAndRefusesEveryShorterPrefix) {
  Bytes t = dialogHeader(0x80C80044, 2);
  t.wide("Title").u16(9).u16(400).u16(0).wide("Face").pad4();
  t.record(0, 1, 2, 3, 4, 1).wide("BUTTON").wide("OK").u16(0);
  t.record(0, 1, 2, 3, 4, 2).ordinal(0x82).ordinal(3).u16(0);
  const size_t read = t.bytes.size();  // the platform reads up to the last extra count
  t.pad4();
  const std::string bytes = t.text();
  EXPECT_TRUE(draw_CheckDialogTemplate(bytes));
  for (size_t n = 0; n < read; ++n) {
    EXPECT_FALSE(draw_CheckDialogTemplate(bytes.substr(0, n))) << n;
  }
  EXPECT_TRUE(draw_CheckDialogTemplate(bytes.substr(0, read)));
}

TEST(TemplateCheck, ReadsHeadersAndRecordsAsThePlatformDoes) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool accepted;
  } cases[] = {
      {"classic template with a menu ordinal, a class name and a font",
       classic(0x80C80040, 1)
           .ordinal(5)
           .wide("CLS")
           .wide("T")
           .u16(8)
           .wide("F")
           .pad4()
           .u32(0)
           .u32(0)
           .u16(0)
           .u16(0)
           .u16(1)
           .u16(1)
           .u16(7)
           .ordinal(0x80)
           .wide("x")
           .u16(0),
       true},
      {"classic record cut in its fixed part",
       classic(0, 1).u16(0).u16(0).u16(0).pad4().u32(0).u32(0).u16(0), false},
      {"extended record with four bytes of creation data", withCreationData(4, Bytes().u32(1)),
       true},
      {"creation data reaching past the end", withCreationData(6, Bytes().u32(1)), false},
      {"odd creation data count cut short", withCreationData(3, Bytes().u16(1).u8(2)), false},
      {"odd creation data count, its byte of padding inside",
       withCreationData(3, Bytes().u16(1).u8(2).u8(0)), false},
      {"title without its terminator", dialogHeader(0, 0).u16('a').u16('b'), false},
      {"menu name without its terminator", extendedStart().u16('m'), false},
      {"more controls than records", dialogHeader(0, 300).u16(0).pad4(), false},
      {"font block cut before its face", dialogHeader(0x40, 0).u16(0).u16(8).u16(400), false},
      {"system message font size",
       dialogHeader(0x40, 0).u16(0).u16(0x7FFF).u16(400).u16(0).wide("F"), false},
      {"empty", Bytes(), false},
      {"three bytes", Bytes().u16(1).u8(0xFF), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(draw_CheckDialogTemplate(c.bytes.text()), c.accepted) << c.what;
  }
}

}  // namespace
