#include "tests/support/failing_allocator.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool g_armed = false;
thread_local long g_allowed = 0;

void* allocate(std::size_t size) {
  if (g_armed) {
    if (g_allowed <= 0) throw std::bad_alloc();
    --g_allowed;
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

namespace test_support {

AllocationFailure::AllocationFailure(long allowed) {
  g_allowed = allowed;
  g_armed = true;
}

AllocationFailure::~AllocationFailure() { g_armed = false; }

}  // namespace test_support

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
