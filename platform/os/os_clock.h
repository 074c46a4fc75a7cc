// The system clock of the platform layer: the local date and time with
// milliseconds. Tests fix the clock to a given instant so that time stamps
// are reproducible; the fixed time is process-wide until released.
#ifndef PLATFORM_OS_CLOCK_H
#define PLATFORM_OS_CLOCK_H

#include <optional>

namespace platform::os {

struct LocalTime {
  int year = 1970;
  int month = 1;        // 1..12
  int day = 1;          // 1..31
  int hour = 0;         // 0..23
  int minute = 0;
  int second = 0;       // 0..60 (a leap second)
  int millisecond = 0;  // 0..999
  friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

// The current local time, or the fixed time while one is set.
LocalTime local_time() noexcept;

// Fixes the clock at t (nothing: back to the system clock); returns the
// fixed time that was in force before.
std::optional<LocalTime> set_fixed_local_time(std::optional<LocalTime> t) noexcept;

}  // namespace platform::os

#endif
