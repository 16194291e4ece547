// Keeps Wine's desktop open while a test suite runs.
//
//   testbed_desktop_hold.exe [SECONDS]     (default 10800)
//
// Wine closes a desktop, and ends its desktop process, shortly after the last program
// using it ends; the next GUI program then starts a new desktop process, which inherits
// that program's output pipes, and CTest waits about a second for them to close. This
// program stays on the desktop (with a message-only window, nothing on screen) until it
// is ended or SECONDS have passed, so every test finds the desktop already there.
#include <windows.h>

#include <cstdlib>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const long seconds = __argc > 1 ? std::strtol(__argv[1], nullptr, 10) : 10800;
  HWND hwnd = CreateWindowExA(0, "STATIC", "Zemra desktop hold", 0, 0, 0, 0, 0, HWND_MESSAGE,
                              nullptr, instance, nullptr);
  if (!hwnd) return 1;
  SetTimer(hwnd, 1, static_cast<UINT>(seconds > 0 ? seconds : 1) * 1000u, nullptr);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    if (m.message == WM_TIMER) break;
    DispatchMessageA(&m);
  }
  DestroyWindow(hwnd);
  return 0;
}
