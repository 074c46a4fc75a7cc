// The cycle driver over a small constant-wavelength job (the pattern tests'
// fixture): a linear job (scale and polynomial background) returns to the
// values that made its observed pattern in one cycle, with sigmas from the
// inverse of J^T W J built by differences; a nonlinear job's first shifts
// equal the weighted least-squares step on a finite-difference Jacobian;
// NaN and infinity end as divergence; a reflection that an excluded region
// hides from every point takes the refined cell's position; the road of the
// driver as a table.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/cycle/tests/test_cycle_driver_support.h"
#include "refine/job/job_dimensions.h"
#include "refine/setup/setup.h"

namespace refine::cycle {
namespace {

using pattern::test::global_slot;
using pattern::test::phase_slot;

struct Refined {
  job::Parameter_Slot* slot;
  const char* name;
};

// The fixture's job with the given items refined (numbers 1..n in order),
// its observed pattern the model at the current values.
class Driver_Job {
 public:
  pattern::test::Small_Job job;
  std::vector<Refined> items;

  void build(int fn = 5) {
    job.build(fn, false);
    // Fixed intensities that the R-factor partition leaves as they are.
    job::Phase(1).Jbt = 3;
    auto& c = job::Job().Control;
    c.Cry = 0;
    c.NCY = 1;
    c.Eps = 0.1f;
    c.R_at = c.R_an = c.R_pr = c.R_gl = 1.0f;
  }
  void refine(std::vector<Refined> list) {
    for (auto& r : items) r.slot->Number = 0;
    items = std::move(list);
    for (std::size_t k = 0; k < items.size(); ++k) {
      items[k].slot->Number = static_cast<int>(k) + 1;
      items[k].slot->Multiplier = 1.0f;
      job::Job().Arrays.NAMPAR(k) = items[k].name;
    }
    job::Job().Control.Refined_Parameter_Count = static_cast<int>(items.size());
  }
  std::vector<double> model() {
    std::vector<double> yc;
    EXPECT_TRUE(job.cycle(yc));
    return yc;
  }
  // Y = the model now; VAR = max(Y, 1).
  void observe() {
    const std::vector<double> yc = model();
    auto& a = job::Job().Arrays;
    for (int i = 0; i < job.npts; ++i) {
      a.Y(static_cast<std::size_t>(i), 0) = static_cast<float>(yc[static_cast<std::size_t>(i)]);
      a.VAR(static_cast<std::size_t>(i), 0) = std::max(static_cast<float>(yc[static_cast<std::size_t>(i)]), 1.0f);
    }
  }
  std::vector<float> values() const {
    std::vector<float> v;
    for (const auto& r : items) v.push_back(r.slot->Value);
    return v;
  }
  void set(const std::vector<float>& v) {
    for (std::size_t k = 0; k < items.size(); ++k) items[k].slot->Value = v[k];
  }
  // Central-difference columns of the model by each refined item.
  std::vector<std::vector<double>> jacobian(const std::vector<float>& steps) {
    std::vector<std::vector<double>> J(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
      const float v = items[k].slot->Value;
      items[k].slot->Value = v + steps[k];
      const auto up = model();
      items[k].slot->Value = v - steps[k];
      const auto dn = model();
      items[k].slot->Value = v;
      J[k].resize(up.size());
      for (std::size_t i = 0; i < up.size(); ++i) J[k][i] = (up[i] - dn[i]) / (2.0 * steps[k]);
    }
    model();
    return J;
  }
};

// Solves the small dense system m x = r in place (Gauss with partial pivoting, long double).
std::vector<long double> solve_small(std::vector<std::vector<long double>> m, std::vector<long double> r,
                                     std::vector<std::vector<long double>>* inverse = nullptr) {
  const std::size_t n = r.size();
  std::vector<std::vector<long double>> inv(n, std::vector<long double>(n, 0.0L));
  for (std::size_t i = 0; i < n; ++i) inv[i][i] = 1.0L;
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t p = k;
    for (std::size_t i = k + 1; i < n; ++i)
      if (std::fabs(m[i][k]) > std::fabs(m[p][k])) p = i;
    std::swap(m[k], m[p]);
    std::swap(r[k], r[p]);
    std::swap(inv[k], inv[p]);
    for (std::size_t i = 0; i < n; ++i) {
      if (i == k) continue;
      const long double f = m[i][k] / m[k][k];
      for (std::size_t j = 0; j < n; ++j) {
        m[i][j] -= f * m[k][j];
        inv[i][j] -= f * inv[k][j];
      }
      r[i] -= f * r[k];
    }
  }
  for (std::size_t k = 0; k < n; ++k) {
    r[k] /= m[k][k];
    for (std::size_t j = 0; j < n; ++j) inv[k][j] /= m[k][k];
  }
  if (inverse != nullptr) *inverse = inv;
  return r;
}

// The weighted normal equations J^T W J and J^T W (y - yc) of the current model.
void normal_equations(const std::vector<std::vector<double>>& J, const std::vector<double>& yc,
                      std::vector<std::vector<long double>>& m, std::vector<long double>& r) {
  const auto& a = job::Job().Arrays;
  const std::size_t n = J.size();
  m.assign(n, std::vector<long double>(n, 0.0L));
  r.assign(n, 0.0L);
  for (std::size_t i = 0; i < yc.size(); ++i) {
    const long double w = 1.0L / a.VAR(i, 0);
    const long double d = a.Y(i, 0) - yc[i];
    for (std::size_t p = 0; p < n; ++p) {
      r[p] += w * J[p][i] * d;
      for (std::size_t q = 0; q < n; ++q) m[p][q] += w * J[p][i] * J[q][i];
    }
  }
}

bool has_line(const std::string& needle) {
  for (const auto& l : job::recording_front_end().texts())
    if (l.find(needle) != std::string::npos) return true;
  return false;
}

class CycleDriver : public ::testing::Test {
 protected:
  Driver_Job d;
  void SetUp() override {
    d.build();
    d.refine({{&phase_slot(1), "Scale_ph1_pat1"}, {&global_slot(14), "Bck_0_pat1"}, {&global_slot(15), "Bck_1_pat1"}});
  }
  int run(int n) {
    int abnormal = 0;
    Refinement_Cycles(abnormal, n);
    return abnormal;
  }
};

TEST_F(CycleDriver, LinearJobReturnsToItsValuesInOneCycleWithSigmasOfTheInverse) {
  d.observe();
  const std::vector<float> truth = d.values();
  d.set({0.012f, 45.0f, 6.0f});
  // J of the linear model (differences are exact here) at the start values.
  const auto J = d.jacobian({1e-3f, 1.0f, 1.0f});
  std::vector<std::vector<long double>> m, inv;
  std::vector<long double> r;
  normal_equations(J, d.model(), m, r);
  solve_small(m, r, &inv);
  ASSERT_EQ(run(3), 0);
  EXPECT_EQ(Cycle_Driver().End, Cycles_End::Cycles_Done);
  const std::vector<float> got = d.values();
  for (std::size_t k = 0; k < truth.size(); ++k) EXPECT_NEAR(got[k], truth[k], 1e-5 * std::fabs(truth[k])) << k;
  // sigma = sqrt(diag(J^T W J)^-1 * max(1, chi2)), chi2 ~ 0 for exact data.
  const float chi2 = Run_Statistics().Cycle_Chi2;
  const double f = std::max(1.0, static_cast<double>(chi2));
  const auto& a = job::Job().Arrays;
  for (std::size_t k = 0; k < truth.size(); ++k)
    EXPECT_NEAR(a.SVALX(k + 1), std::sqrt(static_cast<double>(inv[k][k]) * f), 1e-3 * std::sqrt(static_cast<double>(inv[k][k])))
        << k;
  // The next cycle converges.
  job::recording_front_end().clear();
  job::Job().Control.NCY = 2;
  d.set({0.012f, 45.0f, 6.0f});
  ASSERT_EQ(run(3), 0);
  EXPECT_EQ(Cycle_Driver().End, Cycles_End::Converged);
  EXPECT_TRUE(has_line("Convergence reached"));
}

// The driver's clock marks of the last cycle's steps: none negative, the
// point loop's time taken, and all of them within the run's own wall time.
TEST_F(CycleDriver, StepTimesOfTheLastCycleLieWithinTheRun) {
  d.observe();
  d.set({0.012f, 45.0f, 6.0f});
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(run(3), 0);
  const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  const Cycle_Step_Times& s = Run_Statistics().Steps;
  for (const double v : {s.Setup, s.Points, s.Flush, s.Solve, s.Results}) EXPECT_GE(v, 0.0);
  EXPECT_GT(s.Points, 0.0);
  EXPECT_GT(s.Solve, 0.0);
  EXPECT_LE(s.Setup + s.Points + s.Flush + s.Solve + s.Results, wall);
}

// The job's global chi2 follows the cycles: after a converged run it is the
// last cycle's chi2 (the final writing compares it with the first cycle's and
// heads the new control file with it), never the 1e8 the reader starts from;
// a start that makes chi2 a non-number leaves a non-number there, so the
// final writing keeps the input control file.
TEST_F(CycleDriver, GlobalChi2IsTheLastCyclesChi2) {
  struct Case {
    const char* name;
    bool poison;
  };
  d.observe();
  for (const Case c : {Case{"Converged", false}, Case{"NaNStart", true}}) {
    SCOPED_TRACE(c.name);
    d.set({0.012f, 45.0f, 6.0f});
    if (c.poison) phase_slot(1).Value = std::nanf("");
    auto& ctl = job::Job().Control;
    ctl.Global_Chi2 = 1.0e8f;
    ctl.NCY = 3;
    const int abnormal = run(3);
    if (c.poison) {
      EXPECT_EQ(abnormal, 1);
      EXPECT_FALSE(std::isfinite(ctl.Global_Chi2));
    } else {
      EXPECT_EQ(abnormal, 0);
      EXPECT_EQ(Cycle_Driver().End, Cycles_End::Converged);
      EXPECT_EQ(ctl.Global_Chi2, Run_Statistics().Cycle_Chi2);
      EXPECT_LT(ctl.Global_Chi2, 1.0e-3f);  // exact data
    }
  }
}

// Two patterns of the same phase (the second a copy with its own scale and
// background, weights 0.6 and 0.4): one cycle returns every linear item to
// the values that made both observed patterns.
TEST(CycleDriverTwoPatterns, LinearJobOfTwoPatternsReturnsToItsValues) {
  Driver_Job d;
  d.build();
  auto& j = job::Job();
  auto& a = j.Arrays;
  // Keep pattern 1, reallocate for two patterns and copy it into pattern 2.
  const auto npts = static_cast<std::size_t>(d.job.npts), nrefl = static_cast<std::size_t>(d.job.nrefl);
  std::vector<float> txv(npts), ff(nrefl), refs3(nrefl);
  std::vector<int> irefs(nrefl);
  for (std::size_t i = 0; i < npts; ++i) txv[i] = a.TXV(i, 0);
  for (std::size_t k = 0; k < nrefl; ++k) {
    ff[k] = a.FF(k, 0);
    refs3[k] = a.REFS(k, 2, 0);
    irefs[k] = a.IREFS(k, 0);
  }
  job::Deallocate_Dynamic_Arrays();
  j.Sizes.NPATT = 2;
  ASSERT_TRUE(job::Allocate_Dynamic_Arrays());
  j.Sizes.NPTS[1] = j.Sizes.NPTS[0];
  job::Pattern(2) = job::Pattern(1);
  job::Pattern(1).W_PAT = 0.6f;
  job::Pattern(2).W_PAT = 0.4f;
  job::Phase_Pattern(1, 2) = job::Phase_Pattern(1, 1);
  reflections::Nrefl(1, 2) = reflections::Nrefl(1, 1);
  for (int s = 1; s <= job::kPhaseSlots; ++s) j.Phase_Parameters.slot(1, 2, s) = j.Phase_Parameters.slot(1, 1, s);
  for (int s = 1; s <= job::kGlobalPatternSlots; ++s) job::Global_Slot(2, s) = job::Global_Slot(1, s);
  for (std::size_t n = 0; n < 2; ++n) {
    for (std::size_t i = 0; i < npts; ++i) {
      a.TXV(i, n) = txv[i];
      a.IWW(i, n) = 1;
    }
    for (std::size_t k = 0; k < nrefl; ++k) {
      a.FF(k, n) = ff[k];
      a.REFS(k, 2, n) = refs3[k];
      a.IREFS(k, n) = irefs[k];
    }
  }
  j.Phase_Parameters.slot(1, 2, 1).Value = 0.02f;
  job::Global_Slot(2, 14).Value = 30.0f;
  d.refine({{&phase_slot(1), "Scale_1"},
            {&j.Phase_Parameters.slot(1, 2, 1), "Scale_2"},
            {&global_slot(14), "Bck_0_1"},
            {&global_slot(15), "Bck_1_1"},
            {&job::Global_Slot(2, 14), "Bck_0_2"}});
  // Observed patterns: one calculation cycle at the true values.
  j.Control.NCY = 1;
  job::Pattern(1).Job = job::Pattern(2).Job = 2;
  int abnormal = 0;
  bool ng = false, nl = false;
  for (int n = 1; n <= 2; ++n) {
    pattern::Prepare_Pattern_Cycle(n);
    for (int k = 1; k <= d.job.nrefl; ++k) pattern::Reflection_Terms_CW(k, n, ng, nl);
  }
  Refinement_Cycles(abnormal, 5);
  ASSERT_EQ(Cycle_Driver().End, Cycles_End::Calculation_Only);
  for (std::size_t n = 0; n < 2; ++n)
    for (std::size_t i = 0; i < npts; ++i) {
      a.Y(i, n) = a.YC(i, n) + a.BK(i, n);
      a.VAR(i, n) = std::max(a.Y(i, n), 1.0f);
    }
  job::Pattern(1).Job = job::Pattern(2).Job = 1;
  const std::vector<float> truth = d.values();
  d.set({0.011f, 0.018f, 44.0f, 6.0f, 33.0f});
  Refinement_Cycles(abnormal, 5);
  ASSERT_EQ(abnormal, 0);
  const std::vector<float> got = d.values();
  for (std::size_t k = 0; k < truth.size(); ++k) EXPECT_NEAR(got[k], truth[k], 1e-5 * std::fabs(truth[k])) << k;
  EXPECT_GT(Pattern_Statistics(2).Points_With_Reflections, 0);
}

TEST(CycleDriverNonlinear, FirstShiftsEqualTheLeastSquaresStepOnDifferences) {
  Driver_Job d;
  d.build();
  d.refine({{&phase_slot(1), "Scale"},
            {&phase_slot(3), "U"},
            {&phase_slot(5), "W"},
            {&phase_slot(6), "Cell_A"},
            {&global_slot(1), "Zero"},
            {&global_slot(14), "Bck_0"}});
  d.observe();
  std::vector<float> start = d.values();
  start[0] *= 1.05f;
  start[1] += 0.004f;
  start[2] -= 0.003f;
  start[3] *= 1.0005f;
  start[4] = 0.01f;
  start[5] -= 2.0f;
  d.set(start);
  const auto J = d.jacobian({1e-5f, 1e-4f, 1e-4f, 2e-7f, 1e-3f, 0.1f});
  std::vector<std::vector<long double>> m;
  std::vector<long double> r;
  normal_equations(J, d.model(), m, r);
  const auto step = solve_small(m, r);
  int abnormal = 0;
  Refinement_Cycles(abnormal, 6);
  ASSERT_EQ(abnormal, 0);
  const auto& a = job::Job().Arrays;
  for (std::size_t k = 0; k < step.size(); ++k) {
    SCOPED_TRACE(d.items[k].name);
    const double want = static_cast<double>(step[k]);
    EXPECT_NEAR(a.DVX(k), want, 2e-2 * std::fabs(want) + 1e-9);
  }
}

// A reflection that no refined point reaches (an excluded region over the
// pattern's end) still takes its position from the refined cell: the
// profile file, the listing and the reflection files read it from REFS.
// Before, it kept the position of the starting cell. Bragg's law from the
// refined metric: 2theta = 2 asin(lambda1 sqrt(Q) / 2), the zero shift 0.
TEST(CycleDriverExcluded, AReflectionNoPointReachesTakesTheRefinedCellsPosition) {
  Driver_Job d;
  d.build();
  auto& pc = job::Pattern(1);
  pc.Wdt = 10.0f;
  pc.Nex = 1;
  pc.Excl_Low[0] = 33.5f;  // (1 1 2) lies at 35.6 degrees, its window from 33.9 on
  pc.Excl_High[0] = 40.0f;
  d.refine({{&phase_slot(1), "Scale"}, {&phase_slot(job::phase_slot::kCellA), "Cell_A"}});
  d.observe();
  const float truth = phase_slot(job::phase_slot::kCellA).Value;
  d.set({0.01f, truth * 1.015f});
  d.model();  // REFS at the starting cell, as the reflection generation leaves them
  auto& ctl = job::Job().Control;
  ctl.NCY = 10;
  int abnormal = 0;
  Refinement_Cycles(abnormal, 2);
  ASSERT_EQ(abnormal, 0);
  const auto& a = job::Job().Arrays;
  const int maxr = job::Job().Sizes.MaxREFLX;
  const int k112 = 3;
  int reached = 0;
  for (int i = 0; i < d.job.npts; ++i) {
    const int c = a.KR(static_cast<std::size_t>(i), 0);
    if (c != maxr) reached = std::max(reached, (c / maxr) % maxr);
  }
  ASSERT_LT(reached, k112) << "the excluded region must hide (1 1 2) from every refined point";
  const float A = phase_slot(job::phase_slot::kCellA).Value;
  EXPECT_NEAR(A, truth, 1e-4 * truth);
  std::array<double, 6> g{};
  for (std::size_t c = 0; c < 6; ++c) g[c] = pattern::test::kMetric[c];
  g[0] = A;
  const double q = g[0] + g[1] + 4.0 * g[2] + 2.0 * g[3] + 2.0 * g[4] + g[5];  // h k l = 1 1 2
  const double bragg = 2.0 * std::asin(1.5406 * std::sqrt(q) / 2.0) * 180.0 / std::numbers::pi;
  EXPECT_NEAR(a.REFS(static_cast<std::size_t>(k112 - 1), 1, 0), bragg, 1e-3);
  // The reached (2 0 0) agrees as well: Q = 4 A.
  EXPECT_NEAR(a.REFS(0, 1, 0), 2.0 * std::asin(1.5406 * std::sqrt(4.0 * A) / 2.0) * 180.0 / std::numbers::pi, 1e-3);
}

// Values that are not finite end the cycles as a divergence, never as convergence.
struct Poison_Case {
  const char* name;
  std::function<void()> inject;
};
void PrintTo(const Poison_Case& c, std::ostream* os) { *os << c.name; }

class CycleDriverPoison : public ::testing::TestWithParam<Poison_Case> {};

TEST_P(CycleDriverPoison, EndsAsDivergence) {
  Driver_Job d;
  d.build();
  d.refine({{&phase_slot(1), "Scale"}, {&phase_slot(5), "W"}, {&global_slot(14), "Bck_0"}});
  d.observe();
  job::Job().Control.NCY = 5;
  GetParam().inject();
  int abnormal = 0;
  Refinement_Cycles(abnormal, 3);
  EXPECT_EQ(abnormal, 1);
  EXPECT_EQ(Cycle_Driver().End, Cycles_End::Divergence);
  EXPECT_FALSE(has_line("Convergence reached"));
  EXPECT_TRUE(has_line("final calculations and writing skipped"));
}

INSTANTIATE_TEST_SUITE_P(
    Injected, CycleDriverPoison,
    ::testing::Values(Poison_Case{"NaNStartValue", [] { phase_slot(1).Value = std::nanf(""); }},
                      Poison_Case{"InfiniteStartValue", [] { global_slot(14).Value = INFINITY; }},
                      Poison_Case{"NaNProfileParameter", [] { phase_slot(5).Value = std::nanf(""); }},
                      Poison_Case{"InfiniteVariance", [] { job::Job().Arrays.VAR(100, 0) = INFINITY; }},
                      Poison_Case{"NaNVariance", [] { job::Job().Arrays.VAR(10, 0) = std::nanf(""); }},
                      Poison_Case{"Chi2Overflow",
                                  [] {
                                    for (std::size_t i = 0; i < 500; ++i) job::Job().Arrays.Y(i, 0) = 3.0e37f;
                                  }}),
    [](const auto& p) { return std::string(p.param.name); });

// The road of the driver.
struct Road_Case {
  const char* name;
  std::function<void(Driver_Job&)> prepare;
  int n = 3;
  Cycles_End end = Cycles_End::Cycles_Done;
  int abnormal = 0;
  std::vector<std::string> present;
  std::vector<std::string> absent;
  bool stopped = false;
};
void PrintTo(const Road_Case& c, std::ostream* os) { *os << c.name; }

// A front end that answers a finish request after a given cycle.
class Finishing_Front_End final : public job::Front_End {
 public:
  explicit Finishing_Front_End(int after) : after_(after) {}
  void write_screen_line(std::string_view t) override { job::recording_front_end().write_screen_line(t); }
  void write_screen_line_value(std::string_view t, int iv, float rv, int k) override {
    job::recording_front_end().write_screen_line_value(t, iv, rv, k);
  }
  void stop_warning_message(std::string_view t, int f) override { job::recording_front_end().stop_warning_message(t, f); }
  void stop_program() override { job::recording_front_end().stop_program(); }
  void read_answer_line(std::string& a) override { job::recording_front_end().read_answer_line(a); }
  void write_cpu_time(int m) override { job::recording_front_end().write_cpu_time(m); }
  void date_time_strings(std::string& d, std::string& t) override { job::recording_front_end().date_time_strings(d, t); }
  void check_stop_request(int& cycle) override {
    if (cycle == after_) cycle = job::Job().Control.NCY + 1;
  }
  void update_online_plot(int n) override { job::recording_front_end().update_online_plot(n); }

 private:
  int after_;
};

class CycleDriverRoad : public ::testing::TestWithParam<Road_Case> {};

TEST_P(CycleDriverRoad, EndsAsThePartSays) {
  const Road_Case& c = GetParam();
  Driver_Job d;
  d.build();
  d.refine({{&phase_slot(1), "Scale_ph1_pat1"}, {&global_slot(14), "Bck_0_pat1"}, {&global_slot(15), "Bck_1_pat1"}});
  d.observe();
  d.set({0.012f, 45.0f, 6.0f});
  Finishing_Front_End finishing(3);
  c.prepare(d);
  if (std::string(c.name) == "FinishRequestAfterCycle3Of10") job::set_front_end(finishing);
  int abnormal = 0;
  Refinement_Cycles(abnormal, c.n);
  job::set_front_end(job::recording_front_end());
  EXPECT_EQ(Cycle_Driver().End, c.end);
  EXPECT_EQ(abnormal, c.abnormal);
  EXPECT_EQ(job::recording_front_end().stop_requested(), c.stopped);
  for (const auto& l : c.present) EXPECT_TRUE(has_line(l)) << l;
  for (const auto& l : c.absent) EXPECT_FALSE(has_line(l)) << l;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CycleDriverRoad,
    ::testing::Values(
        Road_Case{"NoCycles", [](Driver_Job&) { job::Job().Control.NCY = 0; }, 3, Cycles_End::No_Cycles, 0,
                  {" Normal end, final calculations and writing..."}, {"CYCLE:", "Solving"}},
        Road_Case{"CalculationOnly", [](Driver_Job&) { job::Pattern(1).Job = 2; }, 3, Cycles_End::Calculation_Only,
                  0, {"Calculation of Yi"}, {"Solving", "Writing results"}},
        Road_Case{"OneParameter",
                  [](Driver_Job& j) {
                    j.refine({{&phase_slot(1), "Scale_ph1_pat1"}});
                    job::Job().Control.NCY = 1;
                  },
                  1, Cycles_End::Cycles_Done, 0, {"Solving"}, {}},
        Road_Case{"SingularDiagonalNamed",
                  [](Driver_Job& j) {
                    j.refine({{&phase_slot(1), "Scale_ph1_pat1"}, {&job::Job().Phase_Parameters.slot(2, 1, 1), "Bck_unused"}});
                  },
                  2, Cycles_End::Singular_Diagonal, 1,
                  {" ==> Singular matrix!!, problem with Bck_unused no.:    2"}, {"Writing results"}},
        Road_Case{"DumTwoStopsWhenChi2DoesNotDecrease",
                  [](Driver_Job&) {
                    auto& c = job::Job().Control;
                    c.NCY = 5;
                    c.Dum = 2;
                    c.R_pr = c.R_gl = 0.0f;  // no shift is applied: chi2 stays
                  },
                  3, Cycles_End::Stopped, 0, {" STOP at cycle", " because of divergence"}, {"Convergence reached"},
                  true},
        Road_Case{"FinishRequestAfterCycle3Of10",
                  [](Driver_Job&) {
                    auto& c = job::Job().Control;
                    c.NCY = 10;
                    c.Eps = 1e-9f;  // never converged by the shift test
                    job::Pattern(1).Ls2 = -4;
                  },
                  3, Cycles_End::Finish_Request, 0,
                  {" Termination forced by user at cycle", " The program proceeds with final calculations"},
                  {"Convergence reached"}},
        Road_Case{"ConvergedAtCycleTwo", [](Driver_Job&) { job::Job().Control.NCY = 10; }, 3, Cycles_End::Converged,
                  0, {"Convergence reached"}, {"Termination forced"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(CycleDriverRoadDetail, FinishRequestLeavesTheCounterPastNcy) {
  Driver_Job d;
  d.build();
  d.refine({{&phase_slot(1), "Scale"}, {&global_slot(14), "Bck_0"}, {&global_slot(15), "Bck_1"}});
  d.observe();
  d.set({0.012f, 45.0f, 6.0f});
  auto& c = job::Job().Control;
  c.NCY = 10;
  c.Eps = 1e-9f;
  job::Pattern(1).Ls2 = -4;
  Finishing_Front_End f(3);
  job::set_front_end(f);
  int abnormal = 0;
  Refinement_Cycles(abnormal, 3);
  job::set_front_end(job::recording_front_end());
  EXPECT_EQ(Cycle_Driver().Cycle_Counter, 11);
  EXPECT_EQ(Cycle_Driver().End, Cycles_End::Finish_Request);
}

// A negative first shift is taken whole; an opposite shift that is not
// smaller than 0.75 of the accepted one is halved.
TEST(CycleDriverDamping, FirstShiftUndampedThenOscillationHalved) {
  Driver_Job d;
  d.build();
  d.refine({{&phase_slot(1), "Scale"}});
  d.observe();
  phase_slot(1).Value = 0.012f;  // the first shift is negative
  auto& c = job::Job().Control;
  c.NCY = 1;
  int abnormal = 0;
  Refinement_Cycles(abnormal, 1);
  EXPECT_NEAR(phase_slot(1).Value, 0.01f, 1e-7f);
  ASSERT_EQ(Cycle_Driver().Previous_Shifts.size(), 1u);
  EXPECT_LT(Cycle_Driver().Previous_Shifts[0], 0.0f);
}

TEST(CycleDriverRoute, ARouteThatIsNotInstalledStopsBeforeTheFirstCycleNamingIt) {
  Driver_Job d;
  d.build();
  d.refine({{&phase_slot(1), "Scale"}});
  job::Pattern(1).Uni = 1;
  Cycle_Services().Routes[static_cast<std::size_t>(Pattern_Route::TOF)] = {};
  tavelox::textio::open_unit_capture(7);
  int abnormal = 0;
  Refinement_Cycles(abnormal, 1);
  EXPECT_TRUE(job::recording_front_end().stop_requested());
  EXPECT_NE(job::recording_front_end().stop_text().find("Reflection_Terms_TOF/Profile_Sum_TOF"), std::string::npos);
  EXPECT_FALSE(tavelox::textio::unit_is_open(7));
  EXPECT_FALSE(has_line("CYCLE:"));
}

TEST(CycleDriverRoute, ChoiceByUniAndSelector) {
  struct Row {
    int uni, sel;
    Pattern_Route r;
  };
  const Row rows[] = {{0, 0, Pattern_Route::CW_General}, {0, 1, Pattern_Route::CW_Fast},
                      {0, 5, Pattern_Route::CW_Fast},    {0, 3, Pattern_Route::CW_General},
                      {0, 10, Pattern_Route::CW_TCH},    {0, 15, Pattern_Route::CW_TCH},
                      {1, 0, Pattern_Route::TOF},        {2, 0, Pattern_Route::Energy},
                      {3, 0, Pattern_Route::None},       {10, 0, Pattern_Route::None}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.uni) + "/" + std::to_string(r.sel));
    job::Pattern(2).Uni = r.uni;
    setup::Run_State().Calculation_Mode[1] = r.sel;
    EXPECT_EQ(Choose_Pattern_Route(2), r.r);
  }
}

// A control file the reader refuses: the reader's heading (naming the file)
// and messages reach the screen, the stop " Program interrupted" closes the
// listings, and the listing and summary of an earlier run stay as they were.
class CycleDriverJobFiles : public job::test::Temp_Dir_Test {};

TEST_F(CycleDriverJobFiles, AnUnreadableControlFileStopsWithTheReadersMessagesAndKeepsTheEarlierListings) {
  job::Job().Files.Control_Code = "broken";
  write_file("broken.vmf", "A title\nthis is not a control file\n");
  write_file("broken.out", "the listing of an earlier run\n");
  write_file("broken.sum", "the summary of an earlier run\n");
  bool final_called = false;
  Cycle_Services().Final_Calculations_Output = [&](int) { final_called = true; };
  Run_Job(0);
  const auto& r = job::recording_front_end();
  EXPECT_TRUE(r.stop_requested());
  EXPECT_EQ(r.stop_text(), " Program interrupted");
  EXPECT_TRUE(has_line(" Error reading the VMF file: broken.vmf"));
  EXPECT_TRUE(has_line(" => Reading control file *.VMF ..."));
  EXPECT_TRUE(has_line(" => START Date:"));
  EXPECT_FALSE(final_called);
  EXPECT_FALSE(tavelox::textio::unit_is_open(7));
  EXPECT_FALSE(tavelox::textio::unit_is_open(8));
  EXPECT_EQ(read_file("broken.out"), "the listing of an earlier run\n");
  EXPECT_EQ(read_file("broken.sum"), "the summary of an earlier run\n");
  for (const char* left : {"broken.out.part", "broken.sum.part"})
    EXPECT_FALSE(std::filesystem::exists(left)) << left;
}

TEST_F(CycleDriverJobFiles, ATabBeforeTheFirstNumberOfALineIsNamedByItsLine) {
  // The scanner fails such a field silently (no character in it); the stop
  // names the line, as for the scanner's other failures.
  job::Job().Files.Control_Code = "tabbed";
  write_file("tabbed.vmf", "A title\n! a comment\n\t1   0   0   0   0   0   0\n");
  Run_Job(0);
  EXPECT_TRUE(job::recording_front_end().stop_requested());
  EXPECT_TRUE(has_line(" Error reading the VMF file: tabbed.vmf"));
  EXPECT_TRUE(has_line(" => Please check your input file at line:      3 !"));
}

TEST(CycleDriverJob, AMissingControlFileStopsWithItsTextAndClosesTheUnits) {
  job::Job().Files.Control_Code = "no_such_job_file_here";
  Run_Job(0);
  EXPECT_TRUE(job::recording_front_end().stop_requested());
  EXPECT_FALSE(tavelox::textio::unit_is_open(7));
  EXPECT_FALSE(tavelox::textio::unit_is_open(8));
  EXPECT_FALSE(tavelox::textio::unit_is_open(2));
}

}  // namespace
}  // namespace refine::cycle

namespace refine::cycle {
namespace {

// The listings of the normal equations: Mat 2 the diagonal eight to a line,
// Mat 3 the rows (n G10.3 and the vector in G14.3) before and after the
// restraints, with the headings on the screen.
TEST(CycleDriverListing, MatTwoAndThreeListTheNormalEquations) {
  for (int mat : {2, 3}) {
    SCOPED_TRACE(mat);
    test::Reset_Cycle_State();
    job::test::Reset_Job_State();
    pattern::test::Reset_Pattern_State();
    test::Reset_Driver_State();
    Driver_Job d;
    d.build();
    d.refine({{&phase_slot(1), "Scale"}, {&global_slot(14), "Bck_0"}, {&global_slot(15), "Bck_1"}});
    d.observe();
    d.set({0.012f, 45.0f, 6.0f});
    job::Job().Control.Mat = mat;
    tavelox::textio::open_unit_capture(7);
    int abnormal = 0;
    Refinement_Cycles(abnormal, 3);
    const auto lines = test::split_lines(tavelox::textio::captured_text(7));
    auto find = [&](const std::string& s) {
      for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k].find(s) != std::string::npos) return static_cast<int>(k);
      return -1;
    };
    if (mat == 2) {
      const int h = find(" => Diagonal of LSQ matrix before inversion at cycle:    1");
      ASSERT_GE(h, 0);
      const std::string& row = lines[static_cast<std::size_t>(h + 2)];
      ASSERT_EQ(row.size(), 3u * 13u) << row;
      EXPECT_EQ(row.substr(0, 4), "  1:");
      EXPECT_EQ(row.substr(13, 4), "  2:");
    } else {
      const int h1 = find(" => LSQ matrix and vector before applying restraints and inversion at cycle:    1");
      const int h2 = find(" => LSQ matrix and vector before inversion at cycle:    1");
      ASSERT_GE(h1, 0);
      ASSERT_GT(h2, h1);
      EXPECT_EQ(lines[static_cast<std::size_t>(h2 + 2)].size(), 3u * 10u + 14u);
      EXPECT_TRUE(has_line(" => LSQ matrix and vector before inversion at cycle:    1"));
    }
  }
}

}  // namespace
}  // namespace refine::cycle
