#include <gtest/gtest.h>
TEST(PropagationVectorsProgram, Placeholder) {}
