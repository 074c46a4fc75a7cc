// The intensity side of the route: one reflection gives YC = Scale REFS3 FF
// CORR e Omega at every point for each profile function (the K-alpha2 line
// with Ratio in CORR), the area of a lone peak inside its window and the
// window about the corrected position, the structure factor by phase kind
// (crystal and rigid-body phases against their own routines, with the
// derivatives of their atom items through YC against differences), and the
// refusal of the kinds that have no routine on this route.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/pattern/tests/test_pattern_support.h"
#include "refine/profiles/profiles_functions.h"
#include "refine/reflections/reflections_rigid.h"
#include "refine/scattering/scattering.h"
#include "spacegroups/symmetry_build.h"

namespace refine::pattern::test {
namespace {

// One parameter of the single-peak test: fn is stored as the Npr of the phase, asym switches the
// asymmetry on, and wave selects Lambda1 (1) or Lambda2 (2).
struct One_Case {
  int fn = 0;
  bool asym = false;
  int wave = 1;
};
// GoogleTest finds this overload through the argument's namespace and uses it to print the
// parameter when a case fails; without it the raw bytes would be shown.
void PrintTo(const One_Case& c, std::ostream* os) {
  *os << "function " << c.fn << (c.asym ? " asymmetric" : "") << " wavelength " << c.wave;
}

class One_Reflection : public ::testing::TestWithParam<One_Case> {};

// YC of a single (2 0 0) reflection against the peak formed here from the
// items: position from the metric and the zero terms, widths from U, V, W
// and G-Size, the asymmetry factor and the profile function.
TEST_P(One_Reflection, YcIsScaleTimesIntensityTimesPeak) {
  const One_Case c = GetParam();
  Small_Job job;
  job.build(c.fn, c.asym);
  // build has already added three reflections. Setting the counter back to 0 makes add_reflection
  // write over row 0, and Nrefl must then be lowered from 3 to 1 or the leftover rows would still
  // be counted.
  job.nrefl = 0;
  job.add_reflection(c.wave, {2, 0, 0}, 100.0f);
  reflections::Nrefl(1, 1) = 1;
  global_slot(1).Value = 0.02f;   // Zero
  global_slot(2).Value = -0.03f;  // SyCos
  global_slot(3).Value = 0.01f;   // SySin
  // cycle returns YC plus background, so both background terms are cleared to leave the bare peak
  // for the comparison.
  global_slot(14).Value = 0.0f;   // no background
  global_slot(15).Value = 0.0f;
  std::vector<double> yc;
  ASSERT_TRUE(job.cycle(yc));
  const job::Pattern_Control& pc = job::Pattern(1);
  const double lambda = c.wave == 2 ? pc.Lambda2 : pc.Lambda1;
  // For (2 0 0) only the first metric coefficient counts, times h squared: M = 4 * 0.0297 =
  // 0.1188. With Lambda1 that gives sin(theta) = 0.2655 and 2theta near 30.79 degrees, inside the
  // 30 to 39.98 degree grid.
  const double M = 4.0 * kMetric[0];
  const double theta = std::asin(lambda * std::sqrt(M) / 2.0);
  const double tt = 2.0 * theta * 180.0 / M_PI;
  const double tn = std::tan(theta), cs = std::cos(theta);
  const double ttr = tt * M_PI / 180.0;
  // The three shifts add up in degrees while their angles are taken in radians. For Lambda1: 0.02
  // - 0.03 * 0.964 + 0.01 * 0.512 = -0.0038 degrees.
  const double P = tt + 0.02 - 0.03 * std::cos(0.5 * ttr) + 0.01 * std::sin(ttr);
  auto v = [](int s) { return static_cast<double>(phase_slot(s).Value); };
  // Gaussian FWHM from the fixture's values: 0.03 - 0.00275 + 0.00152 + 0.00215 = 0.0309 at
  // tan(theta) = 0.275, whose root is about 0.176 degrees.
  const double hg = std::sqrt(v(5) + v(4) * tn + v(3) * tn * tn + v(34) / (cs * cs));
  double H = hg, hl = 0.0, hr = 0.0, eta = 0.0, eta_r = 0.0;
  // Function 7 has separate Gaussian and Lorentzian widths; TCH_FWHM_Eta merges them into one
  // total width and a mixing parameter, which replace H and eta.
  if (c.fn == 7) {
    hl = v(15) * tn + v(16) / cs;
    float h = 0.0f, e = 0.0f;
    profiles::TCH_FWHM_Eta(static_cast<float>(hg), static_cast<float>(hl), h, e);
    H = h, eta = e;
  }
  // The mixing depends on the position and on the width, so H has to be final here. For function 5
  // at 30.79 degrees: 0.3 + 0.004 * 30.79 + 0.2 * 0.176 = 0.458.
  if (c.fn == 5 || c.fn == 11 || c.fn == 12) eta = v(17) + v(15) * tt + v(33) * H;
  if (c.fn == 6) eta = v(17) + 100.0 * v(15) / tt + 10000.0 * v(16) / (tt * tt);
  if (c.fn == 4) eta = v(17);
  // Function 11 is split at the peak: each side has its own width and mixing. The left width gains
  // a term in 1/tan^2 up to 90 degrees, judged on the position without the Zero shift, and eta is
  // formed again because it uses the widened H.
  if (c.fn == 11) {
    const double p11 = tt - 0.03 * cs + 0.01 * std::sin(2.0 * theta);
    double hg2 = hg * hg + (p11 <= 90.0 ? v(41) / (tn * tn) : 0.0);
    H = std::sqrt(hg2);
    hr = std::sqrt(v(48) + v(47) * tn + v(46) * tn * tn + v(34) / (cs * cs));
    eta = v(17) + v(15) * tt + v(33) * H;
    eta_r = v(49) + v(50) * tt;
  }
  auto& cp = job::Current_Profile();
  auto& shape = job::Shape_Tables(1, 1);
  // The fixture's Ratio is {1.0, 0.5}, so a reflection of the second wavelength carries half the
  // intensity.
  const double corr = c.wave == 2 ? 0.5 : 1.0;
  // Every seventh point is enough to sample both flanks and the tails: points 1, 8, ... 498, which
  // is 72 of the 500.
  for (int i = 1; i <= job.npts; i += 7) {
    const double x = job::Job().Arrays.TXV(static_cast<std::size_t>(i - 1), 0);
    const double d = x - P;
    // The cycle has left its own values in this shared record. It is cleared at each point so that
    // the expected value rests only on the items set below.
    cp = job::Current_Profile_Values_Type{};
    cp.Phase = 1;
    cp.Delta = static_cast<float>(d);
    cp.Fwhm = static_cast<float>(H);
    cp.Fwhm_Right = static_cast<float>(hr);
    cp.Point_Position = static_cast<float>(x);
    cp.Peak_Position = static_cast<float>(P);
    cp.Asymmetry_On = c.asym;
    shape.Shape_Parameter = static_cast<float>(eta);
    shape.Shape_Parameter_Right = static_cast<float>(eta_r);
    // The normalisation receives only the phase number, so the exponent must already be in the
    // shape table when it is called.
    if (c.fn == 6) profiles::Pearson_VII_Norm(1);
    if (c.fn == 4) {
      // The offset is converted from radians to degrees: 57.29578 * 0.275 * 0.002 gives about
      // 0.032 degrees for the first wavelength.
      cp.Side_Offset = static_cast<float>(57.29578 * tn * v(41));
      cp.Side_Weight_Plus = static_cast<float>(v(15));
      cp.Side_Weight_Minus = static_cast<float>(v(16) + v(42) * tn);
    }
    if (c.fn == 7 || c.fn == 12) cp.S_L = static_cast<float>(v(41)), cp.D_L = static_cast<float>(v(42));
    // Only function 11 has a second width; a point exactly at the peak (d = 0) takes the left one.
    const double hs = c.fn == 11 && d > 0.0 ? hr : H;
    // Function 0 is written out in full, so it is checked independently of Profile_Function_Value.
    // At d = H/2 the exponent is -0.693, which is half the height. The other functions take the
    // squared distance in units of the FWHM.
    const double omega = c.fn == 0 ? 0.93943727 * std::exp(-2.7725887 * d * d / (H * H)) / H
                                   : profiles::Profile_Function_Value(1, c.fn, static_cast<float>(d * d / (hs * hs)),
                                                                      static_cast<float>(P));
    double e = 1.0;
    if (c.asym) {
      // Both terms are odd in z, so they change the two flanks in opposite senses and leave the
      // centre alone. At z = -0.5 and H from the first wavelength, fa = -0.779 and fb = 1.558, and
      // the fixture's four coefficients give e = 1.041.
      const double z = d / H, fa = 2.0 * z * std::exp(-z * z), fb = fa * (4.0 * z * z - 3.0);
      e = 1.0 - (v(14) * fa + v(35) * fb) / tn - (v(36) * fa + v(37) * fb) / std::tan(2.0 * theta);
      // The factor has a small positive floor, so strong asymmetry cannot turn the peak negative;
      // the expected value must apply the same floor.
      if (e <= 0.0) e = 1e-4;
    }
    // Scale 0.01 times REFS3 1000 times FF 100 makes 1000, multiplied by the line ratio, the
    // asymmetry factor and the profile.
    const double want = 0.01 * 1000.0 * 100.0 * corr * e * omega;
    // The tolerance is relative above 1 and absolute below it, because a relative test on the tiny
    // tail values would only measure float rounding.
    EXPECT_NEAR(yc[static_cast<std::size_t>(i - 1)], want, 2e-4 * std::max(1.0, want)) << "point " << i;
  }
  EXPECT_FLOAT_EQ(job::Job().Arrays.CORR(0, 0), static_cast<float>(corr));
  EXPECT_FLOAT_EQ(job::Job().Arrays.FF(0, 0), 100.0f);
}

// Eleven functions with and without asymmetry give 22 cases; two more put a reflection on the
// second wavelength, so that CORR differs from 1.
std::vector<One_Case> one_cases() {
  std::vector<One_Case> v;
  for (int fn : {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12})
    for (bool a : {false, true}) v.push_back({fn, a, 1});
  v.push_back({0, false, 2});
  v.push_back({7, true, 2});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Functions, One_Reflection, ::testing::ValuesIn(one_cases()),
                         [](const ::testing::TestParamInfo<One_Case>& i) {
                           // GoogleTest accepts only letters, digits and underscores here and
                           // needs distinct names, for example Function7AsymmetricKAlpha2.
                           return "Function" + std::to_string(i.param.fn) + (i.param.asym ? "Asymmetric" : "") +
                                  (i.param.wave == 2 ? "KAlpha2" : "");
                         });

TEST(One_Reflection_Edges, LargeAsymmetryKeepsAPositivePeak) {
  Small_Job job;
  job.build(0, true);
  // Without the floor, one FWHM above the (2 0 0) position the factor would be about -20, far
  // enough down to outweigh the background that stays in yc here.
  phase_slot(14).Value = 5.0f;
  phase_slot(35).Value = 3.0f;
  std::vector<double> yc;
  ASSERT_TRUE(job.cycle(yc));
  for (std::size_t i = 0; i < yc.size(); ++i) EXPECT_GT(yc[i], 0.0) << "point " << i + 1;
}

TEST(One_Reflection_Edges, PearsonExponentBelowLimitStops) {
  Small_Job job;
  job.build(6, false);
  // A Pearson VII with exponent 0.5 has tails that fall off as 1/x, so its area is infinite and it
  // cannot be normalised. The stop is recorded by the test front end and cycle reports it as
  // false.
  phase_slot(17).Value = 0.5f;
  std::vector<double> yc;
  EXPECT_FALSE(job.cycle(yc));
  EXPECT_EQ(job::recording_front_end().stop_text(), " Pearson VII M-value unacceptable!");
}

TEST(One_Reflection_Edges, ReflectionBeyondItsWavelengthAddsNothing) {
  Small_Job job;
  job.build(0, false);
  job.nrefl = 0;
  job.add_reflection(1, {2, 0, 0}, 100.0f);
  // sin(theta) = 12 * 0.1723 * 1.5406 / 2 = 1.59, so no angle exists. The stage must set its FF
  // from 100 to 0, and an arcsine taken regardless would spread NaN into yc.
  job.add_reflection(1, {12, 0, 0}, 100.0f);  // sin(theta) > 1
  reflections::Nrefl(1, 1) = 2;
  std::vector<double> yc;
  ASSERT_TRUE(job.cycle(yc));
  EXPECT_EQ(job::Job().Arrays.FF(1, 0), 0.0f);
  for (double y : yc) EXPECT_TRUE(std::isfinite(y));
}

// The area of a lone (2 2 0) peak over the pattern is Scale I times the
// share of its profile inside the window of Wdt FWHM on each side: erf(2
// sqrt(ln 2) Wdt) of the Gaussian, 2/pi atan(2 Wdt) of the Lorentzian (the
// tails beyond it are lost, about 4 % of a Lorentzian at 8 FWHM).
TEST(One_Reflection_Edges, PeakAreaIsTheIntensityInsideTheWindow) {
  for (int fn : {0, 1, 5})
    for (float wdt : {3.0f, 8.0f}) {
      SCOPED_TRACE("function " + std::to_string(fn) + ", Wdt " + std::to_string(wdt));
      // The job is global state, so each pass of the loops starts from a reset rather than from
      // the arrays and slots of the pass before.
      tavelox::test_support::run_resets();
      Small_Job job;
      // Both sizes must be set before build, which allocates the arrays from them.
      job.npts = 1000;
      job.max_points = 1000;
      job.build(fn, false);
      job.nrefl = 0;
      job.add_reflection(1, {2, 2, 0}, 100.0f);
      reflections::Nrefl(1, 1) = 1;
      job::Pattern_Control& pc = job::Pattern(1);
      pc.Thmin = 38.0f;
      pc.Step = 0.01f;
      pc.Thmax = pc.Thmin + pc.Step * static_cast<float>(job.npts - 1);
      // build filled the positions for its own grid, so they are written again after Thmin and
      // Step change. The new grid runs from 38 to 47.99 degrees with the peak near 43.32.
      for (int i = 1; i <= job.npts; ++i)
        job::Job().Arrays.TXV(static_cast<std::size_t>(i - 1), 0) = pc.Thmin + pc.Step * static_cast<float>(i - 1);
      pc.Wdt = wdt;
      global_slot(14).Value = 0.0f;  // no background
      global_slot(15).Value = 0.0f;
      std::vector<double> yc;
      ASSERT_TRUE(job.cycle(yc));
      const double M = 4.0 * (kMetric[0] + kMetric[1] + kMetric[5]);
      const double theta = std::asin(pc.Lambda1 * std::sqrt(M) / 2.0);
      const double tt = 2.0 * theta * 180.0 / M_PI, tn = std::tan(theta), cs = std::cos(theta);
      auto v = [](int s) { return static_cast<double>(phase_slot(s).Value); };
      const double H = std::sqrt(v(5) + v(4) * tn + v(3) * tn * tn + v(34) / (cs * cs));
      const double eta = fn == 0 ? 0.0 : fn == 1 ? 1.0 : v(17) + v(15) * tt + v(33) * H;
      // At Wdt 3 the Lorentzian share is 2/pi * atan(6) = 0.895, while the Gaussian share is 1 to
      // many digits; function 5 mixes the two by eta.
      const double share =
          (1.0 - eta) * std::erf(2.0 * std::sqrt(std::log(2.0)) * wdt) + eta * 2.0 / M_PI * std::atan(2.0 * wdt);
      // The window has to lie wholly inside the pattern, otherwise the ends of the grid would cut
      // the area as well.
      ASSERT_GT(tt - wdt * H, pc.Thmin + 0.1);
      ASSERT_LT(tt + wdt * H, pc.Thmax - 0.1);
      double area = 0.0;
      for (double y : yc) area += y * pc.Step;
      // Scale 0.01, REFS3 1000 and F^2 100; the sum over the points is good
      // to about a step times the height at the window's edge.
      EXPECT_NEAR(area, 1000.0 * share, 1000.0 * 2e-3) << "FWHM " << H << ", eta " << eta;
    }
}

// The peak reaches the points within Wdt FWHM of its corrected position on
// both sides, whichever form the SyCos term takes (cos theta, or cos 2theta
// with the displacement flag): a (6 0 0) peak near 105.6 degrees, where the
// two forms put the peak 0.17 degrees (9 steps) apart.
TEST(One_Reflection_Edges, PeakWindowIsCentredOnTheCorrectedPosition) {
  for (bool cos2 : {false, true}) {
    SCOPED_TRACE(cos2 ? "SyCos times cos 2theta" : "SyCos times cos theta");
    tavelox::test_support::run_resets();
    Small_Job job;
    job.build(0, false);
    job.nrefl = 0;
    job.add_reflection(1, {6, 0, 0}, 100.0f);
    reflections::Nrefl(1, 1) = 1;
    job::Pattern_Control& pc = job::Pattern(1);
    pc.Thmin = 100.0f;
    pc.Thmax = pc.Thmin + pc.Step * static_cast<float>(job.npts - 1);
    for (int i = 1; i <= job.npts; ++i)
      job::Job().Arrays.TXV(static_cast<std::size_t>(i - 1), 0) = pc.Thmin + pc.Step * static_cast<float>(i - 1);
    // build sets 100, which puts the window edges outside the pattern. At 2 FWHM the Gaussian is
    // still about 1.5e-5 of its height, so a zero beyond the edge comes from the window and not
    // from underflow.
    pc.Wdt = 2.0f;
    pc.Shift_Form_Flag = cos2;
    global_slot(1).Value = 0.02f;  // Zero
    global_slot(2).Value = 0.2f;   // SyCos
    global_slot(3).Value = 0.01f;  // SySin
    global_slot(14).Value = 0.0f;  // no background
    global_slot(15).Value = 0.0f;
    std::vector<double> yc;
    ASSERT_TRUE(job.cycle(yc));
    const double theta = std::asin(pc.Lambda1 * std::sqrt(36.0 * kMetric[0]) / 2.0);
    const double tt = 2.0 * theta * 180.0 / M_PI, tn = std::tan(theta), cs = std::cos(theta);
    const double P = tt + 0.02 + 0.2 * (cos2 ? std::cos(2.0 * theta) : cs) + 0.01 * std::sin(2.0 * theta);
    auto v = [](int s) { return static_cast<double>(phase_slot(s).Value); };
    const double H = std::sqrt(v(5) + v(4) * tn + v(3) * tn * tn + v(34) / (cs * cs));
    // With a FWHM near 0.239 degrees the reach is about 0.48 degrees, or 24 steps. One step on
    // either side of the edge is left unchecked, since rounding decides whether those points
    // belong.
    const double reach = 2.0 * H, step = pc.Step;
    int inside = 0;
    for (int i = 1; i <= job.npts; ++i) {
      const double x = job::Job().Arrays.TXV(static_cast<std::size_t>(i - 1), 0);
      const double y = yc[static_cast<std::size_t>(i - 1)];
      if (std::fabs(x - P) < reach - step) {
        EXPECT_GT(y, 0.0) << "point " << i << " at " << x << ", peak at " << P << " of FWHM " << H;
        ++inside;
      } else if (std::fabs(x - P) > reach + step) {
        EXPECT_EQ(y, 0.0) << "point " << i << " at " << x << ", peak at " << P << " of FWHM " << H;
      }
    }
    // Guards against a pass with nothing checked; about 45 points should fall inside.
    EXPECT_GT(inside, 20);
  }
}

// ---------------------------------------------------------------------------
// Structure factor by phase kind.
// ---------------------------------------------------------------------------
// Two oxygen atoms in P 1 (X-ray coefficients), for a crystal (Jbt 0) or a
// rigid-body phase of free atoms (Jbt 4).
void structure_phase(int jbt) {
  // Call this after Small_Job::build, whose Jbt 2 and Job 1 it replaces. The space group is set
  // first because Nsym and Cen are read from it. The function returns void, as the ASSERT macro
  // inside requires.
  auto& pa = codes::Phase_Areas(1);
  tavelox::symmetry::Set_SpaceGroup("P 1", pa.Space_Group);
  tavelox::cell::Set_Unit_Cell({5.8f, 6.1f, 6.5f}, {90.0f, 90.0f, 90.0f}, pa.Cell, "A");
  job::Phase_Control& ph = job::Phase(1);
  ph.Jbt = jbt;
  ph.Nat = 2;
  ph.Nsym = pa.Space_Group.Num_Reduced_Ops;
  ph.Cen = pa.Space_Group.Centric_Code == 2 ? 2 : 1;
  ph.Sym_Factor = 1.0f;
  ph.Sym_Factor2 = 1;
  auto& t = job::Species_Table(1);
  const float coef[] = {3.0485f, 13.2771f, 2.2868f, 5.7011f, 1.5463f, 0.3239f, 0.867f, 32.9089f, 0.2508f};
  for (std::size_t j = 0; j < 9; ++j) t.Species_Record[0][j] = coef[j];
  t.Species_Record[0][10] = 8.0f;
  t.Species_F_Prime[0] = 0.0492f;
  t.Species_F_Double_Prime[0] = 0.0322f;
  const float xyz[2][3] = {{0.1f, 0.2f, 0.3f}, {0.6f, 0.15f, 0.75f}};
  for (int a = 1; a <= 2; ++a) {
    t.Atom_Species[static_cast<std::size_t>(a - 1)] = 1;
    job::Atom_Record& at = job::Atom(a);
    at.Label = a == 1 ? "Oa" : "Ob";  // no digit: free atoms of a rigid-body phase
    at.Species = "O";
    for (std::size_t j = 0; j < 3; ++j) at.P[j] = xyz[a - 1][j];
    at.P[3] = 0.5f;
    at.P[4] = 1.0f;
  }
  if (jbt == 4) {
    reflections::Rigid_Group_Data().Orientation_Written = true;  // no orientation file from a test
    ASSERT_TRUE(reflections::Set_Rigid_Body_Groups(1, 1, 2, 0));
  }
  // Switches on the atom derivatives that the second half of the test compares with differences.
  job::Job().Cycle.Derivative_Switch = true;
  job::Job().Cycle.No_Refined_Atoms_Flag[0] = false;
  job::Pattern(1).Job = 0;
}

struct Kind_Case {
  int jbt = 0;
};
void PrintTo(const Kind_Case& c, std::ostream* os) { *os << "Jbt " << c.jbt; }

class Structure_Kinds : public ::testing::TestWithParam<Kind_Case> {};

TEST_P(Structure_Kinds, FFIsTheRoutinesF2AndAtomItemsMatchDifferences) {
  const int jbt = GetParam().jbt;
  Small_Job job;
  job.build(5, false);
  structure_phase(jbt);
  ASSERT_TRUE(Check_Phase_Kinds_CW(1));
  std::vector<double> y0;
  ASSERT_TRUE(job.cycle(y0));
  // FF of each reflection against the routine of its kind called directly.
  for (int k = 1; k <= job.nrefl; ++k) {
    const auto d = reflections::Decode_Reflection_Code(job::Job().Arrays.IREFS(static_cast<std::size_t>(k - 1), 0));
    const std::array<float, 3> h = {static_cast<float>(d.H[0]), static_cast<float>(d.H[1]), static_cast<float>(d.H[2])};
    // The metric matches phase slots 6 to 11 used by the cycle, with mixed terms entering without
    // a factor 2. For (1 1 2), M = 0.1514 + 0.0058 = 0.1572, and the routines receive M/4 =
    // 0.0393, which is (sin(theta)/lambda)^2.
    float M = 0.0f;
    for (int c = 0; c < 3; ++c) M += kMetric[static_cast<std::size_t>(c)] * h[static_cast<std::size_t>(c)] * h[static_cast<std::size_t>(c)];
    M += kMetric[3] * h[1] * h[2] + kMetric[4] * h[0] * h[2] + kMetric[5] * h[0] * h[1];
    // Starts negative so that a routine that never writes its result fails the check for a
    // positive value.
    float f2 = -1.0f;
    // The structure-factor routines gather their tables once per cycle number, so a new number
    // makes the direct call gather them again.
    ++job::Job().Cycle.Cycle_Number;
    if (jbt == 0)
      scattering::Nuclear_SF_Crystal(1, k, 1, job::Phase(1).Nsym, 2, 0, job::Phase(1).Cen, h, M / 4.0f, f2);
    else
      reflections::Nuclear_SF_Rigid_Body(1, k, 1, job::Phase(1).Nsym, 2, 0, job::Phase(1).Cen, h, M / 4.0f, f2);
    EXPECT_GT(f2, 0.0f);
    EXPECT_FLOAT_EQ(job::Job().Arrays.FF(static_cast<std::size_t>(k - 1), 0), f2) << "reflection " << k;
  }
  // Atom items: x of atom 1, z of atom 2 (multiplier -1), B of atom 1.
  struct Atom_Item {
    int atom, item;
    float multiplier, step;
  };
  for (const Atom_Item it : {Atom_Item{1, 1, 1.0f, 1e-3f}, Atom_Item{2, 3, -1.0f, 1e-3f}, Atom_Item{1, 4, 1.0f, 0.05f}}) {
    SCOPED_TRACE("atom " + std::to_string(it.atom) + " item " + std::to_string(it.item));
    job::Atom_Record& at = job::Atom(it.atom);
    // Clears the codewords of the previous item, leaving exactly one refined parameter, whose
    // derivative is then column 0.
    for (int a = 1; a <= 2; ++a) job::Atom(a).N.fill(0);
    at.N[static_cast<std::size_t>(it.item - 1)] = 1;
    at.M[static_cast<std::size_t>(it.item - 1)] = it.multiplier;
    job::Job().Control.Refined_Parameter_Count = 1;
    std::vector<std::vector<float>> d;
    ASSERT_TRUE(job.cycle(y0, &d));
    float& value = at.P[static_cast<std::size_t>(it.item - 1)];
    // Moves the parameter by h both ways and puts the value back. The atom value moves by
    // multiplier * h but the division is by 2h, so the multiplier's sign stays in the result. The
    // runs skip the ordering, keeping the reflection range of each point the same on both sides.
    auto central = [&](float h, std::vector<double>& out) {
      std::vector<double> yp, ym;
      value += it.multiplier * h;
      job.cycle(yp, nullptr, false);
      value -= 2.0f * it.multiplier * h;
      job.cycle(ym, nullptr, false);
      value += it.multiplier * h;
      out.resize(yp.size());
      for (std::size_t i = 0; i < yp.size(); ++i) out[i] = (yp[i] - ym[i]) / (2.0 * h);
    };
    std::vector<double> d1, d2;
    central(it.step, d1);
    central(0.5f * it.step, d2);
    double amax = 0.0, emax = 0.0;
    for (int i = 0; i < job.npts; ++i) {
      // Points that cycle skipped have no derivative row.
      if (d[static_cast<std::size_t>(i)].empty()) continue;
      const double an = d[static_cast<std::size_t>(i)][0];
      // Richardson step: an error of c*h^2 in d1 is c*h^2/4 in d2, so 4*d2 - d1 cancels it and
      // leaves three times the derivative.
      const double fd = (4.0 * d2[static_cast<std::size_t>(i)] - d1[static_cast<std::size_t>(i)]) / 3.0;
      amax = std::max(amax, std::fabs(an));
      emax = std::max(emax, std::fabs(fd - an));
    }
    // A derivative that is zero everywhere would agree with anything and make the ratio below 0/0.
    ASSERT_GT(amax, 0.0);
    EXPECT_LE(emax / amax, 1e-3);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Structure_Kinds, ::testing::Values(Kind_Case{0}, Kind_Case{4}),
                         [](const ::testing::TestParamInfo<Kind_Case>& i) {
                           return "Jbt" + std::to_string(i.param.jbt);
                         });

struct Refusal_Case {
  int jbt = 0;
  int magmat = 0;
  bool accepted = false;
};
void PrintTo(const Refusal_Case& c, std::ostream* os) { *os << "Jbt " << c.jbt << " MagMat " << c.magmat; }

class Phase_Kinds : public ::testing::TestWithParam<Refusal_Case> {};

TEST_P(Phase_Kinds, KindsWithoutARoutineAreRefusedNamingPhaseAndPattern) {
  const Refusal_Case c = GetParam();
  // Phase 1 has an accepted kind, so a refusal has to come from phase 2. Pattern 3 is passed only
  // so that its number can be recognised in the message.
  job::Job().Control.Nph = 2;
  job::Phase(1).Jbt = 2;
  job::Phase(2).Jbt = c.jbt;
  job::Phase(2).MagMat = c.magmat;
  EXPECT_EQ(Check_Phase_Kinds_CW(3), c.accepted);
  const auto& fe = job::recording_front_end();
  // Refusal and stop request must go together: an accepted kind leaves no stop behind.
  EXPECT_EQ(fe.stop_requested(), !c.accepted);
  if (!c.accepted) {
    EXPECT_EQ(fe.stop_text(), " Phase kind (Jbt) " + std::to_string(c.jbt) + " of phase 2 not available for pattern 3");
  }
}

// The sign of Jbt matters: 4 is accepted and -4 refused, whereas 6 and -6 both pass.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Phase_Kinds,
    ::testing::Values(Refusal_Case{0, 0, true}, Refusal_Case{2, 0, true}, Refusal_Case{-3, 0, true},
                      Refusal_Case{4, 0, true}, Refusal_Case{10, 0, true}, Refusal_Case{-10, 1, true},
                      Refusal_Case{1, 0, true}, Refusal_Case{-5, 0, true}, Refusal_Case{6, 0, true},
                      Refusal_Case{-6, 0, true}, Refusal_Case{-15, 1, true},
                      Refusal_Case{7, 0, false}, Refusal_Case{-8, 0, false}, Refusal_Case{9, 0, false},
                      Refusal_Case{-4, 0, false}, Refusal_Case{15, 0, true}, Refusal_Case{16, 0, false},
                      Refusal_Case{-16, 0, false}),
    [](const ::testing::TestParamInfo<Refusal_Case>& i) {
      // A minus sign is not allowed in a test name, and dropping it would give 4 and -4 the same
      // one; -10 with MagMat 1 becomes JbtMinus10Magnetic.
      return std::string("Jbt") + (i.param.jbt < 0 ? "Minus" : "") + std::to_string(std::abs(i.param.jbt)) +
             (i.param.magmat != 0 ? "Magnetic" : "");
    });

}  // namespace
}  // namespace refine::pattern::test
