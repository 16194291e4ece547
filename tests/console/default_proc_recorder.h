// Records the calls that the console library makes to DefWindowProcA, through the
// program's import of it, while the recorder lives; each call still reaches the
// system's default procedure and answers what it answers.
#pragma once

#include <windows.h>

#include <vector>

#include "tests/console/import_patch.h"

namespace wvt_test {

class DefaultProcRecorder {
 public:
  struct Call {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
  };

  DefaultProcRecorder() {
    calls().clear();
    original() = reinterpret_cast<Proc>(
        patchImport("user32.dll", "DefWindowProcA", reinterpret_cast<void*>(&recording)));
  }
  ~DefaultProcRecorder() {
    if (original())
      patchImport("user32.dll", "DefWindowProcA", reinterpret_cast<void*>(original()));
    original() = nullptr;
  }
  DefaultProcRecorder(const DefaultProcRecorder&) = delete;
  DefaultProcRecorder& operator=(const DefaultProcRecorder&) = delete;

  // False when the program does not import DefWindowProcA (nothing is recorded).
  bool patched() const { return original() != nullptr; }
  // The calls made for `window`, oldest first.
  std::vector<Call> callsFor(HWND window) const {
    std::vector<Call> found;
    for (const Call& c : calls()) {
      if (c.window == window) found.push_back(c);
    }
    return found;
  }

 private:
  using Proc = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
  static Proc& original() {
    static Proc proc = nullptr;
    return proc;
  }
  static std::vector<Call>& calls() {
    static std::vector<Call> list;
    return list;
  }
  static LRESULT WINAPI recording(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = original()(window, message, wParam, lParam);
    calls().push_back(Call{window, message, wParam, lParam, result});
    return result;
  }
};

}  // namespace wvt_test
