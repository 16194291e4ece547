// A window that reports the key messages its procedure receives, one debug-output line
// each, so that an end-to-end test can check what real X key presses turn into.
//
//   testbed_key_logger.exe TITLE
//
// Lines: "ready", "WM_KEYDOWN vk=0x41 scan=0x1e", "WM_CHAR ch=0x61", and so on.
// Escape ends the program with exit code 0.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

void Report(const char* name, WPARAM wp, LPARAM lp, bool is_char) {
  char line[96];
  if (is_char) {
    std::snprintf(line, sizeof(line), "%s ch=0x%02x\n", name, static_cast<unsigned>(wp));
  } else {
    std::snprintf(line, sizeof(line), "%s vk=0x%02x scan=0x%02x\n", name, static_cast<unsigned>(wp),
                  static_cast<unsigned>((lp >> 16) & 0xFF));
  }
  OutputDebugStringA(line);
}

LRESULT CALLBACK LoggerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_KEYDOWN:
      Report("WM_KEYDOWN", wp, lp, false);
      if (wp == VK_ESCAPE) DestroyWindow(hwnd);
      return 0;
    case WM_KEYUP:
      Report("WM_KEYUP", wp, lp, false);
      return 0;
    case WM_SYSKEYDOWN:
      Report("WM_SYSKEYDOWN", wp, lp, false);
      return 0;
    case WM_CHAR:
      Report("WM_CHAR", wp, lp, true);
      return 0;
    case WM_SYSCHAR:
      Report("WM_SYSCHAR", wp, lp, true);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = LoggerProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = "ZemraKeyLogger";
  if (!RegisterClassA(&wc)) return 2;
  const char* title = __argc > 1 ? __argv[1] : "Zemra key logger";
  HWND hwnd = CreateWindowExA(0, wc.lpszClassName, title, WS_OVERLAPPEDWINDOW, 100, 100, 320, 200,
                              nullptr, nullptr, instance, nullptr);
  if (!hwnd) return 3;
  ShowWindow(hwnd, show == SW_HIDE ? SW_SHOWNORMAL : show);
  UpdateWindow(hwnd);
  OutputDebugStringA("ready\n");
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return static_cast<int>(m.wParam);
}
