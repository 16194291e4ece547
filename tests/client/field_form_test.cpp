// GETFORM: the field-spec text and its conversions, the form on the screen, the
// screen put back, the result text, and the failures of a bad spec.
#include "client/field_form.h"

#include <cstdio>
#include <functional>

#include "client_fixture.h"
#include "runtime/core/calls.h"
#include "runtime/core/errors.h"
#include "runtime/core/limits.h"
#include "runtime/terminal/colour.h"
#include "runtime/terminal/driver.h"
#include "runtime/terminal/keys.h"
#include "runtime/terminal/screen.h"
#include "tests/support/allocation_probe.h"

namespace client_test {
namespace {

using test_support::AllocationProbe;

constexpr int kTab = 9, kEnter = 13, kCtrlW = 23, kEsc = 27;

struct KeysRanOut {};

// Keys reach the form through the type-ahead buffer; when it is empty the terminal's
// key read asks this source, and without one the test's keys ran out.
std::function<int()>& keySource() {
  static std::function<int()> source;
  return source;
}

int readKey(rt::Terminal*, int) {
  if (keySource()) return keySource()();
  throw KeysRanOut{};
}

class FieldFormTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    rt::terminalOps(terminal_.get()).ReadKey = readKey;
    keySource() = nullptr;
  }
  void TearDown() override {
    keySource() = nullptr;
    ClientTest::TearDown();
  }

  // GETFORM(spec) with the keys typed; the form must end with the last of them.
  std::string form(const rt::Value& spec, const std::vector<int>& keys) {
    for (int key : keys) rt::keyboardPutCode(key);
    std::string result;
    try {
      result = rt::callByName("GETFORM", {spec}).asText();
    } catch (const KeysRanOut&) {
      ADD_FAILURE() << "the form did not end with its keys";
    }
    keySource() = [] { return 0; };
    EXPECT_EQ(rt::nextKey(), 0) << "the form ended before its last key";
    keySource() = nullptr;
    return result;
  }
  std::string form(const std::string& spec, const std::vector<int>& keys) {
    return form(rt::Value::text(spec), keys);
  }

  // Every cell of the screen: character and colour.
  std::vector<std::pair<uint16_t, uint8_t>> screen() const {
    std::vector<std::pair<uint16_t, uint8_t>> cells;
    for (const rt::ScreenCell& c : screenCells()) cells.emplace_back(c.character, c.colour);
    return cells;
  }

  // A screen of many characters and colours, for checks that it comes back.
  void paintScreen() {
    for (int row = 0; row < 25; ++row) {
      std::string text;
      for (int col = 0; col < 80; ++col) text += static_cast<char>('!' + (row * 7 + col) % 90);
      rt::writeAt(row, 0, text, (row * 16 + row) & 0xFF);
    }
  }
};

struct ResultCase {
  const char* name;
  const char* spec;
  std::vector<int> keys;
  const char* result;
};

void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }

class FieldFormResults : public FieldFormTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(FieldFormResults, SpecAndKeysGiveTheResult) {
  EXPECT_EQ(form(GetParam().spec, GetParam().keys), GetParam().result);
  EXPECT_TRUE(errors_.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, FieldFormResults,
    ::testing::Values(
        ResultCase{"TextIsPaddedToItsWidth", "Name,C,10,0,,5,20,,abc", {kCtrlW}, "abc       ^"},
        ResultCase{"TextIsCutToItsWidth", "Name,C,2,0,,5,20,,abc", {kCtrlW}, "ab^"},
        ResultCase{"TextOfNoWidthIsEmpty", "Name,C,0,0,,5,20,,abc", {kCtrlW}, "^"},
        ResultCase{"TextOfANegativeWidthIsEmpty", "Name,C,-3,0,,5,20,,abc", {kCtrlW}, "^"},
        ResultCase{"Number", "Num,N,5,0,,5,20,,12", {kCtrlW}, "12^"},
        ResultCase{"NumberOfLettersIsZero", "Num,N,5,0,,5,20,,abc", {kCtrlW}, "0^"},
        ResultCase{"NumberKeepsItsDecimals", "Num,N,8,2,,5,20,,1.5", {kCtrlW}, "1.5^"},
        ResultCase{"LogicalT", "Ok,L,1,0,,5,20,,T", {kCtrlW}, "T^"},
        ResultCase{"LogicalLowerCaseTIsFalse", "Ok,L,1,0,,5,20,,t", {kCtrlW}, "F^"},
        ResultCase{"EmptyDate", "When,D,8,0,,5,20,,", {kCtrlW}, "  /  /  ^"},
        ResultCase{"Date", "When,D,8,0,,5,20,,03/15/24", {kCtrlW}, "03/15/24^"},
        ResultCase{"InvalidDateIsEmpty", "When,D,8,0,,5,20,,13/45/24", {kCtrlW}, "  /  /  ^"},
        ResultCase{"LowerCaseTypeIsNotPadded", "Raw,c,10,0,,5,20,,abc", {kCtrlW}, "abc^"},
        ResultCase{"OtherTypeKeepsTheText", "Raw,X,10,0,,5,20,, a b", {kCtrlW}, " a b^"},
        ResultCase{
            "PositionsAfterTheNinthAreIgnored", "Name,C,3,0,,5,20,,abc,x,y", {kCtrlW}, "abc^"},
        ResultCase{"BlankPictureIsNone", "Name,C,3,0,  ,5,20,,abc", {'x', kCtrlW}, "xbc^"},
        ResultCase{"PictureGoesToTheEditor", "Name,C,3,0,@!,5,20,,abc", {'x', kCtrlW}, "XBC^"},
        ResultCase{"TypedNumber", "Num,N,5,0,,5,20,,12", {'4', '2', kEnter}, "42^"},
        ResultCase{"TypingPastTheLastFieldEndsTheForm",
                   "A,C,2,0,,5,20,,aa^B,C,2,0,,6,20,,bb",
                   {'x', 'y', 'z', 'w'},
                   "xy^zw^"},
        // The separator typed into a field would split the result: every field
        // refuses it, whatever its picture takes.
        ResultCase{"SeparatorIsRefusedInEveryField",
                   "A,C,4,0,,5,20,,ab^B,X,0,0,@X,6,20,,cd",
                   {'^', 'x', kTab, '^', 'y', kCtrlW},
                   "xb  ^yd^"},
        ResultCase{"EscKeepsTheOldValueOfTheFieldBeingEdited",
                   "A,C,3,0,,5,20,,aaa^B,C,3,0,,6,20,,bbb",
                   {'x', kTab, 'y', kEsc},
                   "xaa^bbb^"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FieldFormTest, FormShowsLabelsAndFieldsOnAClearedScreen) {
  paintScreen();
  rt::setColourString("W/N");
  std::vector<std::string> rows;
  std::vector<uint8_t> colours;
  keySource() = [&] {
    for (int row = 0; row < 25; ++row) rows.push_back(rowText(row));
    // The label and the field being edited, which has a colour pair of its own; the
    // label and the field not edited, in the default pair; an empty cell.
    colours = {cell(3, 10).colour, cell(3, 20).colour, cell(4, 10).colour, cell(4, 20).colour,
               cell(0, 0).colour};
    return kEsc;
  };
  form("Name,C,5,0,,3,20,GR+/R,abc^Age,N,3,0,,4,20,,7^Hidden,C,2,0,,6,5,,xy^Edge,C,2,0,,7,10,,zz",
       {});
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[3], std::string(10, ' ') + "Name      abc  " + std::string(55, ' '));
  // A number shows in the width of its default number text, whatever position 3 says.
  EXPECT_EQ(rows[4],
            std::string(10, ' ') + "Age" + std::string(16, ' ') + "7" + std::string(50, ' '));
  // Column 5: its label would start left of the screen and is not shown at all.
  EXPECT_EQ(rows[6], std::string(5, ' ') + "xy" + std::string(73, ' '));
  // Column 10: the label starts at column 0.
  EXPECT_EQ(rows[7], "Edge      zz" + std::string(68, ' '));
  EXPECT_EQ(rows[0], std::string(80, ' '));
  EXPECT_EQ(colours, (std::vector<uint8_t>{0x1F, 0x4E, 0x1F, 0x3F, 0x07}));
}

TEST_F(FieldFormTest, LaterLabelCoversAnEarlierFieldUntilItIsDrawnAgain) {
  std::vector<std::string> rows;
  keySource() = [&] {
    rows.push_back(rowText(2));
    return kCtrlW;
  };
  form("A,C,8,0,,2,10,,aaaaaaaa^Bee,C,2,0,,2,24,,bb", {});
  // The second label starts at column 14, over three cells of the first field,
  // which is drawn again when it takes the cursor.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].substr(0, 26), "A         aaaaaaaa      bb");
}

TEST_F(FieldFormTest, ScreenComesBackExactly) {
  paintScreen();
  rt::setCursorPos(12, 34);
  const auto before = screen();
  EXPECT_EQ(form("Name,C,5,0,,3,20,,abc^Age,N,3,0,,4,20,,7", {'x', kTab, '9', kCtrlW}), "xbc  ^9^");
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(form("Name,C,5,0,,3,20,,abc", {'x', kEsc}), "abc  ^");
  EXPECT_EQ(screen(), before);
}

TEST_F(FieldFormTest, ColourThatIsNotAColourGivesTheStandardColour) {
  rt::setColourString("W/B");
  uint8_t edited = 0, other = 0;
  auto look = [&] {
    edited = cell(5, 20).colour;
    other = cell(6, 20).colour;
    return kCtrlW;
  };
  keySource() = look;
  form("A,C,3,0,,5,20,nonsense,abc^B,C,3,0,,6,20,GR+/R,def", {});
  EXPECT_EQ(edited, 0x17);
  EXPECT_EQ(other, 0x4E);  // a single pair serves for both
  keySource() = look;
  form("A,C,3,0,,5,20, \t,abc^B,C,3,0,,6,20,,def", {});  // blank: the default pair
  EXPECT_EQ(edited, 0x1F);
  EXPECT_EQ(other, 0x3F);
}

TEST_F(FieldFormTest, SpecEndingInASeparatorRaisesTheBoundErrorWithTheScreenAsItWas) {
  paintScreen();
  const auto before = screen();
  rt::setErrorHandler([this](const rt::ErrorInfo& error) -> rt::ErrorOutcome {
    errors_.push_back(error);
    throw ProgramExit{1};  // as "Quit" ends the program
  });
  for (const char* spec : {"Name,C,3,0,,5,20,,abc^", "", "Name,C,3,0,,5,20"}) {
    errors_.clear();
    EXPECT_THROW(rt::callByName("GETFORM", {rt::Value::text(spec)}), ProgramExit) << spec;
    ASSERT_EQ(errors_.size(), 1u) << spec;
    EXPECT_EQ(errors_[0].subCode, 1132);
    EXPECT_EQ(errors_[0].description, "Bound error");
    EXPECT_EQ(screen(), before) << spec;
  }
}

TEST_F(FieldFormTest, SpecThatIsNoTextIsTheSplittersArgumentError) {
  paintScreen();
  const auto before = screen();
  EXPECT_EQ(form(rt::Value::integer(5), {}), "");
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].subCode, 3012);
  EXPECT_EQ(errors_[0].operation, "BS_ATOKENS");
  EXPECT_EQ(screen(), before);
}

// 67,108,864 is the text limit itself: with its "^" the result would be a byte over.
TEST_F(FieldFormTest, HugeWidthRaisesStringOverflow) {
  for (const char* width :
       {"99999999999999999999", "9223372036854775807", "67108865", "67108864"}) {
    errors_.clear();
    EXPECT_EQ(form(std::string("Name,C,") + width + ",0,,5,20,,abc", {kCtrlW}), "^") << width;
    ASSERT_EQ(errors_.size(), 1u) << width;
    EXPECT_EQ(errors_[0].genCode, rt::kGenStringOverflow);
    EXPECT_EQ(errors_[0].operation, "PADR");
  }
}

// The whole result counts against the runtime's text limit: every field's text and
// its "^". A form whose fields cannot fit raises "String overflow" for the field
// beyond the room left, before the form shows; one whose typed values grow past the
// limit raises it for the result.
TEST_F(FieldFormTest, ResultStaysWithinTheTextLimit) {
  struct Case {
    const char* what;
    size_t limit;
    const char* spec;
    std::vector<int> keys;
    std::string result;
    size_t errors;
  };
  const std::string digits = "1234567890";
  const Case cases[] = {
      {"a text field as wide as the limit", 100, "A,C,100,0,,5,20,,a", {kCtrlW}, "^", 1},
      {"a text field one narrower",
       100,
       "A,C,99,0,,5,20,,a",
       {kCtrlW},
       "a" + std::string(98, ' ') + "^",
       0},
      {"text fields of a width each, the second beyond the room",
       100,
       "A,C,60,0,,5,20,,a^B,C,40,0,,6,20,,b^C,C,1,0,,7,20,,c",
       {kCtrlW},
       "a" + std::string(59, ' ') + "^^c^",
       1},
      {"date, logical and text fields that fit exactly",
       20,
       "D,D,8,0,,5,20,,^L,L,1,0,,6,20,,T^C,C,8,0,,7,20,,c",
       {kCtrlW},
       "  /  /  ^T^c       ^",
       0},
      {"date, logical and a text field one too wide",
       20,
       "D,D,8,0,,5,20,,^L,L,1,0,,6,20,,T^C,C,9,0,,7,20,,c",
       {kCtrlW},
       "  /  /  ^T^^",
       1},
      {"a typed number that fills the limit",
       22,
       "N,N,3,0,,5,20,,0^C,C,10,0,,6,20,,c",
       {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', kCtrlW},
       digits + "^c         ^",
       0},
      {"a typed number that grows the result past it",
       21,
       "N,N,3,0,,5,20,,0^C,C,10,0,,6,20,,c",
       {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', kCtrlW},
       "",
       1},
  };
  const size_t limit = rt::limits().maxTextLength;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors_.clear();
    rt::limits().maxTextLength = c.limit;
    const std::string result = form(c.spec, c.keys);
    rt::limits().maxTextLength = limit;
    EXPECT_EQ(result, c.result);
    EXPECT_LE(result.size(), c.limit);
    ASSERT_EQ(errors_.size(), c.errors);
    if (c.errors) {
      EXPECT_EQ(errors_[0].genCode, rt::kGenStringOverflow);
    }
  }
}

// One field more than a form holds is refused with the array limit's bound error
// before the screen changes and before any key is read; a form at the limit shows
// and holds no large block of memory.
TEST_F(FieldFormTest, FieldsBeyondTheLimitRaiseTheBoundErrorBeforeTheScreenChanges) {
  auto spec = [](size_t fields) {
    std::string text = "L,C,1,0,,5,20,,x";
    for (size_t i = 1; i < fields; ++i) text += "^L,C,1,0,,5,20,,x";
    return text;
  };
  paintScreen();
  const auto before = screen();
  // The form's result is the handler's substitute, as after the form's other errors.
  rt::setErrorHandler([this](const rt::ErrorInfo& error) {
    errors_.push_back(error);
    return rt::ErrorOutcome{rt::ErrorOutcome::Default, rt::Value::text("substitute")};
  });
  EXPECT_EQ(form(spec(client::kMaxFormFields + 1), {}), "substitute");
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].genCode, rt::kGenBound);
  EXPECT_EQ(errors_[0].subCode, 1131);
  EXPECT_EQ(errors_[0].operation, "GETFORM");
  EXPECT_EQ(screen(), before);

  errors_.clear();
  const rt::Value atLimit = rt::Value::text(spec(client::kMaxFormFields));
  std::string result;
  size_t largest = 0;
  {
    AllocationProbe probe;
    result = form(atLimit, {kCtrlW});
    largest = probe.largest();
  }
  std::string expected;
  for (size_t i = 0; i < client::kMaxFormFields; ++i) expected += "x^";
  EXPECT_EQ(result, expected);
  EXPECT_TRUE(errors_.empty());
  EXPECT_LE(largest, size_t{1} << 20) << "bytes held at once";
  RecordProperty("largest_allocation_at_the_field_limit", std::to_string(largest));
  std::printf("largest allocation of a form of %zu fields: %zu bytes (%zu-bit)\n",
              client::kMaxFormFields, largest, sizeof(void*) * 8);
}

TEST_F(FieldFormTest, PositionsFarOffTheScreenShowNothing) {
  std::vector<std::string> rows;
  keySource() = [&] {
    for (int row = 0; row < 25; ++row) rows.push_back(rowText(row));
    return kCtrlW;
  };
  const char* spec =
      "L1,C,3,0,,5,-9223372036854775808,,abc^L2,C,3,0,,5,99999999999999999999,,def^"
      "L3,C,3,0,,-99999999999999999999,20,,ghi^L4,C,3,0,,99999999999,20,,jkl";
  EXPECT_EQ(form(rt::Value::text(spec), {}), "abc^def^ghi^jkl^");
  ASSERT_EQ(rows.size(), 25u);
  for (const std::string& row : rows) EXPECT_EQ(row, std::string(80, ' '));
}

}  // namespace
}  // namespace client_test
