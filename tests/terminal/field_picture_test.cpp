// Pictures on the types they apply to: what a field shows before and after the
// keys, and the value it writes back.
#include "tests/terminal/field_fixture.h"

namespace field_test {
namespace {

// Checks each picture against the value type it applies to, using a table of cases. Each case adds
// one field at row 5, column 10 on a new element and compares its screen text before the keys. It
// then feeds the keys to the edit loop through the fixture and compares the screen text and the
// element's value afterwards. The fixture's edit fails a case if the loop needs more keys than
// listed or ends before the last one. So every key list must end exactly where the form ends: with
// kCtrlW, kEnter or kEsc, or, with this single field, by filling its last position. The before and
// after texts cover only the columns the picture takes.
struct PictureCase {
  const char* name;
  rt::Value value;
  const char* picture;
  const char* before;  // shown before the edit
  std::vector<int> keys;
  const char* after;   // shown after the form ended
  const char* result;  // the element's value, as describe() gives it
};

// Gives gtest the case name to print, so a failing case is reported by name instead of as a dump
// of the struct.
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class FieldPictures : public FieldTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(FieldPictures, ShowTypeAndWriteBack) {
  const PictureCase& c = GetParam();
  // Each case adds exactly one field, so index 0 in shown and valueOf is always that field.
  addField(5, 10, c.value, c.picture);
  EXPECT_EQ(shown(0), c.before);
  edit(c.keys);
  EXPECT_EQ(shown(0), c.after);
  EXPECT_EQ(valueOf(0), c.result);
}

rt::Value text(const char* s) { return rt::Value::text(s); }
// The decimals count sets how many decimals the field shows, e.g. number(1.5, 2) is shown as
// "1.50" and not "1.5".
rt::Value number(double d, int decimals) { return rt::Value::number(d, decimals); }

// Text cases. @R inserts the template literals between the characters of the value and writes back
// without them: "123456" shows as "123-456", and after '9' the element holds "923456". Without @R
// a literal takes the place of a character: in "1234567" the '4' sits under the '-', stays hidden
// and is kept. A template shorter than the text edits only its own columns and keeps the rest. @K
// empties the field at the first key unless a cursor key came first.
INSTANTIATE_TEST_SUITE_P(
    Text, FieldPictures,
    ::testing::Values(
        PictureCase{"UpperCaseFunction", text("abc"), "@!", "ABC", {'x', kCtrlW}, "XBC", "C:XBC"},
        PictureCase{"UpperCaseFunctionWithATemplate",
                    text("ab"),
                    "@! XX",
                    "AB",
                    {kRight, 'q'},
                    "AQ",
                    "C:AQ"},
        PictureCase{"ClearFunctionClearsAtTheFirstKey",
                    text("abc"),
                    "@K",
                    "abc",
                    {'x', kCtrlW},
                    "x  ",
                    "C:x  "},
        PictureCase{"ClearFunctionKeepsTheValueAfterACursorKey",
                    text("abc"),
                    "@K",
                    "abc",
                    {kRight, 'x', kCtrlW},
                    "axc",
                    "C:axc"},
        PictureCase{"NoFunctionIsABlankAfterTheAt",
                    text("abc"),
                    "@ ",
                    "abc",
                    {'x', kCtrlW},
                    "xbc",
                    "C:xbc"},
        PictureCase{"RFunctionPutsLiteralsBetween",
                    text("123456"),
                    "@R 999-999",
                    "123-456",
                    {'9', kCtrlW},
                    "923-456",
                    "C:923456"},
        PictureCase{"LiteralsWithoutRTakeTheirPlace",
                    text("1234567"),
                    "999-999",
                    "123-567",
                    {'9', kCtrlW},
                    "923-567",
                    "C:923-567"},
        PictureCase{
            "LiteralsAreSkippedWhileTyping", text("a.b"), "X.X", "a.b", {'x', 'y'}, "x.y", "C:x.y"},
        PictureCase{"NineTakesDigitsOnlyInAText",
                    text("12"),
                    "99",
                    "12",
                    {'a', '-', '5', kCtrlW},
                    "52",
                    "C:52"},
        PictureCase{"HashTakesDigitsSignsAndBlanks",
                    text("000"),
                    "###",
                    "000",
                    {'x', '-', ' ', '7'},
                    "- 7",
                    "C:- 7"},
        PictureCase{
            "ATakesLetters", text("   "), "AAA", "   ", {'1', 'b', 'C', 'd'}, "bCd", "C:bCd"},
        PictureCase{"NTakesLettersAndDigits",
                    text("   "),
                    "NNN",
                    "   ",
                    {'-', 'a', '1', 'Z'},
                    "a1Z",
                    "C:a1Z"},
        PictureCase{"XTakesAnything", text("  "), "XX", "  ", {'-', '+'}, "-+", "C:-+"},
        PictureCase{"LTakesTrueAndFalseLetters", text(" "), "L", " ", {'x', 'y'}, "Y", "C:Y"},
        PictureCase{"YTakesYesAndNo", text(" "), "Y", " ", {'t', 'n'}, "N", "C:N"},
        PictureCase{
            "ExclamationMarkMakesUpperCase", text("  "), "!!", "  ", {'a', '1'}, "A1", "C:A1"},
        PictureCase{"DFunctionGivesATextTheDateTemplate",
                    text(""),
                    "@D",
                    "  /  /  ",
                    {'1', '2', '3', '1', '9', '9'},
                    "12/31/99",
                    "C:12/31/99"},
        PictureCase{"ShortTemplateKeepsTheRestOfTheText",
                    text("abcdef"),
                    "XXX",
                    "abc",
                    {'x', kCtrlW},
                    "xbc",
                    "C:xbcdef"},
        PictureCase{"OtherValueIsAnEmptyField", rt::Value(), "", "", {'x'}, "", "U"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Number, FieldPictures,
    ::testing::Values(
        PictureCase{"RightAlignedInItsDefaultWidth",
                    rt::Value::integer(12),
                    "",
                    "        12",
                    {'5', kEnter},
                    "         5",
                    "N:5"},
        PictureCase{"DecimalsAndTheDecimalKey",
                    number(1.5, 2),
                    "",
                    "         1.50",
                    {'2', '.', '2', '5'},
                    "         2.25",
                    "N:2.25"},
        PictureCase{
            "TemplateWithAPoint", number(3.5, 1), "999.99", "  3.50", {kEnter}, "  3.50", "N:3.5"},
        PictureCase{"NineTakesASign",
                    rt::Value::integer(0),
                    "999",
                    "  0",
                    {'-', '5', kEnter},
                    " -5",
                    "N:-5"},
        PictureCase{"LettersAreRefused",
                    rt::Value::integer(0),
                    "999",
                    "  0",
                    {'a', '7', kEnter},
                    "  7",
                    "N:7"},
        PictureCase{"HashTakesBlanks",
                    rt::Value::integer(0),
                    "###",
                    "  0",
                    {' ', '4', kEnter},
                    "  4",
                    "N:4"},
        PictureCase{"ZFunctionShowsZeroAsBlanks",
                    rt::Value::integer(0),
                    "@Z 999",
                    "   ",
                    {'3', kEnter},
                    "  3",
                    "N:3"},
        PictureCase{"ZFunctionShowsOtherNumbers",
                    rt::Value::integer(5),
                    "@Z 999",
                    "  5",
                    {kCtrlY, kEnter},
                    "   ",
                    "N:0"},
        PictureCase{"BFunctionAlignsLeft",
                    rt::Value::integer(12),
                    "@B",
                    "12        ",
                    {'7', kEnter},
                    "7         ",
                    "N:7"},
        PictureCase{"EFunctionSwapsPointAndComma",
                    number(1234.5, 2),
                    "@E 9,999.99",
                    "1.234,50",
                    {'2', ',', '7', '5'},
                    "    2,75",
                    "N:2.75"},
        PictureCase{"TooWideForTheTemplateShowsStars",
                    rt::Value::integer(12345),
                    "999",
                    "***",
                    {kEsc},
                    "***",
                    "N:12345"},
        PictureCase{"ThousandsSeparatorAfterADigit",
                    rt::Value::integer(1234),
                    "9,999",
                    "1,234",
                    {'5', kEnter},
                    "    5",
                    "N:5"}),
    [](const auto& info) { return std::string(info.param.name); });

// Date cases in the default month/day/year format. As the expected values show, a typed two-digit
// year such as 23 is stored as 1923. Date 0 is the empty date: describe gives "D:" followed by
// eight blanks, and the field shows only the separators. In the bad-date case, Enter on 13/45/23
// is refused and the cursor returns to the first column. Then "012" overwrites the month and the
// first digit of the day, and kCtrlW leaves with 01/25/23.
INSTANTIATE_TEST_SUITE_P(
    Date, FieldPictures,
    ::testing::Values(
        PictureCase{"DateFormat",
                    date(2024, 3, 15),
                    "",
                    "03/15/24",
                    {'1', '2', '2', '5', '2', '3'},
                    "12/25/23",
                    "D:19231225"},
        PictureCase{"EmptyDateShowsBlanks",
                    rt::Value::date(0),
                    "",
                    "  /  /  ",
                    {kEnter},
                    "  /  /  ",
                    "D:        "},
        PictureCase{"DFunctionIsTheDateFormat",
                    date(2024, 3, 15),
                    "@D",
                    "03/15/24",
                    {kEsc},
                    "03/15/24",
                    "D:20240315"},
        PictureCase{"EFunctionPutsTheDayFirst",
                    date(2024, 3, 15),
                    "@E",
                    "15/03/24",
                    {'0', '1', kCtrlW},
                    "01/03/24",
                    "D:19240301"},
        PictureCase{"DigitsOnly",
                    date(2024, 3, 15),
                    "",
                    "03/15/24",
                    {'x', '0', '4', kCtrlW},
                    "04/15/24",
                    "D:19240415"},
        // 13/45/23 is no date: leaving is refused and the cursor goes back to the start.
        PictureCase{"BadDateKeepsTheUserInTheField",
                    rt::Value::date(0),
                    "",
                    "  /  /  ",
                    {'1', '3', '4', '5', '2', '3', kEnter, '0', '1', '2', kCtrlW},
                    "01/25/23",
                    "D:19230125"},
        PictureCase{"CtrlYEmptiesTheDate",
                    date(2024, 3, 15),
                    "",
                    "03/15/24",
                    {kCtrlY, kEnter},
                    "  /  /  ",
                    "D:        "}),
    [](const auto& info) { return std::string(info.param.name); });

// Logical cases. Only the true and false letters (t, f, y, n) are taken, and other letters are
// passed over. With no picture the field shows T or F, and with the Y template it shows Y or N.
// Each accepted letter fills the single position and so ends the form.
INSTANTIATE_TEST_SUITE_P(
    Logical, FieldPictures,
    ::testing::Values(
        PictureCase{"ShowsTOrF", rt::Value::logical(true), "", "T", {'f'}, "F", "L:F"},
        PictureCase{"YesMeansTrue", rt::Value::logical(false), "", "F", {'y'}, "T", "L:T"},
        PictureCase{
            "OtherLettersAreRefused", rt::Value::logical(false), "", "F", {'x', 't'}, "T", "L:T"},
        PictureCase{"YTemplateShowsYOrN", rt::Value::logical(true), "Y", "Y", {'n'}, "N", "L:F"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FieldTest, LettersOfTheHostCodePage) {
  ASSERT_TRUE(rt::selectCodePage("DE"));
  addField(5, 10, rt::Value::text("  "), "@! AA");
  // @! upper-cases the typed bytes by the letter rules of the DE code page.
  edit({0x84, 0x94});  // a and o with umlauts in code page 437
  // The code page is switched back before the check, so valueOf compares the bytes that were
  // stored.
  rt::selectCodePage("EN");
  EXPECT_EQ(valueOf(0), "C:\x8E\x99");
}

TEST_F(FieldTest, DateFieldsFollowTheDateFormat) {
  // With this setting an unpictured date shows a four-digit year first, while @E keeps day/month
  // order with slashes but still a four-digit year.
  rt::settings().dateFormat = "yyyy.mm.dd";
  addField(5, 10, date(2024, 3, 15));
  addField(6, 10, date(2024, 3, 15), "@E");
  EXPECT_EQ(shown(0), "2024.03.15");
  EXPECT_EQ(shown(1), "15/03/2024");
  // Three kRight keys reach the last digit of the year in field 0, and '5' turns 2024 into 2025.
  // Enter moves to field 1, and kCtrlW ends the form.
  edit({kRight, kRight, kRight, '5', kEnter, kCtrlW});
  EXPECT_EQ(valueOf(0), "D:20250315");
}

}  // namespace
}  // namespace field_test
