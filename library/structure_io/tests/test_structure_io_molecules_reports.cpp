// Reports of free atoms, molecules and molecular crystals: golden texts of
// the fixed layouts, checked by hand once against the layouts they follow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crystal/cell.h"
#include "spacegroups/symmetry_build.h"

#include "structure_io/structure_io_molecules.h"
#include "structure_io/tests/test_structure_io_support.h"

namespace tavelox::structure_io {
namespace {

constexpr int kUnit = 71;

Molecule_Type water(char kind, bool in_crystal) {
  Molecule_Type m;
  Reset_Molecule(m, 3);
  m.Molecule_Name = "Water";
  m.Coordinates_Type = std::string_view(&kind, 1);
  m.In_Crystal = in_crystal;
  const char* labels[] = {"O1", "H1", "H2"};
  const char* types[] = {"O", "H", "H"};
  const Vec3<float> x[] = {{0.0f, 0.0f, 0.0f}, {0.9572f, 0.0f, 0.0f}, {-0.24f, 0.9266f, 0.0f}};
  for (std::size_t a = 0; a < 3; ++a) {
    m.Atom_Label[a] = labels[a];
    m.Atom_Symbol[a] = types[a];
    m.Atom_Coor[a] = x[a];
    m.Atom_Biso[a] = 1.5f;
    m.Atom_Occ[a] = 1.0f;
  }
  m.Conn[1] = {1, 0, 0};
  m.Conn[2] = {1, 2, 0};
  m.Euler_Matrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  return m;
}

std::string report(const Molecule_Type& m) {
  return test::captured(kUnit, [&](int u) { Write_Molecule_Report(m, u); });
}

Molecule_Type water_in_crystal() {
  Molecule_Type m = water('f', true);
  m.XCentre = {0.25f, 0.5f, 0.125f};
  m.XCentre_Mult = {1, 0, 0};
  m.Orient = {30, 45, 60};
  m.TypeAngles = "E";
  m.TypeThermal = "TLS";
  m.T_TLS = {0.01f, 0.02f, 0.03f, 0, 0, 0.001f};
  m.T_TLS_Mult = {1, 1, 1, 0, 0, 0};
  m.L_TLS = {1, 2, 3, 0, 0, 0};
  m.S_TLS = {{{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}, {0.7f, 0.8f, 0.9f}}};
  m.S_TLS_Mult[1][1] = 1;
  m.Atom_Coor_Mult[1] = {0, 0, 11};
  // A zero scatterer counts in the division but not in the sum.
  m.Atom_Symbol[2] = "ZE";
  return m;
}

constexpr const char* kEulerUnit = R"(
  => Euler Matrix of molecule ( Water ):
                               1.00000   0.00000   0.00000
                               0.00000   1.00000   0.00000
                               0.00000   0.00000   1.00000
)";

TEST(MoleculeReports, CartesianWithoutCrystalInformation) {
  const std::string expected = std::string(R"(

 =>  MOLECULE of name :  Water
            Type of Molecular description: CARTESIAN COORDINATES
                          Number of atoms:   3
                            Atom    Type        XC          YC          ZC    N1  N2  N3 
                            O1                    O        0.00000     0.00000     0.00000   0   0   0
                            H1                    H        0.95720     0.00000     0.00000   1   0   0
                            H2                    H       -0.24000     0.92660     0.00000   1   2   0


  => Geometrical centre of molecule ( Water ):   0.23907   0.30887   0.00000
)") + kEulerUnit;
  EXPECT_EQ(report(water('C', false)), expected);
}

TEST(MoleculeReports, FractionalInCrystalWithTensorsAndCodes) {
  const std::string expected = std::string(R"(

 =>  MOLECULE of name :  Water
            Type of Molecular description: FRACTIONAL COORDINATES
                          Number of atoms:   3
         Fractional coordinates of centre:     0.25000    0.50000    0.12500
                         Refinement codes:     1.00000    0.00000    0.00000
   Orientation EULER angles (alp,bet,gam):    30.00000   45.00000   60.00000 (radians:  0.52360  0.78540  1.04720)
                         Refinement codes:     0.00000    0.00000    0.00000
       T-tensor (T11,T22,T33,T12,T13,T23):     0.01000    0.02000    0.03000    0.00000    0.00000    0.00100
                         Refinement codes:     1.00000    1.00000    1.00000    0.00000    0.00000    0.00000
       L-tensor (L11,L22,L33,L12,L13,L23):     1.00000    2.00000    3.00000    0.00000    0.00000    0.00000
                         Refinement codes:     0.00000    0.00000    0.00000    0.00000    0.00000    0.00000
       S-tensor             (S11,S12,S13):     0.10000    0.20000    0.30000         0.00000    0.00000    0.00000
     + Refinement codes     (S21,S22,S23):     0.40000    0.50000    0.60000         0.00000    1.00000    0.00000
                            (S31,S32,S33):     0.70000    0.80000    0.90000         0.00000    0.00000    0.00000
                            Atom    Type        X           Y           Z     N1  N2  N3      Biso        Occ 
                            O1                    O        0.00000     0.00000     0.00000   0   0   0     1.50000     1.00000
                            H1                    H        0.95720     0.00000     0.00000   1   0   0     1.50000     1.00000
                                             0.00000     0.00000    11.00000                 0.00000     0.00000
                            H2                    ZE      -0.24000     0.92660     0.00000   1   2   0     1.50000     1.00000


  => Geometrical centre of molecule ( Water ):   0.31907   0.00000   0.00000
)") + kEulerUnit;
  EXPECT_EQ(report(water_in_crystal()), expected);
}

// Each coordinate kind picks its description and heads; only C and F print a
// centre; 'e' is not Euler and an S in the second place of TypeThermal is no
// S block.
TEST(MoleculeReports, KindsAnglesAndThermalLetters) {
  struct Case {
    char kind;
    const char* description;
    const char* head;
    const char* crystal_head;
    bool centre;
  };
  const Case cases[] = {
      {'c', "CARTESIAN COORDINATES", "Atom    Type        XC          YC          ZC    N1  N2  N3 ",
       "Atom    Type        XC          YC          ZC    N1  N2  N3      Biso        Occ ", true},
      {'F', "FRACTIONAL COORDINATES", "Atom    Type        X           Y           Z     N1  N2  N3 ",
       "Atom    Type        X           Y           Z     N1  N2  N3      Biso        Occ ", true},
      {'s', "SPHERICAL COORDINATES", "Atom    Type    distance      Theta       Phi     N1  N2  N3 ",
       "Atom    Type    distance      Theta       Phi     N1  N2  N3      Biso        Occ ", false},
      {'Z', "Z-MATRIX", "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3 ",
       "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ ", false},
      {'Q', "UNKNOWN ", "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3 ",
       "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.kind));
    const std::string text = report(water(c.kind, false));
    EXPECT_NE(text.find(std::string("\n            Type of Molecular description: ") + c.description + "\n"),
              std::string::npos);
    EXPECT_NE(text.find(std::string("\n                            ") + c.head + "\n"), std::string::npos);
    EXPECT_EQ(text.find("Geometrical centre") != std::string::npos, c.centre);
    EXPECT_EQ(text.find("Biso"), std::string::npos);
    EXPECT_EQ(text.find("centre:"), std::string::npos);
    // In a crystal: the long head, and the centre line only for C and F.
    Molecule_Type in = water_in_crystal();
    in.Coordinates_Type = std::string_view(&c.kind, 1);
    const std::string crystal = report(in);
    EXPECT_NE(crystal.find(std::string("\n                            ") + c.crystal_head + "\n"), std::string::npos);
    EXPECT_EQ(crystal.find("Geometrical centre") != std::string::npos, c.centre);
    EXPECT_NE(crystal.find("\n         Fractional coordinates of centre:     0.25000"), std::string::npos);
  }
  Molecule_Type m = water_in_crystal();
  m.TypeAngles = "e";
  m.TypeThermal = "TS ";
  m.Atom_Coor_Mult[1] = {0, 0, 0};
  const std::string text = report(m);
  EXPECT_NE(text.find("\n   Orientation POLAR angles (PHI,THE,CHI):    30.00000"), std::string::npos);
  EXPECT_NE(text.find("T-tensor"), std::string::npos);
  EXPECT_EQ(text.find("L-tensor"), std::string::npos);
  EXPECT_EQ(text.find("S-tensor"), std::string::npos);
  // Codes of exactly zero print no code line.
  EXPECT_EQ(text.find("\n                                        "), std::string::npos);
}

// A free molecule leaves dummy atoms (DU) out of the sum, one in a crystal
// zero scatterers (ZE); both divide by every atom.
TEST(MoleculeReports, CentreLeavesOutDummiesOrZeroScatterers) {
  struct Case {
    const char* symbol;
    bool in_crystal;
    const char* centre;
  };
  const Case cases[] = {
      {"DU", false, "   0.31907   0.00000   0.00000"}, {"ZE", false, "   0.23907   0.30887   0.00000"},
      {"DU", true, "   0.23907   0.30887   0.00000"},  {"ZE", true, "   0.31907   0.00000   0.00000"},
      {"du", false, "   0.23907   0.30887   0.00000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + (c.in_crystal ? " in a crystal" : " free"));
    Molecule_Type m = water('C', c.in_crystal);
    m.Atom_Symbol[2] = c.symbol;
    const std::string text = report(m);
    EXPECT_NE(text.find(std::string("  => Geometrical centre of molecule ( Water ):") + c.centre + "\n"),
              std::string::npos)
        << text;
  }
}

TEST(MoleculeReports, EmptyMoleculeShowsAZeroCentre) {
  for (const char* kind : {"C", "F"}) {
    SCOPED_TRACE(kind);
    Molecule_Type m;
    Reset_Molecule(m);
    m.Molecule_Name = "None";
    m.Coordinates_Type = kind;
    const std::string text = report(m);
    EXPECT_NE(text.find("                          Number of atoms:   0\n"), std::string::npos);
    EXPECT_NE(text.find("  => Geometrical centre of molecule ( None ):   0.00000   0.00000   0.00000\n"),
              std::string::npos);
  }
}

TEST(MoleculeReports, ThousandAtomsOverflowTheCount) {
  Molecule_Type m;
  Reset_Molecule(m, 1000);
  m.Coordinates_Type = "C";
  const std::string text = report(m);
  EXPECT_NE(text.find("\n                          Number of atoms: ***\n"), std::string::npos);
  // Every atom still has its line.
  std::size_t lines = 0;
  for (std::size_t p = text.find("\n                                                  "); p != std::string::npos;
       p = text.find("\n                                                  ", p + 1))
    ++lines;
  EXPECT_EQ(lines, 1000u);
}

std::vector<Atom_Type> two_free_atoms() {
  std::vector<Atom_Type> atm(2);
  atm[0].Lab = "Oxygen_long_label_1";
  atm[0].Chem_Symb = "O";
  atm[0].X = {0.1f, 0.2f, 0.3f};
  atm[0].Occ = 1;
  atm[0].Biso = 0.5f;
  atm[1].Lab = "Fe1";
  atm[1].Chem_Symb = "Fe";
  atm[1].X = {-0.5f, 12345678.0f, 0};
  return atm;
}

constexpr const char* kFreeAtomsGolden = R"( 
 => Number of Free Atoms:    2
 
     Atom      Chem        x/a        y/b        z/c       Occ     Biso
    ====================================================================
    Oxygen_longO abe     0.1000     0.2000     0.3000     1.0000     0.5000
    Fe1        Fe       -0.5000***********     0.0000     0.0000     0.0000
)";

TEST(FreeAtomReport, LongLabelShowsBetweenSymbolAndNumbers) {
  const auto atm = two_free_atoms();
  EXPECT_EQ(test::captured(kUnit, [&](int u) { Write_Free_Atoms(atm, 2, u); }), kFreeAtomsGolden);
  // A count beyond the array prints what the array holds; below 1 the head only.
  std::string nine = kFreeAtomsGolden;
  nine.replace(nine.find("Atoms:    2"), 11, "Atoms:    9");
  EXPECT_EQ(test::captured(kUnit, [&](int u) { Write_Free_Atoms(atm, 9, u); }), nine);
  const std::string head = test::captured(kUnit, [&](int u) { Write_Free_Atoms(atm, 0, u); });
  EXPECT_EQ(head, std::string(" \n => Number of Free Atoms:    0\n \n     Atom      Chem        x/a        y/b        "
                              "z/c       Occ     Biso\n    "
                              "====================================================================\n"));
}

TEST(MolCrystalReport, FreeAtomsBetweenGroupAndMolecules) {
  Molecular_Crystal_Type mc;
  Reset_Molecular_Crystal(mc, 2, 2);
  mc.Cell = test::cell_of(5, 6, 7, 90, 100, 90);
  mc.SpG = test::group_of("P 21/c");
  const auto atm = two_free_atoms();
  std::copy(atm.begin(), atm.end(), mc.Atm.begin());
  mc.Mol[0] = water('C', false);
  mc.Mol[1] = water_in_crystal();
  const std::string cell = test::captured(kUnit, [&](int u) { cell::Write_Cell_Metrics(mc.Cell, u); });
  const std::string group = test::captured(kUnit, [&](int u) { symmetry::Write_SpaceGroup_Info(mc.SpG, u); });
  const std::string expected = "\n\n      Molecular Crystal Information  \n      ----------------------------- \n \n" +
                               cell + " \n \n" + group + " \n \n" + kFreeAtomsGolden + " \n \n" + report(mc.Mol[0]) +
                               " \n \n" + report(mc.Mol[1]) + " \n";
  EXPECT_EQ(test::captured(kUnit, [&](int u) { Write_MolCrystal_Report(mc, u); }), expected);

  // Without free atoms there is no block at all.
  mc.N_Free = 0;
  mc.Atm.clear();
  const std::string text = test::captured(kUnit, [&](int u) { Write_MolCrystal_Report(mc, u); });
  EXPECT_EQ(text.find("Number of Free Atoms"), std::string::npos);
  EXPECT_NE(text.find(group + " \n \n\n\n =>  MOLECULE of name :  Water"), std::string::npos);
}

}  // namespace
}  // namespace tavelox::structure_io
