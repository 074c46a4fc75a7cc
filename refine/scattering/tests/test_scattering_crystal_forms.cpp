// The forms of the single-precision crystal sum give the same bits: the
// point atoms across atoms in vectors of AVX-512 and of AVX2 against the
// baseline's atom-by-atom sums (|F|^2, the stored parts and every
// derivative), on structures that fill the vectors in part, split the
// atoms over several operator ranges, wrap the lane-split sums (up to 48
// operators, ranges that start past the first), mix isotropic and
// anisotropic atoms with and without refined betas, centric and acentric;
// and the vector forms of the phase and temperature kernels give the
// scalar forms' bits lane by lane.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/scattering/scattering_internal.h"
#include "refine/scattering/tests/test_scattering_crystal_support.h"

namespace refine::scattering::test {
namespace {

using detail::Sum_Kernel;

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

struct Forms_Case {
  const char* name;
  const char* group;
  const char* radiation;  // "xray" or "neutron"
  int atoms;
  bool anisotropic;  // two atoms in three with betas, half of those refined
  bool ranges;       // some atoms on a part of the operators (one on none)
  int cen;           // 0: the group's
  bool derivatives;
};
void PrintTo(const Forms_Case& c, std::ostream* os) { *os << c.name; }

double frac(double v) { return v - std::floor(v); }

// The structure of the case: atoms spread over the cell, species cycling
// over three rows, Biso and Occ varied.
Ref_Structure structure_of(const Forms_Case& c) {
  Ref_Structure st;
  st.name = c.name, st.group = c.group, st.radiation = c.radiation;
  const bool neutron = std::string(c.radiation) == "neutron";
  for (int i = 0; i < c.atoms; ++i) {
    Ref_Atom a;
    const int s = i % 3;
    a.label = "A" + std::to_string(i + 1);
    a.species = "S" + std::to_string(s + 1);
    for (std::size_t k = 0; k < 3; ++k)
      a.p[k] = frac(0.1234 + 0.618034 * (i + 1) * static_cast<double>(k + 1) / 3.1);
    a.p[3] = 0.4 + 0.11 * (i % 7);
    a.p[4] = 1.0 - 0.05 * (i % 4);
    if (c.anisotropic && i % 3 != 0) {
      const double b = 0.004 + 0.0005 * (i % 5);
      a.beta = {b, 1.1 * b, 0.9 * b, 0.05 * b, -0.04 * b, 0.03 * b};
      a.p[3] = 0.0;
    }
    if (neutron) {
      a.coef[8] = 0.66 - 0.9 * s;  // a negative length too
    } else {
      a.coef = {11.77 - s, 4.76 + s, 7.36, 0.31, 3.52, 15.35, 2.30, 76.88, 1.04, -1.13 + 0.1 * s, 3.2 - s, 26.0 + s};
    }
    st.atoms.push_back(a);
  }
  return st;
}

class Crystal_Forms_Test : public ::testing::TestWithParam<Forms_Case> {};

TEST_P(Crystal_Forms_Test, EveryFormGivesTheBaselineBits) {
  const Forms_Case& c = GetParam();
  const Ref_Structure st = structure_of(c);
  Phase_Setup ps = set_up(st, 400);
  if (c.cen != 0) ps.cen = c.cen;
  std::vector<Refined> items;
  int number = 0;
  for (int g = 1; g <= ps.nat; ++g) {
    auto& a = job::Atom(g);
    a.N_t = c.anisotropic && g % 3 != 1 && g % 2 == 0 ? 2 : 0;
    if (c.ranges && g % 5 == 2) a.In = 1 + g % ps.nsym, a.Fin = ps.nsym;
    if (c.ranges && g % 5 == 4) a.In = 2, a.Fin = std::min(ps.nsym, 11);
    if (c.ranges && g == 9) a.In = 3, a.Fin = 2;  // no operator
    if (!c.derivatives) continue;
    for (int it : {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18}) items.push_back({g, it, ++number, it == 2 ? -0.5f : 1.0f});
  }
  if (c.derivatives) number_items(items);
  const auto nd = static_cast<std::size_t>(std::max(number, 1));
  job::Job().Arrays.DERIV.assign({nd, 1, 1}, 0, 0.0f);
  SCOPED_TRACE("widths " + std::to_string(detail::Sum_Kernel_Width(Sum_Kernel::Avx512)) + " and " +
               std::to_string(detail::Sum_Kernel_Width(Sum_Kernel::Avx2)) + " on this processor, " +
               std::to_string(ps.nsym) + " operators");

  struct Sum {
    float y = 0;
    std::vector<float> deriv;
    Crystal_Stored_Parts parts;
  };
  auto sum = [&](Sum_Kernel kernel, const std::array<float, 3>& h, float s2, int k) {
    Sum out;
    out.deriv.assign(nd, 0.0f);
    detail::Crystal_Sum_Hooks<float> hooks;
    hooks.deferred = &out.parts;
    hooks.kernel = kernel;
    detail::crystal_sum_hooked<float>(kPattern, k, kPhase, ps.nsym, ps.nat, 0, ps.cen, h, s2, out.y, out.deriv, false,
                                      hooks);
    return out;
  };
  int k = 0, compared = 0;
  for (int h0 = -4; h0 <= 4; ++h0)
    for (int h1 = -3; h1 <= 3; ++h1)
      for (int h2 = 0; h2 <= 5; h2 += 1 + (h0 + h1 + 9) % 2) {
        if (h0 == 0 && h1 == 0 && h2 == 0) continue;
        if (++k > 400) break;
        const std::array<float, 3> h = {static_cast<float>(h0), static_cast<float>(h1), static_cast<float>(h2)};
        const float s2 = static_cast<float>((h0 * h0 + 0.8 * h1 * h1 + 1.3 * h2 * h2) / (4.0 * 7.5 * 7.5));
        SCOPED_TRACE("h " + std::to_string(h0) + " " + std::to_string(h1) + " " + std::to_string(h2));
        const Sum base = sum(Sum_Kernel::Sse2, h, s2, k);
        for (Sum_Kernel kernel : {Sum_Kernel::Avx2, Sum_Kernel::Avx512, Sum_Kernel::Best}) {
          SCOPED_TRACE("form of width " + std::to_string(detail::Sum_Kernel_Width(kernel)));
          const Sum v = sum(kernel, h, s2, k);
          EXPECT_EQ(bits(v.y), bits(base.y)) << v.y << " against " << base.y;
          EXPECT_EQ(bits(v.parts.A), bits(base.parts.A));
          EXPECT_EQ(bits(v.parts.B), bits(base.parts.B));
          EXPECT_EQ(bits(v.parts.Phase), bits(base.parts.Phase));
          for (std::size_t d = 0; d < nd; ++d) {
            if (bits(v.deriv[d]) != bits(base.deriv[d])) {
              ADD_FAILURE() << "derivative " << d + 1 << ": " << v.deriv[d] << " against " << base.deriv[d];
              break;
            }
          }
        }
        ++compared;
        // Not all zero: the sums have something to compare.
        if (compared == 1) {
          EXPECT_GT(base.y, 0.0f);
        }
      }
  EXPECT_GT(compared, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Structures, Crystal_Forms_Test,
    ::testing::Values(Forms_Case{"P21c_neutrons_50_isotropic", "P 1 21/c 1", "neutron", 50, false, false, 0, true},
                      Forms_Case{"P21c_acentric_sums", "P 1 21/c 1", "xray", 21, true, true, 1, true},
                      Forms_Case{"P6122_operator_ranges", "P 61 2 2", "xray", 23, true, true, 0, true},
                      Forms_Case{"Fd3m_48_operators", "F d -3 m:1", "xray", 37, true, true, 0, true},
                      Forms_Case{"I41amd_without_derivatives", "I 41/a m d:1", "neutron", 17, true, true, 0, false},
                      Forms_Case{"P1_three_atoms", "P 1", "xray", 3, true, false, 0, true}),
    [](const auto& p) { return std::string(p.param.name); });

// The phase and temperature kernels on vectors of four floats (the
// baseline's) against the scalar forms, lane by lane, over sweeps and the
// edges: zeros, the underflow and overflow ends of exp, denormals,
// non-finite values, phases past 2^23 cycles.
TEST(Crystal_Forms_Kernel_Test, VectorLanesGiveTheScalarBits) {
  typedef float F4 __attribute__((vector_size(16)));
  typedef std::int32_t I4 __attribute__((vector_size(16)));
  typedef std::uint32_t U4 __attribute__((vector_size(16)));
  std::vector<float> in = {0.0f, -0.0f, 1e-40f, -1e-40f, -87.3f, -87.34f, -87.5f, -88.0f, -88.72f, -89.0f, -103.0f,
                           -103.97f, -104.0f, -150.0f, 88.0f, 88.72f, 88.73f, 89.0f, 200.0f, 1e30f, -1e30f, 0.25f, 0.5f,
                           -0.5f, 0.75f, 8388608.5f, 16777216.0f, 1.7e7f, -1.7e7f, 12582912.0f,
                           std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
  for (float x = -110.0f; x < 92.0f; x += 0.0137f) in.push_back(x);
  for (float x = -1e4f; x < 1e4f; x += 3.071f) in.push_back(x);
  while (in.size() % 4 != 0) in.push_back(0.1f);
  int differences = 0;
  for (std::size_t i = 0; i < in.size(); i += 4) {
    F4 x;
    std::memcpy(&x, &in[i], sizeof x);
    F4 e, s, c;
    detail::exp_fast_of<F4, I4, U4>(x, e);
    detail::sin_cos_cycles_of<F4>(x, s, c);
    float ev[4], sv[4], cv[4];
    std::memcpy(ev, &e, sizeof e);
    std::memcpy(sv, &s, sizeof s);
    std::memcpy(cv, &c, sizeof c);
    for (std::size_t j = 0; j < 4; ++j) {
      float ss, cs;
      detail::sin_cos_cycles(in[i + j], ss, cs);
      const float es = detail::exp_fast(in[i + j]);
      if (bits(ev[j]) != bits(es) || bits(sv[j]) != bits(ss) || bits(cv[j]) != bits(cs)) {
        if (++differences <= 5)
          ADD_FAILURE() << "at " << in[i + j] << ": exp " << ev[j] << " against " << es << ", sin " << sv[j]
                        << " against " << ss << ", cos " << cv[j] << " against " << cs;
      }
    }
  }
  EXPECT_EQ(differences, 0);
  // The ends of exp as the scalar form documents them.
  EXPECT_EQ(detail::exp_fast(-0.0f), 1.0f);
  EXPECT_EQ(detail::exp_fast(-150.0f), 0.0f);
  EXPECT_EQ(detail::exp_fast(-1e30f), 0.0f);
  EXPECT_TRUE(std::isfinite(detail::exp_fast(200.0f)));
}

}  // namespace
}  // namespace refine::scattering::test
