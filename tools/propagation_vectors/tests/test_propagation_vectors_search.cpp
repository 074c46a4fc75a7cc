#include <gtest/gtest.h>
TEST(PropagationVectorsSearch, Placeholder) {}
