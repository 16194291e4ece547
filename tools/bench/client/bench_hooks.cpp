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
// - F11 pressed: one stderr line
//     "bench-resources gdi=<GDI objects> user=<USER objects> private=<bytes>
//      workingset=<bytes> handles=<open handles>"
//   (F11 is also sent as its key line, like any key).
// winsock2.h must come before windows.h, and psapi.h after it.
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <string>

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

// GDI objects in use. The system's count where it gives one; under Wine, whose count
// is a stub that gives 0, the used entries of the process's GDI handle table (24-byte
// entries, the object pointer first, 0 when the entry is free).
int gdiObjects() {
  const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (counted) return static_cast<int>(counted);
  // The process environment block holds the table: fs:0x30 and offset 0x94 on 32-bit
  // Windows, gs:0x60 and offset 0xF8 on 64-bit Windows. The entries are the same there.
  BYTE* peb = nullptr;
#if defined(_WIN64)
  asm("movq %%gs:0x60, %0" : "=r"(peb));
  auto* table = *reinterpret_cast<BYTE**>(peb + 0xF8);
#else
  asm("movl %%fs:0x30, %0" : "=r"(peb));
  auto* table = *reinterpret_cast<BYTE**>(peb + 0x94);
#endif
  if (!table) return -1;
  int used = 0;
  for (int i = 0; i < 0x10000; ++i) {
    if (*reinterpret_cast<const UINT64*>(table + i * 24) != 0) ++used;
  }
  return used;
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

void reportResources() {
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  std::fprintf(stderr, "bench-resources gdi=%d user=%lu private=%lu workingset=%lu handles=%lu\n",
               gdiObjects(), GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS),
               static_cast<unsigned long>(memory.PagefileUsage),
               static_cast<unsigned long>(memory.WorkingSetSize), openHandles());
  std::fflush(stderr);
}

LRESULT WINAPI timedDispatch(const MSG* message) {
  if (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN) {
    QueryPerformanceCounter(&keyDownAt);
    keyDownKey = message->wParam;
    keyPending = true;
    selectSpent = 0;
    selectCalls = 0;
    if (message->wParam == VK_F11) reportResources();
  }
  return originalDispatch(message);
}

int WSAAPI timedSend(SOCKET s, const char* bytes, int length, int flags) {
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
  if (!keyPending) return originalSelect(count, readable, writable, failed, limit);
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);
  const int result = originalSelect(count, readable, writable, failed, limit);
  selectSpent += microsecondsSince(start);
  ++selectCalls;
  return result;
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
  return true;
}();

}  // namespace
