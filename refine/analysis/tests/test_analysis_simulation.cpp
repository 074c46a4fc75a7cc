// Simulated non-resonant pattern: with the reference equal to the pattern
// itself the simulation equals YC built here from the peak formulas
// (pseudo-Voigt and Pearson VII written out, the library's axial-divergence
// and back-to-back kernels) for profile functions 5, 6, 7 and 9; peaks sit
// where the 2theta shifts and the time-of-flight and energy calibrations put
// them; reflections without a match, of another phase or past their cut-off
// add nothing.
#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/analysis/analysis.h"
#include "refine/analysis/tests/test_analysis_support.h"
#include "refine/codes/codes_areas.h"
#include "scattering/peaks_axial.h"
#include "scattering/peaks_tof.h"

namespace refine::analysis {
namespace {

constexpr int kN = 2;  // the resonant pattern
constexpr int kM = 1;  // the reference
constexpr int kPoints = 400;

int code_of(int phase, int h, int k, int l) { return (l + 128) + 256 * (k + 128) + 65536 * (h + 128) + (1 << 24) + (phase << 27); }

struct Refl {
  int phase;
  int h;
  float T, H, I3, corr, ff;
};

class AnalysisSimulation : public ::testing::Test {
 protected:
  void SetUp() override {
    test::allocate_arrays(kPoints, 20, 2);
    job::Job().Control.Nph = 2;
  }
  // The reflections in pattern p (rows 1..), each point seeing all of them.
  void set_reflections(int p, const std::vector<Refl>& rs) {
    auto& a = job::Job().Arrays;
    const auto c = static_cast<std::size_t>(p - 1);
    for (int ph = 1; ph <= 2; ++ph) job::Phase_Pattern(ph, p).Nrefl = 0;
    for (std::size_t r = 0; r < rs.size(); ++r) {
      a.IREFS(r, c) = code_of(rs[r].phase, rs[r].h, 0, 0);
      a.REFS(r, 0, c) = rs[r].H;
      a.REFS(r, 1, c) = rs[r].T;
      a.REFS(r, 2, c) = rs[r].I3;
      a.CORR(r, c) = rs[r].corr;
      a.FF(r, c) = rs[r].ff;
      job::Phase_Pattern(rs[r].phase, p).Nrefl += 1;
    }
    const int maxr = job::Job().Sizes.MaxREFLX;
    for (int i = 0; i < kPoints; ++i) a.KR(static_cast<std::size_t>(i), c) = 1 + maxr * static_cast<int>(rs.size());
  }
  void set_points(int p, float first, float step) {
    job::Job().Sizes.NPTS[static_cast<std::size_t>(p - 1)] = kPoints;
    for (int i = 0; i < kPoints; ++i)
      job::Job().Arrays.TXV(static_cast<std::size_t>(i), static_cast<std::size_t>(p - 1)) = first + step * static_cast<float>(i);
  }
  static float& slot(int ph, int s) { return job::Job().Phase_Parameters.slot(ph, kN, s).Value; }
};

// Unit-area shapes written out.
double pv(double eta, double H, double d) {
  const double x = d / H;
  const double g = 2.0 / H * std::sqrt(std::log(2.0) / std::numbers::pi) * std::exp(-4.0 * std::log(2.0) * x * x);
  const double l = 2.0 / (std::numbers::pi * H) / (1.0 + 4.0 * x * x);
  return eta * l + (1.0 - eta) * g;
}
double pearson(double M, double H, double d) {
  const double x = d / H;
  const double k = std::pow(2.0, 1.0 / M) - 1.0;
  const double c = 2.0 * std::tgamma(M) * std::sqrt(k) / (std::sqrt(std::numbers::pi) * std::tgamma(M - 0.5));
  return c / H * std::pow(1.0 + 4.0 * k * x * x, -M);
}

const std::vector<Refl> kRefls = {
    {1, 1, 30.0f, 0.20f, 100.0f, 1.1f, 50.0f}, {2, 2, 31.0f, 0.25f, 80.0f, 0.9f, 20.0f},
    {1, 3, 45.0f, 0.30f, 60.0f, 1.0f, 10.0f},  {2, 4, 45.2f, 0.30f, 40.0f, 1.2f, 30.0f},
};

struct Shape_Case {
  const char* name;
  int npr;
};

TEST_F(AnalysisSimulation, SelfReferenceEqualsTheCalculatedPattern2Theta) {
  const Shape_Case cases[] = {{"pseudo-Voigt 5", 5}, {"Pearson VII 6", 6}, {"axial pseudo-Voigt 7", 7}};
  for (const auto& sc : cases) {
    SCOPED_TRACE(sc.name);
    set_points(kN, 25.0f, 0.06f);
    set_reflections(kN, kRefls);
    job::Pattern(kN).Uni = 0;
    job::Pattern(kN).Wdt = 12.0f;
    job::Pattern(kN).AsyLim = sc.npr == 7 ? 90.0f : 0.0f;
    const float scales[2] = {2.0f, 0.5f};
    for (int ph = 1; ph <= 2; ++ph) {
      job::Phase_Pattern(ph, kN).Npr = sc.npr;
      slot(ph, 1) = scales[ph - 1];
      slot(ph, 17) = sc.npr == 6 ? 1.5f + 0.5f * static_cast<float>(ph) : 0.3f;  // eta, or M
      slot(ph, 15) = sc.npr == 5 ? 0.002f : 0.0f;                                // eta slope with T
      slot(ph, 41) = 0.02f;
      slot(ph, 42) = 0.01f;
    }
    auto& a = job::Job().Arrays;
    for (std::size_t r = 0; r < kRefls.size(); ++r) a.GAM(r, kN - 1) = 0.4f;  // eta of function 7
    std::vector<float> y(kPoints + 7, -1.0f);
    Simulate_Nonresonant_Pattern(kN, kN, y);
    std::vector<float> tx(kPoints), peak(kPoints);
    for (int i = 0; i < kPoints; ++i) tx[static_cast<std::size_t>(i)] = a.TXV(static_cast<std::size_t>(i), kN - 1);
    std::vector<double> yc(kPoints, 0.0);
    for (const auto& r : kRefls) {
      const double w = scales[r.phase - 1] * r.I3 * r.corr * r.ff;
      if (sc.npr == 7) tavelox::peaks::Axial_Asym_PVoigt_Points(tx, peak, r.T, 0.4f, r.H, 0.02f, 0.01f);
      for (int i = 0; i < kPoints; ++i) {
        const double d = tx[static_cast<std::size_t>(i)] - r.T;
        if (std::fabs(d) > 12.0 * r.H) continue;
        double v = 0.0;
        if (sc.npr == 5) v = pv(0.3 + 0.002 * r.T, r.H, d);
        if (sc.npr == 6) v = pearson(1.5 + 0.5 * r.phase, r.H, d);
        if (sc.npr == 7) v = peak[static_cast<std::size_t>(i)];
        yc[static_cast<std::size_t>(i)] += w * v;
      }
    }
    double top = 0.0;
    for (double v : yc) top = std::fmax(top, v);
    for (int i = 0; i < kPoints; ++i) {
      SCOPED_TRACE("point " + std::to_string(i));
      EXPECT_NEAR(y[static_cast<std::size_t>(i)], yc[static_cast<std::size_t>(i)], 2e-5 * top);
    }
    for (std::size_t i = kPoints; i < y.size(); ++i) EXPECT_EQ(y[i], 0.0f);
  }
}

TEST_F(AnalysisSimulation, SelfReferenceEqualsTheCalculatedPatternTimeOfFlight) {
  set_points(kN, 9800.0f, 2.0f);
  const std::vector<Refl> rs = {{1, 1, 10000.0f, 8.0f, 100.0f, 1.0f, 5.0f}, {1, 2, 10300.0f, 9.0f, 70.0f, 1.0f, 8.0f}};
  set_reflections(kN, rs);
  auto& a = job::Job().Arrays;
  for (std::size_t r = 0; r < rs.size(); ++r) {
    a.REFS(r, 4, kN - 1) = 0.08f;  // alpha
    a.REFS(r, 5, kN - 1) = 0.03f;  // beta
    a.GAM(r, kN - 1) = 0.25f;      // eta
  }
  job::Pattern(kN).Uni = 1;
  job::Pattern(kN).Npr = 9;
  job::Pattern(kN).Wdt = 20.0f;
  job::Phase_Pattern(1, kN).Npr = 9;
  slot(1, 1) = 3.0f;
  std::vector<float> y(kPoints);
  Simulate_Nonresonant_Pattern(kN, kN, y);
  for (int i = 0; i < kPoints; ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    const float t = a.TXV(static_cast<std::size_t>(i), kN - 1);
    double yc = 0.0;
    for (const auto& r : rs) {
      const float d = t - r.T;
      if (d * d > 400.0f * r.H * r.H) continue;
      float v = 0.0f;
      tavelox::peaks::Tof_BackToBack_PVoigt(d, 0.08f, 0.03f, r.H, 0.25f, v);
      yc += 3.0 * r.I3 * r.corr * r.ff * v;
    }
    EXPECT_NEAR(y[static_cast<std::size_t>(i)], yc, 1e-5 * 3.0 * 100.0 * 5.0 / 8.0);
  }
}

// The quadratic calibration constant shifts a time-of-flight peak by
// Dtt2 d^2 and an energy peak by Dtt2 / d^2, d the reflection's d-spacing
// (item 4), on top of Zero (and the instrumental zero in time of flight); a
// pattern-level function 10 keeps the stored position.
TEST_F(AnalysisSimulation, CalibrationShiftsOfTimeOfFlightAndEnergyPeaks) {
  struct Case {
    const char* name;
    int uni, pattern_npr, npr;
    float first, step, T, H, d, zero, zero_i, dtt2, P;  // P from the calibration written out
  };
  const Case cases[] = {
      {"time of flight", 1, 9, 9, 9800.0f, 1.0f, 10000.0f, 8.0f, 2.0f, -5.0f, 3.0f, -4.0f, 9982.0f},
      {"time of flight, function 10", 1, 10, 9, 9800.0f, 1.0f, 10000.0f, 8.0f, 2.0f, -5.0f, 3.0f, -4.0f, 10000.0f},
      {"energy", 2, 5, 5, 29.0f, 0.005f, 30.0f, 0.2f, 1.5f, 0.02f, 0.0f, 0.09f, 30.06f},
  };
  auto& a = job::Job().Arrays;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_points(kN, c.first, c.step);
    set_reflections(kN, {{1, 1, c.T, c.H, 100.0f, 1.0f, 5.0f}});
    a.REFS(0, 3, kN - 1) = c.d;
    a.REFS(0, 4, kN - 1) = 0.08f;  // alpha
    a.REFS(0, 5, kN - 1) = 0.03f;  // beta
    a.GAM(0, kN - 1) = 0.25f;      // eta of the back-to-back function
    auto& pc = job::Pattern(kN);
    pc.Uni = c.uni;
    pc.Npr = c.pattern_npr;
    pc.Wdt = 20.0f;
    pc.Dtt2_Eff = c.dtt2;
    job::Resolution(kN).Zero_i = c.zero_i;
    job::Global_Slot(kN, 1).Value = c.zero;
    job::Phase_Pattern(1, kN).Npr = c.npr;
    slot(1, 1) = 2.0f;
    slot(1, 17) = 0.3f;  // eta of the pseudo-Voigt
    std::vector<float> y(kPoints);
    Simulate_Nonresonant_Pattern(kN, kN, y);
    std::vector<double> yc(kPoints, 0.0);
    double top = 0.0;
    for (int i = 0; i < kPoints; ++i) {
      const float delta = a.TXV(static_cast<std::size_t>(i), kN - 1) - c.P;
      if (delta * delta > 400.0f * c.H * c.H) continue;
      float v = 0.0f;
      if (c.npr == 9) tavelox::peaks::Tof_BackToBack_PVoigt(delta, 0.08f, 0.03f, c.H, 0.25f, v);
      const double value = c.npr == 9 ? static_cast<double>(v) : pv(0.3, c.H, delta);
      yc[static_cast<std::size_t>(i)] = 2.0 * 100.0 * 5.0 * value;
      top = std::fmax(top, yc[static_cast<std::size_t>(i)]);
    }
    ASSERT_GT(top, 0.0);
    for (int i = 0; i < kPoints; ++i) {
      SCOPED_TRACE("point " + std::to_string(i));
      EXPECT_NEAR(y[static_cast<std::size_t>(i)], yc[static_cast<std::size_t>(i)], 2e-5 * top);
    }
  }
}

// 2theta peaks move by Zero + Zero_ph + (SyCos + SyCos_ph) cos(theta) +
// (SySin + SySin_ph) sin(2theta), with cos(2theta) in place of cos(theta) in
// the geometries that the control-file reader flags (Job 1 or 3, Ilo 3 or -2).
TEST_F(AnalysisSimulation, TwoThetaShiftsOfBothGeometries) {
  struct Case {
    const char* name;
    int job, ilo;
    bool cos2t;
  };
  const Case cases[] = {{"Bragg-Brentano", 0, 0, false}, {"Job 1", 1, 0, true}, {"Ilo -2", 0, -2, true}};
  const double zero = 0.05, sycos = 0.12, sysin = -0.08, zero_ph = 0.01, sycos_ph = 0.03, sysin_ph = 0.02;
  auto& a = job::Job().Arrays;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_points(kN, 58.0f, 0.01f);
    set_reflections(kN, {{1, 1, 60.0f, 0.15f, 100.0f, 1.0f, 2.0f}});
    auto& pc = job::Pattern(kN);
    pc.Uni = 0;
    pc.Job = c.job;
    pc.Ilo = c.ilo;
    pc.Wdt = 10.0f;
    pc.AsyLim = 0.0f;
    job::Global_Slot(kN, 1).Value = static_cast<float>(zero);
    job::Global_Slot(kN, 2).Value = static_cast<float>(sycos);
    job::Global_Slot(kN, 3).Value = static_cast<float>(sysin);
    slot(1, job::phase_slot::kPhaseZero) = static_cast<float>(zero_ph);
    slot(1, job::phase_slot::kPhaseSyCos) = static_cast<float>(sycos_ph);
    slot(1, job::phase_slot::kPhaseSySin) = static_cast<float>(sysin_ph);
    job::Phase_Pattern(1, kN).Npr = 5;
    slot(1, 1) = 1.0f;
    slot(1, 17) = 0.4f;
    std::vector<float> y(kPoints);
    Simulate_Nonresonant_Pattern(kN, kN, y);
    const double tt = 60.0 * std::numbers::pi / 180.0;
    const double P = 60.0 + zero + zero_ph + (sycos + sycos_ph) * std::cos(c.cos2t ? tt : tt / 2.0) +
                     (sysin + sysin_ph) * std::sin(tt);
    const double top = 200.0 * pv(0.4, 0.15, 0.0);
    for (int i = 0; i < kPoints; ++i) {
      SCOPED_TRACE("point " + std::to_string(i));
      const double delta = a.TXV(static_cast<std::size_t>(i), kN - 1) - P;
      const double expected = std::fabs(delta) > 10.0 * 0.15 ? 0.0 : 200.0 * pv(0.4, 0.15, delta);
      // The single-precision position carries some 1e-5 degrees on the flanks.
      EXPECT_NEAR(y[static_cast<std::size_t>(i)], expected, 1e-4 * top);
    }
  }
}

TEST_F(AnalysisSimulation, ReferenceTermsAndUnmatchedReflections) {
  set_points(kN, 25.0f, 0.06f);
  set_reflections(kN, kRefls);
  // The reference lists three of the four reflections, in another order and
  // with other structure-factor terms; reflection (3,0,0) of phase 1 is missing.
  set_reflections(kM, {kRefls[1], kRefls[3], kRefls[0]});
  auto& a = job::Job().Arrays;
  a.FF(0, kM - 1) = 200.0f;  // (2,0,0) phase 2
  a.FF(1, kM - 1) = 300.0f;  // (4,0,0) phase 2
  a.FF(2, kM - 1) = 100.0f;  // (1,0,0) phase 1
  job::Pattern(kN).Wdt = 8.0f;
  for (int ph = 1; ph <= 2; ++ph) {
    job::Phase_Pattern(ph, kN).Npr = 5;
    slot(ph, 1) = 1.0f;
    slot(ph, 17) = 0.5f;
  }
  std::vector<float> y(kPoints);
  Simulate_Nonresonant_Pattern(kN, kM, y);
  const float ff_of[4] = {100.0f, 200.0f, 0.0f, 300.0f};
  double top = 0.0;
  std::vector<double> yc(kPoints, 0.0);
  for (int i = 0; i < kPoints; ++i) {
    const double t = a.TXV(static_cast<std::size_t>(i), kN - 1);
    for (std::size_t r = 0; r < kRefls.size(); ++r) {
      const double d = t - kRefls[r].T;
      if (std::fabs(d) > 8.0 * kRefls[r].H) continue;
      yc[static_cast<std::size_t>(i)] += kRefls[r].I3 * kRefls[r].corr * ff_of[r] * pv(0.5, kRefls[r].H, d);
    }
    top = std::fmax(top, yc[static_cast<std::size_t>(i)]);
  }
  for (int i = 0; i < kPoints; ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    EXPECT_NEAR(y[static_cast<std::size_t>(i)], yc[static_cast<std::size_t>(i)], 2e-5 * top);
  }
  // Around 45 degrees only (4,0,0) of phase 2 remains; far from every peak nothing.
  EXPECT_EQ(y[0], 0.0f);  // 25 degrees: 5 widths and more from 30
}

TEST_F(AnalysisSimulation, BadArgumentsLeaveZeros) {
  std::vector<float> y(10, 4.0f);
  Simulate_Nonresonant_Pattern(0, 1, y);
  EXPECT_EQ(y, std::vector<float>(10, 0.0f));
  std::fill(y.begin(), y.end(), 4.0f);
  Simulate_Nonresonant_Pattern(2, 81, y);
  EXPECT_EQ(y, std::vector<float>(10, 0.0f));
  // Points marked excluded (KR = MaxREFLX) and a KR past the list are safe.
  set_points(kN, 25.0f, 0.06f);
  set_reflections(kN, kRefls);
  auto& a = job::Job().Arrays;
  a.KR(0, kN - 1) = job::Job().Sizes.MaxREFLX;
  a.KR(1, kN - 1) = 1 + job::Job().Sizes.MaxREFLX * 19;
  job::Pattern(kN).Wdt = 1000.0f;
  job::Phase_Pattern(1, kN).Npr = 5;
  slot(1, 1) = 1.0f;
  slot(1, 17) = 0.5f;  // Lorentzian tails reach every point
  std::vector<float> z(kPoints);
  Simulate_Nonresonant_Pattern(kN, kN, z);
  EXPECT_EQ(z[0], 0.0f);
  EXPECT_GT(z[1], 0.0f);
}

}  // namespace
}  // namespace refine::analysis

namespace refine::analysis {
namespace {

// Below AsyLim the peak is multiplied by 1 - (Asy1 Fa + Asy2 Fb)/tan(theta)
// - (Asy3 Fa + Asy4 Fb)/tan(2theta), Fa = 2z exp(-z^2), Fb = Fa (4z^2 - 3),
// z = delta/H; above it the peak is left symmetric.
TEST_F(AnalysisSimulation, AsymmetryBelowTheLimit) {
  set_points(kN, 25.0f, 0.01f);
  const std::vector<Refl> rs = {{1, 1, 26.0f, 0.3f, 100.0f, 1.0f, 1.0f}, {1, 2, 27.5f, 0.3f, 100.0f, 1.0f, 1.0f}};
  set_reflections(kN, rs);
  job::Pattern(kN).Wdt = 10.0f;
  job::Pattern(kN).AsyLim = 27.0f;  // the first reflection only
  job::Phase_Pattern(1, kN).Npr = 5;
  slot(1, 1) = 1.0f;
  slot(1, 17) = 0.2f;
  slot(1, 14) = 0.05f;
  slot(1, 35) = 0.01f;
  slot(1, 36) = 0.02f;
  slot(1, 37) = -0.01f;
  std::vector<float> y(kPoints);
  Simulate_Nonresonant_Pattern(kN, kN, y);
  auto& a = job::Job().Arrays;
  for (int i = 0; i < kPoints; ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    const double t = a.TXV(static_cast<std::size_t>(i), kN - 1);
    double yc = 0.0;
    for (int r = 0; r < 2; ++r) {
      const double d = t - rs[static_cast<std::size_t>(r)].T;
      if (std::fabs(d) > 10.0 * 0.3) continue;
      double A = 1.0;
      if (r == 0) {
        const double z = d / 0.3, fa = 2.0 * z * std::exp(-z * z), fb = fa * (4.0 * z * z - 3.0);
        const double th = 26.0 * std::numbers::pi / 360.0;
        A = 1.0 - (0.05 * fa + 0.01 * fb) / std::tan(th) - (0.02 * fa - 0.01 * fb) / std::tan(2.0 * th);
        if (A <= 0.0) A = 1e-4;
      }
      yc += 100.0 * A * pv(0.2, 0.3, d);
    }
    EXPECT_NEAR(y[static_cast<std::size_t>(i)], yc, 2e-4);
  }
}

}  // namespace
}  // namespace refine::analysis
