#include <gtest/gtest.h>
TEST(Pattern_Order, Placeholder) {}
