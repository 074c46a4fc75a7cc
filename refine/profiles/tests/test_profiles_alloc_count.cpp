// The global operator new of the profiles tests, counting while asked to. In
// its own file so that no caller sees it inline.
#include <cstdlib>
#include <new>

#include "refine/profiles/tests/test_profiles_alloc_count.h"

namespace refine::profiles::test {

bool g_count_allocations = false;
std::size_t g_allocations = 0;

}  // namespace refine::profiles::test

void* operator new(std::size_t n) {
  if (refine::profiles::test::g_count_allocations) ++refine::profiles::test::g_allocations;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
