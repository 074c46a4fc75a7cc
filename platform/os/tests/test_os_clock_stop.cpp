// Tests of the platform clock and the orderly stop.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>

#include "platform/os/os_clock.h"
#include "platform/os/os_stop.h"

namespace platform::os {
namespace {

TEST(Clock, FixedTimeIsReturnedUntilReleased) {
  const LocalTime t{2011, 3, 5, 14, 7, 9, 250};
  const auto before = set_fixed_local_time(t);
  EXPECT_FALSE(before.has_value());
  EXPECT_EQ(local_time(), t);
  const auto previous = set_fixed_local_time(std::nullopt);
  ASSERT_TRUE(previous.has_value());
  EXPECT_EQ(*previous, t);
}

TEST(Clock, SystemTimeIsPlausibleAndInRange) {
  set_fixed_local_time(std::nullopt);
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  const LocalTime t = local_time();
  EXPECT_EQ(t.year, tm.tm_year + 1900);  // a year boundary between the calls is not expected
  EXPECT_GE(t.month, 1);
  EXPECT_LE(t.month, 12);
  EXPECT_GE(t.day, 1);
  EXPECT_LE(t.day, 31);
  EXPECT_GE(t.millisecond, 0);
  EXPECT_LE(t.millisecond, 999);
}

int g_stops = 0;
int g_status = -1;
void record_stop(int status) {
  ++g_stops;
  g_status = status;
}

TEST(Stop, ReplacedHandlerObservesTheStop) {
  const StopHandler old = set_stop_handler(record_stop);
  EXPECT_EQ(old, nullptr);
  stop_program();
  stop_program(3);
  EXPECT_EQ(g_stops, 2);
  EXPECT_EQ(g_status, 3);
  EXPECT_EQ(set_stop_handler(nullptr), &record_stop);
}

TEST(StopDeathTest, DefaultHandlerExitsNormallyAfterFlushing) {
  // Text left in the stdio buffer must reach the stream before the exit.
  EXPECT_EXIT(
      {
        std::fputs("last words", stderr);
        std::fputs("buffered", stdout);
        stop_program(0);
      },
      testing::ExitedWithCode(0), "last words");
}

}  // namespace
}  // namespace platform::os
