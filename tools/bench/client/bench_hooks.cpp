// Measuring hooks linked into a copy of the client program (zclient_bench.exe, built
// from the same sources as zclient.exe plus this file). A start-up initialiser points
// four slots of the program's import table at wrappers that only take readings and
// then call the system function, so the program behaves exactly as zclient.exe does.
//
// - DispatchMessageA: the moment a WM_KEYDOWN or WM_SYSKEYDOWN is dispatched;
// - send: the first send call after it, which carries the key line; one stderr line
//     "bench-key vk=<virtual key> us=<microseconds> select_us=<in select> selects=<n>
//      line=<bytes sent>"
//   per key press (a key that sends nothing leaves no line);
// - select: the time spent in readiness waits between the two;
// - F11 pressed: two stderr lines
//     "bench-gdi came= <handle>:<kind>(<details>) ... went= <handle>:<table type> ..."
//      (the GDI handles that came and went since the previous reading, under Wine)
//     "bench-resources gdi=<GDI objects> user=<USER objects> private=<bytes>
//      workingset=<bytes> handles=<open handles> windows=<windows of the thread>
//      timers=<live window timers> thread_timers=<live timers with no window>"
//   (F11 is also sent as its key line, like any key). USER objects read 0 under Wine,
//   so the windows of the GUI thread, top-level and child, stand in for them; the
//   timers are counted from SetTimer and KillTimer calls, a window's timers going
//   with the window;
// - the receive tick: from the dispatch of the receive timer's WM_TIMER (id 5001),
//   outside any other dispatch, to the send of a key line inside it, one stderr line
//     "bench-tick us=<tick to send> first_byte=<tick to the first receive with bytes>
//      waits=<in select> paint=<BeginPaint to EndPaint> peeks=<in PeekMessageA>
//      trace=<in OutputDebugStringA> texts=<ExtTextOutA calls> nested=<messages
//      dispatched inside>"
//   (microseconds), which tells where a block's round trip goes inside the client;
//   and for every receive tick that held the GUI thread for 1 ms or more, from its
//   dispatch to its return, one stderr line "bench-hold us=<microseconds>".
// winsock2.h must come before windows.h, and psapi.h after it.
// clang-format off
#include <winsock2.h>
// after winsock2.h, which must come first
#include <windows.h>
// after windows.h, which it needs
#include <psapi.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "tests/console/import_patch.h"

namespace {

using DispatchProc = LRESULT(WINAPI*)(const MSG*);
using SendProc = int(WSAAPI*)(SOCKET, const char*, int, int);
using SelectProc = int(WSAAPI*)(int, fd_set*, fd_set*, fd_set*, const timeval*);

DispatchProc originalDispatch = nullptr;
SendProc originalSend = nullptr;
SelectProc originalSelect = nullptr;
LARGE_INTEGER frequency;
LARGE_INTEGER keyDownAt;
WPARAM keyDownKey = 0;
bool keyPending = false;
double selectSpent = 0;  // microseconds spent in select since the key went down
int selectCalls = 0;

double microsecondsSince(const LARGE_INTEGER& start) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart - start.QuadPart) * 1e6 /
         static_cast<double>(frequency.QuadPart);
}

// The process's GDI handle table under Wine, whose object count is a stub that gives
// 0: 24-byte entries, the object pointer first, the handle's upper word at offset 12
// and the object type at offset 14. A free entry has type 0; its first field is not
// 0 but the link of the table's free list, so only the type tells it apart. The process
// environment block holds the table: fs:0x30 and offset 0x94 on 32-bit Windows,
// gs:0x60 and offset 0xF8 on 64-bit Windows.
const BYTE* gdiHandleTable() {
  BYTE* peb = nullptr;
#if defined(_WIN64)
  asm("movq %%gs:0x60, %0" : "=r"(peb));
  return *reinterpret_cast<BYTE**>(peb + 0xF8);
#else
  asm("movl %%fs:0x30, %0" : "=r"(peb));
  return *reinterpret_cast<BYTE**>(peb + 0x94);
#endif
}

constexpr int kGdiEntries = 0x10000;

// The handles of the used entries of the table, each with its object type.
std::map<unsigned, unsigned> gdiEntries() {
  std::map<unsigned, unsigned> entries;
  const BYTE* table = gdiHandleTable();
  if (!table) return entries;
  for (int i = 0; i < kGdiEntries; ++i) {
    const BYTE* entry = table + i * 24;
    if (*reinterpret_cast<const UINT64*>(entry) == 0 || entry[14] == 0) continue;
    const unsigned unique = *reinterpret_cast<const USHORT*>(entry + 12);
    entries[static_cast<unsigned>(i) | unique << 16] = entry[14];
  }
  return entries;
}

// GDI objects in use: the system's count where it gives one, else the table's.
int gdiObjects(const std::map<unsigned, unsigned>& entries) {
  const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (counted) return static_cast<int>(counted);
  return gdiHandleTable() ? static_cast<int>(entries.size()) : -1;
}

// A GDI handle as text: its value, its object kind and what tells it apart (a font's
// face and height, a bitmap's size, a brush's colour).
std::string describeGdiObject(unsigned value) {
  static const char* const kKinds[] = {"?",     "pen",    "brush",     "dc",         "metadc",
                                       "pal",   "font",   "bitmap",    "region",     "metafile",
                                       "memdc", "extpen", "enhmetadc", "enhmetafile"};
  HGDIOBJ object = reinterpret_cast<HGDIOBJ>(static_cast<ULONG_PTR>(value));
  const DWORD kind = GetObjectType(object);
  char text[160];
  int length = std::snprintf(text, sizeof text, "%#x:%s", value, kind < 14 ? kKinds[kind] : "?");
  if (kind == OBJ_FONT) {
    LOGFONTA font{};
    if (GetObjectA(object, sizeof font, &font)) {
      std::snprintf(text + length, sizeof text - length, "(%s,%ld)", font.lfFaceName,
                    static_cast<long>(font.lfHeight));
    }
  } else if (kind == OBJ_BITMAP) {
    BITMAP bitmap{};
    if (GetObjectA(object, sizeof bitmap, &bitmap)) {
      std::snprintf(text + length, sizeof text - length, "(%ldx%ld)",
                    static_cast<long>(bitmap.bmWidth), static_cast<long>(bitmap.bmHeight));
    }
  } else if (kind == OBJ_BRUSH) {
    LOGBRUSH brush{};
    if (GetObjectA(object, sizeof brush, &brush)) {
      std::snprintf(text + length, sizeof text - length, "(%#lx)",
                    static_cast<unsigned long>(brush.lbColor));
    }
  }
  return text;
}

// One stderr line of the GDI handles that came and went since the last reading
// (the first reading lists them all as come).
void reportGdiChanges(const std::map<unsigned, unsigned>& entries) {
  static std::map<unsigned, unsigned> previous;
  std::string came, went;
  for (const auto& [handle, type] : entries) {
    if (!previous.count(handle)) came += " " + describeGdiObject(handle);
  }
  for (const auto& [handle, type] : previous) {
    if (!entries.count(handle)) went += " " + std::to_string(handle) + ":" + std::to_string(type);
  }
  std::fprintf(stderr, "bench-gdi came=%s went=%s\n", came.empty() ? " -" : came.c_str(),
               went.empty() ? " -" : went.c_str());
  previous = entries;
}

// Open handles of this process. The system's count where it gives one; under Wine,
// whose count gives 0, the entries of the system handle list that belong to this
// process (NtQuerySystemInformation, class 16: a count, then one entry per handle).
unsigned long openHandles() {
  DWORD counted = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &counted) && counted) return counted;
  struct HandleEntry {
    ULONG ownerPid;
    BYTE objectType;
    BYTE flags;
    USHORT value;
    PVOID object;
    ULONG access;
  };
  struct HandleList {
    ULONG count;
    HandleEntry entries[1];
  };
  using QueryProc = LONG(WINAPI*)(int, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<QueryProc>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return 0;
  constexpr int kSystemHandleInformation = 16;
  std::string buffer(1 << 16, '\0');
  ULONG needed = 0;
  LONG status;
  while ((status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                         &needed)) == static_cast<LONG>(0xC0000004)) {  // length mismatch
    buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
  }
  if (status < 0) return 0;
  const auto* list = reinterpret_cast<const HandleList*>(buffer.data());
  const ULONG self = GetCurrentProcessId();
  unsigned long own = 0;
  for (ULONG i = 0; i < list->count; ++i) {
    if (list->entries[i].ownerPid == self) ++own;
  }
  return own;
}

// Live timers as SetTimer and KillTimer calls of the program leave them: a window's
// by its window and id, a thread timer (no window) by the id the system chose.
using SetTimerProc = UINT_PTR(WINAPI*)(HWND, UINT_PTR, UINT, TIMERPROC);
using KillTimerProc = BOOL(WINAPI*)(HWND, UINT_PTR);
SetTimerProc originalSetTimer = nullptr;
KillTimerProc originalKillTimer = nullptr;
std::set<std::pair<HWND, UINT_PTR>> liveTimers;

UINT_PTR WINAPI countedSetTimer(HWND window, UINT_PTR id, UINT period, TIMERPROC procedure) {
  const UINT_PTR result = originalSetTimer(window, id, period, procedure);
  if (result) liveTimers.insert({window, window ? id : result});
  return result;
}

BOOL WINAPI countedKillTimer(HWND window, UINT_PTR id) {
  const BOOL killed = originalKillTimer(window, id);
  if (killed) liveTimers.erase({window, id});
  return killed;
}

struct TimerCounts {
  unsigned long window = 0, thread = 0;
};

TimerCounts liveTimerCounts() {
  TimerCounts counts;
  for (auto it = liveTimers.begin(); it != liveTimers.end();) {
    if (it->first && !IsWindow(it->first)) {
      it = liveTimers.erase(it);  // destroying a window kills its timers
      continue;
    }
    ++(it->first ? counts.window : counts.thread);
    ++it;
  }
  return counts;
}

BOOL CALLBACK countChild(HWND, LPARAM count) {
  ++*reinterpret_cast<unsigned long*>(count);
  return TRUE;
}

BOOL CALLBACK countTopLevel(HWND window, LPARAM count) {
  ++*reinterpret_cast<unsigned long*>(count);
  EnumChildWindows(window, countChild, count);
  return TRUE;
}

// The windows of this (the GUI) thread, top-level ones and all their children.
unsigned long threadWindows() {
  unsigned long count = 0;
  EnumThreadWindows(GetCurrentThreadId(), countTopLevel, reinterpret_cast<LPARAM>(&count));
  return count;
}

void reportResources() {
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  const std::map<unsigned, unsigned> entries = gdiEntries();
  reportGdiChanges(entries);
  const TimerCounts timers = liveTimerCounts();
  std::fprintf(stderr,
               "bench-resources gdi=%d user=%lu private=%lu workingset=%lu handles=%lu "
               "windows=%lu timers=%lu thread_timers=%lu\n",
               gdiObjects(entries), GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS),
               static_cast<unsigned long>(memory.PagefileUsage),
               static_cast<unsigned long>(memory.WorkingSetSize), openHandles(), threadWindows(),
               timers.window, timers.thread);
  std::fflush(stderr);
}

using RecvProc = int(WSAAPI*)(SOCKET, char*, int, int);
using BeginPaintProc = HDC(WINAPI*)(HWND, PAINTSTRUCT*);
using EndPaintProc = BOOL(WINAPI*)(HWND, const PAINTSTRUCT*);
using TextOutProc = BOOL(WINAPI*)(HDC, int, int, UINT, const RECT*, LPCSTR, UINT, const INT*);
using PeekProc = BOOL(WINAPI*)(MSG*, HWND, UINT, UINT, UINT);
using DebugOutputProc = void(WINAPI*)(LPCSTR);

RecvProc originalRecv = nullptr;
BeginPaintProc originalBeginPaint = nullptr;
EndPaintProc originalEndPaint = nullptr;
TextOutProc originalTextOut = nullptr;
PeekProc originalPeek = nullptr;
DebugOutputProc originalDebugOutput = nullptr;

constexpr UINT_PTR kReceiveTimer = 5001;

// The receive tick being measured, while `active`.
struct TickReading {
  bool active = false;
  LARGE_INTEGER start{};
  double firstByte = -1;
  double waits = 0;
  double paint = 0;
  double peeks = 0;
  double trace = 0;
  int texts = 0;
  int nested = 0;
  LARGE_INTEGER paintStart{};
};
TickReading tick;
int dispatchDepth = 0;

// Adds the time of its scope to `total` while `measuring` holds.
class Span {
 public:
  Span(double& total, const bool& measuring) : total_(total), measuring_(measuring) {
    QueryPerformanceCounter(&start_);
  }
  ~Span() {
    if (measuring_) total_ += microsecondsSince(start_);
  }
  Span(const Span&) = delete;
  Span& operator=(const Span&) = delete;

 private:
  double& total_;
  const bool& measuring_;
  LARGE_INTEGER start_{};
};

void reportTick() {
  std::fprintf(stderr,
               "bench-tick us=%.0f first_byte=%.0f waits=%.0f paint=%.0f peeks=%.0f trace=%.0f "
               "texts=%d nested=%d\n",
               microsecondsSince(tick.start), tick.firstByte, tick.waits, tick.paint, tick.peeks,
               tick.trace, tick.texts, tick.nested);
  std::fflush(stderr);
}

int WSAAPI tickRecv(SOCKET s, char* bytes, int length, int flags) {
  const int result = originalRecv(s, bytes, length, flags);
  if (tick.active && result > 0 && tick.firstByte < 0)
    tick.firstByte = microsecondsSince(tick.start);
  return result;
}

HDC WINAPI tickBeginPaint(HWND window, PAINTSTRUCT* paint) {
  QueryPerformanceCounter(&tick.paintStart);
  return originalBeginPaint(window, paint);
}

BOOL WINAPI tickEndPaint(HWND window, const PAINTSTRUCT* paint) {
  const BOOL result = originalEndPaint(window, paint);
  if (tick.active) tick.paint += microsecondsSince(tick.paintStart);
  return result;
}

BOOL WINAPI tickTextOut(HDC dc, int x, int y, UINT options, const RECT* box, LPCSTR text,
                        UINT count, const INT* widths) {
  if (tick.active) ++tick.texts;
  return originalTextOut(dc, x, y, options, box, text, count, widths);
}

BOOL WINAPI tickPeek(MSG* message, HWND window, UINT first, UINT last, UINT remove) {
  Span span(tick.peeks, tick.active);
  return originalPeek(message, window, first, last, remove);
}

void WINAPI tickDebugOutput(LPCSTR text) {
  Span span(tick.trace, tick.active);
  originalDebugOutput(text);
}

LRESULT WINAPI timedDispatch(const MSG* message) {
  const bool startsTick =
      dispatchDepth == 0 && message->message == WM_TIMER && message->wParam == kReceiveTimer;
  if (startsTick) {
    tick = TickReading{};
    tick.active = true;
    QueryPerformanceCounter(&tick.start);
  } else if (tick.active) {
    ++tick.nested;
  }
  if (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN) {
    QueryPerformanceCounter(&keyDownAt);
    keyDownKey = message->wParam;
    keyPending = true;
    selectSpent = 0;
    selectCalls = 0;
    if (message->wParam == VK_F11) reportResources();
  }
  ++dispatchDepth;
  const LRESULT result = originalDispatch(message);
  --dispatchDepth;
  if (startsTick) {
    tick.active = false;
    // How long the tick held the GUI thread: one line per tick of 1 ms or more.
    const double held = microsecondsSince(tick.start);
    if (held >= 1000) {
      std::fprintf(stderr, "bench-hold us=%.0f\n", held);
      std::fflush(stderr);
    }
  }
  return result;
}

int WSAAPI timedSend(SOCKET s, const char* bytes, int length, int flags) {
  if (tick.active) {
    reportTick();
    tick.active = false;  // the tick's own key line ends its reading
  }
  if (keyPending) {
    const double us = microsecondsSince(keyDownAt);
    keyPending = false;
    std::string line(bytes, static_cast<size_t>(length > 0 ? length : 0));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::fprintf(stderr, "bench-key vk=%u us=%.1f select_us=%.1f selects=%d line=%s\n",
                 static_cast<unsigned>(keyDownKey), us, selectSpent, selectCalls, line.c_str());
    std::fflush(stderr);
  }
  return originalSend(s, bytes, length, flags);
}

int WSAAPI timedSelect(int count, fd_set* readable, fd_set* writable, fd_set* failed,
                       const timeval* limit) {
  Span inTick(tick.waits, tick.active);
  Span afterKey(selectSpent, keyPending);
  if (keyPending) ++selectCalls;
  return originalSelect(count, readable, writable, failed, limit);
}

const bool installed = [] {
  QueryPerformanceFrequency(&frequency);
  originalDispatch = reinterpret_cast<DispatchProc>(wvt_test::patchImport(
      "user32.dll", "DispatchMessageA", reinterpret_cast<void*>(&timedDispatch)));
  originalSend = reinterpret_cast<SendProc>(
      wvt_test::patchImport("ws2_32.dll", "send", reinterpret_cast<void*>(&timedSend)));
  originalSelect = reinterpret_cast<SelectProc>(
      wvt_test::patchImport("ws2_32.dll", "select", reinterpret_cast<void*>(&timedSelect)));
  if (!originalDispatch || !originalSend || !originalSelect) {
    std::fprintf(stderr, "bench hooks: DispatchMessageA or send is not imported\n");
  }
  originalRecv = reinterpret_cast<RecvProc>(
      wvt_test::patchImport("ws2_32.dll", "recv", reinterpret_cast<void*>(&tickRecv)));
  originalBeginPaint = reinterpret_cast<BeginPaintProc>(
      wvt_test::patchImport("user32.dll", "BeginPaint", reinterpret_cast<void*>(&tickBeginPaint)));
  originalEndPaint = reinterpret_cast<EndPaintProc>(
      wvt_test::patchImport("user32.dll", "EndPaint", reinterpret_cast<void*>(&tickEndPaint)));
  originalTextOut = reinterpret_cast<TextOutProc>(
      wvt_test::patchImport("gdi32.dll", "ExtTextOutA", reinterpret_cast<void*>(&tickTextOut)));
  originalPeek = reinterpret_cast<PeekProc>(
      wvt_test::patchImport("user32.dll", "PeekMessageA", reinterpret_cast<void*>(&tickPeek)));
  originalDebugOutput = reinterpret_cast<DebugOutputProc>(wvt_test::patchImport(
      "kernel32.dll", "OutputDebugStringA", reinterpret_cast<void*>(&tickDebugOutput)));
  originalSetTimer = reinterpret_cast<SetTimerProc>(
      wvt_test::patchImport("user32.dll", "SetTimer", reinterpret_cast<void*>(&countedSetTimer)));
  originalKillTimer = reinterpret_cast<KillTimerProc>(
      wvt_test::patchImport("user32.dll", "KillTimer", reinterpret_cast<void*>(&countedKillTimer)));
  if (!originalSetTimer || !originalKillTimer) {
    std::fprintf(stderr, "bench hooks: SetTimer or KillTimer is not imported\n");
  }
  if (!originalRecv || !originalBeginPaint || !originalEndPaint || !originalTextOut ||
      !originalPeek || !originalDebugOutput) {
    std::fprintf(stderr, "bench hooks: a call of the receive tick is not imported\n");
  }
  return true;
}();

}  // namespace
