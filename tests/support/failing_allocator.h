#pragma once
// Makes allocations fail inside a scope of a test, so the paths that handle
// running out of memory can be exercised. The test binary replaces the
// global operator new; outside such a scope it behaves as usual.

namespace test_support {

class AllocationFailure {
 public:
  // Lets `allowed` more allocations succeed, then every later one throws
  // std::bad_alloc until the scope ends.
  explicit AllocationFailure(long allowed);
  ~AllocationFailure();
  AllocationFailure(const AllocationFailure&) = delete;
  AllocationFailure& operator=(const AllocationFailure&) = delete;
};

}  // namespace test_support
