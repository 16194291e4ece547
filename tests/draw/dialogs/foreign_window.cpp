// A window of another process, for the tests that make sure script code leaves such
// windows alone: a visible top-level window with a title, a menu bar and an icon.
// Writes its handle as a decimal number and a line end to standard output, then
// answers its messages until the test ends the process.
#include <windows.h>

#include <cstdint>
#include <cstdio>

int main() {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = "ZemraForeignWindow";
  if (!RegisterClassA(&windowClass)) return 1;
  const HMENU menu = CreateMenu();
  AppendMenuA(menu, MF_STRING, 1, "File");
  const HWND window = CreateWindowExA(0, windowClass.lpszClassName, "Zemra foreign window",
                                      WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 320, 200, nullptr,
                                      menu, instance, nullptr);
  if (!window) return 1;
  const HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));  // IDI_APPLICATION
  SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  std::printf("%ld\n", static_cast<long>(reinterpret_cast<intptr_t>(window)));
  std::fflush(stdout);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
