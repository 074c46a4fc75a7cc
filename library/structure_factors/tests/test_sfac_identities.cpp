// Identities of the structure factor: the reduced sum with the centring factor
// against the P1 sum over the whole cell, equivalent reflections, F(000),
// absences, centric phases, the powder value, electrons by Mott-Bethe, and
// every derivative against a central finite difference (multipliers -1, 0.5
// and 2, and Occ = 0).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <ostream>
#include <string>
#include <vector>

#include "structure_factors/sfac_internal.h"
#include "test_sfac_support.h"

namespace test_sfac_identities {

using namespace tavelox;
using namespace tavelox::structure_factors;
namespace st = tavelox::structure_factors::sfac_testing;

std::complex<float> single_f(const st::Reference_Structure& s, const atoms::Atom_List_Type& atm,
                             const symmetry::SpaceGroup_Type& g, const Vec3<int>& h, char rad = 'X') {
  float sf2 = 0.0f;
  std::complex<float> f;
  const float ss = reflections::SinTheta_Over_Lambda_I(h, s.cell);
  const std::string r(1, rad);
  Compute_SF_Of_Reflection("S", r, h, ss * ss, atm, g, sf2, {}, &f);
  return f;
}

// The reduced operators with K give the sum over every operator and centring
// translation, that is the P1 sum over the atoms of the whole cell.
TEST(SfacIdentity, ReducedSumEqualsP1SumOverTheCell) {
  for (const char* file : {"sfac_p21c.ref", "sfac_p212121.ref", "sfac_i42d.ref", "sfac_p21c_neutron.ref"}) {
    SCOPED_TRACE(file);
    auto s = st::read_reference(file);
    ASSERT_TRUE(s.ok);
    const char rad = s.radiation == "N" ? 'N' : 'X';
    const std::string code = rad == 'N' ? "NUC" : "XRA";
    atoms::Atom_List_Type cell_atoms;
    atoms::Expand_Atoms_To_Cell(s.spg, s.atoms, cell_atoms, true);
    const auto p1 = st::make_group("P 1");
    ASSERT_GT(cell_atoms.Num_Atoms, s.atoms.Num_Atoms);
    std::vector<std::complex<float>> reduced;
    Set_Form_Factor_Tables(s.atoms, code, s.lambda);
    ASSERT_FALSE(Sfac_Error);
    for (const auto& r : s.reflex.Ref) reduced.push_back(single_f(s, s.atoms, s.spg, r.H, rad));
    Set_Form_Factor_Tables(cell_atoms, code, s.lambda);
    ASSERT_FALSE(Sfac_Error);
    float fmax = 0.0f;
    for (const auto& f : reduced) fmax = std::max(fmax, std::abs(f));
    for (std::size_t i = 0; i < reduced.size(); ++i) {
      const auto f = single_f(s, cell_atoms, p1, s.reflex.Ref[i].H, rad);
      EXPECT_LT(std::abs(f - reduced[i]), 1.0e-4f * fmax)
          << "reflection " << i + 1 << ": " << f << " vs " << reduced[i];
    }
  }
}

// F(000) = sum over the cell of occ (f0(0) + f') + i occ f''; f0(0) is Z
// within the fit of the Gaussians (0.02 electron).
// For every operator (R, t) of the group, centring and inversion included, the
// reflection h R (row times matrix) is F(h) exp(-2 pi i h.t): the same atoms
// seen through the operator. Holds with f'' (the acentric groups have no
// inversion to break it) and with anisotropic betas, which the operator turns
// too; the anisotropic structure is not in the P1 comparison above.
TEST(SfacIdentity, EquivalentReflectionsDifferByTheTranslationPhase) {
  for (const char* file :
       {"sfac_p21c.ref", "sfac_p212121.ref", "sfac_i42d.ref", "sfac_p21c_neutron.ref", "sfac_c2c_aniso.ref"}) {
    SCOPED_TRACE(file);
    auto s = st::read_reference(file);
    ASSERT_TRUE(s.ok);
    const char rad = s.radiation == "N" ? 'N' : 'X';
    Set_Form_Factor_Tables(s.atoms, rad == 'N' ? "NUC" : "XRA", s.lambda);
    ASSERT_FALSE(Sfac_Error);
    const auto nops = std::min(s.spg.Ops.size(), static_cast<std::size_t>(std::max(s.spg.Multiplicity, 0)));
    ASSERT_GE(nops, static_cast<std::size_t>(std::max(s.spg.Num_Reduced_Ops, 2)));
    float fmax = 0.0f;
    for (const auto& r : s.reflex.Ref) fmax = std::max(fmax, std::abs(single_f(s, s.atoms, s.spg, r.H, rad)));
    for (const auto& r : s.reflex.Ref) {
      const std::complex<float> f = single_f(s, s.atoms, s.spg, r.H, rad);
      for (std::size_t u = 0; u < nops; ++u) {
        const auto& op = s.spg.Ops[u];
        Vec3<int> k{};
        for (std::size_t j = 0; j < 3; ++j)
          k[j] = r.H[0] * op.Rot[0][j] + r.H[1] * op.Rot[1][j] + r.H[2] * op.Rot[2][j];
        const double ht = r.H[0] * double(op.Trans[0]) + r.H[1] * double(op.Trans[1]) + r.H[2] * double(op.Trans[2]);
        const auto shift = std::polar(1.0, -2.0 * 3.141592653589793 * ht);
        const std::complex<double> want = std::complex<double>(f) * shift;
        const std::complex<float> got = single_f(s, s.atoms, s.spg, k, rad);
        EXPECT_LT(std::abs(std::complex<double>(got) - want), 1.0e-4 * fmax)
            << "h " << r.H[0] << " " << r.H[1] << " " << r.H[2] << ", operator " << u + 1 << ": " << got << " vs "
            << want;
      }
    }
  }
}

TEST(SfacIdentity, ForwardScatteringCountsTheElectrons) {
  auto s = st::read_reference("sfac_i42d.ref");
  ASSERT_TRUE(s.ok);
  atoms::Atom_List_Type cell_atoms;
  atoms::Expand_Atoms_To_Cell(s.spg, s.atoms, cell_atoms, true);
  double re = 0.0, im = 0.0, tol = 0.0;
  for (int j = 0; j < cell_atoms.Num_Atoms; ++j) {
    const auto& a = cell_atoms.Atom[static_cast<std::size_t>(j)];
    int z = 0;
    std::string symbol(2, ' ');
    chemtables::Chem_Symbol_From_Label(a.Chem_Symb.view(), symbol, &z);
    std::size_t k = 0;
    while (k < s.atoms.Atom.size() && !(s.atoms.Atom[k].Chem_Symb == a.Chem_Symb)) ++k;
    re += a.Occ * (static_cast<double>(z) + s.fp[k]);
    im += a.Occ * s.fdp[k];
    tol += a.Occ * 0.02;
  }
  auto reflex = st::make_reflections({{0, 0, 0}}, s.cell);
  Prepare_SF_Tables(reflex, s.atoms, s.spg, "XRA", s.lambda);
  Compute_SF_Of_List(s.atoms, s.spg, reflex);
  ASSERT_FALSE(Sfac_Error);
  EXPECT_NEAR(reflex.Ref[0].A, re, tol);
  EXPECT_NEAR(reflex.Ref[0].B, im, 1.0e-3 * re);
}

struct Absence_Case {
  const char* file;
  Vec3<int> h;
};

TEST(SfacIdentity, SystematicAbsencesVanish) {
  const Absence_Case cases[] = {{"sfac_p21c.ref", {0, 3, 0}},      {"sfac_p21c.ref", {1, 0, 1}},
                                {"sfac_p21c.ref", {2, 0, 3}},      {"sfac_i42d.ref", {1, 0, 0}},
                                {"sfac_i42d.ref", {1, 1, 1}},      {"sfac_i42d.ref", {2, 2, 1}},
                                {"sfac_c2c_aniso.ref", {1, 2, 0}}, {"sfac_c2c_aniso.ref", {2, 0, 1}}};
  for (const auto& c : cases) {
    auto s = st::read_reference(c.file);
    ASSERT_TRUE(s.ok);
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.h[0]) + std::to_string(c.h[1]) + std::to_string(c.h[2]));
    ASSERT_TRUE(reflections::Is_Extinct_Hkl_I(c.h, s.spg));
    auto reflex = st::make_reflections({c.h}, s.cell);
    Prepare_SF_Tables(reflex, s.atoms, s.spg, "XRA", s.lambda);
    Compute_SF_Of_List(s.atoms, s.spg, reflex);
    EXPECT_LT(reflex.Ref[0].Fc, 1.0e-4f);
    Set_Form_Factor_Tables(s.atoms, "XRA", s.lambda);
    EXPECT_LT(std::abs(single_f(s, s.atoms, s.spg, c.h)), 1.0e-4f);
  }
}

// Without f'' a group centric at the origin has real F: phases 0 or 180,
// B = 0, and the powder value equals the single-crystal one.
TEST(SfacIdentity, CentricPhasesAreZeroOrHalfTurn) {
  auto s = st::read_reference("sfac_p21c.ref");
  ASSERT_TRUE(s.ok);
  ASSERT_EQ(s.spg.Centric_Code, 2);
  for (const char* code : {"XRA", "NUC"}) {
    SCOPED_TRACE(code);
    Prepare_SF_Tables(s.reflex, s.atoms, s.spg, code);  // no wavelength: no f''
    Compute_SF_Of_List(s.atoms, s.spg, s.reflex, code);
    ASSERT_FALSE(Sfac_Error);
    for (const auto& r : s.reflex.Ref) {
      EXPECT_TRUE(r.Phase == 0.0f || r.Phase == 180.0f) << r.Phase;
      EXPECT_EQ(r.B, 0.0f);
    }
  }
}

// Mode P is the mean of |F(h)|^2 and |F(-h)|^2, which is mode S when f'' = 0.
TEST(SfacIdentity, PowderValueIsTheFriedelMean) {
  auto s = st::read_reference("sfac_p212121.ref");
  ASSERT_TRUE(s.ok);
  for (const bool anomalous : {false, true}) {
    SCOPED_TRACE(anomalous ? "with f''" : "without f''");
    Set_Form_Factor_Tables(s.atoms, "XRA", anomalous ? std::optional<float>(s.lambda) : std::nullopt);
    for (const auto& r : s.reflex.Ref) {
      const Vec3<int> mh = {-r.H[0], -r.H[1], -r.H[2]};
      float p = 0.0f, plus = 0.0f, minus = 0.0f, p_lower = 0.0f;
      Compute_SF_Of_Reflection("P", "X", r.H, r.S * r.S, s.atoms, s.spg, p);
      Compute_SF_Of_Reflection("p", "X", r.H, r.S * r.S, s.atoms, s.spg, p_lower);
      Compute_SF_Of_Reflection("S", "X", r.H, r.S * r.S, s.atoms, s.spg, plus);
      Compute_SF_Of_Reflection("S", "X", mh, r.S * r.S, s.atoms, s.spg, minus);
      EXPECT_NEAR(p, 0.5f * (plus + minus), 2.0e-5f * p);
      EXPECT_EQ(p, p_lower);
      if (!anomalous) {
        EXPECT_NEAR(p, plus, 2.0e-5f * p);
      }
    }
  }
}

// Electrons: the list tables hold K x 0.023934 (Z - fx) / s^2, both routes
// agree, and s = 0 gives F = 0 with the reflection named in the message.
TEST(SfacIdentity, ElectronsByMottBethe) {
  auto s = st::read_reference("sfac_c2c_aniso.ref");
  ASSERT_TRUE(s.ok);
  Prepare_SF_Tables(s.reflex, s.atoms, s.spg, "ELE");
  ASSERT_FALSE(Sfac_Error);
  const float k = Centring_Factor(s.spg);
  ASSERT_EQ(k, 4.0f);
  chemtables::Fill_Xray_FF_Table();
  const auto& d = Sfac_Data();
  const auto n = static_cast<std::size_t>(s.atoms.Num_Atoms);
  for (std::size_t r = 0; r < s.reflex.Ref.size(); r += 7) {
    for (std::size_t j = 0; j < n; ++j) {
      const auto& e = chemtables::Xray_FF_Table[static_cast<std::size_t>(
          chemtables::Xray_FF_Index(s.atoms.Atom[j].Sfac_Symb.view()) - 1)];
      const float sr = s.reflex.Ref[r].S;
      const float fe = 0.023934f * (static_cast<float>(e.Z) - Xray_Form_Factor(sr, e.a, e.b, e.c)) / (sr * sr);
      EXPECT_NEAR(d.AF0[r * n + j], k * fe, 1.0e-5f * k * std::fabs(fe));
    }
  }
  Compute_SF_Of_List(s.atoms, s.spg, s.reflex, "ELE");
  const auto listed = s.reflex;
  Set_Form_Factor_Tables(s.atoms, "ELE");
  for (const auto& r : listed.Ref) {
    float sf2 = 0.0f;
    std::complex<float> f;
    Compute_SF_Of_Reflection("S", "E", r.H, r.S * r.S, s.atoms, s.spg, sf2, {}, &f);
    EXPECT_NEAR(f.real(), r.A, 1.0e-4f * std::max(1.0f, r.Fc));
    EXPECT_NEAR(f.imag(), r.B, 1.0e-4f * std::max(1.0f, r.Fc));
  }
  float sf2 = 1.0f;
  std::complex<float> f{1.0f, 1.0f};
  Compute_SF_Of_Reflection("S", "E", {0, 0, 0}, 0.0f, s.atoms, s.spg, sf2, {}, &f);
  EXPECT_EQ(sf2, 0.0f);
  EXPECT_EQ(f, std::complex<float>(0.0f, 0.0f));
  EXPECT_TRUE(Sfac_Error);
  EXPECT_NE(Sfac_Error_Text.trimmed().find("0 0 0"), std::string_view::npos) << Sfac_Error_Text.trimmed();
}

TEST(SfacIdentity, ElectronListWithTheOriginReflectionIsRefused) {
  auto s = st::read_reference("sfac_c2c_aniso.ref");
  ASSERT_TRUE(s.ok);
  auto reflex = st::make_reflections({{2, 0, 0}, {0, 0, 0}, {1, 1, 0}}, s.cell);
  Prepare_SF_Tables(reflex, s.atoms, s.spg, "ELE");
  EXPECT_TRUE(Sfac_Error);
  EXPECT_NE(Sfac_Error_Text.trimmed().find("reflection 2"), std::string_view::npos) << Sfac_Error_Text.trimmed();
  for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(Sfac_Data().AF0[4 + j], 0.0f);
  for (std::size_t j = 0; j < 4; ++j) EXPECT_TRUE(std::isfinite(Sfac_Data().AF0[j]) && Sfac_Data().AF0[j] != 0.0f);
}

// Edge cases of the kernel: no atoms, a Num_Centring of 0, a lower-case
// radiation letter, the anisotropic keyword in upper case.
TEST(SfacIdentity, KernelEdgeCases) {
  auto s = st::read_reference("sfac_c2c_aniso.ref");
  ASSERT_TRUE(s.ok);
  const Vec3<int> h = {1, 1, 1};
  const float ss = std::pow(reflections::SinTheta_Over_Lambda_I(h, s.cell), 2.0f);
  Set_Form_Factor_Tables(s.atoms, "XRA", s.lambda);
  float sf2 = 0.0f, sf2_lower = 0.0f;
  std::complex<float> f, f_lower;
  Compute_SF_Of_Reflection("S", "X", h, ss, s.atoms, s.spg, sf2, {}, &f);
  Compute_SF_Of_Reflection("S", "x", h, ss, s.atoms, s.spg, sf2_lower, {}, &f_lower);
  EXPECT_GT(sf2, 10.0f * sf2_lower);  // only f'' is left
  EXPECT_GT(sf2_lower, 0.0f);

  auto no_centring = s.spg;
  auto primitive = s.spg;
  no_centring.Num_Centring = 0;
  primitive.Num_Centring = 1;
  EXPECT_EQ(Centring_Factor(no_centring), Centring_Factor(primitive));
  EXPECT_EQ(Centring_Factor(s.spg), 4.0f);

  auto upper = s.atoms;
  auto iso = s.atoms;
  for (auto& a : upper.Atom) {
    if (a.ThType == "aniso") a.ThType = "ANISO";
  }
  for (auto& a : iso.Atom) a.U = {};
  float su = 0.0f, si = 0.0f;
  Compute_SF_Of_Reflection("S", "X", h, ss, upper, s.spg, su);
  Compute_SF_Of_Reflection("S", "X", h, ss, iso, s.spg, si);
  EXPECT_EQ(su, si);
  EXPECT_NE(su, sf2);

  atoms::Atom_List_Type none;
  Set_Form_Factor_Tables(none, "XRA");
  sf2 = 1.0f;
  f = {1.0f, 1.0f};
  Compute_SF_Of_Reflection("S", "X", h, ss, none, s.spg, sf2, {}, &f);
  EXPECT_EQ(sf2, 0.0f);
  EXPECT_EQ(f, std::complex<float>(0.0f, 0.0f));
}

// The module's own cosine and sine: the double-precision values rounded to
// single, within one unit in the last place, over the phases a list meets.
TEST(SfacIdentity, CosineAndSineOfThePhase) {
  float worst = 0.0f;
  for (int i = -200000; i <= 200000; ++i) {
    const float phi = static_cast<float>(i) * 0.0123457f;
    float c = 0.0f, s = 0.0f;
    detail::cos_sin(phi, c, s);
    const auto cd = static_cast<float>(std::cos(static_cast<double>(phi)));
    const auto sd = static_cast<float>(std::sin(static_cast<double>(phi)));
    const float ulp_c = std::nextafter(std::fabs(cd), 2.0f) - std::fabs(cd);
    const float ulp_s = std::nextafter(std::fabs(sd), 2.0f) - std::fabs(sd);
    worst = std::max({worst, std::fabs(c - cd) / ulp_c, std::fabs(s - sd) / ulp_s});
  }
  EXPECT_LE(worst, 1.0f);
}

// ------------------------------------------------------------ derivatives

struct Deriv_Case {
  const char* name;
  const char* file;
  const char* mode;
  const char* rad;
  float occ;  // occupancy of the refined atom (0 tests the occupancy derivative at Occ = 0)
};
void PrintTo(const Deriv_Case& c, std::ostream* os) { *os << c.name; }

class SfacDerivatives : public ::testing::TestWithParam<Deriv_Case> {};

// Refines every parameter of atom 2 (x y z, Biso, Occ, six betas) with
// multipliers cycling through -1, 0.5 and 2; Deriv(code) must be the
// multiplier times the central difference of SF2.
TEST_P(SfacDerivatives, EqualCentralFiniteDifferences) {
  const auto& c = GetParam();
  auto s = st::read_reference(c.file);
  ASSERT_TRUE(s.ok);
  const bool neutron = c.rad[0] == 'N';
  auto atm = s.atoms;
  auto& a = atm.Atom[1];
  a.Occ = c.occ;
  a.ThType = "aniso";
  a.U = {0.004f, 0.005f, 0.009f, 0.001f, 0.0015f, -0.0008f};
  a.Biso = 0.6f;
  const float mults[3] = {-1.0f, 0.5f, 2.0f};
  int code = 0;
  for (int k = 0; k < 3; ++k) {
    a.X_Code[static_cast<std::size_t>(k)] = ++code;
    a.X_Mult[static_cast<std::size_t>(k)] = mults[code % 3];
  }
  a.Biso_Code = ++code;
  a.Biso_Mult = mults[code % 3];
  a.Occ_Code = ++code;
  a.Occ_Mult = mults[code % 3];
  for (std::size_t m = 0; m < 6; ++m) {
    a.U_Code[m] = ++code;
    a.U_Mult[m] = mults[code % 3];
  }
  Set_Form_Factor_Tables(atm, neutron ? "NUC" : "XRA", neutron ? std::nullopt : std::optional<float>(s.lambda));
  ASSERT_FALSE(Sfac_Error);
  // One parameter's value by code.
  auto param = [](atoms::Atom_Type& at, int k) -> float& {
    if (k <= 3) return at.X[static_cast<std::size_t>(k - 1)];
    if (k == 4) return at.Biso;
    if (k == 5) return at.Occ;
    return at.U[static_cast<std::size_t>(k - 6)];
  };
  const float steps[12] = {0, 5e-4f, 5e-4f, 5e-4f, 5e-2f, 5e-3f, 5e-4f, 5e-4f, 5e-4f, 5e-4f, 5e-4f, 5e-4f};
  for (std::size_t r = 0; r < s.reflex.Ref.size(); r += 5) {
    const auto& ref = s.reflex.Ref[r];
    const float ss = ref.S * ref.S;
    std::vector<float> deriv(static_cast<std::size_t>(code), 0.0f);
    float sf2 = 0.0f;
    Compute_SF_Of_Reflection(c.mode, c.rad, ref.H, ss, atm, s.spg, sf2, deriv);
    std::vector<double> fd(static_cast<std::size_t>(code));
    double scale = 0.0;
    for (int k = 1; k <= code; ++k) {
      auto up = atm, down = atm;
      // Derivatives in double from single-precision values: take wide steps
      // and difference the results as doubles.
      const float h = steps[k];
      param(up.Atom[1], k) += h;
      param(down.Atom[1], k) -= h;
      float fu = 0.0f, fdn = 0.0f;
      Compute_SF_Of_Reflection(c.mode, c.rad, ref.H, ss, up, s.spg, fu);
      Compute_SF_Of_Reflection(c.mode, c.rad, ref.H, ss, down, s.spg, fdn);
      const double mult = k <= 3   ? a.X_Mult[static_cast<std::size_t>(k - 1)]
                          : k == 4 ? a.Biso_Mult
                          : k == 5 ? a.Occ_Mult
                                   : a.U_Mult[static_cast<std::size_t>(k - 6)];
      fd[static_cast<std::size_t>(k - 1)] = mult * (double(fu) - double(fdn)) / (2.0 * h);
      scale = std::max(scale, std::fabs(fd[static_cast<std::size_t>(k - 1)]));
    }
    for (int k = 1; k <= code; ++k) {
      const double want = fd[static_cast<std::size_t>(k - 1)];
      SCOPED_TRACE("reflection " + std::to_string(r + 1) + ", parameter " + std::to_string(k));
      EXPECT_NEAR(deriv[static_cast<std::size_t>(k - 1)], want, 1.0e-3 * std::fabs(want) + 2.0e-4 * scale);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, SfacDerivatives,
                         ::testing::Values(Deriv_Case{"AcentricSingleCrystal", "sfac_p212121.ref", "S", "X", 0.7f},
                                           Deriv_Case{"AcentricPowder", "sfac_p212121.ref", "P", "X", 0.7f},
                                           Deriv_Case{"AcentricZeroOccupancy", "sfac_p212121.ref", "S", "X", 0.0f},
                                           Deriv_Case{"CentricSingleCrystal", "sfac_p21c.ref", "S", "X", 0.85f},
                                           Deriv_Case{"CentricPowderZeroOccupancy", "sfac_p21c.ref", "P", "X", 0.0f},
                                           Deriv_Case{"ICentredNeutrons", "sfac_i42d.ref", "S", "N", 1.0f}),
                         [](const ::testing::TestParamInfo<Deriv_Case>& p) { return std::string(p.param.name); });

// The listed kernel reads the same quantities from the prepared tables and
// gives the single-reflection kernel's values and derivatives.
TEST(SfacDerivatives, ListedKernelAgreesWithSingleKernel) {
  auto s = st::read_reference("sfac_p212121.ref");
  ASSERT_TRUE(s.ok);
  auto atm = s.atoms;
  int code = 0;
  for (auto& a : atm.Atom) {
    for (std::size_t k = 0; k < 3; ++k) {
      a.X_Code[k] = ++code;
      a.X_Mult[k] = k == 1 ? -1.0f : 0.5f;
    }
    a.Occ_Code = ++code;
    a.Occ_Mult = 2.0f;
    a.Biso_Code = ++code;
    a.Biso_Mult = 1.0f;
  }
  atm.Atom[2].Occ = 0.0f;
  Prepare_SF_Tables_With_DW(s.reflex, atm, s.spg, "XRA", s.lambda);
  ASSERT_FALSE(Sfac_Error);
  std::vector<std::vector<float>> listed;
  std::vector<float> listed_sf2;
  for (int r = 1; r <= s.reflex.NRef; ++r) {
    std::vector<float> d(static_cast<std::size_t>(code), 0.0f);
    float sf2 = 0.0f;
    const float S = s.reflex.Ref[static_cast<std::size_t>(r - 1)].S;
    Compute_SF_Of_Listed_Reflection("S", "X", r, S * S, atm, s.spg, sf2, d);
    listed.push_back(d);
    listed_sf2.push_back(sf2);
  }
  Set_Form_Factor_Tables(atm, "XRA", s.lambda);
  for (int r = 1; r <= s.reflex.NRef; ++r) {
    const auto& ref = s.reflex.Ref[static_cast<std::size_t>(r - 1)];
    std::vector<float> d(static_cast<std::size_t>(code), 0.0f);
    float sf2 = 0.0f;
    Compute_SF_Of_Reflection("S", "X", ref.H, ref.S * ref.S, atm, s.spg, sf2, d);
    SCOPED_TRACE("reflection " + std::to_string(r));
    EXPECT_NEAR(listed_sf2[static_cast<std::size_t>(r - 1)], sf2, 1.0e-5f * sf2);
    float scale = 0.0f;
    for (const float v : d) scale = std::max(scale, std::fabs(v));
    for (std::size_t k = 0; k < d.size(); ++k) {
      EXPECT_NEAR(listed[static_cast<std::size_t>(r - 1)][k], d[k], 1.0e-5f * scale) << "parameter " << k + 1;
    }
  }
}

}  // namespace test_sfac_identities
