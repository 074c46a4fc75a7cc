// The scoring of magnetic phases: the magnetic intensities of the search
// (moments by components, with and without a propagation vector) against the
// numpy cases of the scattering module (magsf_reference.tsv, copied into
// this module's data folder), kept in the magnetic store of the reflections
// and never in the background BK.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "refine/job/job_dimensions.h"
#include "refine/reflections/reflections.h"
#include "refine/scattering/tests/test_scattering_magnetic_sf_support.h"
#include "refine/search/search.h"
#include "refine/search/tests/test_search_support.h"

namespace refine::search::test {
namespace {

using scattering::test::kMagPattern;
using scattering::test::kMagPhase;

class MagneticScoring : public ::testing::TestWithParam<std::string> {};

TEST_P(MagneticScoring, MagneticPartsGoToTheMagneticStore) {
  const auto& c = scattering::test::magnetic_case(GetParam());
  auto& j = job::Job();
  // The sizes are set before the allocation that follows, and the phase is built only once the
  // arrays exist.
  j.Sizes.MaxREFLX = scattering::test::kMaxRefl;
  j.Sizes.NPATT = 1;
  j.Sizes.MaxPOINT = 200;
  j.Sizes.MaxPARAM = 10;
  j.Sizes.MaxOVERL = 10;
  ASSERT_TRUE(job::Allocate_Dynamic_Arrays());
  scattering::test::build_magnetic_phase(c);
  j.Control.Nph = 1;
  j.Control.Cry = 2;
  auto& pp = job::Phase_Pattern(kMagPhase, kMagPattern);
  pp.Irf = 4;
  pp.Lambda = 1.0f;
  const auto m = reciprocal_coefficients({c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]});
  for (int s = 0; s < 6; ++s)
    j.Phase_Parameters.slot(kMagPhase, kMagPattern, 6 + s).Value = static_cast<float>(m[static_cast<std::size_t>(s)]);
  // With code 1 for every reflection below, this slot is the scale; at 1 the calculated values
  // compare directly with the reference intensities.
  j.Phase_Parameters.slot(kMagPhase, kMagPattern, 1).Value = 1.0f;
  std::vector<const scattering::test::Mag_Refl*> used;
  // The cap keeps the reflections within the MaxREFLX rows allocated above.
  for (const auto& r : c.refl)
    if (r.chir == 0 && static_cast<int>(used.size()) < scattering::test::kMaxRefl) used.push_back(&r);
  ASSERT_FALSE(used.empty());
  reflections::Nrefl_Int(kMagPhase, kMagPattern) = static_cast<int>(used.size());
  // The reflections fill the rows from the top down: with MaxREFLX 10 and 3 reflections, first is
  // 8 and reflection 0 goes to row 10.
  const int last = j.Sizes.MaxREFLX, first = last - static_cast<int>(used.size()) + 1;
  for (std::size_t i = 0; i < used.size(); ++i) {
    const int row = last - static_cast<int>(i);
    const std::size_t ri = reflections::Row_Index(row, kMagPattern);
    std::array<int, 3> h{};
    for (std::size_t q = 0; q < 3; ++q) {
      const float k = used[i]->b != 0 ? c.vecs[static_cast<std::size_t>(used[i]->b - 1)][q] : 0.0f;
      // The reference indices include the propagation vector. Taking it off leaves whole numbers
      // up to float error, and rounding keeps 0.9999999 from being cut to 0. The vector number b
      // is 1-based, 0 meaning none.
      h[q] = static_cast<int>(std::lround(used[i]->h[q] - k));
    }
    j.Arrays.IREFS(ri) = reflections::Reflection_Code(kMagPhase, 1, h[0], h[1], h[2]);
    j.Arrays.IHKL(ri) = used[i]->b;
    j.Arrays.ICOD(ri) = 1;
    // Observed values and sigmas are placeholders: the returned score is ignored and only the
    // calculated intensities are checked.
    j.Arrays.FOBS(ri) = 1.0f;
    j.Arrays.SIGM(ri) = 1.0f;
  }
  float ratio = 0.0f;
  Score_Configuration(kMagPattern, kMagPhase, first, last, 1.0, ratio);
  for (std::size_t i = 0; i < used.size(); ++i) {
    SCOPED_TRACE("reflection " + std::to_string(i + 1));
    const int row = last - static_cast<int>(i);
    const float ff = j.Arrays.FF(reflections::Row_Index(row, kMagPattern));
    // The added 1 keeps a tolerance for zero intensities: 2e-4 at 0, about 0.02 at 100.
    EXPECT_NEAR(ff, used[i]->intensity, 2e-4 * (1.0 + used[i]->intensity));
    EXPECT_EQ(job::Reflection_Magnetic(row, kMagPattern), ff);
  }
  // ASSERT stops at the first non-zero point instead of reporting each one.
  for (std::size_t p = 0; p < j.Arrays.BK.size(); ++p) ASSERT_EQ(j.Arrays.BK(p), 0.0f) << "BK point " << p + 1;
}
INSTANTIATE_TEST_SUITE_P(Numpy, MagneticScoring, ::testing::Values("ferro_ortho", "afm_mono"));

}  // namespace
}  // namespace refine::search::test
