// The floor that session_bench.py measures the client against: a bare Win32 program
// with the client's window timers and nothing else of it.
//
//   session_floor.exe idle SECONDS
//       A window with the four timers of a session (10 ms, 1 ms, 5000 ms, 3000 ms)
//       and an empty message loop; ends after the given time.
//   session_floor.exe answer ADDRESS PORT
//       Connects to ADDRESS:PORT; a window with one 10 ms timer; at each tick reads
//       what has arrived and answers every command block (up to the block end marker)
//       with the key line "999" CR LF; ends when the peer closes.
// winsock2.h before windows.h.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kMarker = "|/END\\|";
constexpr const char* kKeyLine = "999\r\n";

SOCKET peer = INVALID_SOCKET;
std::string pending;  // bytes after the last block end marker

// Reads what the socket holds without waiting; answers each complete block. False
// when the peer closed or the connection failed.
bool answerBlocks() {
  for (;;) {
    u_long available = 0;
    if (ioctlsocket(peer, FIONREAD, &available) != 0) return false;
    if (available == 0) {
      // Nothing buffered: a readable socket then means a close.
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(peer, &readable);
      timeval none{0, 0};
      if (select(0, &readable, nullptr, nullptr, &none) <= 0) return true;
    }
    char chunk[16384];
    const int n = recv(peer, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    pending.append(chunk, static_cast<size_t>(n));
    for (size_t end; (end = pending.find(kMarker)) != std::string::npos;) {
      pending.erase(0, end + std::strlen(kMarker));
      send(peer, kKeyLine, static_cast<int>(std::strlen(kKeyLine)), 0);
    }
  }
}

LRESULT CALLBACK floorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    if (peer != INVALID_SOCKET && !answerBlocks()) PostQuitMessage(0);
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND makeWindow(HINSTANCE instance) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = floorProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = "ZemraSessionFloor";
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, windowClass.lpszClassName, "session floor",
                                WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 656, 443, nullptr, nullptr,
                                instance, nullptr);
  return window;
}

int usage() {
  std::fprintf(stderr, "usage: session_floor idle SECONDS | answer ADDRESS PORT\n");
  return 2;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (__argc < 3) return usage();
  const std::string mode = __argv[1];
  HWND window = nullptr;
  if (mode == "idle") {
    window = makeWindow(instance);
    // The session's timers, in the session's order.
    SetTimer(window, 5001, 10, nullptr);
    SetTimer(window, 5002, 1, nullptr);
    SetTimer(window, 5020, 5000, nullptr);
    SetTimer(window, 5010, 3000, nullptr);
    const UINT_PTR kEnd = 1;
    SetTimer(nullptr, kEnd, static_cast<UINT>(std::atof(__argv[2]) * 1000), nullptr);
  } else if (mode == "answer" && __argc >= 4) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 1;
    peer = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr(__argv[2]);
    address.sin_port = htons(static_cast<u_short>(std::atoi(__argv[3])));
    if (connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 1;
    window = makeWindow(instance);
    SetTimer(window, 5001, 10, nullptr);
  } else {
    return usage();
  }
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    // The thread timer that ends the idle run has no window.
    if (message.message == WM_TIMER && message.hwnd == nullptr) break;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  if (peer != INVALID_SOCKET) closesocket(peer);
  return 0;
}
