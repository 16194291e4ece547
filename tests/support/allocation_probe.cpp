#include "tests/support/allocation_probe.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> armed{false};
std::atomic<size_t> largestRequest{0};
std::atomic<size_t> limit{SIZE_MAX};
std::atomic<size_t> refusedRequests{0};

void* allocate(size_t size) {
  if (armed.load(std::memory_order_relaxed)) {
    size_t seen = largestRequest.load(std::memory_order_relaxed);
    while (size > seen && !largestRequest.compare_exchange_weak(seen, size)) {
    }
  }
  if (size > limit.load(std::memory_order_relaxed)) {
    ++refusedRequests;
    throw std::bad_alloc();
  }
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

namespace test_support {

AllocationProbe::AllocationProbe() {
  largestRequest = 0;
  armed = true;
}

AllocationProbe::~AllocationProbe() { armed = false; }

size_t AllocationProbe::largest() const { return largestRequest.load(); }

AllocationLimit::AllocationLimit(size_t largest) {
  refusedRequests = 0;
  limit = largest;
}

AllocationLimit::~AllocationLimit() { limit = SIZE_MAX; }

size_t AllocationLimit::refused() const { return refusedRequests.load(); }

}  // namespace test_support
