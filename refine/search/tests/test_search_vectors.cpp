/*
 * An empty GoogleTest case that passes once the search-vectors header compiles.
 */
#include <gtest/gtest.h>
#include "refine/search/search_vectors.h"
TEST(SearchVectors, Placeholder) {}
