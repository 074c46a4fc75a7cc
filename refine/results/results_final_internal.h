// Shared helpers of the final writing's sources: the state it keeps, element
// access to the job's per-pattern columns by 1-based numbers, and one
// formatted record to a run unit.
#ifndef REFINE_RESULTS_RESULTS_FINAL_INTERNAL_H
#define REFINE_RESULTS_RESULTS_FINAL_INTERNAL_H

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>

#include "foundations/textio_format.h"
#include "refine/job/job_data.h"
#include "refine/job/job_run_files.h"
#include "refine/results/results_files.h"
#include "refine/results/results_final.h"

namespace refine::results::detail {

namespace tx = tavelox::textio;

inline constexpr int kOut = job::kListingUnit;
inline constexpr int kSum = job::kSummaryUnit;
inline constexpr int kRpa = job::kParameterUnit;
inline constexpr int kSimUnit = 14;
inline constexpr int kBacUnit = job::kBackgroundUnit;

struct Final_Writing_State {
  Phase_Agreement_Tables_Type Agreement;
  std::array<float, job::kMaxPatterns> Max_Intensity{};
  std::array<float, job::kMaxPatterns> Min_Background = [] {
    std::array<float, job::kMaxPatterns> a{};
    a.fill(1.0e20f);
    return a;
  }();
  std::array<bool, job::kMaxPatterns> TOF_Flags{};
  int Tof_Unit = 0;               // the open resolution look-up table (0: none)
  Microstructure_Sums Micro;      // sums of the phase being treated
};
Final_Writing_State& state() noexcept;

inline void put(int unit, std::string_view layout, std::initializer_list<tx::OutItem> items) {
  tx::write(unit, tx::Format::parse(layout), items);
}
inline void line(int unit, std::string_view text) { tx::write_record(unit, text); }

// The points of pattern n held in the arrays (NPTS limited by the rows of
// every point column: TXV holds one row more than the others).
inline int point_count(int n) noexcept {
  const auto& j = job::Job();
  const int np = j.Sizes.NPTS[static_cast<std::size_t>(n - 1)];
  const auto& a = j.Arrays;
  const auto rows = static_cast<int>(std::min({a.TXV.extent(0), a.Y.extent(0), a.YC.extent(0), a.VAR.extent(0),
                                               a.BK.extent(0)}));
  const bool have = j.Arrays.TXV.extent(1) >= static_cast<std::size_t>(n) && j.Arrays.Y.extent(1) >= static_cast<std::size_t>(n) &&
                    j.Arrays.YC.extent(1) >= static_cast<std::size_t>(n);
  return have ? std::clamp(np, 0, rows) : 0;
}
// The reflections of pattern n: the rows of all its phases together.
inline int reflection_count(int n) noexcept {
  const auto& j = job::Job();
  int k = 0;
  for (int l = 1; l <= std::clamp(j.Control.Nph, 0, job::kMaxPhases); ++l) k += std::max(0, job::Phase_Pattern(l, n).Nrefl);
  const bool have = j.Arrays.IREFS.extent(1) >= static_cast<std::size_t>(n);
  return have ? std::min(k, static_cast<int>(j.Arrays.IREFS.extent(0))) : 0;
}
// Element (i, n) of a per-point or per-reflection column, i and n 1-based.
template <class A>
inline auto& col(A& a, int i, int n) noexcept {
  return a(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(n - 1));
}

inline float safe_div(float a, float b) noexcept {
  if (b == 0.0f) return 0.0f;
  const float q = a / b;
  return std::isfinite(q) ? q : 0.0f;
}

// An active pattern, a simulated one.
inline bool active(int n) noexcept { return job::Job().Sizes.Pattern_Flag[static_cast<std::size_t>(n - 1)] != 0; }
inline bool simulated(int n) noexcept {
  const int jb = job::Pattern(n).Job;
  return std::abs(jb) > 1 && jb != 4;
}
inline int pattern_total() noexcept { return std::clamp(job::Job().Sizes.NPATT, 0, job::kMaxPatterns); }
inline int phase_total() noexcept { return std::clamp(job::Job().Control.Nph, 0, job::kMaxPhases); }

// True when the phase contributes to none of the active patterns.
bool phase_without_pattern(int phase) noexcept;
// The trimmed phase name.
std::string phase_name(int phase);

// The cell volume of phase m in pattern n with its variance and the scale's
// (cycle::Phase_Volume_Data); a job that ran no least-squares cycle (a
// calculation) has none, and takes the volume of the phase's cell, exact.
std::array<float, 3> phase_volume(int m, int n);

}  // namespace refine::results::detail

#endif
