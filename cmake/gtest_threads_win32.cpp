// Linked into every win32 test executable: the program does not end while one of its
// threads is still starting.
//
// GoogleTest's Windows port keeps its per-thread state (the SCOPED_TRACE stack, the
// failure reporter) in a registry that, the first time a thread touches it, starts a
// watcher thread for that thread. A test that touches it last thing before the
// program ends leaves the watcher in its start-up. Wine's process exit kills the
// other threads with a signal, and a thread that gets it before its start-up is done
// faults in the handler, and again while handling that: the kernel then ends the
// whole program with a segmentation fault, after every test has passed. A thread that
// has started, and waits, is killed cleanly.
//
// A thread has finished starting when the loader calls the program's TLS callback for
// it (DLL_THREAD_ATTACH), just before its start routine. At exit the main thread waits
// until every other thread of the process has got there. A thread that never does (one
// made to skip the attach) delays the exit by ten seconds at most.
#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

SRWLOCK startedLock = SRWLOCK_INIT;
// The threads that have reached their attach; allocated once, never freed, so that a
// thread attaching while the program ends still finds it.
std::vector<DWORD>* startedThreads = nullptr;
HANDLE attachEvent = nullptr;

void NTAPI onThreadEvent(PVOID, DWORD reason, PVOID) {
  if (reason != DLL_THREAD_ATTACH) return;
  AcquireSRWLockExclusive(&startedLock);
  if (!startedThreads) startedThreads = new std::vector<DWORD>();
  startedThreads->push_back(GetCurrentThreadId());
  ReleaseSRWLockExclusive(&startedLock);
  if (HANDLE event = attachEvent) SetEvent(event);
}

bool hasStarted(DWORD thread) {
  AcquireSRWLockShared(&startedLock);
  const bool started = startedThreads && std::find(startedThreads->begin(), startedThreads->end(),
                                                   thread) != startedThreads->end();
  ReleaseSRWLockShared(&startedLock);
  return started;
}

// True when every other thread of this process has reached its attach.
bool noThreadStarting() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return true;
  const DWORD process = GetCurrentProcessId();
  const DWORD self = GetCurrentThreadId();
  bool none = true;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot, &entry); more && none;
       more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == process && entry.th32ThreadID != self &&
        !hasStarted(entry.th32ThreadID)) {
      none = false;
    }
  }
  CloseHandle(snapshot);
  return none;
}

void waitForStartingThreads() {
  if (!attachEvent) return;
  const ULONGLONG deadline = GetTickCount64() + 10000;
  while (!noThreadStarting()) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return;
    WaitForSingleObject(attachEvent, static_cast<DWORD>(deadline - now));
  }
}

[[maybe_unused]] const bool kWaitsAtExit = [] {
  attachEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::atexit(waitForStartingThreads);
  return true;
}();

}  // namespace

// The loader calls the callbacks between these sections' start and end markers
// (.CRT$XLA and .CRT$XLZ, from the runtime's TLS support) for every thread.
extern "C" __attribute__((section(".CRT$XLF"), used))
const PIMAGE_TLS_CALLBACK zemraThreadStartCallback = onThreadEvent;
