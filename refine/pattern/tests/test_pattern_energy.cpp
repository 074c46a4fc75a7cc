// The energy-dispersive route: E d = Dtt1 with Zero = Dtt2 = 0, the centre
// of a lone peak at Zero + Dtt1/d + Dtt2/d^2, the
// refusal of functions without a branch, the pattern loop, and the table of
// every analytical derivative of YC against central differences for
// functions 5, 7 and 0 with multipliers 1, -1 and 0.5.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/pattern/tests/test_pattern_support.h"

namespace refine::pattern::test {
namespace {

// Sets up one synthetic energy pattern in the global job, sends it through the energy route's
// reflection stage and profile sum, and checks the values they leave in the shared arrays.
// Energy_Job replaces the slots, reflections and point positions of Small_Job, and a test changes
// slots between build_energy() and run(), then reads YC, REFS or HALFG. Tests that loop over
// functions or terms reset the global state at each turn, since it outlives the job object. The
// derivative suites number a single slot and pass run() as a callback to
// Relative_Derivative_Error. Reflection and item numbers are 1-based here, array indices 0-based.
float refs(int k, int item) {
  return job::Job().Arrays.REFS(static_cast<std::size_t>(k - 1), static_cast<std::size_t>(item - 1), 0);
}

// The small job as an energy-dispersive pattern: Dtt1 = 60 keV A puts (2 0 0),
// (1 1 2) and (2 1 1) between 18 and 27 keV.
struct Energy_Job : Small_Job {
  void build_energy(int fn) {
    // The count also fixes the end of the pattern and the positions filled in below: 600 points
    // from 19 keV in steps of 0.015 end at 19 + 0.015 * 599 = 27.985 keV.
    npts = 600;
    build(fn, false);
    job::Pattern_Control& pc = job::Pattern(1);
    pc.Uni = 2;
    pc.AsyLim = 0.0f;
    pc.Thmin = 19.0f;
    pc.Step = 0.015f;
    pc.Thmax = pc.Thmin + pc.Step * static_cast<float>(npts - 1);
    global_slot(1).Value = 0.02f;   // Zero
    global_slot(2).Value = 60.0f;   // Dtt1
    global_slot(3).Value = 0.05f;   // Dtt2
    global_slot(15).Value = 0.0f;
    // This clearing has to come before the widths and shapes are set: slots 3, 4, 5, 15, 16, 17
    // and 34 are in the list and get their values again below, 15 to 17 only for the functions
    // that use them here.
    for (int s : {3, 4, 5, 14, 15, 16, 17, 33, 34, 35, 36, 37, 41, 42}) phase_slot(s).Value = 0.0f;
    phase_slot(3).Value = 2.0e-5f;  // U
    phase_slot(4).Value = 1.0e-4f;  // V
    phase_slot(5).Value = 0.004f;   // W
    phase_slot(34).Value = 0.001f;  // G-Size
    if (fn == 7) {
      phase_slot(15).Value = 0.002f;  // X
      phase_slot(16).Value = 0.03f;   // Y
    } else if (fn == 5) {
      phase_slot(17).Value = 0.2f;
      phase_slot(15).Value = 0.01f;
    }
    // Restarting the count makes (2 0 0), (1 1 2) and (2 1 1) reflections 1, 2 and 3. The
    // forced-width test relies on this order when it reads rows 1 and 2 of HALFG.
    nrefl = 0;
    add_reflection(1, {2, 0, 0}, 100.0f);
    add_reflection(1, {1, 1, 2}, 60.0f);
    add_reflection(1, {2, 1, 1}, 80.0f);
    reflections::Nrefl(1, 1) = nrefl;
    auto& a = job::Job().Arrays;
    for (int i = 1; i <= npts; ++i)
      a.TXV(static_cast<std::size_t>(i - 1), 0) = pc.Thmin + pc.Step * static_cast<float>(i - 1);
  }
  bool run(std::vector<double>& y, std::vector<std::vector<float>>* d = nullptr, bool order = true) {
    job::Pattern_Control& pc = job::Pattern(1);
    // The effective values are taken from the slots at every run, so a test or a difference step
    // that changes Dtt1 or Dtt2 only has to write the slot.
    pc.Dtt1_Eff = global_slot(2).Value;
    pc.Dtt2_Eff = global_slot(3).Value;
    return cycle_route(&Reflection_Terms_Energy, &Profile_Sum_Energy, y, d, order);
  }
};

TEST(Energy_Positions, EnergyTimesDEqualsDtt1) {
  Energy_Job job;
  job.build_energy(5);
  global_slot(1).Value = 0.0f;
  global_slot(3).Value = 0.0f;
  std::vector<double> y;
  ASSERT_TRUE(job.run(y)) << job::recording_front_end().stop_text();
  // Near 60 neighbouring floats lie about 4e-6 apart, so 1e-4 leaves room for some 26 rounding
  // steps in the product and no more.
  for (int k = 1; k <= job.nrefl; ++k) EXPECT_NEAR(refs(k, 2) * refs(k, 4), 60.0f, 1e-4f) << "reflection " << k;
}

// The centre of a lone Gaussian (2 0 0) peak (its centroid over the pattern)
// at E = Zero + Dtt1/d + Dtt2/d^2 for a table of Zero and Dtt2.
TEST(Energy_Positions, PeakCentreHasTheZeroAndInverseSquareTerms) {
  struct Terms {
    float zero, dtt2;
  };
  // The rows switch the terms on one at a time: neither, Zero alone, Dtt2 alone, then both and
  // negative, so a wrong sign in one cannot hide behind the other.
  for (const Terms t : {Terms{0.0f, 0.0f}, Terms{0.3f, 0.0f}, Terms{0.0f, 0.5f}, Terms{-0.2f, -0.8f}}) {
    SCOPED_TRACE("Zero " + std::to_string(t.zero) + ", Dtt2 " + std::to_string(t.dtt2));
    tavelox::test_support::run_resets();
    Energy_Job job;
    job.build_energy(0);
    // The job's own count and the one in the reflection table must both drop to 1; that leaves (2
    // 0 0), the first one added.
    job.nrefl = 1;
    reflections::Nrefl(1, 1) = 1;
    global_slot(1).Value = t.zero;
    global_slot(3).Value = t.dtt2;
    // The centroid weights each point by its YC, so a constant background would pull it towards
    // the middle of the pattern, about 23.5 keV.
    global_slot(14).Value = 0.0f;  // no background
    std::vector<double> y;
    ASSERT_TRUE(job.run(y)) << job::recording_front_end().stop_text();
    // For (2 0 0) only h^2 = 4 counts, so q is 1/d^2 and its root 1/d; the next line is then Zero
    // + Dtt1/d + Dtt2/d^2 with Dtt1 = 60.
    const double q = 4.0 * kMetric[0];
    const double E = t.zero + 60.0 * std::sqrt(q) + t.dtt2 * q;
    double s0 = 0.0, s1 = 0.0;
    for (std::size_t i = 0; i < y.size(); ++i) {
      const double x = job::Job().Arrays.TXV(i, 0);
      s0 += y[i];
      s1 += y[i] * x;
    }
    ASSERT_GT(s0, 0.0);
    // The limit is a 75th of the 0.015 step. A centroid over many points can resolve that, where
    // the highest point alone could not.
    EXPECT_NEAR(s1 / s0, E, 2e-4);
  }
}

TEST(Energy_Route, FunctionsWithoutABranchAreRefused) {
  for (int fn : {0, 5, 7, 9, 12, 13}) {
    SCOPED_TRACE("function " + std::to_string(fn));
    Reset_Pattern_State();
    job::Job().Control.Nph = 1;
    job::Phase(1).Jbt = 0;
    job::Phase_Pattern(1, 1).Contribution = 1;
    job::Phase_Pattern(1, 1).Npr = fn;
    EXPECT_EQ(Check_Phase_Kinds_Energy(1), fn == 0 || fn == 5 || fn == 7);
    // A refusal leaves its stop in the recording front end, which would otherwise still be there
    // for the next function.
    job::recording_front_end().clear();
  }
}

// The points over the cores: YC and the normal equations of every function
// of the route with the width, shape and position items refined, the same
// bit for bit for 1, 2, 3 and 8 threads.
TEST(Energy_Route, PointsOverTheCoresSameBitsForAnyThreadCount) {
  namespace ps = job::phase_slot;
  for (int fn : {0, 1, 2, 3, 5, 7}) {
    SCOPED_TRACE("function " + std::to_string(fn));
    tavelox::test_support::run_resets();
    Energy_Job job;
    job.build_energy(fn);
    std::vector<Item_Ref> items = {{Item_Ref::Where::Phase, ps::kScale}, {Item_Ref::Where::Phase, ps::kU},
                                   {Item_Ref::Where::Phase, ps::kV},     {Item_Ref::Where::Phase, ps::kW},
                                   {Item_Ref::Where::Phase, ps::kCellA}, {Item_Ref::Where::Global, job::global_slot::kZero}};
    if (fn == 7) items.push_back({Item_Ref::Where::Phase, ps::kX}), items.push_back({Item_Ref::Where::Phase, ps::kY});
    if (fn == 5) items.push_back({Item_Ref::Where::Phase, ps::kShape1});
    int m = 0;
    // Numbers run from 1 without gaps, and the last becomes the parameter count: 8 for function 7,
    // 7 for function 5 and 6 for the others.
    for (const Item_Ref& it : items) it.get().Number = ++m, it.get().Multiplier = 1.0f;
    job::Job().Control.Refined_Parameter_Count = m;
    Expect_Same_Bits_For_Thread_Counts([&](int threads) {
      job::Pattern_Control& pc = job::Pattern(1);
      // This path does not go through Energy_Job::run, so the effective values are set here for
      // each thread count.
      pc.Dtt1_Eff = global_slot(2).Value;
      pc.Dtt2_Eff = global_slot(3).Value;
      return Run_Point_Loop_With_Threads(job, &Reflection_Terms_Energy, &Profile_Sum_Energy, threads);
    });
  }
  // The thread count is not part of the job and would carry over into later tests.
  tavelox::maths::Set_Thread_Count(0);
}

// A stage the point loop does not take over the cores: the plain loop.
void plain_energy(int i, int n, float x) { Profile_Sum_Energy(i, n, x); }

// A crystal phase with refined atoms: its structure factors go ahead over
// the cores and give the plain loop's bits.
TEST(Energy_Route, CrystalStructureFactorsAheadGiveThePlainLoopsBits) {
  namespace ps = job::phase_slot;
  tavelox::test_support::run_resets();
  Energy_Job job;
  job.build_energy(7);
  int m = 0;
  for (const Item_Ref& it : std::vector<Item_Ref>{{Item_Ref::Where::Phase, ps::kScale}, {Item_Ref::Where::Phase, ps::kW}})
    it.get().Number = ++m, it.get().Multiplier = 1.0f;
  job::Job().Control.Refined_Parameter_Count = m;
  // plain_energy does the same sum as Profile_Sum_Energy but is a different function, so the two
  // runs differ in how the points are scheduled and not in their arithmetic. The callback sets the
  // effective values that run() would have set.
  Expect_Crystal_Ahead_Gives_The_Plain_Bits(job, &Reflection_Terms_Energy, &Profile_Sum_Energy, &plain_energy, [] {
    job::Pattern_Control& pc = job::Pattern(1);
    pc.Dtt1_Eff = global_slot(2).Value;
    pc.Dtt2_Eff = global_slot(3).Value;
  });
  tavelox::maths::Set_Thread_Count(0);
}

TEST(Energy_Route, PatternLoopEqualsTheDriversLoop) {
  Energy_Job job;
  job.build_energy(7);
  std::vector<double> y;
  ASSERT_TRUE(job.run(y));
  auto& a = job::Job().Arrays;
  std::vector<float> yc(y.size());
  // Each value is saved and then overwritten with -1, so a point that the pattern loop skips fails
  // the comparison instead of passing on the old result. No cycle is prepared in between: the loop
  // works on what job.run left behind.
  for (std::size_t i = 0; i < y.size(); ++i) yc[i] = a.YC(i, 0), a.YC(i, 0) = -1.0f;
  bool ng = false, nl = false;
  Calc_Pattern_Points_Energy(1, ng, nl);
  for (std::size_t i = 0; i < y.size(); ++i) EXPECT_FLOAT_EQ(a.YC(i, 0), yc[i]) << "point " << i + 1;
}

struct Energy_Case {
  int fn = 5;
  Item_Ref item;
  // Half-width of the central difference, in the units of the slot's own value.
  float step = 1e-3f;
  const char* name = "";
};
void PrintTo(const Energy_Case& c, std::ostream* os) {
  *os << "function " << c.fn << " " << c.name << " multiplier " << c.item.multiplier;
}
class Energy_Derivatives : public ::testing::TestWithParam<Energy_Case> {};

TEST_P(Energy_Derivatives, AnalyticalDerivativeOfYcEqualsCentralDifferences) {
  const Energy_Case c = GetParam();
  Energy_Job job;
  job.build_energy(c.fn);
  job::Parameter_Slot& s = c.item.get();
  s.Number = 1;
  s.Multiplier = c.item.multiplier;
  job::Job().Control.Refined_Parameter_Count = 1;
  const Pattern_Run run = [&](std::vector<double>& y, std::vector<std::vector<float>>* d, bool order) {
    return job.run(y, d, order);
  };
  const double err = Relative_Derivative_Error(run, s.Value, c.item.multiplier, c.step);
  // A negative result means there was no derivative to compare. It has to stop the test here,
  // because it would pass the upper limit below.
  ASSERT_GE(err, 0.0) << "no derivative";
  EXPECT_LE(err, 1e-3);
}

std::vector<Energy_Case> energy_cases() {
  using W = Item_Ref::Where;
  struct It {
    W where;
    int slot;
    float step;
    const char* name;
    std::vector<int> functions;
  };
  // Steps follow the size of the value they move: U, V and W change by a tenth of what
  // build_energy gives them, GSize by a fifth.
  const std::vector<It> items = {
      {W::Phase, 1, 1e-4f, "Scale", {0, 5, 7}},
      {W::Global, 1, 2e-3f, "Zero", {0, 5, 7}},
      {W::Global, 2, 0.01f, "Dtt1", {0, 5, 7}},
      {W::Global, 3, 0.01f, "Dtt2", {5, 7}},
      {W::Phase, 3, 2e-6f, "U", {0, 5, 7}},
      {W::Phase, 4, 1e-5f, "V", {5, 7}},
      {W::Phase, 5, 4e-4f, "W", {0, 5, 7}},
      {W::Phase, 34, 2e-4f, "GSize", {7}},
      {W::Phase, 15, 2e-4f, "X", {5, 7}},
      {W::Phase, 16, 2e-3f, "Y", {7}},
      {W::Phase, 17, 0.01f, "Eta0", {5}},
      {W::Phase, 6, 2e-5f, "CellA", {0, 5, 7}},
      {W::Phase, 10, 2e-5f, "CellE", {5, 7}},
  };
  const float mults[] = {1.0f, -1.0f, 0.5f};
  std::vector<Energy_Case> out;
  int m = 0;
  for (const It& it : items)
    for (int fn : it.functions) {
      Energy_Case c;
      c.fn = fn;
      c.item.where = it.where;
      c.item.slot = it.slot;
      // The counter runs on across items and functions, so the multipliers rotate over the whole
      // list: Scale gets 1, -1 and 0.5 for functions 0, 5 and 7, while U, after the two Dtt2
      // cases, gets 0.5, 1 and -1.
      c.item.multiplier = mults[m++ % 3];
      c.step = it.step;
      c.name = it.name;
      out.push_back(c);
    }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Items, Energy_Derivatives, ::testing::ValuesIn(energy_cases()),
                         [](const ::testing::TestParamInfo<Energy_Case>& i) {
                           // The suffix shows the multiplier, as in F0_Scale, F5_Scale_Minus and
                           // F7_Scale_Half.
                           const float m = i.param.item.multiplier;
                           return "F" + std::to_string(i.param.fn) + "_" + i.param.name +
                                  (m < 0.0f ? "_Minus" : m < 1.0f ? "_Half" : "");
                         });

// A forced Gaussian width on this route too: with W = 0.101, V = -0.0041 and
// U = 0 the (2 1 1) reflection (E0 near 25 keV) has HG^2 < 0 and is forced
// to 1e-10, the other two keep theirs; its items then move nothing through
// it (function 7 keeps the forced peak visible by its Lorentzian width).
struct Energy_Forced_Case {
  int fn = 7;
  Item_Ref item;
  float step = 1e-4f;
  const char* name = "";
};
void PrintTo(const Energy_Forced_Case& c, std::ostream* os) { *os << "function " << c.fn << " " << c.name; }
class Energy_Forced_Width : public ::testing::TestWithParam<Energy_Forced_Case> {};

TEST_P(Energy_Forced_Width, ItemsOfTheForcedWidthMoveNothingThroughIt) {
  const Energy_Forced_Case c = GetParam();
  Energy_Job job;
  job.build_energy(c.fn);
  phase_slot(3).Value = 0.0f;
  phase_slot(4).Value = -0.0041f;
  // With the G-Size of 0.001 from build_energy this makes 0.101. At 25 keV HG^2 is then 0.101 -
  // 0.0041 * 25 = -0.0015, and it changes sign near 24.6 keV, between the second and third
  // reflections.
  phase_slot(5).Value = 0.1f;
  job::Parameter_Slot& s = c.item.get();
  s.Number = 1;
  s.Multiplier = c.item.multiplier;
  job::Job().Control.Refined_Parameter_Count = 1;
  const Pattern_Run run = [&](std::vector<double>& y, std::vector<std::vector<float>>* d, bool order) {
    return job.run(y, d, order);
  };
  std::vector<double> y;
  ASSERT_TRUE(run(y, nullptr, true));
  // These two checks prove that the setup does what the test needs, one forced width beside a
  // normal one; without them the derivative could agree with no forced peak present.
  EXPECT_FLOAT_EQ(job::Job().Arrays.HALFG(2, 0), 1.0e-10f);
  EXPECT_GT(job::Job().Arrays.HALFG(1, 0), 0.03f);
  const double err = Relative_Derivative_Error(run, s.Value, c.item.multiplier, c.step);
  ASSERT_GE(err, 0.0) << "no derivative";
  EXPECT_LE(err, 1e-3);
}

// The steps of V and W move HG^2 at 25 keV by 2e-5 * 25 = 0.0005 and by 0.0004, less than the
// 0.0015 it lies below zero, so the width stays forced on both sides of the difference.
INSTANTIATE_TEST_SUITE_P(Items, Energy_Forced_Width,
                         ::testing::Values(Energy_Forced_Case{7, {Item_Ref::Where::Phase, 4, 1.0f}, 2e-5f, "V"},
                                           Energy_Forced_Case{7, {Item_Ref::Where::Phase, 5, -1.0f}, 4e-4f, "W"},
                                           Energy_Forced_Case{7, {Item_Ref::Where::Phase, 3, 0.5f}, 2e-6f, "U"},
                                           Energy_Forced_Case{7, {Item_Ref::Where::Phase, 34, 1.0f}, 4e-4f, "GSize"},
                                           Energy_Forced_Case{5, {Item_Ref::Where::Phase, 4, 1.0f}, 2e-5f, "V"},
                                           Energy_Forced_Case{5, {Item_Ref::Where::Phase, 5, 1.0f}, 4e-4f, "W"}),
                         [](const ::testing::TestParamInfo<Energy_Forced_Case>& i) {
                           // No multiplier suffix is needed, since each pair of function and item
                           // occurs once in the list.
                           return "F" + std::to_string(i.param.fn) + "_" + i.param.name;
                         });

}  // namespace
}  // namespace refine::pattern::test
