// The open-file description that the file dialogs hand to the platform, read where
// the platform receives it: the program's import of the two dialog functions is
// pointed at a recorder that keeps the fields and answers as a cancelled dialog.
#include <windows.h>
// after windows.h, which they need
#include <commdlg.h>

#include <cstring>
#include <string>

#include "tests/draw/dialogs/dialog_fixture.h"

namespace dialog_test {
namespace {

using rt::Value;

// What the platform was handed, copied while the description lived.
struct Handed {
  int calls = 0;
  bool save = false;
  DWORD size = 0, flags = 0, maxFile = 0;
  HWND owner = nullptr;
  bool hasDefExt = false;
  std::string defExt;
  bool hasInitialDir = false;
  std::string initialDir;
};
Handed& handed() {
  static Handed h;
  return h;
}

BOOL record(OPENFILENAMEA* d, bool save) {
  Handed& h = handed();
  ++h.calls;
  h.save = save;
  h.size = d->lStructSize;
  h.flags = d->Flags;
  h.maxFile = d->nMaxFile;
  h.owner = d->hwndOwner;
  h.hasDefExt = d->lpstrDefExt != nullptr;
  h.defExt = d->lpstrDefExt ? d->lpstrDefExt : "";
  h.hasInitialDir = d->lpstrInitialDir != nullptr;
  h.initialDir = d->lpstrInitialDir ? d->lpstrInitialDir : "";
  return FALSE;
}
BOOL WINAPI recordOpen(OPENFILENAMEA* d) { return record(d, false); }
BOOL WINAPI recordSave(OPENFILENAMEA* d) { return record(d, true); }

// Points this program's import slot of a comdlg32 function at another function;
// returns what the slot held (null when the program has no such slot).
void* replaceImport(const char* name, void* replacement) {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
  const void* platform =
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryA("comdlg32.dll"), name));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       entry->Name; ++entry) {
    if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), "comdlg32.dll") != 0) continue;
    for (auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
         slot->u1.Function; ++slot) {
      void* held = reinterpret_cast<void*>(slot->u1.Function);
      if (held != platform && held != replacement) continue;
      DWORD protection = 0;
      VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &protection);
      slot->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
      return held;
    }
  }
  return nullptr;
}

class FileDialogDescriptionTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    open_ = replaceImport("GetOpenFileNameA", reinterpret_cast<void*>(recordOpen));
    save_ = replaceImport("GetSaveFileNameA", reinterpret_cast<void*>(recordSave));
    ASSERT_NE(open_, nullptr);
    ASSERT_NE(save_, nullptr);
  }
  void TearDown() override {
    if (open_) replaceImport("GetOpenFileNameA", open_);
    if (save_) replaceImport("GetSaveFileNameA", save_);
    DialogTest::TearDown();
  }

 private:
  void* open_ = nullptr;
  void* save_ = nullptr;
};

TEST_F(FileDialogDescriptionTest, DefaultsOwnerBufferAndExtensionReachThePlatform) {
  // A given owner is another window than the active console window.
  const HWND other = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                     nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  memvar("H") = Value::integer(reinterpret_cast<intptr_t>(other));
  SetActiveWindow(record()->windowHandle);
  ASSERT_EQ(GetActiveWindow(), record()->windowHandle);
  struct Case {
    const char* call;
    bool save;
    DWORD flags, maxFile;
    bool ownerGiven;
    const char* defExt;  // null: none handed on
  };
  const Case cases[] = {
      {"WVT__GETOPENFILENAME()", false, 0x18, 1024, false, nullptr},
      {"WVT__GETSAVEFILENAME()", true, 0x81008, 260, false, nullptr},
      {"WVT__GETOPENFILENAME(H, 'a.txt', 'Pick', , 0x1000, , 'txt')", false, 0x1000, 6, true,
       "txt"},
      {"WVT__GETSAVEFILENAME(H, 'a.txt', 'Keep', , 0, , 'log')", true, 0, 260, true, "log"},
      {"WVT__GETSAVEFILENAME(H, , , , , , 7)", true, 0x81008, 260, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    handed() = Handed{};
    EXPECT_EQ(eval(c.call).asText(), "") << "the recorder answers as a cancelled dialog";
    ASSERT_EQ(handed().calls, 1);
    EXPECT_EQ(handed().save, c.save);
    EXPECT_EQ(handed().size, sizeof(OPENFILENAMEA));
    EXPECT_EQ(handed().flags, c.flags);
    EXPECT_EQ(handed().maxFile, c.maxFile);
    EXPECT_EQ(handed().owner, c.ownerGiven ? other : record()->windowHandle);
    EXPECT_EQ(handed().hasDefExt, c.defExt != nullptr);
    if (c.defExt) {
      EXPECT_EQ(handed().defExt, c.defExt);
    }
  }
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].operation);
  DestroyWindow(other);
}

TEST_F(FileDialogDescriptionTest, FoldersAndExtensionsBeyondWhatAPathHoldsAreNotHandedOn) {
  // The platform copies both into buffers of its path limit: a folder of more than
  // 248 characters or an extension of more than 254 would overrun them.
  struct Case {
    const char* folder;  // the arguments, as expressions
    const char* extension;
    const char* handedFolder;  // what the platform gets, as an expression; null: none
    const char* handedExtension;
  };
  const Case cases[] = {
      {"REPLICATE('a', 248)", "REPLICATE('e', 254)", "REPLICATE('a', 248)", "REPLICATE('e', 254)"},
      {"REPLICATE('a', 249)", "REPLICATE('e', 255)", nullptr, nullptr},
      {"REPLICATE('ab', 1000)", "REPLICATE('e', 2000)", nullptr, nullptr},
      // The platform reads up to the first zero byte: that is the length that counts.
      {"'C:\\x' + CHR(0) + REPLICATE('a', 2000)", "'txt' + CHR(0) + REPLICATE('e', 2000)",
       "'C:\\x'", "'txt'"},
  };
  for (const char* core : {"WVT__GETOPENFILENAME", "WVT__GETSAVEFILENAME"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(core) + " " + c.folder + " " + c.extension);
      handed() = Handed{};
      eval(std::string(core) + "(, 'a.txt', , , , " + c.folder + ", " + c.extension + ")");
      ASSERT_EQ(handed().calls, 1);
      EXPECT_EQ(handed().hasInitialDir, c.handedFolder != nullptr);
      EXPECT_EQ(handed().hasDefExt, c.handedExtension != nullptr);
      if (c.handedFolder) {
        EXPECT_EQ(handed().initialDir, eval(c.handedFolder).asText());
      }
      if (c.handedExtension) {
        EXPECT_EQ(handed().defExt, eval(c.handedExtension).asText());
      }
    }
  }
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].operation);
}

}  // namespace
}  // namespace dialog_test
