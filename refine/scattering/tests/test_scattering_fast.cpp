// The fast route's crystal sum (Nuclear_SF_Crystal_Fast) on the cctbx
// reference structures: F^2 alone (no refined atom) and the stored parts
// against cctbx direct summation; F^2 and the stored parts the same bits
// whether no atom, one atom or every atom is refined, and each refined
// atom's derivatives the same bits whichever other atoms are refined; every
// derivative against the double-precision general sum; reflections of large
// indices against the double-precision general sum.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/scattering/tests/test_scattering_crystal_support.h"

namespace refine::scattering::test {
namespace {

std::uint32_t fast_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

std::string fast_trace(const Ref_Structure& st, const std::array<double, 3>& h) {
  return st.name + " h=" + std::to_string(static_cast<int>(h[0])) + "," + std::to_string(static_cast<int>(h[1])) + "," +
         std::to_string(static_cast<int>(h[2]));
}

// What one call leaves: F^2, the stored parts of row k, DERIV.
struct Fast_Result {
  float f2 = -1.0f, a = 0.0f, b = 0.0f, phase = 0.0f;
  std::vector<float> deriv;
};

Fast_Result fast_sum(const Phase_Setup& ps, const std::array<double, 3>& h, double s2, int k = 1) {
  auto& arrays = job::Job().Arrays;
  if (arrays.DERIV.allocated()) std::fill(arrays.DERIV.data(), arrays.DERIV.data() + arrays.DERIV.size(), 0.0f);
  const std::array<float, 3> hf = {static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])};
  Fast_Result r;
  Nuclear_SF_Crystal_Fast(kPattern, k, kPhase, ps.nsym, ps.nat, 0, ps.cen, hf, static_cast<float>(s2), r.f2, {},
                          nullptr);
  r.a = stored_a(k), r.b = stored_b(k), r.phase = stored_phase(k);
  if (arrays.DERIV.allocated()) r.deriv.assign(arrays.DERIV.data(), arrays.DERIV.data() + arrays.DERIV.size());
  return r;
}

// Every item of every atom numbered (x, y, z, Biso, Occ, and the betas of an
// anisotropic atom), DERIV sized for them; the items of the atoms outside
// keep are left unrefined (numbers 0) but the numbering is the same.
// Returns the parameter count.
int number_atom_items(int nat, const std::vector<int>& keep = {}) {
  std::vector<Refined> items;
  int number = 0;
  for (int a = 1; a <= nat; ++a) {
    const bool kept = keep.empty() || std::find(keep.begin(), keep.end(), a) != keep.end();
    std::vector<int> list = {1, 2, 3, 4, 5};
    if (job::Atom(a).N_t == 2)
      for (int b = 13; b <= 18; ++b) list.push_back(b);
    for (int it : list) {
      ++number;
      items.push_back({a, it, kept ? number : 0, number % 3 == 0 ? -1.0f : (number % 3 == 1 ? 1.0f : 0.5f)});
    }
  }
  for (int a = 1; a <= nat; ++a) job::Atom(a).N.fill(0);
  number_items(items);
  auto& j = job::Job();
  j.Control.Refined_Parameter_Count = number;
  j.Sizes.MaxPARAM = number;
  j.Arrays.DERIV.assign({static_cast<std::size_t>(number), 1, 1}, 0, 0.0f);
  return number;
}

// The parameters of atom a (1-based) in the numbering of number_atom_items.
std::vector<int> atom_parameters(int nat, int a) {
  std::vector<int> out;
  int number = 0;
  for (int g = 1; g <= nat; ++g) {
    const int count = job::Atom(g).N_t == 2 ? 11 : 5;
    for (int c = 0; c < count; ++c) {
      ++number;
      if (g == a) out.push_back(number);
    }
  }
  return out;
}

// The phase of the structure, the stored parts' rows addressed as the job's
// (MaxREFLX rows a pattern).
Phase_Setup fast_set_up(const Ref_Structure& st) {
  constexpr int kRows = 40;
  const Phase_Setup ps = set_up(st, kRows);
  job::Job().Sizes.MaxREFLX = kRows;
  return ps;
}

class Fast_Crystal_Test : public ::testing::TestWithParam<std::string> {};

// F^2 alone: the Friedel mean and, for |Irf| 4 with a data kind below 2,
// |F(h)|^2, with A, B and the phase of F(h), within the tolerance of the
// general route (1e-4 relative above 1e-3 of the mean |F|^2).
TEST_P(Fast_Crystal_Test, FSquaredAloneEqualsCctbx) {
  const Ref_Structure& st = reference(GetParam());
  const Phase_Setup ps = fast_set_up(st);
  job::Job().Cycle.No_Refined_Atoms_Flag[kPhase - 1] = true;
  const double floor_f2 = 1e-3 * st.mean_f2, floor_f = std::sqrt(floor_f2);
  int compared = 0;
  for (const Ref_Reflection& r : st.reflections) {
    if (!lattice_allowed(st, r.h)) continue;
    ++compared;
    SCOPED_TRACE(fast_trace(st, r.h));
    job::Microstructure(kPhase).Irf[kPattern - 1] = 0;
    const Fast_Result got = fast_sum(ps, r.h, r.s2);
    EXPECT_NEAR(got.f2, r.mean, 1e-4 * std::max(r.mean, floor_f2));
    const double af = std::abs(r.fp);
    EXPECT_NEAR(got.a, r.fp.real(), 1e-4 * std::max(af, floor_f));
    EXPECT_NEAR(got.b, r.fp.imag(), 1e-4 * std::max(af, floor_f));
    if (std::norm(r.fp) > floor_f2) {
      EXPECT_NEAR(std::remainder(got.phase - r.phase, 2.0 * M_PI), 0.0, 2e-4 * std::sqrt(st.mean_f2 / std::norm(r.fp)));
    }
    job::Microstructure(kPhase).Irf[kPattern - 1] = 4;
    job::Microstructure(kPhase).Intensity_Data_Type[kPattern - 1] = 1;
    EXPECT_NEAR(fast_sum(ps, r.h, r.s2).f2, std::norm(r.fp), 1e-4 * std::max(std::norm(r.fp), floor_f2));
    job::Microstructure(kPhase).Irf[kPattern - 1] = 0;
    job::Microstructure(kPhase).Intensity_Data_Type[kPattern - 1] = 0;
  }
  EXPECT_GE(compared, 5);
}

// Whether derivatives are formed, and for which atoms, changes no bit of F^2
// or of the stored parts; an atom's derivatives do not depend on which other
// atoms are refined, and no other entry of DERIV is written.
TEST_P(Fast_Crystal_Test, RefinedAtomsChangeNoBitOfFSquaredOrOfEachOthersDerivatives) {
  const Ref_Structure& st = reference(GetParam());
  const Phase_Setup ps = fast_set_up(st);
  int compared = 0;
  for (const Ref_Reflection& r : st.reflections) {
    if (!lattice_allowed(st, r.h) || compared == 8) continue;
    ++compared;
    SCOPED_TRACE(fast_trace(st, r.h));
    const int np = number_atom_items(ps.nat);
    const Fast_Result all = fast_sum(ps, r.h, r.s2);
    ASSERT_EQ(all.deriv.size(), static_cast<std::size_t>(np));
    job::Job().Cycle.No_Refined_Atoms_Flag[kPhase - 1] = true;
    const Fast_Result none = fast_sum(ps, r.h, r.s2);
    job::Job().Cycle.No_Refined_Atoms_Flag[kPhase - 1] = false;
    job::Job().Cycle.Derivative_Switch = false;
    const Fast_Result off = fast_sum(ps, r.h, r.s2);
    for (const Fast_Result* q : {&none, &off}) {
      EXPECT_EQ(fast_bits(q->f2), fast_bits(all.f2));
      EXPECT_EQ(fast_bits(q->a), fast_bits(all.a));
      EXPECT_EQ(fast_bits(q->b), fast_bits(all.b));
      EXPECT_EQ(fast_bits(q->phase), fast_bits(all.phase));
      for (float d : q->deriv) EXPECT_EQ(d, 0.0f);
    }
    // One atom refined at a time: the last, the first and one inside.
    for (int a : {ps.nat, 1, (ps.nat + 1) / 2}) {
      SCOPED_TRACE("atom " + std::to_string(a) + " alone refined");
      number_atom_items(ps.nat, {a});
      const Fast_Result one = fast_sum(ps, r.h, r.s2);
      EXPECT_EQ(fast_bits(one.f2), fast_bits(all.f2));
      EXPECT_EQ(fast_bits(one.a), fast_bits(all.a));
      EXPECT_EQ(fast_bits(one.b), fast_bits(all.b));
      const std::vector<int> own = atom_parameters(ps.nat, a);
      for (int m = 1; m <= np; ++m) {
        const auto q = static_cast<std::size_t>(m - 1);
        if (std::find(own.begin(), own.end(), m) != own.end()) {
          EXPECT_EQ(fast_bits(one.deriv[q]), fast_bits(all.deriv[q])) << "parameter " << m;
        } else {
          EXPECT_EQ(one.deriv[q], 0.0f) << "parameter " << m;
        }
      }
    }
  }
  EXPECT_GE(compared, 5);
}

// Every derivative (x, y, z, Biso, Occ, betas; multipliers 1, 0.5, -1)
// against the double-precision general sum, within 2e-4 of the largest.
TEST_P(Fast_Crystal_Test, DerivativesEqualTheDoubleGeneralSum) {
  const Ref_Structure& st = reference(GetParam());
  const Phase_Setup ps = fast_set_up(st);
  const int np = number_atom_items(ps.nat);
  int compared = 0;
  for (const Ref_Reflection& r : st.reflections) {
    if (!lattice_allowed(st, r.h)) continue;
    SCOPED_TRACE(fast_trace(st, r.h));
    std::vector<double> want(static_cast<std::size_t>(np), 0.0);
    const double f2 = sf_double(ps, r.h, r.s2, want);
    if (f2 < 1e-3 * st.mean_f2) continue;  // derivatives at the rounding level
    ++compared;
    const Fast_Result got = fast_sum(ps, r.h, r.s2);
    EXPECT_NEAR(got.f2, f2, 2e-5 * f2);
    double dmax = 0.0;
    for (double d : want) dmax = std::max(dmax, std::fabs(d));
    ASSERT_GT(dmax, 0.0);
    for (std::size_t m = 0; m < want.size(); ++m)
      EXPECT_NEAR(got.deriv[m], want[m], 2e-4 * dmax) << "parameter " << m + 1;
  }
  EXPECT_GE(compared, 3);
}

// Indices far beyond the reference's: the phases reduced in cycles lose no
// more than the rounding of x.h' + t.h (some 2^-24 of |x.h'|, which for
// indices near 100 is 1e-4 of the mean F^2 in the weak reflections); F^2
// alone against the double sum.
TEST_P(Fast_Crystal_Test, LargeIndicesEqualTheDoubleGeneralSum) {
  const Ref_Structure& st = reference(GetParam());
  const Phase_Setup ps = fast_set_up(st);
  job::Job().Cycle.No_Refined_Atoms_Flag[kPhase - 1] = true;
  const std::vector<std::array<double, 3>> hkl = {{47, -38, 61}, {-61, 44, 18}, {80, 4, -72}, {33, 33, 66},
                                                  {-96, 12, 40}, {60, 60, 0},   {2, -90, 88}};
  // Both sums take the same s2: a value of a large index, where f and T_B are
  // small but not lost.
  const double s2 = 0.9;
  double mean = 0.0;
  std::vector<double> want;
  std::vector<std::array<double, 3>> allowed;
  for (const auto& h : hkl) {
    if (!lattice_allowed(st, h)) continue;
    allowed.push_back(h);
    want.push_back(sf_double(ps, h, s2));
    mean += want.back();
  }
  ASSERT_GE(allowed.size(), 2u);
  mean /= static_cast<double>(allowed.size());
  ASSERT_GT(mean, 0.0);
  for (std::size_t q = 0; q < allowed.size(); ++q) {
    SCOPED_TRACE(fast_trace(st, allowed[q]));
    EXPECT_NEAR(fast_sum(ps, allowed[q], s2).f2, want[q], 2e-4 * std::max(want[q], mean));
  }
}

INSTANTIATE_TEST_SUITE_P(References, Fast_Crystal_Test,
                         ::testing::Values("p1_xray", "p21c_xray", "p212121_neutron", "p6122_xray", "r3m_neutron",
                                           "i41amd_xray", "fd3m_xray", "fd3m_neutron"),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
}  // namespace refine::scattering::test
