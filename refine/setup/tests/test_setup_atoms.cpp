// Atom tables: the crystal layout as listed, the choice of layout, rigid
// groups with the degree-to-radian conversion of angles and of their limits
// (once each, in every kind of run), magnetic usage flags, the
// crystal+magnetic detail lines, the multiple-cell matrix, the magnetic-
// domain file with all labels and one file per job, the symmetry modes and
// the site symmetry of an atom; the -K flags of centred lattices and the
// complete orbits of centred groups.
#include <cmath>
#include <fstream>

#include "refine/job/job_dimensions.h"
#include "refine/setup/tests/test_setup_support.h"

namespace refine::setup::test {
namespace {

using job::Job;

// Runs the real table writer while the listing unit is captured and returns the text. The writer's
// side effects on State, the atoms and the limits remain, and several tests check them afterwards.
std::string table(int phase) {
  Captured c(kListingUnit);
  Write_Atom_Table(phase);
  return c.text();
}
bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

TEST(Atom_Tables, CrystalAtomWithBetasAsListed) {
  make_phase(1, "P -1", {4.0f, 5.0f, 6.0f, 90.0f, 90.0f, 90.0f});
  job::Atom_Record& a = add_atom(1, "O1", "O", 0.0f, 0.0f, 0.0f, 0.5f, 0.8f);
  a.N_t = 2;
  a.C[0] = 11.0f;
  a.P[12] = 0.001f;
  // The whole text is compared, so column widths and blanks count too. C[0] = 11 has to appear as
  // the first code and P[12] = 0.001 as the first beta.
  EXPECT_EQ(table(1), R"( => Initial parameters ==>
 Atom    Ntyp                  X         Y         Z         B         occ.         in  fin  Spc  Mult
                             B11       B22       B33       B12       B13       B23
 O1     O                  0.00000   0.00000   0.00000   0.80000   0.50000    0    0    0    1
                 Codes:      11.00      0.00      0.00      0.00      0.00
                 Betas:    0.00100   0.00000   0.00000   0.00000   0.00000   0.00000
                 Codes:    0.00000   0.00000   0.00000   0.00000   0.00000   0.00000
)");
  // m = 1 at the origin of P-1; M = 2 doubles the chemical occupancy.
  EXPECT_EQ(State().Site_Multiplicity[0], 1);
  // The occupation of 0.5 times 2 over a site multiplicity of 1 gives 1.0.
  EXPECT_FLOAT_EQ(State().Chemical_Occupancy[0], 1.0f);
  // The wide tolerance accepts any usual covalent radius of oxygen near 0.73 and does not tie the
  // test to one table.
  EXPECT_NEAR(State().Covalent_Radius[0], 0.73f, 0.05f);
}

// Goes through the layouts by Jbt, Isy and Hel. Rows with the same Jbt differ in one of the other
// two, which shows that these choose the layout as well: Jbt = 1 has three layouts and Jbt = -1
// has two.
TEST(Atom_Tables, ChoiceOfLayout) {
  struct Case {
    int jbt, isy, hel;
    std::string_view marker;  // a line only that layout writes
  };
  const Case cases[] = {
      {1, 2, 0, "         in  fin  Spc  Mult"},
      {1, 0, 0, "      Mxr       Myr       Mzr"},
      {1, -2, 0, " => Initial parameters (Ci-> Coefficients of basis vectors) ==>"},
      {-1, 0, 0, "      Momr     Phir     Thetr"},
      {-1, 0, 2, "       Mr        Mi        Chi"},
      {5, 0, 0, "P9-15->"},
      {10, 0, 0, "     Icod  Spc  Mult"},
      {-15, 0, 0, "     Icod   Mult "},
      {7, 0, 0, " Imm-> "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jbt);
    // All cases share one test body, so the state has to be cleared by hand; otherwise atoms and
    // phases from the previous case would remain.
    Reset_Setup_Test_State();
    make_phase(1, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f}, c.jbt);
    job::Phase(1).Isy = c.isy;
    job::Phase(1).Hel = c.hel;
    add_atom(1, "Fe1", "MFE3", 0.1f, 0.2f, 0.3f, 1.0f);
    const std::string text = table(1);
    EXPECT_TRUE(has(text, c.marker)) << text;
    // The layout for Jbt = 7 has no heading, and the marker alone would not show that.
    if (c.jbt == 7) {
      EXPECT_FALSE(has(text, "Initial parameters"));
    }
  }
}

// Three atoms cover the three outcomes: one names vector 2 but has Mag = 0, one uses vector 1
// properly, and one names vector 9 in a phase that has two.
TEST(Atom_Tables, MagneticUsageFlagsAndVectorsOutsideThePhase) {
  make_phase(1, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f}, 1);
  job::Phase(1).Nvk = 2;
  job::Atom_Record& a = add_atom(1, "Fe1", "MFE3", 0.0f, 0.0f, 0.0f, 1.0f);
  a.Mag = 0;
  a.Vek = 2;
  job::Atom_Record& b = add_atom(1, "Fe2", "MFE3", 0.5f, 0.0f, 0.0f, 1.0f);
  b.Mag = 1;
  b.Vek = 1;
  job::Atom_Record& c = add_atom(1, "Fe3", "MFE3", 0.0f, 0.5f, 0.0f, 1.0f);
  c.Mag = 1;
  c.Vek = 9;
  const std::string text = table(1);
  EXPECT_EQ(job::Phase(1).Magnetic_Vector_Flags[1], 1);
  // Vector 2 is named by an atom with Mag = 0, which must not count as use. The flags are
  // addressed by vector number from 1.
  EXPECT_EQ(job::Phase(1).Magnetic_Vector_Flags[2], 0);
  EXPECT_TRUE(has(text, " => WARNING! Atom Fe3 names propagation vector   9, not one of the   2 vectors of phase  1"));
}

// Counts the detail lines that each kind of atom brings. The same species MFE3 gives different
// lines for N_t of 3 and 5, so N_t decides there, while for N_t = 4 the species decides: five
// form-factor lines for MULT and two for DIPO.
TEST(Atom_Tables, CrystalMagneticDetailLines) {
  struct Case {
    std::string species;
    int nt;
    int mag_par, betas, formf;
  };
  const Case cases[] = {{"MFE3", 3, 1, 1, 0}, {"MFE3", 5, 0, 1, 2}, {"MULT", 4, 0, 0, 5}, {"DIPO", 4, 0, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.species + std::to_string(c.nt));
    Reset_Setup_Test_State();
    make_phase(1, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f}, 10);
    job::Atom_Record& a = add_atom(1, "Fe1", c.species, 0.0f, 0.0f, 0.0f, 1.0f);
    a.N_t = c.nt;
    // Atoms with N_t = 4 refer to an orbital model through Spc, which counts from 1, so Spc = 1
    // means Orbital[0]. The model gets an axis of nonzero length before the table is written.
    if (c.nt == 4) {
      a.Spc = 1;
      Job().Phase_Areas.Models.Orbital[0].Axis = {0.0f, 0.0f, 1.0f};
    }
    const std::string text = table(1);
    // The search resumes one character after each match, and npos ends it.
    auto count = [&](std::string_view w) {
      int n = 0;
      for (std::size_t p = text.find(w); p != std::string::npos; p = text.find(w, p + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count("Mag Par "), c.mag_par);
    EXPECT_EQ(count("Betas: "), c.betas);
    EXPECT_EQ(count("Formf: "), c.formf);
    if (c.species == "MULT") {
      EXPECT_TRUE(has(text, "   List of 32 coefficients read:"));
    }
    if (c.species == "DIPO") {
      EXPECT_TRUE(has(text, "   Radial Model (n):  0"));
    }
  }
}

// Prepares two refined parameters: an angle of a rigid group with limits of -90 and 90 and a step
// of 9, and an isotropic factor with limits of 0 and 5. The second is the control, since its
// limits are not angles and must stay as they are.
class Rigid_Groups : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& s = Job().Sizes;
    s.NPATT = 1;
    s.MaxPOINT = 10;
    s.MaxREFLX = 10;
    s.MaxPARAM = 10;
    s.MaxOVERL = 2;
    // The arrays below exist only after this allocation, which takes its sizes from the values
    // just set. ASSERT stops the set-up if it fails, so nothing is written to missing arrays.
    ASSERT_TRUE(job::Allocate_Dynamic_Arrays());
    auto& a = Job().Arrays;
    Job().Control.Nre = 2;
    // ILI holds parameter numbers from 1, while the accessors count from 0. Refined parameter 0 is
    // therefore number 3, whose name and limits are at index 2, but its step is at index 0,
    // because DVX goes by refined parameter.
    a.ILI(0) = 3;
    a.ILI(1) = 4;
    a.NAMPAR(2) = "ThRGB_Mol1";
    a.NAMPAR(3) = "Biso_C1";
    a.VLIM1(2) = -90.0f;
    a.VLIM2(2) = 90.0f;
    a.DVX(0) = 9.0f;
    a.VLIM1(3) = 0.0f;
    a.VLIM2(3) = 5.0f;
  }
  static job::Atom_Record& group_atom(int phase, std::string_view label, int deg, int kind) {
    job::Atom_Record& a = add_atom(phase, label, "C", 0.1f, 0.2f, 0.3f, 1.0f);
    a.Vek = deg;
    a.Mag = kind;
    // The numbers are positions in the P1 to P16 list of the report, hence the minus one. All five
    // get the same 90 degrees, so a changed value shows at once which positions were converted.
    for (int c : {7, 8, 10, 11, 15}) a.P[static_cast<std::size_t>(c - 1)] = 90.0f;
    return a;
  }
};

// The four atoms vary the degree flag in Vek and the kind in Mag. C1 alone is converted here; C2
// has the flag but kind 1, C3 has flag 0 and C4 has flag -1, and these three keep their 90.
TEST_F(Rigid_Groups, DegreesTurnIntoRadiansByAtomAndKind) {
  make_phase(1, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f}, 4);
  group_atom(1, "C1", 1, 2);
  group_atom(1, "C2", 1, 1);
  group_atom(1, "C3", 0, 0);
  group_atom(1, "C4", -1, 0);
  const std::string text = table(1);
  const float r = 1.5707964f;
  const auto& a1 = job::Atom(1).P;
  EXPECT_FLOAT_EQ(a1[6], r);
  EXPECT_FLOAT_EQ(a1[7], r);
  EXPECT_FLOAT_EQ(a1[14], r);
  EXPECT_FLOAT_EQ(a1[9], r);
  // For kind 2 the eleventh parameter is not an angle to convert, so it stays at 90 while the
  // tenth becomes pi/2.
  EXPECT_FLOAT_EQ(a1[10], 90.0f);
  for (int g = 2; g <= 4; ++g)
    for (int c : {7, 8, 10, 11, 15}) EXPECT_FLOAT_EQ(job::Atom(g).P[static_cast<std::size_t>(c - 1)], 90.0f) << g;
  // Degree layout: three decimals for the angles of C1, C2 and C4; five for C3.
  EXPECT_TRUE(has(text, " C1     C                  0.10000   0.20000   0.30000   0.50000   1.00000   0.00000    90.000    90.000"));
  EXPECT_TRUE(has(text, " C3     C                  0.10000   0.20000   0.30000   0.50000   1.00000   0.00000  90.00000  90.00000"));
  EXPECT_TRUE(has(text, " C4     C                  0.10000   0.20000   0.30000   0.50000   1.00000   0.00000    90.000    90.000"));
  // The limit of the angle follows into radians in a least-squares run too, once.
  auto& a = Job().Arrays;
  // 90 degrees become 1.5707964 and the step of 9 becomes 0.15707964. VL_Ch is then 1, the mark
  // that this parameter's limits have been converted.
  EXPECT_NEAR(a.VLIM1(2), -r, 1e-6f);
  EXPECT_NEAR(a.VLIM2(2), r, 1e-6f);
  EXPECT_NEAR(a.DVX(0), 0.15707964f, 1e-6f);
  EXPECT_EQ(a.VL_Ch(0), 1);
  // The isotropic factor keeps its upper limit of 5, which shows that the conversion picks out the
  // angle.
  EXPECT_FLOAT_EQ(a.VLIM2(3), 5.0f);
  EXPECT_TRUE(has(text, "               Limits and step for Simulated Annealing: ThRGB_Mol1   -1.5708    1.5708    0.1571"));
}

// Both phases hold atoms that ask for the conversion, but the limits are shared by the whole job.
// A second conversion would turn 1.5708 into about 0.0274, and the warning would appear twice.
TEST_F(Rigid_Groups, EachLimitIsConvertedOnceOverTwoPhases) {
  make_phase(1, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f}, 4);
  make_phase(2, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f}, -4);
  group_atom(1, "C1", 1, 0);
  group_atom(2, "N1", 1, 0);
  const std::string text = table(1) + table(2);
  EXPECT_NEAR(Job().Arrays.VLIM2(2), 1.5707964f, 1e-6f);
  std::size_t n = 0;
  for (std::size_t p = text.find("WARNING! (Angular"); p != std::string::npos; p = text.find("WARNING! (Angular", p + 1)) ++n;
  EXPECT_EQ(n, 1u);
}

// The sign of Jdi chooses between the matrix and its transpose in the printed convention, and the
// value 3 prints nothing at all.
TEST(Atom_Tables, MultipleCellMatrixByConvention) {
  for (int jdi : {2, -2, 3}) {
    SCOPED_TRACE(jdi);
    Reset_Setup_Test_State();
    make_phase(1, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
    job::Phase(1).Jdi = jdi;
    job::Phase(1).Multiple_Cell_Transformation.T = {0.5f, 0.0f, 0.0f};
    Captured c(kListingUnit);
    Write_Multiple_Cell_Matrix(1);
    const auto l = c.lines();
    if (jdi == 3) {
      EXPECT_TRUE(l.empty());
      continue;
    }
    // The size is asserted first, because the lines are then read by index.
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[1], jdi == 2 ? "    International Tables convention :   (a',b',c') = (a, b, c) . M "
                             : "    Transpose of International Tables convention :   (a',b',c')t = M . (a, b, c)t  ");
    // A row of the matrix is followed by its translation component, here 0.5 from the first
    // element of T.
    EXPECT_EQ(l[2], "   1.0   0.0   0.0 0.50000");
  }
}

class Domain_File : public job::test::Temp_Dir_Test {};

// Two phases write to the same file through one unit. The second header must follow the first and
// not replace it, so both are looked for in the file that is read back.
TEST_F(Domain_File, ChiralLabelsOfEveryDomainAndOneFilePerJob) {
  Job().Files.Control_Code = "run";
  auto& d = Job().Magnetic_Domain_Sets[0];
  d.N_Dom = 24;
  d.Chir = true;
  job::Phase(1).MagDom_Set = 1;
  // Domain sets are numbered from 1, so set 2 is element 1 of the array and phase 2 gets the three
  // domains defined just below.
  job::Phase(2).MagDom_Set = 2;
  auto& d2 = Job().Magnetic_Domain_Sets[1];
  d2.N_Dom = 3;
  d2.Chir = true;
  d2.Dom_Rot[0] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Write_Domain_Contributions_Header(1, 1);
  Write_Domain_Contributions_Header(2, 1);
  // The unit has to be closed before the file is read, or buffered lines could still be missing
  // from it.
  tavelox::textio::close_unit(kDomainUnit);
  std::ifstream in("run_mdom.hkl");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::vector<std::string> labels;
  for (const auto& l : lines)
    if (l.rfind(std::string(31, ' ') + "      D:", 0) == 0) labels.push_back(l);
  ASSERT_EQ(labels.size(), 2u);
  // With chirality there are two labels per domain, so 24 domains give 48 labels of 10 characters
  // after a margin of 31.
  EXPECT_EQ(labels[0].size(), 31u + 48u * 10u);
  // Looks at the join between the two groups: label 24 starts at 31 + 230 and the first chiral
  // label follows directly. The remainder of the line is taken from the line itself, so just these
  // 20 characters are tested.
  EXPECT_EQ(labels[0].substr(31 + 23 * 10), "      D:24     Ch: 1" + labels[0].substr(31 + 25 * 10));
  EXPECT_EQ(labels[1], std::string(31, ' ') + "      D: 1      D: 2      D: 3     Ch: 1     Ch: 2     Ch: 3");
  EXPECT_EQ(lines[0], " => Contributions to the square of Magnetic interaction vector of Magnetic Domains for phase: 1");
  std::size_t phase2 = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == " => Contributions to the square of Magnetic interaction vector of Magnetic Domains for phase: 2") phase2 = i;
  ASSERT_GT(phase2, 0u);
  // The first row of the rotation that was set as the identity stands four lines below the heading
  // of its phase.
  EXPECT_EQ(lines[phase2 + 4], "                       1   0   0");
}

// First the phase has no modes at all, and both headings must still appear with a count of 0. Then
// one mode names the atom O9, while the phase holds Ti1 alone.
TEST(Symmetry_Modes, HeadingsWithoutModesAndAnAtomNotInThePhase) {
  make_phase(1, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f}, 6);
  add_atom(1, "Ti1", "TI", 0.0f, 0.0f, 0.0f, 1.0f);
  {
    Captured c(kListingUnit);
    Write_Symmetry_Modes(1);
    EXPECT_TRUE(has(c.text(), "      Number of vector modes:    0"));
    EXPECT_TRUE(has(c.text(), "       Number of independent modes:    0"));
  }
  job::Phase(1).N_vector_modes = 1;
  Job().Phase_Areas.Vector_Modes.create(1, 1);
  auto& r = Job().Phase_Areas.Vector_Modes.at(1, 1);
  r.Nm = 1;
  r.Atm = "O9";
  r.Irrep = "GM4-";
  r.Vz = 1.0f;
  Captured c(kListingUnit);
  Write_Symmetry_Modes(1);
  EXPECT_TRUE(has(c.text(), "  The atom label O9     is not in the asymmetric unit! "));
  // The same warning has to reach the screen, with its own prefix. It is the last text that the
  // recorder holds.
  EXPECT_EQ(job::test::recorder().texts().back(), "  W A R N I N G! The atom label O9     is not in the asymmetric unit! ");
}

// A record whose mode number names no amplitude (5 of 3) moves nothing in the
// structure factor: the listing and the screen say so, as for a label; the
// records that name one of the amplitudes draw no warning.
TEST(Symmetry_Modes, AModeNumberBeyondTheAmplitudesIsWarned) {
  make_phase(1, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f}, 6);
  add_atom(1, "O1", "O", 0.1f, 0.2f, 0.3f, 1.0f);
  job::Phase(1).N_vector_modes = 2;
  job::Phase(1).N_amp = 3;
  Job().Phase_Areas.Vector_Modes.create(2, 1);
  for (int m = 1; m <= 2; ++m) {
    auto& r = Job().Phase_Areas.Vector_Modes.at(m, 1);
    // The first record names amplitude 3, the last valid one of three, and the second names 5.
    // Together they check that the upper limit itself is accepted.
    r.Nm = m == 1 ? 3 : 5;
    r.Atm = "O1";
    r.Irrep = "GM1+";
    r.Vx = 1.0f;
    r.Coeff = 0.25f;
  }
  Captured c(kListingUnit);
  Write_Symmetry_Modes(1);
  const std::string text = c.text();
  EXPECT_TRUE(has(text, "  The mode number   5 of atom O1 names no amplitude (1 to   3)! ")) << text;
  EXPECT_FALSE(has(text, "  The mode number   3")) << text;
  // Both records name an existing atom, so the warning about labels must stay away and cannot be
  // mistaken for the one tested here.
  EXPECT_FALSE(has(text, "is not in the asymmetric unit")) << text;
  // Calling back() on an empty list is undefined, so this must stop the test first.
  ASSERT_FALSE(job::test::recorder().texts().empty());
  EXPECT_EQ(job::test::recorder().texts().back(),
            "  W A R N I N G! The mode number   5 of atom O1 names no amplitude (1 to   3)! ");
}

// Compares a general position with the origin of the same group. Automatic constraints are
// switched on, so their absence for the first atom is due to its position and not to the setting.
TEST(Site_Symmetry, GeneralAndSpecialPositions) {
  make_phase(1, "P m m m", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
  Job().Control.Aut = true;
  add_atom(1, "A1", "C", 0.1f, 0.2f, 0.3f, 1.0f);
  add_atom(1, "B1", "C", 0.0f, 0.0f, 0.0f, 1.0f);
  // The multiplicities are set by hand because the atom table, which normally works them out, is
  // not written in this test.
  State().Site_Multiplicity[0] = 8;
  State().Site_Multiplicity[1] = 1;
  Captured c(kSymmetryUnit);
  Write_Atom_Site_Symmetry(1, 1);
  const std::string general = c.text();
  EXPECT_TRUE(has(general, "     The above atom is in a general position (no constraints in atom positions)"));
  EXPECT_FALSE(has(general, "Automatic Constraints"));
  std::size_t orbit = 0;
  for (std::size_t p = general.find("A1("); p != std::string::npos; p = general.find("A1(", p + 1)) ++orbit;
  // Eight positions are listed for the general site, matching the multiplicity of 8 given above.
  EXPECT_EQ(orbit, 8u);
  Captured d(kSymmetryUnit);
  Write_Atom_Site_Symmetry(1, 2);
  EXPECT_TRUE(has(d.text(), "     List of symmetry operators and symmetry elements of the site point group:"));
  EXPECT_TRUE(has(d.text(), "     Codes for atom coordinates  (Automatic Constraints):"));
}

// A site on the threefold axis typed to four decimals: its orbit lists the
// two positions of 2b in P 63 m c (cctbx), as the multiplicity beside it
// says, not six images 1e-4 apart.
TEST(Site_Symmetry, FourDecimalSiteListsItsOwnOrbit) {
  make_phase(1, "P 63 m c", {3.25f, 3.25f, 5.21f, 90.0f, 90.0f, 120.0f});
  Job().Control.Aut = true;
  // The threefold rotation (-y, x-y, z) takes (0.3333, 0.6667) to (0.3333, 0.6666) after a lattice
  // shift. The images differ by 1e-4 merely through the rounding of 1/3, and the listing has to
  // treat them as one position.
  add_atom(1, "Zn1", "ZN", 0.3333f, 0.6667f, 0.0f, 1.0f);
  State().Site_Multiplicity[0] = 2;
  Captured c(kSymmetryUnit);
  Write_Atom_Site_Symmetry(1, 1);
  const std::string text = c.text();
  std::size_t orbit = 0;
  for (std::size_t p = text.find("Zn1("); p != std::string::npos; p = text.find("Zn1(", p + 1)) ++orbit;
  EXPECT_EQ(orbit, 2u) << text;
}

}  // namespace
}  // namespace refine::setup::test

namespace refine::setup::test {
namespace {

// Golden tables of three models, checked by hand against the layouts.
TEST(Golden_Sections, MagneticPhaseRows) {
  // P[5] prints under Mxr and P[8] under Mxi, and the code C[5] = 71 stands below the value of
  // P[5]. The distinct numbers would reveal a shifted column.
  make_phase(1, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f}, 1);
  job::Phase(1).Nvk = 1;
  job::Atom_Record& a = add_atom(1, "Fe1", "MFE3", 0.25f, 0.0f, 0.5f, 1.0f, 0.3f);
  a.Mag = 1;
  a.Vek = 1;
  a.P[5] = 3.5f;
  a.P[8] = -1.0f;
  a.C[5] = 71.0f;
  EXPECT_EQ(table(1), R"(
 => Initial parameters ==>
 Atom    Ntyp   R-Mag          x         y         z         B      occ.      Mxr       Myr       Mzr
                             Mxi       Myi       Mzi       b11       b22      b33    Magnetic Phase
 Fe1    MFE3      1   1    0.25000   0.00000   0.50000   0.30000   1.00000   3.50000   0.00000   0.00000
                 Codes:       0.00      0.00      0.00      0.00      0.00     71.00      0.00      0.00
                  Imm->   -1.00000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000
                 Codes:    0.00000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000
)");
}

TEST(Golden_Sections, RigidGroupAtomInDegrees) {
  make_phase(1, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f}, 4);
  job::Atom_Record& a = add_atom(1, "C1", "C", 0.1f, 0.2f, 0.3f, 1.0f);
  a.Vek = 1;
  a.Mag = 0;
  a.P[6] = 30.0f;
  a.P[7] = 45.0f;
  a.P[9] = 109.5f;
  // The angles carry different values so that exchanged columns are noticed. P[11] = 0.5 is a
  // coordinate of the group's origin and prints with five decimals, while the angles print with
  // three.
  a.P[10] = 120.0f;
  a.P[11] = 0.5f;
  a.P[14] = 60.0f;
  a.C[6] = 81.0f;
  // Printed in degrees (three decimals for the angles), converted after.
  EXPECT_EQ(table(1), R"(
 => Initial parameters ==>

 => The meaning of the following list of 15 (Pi,i=1,15) atomic parameters
    is:=> x,y,z,Biso,occ, P6:indicator for RGB, Theta_RGB, Phi_RGB
    (r/xc/rho),(theta/yc/phi),(phi/zc/zeta), Xo_RGB,Yo_RGB,Zo_RGB, Chi_RGB, P16:indicator   OR
     dist,       Bond-Angle,  Torsion-angle, Xo_RGB,Yo_RGB,Zo_RGB, Chi_RGB, CONNECTIVITY

 Atom    Ntyp                  P1        P2        P3        P4        P5        P6        P7        P8     Spc   Mult 
                               P9       P10       P11       P12       P13       P14       P15       P16

 C1     C                  0.10000   0.20000   0.30000   0.50000   1.00000   0.00000    30.000    45.000    0    1
                 Codes:       0.00      0.00      0.00      0.00      0.00      0.00     81.00      0.00
                  P9-->    0.00000   109.500   120.000   0.50000   0.00000   0.00000    60.000     0.000
                 Codes:       0.00      0.00      0.00      0.00      0.00      0.00      0.00
)");
}

TEST(Golden_Sections, SymmetryModePhase) {
  make_phase(1, "P 1", {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f}, 6);
  add_atom(1, "Ti1", "TI", 0.0f, 0.0f, 0.0f, 1.0f);
  job::Phase(1).N_vector_modes = 1;
  job::Phase(1).N_amp = 1;
  job::Phase(1).Mode_Amplitude_Names[0] = "GM4-";
  // The slot holds the amplitude and its refinement code, which come back in the last row of the
  // expected text as 0.125000 and 91.0000.
  job::Job().Phase_Parameters.slot(1, 1, 98) = {0.125f, 91.0f, 0};
  job::Job().Phase_Areas.Vector_Modes.create(1, 1);
  auto& r = job::Job().Phase_Areas.Vector_Modes.at(1, 1);
  r.Nm = 1;
  r.Atm = "Ti1";
  r.Irrep = "GM4-";
  r.Vz = 1.0f;
  r.Coeff = 0.5f;
  // For Jbt = 6 the atom table itself goes on to write the mode vectors and the amplitudes, so a
  // single call has to produce all three parts.
  EXPECT_EQ(table(1), R"( => Initial parameters ==>
 Atom    Ntyp                  X         Y         Z         B         occ.         in  fin  Spc  Mult
                             B11       B22       B33       B12       B13       B23
 Ti1    TI                 0.00000   0.00000   0.00000   0.50000   1.00000    0    0    0    1
                 Codes:       0.00      0.00      0.00      0.00      0.00

 ==>  Polarisation Vectors of Symmetry Modes for each atom 
      Number of vector modes:    1

 NumMode    Atom_Label    Mode_label              Vx        Vy        Vz       Coeff
       1        Ti1           GM4-            0.000000  0.000000  1.000000    0.500000

 ==>   Amplitudes of Symmetry Modes  
       Number of independent modes:    1

   Amplitude_Name         Amplitude_value      Refinement_code     
      GM4-                   0.125000             91.0000
)");
}

}  // namespace
}  // namespace refine::setup::test

namespace refine::setup::test {
namespace {

// The augmented list k1..kn, -k1..-kn of centred lattices: a -k is not used
// exactly when k is equivalent to -k, that is when 2k.t is an integer for
// every centring vector t of the group. The flags were worked out in Python
// from the centring vectors of gemmi (a rhombohedral group in rhombohedral
// axes is primitive).
struct Minus_K_Case {
  // The name becomes the suffix of the test's name, so it has to be unique and made of letters and
  // digits. The two vectors run in parallel, one expected flag for each k.
  std::string name, symbol;
  std::vector<std::array<float, 3>> k;
  std::vector<bool> equivalent;
};
// GoogleTest finds this function by its name and argument and prints the case's name in failures
// instead of the raw bytes of the structure.
void PrintTo(const Minus_K_Case& c, std::ostream* os) { *os << c.name; }

class Minus_K_Of_Centred_Lattices : public ::testing::TestWithParam<Minus_K_Case> {};

TEST_P(Minus_K_Of_Centred_Lattices, AppendedMinusKUnusedWhenEquivalent) {
  const Minus_K_Case& t = GetParam();
  // The same cubic cell serves all groups, because the flags follow from the lattice letter and
  // the components of k; the cell lengths do not enter the test.
  make_phase(1, t.symbol, {5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f}, 1);
  const int n = static_cast<int>(t.k.size());
  job::Phase(1).Nvk = 2 * n;
  job::Phase(1).Nvk_Negative = 'Y';
  for (int j = 1; j <= n; ++j)
    for (std::size_t c = 0; c < 3; ++c) {
      codes::Vector(1, j).K[c].Value = t.k[static_cast<std::size_t>(j - 1)][c];
      // Builds the augmented list by hand: k number j has its negative at j + n, which is the
      // order the writer expects with 'Y'.
      codes::Vector(1, j + n).K[c].Value = -t.k[static_cast<std::size_t>(j - 1)][c];
    }
  Captured c(kListingUnit);
  Write_Propagation_Vectors(1);
  const std::vector<std::string> lines = c.lines();
  for (int j = 1; j <= n; ++j) {
    SCOPED_TRACE(j);
    const bool eq = t.equivalent[static_cast<std::size_t>(j - 1)];
    EXPECT_EQ(State().Vector_Minus_K[0][static_cast<std::size_t>(j)], eq);
    // The original k stays in use whatever its flag is; just its negative may be dropped.
    EXPECT_TRUE(State().Vector_Used[0][static_cast<std::size_t>(j)]);
    EXPECT_EQ(State().Vector_Used[0][static_cast<std::size_t>(j + n)], !eq);
    std::size_t marked = 0;
    // Rebuilds the number as the listing prints it, in three columns. The second blank disappears
    // from 10 on, which the case with five vectors reaches at 5 + 5.
    const std::string head = " => Vector [K]: " + std::string(j + n < 10 ? "  " : " ") + std::to_string(j + n);
    for (const std::string& l : lines)
      if (l.rfind(head, 0) == 0 && has(l, " -> Not used (eq. to a previous k-vector)")) ++marked;
    // Checks the printed mark as well as the flag: exactly one marked line for an equivalent pair
    // and none otherwise.
    EXPECT_EQ(marked, eq ? 1u : 0u) << c.text();
  }
}

// Two cases by hand. In C the centring vector is (1/2, 1/2, 0): k = (1/2, 1/2, 0) gives 2k.t = 1,
// so -k is dropped, while k = (1/2, 0, 0) gives 1/2 and -k stays. In I, k = (1/2, 1/2, 1/2) gives
// 3/2, so both are needed although 2k is a whole vector.
INSTANTIATE_TEST_SUITE_P(
    Lattices, Minus_K_Of_Centred_Lattices,
    ::testing::Values(
        Minus_K_Case{"C",
                     "C 1 2/m 1",
                     {{0.5f, 0.5f, 0.0f}, {0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.5f}, {0.5f, 0.0f, 0.5f}},
                     {true, false, true, false}},
        Minus_K_Case{"A",
                     "A m m 2",
                     {{0.0f, 0.5f, 0.5f}, {0.5f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, {0.0f, 0.5f, 0.25f}},
                     {true, true, false, false}},
        Minus_K_Case{"I",
                     "I m -3 m",
                     {{0.5f, 0.5f, 0.5f}, {1.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.5f}},
                     {false, true, true, false}},
        Minus_K_Case{"F",
                     "F m -3 m",
                     {{1.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.0f}, {1.0f, 0.5f, 0.0f}},
                     {true, true, false, false}},
        Minus_K_Case{
            "RHexagonalAxes",
            "R -3 m :H",
            {{0.0f, 0.0f, 1.5f}, {0.0f, 0.0f, 0.5f}, {0.5f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.0f, 0.5f, 1.0f}},
            {true, false, false, true, true}},
        Minus_K_Case{"RRhombohedralAxes",
                     "R -3 m :R",
                     {{0.5f, 0.5f, 0.5f}, {0.5f, 0.0f, 0.0f}, {1.0f / 3, 1.0f / 3, 1.0f / 3}},
                     {true, true, false}}),
    [](const auto& p) { return p.param.name; });

// The complete orbit listed for the site-symmetry file: every position of
// the conventional cell (centring images included), as gemmi's operators
// give them; the order of the listing is free.
struct Orbit_Case {
  std::string name, symbol;
  std::array<float, 3> x;
  std::vector<std::array<float, 3>> orbit;
};
void PrintTo(const Orbit_Case& c, std::ostream* os) { *os << c.name; }

class Orbits_Of_Centred_Groups : public ::testing::TestWithParam<Orbit_Case> {};

// The atom table has to be written first, because it works out the site multiplicity that is
// compared here. The listing is then matched to the reference without regard to order.
TEST_P(Orbits_Of_Centred_Groups, ListedOrbitIsTheWholeOrbit) {
  const Orbit_Case& t = GetParam();
  make_phase(1, t.symbol, {5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f});
  add_atom(1, "A1", "C", t.x[0], t.x[1], t.x[2], 1.0f);
  (void)table(1);
  EXPECT_EQ(State().Site_Multiplicity[0], static_cast<int>(t.orbit.size()));
  Captured c(kSymmetryUnit);
  Write_Atom_Site_Symmetry(1, 1);
  std::vector<std::array<float, 3>> listed;
  for (const std::string& l : c.lines()) {
    if (!has(l, "A1(")) continue;
    // Skips the first 19 characters, which hold the label and its number, so that the stream
    // starts at the three coordinates.
    std::istringstream in(l.substr(19));
    std::array<float, 3> p{};
    in >> p[0] >> p[1] >> p[2];
    listed.push_back(p);
  }
  // Equal sizes matter for the loop below: together with one hit per reference position they rule
  // out both missing and repeated entries.
  ASSERT_EQ(listed.size(), t.orbit.size()) << c.text();
  // Compares positions modulo whole cells: for 0.99995 and 0.0 the difference less its nearest
  // integer is -0.00005, so they agree. The tolerance of 2e-4 leaves room for the rounded decimals
  // on both sides.
  auto near = [](const std::array<float, 3>& a, const std::array<float, 3>& b) {
    for (std::size_t i = 0; i < 3; ++i) {
      const float d = a[i] - b[i];
      if (std::fabs(d - std::round(d)) > 2e-4f) return false;
    }
    return true;
  };
  for (const auto& p : t.orbit) {
    std::size_t hits = 0;
    for (const auto& q : listed) hits += near(p, q) ? 1u : 0u;
    EXPECT_EQ(hits, 1u) << p[0] << " " << p[1] << " " << p[2] << "\n" << c.text();
  }
}

// The expected lists can be followed by hand. For the C case, (0.2, 0, 0.7) and its twofold image
// (0.8, 0, 0.3) are each shifted by (1/2, 1/2, 0), which gives (0.7, 0.5, 0.7) and (0.3, 0.5,
// 0.3), four positions in all.
INSTANTIATE_TEST_SUITE_P(
    Groups, Orbits_Of_Centred_Groups,
    ::testing::Values(Orbit_Case{"DiamondSite",
                                 "F d -3 m :2",
                                 {0.125f, 0.125f, 0.125f},
                                 {{0.125f, 0.125f, 0.125f},
                                  {0.875f, 0.375f, 0.375f},
                                  {0.625f, 0.125f, 0.625f},
                                  {0.875f, 0.875f, 0.875f},
                                  {0.375f, 0.875f, 0.375f},
                                  {0.625f, 0.625f, 0.125f},
                                  {0.125f, 0.625f, 0.625f},
                                  {0.375f, 0.375f, 0.875f}}},
                      Orbit_Case{"RhombohedralOnTheAxis",
                                 "R -3 m :H",
                                 {0.0f, 0.0f, 0.3f},
                                 {{0.0f, 0.0f, 0.3f},
                                  {0.0f, 0.0f, 0.7f},
                                  {0.66667f, 0.33333f, 0.63333f},
                                  {0.66667f, 0.33333f, 0.03333f},
                                  {0.33333f, 0.66667f, 0.96667f},
                                  {0.33333f, 0.66667f, 0.36667f}}},
                      Orbit_Case{"CCentredOnTheMirror",
                                 "C 1 2/m 1",
                                 {0.2f, 0.0f, 0.7f},
                                 {{0.2f, 0.0f, 0.7f}, {0.8f, 0.0f, 0.3f}, {0.7f, 0.5f, 0.7f}, {0.3f, 0.5f, 0.3f}}}),
    [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace refine::setup::test
