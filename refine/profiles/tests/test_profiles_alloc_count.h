// Counting of the program's allocations while a test asks for it: the
// replaced global operator new (test_profiles_alloc_count.cpp) counts.
#ifndef REFINE_PROFILES_TESTS_TEST_PROFILES_ALLOC_COUNT_H
#define REFINE_PROFILES_TESTS_TEST_PROFILES_ALLOC_COUNT_H

#include <cstddef>

namespace refine::profiles::test {

extern bool g_count_allocations;
extern std::size_t g_allocations;

}  // namespace refine::profiles::test

#endif
