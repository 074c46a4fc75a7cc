// Structure factors and tables against cctbx (values generated once by
// scripts/structure_factors/sfac_reference.py, python3-cctbx 2022.9): six
// structures by both routes (two with the centre of symmetry off the origin), the X-ray form factors of every table
// entry, the Fermi lengths and the anomalous terms at the Cu and Mo lines; hexagonal, rhombohedral and cubic structures
// against an explicit gemmi and numpy sum.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "test_sfac_support.h"

namespace test_sfac_reference {

using namespace tavelox;
using namespace tavelox::structure_factors;
namespace st = tavelox::structure_factors::sfac_testing;
using st::phase_gap;
using st::read_reference;

struct Case {
  const char* name;
  const char* file;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CctbxStructure : public ::testing::TestWithParam<Case> {};

// |F| within 1e-4 relative (1e-4 of the largest |F| for the weak ones) and the
// phase within 0.05 degrees wherever |F| is above 1 % of the largest.
void expect_close(const st::Reference_Structure& s, int i, std::complex<float> f, const char* route) {
  float fmax = 0.0f;
  for (const auto& e : s.expected) fmax = std::max(fmax, e.F);
  const auto& e = s.expected[static_cast<std::size_t>(i)];
  const auto& h = s.reflex.Ref[static_cast<std::size_t>(i)].H;
  SCOPED_TRACE(std::string(route) + " reflection " + std::to_string(h[0]) + " " + std::to_string(h[1]) + " " +
               std::to_string(h[2]));
  const float amp = std::abs(f);
  EXPECT_NEAR(amp, e.F, 1.0e-4f * std::max(e.F, 0.01f * fmax));
  if (e.F > 0.01f * fmax) {
    float ph = static_cast<float>(std::atan2(f.imag(), f.real()) * 57.29577951308232);
    if (ph < 0.0f) ph += 360.0f;
    EXPECT_LT(phase_gap(ph, e.Phase), 0.05f) << "ours " << ph << ", cctbx " << e.Phase;
  }
}

TEST_P(CctbxStructure, ListRouteMatchesDirectSummation) {
  auto s = read_reference(GetParam().file);
  ASSERT_TRUE(s.ok);
  const std::string code = s.radiation == "N" ? "NUC" : "XRA";
  Prepare_SF_Tables(s.reflex, s.atoms, s.spg, code, s.lambda);
  ASSERT_FALSE(Sfac_Error) << Sfac_Error_Text.trimmed();
  if (s.radiation == "X") {
    // The reference took f' and f'' from the same table at the Cu line.
    const float k = Centring_Factor(s.spg);
    for (std::size_t j = 0; j < s.fp.size(); ++j) {
      EXPECT_FLOAT_EQ(Sfac_Data().AFP[j], s.fp[j]);
      EXPECT_FLOAT_EQ(Sfac_Data().AFPP[j], k * s.fdp[j]);
    }
  }
  Compute_SF_Of_List(s.atoms, s.spg, s.reflex, code);
  ASSERT_FALSE(Sfac_Error) << Sfac_Error_Text.trimmed();
  for (int i = 0; i < s.reflex.NRef; ++i) {
    const auto& r = s.reflex.Ref[static_cast<std::size_t>(i)];
    expect_close(s, i, {r.A, r.B}, "list");
    EXPECT_NEAR(r.Fc, std::hypot(r.A, r.B), 1.0e-5f * std::max(1.0f, r.Fc));
  }
}

TEST_P(CctbxStructure, SingleReflectionRouteMatchesDirectSummation) {
  auto s = read_reference(GetParam().file);
  ASSERT_TRUE(s.ok);
  const bool neutron = s.radiation == "N";
  Set_Form_Factor_Tables(s.atoms, neutron ? "NUC" : "XRA", neutron ? std::nullopt : std::optional<float>(s.lambda));
  ASSERT_FALSE(Sfac_Error) << Sfac_Error_Text.trimmed();
  for (int i = 0; i < s.reflex.NRef; ++i) {
    const auto& r = s.reflex.Ref[static_cast<std::size_t>(i)];
    float sf2 = -1.0f;
    std::complex<float> f;
    Compute_SF_Of_Reflection("S", neutron ? "N" : "X", r.H, r.S * r.S, s.atoms, s.spg, sf2, {}, &f);
    expect_close(s, i, f, "single");
    EXPECT_NEAR(sf2, std::norm(f), 1.0e-5f * std::max(1.0f, sf2));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Structures, CctbxStructure,
    ::testing::Values(Case{"CentricP21c", "sfac_p21c.ref"}, Case{"CentricP21cNeutrons", "sfac_p21c_neutron.ref"},
                      Case{"AcentricBijvoetP212121", "sfac_p212121.ref"}, Case{"ICentredBijvoetI42d", "sfac_i42d.ref"},
                      Case{"AnisotropicC2c", "sfac_c2c_aniso.ref"}, Case{"CentreOffOriginPnnn1", "sfac_pnnn1.ref"},
                      Case{"CentreOffOriginFd3m1Neutrons", "sfac_fd3m1_neutron.ref"}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// The acentric references list both members of each Bijvoet pair; with f''
// they differ, and both agree with cctbx (checked above), so the differences
// must be real: at least one pair differs by more than 1 %.
TEST(CctbxBijvoet, PairsDifferWithAnomalousScattering) {
  auto s = read_reference("sfac_p212121.ref");
  ASSERT_TRUE(s.ok);
  Prepare_SF_Tables(s.reflex, s.atoms, s.spg, "XRA", s.lambda);
  Compute_SF_Of_List(s.atoms, s.spg, s.reflex, "XRA");
  int differing = 0;
  for (int i = 0; i < s.reflex.NRef; ++i) {
    for (int k = 0; k < s.reflex.NRef; ++k) {
      const auto& a = s.reflex.Ref[static_cast<std::size_t>(i)];
      const auto& b = s.reflex.Ref[static_cast<std::size_t>(k)];
      if (a.H[0] == -b.H[0] && a.H[1] == -b.H[1] && a.H[2] == -b.H[2] && std::fabs(a.Fc - b.Fc) > 0.01f * a.Fc) {
        ++differing;
      }
    }
  }
  EXPECT_GT(differing, 10);
}

// Hexagonal, rhombohedral (hexagonal axes, K = 3) and cubic groups, acentric with f'' (both
// members of Bijvoet pairs) and with anisotropic betas off the orthogonal axes, and centric
// body-centred, against a second, independent reference: F = sum over atoms and every operator
// of gemmi's it92 f0 + f' + i f'' (the library's Cu K-alpha1 terms), Occ exp(-B s^2),
// exp(-h'.beta.h') and exp(2 pi i h.(R x + t)), summed with numpy over gemmi's operator list
// (python3-gemmi 0.5.7, numpy 1.24).
TEST(ExplicitSum, HexagonalTrigonalAndCubicGroups) {
  struct Atom_Row {
    const char* lab;
    const char* sfac;
    Vec3<float> x;
    float occ, biso;
    std::array<float, 6> beta;
  };
  struct Refl_Row {
    Vec3<int> h;
    float F, phase;
  };
  struct Structure {
    const char* name;
    std::array<float, 6> cell;
    const char* group;
    std::vector<Atom_Row> atoms;
    std::vector<Refl_Row> refl;
  };
  const std::vector<Structure> structures = {
      {"HexP63",
       {7.31f, 7.31f, 5.42f, 90.0f, 90.0f, 120.0f},
       "P 63",
       {{"Zn1", "Zn", {0.3333f, 0.6667f, 0.0712f}, 1.0f, 0.5f, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {"S1", "S", {0.1411f, 0.3826f, 0.2713f}, 1.0f, 0.7f, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {"O1", "O", {0.4512f, 0.1103f, 0.4021f}, 0.8f, 1.1f, {0.004f, 0.006f, 0.011f, 0.002f, 0.001f, -0.0015f}}},
       {{{1, 0, 0}, 91.1435f, 181.336f},
        {{2, -1, 1}, 39.9710f, 25.516f},
        {{-2, 1, -1}, 39.3592f, 338.147f},
        {{3, 1, 2}, 31.6268f, 248.248f},
        {{-3, -1, -2}, 32.6283f, 115.293f},
        {{1, 2, 3}, 95.1777f, 348.372f},
        {{4, -2, 1}, 12.0143f, 40.149f},
        {{0, 0, 2}, 68.0456f, 68.111f}}},
      {"TrigonalR3",
       {5.05f, 5.05f, 13.76f, 90.0f, 90.0f, 120.0f},
       "R 3",
       {{"Fe1", "Fe", {0.0f, 0.0f, 0.1105f}, 1.0f, 0.45f, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {"O1", "O", {0.3061f, 0.0211f, 0.2493f}, 1.0f, 0.8f, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {"Ti1", "Ti", {0.0f, 0.0f, 0.3512f}, 1.0f, 0.5f, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}}},
       {{{1, 0, 1}, 282.2567f, 85.607f},
        {{0, 1, 2}, 44.2639f, 142.600f},
        {{-1, 0, -1}, 270.0468f, 288.200f},
        {{1, 1, 3}, 212.4707f, 74.342f},
        {{2, 1, 1}, 189.9719f, 91.941f},
        {{-2, -1, -1}, 174.5160f, 288.010f},
        {{3, 0, 3}, 114.0726f, 86.018f},
        {{1, 0, 4}, 311.4794f, 160.946f}}},
      {"CubicP213",
       {6.21f, 6.21f, 6.21f, 90.0f, 90.0f, 90.0f},
       "P 21 3",
       {{"Ni1", "Ni", {0.1312f, 0.1312f, 0.1312f}, 1.0f, 0.4f, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {"S1", "S", {0.3821f, 0.3821f, 0.3821f}, 1.0f, 0.6f, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {"O1", "O", {0.2011f, 0.4133f, 0.0412f}, 1.0f, 1.0f, {0.005f, 0.004f, 0.006f, 0.001f, -0.001f, 0.0005f}}},
       {{{1, 1, 0}, 42.5111f, 89.591f},
        {{2, 1, 0}, 89.1970f, 180.046f},
        {{-1, -2, 0}, 259.4910f, 271.962f},
        {{1, 2, 0}, 259.4910f, 91.962f},
        {{3, 2, 1}, 142.7738f, 179.626f},
        {{-3, -2, -1}, 142.4821f, 185.374f},
        {{2, 3, 1}, 158.9935f, 356.816f},
        {{4, 1, 2}, 176.3788f, 272.166f}}},
      {"CubicIa3",
       {9.41f, 9.41f, 9.41f, 90.0f, 90.0f, 90.0f},
       "I a -3",
       {{"Mn1", "Mn", {0.25f, 0.25f, 0.25f}, 1.0f, 0.4f, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {"Mn2", "Mn", {0.9682f, 0.0f, 0.25f}, 1.0f, 0.45f, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {"O1", "O", {0.3851f, 0.1462f, 0.3812f}, 1.0f, 0.7f, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}}},
       {{{2, 1, 1}, 160.6748f, 6.242f},
        {{2, 2, 2}, 1745.2416f, 188.401f},
        {{3, 2, 1}, 47.2659f, 200.776f},
        {{4, 0, 0}, 1395.9466f, 10.294f},
        {{4, 1, 1}, 180.9296f, 9.971f},
        {{4, 2, 0}, 644.8857f, 189.329f},
        {{3, 3, 2}, 177.7223f, 185.642f},
        {{4, 3, 1}, 189.8318f, 9.455f}}},
  };
  for (const auto& c : structures) {
    SCOPED_TRACE(c.name);
    st::Reference_Structure s;
    s.cell = st::make_cell(c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]);
    s.spg = st::make_group(c.group);
    ASSERT_FALSE(symmetry::Symmetry_Error);
    std::vector<atoms::Atom_Type> list;
    for (const auto& a : c.atoms) {
      list.push_back(st::make_atom(a.lab, a.sfac, a.x, a.occ, a.biso));
      if (a.beta != std::array<float, 6>{}) {
        list.back().U = a.beta;
        list.back().ThType = "aniso";
      }
    }
    s.atoms = st::make_list(list);
    std::vector<Vec3<int>> hkl;
    for (const auto& r : c.refl) {
      hkl.push_back(r.h);
      s.expected.push_back({r.F, r.phase});
    }
    s.reflex = st::make_reflections(hkl, s.cell);
    Prepare_SF_Tables(s.reflex, s.atoms, s.spg, "XRA", 1.54059f);
    ASSERT_FALSE(Sfac_Error) << Sfac_Error_Text.trimmed();
    Compute_SF_Of_List(s.atoms, s.spg, s.reflex, "XRA");
    ASSERT_FALSE(Sfac_Error) << Sfac_Error_Text.trimmed();
    for (int i = 0; i < s.reflex.NRef; ++i) {
      const auto& r = s.reflex.Ref[static_cast<std::size_t>(i)];
      expect_close(s, i, {r.A, r.B}, "list");
    }
    Set_Form_Factor_Tables(s.atoms, "XRA", 1.54059f);
    ASSERT_FALSE(Sfac_Error) << Sfac_Error_Text.trimmed();
    for (int i = 0; i < s.reflex.NRef; ++i) {
      const auto& r = s.reflex.Ref[static_cast<std::size_t>(i)];
      float sf2 = 0.0f;
      std::complex<float> f;
      Compute_SF_Of_Reflection("S", "X", r.H, r.S * r.S, s.atoms, s.spg, sf2, {}, &f);
      expect_close(s, i, f, "single");
    }
  }
}

std::vector<std::vector<std::string>> rows_of(const std::string& file) {
  std::ifstream in(st::data_path(file));
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream is(line);
    std::vector<std::string> w;
    std::string t;
    while (is >> t) w.push_back(t);
    rows.push_back(w);
  }
  return rows;
}

// Every entry of the X-ray table at s = 0, 0.25, 0.5, 1, 1.5 (the zero
// scatterer, which cctbx lacks, scatters nothing).
TEST(CctbxTables, XrayFormFactorsOfEveryEntry) {
  const auto rows = rows_of("sfac_xray_ff.ref");
  ASSERT_EQ(rows.size(), 213u);
  chemtables::Fill_Xray_FF_Table();
  ASSERT_EQ(chemtables::Xray_FF_Table.size(), 214u);
  const float s_values[5] = {0.0f, 0.25f, 0.5f, 1.0f, 1.5f};
  std::vector<bool> seen(214, false);
  for (const auto& w : rows) {
    const int entry = std::stoi(w[0]);
    const auto& e = chemtables::Xray_FF_Table[static_cast<std::size_t>(entry - 1)];
    seen[static_cast<std::size_t>(entry - 1)] = true;
    SCOPED_TRACE(w[1]);
    EXPECT_EQ(e.Species.trimmed(), w[1]);
    // The oxide ion is not in Table 6.1.1.4 of International Tables (1992);
    // the library and cctbx carry two other tabulations of it, which agree
    // only on the ten electrons at s = 0.
    const bool oxide = w[1] == "o-2";
    const int n_s = oxide ? 1 : 5;
    for (int k = 0; k < n_s; ++k) {
      const float ref = st::num(w[static_cast<std::size_t>(2 + k)]);
      EXPECT_NEAR(Xray_Form_Factor(s_values[k], e.a, e.b, e.c), ref,
                  oxide ? 0.02f : 1.0e-5f * std::max(1.0f, std::fabs(ref)));
    }
  }
  for (std::size_t i = 0; i < 214; ++i) {
    if (seen[i]) continue;
    const auto& e = chemtables::Xray_FF_Table[i];
    SCOPED_TRACE(e.Species.str());
    EXPECT_EQ(e.Species.trimmed(), "ze");
    EXPECT_EQ(Xray_Form_Factor(0.3f, e.a, e.b, e.c), 0.0f);
  }
}

// The module's lengths come through Set_Fermi_Lengths; 1e-12 cm = 10 fm.
TEST(CctbxTables, FermiLengthsOfTheElements) {
  const auto rows = rows_of("sfac_fermi.ref");
  ASSERT_GT(rows.size(), 80u);
  int compared = 0;
  for (const auto& w : rows) {
    const float ref = st::num(w[1]);
    if (std::fabs(ref) < 1.0e-4f) continue;  // no coherent length: the module refuses such atoms
    atoms::Atom_List_Type list = st::make_list({st::make_atom("A1", w[0], {0, 0, 0}, 1, 0)});
    list.Atom[0].Chem_Symb = w[0];
    Sfac_Data().AFP.assign(1, 0.0f);
    Set_Fermi_Lengths(list);
    if (Sfac_Error) continue;  // an element the library keeps without a length
    SCOPED_TRACE(w[0]);
    EXPECT_NEAR(Sfac_Data().AFP[0], ref, 0.002f + 0.01f * std::fabs(ref));
    ++compared;
  }
  EXPECT_GT(compared, 80);
}

// f' and f'' of the library's table (Cromer-Liberman values of its own
// source) beside cctbx's Sasaki table: loosely, 0.1 electron plus 5 %, since
// the two tabulations differ in method and in the wavelength grid.
TEST(CctbxTables, AnomalousTermsAtCopperAndMolybdenum) {
  const auto rows = rows_of("sfac_anomalous.ref");
  ASSERT_GT(rows.size(), 60u);
  int compared = 0;
  for (const auto& w : rows) {
    atoms::Atom_List_Type list = st::make_list({st::make_atom("A1", w[0], {0, 0, 0}, 1, 0)});
    list.Atom[0].Chem_Symb = w[0];
    list.Atom[0].Sfac_Symb = w[0];
    for (int line = 0; line < 2; ++line) {
      const float lambda = line == 0 ? 1.54f : 0.71f;
      Set_Form_Factor_Tables(list, "XRA", lambda);
      if (Sfac_Error) break;  // no X-ray entry for this symbol
      SCOPED_TRACE(w[0] + (line == 0 ? " Cu" : " Mo"));
      const float fp = st::num(w[static_cast<std::size_t>(1 + 2 * line)]);
      const float fdp = st::num(w[static_cast<std::size_t>(2 + 2 * line)]);
      EXPECT_NEAR(Sfac_Data().AFP[0], fp, 0.1f + 0.05f * std::fabs(fp));
      EXPECT_NEAR(Sfac_Data().AFPP[0], fdp, 0.1f + 0.05f * std::fabs(fdp));
      ++compared;
    }
  }
  EXPECT_GT(compared, 100);
}

}  // namespace test_sfac_reference
