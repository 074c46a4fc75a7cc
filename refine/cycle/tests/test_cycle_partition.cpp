// The phase R-factors by Rietveld partition against numpy on a simulated
// two-phase pattern (scripts/cycle/cycle_r_factors_reference.py), with the
// profile-matching rescale of FF (the second-wavelength row takes the earlier
// row's value), a phase without reflections, the Dum 3 exclusion by extent,
// and the Fourier-filtered background against numpy's real FFT low-pass
// (scripts/cycle/cycle_fourier_background_reference.py).
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/maths_threads.h"
#include "refine/codes/codes_areas.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/tests/test_cycle_support.h"
#include "scattering/peaks.h"
#include "scattering/peaks_tof.h"
#include "testing/test_support_fixture_table.h"
#include "testing/test_support_resets.h"

namespace refine::cycle {
namespace {

const std::string kData = TAVELOX_TEST_DATA;
// The Gauss-Legendre rules a case sets up go with the test.
const bool kPeaksReset = tavelox::test_support::register_reset([] { tavelox::peaks::Reset_Peaks_State(); });

struct Refl {
  int phase, sub;
  float pos, fwhm, ff, fft, corr;
  int h, k, l;
};
const std::vector<Refl> kRefl = {
    {1, 1, 15.003f, 0.12f, 100.0f, 120.0f, 1.0f, 1, 0, 0}, {2, 1, 18.004f, 0.10f, 200.0f, 150.0f, 1.0f, 1, 1, 0},
    {1, 1, 22.507f, 0.15f, 50.0f, 40.0f, 1.0f, 1, 1, 1},   {2, 1, 22.703f, 0.15f, 60.0f, 90.0f, 1.0f, 2, 0, 0},
    {2, 2, 22.761f, 0.15f, 60.0f, 90.0f, 0.5f, 2, 0, 0},   {1, 1, 30.051f, 0.18f, 80.0f, 80.0f, 1.0f, 2, 1, 0},
    {2, 1, 33.009f, 0.20f, 30.0f, 45.0f, 1.0f, 2, 1, 1},
};
constexpr int kN = 1501;

int code(const Refl& r) {
  return r.phase * (1 << 27) + r.sub * (1 << 24) + (r.h + 128) * 65536 + (r.k + 128) * 256 + (r.l + 128);
}

double pv(double d, double H) {
  const double x = (d / H) * (d / H);
  return ((1 - 0.4) * 0.93943727 * std::exp(-2.7725887 * x) + 0.4 * 0.63661975 / (1 + 4 * x)) / H;
}

// The simulated pattern of the numpy generator in the job's arrays (as
// pattern 1 of npatt).
// Pattern 1 from 10 degrees in constant steps, with a crystal phase and a
// profile-matching one.
void two_phase_pattern(int npts, float step, float wdt, int uni) {
  auto& j = job::Job();
  j.Control.Nph = 2;
  j.Sizes.NPTS[0] = npts;
  auto& p = job::Pattern(1);
  p.Thmin = 10.0f;
  p.Step = step;
  p.Const_Step = 1;
  p.Wdt = wdt;
  p.Uni = uni;
  job::Phase(2).Jbt = 2;
}

void simulated_pattern(int npatt = 1) {
  test::allocate_arrays(4, 0, kN, 8, npatt);
  auto& j = job::Job();
  two_phase_pattern(kN, 0.02f, 5.0f, 0);
  for (int l = 1; l <= 2; ++l) {
    auto& pp = job::Phase_Pattern(l, 1);
    pp.Contribution = 1;
    pp.Npr = 5;
    pp.Nrefl = l == 1 ? 3 : 4;
    j.Phase_Parameters.slot(l, 1, 17).Value = 0.4f;
    j.Phase_Parameters.slot(l, 1, 1).Value = l == 1 ? 0.5f : 0.2f;
  }
  auto& a = j.Arrays;
  std::vector<double> yc(kN), y(kN);
  for (int i = 0; i < kN; ++i) {
    const float x = 10.0f + 0.02f * static_cast<float>(i);
    a.TXV(static_cast<std::size_t>(i), 0) = x;
    const double bk = 10.0 + 0.1 * (static_cast<double>(x) - 10.0);
    a.BK(static_cast<std::size_t>(i), 0) = static_cast<float>(bk);
    yc[static_cast<std::size_t>(i)] = 0.0;  // the Bragg part only
    y[static_cast<std::size_t>(i)] = bk + 2.0 * std::sin(static_cast<double>(i + 1));
  }
  for (std::size_t k = 0; k < kRefl.size(); ++k) {
    const auto& r = kRefl[k];
    const double r3 = 1.0 + 0.01 * static_cast<double>(k + 1);
    const double scale = r.phase == 1 ? 0.5 : 0.2;
    a.REFS(k, 0, 0) = r.fwhm;
    a.REFS(k, 1, 0) = r.pos;
    a.REFS(k, 2, 0) = static_cast<float>(r3);
    a.FF(k, 0) = r.ff;
    a.CORR(k, 0) = r.corr;
    a.IREFS(k, 0) = code(r);
    for (int i = 0; i < kN; ++i) {
      const double x = a.TXV(static_cast<std::size_t>(i), 0);
      const double d = x - static_cast<double>(r.pos);
      if (std::fabs(d) > 5.0 * static_cast<double>(r.fwhm)) continue;
      a.KR(static_cast<std::size_t>(i), 0) = 1;
      yc[static_cast<std::size_t>(i)] += scale * r3 * r.ff * r.corr * pv(d, r.fwhm);
      y[static_cast<std::size_t>(i)] += scale * r3 * r.fft * r.corr * pv(d, r.fwhm);
    }
  }
  float ymax = 0.0f;
  for (int i = 0; i < kN; ++i) {
    a.YC(static_cast<std::size_t>(i), 0) = static_cast<float>(yc[static_cast<std::size_t>(i)]);
    a.Y(static_cast<std::size_t>(i), 0) = static_cast<float>(y[static_cast<std::size_t>(i)]);
    ymax = std::max(ymax, a.Y(static_cast<std::size_t>(i), 0));
  }
  job::Pattern(1).Pattern_Ymax = ymax;
}

std::map<std::string, double> reference() {
  std::map<std::string, double> out;
  for (const auto& r : tavelox::test_support::read_fixture_rows(kData + "/r_factors_reference.tsv"))
    out[r[0] + r[1]] = std::stod(r[2]);
  return out;
}

TEST(PhaseRFactors, TwoPhasePartitionEqualsNumpy) {
  simulated_pattern();
  test::capture_units();
  Phase_R_Factors(true, 1);
  const auto ref = reference();
  for (int l = 1; l <= 2; ++l) {
    SCOPED_TRACE("phase " + std::to_string(l));
    const double rb = ref.at("RB" + std::to_string(l)), rf = ref.at("RF" + std::to_string(l));
    EXPECT_NEAR(Pattern_Statistics(1).Bragg_R_Factor[static_cast<std::size_t>(l - 1)], rb, 1e-3 * rb);
    EXPECT_NEAR(Pattern_Statistics(1).RF_Factor[static_cast<std::size_t>(l - 1)], rf, 1e-3 * rf);
    EXPECT_EQ(job::Phase_Pattern(l, 1).R_Bragg, Pattern_Statistics(1).Bragg_R_Factor[static_cast<std::size_t>(l - 1)]);
  }
  // Profile matching rescales FF of phase 2 only; the wavelength-2 row takes
  // the value of the earlier row with the same indices.
  for (std::size_t k = 0; k < kRefl.size(); ++k) {
    SCOPED_TRACE("reflection " + std::to_string(k + 1));
    const double ff = ref.at("FF" + std::to_string(k + 1));
    EXPECT_NEAR(job::Job().Arrays.FF(k, 0), ff, 2e-4 * ff);
  }
  EXPECT_EQ(job::Job().Arrays.FF(4, 0), job::Job().Arrays.FF(3, 0));
  const auto lines = test::split_lines(test::captured(7));
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[1], " => ---------> Pattern#  1");
  EXPECT_EQ(lines[2], " => Phase:  1");
  EXPECT_EQ(lines[3].substr(0, 22), " =>    Bragg R-factor:");
}

struct Identity_Case {
  const char* name;
  int npr, uni;
};
void PrintTo(const Identity_Case& c, std::ostream* os) { *os << c.name; }
class PhaseRFactorsIdentity : public ::testing::TestWithParam<Identity_Case> {};

// Observed net counts equal to the calculated ones give every reflection its
// calculated intensity back, whatever the profile: R_B = R_F = 0, FF kept.
TEST_P(PhaseRFactorsIdentity, PerfectFitGivesZero) {
  const auto& c = GetParam();
  simulated_pattern();
  auto& j = job::Job();
  auto& a = j.Arrays;
  job::Pattern(1).Uni = c.uni;
  for (int l = 1; l <= 2; ++l) {
    job::Phase_Pattern(l, 1).Npr = c.npr;
    if (c.npr == 6) j.Phase_Parameters.slot(l, 1, 17).Value = 1.5f;
  }
  for (std::size_t k = 0; k < kRefl.size(); ++k) {
    a.REFS(k, 3, 0) = 1.0f;   // d
    a.REFS(k, 4, 0) = 20.0f;  // alpha
    a.REFS(k, 5, 0) = 10.0f;  // beta
    a.HALFL(k, 0) = 0.12f;
    a.GAM(k, 0) = 0.3f;
  }
  std::vector<float> ff(kRefl.size());
  for (std::size_t k = 0; k < kRefl.size(); ++k) ff[k] = a.FF(k, 0);
  for (std::size_t i = 0; i < static_cast<std::size_t>(kN); ++i) a.Y(i, 0) = a.BK(i, 0) + a.YC(i, 0);
  Phase_R_Factors(false, 1);
  EXPECT_NEAR(Pattern_Statistics(1).Bragg_R_Factor[0], 0.0f, 1e-3f);
  EXPECT_NEAR(Pattern_Statistics(1).Bragg_R_Factor[1], 0.0f, 1e-3f);
  EXPECT_NEAR(Pattern_Statistics(1).RF_Factor[0], 0.0f, 1e-3f);
  for (std::size_t k = 0; k < kRefl.size(); ++k) EXPECT_NEAR(a.FF(k, 0), ff[k], 1e-3f * ff[k]) << k;
  // Net counts 1.2 times the calculated ones: every I_obs = 1.2 I_calc, so
  // R_B = 100 * 0.2 / 1.2 and the profile-matching FF grow by 1.2.
  for (std::size_t i = 0; i < static_cast<std::size_t>(kN); ++i) a.Y(i, 0) = a.BK(i, 0) + 1.2f * a.YC(i, 0);
  Phase_R_Factors(false, 1);
  EXPECT_NEAR(Pattern_Statistics(1).Bragg_R_Factor[0], 100.0f * 0.2f / 1.2f, 1e-2f);
  EXPECT_NEAR(Pattern_Statistics(1).Bragg_R_Factor[1], 100.0f * 0.2f / 1.2f, 1e-2f);
  EXPECT_NEAR(a.FF(1, 0), 1.2f * ff[1], 1e-3f * ff[1]);
  EXPECT_NEAR(a.FF(0, 0), ff[0], 1e-6f);  // a crystal phase keeps its FF
}

const Identity_Case kIdentity[] = {
    {"Gauss", 0, 0},          {"Lorentz", 1, 0},   {"ModLorentz1", 2, 0}, {"ModLorentz2", 3, 0},
    {"TriplePV", 4, 0},       {"PseudoVoigt", 5, 0}, {"PearsonVII", 6, 0}, {"TchAxial", 7, 0},
    {"SplitPV", 11, 0},       {"TofBackToBack", 9, 1}, {"TofModerator", 13, 1}, {"Energy", 5, 2},
};
INSTANTIATE_TEST_SUITE_P(Functions, PhaseRFactorsIdentity, ::testing::ValuesIn(kIdentity),
                         [](const auto& i) { return std::string(i.param.name); });

// The crystal phase's sums over each extent go in vectors unless the
// asymmetry correction applies; with zero asymmetry parameters that
// correction multiplies by exactly 1, so both ways give the same bits.
TEST(PhaseRFactors, VectorSumsEqualThePointByPointSumsBitForBit) {
  for (const int npr : {0, 1, 2, 3, 5}) {
    SCOPED_TRACE("function " + std::to_string(npr));
    std::array<float, 2> factors[2];
    for (const float asylim : {0.0f, 90.0f}) {
      simulated_pattern();
      job::Pattern(1).AsyLim = asylim;
      for (int l = 1; l <= 2; ++l) {
        job::Phase_Pattern(l, 1).Npr = npr;
        for (const int s : {job::phase_slot::kAsym1, job::phase_slot::kAsym2, job::phase_slot::kAsym3,
                            job::phase_slot::kAsym4})
          job::Job().Phase_Parameters.slot(l, 1, s).Value = 0.0f;
      }
      Phase_R_Factors(false, 1);
      factors[asylim > 0.0f ? 1 : 0] = {Pattern_Statistics(1).Bragg_R_Factor[0], Pattern_Statistics(1).RF_Factor[0]};
    }
    EXPECT_GT(factors[0][0], 0.0f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(factors[0][0]), std::bit_cast<std::uint32_t>(factors[1][0]));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(factors[0][1]), std::bit_cast<std::uint32_t>(factors[1][1]));
  }
}

// Many reflections of a crystal phase and a profile-matching one (every
// third of its reflections a second-wavelength row of the one before),
// for the loop over the cores against the plain one.
constexpr int kManyPoints = 3001, kManyReflections = 90;

struct Route_Case {
  const char* name;
  int uni, npr;
  float asylim;
};
void PrintTo(const Route_Case& c, std::ostream* os) { *os << c.name; }

void many_reflections(const Route_Case& c) {
  test::allocate_arrays(4, 0, kManyPoints, kManyReflections + 2, 1);
  // The peak state as a fresh job has it, so that what a run leaves there is its own.
  job::Current_Profile() = job::Current_Profile_Values_Type{};
  for (int l = 1; l <= 2; ++l) job::Shape_Tables(l, 1) = job::Phase_Shape_Tables{};
  // What the point loop leaves in the peak state and the partition does not
  // set again: the axial functions' form of the asymmetry sum.
  job::Current_Profile().Asymmetry_Sum_Form = true;
  tavelox::peaks::Init_Gauss_Legendre_Points();
  // The numerical profile's two tables: Gaussians of unit and 1.5 width in delta/H.
  auto& tables = job::Job().Profiles.Numerical_Profile_Tables;
  tables.N_T = 2;
  tables.T[0] = 10.0f;
  tables.T[1] = 20.0f;
  tables.N_X = 141;
  for (int q = 0; q < tables.N_X; ++q) {
    const float t = -3.5f + 0.05f * static_cast<float>(q);
    tables.X[static_cast<std::size_t>(q)] = t;
    for (std::size_t w = 0; w < 2; ++w) {
      const float width = 1.0f + 0.5f * static_cast<float>(w);
      tables.P[static_cast<std::size_t>(q)][w] = 0.9394373f / width * std::exp(-2.7725887f * t * t / (width * width));
    }
  }
  auto& j = job::Job();
  auto& a = j.Arrays;
  two_phase_pattern(kManyPoints, 0.01f, 6.0f, c.uni);
  auto& p = job::Pattern(1);
  p.AsyLim = c.asylim;
  for (int l = 1; l <= 2; ++l) {
    auto& pp = job::Phase_Pattern(l, 1);
    pp.Contribution = 1;
    pp.Npr = c.npr;
    pp.Nrefl = kManyReflections / 2;
    auto slot = [&](int s) -> float& { return j.Phase_Parameters.slot(l, 1, s).Value; };
    slot(job::phase_slot::kScale) = l == 1 ? 0.5f : 0.2f;
    slot(job::phase_slot::kShape1) = 0.4f;
    slot(job::phase_slot::kX) = 0.002f;
    slot(job::phase_slot::kAsym1) = 0.01f;
    slot(job::phase_slot::kAsym2) = -0.004f;
    slot(job::phase_slot::kEtaRight0) = 0.3f;
  }
  for (int i = 0; i < kManyPoints; ++i) {
    const auto I = static_cast<std::size_t>(i);
    const float x = 10.0f + 0.01f * static_cast<float>(i);
    a.TXV(I, 0) = x;
    a.BK(I, 0) = 10.0f + 0.1f * (x - 10.0f);
    a.KR(I, 0) = 1;
    // Calculated and observed counts that do not follow the peaks exactly.
    a.YC(I, 0) = 50.0f + 40.0f * std::sin(0.05f * static_cast<float>(i)) * std::sin(0.05f * static_cast<float>(i));
    a.Y(I, 0) = a.BK(I, 0) + a.YC(I, 0) * (1.0f + 0.1f * std::cos(0.3f * static_cast<float>(i)));
  }
  p.Pattern_Ymax = 200.0f;
  for (int k = 0; k < kManyReflections; ++k) {
    const auto K = static_cast<std::size_t>(k);
    const int phase = 1 + k % 2;
    const bool second = phase == 2 && k % 6 == 5;
    const Refl r{phase, second ? 2 : 1, 11.0f + 0.19f * static_cast<float>(k), 0.05f + 0.001f * static_cast<float>(k),
                 100.0f + static_cast<float>(k), 0.0f, 1.0f, k, 1, 0};
    a.REFS(K, 0, 0) = r.fwhm;
    a.REFS(K, 1, 0) = r.pos;
    a.REFS(K, 2, 0) = 1.0f + 0.01f * static_cast<float>(k % 7);
    a.REFS(K, 3, 0) = 1.0f + 0.02f * static_cast<float>(k);  // d
    a.REFS(K, 4, 0) = 20.0f;                                  // alpha
    a.REFS(K, 5, 0) = 10.0f;                                  // beta
    a.HALFL(K, 0) = 0.8f * r.fwhm;
    a.GAM(K, 0) = 0.3f;
    a.SL_I(K, 0) = 0.03f;
    a.DL_I(K, 0) = 0.01f;
    a.FF(K, 0) = r.ff;
    a.CORR(K, 0) = 1.0f;
    // The second-wavelength row carries the indices of the phase's row before.
    a.IREFS(K, 0) = second ? code(Refl{2, 2, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, k - 2, 1, 0}) : code(r);
  }
}

struct R_Factor_Bits {
  std::vector<std::uint32_t> bits;
  bool operator==(const R_Factor_Bits&) const = default;
};

R_Factor_Bits r_factor_bits(const Route_Case& c, bool plain, int threads) {
  many_reflections(c);
  tavelox::maths::Set_Thread_Count(threads);
  Use_Plain_R_Factor_Loop(plain);
  Phase_R_Factors(false, 1);
  Use_Plain_R_Factor_Loop(false);
  tavelox::maths::Set_Thread_Count(0);
  R_Factor_Bits out;
  for (int l = 0; l < 2; ++l) {
    out.bits.push_back(std::bit_cast<std::uint32_t>(Pattern_Statistics(1).Bragg_R_Factor[static_cast<std::size_t>(l)]));
    out.bits.push_back(std::bit_cast<std::uint32_t>(Pattern_Statistics(1).RF_Factor[static_cast<std::size_t>(l)]));
    out.bits.push_back(std::bit_cast<std::uint32_t>(job::Shape_Tables(l + 1, 1).Shape_Parameter));
  }
  for (int k = 0; k < kManyReflections; ++k)
    out.bits.push_back(std::bit_cast<std::uint32_t>(job::Job().Arrays.FF(static_cast<std::size_t>(k), 0)));
  out.bits.push_back(std::bit_cast<std::uint32_t>(job::Current_Profile().Fwhm));
  out.bits.push_back(std::bit_cast<std::uint32_t>(job::Current_Profile().Delta));
  return out;
}

class PhaseRFactorsOverCores : public ::testing::TestWithParam<Route_Case> {};

// Over the cores, for any thread count, the R-factors, the rescaled
// squared structure factors of profile matching and the peak state left
// behind are those of the plain loop, bit for bit.
TEST_P(PhaseRFactorsOverCores, SameBitsAsThePlainLoop) {
  const Route_Case& c = GetParam();
  const R_Factor_Bits plain = r_factor_bits(c, true, 1);
  EXPECT_NE(plain.bits[0], 0u);
  EXPECT_NE(plain.bits[3], 0u);
  for (const int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    EXPECT_TRUE(r_factor_bits(c, false, threads) == plain);
  }
}

const Route_Case kRouteCases[] = {
    {"Gauss", 0, 0, 0.0f},          {"Lorentz", 0, 1, 0.0f},          {"ModLorentz1", 0, 2, 0.0f},
    {"ModLorentz2", 0, 3, 0.0f},    {"TriplePV", 0, 4, 0.0f},         {"PseudoVoigt", 0, 5, 0.0f},
    {"PseudoVoigtAsym", 0, 5, 90.0f}, {"TchAxial", 0, 7, 90.0f},      {"SplitPV", 0, 11, 0.0f},
    {"AxialPV", 0, 12, 90.0f},      {"Numerical", 0, 8, 0.0f},        {"TofBackToBack", 1, 9, 0.0f},
    {"TofModerator", 1, 13, 0.0f},  {"EnergyPV", 2, 5, 0.0f},         {"EnergyTch", 2, 7, 0.0f},
};
INSTANTIATE_TEST_SUITE_P(Routes, PhaseRFactorsOverCores, ::testing::ValuesIn(kRouteCases),
                         [](const auto& i) { return std::string(i.param.name); });

// A time-of-flight reflection's Lorentzian part follows its own mixing
// (eta 0.3 here), not the switch the point stage last left on the thread,
// which belongs to some other reflection: on one thread and over the cores
// the R-factors are the same whichever switch was left.
TEST(PhaseRFactors, TimeOfFlightLorentzianPartIsTheReflectionsOwn) {
  for (const Route_Case& c : {Route_Case{"TofBackToBack", 1, 9, 0.0f}, Route_Case{"TofModerator", 1, 13, 0.0f}}) {
    SCOPED_TRACE(c.name);
    for (const int threads : {1, 4}) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      tavelox::peaks::Tof_Lorentzian_Flag = true;
      const R_Factor_Bits on = r_factor_bits(c, false, threads);
      tavelox::peaks::Tof_Lorentzian_Flag = false;
      const R_Factor_Bits off = r_factor_bits(c, false, threads);
      EXPECT_TRUE(on == off);
    }
  }
  tavelox::peaks::Reset_Tof_State();
}

TEST(PhaseRFactors, PearsonSevenExponentOutsideItsRangeStops) {
  for (const float m : {0.5f, 2.0e36f, std::nanf("")}) {
    SCOPED_TRACE(m);
    simulated_pattern();
    job::Reset_Front_End();
    test::capture_units();
    job::Phase_Pattern(1, 1).Npr = 6;
    job::Job().Phase_Parameters.slot(1, 1, 17).Value = m;
    Phase_R_Factors(true, 1);
    EXPECT_TRUE(job::recording_front_end().stop_requested());
    EXPECT_EQ(job::recording_front_end().stop_text(), " Pearson VII M-value unacceptable!");
    EXPECT_NE(test::captured(7).find(" => Unacceptable M value in calculating Pearson VII function"), std::string::npos);
  }
}

// TXV holds one row more than the other point arrays. A point count of that
// row count must not reach past KR, Y and YC: with a second pattern's points
// right behind the first's, a read past the end would take them for a point
// of pattern 1 and change its R-factors.
TEST(PhaseRFactors, PointCountOfTheAbscissaRowsReadsNoOtherPattern) {
  const auto run = [](int npts) {
    simulated_pattern(2);
    auto& j = job::Job();
    auto& a = j.Arrays;
    job::Dynamic_Array<float> txv;
    txv.assign({static_cast<std::size_t>(kN) + 1, 2, 1}, 0, 0.0f);
    for (std::size_t i = 0; i <= static_cast<std::size_t>(kN); ++i)
      txv(i, 0) = 10.0f + 0.02f * static_cast<float>(i);
    a.TXV = txv;
    // The last reflection moved to the end of the pattern, its points counted.
    a.REFS(6, 1, 0) = 39.9f;
    for (std::size_t i = static_cast<std::size_t>(kN) - 80; i < static_cast<std::size_t>(kN); ++i) a.KR(i, 0) = 1;
    // Pattern 2 (not refined) starts with a strong point.
    j.Sizes.Pattern_Flag[1] = 0;
    a.KR(0, 1) = 1;
    a.Y(0, 1) = 1.0e4f;
    a.YC(0, 1) = 1.0e3f;
    j.Sizes.NPTS[0] = npts;
    Phase_R_Factors(false, 1);
    j.Sizes.Pattern_Flag[1] = 1;
    return std::array<float, 2>{Pattern_Statistics(1).Bragg_R_Factor[1], Pattern_Statistics(1).RF_Factor[1]};
  };
  const auto held = run(kN);
  EXPECT_GT(held[0], 0.0f);
  EXPECT_EQ(run(kN + 1), held);
}

// A reflection whose extent ends far below the pattern's first point (a
// position of -5e9 degrees: the end's point number is below the least int)
// reaches no point and leaves the other reflections' sums as they were.
TEST(PhaseRFactors, ExtentFarBelowThePatternReachesNoPoint) {
  simulated_pattern();
  Phase_R_Factors(false, 1);
  const float before = Pattern_Statistics(1).Bragg_R_Factor[1];
  auto& a = job::Job().Arrays;
  a.REFS(1, 1, 0) = -5.0e9f;  // phase 2's first reflection
  a.FF(1, 0) = 0.0f;
  Phase_R_Factors(false, 1);
  EXPECT_TRUE(std::isfinite(Pattern_Statistics(1).Bragg_R_Factor[1]));
  EXPECT_GT(Pattern_Statistics(1).Bragg_R_Factor[1], 0.0f);
  EXPECT_NE(Pattern_Statistics(1).Bragg_R_Factor[1], before);
}

TEST(PhaseRFactors, PhaseWithoutReflectionsGivesZero) {
  simulated_pattern();
  job::Job().Control.Nph = 3;
  job::Phase_Pattern(3, 1).Contribution = 1;
  job::Phase_Pattern(3, 1).Npr = 5;
  Pattern_Statistics(1).Bragg_R_Factor[2] = 55.0f;
  Phase_R_Factors(false, 1);
  EXPECT_EQ(Pattern_Statistics(1).Bragg_R_Factor[2], 0.0f);
  EXPECT_EQ(Pattern_Statistics(1).RF_Factor[2], 0.0f);
}

TEST(PhaseRFactors, DumThreeDropsReflectionsWithinTheirExtentOfARegion) {
  // The first reflection of phase 1 at 15.003 with extent 0.6: a region
  // [15.2, 16] drops it only with Dum 3, a region [14.9, 15.1] always.
  const auto run = [](float lo, float hi, int dum) {
    simulated_pattern();
    auto& p = job::Pattern(1);
    p.Nex = 1;
    p.Excl_Low[0] = lo;
    p.Excl_High[0] = hi;
    job::Job().Control.Dum = dum;
    // Leave only the first reflection of phase 1 in the list.
    job::Phase_Pattern(1, 1).Nrefl = 1;
    job::Phase_Pattern(2, 1).Nrefl = 0;
    Phase_R_Factors(false, 1);
    return Pattern_Statistics(1).Bragg_R_Factor[0];
  };
  EXPECT_GT(run(15.2f, 16.0f, 0), 0.0f);
  EXPECT_EQ(run(15.2f, 16.0f, 3), 0.0f);
  EXPECT_EQ(run(14.9f, 15.1f, 0), 0.0f);
}

std::vector<std::array<int, 4>> g_sx_calls;
void record_sx(int pattern, int phase, int mode, int cycle) { g_sx_calls.push_back({pattern, phase, mode, cycle}); }

TEST(PhaseRFactors, IntegratedIntensityPhaseGoesToItsOwnList) {
  simulated_pattern();
  job::Phase_Pattern(2, 1).Irf = 4;
  g_sx_calls.clear();
  Set_SX_Reflection_List(&record_sx);
  Pattern_Statistics(1).Bragg_R_Factor[1] = 7.0f;
  Phase_R_Factors(false, 5);
  ASSERT_EQ(g_sx_calls.size(), 1u);
  EXPECT_EQ(g_sx_calls[0], (std::array<int, 4>{1, 2, 0, 5}));
  EXPECT_EQ(Pattern_Statistics(1).Bragg_R_Factor[1], 7.0f);  // left to the list
  EXPECT_GT(Pattern_Statistics(1).Bragg_R_Factor[0], 0.0f);
}

TEST(FourierFilterBackground, AddsTheFilteredResidualOfNumpy) {
  test::allocate_arrays(4, 0, 64, 4, 1);
  auto& j = job::Job();
  j.Sizes.NPTS[0] = 64;
  auto& p = job::Pattern(1);
  p.Thmin = 5.0f;
  p.Step = 0.1f;
  p.Const_Step = 1;
  p.Fourier_Window = 5.0f;
  p.Nex = 3;
  p.Excl_Low = {};
  p.Excl_High = {};
  p.Excl_Low[0] = 1.0f;   // below Thmin: skipped
  p.Excl_High[0] = 4.0f;
  p.Excl_Low[1] = 6.0f;   // points 11..16
  p.Excl_High[1] = 6.5f;
  p.Excl_Low[2] = 11.0f;  // reaches the last point; would clear 61..64 too
  p.Excl_High[2] = 20.0f;
  const auto rows = tavelox::test_support::read_fixture_rows(kData + "/fourier_background_reference.tsv");
  ASSERT_EQ(rows.size(), 64u);
  auto& a = j.Arrays;
  for (std::size_t i = 0; i < 64; ++i) {
    a.TXV(i, 0) = 5.0f + 0.1f * static_cast<float>(i);
    a.Y(i, 0) = std::stof(rows[i][1]);
    a.YC(i, 0) = std::stof(rows[i][2]);
    a.BK(i, 0) = 30.0f;
  }
  // The fixture has region 3 absent: with it the last points are zeroed.
  p.Nex = 2;
  Fourier_Filter_Background(1, 4 * (5 + 64));
  for (std::size_t i = 0; i < 64; ++i) {
    SCOPED_TRACE("point " + std::to_string(i + 1));
    EXPECT_NEAR(a.BK(i, 0), std::stod(rows[i][3]), 2e-3);
  }
}

// The filter keeps the slow frequencies whole, so one update removes a
// smooth error of the background and a second finds nothing left to move:
// the background settles instead of swinging about its value.
TEST(FourierFilterBackground, ASmoothErrorIsRemovedOnceAndStaysRemoved) {
  constexpr int kPoints = 200;
  test::allocate_arrays(4, 0, kPoints, 4, 1);
  auto& j = job::Job();
  j.Sizes.NPTS[0] = kPoints;
  auto& p = job::Pattern(1);
  p.Thmin = 10.0f;
  p.Step = 0.1f;
  p.Const_Step = 1;
  p.Fourier_Window = 8.0f;
  p.Nex = 0;
  auto& a = j.Arrays;
  const auto truth = [](int i) { return 200.0f + 0.3f * static_cast<float>(i); };
  const auto error = [](int i) { return 40.0f * std::sin(3.14159265f * static_cast<float>(i) / kPoints); };
  for (int i = 0; i < kPoints; ++i) {
    const auto ii = static_cast<std::size_t>(i);
    a.TXV(ii, 0) = 10.0f + 0.1f * static_cast<float>(i);
    a.YC(ii, 0) = 50.0f;
    a.Y(ii, 0) = a.YC(ii, 0) + truth(i);
    a.BK(ii, 0) = truth(i) - error(i);
  }
  const auto worst = [&] {
    float m = 0.0f;
    for (int i = 40; i < kPoints - 40; ++i) m = std::max(m, std::fabs(a.BK(static_cast<std::size_t>(i), 0) - truth(i)));
    return m;
  };
  ASSERT_GT(worst(), 30.0f);
  Fourier_Filter_Background(1, 4 * (8 + kPoints));
  const float after_one = worst();
  EXPECT_LT(after_one, 4.0f);
  Fourier_Filter_Background(1, 4 * (8 + kPoints));
  EXPECT_LT(worst(), 4.0f);
  EXPECT_LT(std::fabs(worst() - after_one), 2.0f);
}

TEST(FourierFilterBackground, NoPointsLeavesTheBackground) {
  test::allocate_arrays(4, 0, 8, 4, 1);
  job::Job().Sizes.NPTS[0] = 0;
  job::Job().Arrays.BK(0, 0) = 7.0f;
  Fourier_Filter_Background(1, 40);
  EXPECT_EQ(job::Job().Arrays.BK(0, 0), 7.0f);
}

TEST(FourierFilterBackground, RegionReachingTheEndStopsTheScan) {
  // A region over the last points, then one over the first: the second is not examined.
  test::allocate_arrays(4, 0, 16, 4, 1);
  auto& j = job::Job();
  j.Sizes.NPTS[0] = 16;
  auto& p = job::Pattern(1);
  p.Thmin = 0.0f;
  p.Step = 1.0f;
  p.Const_Step = 1;
  p.Fourier_Window = 0.0f;  // the window keeps every frequency: the filter returns the signal
  p.Nex = 2;
  p.Excl_Low[0] = 12.0f;
  p.Excl_High[0] = 30.0f;
  p.Excl_Low[1] = 0.0f;
  p.Excl_High[1] = 3.0f;
  auto& a = j.Arrays;
  for (std::size_t i = 0; i < 16; ++i) {
    a.TXV(i, 0) = static_cast<float>(i);
    a.Y(i, 0) = 10.0f;
  }
  Fourier_Filter_Background(1, 4 * 16);
  EXPECT_NEAR(a.BK(0, 0), 10.0f, 1e-3f);   // not excluded: the residual, whole
  EXPECT_NEAR(a.BK(15, 0), 0.0f, 1e-3f);   // excluded
}

}  // namespace
}  // namespace refine::cycle
