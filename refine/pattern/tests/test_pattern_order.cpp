// The reflections of each point (KR) against a brute-force cover of the
// windows for random reflection lists (constant-wavelength functions 0, 7
// and 11, excluded regions, time of flight with and without the exponential
// tails on a free abscissa), and the checks that stop the run: overlap
// beyond MaxOVERL, a list whose slots would be reused while live, no
// reflection, asymmetry beyond AsyLim and preferred orientation with nothing
// to refine; on a free abscissa, excluded regions holding the points within
// their limits.
#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "refine/pattern/tests/test_pattern_support.h"

namespace refine::pattern::test {
namespace {

struct Order_Case {
  std::string name;
  int uni = 0;
  int fn = 0;
  bool free_abscissa = false;
  int excluded = 0;
  bool two_phases = false;
  bool smooth_widths = false;  // widths growing with the position, as a real pattern's
};
void PrintTo(const Order_Case& c, std::ostream* os) { *os << c.name; }

// Enough points that each point's first and last reflection go over the
// cores in more than one piece.
constexpr int kPts = 3000;

// Pattern 1 over kPts points from 20 (step 0.005, or a free abscissa).
void order_pattern(const Order_Case& c, int maxoverl = 40) {
  job::Job_Data& j = job::Job();
  j.Sizes.MaxPOINT = kPts + 20;
  j.Sizes.MaxREFLX = 64;
  j.Sizes.MaxPARAM = 10;
  j.Sizes.MaxOVERL = maxoverl;
  j.Sizes.NPATT = 1;
  ASSERT_TRUE(job::Allocate_Dynamic_Arrays());
  j.Sizes.NPTS[0] = kPts;
  j.Control.Nph = c.two_phases ? 2 : 1;
  job::Pattern_Control& pc = job::Pattern(1);
  pc.Uni = c.uni;
  pc.Thmin = 20.0f;
  pc.Step = 0.005f;
  pc.Const_Step = c.free_abscissa ? 0 : 1;
  pc.Wdt = 3.0f;
  pc.AsyLim = 0.0f;
  pc.Dtt2_Eff = c.uni == 1 ? -0.4f : 0.0f;
  for (int i = 0; i < kPts; ++i) {
    const float u = static_cast<float>(i);
    j.Arrays.TXV(static_cast<std::size_t>(i), 0) =
        c.free_abscissa ? 20.0f + 0.005f * u + 0.000001f * u * u : 20.0f + 0.005f * u;
  }
  pc.Thmax = j.Arrays.TXV(static_cast<std::size_t>(kPts - 1), 0);
  for (int p = 1; p <= 2; ++p) {
    job::Phase_Pattern(p, 1).Contribution = 1;
    job::Phase_Pattern(p, 1).Npr = c.fn;
  }
  global_slot(1).Value = 0.03f;
  global_slot(2).Value = -0.02f;
  global_slot(3).Value = 0.01f;
  pc.Nex = c.excluded;
  if (c.excluded >= 1) pc.Excl_Low[0] = 24.0f, pc.Excl_High[0] = 25.5f;
  if (c.excluded >= 2) pc.Excl_Low[1] = 29.0f, pc.Excl_High[1] = 40.0f;  // reaches the last point
  if (c.excluded >= 3) pc.Excl_Low[2] = 21.0f, pc.Excl_High[2] = 22.0f;  // not examined after it
}

// A random position-ordered list of n reflections (phase 1, or 1 and 2 in turn).
void random_reflections(const Order_Case& c, int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> pos(19.0f, 36.0f), width(0.02f, 0.3f), tail(2.0f, 40.0f);
  std::vector<float> x(static_cast<std::size_t>(n));
  for (float& v : x) v = pos(rng);
  std::sort(x.begin(), x.end());
  auto& a = job::Job().Arrays;
  for (int k = 1; k <= n; ++k) {
    const std::size_t r = static_cast<std::size_t>(k - 1);
    const int phase = c.two_phases ? 1 + (k % 2) : 1;
    const float smooth = 0.05f + 0.004f * (x[r] - 19.0f);
    a.IREFS(r, 0) = reflections::Reflection_Code(phase, 1, k % 5, 1, 2);
    a.REFS(r, 0, 0) = c.smooth_widths ? smooth : width(rng);
    a.REFS(r, 1, 0) = x[r];
    a.REFS(r, 3, 0) = 1.0f + 0.1f * static_cast<float>(k);
    a.REFS(r, 4, 0) = c.smooth_widths ? 20.0f : tail(rng);
    a.REFS(r, 5, 0) = c.smooth_widths ? 20.0f : tail(rng);
    a.HALFL(r, 0) = c.smooth_widths ? smooth : width(rng);
  }
  reflections::Nrefl(1, 1) = c.two_phases ? n - n / 2 : n;
  reflections::Nrefl(2, 1) = c.two_phases ? n / 2 : 0;
}

// The point index of abscissa v as the windows use it.
int index_of(float v) {
  const job::Pattern_Control& pc = job::Pattern(1);
  if (pc.Const_Step != 0) {
    const double a = static_cast<double>(v - pc.Thmin) / pc.Step + 1.5;
    return a < 0.0 ? 0 : static_cast<int>(a);
  }
  const auto& t = job::Job().Arrays.TXV;
  if (v <= t(0, 0)) return 1;
  if (v >= t(static_cast<std::size_t>(kPts - 1), 0)) return kPts;
  for (int jj = 1; jj < kPts; ++jj)
    if (t(static_cast<std::size_t>(jj - 1), 0) < v && v <= t(static_cast<std::size_t>(jj), 0)) return jj;
  return kPts;
}

// Reflection k's window of points (with the pattern's shifts).
std::pair<int, int> window_of(int k, int fn) {
  const job::Pattern_Control& pc = job::Pattern(1);
  const auto& a = job::Job().Arrays;
  const std::size_t r = static_cast<std::size_t>(k - 1);
  const float H = a.REFS(r, 0, 0), x0 = a.REFS(r, 1, 0);
  float L = pc.Wdt * H, R = fn == 11 ? pc.Wdt * a.HALFL(r, 0) : pc.Wdt * H, s = 0.0f;
  if (pc.Uni == 0) {
    const float th = x0 / 57.2958f * 0.5f;
    s = global_slot(1).Value + global_slot(2).Value * std::cos(th) + global_slot(3).Value * std::sin(2.0f * th);
  } else if (pc.Uni == 1) {
    if (fn != 7) {
      L = pc.Wdt * (H + 1.3862944f / a.REFS(r, 4, 0));
      R = pc.Wdt * (H + 1.3862944f / a.REFS(r, 5, 0));
    }
    const float d = a.REFS(r, 3, 0);
    s = global_slot(1).Value + pc.Dtt2_Eff * d * d;
  }
  return {std::min(kPts, std::max(index_of(x0 + s - L), 1)), std::min(kPts, index_of(x0 + s + R))};
}

// True when both ends of the windows go up with the reflections.
bool windows_sorted(int n, int fn) {
  for (int k = 2; k <= n; ++k) {
    const auto [lo0, hi0] = window_of(k - 1, fn);
    const auto [lo1, hi1] = window_of(k, fn);
    if (lo1 < lo0 || hi1 < hi0) return false;
  }
  return true;
}

// The brute-force cover: for every point, every reflection whose window
// reaches it.
std::vector<int> brute_force_kr(int n, int fn) {
  const job::Pattern_Control& pc = job::Pattern(1);
  const int maxr = job::Job().Sizes.MaxREFLX;
  std::vector<int> first(kPts + 1, 0), last(kPts + 1, 0);
  for (int i = 1; i <= kPts; ++i)
    for (int k = 1; k <= n; ++k) {
      const auto [lo, hi] = window_of(k, fn);
      if (i < lo || i > hi) continue;
      last[static_cast<std::size_t>(i)] = k;
      if (first[static_cast<std::size_t>(i)] == 0) first[static_cast<std::size_t>(i)] = k;
    }
  // Excluded regions: on a constant step the points nearest the limits and
  // those between; on a free abscissa the points within the limits.
  const auto& t = job::Job().Arrays.TXV;
  for (int e = 0; e < pc.Nex; ++e) {
    const float u1 = pc.Excl_Low[static_cast<std::size_t>(e)], u2 = pc.Excl_High[static_cast<std::size_t>(e)];
    if (pc.Thmin >= u2) continue;
    const int lo = std::max(index_of(u1), 1);
    const int hi = std::min(index_of(u2), kPts);
    for (int i = 1; i <= kPts; ++i) {
      const float x = t(static_cast<std::size_t>(i - 1), 0);
      if (pc.Const_Step != 0 ? lo <= i && i <= hi : u1 <= x && x <= u2)
        first[static_cast<std::size_t>(i)] = 0, last[static_cast<std::size_t>(i)] = 1;
    }
    if (pc.Const_Step != 0 ? hi == kPts : u2 >= t(static_cast<std::size_t>(kPts - 1), 0)) break;
  }
  for (int i = 1; i <= kPts; ++i)
    if (first[static_cast<std::size_t>(i)] > 1) {
      first[static_cast<std::size_t>(i)] = 1;
      break;
    }
  std::vector<int> kr(kPts);
  for (int i = 1; i <= kPts; ++i)
    kr[static_cast<std::size_t>(i - 1)] = maxr * last[static_cast<std::size_t>(i)] + first[static_cast<std::size_t>(i)];
  return kr;
}

class Point_Reflections : public ::testing::TestWithParam<Order_Case> {};

// Both ways of finding each point's first and last reflection are met:
// windows in order at both ends (smooth widths) and windows out of order.
TEST_P(Point_Reflections, EqualBruteForceCover) {
  const Order_Case c = GetParam();
  int sorted_lists = 0;
  for (unsigned seed = 1; seed <= 5; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    tavelox::test_support::run_resets();
    order_pattern(c);
    random_reflections(c, 30, seed);
    sorted_lists += windows_sorted(30, c.fn);
    Order_Point_Reflections(1, kPts);
    ASSERT_FALSE(job::recording_front_end().stop_requested()) << job::recording_front_end().stop_text();
    const std::vector<int> want = brute_force_kr(30, c.fn);
    int excluded = 0;
    for (int i = 0; i < kPts; ++i) {
      EXPECT_EQ(job::Job().Arrays.KR(static_cast<std::size_t>(i), 0), want[static_cast<std::size_t>(i)]) << "point " << i + 1;
      excluded += want[static_cast<std::size_t>(i)] == job::Job().Sizes.MaxREFLX;
    }
    if (c.excluded > 0) {
      EXPECT_GT(excluded, 0);
    }
  }
  if (c.smooth_widths)
    EXPECT_EQ(sorted_lists, 5);
  else
    EXPECT_LT(sorted_lists, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Point_Reflections,
    ::testing::Values(Order_Case{"Function0", 0, 0, false, 0, false}, Order_Case{"Function7", 0, 7, false, 0, false},
                      Order_Case{"Function11SplitWindows", 0, 11, false, 0, false},
                      Order_Case{"ExcludedRegions", 0, 0, false, 3, false},
                      Order_Case{"TwoPhasesSorted", 0, 0, false, 1, true},
                      Order_Case{"TimeOfFlightWithTails", 1, 9, true, 0, false},
                      Order_Case{"TimeOfFlightFunction7", 1, 7, true, 1, false},
                      Order_Case{"FreeAbscissa", 0, 0, true, 1, false},
                      Order_Case{"SmoothWidths", 0, 0, false, 0, false, true},
                      Order_Case{"SmoothWidthsExcludedTwoPhases", 0, 0, false, 3, true, true},
                      Order_Case{"SmoothWidthsFreeAbscissa", 0, 0, true, 1, false, true}),
    [](const ::testing::TestParamInfo<Order_Case>& i) { return i.param.name; });

// Reflections at positions x (phase 1), all of width h.
void place(const std::vector<float>& x, float h, const std::vector<int>& phase = {}) {
  auto& a = job::Job().Arrays;
  int n1 = 0, n2 = 0;
  for (std::size_t k = 0; k < x.size(); ++k) {
    const int p = phase.empty() ? 1 : phase[k];
    (p == 1 ? n1 : n2)++;
    a.IREFS(k, 0) = reflections::Reflection_Code(p, 1, 1, 0, 0);
    a.REFS(k, 0, 0) = h;
    a.REFS(k, 1, 0) = x[k];
  }
  reflections::Nrefl(1, 1) = n1;
  reflections::Nrefl(2, 1) = n2;
}

const Order_Case kPlain{"plain", 0, 0, false, 0, false};

TEST(Point_Reflections_Checks, MaxOverlReflectionsPassOneMoreStops) {
  for (int n : {4, 5}) {
    SCOPED_TRACE(n);
    tavelox::test_support::run_resets();
    order_pattern(kPlain, 4);
    global_slot(1).Value = global_slot(2).Value = global_slot(3).Value = 0.0f;
    std::vector<float> x;
    for (int k = 0; k < n; ++k) x.push_back(27.0f + 0.01f * static_cast<float>(k));
    place(x, 0.1f);
    Order_Point_Reflections(1, kPts);
    const auto& fe = job::recording_front_end();
    if (n == 4) {
      EXPECT_FALSE(fe.stop_requested()) << fe.stop_text();
    } else {
      EXPECT_TRUE(fe.stop_requested());
      EXPECT_EQ(fe.stop_text(), " Excessive peak overlap");
    }
  }
}

// A phase's own zero puts reflection 1 far beyond the later ones: each
// point spans few reflections, but reflection 5 (prepared at an earlier
// point) takes the slot of reflection 1 before reflection 1's last point.
TEST(Point_Reflections_Checks, ListThatWouldReuseALiveSlotStops) {
  Order_Case c = kPlain;
  c.two_phases = true;
  order_pattern(c, 4);
  global_slot(1).Value = global_slot(2).Value = global_slot(3).Value = 0.0f;
  job::Phase_Pattern(1, 1).Ph_Shift = 1;
  job::Job().Phase_Parameters.slot(1, 1, 95).Value = 10.0f;
  place({21.0f, 21.5f, 22.0f, 22.5f, 25.0f}, 0.05f, {1, 2, 2, 2, 2});
  Order_Point_Reflections(1, kPts);
  EXPECT_TRUE(job::recording_front_end().stop_requested());
  EXPECT_EQ(job::recording_front_end().stop_text(), " Excessive peak overlap");
  // Without the far reflection the same list passes.
  tavelox::test_support::run_resets();
  order_pattern(c, 4);
  global_slot(1).Value = global_slot(2).Value = global_slot(3).Value = 0.0f;
  place({21.0f, 21.5f, 22.0f, 22.5f, 25.0f}, 0.05f, {1, 2, 2, 2, 2});
  Order_Point_Reflections(1, kPts);
  EXPECT_FALSE(job::recording_front_end().stop_requested()) << job::recording_front_end().stop_text();
}

TEST(Point_Reflections_Checks, AWidthThatIsNotANumberReachesNoPoint) {
  order_pattern(kPlain);
  place({27.0f, 28.0f}, 0.1f);
  job::Job().Arrays.REFS(0, 0, 0) = std::nanf("");
  Order_Point_Reflections(1, kPts);
  ASSERT_FALSE(job::recording_front_end().stop_requested());
  const int maxr = job::Job().Sizes.MaxREFLX;
  for (int i = 0; i < kPts; ++i) {
    const int kr = job::Job().Arrays.KR(static_cast<std::size_t>(i), 0);
    EXPECT_TRUE(kr == 0 || kr == maxr * 2 + 2 || kr == maxr * 2 + 1) << "point " << i + 1 << " KR " << kr;
  }
}

TEST(Point_Reflections_Checks, NoReflectionStops) {
  order_pattern(kPlain);
  place({5.0f, 6.0f}, 0.1f);
  Order_Point_Reflections(1, kPts);
  EXPECT_EQ(job::recording_front_end().stop_text(), " NO REFLECTIONS FOUND -> Check your input data");
}

TEST(Point_Reflections_Checks, AsymmetryBeyondAsyLimStops) {
  for (bool refined : {false, true}) {
    SCOPED_TRACE(refined);
    tavelox::test_support::run_resets();
    order_pattern(kPlain);
    job::Pattern(1).AsyLim = 25.0f;
    job::Job().Phase_Parameters.slot(1, 1, 14).Number = refined ? 3 : 0;
    place({27.0f, 28.0f}, 0.1f);
    Order_Point_Reflections(1, kPts);
    EXPECT_EQ(job::recording_front_end().stop_requested(), refined);
    if (refined) {
      EXPECT_EQ(job::recording_front_end().stop_text(), " Asymmetry parameters usage invalid !!");
    }
  }
}

TEST(Point_Reflections_Checks, PreferredOrientationWithoutValuesStops) {
  for (float g1 : {0.0f, 0.2f}) {
    SCOPED_TRACE(g1);
    tavelox::test_support::run_resets();
    order_pattern(kPlain);
    job::Job().Phase_Parameters.slot(1, 1, 12).Value = g1;
    job::Job().Phase_Parameters.slot(1, 1, 12).Number = 2;
    place({27.0f, 28.0f}, 0.1f);
    Order_Point_Reflections(1, kPts);
    EXPECT_EQ(job::recording_front_end().stop_requested(), g1 == 0.0f);
    if (g1 == 0.0f) {
      EXPECT_EQ(job::recording_front_end().stop_text(), " Preferred orientation usage invalid !!");
    }
  }
}

TEST(Point_Reflections_Checks, ExcludedPointInsideAWindowKeepsItsMark) {
  Order_Case c = kPlain;
  c.excluded = 1;
  order_pattern(c);
  place({24.8f}, 0.5f);
  Order_Point_Reflections(1, kPts);
  const int maxr = job::Job().Sizes.MaxREFLX;
  const std::size_t inside = static_cast<std::size_t>(index_of(24.9f) - 1);
  EXPECT_EQ(job::Job().Arrays.KR(inside, 0), maxr);
  EXPECT_EQ(job::Job().Arrays.KR(inside + 200, 0), maxr * 1 + 1);  // 25.9: in the window, past the region
}

// A pattern of free abscissae as an X,Y,Sigma file holds them: two-decimal
// texts 19.90-25.10 and 46.90-48.60 in steps of 0.02 (hundredths here, the
// limits made the same way so that a limit on a point equals its abscissa).
float hundredths(int h) { return static_cast<float>(static_cast<double>(h) / 100.0); }

struct Region_Case {
  std::string name;
  std::array<int, 4> limits;                 // two regions, in hundredths
  std::vector<std::pair<int, bool>> probes;  // abscissa (hundredths), excluded
};
void PrintTo(const Region_Case& c, std::ostream* os) { *os << c.name; }

class Free_Abscissa_Regions : public ::testing::TestWithParam<Region_Case> {};

// The excluded points are those whose abscissae lie within a region's
// limits, the points on a limit included (as the profile file's difference
// column has them); a limit between two points excludes the points inside.
TEST_P(Free_Abscissa_Regions, ExcludeThePointsWithinTheLimits) {
  const Region_Case& c = GetParam();
  tavelox::test_support::run_resets();
  std::vector<int> h;
  for (int v = 1990; v <= 2510; v += 2) h.push_back(v);
  for (int v = 4690; v <= 4860; v += 2) h.push_back(v);
  const int n = static_cast<int>(h.size());
  job::Job_Data& j = job::Job();
  j.Sizes.MaxPOINT = n;
  j.Sizes.MaxREFLX = 64;
  j.Sizes.MaxPARAM = 10;
  j.Sizes.MaxOVERL = 40;
  j.Sizes.NPATT = 1;
  ASSERT_TRUE(job::Allocate_Dynamic_Arrays());
  j.Sizes.NPTS[0] = n;
  j.Control.Nph = 1;
  job::Pattern_Control& pc = job::Pattern(1);
  pc.Const_Step = 0;
  pc.Step = 0.0f;
  pc.Thmin = hundredths(h.front());
  pc.Thmax = hundredths(h.back());
  pc.Wdt = 3.0f;
  job::Phase_Pattern(1, 1).Contribution = 1;
  for (int i = 0; i < n; ++i) j.Arrays.TXV(static_cast<std::size_t>(i), 0) = hundredths(h[static_cast<std::size_t>(i)]);
  pc.Nex = 2;
  for (std::size_t e = 0; e < 2; ++e) {
    pc.Excl_Low[e] = hundredths(c.limits[2 * e]);
    pc.Excl_High[e] = hundredths(c.limits[2 * e + 1]);
  }
  place({19.94f, 46.94f}, 0.05f);  // outside every region
  Order_Point_Reflections(1, n);
  ASSERT_FALSE(job::recording_front_end().stop_requested()) << job::recording_front_end().stop_text();
  const int maxr = j.Sizes.MaxREFLX;
  const auto excluded = [&](int at) {
    const auto k = static_cast<std::size_t>(std::find(h.begin(), h.end(), at) - h.begin());
    return j.Arrays.KR(k, 0) == maxr;
  };
  for (const auto& [at, want] : c.probes) EXPECT_EQ(excluded(at), want) << "point at " << hundredths(at);
  for (int i = 0; i < n; ++i) {
    const int v = h[static_cast<std::size_t>(i)];
    const bool inside = (c.limits[0] <= v && v <= c.limits[1]) || (c.limits[2] <= v && v <= c.limits[3]);
    EXPECT_EQ(excluded(v), inside) << "point at " << hundredths(v);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, Free_Abscissa_Regions,
    ::testing::Values(Region_Case{"OnPoints",
                                  {2000, 2500, 4700, 4850},
                                  {{1998, false},
                                   {2000, true},
                                   {2500, true},
                                   {2502, false},
                                   {4698, false},
                                   {4700, true},
                                   {4850, true},
                                   {4852, false}}},
                      Region_Case{"BetweenPoints",
                                  {2001, 2499, 4699, 4851},
                                  {{2000, false},
                                   {2002, true},
                                   {2498, true},
                                   {2500, false},
                                   {4698, false},
                                   {4700, true},
                                   {4850, true},
                                   {4852, false}}},
                      Region_Case{"BeyondTheLastPoint",
                                  {2499, 2501, 4859, 4900},
                                  {{2498, false}, {2500, true}, {2502, false}, {4858, false}, {4860, true}}}),
    [](const ::testing::TestParamInfo<Region_Case>& i) { return i.param.name; });

}  // namespace
}  // namespace refine::pattern::test
