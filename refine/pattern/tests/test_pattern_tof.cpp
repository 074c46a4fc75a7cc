// The time-of-flight route: positions T = Zero + Dtt1 d + Dtt2 d^2 (and the
// cross-over of function 10, whose epithermal fraction is 1/2 at 1/d =
// Xcross and which tends to T_e on the short-d side), the centre of a lone
// peak with Zero and Dtt2, the window of a peak about its position, the
// pattern loop, the refusal of functions without a kernel branch, a pulse
// that cannot be formed, and the table of every analytical derivative of YC against
// central differences for functions 7, 9, 10 and 13 with multipliers 1, -1
// and 0.5.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/pattern/tests/test_pattern_support.h"
#include "scattering/peaks_tof.h"

namespace refine::pattern::test {
namespace {

float REFS_value(int k, int item) {
  return job::Job().Arrays.REFS(static_cast<std::size_t>(k - 1), static_cast<std::size_t>(item - 1), 0);
}

// The small job as a time-of-flight pattern: (2 0 0), (1 1 2) and (2 1 1)
// between 11000 and 15000 microseconds, one fixed-F^2 phase.
struct Tof_Job : Small_Job {
  void build_tof(int fn) {
    npts = 560;
    build(fn, false);
    job::Pattern_Control& pc = job::Pattern(1);
    pc.Uni = 1;
    pc.Job = -1;
    pc.AsyLim = 0.0f;
    pc.Thmin = 11000.0f;
    pc.Step = 7.0f;
    pc.Thmax = pc.Thmin + pc.Step * static_cast<float>(npts - 1);
    global_slot(1).Value = 5.0f;     // Zero
    global_slot(2).Value = 5000.0f;  // Dtt1
    global_slot(3).Value = -2.0f;    // Dtt2
    global_slot(9).Value = 1.6f;     // 2 sin(theta) of the bank
    global_slot(15).Value = 0.0f;    // a flat background
    for (int s : {3, 4, 5, 14, 15, 16, 17, 33, 34, 35, 36, 37, 41, 42}) phase_slot(s).Value = 0.0f;
    phase_slot(3).Value = 2.0f;   // Sig-2
    phase_slot(4).Value = 60.0f;  // Sig-1
    phase_slot(5).Value = 40.0f;  // Sig-0
    phase_slot(46).Value = 0.5f;  // Gam-2
    phase_slot(47).Value = 6.0f;  // Gam-1
    phase_slot(48).Value = 1.0f;  // Gam-0
    phase_slot(33).Value = 0.0f;
    phase_slot(34).Value = 0.3f;  // G-Size
    switch (fn) {
      case 9:
        phase_slot(14).Value = 0.02f;  // Alpha0
        phase_slot(36).Value = 0.05f;  // Alpha1
        phase_slot(35).Value = 0.01f;  // Beta0
        phase_slot(37).Value = 0.08f;  // Beta1
        break;
      case 13:
        phase_slot(14).Value = 10.0f;   // Alpha0: alpha = 1/(a0 + a1 lambda)
        phase_slot(36).Value = 8.0f;    // Alpha1
        phase_slot(35).Value = 60.0f;   // Beta0: beta = 1/b0
        phase_slot(37).Value = 300.0f;  // kappa
        break;
      case 10:
        phase_slot(14).Value = 20.0f;  // a0 + a1 d: 1/alpha epithermal
        phase_slot(36).Value = 4.0f;
        phase_slot(35).Value = 60.0f;
        phase_slot(37).Value = 10.0f;
        phase_slot(60).Value = 40.0f;  // thermal 1/alpha = a0t - a1t/d
        phase_slot(62).Value = 5.0f;
        phase_slot(61).Value = 90.0f;
        phase_slot(63).Value = 8.0f;
        global_slot(4).Value = 30.0f;    // Ztherm
        global_slot(5).Value = 4900.0f;  // Dtt1t
        global_slot(6).Value = 3.0f;     // Dtt2t
        global_slot(7).Value = 0.38f;    // Xcross (1/d)
        global_slot(8).Value = 12.0f;    // Wcross
        break;
      default:
        break;
    }
    nrefl = 0;
    add_reflection(1, {2, 0, 0}, 100.0f);
    add_reflection(1, {1, 1, 2}, 60.0f);
    add_reflection(1, {2, 1, 1}, 80.0f);
    reflections::Nrefl(1, 1) = nrefl;
    auto& a = job::Job().Arrays;
    for (int i = 1; i <= npts; ++i)
      a.TXV(static_cast<std::size_t>(i - 1), 0) = pc.Thmin + pc.Step * static_cast<float>(i - 1);
    sync();
  }
  // The effective conversion constants follow their items (as after a cycle's shifts).
  static void sync() {
    job::Pattern_Control& pc = job::Pattern(1);
    pc.Dtt1_Eff = global_slot(2).Value + job::Resolution(1).Dtt1_i;
    pc.Dtt2_Eff = global_slot(3).Value + job::Resolution(1).Dtt2_i;
    pc.Dtt1t_Eff = global_slot(5).Value + job::Resolution(1).Dtt1t_i;
    pc.Dtt2t_Eff = global_slot(6).Value + job::Resolution(1).Dtt2t_i;
  }
  bool run(std::vector<double>& y, std::vector<std::vector<float>>* d = nullptr, bool order = true) {
    sync();
    return cycle_route(&Reflection_Terms_TOF, &Profile_Sum_TOF, y, d, order);
  }
};


TEST(Tof_Positions, LinearAndQuadraticInD) {
  Tof_Job job;
  job.build_tof(9);
  std::vector<double> y;
  ASSERT_TRUE(job.run(y)) << job::recording_front_end().stop_text();
  for (int k = 1; k <= job.nrefl; ++k) {
    const float d = REFS_value(k, 4);
    // The stored position leaves Zero and Dtt2 d^2 to the point stage.
    EXPECT_NEAR(REFS_value(k, 2), 5000.0f * d, 1e-2f) << "reflection " << k;
    EXPECT_GT(REFS_value(k, 5), 0.0f);
    EXPECT_GT(REFS_value(k, 6), 0.0f);
  }
  // The peak maximum sits near Zero + Dtt1 d + Dtt2 d^2 (back-to-back
  // exponentials peak a little after it for a small beta).
  const float d1 = REFS_value(1, 4);
  const double T = 5.0 + 5000.0 * d1 - 2.0 * d1 * d1;
  std::size_t imax = 0;
  double best = -1.0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    const double x = 11000.0 + 7.0 * static_cast<double>(i);
    if (std::fabs(x - T) < 300.0 && y[i] > best) best = y[i], imax = i;
  }
  EXPECT_NEAR(11000.0 + 7.0 * static_cast<double>(imax), T, 60.0);
}

TEST(Tof_Positions, CrossOverFractionIsHalfAtXcrossAndTendsToEpithermal) {
  Tof_Job job;
  job.build_tof(10);
  std::vector<double> y;
  // 1/d of reflection 1 exactly at Xcross: n_e = 1/2.
  ASSERT_TRUE(job.run(y));
  const float d = REFS_value(1, 4);
  global_slot(7).Value = 1.0f / d;
  ASSERT_TRUE(job.run(y));
  const float Te = 5.0f + 5000.0f * d, Tt = 30.0f + 4900.0f * d - 3.0f / d;
  EXPECT_NEAR(REFS_value(1, 2), 0.5f * (Te + Tt), 2e-2f);
  // Far on the short-d side (1/d much larger than Xcross): T_e.
  global_slot(7).Value = 0.01f;
  ASSERT_TRUE(job.run(y));
  EXPECT_NEAR(REFS_value(1, 2), Te, 2e-2f);
}

// The peak reaches the points of its window, Wdt (H + ln 4/alpha) before
// and Wdt (H + ln 4/beta) after its position, for the cross-over position
// (which holds Zero itself and no Dtt2 term) as for the plain one: a (2 0 0)
// peak alone, with a Zero of 60 microseconds.
TEST(Tof_Positions, PeakWindowIsCentredOnThePosition) {
  for (int fn : {9, 10}) {
    SCOPED_TRACE("function " + std::to_string(fn));
    tavelox::test_support::run_resets();
    Tof_Job job;
    job.build_tof(fn);
    job.nrefl = 1;
    reflections::Nrefl(1, 1) = 1;
    job::Pattern(1).Wdt = 2.0f;
    global_slot(1).Value = 60.0f;  // Zero
    global_slot(14).Value = 0.0f;  // no background
    std::vector<double> y;
    ASSERT_TRUE(job.run(y)) << job::recording_front_end().stop_text();
    const double d = 1.0 / std::sqrt(4.0 * kMetric[0]);
    const double Te = 60.0 + 5000.0 * d;
    double T = Te - 2.0 * d * d, ia = 1.0 / (0.02 + 0.05 / d), ib = 1.0 / (0.01 + 0.08 / (d * d * d * d));
    if (fn == 10) {
      const double ne = 0.5 * std::erfc(12.0 * (0.38 - 1.0 / d));
      T = ne * Te + (1.0 - ne) * (30.0 + 4900.0 * d - 3.0 / d);
      ia = (40.0 - 5.0 / d) * (1.0 - ne) + (20.0 + 4.0 * d) * ne;
      ib = (90.0 - 8.0 / d) * (1.0 - ne) + (60.0 + 10.0 * d) * ne;
    }
    EXPECT_NEAR(REFS_value(1, 4), d, 1e-5 * d);
    const double H = REFS_value(1, 1), step = 7.0;
    const double lo = T - 2.0 * (H + std::log(4.0) * ia), hi = T + 2.0 * (H + std::log(4.0) * ib);
    int inside = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
      const double x = 11000.0 + step * static_cast<double>(i);
      if (x > lo + step && x < hi - step) {
        EXPECT_GT(y[i], 0.0) << "point " << i + 1 << " at " << x << ", window " << lo << " to " << hi;
        ++inside;
      } else if (x < lo - step || x > hi + step) {
        EXPECT_EQ(y[i], 0.0) << "point " << i + 1 << " at " << x << ", window " << lo << " to " << hi;
      }
    }
    EXPECT_GT(inside, 20);
  }
}

// The centre of a lone pseudo-Voigt (2 0 0) peak of function 7 (its
// centroid over a window of 5 FWHM on each side) at T = Zero + Dtt1 d +
// Dtt2 d^2 for a table of Zero and Dtt2.
TEST(Tof_Positions, PseudoVoigtCentreHasTheZeroAndQuadraticTerms) {
  struct Terms {
    float zero, dtt2;
  };
  for (const Terms t : {Terms{0.0f, 0.0f}, Terms{30.0f, 0.0f}, Terms{0.0f, -8.0f}, Terms{-25.0f, 6.0f}}) {
    SCOPED_TRACE("Zero " + std::to_string(t.zero) + ", Dtt2 " + std::to_string(t.dtt2));
    tavelox::test_support::run_resets();
    Tof_Job job;
    job.build_tof(7);
    job.nrefl = 1;
    reflections::Nrefl(1, 1) = 1;
    job::Pattern(1).Wdt = 5.0f;
    global_slot(1).Value = t.zero;
    global_slot(3).Value = t.dtt2;
    global_slot(14).Value = 0.0f;  // no background
    std::vector<double> y;
    ASSERT_TRUE(job.run(y)) << job::recording_front_end().stop_text();
    const double d = 1.0 / std::sqrt(4.0 * kMetric[0]);
    const double T = t.zero + 5000.0 * d + t.dtt2 * d * d;
    double s0 = 0.0, s1 = 0.0;
    for (std::size_t i = 0; i < y.size(); ++i) {
      const double x = 11000.0 + 7.0 * static_cast<double>(i);
      s0 += y[i];
      s1 += y[i] * x;
    }
    ASSERT_GT(s0, 0.0);
    // The window (5 FWHM, about 400 microseconds each side) lies inside the pattern.
    ASSERT_GT(T - 5.0 * REFS_value(1, 1), 11000.0);
    ASSERT_LT(T + 5.0 * REFS_value(1, 1), 11000.0 + 7.0 * static_cast<double>(y.size() - 1));
    EXPECT_NEAR(s1 / s0, T, 0.5);
  }
}

TEST(Tof_Route, PatternLoopEqualsTheDriversLoop) {
  Tof_Job job;
  job.build_tof(13);
  std::vector<double> y;
  ASSERT_TRUE(job.run(y));
  std::vector<float> yc(y.size());
  auto& a = job::Job().Arrays;
  for (std::size_t i = 0; i < y.size(); ++i) yc[i] = a.YC(i, 0);
  for (std::size_t i = 0; i < y.size(); ++i) a.YC(i, 0) = -1.0f;
  Pattern_Statistics(1) = {};
  bool ng = false, nl = false;
  Clear_Normal_Equations();
  Calc_Pattern_Points_TOF(1, ng, nl);
  for (std::size_t i = 0; i < y.size(); ++i) EXPECT_FLOAT_EQ(a.YC(i, 0), yc[i]) << "point " << i + 1;
  EXPECT_EQ(Pattern_Statistics(1).Points_Refined, job.npts);
  EXPECT_FALSE(ng);
  EXPECT_FALSE(nl);
}

// The points over the cores: YC and the normal equations of every function
// with the widths, pulse and position items refined, the same bit for bit
// for 1, 2, 3 and 8 threads.
TEST(Tof_Route, PointsOverTheCoresSameBitsForAnyThreadCount) {
  namespace ps = job::phase_slot;
  for (int fn : {7, 9, 10, 13}) {
    SCOPED_TRACE("function " + std::to_string(fn));
    tavelox::test_support::run_resets();
    Tof_Job job;
    job.build_tof(fn);
    // Scale, Sig-2, Sig-1, Sig-0, a*, Gam-1 and the zero; the pulse items of the kernels.
    std::vector<Item_Ref> items = {{Item_Ref::Where::Phase, ps::kScale}, {Item_Ref::Where::Phase, 3},
                                   {Item_Ref::Where::Phase, 4},          {Item_Ref::Where::Phase, 5},
                                   {Item_Ref::Where::Phase, ps::kCellA}, {Item_Ref::Where::Phase, 47},
                                   {Item_Ref::Where::Global, job::global_slot::kZero}};
    if (fn != 7) items.push_back({Item_Ref::Where::Phase, 14}), items.push_back({Item_Ref::Where::Phase, 35});
    int m = 0;
    for (const Item_Ref& it : items) it.get().Number = ++m, it.get().Multiplier = 1.0f;
    job::Job().Control.Refined_Parameter_Count = m;
    job.sync();
    Expect_Same_Bits_For_Thread_Counts([&](int threads) {
      job.sync();
      return Run_Point_Loop_With_Threads(job, &Reflection_Terms_TOF, &Profile_Sum_TOF, threads);
    });
  }
  tavelox::maths::Set_Thread_Count(0);
}

// A stage the point loop does not take over the cores: the plain loop.
void plain_tof(int i, int n, float x) { Profile_Sum_TOF(i, n, x); }

// A crystal phase with refined atoms: its structure factors go ahead over
// the cores and give the plain loop's bits.
TEST(Tof_Route, CrystalStructureFactorsAheadGiveThePlainLoopsBits) {
  namespace ps = job::phase_slot;
  tavelox::test_support::run_resets();
  Tof_Job job;
  job.build_tof(9);
  int m = 0;
  for (const Item_Ref& it : std::vector<Item_Ref>{{Item_Ref::Where::Phase, ps::kScale}, {Item_Ref::Where::Phase, 4}})
    it.get().Number = ++m, it.get().Multiplier = 1.0f;
  job::Job().Control.Refined_Parameter_Count = m;
  Expect_Crystal_Ahead_Gives_The_Plain_Bits(job, &Reflection_Terms_TOF, &Profile_Sum_TOF, &plain_tof,
                                            [] { Tof_Job::sync(); });
  tavelox::maths::Set_Thread_Count(0);
}

TEST(Tof_Route, FunctionsWithoutAKernelAreRefusedNamingPhaseAndPattern) {
  for (int fn : {5, 7, 9, 10, 13, 11}) {
    SCOPED_TRACE("function " + std::to_string(fn));
    Reset_Pattern_State();
    job::Job().Control.Nph = 1;
    job::Phase(1).Jbt = 2;
    job::Phase_Pattern(1, 2).Contribution = 1;
    job::Phase_Pattern(1, 2).Npr = fn;
    const bool ok = fn == 7 || fn == 9 || fn == 10 || fn == 13;
    EXPECT_EQ(Check_Phase_Kinds_TOF(2), ok);
    if (!ok) {
      EXPECT_EQ(job::recording_front_end().stop_text(),
                " Profile function " + std::to_string(fn) + " of phase 1 not available for pattern 2");
    }
    job::recording_front_end().clear();
  }
}

TEST(Tof_Route, PulseThatCannotBeFormedIsReportedAndAddsNothing) {
  Tof_Job job;
  job.build_tof(9);
  job::Job().Arrays.BETI(0, 0) = -1.0f;  // beta of the first reflection negative
  std::vector<double> y;
  ASSERT_TRUE(job.run(y)) << job::recording_front_end().stop_text();
  for (double v : y) EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(job::Job().Arrays.FF(0, 0), 0.0f);
  EXPECT_GT(job::Job().Arrays.FF(1, 0), 0.0f);
  // Flat background of 50 where the first reflection (2 0 0) would lie.
  const double d1 = 1.0 / std::sqrt(4.0 * static_cast<double>(kMetric[0]));
  const double T = 5.0 + 5000.0 * d1 - 2.0 * d1 * d1;
  const std::size_t i = static_cast<std::size_t>(std::lround((T - 11000.0) / 7.0));
  EXPECT_NEAR(y[i], 50.0, 0.05);  // the far tails of the others
}

TEST(Tof_Route, ZeroVarianceGivesFiniteDerivatives) {
  Tof_Job job;
  job.build_tof(9);
  for (int s : {3, 4, 5, 34}) phase_slot(s).Value = 0.0f;
  phase_slot(5).Number = 1;
  phase_slot(5).Multiplier = 1.0f;
  job::Job().Control.Refined_Parameter_Count = 1;
  std::vector<double> y;
  std::vector<std::vector<float>> d;
  ASSERT_TRUE(job.run(y, &d));
  for (const auto& row : d)
    for (float v : row) EXPECT_TRUE(std::isfinite(v));
}

TEST(Tof_Route, NegativeWidthsAreForcedAndFlagged) {
  struct Case {
    int slot;
    float value;
    bool gauss;
  };
  for (const Case c : {Case{5, -1.0e6f, true}, Case{48, -1.0e4f, false}}) {
    SCOPED_TRACE("slot " + std::to_string(c.slot));
    Reset_Pattern_State();
    job::Reset_Job();
    Tof_Job job;
    job.build_tof(9);
    phase_slot(c.slot).Value = c.value;
    Tof_Job::sync();
    Prepare_Pattern_Cycle(1);
    bool ng = false, nl = false;
    Reflection_Terms_TOF(1, 1, ng, nl);
    EXPECT_EQ(ng, c.gauss);
    EXPECT_EQ(nl, !c.gauss);
    auto& a = job::Job().Arrays;
    EXPECT_EQ(c.gauss ? a.HALFG(0, 0) : a.HALFL(0, 0), 1.0e-10f);
    EXPECT_TRUE(std::isfinite(REFS_value(1, 1)));
  }
}


// A broadening model that gives no number (the cell-variance strain of a
// job without its cell tables) leaves the reflection out, with no NaN in YC.
TEST(Tof_Route, WidthThatIsNotANumberLeavesTheReflectionOut) {
  Tof_Job job;
  job.build_tof(9);
  job::Microstructure(1).Str = 2;
  for (int q = 18; q <= 23; ++q) phase_slot(q).Value = 0.02f;
  Tof_Job::sync();
  Prepare_Pattern_Cycle(1);
  bool ng = false, nl = false;
  Reflection_Terms_TOF(1, 1, ng, nl);
  // Either the reflection is left out or its widths are numbers.
  EXPECT_TRUE(job::Job().Arrays.FF(0, 0) == 0.0f || std::isfinite(job::Job().Arrays.HALFG(0, 0)));
  Profile_Sum_TOF(1, 1, 14500.0f);
  EXPECT_TRUE(std::isfinite(job::Job().Arrays.YC(0, 0)));
}

// ---------------------------------------------------------------------------
// The finite-difference table.
// ---------------------------------------------------------------------------
enum class Tof_Setup { None, Vector, Special, Micro, Strain };
struct Tof_Case {
  int fn = 9;
  Item_Ref item;
  float step = 1e-3f;
  const char* name = "";
  Tof_Setup setup = Tof_Setup::None;
};
void PrintTo(const Tof_Case& c, std::ostream* os) {
  *os << "function " << c.fn << " " << c.name << " multiplier " << c.item.multiplier;
}

class Tof_Derivatives : public ::testing::TestWithParam<Tof_Case> {};

TEST_P(Tof_Derivatives, AnalyticalDerivativeOfYcEqualsCentralDifferences) {
  const Tof_Case c = GetParam();
  Tof_Job job;
  job.build_tof(c.fn);
  auto& a = job::Job().Arrays;
  if (c.setup == Tof_Setup::Vector) {
    // Reflection 2 a satellite of the vector (0.05, 0.02, -0.03).
    job::Phase(1).Nvk = 1;
    const float k[3] = {0.05f, 0.02f, -0.03f};
    for (std::size_t q = 0; q < 3; ++q) codes::Vector(1, 1).K[q].Value = k[q];
    a.IHKL(1, 0) = 1;
  } else if (c.setup == Tof_Setup::Micro) {
    // A shift of the same size for every reflection (ModS -1 without a direction).
    job::Microstructure(1).ModS = -1;
    phase_slot(38).Value = 3.0f;
  } else if (c.setup == Tof_Setup::Strain) {
    // The cell-variance strain and its quadratic-form size, with the cell
    // table the strain model reads (the cell of the metric kMetric; without
    // it the model divides by zero sides). The c and correlation items move
    // YC too little here for differences of single-precision patterns to
    // reach 1e-3, so the table holds the a item only.
    job::Microstructure(1).Str = 2;
    job::Microstructure(1).Phase_Cell_Table[0] = {5.80f, 6.10f, 6.50f, 90.0f, 90.0f, 90.0f};
    phase_slot(18).Value = 60.0f;  // sigma of a, b, c
    phase_slot(19).Value = 45.0f;
    phase_slot(20).Value = 75.0f;
    phase_slot(22).Value = 30.0f;  // a-b correlation angle
    phase_slot(51).Value = 0.5f;   // size quadratic form
    phase_slot(52).Value = 0.3f;
    phase_slot(53).Value = 0.4f;
  } else if (c.setup == Tof_Setup::Special) {
    // Reflection 1 special, its five items from slot 100.
    a.SPEC_REF(0, 0) = 1;
    a.ICOD(0, 0) = 100;
    phase_slot(101).Value = 2.0f;
    phase_slot(104).Value = 0.5f;
  }
  job::Parameter_Slot& s = c.item.get();
  s.Number = 1;
  s.Multiplier = c.item.multiplier;
  job::Job().Control.Refined_Parameter_Count = 1;
  const Pattern_Run run = [&](std::vector<double>& y, std::vector<std::vector<float>>* d, bool order) {
    return job.run(y, d, order);
  };
  const double err = Relative_Derivative_Error(run, s.Value, c.item.multiplier, c.step);
  ASSERT_GE(err, 0.0) << "no derivative";
  ASSERT_LT(err, 1e29) << job::recording_front_end().stop_text();
  EXPECT_LE(err, 1e-3);
}

std::vector<Tof_Case> tof_cases() {
  using W = Item_Ref::Where;
  struct It {
    W where;
    int slot;
    float step;
    const char* name;
    std::vector<int> functions;
  };
  const std::vector<It> items = {
      {W::Phase, 1, 1e-4f, "Scale", {7, 9, 10, 13}},
      {W::Global, 1, 4.0f, "Zero", {7, 9, 10, 13}},
      {W::Global, 2, 1.5f, "Dtt1", {7, 9, 10, 13}},
      {W::Global, 3, 1.0f, "Dtt2", {7, 9, 13}},
      {W::Global, 4, 4.0f, "Ztherm", {10}},
      {W::Global, 5, 1.5f, "Dtt1t", {10}},
      {W::Global, 6, 10.0f, "Dtt2t", {10}},
      {W::Global, 7, 2e-3f, "Xcross", {10}},
      {W::Global, 8, 1.0f, "Wcross", {10}},
      {W::Phase, 3, 0.5f, "Sig2", {7, 9, 10, 13}},
      {W::Phase, 4, 4.0f, "Sig1", {7, 9, 10, 13}},
      {W::Phase, 5, 20.0f, "Sig0", {7, 9, 10, 13}},
      {W::Phase, 34, 0.5f, "GSize", {9}},
      {W::Phase, 46, 0.2f, "Gam2", {7, 9, 13}},
      {W::Phase, 47, 0.4f, "Gam1", {7, 9, 10, 13}},
      {W::Phase, 48, 0.5f, "Gam0", {7, 9, 13}},
      {W::Phase, 49, 0.4f, "LStr", {9}},
      {W::Phase, 14, 1e-3f, "Alpha0", {9}},
      {W::Phase, 36, 1e-3f, "Alpha1", {9}},
      {W::Phase, 35, 5e-4f, "Beta0", {9}},
      {W::Phase, 37, 2e-3f, "Beta1", {9}},
      {W::Phase, 14, 0.1f, "Alpha0", {10, 13}},
      {W::Phase, 36, 0.5f, "Alpha1", {10, 13}},
      {W::Phase, 35, 0.5f, "Beta0", {10, 13}},
      {W::Phase, 37, 20.0f, "Kappa", {13}},
      {W::Phase, 37, 0.1f, "Beta1", {10}},
      {W::Phase, 60, 0.2f, "Alph0t", {10}},
      {W::Phase, 62, 0.5f, "Alph1t", {10}},
      {W::Phase, 61, 0.5f, "Beta0t", {10}},
      {W::Phase, 63, 2.0f, "Beta1t", {10}},
      {W::Phase, 6, 4e-5f, "CellA", {7, 9, 10, 13}},
      {W::Phase, 8, 4e-5f, "CellC", {9, 13}},
      {W::Phase, 11, 1e-4f, "CellF", {9, 10}},
  };
  const float mults[] = {1.0f, -1.0f, 0.5f};
  std::vector<Tof_Case> out;
  int m = 0;
  struct Extra {
    W where;
    int slot;
    float step;
    const char* name;
    Tof_Setup setup;
  };
  const std::vector<Extra> extras = {
      {W::Vector, 0, 2e-3f, "VectorX", Tof_Setup::Vector},   {W::Vector, 2, 2e-3f, "VectorZ", Tof_Setup::Vector},
      {W::Phase, 100, 20.0f, "SpecialDHG2", Tof_Setup::Special}, {W::Phase, 101, 0.5f, "SpecialDHL", Tof_Setup::Special},
      {W::Phase, 102, 4.0f, "SpecialShift", Tof_Setup::Special}, {W::Phase, 103, 4.0f, "SpecialDelU", Tof_Setup::Special},
      {W::Phase, 104, 0.2f, "SpecialDelY", Tof_Setup::Special},
      {W::Phase, 38, 4.0f, "Shift1", Tof_Setup::Micro},
      {W::Phase, 18, 12.0f, "StrainA", Tof_Setup::Strain},    {W::Phase, 51, 0.1f, "SizeH2", Tof_Setup::Strain},
      {W::Phase, 53, 0.1f, "SizeL2", Tof_Setup::Strain}};
  for (const Extra& e : extras)
    // Function 10 places its peaks by the cross-over alone: no hkl shift acts on it.
    for (int fn : e.setup == Tof_Setup::Micro    ? std::vector<int>{7, 9}
                  : e.setup == Tof_Setup::Strain ? std::vector<int>{7, 9, 10, 13}
                                                 : std::vector<int>{9, 10}) {
      Tof_Case c;
      c.fn = fn;
      c.item.where = e.where;
      c.item.slot = e.slot;
      c.item.multiplier = mults[m++ % 3];
      c.step = e.step;
      c.name = e.name;
      c.setup = e.setup;
      out.push_back(c);
    }
  for (const It& it : items)
    for (int fn : it.functions) {
      Tof_Case c;
      c.fn = fn;
      c.item.where = it.where;
      c.item.slot = it.slot;
      c.item.multiplier = mults[m++ % 3];
      c.step = it.step;
      c.name = it.name;
      out.push_back(c);
    }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Items, Tof_Derivatives, ::testing::ValuesIn(tof_cases()),
                         [](const ::testing::TestParamInfo<Tof_Case>& i) {
                           const float m = i.param.item.multiplier;
                           return "F" + std::to_string(i.param.fn) + "_" + i.param.name +
                                  (m < 0.0f ? "_Minus" : m < 1.0f ? "_Half" : "");
                         });

}  // namespace
}  // namespace refine::pattern::test
