// The crystal structure factor against cctbx direct summation (P1, P21/c,
// P212121, P6122, R-3m, I41/amd and Fd-3m origin 1; X-rays with f' and f'',
// neutrons, electrons by Mott-Bethe; anisotropic and partially occupied
// atoms), the rules of the stored parts (Irf 3 and -4) and of |F(h)|^2
// (|Irf| 4), the phase angle, the documented edge cases, and every atom
// derivative against central differences of the double instantiation with
// multipliers 1, -1, 0.5 and a shared parameter number.
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/scattering/tests/test_scattering_crystal_support.h"

namespace refine::scattering::test {
namespace {

std::string trace_of(const Ref_Structure& st, const Ref_Reflection& r) {
  return st.name + " h=" + std::to_string(static_cast<int>(r.h[0])) + "," + std::to_string(static_cast<int>(r.h[1])) +
         "," + std::to_string(static_cast<int>(r.h[2]));
}

// The tolerance of the issue: 1e-4 relative above 1e-3 of the mean |F|^2.
double tolerance_f2(const Ref_Structure& st, double v, double rel = 1e-4) {
  return rel * std::max(std::fabs(v), 1e-3 * st.mean_f2);
}
double tolerance_f(const Ref_Structure& st, double v, double rel = 1e-4) {
  return rel * std::max(std::fabs(v), std::sqrt(1e-3 * st.mean_f2));
}

class Crystal_Reference_Test : public ::testing::TestWithParam<std::string> {};

TEST_P(Crystal_Reference_Test, FriedelMeanAmplitudeAndPhaseEqualCctbx) {
  const Ref_Structure& st = reference(GetParam());
  if (st.radiation == "xray0") GTEST_SKIP() << "the electron test's structure";
  const Phase_Setup ps = set_up(st);
  int compared = 0;
  for (const Ref_Reflection& r : st.reflections) {
    if (!lattice_allowed(st, r.h)) continue;
    ++compared;
    SCOPED_TRACE(trace_of(st, r));
    job::Microstructure(kPhase).Irf[kPattern - 1] = 0;
    const float y = sf_float(ps, r.h, r.s2);
    EXPECT_NEAR(y, r.mean, tolerance_f2(st, r.mean));
    EXPECT_NEAR(stored_a(), r.fp.real(), tolerance_f(st, std::abs(r.fp)));
    EXPECT_NEAR(stored_b(), r.fp.imag(), tolerance_f(st, std::abs(r.fp)));
    if (std::norm(r.fp) > 1e-3 * st.mean_f2) {
      EXPECT_NEAR(std::remainder(stored_phase() - r.phase, 2.0 * M_PI), 0.0, 2e-4 * std::sqrt(st.mean_f2 / std::norm(r.fp)));
    }
    EXPECT_GE(stored_phase(), 0.0f);
    EXPECT_LT(stored_phase(), 6.2831855f);
    // The double instantiation, closer.
    EXPECT_NEAR(sf_double(ps, r.h, r.s2), r.mean, tolerance_f2(st, r.mean, 1e-5));
    // |F(h)|^2 alone for |Irf| 4 with a data kind below 2; the mean otherwise.
    for (const int irf : {4, -4}) {
      job::Microstructure(kPhase).Irf[kPattern - 1] = irf;
      job::Microstructure(kPhase).Intensity_Data_Type[kPattern - 1] = 1;
      if (irf == -4) {
        job::Job().Arrays.ASFA(0, kPattern - 1) = 0.0f;
        job::Job().Arrays.BSFA(0, kPattern - 1) = 0.0f;
      }
      EXPECT_NEAR(sf_float(ps, r.h, r.s2), std::norm(r.fp), tolerance_f2(st, std::norm(r.fp)));
      job::Microstructure(kPhase).Intensity_Data_Type[kPattern - 1] = -2;
      EXPECT_NEAR(sf_float(ps, r.h, r.s2), r.mean, tolerance_f2(st, r.mean));
    }
    job::Microstructure(kPhase).Intensity_Data_Type[kPattern - 1] = 0;
  }
  EXPECT_GE(compared, 5);
}

INSTANTIATE_TEST_SUITE_P(Structures, Crystal_Reference_Test,
                         ::testing::Values("p1_xray", "p21c_xray", "p212121_neutron", "p6122_xray", "r3m_neutron",
                                           "i41amd_xray", "fd3m_xray", "fd3m_neutron"),
                         [](const auto& p) { return std::string(p.param); });

// Electrons: one species without anomalous terms, so cctbx's X-ray F
// converts by f_e / f_x with f_e = 0.023934 (Z - f_x)/s^2.
TEST(Crystal_Electron_Test, MottBetheFactorsOfTheXrayReference) {
  const Ref_Structure& st = reference("p21c_single_species");
  const Phase_Setup ps = set_up(st);
  job::Phase_Pattern(kPhase, kPattern).Jtyp = -4;
  const auto& c = st.atoms[0].coef;
  for (const Ref_Reflection& r : st.reflections) {
    SCOPED_TRACE(trace_of(st, r));
    double fx = c[8];
    for (std::size_t j = 0; j < 4; ++j) fx += c[2 * j] * std::exp(-c[2 * j + 1] * r.s2);
    const double fe = 0.023934 * (c[11] - fx) / r.s2;
    const double expected = r.mean * (fe / fx) * (fe / fx);
    EXPECT_NEAR(sf_float(ps, r.h, r.s2), expected, 2e-4 * std::max(expected, 1e-3 * st.mean_f2 * (fe / fx) * (fe / fx)));
    EXPECT_NEAR(stored_a(), r.fp.real() * fe / fx, 2e-4 * std::abs(r.fp) * fe / fx + 1e-5);
  }
  // s^2 = 0: the limit 0.023934 sum a_j b_j of a neutral species, finite.
  const double limit = 0.023934 * (c[0] * c[1] + c[2] * c[3] + c[4] * c[5] + c[6] * c[7]);
  const double y0 = sf_double(ps, {0, 0, 0}, 0.0);
  double occ = 0;
  for (const auto& a : st.atoms) occ += a.p[4];
  EXPECT_NEAR(std::sqrt(y0), limit * occ * ps.nsym * ps.m, 1e-6 * limit * occ * ps.nsym * ps.m);
  // An ion at s = 0: no value, a listing line and result 0.
  ASSERT_EQ(tavelox::textio::open_unit_capture(7), 0);
  job::Species_Table(kPattern).Species_Record[0][10] = 7.0f;
  EXPECT_EQ(sf_double(ps, {0, 0, 0}, 0.0, {}, 5), 0.0);
  EXPECT_EQ(tavelox::textio::captured_text(7),
            " => Electron structure factor not calculated at s = 0, reflection:      5\n");
}

// The stored parts of Irf 3 and -4 enter F(h) and F(-h) alike and are kept;
// other Irf values write m A and m B.
struct Stored_Case {
  const char* name;
  int irf, kind;
  bool stored_added, single;
};
void PrintTo(const Stored_Case& c, std::ostream* os) { *os << c.name; }

class Crystal_Stored_Test : public ::testing::TestWithParam<Stored_Case> {};

TEST_P(Crystal_Stored_Test, StoredPartsAndSingleIntensity) {
  const Stored_Case& c = GetParam();
  const Ref_Structure& st = reference("p1_xray");
  const Phase_Setup ps = set_up(st);
  job::Microstructure(kPhase).Irf[kPattern - 1] = c.irf;
  job::Microstructure(kPhase).Intensity_Data_Type[kPattern - 1] = c.kind;
  const std::complex<double> s(1.5, -2.25);
  for (const Ref_Reflection& r : st.reflections) {
    SCOPED_TRACE(trace_of(st, r));
    job::Job().Arrays.ASFA(0, kPattern - 1) = static_cast<float>(s.real());
    job::Job().Arrays.BSFA(0, kPattern - 1) = static_cast<float>(s.imag());
    const std::complex<double> add = c.stored_added ? s : 0.0;
    const double yp = std::norm(r.fp + add), ym = std::norm(r.fm + add);
    const double expected = c.single ? yp : 0.5 * (yp + ym);
    EXPECT_NEAR(sf_float(ps, r.h, r.s2), expected, tolerance_f2(st, expected, 2e-4));
    if (c.stored_added) {
      EXPECT_EQ(stored_a(), static_cast<float>(s.real()));
      EXPECT_EQ(stored_b(), static_cast<float>(s.imag()));
    } else {
      EXPECT_NEAR(stored_a(), r.fp.real(), tolerance_f(st, std::abs(r.fp)));
      EXPECT_NEAR(stored_b(), r.fp.imag(), tolerance_f(st, std::abs(r.fp)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Irf, Crystal_Stored_Test,
                         ::testing::Values(Stored_Case{"Irf3", 3, 0, true, false},
                                           Stored_Case{"Irf3_kind1", 3, 1, true, false},
                                           Stored_Case{"IrfMinus4_kind1", -4, 1, true, true},
                                           Stored_Case{"IrfMinus4_kind2", -4, 2, true, false},
                                           Stored_Case{"Irf4_kind0", 4, 0, false, true},
                                           Stored_Case{"Irf4_kindMinus1", 4, -1, false, true},
                                           Stored_Case{"Irf4_kind3", 4, 3, false, false},
                                           Stored_Case{"Irf2", 2, 0, false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Crystal_Edge_Test, PhaseWithoutAtomsGivesZeroOrTheStoredPartsAlone) {
  const Phase_Setup ps0 = set_up(reference("p21c_xray"));
  Phase_Setup ps = ps0;
  ps.nat = 0;
  const std::array<double, 3> h = {1, 2, -3};
  EXPECT_EQ(sf_float(ps, h, 0.1), 0.0f);
  EXPECT_EQ(stored_a(), 0.0f);
  EXPECT_EQ(stored_b(), 0.0f);
  job::Microstructure(kPhase).Irf[kPattern - 1] = 3;
  job::Job().Arrays.ASFA(0, kPattern - 1) = 3.0f;
  job::Job().Arrays.BSFA(0, kPattern - 1) = 4.0f;
  EXPECT_NEAR(sf_float(ps, h, 0.1), 25.0f, 1e-4f);
}

// In = 2, Fin = 1 leaves the atom out; ranges add up to the whole.
TEST(Crystal_Edge_Test, OperatorRangesOfAnAtom) {
  const Ref_Structure& st = reference("p212121_neutron");
  Phase_Setup ps = set_up(st);
  ps.nat = 1;
  ASSERT_EQ(ps.nsym, 4);
  const Ref_Reflection& r = st.reflections[4];
  auto amplitude = [&](int in, int fin) {
    job::Atom(1).In = in;
    job::Atom(1).Fin = fin;
    sf_float(ps, r.h, r.s2);
    return std::complex<double>(stored_a(), stored_b());
  };
  const auto all = amplitude(0, 0), first = amplitude(1, 1), rest = amplitude(2, 4);
  EXPECT_NEAR(std::abs(first + rest - all), 0.0, 1e-5);
  EXPECT_EQ(amplitude(2, 1), std::complex<double>(0.0, 0.0));
  EXPECT_NEAR(std::abs(amplitude(3, 3) + amplitude(4, 4) - amplitude(3, 4)), 0.0, 1e-5);
}

// A centrosymmetric phase: B only from f''; without it B = 0 and the phase 0 or pi.
TEST(Crystal_Edge_Test, CentrosymmetricPhaseHasRealAmplitudeWithoutAnomalousTerms) {
  const Ref_Structure& st = reference("p21c_xray");
  const Phase_Setup ps = set_up(st);
  ASSERT_EQ(ps.cen, 2);
  job::Species_Table(kPattern).Species_F_Double_Prime.fill(0.0f);
  for (const Ref_Reflection& r : st.reflections) {
    SCOPED_TRACE(trace_of(st, r));
    const float y = sf_float(ps, r.h, r.s2);
    EXPECT_EQ(stored_b(), 0.0f);
    const float ph = stored_phase();
    EXPECT_TRUE(ph == 0.0f || std::fabs(ph - 3.1415927f) < 1e-6f) << ph;
    // With f'' = 0 and real form factors Y = A^2 + B^2.
    EXPECT_NEAR(y, stored_a() * stored_a(), 1e-5f * y + 1e-6f);
  }
}

TEST(Crystal_Edge_Test, SpeciesNumberOutsideTheTableStopsNamingTheAtom) {
  const Phase_Setup ps = set_up(reference("p1_xray"));
  job::Species_Table(kPattern).Atom_Species[1] = 17;
  auto& rec = job::test::recorder();
  EXPECT_EQ(sf_float(ps, {1, 0, 0}, 0.01), 0.0f);
  EXPECT_TRUE(rec.stop_requested());
  EXPECT_EQ(rec.stop_text(), " Wrong species number of atom O1");
  bool screen = false;
  for (const auto& call : rec.calls()) screen = screen || call.text == " => species number 17 of atom O1 is outside its table";
  EXPECT_TRUE(screen);
}

// A tabulated species (Nsc < 0, species within |Nsc|, points given): f is
// the table at 2000 sin(theta)/lambda plus f'; here a table falling linearly
// from 8 to 2 over 0..1000, against the same atoms with a constant length.
TEST(Crystal_Edge_Test, TabulatedSpeciesInterpolatesItsTable) {
  const Ref_Structure& st = reference("p212121_neutron");
  const Phase_Setup ps = set_up(st);
  auto& t = job::Species_Table(kPattern);
  for (auto& s : t.Atom_Species) s = s != 0 ? 1 : 0;
  const Ref_Reflection& r = st.reflections[6];
  const double x = 2000.0 * std::sqrt(r.s2);
  ASSERT_LT(x, 1000.0);
  const double f_table = 8.0 - 6.0 * x / 1000.0;
  t.Species_Record[0] = {};
  t.Species_Record[0][8] = static_cast<float>(f_table + 0.25);
  t.Species_F_Prime[0] = 0.0f;
  const double y_constant = sf_double(ps, r.h, r.s2);
  job::Pattern(kPattern).Nsc = -1;
  t.Species_Table_Points[0] = 2;
  t.Species_Abscissa[0][0] = 0.0f, t.Species_Abscissa[0][1] = 1000.0f;
  t.Species_Record[0][0] = 8.0f, t.Species_Record[0][1] = 2.0f;
  t.Species_F_Prime[0] = 0.25f;
  ++job::Job().Cycle.Cycle_Number;
  EXPECT_NEAR(sf_double(ps, r.h, r.s2), y_constant, 1e-5 * y_constant);
  EXPECT_NEAR(sf_float(ps, r.h, r.s2), y_constant, 1e-4 * y_constant);
}

// Derivatives of the double instantiation against central differences.
struct Derivative_Case {
  const char* name;
  const char* structure;
  int irf, kind;
};
void PrintTo(const Derivative_Case& c, std::ostream* os) { *os << c.name << " (" << c.structure << ")"; }

class Crystal_Derivative_Test : public ::testing::TestWithParam<Derivative_Case> {};

// Items 1-5 and 13-18 of every atom (all made anisotropic-typed), their
// multipliers cycling 1, -1, 0.5; x of atom 1 and y of atom 2 share a number.
TEST_P(Crystal_Derivative_Test, EveryAtomItemEqualsCentralDifferences) {
  const Derivative_Case& c = GetParam();
  const Ref_Structure& st = reference(c.structure);
  const Phase_Setup ps = set_up(st);
  job::Microstructure(kPhase).Irf[kPattern - 1] = c.irf;
  job::Microstructure(kPhase).Intensity_Data_Type[kPattern - 1] = c.kind;
  std::vector<Refined> items;
  const float multipliers[3] = {1.0f, -1.0f, 0.5f};
  int number = 0;
  const char* kinds[19] = {"", "x", "y", "z", "Biso", "Occ", "", "", "", "", "", "", "", "b11", "b22", "b33", "b12", "b13", "b23"};
  for (int a = 1; a <= ps.nat; ++a) {
    job::Atom(a).N_t = 2;
    for (int it : {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18}) {
      Refined r;
      r.atom = a, r.item = it;
      r.number = (a == 2 && it == 2) ? 1 : ++number;  // shared with atom 1's x
      r.multiplier = multipliers[items.size() % 3];
      r.step = it <= 3 ? 1.0f / 16384 : it == 4 ? 1.0f / 64 : it == 5 ? 1.0f / 256 : 1.0f / 131072;
      items.push_back(r);
    }
  }
  number_items(items);
  for (const Ref_Reflection& r : st.reflections) {
    if (std::fabs(r.h[0]) + std::fabs(r.h[1]) + std::fabs(r.h[2]) > 7 || !lattice_allowed(st, r.h)) continue;
    SCOPED_TRACE(trace_of(st, r));
    std::vector<double> deriv(static_cast<std::size_t>(number), 0.0);
    const double y = sf_double(ps, r.h, r.s2, deriv);
    for (const Refined& it : items) {
      if (it.number == 1 && it.atom == 2) continue;  // checked with atom 1
      SCOPED_TRACE(std::string(kinds[it.item]) + " of atom " + std::to_string(it.atom));
      const double fd = central_difference(items, it.number, [&] { return sf_double(ps, r.h, r.s2); });
      const double scale = std::max(std::fabs(fd), 1e-6 * std::max(y, 1e-3 * st.mean_f2 * ps.m * ps.m) /
                                                       static_cast<double>(it.step));
      EXPECT_NEAR(deriv[static_cast<std::size_t>(it.number - 1)], fd, 1e-3 * scale);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Structures, Crystal_Derivative_Test,
                         ::testing::Values(Derivative_Case{"P1_xray_mean", "p1_xray", 0, 0},
                                           Derivative_Case{"P1_xray_single", "p1_xray", 4, 1},
                                           Derivative_Case{"P21c_centric", "p21c_xray", 0, 0},
                                           Derivative_Case{"P212121_neutron", "p212121_neutron", 0, 0},
                                           Derivative_Case{"Fd3m_origin1", "fd3m_xray", 0, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

// The float routine adds the same derivatives to DERIV; an atom with N_t
// below 2 gets none for its betas; the switch off or a phase flagged
// without refined atoms adds nothing.
TEST(Crystal_Derivative_Rules_Test, DerivIsFilledUnderTheCycleConditions) {
  const Ref_Structure& st = reference("p1_xray");
  const Phase_Setup ps = set_up(st);
  std::vector<Refined> items = {{1, 1, 1, 1.0f}, {1, 13, 2, 1.0f}, {2, 13, 3, -0.5f}};
  job::Atom(1).N_t = 0;
  job::Atom(2).N_t = 2;
  number_items(items);
  auto& deriv = job::Job().Arrays.DERIV;
  const Ref_Reflection& r = st.reflections[5];
  std::vector<double> dd(3, 0.0);
  sf_double(ps, r.h, r.s2, dd);
  deriv.assign({3, 1, 1}, 0, 0.0f);
  sf_float(ps, r.h, r.s2);
  EXPECT_NEAR(deriv(0), dd[0], 1e-3 * std::fabs(dd[0]));
  EXPECT_EQ(deriv(1), 0.0f);
  EXPECT_EQ(dd[1], 0.0);
  EXPECT_NEAR(deriv(2), dd[2], 1e-3 * std::fabs(dd[2]) + 1e-6);
  EXPECT_NE(dd[2], 0.0);
  // Accumulated, never cleared here.
  sf_float(ps, r.h, r.s2);
  EXPECT_NEAR(deriv(0), 2 * dd[0], 2e-3 * std::fabs(dd[0]));
  auto& cycle = job::Job().Cycle;
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    deriv.assign({3, 1, 1}, 0, 0.0f);
    cycle.Derivative_Switch = variant != 0;
    cycle.No_Refined_Atoms_Flag[kPhase - 1] = variant == 1;
    job::Job().Control.Cry = variant == 2 ? 2 : 0;
    ++cycle.Cycle_Number;
    sf_float(ps, r.h, r.s2);
    EXPECT_EQ(deriv(0), 0.0f);
  }
}

}  // namespace
}  // namespace refine::scattering::test
