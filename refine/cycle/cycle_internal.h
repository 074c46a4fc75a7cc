// Shared helpers of the cycle module's sources: the state it keeps, element
// access to the job's dynamic arrays by 1-based numbers, and the write of one
// formatted record to a run unit.
#ifndef REFINE_CYCLE_CYCLE_INTERNAL_H
#define REFINE_CYCLE_CYCLE_INTERNAL_H

#include <array>
#include <cmath>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "foundations/textio_format.h"
#include "refine/cycle/cycle.h"
#include "refine/job/job_data.h"
#include "refine/job/job_run_files.h"

namespace refine::cycle::detail {

namespace tx = tavelox::textio;

inline constexpr int kOut = job::kListingUnit;  // ".out"
inline constexpr int kSum = job::kSummaryUnit;  // ".sum"
inline constexpr int kRpa = job::kParameterUnit;  // ".rpa"

Point_Background_Function default_point_background() noexcept;
Magnetic_Cycle_Results_Function default_magnetic_results() noexcept;
SX_Reflection_List_Function default_sx_reflection_list() noexcept;

struct Cycle_Module_State {
  std::array<Pattern_Statistics_Type, job::kMaxPatterns> Statistics{};
  Run_Statistics_Type Run;
  std::array<Phase_Restraint_Statistics_Type, job::kMaxPhases> Restraints{};
  Phase_Shift_Work Work;
  std::array<Volume_Data, static_cast<std::size_t>(job::kMaxPhases) * job::kMaxPatterns> Volumes{};
  // The pattern route's background and this module's magnetic results are
  // there from the start; the others are installed by the program.
  Point_Background_Function Background = default_point_background();
  Magnetic_Cycle_Results_Function Magnetic = default_magnetic_results();
  SX_Reflection_List_Function SX_Reflections = default_sx_reflection_list();
  Thermal_Ellipsoids_Function Thermal_Ellipsoids = nullptr;
  // Raised for the rest of an End_Of_Cycle_Results call once a magnetic
  // phase with an atom of N_t 3 has been met.
  bool Magnetic_Anisotropic_Met = false;
};
Cycle_Module_State& state() noexcept;

// One formatted write to a unit (a no-op when the unit is not open); each
// layout parsed once.
inline void put(int unit, std::string_view layout, std::initializer_list<tx::OutItem> items) {
  tx::write(unit, tx::Format::cached(layout), items);
}
inline void put(int unit, std::string_view layout, const std::vector<tx::OutItem>& items) {
  tx::write(unit, tx::Format::cached(layout), std::span<const tx::OutItem>(items.data(), items.size()));
}
inline void line(int unit, std::string_view text) { tx::write_record(unit, text); }

// Element p (1-based) of a per-parameter array, or a fallback outside it.
template <class A>
inline auto par(const A& a, int p, decltype(a(0)) fallback) noexcept {
  return p >= 1 && static_cast<std::size_t>(p) <= a.size() ? a(static_cast<std::size_t>(p - 1)) : fallback;
}
// VX(p) and RJAC(p, p) of the solved normal equations (0 outside).
float vx(int p) noexcept;
float rjac(int p, int q) noexcept;
// VALX, SVALX, DVX of parameter p (VALX and SVALX index from 0).
void record_parameter(int p, float value, float sigma, float shift) noexcept;

// The integer part of x (toward zero), saturated to the range of int; NaN gives 0.
inline int trunc_int(double x) noexcept {
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return 2147483647;
  if (x <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(x);
}
inline float finite_or_zero(float v) noexcept { return std::isfinite(v) ? v : 0.0f; }
inline float safe_div(float a, float b) noexcept { return b == 0.0f ? 0.0f : finite_or_zero(a / b); }
inline float safe_sqrt(float v) noexcept { return v > 0.0f && std::isfinite(v) ? std::sqrt(v) : 0.0f; }

// The number of refined parameters of the run.
int refined_count() noexcept;

}  // namespace refine::cycle::detail

#endif
