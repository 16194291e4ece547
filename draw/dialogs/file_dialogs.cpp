// The native cores of the file dialogs, WVT__GETOPENFILENAME and WVT__GETSAVEFILENAME:
// they fill the platform's open-file description, run the modal dialog and hand the
// results back, partly through arguments passed by reference.
//
// Arguments of both: hOwner, cFile (open: by reference), cTitle, cFilter, nFlags,
// cInitDir, cDefExt, nFilterIndex (by reference). Result: the chosen path, or the
// empty text when the user cancels or the dialog fails (then nothing is stored).
#include <windows.h>
// after windows.h, which it needs
#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "draw/base/arguments.h"
#include "draw/base/context.h"
#include "draw/base/registration.h"
#include "draw/dialogs/dialogs.h"
#include "draw/dialogs/file_dialog_text.h"
#include "runtime/core/args.h"
#include "runtime/core/symbols.h"
#include "runtime/core/value.h"

namespace {

using rt::Args;
using rt::Value;

// The description in its full form, reserved fields and extra flags included.
static_assert(sizeof(void*) != 4 || sizeof(OPENFILENAMEA) == 88);

constexpr DWORD kOpenFlags = OFN_SHOWHELP | OFN_NOCHANGEDIR;                      // 0x18
constexpr DWORD kSaveFlags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR;  // 0x81008

enum class Dialog { Open, Save };

// A text argument as the description takes it: a copy of its bytes, or none. The
// copy lives as long as the dialog runs, so script code that runs inside the
// dialog's message loop and assigns the variable passed cannot free what the
// platform reads. A text that is longer, up to its first zero byte (where the
// platform stops reading), than `limit` is none too: the dialog then applies its
// default for that field.
class TextField {
 public:
  TextField(const Args& a, int i, size_t limit = std::string::npos)
      : given_(a[i].isText() && draw_TextFits(a[i].asText(), limit)) {
    if (given_) text_ = a[i].asText();
  }
  const char* get() const { return given_ ? text_.c_str() : nullptr; }

 private:
  bool given_;
  std::string text_;
};

// The folders the dialog may open in: the initial one given (when it names no folder,
// the dialog goes on to the others), the current one and the user's documents.
std::vector<std::string> dialogFolders(const char* initialDir) {
  std::vector<std::string> folders;
  if (initialDir) folders.emplace_back(initialDir);
  char path[MAX_PATH] = {};
  const DWORD length = GetCurrentDirectoryA(sizeof path, path);
  if (length > 0 && length < sizeof path) folders.emplace_back(path);
  if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, path))) {
    folders.emplace_back(path);
  }
  return folders;
}

Value runFileDialog(Args& a, Dialog kind) {
  // The dialog disables its owner while it runs: an owner that is not a window of
  // this thread is refused, as the platform refuses a handle that is no window.
  const HWND owner = a.given(1) ? draw_ArgWindow(a, 1) : GetActiveWindow();
  if (owner && !draw_IsThreadWindow(owner)) return Value::text("");
  std::string buffer = kind == Dialog::Open ? draw_OpenFileBuffer(a[2]) : draw_SaveFileBuffer(a[2]);
  const TextField initialDir(a, 6, DRAW_INITIAL_FOLDER_LIMIT);
  // A file text that no folder of the dialog can hold in a path starts it with an
  // empty name box instead; the buffer keeps its size for the answer.
  if (!draw_FileTextJoinsFolders(draw_BufferText(buffer), dialogFolders(initialDir.get()))) {
    std::fill(buffer.begin(), buffer.end(), '\0');
  }
  // The filter index the script sees counts the pairs it gave, also those the
  // platform's filter leaves out.
  const DrawPlatformFilter filter =
      a[4].isText() ? draw_PlatformFilter(a[4].asText()) : DrawPlatformFilter{};

  OPENFILENAMEA description{};
  description.lStructSize = sizeof(description);
  description.hwndOwner = owner;
  description.hInstance = draw_Instance();
  description.lpstrFilter = a[4].isText() ? filter.text.c_str() : nullptr;
  description.nFilterIndex = filter.platformIndex(static_cast<uint32_t>(draw_ArgInt(a, 8)));
  description.lpstrFile = buffer.data();
  description.nMaxFile = kind == Dialog::Open ? static_cast<DWORD>(buffer.size())
                                              : static_cast<DWORD>(DRAW_SAVE_PATH_LIMIT);
  const TextField title(a, 3);
  const TextField defaultExtension(a, 7, DRAW_DEFAULT_EXTENSION_LIMIT);
  description.lpstrInitialDir = initialDir.get();
  description.lpstrTitle = title.get();
  description.lpstrDefExt = defaultExtension.get();
  description.Flags = a.given(5)             ? static_cast<DWORD>(draw_ArgInt(a, 5))
                      : kind == Dialog::Open ? kOpenFlags
                                             : kSaveFlags;

  const BOOL chosen =
      kind == Dialog::Open ? GetOpenFileNameA(&description) : GetSaveFileNameA(&description);
  if (!chosen) return Value::text("");
  a.setRef(8, Value::integer(filter.givenIndex(description.nFilterIndex)));
  if (kind == Dialog::Open) a.setRef(2, Value::text(buffer));
  return Value::text(draw_BufferText(buffer));
}

Value WVT__GETOPENFILENAME(Args& a) { return runFileDialog(a, Dialog::Open); }
Value WVT__GETSAVEFILENAME(Args& a) { return runFileDialog(a, Dialog::Save); }

// Both run a modal dialog: they return when the user closes it.
constexpr rt::FunctionDef kFunctions[] = {
    {"WVT__GETOPENFILENAME", WVT__GETOPENFILENAME,
     "(window|dialog?, @text?, text?, text?, int?, text?, text?, @count?) -> text"},
    {"WVT__GETSAVEFILENAME", WVT__GETSAVEFILENAME,
     "(window|dialog?, text?, text?, text?, int?, text?, text?, @count?) -> text"},
};

}  // namespace

void draw_RegisterFileDialogs() { rt::registerModule(DRAW_UTILS_MODULE, kFunctions); }
