// The state of the job and cycle drivers and of the agreement sums, shared
// by their sources.
#ifndef REFINE_CYCLE_CYCLE_DRIVER_DETAIL_H
#define REFINE_CYCLE_CYCLE_DRIVER_DETAIL_H

#include <array>

#include "refine/cycle/cycle_driver.h"
#include "refine/job/job_data.h"

namespace refine::cycle::detail {

struct Driver_Module_State {
  Cycle_Driver_State Driver;
  std::array<float, job::kMaxPatterns> Scor{};
  std::array<Pattern_Route, job::kMaxPatterns> Routes{};  // decided before the first cycle
};
Driver_Module_State& driver_state() noexcept;

// Units 7, 8 and 2 finished and closed (those that are open).
void close_result_units();

}  // namespace refine::cycle::detail

#endif
