// Test programs' control of operator new, whose replacement (and that of delete)
// these bring into the program that links allocation_probe.cpp:
// - AllocationProbe records the largest single request made while it is armed:
//   shows how much memory an operation holds at once, whatever the allocator does
//   with it.
// - AllocationLimit refuses, with std::bad_alloc, every request larger than its limit
//   while it lives, as a request fails that finds no room in the 2 GB address space
//   of a 32-bit process: shows what a failed allocation does, in every build and
//   without taking that much memory.
#pragma once

#include <cstddef>

namespace test_support {

class AllocationProbe {
 public:
  AllocationProbe();  // arms the probe, from 0
  ~AllocationProbe();
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;

  size_t largest() const;
};

class AllocationLimit {
 public:
  explicit AllocationLimit(size_t largest);  // requests of more bytes fail from now
  ~AllocationLimit();
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;

  size_t refused() const;  // the requests refused so far
};

}  // namespace test_support
