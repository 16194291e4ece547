// The largest single request that this test program makes of operator new while a
// probe is armed: shows how much memory an operation holds at once, whatever the
// allocator does with it. The program's operator new and delete are replaced for it.
#pragma once

#include <cstddef>

namespace client_test {

class AllocationProbe {
 public:
  AllocationProbe();  // arms the probe, from 0
  ~AllocationProbe();
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;

  size_t largest() const;
};

}  // namespace client_test
