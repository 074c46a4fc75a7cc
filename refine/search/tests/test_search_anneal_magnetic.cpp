// The annealing cost over magnetic phases (moments by components, with and
// without a propagation vector): the annealing twins read the magnetic form
// factors from the work table, and the intensities equal the numpy cases of
// the scattering module (magsf_reference.tsv); the parts go to the magnetic
// store, VAR and BK stay as they were. A kind without a structure factor
// leaves FF 0. The chi-square cost with the weights of the integrated
// intensities (Iwg 2: sigma^2 + 0.01 ((2 Ic + Io) / 3)^2), and its divisor.
#include <gtest/gtest.h>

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

// The chi-square cost: sum (Io - Ic)^2 / (sigma^2 + 0.01 ((2 Ic + Io) / 3)^2)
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
    want += (io - ic) * (io - ic) / (sigma * sigma + 0.01 * g * g);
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

}  // namespace
}  // namespace refine::search::test
