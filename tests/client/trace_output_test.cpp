// Trace lines, the text forms of values and the trace file.
#include "client/trace_output.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client_fixture.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"

namespace client_test {
namespace {

// Both helpers call the registered function through the runtime's lookup by name, passing the one
// value and reading the result back as text.
std::string uixtos(const rt::Value& v) { return rt::callByName("UIXTOS", {v}).asText(); }
std::string trmxtos(const rt::Value& v) { return rt::callByName("TRMXTOS", {v}).asText(); }

// Trace text pads to fixed widths: integers are right-aligned in 10 columns, as in "-42" after
// seven blanks; a number with 2 decimals takes 13 columns; logicals take 3; nil and arrays both
// give "NIL".
TEST_F(ClientTest, TraceTextOfEachKindOfValue) {
  EXPECT_EQ(uixtos(rt::Value::text("abc")), "abc");
  EXPECT_EQ(uixtos(rt::Value::integer(7)), "         7");
  EXPECT_EQ(uixtos(rt::Value::integer(-42)), "       -42");
  EXPECT_EQ(uixtos(rt::Value::number(1.5, 2)), "         1.50");
  EXPECT_EQ(uixtos(rt::Value::logical(true)), "Yes");
  EXPECT_EQ(uixtos(rt::Value::logical(false)), "No ");
  EXPECT_EQ(uixtos(rt::Value()), "NIL");
  EXPECT_EQ(uixtos(rt::Value::newArray(2)), "NIL");
  EXPECT_EQ(uixtos(rt::Value::date(0)), "  /  /  ");
}

// Form text has no padding, gives T or F for logicals and an empty string for nil and arrays, but
// returns text with its blanks unchanged.
TEST_F(ClientTest, FormTextOfEachKindOfValue) {
  EXPECT_EQ(trmxtos(rt::Value::text(" a ")), " a ");
  EXPECT_EQ(trmxtos(rt::Value::integer(12)), "12");
  EXPECT_EQ(trmxtos(rt::Value::number(1.5, 2)), "1.50");
  EXPECT_EQ(trmxtos(rt::Value::logical(true)), "T");
  EXPECT_EQ(trmxtos(rt::Value::logical(false)), "F");
  EXPECT_EQ(trmxtos(rt::Value()), "");
  EXPECT_EQ(trmxtos(rt::Value::newArray(1)), "");
  EXPECT_EQ(trmxtos(rt::Value::date(0)), "  /  /  ");
}

// Each value's trace text is joined with three blanks: "text", then three blanks, then "
// 7" gives the twelve blanks before 7.
TEST_F(ClientTest, UiDebugJoinsValuesWithThreeBlanks) {
  rt::callByName("UIDEBUG",
                 {rt::Value::text("text"), rt::Value::integer(7), rt::Value::logical(true)});
  // A nil value adds nothing of its own but keeps its separator, which leaves "   SCR".
  rt::callByName("UIDEBUG", {rt::Value(), rt::Value::text("SCR")});
  rt::callByName("UIDEBUG");
  std::vector<rt::Value> eleven;
  // Eleven one-letter values, a to k; only the first ten reach the line.
  for (int i = 0; i < 11; ++i) eleven.push_back(rt::Value::text(std::string(1, 'a' + i)));
  std::vector<rt::CallArg> args(eleven.begin(), eleven.end());
  rt::callByName("UIDEBUG", args);
  // Each call writes exactly one trace line, and a call with no values writes an empty one.
  ASSERT_EQ(traces().size(), 4u);
  EXPECT_EQ(traces()[0], "text            7   Yes");
  EXPECT_EQ(traces()[1], "   SCR");
  EXPECT_EQ(traces()[2], "");
  EXPECT_EQ(traces()[3], "a   b   c   d   e   f   g   h   i   j");
}

// A value that is not text writes nothing.
TEST_F(ClientTest, OutputDebugStringSendsOnlyTextUpToAZeroByte) {
  rt::callByName("OUTPUTDEBUGSTRING", {rt::Value::integer(5)});
  EXPECT_TRUE(traces().empty());
  // The explicit length keeps the embedded zero byte in the string; the line stops at that zero.
  rt::callByName("OUTPUTDEBUGSTRING", {rt::Value::text(std::string("ab\0cd", 5))});
  ASSERT_EQ(traces().size(), 1u);
  EXPECT_EQ(traces()[0], "ab");
}

// Each test gets its own folder under the temporary directory, named from the run's random seed
// and the test name; anything left there from earlier runs is removed first.
class TraceFileTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    folder_ = std::filesystem::temp_directory_path() /
              ("client-trace-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    ClientTest::TearDown();
    std::filesystem::remove_all(folder_);
  }

  // Returns the logical result of DBGTRACELOG for one line and one file path.
  bool log(const std::string& line, const std::filesystem::path& file) {
    return rt::callByName("DBGTRACELOG", {rt::Value::text(line), rt::Value::text(file.string())})
        .asLogical();
  }
  // The file is read in binary so that the CR LF line ends are compared exactly as written.
  static std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path folder_;
};

// The first call fixes the file: the second line goes to trace.log even though it names other.log,
// and other.log is never made.
TEST_F(TraceFileTest, FirstCallCreatesTheFileAndLaterCallsAppendToIt) {
  const auto first = folder_ / "trace.log";
  EXPECT_TRUE(log("one", first));
  EXPECT_TRUE(log("two", folder_ / "other.log"));
  EXPECT_EQ(contents(first), "one\r\ntwo\r\n");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "other.log"));
}

// An existing file is opened for appending, so its earlier content comes first.
TEST_F(TraceFileTest, ExistingFileIsNotTruncated) {
  const auto file = folder_ / "kept.log";
  std::ofstream(file, std::ios::binary) << "earlier\r\n";
  EXPECT_TRUE(log("later", file));
  EXPECT_EQ(contents(file), "earlier\r\nlater\r\n");
}

// When the first file cannot be created because its folder is missing, later calls fail too, even
// for a path that could be created.
TEST_F(TraceFileTest, FileThatCannotBeCreatedFailsForGood) {
  EXPECT_FALSE(log("x", folder_ / "missing" / "trace.log"));
  EXPECT_FALSE(log("x", folder_ / "trace.log"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "trace.log"));
}

}  // namespace
}  // namespace client_test
