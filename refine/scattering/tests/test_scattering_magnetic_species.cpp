// Orbital atoms ("DIPO", "QUAD", "HXAP") with the tabulated radial model get
// the <j0>..<j6> species of the ion of their label from the species set-up:
// their form factor through the species tables equals the one from the
// library's coefficient rows given directly, and the closed form of the axial
// orbital y(l,0) along z, occ sum_L (-1)^(L/2) (2l+1)(2L+1) (l l L; 0 0 0)^2
// <jL> (3j symbols from sympy). An ion found nowhere stops the run; the
// Slater and hydrogen-like models need no species.
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/job/job_data.h"
#include "refine/job/tests/test_job_support.h"
#include "refine/scattering/scattering.h"
#include "refine/scattering/scattering_magnetic.h"
#include "scattering/chemtables.h"
#include "testing/test_support_resets.h"

namespace refine::scattering {
namespace {

namespace ct = tavelox::chemtables;
namespace tio = tavelox::textio;

const bool kMagneticSpeciesResets = tavelox::test_support::register_reset([] {
  Reset_Scattering_State();
  Reset_Magnetic_Form_Factors();
  ct::Reset_Chemtables_State();
  tio::close_unit(7);
});

constexpr int kPattern = 1;
constexpr int kDirectPattern = 3;  // the same coefficients written in by hand
constexpr int kDirectSpecies = 5;
constexpr int kFirstRecord = 3;

const char* keyword_of(int l) { return l == 1 ? "DIPO" : l == 2 ? "QUAD" : "HXAP"; }
std::size_t col(int one_based) { return static_cast<std::size_t>(one_based - 1); }

// Atom g of a purely magnetic phase: the keyword, the label, model record r
// with radial model code `model`, occupation and coefficients in the columns
// of its orbital (phases zero), "Zeff" 3.
void set_orbital_atom(int g, int l, const char* label, int r, int model, float occ, const std::vector<float>& coefs) {
  auto& a = job::Atom(g);
  a.Species = keyword_of(l);
  a.Label = label;
  a.N_t = 4;
  a.Spc = r;
  job::Job().Phase_Areas.Models.Orbital[static_cast<std::size_t>(r - 1)].Integers = {0, model, 0, 0, 0, 0};
  a.P[col(19)] = occ;
  a.P[col(20)] = coefs[0];
  for (std::size_t b = 1; b < coefs.size(); ++b) a.P[col(19 + 2 * static_cast<int>(b))] = coefs[b];
  a.P[col(21 + 4 * l)] = 3.0f;
}

void set_magnetic_phase(int nat) {
  job::Phase(1).Jbt = 1;
  job::Phase(1).Nat = nat;
  job::Phase_Pattern(1, kPattern).Jtyp = 1;
}

// The coefficient set of <jl> (l = 0, 2, 4, 6) of <j0> row r, zeros when the
// library has none.
std::array<float, 7> library_set(int l, int r) {
  const ct::Magnetic_FF_Entry_Type* row =
      l == 0 ? &ct::Magnetic_J0_Table[static_cast<std::size_t>(r - 1)] : ct::Magnetic_Jl_Row(l, r);
  std::array<float, 7> out{};
  if (row != nullptr)
    for (std::size_t c = 0; c < 7; ++c) out[c] = row->Coeff[c];
  return out;
}

// <jl>(s2) from a set: s2^(l > 0) (A e^(-a s2) + B e^(-b s2) + C e^(-c s2) + D).
double radial(const std::array<float, 7>& k, int l, double s2) {
  const double g = k[6] + k[0] * std::exp(-k[1] * s2) + k[2] * std::exp(-k[3] * s2) + k[4] * std::exp(-k[5] * s2);
  return l == 0 ? g : s2 * g;
}

double magnetic_form_factor(int pattern, int atom, float s2, const std::array<float, 3>& v) {
  float fr = 0.0f, fi = 0.0f;
  Multipole_Radial_Integrals(pattern, atom, s2, v, fr, fi);
  EXPECT_EQ(fi, 0.0f);
  return fr;
}

struct Tabulated_Case {
  const char* name;
  int l, model;
  const char* label;
  const char* ion;
  int row;  // of the <j0> table
};
void PrintTo(const Tabulated_Case& c, std::ostream* os) { *os << c.name; }

const Tabulated_Case kTabulated[] = {
    {"p_code0", 1, 0, "Ni2", "MNI2", 36},
    {"p_code1", 1, 1, "Cu2b", "MCU2", 41},
    {"d_code2", 2, 2, "Cu2", "MCU2", 41},
    {"d_code0", 2, 0, "Ni1x", "MNI1", 35},
    {"f_code3", 3, 3, "Nd3", "MND3", 61},
    {"f_code1", 3, 1, "Pd1", "MPD1", 58},
};

class Tabulated_Orbital_Species : public ::testing::TestWithParam<Tabulated_Case> {
 protected:
  void SetUp() override { ASSERT_EQ(tio::open_unit_capture(7), 0); }
};

TEST_P(Tabulated_Orbital_Species, FormFactorThroughTheSpeciesTablesEqualsTheLibraryCoefficients) {
  const Tabulated_Case& c = GetParam();
  const int nb = 2 * c.l + 1;
  // Atom 1 the axial orbital y(l,0,+), atom 2 a general one with the same
  // ion: both share one species.
  std::vector<float> axial(static_cast<std::size_t>(nb), 0.0f), general(static_cast<std::size_t>(nb));
  axial.back() = 0.7f;
  for (int b = 0; b < nb; ++b)
    general[static_cast<std::size_t>(b)] = 0.2f + 0.15f * static_cast<float>(b % 3) - 0.1f * static_cast<float>(b);
  set_orbital_atom(1, c.l, c.label, kFirstRecord, c.model, 0.9f, axial);
  set_orbital_atom(2, c.l, c.label, kFirstRecord + 1, c.model, 0.6f, general);
  job::Atom(2).P[col(22)] = 40.0f;  // a phase
  set_magnetic_phase(2);
  Set_Scattering_Tables(kPattern, 1, 2, 0, 3, 1);
  ASSERT_FALSE(job::test::recorder().stop_requested());

  const auto& t = job::Species_Table(kPattern);
  ASSERT_EQ(t.Species_Count, 1);
  EXPECT_EQ(t.Atom_Magnetic_Species[0], -1);
  EXPECT_EQ(t.Atom_Magnetic_Species[1], -1);
  EXPECT_EQ(t.Species_Name[0], c.ion);
  EXPECT_EQ(t.Magnetic_Ion_Index[0], c.row);
  EXPECT_EQ(job::Microstructure(1).Object_Atom_Count, 2);
  std::array<std::array<float, 7>, 4> sets{};
  for (int i = 0; i < 4; ++i) {
    sets[static_cast<std::size_t>(i)] = library_set(2 * i, c.row);
    for (std::size_t k = 0; k < 7; ++k)
      EXPECT_EQ(t.Species_Record[0][7 * static_cast<std::size_t>(i) + k], sets[static_cast<std::size_t>(i)][k])
          << "<j" << 2 * i << "> item " << k;
  }
  const std::string listing = tio::captured_text(7);
  EXPECT_NE(listing.find(std::string(keyword_of(c.l)) + "   Magnetic Form-factor of an user-supplied object"),
            std::string::npos);
  EXPECT_NE(listing.find(" => Spin component of the magnetic moment <j0> : " + std::string(c.ion)), std::string::npos);

  // The same coefficient sets given directly in another pattern's record.
  auto& direct = job::Species_Table(kDirectPattern);
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t k = 0; k < 7; ++k) direct.Species_Record[kDirectSpecies - 1][7 * i + k] = sets[i][k];
  direct.Atom_Magnetic_Species[0] = direct.Atom_Magnetic_Species[1] = -kDirectSpecies;

  const std::array<float, 3> z{0.0f, 0.0f, 2.0f}, w{0.3f, -0.8f, 0.5f};
  // (2l+1)(2L+1)(l l L; 0 0 0)^2 with the sign (-1)^(L/2), L = 0, 2, ..., 2l.
  const double weights[3][4] = {{1.0, -2.0}, {1.0, -10.0 / 7.0, 18.0 / 7.0}, {1.0, -4.0 / 3.0, 18.0 / 11.0, -100.0 / 33.0}};
  for (const float s2 : {0.0f, 0.04f, 0.15f, 0.4f}) {
    SCOPED_TRACE(s2);
    double closed = 0.0;
    for (int i = 0; i <= c.l; ++i)
      closed += weights[c.l - 1][i] * radial(sets[static_cast<std::size_t>(i)], 2 * i, s2);
    closed *= 0.269542 * 0.9;
    const double axial_f = magnetic_form_factor(kPattern, 1, s2, z);
    EXPECT_NEAR(axial_f, closed, 2e-6);
    EXPECT_GT(std::abs(axial_f), 1e-3);
    EXPECT_FLOAT_EQ(static_cast<float>(axial_f), static_cast<float>(magnetic_form_factor(kDirectPattern, 1, s2, z)));
    const double general_f = magnetic_form_factor(kPattern, 2, s2, w);
    EXPECT_GT(std::abs(general_f), 1e-5);
    EXPECT_FLOAT_EQ(static_cast<float>(general_f), static_cast<float>(magnetic_form_factor(kDirectPattern, 2, s2, w)));
  }
}

INSTANTIATE_TEST_SUITE_P(Models, Tabulated_Orbital_Species, ::testing::ValuesIn(kTabulated),
                         [](const ::testing::TestParamInfo<Tabulated_Case>& p) { return std::string(p.param.name); });

struct Ion_Case {
  const char* name;
  int l, model;
  bool stops;
};
void PrintTo(const Ion_Case& c, std::ostream* os) { *os << c.name; }

// Label "Xq1" names the ion "MXQ1", which no table has.
const Ion_Case kUnknownIon[] = {
    {"p_tabulated", 1, 1, true},  {"d_tabulated", 2, 0, true},   {"f_tabulated", 3, 2, true},
    {"p_slater", 1, -2, false},   {"d_hydrogen", 2, 3, false},   {"f_hydrogen", 3, 5, false},
};

class Orbital_Ion_Found_Nowhere : public ::testing::TestWithParam<Ion_Case> {
 protected:
  void SetUp() override { ASSERT_EQ(tio::open_unit_capture(7), 0); }
};

TEST_P(Orbital_Ion_Found_Nowhere, StopsOnlyForTheTabulatedModel) {
  const Ion_Case& c = GetParam();
  const std::vector<float> coefs(static_cast<std::size_t>(2 * c.l + 1), 0.4f);
  job::Atom(1).Species = "MCE2";
  job::Atom(1).Label = "Ce1";
  set_orbital_atom(2, c.l, "Xq1", kFirstRecord, c.model, 1.0f, coefs);
  job::Atom(3).Species = "MCE2";
  job::Atom(3).Label = "Ce2";
  set_magnetic_phase(3);
  Set_Scattering_Tables(kPattern, 1, 3, 0, 3, 1);
  const auto& t = job::Species_Table(kPattern);
  EXPECT_EQ(t.Atom_Magnetic_Species[0], 1);
  EXPECT_EQ(t.Atom_Magnetic_Species[1], 0);
  EXPECT_EQ(job::test::recorder().stop_requested(), c.stops);
  if (c.stops) {
    EXPECT_EQ(job::test::recorder().stop_text(), " Some scattering coefficients NOT FOUND");
    const auto texts = job::test::recorder().texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), " => Scattering coefficients NOT FOUND for * MXQ1 *");
    EXPECT_NE(tio::captured_text(7).find(" => Scattering coefficients NOT FOUND for * MXQ1 *"), std::string::npos);
    EXPECT_EQ(t.Atom_Magnetic_Species[2], 0);  // nothing after the failing atom
  } else {
    EXPECT_EQ(t.Atom_Magnetic_Species[2], 1);
    EXPECT_EQ(t.Species_Count, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, Orbital_Ion_Found_Nowhere, ::testing::ValuesIn(kUnknownIon),
                         [](const ::testing::TestParamInfo<Ion_Case>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace refine::scattering
