// The atomistics and chemical-information screens driven in process: the
// loaded structure from tvl and CIF fixtures (a failed read keeps the one
// before), the site multiplicity of a typed position, the ionic dipole of
// small cells whose sum of q r is known by hand (P1 cubes of 5 A: 0.1 c
// fractional = 0.5 e.A; P = 16.021765 p / V), the spreading of a boundary
// atom over its copies, and the element lookup by symbol and by number.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "crystal/reflections.h"
#include "scattering/chemtables.h"
#include "spacegroups/symmetry.h"
#include "structure_io/structure_io.h"
#include "test_calculator_support.h"
#include "testing/test_support_fixture_table.h"
#include "tools/calculator/calculator_structure.h"

namespace test_calculator_structure {

namespace calc = tavelox::calculator;
using calculator_test_support::count_of;
using calculator_test_support::data_path;
using calculator_test_support::drive;

void reset_structure_tests() {
  calc::Reset_Loaded_Structure();
  tavelox::structure_io::Reset_Structure_IO();
  tavelox::chemtables::Reset_Chemtables_State();
  tavelox::reflections::Reset_Reflections();
}
const bool kStructureResetRegistered = tavelox::test_support::register_reset(&reset_structure_tests);

// Loads a fixture through the read screen (entry 2 of the atomistics menu).
std::string load_through_screen(const std::string& name) {
  return drive(data_path(name) + "\n\n", [] { calc::Read_Structure_Screen(); });
}

TEST(CalculatorStructure, TvlAndCifFixturesLoadAndReport) {
  struct Case {
    const char* file;
    float a;
    int atoms;
    float positive;
    float negative;
  };
  // The CIF reader takes no charges from the type symbols: both totals 0.
  // SrTiO3: 1 x 2 + 1 x 4 against 3 x 2.
  for (const Case& c : {Case{"nacl.cif", 5.6402f, 2, 0.0f, 0.0f}, Case{"perovskite.tvl", 3.905f, 3, 6.0f, 6.0f}}) {
    SCOPED_TRACE(c.file);
    reset_structure_tests();
    const std::string out = load_through_screen(c.file);
    EXPECT_NE(out.find(" successfully read!"), std::string::npos) << out;
    ASSERT_TRUE(calc::Structure_Loaded);
    EXPECT_NEAR(calc::Loaded_Cell.Cell_Lengths[0], c.a, 1e-4);
    EXPECT_EQ(calc::Loaded_Atoms.Num_Atoms, c.atoms);
    EXPECT_NEAR(calc::Total_Positive_Charge, c.positive, 1e-4);
    EXPECT_NEAR(calc::Total_Negative_Charge, c.negative, 1e-4);
    const std::string report = drive("\n\n\n", [] { calc::Show_Structure_Screen(); });
    EXPECT_NE(report.find(" => UNIT CELL information: "), std::string::npos);
    EXPECT_NE(report.find(" => SPACE GROUP information: "), std::string::npos);
    EXPECT_NE(report.find(" => Total positive charge per unit cell: " +
                          tavelox::textio::fmt_f(c.positive, 8, 4)),
              std::string::npos)
        << report;
    EXPECT_NE(report.find(" => Total negative charge per unit cell: " +
                          tavelox::textio::fmt_f(-c.negative, 8, 4)),
              std::string::npos);
  }
}

TEST(CalculatorStructure, FailedReadKeepsThePreviousStructure) {
  load_through_screen("perovskite.tvl");
  ASSERT_TRUE(calc::Structure_Loaded);
  const tavelox::cell::Cell_Type before = calc::Loaded_Cell;
  const int atoms_before = calc::Loaded_Atoms.Num_Atoms;
  const std::string out = load_through_screen("malformed.tvl");
  EXPECT_NE(out.find("malformed.tvl could not be read"), std::string::npos) << out;
  EXPECT_TRUE(calc::Structure_Loaded);
  EXPECT_EQ(calc::Loaded_Cell, before);
  EXPECT_EQ(calc::Loaded_Atoms.Num_Atoms, atoms_before);
  EXPECT_NEAR(calc::Total_Positive_Charge, 6.0f, 1e-4);
}

TEST(CalculatorStructure, NamesThatAreRefusedOrMissing) {
  const std::string out = drive("cell.CIF\n\nnot_there.tvl\n\n\n", [] { calc::Read_Structure_Screen(); });
  EXPECT_NE(out.find(" => Illegal File name: cell.CIF"), std::string::npos) << out;
  EXPECT_NE(out.find(" => File: not_there.tvl  does not exist!"), std::string::npos);
  EXPECT_FALSE(calc::Structure_Loaded);
  const std::string report = drive("\n", [] { calc::Show_Structure_Screen(); });
  EXPECT_NE(report.find(" => A CIF or TVL file must read before using this option! "), std::string::npos);
}

TEST(CalculatorStructure, SiteMultiplicityInFm3m) {
  // 4/192 = 0.0208 at the origin, a general position 192/192 (0.1 0.2 0.3 is
  // not one: 0.1 + 0.2 = 0.3 puts it on a mirror, 96 for the reference too); a fraction
  // is no number and a fourth number is refused (the page comes again).
  const std::string out =
      drive("F m -3 m\n0 0 0\n\n1/4 1/4 1/4\n0.1 0.2 0.3 0.4\n0.11 0.23 0.37\n\n0.25 0.25 0.25\n\n\n\n",
            [] { calc::Site_Multiplicity_Screen(); });
  EXPECT_NE(out.find(" Multiplicity:    4     Occupancy (proportional to multiplicity):  0.0208"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" Multiplicity:  192     Occupancy (proportional to multiplicity):  1.0000"),
            std::string::npos);
  EXPECT_NE(out.find(" Multiplicity:    8     Occupancy (proportional to multiplicity):  0.0417"),
            std::string::npos);
  EXPECT_EQ(count_of(out, " Multiplicity: "), 3);
}

TEST(CalculatorStructure, BoundaryAtomsAreSpreadOverTheirCopies) {
  tavelox::symmetry::SpaceGroup_Type p1, pm3m;
  tavelox::symmetry::Set_SpaceGroup("P 1", p1);
  tavelox::symmetry::Set_SpaceGroup("P m -3 m", pm3m);
  struct Case {
    const char* what;
    const tavelox::symmetry::SpaceGroup_Type* spg;
    tavelox::Vec3<float> x;
    std::size_t n;
    float qeff;
  };
  for (const Case& c : {Case{"P1 face", &p1, {0.0f, 0.5f, 0.5f}, 2, 0.5f}, Case{"P1 inside", &p1, {0.5f, 0.5f, 0.5f}, 1, 1.0f},
                        Case{"P1 edge", &p1, {0.0f, 0.0f, 0.5f}, 4, 0.25f},
                        Case{"Pm-3m corner", &pm3m, {0.0f, 0.0f, 0.0f}, 8, 0.125f},
                        Case{"Pm-3m face centres", &pm3m, {0.5f, 0.5f, 0.0f}, 6, 0.5f}}) {
    SCOPED_TRACE(c.what);
    const auto pts = calc::Symmetrized_Cell_Points(c.x, 1.0f, *c.spg);
    ASSERT_EQ(pts.size(), c.n);
    for (const auto& p : pts) {
      EXPECT_FLOAT_EQ(p.Qeff, c.qeff);
      for (float v : p.X) EXPECT_TRUE(v > -1e-6f && v < 1.0f + 1e-6f);
    }
  }
  // The corner's copies are the eight corners of the cell.
  const auto corner = calc::Symmetrized_Cell_Points({0.0f, 0.0f, 0.0f}, 2.0f, pm3m);
  float sx = 0.0f;
  for (const auto& p : corner) sx += p.X[0] + p.X[1] + p.X[2];
  EXPECT_FLOAT_EQ(sx, 12.0f);
}

TEST(CalculatorStructure, SiteMultiplicitiesEqualTheReference) {
  const auto file = tavelox::test_support::read_fixture_file(data_path("site_multiplicity.tsv"));
  ASSERT_EQ(file.rows.size(), 10U);
  for (const auto& r : file.rows) {
    SCOPED_TRACE(r[0] + " " + r[1] + " " + r[2] + " " + r[3]);
    const std::string out = drive(r[0] + "\n" + r[1] + " " + r[2] + " " + r[3] + "\n\n\n\n",
                                  [] { calc::Site_Multiplicity_Screen(); });
    EXPECT_NE(out.find(" Multiplicity: " + tavelox::textio::fmt_i(std::stoi(r[4]), 4)), std::string::npos) << out;
  }
}

struct Polar_Case {
  const char* file;
  const char* moment;        // F12.4 of p in e.A
  const char* polarisation;  // F12.4 in C/m^2
  const char* micro;         // F12.4 in uC/cm^2
  bool angles;
};
void PrintTo(const Polar_Case& c, std::ostream* os) { *os << c.file; }

class CalculatorPolarisation : public ::testing::TestWithParam<Polar_Case> {};

TEST_P(CalculatorPolarisation, DipoleIsTheSumOfChargeTimesPosition) {
  const Polar_Case& c = GetParam();
  load_through_screen(c.file);
  ASSERT_TRUE(calc::Structure_Loaded);
  const std::string out = drive("\n", [] { calc::Ionic_Polarisation_Screen(); });
  EXPECT_NE(out.find(std::string(" => Ionic Dipolar Moment (electron.Angstrom): ") + c.moment), std::string::npos)
      << out;
  EXPECT_NE(out.find(std::string(" => Ionic Polarisation (Coulomb/m^2)  : ") + c.polarisation), std::string::npos);
  EXPECT_NE(out.find(std::string(" => Ionic Polarisation (uCoulomb/cm^2): ") + c.micro), std::string::npos);
  EXPECT_EQ(out.find(" => Angle of Polarisation vector with c-axis:      0.000 degrees") != std::string::npos,
            c.angles);
}

// p = 0.1 x 5 A = 0.5 e.A in both P1 cells (the second: 2 x 0.6 + 0.4 - 3 x 0.5
// = 0.1); P = 16.021765 x 0.5 / 125 = 0.064087 C/m^2, 6.4087 uC/cm^2. The
// perovskite is centrosymmetric: no dipole.
INSTANTIATE_TEST_SUITE_P(
    Cells, CalculatorPolarisation,
    ::testing::Values(Polar_Case{"polar_dipole.tvl", "      0.5000", "      0.0641", "      6.4087", true},
                      Polar_Case{"polar_three.tvl", "      0.5000", "      0.0641", "      6.4087", true},
                      Polar_Case{"perovskite.tvl", "      0.0000", "      0.0000", "      0.0000", false}),
    [](const ::testing::TestParamInfo<Polar_Case>& i) {
      std::string n = i.param.file;
      return n.substr(0, n.find('.'));
    });

// A cell whose charges do not balance (P 1 m 1, net -3): the mirror pairs
// each point at y with one at 1 - y, so both centres lie at y = 1/2 and the
// dipole lies in the mirror, at 90 degrees to b (the sum of q r would have
// a b component of half the net charge). By hand: Q+ = 3 with its centre at
// ((0.5 + 2 x 0.31) / 3, 1/2, (0.5 + 2 x 0.72) / 3), Q- = 6 at
// ((0.5 + 4 x 0.21 + 0.5) / 6, 1/2, (0.6 + 4 x 0.15 + 0.5) / 6); their
// distance in the cell (5.3, 4.1, 6.2, beta 101.5) 2.2095 A, p = 3 x 2.2095.
TEST(CalculatorStructure, UnbalancedCellDipoleLiesInTheMirror) {
  load_through_screen("polar_unbalanced.tvl");
  ASSERT_TRUE(calc::Structure_Loaded);
  const std::string out = drive("\n", [] { calc::Ionic_Polarisation_Screen(); });
  EXPECT_NE(out.find(" => Geometric centre of Q+ (fract. coordinates): (      0.3733      0.5000      0.6467 )"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" => Geometric centre of Q- (fract. coordinates): (      0.3067      0.5000      0.2833 )"),
            std::string::npos);
  EXPECT_NE(out.find(" => Distance between  Q+  and  Q- (Angstrom):       2.2095"), std::string::npos);
  EXPECT_NE(out.find(" => Ionic Dipolar Moment (electron.Angstrom):       6.6286"), std::string::npos);
  EXPECT_NE(out.find(" => Angle of Polarisation vector with b-axis:     90.000 degrees"), std::string::npos);
}

TEST(CalculatorStructure, PerovskiteCornerIonHasEightCopies) {
  load_through_screen("perovskite.tvl");
  const std::string out = drive("\n", [] { calc::Ionic_Polarisation_Screen(); });
  EXPECT_NE(out.find(" => Atom:  Sr1,  Charge:     2.00     Modified Multiplicity:  8"), std::string::npos) << out;
  EXPECT_NE(out.find(" => Atom:  Ti1,  Charge:     4.00     Modified Multiplicity:  1"), std::string::npos);
  EXPECT_NE(out.find(" => Atom:   O1,  Charge:    -2.00     Modified Multiplicity:  6"), std::string::npos);
}

TEST(CalculatorStructure, PolarisationRefusals) {
  const std::string none = drive("\n", [] { calc::Ionic_Polarisation_Screen(); });
  EXPECT_NE(none.find(" => A CIF or TVL file must read before using this option! "), std::string::npos);
  // All ions of one sign: no centre of the other sign to divide by.
  calc::Structure_Loaded = true;
  tavelox::cell::Set_Unit_Cell({5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 90.0f}, calc::Loaded_Cell);
  tavelox::symmetry::Set_SpaceGroup("P 1", calc::Loaded_SpaceGroup);
  tavelox::atoms::Allocate_Atom_List(1, calc::Loaded_Atoms);
  calc::Loaded_Atoms.Atom[0].Lab = "Na1";
  calc::Loaded_Atoms.Atom[0].X = {0.5f, 0.5f, 0.5f};
  calc::Loaded_Atoms.Atom[0].Charge = 1.0f;
  const std::string one_sign = drive("\n", [] { calc::Ionic_Polarisation_Screen(); });
  EXPECT_NE(one_sign.find(" -> The cell holds no negative charges"), std::string::npos) << one_sign;
  calc::Loaded_Atoms.Atom[0].Charge = 0.0005f;
  const std::string uncharged = drive("\n", [] { calc::Ionic_Polarisation_Screen(); });
  EXPECT_NE(uncharged.find(" => Calculation of P impossible. No charges have been provided! "), std::string::npos);
}

// ---------------------------------------------------------------------------
// Element lookup
// ---------------------------------------------------------------------------

struct Element_Case {
  const char* answer;
  const char* name_line;    // "" when nothing is found
  const char* weight_line;  // the layout of the search
};
void PrintTo(const Element_Case& c, std::ostream* os) { *os << "answer \"" << c.answer << '"'; }

class CalculatorElements : public ::testing::TestWithParam<Element_Case> {};

TEST_P(CalculatorElements, LookupBySymbolOrNumber) {
  const Element_Case& c = GetParam();
  const std::string out = drive(std::string(c.answer) + "\n\n\n", [] { calc::Element_Lookup_Screen(); });
  if (std::string(c.name_line).empty()) {
    EXPECT_EQ(out.find("            Name: "), std::string::npos) << out;
    EXPECT_NE(out.find(" -> No element with the symbol or atomic number: " + std::string(c.answer)),
              std::string::npos)
        << out;
  } else {
    EXPECT_NE(out.find(c.name_line), std::string::npos) << out;
    EXPECT_NE(out.find(c.weight_line), std::string::npos) << out;
  }
}

// Iron 55.847 (the table's value) with 4 decimals by symbol, 5 by number.
INSTANTIATE_TEST_SUITE_P(
    Answers, CalculatorElements,
    ::testing::Values(Element_Case{"Fe", "     Symbol: FE", "   Atomic Weight:  55.8"},
                      Element_Case{"fe", "     Symbol: FE", "   Atomic Weight:  55.8"},
                      Element_Case{"FE", "     Symbol: FE", "   Atomic Weight:  55.8"},
                      Element_Case{"26", "     Symbol: FE", "   Atomic Weight:   55.8"},
                      Element_Case{"C", "     Symbol: C ", "   Atomic Number:   6"},
                      Element_Case{"Fe3+", "     Symbol: FE", "   Atomic Number:  26"},
                      Element_Case{"Cobalt", "     Symbol: CO", "   Atomic Number:  27"},
                      Element_Case{"0", "", ""}, Element_Case{"200", "", ""}, Element_Case{"Xx", "", ""},
                      Element_Case{"26 27", "", ""}),
    [](const ::testing::TestParamInfo<Element_Case>& i) { return "case" + std::to_string(i.index); });

TEST(CalculatorStructure, OxidationStatesFollowOneAnother) {
  const std::string out = drive("Fe\n\n\n", [] { calc::Element_Lookup_Screen(); });
  EXPECT_NE(out.find("Oxidation States:   2  3"), std::string::npos) << out;
}

TEST(CalculatorStructure, ElementWeightsEqualTheReference) {
  // The table keeps the suite's older weights for a few elements; they agree
  // with the reference within 0.05 g/mol, the others within 0.01 (or, for the
  // unstable heavy elements, to the mass number of the isotope chosen).
  const auto file = tavelox::test_support::read_fixture_file(data_path("element_weights.tsv"));
  tavelox::chemtables::Fill_Element_Table();
  int checked = 0;
  for (const auto& r : file.rows) {
    SCOPED_TRACE(r[1]);
    const float want = std::stof(r[2]);
    const float got = tavelox::chemtables::Lookup_Atomic_Weight(r[1]);
    const int z = std::stoi(r[0]);
    // The table names 104 and 105 by their older symbols (KU, HA).
    if (z == 104 || z == 105) continue;
    EXPECT_NEAR(got, want, z > 83 ? 3.0f : 0.05f);
    ++checked;
  }
  EXPECT_EQ(checked, 104);
}

}  // namespace test_calculator_structure
