// The modulated structure factor: supercell sizes of a table of vectors and
// the stop for a component with no fraction; the library's rotation table
// against the 36 triplets of the shared types; main and satellite
// reflections against cctbx direct summation over the explicit supercell
// (modulated_reference.tsv, acentric X-ray with f', f'' and an anisotropic
// atom, centric neutron with the inversion images); zero amplitudes; the
// stored parts; every derivative against central differences.
#include <cmath>
#include <complex>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/scattering/scattering_modulated.h"
#include "refine/scattering/tests/test_scattering_crystal_support.h"
#include "refine/scattering/tests/test_scattering_modulated_support.h"
#include "spacegroups/symmetry_rotations.h"

namespace refine::scattering::test {
namespace {

inline const bool kModulatedResets = tavelox::test_support::register_reset([] { Reset_Modulated_State(); });

// ---------------------------------------------------------------------------
// Supercell sizes.
// ---------------------------------------------------------------------------
struct Supercell_Case {
  const char* name;
  std::vector<std::array<float, 3>> vectors;
  char marker;
  std::array<int, 3> expected;
};
void PrintTo(const Supercell_Case& c, std::ostream* os) { *os << c.name; }


class Supercell_Test : public ::testing::TestWithParam<Supercell_Case> {};

TEST_P(Supercell_Test, LeastCommonMultipleOfTheDenominators) {
  const Supercell_Case& c = GetParam();
  set_vectors(c.vectors, c.marker);
  std::array<int, 3> n{};
  Supercell_Failure f;
  EXPECT_TRUE(Supercell_Multipliers(kPhase, Modulation_Vector_Count(kPhase), n, &f));
  EXPECT_EQ(n, c.expected);
  EXPECT_EQ(f.Vector, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, Supercell_Test,
    ::testing::Values(Supercell_Case{"half", {{0.5f, 0, 0}}, 'N', {2, 1, 1}},
                      Supercell_Case{"third_and_half", {{1.0f / 3, 0, 0}, {0.5f, 0, 0}}, 'N', {6, 1, 1}},
                      Supercell_Case{"integral", {{1, 0, 0}, {0, 2, -1}}, 'N', {1, 1, 1}},
                      Supercell_Case{"no_vectors", {}, 'N', {1, 1, 1}},
                      Supercell_Case{"negative_and_two_thirds", {{-1.0f / 3, 2.0f / 3, 0.25f}}, 'N', {3, 3, 4}},
                      Supercell_Case{"tenth", {{0.1f, 0.5f, 0.0f}, {0.0f, 0.25f, 0.2f}}, 'N', {10, 4, 5}},
                      Supercell_Case{"near_fraction", {{0.3335f, 0, 0}}, 'N', {3, 1, 1}},
                      // Completed with their opposites: only the first half counts.
                      Supercell_Case{"first_half_only", {{0.5f, 0, 0}, {1.0f / 3, 0, 0}}, 'Y', {2, 1, 1}}),
    [](const auto& p) { return std::string(p.param.name); });

// A component that no o/t within 0.001 fits stops the job naming phase,
// vector and component; the structure factor adds nothing.
TEST(Supercell_Failure_Test, ComponentWithoutFractionStopsTheJob) {
  set_vectors({{0.5f, 0, 0}, {0, 0, 250.7f}});
  std::array<int, 3> n{};
  Supercell_Failure f;
  EXPECT_FALSE(Supercell_Multipliers(kPhase, 2, n, &f));
  EXPECT_EQ(f.Vector, 2);
  EXPECT_EQ(f.Component, 3);
  EXPECT_FALSE(Check_Modulated_Supercell(kPhase));
  const auto& rec = job::test::recorder();
  EXPECT_TRUE(rec.stop_requested());
  EXPECT_EQ(rec.stop_text(),
            " => Modulated phase  1: component kz of propagation vector  2 (250.699997) is no fraction o/t within 0.001");
}

// Vectors that fit only a supercell past 100000 cells stop the job too.
TEST(Supercell_Failure_Test, SupercellPastTheLimitStopsTheJob) {
  set_vectors({{1.0f / 97, 0, 0}, {0, 1.0f / 89, 0}, {0, 0, 1.0f / 83}});
  std::array<int, 3> n{};
  Supercell_Failure f;
  EXPECT_FALSE(Supercell_Multipliers(kPhase, 3, n, &f));
  EXPECT_TRUE(f.Too_Large);
  EXPECT_GT(static_cast<long long>(n[0]) * n[1] * n[2], kMaxSupercellCells);
  float y = -1.0f;
  Nuclear_SF_Modulated(kPattern, 1, kPhase, 0, 0, 0, 1, {1, 0, 0}, 0.01f, y);
  EXPECT_EQ(y, 0.0f);
  const auto& rec = job::test::recorder();
  EXPECT_TRUE(rec.stop_requested());
  EXPECT_EQ(rec.stop_text().rfind(" => Modulated phase  1: the supercell", 0), 0u) << rec.stop_text();
  EXPECT_NE(rec.stop_text().find("is larger than 100000 cells"), std::string::npos);
}

// The 36 proper rotations of the shared types, as triplets of new components.
TEST(Rotation_Table_Test, EntriesAreTheTripletsOfTheCubicAndHexagonalGroups) {
  const char* triplets[36] = {
      "x,y,z",    "-x,-y,z",  "-x,y,-z",  "x,-y,-z",  "z,x,y",     "z,-x,-y",  "-z,-x,y",  "-z,x,-y",  "y,z,x",
      "-y,z,-x",  "y,-z,-x",  "-y,-z,x",  "y,x,-z",   "-y,-x,-z",  "y,-x,z",   "-y,x,z",   "x,z,-y",   "-x,z,y",
      "-x,-z,-y", "x,-z,y",   "z,y,-x",   "z,-y,x",   "-z,y,x",    "-z,-y,-x", "x,y,z",    "-y,x-y,z", "-x+y,-x,z",
      "-x,-y,z",  "y,-x+y,z", "x-y,x,z",  "y,x,-z",   "x-y,-y,-z", "-x,-x+y,-z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"};
  const auto& table = tavelox::symmetry::Rotation_Table();
  for (int e = 0; e < 36; ++e) {
    SCOPED_TRACE(std::to_string(e + 1) + ": " + triplets[e]);
    std::array<std::array<int, 3>, 3> m{};
    std::string t = triplets[e];
    std::size_t row = 0;
    int sign = 1;
    for (char ch : t) {
      if (ch == ',') ++row, sign = 1;
      else if (ch == '-') sign = -1;
      else if (ch == '+') sign = 1;
      else {
        m[row][static_cast<std::size_t>(ch - 'x')] = sign;
        sign = 1;
      }
    }
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(table[static_cast<std::size_t>(e)][i][j], m[i][j]) << i << j;
  }
}


double mod_double(const Phase_Setup& ps, const std::array<double, 3>& h, double s2, std::span<double> deriv = {}) {
  double r = -1.0;
  Nuclear_SF_Modulated_dp(kPattern, 1, kPhase, ps.nsym, ps.nat, 0, ps.cen, h, s2, r, deriv);
  return r;
}
float mod_float(const Phase_Setup& ps, const std::array<double, 3>& h, double s2) {
  float r = -1.0f;
  const std::array<float, 3> hf = {static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])};
  Nuclear_SF_Modulated(kPattern, 1, kPhase, ps.nsym, ps.nat, 0, ps.cen, hf, static_cast<float>(s2), r);
  return r;
}

std::string trace_of(const Mod_Reflection& r) {
  return std::to_string(r.h[0]) + "," + std::to_string(r.h[1]) + "," + std::to_string(r.h[2]);
}
bool is_main(const Mod_Reflection& r) {
  for (double v : r.h)
    if (std::fabs(v - std::round(v)) > 1e-6) return false;
  return true;
}

class Modulated_Reference_Test : public ::testing::TestWithParam<std::string> {};

TEST_P(Modulated_Reference_Test, MainAndSatelliteReflectionsEqualCctbxSupercellSum) {
  const Mod_Structure& st = mod_reference(GetParam());
  const Phase_Setup ps = set_up_modulated(st);
  int satellites = 0;
  for (const Mod_Reflection& r : st.reflections) {
    SCOPED_TRACE(trace_of(r));
    satellites += !is_main(r);
    const double tol = 1e-4 * std::max(r.mean, 1e-3 * st.mean_f2);
    const double tol_f = 1e-4 * std::max(std::abs(r.fp), std::sqrt(1e-3 * st.mean_f2));
    // The double sum: F within 2e-6 of the mean |F| (the items are single precision).
    const double tol_d = 2e-6 * std::sqrt(st.mean_f2) * (2 * std::sqrt(r.mean) + 1e-3 * std::sqrt(st.mean_f2));
    EXPECT_NEAR(mod_double(ps, r.h, r.s2), r.mean, tol_d);
    EXPECT_NEAR(mod_float(ps, r.h, r.s2), r.mean, 2 * tol);
    // A and B without multiplier; phase of A + iB.
    EXPECT_NEAR(stored_a(), r.fp.real(), 2 * tol_f);
    EXPECT_NEAR(stored_b(), r.fp.imag(), 2 * tol_f);
    if (std::abs(r.fp) > 1e-2) {
      EXPECT_NEAR(std::remainder(stored_phase() - std::arg(r.fp), 2 * M_PI), 0.0, 1e-3);
    }
    // |F(h)|^2 alone for |Irf| 4 with a data kind below 2.
    job::Microstructure(kPhase).Irf[kPattern - 1] = 4;
    job::Microstructure(kPhase).Intensity_Data_Type[kPattern - 1] = 1;
    EXPECT_NEAR(mod_double(ps, r.h, r.s2), std::norm(r.fp), tol_d);
    job::Microstructure(kPhase).Irf[kPattern - 1] = 0;
  }
  EXPECT_GE(satellites, 5);
  EXPECT_EQ(Supercell_Size()[0] * Supercell_Size()[1] * Supercell_Size()[2], GetParam() == "p21_acentric" ? 6 : 12);
}

INSTANTIATE_TEST_SUITE_P(Structures, Modulated_Reference_Test, ::testing::Values("p21_acentric", "p1bar_centric"),
                         [](const auto& p) { return std::string(p.param); });

// Zero amplitudes: satellites vanish, main reflections are the unmodulated
// crystal structure factor without its multiplier.
TEST_P(Modulated_Reference_Test, ZeroAmplitudesGiveTheUnmodulatedStructure) {
  const Mod_Structure& st = mod_reference(GetParam());
  Phase_Setup ps = set_up_modulated(st);
  for (int i = 1; i <= ps.nat; ++i)
    for (std::size_t q = 18; q < 18 + 42; ++q) job::Atom(i).P[q] = 0.0f;
  auto& phase = job::Phase(kPhase);
  const double m = st.cen == 2 ? 2.0 : 1.0;
  phase.Sym_Factor = static_cast<float>(m);
  phase.Sym_Factor2 = static_cast<int>(m * m);
  ++job::Job().Cycle.Cycle_Number;
  for (const Mod_Reflection& r : st.reflections) {
    SCOPED_TRACE(trace_of(r));
    const double y = mod_double(ps, r.h, r.s2);
    if (!is_main(r)) {
      EXPECT_NEAR(y, 0.0, 1e-12 * st.mean_f2);
      continue;
    }
    EXPECT_NEAR(y, sf_double(ps, r.h, r.s2) / (m * m), 1e-9 * std::max(y, 1.0));
  }
}

// The stored parts of Irf 3 enter F(h) and F(-h) and are kept.
TEST(Modulated_Stored_Test, StoredPartsAreAddedWithoutMultiplier) {
  const Mod_Structure& st = mod_reference("p21_acentric");
  const Phase_Setup ps = set_up_modulated(st);
  const Mod_Reflection& r = st.reflections[5];
  job::Microstructure(kPhase).Irf[kPattern - 1] = 3;
  const std::complex<double> s(0.75, -1.25);
  job::Job().Arrays.ASFA(0, kPattern - 1) = static_cast<float>(s.real());
  job::Job().Arrays.BSFA(0, kPattern - 1) = static_cast<float>(s.imag());
  const double expected = 0.5 * (std::norm(r.fp + s) + std::norm(r.fm + s));
  EXPECT_NEAR(mod_double(ps, r.h, r.s2), expected, 1e-6 * expected);
  EXPECT_EQ(stored_a(), static_cast<float>(s.real()));
  EXPECT_EQ(stored_b(), static_cast<float>(s.imag()));
}

// ---------------------------------------------------------------------------
// Derivatives.
// ---------------------------------------------------------------------------
struct Mod_Derivative_Case {
  const char* name;
  const char* structure;
};
void PrintTo(const Mod_Derivative_Case& c, std::ostream* os) { *os << c.name; }

class Modulated_Derivative_Test : public ::testing::TestWithParam<Mod_Derivative_Case> {};

// x, y, z, Biso, Occ, the betas of the anisotropic atom, the six amplitudes
// and the phase of every wave; multipliers 1, -1, 0.5 in turn.
TEST_P(Modulated_Derivative_Test, EveryItemEqualsCentralDifferences) {
  const Mod_Structure& st = mod_reference(GetParam().structure);
  const Phase_Setup ps = set_up_modulated(st);
  std::vector<Refined> items;
  const float multipliers[3] = {1.0f, -1.0f, 0.5f};
  int number = 0;
  for (int a = 1; a <= ps.nat; ++a) {
    std::vector<int> list = {1, 2, 3, 4, 5};
    if (job::Atom(a).N_t == 2)
      for (int b = 13; b <= 18; ++b) list.push_back(b);
    for (int j = 0; j < job::Atom(a).Nki; ++j)
      for (int q = 0; q < 7; ++q) list.push_back(19 + 7 * j + q);
    for (int it : list) {
      Refined r;
      r.atom = a, r.item = it, r.number = ++number;
      r.multiplier = multipliers[items.size() % 3];
      r.step = it <= 3 ? 1.0f / 16384 : it == 4 ? 1.0f / 64 : it == 5 ? 1.0f / 256 : (it >= 13 && it <= 18) ? 1.0f / 131072
                                                                                                           : 1.0f / 4096;
      items.push_back(r);
    }
  }
  number_items(items);
  // The phase's flag of no refined atoms is not consulted here.
  job::Job().Cycle.No_Refined_Atoms_Flag[kPhase - 1] = true;
  for (std::size_t k = 0; k < st.reflections.size(); k += 2) {
    const Mod_Reflection& r = st.reflections[k];
    SCOPED_TRACE(trace_of(r));
    std::vector<double> deriv(static_cast<std::size_t>(number), 0.0);
    const double y = mod_double(ps, r.h, r.s2, deriv);
    for (const Refined& it : items) {
      SCOPED_TRACE("item " + std::to_string(it.item) + " of atom " + std::to_string(it.atom));
      const double fd = central_difference(items, it.number, [&] { return mod_double(ps, r.h, r.s2); });
      const double scale = std::max(std::fabs(fd), 1e-6 * std::max(y, 1e-3 * st.mean_f2) / static_cast<double>(it.step));
      EXPECT_NEAR(deriv[static_cast<std::size_t>(it.number - 1)], fd, 1e-3 * scale);
    }
  }
  // The float routine adds the same to DERIV.
  const Mod_Reflection& r = st.reflections[1];
  std::vector<double> dd(static_cast<std::size_t>(number), 0.0);
  mod_double(ps, r.h, r.s2, dd);
  auto& deriv = job::Job().Arrays.DERIV;
  deriv.assign({static_cast<std::size_t>(number), 1, 1}, 0, 0.0f);
  mod_float(ps, r.h, r.s2);
  double big = 0;
  for (double v : dd) big = std::max(big, std::fabs(v));
  for (std::size_t i = 0; i < dd.size(); ++i) EXPECT_NEAR(deriv(i), dd[i], 2e-3 * big) << i;
}

INSTANTIATE_TEST_SUITE_P(Structures, Modulated_Derivative_Test,
                         ::testing::Values(Mod_Derivative_Case{"Acentric_xray", "p21_acentric"},
                                           Mod_Derivative_Case{"Centric_neutron", "p1bar_centric"}),
                         [](const auto& p) { return std::string(p.param.name); });

// One atom of a P 1 phase with one wave of k = (1/4, 0, 1/3) (a 4 x 1 x 3
// supercell): by the Jacobi-Anger expansion the satellite h = H + s k has
// F(h) / F0(H) = e^{2 pi i (h - H).x} sum_m i^m J_m(X) e^{i m (2 pi phi - d)}
// over m = -s mod 12, X = 2 pi |(alpha, beta)|, d = atan2(beta, alpha),
// alpha = sum h_x C_x / a_x, beta = sum h_x S_x / a_x; F0 is the unmodulated
// main reflection at the same s^2. Ratios from scipy's jv (m in -60..60).
TEST(Modulated_Bessel_Test, SatellitesFollowTheJacobiAngerSum) {
  const Mod_Structure& st = mod_reference("p21_acentric");
  Phase_Setup ps = set_up_modulated(st);
  tavelox::symmetry::Set_SpaceGroup("P 1", codes::Phase_Areas(kPhase).Space_Group);
  ps.nsym = 1, ps.nat = 1, ps.cen = 1;
  set_vectors({{0.25f, 0.0f, 1.0f / 3}});
  auto& a = job::Atom(1);  // Fe1 at (0.113, 0.271, 0.342) in a = 5.3, b = 6.1, c = 7.4
  const float wave[7] = {0.35f, -0.2f, 0.3f, 0.12f, 0.25f, -0.18f, 0.15f};
  for (std::size_t q = 0; q < 7; ++q) a.P[18 + q] = wave[q];
  a.Dvek[0] = 1;
  a.Dep[0] = 0;
  struct Satellite {
    std::array<int, 3> H;
    int s;
    std::complex<double> ratio;
  };
  const Satellite cases[] = {{{2, 0, 1}, 0, {0.723125074373, 0.0}},
                             {{2, 0, 1}, 1, {-0.021925468467, 0.516776469313}},
                             {{1, 1, -2}, -1, {0.337707943655, -0.205910554942}},
                             {{3, 0, 2}, 2, {-0.381585049618, 0.004831584143}},
                             {{-2, 1, 3}, -2, {-0.032105127013, 0.067191523785}},
                             {{4, -1, 1}, 3, {-0.005120116218, -0.251885386382}},
                             {{1, 2, 2}, -3, {0.001289967382, -0.000336884045}},
                             {{3, 1, -1}, 1, {-0.313455294514, 0.409958410439}},
                             {{0, 0, 3}, 4, {0.000857965417, -0.015153506625}},
                             {{2, -2, 0}, 5, {0.008800001044, 0.006225344308}}};
  for (const Satellite& c : cases) {
    SCOPED_TRACE(std::to_string(c.H[0]) + "," + std::to_string(c.H[1]) + "," + std::to_string(c.H[2]) + " s " +
                 std::to_string(c.s));
    const std::array<double, 3> H = {static_cast<double>(c.H[0]), static_cast<double>(c.H[1]),
                                     static_cast<double>(c.H[2])};
    const std::array<double, 3> h = {H[0] + 0.25 * c.s, H[1], H[2] + c.s / 3.0};
    const double s2 = 0.02 + 0.01 * std::abs(c.s);
    a.Nki = 0;
    ++job::Job().Cycle.Cycle_Number;
    const double y0 = mod_double(ps, H, s2);
    const std::complex<double> f0(stored_a(), stored_b());
    a.Nki = 1;
    ++job::Job().Cycle.Cycle_Number;
    const double y = mod_double(ps, h, s2);
    const std::complex<double> f(stored_a(), stored_b());
    EXPECT_NEAR(y / y0, std::norm(c.ratio), 2e-6 * std::max(std::norm(c.ratio), 1e-2));
    EXPECT_NEAR(std::abs(f / f0 - c.ratio), 0.0, 1e-5 * std::max(std::abs(c.ratio), 1e-1));
  }
}

// Objects expanded in harmonics ("SASH") go to Sash_Form_Factor, at h' and
// -h', with their imaginary part per operator: without waves and with
// integral vectors the modulated structure factor of a P 1 phase holding
// two of them is the crystal structure factor, and the derivatives by their
// model items equal central differences.
TEST(Modulated_Object_Test, HarmonicObjectsAsInTheCrystalStructureFactor) {
  const Ref_Structure& st = reference("p1_xray");
  const Phase_Setup ps = set_up(st);
  auto& models = job::Job().Phase_Areas.Models;
  models.Sash_Count = 1;
  auto& model = models.Sash[0];
  model.Model_Type = "ylmp";
  model.H = 3;
  model.Indices[0] = {1, 1, 1};
  model.Indices[1] = {3, 2, -1};
  model.Indices[2] = {2, 0, 1};
  model.Matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  job::Job().Cycle.Phase_Recip_Cart_Matrix[kPhase - 1] = {{{0.2f, 0.0f, 0.0f}, {0.03f, 0.17f, 0.0f}, {0.01f, 0.02f, 0.14f}}};
  for (int g : {2, 3}) {
    auto& a = job::Atom(g);
    a.Species = "SASH";
    a.Spc = 1;
    a.N_t = 2;
    a.Nki = 0;
    const float items[5] = {1.1f + 0.3f * static_cast<float>(g), 0.9f, 0.7f, -0.4f, 0.3f};
    for (std::size_t j = 0; j < 5; ++j) a.P[18 + j] = items[j];
    job::Species_Table(kPattern).Atom_Species[static_cast<std::size_t>(g - 1)] = -1;
  }
  set_vectors({{1, 0, 0}});
  ++job::Job().Cycle.Cycle_Number;
  for (const Ref_Reflection& r : st.reflections) {
    SCOPED_TRACE(r.h[0] * 100 + r.h[1] * 10 + r.h[2]);
    const double yc = sf_double(ps, r.h, r.s2);
    const float ac = stored_a(), bc = stored_b();
    EXPECT_NEAR(mod_double(ps, r.h, r.s2), yc, 1e-9 * yc);
    EXPECT_NEAR(stored_a(), ac, 1e-5f * (std::fabs(ac) + std::fabs(bc)));
    EXPECT_NEAR(stored_b(), bc, 1e-5f * (std::fabs(ac) + std::fabs(bc)));
  }
  std::vector<Refined> items;
  int number = 0;
  for (int g : {2, 3})
    for (int it = 19; it <= 23; ++it) items.push_back({g, it, ++number, number % 2 == 0 ? -1.0f : 1.0f, 1.0f / 4096});
  number_items(items);
  for (std::size_t k = 0; k < st.reflections.size(); k += 3) {
    const Ref_Reflection& r = st.reflections[k];
    SCOPED_TRACE(k);
    std::vector<double> deriv(static_cast<std::size_t>(number), 0.0), dc(static_cast<std::size_t>(number), 0.0);
    const double y = mod_double(ps, r.h, r.s2, deriv);
    sf_double(ps, r.h, r.s2, dc);
    for (const Refined& it : items) {
      const double fd = central_difference(items, it.number, [&] { return mod_double(ps, r.h, r.s2); });
      const auto i = static_cast<std::size_t>(it.number - 1);
      EXPECT_NEAR(deriv[i], fd, 1e-4 * std::max(std::fabs(fd), 1e-3 * y)) << "item " << it.item << " of atom " << it.atom;
      EXPECT_NEAR(deriv[i], dc[i], 1e-8 * std::max(std::fabs(dc[i]), 1e-3 * y));
    }
  }
}

// Waves whose vector or set number names nothing move nothing; an atom
// without waves takes no modulation terms.
TEST(Modulated_Edge_Test, WavesNamingNothingMoveNothing) {
  const Mod_Structure& st = mod_reference("p21_acentric");
  const Phase_Setup ps = set_up_modulated(st);
  const Mod_Reflection& r = st.reflections[0];
  const double y = mod_double(ps, r.h, r.s2);
  auto& a = job::Atom(3);  // Si1, no waves
  a.Nki = 1;
  a.Dvek[0] = 7;  // past the phase's two vectors
  a.P[18] = 0.3f;
  ++job::Job().Cycle.Cycle_Number;
  EXPECT_EQ(mod_double(ps, r.h, r.s2), y);
  a.Dvek[0] = 1;
  a.Dep[0] = 9;  // past the eight sets
  ++job::Job().Cycle.Cycle_Number;
  EXPECT_EQ(mod_double(ps, r.h, r.s2), y);
  const auto d = Modulation_Displacement(kPattern, kPhase, 3, 1, {1, 0, 2});
  EXPECT_EQ(d, (std::array<double, 3>{0, 0, 0}));
}

// Modulation_Displacement is the displacement the sum uses: the structure
// factor rebuilt from it by a direct sum over atoms, operators and cells.
TEST(Modulated_Edge_Test, DisplacementRebuildsTheStructureFactor) {
  const Mod_Structure& st = mod_reference("p21_acentric");
  const Phase_Setup ps = set_up_modulated(st);
  const Mod_Reflection& r = st.reflections[6];
  mod_double(ps, r.h, r.s2);
  const auto n = Supercell_Size();
  const auto& spg = codes::Phase_Areas(kPhase).Space_Group;
  std::complex<double> f = 0;
  for (int i = 1; i <= ps.nat; ++i) {
    const auto& a = job::Atom(i);
    const Mod_Atom& ra = st.atoms[static_cast<std::size_t>(i - 1)];
    double fx = ra.coef[8] + ra.coef[9];
    for (std::size_t j = 0; j < 4; ++j) fx += ra.coef[2 * j] * std::exp(-ra.coef[2 * j + 1] * r.s2);
    const std::complex<double> w = std::complex<double>(fx, ra.coef[10]) * static_cast<double>(a.P[4]) *
                                   std::exp(-static_cast<double>(a.P[3]) * r.s2);
    for (int s = 1; s <= ps.nsym; ++s) {
      const auto& op = spg.Ops[static_cast<std::size_t>(s - 1)];
      std::array<double, 3> hp{};
      for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t q = 0; q < 3; ++q) hp[c] += r.h[q] * op.Rot[q][c];
      double q = 0;
      const double b[6] = {a.P[12], a.P[13], a.P[14], a.P[15], a.P[16], a.P[17]};
      q = b[0] * hp[0] * hp[0] + b[1] * hp[1] * hp[1] + b[2] * hp[2] * hp[2] + 2 * b[3] * hp[0] * hp[1] +
          2 * b[4] * hp[0] * hp[2] + 2 * b[5] * hp[1] * hp[2];
      for (int na = 0; na < n[0]; ++na)
        for (int nb = 0; nb < n[1]; ++nb)
          for (int nc = 0; nc < n[2]; ++nc) {
            const auto d = Modulation_Displacement(kPattern, kPhase, i, s, {na, nb, nc});
            double ph = 0;
            for (std::size_t c = 0; c < 3; ++c)
              ph += hp[c] * a.P[c] + r.h[c] * op.Trans[c] + r.h[c] * (std::array<int, 3>{na, nb, nc}[c] + d[c]);
            f += w * std::exp(-q) * std::polar(1.0, 2 * M_PI * ph);
          }
    }
  }
  f /= static_cast<double>(n[0] * n[1] * n[2]);
  EXPECT_NEAR(f.real(), r.fp.real(), 1e-6 * std::abs(r.fp) + 1e-9);
  EXPECT_NEAR(f.imag(), r.fp.imag(), 1e-6 * std::abs(r.fp) + 1e-9);
}

}  // namespace
}  // namespace refine::scattering::test
