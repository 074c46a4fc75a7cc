// The annealing cost over magnetic phases (moments by components, with and
// without a propagation vector): the annealing twins read the magnetic form
// factors from the work table, and the intensities equal the numpy cases of
// the scattering module (magsf_reference.tsv); the parts go to the magnetic
// store, VAR and BK stay as they were. A kind without a structure factor
// leaves FF 0. The chi-square cost with the weights of the integrated
// intensities (Iwg 2: sigma^2 + 0.04 ((2 Ic + Io) / 3)^2), and its divisor;
// the R-factor and chi-square costs of every weighting scheme over grouped
// intensities and over profile points against numpy values.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "refine/job/job_dimensions.h"
#include "refine/reflections/reflections.h"
#include "refine/scattering/tests/test_scattering_magnetic_sf_support.h"
#include "refine/search/search_anneal.h"
#include "refine/search/search_anneal_internal.h"
#include "refine/search/tests/test_search_anneal_support.h"

namespace refine::search::test {
namespace {

using scattering::test::kMagPattern;
using scattering::test::kMagPhase;

class AnnealMagnetic : public ::testing::TestWithParam<std::string> {};

TEST_P(AnnealMagnetic, TwinsReadTheWorkTable) {
  const auto& c = scattering::test::magnetic_case(GetParam());
  auto& j = job::Job();
  j.Sizes.MaxREFLX = scattering::test::kMaxRefl;
  j.Sizes.NPATT = 1;
  j.Sizes.MaxPOINT = 5;  // far below NATM x NREF: the table is its own array
  j.Sizes.MaxPARAM = 10;
  j.Sizes.MaxOVERL = 10;
  job::Deallocate_Dynamic_Arrays();
  ASSERT_TRUE(job::Allocate_Dynamic_Arrays());
  scattering::test::build_magnetic_phase(c);
  j.Control.Nph = 1;
  j.Control.Cry = 3;
  auto& pp = job::Phase_Pattern(kMagPhase, kMagPattern);
  pp.Irf = 4;
  pp.Lambda = 1.0f;
  const auto m = reciprocal_coefficients({c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]});
  for (int s = 0; s < 6; ++s)
    j.Phase_Parameters.slot(kMagPhase, kMagPattern, 6 + s).Value = static_cast<float>(m[static_cast<std::size_t>(s)]);
  j.Phase_Parameters.slot(kMagPhase, kMagPattern, 1).Value = 1.0f;
  std::vector<const scattering::test::Mag_Refl*> used;
  for (const auto& r : c.refl)
    if (r.chir == 0 && static_cast<int>(used.size()) < scattering::test::kMaxRefl) used.push_back(&r);
  ASSERT_FALSE(used.empty());
  reflections::Nrefl_Int(kMagPhase, kMagPattern) = static_cast<int>(used.size());
  const int last = j.Sizes.MaxREFLX, first = last - static_cast<int>(used.size()) + 1;
  for (std::size_t i = 0; i < used.size(); ++i) {
    const int row = last - static_cast<int>(i);
    const std::size_t ri = reflections::Row_Index(row, kMagPattern);
    std::array<int, 3> h{};
    for (std::size_t q = 0; q < 3; ++q) {
      const float k = used[i]->b != 0 ? c.vecs[static_cast<std::size_t>(used[i]->b - 1)][q] : 0.0f;
      h[q] = static_cast<int>(std::lround(used[i]->h[q] - k));
    }
    j.Arrays.IREFS(ri) = reflections::Reflection_Code(kMagPhase, 1, h[0], h[1], h[2]);
    j.Arrays.IHKL(ri) = used[i]->b;
    j.Arrays.ICOD(ri) = 1;
    j.Arrays.FOBS(ri) = 1.0f;
    j.Arrays.SIGM(ri) = 1.0f;
  }
  auto& var = j.Arrays.VAR;
  for (std::size_t i = 0; i < var.size(); ++i) var(i) = -3.0f;
  const int off = 0;
  ASSERT_TRUE(Form_Factor_Tables(kMagPattern, kMagPhase, off, last, first, detail::Phase_Metric(kMagPattern, kMagPhase)));
  float cost = 0.0f;
  ++j.Cycle.Cycle_Number;
  Annealing_Cost(kMagPattern, kMagPhase, off, last, first, 1.0, cost);
  for (std::size_t i = 0; i < used.size(); ++i) {
    SCOPED_TRACE("reflection " + std::to_string(i + 1));
    const int row = last - static_cast<int>(i);
    const float ff = j.Arrays.FF(reflections::Row_Index(row, kMagPattern));
    EXPECT_NEAR(ff, used[i]->intensity, 2e-4 * (1.0 + used[i]->intensity));
    EXPECT_EQ(job::Reflection_Magnetic(row, kMagPattern), ff);
  }
  for (std::size_t i = 0; i < var.size(); ++i) ASSERT_EQ(var(i), -3.0f) << "VAR " << i;
  for (std::size_t p = 0; p < j.Arrays.BK.size(); ++p) ASSERT_EQ(j.Arrays.BK(p), 0.0f) << "BK point " << p + 1;
  // A kind without a structure factor: FF 0.
  job::Phase(kMagPhase).Jbt = 3;
  ++j.Cycle.Cycle_Number;
  Annealing_Cost(kMagPattern, kMagPhase, off, last, first, 1.0, cost);
  for (std::size_t i = 0; i < used.size(); ++i)
    EXPECT_EQ(j.Arrays.FF(reflections::Row_Index(last - static_cast<int>(i), kMagPattern)), 0.0f);
}
INSTANTIATE_TEST_SUITE_P(Numpy, AnnealMagnetic, ::testing::Values("ferro_ortho", "afm_mono"));

// The chi-square cost: sum (Io - Ic)^2 / (sigma^2 + 0.04 ((2 Ic + Io) / 3)^2)
// over the observations, divided by observations - Nre; Ic the cctbx |F|^2.
TEST_F(Anneal_Test, ChiSquareCostTakesTheIntegratedWeights) {
  const Anneal_Structure& st = anneal_structure("p21c_beta");
  std::vector<double> obs;
  for (std::size_t i = 0; i < st.refl.size(); ++i)
    obs.push_back(std::norm(st.refl[i].fp) * (1.0 + 0.03 * std::sin(1.3 * static_cast<double>(i))));
  set_up_structure(st, obs);
  auto& j = job::Job();
  j.Control.Chi2_Cost = true;
  j.Control.Nscalef = 0;
  j.Control.Nre = 4;
  job::Pattern(kPattern).Iwg = 2;
  ASSERT_TRUE(Form_Factor_Tables(kPattern, kPhase, 0, last(), first(), detail_metric()));
  double want = 0.0;
  for (std::size_t i = 0; i < st.refl.size(); ++i) {
    const double ic = std::norm(st.refl[i].fp), io = obs[i];
    const double sigma = static_cast<float>(0.02 * io + 1.0);
    const double g = (2.0 * ic + io) / 3.0;
    want += (io - ic) * (io - ic) / (sigma * sigma + 0.04 * g * g);
  }
  want /= static_cast<double>(st.refl.size()) - 4.0;
  float cost = 0.0f;
  ++j.Cycle.Cycle_Number;
  Annealing_Cost(kPattern, kPhase, 0, last(), first(), 1.0, cost);
  EXPECT_NEAR(cost, want, 2e-3 * want);
  // No more observations than parameters: divided by 1, with one warning.
  j.Control.Nre = 1000;
  float again = 0.0f;
  Annealing_Cost(kPattern, kPhase, 0, last(), first(), 1.0, cost);
  Annealing_Cost(kPattern, kPhase, 0, last(), first(), 1.0, again);
  EXPECT_NEAR(cost, want * (static_cast<double>(st.refl.size()) - 4.0), 2e-3 * want * static_cast<double>(st.refl.size()));
  EXPECT_EQ(again, cost);
  int warnings = 0;
  for (const auto& t : job::recording_front_end().texts())
    if (t.find("divided by 1") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1);
}

// ---------------------------------------------------------------------------
// The costs of every kind on the P 1 21/c 1 structure (Ic = scale x the cctbx
// |F(h)|^2, CORR 1). The expected values are numpy sums of the written costs
// over the same single-precision observations: reflection i (0-based, from the
// last row down) observes |F|^2 (1 + 0.08 sin 0.7 i) + 2 with sigma 0.03 Io +
// 1.5; every i = 3 mod 7 is a group member (Io = -1) closed by the next, every
// i = 5 mod 11 has code 0 (neither adds nor closes), i = 2 mod 5 code 2 (scale
// slot 2 = 0.8, the others slot 1 = 1.3). Observed sum 51623.879, Nre 4.
// ---------------------------------------------------------------------------
struct Cost_Case {
  const char* name;
  bool chi2;
  int iwg;
  int nscalef;
  std::array<float, 6> wght;  // a b c d e f of scheme 3
  int nobs;                   // Nobs_Int (0: the closed groups)
  double want;
};
void PrintTo(const Cost_Case& c, std::ostream* os) { *os << c.name; }
class AnnealIntegratedCost : public Anneal_Test, public ::testing::WithParamInterface<Cost_Case> {};

TEST_P(AnnealIntegratedCost, EqualsTheNumpySums) {
  const Cost_Case& c = GetParam();
  const Anneal_Structure& st = anneal_structure("p21c_beta");
  set_up_structure(st);
  auto& j = job::Job();
  for (std::size_t i = 0; i < st.refl.size(); ++i) {
    const std::size_t ri = reflections::Row_Index(row(i), kPattern);
    const double d = static_cast<double>(i);
    float io = static_cast<float>(std::norm(st.refl[i].fp) * (1.0 + 0.08 * std::sin(0.7 * d)) + 2.0);
    if (i % 7 == 3) io = -1.0f;
    j.Arrays.FOBS(ri) = io;
    j.Arrays.SIGM(ri) = static_cast<float>(0.03 * std::fabs(io) + 1.5);
    j.Arrays.ICOD(ri) = i % 11 == 5 ? 0 : (i % 5 == 2 ? 2 : 1);
    reflections::REFS(row(i), 4, kPattern) = static_cast<float>(std::sqrt(st.refl[i].s2));
  }
  j.Phase_Parameters.slot(kPhase, kPattern, 1).Value = 1.3f;
  j.Phase_Parameters.slot(kPhase, kPattern, 2).Value = 0.8f;
  j.Phase_Parameters.slot(kPhase, kPattern, 12).Value = 0.5f;
  j.Control.Chi2_Cost = c.chi2;
  j.Control.Nscalef = c.nscalef;
  j.Control.Nre = 4;
  job::Pattern(kPattern).Iwg = c.iwg;
  job::Phase_Pattern(kPhase, kPattern).Mean_Variance_Int = 37.5f;
  job::Phase_Pattern(kPhase, kPattern).Nobs_Int = c.nobs;
  j.Arrays.WGHT(static_cast<std::size_t>(kPattern - 1)).Values = c.wght;
  ASSERT_TRUE(Form_Factor_Tables(kPattern, kPhase, 0, last(), first(), detail_metric()));
  float cost = 0.0f;
  ++j.Cycle.Cycle_Number;
  Annealing_Cost(kPattern, kPhase, 0, last(), first(), 51623.87890625, cost);
  EXPECT_NEAR(cost, c.want, 1e-3 * c.want);
  // Automatic scaling: every scale slot times W_obs / sum of the calculated intensities.
  const double ratio = c.nscalef != 0 ? 0.78683552 : 1.0;
  EXPECT_NEAR(j.Phase_Parameters.slot(kPhase, kPattern, 1).Value, 1.3 * ratio, 1e-3 * ratio);
  EXPECT_NEAR(j.Phase_Parameters.slot(kPhase, kPattern, 2).Value, 0.8 * ratio, 1e-3 * ratio);
  EXPECT_NEAR(j.Phase_Parameters.slot(kPhase, kPattern, 12).Value, 0.5 * ratio, 1e-3 * ratio);
}
INSTANTIATE_TEST_SUITE_P(
    Numpy, AnnealIntegratedCost,
    ::testing::Values(
        Cost_Case{"RFactor", false, 0, 0, {}, 0, 36.3132374}, Cost_Case{"RFactorScaled", false, 0, 1, {}, 0, 18.857308},
        Cost_Case{"Chi2Sigma", true, 0, 0, {}, 0, 4524.26897},
        Cost_Case{"Chi2ConstantOverNobs", true, 1, 0, {}, 30, 39678.1484},
        Cost_Case{"Chi2Scheme2", true, 2, 0, {}, 0, 4.86184788},
        Cost_Case{"Chi2Scheme3ExpFactor", true, 3, 0, {0.05f, 0.3f, 2.0f, 4.0f, 10.0f, 0.25f}, 0, 56.8977456},
        Cost_Case{"Chi2Scheme3OneMinusExp", true, 3, 0, {0.02f, 0.0f, -3.0f, 1.0f, 0.0f, 0.5f}, 0, 101.007558},
        Cost_Case{"Chi2Scheme3NoFactor", true, 3, 0, {0.1f, 1.0f, 0.0f, 0.0f, 5.0f, 1.0f}, 0, 1533.81347}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Profile points of the same structure: point i holds reflection i (weight
// 1) and i + 1 (weight 0.5) with the scale 1.3, observes that sum of |F|^2
// times (1 + 0.06 cos 0.9 i) plus 1, variance 0.04 y_o + 2, the list's
// constant 25; numpy sums of the written costs, divisor points - Nre (4).
class AnnealProfileCost : public Anneal_Test, public ::testing::WithParamInterface<Cost_Case> {};

TEST_P(AnnealProfileCost, EqualsTheNumpySums) {
  const Cost_Case& c = GetParam();
  const Anneal_Structure& st = anneal_structure("p21c_beta");
  set_up_structure(st);
  auto& j = job::Job();
  auto& list = j.Phase_Areas.Profile_Intensity;
  const int n = static_cast<int>(st.refl.size());
  list.Points.assign(static_cast<std::size_t>(n), job::Profile_Point_Type{});
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) {
    auto& pt = list.Points[static_cast<std::size_t>(i)];
    const auto iu = static_cast<std::size_t>(i);
    pt.N_Contrib = i + 1 < n ? 2 : 1;
    pt.Ref_Index_High = j.Sizes.MaxREFLX - i;
    pt.Ref_Index_Low = pt.Ref_Index_High - pt.N_Contrib + 1;
    pt.Contrib = {1.0f, 0.5f};
    pt.Contrib.resize(static_cast<std::size_t>(pt.N_Contrib));
    double y = std::norm(st.refl[iu].fp);
    if (pt.N_Contrib == 2) y += 0.5 * std::norm(st.refl[iu + 1].fp);
    pt.Yobs = static_cast<float>(y * (1.0 + 0.06 * std::cos(0.9 * i)) + 1.0);
    pt.Sigma2 = static_cast<float>(0.04 * pt.Yobs + 2.0);
    sum += pt.Yobs;
  }
  list.Npoi = list.Npoi_Used = n;
  list.Sum_Yobs = sum;
  list.Mean_Sigma2 = 25.0f;
  job::Pattern(kPattern).Ipr = -1;
  j.Phase_Parameters.slot(kPhase, kPattern, 1).Value = 1.3f;
  j.Control.Chi2_Cost = c.chi2;
  j.Control.Nscalef = c.nscalef;
  j.Control.Nre = 4;
  job::Pattern(kPattern).Iwg = c.iwg;
  j.Arrays.WGHT(static_cast<std::size_t>(kPattern - 1)).Values = c.wght;
  ASSERT_TRUE(Form_Factor_Tables(kPattern, kPhase, 0, last(), first(), detail_metric()));
  float cost = 0.0f;
  ++j.Cycle.Cycle_Number;
  Annealing_Cost(kPattern, kPhase, 0, last(), first(), sum, cost);
  EXPECT_NEAR(cost, c.want, 1e-3 * c.want);
  EXPECT_NEAR(j.Phase_Parameters.slot(kPhase, kPattern, 1).Value, c.nscalef != 0 ? 0.985850978 : 1.3, 1e-4);
}
INSTANTIATE_TEST_SUITE_P(
    Numpy, AnnealProfileCost,
    ::testing::Values(Cost_Case{"RFactor", false, 0, 0, {}, 0, 31.8657738},
                      Cost_Case{"RFactorScaled", false, 0, 1, {}, 0, 3.15177924},
                      Cost_Case{"Chi2Variance", true, 0, 0, {}, 0, 5956.62988},
                      Cost_Case{"Chi2Constant", true, 1, 0, {}, 0, 42518.0217},
                      Cost_Case{"Chi2Scheme2", true, 2, 0, {}, 0, 1.75330663},
                      Cost_Case{"Chi2Scheme3", true, 3, 0, {0.05f, 0.3f, 0.0f, 4.0f, 0.0f, 0.25f}, 0, 23.0070165}),
    [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
}  // namespace refine::search::test
