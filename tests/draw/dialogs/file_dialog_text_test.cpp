// The file dialogs' texts and buffers, and the script front ends over stand-in cores
// that record what they were given and answer as the platform would.
#include "draw/dialogs/file_dialog_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/args.h"
#include "runtime/core/memvars.h"
#include "runtime/core/symbols.h"
#include "tests/draw/dialogs/template_bytes.h"
#include "tests/runtime/core_fixture.h"

namespace {

using rt::Value;
using namespace std::string_literals;

// What a stand-in core received and what it answers.
struct CoreCall {
  // The name recordCore was given: "open" or "save", depending on which registered core the front
  // end called.
  std::string name;
  // Each argument in order, stored 0-based, so args[1] is the script call's second argument (the
  // file buffer) and args[7] its eighth (the filter index).
  std::vector<Value> args;
  // Runs parallel to args: byRef[i] tells whether the front end passed argument i+1 as a
  // reference.
  std::vector<bool> byRef;
};
// State shared by the recording cores and the tests. Tests set choose and buffer before evaluating
// a call, then read calls back through lastCall.
struct CoreScript {
  bool choose = true;       // false: the user cancels
  std::string buffer;       // what the dialog leaves in the file buffer
  // Defaults to 2 so that a variable the test set to 1 visibly changes when the index reaches it.
  int64_t filterIndex = 2;  // the filter chosen
  std::vector<CoreCall> calls;
};
// A function-local static that survives from test to test; FileDialogScriptTest::SetUp resets it.
CoreScript& core() {
  static CoreScript script;
  return script;
}

// Records the call, then answers as the dialog would. On a cancel it returns empty text and writes
// no reference. On a choice it writes the buffer into argument 2 and the filter index into
// argument 8, and returns draw_BufferText of the buffer.
Value recordCore(const char* name, rt::Args& a) {
  CoreCall call{name, {}, {}};
  // Args is indexed from 1, so the loop runs through count() inclusive.
  for (int i = 1; i <= a.count(); ++i) {
    call.args.push_back(a[i]);
    call.byRef.push_back(a.byRef(i));
  }
  core().calls.push_back(call);
  // No setRef here: this is why a cancelled call leaves the caller's filter index unchanged, as
  // with the 7 in FilterIndexComesBackOnlyThroughAReference.
  if (!core().choose) return Value::text("");
  // Whether these two writes reach the caller's variables depends on how the front end passed
  // them. Save passes the file by value, so F keeps its text.
  a.setRef(2, Value::text(core().buffer));
  a.setRef(8, Value::integer(core().filterIndex));
  return Value::text(draw_BufferText(core().buffer));
}
Value openCore(rt::Args& a) { return recordCore("open", a); }
Value saveCore(rt::Args& a) { return recordCore("save", a); }
// Registered as WIN_AND beside the two cores; it gives the bitwise and of its first two integer
// arguments.
Value bitAnd(rt::Args& a) { return Value::integer(a.integer(1) & a.integer(2)); }

class FileDialogScriptTest : public rt::testing::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // The script front ends WVT_GETOPENFILENAME and WVT_GETSAVEFILENAME reach these names, so
    // every test's dialog call ends in recordCore and no dialog opens.
    rt::registerModule("FILEDIALOGTEST", {{"WVT__GETOPENFILENAME", openCore},
                                          {"WVT__GETSAVEFILENAME", saveCore},
                                          {"WIN_AND", bitAnd}});
    core() = CoreScript{};
  }
  // Needs at least one recorded call; back() on an empty vector is undefined.
  const CoreCall& lastCall() { return core().calls.back(); }
};

// Each {description, pattern} pair becomes description, zero, pattern, zero. The open cases with
// an empty list, no list, 12 or 'text', and the save cases with no list or '', all hand on an
// empty filter without an error.
TEST_F(FileDialogScriptTest, FilterTextJoinsThePairsWithZeroBytes) {
  eval("WVT_GETSAVEFILENAME(, 'a', , {{'Text', '*.txt'}, {'All', '*.*'}})");
  EXPECT_EQ(lastCall().args[3].asText(), "Text\0*.txt\0All\0*.*\0"s);
  struct Case {
    const char* call;
    std::string filter;
  } cases[] = {
      {"WVT_GETOPENFILENAME(, 'x', , {{'A', '*.a'}})", "A\0*.a\0"s},
      {"WVT_GETOPENFILENAME(, 'x', , {})", ""},
      {"WVT_GETOPENFILENAME(, 'x')", ""},
      {"WVT_GETOPENFILENAME(, 'x', , 12)", ""},
      {"WVT_GETOPENFILENAME(, 'x', , 'text')", ""},
      {"WVT_GETSAVEFILENAME(, 'x')", ""},
      {"WVT_GETSAVEFILENAME(, 'x', , '')", ""},
  };
  for (const Case& c : cases) {
    eval(c.call);
    EXPECT_EQ(lastCall().args[3].asText(), c.filter) << c.call;
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(FileDialogScriptTest, FilterOfTheWrongKindRaisesTheRuntimesError) {
  struct Case {
    const char* call;
    const char* operation;
  } cases[] = {
      {"WVT_GETOPENFILENAME(, 'x', , {{'A', 5}})", "+"},
      {"WVT_GETOPENFILENAME(, 'x', , {'A'})", "array access"},  // a pair that is no array
      {"WVT_GETSAVEFILENAME(, 'x', , 7)", "LEN"},
      {"WVT_GETSAVEFILENAME(, 'x', , 'ab')", "array access"},  // a text as the list
  };
  for (const Case& c : cases) {
    // Cleared per case, so front() is the error this call raised.
    errors.clear();
    eval(c.call);
    ASSERT_FALSE(errors.empty()) << c.call;
    EXPECT_EQ(errors.front().operation, c.operation) << c.call;
  }
}

TEST_F(FileDialogScriptTest, SingleSelectionPassesTheTrimmedFileAndReturnsThePath) {
  // The trailing zeros show that only the text before the first zero comes back as the path.
  core().buffer = "C:\\data\\report.txt\0\0\0"s;
  eval("I := 1");
  const Value chosen =
      eval("WVT_GETOPENFILENAME(7, 'report.txt   ', 'Open', , , 'C:\\data', 'txt', @I)");
  EXPECT_EQ(chosen.asText(), "C:\\data\\report.txt");
  EXPECT_EQ(rt::findMemvar("I")->asInteger(), 2);
  const CoreCall& call = lastCall();
  EXPECT_EQ(call.name, "open");
  // Padded to 259 characters: with the core's terminating zero, the longest path the
  // platform gives.
  EXPECT_EQ(call.args[1].asText(), "report.txt" + std::string(249, '\0'));
  // Only the file buffer (argument 2) and the filter index (argument 8) reach the core as
  // references.
  EXPECT_EQ((std::vector<bool>{false, true, false, false, false, false, false, true}), call.byRef);
  EXPECT_EQ(dialog_test::show(call.args[0]), "7");
  EXPECT_EQ(dialog_test::show(call.args[2]), "'Open'");
  // Flags omitted stay NIL for the core rather than becoming a number.
  EXPECT_EQ(dialog_test::show(call.args[4]), "NIL");
  EXPECT_EQ(dialog_test::show(call.args[5]), "'C:\\data'");
  EXPECT_EQ(dialog_test::show(call.args[6]), "'txt'");
}

TEST_F(FileDialogScriptTest, FilterIndexComesBackOnlyThroughAReference) {
  core().buffer = "C:\\a.txt\0"s;
  eval("I := 1");
  eval("WVT_GETOPENFILENAME(, 'a.txt', , , , , , I)");
  EXPECT_EQ(rt::findMemvar("I")->asInteger(), 1);
  EXPECT_TRUE(lastCall().byRef[7]);  // the core always gets a variable
  core().choose = false;
  eval("I := 7");
  EXPECT_EQ(eval("WVT_GETOPENFILENAME(, 'a.txt', , , , , , @I)").asText(), "");
  EXPECT_EQ(rt::findMemvar("I")->asInteger(), 7);
}

TEST_F(FileDialogScriptTest, MultipleSelectionSplitsThePlatformsList) {
  struct Case {
    std::string buffer;
    bool choose;
    const char* paths;
    // 524800 is 0x80200. The 512 cases are 0x200 alone, without the 0x80000 bit, and take the
    // blank-separated list.
    const char* flags = "524800";  // 0x80200: the Explorer style
  } cases[] = {
      {"C:\\data\0a.txt\0b.txt\0c.txt\0\0"s + std::string(100, ' '), true,
       "{'C:\\data\\a.txt','C:\\data\\b.txt','C:\\data\\c.txt'}"},
      {"C:\\data\\one.txt\0\0"s, true, "{'C:\\data\\one.txt'}"},
      {"", false, "{}"},
      // The old style separates the directory and the names by blanks.
      {"C:\\temp a.txt b.txt\0"s + std::string(100, ' '), true,
       "{'C:\\temp\\a.txt','C:\\temp\\b.txt'}", "512"},
      {"C:\\temp\\one.txt\0"s, true, "{'C:\\temp\\one.txt'}", "512"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paths);
    core().buffer = c.buffer;
    core().choose = c.choose;
    const Value paths = eval(std::string("WVT_GETOPENFILENAME(, , , , ") + c.flags + ")");
    EXPECT_EQ(dialog_test::show(paths), c.paths);
    EXPECT_EQ(lastCall().args[1].asText(), std::string(32000, ' '));
    EXPECT_EQ(dialog_test::show(lastCall().args[4]), c.flags);
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(FileDialogScriptTest, SingleSelectionNeedsATextFile) {
  // A NIL file fails in the front end's RTRIM, before any core call.
  eval("WVT_GETOPENFILENAME(, NIL)");
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front().operation, "RTRIM");
}

TEST_F(FileDialogScriptTest, SaveGivesTheFileByValue) {
  core().buffer = "C:\\out.txt\0"s;
  eval("F := 'out.txt'");
  eval("I := 1");
  EXPECT_EQ(eval("WVT_GETSAVEFILENAME(, @F, 'Save', {{'A', '*.a'}}, 0x8, , 'txt', @I)").asText(),
            "C:\\out.txt");
  EXPECT_EQ(rt::findMemvar("F")->asText(), "out.txt");
  EXPECT_EQ(rt::findMemvar("I")->asInteger(), 2);
  EXPECT_EQ(lastCall().name, "save");
  EXPECT_FALSE(lastCall().byRef[1]);
  EXPECT_EQ(lastCall().args[1].asText(), "out.txt");
}

// ---------------------------------------------------------------------------

// The pairs the platform reads from a filter, walking its strings up to an empty
// description; fails the test when the walk leaves the bytes (terminator included).
std::vector<std::string> platformPairs(const std::string& copy) {
  std::vector<std::string> strings;
  const size_t end = copy.size() + 1;  // the zero that ends the string's storage is readable
  size_t at = 0;
  while (true) {
    // With no further zero byte, the string's own terminator at copy.size() ends the last string.
    const size_t zero = copy.find('\0', at);
    const size_t stop = zero == std::string::npos ? copy.size() : zero;
    EXPECT_LT(stop, end);
    const std::string s = copy.substr(at, stop - at);
    // An empty string where a description belongs ends the walk; an empty pattern is kept. For
    // copy "A\0\0", size 3 and end 4, the walk gives "A", then "" as the pattern, then an empty
    // description at 3: {"A", ""}.
    if (strings.size() % 2 == 0 && s.empty()) return strings;
    strings.push_back(s);
    at = stop + 1;
    // At or past end, the next read would fall beyond the terminator.
    if (at >= end) {
      ADD_FAILURE() << "the platform would read past the filter";
      return strings;
    }
  }
}

TEST(PlatformFilter, EveryTextEndsInsideItsCopy) {
  // A pattern part's extension (after its first dot) of more than 254 characters
  // fits after no path: the dialog would overrun its path buffer appending it.
  const std::string fits = "*." + std::string(254, 'e'), tooLong = "*." + std::string(255, 'e'),
                    huge = "*." + std::string(2000, 'e');
  struct Case {
    std::string filter;
    std::vector<std::string> strings;
    // The 1-based numbers of the pairs the copy dropped, e.g. {2, 4} when the second and fourth
    // pairs had an overlong pattern.
    std::vector<uint32_t> leftOut;
  } cases[] = {
      {"Text\0*.txt\0All\0*.*\0"s, {"Text", "*.txt", "All", "*.*"}, {}},
      {"", {}, {}},
      {"Text\0*.txt"s, {"Text", "*.txt"}, {}},
      {"Text"s, {"Text", ""}, {}},
      {"Text\0"s, {"Text", ""}, {}},
      {"\0*.txt\0"s, {}, {}},
      {"Text\0*.txt;;*.log;\0Dots\0*.a.b;x\0"s, {"Text", "*.txt;;*.log;", "Dots", "*.a.b;x"}, {}},
      {"Long\0"s + fits + "\0"s, {"Long", fits}, {}},
      {"All\0"s + huge + "\0"s, {}, {1}},
      {"All\0"s + tooLong + "\0Text\0*.txt\0"s, {"Text", "*.txt"}, {1}},
      {"Text\0*.txt\0All\0"s + huge + "\0Log\0*.log\0Big\0"s + huge + ";*x." + huge + "\0"s,
       {"Text", "*.txt", "Log", "*.log"},
       {2, 4}},
      {"Mixed\0"s + huge + ";*.log;x." + huge + ";*.txt\0"s, {"Mixed", "*.log;*.txt"}, {}},
      // An empty pattern stays; the pairs after it are looked at too.
      {"A\0\0B\0"s + huge + "\0"s, {"A", ""}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(dialog_test::show(Value::text(c.filter)));
    const DrawPlatformFilter copy = draw_PlatformFilter(c.filter);
    // The copy starts with the given filter unchanged only when no pair was dropped and no pattern
    // part was trimmed; the Mixed case keeps its pair but loses two parts.
    if (c.leftOut.empty() && c.filter.find(huge) == std::string::npos) {
      EXPECT_EQ(copy.text.substr(0, c.filter.size()), c.filter);
    }
    EXPECT_EQ(platformPairs(copy.text), c.strings);
    EXPECT_EQ(copy.leftOut, c.leftOut);
  }
}

TEST(PlatformFilter, IndexesCountTheGivenPairs) {
  // Pairs 2 and 4 of six left out: the platform's 1, 2, 3 and 4 are given 1, 3, 5, 6.
  const DrawPlatformFilter filter{"", {2, 4}};
  struct Case {
    uint32_t given, platform;
  } cases[] = {{0, 0}, {1, 1}, {3, 2}, {5, 3}, {6, 4}, {7, 5}};
  for (const Case& c : cases) {
    EXPECT_EQ(filter.platformIndex(c.given), c.platform) << c.given;
    EXPECT_EQ(filter.givenIndex(c.platform), c.given) << c.platform;
  }
  // A left-out pair's number asks for the pair after it.
  EXPECT_EQ(filter.platformIndex(2), 2u);
  EXPECT_EQ(filter.platformIndex(4), 3u);
  const DrawPlatformFilter none{"", {}};
  // With nothing left out both mappings are the identity, up to the largest uint32_t.
  for (uint32_t i : {0u, 1u, 9u, 0xffffffffu}) {
    EXPECT_EQ(none.platformIndex(i), i);
    EXPECT_EQ(none.givenIndex(i), i);
  }
}

// Open buffers keep a given text plus one zero, cutting it at its first zero ("ab\0cd" gives six
// bytes: "ab" and four zeros), and give 1024 zeros for empty or NIL. Save buffers always hold 261
// bytes: at most 260 characters of text, then zeros.
TEST(FileBuffers, SizesAndContents) {
  struct Case {
    std::string buffer;
    std::string expected;
  } cases[] = {
      {draw_OpenFileBuffer(Value::text("")), std::string(1024, '\0')},
      {draw_OpenFileBuffer(Value()), std::string(1024, '\0')},
      {draw_OpenFileBuffer(Value::text("abcdefghij")), "abcdefghij\0"s},
      {draw_OpenFileBuffer(Value::text("ab\0cd"s)), "ab\0\0\0\0"s},
      {draw_SaveFileBuffer(Value::text(std::string(300, 'x'))), std::string(260, 'x') + '\0'},
      {draw_SaveFileBuffer(Value::text("a.txt")), "a.txt" + std::string(256, '\0')},
      {draw_SaveFileBuffer(Value::integer(5)), std::string(261, '\0')},
  };
  for (const Case& c : cases) EXPECT_EQ(c.buffer, c.expected);
}

TEST(FileBuffers, FileTextJoinedToTheLongestFolder) {
  // The longest folder here is 40 f's and a backslash, 41 characters, so a relative file fits
  // while 41 plus its length stays at or below 259.
  const std::vector<std::string> folders = {"C:\\short", std::string(40, 'f') + "\\", "D:"};
  struct Case {
    std::string file;
    bool fits;
  } cases[] = {
      {std::string(218, 'x'), true},  // 41 + 218 = 259 with the longest folder
      {std::string(219, 'x'), false},
      {"C:\\" + std::string(256, 'x'), true},  // a whole path joins no folder
      {"C:\\" + std::string(257, 'x'), false},
      {"\\\\server\\" + std::string(200, 'x'), true},
      {"/" + std::string(250, 'x'), true},
      {"", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(draw_FileTextJoinsFolders(c.file, folders), c.fits) << c.file.size();
  }
  // Without folders the file alone must stay within 259 characters.
  EXPECT_TRUE(draw_FileTextJoinsFolders(std::string(259, 'x'), {}));
  EXPECT_FALSE(draw_FileTextJoinsFolders(std::string(260, 'x'), {}));
}

// Explorer style: a directory, then names separated by zeros and ended by two zeros; a lone path
// is returned whole. The join always adds a backslash. The old style splits on blanks, runs of
// blanks count as one, and text that is all blanks gives no paths.
TEST(MultipleSelection, SplitTable) {
  struct Case {
    std::string buffer;
    std::vector<std::string> paths;
    bool explorer = true;
  } cases[] = {
      {"C:\\d\0a\0b\0c\0\0"s, {"C:\\d\\a", "C:\\d\\b", "C:\\d\\c"}},
      {"C:\\d\0a\0\0   "s, {"C:\\d\\a"}},
      {"C:\\d\\one.txt\0\0"s, {"C:\\d\\one.txt"}},
      {"C:\\\0a\0b\0\0"s, {"C:\\\\a", "C:\\\\b"}},  // a directory ending in "\" keeps it
      {"C:\\d\\one.txt\0"s + std::string(20, ' '), {"C:\\d\\one.txt"}},
      {std::string(32000, ' '), {}},
      {"\0   "s, {}},
      {"", {}},
      {"C:\\d a b\0   "s, {"C:\\d\\a", "C:\\d\\b"}, false},
      {"C:\\d  a \0"s, {"C:\\d\\a"}, false},
      {"C:\\d\\one.txt\0"s, {"C:\\d\\one.txt"}, false},
      {std::string(40, ' '), {}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(draw_SplitMultipleSelection(c.buffer, c.explorer), c.paths)
        << dialog_test::show(Value::text(c.buffer.substr(0, 30)));
  }
}

}  // namespace
