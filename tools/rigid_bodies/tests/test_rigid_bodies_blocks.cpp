#include <gtest/gtest.h>
TEST(RigidBodiesBlocks, Placeholder) {}
