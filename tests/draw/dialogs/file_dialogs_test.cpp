// The open and save file dialogs, opened for real under Wine and ended by the test:
// it finds the dialog by its title, types into its file name box, picks a filter and
// presses OK or Cancel, as a user would.
#include <windows.h>
// after windows.h, which they need
#include <commdlg.h>
#include <dlgs.h>

#include <string>
#include <vector>

#include "runtime/compiler/compiler.h"
#include "tests/console/import_patch.h"
#include "tests/draw/dialogs/dialog_fixture.h"
#include "tests/draw/dialogs/template_bytes.h"

namespace dialog_test {
namespace {

using rt::Value;

constexpr char kOpenTitle[] = "Zemra open test";
constexpr char kSaveTitle[] = "Zemra save test";

// Types a file name into the dialog's file name box and presses a button.
DialogDriver::Action typeAndPress(std::string name, int button = IDOK) {
  return [=](HWND dialog) {
    SetDlgItemTextA(dialog, cmb13, name.c_str());
    PostMessageA(dialog, WM_COMMAND, button, 0);
  };
}

// Picks the filter at a 0-based position, with the notifications a click in the file
// type list sends.
void pickFilter(HWND dialog, int position) {
  HWND types = GetDlgItem(dialog, cmb1);
  SendMessageA(types, CB_SETCURSEL, position, 0);
  for (WORD notification : {CBN_SELCHANGE, CBN_SELENDOK}) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(cmb1, notification),
                 reinterpret_cast<LPARAM>(types));
  }
}

class FileDialogsTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    folder_ = std::string(temp) + "zemra_file_dialogs_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder_.c_str(), nullptr);
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.log"}) makeFile(folder_ + "\\" + name);
    memvar("DIR") = Value::text(folder_);
    memvar("FILTERS") = eval("{{'Text files', '*.txt'}, {'Logs', '*.log'}}");
  }
  void TearDown() override {
    for (const std::string& file : files_) DeleteFileA(file.c_str());
    RemoveDirectoryA(folder_.c_str());
    DialogTest::TearDown();
  }
  void makeFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    CloseHandle(file);
    files_.push_back(path);
  }
  std::string in(const std::string& name) const { return folder_ + "\\" + name; }

  std::string folder_;
  std::vector<std::string> files_;
};

// What the platform read from the description at the end of its dialog, after script
// code inside the dialog's message loop (a modeless dialog's timer callback, say) had
// assigned the variables passed by reference.
struct SeenTexts {
  std::string title, folder, extension;
};
SeenTexts& seenTexts() {
  static SeenTexts seen;
  return seen;
}
BOOL WINAPI openAfterScriptCode(OPENFILENAMEA* description) {
  rt::evaluateExpression(
      "T := REPLICATE('x', 40), P := REPLICATE('y', 40), E := REPLICATE('z', 40)");
  seenTexts() = {description->lpstrTitle, description->lpstrInitialDir, description->lpstrDefExt};
  return FALSE;
}

TEST_F(FileDialogsTest, TheDescriptionsTextsOutliveTheVariablesPassed) {
  memvar("T") = Value::text("A title of forty characters, more or les");
  memvar("P") = Value::text("A folder name of forty characters or so.");
  memvar("E") = Value::text("an extension of forty characters, or so.");
  const std::string title = memvar("T").asText(), folder = memvar("P").asText(),
                    extension = memvar("E").asText();
  void* original = wvt_test::patchImport("comdlg32.dll", "GetOpenFileNameA",
                                         reinterpret_cast<void*>(openAfterScriptCode));
  ASSERT_NE(original, nullptr);
  const Value chosen = eval("WVT__GETOPENFILENAME(, 'a.txt', @T, , 0, @P, @E)");
  wvt_test::patchImport("comdlg32.dll", "GetOpenFileNameA", original);
  EXPECT_EQ(chosen.asText(), "");
  EXPECT_EQ(seenTexts().title, title);
  EXPECT_EQ(seenTexts().folder, folder);
  EXPECT_EQ(seenTexts().extension, extension);
}

TEST_F(FileDialogsTest, CancelGivesTheEmptyTextAndLeavesTheFilterIndex) {
  memvar("I") = Value::integer(7);
  DialogDriver driver(kOpenTitle, typeAndPress("a.txt", IDCANCEL));
  const Value chosen = eval("WVT_GETOPENFILENAME(, 'a.txt', '" + std::string(kOpenTitle) +
                            "', FILTERS, , DIR, , @I)");
  ASSERT_NE(driver.found(), nullptr);
  EXPECT_EQ(chosen.asText(), "");
  EXPECT_EQ(memvar("I").asInteger(), 7);
}

TEST_F(FileDialogsTest, ChosenFileAndFilterIndexComeBack) {
  memvar("I") = Value::integer(1);
  DialogDriver driver(kOpenTitle, [](HWND dialog) {
    pickFilter(dialog, 1);
    typeAndPress("d.log")(dialog);
  });
  const Value chosen =
      eval("WVT_GETOPENFILENAME(, '', '" + std::string(kOpenTitle) + "', FILTERS, , DIR, , @I)");
  ASSERT_NE(driver.found(), nullptr);
  EXPECT_EQ(chosen.asText(), in("d.log"));
  EXPECT_EQ(memvar("I").asInteger(), 2);
}

// A single selection comes back whole up to the platform's path limit: 259 characters
// and the terminating zero. One more cannot be chosen at all: the platform fails the
// dialog as a cancel does.
TEST_F(FileDialogsTest, SingleSelectionUpToThePathLimitComesBack) {
  struct Case {
    size_t length;
    bool chosen;
  } cases[] = {{255, true}, {258, true}, {MAX_PATH - 1, true}, {MAX_PATH, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string path = in(std::string(c.length - folder_.size() - 1, 'n'));
    if (c.chosen) makeFile(path);
    DialogDriver driver(kOpenTitle, typeAndPress(path));
    const Value chosen =
        eval("WVT_GETOPENFILENAME(, '', '" + std::string(kOpenTitle) + "', FILTERS, , DIR)");
    ASSERT_NE(driver.found(), nullptr);
    EXPECT_EQ(chosen.asText(), c.chosen ? path : "");
  }
}

TEST_F(FileDialogsTest, MultipleSelectionOfThreeNamesAndOfOne) {
  struct Case {
    const char* typed;
    std::vector<std::string> names;
  } cases[] = {
      {"\"a.txt\" \"b.txt\" \"c.txt\"", {"a.txt", "b.txt", "c.txt"}},
      {"b.txt", {"b.txt"}},
  };
  for (const Case& c : cases) {
    DialogDriver driver(kOpenTitle, typeAndPress(c.typed));
    const Value paths =
        eval("WVT_GETOPENFILENAME(, , '" + std::string(kOpenTitle) + "', FILTERS, 0x80200, DIR)");
    ASSERT_NE(driver.found(), nullptr) << c.typed;
    ASSERT_TRUE(paths.isArray()) << c.typed;
    std::vector<std::string> got;
    for (const Value& path : *paths.asArray()) got.push_back(path.asText());
    std::vector<std::string> expected;
    for (const std::string& name : c.names) expected.push_back(in(name));
    EXPECT_EQ(got, expected) << c.typed;
  }
  DialogDriver cancel(kOpenTitle, typeAndPress("a.txt", IDCANCEL));
  const Value none =
      eval("WVT_GETOPENFILENAME(, , '" + std::string(kOpenTitle) + "', FILTERS, 0x80200, DIR)");
  ASSERT_TRUE(none.isArray());
  EXPECT_TRUE(none.asArray()->empty());
}

TEST_F(FileDialogsTest, DirectoryEndingInABackslashKeepsItAtTheJoin) {
  // In a drive's root the platform reports the directory as "C:\".
  const std::string names[] = {"zemra_root_a.txt", "zemra_root_b.txt"};
  for (const std::string& name : names) makeFile("C:\\" + name);
  DialogDriver driver(kOpenTitle, typeAndPress("\"" + names[0] + "\" \"" + names[1] + "\""));
  const Value paths =
      eval("WVT_GETOPENFILENAME(, , '" + std::string(kOpenTitle) + "', , 0x80200, 'C:\\')");
  ASSERT_NE(driver.found(), nullptr);
  EXPECT_EQ(dialog_test::show(paths), "{'C:\\\\" + names[0] + "','C:\\\\" + names[1] + "'}");
}

TEST_F(FileDialogsTest, OpenCoreHandsBackItsWholeBuffer) {
  struct Case {
    std::string file;
    size_t bufferSize;
  } cases[] = {{"", 1024}, {std::string(300, ' '), 301}};
  for (const Case& c : cases) {
    memvar("F") = Value::text(c.file);
    DialogDriver driver(kOpenTitle, typeAndPress("c.txt"));
    EXPECT_EQ(
        eval("WVT__GETOPENFILENAME(, @F, '" + std::string(kOpenTitle) + "', , , DIR)").asText(),
        in("c.txt"));
    const std::string buffer = memvar("F").asText();
    EXPECT_EQ(buffer.size(), c.bufferSize);
    EXPECT_EQ(buffer.substr(0, in("c.txt").size() + 1), in("c.txt") + '\0');
  }
  // Ten characters give an 11-byte buffer: no path fits, and the dialog fails as if
  // cancelled, leaving the argument alone.
  memvar("F") = Value::text("abcdefghij");
  DialogDriver driver(kOpenTitle, typeAndPress("c.txt"));
  EXPECT_EQ(eval("WVT__GETOPENFILENAME(, @F, '" + std::string(kOpenTitle) + "', , , DIR)").asText(),
            "");
  EXPECT_EQ(memvar("F").asText(), "abcdefghij");
}

TEST_F(FileDialogsTest, SaveReturnsThePathAndStoresNothingInTheFile) {
  struct Case {
    std::string file;
    std::string shown;  // what the file name box starts with
  } cases[] = {{"a.txt", "a.txt"}, {"", ""}};
  for (const Case& c : cases) {
    memvar("F") = Value::text(c.file);
    memvar("I") = Value::integer(1);
    std::string shown;
    DialogDriver driver(kSaveTitle, [&shown](HWND dialog) {
      char text[512] = {};
      GetDlgItemTextA(dialog, cmb13, text, sizeof text);
      shown = text;
      pickFilter(dialog, 1);
      typeAndPress("b.txt")(dialog);
    });
    const Value chosen = eval("WVT_GETSAVEFILENAME(, @F, '" + std::string(kSaveTitle) +
                              "', FILTERS, , DIR, 'txt', @I)");
    ASSERT_NE(driver.found(), nullptr);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(chosen.asText(), in("b.txt"));
    EXPECT_EQ(memvar("F").asText(), c.file);
    EXPECT_EQ(memvar("I").asInteger(), 2);
  }
}

TEST_F(FileDialogsTest, FolderOrExtensionNoPathCanHoldStillGivesAWorkingDialog) {
  // The dialog opens in its own default folder, or adds no extension, and the user's
  // choice comes back. A filter pattern whose extension no path can hold is left out
  // (the dialog would append it to a name typed without one), and the filter index
  // still counts the pairs given.
  memvar("LONG") = eval("REPLICATE('ab', 1000)");
  memvar("EXT") = eval("'*.' + REPLICATE('e', 2000)");
  const std::string open = "', '" + std::string(kOpenTitle) + "', ";
  const std::string save = "', '" + std::string(kSaveTitle) + "', ";
  struct Case {
    std::string call;
    std::string typed, chosen;
    int index;  // the filter index passed as @I and expected back; 0: none passed
  } cases[] = {
      {"WVT__GETOPENFILENAME(, '" + open + ", , LONG)", in("a.txt"), in("a.txt"), 0},
      {"WVT__GETSAVEFILENAME(, '" + save + ", 0, DIR, LONG)", in("new"), in("new"), 0},
      {"WVT__GETSAVEFILENAME(, '" + save + "'All' + CHR(0) + EXT + CHR(0), 0, DIR, 'txt')",
       in("new"), in("new.txt"), 0},
      {"WVT__GETOPENFILENAME(, '" + open + "'All' + CHR(0) + EXT + CHR(0), , DIR, 'txt')", in("b"),
       in("b.txt"), 0},
      {"WVT_GETSAVEFILENAME(, '" + save +
           "{{'Long', EXT}, {'Mixed', EXT + ';*.log'}}, 0, DIR, 'txt', @I)",
       in("new"), in("new.log"), 2},
      {"WVT_GETOPENFILENAME(, '" + open + "{{'Long', EXT}, {'Text', '*.txt'}}, , DIR, 'log', @I)",
       in("c"), in("c.txt"), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    memvar("I") = Value::integer(c.index);
    DialogDriver driver(c.call.find("SAVE") != std::string::npos ? kSaveTitle : kOpenTitle,
                        typeAndPress(c.typed));
    EXPECT_EQ(eval(c.call).asText(), c.chosen);
    EXPECT_NE(driver.found(), nullptr);
    if (c.index) {
      EXPECT_EQ(memvar("I").asInteger(), c.index);
    }
  }
}

TEST_F(FileDialogsTest, FileTextNoFolderCanHoldStartsAnEmptyNameBox) {
  // The user presses OK on the name the dialog shows. A name too long for the
  // dialog's folder would be joined to it in a buffer of the path limit without a
  // check, and the dialog would crash; such a name starts it with an empty box (the
  // user cancels). A name that fits, or a whole path that fits, is shown and chosen.
  struct Case {
    std::string file;
    bool save;
    std::string chosen;
  } cases[] = {
      {"SPACE(300)", true, ""},
      {"REPLICATE('x', 250)", true, ""},
      {"REPLICATE('x', 300)", false, ""},
      {"REPLICATE('n', 40)", true, in(std::string(40, 'n'))},
      {"'C:\\' + REPLICATE('w', 200)", true, "C:\\" + std::string(200, 'w')},
  };
  for (const Case& c : cases) {
    const std::string call = std::string(c.save ? "WVT__GETSAVEFILENAME" : "WVT__GETOPENFILENAME") +
                             "(, " + c.file + ", '" + (c.save ? kSaveTitle : kOpenTitle) +
                             "', , , DIR)";
    SCOPED_TRACE(call);
    DialogDriver driver(c.save ? kSaveTitle : kOpenTitle, [](HWND dialog) {
      char shown[1024] = {};
      GetDlgItemTextA(dialog, cmb13, shown, sizeof shown);
      PostMessageA(dialog, WM_COMMAND, shown[0] ? IDOK : IDCANCEL, 0);
    });
    EXPECT_EQ(eval(call).asText(), c.chosen);
    EXPECT_NE(driver.found(), nullptr);
  }
}

}  // namespace
}  // namespace dialog_test
