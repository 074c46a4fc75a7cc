// The crystal structure factor over space groups of every crystal system and
// centring against cctbx direct summation (cctbx_sf_groups.tsv): P312 beside
// P321, origin choices 1 and 2, R groups on hexagonal and rhombohedral axes,
// monoclinic unique axis c and cell choices, screw axes and glides; atoms on
// special positions with the site multiplicity in Occ, anisotropic atoms with
// site-constrained betas, f' and f'', neutron lengths. The general sum (float
// and double), the fast route and the per-phase sum, with the phase's
// operators, centric code and multiplier as the control reader sets them.
#include <algorithm>
#include <cmath>
#include <complex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/scattering/tests/test_scattering_crystal_support.h"

namespace refine::scattering::test {
namespace {

const std::vector<Ref_Structure>& group_structures() {
  static const std::vector<Ref_Structure> all = read_reference(std::string(TAVELOX_TEST_DATA) + "/cctbx_sf_groups.tsv");
  return all;
}
const Ref_Structure& group_structure(const std::string& name) {
  for (const auto& s : group_structures())
    if (s.name == name) return s;
  throw std::runtime_error("no reference structure " + name);
}

// Whether h is allowed by the centring vectors of the group built (a group
// on rhombohedral axes has none past the origin).
bool allowed_by_centring(const std::array<double, 3>& h) {
  for (const auto& t : codes::Phase_Areas(kPhase).Space_Group.Centring_Vectors) {
    const double r = h[0] * t[0] + h[1] * t[1] + h[2] * t[2];
    if (std::fabs(r - std::nearbyint(r)) > 1e-4) return false;
  }
  return true;
}

std::string trace(const Ref_Structure& st, const Ref_Reflection& r) {
  return st.name + " h=" + std::to_string(static_cast<int>(r.h[0])) + "," + std::to_string(static_cast<int>(r.h[1])) +
         "," + std::to_string(static_cast<int>(r.h[2]));
}

// 1e-4 relative above 1e-3 of the structure's mean |F|^2 (single precision).
double tol_f2(const Ref_Structure& st, double v, double rel = 1e-4) {
  return rel * std::max(std::fabs(v), 1e-3 * st.mean_f2);
}
// The double sum, within the rounding of the single-precision items (a
// third in a float moves a weak reflection by 1e-7 of the strong ones).
double tol_f2_double(const Ref_Structure& st, double v) { return 1e-5 * std::max(std::fabs(v), 1e-2 * st.mean_f2); }
double tol_f(const Ref_Structure& st, double v, double rel = 1e-4) {
  return rel * std::max(std::fabs(v), std::sqrt(1e-3 * st.mean_f2));
}

class Cctbx_Groups_Test : public ::testing::TestWithParam<std::string> {};

TEST_P(Cctbx_Groups_Test, GeneralSumEqualsCctbx) {
  const Ref_Structure& st = group_structure(GetParam());
  const Phase_Setup ps = set_up(st);
  int compared = 0;
  for (const Ref_Reflection& r : st.reflections) {
    if (!allowed_by_centring(r.h)) continue;
    ++compared;
    SCOPED_TRACE(trace(st, r));
    job::Microstructure(kPhase).Irf[kPattern - 1] = 0;
    job::Microstructure(kPhase).Intensity_Data_Type[kPattern - 1] = 0;
    EXPECT_NEAR(sf_float(ps, r.h, r.s2), r.mean, tol_f2(st, r.mean));
    EXPECT_NEAR(stored_a(), r.fp.real(), tol_f(st, std::abs(r.fp)));
    EXPECT_NEAR(stored_b(), r.fp.imag(), tol_f(st, std::abs(r.fp)));
    if (std::norm(r.fp) > 1e-3 * st.mean_f2) {
      EXPECT_NEAR(std::remainder(stored_phase() - r.phase, 2.0 * M_PI), 0.0,
                  2e-4 * std::sqrt(st.mean_f2 / std::norm(r.fp)));
    }
    EXPECT_NEAR(sf_double(ps, r.h, r.s2), r.mean, tol_f2_double(st, r.mean));
    // |F(h)|^2 and |F(-h)|^2 apart (the Friedel pair with f'').
    job::Microstructure(kPhase).Irf[kPattern - 1] = 4;
    job::Microstructure(kPhase).Intensity_Data_Type[kPattern - 1] = 1;
    EXPECT_NEAR(sf_double(ps, r.h, r.s2), std::norm(r.fp), tol_f2_double(st, std::norm(r.fp)));
    const std::array<double, 3> minus = {-r.h[0], -r.h[1], -r.h[2]};
    EXPECT_NEAR(sf_double(ps, minus, r.s2), std::norm(r.fm), tol_f2_double(st, std::norm(r.fm)));
    // Powder clusters (data kind 2 or -2): the Friedel mean again.
    job::Microstructure(kPhase).Intensity_Data_Type[kPattern - 1] = 2;
    EXPECT_NEAR(sf_double(ps, r.h, r.s2), r.mean, tol_f2_double(st, r.mean));
  }
  EXPECT_GE(compared, 10);
}

// The fast route addresses the stored parts as the job's rows (MaxREFLX a
// pattern).
TEST_P(Cctbx_Groups_Test, FastRouteEqualsCctbx) {
  const Ref_Structure& st = group_structure(GetParam());
  const Phase_Setup ps = set_up(st);
  job::Job().Sizes.MaxREFLX = 40;
  job::Microstructure(kPhase).Irf[kPattern - 1] = 0;
  job::Microstructure(kPhase).Intensity_Data_Type[kPattern - 1] = 0;
  for (const Ref_Reflection& r : st.reflections) {
    if (!allowed_by_centring(r.h)) continue;
    SCOPED_TRACE(trace(st, r));
    const std::array<float, 3> hf = {static_cast<float>(r.h[0]), static_cast<float>(r.h[1]),
                                     static_cast<float>(r.h[2])};
    float f2 = -1.0f;
    Nuclear_SF_Crystal_Fast(kPattern, 1, kPhase, ps.nsym, ps.nat, 0, ps.cen, hf, static_cast<float>(r.s2), f2, {},
                            nullptr);
    EXPECT_NEAR(f2, r.mean, tol_f2(st, r.mean));
    EXPECT_NEAR(stored_a(), r.fp.real(), tol_f(st, std::abs(r.fp)));
    EXPECT_NEAR(stored_b(), r.fp.imag(), tol_f(st, std::abs(r.fp)));
    // |Irf| 4: |F(h)|^2 for single-crystal data, the Friedel mean for powder clusters.
    job::Microstructure(kPhase).Irf[kPattern - 1] = 4;
    for (const int kind : {0, -2, 2}) {
      job::Microstructure(kPhase).Intensity_Data_Type[kPattern - 1] = kind;
      const double expected = kind == 0 ? std::norm(r.fp) : r.mean;
      Nuclear_SF_Crystal_Fast(kPattern, 1, kPhase, ps.nsym, ps.nat, 0, ps.cen, hf, static_cast<float>(r.s2), f2, {},
                              nullptr);
      EXPECT_NEAR(f2, expected, tol_f2(st, expected)) << "data kind " << kind;
    }
    job::Microstructure(kPhase).Irf[kPattern - 1] = 0;
    job::Microstructure(kPhase).Intensity_Data_Type[kPattern - 1] = 0;
  }
}

// The per-phase sum leaves the multiplier to its caller.
TEST_P(Cctbx_Groups_Test, PhaseSumEqualsCctbx) {
  const Ref_Structure& st = group_structure(GetParam());
  const Phase_Setup ps = set_up(st);
  job::Microstructure(kPhase).Irf[kPattern - 1] = 0;
  job::Microstructure(kPhase).Intensity_Data_Type[kPattern - 1] = 0;
  for (const Ref_Reflection& r : st.reflections) {
    if (!allowed_by_centring(r.h)) continue;
    SCOPED_TRACE(trace(st, r));
    const std::array<float, 3> hf = {static_cast<float>(r.h[0]), static_cast<float>(r.h[1]),
                                     static_cast<float>(r.h[2])};
    float f2 = -1.0f;
    Nuclear_SF_Crystal_Phase(kPattern, 1, kPhase, ps.nsym, ps.nat, 0, ps.cen, hf, static_cast<float>(r.s2), f2);
    EXPECT_NEAR(f2 * ps.m * ps.m, r.mean, tol_f2(st, r.mean));
    EXPECT_NEAR(stored_a() * ps.m, r.fp.real(), tol_f(st, std::abs(r.fp)));
    EXPECT_NEAR(stored_b() * ps.m, r.fp.imag(), tol_f(st, std::abs(r.fp)));
  }
}

INSTANTIATE_TEST_SUITE_P(Groups, Cctbx_Groups_Test,
                         ::testing::Values("p312_xray", "p321_xray", "p3121_neutron", "pnnn1_xray", "pnnn2_xray",
                                           "r3mr_neutron", "r3ch_xray", "r3cr_xray", "p1121b_xray", "c2c_xray",
                                           "a2n_xray", "i2a_neutron", "cmcm_xray", "fdd2_xray", "p43212_neutron",
                                           "i41a1_xray", "i41a2_xray", "p63mmc_xray", "p6222_neutron", "fm3m_xray",
                                           "ia3d_neutron", "pa3_xray"),
                         [](const auto& p) { return std::string(p.param); });

}  // namespace
}  // namespace refine::scattering::test
