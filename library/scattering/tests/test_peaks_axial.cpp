// Axial-divergence asymmetry: the quadrature rules against published nodes,
// exactness on polynomials and Newton's method root by root, the plain
// pseudo-Voigt, unit area of the asymmetric profile, derivatives by central
// differences within one smooth piece of the profile, the reuse of the peak set-up (in the thread's cache
// and in one held by the caller) and the choice of the rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "scattering/peaks_axial.h"
#include "test_peaks_support.h"

namespace tp = tavelox::peaks;

namespace {

struct Profile {
  float p, dtt0, dH, deta, dSL, dDL;
};

Profile evaluate(float eta, float H, float sl, float dl, float x, float tth0, bool asym = true, bool sumdiff = false) {
  Profile r{};
  tp::Axial_Asym_PVoigt(eta, H, sl, dl, x, tth0, r.dtt0, r.dH, r.deta, r.dSL, r.dDL, r.p, asym, sumdiff);
  return r;
}

TEST(AxialAsymmetry, ProfileIsZeroBeforeTheRulesAreFilled) {
  const Profile r = evaluate(0.3f, 0.1f, 0.02f, 0.02f, 20.0f, 20.0f);
  EXPECT_EQ(r.p, 0.0f);
  EXPECT_EQ(r.dtt0, 0.0f);
}

TEST(AxialAsymmetry, GaussLegendreRules) {
  EXPECT_EQ(tp::detail::rule_nodes(0)[0], 0.0f);  // empty until filled
  tp::Init_Gauss_Legendre_Points();
  // The 6-point rule as published (Abramowitz & Stegun, Table 25.4).
  const double nodes6[3] = {0.238619186083197, 0.661209386466265, 0.932469514203152};
  const double weights6[3] = {0.467913934572691, 0.360761573048139, 0.171324492379170};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(tp::detail::rule_nodes(0)[static_cast<std::size_t>(i)], static_cast<float>(nodes6[i]));
    EXPECT_FLOAT_EQ(tp::detail::rule_weights(0)[static_cast<std::size_t>(i)], static_cast<float>(weights6[i]));
  }
  // Every rule integrates even powers up to x^(2N-2) exactly on [-1, 1]: 2/(k+1).
  const int points[14] = {6, 10, 20, 40, 60, 80, 100, 150, 200, 300, 400, 600, 800, 1000};
  for (int r = 0; r < 14; ++r) {
    const auto x = tp::detail::rule_nodes(r);
    const auto w = tp::detail::rule_weights(r);
    ASSERT_EQ(x.size(), static_cast<std::size_t>(points[r] / 2));
    for (int k : {0, 2, 4, 10}) {
      double sum = 0.0;
      for (std::size_t i = 0; i < x.size(); ++i) sum += 2.0 * w[i] * std::pow(double(x[i]), k);
      EXPECT_NEAR(sum, 2.0 / (k + 1), 2e-6) << points[r] << " points, x^" << k;
    }
    for (std::size_t i = 1; i < x.size(); ++i) EXPECT_LT(x[i - 1], x[i]);
  }
}

// Rule of n points as Newton's method on one root after the other gives
// it (the nodes ascending, then the weights), rounded to float.
std::vector<float> newton_rule(int n) {
  const auto legendre = [n](double z, double& p, double& dp) {
    double p1 = 1.0, p2 = 0.0;
    for (int j = 1; j <= n; ++j) {
      const double p3 = p2;
      p2 = p1;
      p1 = ((2.0 * j - 1.0) * z * p2 - (j - 1.0) * p3) / j;
    }
    p = p1;
    dp = n * (z * p1 - p2) / (z * z - 1.0);
  };
  const int half = n / 2;
  std::vector<float> out(static_cast<std::size_t>(2 * half));
  for (int i = 0; i < half; ++i) {
    double z = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
    double p = 0.0, dp = 0.0;
    for (int iter = 0; iter < 100; ++iter) {
      legendre(z, p, dp);
      const double dz = p / dp;
      z -= dz;
      if (std::abs(dz) < 1e-16) break;
    }
    legendre(z, p, dp);
    const auto slot = static_cast<std::size_t>(half - 1 - i);
    out[slot] = static_cast<float>(z);
    out[static_cast<std::size_t>(half) + slot] = static_cast<float>(2.0 / ((1.0 - z * z) * dp * dp));
  }
  return out;
}

TEST(AxialAsymmetry, RulesAreBitForBitThoseOfNewtonOnEachRootAlone) {
  // The rules are made at their first use, by whichever thread asks first:
  // four threads ask for all of them at once, each in its own order.
  const int points[14] = {6, 10, 20, 40, 60, 80, 100, 150, 200, 300, 400, 600, 800, 1000};
  tp::Init_Gauss_Legendre_Points();
  std::array<std::array<std::vector<float>, 14>, 4> seen;
  std::vector<std::thread> threads;
  for (int th = 0; th < 4; ++th)
    threads.emplace_back([th, &seen] {
      for (int q = 0; q < 14; ++q) {
        constexpr int kStride[4] = {1, 3, 5, 9};  // each prime to 14: every rule once
        const int r = (q * kStride[th] + 3 * th) % 14;
        const auto x = tp::detail::rule_nodes(r);
        const auto w = tp::detail::rule_weights(r);
        auto& v = seen[static_cast<std::size_t>(th)][static_cast<std::size_t>(r)];
        v.assign(x.begin(), x.end());
        v.insert(v.end(), w.begin(), w.end());
      }
    });
  for (auto& t : threads) t.join();
  for (int r = 0; r < 14; ++r) {
    const std::vector<float> want = newton_rule(points[r]);
    for (int th = 0; th < 4; ++th) {
      const auto& got = seen[static_cast<std::size_t>(th)][static_cast<std::size_t>(r)];
      ASSERT_EQ(got.size(), want.size()) << points[r] << " points";
      for (std::size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(std::bit_cast<std::uint32_t>(got[i]), std::bit_cast<std::uint32_t>(want[i]))
            << points[r] << " points, " << (i < want.size() / 2 ? "node " : "weight ") << i % (want.size() / 2) << ": "
            << got[i] << " against " << want[i];
    }
  }
  // Emptied again, the rules read zero.
  tp::Reset_Axial_Asymmetry_State();
  EXPECT_EQ(tp::detail::rule_weights(13)[0], 0.0f);
}

TEST(AxialAsymmetry, PseudoVoigtPieces) {
  // Unit area and derivatives by central differences (in double sums of float values).
  const float H = 0.25f, x0 = 30.0f, eta = 0.4f;
  double area = 0.0;
  const float step = 0.0005f;
  for (float x = x0 - 40.0f; x < x0 + 40.0f; x += step) {
    float a, b, c, p;
    tp::PVoigt_Norm_Derivs(x, x0, eta, H, a, b, c, p);
    area += p * step;
  }
  EXPECT_NEAR(area, 1.0, 3e-3);  // the Lorentzian tail beyond 40 degrees holds about 0.2 % of the area
  for (float dx : {-0.31f, -0.05f, 0.0f, 0.12f, 0.6f}) {
    SCOPED_TRACE(dx);
    float dx0, dH, deta, p;
    tp::PVoigt_Norm_Derivs(x0 + dx, x0, eta, H, dx0, dH, deta, p);
    auto pv = [&](float xx0, float hh, float ee) {
      float a, b, c, v;
      tp::PVoigt_Norm_Derivs(x0 + dx, xx0, ee, hh, a, b, c, v);
      return double(v);
    };
    const float h = 1e-3f;
    EXPECT_NEAR(dx0, (pv(x0 + h, H, eta) - pv(x0 - h, H, eta)) / (2 * h), 2e-2 * std::abs(dx0) + 2e-2);
    EXPECT_NEAR(dH, (pv(x0, H + h, eta) - pv(x0, H - h, eta)) / (2 * h), 2e-2 * std::abs(dH) + 2e-2);
    EXPECT_NEAR(deta, (pv(x0, H, eta + h) - pv(x0, H, eta - h)) / (2 * h), 1e-3 * std::abs(deta) + 1e-3);
  }
  // The Gaussian is cut beyond six widths; the Lorentzian is not.
  float a, b, g, l;
  tp::Gauss_Norm_Derivs(x0 + 6.01f * H, x0, H, a, b, g);
  EXPECT_EQ(g, 0.0f);
  tp::Lorentz_Norm_Derivs(x0 + 6.01f * H, x0, H, a, b, l);
  EXPECT_GT(l, 0.0f);
}

TEST(AxialAsymmetry, HelperFunctions) {
  EXPECT_FLOAT_EQ(tp::Axial_Extreme_Angle(0.7f, 0.7f), 1.5707964f);
  EXPECT_EQ(tp::Axial_Log_Term(0.0f), 0.0f);
  // 0.25 ln((1 + sin x)/(1 - sin x)) is half the inverse Gudermannian.
  EXPECT_NEAR(tp::Axial_Log_Term(0.6f), 0.5 * std::atanh(std::sin(0.6)), 1e-6);
}

TEST(AxialAsymmetry, PlainPathWithoutAsymmetry) {
  tp::Init_Gauss_Legendre_Points();
  const Profile r = evaluate(0.3f, 0.1f, 0.02f, 0.01f, 20.05f, 20.0f, false);
  float dx0, dH, deta, p;
  tp::PVoigt_Norm_Derivs(20.05f, 20.0f, 0.3f, 0.1f, dx0, dH, deta, p);
  EXPECT_EQ(r.p, p);
  EXPECT_EQ(r.dtt0, dx0);
  EXPECT_EQ(r.dSL, 0.0f);
  EXPECT_EQ(r.dDL, 0.0f);
  std::vector<float> x = {19.9f, 20.0f, 20.1f}, y(3, -1.0f);
  tp::Axial_Asym_PVoigt_Points(x, y, 20.0f, 0.3f, 0.1f, 0.0f, 0.0f);
  for (std::size_t i = 0; i < 3; ++i) {
    tp::PVoigt_Norm_Derivs(x[i], 20.0f, 0.3f, 0.1f, dx0, dH, deta, p);
    EXPECT_EQ(y[i], p);
  }
}

TEST(AxialAsymmetry, AsymmetricProfileHasUnitAreaAndLeansToLowAngles) {
  tp::Init_Gauss_Legendre_Points();
  for (float tth0 : {8.0f, 25.0f, 60.0f}) {
    SCOPED_TRACE(tth0);
    const float H = 0.08f, eta = 0.2f, sl = 0.03f, dl = 0.02f;
    double area = 0.0, first_moment = 0.0;
    const float step = 0.0004f;
    for (float x = tth0 - 6.0f; x < tth0 + 6.0f; x += step) {
      const float p = evaluate(eta, H, sl, dl, x, tth0).p;
      area += p * step;
      first_moment += p * (x - tth0) * step;
    }
    EXPECT_NEAR(area, 1.0, 5e-3);
    EXPECT_LT(first_moment / area, 0.0);  // the centroid moves below the peak position
  }
}

// The quadrature against the exact convolution of the pseudo-Voigt with the
// weight function of the model, normalised by its integral (adaptive
// quadrature after removing the singularity at 2theta0; scipy 1.10.1,
// scripts/peaks/peaks_convolution_reference.py): the rules chosen per peak
// reach it within a few parts in 1e3 of the peak's height, at low angles,
// with the source narrower than the detector, for a narrow asymmetry and
// beyond 90 degrees.
struct Exact_Row {
  const char* name;
  float tth0, H, eta, sl, dl, x;
  double p;
};

const Exact_Row kExactRows[] = {
    // BEGIN GENERATED
    {"low_angle_8", 8.0f, 0.08f, 0.2f, 0.03f, 0.02f, 7.6f, 0.310299334749},
    {"low_angle_8", 8.0f, 0.08f, 0.2f, 0.03f, 0.02f, 7.88f, 2.29396527109},
    {"low_angle_8", 8.0f, 0.08f, 0.2f, 0.03f, 0.02f, 7.97f, 5.6131363401},
    {"low_angle_8", 8.0f, 0.08f, 0.2f, 0.03f, 0.02f, 8.0f, 4.95692615259},
    {"low_angle_8", 8.0f, 0.08f, 0.2f, 0.03f, 0.02f, 8.04f, 1.73948017622},
    {"low_angle_8", 8.0f, 0.08f, 0.2f, 0.03f, 0.02f, 8.15f, 0.0606202926422},
    {"mid_angle_20", 20.0f, 0.12f, 0.35f, 0.025f, 0.015f, 19.6f, 0.0463820870784},
    {"mid_angle_20", 20.0f, 0.12f, 0.35f, 0.025f, 0.015f, 19.85f, 0.771850211651},
    {"mid_angle_20", 20.0f, 0.12f, 0.35f, 0.025f, 0.015f, 19.97f, 6.11375412544},
    {"mid_angle_20", 20.0f, 0.12f, 0.35f, 0.025f, 0.015f, 20.0f, 5.92754380326},
    {"mid_angle_20", 20.0f, 0.12f, 0.35f, 0.025f, 0.015f, 20.05f, 2.9022530897},
    {"mid_angle_20", 20.0f, 0.12f, 0.35f, 0.025f, 0.015f, 20.2f, 0.130563484798},
    {"source_narrower_45", 45.0f, 0.1f, 0.5f, 0.008f, 0.02f, 44.7f, 0.0886185809459},
    {"source_narrower_45", 45.0f, 0.1f, 0.5f, 0.008f, 0.02f, 44.9f, 1.06961909147},
    {"source_narrower_45", 45.0f, 0.1f, 0.5f, 0.008f, 0.02f, 44.98f, 7.25328285725},
    {"source_narrower_45", 45.0f, 0.1f, 0.5f, 0.008f, 0.02f, 45.0f, 7.77928514816},
    {"source_narrower_45", 45.0f, 0.1f, 0.5f, 0.008f, 0.02f, 45.05f, 3.53775271415},
    {"narrow_30", 30.0f, 0.05f, 0.1f, 0.0008f, 0.0005f, 29.94f, 0.50110336893},
    {"narrow_30", 30.0f, 0.05f, 0.1f, 0.0008f, 0.0005f, 29.99f, 16.2376752524},
    {"narrow_30", 30.0f, 0.05f, 0.1f, 0.0008f, 0.0005f, 30.0f, 18.1830997856},
    {"narrow_30", 30.0f, 0.05f, 0.1f, 0.0008f, 0.0005f, 30.02f, 11.6198812544},
    {"back_reflection_130", 130.0f, 0.15f, 0.3f, 0.03f, 0.02f, 129.95f, 3.57803042362},
    {"back_reflection_130", 130.0f, 0.15f, 0.3f, 0.03f, 0.02f, 130.0f, 5.48385067556},
    {"back_reflection_130", 130.0f, 0.15f, 0.3f, 0.03f, 0.02f, 130.03f, 5.27940077359},
    {"back_reflection_130", 130.0f, 0.15f, 0.3f, 0.03f, 0.02f, 130.12f, 1.44307417282},
    {"back_reflection_130", 130.0f, 0.15f, 0.3f, 0.03f, 0.02f, 130.4f, 0.0456270119295},
    // END GENERATED
};

TEST(AxialAsymmetry, QuadratureApproachesTheExactConvolution) {
  tp::Init_Gauss_Legendre_Points();
  for (const Exact_Row& r : kExactRows) {
    double top = 0.0;
    for (const Exact_Row& q : kExactRows)
      if (std::string(q.name) == r.name) top = std::max(top, q.p);
    SCOPED_TRACE(std::string(r.name) + " at x = " + std::to_string(r.x));
    EXPECT_NEAR(evaluate(r.eta, r.H, r.sl, r.dl, r.x, r.tth0).p, r.p, 4e-3 * top);
  }
}

// A peak for the derivative checks: the widths in both forms, both orders
// of the widths (the smaller one takes the part beyond the inflection
// angle), the lowest angle clamped at 0, peaks beyond 90 degrees, and rules
// from 6 to 1000 points.
struct Derivative_Case {
  const char* name;
  float tth0, H, eta, sl, dl;
  bool sum_form;
};

void PrintTo(const Derivative_Case& c, std::ostream* os) {
  *os << c.name << " (2theta0 " << c.tth0 << ", H " << c.H << ", eta " << c.eta << ", S_L " << c.sl << ", D_L " << c.dl
      << (c.sum_form ? ", sum form)" : ")");
}

class AxialDerivatives : public ::testing::TestWithParam<Derivative_Case> {};

// Difference estimate of one derivative and the bound of its rounding error.
struct Difference {
  bool found = false;
  double estimate = 0.0, noise = 0.0;
};

// The derivative of P(a) by a[k] from steps that stay within the piece of
// the profile the arguments a fall in (the rule and the nodes below the
// inflection angle as at a). Central differences at h and h/2, extrapolated;
// where the piece ends closer than that on one side (a node lies just beyond
// the inflection angle), one-sided differences at h, h/2, h/4 on the side
// of the piece, extrapolated twice. The steps are shrunk until one of them
// fits, but kept above 1e-5, well clear of the 1e-6 within which the set-up
// of a peak is reused. The differences are taken in double of the single
// precision values, with the steps as stored.
template <class Eval>
Difference difference(const Eval& eval, const std::array<float, 5>& a, int k, double h0) {
  const double pa = eval(a);
  const int rule = tp::detail::last_rule_points(), below = tp::detail::last_nodes_below_inflection();
  const double ulp = 6.0e-8 * std::abs(pa);  // half an ulp of single precision
  auto at = [&](double step, double& p, double& used) {
    std::array<float, 5> b = a;
    b[static_cast<std::size_t>(k)] = static_cast<float>(a[static_cast<std::size_t>(k)] + step);
    used = double(b[static_cast<std::size_t>(k)]) - double(a[static_cast<std::size_t>(k)]);
    p = eval(b);
    return tp::detail::last_rule_points() == rule && tp::detail::last_nodes_below_inflection() == below;
  };
  Difference d;
  for (double h = h0; h >= 1e-5 && !d.found; h /= 4.0) {
    double pu[2], pd[2], su[2], sd[2];
    bool ok = true;
    for (int i = 0; i < 2; ++i) ok = at(h / (1 + i), pu[i], su[i]) && at(-h / (1 + i), pd[i], sd[i]) && ok;
    if (ok) {
      const double d1 = (pu[0] - pd[0]) / (su[0] - sd[0]), d2 = (pu[1] - pd[1]) / (su[1] - sd[1]);
      return {true, (4.0 * d2 - d1) / 3.0, 3.0 * ulp / h};
    }
    for (double side : {1.0, -1.0}) {
      double p[3], st[3];
      ok = true;
      for (int i = 0; i < 3; ++i) ok = at(side * h / double(1 << i), p[i], st[i]) && ok;  // h, h/2, h/4
      if (!ok) continue;
      double D[3];
      for (int i = 0; i < 3; ++i) D[i] = (p[i] - pa) / st[i];
      return {true, (8.0 * D[2] - 6.0 * D[1] + D[0]) / 3.0, 30.0 * ulp / h};
    }
  }
  return d;
}

// The profile is smooth between the places where the rule changes or a node
// crosses the inflection angle (a kink of the weight function); each
// difference steps within one such piece, so it checks the derivative of the
// values returned there.
TEST_P(AxialDerivatives, MatchCentralDifferencesWithinOnePiece) {
  tp::Init_Gauss_Legendre_Points();
  const Derivative_Case& c = GetParam();
  const char* names[5] = {"2theta0", "H", "eta", "S_L", "D_L"};
  const double nominal[5] = {1e-3, 0.02 * c.H, 0.05, 0.02 * c.sl, 0.02 * c.dl};
  const float offsets[6] = {-4.0f, -1.5f, -0.4f, 0.0f, 0.3f, 1.2f};
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(names[k]);
    std::vector<double> an, fd, noise;
    for (float o : offsets) {
      const float x = c.tth0 + o * c.H;
      // a = (2theta0, H, eta, S_L, D_L)
      auto eval = [&](const std::array<float, 5>& a) {
        return double(evaluate(a[2], a[1], a[3], a[4], x, a[0], true, c.sum_form).p);
      };
      const Profile r = evaluate(c.eta, c.H, c.sl, c.dl, x, c.tth0, true, c.sum_form);
      const float derivs[5] = {r.dtt0, r.dH, r.deta, r.dSL, r.dDL};
      const Difference d = difference(eval, {c.tth0, c.H, c.eta, c.sl, c.dl}, k, nominal[k]);
      ASSERT_TRUE(d.found) << "no step within one piece at x = " << x;
      an.push_back(derivs[k]);
      fd.push_back(d.estimate);
      noise.push_back(d.noise);
    }
    double scale = 0.0;
    for (double v : fd) scale = std::max(scale, std::abs(v));
    ASSERT_GT(scale, 0.0);
    for (std::size_t i = 0; i < an.size(); ++i)
      EXPECT_NEAR(an[i], fd[i], 1e-3 * scale + noise[i]) << "x - 2theta0 = " << offsets[i] << " H";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Peaks, AxialDerivatives,
    ::testing::Values(Derivative_Case{"both_widths_20", 20.0f, 0.12f, 0.35f, 0.025f, 0.015f, false},
                      Derivative_Case{"low_angle_8", 8.0f, 0.08f, 0.2f, 0.03f, 0.02f, false},
                      Derivative_Case{"source_narrower_45", 45.0f, 0.1f, 0.5f, 0.008f, 0.02f, false},
                      Derivative_Case{"detector_narrower_45", 45.0f, 0.1f, 0.5f, 0.02f, 0.01f, false},
                      Derivative_Case{"sum_form_20", 20.0f, 0.1f, 0.3f, 0.03f, 0.01f, true},
                      Derivative_Case{"back_reflection_130", 130.0f, 0.15f, 0.3f, 0.03f, 0.02f, false},
                      Derivative_Case{"narrow_6_points_30", 30.0f, 0.05f, 0.1f, 0.0008f, 0.0005f, false},
                      Derivative_Case{"lowest_angle_clamped_2", 2.0f, 0.06f, 0.3f, 0.07f, 0.065f, false}),
    [](const ::testing::TestParamInfo<Derivative_Case>& i) { return std::string(i.param.name); });

TEST(AxialAsymmetry, SetUpIsReusedOnlyForTheSameKey) {
  tp::Init_Gauss_Legendre_Points();
  // The same S_L, D_L in the two forms of the widths must not share a set-up.
  const float tth0 = 30.0f, x = 29.97f;
  const Profile fresh_direct = evaluate(0.2f, 0.1f, 0.03f, 0.01f, x, tth0, true, false);
  const Profile fresh_sum = [&] {
    evaluate(0.2f, 0.1f, 0.5f, 0.5f, 50.0f, 50.0f);  // a different peak in between
    return evaluate(0.2f, 0.1f, 0.03f, 0.01f, x, tth0, true, true);
  }();
  const Profile after_direct = [&] {
    evaluate(0.2f, 0.1f, 0.03f, 0.01f, x, tth0, true, false);
    return evaluate(0.2f, 0.1f, 0.03f, 0.01f, x, tth0, true, true);
  }();
  EXPECT_EQ(after_direct.p, fresh_sum.p);
  EXPECT_NE(fresh_direct.p, fresh_sum.p);
  // Keys within 1e-6 of the stored one reuse it: after a peak at 1.0, one
  // at 1.0000005 gives the same values as the stored set-up.
  const Profile a = evaluate(0.2f, 0.1f, 0.03f, 0.01f, 1.0f, 1.0f);
  const Profile b = evaluate(0.2f, 0.1f, 0.03f, 0.01f, 1.0f, 1.0000005f);
  EXPECT_NE(a.p, 0.0f);
  EXPECT_NEAR(b.p, a.p, 1e-3f * a.p);
}

// A peak whose position or axial width is not a number gives a value that
// is not a number; at a position that is not a number the set-up's extent
// is not one either and takes the first rule. The next ordinary peak is as
// it would be without them.
TEST(AxialAsymmetry, PeakOfNoNumberTakesTheFirstRule) {
  tp::Init_Gauss_Legendre_Points();
  const float nan = std::nanf("");
  const Profile ordinary = evaluate(0.2f, 0.1f, 0.03f, 0.01f, 29.97f, 30.0f);
  const Profile at_nan = evaluate(0.2f, 0.1f, 0.03f, 0.01f, 29.97f, nan);
  EXPECT_TRUE(std::isnan(at_nan.p));
  EXPECT_EQ(tp::detail::last_rule_points(), 6);  // the first rule's points
  EXPECT_TRUE(std::isnan(evaluate(0.2f, 0.1f, nan, 0.01f, 29.97f, 30.5f).p));
  const Profile again = evaluate(0.2f, 0.1f, 0.03f, 0.01f, 29.97f, 30.0f);
  EXPECT_EQ(again.p, ordinary.p);
}

// A set-up cache held by the caller: the values of the thread's cache with
// the same history, bit for bit; two caches do not see each other's peaks,
// and a cleared one forgets the peak whose key a nearby peak would take.
TEST(AxialAsymmetry, CallersCacheGivesTheThreadCachesValuesAndForgetsWhenCleared) {
  tp::Init_Gauss_Legendre_Points();
  auto with = [](tp::Axial_Peak_Cache& c, float x, float tth0) {
    Profile r{};
    tp::Axial_Asym_PVoigt(c, 0.2f, 0.1f, 0.03f, 0.01f, x, tth0, r.dtt0, r.dH, r.deta, r.dSL, r.dDL, r.p, true, false);
    return r;
  };
  auto same = [](const Profile& a, const Profile& b) {
    return a.p == b.p && a.dtt0 == b.dtt0 && a.dH == b.dH && a.deta == b.deta && a.dSL == b.dSL && a.dDL == b.dDL;
  };
  tp::Axial_Peak_Cache one, other;
  for (float x : {0.97f, 0.99f, 1.0f}) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(same(with(one, x, 1.0f), evaluate(0.2f, 0.1f, 0.03f, 0.01f, x, 1.0f)));
  }
  // A peak 5e-7 above the stored one takes the stored set-up shifted; a
  // fresh cache builds its own.
  const float near = 1.0000005f;
  const Profile shifted = with(one, 0.99f, near);
  const Profile fresh = with(other, 0.99f, near);
  EXPECT_NEAR(shifted.p, fresh.p, 1e-3f * std::fabs(fresh.p));
  EXPECT_FALSE(same(shifted, fresh)) << "the history of the cache shows in the values";
  one.Clear();
  EXPECT_TRUE(same(with(one, 0.99f, near), fresh));
  // Peaks on another cache leave a cache's stored set-ups alone.
  tp::Axial_Peak_Cache third;
  const Profile before = with(third, 0.98f, 2.0f);
  with(other, 0.98f, 2.0000005f);
  EXPECT_TRUE(same(with(third, 0.98f, 2.0f), before));
}

TEST(AxialAsymmetry, RuleGrowsWithTheExtentAndMirrorsAbove90Degrees) {
  tp::Init_Gauss_Legendre_Points();
  int previous = 0;
  for (float sl : {0.0005f, 0.002f, 0.01f, 0.03f, 0.08f}) {
    evaluate(0.2f, 0.1f, sl, sl * 0.5f, 20.0f, 20.0f);
    const int n = tp::detail::last_rule_points();
    EXPECT_GE(n, previous);
    previous = n;
  }
  EXPECT_EQ(previous, 1000);
  evaluate(0.2f, 0.1f, 0.0005f, 0.0002f, 20.0f, 20.0f);
  EXPECT_LE(tp::detail::last_rule_points(), 40);
  for (float sl : {0.002f, 0.01f, 0.03f}) {
    evaluate(0.2f, 0.1f, sl, sl * 0.5f, 35.0f, 35.0f);
    const int low = tp::detail::last_rule_points();
    evaluate(0.2f, 0.1f, sl, sl * 0.5f, 145.0f, 145.0f);
    EXPECT_EQ(tp::detail::last_rule_points(), low) << sl;
  }
}

TEST(AxialAsymmetry, ArrayFormMatchesPointForm) {
  tp::Init_Gauss_Legendre_Points();
  std::vector<float> x, y(41);
  for (int i = 0; i <= 40; ++i) x.push_back(40.0f - 0.5f + 0.025f * static_cast<float>(i));
  tp::Axial_Asym_PVoigt_Points(x, y, 40.0f, 0.3f, 0.09f, 0.02f, 0.02f);
  for (std::size_t i = 0; i < x.size(); ++i)
    EXPECT_FLOAT_EQ(y[i], evaluate(0.3f, 0.09f, 0.02f, 0.02f, x[i], 40.0f).p) << i;
  std::vector<float> none, untouched = {5.0f};
  tp::Axial_Asym_PVoigt_Points(none, untouched, 40.0f, 0.3f, 0.09f, 0.02f, 0.02f);
  EXPECT_EQ(untouched[0], 5.0f);
}

}  // namespace
