// The cycle module's state and its reset.
#include <memory>

#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/cycle/cycle_internal.h"
#include "refine/cycle/cycle_magnetic.h"
#include "refine/integrated/integrated.h"
#include "refine/pattern/pattern.h"

namespace refine::cycle {

namespace detail {

// The state is made on the first call and kept until exit. The resets below overwrite its members
// in place, so a reference handed out earlier then shows the cleared values.
Cycle_Module_State& state() noexcept {
  static const std::unique_ptr<Cycle_Module_State> s = std::make_unique<Cycle_Module_State>();
  return *s;
}

// Parameter numbers count from 1 and VX from 0, so p = 3 reads a(2). A number below 1 or past the
// array gives 0.
float vx(int p) noexcept {
  const auto& a = job::Job().Arrays.VX;
  return p >= 1 && static_cast<std::size_t>(p) <= a.size() ? a(static_cast<std::size_t>(p - 1)) : 0.0f;
}

float rjac(int p, int q) noexcept {
  const auto& a = job::Job().Arrays.RJAC;
  const std::size_t n = a.extent(0);
  // The lower bounds are needed besides the sizes: a 0 would pass the size tests and then wrap in
  // p - 1.
  if (p < 1 || q < 1 || static_cast<std::size_t>(p) > n || static_cast<std::size_t>(q) > a.extent(1)) return 0.0f;
  return a(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(q - 1));
}

// VALX and SVALX are indexed by the parameter number itself, DVX by the number less one: p = 3
// writes VALX(3), SVALX(3) and DVX(2). Each array has its own bound test, so a short one is
// skipped and the others are still written.
void record_parameter(int p, float value, float sigma, float shift) noexcept {
  auto& a = job::Job().Arrays;
  const auto i = static_cast<std::size_t>(p);
  if (p < 1) return;
  if (i < a.VALX.size()) a.VALX(i) = value;
  if (i < a.SVALX.size()) a.SVALX(i) = sigma;
  if (i - 1 < a.DVX.size()) a.DVX(i - 1) = shift;
}

int refined_count() noexcept { return job::Job().Control.Refined_Parameter_Count; }

}  // namespace detail

// The number counts from 1 and is not checked here; the caller must keep it in range.
Pattern_Statistics_Type& Pattern_Statistics(int n) noexcept {
  return detail::state().Statistics[static_cast<std::size_t>(n - 1)];
}
Run_Statistics_Type& Run_Statistics() noexcept { return detail::state().Run; }
Phase_Restraint_Statistics_Type& Phase_Restraint_Statistics(int phase) noexcept {
  return detail::state().Restraints[static_cast<std::size_t>(phase - 1)];
}
const Phase_Shift_Work& Last_Phase_Shift_Work() noexcept { return detail::state().Work; }
// The phase index runs fastest: phase 2 of pattern 3 is element 1 + 2 * kMaxPhases. Neither number
// is checked.
Volume_Data& Phase_Volume_Data(int phase, int pattern) noexcept {
  return detail::state().Volumes[static_cast<std::size_t>(phase - 1) +
                                 static_cast<std::size_t>(job::kMaxPhases) * static_cast<std::size_t>(pattern - 1)];
}

namespace detail {
Point_Background_Function default_point_background() noexcept {
  return [](int i, int n) { return pattern::Get_Point_Background(i, n); };
}
Magnetic_Cycle_Results_Function default_magnetic_results() noexcept { return &Magnetic_Cycle_Results; }
SX_Reflection_List_Function default_sx_reflection_list() noexcept { return &integrated::SX_Reflection_List; }
}  // namespace detail

void Set_Point_Background(Point_Background_Function f) noexcept { detail::state().Background = f; }
void Set_Magnetic_Cycle_Results(Magnetic_Cycle_Results_Function f) noexcept { detail::state().Magnetic = f; }
void Set_SX_Reflection_List(SX_Reflection_List_Function f) noexcept { detail::state().SX_Reflections = f; }
void Set_Thermal_Ellipsoids(Thermal_Ellipsoids_Function f) noexcept { detail::state().Thermal_Ellipsoids = f; }

// With a null function set, the background comes from the job's BK array, where a point or pattern
// outside the array gives 0.
float Point_Background(int i, int n) {
  auto& s = detail::state();
  if (s.Background != nullptr) return s.Background(i, n);
  const auto& bk = job::Job().Arrays.BK;
  if (i < 1 || n < 1 || static_cast<std::size_t>(i) > bk.extent(0) || static_cast<std::size_t>(n) > bk.extent(1))
    return 0.0f;
  return bk(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(n - 1));
}

// Clears the results of a run but keeps the four functions set through the setters; Reset_Cycle
// also puts those back to their defaults.
void Reset_Cycle_Run() {
  auto& s = detail::state();
  s.Statistics.fill(Pattern_Statistics_Type{});
  s.Run = {};
  for (auto& r : s.Restraints) r = {};
  s.Work = {};
  s.Volumes.fill(Volume_Data{});
  s.Magnetic_Anisotropic_Met = false;
  Reset_Cycle_Driver_Run();
}

namespace {
// The constant exists for its initializer, which registers the reset during static initialization.
[[maybe_unused]] const bool kRunReset = job::Register_Run_Reset("cycle.state", &Reset_Cycle_Run);
}  // namespace

void Reset_Cycle() {
  auto& s = detail::state();
  s.Statistics.fill(Pattern_Statistics_Type{});
  s.Run = {};
  for (auto& r : s.Restraints) r = {};
  s.Work = {};
  s.Volumes.fill(Volume_Data{});
  s.Background = detail::default_point_background();
  s.Magnetic = detail::default_magnetic_results();
  s.SX_Reflections = detail::default_sx_reflection_list();
  s.Thermal_Ellipsoids = nullptr;
  s.Magnetic_Anisotropic_Met = false;
  Reset_Cycle_Driver();
}

}  // namespace refine::cycle
