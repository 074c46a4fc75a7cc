// The structure-viewer records: golden files of every layout (nuclear,
// combined with explicit operators and with time reversal, magnetic,
// appended, cone, basis functions), checked by hand; the view, background,
// box and colour rules as a table; the moment-operator texts of every
// rotation of the table with both time reversals against theta det(R) R
// formed here; the magnetic-domain files (names, the identity domain, a
// rotated and a translated domain, a twin set).
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/viewer/tests/test_viewer_support.h"
#include "refine/viewer/viewer.h"
#include "spacegroups/symmetry_rotations.h"

namespace refine::viewer {
namespace {

namespace tx = tavelox::textio;
using test::Atom_Def;
using test::set_phase;
using test::set_vector;

std::string pad(std::string s, std::size_t n) {
  // Resizing also cuts a text longer than n.
  s.resize(n, ' ');
  return s;
}

class Qvb_Test : public job::test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    // The base class goes first. The control code is the stem of the domain file names, as in
    // "job_ph1_dom1.qvb".
    Temp_Dir_Test::SetUp();
    job::Job().Files.Control_Code = "job";
  }
  // The records of phase on a captured unit.
  static std::string records(int phase, int offset, int layout, int unit = 131) {
    // The capture is opened only once, so a second call on the same unit adds to the first and
    // returns the records of both. Tests that want the second run alone must close the unit in
    // between.
    if (!tx::unit_is_open(unit)) {
      EXPECT_EQ(tx::open_unit_capture(unit), 0);
    }
    Write_QVB_Files(phase, offset, unit, layout);
    return tx::captured_text(unit);
  }
  static void nuclear_phase(int p = 1, const char* name = "Fe oxide VIEW 1 0 0 BKG WHITE") {
    // The three atoms cover three forms of trailing text: instructions after a "#", none at all,
    // and instructions without a "#".
    set_phase(p, name, "P 21/c", {5.4321f, 6.1f, 7.25f}, {90.0f, 101.5f, 90.0f},
              {{"Fe1", "FE", 0.1f, 0.2f, 0.3f, 0.5f, 1.0f, "# COLOR DEEPPINK BOND Fe O 0 2.5"},
               {"O1", "O2", 0.35f, 0.15f, 0.62f, 0.8f, 1.0f, ""},
               {"O2", "O", 0.7f, 0.4f, 0.05f, 0.8f, 1.0f, "COLOR BLUE CONN O Fe 0 2.2 POLY Fe"}});
  }
};

// ---------------------------------------------------------------------------
// Goldens per layout.
// ---------------------------------------------------------------------------
TEST_F(Qvb_Test, NuclearLayoutGolden) {
  nuclear_phase();
  test::expect_golden(records(1, 0, kQvbNuclear), "qvb_nuclear.qvb");
}

TEST_F(Qvb_Test, NuclearLayoutOfNoAtomsHasOnlyTheHeader) {
  set_phase(1, "empty", "P 1", {3, 4, 5}, {90, 90, 90}, {});
  const auto l = test::lines_of(records(1, 0, kQvbNuclear));
  ASSERT_EQ(l.size(), 5u);  // head, title, SPACEG, CELL, BOX
  EXPECT_EQ(l[4], "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ");
}

// Fe2 stands on the site of O1, which has no moment and so no MATOM line:
// Fe2 gets its own MATOM line, or its SKP line would reach the viewer with
// no magnetic atom pending (or with Fe1's).
TEST_F(Qvb_Test, CombinedLayoutWithExplicitOperatorsGolden) {
  set_phase(1, "combined explicit", "C 2/m", {10.0f, 6.0f, 5.0f}, {90.0f, 110.0f, 90.0f},
            {{"Fe1", "MFE3", 0.0f, 0.0f, 0.0f, 0.3f, 1.0f, "# COLOR RED", 1, 1, 1, {1.0f, 2.0f, 3.0f, 0, 0, 0, 0.25f}},
             {"O1", "O", 0.25f, 0.25f, 0.5f, 0.6f, 1.0f, "", 0},
             {"Fe2", "MFE2", 0.25f, 0.25f, 0.5f, 0.3f, 1.0f, "", 1, 1, 2, {0.0f, 0.0f, 4.0f, 0.5f, 0, 0, 0.0f}}},
            10);
  // Isy -1 goes with symmetry given as explicit SYMM and MSYM lines, in pairs, instead of
  // operators taken from the group.
  auto& pc = job::Phase(1);
  pc.Isy = -1;
  pc.Cen = 2;
  pc.Nvk = 2;
  set_vector(1, 1, 0.5f, 0.0f, 0.0f);
  set_vector(1, 2, 0.0f, 0.5f, 0.25f);
  auto& sd = job::Job().Phase_Areas.Symmetry[0];
  // The third line has leading blanks, lower case and a "!" remark, so the golden file also fixes
  // how such a line is written out.
  sd.Sym_Lines = {"SYMM x,y,z", "MSYM u,v,w,0.0", "  symm x+1/2,y,-z   ! a glide", "MSYM -u,v,-w,0.0"};
  // The count is kept apart from the vector and must match the number of lines in it.
  pc.N_Sym_Lines = 4;
  test::expect_golden(records(1, 0, kQvbCombined), "qvb_combined_explicit.qvb");
}

TEST_F(Qvb_Test, CombinedLayoutWithTimeReversalGolden) {
  set_phase(1, "combined shubnikov", "P 21/c", {5.0f, 6.0f, 7.0f}, {90.0f, 95.0f, 90.0f},
            {{"Mn1", "MMN2", 0.1f, 0.2f, 0.3f, 0.3f, 1.0f, "", 1, 1, 0, {1.5f, 0.0f, -2.0f, 0, 0, 0, 0.0f}}}, 10);
  // The reduced set of P 21/c has two operators, so Ops[2] is the entry after them, which holds
  // the sign of the centre.
  auto& sd = job::Job().Phase_Areas.Symmetry[0];
  // Operator 2 (-x,y+1/2,-z+1/2) with time reversal -1, the centre with -1.
  sd.Ops[1].Time_Rev = -1;
  sd.Ops[2].Time_Rev = -1;
  test::expect_golden(records(1, 0, kQvbCombined), "qvb_combined_shubnikov.qvb");
}

TEST_F(Qvb_Test, MagneticLayoutGolden) {
  // Two atoms on one site with vectors 1 and 2, an ENVELOP carried to the
  // later atoms, a Vek 0 atom, the vectors given with a negative count.
  set_phase(1, "magnetic own file bkg pink", "P 21/c", {5.0f, 6.0f, 7.0f}, {90.0f, 95.0f, 90.0f},
            {{"Co1", "MCO2", 0.0f, 0.0f, 0.0f, 0.3f, 1.0f, "# ENVELOP 1 0 0 COLOR RED", 1, 1, 1,
              {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.1f}},
             {"Co1b", "MCO2", 0.0f, 0.0f, 0.0005f, 0.3f, 1.0f, "# COLOR GOLD", 1, 1, 2,
              {0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
             {"Ni1", "MNI2", 0.5f, 0.5f, 0.5f, 0.3f, 1.0f, "#color salmon BOND Ni O 0 2.1", 1, 2, 0,
              {-1.0f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f}}},
            1);
  auto& pc = job::Phase(1);
  pc.Cen = 1;
  pc.Nvk = 2;
  pc.Nvk_Negative = 'Y';
  set_vector(1, 1, 0.0f, 0.0f, 0.5f);
  set_vector(1, 2, 0.0f, 0.0f, -0.5f);
  test::expect_golden(records(1, 0, kQvbMagnetic), "qvb_magnetic.qvb");
}

TEST_F(Qvb_Test, AppendedBlockGolden) {
  nuclear_phase(1, "nuclear with magph2 ");
  set_phase(2, "magnetic appended", "P 21/c", {5.4321f, 6.1f, 7.25f}, {90.0f, 101.5f, 90.0f},
            {{"Fe1", "MFE3", 0.1f, 0.2f, 0.3f, 0.5f, 1.0f, "# COLOR GREEN POLY Fe O", 1, 1, 1,
              {0.0f, 3.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}}},
            1);
  job::Phase(2).Nvk = 1;
  set_vector(2, 1, 0.5f, 0.5f, 0.0f);
  // The result is dropped on purpose: the call leaves the nuclear records on unit 131, and the
  // next call returns them together with the appended block. The offset 3 is the number of atoms
  // in phase 1, which makes the atom of phase 2 number 4 of the job.
  records(1, 0, kQvbNuclear);
  test::expect_golden(records(2, 3, 1), "qvb_appended.qvb");
}

TEST_F(Qvb_Test, ConeBlockGolden) {
  set_phase(1, "cone", "P 1", {4.0f, 4.0f, 6.0f}, {90.0f, 90.0f, 120.0f},
            {{"Fe1", "MFE3", 0.0f, 0.0f, 0.0f, 0.3f, 1.0f, "# COLOR RED", 1, 1, 1,
              {2.0f, 30.0f, 0.1f, 45.0f, 60.0f, 0.0f, 0.05f}},
             {"Fe2", "MFE3", 0.5f, 0.25f, 0.0f, 0.3f, 1.0f, "# BOND Fe Fe 0 3", 1, 1, 1,
              {1.0f, 90.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}}},
            5);
  job::Phase(1).Nvk = 1;
  set_vector(1, 1, 0.0f, 0.0f, 0.2f);
  test::expect_golden(records(1, 0, kQvbMagnetic), "qvb_cone.qvb");
  // With a reflection list of its own (Irf not 0) one SKP record per atom.
  job::Phase_Pattern(1, 1).Irf = 1;
  // Without closing the unit the capture would still hold the records of the first run, and the
  // counts below would include them.
  tx::close_unit(131);
  const auto l = test::lines_of(records(1, 0, kQvbMagnetic));
  int skp = 0, zero_k = 0;
  // The comma joins two counts in one loop body: the SKP records, and the K records of the zero
  // vector, of which none may remain here.
  for (const auto& s : l) skp += s.starts_with("SKP"), zero_k += s == "K     0.00000   0.00000   0.00000";
  EXPECT_EQ(skp, 2);
  EXPECT_EQ(zero_k, 0);
}

TEST_F(Qvb_Test, BasisFunctionsGolden) {
  set_phase(1, "basis functions", "P 21/c", {5.0f, 6.0f, 7.0f}, {90.0f, 95.0f, 90.0f},
            {{"Fe1", "MFE3", 0.1f, 0.2f, 0.3f, 0.3f, 1.0f, "# COLOR RED POLY Fe", 1, 1, 1,
              {2.0f, 1.0f, 0, 0, 0, 0, 0.0f}},
             {"O1", "O", 0.3f, 0.3f, 0.3f, 0.3f, 1.0f, "", 0},
             {"Fe12345", "MFE3", 0.6f, 0.6f, 0.6f, 0.3f, 1.0f, "", 3, 1, 0, {0.5f, 0.0f, 0, 0, 0, 0, 0.5f}}},
            1);
  auto& pc = job::Phase(1);
  pc.Isy = -2;
  pc.N_Bas = 2;
  pc.MagMat = 1;
  // Index 1 is the second basis function; the value 1 marks its coefficient as imaginary, 0 as
  // real.
  pc.Ci_Real_Imag[1] = 1;
  auto& jd = job::Job();
  // Both tables are filled with zeros for all operators first, so only the functions set below
  // contribute.
  jd.Phase_Areas.Bas_Real.assign(12 * 9 * job::kMaxOperators, {0, 0, 0});
  jd.Phase_Areas.Bas_Imag.assign(12 * 9 * job::kMaxOperators, {0, 0, 0});
  // Function b of set 1 for operator j at b + 12 (0 + 9 (j - 1)).
  auto at = [](int b, int j) { return static_cast<std::size_t>(b - 1) + 12 * 9 * static_cast<std::size_t>(j - 1); };
  // Function numbers run fastest, then the 9 sets, then the operators, so at(2, 1) is 1 and at(2,
  // 2) is 1 + 108 = 109. Only set 1 is filled.
  jd.Phase_Areas.Bas_Real[at(1, 1)] = {1, 0, 0};
  jd.Phase_Areas.Bas_Real[at(2, 1)] = {0, 1, 0};
  jd.Phase_Areas.Bas_Imag[at(2, 1)] = {0, 0, 1};
  jd.Phase_Areas.Bas_Real[at(1, 2)] = {-1, 0, 0};
  jd.Phase_Areas.Bas_Real[at(2, 2)] = {0, 1, 0};
  test::expect_golden(records(1, 0, kQvbMagnetic), "qvb_basis.qvb");
}

// ---------------------------------------------------------------------------
// Edge cases of the header and atom records.
// ---------------------------------------------------------------------------
struct Header_Case {
  const char* name;
  const char* phase_name;
  const char* cell_comment;
  std::vector<std::string> expected;  // records that follow CELL, in order, up to the first ATOM
  const char* cell_tail;              // what the CELL record ends with
};
void PrintTo(const Header_Case& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter to a class that already derives from a GoogleTest fixture;
// TestWithParam would bring in a second Test base.
class Qvb_Header_Test : public Qvb_Test, public ::testing::WithParamInterface<Header_Case> {};

TEST_P(Qvb_Header_Test, ViewBackgroundAndBox) {
  const Header_Case& c = GetParam();
  // The VIEW and BKG instructions travel in the phase name, the BOX and display text in the
  // comment of the cell line.
  nuclear_phase(1, c.phase_name);
  job::Phase(1).Cell_Info = c.cell_comment;
  const auto l = test::lines_of(records(1, 0, kQvbNuclear));
  // The header must reach the CELL record before l[3] is read.
  ASSERT_GE(l.size(), 4u);
  EXPECT_TRUE(l[3].starts_with("CELL ")) << l[3];
  // The fixed part of CELL takes 70 columns, and what follows is the tail. The start is held to
  // the record's length because substr throws beyond it, so a short record gives an empty tail.
  EXPECT_EQ(l[3].substr(std::min(l[3].size(), std::size_t{5 + 36 + 27 + 2})), c.cell_tail);
  std::vector<std::string> after;
  for (std::size_t i = 4; i < l.size() && !l[i].starts_with("ATOM"); ++i) after.push_back(l[i]);
  EXPECT_EQ(after, c.expected);
}

// The box expected when the cell comment names none, from -0.15 to 1.15 on each axis.
const std::string kBox = "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ";
// The keyword rules interact. An upper-case BKG ends a VIEW, but a lower-case one after an
// upper-case VIEW stays in the view text; without a VIEW it is recognised. SVIEW contains VIEW and
// must win. A BOX in the cell comment replaces the default box and leaves only the text before it
// on CELL, while an empty comment gives " DISPLAY MULTIPLE".
INSTANTIATE_TEST_SUITE_P(
    Cases, Qvb_Header_Test,
    ::testing::Values(
        Header_Case{"ViewAndBkgUpper", "Fe oxide VIEW 1 0 0 BKG WHITE", "", {kBox, "VIEW 1 0 0", "BKG  1.00 1.00 1.00 1.00"},
                    " DISPLAY MULTIPLE"},
        Header_Case{"BkgLowerWithoutView", "fe oxide bkg white", "", {kBox, "BKG  1.00 1.00 1.00 1.00"},
                    " DISPLAY MULTIPLE"},
        Header_Case{"ViewUpperBkgLowerStays", "Fe VIEW 0 0 1 bkg white", "", {kBox, "VIEW 0 0 1 bkg white"},
                    " DISPLAY MULTIPLE"},
        Header_Case{"RotaxAfterViewStaysInView", "x VIEW 1 1 0 ROTAX 30", "", {kBox, "VIEW 1 1 0 ROTAX 30"},
                    " DISPLAY MULTIPLE"},
        Header_Case{"SviewWinsOverView", "x SVIEW 0 1 0", "", {kBox, "SVIEW 0 1 0"}, " DISPLAY MULTIPLE"},
        Header_Case{"BkgDeepPinkBeforePink", "x BKG DEEPPINK", "", {kBox, "BKG  1.00 0.08 0.57 1.00"},
                    " DISPLAY MULTIPLE"},
        Header_Case{"BkgNumbersKept", "x BKG 0.2 0.3 0.4 1.0", "", {kBox, "BKG  0.2 0.3 0.4 1.0"}, " DISPLAY MULTIPLE"},
        Header_Case{"CommentWithoutBox", "x", "# a remark", {kBox}, " a remark"},
        Header_Case{"BoxRightAfterHash", "x", "#BOX -1 2 -1 2 0 1", {"BOX -1 2 -1 2 0 1"}, ""},
        Header_Case{"LowerBoxAfterText", "x", "# mine box -0.5 1.5 0 1 0 1", {"box -0.5 1.5 0 1 0 1"}, " mine"}),
    [](const ::testing::TestParamInfo<Header_Case>& i) { return std::string(i.param.name); });

TEST_F(Qvb_Test, AtomRecordsCarryColourAndInstructions) {
  nuclear_phase();
  const auto l = test::lines_of(records(1, 0, kQvbNuclear));
  // Five header records, VIEW and BKG, three atoms, then the three instruction records. The
  // instructions follow all the atoms and do not stand beside their own.
  ASSERT_EQ(l.size(), 13u);
  EXPECT_EQ(l[7], "ATOM Fe1     Fe      0.10000  0.20000  0.30000   COLOR  1.00 0.08 0.57 1.00");
  EXPECT_EQ(l[8], "ATOM O1      O       0.35000  0.15000  0.62000  ");  // O2 gives O, no display text
  // No "#": the display text starts at the first character, up to CONN.
  EXPECT_EQ(l[9], "ATOM O2      O       0.70000  0.40000  0.05000  COLOR  0.00 0.00 1.00 1.00");
  // The width is 80 less the characters before the keyword: "# COLOR DEEPPINK " takes 17. The last
  // atom gives two records, CONN after 11 characters and POLY after 27, and the CONN record still
  // carries the POLY text.
  EXPECT_EQ(l[10], pad("BOND Fe O 0 2.5", 80 - 17));
  EXPECT_EQ(l[11], pad("CONN O Fe 0 2.2 POLY Fe", 80 - 11));
  EXPECT_EQ(l[12], pad("POLY Fe", 80 - 27));
}

TEST_F(Qvb_Test, MagneticPhaseWithoutCentreWritesLatticeAndOne) {
  set_phase(1, "m", "I 41/a m d", {5, 5, 9}, {90, 90, 90}, {}, 1);
  job::Phase(1).Cen = 1;
  const auto l = test::lines_of(records(1, 0, kQvbMagnetic));
  ASSERT_GE(l.size(), 3u);
  // Only the lattice letter of "I 41/a m d" is kept, with the group written as 1.
  EXPECT_EQ(l[2], "SPACEG I 1");
}

TEST_F(Qvb_Test, VectorZeroAndNoVectors) {
  set_phase(1, "m", "P 1", {5, 5, 9}, {90, 90, 90},
            {{"Fe1", "MFE3", 0, 0, 0, 0, 1, "", 1, 1, 0, {1, 0, 0, 0, 0, 0, 0}},
             {"Fe2", "MFE3", 0.5f, 0, 0, 0, 1, "", 1, 1, -3, {0, 1, 0, 0, 0, 0, 0}}},
            1);
  const auto l = test::lines_of(records(1, 0, kQvbMagnetic));
  std::vector<std::string> k, skp;
  for (const auto& s : l) {
    if (s.starts_with("K ")) k.push_back(s);
    if (s.starts_with("SKP")) skp.push_back(s.substr(0, 18));
  }
  // Vector 0 gives one K record of zeros. For the atom with vector -3 the sign is dropped: its SKP
  // record names vector 3, and no K record is written for it.
  EXPECT_EQ(k, std::vector<std::string>{"K     0.00000   0.00000   0.00000"});
  EXPECT_EQ(skp, (std::vector<std::string>{"SKP           1  1", "SKP           3  1"}));
}

TEST_F(Qvb_Test, CombinedFormCompletesExplicitSymmByTheCentre) {
  set_phase(1, "c", "P 1", {5, 5, 9}, {90, 90, 90}, {}, 10);
  auto& pc = job::Phase(1);
  pc.Isy = -1;
  pc.Cen = 2;
  job::Job().Phase_Areas.Symmetry[0].Sym_Lines = {"SYMM x+1/2,y,-z", "MSYM u,-v,w,0.0"};
  pc.N_Sym_Lines = 2;
  const auto l = test::lines_of(records(1, 0, kQvbCombined));
  std::vector<std::string> sym;
  for (const auto& s : l)
    if (s.starts_with("SYMM") || s.starts_with("MSYM")) sym.push_back(s);
  // The centre negates the rotation part and keeps the translation, as -1/2 and +1/2 are the same
  // shift modulo a cell: "x+1/2,y,-z" gives "-x+1/2,-y,z". The MSYM line is repeated unchanged
  // because a moment is an axial vector, which the inversion leaves alone.
  EXPECT_EQ(sym, (std::vector<std::string>{"SYMM x+1/2,y,-z", "MSYM u,-v,w,0.0", "SYMM -x+1/2,-y,z", "MSYM u,-v,w,0.0"}));
}

// ---------------------------------------------------------------------------
// Magnetic_Rotation_Text over the whole table.
// ---------------------------------------------------------------------------
// The text of M acting on (u, v, w), formed term by term.
std::string moment_text(const tavelox::Mat3<int>& m) {
  std::string out;
  for (int i = 0; i < 3; ++i) {
    if (i) out += ',';
    // A plus sign is written only between terms, so the row (-1, 1, 0) gives "-u+v" and the row
    // (0, 1, 0) gives "v".
    bool first = true;
    for (int j = 0; j < 3; ++j) {
      const int e = m[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      if (e == 0) continue;
      if (e < 0) out += '-';
      else if (!first) out += '+';
      // A coefficient of 1 or -1 shows only through its sign and letter.
      if (std::abs(e) != 1) out += std::to_string(std::abs(e));
      out += "uvw"[j];
      first = false;
    }
  }
  return out;
}

TEST(Magnetic_Rotation_Text_Table, EveryRotationBothTimeReversalsAndInversion) {
  const auto& table = tavelox::symmetry::Rotation_Table();
  // 36 rotations, each proper and improper and with both time reversals, make 144 combinations.
  for (int k = 1; k <= 36; ++k)
    for (int improper = 0; improper < 2; ++improper)
      for (int theta : {1, -1}) {
        SCOPED_TRACE("rotation " + std::to_string(k) + (improper ? " times -1" : "") + " theta " +
                     std::to_string(theta));
        tavelox::Mat3<int> r = table[static_cast<std::size_t>(k - 1)];
        if (improper)
          for (auto& row : r)
            for (int& e : row) e = -e;
        // theta det(R) R: an improper R (det -1) is taken back to its proper part.
        const int det = improper ? -1 : 1;
        tavelox::Mat3<int> m = r;
        // When theta and the determinant are both -1 the factor is 1, and the text is that of r
        // itself, signs included.
        for (auto& row : m)
          for (int& e : row) e *= theta * det;
        std::string text;
        const int n = Magnetic_Rotation_Text(r, theta, text);
        EXPECT_EQ(text.substr(0, static_cast<std::size_t>(n)), moment_text(m));
        // The returned length counts the text alone. The string is filled to at least 20
        // characters and grows only when the text needs more.
        EXPECT_EQ(text.size(), std::max<std::size_t>(20, static_cast<std::size_t>(n)));
      }
}

TEST(Magnetic_Rotation_Text_Table, WorkedCases) {
  std::string t;
  // The determinant is 1 and theta is -1, so all signs turn: diag(-1, 1, -1) becomes diag(1, -1,
  // 1), written as "u,-v,w", 6 characters.
  EXPECT_EQ(Magnetic_Rotation_Text({{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, -1, t), 6);
  EXPECT_EQ(t.substr(0, 6), "u,-v,w");
  // For the inversion the determinant -1 cancels the sign of the matrix, so the moment is
  // unchanged.
  EXPECT_EQ(Magnetic_Rotation_Text({{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, 1, t), 5);
  EXPECT_EQ(t.substr(0, 5), "u,v,w");
}

// ---------------------------------------------------------------------------
// Magnetic domains.
// ---------------------------------------------------------------------------
class Domain_Test : public Qvb_Test {
 protected:
  void SetUp() override {
    // The base set-up gives the temporary folder and the control code that the domain file names
    // need.
    Qvb_Test::SetUp();
    set_phase(1, "domains", "P 21/c", {5.0f, 6.0f, 7.0f}, {90.0f, 95.0f, 90.0f},
              {{"Fe1", "MFE3", 0.1f, 0.2f, 0.3f, 0.3f, 1.0f, "# COLOR RED", 1, 1, 1,
                {1.0f, 2.0f, 3.0f, 0.5f, 0.0f, -0.5f, 0.125f}},
               {"Fe2", "MFE3", 0.1f, 0.2f, 0.3f, 0.3f, 1.0f, "", 1, 1, 2, {0.0f, 0.0f, 1.0f, 0, 0, 0, 0}}},
              1);
    auto& pc = job::Phase(1);
    pc.Cen = 1;
    pc.Nvk = 2;
    set_vector(1, 1, 0.5f, 0, 0);
    set_vector(1, 2, 0, 0.5f, 0);
    // Domain sets count from 1, so number 1 is Magnetic_Domain_Sets[0].
    pc.MagDom_Set = 1;
    auto& s = job::Job().Magnetic_Domain_Sets[0];
    s.N_Dom = 3;
    // The identity, a twofold turn about y, and an exchange of x and y.
    s.Dom_Rot[0] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    s.Dom_Rot[1] = {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
    s.Dom_Rot[2] = {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}};
    // The translation is stored for domain 3, but Dom_Trans_Given is raised only in the test that
    // expects the positions to move.
    s.Dom_Trans[2] = {0.5f, 0.0f, 0.0f};
  }
  static std::vector<std::string> starting(const std::string& text, const char* key) {
    std::vector<std::string> out;
    for (const auto& l : test::lines_of(text))
      if (l.starts_with(key)) out.push_back(l);
    return out;
  }
};

TEST_F(Domain_Test, IdentityDomainHasTheMomentsOfThePhaseFile) {
  Write_Magnetic_Domain_Files(1);
  const std::string dom1 = test::read_text("job_ph1_dom1.qvb");
  const std::string own = records(1, 0, kQvbMagnetic);
  // The unrotated domain must repeat the moment records of the phase's own file exactly, text for
  // text.
  EXPECT_EQ(starting(dom1, "SKP"), starting(own, "SKP"));
  // Both atoms on the one site get their MATOM records here.
  EXPECT_EQ(starting(dom1, "MATOM").size(), 2u);
  EXPECT_EQ(starting(own, "MATOM").size(), 1u);
  const auto l = test::lines_of(dom1);
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(l[0], "!   FILE for Zenthrop Studio: Magnetic Domain # 1");
  // A domain file keeps the full symbol of the group, where the magnetic layout of a phase without
  // a centre writes only the lattice letter and 1.
  EXPECT_EQ(l[2], "SPACEG P 21/c              ");
}

TEST_F(Domain_Test, DomainRotatesMomentsAndKeepsPositionsWithoutTranslation) {
  Write_Magnetic_Domain_Files(1);
  const auto skp = starting(test::read_text("job_ph1_dom2.qvb"), "SKP");
  ASSERT_EQ(skp.size(), 2u);
  // (-1 0 0; 0 1 0; 0 0 -1) on Re (1 2 3) and Im (0.5 0 -0.5).
  EXPECT_EQ(skp[0], "SKP           1  1 -1.00000  2.00000 -3.00000   -0.50000  0.00000  0.50000    0.12500   COLOR  1.00 0.00 0.00 1.00");
  // Domain 2 turns the moments, yet its MATOM records equal those of the identity domain, so the
  // rotation is not applied to the positions here.
  EXPECT_EQ(starting(test::read_text("job_ph1_dom2.qvb"), "MATOM"),
            starting(test::read_text("job_ph1_dom1.qvb"), "MATOM"));
}

TEST_F(Domain_Test, TranslationMovesPositions) {
  // With the flag set the positions are rotated and shifted as well. For domain 3, (0.1, 0.2, 0.3)
  // becomes (0.2, 0.1, 0.3) and then (0.7, 0.1, 0.3).
  job::Job().Magnetic_Domain_Sets[0].Dom_Trans_Given = true;
  Write_Magnetic_Domain_Files(1);
  const auto m = starting(test::read_text("job_ph1_dom3.qvb"), "MATOM");
  ASSERT_EQ(m.size(), 2u);
  // (y, x, z) + (1/2, 0, 0) of (0.1, 0.2, 0.3).
  EXPECT_EQ(m[0].substr(0, 51), "MATOM Fe1     Fe      0.70000  0.10000  0.30000  SC");
}

TEST_F(Domain_Test, TwinSetWritesNothing) {
  job::Job().Magnetic_Domain_Sets[0].Twin = true;
  Write_Magnetic_Domain_Files(1);
  // Checking the first domain is enough to see that the writer leaves before its loop of files
  // produces anything.
  EXPECT_FALSE(test::file_exists("job_ph1_dom1.qvb"));
}

TEST_F(Domain_Test, BasisFunctionsGiveOnePairPerOperator) {
  set_phase(1, "basis domains", "P 2 2 2", {5.0f, 6.0f, 7.0f}, {90.0f, 90.0f, 90.0f},
            {{"Fe1", "MFE3", 0.1f, 0.2f, 0.3f, 0.3f, 1.0f, "", 1, 1, 1, {1.0f, 0, 0, 0, 0, 0, 0}},
             {"O1", "O", 0.3f, 0.3f, 0.3f, 0.3f, 1.0f, "", 2}},
            1);
  // This phase replaces the one from SetUp, while the domain set made there, with its three
  // rotations, is still the one used.
  auto& pc = job::Phase(1);
  pc.Isy = -2;
  pc.N_Bas = 1;
  pc.MagMat = 1;
  pc.MagDom_Set = 1;
  auto& jd = job::Job();
  // Every function of every operator is (0, 0, 1) and the coefficient is 1, so each operator gives
  // the moment (0, 0, 1) before the domain rotation.
  jd.Phase_Areas.Bas_Real.assign(12 * 9 * job::kMaxOperators, {0, 0, 1});
  jd.Phase_Areas.Bas_Imag.assign(12 * 9 * job::kMaxOperators, {0, 0, 0});
  Write_Magnetic_Domain_Files(1);
  const std::string d2 = test::read_text("job_ph1_dom2.qvb");
  const auto m = starting(d2, "MATOM"), k = starting(d2, "SKP");
  // P 2 2 2 has four operators, and the magnetic atom gets one MATOM and SKP pair for each; O1
  // adds no MATOM record.
  ASSERT_EQ(m.size(), 4u);
  ASSERT_EQ(k.size(), 4u);
  // The blank after the number closes the label, so "Fe1_1 " cannot match a label such as
  // "Fe1_10".
  for (int j = 1; j <= 4; ++j) EXPECT_TRUE(m[static_cast<std::size_t>(j - 1)].starts_with("MATOM Fe1_" + std::to_string(j) + " ")) << m[static_cast<std::size_t>(j - 1)];
  // Domain 2 turns (0 0 1) into (0 0 -1).
  EXPECT_EQ(k[0].substr(0, 45), "SKP           1  1  0.00000  0.00000 -1.00000");
}

TEST_F(Domain_Test, NamesCarryWholeNumbers) {
  EXPECT_EQ(Magnetic_Domain_File_Name(11, 12), "job_ph11_dom12.qvb");
  EXPECT_EQ(Magnetic_Domain_File_Name(2, 3), "job_ph2_dom3.qvb");
  // Domains 10 to 24 get files of their own.
  job::Job().Magnetic_Domain_Sets[0].N_Dom = 12;
  // SetUp gives rotations for three domains only, so this case looks at the file names and not at
  // the contents of the later files.
  Write_Magnetic_Domain_Files(1);
  EXPECT_TRUE(test::file_exists("job_ph1_dom10.qvb"));
  EXPECT_TRUE(test::file_exists("job_ph1_dom12.qvb"));
}

}  // namespace
}  // namespace refine::viewer
