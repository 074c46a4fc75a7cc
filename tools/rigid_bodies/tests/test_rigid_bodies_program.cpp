#include <gtest/gtest.h>
TEST(RigidBodiesProgram, Placeholder) {}
