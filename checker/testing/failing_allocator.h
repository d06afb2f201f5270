#pragma once
// Makes allocations fail inside a scope of a test, so the paths that
// handle running out of memory can be exercised. The test binary replaces
// the global operator new; outside such a scope it behaves as usual.

namespace qorvet::testing {

class AllocationFailure {
 public:
  // Lets `allowed` more allocations succeed, then makes every later one
  // throw std::bad_alloc until the scope ends.
  explicit AllocationFailure(long allowed);
  ~AllocationFailure();
  AllocationFailure(const AllocationFailure&) = delete;
  AllocationFailure& operator=(const AllocationFailure&) = delete;
};

}  // namespace qorvet::testing
