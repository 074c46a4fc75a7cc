// Sweeps of the crystal structure factor's derivatives over every reference
// structure (all seven groups, X-rays and neutrons) and every reflection the
// lattice allows, in the mean and in |F(h)|^2, against central differences
// of the double instantiation; the float routine's DERIV beside them.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/scattering/tests/test_scattering_crystal_support.h"

namespace refine::scattering::test {
namespace {

// Checks the analytic derivatives of one named structure per test instance. Items are numbered
// once, then each reflection is evaluated in both modes: the double routine is held against finite
// differences, and the float routine against the double one.
class Derivative_Sweep_Test : public ::testing::TestWithParam<std::string> {};

TEST_P(Derivative_Sweep_Test, EveryItemAtEveryReflection) {
  const Ref_Structure& st = reference(GetParam());
  const Phase_Setup ps = set_up(st);
  std::vector<Refined> items;
  int number = 0;
  const float multipliers[3] = {0.5f, 1.0f, -1.0f};
  for (int a = 1; a <= ps.nat; ++a) {
    job::Atom(a).N_t = 2;
    for (int it : {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18}) {
      Refined r;
      r.atom = a, r.item = it, r.number = ++number;
      // The index is the count already stored, so with 11 items per atom the cycle shifts: atom 1
      // starts at 0.5, atom 2 at multipliers[11 % 3] = -1.
      r.multiplier = multipliers[items.size() % 3];
      // Powers of two are exact in float, so the step itself carries no rounding error.
      r.step = it <= 3 ? 1.0f / 16384 : it == 4 ? 1.0f / 64 : it == 5 ? 1.0f / 256 : 1.0f / 131072;
      items.push_back(r);
    }
  }
  number_items(items);
  auto& deriv = job::Job().Arrays.DERIV;
  for (const bool single : {false, true}) {
    job::Microstructure(kPhase).Irf[kPattern - 1] = single ? 4 : 0;
    job::Microstructure(kPhase).Intensity_Data_Type[kPattern - 1] = 1;
    for (const Ref_Reflection& r : st.reflections) {
      if (!lattice_allowed(st, r.h)) continue;
      SCOPED_TRACE(st.name + (single ? " single " : " mean ") + std::to_string(r.h[0]) + "," +
                   std::to_string(r.h[1]) + "," + std::to_string(r.h[2]));
      std::vector<double> dd(static_cast<std::size_t>(number), 0.0);
      const double y = sf_double(ps, r.h, r.s2, dd);
      // Zeroed for every reflection, so no value from the previous one can reach the comparison.
      deriv.assign({static_cast<std::size_t>(number), 1, 1}, 0, 0.0f);
      sf_float(ps, r.h, r.s2);
      // Keeps the tolerances above zero where y vanishes or nearly so.
      const double floor = std::max(y, 1e-3 * st.mean_f2 * ps.m * ps.m);
      for (const Refined& it : items) {
        SCOPED_TRACE("atom " + std::to_string(it.atom) + " item " + std::to_string(it.item));
        const double fd = central_difference(items, it.number, [&] { return sf_double(ps, r.h, r.s2); });
        const auto k = static_cast<std::size_t>(it.number - 1);
        // Rounding in a difference quotient grows as value over step, hence the lower bound: floor
        // 100 and step 1/64 give 0.0064.
        const double scale = std::max(std::fabs(fd), 1e-6 * floor / static_cast<double>(it.step));
        EXPECT_NEAR(dd[k], fd, 1e-3 * scale);
        // The second term is an absolute allowance of 1e-6 * sqrt(floor) / step, 0.00064 for the
        // same numbers.
        EXPECT_NEAR(deriv(k), dd[k], 2e-3 * scale + 1e-4 * std::sqrt(floor) / static_cast<double>(it.step) * 1e-2);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Structures, Derivative_Sweep_Test,
                         ::testing::Values("p1_xray", "p21c_xray", "p212121_neutron", "p6122_xray", "r3m_neutron",
                                           "i41amd_xray", "fd3m_xray", "fd3m_neutron", "p21c_single_species"),
                         [](const auto& p) { return std::string(p.param); });

}  // namespace
}  // namespace refine::scattering::test
