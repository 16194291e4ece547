// The floors that session_bench.py measures the client against: small Win32
// programs that do only what every client of the terminal server has to do.
//
//   session_floor.exe idle SECONDS [bare]
//       A window with the four timers of a session (10 ms, 1 ms, 5000 ms, 3000 ms);
//       ends after the given time. The window carries a tooltip tool that subclasses
//       it, as the console window's creation adds one; at each 10 ms tick a connected
//       socket (a loopback pair of the floor's own) is checked for readiness without
//       waiting, as the receive timer checks the terminal connection; at each 1 ms
//       tick the queue is pumped once without waiting, as the key-drain timer's key
//       read pumps it. With "bare": the timers and an empty message loop only.
//   session_floor.exe answer ADDRESS PORT [bare]
//       Connects to ADDRESS:PORT; a window with one 10 ms timer; at each tick reads
//       what has arrived and answers every command block (up to the block end marker)
//       with the key line "999" CR LF. Before each answer the whole 80 x 25 window is
//       repainted through WM_PAINT by runs of equally coloured cells, one ExtTextOutA
//       per run, in the console's font; the screens are those of session_bench.py,
//       two in turn. With "bare": no repaint. Ends when the peer closes.
//       With "whole": the repaint and the rest of what a client does for each block
//       and between blocks: the idle work above (tooltip tool, four timers, the pump
//       at each 1 ms tick), the three trace lines on the debug channel before and the
//       one after the answer, the caret request and placement after the repaint, and
//       the wait for the socket to be writable before the send. It tells how much of
//       the client's round trip is work that no client can leave out.
// winsock2.h before windows.h.
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kMarker = "|/END\\|";
constexpr const char* kKeyLine = "999\r\n";
constexpr int kRows = 25;
constexpr int kCols = 80;

SOCKET peer = INVALID_SOCKET;  // the terminal connection (answer) or the idle pair's end
std::string pending;           // bytes after the last block end marker
bool repaints = false;         // answer: repaint before each answer
bool whole = false;            // answer: all of a client's work for each block
int blocksAnswered = 0;
constexpr UINT kCaretRequest = WM_USER + 1;
HWND floorWindow = nullptr;
HFONT font = nullptr;
int cellWidth = 8;
int cellHeight = 16;

// The screen that the next paint draws: characters and colour attributes.
struct Screen {
  char chars[kRows][kCols];
  unsigned char colours[kRows][kCols];
};
Screen screen;
int screensShown = 0;

// Screen `variant` of session_bench.py's two: rows of text in one colour, the left
// half of every even row in another.
void makeScreen(int variant) {
  for (int row = 0; row < kRows; ++row) {
    char line[kCols + 128];
    int length = std::snprintf(line, sizeof line, "%d%02d ", variant, row);
    while (length < kCols) length += std::snprintf(line + length, sizeof line - length, "Zemra ");
    std::memcpy(screen.chars[row], line, kCols);
    for (int col = 0; col < kCols; ++col) {
      const bool painted = row % 2 == 0 && col < 40;
      screen.colours[row][col] =
          static_cast<unsigned char>(painted ? (variant ? 0x4F : 0x70) : (variant ? 0x1F : 0x2E));
    }
  }
}

// The console's sixteen colours.
constexpr COLORREF kPalette[16] = {
    RGB(0, 0, 0),       RGB(0, 0, 128),   RGB(0, 128, 0),   RGB(0, 128, 128),
    RGB(128, 0, 0),     RGB(128, 0, 128), RGB(128, 128, 0), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(0, 0, 255),   RGB(0, 255, 0),   RGB(0, 255, 255),
    RGB(255, 0, 0),     RGB(255, 0, 255), RGB(255, 255, 0), RGB(255, 255, 255)};

void drawRun(HDC dc, int col, int row, unsigned char colour, const char* bytes, int count) {
  SetTextColor(dc, kPalette[colour & 0x0F]);
  SetBkColor(dc, kPalette[(colour >> 4) & 0x0F]);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  const int x = col * cellWidth;
  const int y = row * cellHeight;
  const RECT box{x, y, x + count * cellWidth, y + cellHeight};
  ExtTextOutA(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &box, bytes, static_cast<UINT>(count), nullptr);
}

// The cells of the update rectangle, row by row, one run per colour change.
void paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (!IsRectEmpty(&ps.rcPaint)) {
    SelectObject(dc, font);
    const int top = ps.rcPaint.top / cellHeight;
    const int bottom = std::min<int>(kRows - 1, (ps.rcPaint.bottom - 1) / cellHeight);
    const int left = ps.rcPaint.left / cellWidth;
    const int right = std::min<int>(kCols - 1, (ps.rcPaint.right - 1) / cellWidth);
    for (int row = top; row <= bottom; ++row) {
      int start = left;
      for (int col = left + 1; col <= right + 1; ++col) {
        if (col > right || screen.colours[row][col] != screen.colours[row][start]) {
          drawRun(dc, start, row, screen.colours[row][start], &screen.chars[row][start],
                  col - start);
          start = col;
        }
      }
    }
  }
  EndPaint(window, &ps);
}

void repaintWholeWindow() {
  makeScreen(screensShown++ % 2);
  InvalidateRect(floorWindow, nullptr, FALSE);
  UpdateWindow(floorWindow);
}

void trace(const char* format, int number) {
  char line[96];
  std::snprintf(line, sizeof line, format, number);
  OutputDebugStringA(line);
}

// Waits until the socket takes bytes, as a send after a writability wait does.
void waitWritable() {
  fd_set writable;
  FD_ZERO(&writable);
  FD_SET(peer, &writable);
  select(0, nullptr, &writable, nullptr, nullptr);
}

// The caret at a cell, shown; made once, while the window has the focus.
bool caretMade = false;
void placeCaret(HWND window) {
  if (!caretMade) {
    if (GetFocus() != window) return;
    caretMade = CreateCaret(window, nullptr, cellWidth, cellHeight / 4);
    if (!caretMade) return;
  }
  SetCaretPos(0, cellHeight * 24 + cellHeight - cellHeight / 4);
  ShowCaret(window);
}

void answerOne() {
  ++blocksAnswered;
  if (whole) {
    trace("if INetDataReady( commSocket,100 ) >= 0   %d   0", 1);
    trace("Client:   %d   SCR   0", blocksAnswered * 2 - 1);
  }
  if (repaints) repaintWholeWindow();
  if (whole) {
    SendMessageA(floorWindow, kCaretRequest, 0, 0);
    trace("Client:   %d   SCR   1", blocksAnswered * 2 - 1);
    waitWritable();
  }
  send(peer, kKeyLine, static_cast<int>(std::strlen(kKeyLine)), 0);
  if (whole) trace("Client:   %d   BLK", blocksAnswered * 2);
}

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
      answerOne();
    }
  }
}

// Idle: whether the connection has something to read, without waiting.
void checkReadiness() {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(peer, &readable);
  timeval none{0, 0};
  select(0, &readable, nullptr, nullptr, &none);
}

// Idle: one pass over the queue without waiting, dispatching what it finds.
void pumpOnce() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

enum class Mode { BareIdle, Idle, BareAnswer, Answer };
Mode mode = Mode::BareIdle;

LRESULT CALLBACK floorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (mode == Mode::Idle && wParam == 5001) checkReadiness();
      if ((mode == Mode::Idle || whole) && wParam == 5002) pumpOnce();
      if ((mode == Mode::Answer || mode == Mode::BareAnswer) && wParam == 5001 && !answerBlocks()) {
        PostQuitMessage(0);
      }
      return 0;
    case kCaretRequest:
      placeCaret(window);
      return 0;
    case WM_PAINT:
      if (mode == Mode::Answer) {
        paint(window);
        return 0;
      }
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The console's font request: "Courier New" (the prefix maps it to the OEM font) at
// the height the client takes from ZemraFontSize or else picks for the desktop's
// width, OEM character set.
void makeFont() {
  const char* size = std::getenv("ZemraFontSize");
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = width >= 1280   ? 28
                     : width >= 1200 ? 22
                     : width >= 1000 ? 18
                     : width >= 800  ? 16
                                     : 15;
  const int chosen = size && std::atoi(size) > 0 ? std::atoi(size) : height;
  font = CreateFontA(chosen, 0, 0, 0, 0, FALSE, FALSE, FALSE, OEM_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, 0, FF_MODERN | FIXED_PITCH, "Courier New");
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA metrics{};
  if (GetTextMetricsA(dc, &metrics)) {
    cellWidth = metrics.tmAveCharWidth;
    cellHeight = metrics.tmHeight;
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
}

HWND makeWindow(HINSTANCE instance) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = floorProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = "ZemraSessionFloor";
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  RegisterClassA(&windowClass);
  RECT frame{0, 0, kCols * cellWidth, kRows * cellHeight};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  return CreateWindowExA(0, windowClass.lpszClassName, "session floor",
                         WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, frame.right - frame.left,
                         frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
}

// A tooltip window with one tool that subclasses `window`, as the console adds it.
void addTooltip(HWND window, HINSTANCE instance) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  HWND tooltip = CreateWindowExA(0, TOOLTIPS_CLASSA, "", WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                 instance, nullptr);
  SetWindowPos(tooltip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  TTTOOLINFOA tool{};
  tool.cbSize = TTTOOLINFOA_V1_SIZE;
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = window;
  tool.uId = 100000;
  tool.hinst = instance;
  char empty[1] = "";
  tool.lpszText = empty;
  SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

SOCKET connectTo(unsigned long address, u_short port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = address;
  to.sin_port = port;
  if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

// A connected loopback socket whose other end the floor holds and never writes to,
// like an idle terminal connection.
SOCKET idleConnection(SOCKET& other) {
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return INVALID_SOCKET;
  }
  SOCKET s = connectTo(address.sin_addr.s_addr, address.sin_port);
  other = accept(listener, nullptr, nullptr);
  closesocket(listener);
  return s;
}

int usage() {
  std::fprintf(stderr,
               "usage: session_floor idle SECONDS [bare] | answer ADDRESS PORT [bare|whole]\n");
  return 2;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (__argc < 3) return usage();
  const std::string name = __argv[1];
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 1;
  SOCKET other = INVALID_SOCKET;
  if (name == "idle") {
    const bool bare = __argc >= 4 && std::strcmp(__argv[3], "bare") == 0;
    mode = bare ? Mode::BareIdle : Mode::Idle;
    HWND window = makeWindow(instance);
    if (!bare) {
      addTooltip(window, instance);
      peer = idleConnection(other);
      if (peer == INVALID_SOCKET) return 1;
    }
    // The session's timers, in the session's order.
    SetTimer(window, 5001, 10, nullptr);
    SetTimer(window, 5002, 1, nullptr);
    SetTimer(window, 5020, 5000, nullptr);
    SetTimer(window, 5010, 3000, nullptr);
    const UINT_PTR kEnd = 1;
    SetTimer(nullptr, kEnd, static_cast<UINT>(std::atof(__argv[2]) * 1000), nullptr);
  } else if (name == "answer" && __argc >= 4) {
    const bool bare = __argc >= 5 && std::strcmp(__argv[4], "bare") == 0;
    whole = __argc >= 5 && std::strcmp(__argv[4], "whole") == 0;
    mode = bare ? Mode::BareAnswer : Mode::Answer;
    repaints = !bare;
    peer = connectTo(inet_addr(__argv[2]), htons(static_cast<u_short>(std::atoi(__argv[3]))));
    if (peer == INVALID_SOCKET) return 1;
    makeFont();
    floorWindow = makeWindow(instance);
    SetTimer(floorWindow, 5001, 10, nullptr);
    if (whole) {
      addTooltip(floorWindow, instance);
      SetTimer(floorWindow, 5002, 1, nullptr);
      SetTimer(floorWindow, 5020, 5000, nullptr);
      SetTimer(floorWindow, 5010, 3000, nullptr);
    }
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
  if (other != INVALID_SOCKET) closesocket(other);
  return 0;
}
