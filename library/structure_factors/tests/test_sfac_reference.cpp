// Structure factors and tables against cctbx (values generated once by
// scripts/structure_factors/sfac_reference.py, python3-cctbx 2022.9): four
// structures by both routes, the X-ray form factors of every table entry, the
// Fermi lengths and the anomalous terms at the Cu and Mo lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>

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

INSTANTIATE_TEST_SUITE_P(Structures, CctbxStructure,
                         ::testing::Values(Case{"CentricP21c", "sfac_p21c.ref"},
                                           Case{"CentricP21cNeutrons", "sfac_p21c_neutron.ref"},
                                           Case{"AcentricBijvoetP212121", "sfac_p212121.ref"},
                                           Case{"ICentredBijvoetI42d", "sfac_i42d.ref"},
                                           Case{"AnisotropicC2c", "sfac_c2c_aniso.ref"}),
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
