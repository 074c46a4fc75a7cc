// Local time from the system clock (POSIX clock_gettime and localtime_r, so
// the time zone of the environment applies), or the time a test fixed.
#include "platform/os/os_clock.h"

#include <ctime>

namespace platform::os {
namespace {

std::optional<LocalTime>& fixed_time() noexcept {
  static std::optional<LocalTime> t;
  return t;
}

}  // namespace

LocalTime local_time() noexcept {
  if (fixed_time().has_value()) return *fixed_time();
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  const std::time_t secs = ts.tv_sec;
  LocalTime out;
  if (::localtime_r(&secs, &tm) == nullptr) return out;
  out.year = tm.tm_year + 1900;
  out.month = tm.tm_mon + 1;
  out.day = tm.tm_mday;
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  out.second = tm.tm_sec;
  out.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
  return out;
}

std::optional<LocalTime> set_fixed_local_time(std::optional<LocalTime> t) noexcept {
  std::optional<LocalTime> previous = fixed_time();
  fixed_time() = t;
  return previous;
}

}  // namespace platform::os
