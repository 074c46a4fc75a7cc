// Backgrounds of a pattern and of a point against numpy (every model, the
// transformed file background on a constant and a free abscissa; the
// Debye-like terms on every abscissa, the cosine series of a time of flight), the
// derivatives the point tail forms for each model against differences of the
// computed background, and one point in the normal equations for the four
// weighting schemes.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/pattern/pattern_internal.h"
#include "refine/pattern/tests/test_pattern_support.h"

namespace refine::pattern::test {
namespace {

// Drives the background and normal-equation code through one global job. small_pattern lays out
// the grid and set_model adds a model's coefficients; Compute_Pattern_Background then fills BK,
// and Point_Background_And_Normal_Equations forms DERIV for a point and gathers its row, which
// shows in VX and RJAC after Flush_Normal_Equations. A test's own settings come after
// small_pattern, which writes Uni, Job, Thmax, Bkpos and Pattern_Ymax itself. The grid has 41
// points because 10 to 30 in steps of 0.5 counts both ends: 20 / 0.5 + 1.
constexpr int kPoints = 41;

// Lines of a committed table (comment lines skipped, header dropped).
std::vector<std::vector<std::string>> read_table(const std::string& name) {
  // A file that can't be opened gives no rows rather than an error, so a caller has to count the
  // rows it used, as EqualNumpy does with seen.
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/" + name);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // The header is the first line that is neither blank nor a comment, so comment lines may stand
    // above it.
    if (header) {
      header = false;
      continue;
    }
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string c;
    while (std::getline(ss, c, '\t')) f.push_back(c);
    rows.push_back(f);
  }
  return rows;
}

// Splits a table field that holds a whole list, such as the vector and matrix columns of
// normal_point.tsv. Reading stops at the first token that is not a number, and an empty text gives
// an empty list.
std::vector<double> numbers(const std::string& text) {
  std::vector<double> v;
  std::stringstream ss(text);
  double d = 0.0;
  while (ss >> d) v.push_back(d);
  return v;
}

// Pattern 1: 2theta 10..30 in steps of 0.5.
void small_pattern() {
  job::Job_Data& j = job::Job();
  j.Sizes.MaxPOINT = 64;
  j.Sizes.MaxREFLX = 8;
  j.Sizes.MaxPARAM = 40;
  j.Sizes.MaxOVERL = 4;
  j.Sizes.NPATT = 1;
  // The sizes are set first because the arrays are allocated from them. ASSERT_TRUE returns from
  // this helper alone, so after a failure the calling test would still run on.
  ASSERT_TRUE(job::Allocate_Dynamic_Arrays());
  j.Sizes.NPTS[0] = kPoints;
  job::Pattern_Control& pc = job::Pattern(1);
  pc.Uni = 0;
  pc.Job = 0;
  pc.Thmin = 10.0f;
  pc.Step = 0.5f;
  pc.Thmax = 30.0f;
  pc.Const_Step = 1;
  pc.Lambda1 = 1.5406f;
  pc.Bkpos = 20.0f;
  pc.Pattern_Ymax = 1000.0f;
  // TXV counts from 0 while the point numbers passed to the pattern functions count from 1: point
  // 5 is TXV(4, 0) = 12.0.
  for (int i = 0; i < kPoints; ++i) j.Arrays.TXV(static_cast<std::size_t>(i), 0) = 10.0f + 0.5f * static_cast<float>(i);
}

// Background coefficient k lives in global slot 13 + k, so B(1) is slot 14, B(24) slot 37 and
// B(278) slot 291. The tests that refine items use the slot numbers. The reference returned is the
// slot's own value, so assigning to B(k) changes the job.
float& B(int k) { return global_slot(13 + k).Value; }

// Each model of the numpy table as the control file would give it.
void set_model(const std::string& m) {
  job::Pattern_Control& pc = job::Pattern(1);
  // The twelve polynomial coefficients, slots 14 to 25, are shared by the polynomial, debye and
  // profiles models, which add their own terms on top.
  auto poly = [] {
    const float v[] = {50, 3, -2, 0.5f, 0.1f, -0.05f, 0.01f, 0.002f, -0.001f, 20, -30, 40};
    for (int k = 1; k <= 12; ++k) B(k) = v[k - 1];
  };
  if (m == "polynomial") {
    pc.Nba = 0;
    poly();
  } else if (m == "debye") {
    pc.Nba = 1;
    pc.Nba_Sign = -1;
    poly();
    // Amplitudes go to B(13) to B(18), slots 26 to 31, and distances to B(19) to B(24), slots 32
    // to 37. The sixth distance is zero on purpose: sin(QR)/(QR) tends to 1 there, so that term is
    // the constant 0.5.
    const float a[] = {5, -3, 2, 1, -1, 0.5f}, r[] = {1.5f, 2.2f, 3.1f, 4.0f, 5.5f, 0.0f};
    for (int k = 1; k <= 6; ++k) B(12 + k) = a[k - 1], B(18 + k) = r[k - 1];
  } else if (m == "cosine") {
    pc.Nba = 4;
    pc.Nba_Sign = -1;
    B(1) = 1.0f;
    // Coefficients alternate in sign and fall as 5/jj: B(2) = -5, B(3) = 2.5, and so on to B(18).
    // The series dips below zero on part of the grid, which ClippedPointsCarryNoDerivative relies
    // on.
    for (int jj = 1; jj <= 17; ++jj) B(jj + 1) = 5.0f / static_cast<float>(jj) * (jj % 2 == 1 ? -1.0f : 1.0f);
  } else if (m == "chebyshev") {
    pc.Nba = 5;
    pc.Nba_Sign = -1;
    B(1) = 100.0f;
    // Every third term is negative: jj = 1 gives B(2) = 10/2 = 5, and jj = 3 gives B(4) = -10/4 =
    // -2.5. The last one, B(24), is slot 37.
    for (int jj = 1; jj <= 23; ++jj) B(jj + 1) = 10.0f / static_cast<float>(jj + 1) * (jj % 3 != 0 ? 1.0f : -1.0f);
  } else if (m == "points_wide" || m == "points_inside" || m == "points_dense") {
    // The three sets differ in how the points lie against the grid of 10 to 30. The wide set
    // starts below the first grid point, the inside set leaves both ends of the grid uncovered,
    // and the dense set packs several points into one step of 0.5, such as 10.2, 10.3 and 10.4
    // between 10.0 and 10.5.
    const bool wide = m == "points_wide", dense = m == "points_dense";
    const std::vector<float> p = wide    ? std::vector<float>{9, 14, 18.5f, 25, 28}
                                 : dense ? std::vector<float>{10.2f, 10.3f, 10.4f, 15.0f, 15.1f, 15.2f, 22.0f}
                                         : std::vector<float>{12, 18, 26};
    const std::vector<float> h = wide    ? std::vector<float>{60, 55, 70, 52, 58}
                                 : dense ? std::vector<float>{40, 60, 45, 50, 70, 55, 48}
                                         : std::vector<float>{40, 50, 45};
    pc.Nba = static_cast<int>(p.size());
    for (std::size_t k = 0; k < p.size(); ++k) {
      pc.Bkg_Position[k] = p[k];
      B(static_cast<int>(k) + 1) = h[k];
    }
  } else if (m == "profiles") {
    pc.Nba = 0;
    poly();
    pc.MORE = 2;
    pc.N_Back_Profiles = 2;
    setup::Run_Setup_State& st = setup::Run_State();
    st.Back_Profile_Points = kPoints;
    st.Back_Profile_Count = 2;
    st.Back_Profile_Patterns = 1;
    // The two profiles lie end to end in one vector: entries 0 to 40 belong to the first and 41 to
    // 81 to the second. Their coefficients are B(278) and B(279), far from the polynomial ones,
    // which is why the derivative test refines slots 291 and 292.
    st.Back_Profiles.assign(2 * kPoints, 0.0f);
    for (int i = 0; i < kPoints; ++i) {
      const float x = 10.0f + 0.5f * static_cast<float>(i);
      st.Back_Profiles[static_cast<std::size_t>(i)] = std::sin(x / 5.0f);
      st.Back_Profiles[static_cast<std::size_t>(kPoints + i)] = x / 30.0f;
    }
    B(278) = 3.0f;
    B(279) = -2.0f;
  }
}

struct Model_Case {
  std::string model;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the model's name in a
// failure instead of the raw bytes of the case.
void PrintTo(const Model_Case& c, std::ostream* os) { *os << c.model; }

class Background_Models : public ::testing::TestWithParam<Model_Case> {};

TEST_P(Background_Models, EqualNumpy) {
  small_pattern();
  set_model(GetParam().model);
  Compute_Pattern_Background(1);
  int seen = 0;
  for (const auto& r : read_table("background_models.tsv")) {
    if (r[0] != GetParam().model) continue;
    const int i = std::stoi(r[1]);
    const double want = std::stod(r[3]);
    SCOPED_TRACE("point " + r[1]);
    // The tolerance is relative with a floor: values up to 50 get 1e-3, while a value of 200 gets
    // 4e-3. Single-precision sums could not meet a purely relative bound where the background
    // passes near zero.
    EXPECT_NEAR(job::Job().Arrays.BK(static_cast<std::size_t>(i - 1), 0), want, 2e-5 * std::max(50.0, std::fabs(want)));
    // For these models the point function has to hand back the stored BK entry unchanged, hence
    // the exact comparison.
    EXPECT_EQ(Get_Point_Background(i, 1), job::Job().Arrays.BK(static_cast<std::size_t>(i - 1), 0));
    ++seen;
  }
  // Without this count a missing table or a misspelt model name would pass, since the loop would
  // compare nothing.
  EXPECT_EQ(seen, kPoints);
}

// The derivatives of the tail by every coefficient of the model against
// central differences of the computed background.
TEST_P(Background_Models, TailDerivativesMatchDifferences) {
  small_pattern();
  set_model(GetParam().model);
  const std::string& m = GetParam().model;
  std::vector<int> items;
  if (m == "points_wide") items = {14, 15, 16, 17, 18};
  else if (m == "points_inside") items = {14, 15, 16};
  else if (m == "points_dense") items = {14, 15, 16, 17, 19, 20};  // the height at 15.1 lies between data points
  else if (m == "cosine") items = {14, 15, 16, 20, 31};
  else if (m == "chebyshev") items = {14, 15, 20, 30, 37};
  else if (m == "debye") items = {14, 16, 23, 24, 25, 26, 28, 31, 32, 34, 36};
  else if (m == "profiles") items = {14, 17, 291, 292};
  else items = {14, 15, 18, 22, 23, 24, 25};
  job::Pattern(1).Job = 2;  // no normal equations: the derivatives alone
  job::Pattern(1).Pattern_Ymax = 1e6f;
  for (int s : items) {
    SCOPED_TRACE("item " + std::to_string(s));
    job::Parameter_Slot& g = global_slot(s);
    g.Number = 1;
    // The derivative is taken by the refined parameter, not by the slot's value, so the multiplier
    // is part of it. With -1 a positive parameter step lowers the coefficient, and DERIV must
    // change sign with it.
    g.Multiplier = s == 15 ? -1.0f : 1.0f;  // one through a negative multiplier
    job::Job().Control.Refined_Parameter_Count = 1;
    // Each item needs the background computed afresh at its unshifted values: value() below puts
    // the coefficient back but leaves BK as its last shifted call made it. For the same reason all
    // the analytic derivatives are collected before the first difference is taken.
    Compute_Pattern_Background(1);
    std::vector<float> an(kPoints);
    Interval_Cache cache;
    for (int i = 1; i <= kPoints; ++i) {
      job::Job().Arrays.DERIV(0) = 0.0f;
      Point_Background_And_Normal_Equations(i, 1, 10.0f + 0.5f * static_cast<float>(i - 1), 0.0f, cache);
      an[static_cast<std::size_t>(i - 1)] = job::Job().Arrays.DERIV(0);
    }
    // Every coefficient but the Debye distances enters linearly: a step that
    // changes the background by about one count keeps clear of rounding.
    float dmax = 0.0f;
    for (float v : an) dmax = std::max(dmax, std::fabs(v));
    const bool distance = m == "debye" && s >= 32;
    // A largest derivative of 10 gives h = 0.1, and the clamp keeps the step finite when the
    // derivatives are tiny or huge. The Debye distances, slots 32 and up, sit inside a sine, so
    // they take a small fixed step instead.
    const float h = distance ? 1e-2f : std::clamp(1.0f / std::max(dmax, 1e-6f), 1e-3f, 1e3f);
    auto value = [&](float d, int i) {
      const float keep = g.Value;
      // The step goes through the multiplier, so that the difference measures the same quantity as
      // DERIV.
      g.Value = keep + g.Multiplier * d;
      Compute_Pattern_Background(1);
      const float v = Get_Point_Background(i, 1);
      g.Value = keep;
      return static_cast<double>(v);
    };
    double amax = 0.0, emax = 0.0;
    for (int i = 1; i <= kPoints; ++i) {
      // Five-point central difference, whose error falls with the fourth power of h. For a linear
      // term a*x the bracket is 8 * 2ah - 4ah = 12ah, which gives back a exactly.
      const double fd = (8.0 * (value(h, i) - value(-h, i)) - (value(2 * h, i) - value(-2 * h, i))) / (12.0 * h);
      amax = std::max(amax, std::fabs(static_cast<double>(an[static_cast<std::size_t>(i - 1)])));
      emax = std::max(emax, std::fabs(fd - an[static_cast<std::size_t>(i - 1)]));
    }
    // An item that reaches no grid point has no derivative to compare and would make the ratio
    // below 0/0. The dense set therefore leaves out slot 18, the height at 15.1, which falls
    // between the grid points 15.0 and 15.5. The error is measured against the largest derivative,
    // so points where the derivative crosses zero don't inflate it.
    ASSERT_GT(amax, 0.0);
    EXPECT_LE(emax / amax, 2e-3);
    g.Number = 0;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, Background_Models,
                         ::testing::Values(Model_Case{"polynomial"}, Model_Case{"debye"}, Model_Case{"cosine"},
                                           Model_Case{"chebyshev"}, Model_Case{"points_wide"},
                                           Model_Case{"points_inside"}, Model_Case{"points_dense"},
                                           Model_Case{"profiles"}),
                         [](const ::testing::TestParamInfo<Model_Case>& i) { return i.param.model; });

TEST(Background_Models, ClippedPointsCarryNoDerivative) {
  small_pattern();
  set_model("cosine");
  // Slot 14 is the constant term of the series, so its derivative is exactly 1 wherever the
  // background is not clipped, and the test can compare without a tolerance.
  global_slot(14).Number = 1;
  global_slot(14).Multiplier = 1.0f;
  job::Job().Control.Refined_Parameter_Count = 1;
  job::Pattern(1).Job = 0;  // a refined pattern: its background is clipped
  Compute_Pattern_Background(1);
  Interval_Cache cache;
  int clipped = 0;
  for (int i = 1; i <= kPoints; ++i) {
    job::Job().Arrays.DERIV(0) = 0.0f;
    Point_Background_And_Normal_Equations(i, 1, 10.0f + 0.5f * static_cast<float>(i - 1), 0.0f, cache);
    if (job::Job().Arrays.BK(static_cast<std::size_t>(i - 1), 0) == 0.0f) {
      ++clipped;
      EXPECT_EQ(job::Job().Arrays.DERIV(0), 0.0f) << "point " << i;
    } else {
      EXPECT_EQ(job::Job().Arrays.DERIV(0), 1.0f) << "point " << i;
    }
  }
  // Makes sure the coefficients really drive the series below zero somewhere; otherwise the
  // clipped branch would go untested.
  EXPECT_GT(clipped, 0);
}

// Settings that would divide by zero give finite backgrounds and derivatives.
struct Degenerate_Case {
  std::string name;
  std::string model;
  // Runs after set_model, so it can spoil one setting of an otherwise complete model. The
  // coinciding points case, for example, moves the third point onto the second at 14, leaving an
  // interval of zero width.
  std::function<void()> change;
};
void PrintTo(const Degenerate_Case& c, std::ostream* os) { *os << c.name; }

class Degenerate_Backgrounds : public ::testing::TestWithParam<Degenerate_Case> {};

TEST_P(Degenerate_Backgrounds, StayFinite) {
  small_pattern();
  set_model(GetParam().model);
  GetParam().change();
  job::Pattern(1).Pattern_Ymax = 1e6f;
  job::Pattern(1).Job = 2;
  job::Job().Control.Refined_Parameter_Count = 30;
  // Slots 14 to 37 become parameters 1 to 24, whatever the model uses, so the derivative by every
  // one of these coefficients is formed at the degenerate setting. The count of 30 leaves six
  // entries of DERIV without a slot here.
  for (int s = 14; s <= 37; ++s) global_slot(s).Number = s - 13, global_slot(s).Multiplier = 1.0f;
  Compute_Pattern_Background(1);
  Interval_Cache cache;
  for (int i = 1; i <= kPoints; ++i) {
    EXPECT_TRUE(std::isfinite(job::Job().Arrays.BK(static_cast<std::size_t>(i - 1), 0))) << "point " << i;
    for (std::size_t m = 0; m < 30; ++m) job::Job().Arrays.DERIV(m) = 0.0f;
    Point_Background_And_Normal_Equations(i, 1, job::Job().Arrays.TXV(static_cast<std::size_t>(i - 1), 0), 0.0f, cache);
    for (std::size_t m = 0; m < 30; ++m) EXPECT_TRUE(std::isfinite(job::Job().Arrays.DERIV(m))) << "point " << i << " entry " << m;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Degenerate_Backgrounds,
    ::testing::Values(
        Degenerate_Case{"ChebyshevThmaxEqualsThmin", "chebyshev", [] { job::Pattern(1).Thmax = job::Pattern(1).Thmin; }},
        Degenerate_Case{"PolynomialZeroBkpos", "polynomial", [] { job::Pattern(1).Bkpos = 0.0f; }},
        Degenerate_Case{"DebyeZeroDistance", "debye", [] { B(19) = 0.0f; }},
        Degenerate_Case{"DebyeZeroWavelength", "debye", [] { job::Pattern(1).Lambda1 = 0.0f; }},
        Degenerate_Case{"CosineTimeOfFlightZeroThmax", "cosine",
                        [] {
                          job::Pattern(1).Uni = 1;
                          job::Pattern(1).Thmax = 0.0f;
                        }},
        Degenerate_Case{"CoincidingPoints", "points_wide", [] { job::Pattern(1).Bkg_Position[2] = 14.0f; }}),
    [](const ::testing::TestParamInfo<Degenerate_Case>& i) { return i.param.name; });

// The Debye-like terms on every abscissa: the computed background less the
// same polynomial without them is sum A_k sin(Q R_k)/(Q R_k), with Q = 2pi/d
// from the abscissa of the unit (d = t/Dtt1 for a time of flight, Dtt1/E for
// an energy, 1/S for an S-value; 4pi sin(theta)/lambda for 2theta; Q itself).
TEST(Background_Models, DebyeTermsTakeTheScatteringVectorOfTheUnit) {
  struct Unit {
    const char* name;
    int uni;
    float dtt1;
    double (*q)(double x);
  };
  // Each function works out Q independently of the code under test. At x = 20 a time of flight
  // with Dtt1 10 has d = 2 and Q = pi, and an energy with Dtt1 60 has d = 3 and Q = 2.09.
  const Unit units[] = {
      {"2theta", 0, 0.0f, [](double x) { return 4.0 * M_PI * std::sin(x * M_PI / 360.0) / 1.5406; }},
      {"time of flight", 1, 10.0f, [](double x) { return 2.0 * M_PI / (x / 10.0); }},
      {"energy", 2, 60.0f, [](double x) { return 2.0 * M_PI / (60.0 / x); }},
      {"Q", 3, 0.0f, [](double x) { return x; }},
      {"S", 4, 0.0f, [](double x) { return 2.0 * M_PI * x; }},
  };
  const double a[] = {5, -3, 2, 1, -1, 0.5}, r[] = {1.5, 2.2, 3.1, 4.0, 5.5, 0.0};
  for (const Unit& u : units) {
    SCOPED_TRACE(u.name);
    // All the units run inside one test, so the job is reset by hand before each; otherwise
    // settings from the previous unit would carry over.
    tavelox::test_support::run_resets();
    small_pattern();
    set_model("debye");
    job::Pattern_Control& pc = job::Pattern(1);
    pc.Uni = u.uni;
    pc.Dtt1_Eff = u.dtt1;
    pc.Job = 2;  // no clipping
    Compute_Pattern_Background(1);
    // A copy is needed because the second computation writes over BK.
    std::vector<float> with(kPoints);
    for (int i = 0; i < kPoints; ++i)
      with[static_cast<std::size_t>(i)] = job::Job().Arrays.BK(static_cast<std::size_t>(i), 0);
    // Switches to the plain polynomial while B(1) to B(12) keep their values, so subtracting the
    // two backgrounds leaves the Debye-like terms alone.
    pc.Nba_Sign = 1;
    pc.Nba = 0;
    Compute_Pattern_Background(1);
    for (int i = 0; i < kPoints; ++i) {
      const double x = 10.0 + 0.5 * i, q = u.q(x);
      double want = 0.0;
      // The zero distance takes the limit sin(x)/x = 1 instead of 0/0, so the sixth term adds 0.5
      // at every point.
      for (int k = 0; k < 6; ++k) want += r[k] == 0.0 ? a[k] : a[k] * std::sin(q * r[k]) / (q * r[k]);
      const double got = static_cast<double>(with[static_cast<std::size_t>(i)]) -
                         static_cast<double>(job::Job().Arrays.BK(static_cast<std::size_t>(i), 0));
      EXPECT_NEAR(got, want, 2e-5 * 50.0) << "point " << i + 1 << " at " << x << ", Q " << q;
    }
  }
}

// The cosine series of a time-of-flight pattern runs over half a period
// between 0 and Thmax: B1 + sum B(j+1) cos(j pi t/Thmax).
TEST(Background_Models, CosineSeriesOfATimeOfFlightPatternSpansThmax) {
  small_pattern();
  set_model("cosine");
  job::Pattern_Control& pc = job::Pattern(1);
  pc.Uni = 1;
  // The series is about -1.9 at t = 10, so a clipped background would not match the plain sum
  // there.
  pc.Job = 2;
  Compute_Pattern_Background(1);
  for (int i = 0; i < kPoints; ++i) {
    const double x = 10.0 + 0.5 * i;
    double want = 1.0;
    // Repeats the coefficients of set_model in double precision, with Thmax = 30. At t = 10 the
    // first term is -5 cos(pi/3) = -2.5.
    for (int j = 1; j <= 17; ++j) want += 5.0 / j * (j % 2 == 1 ? -1.0 : 1.0) * std::cos(j * M_PI * x / 30.0);
    EXPECT_NEAR(job::Job().Arrays.BK(static_cast<std::size_t>(i), 0), want, 2e-5 * 50.0) << "point " << i + 1;
  }
}

// ---------------------------------------------------------------------------
// Transformed file background.
// ---------------------------------------------------------------------------
TEST(Transformed_Background, EqualsNumpyOnBothAbscissae) {
  for (const std::string kase : {"constant_step", "free_abscissa"}) {
    SCOPED_TRACE(kase);
    tavelox::test_support::run_resets();
    small_pattern();
    job::Pattern_Control& pc = job::Pattern(1);
    // With one coefficient and a positive sign, BK is input: it holds the stored profile, and
    // Get_Point_Background transforms it at each call. That is why Compute_Pattern_Background is
    // not called here.
    pc.Nba = 1;
    pc.Nba_Sign = 1;
    pc.Const_Step = kase == "constant_step" ? 1 : 0;
    B(1) = 1.2f, B(2) = -5.0f, B(3) = 0.01f, B(4) = 0.3f;
    const auto rows = read_table("transformed_background.tsv");
    for (const auto& r : rows)
      if (r[0] == kase) {
        const std::size_t i = static_cast<std::size_t>(std::stoi(r[1]) - 1);
        job::Job().Arrays.TXV(i, 0) = std::stof(r[2]);
        job::Job().Arrays.BK(i, 0) = std::stof(r[3]);
      }
    // A second pass over the rows, because a transformed point is interpolated between stored
    // neighbours: the whole profile has to be in place before the first comparison.
    for (const auto& r : rows) {
      if (r[0] != kase) continue;
      const int i = std::stoi(r[1]);
      EXPECT_NEAR(Get_Point_Background(i, 1), std::stod(r[4]), 2e-4) << "point " << i;
    }
  }
}

// With scale 1 and the other coefficients zero each point maps onto its own node, so the stored
// value must come back exactly: point 5 gives 100 + 16 = 116.
TEST(Transformed_Background, UnitTransformGivesTheStoredProfile) {
  small_pattern();
  job::Pattern(1).Nba = 1;
  B(1) = 1.0f;
  for (int i = 0; i < kPoints; ++i) job::Job().Arrays.BK(static_cast<std::size_t>(i), 0) = 100.0f + static_cast<float>(i * i);
  for (int i = 1; i <= kPoints; ++i) EXPECT_EQ(Get_Point_Background(i, 1), job::Job().Arrays.BK(static_cast<std::size_t>(i - 1), 0));
}

TEST(Transformed_Background, DegenerateCasesGiveTheStoredValue) {
  small_pattern();
  job::Pattern_Control& pc = job::Pattern(1);
  pc.Nba = 1;
  B(1) = 2.0f, B(2) = 7.0f, B(3) = 0.1f;
  auto& a = job::Job().Arrays;
  a.BK(0, 0) = 11.0f, a.BK(1, 0) = 13.0f, a.BK(2, 0) = 17.0f;
  // One point: no interval to interpolate in.
  job::Job().Sizes.NPTS[0] = 1;
  // The stored 11 comes back untouched: neither the scale 2 nor the offset 7 is applied, which
  // would have given 29.
  EXPECT_EQ(Get_Point_Background(1, 1), 11.0f);
  // A free-abscissa point at Thmin (i >= 2): the distance ratio is undefined.
  job::Job().Sizes.NPTS[0] = kPoints;
  pc.Const_Step = 0;
  a.TXV(1, 0) = pc.Thmin;
  EXPECT_EQ(Get_Point_Background(2, 1), 13.0f);
  // The first point of a free abscissa takes h = 1 whatever c and d are.
  EXPECT_FLOAT_EQ(Get_Point_Background(1, 1), 2.0f * 11.0f + 7.0f);
  // A sign of -1 keeps the stored value.
  pc.Nba_Sign = -1;
  // The constant step is restored so that the sign alone decides the result at point 3.
  pc.Const_Step = 1;
  EXPECT_EQ(Get_Point_Background(3, 1), 17.0f);
}

TEST(Transformed_Background, TailDerivativesOfTheFourItems) {
  small_pattern();
  job::Pattern_Control& pc = job::Pattern(1);
  pc.Nba = 1;
  pc.Job = 2;
  B(1) = 1.2f, B(2) = -5.0f, B(3) = 0.01f, B(4) = 0.3f;
  for (int i = 0; i < kPoints; ++i) {
    const float x = 10.0f + 0.5f * static_cast<float>(i);
    job::Job().Arrays.BK(static_cast<std::size_t>(i), 0) = 100.0f + 10.0f * std::sin(x / 3.0f);
  }
  for (int s = 14; s <= 17; ++s) {
    SCOPED_TRACE("item " + std::to_string(s));
    job::Parameter_Slot& g = global_slot(s);
    g.Number = 1;
    g.Multiplier = 0.5f;
    job::Job().Control.Refined_Parameter_Count = 1;
    // One step per item, in the order scale, offset, abscissa stretch, abscissa shift. The last
    // two are small because they move the point along the profile: half of 1.5e-3 at x = 30 is
    // 0.0225, or 0.045 of a step, well inside the margin of 0.1 kept from the nodes below.
    const float steps[] = {1e-2f, 1e-1f, 1.5e-3f, 5e-3f};
    const float h = steps[s - 14];
    Interval_Cache cache;
    for (int i = 1; i <= kPoints; ++i) {
      const float x = 10.0f + 0.5f * static_cast<float>(i - 1);
      // Away from the stored nodes (the interpolation has a kink there).
      const float hh = 1.0f + ((1.0f + B(3)) * x + B(4) - 10.0f) / 0.5f;
      const float frac = hh - std::floor(hh);
      if (frac < 0.1f || frac > 0.9f) continue;
      job::Job().Arrays.DERIV(0) = 0.0f;
      Point_Background_And_Normal_Equations(i, 1, x, 0.0f, cache);
      const double an = job::Job().Arrays.DERIV(0);
      const float keep = g.Value;
      // No recomputation is needed between the two steps: the stored profile stays as it is and
      // the transform is applied in the call.
      g.Value = keep + g.Multiplier * h;
      const double up = Get_Point_Background(i, 1);
      g.Value = keep - g.Multiplier * h;
      const double dn = Get_Point_Background(i, 1);
      g.Value = keep;
      EXPECT_NEAR(an, (up - dn) / (2.0 * h), 2e-3 * std::max(1.0, std::fabs(an))) << "point " << i;
    }
    g.Number = 0;
  }
}

// ---------------------------------------------------------------------------
// One point in the normal equations.
// ---------------------------------------------------------------------------
struct Scheme_Case {
  int scheme = 0;
};
void PrintTo(const Scheme_Case& c, std::ostream* os) { *os << "weighting scheme " << c.scheme; }

class Normal_Point : public ::testing::TestWithParam<Scheme_Case> {};

TEST_P(Normal_Point, AddsWeightedResidualAndUpperTriangle) {
  small_pattern();
  job::Job_Data& j = job::Job();
  job::Pattern_Control& pc = job::Pattern(1);
  const int scheme = GetParam().scheme;
  pc.Iwg = scheme;
  pc.W_PAT = 0.7f;
  pc.Cnorm = 1.3f;
  pc.Nba = 3;  // points given, none refined: no background derivative
  // Together with W_PAT, Cnorm and IWW these are the inputs the weighting schemes may draw on.
  // They are set alike for all four, so the scheme number is what separates the cases.
  j.Arrays.WGHT(0).Values = {0.2f, 0.05f, 0.0f, 1.5f, 0.0f, 0.333f};
  j.Control.Refined_Parameter_Count = 5;
  const std::size_t i = 4;
  j.Arrays.Y(i, 0) = 120.0f;
  j.Arrays.VAR(i, 0) = 110.0f;
  j.Arrays.IWW(i, 0) = 2;
  j.Arrays.BK(i, 0) = 10.0f;
  const float D[] = {0.5f, -1.2f, 2.0f, 0.0f, 3.1f};
  for (std::size_t m = 0; m < 5; ++m) j.Arrays.DERIV(m) = D[m];
  Clear_Normal_Equations();
  Interval_Cache cache;
  Point_Background_And_Normal_Equations(5, 1, 12.0f, 95.0f, cache);
  // Rows are gathered rather than summed point by point, so VX and RJAC are read only after the
  // flush.
  Flush_Normal_Equations();
  // YC takes the calculated value as passed; the 10 counts in BK are not added to it.
  EXPECT_EQ(j.Arrays.YC(i, 0), 95.0f);
  for (const auto& r : read_table("normal_point.tsv")) {
    if (std::stoi(r[0]) != scheme) continue;
    EXPECT_NEAR(j.Arrays.VAR(i, 0), std::stod(r[1]), 1e-4);
    const auto vx = numbers(r[3]), rj = numbers(r[4]);
    for (std::size_t m = 0; m < 5; ++m) EXPECT_NEAR(j.Arrays.VX(m), vx[m], 1e-6 + 1e-6 * std::fabs(vx[m])) << m;
    // The table lists the upper triangle row by row, 15 values for 5 parameters, so q advances
    // only where b >= a; entry (1,1), for instance, is q = 5.
    std::size_t q = 0;
    for (std::size_t a = 0; a < 5; ++a)
      for (std::size_t b = 0; b < 5; ++b) {
        if (b >= a) {
          EXPECT_NEAR(j.Arrays.RJAC(a, b), rj[q], 1e-8 + 1e-6 * std::fabs(rj[q])) << a << "," << b;
          ++q;
        } else {
          EXPECT_EQ(j.Arrays.RJAC(a, b), 0.0f) << "lower triangle " << a << "," << b;
        }
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, Normal_Point,
                         ::testing::Values(Scheme_Case{0}, Scheme_Case{1}, Scheme_Case{2}, Scheme_Case{3}),
                         [](const ::testing::TestParamInfo<Scheme_Case>& i) {
                           return "Scheme" + std::to_string(i.param.scheme);
                         });

// The residual is 10 and both derivatives are non-zero, so only a weight of zero can leave the
// sums at zero. The zero variance and zero IWW are set together, and both schemes have to cope
// with them.
TEST(Normal_Point, ZeroVarianceOrZeroIwwGivesWeightZero) {
  small_pattern();
  job::Job_Data& j = job::Job();
  j.Control.Refined_Parameter_Count = 2;
  j.Arrays.DERIV(0) = 1.0f;
  j.Arrays.DERIV(1) = 2.0f;
  j.Arrays.Y(0, 0) = 50.0f;
  for (int scheme : {0, 1}) {
    SCOPED_TRACE(scheme);
    job::Pattern(1).Iwg = scheme;
    j.Arrays.VAR(0, 0) = 0.0f;
    j.Arrays.IWW(0, 0) = 0;
    Clear_Normal_Equations();
    Interval_Cache cache;
    Point_Background_And_Normal_Equations(1, 1, 10.0f, 40.0f, cache);
    Flush_Normal_Equations();
    for (std::size_t m = 0; m < 2; ++m) {
      EXPECT_EQ(j.Arrays.VX(m), 0.0f);
      EXPECT_EQ(j.Arrays.RJAC(m, 1), 0.0f);
    }
  }
}

// Many points through the gathered rank-k update equal the point-by-point sums.
TEST(Normal_Point, GatheredUpdateEqualsPointSums) {
  small_pattern();
  job::Job_Data& j = job::Job();
  const int np = 7;
  j.Control.Refined_Parameter_Count = np;
  job::Pattern(1).Nba = 3;
  std::vector<double> vx(np, 0.0), rj(static_cast<std::size_t>(np * np), 0.0);
  Clear_Normal_Equations();
  Interval_Cache cache;
  // Two passes: more points than one gather of rows holds.
  for (int pass = 0; pass < 2; ++pass)
  for (int i = 1; i <= kPoints; ++i) {
    const std::size_t r = static_cast<std::size_t>(i - 1);
    j.Arrays.Y(r, 0) = 100.0f + static_cast<float>(i);
    j.Arrays.VAR(r, 0) = 50.0f + static_cast<float>(i % 5);
    for (int m = 0; m < np; ++m)
      j.Arrays.DERIV(static_cast<std::size_t>(m)) = std::sin(0.3f * static_cast<float>(i) + static_cast<float>(m));
    // The reference sums are formed in double precision before the call, from the same derivatives
    // that go into it. The second pass feeds the same 41 points again, so each sum ends at twice
    // its value after one pass.
    const double w = 1.0 / j.Arrays.VAR(r, 0), res = j.Arrays.Y(r, 0) - 90.0;
    for (int a = 0; a < np; ++a) {
      const double da = j.Arrays.DERIV(static_cast<std::size_t>(a));
      vx[static_cast<std::size_t>(a)] += w * res * da;
      for (int b = a; b < np; ++b)
        rj[static_cast<std::size_t>(a * np + b)] += w * da * j.Arrays.DERIV(static_cast<std::size_t>(b));
    }
    Point_Background_And_Normal_Equations(i, 1, j.Arrays.TXV(r, 0), 90.0f, cache);
  }
  Flush_Normal_Equations();
  for (int a = 0; a < np; ++a) {
    EXPECT_NEAR(j.Arrays.VX(static_cast<std::size_t>(a)), vx[static_cast<std::size_t>(a)], 1e-5);
    for (int b = a; b < np; ++b)
      EXPECT_NEAR(j.Arrays.RJAC(static_cast<std::size_t>(a), static_cast<std::size_t>(b)), rj[static_cast<std::size_t>(a * np + b)], 1e-6);
  }
}

// The rank update sums each entry over the held rows in their order from
// zero, whatever the grouping of rows inside the update (full groups and a
// remainder), and leaves parameters without a non-zero entry untouched:
// the matrix equals those sums exactly.
TEST(Normal_Point, RankUpdateSumsRowsInOrderAndSkipsIdleParameters) {
  for (const int held : {1, 7, 8, 13, kGatherRows}) {
    SCOPED_TRACE(held);
    Reset_Pattern();
    const int np = 11;
    const auto n = static_cast<std::size_t>(np);
    std::vector<std::vector<float>> rows;
    std::vector<double> w;
    for (int r = 0; r < held; ++r) {
      std::vector<float> d(n);
      // Parameters 3 and 8 are zero in every row, which makes them the idle ones; their rows and
      // columns of the matrix must stay exactly zero.
      for (std::size_t m = 0; m < n; ++m)
        d[m] = (m == 3 || m == 8) ? 0.0f : std::sin(0.7f * static_cast<float>(r) + 1.3f * static_cast<float>(m));
      rows.push_back(d);
      w.push_back(1.0 / (3.0 + r % 4));
      detail::Add_Point_To_Normal_Equations(d, np, w.back(), 0.25);
    }
    // A full block is summed by the call that adds its last row, so only a partly filled one is
    // updated by hand.
    if (held < kGatherRows) detail::Rank_Update();
    const auto& M = detail::State().Matrix;
    for (std::size_t a = 0; a < n; ++a)
      for (std::size_t b = a; b < n; ++b) {
        double s = 0.0;
        if (a != 3 && a != 8 && b != 3 && b != 8)
          for (int r = 0; r < held; ++r) {
            const double ra = std::sqrt(w[static_cast<std::size_t>(r)]);
            // The weight enters as its square root on each factor, and the rows are added in
            // order. Writing w * a * b instead would round differently and break the exact
            // comparison.
            s += (ra * rows[static_cast<std::size_t>(r)][a]) * (ra * rows[static_cast<std::size_t>(r)][b]);
          }
        EXPECT_EQ(M[a * n + b], s) << a << "," << b;
      }
  }
  // A block whose rows are all zero adds nothing and leaves the next block whole.
  Reset_Pattern();
  const std::vector<float> zero(3, 0.0f), one{1.0f, 2.0f, 0.0f};
  for (int r = 0; r < 5; ++r) detail::Add_Point_To_Normal_Equations(zero, 3, 1.0, 1.0);
  detail::Rank_Update();
  for (double v : detail::State().Matrix) EXPECT_EQ(v, 0.0);
  // After a block of zero rows, the single row (1, 2, 0) with weight 1 has to give 1 * 2 = 2 at
  // (0,1), 2 * 2 = 4 at (1,1) and nothing at (2,2). Other values would mean that the earlier block
  // left something behind.
  detail::Add_Point_To_Normal_Equations(one, 3, 1.0, 1.0);
  detail::Rank_Update();
  EXPECT_EQ(detail::State().Matrix[0 * 3 + 1], 2.0);
  EXPECT_EQ(detail::State().Matrix[1 * 3 + 1], 4.0);
  EXPECT_EQ(detail::State().Matrix[2 * 3 + 2], 0.0);
}

}  // namespace
}  // namespace refine::pattern::test
