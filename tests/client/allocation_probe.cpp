/*
 * Replaces the program's global operator new and delete with malloc and free. While a probe is
 * armed, it records the largest size asked of new. A probe zeroes the record and arms on
 * construction, disarms on destruction, and largest reads the record.
 */
#include "allocation_probe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> armed{false};
std::atomic<size_t> largestRequest{0};

void* allocate(size_t size) {
  if (armed.load(std::memory_order_relaxed)) {
    size_t seen = largestRequest.load(std::memory_order_relaxed);
    // A failed compare_exchange_weak reloads seen, so the loop ends once this size is stored or a
    // larger one is already there.
    while (size > seen && !largestRequest.compare_exchange_weak(seen, size)) {
    }
  }
  // A zero-size request still asks malloc for one byte.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace client_test {

AllocationProbe::AllocationProbe() {
  largestRequest = 0;
  armed = true;
}

AllocationProbe::~AllocationProbe() { armed = false; }

size_t AllocationProbe::largest() const { return largestRequest.load(); }

}  // namespace client_test
