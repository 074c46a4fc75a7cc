// The state of the job and cycle drivers and of the agreement sums, shared
// by their sources.
#ifndef REFINE_CYCLE_CYCLE_DRIVER_DETAIL_H
#define REFINE_CYCLE_CYCLE_DRIVER_DETAIL_H

#include <array>
#include <vector>

#include "refine/cycle/cycle_driver.h"
#include "refine/job/job_data.h"

namespace refine::cycle::detail {

// What a point gives the agreement sums of its pattern, formed over the
// cores before the sums run over the points in order.
struct Agreement_Point_Terms {
  double y = 0.0, b = 0.0, yc = 0.0, w = 0.0, e = 0.0, inv = 0.0;
  float net_difference = 0.0f;  // Y - background - YC in single precision (Scor's difference)
  bool excluded = false, bragg = false, not_finite = false;
};
// What a Bragg point gives the serial correlation, from its own terms and
// those of the Bragg point before it: whether it continues a run of
// residuals of one sign; in a run, its additions to the run's weight and to
// the sum; else the weight the new run starts from (in W).
struct Correlation_Point_Terms {
  double W = 0.0, G = 0.0;
  bool In_Run = false;
};
// A pattern's point terms (index = point), its excluded regions as point
// ranges, and whether the terms are formed for the next Calc_Scor; the
// correlation terms (index = point) in the last cycle's.
struct Agreement_Terms {
  std::vector<Agreement_Point_Terms> Points;
  std::vector<Correlation_Point_Terms> Correlation;
  std::array<std::array<int, 2>, 30> Regions{};
  int Regions_Count = 0, Point_Count = 0;
  bool Formed = false;
};

struct Driver_Module_State {
  Cycle_Driver_State Driver;
  std::array<float, job::kMaxPatterns> Scor{};
  std::array<Agreement_Terms, job::kMaxPatterns> Agreement{};
  std::array<Pattern_Route, job::kMaxPatterns> Routes{};  // decided before the first cycle
};
Driver_Module_State& driver_state() noexcept;

// Units 7, 8 and 2 finished and closed (those that are open).
void close_result_units();

}  // namespace refine::cycle::detail

#endif
