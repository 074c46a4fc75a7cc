// SHELX files: a result file with free-variable occupancies, riding U, fixed
// coordinates, continuation and single-line anisotropic atoms, UNIT/FVAR/REM and
// Q-peak lines (values worked out by hand; the equivalent U with the monoclinic
// metric by Ueq = 1/3 sum U_ij a*_i a*_j a_i.a_j); and write-then-read for a
// table of groups.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "spacegroups/symmetry_sites.h"
#include "foundations/textio_format.h"
#include "structure_io/structure_io.h"
#include "structure_io/tests/test_structure_io_support.h"

namespace tavelox::structure_io {
namespace {

using test::lines_of;

TEST(ShelxReader, ResultFile) {
  Cell_Type cell;
  SpaceGroup_Type spg;
  Atom_List_Type atm;
  Read_Structure_File(test::data_path("phase.res"), cell, spg, atm, "shx");
  ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
  EXPECT_FLOAT_EQ(cell.Cell_Lengths[2], 11.432f);
  EXPECT_FLOAT_EQ(cell.Cell_Angles_Std[1], 0.02f);
  EXPECT_EQ(spg.Multiplicity, 4);
  EXPECT_EQ(spg.Group_Number, 14);
  struct Expected {
    const char* lab;
    const char* chem;
    float occ, ueq;
    bool aniso;
  };
  const std::vector<Expected> expected = {
      {"CL1", "Cl", 1.0f, 0.0252074f, true},  {"C1", "C ", 0.6f, 0.05f, false},
      {"H1A", "H ", 0.4f, 0.06f, false},       {"H1B", "H ", 0.3f, 0.075f, false},
      {"O1", "O ", 0.5f, 0.04f, false},        {"C2", "C ", 1.0f, 0.0353883f, true},
      {"H2", "H ", 1.0f, 0.0424659f, false},   {"O2", "O ", 0.75f, 0.035f, false},
      {"C101", "C ", 1.0f, 0.04f, false},      {"C1011", "C ", 1.0f, 0.04f, false},
  };
  ASSERT_EQ(atm.Num_Atoms, static_cast<int>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Atom_Type& a = atm.Atom[i];
    SCOPED_TRACE(expected[i].lab);
    EXPECT_EQ(a.Lab.trimmed(), expected[i].lab);
    EXPECT_EQ(a.Chem_Symb, expected[i].chem);
    EXPECT_NEAR(a.Occ, expected[i].occ, 1e-6);
    EXPECT_NEAR(a.U_Equiv, expected[i].ueq, 2e-6);
    EXPECT_NEAR(a.Biso, 78.95683f * expected[i].ueq, 2e-4);
    EXPECT_EQ(a.ThType == "aniso", expected[i].aniso);
    EXPECT_EQ(a.Mult, 4);
  }
  EXPECT_FLOAT_EQ(atm.Atom[4].X[2], -0.25f);  // -10.25: a fixed -0.25
  EXPECT_NEAR(atm.Atom[7].X[2], 0.4f, 1e-6);    // 10.4: a fixed 0.4
  // File order U11 U22 U33 U23 U13 U12, stored 11 22 33 12 13 23.
  const auto u = cell::Betaij_To_Uij(atm.Atom[0].U, cell);
  const std::array<float, 6> u_cl = {0.021f, 0.026f, 0.028f, 0.001f, 0.005f, -0.002f};
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(u[k], u_cl[k], 1e-7);
}

TEST(ShelxReader, FreeVariableCodes) {
  const std::vector<std::pair<const char*, float>> cases = {
      {"11.0", 1.0f}, {"10.5", 0.5f}, {"0.75", 0.75f}, {"21.0", 0.6f},
      {"-21.0", 0.4f}, {"20.5", 0.3f}, {"-10.25", -0.25f}, {"30.5", 0.35f},
  };
  for (const auto& [code, occ] : cases) {
    SCOPED_TRACE(code);
    const auto lines = lines_of(std::string("CELL 1 5 5 5 90 90 90\nSFAC C\nFVAR 1.0 0.6 0.7\nC1 1 0.1 0.2 0.3 ") +
                                code + " 0.02\n");
    Cell_Type cell;
    SpaceGroup_Type spg;
    Atom_List_Type atm;
    Clear_Error_FileFormats();
    Read_Shx_Structure(lines, static_cast<int>(lines.size()), cell, spg, atm);
    ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
    ASSERT_EQ(atm.Num_Atoms, 1);
    EXPECT_NEAR(atm.Atom[0].Occ, occ, 1e-6);
  }
  const auto lines = lines_of("CELL 1 5 5 5 90 90 90\nSFAC C\nFVAR 1.0\nC1 1 0.1 0.2 0.3 41.0 0.02\nC2 7 0 0 0\n");
  Cell_Type cell;
  SpaceGroup_Type spg;
  Atom_List_Type atm;
  Clear_Error_FileFormats();
  Read_Shx_Structure(lines, static_cast<int>(lines.size()), cell, spg, atm);
  EXPECT_TRUE(FileFormats_Error);
  // A coordinate far beyond any free variable (found by fuzzing: the integer
  // part of the code overflowed) is an error, not undefined behaviour.
  const auto huge = lines_of("CELL 1 5 5 5 90 90 90\nSFAC C\nC1 1 -3e10 0 0\n");
  Clear_Error_FileFormats();
  Read_Shx_Structure(huge, 3, cell, spg, atm);
  EXPECT_TRUE(FileFormats_Error);
  EXPECT_EQ(atm.Num_Atoms, 0);
  const auto nocell = lines_of("REM cell 1 2 3 4 5 6 7\nSFAC C\nC1 1 0 0 0\n");
  Read_Shx_Structure(nocell, 3, cell, spg, atm);
  EXPECT_TRUE(FileFormats_Error);
  EXPECT_EQ(atm.Num_Atoms, 0);
}

// An atom line the reader must reject (a free variable beyond FVAR, an SFAC
// number without a type) is dropped with a message naming it and its line;
// the other atoms are still completed (multiplicity and B from U).
TEST(ShelxReader, RejectedAtomLeavesTheOthersComplete) {
  struct Case {
    const char* bad_line;
    const char* message;
  };
  const Case cases[] = {
      {"C2 1 0.3 0.1 0.2 41.0 0.03", " => Atom C2 names a free variable beyond FVAR (line 6)"},
      {"C2 7 0.3 0.1 0.2 11.0 0.03", " => SFAC number 7 of atom C2 is not a type of the SFAC line (line 6)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bad_line);
    const auto lines = lines_of(std::string("CELL 0.71073 5 6 7 90 90 90\nLATT 1\nSFAC C O\nFVAR 1.0\n"
                                            "C1 1 0.0 0.0 0.0 10.5 0.02\n") +
                                c.bad_line + "\nO1 2 0.1 0.2 0.3 11.0 0.04\nHKLF 4\n");
    Cell_Type cell;
    SpaceGroup_Type spg;
    Atom_List_Type atm;
    Clear_Error_FileFormats();
    Read_Shx_Structure(lines, static_cast<int>(lines.size()), cell, spg, atm);
    EXPECT_TRUE(FileFormats_Error);
    EXPECT_EQ(FileFormats_Error_Text.trimmed(), c.message);
    ASSERT_EQ(atm.Num_Atoms, 2);
    // P -1: the origin is an inversion centre (multiplicity 1), a general
    // position has 2.
    EXPECT_EQ(atm.Atom[0].Lab.trimmed(), "C1");
    EXPECT_EQ(atm.Atom[0].Mult, 1);
    EXPECT_NEAR(atm.Atom[0].Biso, 78.95683f * 0.02f, 1e-5f);
    EXPECT_EQ(atm.Atom[1].Lab.trimmed(), "O1");
    EXPECT_EQ(atm.Atom[1].Mult, 2);
    EXPECT_NEAR(atm.Atom[1].Biso, 78.95683f * 0.04f, 1e-5f);
  }
}

// An anisotropic line ending in '=' whose continuation line is missing (or
// holds what is no number) is no atom, and is reported with its line rather
// than lost without a word; the atom on the next line is still read.
TEST(ShelxReader, ContinuationLineMissingLeavesTheNextAtom) {
  const auto lines = lines_of(
      "CELL 0.71073 5 6 7 90 90 90\nLATT 1\nSFAC C CL\nFVAR 1.0\n"
      "CL1 2 0.1 0.2 0.3 11.0 0.02 0.03 0.04 =\n"
      "C1 1 0.3 0.1 0.2 11.0 0.03\n"
      "C2 1 0.4 0.2 0.1 11.0 0.02 0.03 0.04 =\n  0.001 0.002 0.003\n"
      "HKLF 4\n");
  Cell_Type cell;
  SpaceGroup_Type spg;
  Atom_List_Type atm;
  Clear_Error_FileFormats();
  Read_Shx_Structure(lines, static_cast<int>(lines.size()), cell, spg, atm);
  ASSERT_EQ(atm.Num_Atoms, 2);
  EXPECT_EQ(atm.Atom[0].Lab.trimmed(), "C1");
  EXPECT_NEAR(atm.Atom[0].Biso, 78.95683f * 0.03f, 1e-5f);
  EXPECT_EQ(atm.Atom[1].Lab.trimmed(), "C2");
  EXPECT_EQ(atm.Atom[1].ThType, "aniso");
  EXPECT_TRUE(FileFormats_Error);
  EXPECT_EQ(FileFormats_Error_Text.trimmed(),
            " => Atom CL1 is continued with '=' but its continuation is missing or cannot be read (line 5)");
  // At the end of the file, and with a word that is no number.
  for (const std::string last :
       {"C3 1 0.1 0.2 0.3 11.0 0.02 0.03 0.04 =\n", "C3 1 0.1 0.2 0.3 11.0 0.02 0.03 0.04 =\n  0.001 x 0.003\n"}) {
    SCOPED_TRACE(last);
    const auto more = lines_of("CELL 0.71073 5 6 7 90 90 90\nLATT 1\nSFAC C\nC1 1 0.3 0.1 0.2 11.0 0.03\n" + last);
    Clear_Error_FileFormats();
    Read_Shx_Structure(more, static_cast<int>(more.size()), cell, spg, atm);
    EXPECT_TRUE(FileFormats_Error);
    EXPECT_NE(FileFormats_Error_Text.view().find("Atom C3 is continued with '='"), std::string_view::npos)
        << FileFormats_Error_Text.view();
    EXPECT_EQ(atm.Num_Atoms, 1);
  }
}

TEST(ShelxReader, AnglesThatCloseNoCellAreRefused) {
  // 1 - cos^2 a - cos^2 b - cos^2 c + 2 cos a cos b cos c < 0: no cell,
  // though each angle lies between 0 and 180 degrees.
  const auto lines = lines_of("CELL 0.71073 5 6 7 10 10 100\nLATT 1\nSFAC C\nC1 1 0.1 0.2 0.3 11.0 0.02\nHKLF 4\n");
  Cell_Type cell;
  SpaceGroup_Type spg;
  Atom_List_Type atm;
  Clear_Error_FileFormats();
  Read_Shx_Structure(lines, static_cast<int>(lines.size()), cell, spg, atm);
  EXPECT_TRUE(FileFormats_Error);
  EXPECT_EQ(FileFormats_Error_Text.trimmed(), " => The CELL line's angles 10.000 10.000 100.000 close no cell");
  EXPECT_EQ(atm.Num_Atoms, 0);
}

TEST(ShelxReader, LatticeCodesWithoutSymm) {
  const std::vector<std::pair<int, int>> cases = {{1, 2}, {-1, 1}, {4, 8}, {5, 4}, {-7, 2}, {3, 6}, {2, 4}};
  for (const auto& [latt, m] : cases) {
    SCOPED_TRACE(latt);
    const auto lines = lines_of("CELL 1 5 5 5 90 90 90\nLATT " + std::to_string(latt) + "\nSFAC C\nC1 1 0.1 0.2 0.3\n");
    Cell_Type cell;
    SpaceGroup_Type spg;
    Atom_List_Type atm;
    Clear_Error_FileFormats();
    Read_Shx_Structure(lines, static_cast<int>(lines.size()), cell, spg, atm);
    ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
    EXPECT_EQ(spg.Multiplicity, m);
    ASSERT_EQ(atm.Num_Atoms, 1);
    EXPECT_FLOAT_EQ(atm.Atom[0].Occ, 1.0f);  // no occupation factor: a full site, as the format defaults
    EXPECT_EQ(atm.Atom[0].Mult, m);
  }
}

// A code outside 1..7 names no lattice: read as P it would lose the centring
// meant. The most negative int has no opposite and is refused as well.
TEST(ShelxReader, LatticeCodeOutOfRangeIsRefused) {
  for (const std::string& code :
       {std::string("9"), std::string("0"), std::string("-8"), std::to_string(std::numeric_limits<int>::min())}) {
    SCOPED_TRACE(code);
    const auto lines =
        lines_of("CELL 1 5 5 5 90 90 90\nZERR 2 0 0 0 0 0 0\nLATT " + code + "\nSFAC C\nC1 1 0.1 0.2 0.3\n");
    Cell_Type cell;
    SpaceGroup_Type spg;
    Atom_List_Type atm;
    Clear_Error_FileFormats();
    Read_Shx_Structure(lines, static_cast<int>(lines.size()), cell, spg, atm);
    EXPECT_TRUE(FileFormats_Error);
    EXPECT_EQ(FileFormats_Error_Text.trimmed(),
              " => LATT " + code + " is no lattice code (1 to 7, negative without a centre of symmetry) (line 3)");
    EXPECT_EQ(atm.Num_Atoms, 0);
  }
}

// An atom line with a mistyped number (a letter O for a zero) is reported
// with its line, not dropped without a word; the other atoms are read, and
// instructions the reader ignores ('WGHT', 'OMIT h k l') are no atom lines.
TEST(ShelxReader, MistypedAtomLineIsReported) {
  struct Case {
    const char* line;
    const char* message;  // empty: no message, the line is no atom
  };
  const Case cases[] = {
      {"C1 1 0.1 0.2 O.3 11.0 0.02", " => Atom C1: 'O.3' is not a number (line 5)"},
      {"C1 1 0.1 0.2 0.3 11.0 0.02x", " => Atom C1: '0.02x' is not a number (line 5)"},
      {"C1 1 0.1 0.2 0.3 11.0 0.02 0.03 0,04 0 0 0", " => Atom C1: '0,04' is not a number (line 5)"},
      {"OMIT 2 3 1", ""},
      {"WGHT 0.1 0.2", ""},
      {"RTAB Tors C1 C2 C3 C4", ""},
      // More words than an atom line holds, all numbers as far as they are
      // kept (found by fuzzing: the scan ran past the sixteen words kept).
      {"C1 1 0.1 0.2 0.3 11.0 0.02 1 1 1 1 1 1 1 1 1 1 1 1 x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto lines = lines_of(std::string("CELL 0.71073 5 6 7 90 90 90\nLATT 1\nSFAC C O\nFVAR 1.0\n") + c.line +
                                "\nO1 2 0.2 0.3 0.4 11.0 0.03\nHKLF 4\n");
    Cell_Type cell;
    SpaceGroup_Type spg;
    Atom_List_Type atm;
    Clear_Error_FileFormats();
    Read_Shx_Structure(lines, static_cast<int>(lines.size()), cell, spg, atm);
    EXPECT_EQ(FileFormats_Error_Text.trimmed(), c.message);
    ASSERT_EQ(atm.Num_Atoms, 1);
    EXPECT_EQ(atm.Atom[0].Lab.trimmed(), "O1");
  }
}

struct GroupCase {
  const char* symbol;
  int number;
  int m;
  int latt;
};

void PrintTo(const GroupCase& g, std::ostream* os) {
  *os << g.symbol << " (" << g.number << ", " << g.m << " operators, LATT " << g.latt << ")";
}

class ShelxWriteRead : public ::testing::TestWithParam<GroupCase> {};

TEST_P(ShelxWriteRead, ReturnsTheStructure) {
  const GroupCase& g = GetParam();
  Cell_Type cell;
  cell::Set_Unit_Cell({5.1f, 6.2f, 7.3f}, {90.0f, g.number <= 15 ? 101.5f : 90.0f, 90.0f}, cell);
  if (g.number == 141) cell::Set_Unit_Cell({6.6f, 6.6f, 6.0f}, {90.0f, 90.0f, 90.0f}, cell);
  if (g.number == 166) cell::Set_Unit_Cell({4.3f, 4.3f, 30.4f}, {90.0f, 90.0f, 120.0f}, cell);
  SpaceGroup_Type spg;
  Build_SpaceGroup(g.symbol, spg);
  ASSERT_EQ(spg.Multiplicity, g.m);
  Atom_List_Type atm;
  atoms::Allocate_Atom_List(3, atm);
  const std::array<Vec3<float>, 3> pos = {Vec3<float>{0.1234f, 0.2345f, 0.3456f}, Vec3<float>{0.0f, 0.0f, 0.0f},
                                          Vec3<float>{0.4f, 0.15f, 0.05f}};
  const std::array<const char*, 3> labels = {"Fe1", "O1", "Fe2x"};
  for (std::size_t k = 0; k < 3; ++k) {
    atm.Atom[k].Lab = labels[k];
    atm.Atom[k].Chem_Symb = k == 1 ? "O " : "Fe";
    atm.Atom[k].X = pos[k];
    atm.Atom[k].Mult = symmetry::Get_Site_Multiplicity(pos[k], spg);
    atm.Atom[k].Occ = static_cast<float>(atm.Atom[k].Mult) / static_cast<float>(g.m) * (k == 2 ? 0.5f : 1.0f);
  }
  const std::string path = test::scratch(std::string("group_") + std::to_string(g.number) + ".ins");
  Write_Shx_File(path, 2, "round trip", 0.71073f, 4, cell, spg, atm);
  ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
  const auto text = lines_of(test::read_text(path));
  EXPECT_EQ(textio::trim_right(text[3]), "LATT " + textio::fmt_i(g.latt, 2));
  Cell_Type c2;
  SpaceGroup_Type s2;
  Atom_List_Type a2;
  Read_Structure_File(path, c2, s2, a2, "SHX");
  ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
  EXPECT_EQ(s2.Multiplicity, g.m);
  EXPECT_EQ(s2.Group_Number, g.number);
  ASSERT_EQ(a2.Num_Atoms, 3);
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(labels[k]);
    EXPECT_EQ(a2.Atom[k].Lab.trimmed(), labels[k]);
    EXPECT_EQ(a2.Atom[k].Chem_Symb, atm.Atom[k].Chem_Symb);
    for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(a2.Atom[k].X[j], pos[k][j], 1e-5);
    EXPECT_NEAR(a2.Atom[k].Occ, atm.Atom[k].Occ, 1e-5);
    EXPECT_EQ(a2.Atom[k].Mult, atm.Atom[k].Mult);
  }
}

INSTANTIATE_TEST_SUITE_P(Groups, ShelxWriteRead,
                         ::testing::Values(GroupCase{"P 21/c", 14, 4, 1}, GroupCase{"C 2/c", 15, 8, 7},
                                           GroupCase{"P 21 21 21", 19, 4, -1},
                                           GroupCase{"I 41/a m d :2", 141, 32, 2},
                                           GroupCase{"R -3 m :H", 166, 36, 3}),
                         [](const ::testing::TestParamInfo<GroupCase>& p) {
                           return "Number" + std::to_string(p.param.number);
                         });

TEST(ShelxWriter, LayoutAndOriginOffTheCentre) {
  Cell_Type cell;
  cell::Set_Unit_Cell({5.0f, 6.0f, 7.0f}, {90.0f, 90.0f, 90.0f}, cell, std::nullopt,
                         Vec3<float>{0.001f, 0.002f, 0.003f}, Vec3<float>{0.0f, 0.0f, 0.0f});
  SpaceGroup_Type spg;
  Build_SpaceGroup("P 21 21 21", spg);
  Atom_List_Type atm;
  atoms::Allocate_Atom_List(1, atm);
  atm.Atom[0].Lab = "Zn1";
  atm.Atom[0].Chem_Symb = "Zn";
  atm.Atom[0].X = {0.1f, 0.2f, 0.3f};
  atm.Atom[0].Occ = 0.5f;
  const std::string path = test::scratch("layout.ins");
  Write_Shx_File(path, 2, "layout", 1.5406f, 4, cell, spg, atm);
  EXPECT_EQ(test::read_text(path), R"(TITL layout
CELL  1.54060   5.0000   6.0000   7.0000 90.000 90.000 90.000
ZERR   4       0.0010  0.0020  0.0030  0.000  0.000  0.000
LATT -1
SYMM X+1/2,-Y+1/2,-Z                                   
SYMM -X,Y+1/2,-Z+1/2                                   
SYMM -X+1/2,-Y,Z+1/2                                   
SFAC Zn
UNIT 2
L.S. 10
FVAR 1.0
WGHT 0.2
FMAP 2
Zn1   1    0.10000    0.20000    0.30000   10.50000
HKLF 4
END 
)");
  // A centre of symmetry off the origin cannot be written with a LATT code.
  SpaceGroup_Type off;
  Build_SpaceGroup("", off, std::vector<std::string>{"-x+1/2,-y+1/2,-z+1/2"}, 1, "GEN");
  ASSERT_EQ(off.Centric_Code, 0);
  Write_Shx_File(path, 2, "off", 1.5406f, 4, cell, off, atm);
  EXPECT_TRUE(FileFormats_Error);
  EXPECT_EQ(lines_of(test::read_text(path)).size(), 4u);
}

}  // namespace
}  // namespace tavelox::structure_io
