#include <gtest/gtest.h>
TEST(LaminexStackingBuild, Links) { SUCCEED(); }
