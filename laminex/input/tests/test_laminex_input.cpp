#include <gtest/gtest.h>
#include "laminex/input/laminex_input.h"
TEST(LaminexInput, Placeholder) { SUCCEED(); }
