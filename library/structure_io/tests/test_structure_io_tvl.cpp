// The library's own structure file: line parsers, the job description, the
// phase reader (groups from SPGR, GEN or SYMM lines) and writer-reader round trips.
#include <gtest/gtest.h>

#include <cmath>

#include "foundations/strings_scanner.h"
#include "foundations/textio_units.h"
#include "spacegroups/symmetry_build.h"
#include "structure_io/structure_io.h"
#include "structure_io/tests/test_structure_io_support.h"

namespace tavelox::structure_io {
namespace {

using test::lines_of;

// Each row is one ATOM line with the fields expected from it. After the coordinates come B,
// occupancy, spin and charge, which may be left off from the right.
TEST(TvlLines, AtomLines) {
  struct Case {
    std::string line;
    std::string lab, chem, sfac, info;
    std::array<float, 3> x;
    float biso, biso_std, occ, charge;
  };
  // In the second row 0.5(1) means a deviation of 1 in the last decimal, 0.1, and the charge 3
  // comes from FE3+. A charge column of -1.5 wins over the symbol O2-, but a column of 0.0 leaves
  // the -2 of O-2 standing. Text after '#' becomes the information with its leading blank, even
  // when '#' touches the number.
  const std::vector<Case> cases = {
      {"ATOM O1 O 0.1 0.2 0.3", "O1", "O ", "O", "None", {0.1f, 0.2f, 0.3f}, 0, 0, 0, 0},
      {"ATOM Fe1 FE3+ 0.0 0.0 0.0 0.5(1) 1.0", "Fe1", "Fe", "FE3+", "None", {0, 0, 0}, 0.5f, 0.1f, 1.0f, 3},
      {"ATOM Oxygen12 O 0.1 0.2 0.3", "Oxygen12", "O ", "O", "None", {0.1f, 0.2f, 0.3f}, 0, 0, 0, 0},
      {"ATOM O1 O2- 0.1 0.2 0.3 1.0 1.0 0.0 -1.5", "O1", "O ", "O2-", "None", {0.1f, 0.2f, 0.3f}, 1, 0, 1, -1.5f},
      {"ATOM O1 O-2 0.1 0.2 0.3 1.0 1.0 0.0 0.0", "O1", "O ", "O-2", "None", {0.1f, 0.2f, 0.3f}, 1, 0, 1, -2},
      {"ATOM O1 O 0.1 0.2 0.3 0.7 # apical", "O1", "O ", "O", " apical", {0.1f, 0.2f, 0.3f}, 0.7f, 0, 0, 0},
      {"ATOM O1 O 0.1 0.2 0.3 0.7# apical", "O1", "O ", "O", " apical", {0.1f, 0.2f, 0.3f}, 0.7f, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string line = c.line;
    Atom_Type a;
    Parse_Tvl_Atom_Line(line, a);
    ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
    EXPECT_EQ(a.Lab.trimmed(), c.lab);
    EXPECT_EQ(a.Chem_Symb, c.chem);
    EXPECT_EQ(a.Sfac_Symb.trimmed(), c.sfac);
    EXPECT_EQ(a.Atm_Info.trimmed(), c.info);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(a.X[k], c.x[k]);
    EXPECT_FLOAT_EQ(a.Biso, c.biso);
    EXPECT_NEAR(a.Biso_Std, c.biso_std, 1e-7);
    EXPECT_FLOAT_EQ(a.Occ, c.occ);
    EXPECT_FLOAT_EQ(a.Charge, c.charge);
    EXPECT_EQ(a.ThType, "isotr");
  }
  // Two coordinates are one too few. The next call runs without clearing the error first, so its
  // message has to take the place of this one.
  std::string bad = "ATOM O1 O 0.1 0.2";
  Atom_Type a;
  Parse_Tvl_Atom_Line(bad, a);
  EXPECT_EQ(FileFormats_Error_Text.trimmed(), "Error reading Coordinates of atom:O1");
  bad = "ATOX O1 O 0.1 0.2 0.3";
  Parse_Tvl_Atom_Line(bad, a);
  EXPECT_EQ(FileFormats_Error_Text.trimmed(), " Error reading the ATOM keyword");
}

// An anisotropic line belongs to the ATOM line above it. It may be indented, as the beta line of
// C1 is, whereas ATOM must start in the first column.
TEST(TvlLines, AtomBlockWithAnisotropicLines) {
  const auto lines = lines_of(
      "ATOM C1 C 0.1 0.2 0.3\n  beta 0.01 0.02 0.03 0.001 0.002 0.003\n ATOM C2 C 0.1 0.2 0.3\n"
      "ATOM C3 C 0.4 0.5 0.6\nU_IJ 0.01 0.02 0.03 0.001 0.002\nATOM C4 C 0.5 0.5 0.5\n");
  Atom_List_Type atm;
  // The line range counts from 1 and includes its last line, hence 1 to size() and not 0 to size()
  // - 1.
  Parse_Tvl_Atoms(lines, 1, static_cast<int>(lines.size()), atm);
  ASSERT_EQ(atm.Num_Atoms, 2);  // indented C2 is not an atom line, C3 has a bad U_IJ line
  EXPECT_EQ(atm.Atom[0].Lab.trimmed(), "C1");
  EXPECT_EQ(atm.Atom[0].ThType, "aniso");
  EXPECT_EQ(atm.Atom[0].Utype, "beta");
  EXPECT_FLOAT_EQ(atm.Atom[0].U[5], 0.003f);
  EXPECT_EQ(atm.Atom[1].Lab.trimmed(), "C4");
  EXPECT_TRUE(FileFormats_Error);
  EXPECT_EQ(FileFormats_Error_Text.trimmed(),
            "  Error reading the anisotropic thermal parameters of atom:C3 (line 5)");
}

// The title holds both "cell" and "spaceg", and a commented CELL line stands before the real one,
// so a search for keywords anywhere in a line would pick up the wrong text.
TEST(TvlLines, KeywordsOnlyAsTheFirstWord) {
  const auto lines = lines_of(
      "TITLE cell refinement of a spaceg test\n! CELL 1 1 1 90 90 90\nCELL 5 6 7 90 91 92\n"
      "WAVE 1.5406 1.5444\nRNGSL 0.8\nSPACEGROUP P 21/c\nTRANS a+b,-a+b,c;1/2,0,0\n");
  const int n = static_cast<int>(lines.size());
  std::array<float, 6> cell{};
  Parse_Tvl_Cell_Values(lines, 1, n, cell);
  ASSERT_FALSE(FileFormats_Error);
  // 92 is the last angle of the real CELL line; the commented line would have given 90.
  EXPECT_FLOAT_EQ(cell[5], 92.0f);
  float l1 = 0, l2 = 0, r = 0;
  Parse_Tvl_Wave(lines, 1, n, l1, l2, r);
  EXPECT_FLOAT_EQ(l2, 1.5444f);
  // WAVE gives two wavelengths and no ratio, so the ratio expected is the default 0.5.
  EXPECT_FLOAT_EQ(r, 0.5f);
  // Both limits start at -1 to show that the parser sets them. A single number after RNGSL is the
  // upper limit, and the lower one becomes 0.
  float s1 = -1, s2 = -1;
  Parse_Tvl_Rngsl(lines, 1, n, s1, s2);
  EXPECT_FLOAT_EQ(s1, 0.0f);
  EXPECT_FLOAT_EQ(s2, 0.8f);
  std::string spg(20, ' ');
  Parse_Tvl_Spgr(lines, 1, n, spg);
  EXPECT_EQ(textio::trim_right(spg), "P 21/c");
  Mat3<float> m{};
  Vec3<float> o{};
  Parse_Tvl_Trans(lines, 1, n, m, o);
  ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
  // Rows of the matrix are the new axes: the second, -a+b, has -1 in its a column. The part after
  // the semicolon is the origin shift, with 1/2 read as a fraction.
  EXPECT_FLOAT_EQ(m[1][0], -1.0f);
  EXPECT_FLOAT_EQ(o[0], 0.5f);
  // Without a WAVE line both wavelengths get the default 1.54056, replacing the values left from
  // the call above. The job reader has a slightly different default, 1.5405.
  const auto none = lines_of("TITLE x\n");
  Parse_Tvl_Wave(none, 1, 1, l1, l2, r);
  EXPECT_FLOAT_EQ(l1, 1.54056f);
  EXPECT_FLOAT_EQ(l2, 1.54056f);
  Parse_Tvl_Trans(lines_of("TRANS\n"), 1, 1, m, o);
  EXPECT_EQ(FileFormats_Error_Text.trimmed(), " Bad matrix/origin setting...");
}

TEST(TvlJob, DefaultsAndPatterns) {
  Job_Info_Type job;
  const auto empty = lines_of("CELL 1 1 1 90 90 90\n");
  // The range 1 to 0 is empty, so the CELL line is not looked at and everything comes from the
  // defaults. The upper d limit must be finite even so.
  Read_Tvl_Job(empty, 1, 0, job);
  EXPECT_EQ(job.Title.trimmed(), " General Job: Tavelox");
  EXPECT_EQ(job.Num_Patt, 1);
  EXPECT_EQ(job.Pat_Type[0].trimmed(), "XRAY_2THE");
  EXPECT_FLOAT_EQ(job.Lambda[0][1], 1.5405f);
  EXPECT_TRUE(std::isfinite(job.Range_D[0][1]));
  const auto lines = lines_of(
      "title my job\nNPATT 3\nPHASE_1 Quartz low\nCMDL    run fast\n"
      "PATT_1 XRAY_2THE 0.0 0.0 0.5 100 50\nPATT_2 NEUT_TOF 1000 0 5000 0 0\nPATT_3 NEUT_TOF 6000 -2 2000 20000 0\n"
      "PATT_4 XRAY_ENER 0 0 0 0 0\n");
  // PATT_4 goes beyond NPATT 3, and the count expected is 4, so the PATT_ lines can raise the
  // number declared. The title comes back in capitals, while phase names and commands keep their
  // case.
  Read_Tvl_Job(lines, 1, static_cast<int>(lines.size()), job);
  ASSERT_EQ(strings::FindFMT_Error_Code, 0);
  EXPECT_EQ(job.Title.trimmed(), "MY JOB");
  EXPECT_EQ(job.Num_Patt, 4);
  EXPECT_EQ(job.Phase_Name[0].trimmed(), "Quartz low");
  EXPECT_EQ(job.Cmd[0].trimmed(), "run fast");
  // PATT_1 gives zero wavelengths, which are replaced by 1.5405, and the ratio 0.5 becomes 0. Its
  // upper limit 50 lies below the lower limit 100, so 120 is expected instead.
  EXPECT_FLOAT_EQ(job.Lambda[0][0], 1.5405f);
  EXPECT_FLOAT_EQ(job.Ratio[0], 0.0f);
  EXPECT_FLOAT_EQ(job.Range_2Theta[0][1], 120.0f);
  // TOF with Dtt2 = 0: d = t/Dtt1; lower 5000 and upper 0 give the upper limit 10000.
  EXPECT_FLOAT_EQ(job.Range_TOF[1][1], 10000.0f);
  EXPECT_NEAR(job.Range_D[1][0], 5.0f, 1e-5);
  EXPECT_NEAR(job.Range_D[1][1], 10.0f, 1e-5);
  // sin(theta)/lambda is 1/(2d), so its upper limit belongs to the smallest d: 1/(2 * 5) = 0.1.
  EXPECT_NEAR(job.Range_Stl[1][1], 0.1f, 1e-6);
  // t = Dtt1 d + Dtt2 d^2 is satisfied by the limits.
  for (int k = 0; k < 2; ++k) {
    // Pattern 3 has a quadratic term, so the limits are put back into the equation. Times 2000 and
    // 20000 belong to d near 0.333 and 3.337; the other root of the quadratic, near 3000,
    // satisfies the equation too but is no sensible spacing.
    const float d = job.Range_D[2][static_cast<std::size_t>(k)];
    EXPECT_NEAR(6000.0f * d - 2.0f * d * d, job.Range_TOF[2][static_cast<std::size_t>(k)], 0.05f);
  }
  // All values of PATT_4 are zero. Its d limits are then expected at 6.2 and 1240, not at infinity
  // from a division by zero.
  EXPECT_NEAR(job.Range_D[3][0], 12.4f / 2.0f, 1e-5);
  EXPECT_NEAR(job.Range_D[3][1], 12.4f / 0.01f, 1e-2);
  for (const auto* v : {&job.Range_D, &job.Range_Stl, &job.Range_Q})
    for (const auto& p : *v) EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]));
}

// Shared by the reader test and the write-then-read test. Phase 1 takes its group from SPGR and
// phase 2 from two generators; Al1, Mn1 and Mn2 give no occupancy, so it must be worked out from
// the site.
const char* const kTwoPhases = R"(TITLE two phases
PHASE_1 corundum-like
CELL 4.7602(2) 4.7602(2) 12.9933(5) 90 90 120
SPGR R -3 c
ATOM Al1 AL3+ 0 0 0.35216 0.3
ATOM O1 O 0.30624 0 0.25 0.4(1) 1.0
PHASE_2 generated
CELL 5.0 6.0 7.0 90 100 90
GEN -x,y+1/2,-z+1/2
GEN -x,-y,-z
ATOM Mn1 MN 0.1 0.2 0.3
ATOM Mn2 MN 0 0 0
U_IJ 0.01 0.02 0.03 0.001 0.002 0.003
)";

TEST(TvlReader, PhasesByNumberAndGroupsFromSpgrOrGen) {
  const auto lines = lines_of(kTwoPhases);
  const int n = static_cast<int>(lines.size());
  Cell_Type cell;
  SpaceGroup_Type spg;
  Atom_List_Type atm;
  Job_Info_Type job;
  Clear_Error_FileFormats();
  // The 1 picks the phase, and the job description is filled only because a pointer to it is
  // passed.
  Read_Tvl_Structure(lines, n, cell, spg, atm, std::nullopt, 1, &job);
  ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
  EXPECT_EQ(job.Phase_Name[0].trimmed(), "corundum-like");
  EXPECT_NEAR(cell.Cell_Lengths_Std[2], 0.0005f, 1e-7);
  EXPECT_EQ(spg.Group_Number, 167);
  EXPECT_EQ(spg.Multiplicity, 36);
  ASSERT_EQ(atm.Num_Atoms, 2);
  // Al1 lies on the threefold axis at (0, 0, z), a site with 12 positions out of 36 for the
  // general one, which gives the default occupancy 12/36.
  EXPECT_EQ(atm.Atom[0].Mult, 12);
  EXPECT_NEAR(atm.Atom[0].Occ, 12.0f / 36.0f, 1e-6);
  EXPECT_FLOAT_EQ(atm.Atom[1].Occ, 1.0f);  // given occupancies stay
  EXPECT_FLOAT_EQ(atm.Atom[0].Charge, 3.0f);

  // The cell, group and atoms of phase 1 are passed in again and must be replaced completely. The
  // screw axis and the centre generate the four operators of group 14.
  Read_Tvl_Structure(lines, n, cell, spg, atm, std::nullopt, 2);
  ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
  EXPECT_EQ(spg.Group_Number, 14);
  EXPECT_EQ(spg.Multiplicity, 4);
  ASSERT_EQ(atm.Num_Atoms, 2);
  EXPECT_EQ(atm.Atom[0].Mult, 4);
  EXPECT_FLOAT_EQ(atm.Atom[0].Occ, 1.0f);
  // Mn2 sits on the inversion centre, so only 2 of 4 positions are distinct and its default
  // occupancy is 2/4.
  EXPECT_EQ(atm.Atom[1].Mult, 2);
  EXPECT_FLOAT_EQ(atm.Atom[1].Occ, 0.5f);
  // U_IJ values are converted to beta on reading, so they have to be converted back with the
  // phase's cell before they can be compared with the 0.02 of the file.
  EXPECT_EQ(atm.Atom[1].Utype, "beta");
  const auto u = cell::Betaij_To_Uij(atm.Atom[1].U, cell);
  EXPECT_NEAR(u[1], 0.02f, 1e-7);

  Read_Tvl_Structure(lines, n, cell, spg, atm, std::nullopt, 3);
  EXPECT_EQ(FileFormats_Error_Text.trimmed(), " => Phase 3 is not in this file (2 phases)");
}

// The four operators are a complete list, identified as group 16 although the cell has a cubic
// shape. The origin is left in place by all of them: multiplicity 1, occupancy 1/4.
TEST(TvlReader, GroupFromSymmLinesAndErrors) {
  const auto lines = lines_of(
      "CELL 4 4 4 90 90 90\nSYMM x,y,z\nSYMM -x,-y,z\nSYMM -x,y,-z\nSYMM x,-y,-z\nATOM A1 C 0 0 0\n");
  Cell_Type cell;
  SpaceGroup_Type spg;
  Atom_List_Type atm;
  Read_Tvl_Structure(lines, static_cast<int>(lines.size()), cell, spg, atm);
  ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
  EXPECT_EQ(spg.Multiplicity, 4);
  EXPECT_EQ(spg.Group_Number, 16);
  EXPECT_FLOAT_EQ(atm.Atom[0].Occ, 0.25f);
  // The word "cell" inside the title is no CELL line. With no such line to point at, the message
  // carries no line number.
  const auto nocell = lines_of("TITLE cell refinement\nSPGR P 1\n");
  Read_Tvl_Structure(nocell, 2, cell, spg, atm);
  EXPECT_EQ(FileFormats_Error_Text.trimmed(), " Bad Cell Parameters...");
  const auto nogroup = lines_of("CELL 4 4 4 90 90 90\nATOM A1 C 0 0 0\n");
  Read_Tvl_Structure(nogroup, 2, cell, spg, atm);
  EXPECT_EQ(FileFormats_Error_Text.trimmed(), " Problems reading the Space Group symbol/number");
  EXPECT_EQ(atm.Num_Atoms, 0);
}

// Six numbers that make no cell are refused with the cell's message and its
// line, the group and the atoms left empty, instead of a cell of no volume.
TEST(TvlReader, CellWithoutVolumeIsRefused) {
  // The first two rows have lengths that are zero or negative. With gamma at 180, or all angles at
  // 120, the cell is flat: for 120 the expression is 1 - 3/4 - 1/4 = 0. In the last row beta
  // exceeds alpha + gamma by only 0.23 degrees, so it tests the limit closely.
  for (const char* cell_line :
       {"CELL 0 0 0 90 90 90", "CELL 5 5 -5 90 90 90", "CELL 5 5 5 90 90 180", "CELL 5 5 5 120 120 120",
        // angles that close no cell (1 - cos^2 a - cos^2 b - cos^2 c + 2 cos a cos b cos c < 0)
        "CELL 5 5 5 10 10 100", "CELL 0.1505 5.2116 5.3173 9.0 99.23 90.0"}) {
    SCOPED_TRACE(cell_line);
    const auto lines = lines_of(std::string("TITLE no cell\n") + cell_line + "\nSPGR P 1\nATOM A1 C 0 0 0\n");
    Cell_Type cell;
    SpaceGroup_Type spg;
    Atom_List_Type atm;
    Read_Tvl_Structure(lines, static_cast<int>(lines.size()), cell, spg, atm);
    EXPECT_TRUE(FileFormats_Error);
    EXPECT_EQ(FileFormats_Error_Text.trimmed(), " Bad Cell Parameters... (line 2)");
    EXPECT_EQ(atm.Num_Atoms, 0);
  }
}

// A symbol the group builder refuses names the SPGR line, with or without
// atoms to complete.
TEST(TvlReader, UnbuildableSymbolNamesItsLine) {
  for (const char* atoms : {"ATOM A1 C 0 0 0\n", ""}) {
    SCOPED_TRACE(atoms);
    const auto lines = lines_of(std::string("TITLE bad group\nCELL 5 5 5 90 90 120\nSPGR R -3 q\n") + atoms);
    Cell_Type cell;
    SpaceGroup_Type spg;
    Atom_List_Type atm;
    Read_Tvl_Structure(lines, static_cast<int>(lines.size()), cell, spg, atm);
    EXPECT_TRUE(FileFormats_Error);
    const std::string text(FileFormats_Error_Text.trimmed());
    // The builder's own reason follows this prefix and is not compared; rfind from position 0 with
    // result 0 means that the text starts with it.
    EXPECT_EQ(text.rfind(" => The space group could not be built: ", 0), 0u) << text;
    EXPECT_NE(text.find("(line 3)"), std::string::npos) << text;
    EXPECT_EQ(atm.Num_Atoms, 0);
  }
}

// A SYMM list that is no group is refused with the builder's reason and the
// line of the first SYMM, instead of reading the atoms with a partial group.
TEST(TvlReader, SymmListsThatAreNoGroupAreRefused) {
  struct Case {
    const char* symm;
    const char* message;
  };
  const Case cases[] = {
      {"SYMM x,y,z\nSYMM -x,-y,z\nSYMM -x,y,z\n",
       " => SYMM operators from line 2: Not a space group: the product of -x,-y,z and -x,y,z is missing"},
      {"SYMM -x,-y,z\n", " => SYMM operators from line 2: Not a space group: the identity is missing"},
      {"SYMM x,y,z\nSYMM x,y,z\n", " => SYMM operators from line 2: Not a space group: the identity is given more than once"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symm);
    const auto lines = lines_of(std::string("CELL 4 4 4 90 90 90\n") + c.symm + "ATOM A1 C 0.1 0.2 0.3\n");
    Cell_Type cell;
    SpaceGroup_Type spg;
    Atom_List_Type atm;
    Clear_Error_FileFormats();
    Read_Tvl_Structure(lines, static_cast<int>(lines.size()), cell, spg, atm);
    EXPECT_TRUE(FileFormats_Error);
    EXPECT_EQ(FileFormats_Error_Text.trimmed(), c.message);
    EXPECT_EQ(atm.Num_Atoms, 0);
  }
}

TEST(TvlWriter, LayoutOfTheAtomBlock) {
  Cell_Type cell;
  cell::Set_Unit_Cell({5.0f, 6.0f, 7.0f}, {90.0f, 100.0f, 90.0f}, cell);
  SpaceGroup_Type spg;
  Build_SpaceGroup("P 21/c", spg);
  Atom_List_Type atm;
  atoms::Allocate_Atom_List(2, atm);
  atm.Atom[0].Lab = "O1";
  atm.Atom[0].Chem_Symb = "O ";
  atm.Atom[0].X = {0.1f, 0.2f, 0.3f};
  // Only x gets a deviation: it is written as 0.1000(10), two digits counted in the last decimals,
  // while coordinates with a zero deviation are written without brackets.
  atm.Atom[0].X_Std = {0.001f, 0.0f, 0.0f};
  atm.Atom[0].Occ = 1.0f;
  atm.Atom[1].Lab = "Mn12a";
  atm.Atom[1].Chem_Symb = "Mn";
  atm.Atom[1].Occ = 0.5f;
  atm.Atom[1].ThType = "aniso";
  atm.Atom[1].Utype = "u_ij";
  // Stored as 11 22 33 12 13 23, so 0.001 is U13. The writer adds the same tensor as beta on a '!'
  // line, which readers skip: beta11 = 2 pi^2 * 0.01 / (5 sin 100)^2 = 0.00814.
  atm.Atom[1].U = {0.01f, 0.02f, 0.03f, 0.0f, 0.001f, 0.0f};
  ASSERT_EQ(textio::open_unit_capture(77), 0);
  Write_TVL(77, cell, spg, atm, "layout");
  ASSERT_FALSE(FileFormats_Error);
  const std::string text = textio::captured_text(77);
  textio::close_unit(77);
  // The comparison covers each character, including the blanks at the ends of lines, so an editor
  // that strips trailing blanks would make this test fail.
  EXPECT_EQ(text, R"(TITLE layout
!  Automatically generated TVL file (Write_TVL)
!         a               b               c            alpha           beta            gamma
Cell  5.00000         6.00000         7.00000         90.00000        100.00000       90.00000       
!     Space Group #  14
Spgr  P 21/c              
!       Atom  Type     x/a           y/b           z/c           Biso          Occ           Spin    Charge    Info
Atom       O1  O     0.1000(10)    0.20000       0.30000       0.00000       1.00000          0.00    0.00   # None                                    
Atom    Mn12a  Mn    0.00000       0.00000       0.00000       0.00000       0.50000          0.00    0.00   # None                                    
U_ij   0.01000       0.02000       0.03000       0.00000       0.00100       0.00000      
!Beta   0.00814       0.01097       0.01246       0.00000       0.00058       0.00000      
)");
}

TEST(TvlWriter, WriteFailureIsReported) {
  Cell_Type cell;
  SpaceGroup_Type spg;
  Atom_List_Type atm;
  // The test depends on this unit being closed; the write then has nowhere to go and must set the
  // error state.
  ASSERT_FALSE(textio::unit_is_open(321));
  Write_TVL(321, cell, spg, atm);
  EXPECT_TRUE(FileFormats_Error);
  EXPECT_TRUE(FileFormats_Error_Text.trimmed().starts_with("Write_TVL: write failed on unit 321"));
}

TEST(TvlWriter, WriteThenReadReturnsTheStructure) {
  const auto lines = lines_of(kTwoPhases);
  Cell_Type cell;
  SpaceGroup_Type spg;
  Atom_List_Type atm;
  Read_Tvl_Structure(lines, static_cast<int>(lines.size()), cell, spg, atm, std::nullopt, 2);
  ASSERT_FALSE(FileFormats_Error);
  // The empty group only marks the second pass, in which it is replaced by the real group with its
  // names removed.
  for (const SpaceGroup_Type& group : {spg, SpaceGroup_Type{}}) {
    SpaceGroup_Type g = group;
    if (g.Multiplicity == 0) {  // a group without a name goes out as its operators
      g = spg;
      // Both names have to go, because a group with a Hall symbol can be written by that symbol
      // and the operator lines would not be tested.
      g.HM_Symbol.clear();
      g.Hall_Symbol.clear();
    }
    ASSERT_EQ(textio::open_unit_capture(78), 0);
    Write_TVL(78, cell, g, atm);
    const std::string text = textio::captured_text(78);
    textio::close_unit(78);
    const auto back = lines_of(text);
    Cell_Type c2;
    SpaceGroup_Type s2;
    Atom_List_Type a2;
    Read_Tvl_Structure(back, static_cast<int>(back.size()), c2, s2, a2);
    ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
    EXPECT_EQ(s2.Multiplicity, 4);
    EXPECT_FLOAT_EQ(c2.Cell_Angles[1], 100.0f);
    ASSERT_EQ(a2.Num_Atoms, 2);
    for (int i = 0; i < 2; ++i) {
      const Atom_Type& a = atm.Atom[static_cast<std::size_t>(i)];
      const Atom_Type& b = a2.Atom[static_cast<std::size_t>(i)];
      EXPECT_EQ(a.Lab, b.Lab);
      EXPECT_EQ(a.Mult, b.Mult);
      EXPECT_FLOAT_EQ(a.Occ, b.Occ);
      // The values in the file have five decimals, so the thermal parameters are compared within
      // 1e-5 and not exactly.
      for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(a.U[k], b.U[k], 1e-5);
    }
  }
}

// Groups of no table: P 2 from SYMM lines with its axis at x = 1/24 has no
// name ("unknown") and goes out by its operators; P -1 from a GEN line with
// its centre off the origin is "Unknown" by name and goes out by its Hall
// symbol with the change of origin. Neither writes a Spgr line of the word,
// and each reads back to its group.
TEST(TvlWriter, GroupsOfNoTableGoOutByTheirHallSymbolOrOperators) {
  struct Group_Case {
    const char* name;
    const char* symmetry;
    const char* line;  // the symmetry line written
  };
  // The generator -x+1/3,-y+1/6,-z+5/6 has its centre at (1/6, 1/12, 5/12). Hall symbols give the
  // shift in twelfths, (2 1 5), and since centres repeat every half cell, 5 - 6 = -1 names the
  // same set, written as (2 1 -1).
  for (const Group_Case& c : {Group_Case{"operators", "SYMM x,y,z\nSYMM -x+1/12,-y,z\n", "SYMM -x+1/12,-y,z"},
                              Group_Case{"generators", "GEN -x+1/3,-y+1/6,-z+5/6\n", "Spgr  -P 1 (2 1 -1)"}}) {
    SCOPED_TRACE(c.name);
    const auto lines =
        lines_of(std::string("TITLE shifted\nCELL 4 5 6 90 90 90\n") + c.symmetry + "ATOM A1 C 0.1 0.2 0.3\n");
    Cell_Type cell;
    SpaceGroup_Type spg;
    Atom_List_Type atm;
    Read_Tvl_Structure(lines, static_cast<int>(lines.size()), cell, spg, atm);
    ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed();
    // A precondition of the test: a group found in the tables would be written by its ordinary
    // symbol.
    ASSERT_EQ(spg.Group_Number, 0);
    ASSERT_EQ(textio::open_unit_capture(79), 0);
    Write_TVL(79, cell, spg, atm);
    const std::string text = textio::captured_text(79);
    textio::close_unit(79);
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    const auto back = lines_of(text);
    Cell_Type c2;
    SpaceGroup_Type s2;
    Atom_List_Type a2;
    Read_Tvl_Structure(back, static_cast<int>(back.size()), c2, s2, a2);
    ASSERT_FALSE(FileFormats_Error) << FileFormats_Error_Text.trimmed() << "\n" << text;
    // Compares the groups themselves, since neither has a number or a table name to compare by.
    EXPECT_TRUE(symmetry::Equal_Space_Groups(spg, s2));
  }
}

}  // namespace
}  // namespace tavelox::structure_io
