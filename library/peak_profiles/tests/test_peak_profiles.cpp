// Peak shapes against independent double-precision values and scipy areas,
// every derivative against central finite differences, the TCH shape against
// the Voigt profile it stands for, and the edge cases of each shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "peak_profiles/peak_profiles.h"

namespace {

namespace pp = tavelox::peak_profiles;

// Tag carried by the reference rows and the derivative cases; info() turns it into the functions
// and counts to test, so a new enumerator also needs a case there.
enum class Shape {
  BackToBack_Exp,
  Exponential,
  Gaussian,
  Hat,
  Ikeda_Carpenter,
  Lorentzian,
  PseudoVoigt,
  Split_PseudoVoigt,
  TCH_PseudoVoigt
};

// One row of the reference table. `par` has room for the four parameters of the split shape;
// shapes with fewer use the leading ones, as many as ShapeInfo::npar says. values[i] belongs to
// the abscissa kShapeReferenceX[i].
struct ShapeReference {
  Shape shape;
  std::array<double, 4> par;
  double area;
  std::array<double, 8> values;
};

// One point of a Voigt curve. Each (HG, HL) pair in the table needs a row with x exactly 0,
// because the TCH test takes the peak height from it.
struct VoigtReference {
  double HG;
  double HL;
  double x;
  double value;
};

#include "test_peak_profiles_reference.inc"

using ValueFn = float (*)(float, std::span<const float>);
using DerFn = void (*)(float, std::span<const float>, float&, std::span<float>);

// What a test needs to drive any shape without knowing which it is. nderiv is npar + 1, the extra
// one being the derivative with respect to x. A call through `der` must pass the derivative span
// explicitly, since function pointers carry no default arguments.
struct ShapeInfo {
  const char* name;
  ValueFn value;
  DerFn der;
  std::size_t npar;
  std::size_t nderiv;
};

ShapeInfo info(Shape s) {
  switch (s) {
    case Shape::BackToBack_Exp:
      return {"BackToBack_Exp", pp::Profile_BackToBack_Exp, pp::Profile_BackToBack_Exp_Der, 2,
              pp::kBackToBackExpDerivs};
    case Shape::Exponential:
      return {"Exponential", pp::Profile_Exponential, pp::Profile_Exponential_Der, 1, pp::kExponentialDerivs};
    case Shape::Gaussian:
      return {"Gaussian", pp::Profile_Gaussian, pp::Profile_Gaussian_Der, 1, pp::kGaussianDerivs};
    case Shape::Hat:
      return {"Hat", pp::Profile_Hat, pp::Profile_Hat_Der, 1, pp::kHatDerivs};
    case Shape::Ikeda_Carpenter:
      return {"Ikeda_Carpenter", pp::Profile_Ikeda_Carpenter, pp::Profile_Ikeda_Carpenter_Der, 3,
              pp::kIkedaCarpenterDerivs};
    case Shape::Lorentzian:
      return {"Lorentzian", pp::Profile_Lorentzian, pp::Profile_Lorentzian_Der, 1, pp::kLorentzianDerivs};
    case Shape::PseudoVoigt:
      return {"PseudoVoigt", pp::Profile_PseudoVoigt, pp::Profile_PseudoVoigt_Der, 2, pp::kPseudoVoigtDerivs};
    case Shape::Split_PseudoVoigt:
      return {"Split_PseudoVoigt", pp::Profile_Split_PseudoVoigt, pp::Profile_Split_PseudoVoigt_Der, 4,
              pp::kSplitPseudoVoigtDerivs};
    case Shape::TCH_PseudoVoigt:
      return {"TCH_PseudoVoigt", pp::Profile_TCH_PseudoVoigt, pp::Profile_TCH_PseudoVoigt_Der, 2,
              pp::kTCHPseudoVoigtDerivs};
  }
  // Reached only for a value outside the enumerators; the null pointers must not be called.
  return {"unknown", nullptr, nullptr, 0, 0};
}

// Converts all four slots, used or not; callers then cut the array to npar elements with a span.
std::array<float, 4> to_float(const std::array<double, 4>& p) {
  return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), static_cast<float>(p[3])};
}

std::string par_text(std::span<const float> par) {
  std::string t;
  for (float p : par) t += (t.empty() ? "" : ", ") + std::to_string(p);
  return "(" + t + ")";
}

// Integral over the whole line with x = tan(theta), midpoint rule in theta:
// heavy Lorentzian tails and finite jumps are both handled without cut-offs.
double integrate_line(ValueFn f, std::span<const float> par) {
  // The step in theta is about 7.9e-6. A jump inside a cell costs at most about its height times
  // the cell width in x, well below the 2e-4 the area tests allow.
  constexpr int n = 400000;
  const double pi = std::numbers::pi;
  const double d = pi / n;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    // Midpoints never touch +-pi/2, where the cosine vanishes. The outermost ones lie d/2 inside,
    // which is x of about +-2.5e5.
    const double t = -pi / 2 + (i + 0.5) * d;
    const double c = std::cos(t);
    // 1/cos^2 is dx/dtheta. It grows like x^2, which just balances a Lorentzian tail falling like
    // 1/x^2, so the summed terms stay bounded.
    sum += static_cast<double>(f(static_cast<float>(std::tan(t)), par)) / (c * c);
  }
  return sum * d;
}

// ---------------------------------------------------------------------------
// Values and areas against the committed double-precision references
// ---------------------------------------------------------------------------

class ProfileReference : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ProfileReference, ValuesMatchDoublePrecisionFormulas) {
  const ShapeReference& ref = kShapeReferences[GetParam()];
  const ShapeInfo si = info(ref.shape);
  const std::array<float, 4> par = to_float(ref.par);
  // The span ends after the shape's own parameters, so the zero padding of the row is not passed
  // on as if it were a parameter.
  const std::span<const float> p(par.data(), si.npar);
  const double peak = *std::max_element(ref.values.begin(), ref.values.end());
  for (std::size_t i = 0; i < ref.values.size(); ++i) {
    const float x = static_cast<float>(kShapeReferenceX[i]);
    SCOPED_TRACE(std::string(si.name) + par_text(p) + " at x = " + std::to_string(x));
    // The relative part governs near the peak, the absolute part in the tails. With a peak of 2
    // and a value of 0.001 the tolerance is 2e-8 + 2e-6, so a tiny tail value is not held to a
    // relative float accuracy it cannot reach.
    const double tol = 2e-5 * std::fabs(ref.values[i]) + 1e-6 * peak;
    EXPECT_NEAR(si.value(x, p), ref.values[i], tol);
    // No shape takes the value -1, so a routine that leaves `value` unwritten fails the comparison
    // below.
    float v = -1.0f;
    std::array<float, 5> d{};
    si.der(x, p, v, d);
    // Exact equality on purpose: both entry points must give the same float, not merely close
    // ones.
    EXPECT_EQ(v, si.value(x, p)) << "derivative routine and value function differ";
  }
}

TEST_P(ProfileReference, AreaMatchesQuadrature) {
  const ShapeReference& ref = kShapeReferences[GetParam()];
  const ShapeInfo si = info(ref.shape);
  const std::array<float, 4> par = to_float(ref.par);
  const std::span<const float> p(par.data(), si.npar);
  SCOPED_TRACE(std::string(si.name) + par_text(p));
  // The back-to-back area is N (1/alpha + 1/beta) = 0.5 for any positive pair. For alpha = 2 and
  // beta = 1.5, N = 0.428571 and the bracket is 1.166667.
  const double expected = ref.shape == Shape::BackToBack_Exp ? 0.5 : 1.0;
  // Tests the table row itself, so a bad reference shows up separately from a bad shape function.
  EXPECT_NEAR(ref.area, expected, 1e-9) << "quadrature reference";
  EXPECT_NEAR(integrate_line(si.value, p), ref.area, 2e-4);
}

// The suite is parameterised by row index, sized from the table, so a row added there is picked up
// by both reference tests.
std::vector<std::size_t> reference_rows() {
  std::vector<std::size_t> rows(std::size(kShapeReferences));
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
  return rows;
}

// The row index keeps names unique when a shape has several rows; GoogleTest rejects duplicate
// names and accepts only letters, digits and underscores.
std::string reference_name(const ::testing::TestParamInfo<std::size_t>& p) {
  return std::string(info(kShapeReferences[p.param].shape).name) + "_" + std::to_string(p.param);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ProfileReference, ::testing::ValuesIn(reference_rows()), reference_name);

// Both components have unit area, so the mixing weights (1 - eta) and eta must leave the total at
// 1, end points included.
TEST(ProfileAreas, PseudoVoigtHasUnitAreaForEveryMixing) {
  for (float eta : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
    SCOPED_TRACE("eta = " + std::to_string(eta));
    const std::array<float, 2> par{0.35f, eta};
    EXPECT_NEAR(integrate_line(pp::Profile_PseudoVoigt, par), 1.0, 2e-4);
  }
}

// ---------------------------------------------------------------------------
// Derivatives against central finite differences
// ---------------------------------------------------------------------------

struct DerivCase {
  Shape shape;
  std::array<float, 4> par;
  float x;
  float width;  // scale of x for the difference step
};

// GoogleTest finds this by argument-dependent lookup and prints the case with it; otherwise a
// failure would show the raw bytes of the struct. It must stay in the namespace of DerivCase.
std::ostream& operator<<(std::ostream& os, const DerivCase& c) {
  const ShapeInfo si = info(c.shape);
  return os << si.name << par_text(std::span<const float>(c.par.data(), si.npar)) << " at x = " << c.x;
}

// Crosses 19 parameter sets with 7 positions and drops one position for each of the two
// Ikeda-Carpenter sets, which leaves 131 cases.
std::vector<DerivCase> deriv_cases() {
  struct Set {
    Shape shape;
    std::array<float, 4> par;
    float width;
  };
  const Set sets[] = {
      {Shape::BackToBack_Exp, {2.0f, 1.5f}, 1.0f},
      {Shape::BackToBack_Exp, {0.8f, 3.0f}, 1.0f},
      {Shape::Exponential, {1.7f}, 1.0f},
      {Shape::Exponential, {0.4f}, 2.0f},
      {Shape::Gaussian, {0.3f}, 0.3f},
      {Shape::Gaussian, {1.2f}, 1.2f},
      {Shape::Hat, {0.5f}, 0.5f},
      {Shape::Hat, {2.0f}, 2.0f},
      {Shape::Ikeda_Carpenter, {3.0f, 1.0f, 0.4f}, 1.0f},
      {Shape::Ikeda_Carpenter, {1.5f, 0.2f, 0.8f}, 2.0f},
      {Shape::Lorentzian, {0.3f}, 0.3f},
      {Shape::Lorentzian, {1.1f}, 1.1f},
      {Shape::PseudoVoigt, {0.4f, 0.35f}, 0.4f},
      {Shape::PseudoVoigt, {0.8f, 0.9f}, 0.8f},
      {Shape::Split_PseudoVoigt, {0.3f, 0.6f, 0.2f, 0.7f}, 0.5f},
      {Shape::Split_PseudoVoigt, {0.5f, 0.4f, 0.6f, 0.1f}, 0.5f},
      {Shape::TCH_PseudoVoigt, {0.2f, 0.1f}, 0.25f},
      {Shape::TCH_PseudoVoigt, {0.05f, 0.3f}, 0.3f},
      {Shape::TCH_PseudoVoigt, {0.3f, 0.02f}, 0.3f},
  };
  std::vector<DerivCase> cases;
  for (const Set& s : sets) {
    // Positions in units of the width, chosen clear of x = 0 and of the hat edges at +-0.5. The
    // difference step in x is 0.015 widths, so even t = 0.09 is six steps from the origin and no
    // quotient straddles a jump or kink.
    for (float t : {-1.1f, -0.35f, -0.12f, 0.09f, 0.3f, 0.8f, 1.7f}) {
      // Near its onset the Ikeda-Carpenter tail e^(-bx) - m e^(-ax) keeps
      // only a few float digits, too few for a difference quotient of 1e-3.
      if (s.shape == Shape::Ikeda_Carpenter && t > 0.0f && t < 0.2f) continue;
      cases.push_back({s.shape, s.par, t * s.width, s.width});
    }
  }
  return cases;
}

class ProfileDerivative : public ::testing::TestWithParam<DerivCase> {};

TEST_P(ProfileDerivative, MatchesCentralDifferences) {
  const DerivCase& c = GetParam();
  const ShapeInfo si = info(c.shape);
  std::array<float, 5> d{};
  float v = 0.0f;
  si.der(c.x, std::span<const float>(c.par.data(), si.npar), v, d);

  // Argument k = 0 is x, k >= 1 is par[k - 1]; Richardson-extrapolated
  // central differences in double, the shape itself evaluated in float. The
  // step is large enough that the float rounding of the value (the
  // Ikeda-Carpenter tail cancels to a few digits near x = 0) stays well below
  // the tolerance; the extrapolation keeps the truncation error at O(h^4).
  auto shifted = [&](std::size_t k, double h) {
    // Works on a copy, so each shift starts from the unmodified case and only one argument moves
    // at a time.
    std::array<float, 4> p = c.par;
    float x = c.x;
    if (k == 0) {
      x = static_cast<float>(c.x + h);
    } else {
      p[k - 1] = static_cast<float>(c.par[k - 1] + h);
    }
    return static_cast<double>(si.value(x, std::span<const float>(p.data(), si.npar)));
  };
  for (std::size_t k = 0; k < si.nderiv; ++k) {
    // The step scales with the argument it shifts. The floor of 0.05 matters for small parameters:
    // HL = 0.02 gets h = 7.5e-4 instead of 3e-4, which lifts the difference above float rounding
    // while HL stays positive.
    const double base =
        k == 0 ? static_cast<double>(c.width) : std::max(0.05, static_cast<double>(std::fabs(c.par[k - 1])));
    const double h = 1.5e-2 * base;
    auto central = [&](double step) { return (shifted(k, step) - shifted(k, -step)) / (2.0 * step); };
    // The error of central(h) starts with a term in h^2, which is four times smaller at h/2, so
    // this combination cancels it. For x^3 at x = 1 with h = 0.1 the two quotients are 3.01 and
    // 3.0025, and (4 * 3.0025 - 3.01) / 3 = 3.
    const double fd = (4.0 * central(h / 2) - central(h)) / 3.0;
    SCOPED_TRACE("derivative " + std::to_string(k));
    // Absolute allowance for derivatives at or near zero, where a relative tolerance shrinks to
    // nothing. |v| / base is the natural size of a derivative; the 1e-6 still applies where the
    // shape itself is 0.
    const double floor = 1e-4 * std::fabs(v) / base + 1e-6;
    EXPECT_NEAR(d[k], fd, 1e-3 * std::fabs(fd) + floor);
  }
}

// Uses the running index of the case, since the shape name alone repeats across sets and
// positions.
std::string deriv_name(const ::testing::TestParamInfo<DerivCase>& p) {
  return std::string(info(p.param.shape).name) + "_" + std::to_string(p.index);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ProfileDerivative, ::testing::ValuesIn(deriv_cases()), deriv_name);

TEST(ProfileDerivatives, ZeroBeforeOneSidedShapesAndOutsideTheHat) {
  const std::array<float, 3> ic{3.0f, 1.0f, 0.4f};
  const std::array<float, 1> ex{1.7f};
  const std::array<float, 1> hat{0.5f};
  struct Case {
    const char* name;
    DerFn der;
    std::span<const float> par;
    float x;
    std::size_t n;
  };
  // The points lie just outside the support: the hat of width 0.5 ends at 0.25 and is probed at
  // 0.26. The last number is how many derivatives the routine writes.
  const Case cases[] = {
      {"Ikeda_Carpenter", pp::Profile_Ikeda_Carpenter_Der, ic, -0.2f, 4},
      {"Exponential", pp::Profile_Exponential_Der, ex, -1e-3f, 2},
      {"Hat left", pp::Profile_Hat_Der, hat, -0.3f, 2},
      {"Hat right", pp::Profile_Hat_Der, hat, 0.26f, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled with 9 so that a zero found afterwards was written by the routine and not simply left
    // over.
    std::array<float, 5> d{9, 9, 9, 9, 9};
    float v = 9.0f;
    c.der(c.x, c.par, v, d);
    EXPECT_EQ(v, 0.0f);
    for (std::size_t k = 0; k < c.n; ++k) EXPECT_EQ(d[k], 0.0f) << k;
  }
}

TEST(ProfileDerivatives, ShortOrAbsentArrayGetsOnlyWhatFits) {
  const std::array<float, 4> par{0.3f, 0.6f, 0.2f, 0.7f};
  std::array<float, 5> full{};
  float v_full = 0.0f;
  pp::Profile_Split_PseudoVoigt_Der(0.1f, par, v_full, full);

  std::array<float, 3> part{-7.0f, -7.0f, -7.0f};
  float v_part = 0.0f;
  // The span covers two of the three elements; the third is a guard that must keep its -7.
  pp::Profile_Split_PseudoVoigt_Der(0.1f, par, v_part, std::span<float>(part.data(), 2));
  EXPECT_EQ(v_part, v_full);
  EXPECT_EQ(part[0], full[0]);
  EXPECT_EQ(part[1], full[1]);
  EXPECT_EQ(part[2], -7.0f) << "written past the array given";

  float v_none = 0.0f;
  // Called by name, not through DerFn, so that the default empty span is what gets tested.
  pp::Profile_Split_PseudoVoigt_Der(0.1f, par, v_none);
  EXPECT_EQ(v_none, v_full);
}

// ---------------------------------------------------------------------------
// The TCH shape approximates the Voigt profile
// ---------------------------------------------------------------------------

TEST(ProfileTCH, AgreesWithVoigtProfileWithinTwoPerCentOfThePeak) {
  for (const VoigtReference& r : kVoigtReferences) {
    double peak = 0.0;
    for (const VoigtReference& q : kVoigtReferences) {
      if (q.HG == r.HG && q.HL == r.HL && q.x == 0.0) peak = q.value;
    }
    // Stops the test if a width pair has no row at x = 0; the tolerance below would otherwise be
    // zero.
    ASSERT_GT(peak, 0.0);
    const std::array<float, 2> par{static_cast<float>(r.HG), static_cast<float>(r.HL)};
    SCOPED_TRACE("HG = " + std::to_string(r.HG) + ", HL = " + std::to_string(r.HL) + ", x = " + std::to_string(r.x));
    // The allowance is 2 % of the peak height at every x, not of the local value, so it is far
    // wider than 2 % in relative terms out in the tails.
    EXPECT_NEAR(pp::Profile_TCH_PseudoVoigt(static_cast<float>(r.x), par), r.value, 0.02 * peak);
  }
}

// ---------------------------------------------------------------------------
// Edge cases
// ---------------------------------------------------------------------------

TEST(ProfileEdges, HatIncludesItsEdgesOnly) {
  // Powers of two, so H/2 and 1/H are exact floats and the comparisons can demand equality.
  for (float H : {0.5f, 2.0f, 0.125f}) {
    SCOPED_TRACE("H = " + std::to_string(H));
    const std::array<float, 1> par{H};
    const float half = H / 2;
    EXPECT_EQ(pp::Profile_Hat(half, par), 1.0f / H);
    EXPECT_EQ(pp::Profile_Hat(-half, par), 1.0f / H);
    // Both arguments must be float. With a double as second argument the neighbour would be a
    // double, and rounding it back to float would land on the edge again.
    EXPECT_EQ(pp::Profile_Hat(std::nextafter(half, 1e9f), par), 0.0f);
    EXPECT_EQ(pp::Profile_Hat(std::nextafter(-half, -1e9f), par), 0.0f);
  }
}

TEST(ProfileEdges, ValuesAtTheOrigin) {
  const std::array<float, 1> ex{1.7f};
  EXPECT_EQ(pp::Profile_Exponential(0.0f, ex), 1.7f);
  const std::array<float, 3> ic{3.0f, 1.0f, 0.4f};
  // The pulse starts from zero, so the origin gives exactly 0 although it is not in the x < 0
  // branch.
  EXPECT_EQ(pp::Profile_Ikeda_Carpenter(0.0f, ic), 0.0f);
  const std::array<float, 2> b2b{2.0f, 1.5f};
  EXPECT_FLOAT_EQ(pp::Profile_BackToBack_Exp(0.0f, b2b), 0.5f * 2.0f * 1.5f / 3.5f);
  // x = 0 takes the right-hand branch: its x-derivative is -beta V.
  std::array<float, 3> d{};
  float v = 0.0f;
  pp::Profile_BackToBack_Exp_Der(0.0f, b2b, v, d);
  // V is 0.428571 here, so the expected slope is -0.642857; the left-hand branch would give alpha
  // V = +0.857143.
  EXPECT_FLOAT_EQ(d[0], -1.5f * v);
}

TEST(ProfileEdges, PseudoVoigtLimitsAreGaussianAndLorentzian) {
  const float H = 0.45f;
  const std::array<float, 1> w{H};
  const std::array<float, 2> gauss_limit{H, 0.0f};
  const std::array<float, 2> lor_limit{H, 1.0f};
  for (float x : {-0.9f, -0.2f, 0.0f, 0.13f, 0.6f}) {
    SCOPED_TRACE("x = " + std::to_string(x));
    EXPECT_FLOAT_EQ(pp::Profile_PseudoVoigt(x, gauss_limit), pp::Profile_Gaussian(x, w));
    EXPECT_FLOAT_EQ(pp::Profile_PseudoVoigt(x, lor_limit), pp::Profile_Lorentzian(x, w));
  }
}

TEST(ProfileEdges, TCHWithoutLorentzianWidthIsGaussianWidthAndFlooredEta) {
  for (float HG : {0.05f, 0.15f, 0.7f}) {
    SCOPED_TRACE("HG = " + std::to_string(HG));
    const pp::TCHWidths w = pp::TCH_Width_And_Eta(HG, 0.0f);
    // With HL = 0 only HG^5 is left under the fifth root, which returns HG up to rounding, hence
    // the comparison within a few ulps.
    EXPECT_FLOAT_EQ(w.H, HG);
    EXPECT_EQ(w.eta, 1e-6f);
    const std::array<float, 2> tch{HG, 0.0f};
    // Takes w.H rather than HG, because the two may differ in the last bits and the comparison
    // below is exact.
    const std::array<float, 2> pv{w.H, 1e-6f};
    EXPECT_EQ(pp::Profile_TCH_PseudoVoigt(0.03f, tch), pp::Profile_PseudoVoigt(0.03f, pv));
  }
}

TEST(ProfileEdges, SplitPseudoVoigtWithEqualSidesHasThePublishedNormaliser) {
  const float H = 0.4f;
  for (float eta : {0.0f, 0.3f, 0.6f, 1.0f}) {
    SCOPED_TRACE("eta = " + std::to_string(eta));
    const std::array<float, 4> split{H, H, eta, eta};
    const std::array<float, 2> pv{H, eta};
    // Unit height at the origin, so the value there is 1/S.
    const double S = H * (1.064467 + 0.5063293 * eta);
    // For eta = 0, S is 0.425787 and the value 2.34859; for eta = 1, S is 0.628319 and the value
    // 1.59155.
    EXPECT_NEAR(pp::Profile_Split_PseudoVoigt(0.0f, split), 1.0 / S, 1e-5 / S);
    EXPECT_NEAR(integrate_line(pp::Profile_Split_PseudoVoigt, split), 1.0, 2e-4);
    const float x = 0.17f;
    const float a = pp::Profile_Split_PseudoVoigt(x, split);
    const float b = pp::Profile_PseudoVoigt(x, pv);
    // With a single component the order of mixing and normalising makes no difference, so both
    // functions must agree.
    if (eta == 0.0f || eta == 1.0f) {
      EXPECT_NEAR(a, b, 1e-5f * b);
    } else {
      // The split shape weights by height, the plain one by area. At the origin with eta = 0.3
      // they give about 2.055 and 2.122, so agreement here would mean the split shape had changed
      // its convention.
      EXPECT_GT(std::fabs(a - b), 1e-3f * b) << "mixes unit-height shapes before normalising";
    }
  }
}

}  // namespace
