#include <gtest/gtest.h>
#include "platform/plot/plot_graph.h"
TEST(Plot, Smoke) { EXPECT_FALSE(platform::plot::axis_ticks(0, 1).empty()); }
