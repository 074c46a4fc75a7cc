// Write_Mode_Structures on a fixture of three atoms, three modes in two
// representations (mode 2 fixed) in P 21/c: goldens of the listing, summary,
// viewer and tvl files for the output codes (0, 1, -1), c(1) = 2, -2 and 3;
// the tvl file read back through Read_Structure_File to the final positions
// and deviations of numpy (mode_structures_reference.tsv); the representation
// amplitudes of numpy; the final coordinates left in Atom_Data; file names.
#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crystal/cell.h"
#include "foundations/strings_numtext.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/tests/test_job_support.h"
#include "refine/results/results.h"
#include "spacegroups/symmetry_build.h"
#include "structure_io/structure_io.h"
#include "testing/test_support_fixture_table.h"
#include "testing/test_support_resets.h"

namespace refine::results {
namespace {

namespace tx = tavelox::textio;

// Registration happens while statics are initialised, before any test body runs. The callback
// drops the codes and closes units 7 and 8, which SetUp opens anew as captures, so no test reads
// text collected by another.
inline const bool kResultsResets = tavelox::test_support::register_reset([] {
  codes::Reset_Codes();
  tx::close_unit(7);
  tx::close_unit(8);
});

// One vector of a mode on one atom. An atom moves by amplitude x coeff x (vx, vy, vz), summed over
// its rows. Mode 1 has two rows for Fe1, not adjacent, which give (0.01, 0.005, 0.02); times the
// amplitude 0.12 this is the shift (0.0012, 0.0006, 0.0024) of the goldens.
struct Vector_Row {
  int nm;
  const char* atm;
  const char* irrep;
  float coeff, vx, vy, vz;
};
// The vectors of scripts/results/mode_structures_reference.py.
const std::vector<Vector_Row> kVectors = {
    {1, "Fe1", "GM1+", 1.0f, 0.01f, 0.00f, 0.02f},      {1, "O1", "GM1+", 0.5f, 0.00f, 0.03f, -0.01f},
    {2, "O1", "GM1+", 1.0f, 0.02f, 0.00f, 0.00f},       {3, "Fe1", "GM2-", -0.7071f, 0.00f, 0.02f, 0.00f},
    {3, "O2", "GM2-", 1.0f, 0.015f, -0.01f, 0.0f},      {1, "Fe1", "GM1+", 0.5f, 0.0f, 0.01f, 0.0f},
};

// SetUp fills the global job data, a test chooses the codes, run() writes, and the test compares
// the captured units and the files. The goldens depend on the numbers set here, so a changed
// amplitude, cell edge or deviation has to be carried through every one of them.
class Mode_Structures_Test : public job::test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    // The base fixture comes first; the helpers read_file and exists used by the tests are not
    // defined here and come from it.
    Temp_Dir_Test::SetUp();
    auto& jd = job::Job();
    jd.Files.Control_Code = "job";
    auto& pc = job::Phase(1);
    pc.Nat = 3;
    pc.Jbt = 6;
    pc.N_amp = 3;
    pc.Max_dst = 3.2f;
    pc.Max_ang = 2.6f;
    pc.Tolerance = 5.0f;
    const char* names[3] = {"GM1+_a", "GM1+_b", "GM2-"};
    for (int m = 0; m < 3; ++m) pc.Mode_Amplitude_Names[static_cast<std::size_t>(m)] = names[m];
    auto& areas = codes::Phase_Areas(1);
    areas.Phase_Name_Line = "Modes test phase";
    tavelox::symmetry::Set_SpaceGroup("P 1 21/c 1", areas.Space_Group);
    // The last two vectors are the deviations of lengths and angles, which the CELL line of the
    // tvl file shows in brackets: 0.0003 gives 5.4321(3), 0.0012 gives 7.2500(12) and 0.013 gives
    // 101.500(13).
    tavelox::cell::Set_Unit_Cell({5.4321f, 6.1f, 7.25f}, {90.0f, 101.5f, 90.0f}, areas.Cell, std::nullopt,
                                 tavelox::Vec3<float>{0.0003f, 0.0004f, 0.0012f},
                                 tavelox::Vec3<float>{0.0f, 0.013f, 0.0f});
    struct A {
      const char* label;
      const char* species;
      float x, y, z, biso, occ;
      const char* remark;
    };
    // The remarks cover three viewer cases: a colour followed by a bond, nothing, and a colour
    // alone. COLOR RED ends up as 1.00 0.00 0.00 1.00 on the atom line, while the BOND text
    // becomes a record of its own after the atoms.
    const A atoms[3] = {{"Fe1", "FE", 0.10f, 0.20f, 0.30f, 0.45f, 0.5f, "# COLOR RED BOND Fe O 0 2.2"},
                        {"O1", "O", 0.35f, 0.15f, 0.62f, 0.80f, 1.0f, ""},
                        {"O2", "O", 0.70f, 0.40f, 0.05f, 1.10f, 1.0f, "# COLOR BLUE"}};
    for (int i = 0; i < 3; ++i) {
      auto& a = job::Atom(i + 1);
      a.Label = atoms[i].label;
      a.Species = atoms[i].species;
      a.P[0] = atoms[i].x, a.P[1] = atoms[i].y, a.P[2] = atoms[i].z, a.P[3] = atoms[i].biso, a.P[4] = atoms[i].occ;
      a.Remark = atoms[i].remark;
    }
    // Parameter 7 has the deviation 0.05 below, so O1 prints Biso as 0.80(5); the other atoms have
    // no such number and print it plain, as 0.45000.
    job::Atom(2).N[3] = 7;  // Biso of O1 refined
    set_vectors(kVectors);
    const float amps[3] = {0.12f, -0.05f, 0.30f};
    // Each number links a mode to an entry of VALX and SVALX: mode 1 to entry 1, mode 3 to entry
    // 2. The 0 of mode 2 marks it as fixed, so its amplitude comes from the slot and it adds
    // nothing to any deviation.
    const int numbers[3] = {1, 0, 2};
    for (int m = 1; m <= 3; ++m) {
      auto& s = jd.Phase_Parameters.slot(1, 1, job::kDefaultSpRefBase + m);
      s.Value = amps[m - 1];
      s.Number = numbers[m - 1];
    }
    // The extent of 10 has to cover the highest parameter number used below, which is 7.
    jd.Arrays.VALX.assign({10, 1, 1}, 0, 0.0f);
    jd.Arrays.SVALX.assign({10, 1, 1}, 0, 0.0f);
    // These deviations spread to the coordinates in quadrature. For y of Fe1, mode 1 gives 0.005 x
    // 0.01 = 0.00005 and mode 3 gives 0.7071 x 0.02 x 0.02 = 0.000283; together 0.000287, printed
    // as 0.1964(3). The x of O1 moves with the fixed mode 2 alone and therefore prints without
    // brackets.
    jd.Arrays.VALX(1) = 0.12f, jd.Arrays.SVALX(1) = 0.01f;
    jd.Arrays.VALX(2) = 0.30f, jd.Arrays.SVALX(2) = 0.02f;
    jd.Arrays.SVALX(7) = 0.05f;
    // A fatal failure in SetUp keeps the test body from running, so no golden is compared with a
    // unit that did not open.
    ASSERT_EQ(tx::open_unit_capture(7), 0);
    ASSERT_EQ(tx::open_unit_capture(8), 0);
  }
  // Sizes the table and N_vector_modes from the same rows, so the two cannot disagree. Rows count
  // from 1 and the second index is the phase. A test may call it again after SetUp to put in other
  // vectors.
  static void set_vectors(const std::vector<Vector_Row>& rows) {
    auto& table = job::Job().Phase_Areas.Vector_Modes;
    table.create(static_cast<int>(rows.size()), 1);
    job::Phase(1).N_vector_modes = static_cast<int>(rows.size());
    for (std::size_t j = 0; j < rows.size(); ++j) {
      auto& r = table.at(static_cast<int>(j) + 1, 1);
      r.Nm = rows[j].nm;
      r.Atm = rows[j].atm;
      r.Irrep = rows[j].irrep;
      r.Coeff = rows[j].coeff, r.Vx = rows[j].vx, r.Vy = rows[j].vy, r.Vz = rows[j].vz;
    }
  }
  // The first code also selects the kind of output: with 0 or 1 in c1 each mode follows its own
  // code, whereas 2, -2 or 3 in c1 governs the whole phase and the tests then vary c2 and c3
  // without effect.
  static void codes_of_modes(int c1, int c2, int c3) {
    auto& f = job::Phase(1).Mode_Amplitude_Flags;
    f[0] = c1, f[1] = c2, f[2] = c3;
  }
  // The arguments are the phase and its number of atoms. The captured text is copied after the
  // call, so listing and summary stay empty until run() has been called.
  void run() {
    Write_Mode_Structures(1, 3);
    listing = tx::captured_text(7);
    summary = tx::captured_text(8);
  }
  std::string listing, summary;
};

// Pads with blanks and also cuts: a text longer than 80 characters would lose its end. Used for
// the records written at full width.
std::string pad80(std::string s) {
  s.resize(80, ' ');
  return s;
}

// The raw string starts with a line break, so the blank line before the rule belongs to the
// golden, as does the one after it.
const std::string kBanner = R"(
   =======================================================================
   === FINAL ATOMS POSITIONS CALCULATED FROM SYMMETRY MODES FOR PHASE:   1
   ===    Preceded by the structures corresponding to single modes     ===
   =======================================================================

)";
// The summary banner lacks the line on single modes, since the tables of single modes go to the
// listing alone.
const std::string kSumBanner = R"(
   =======================================================================
   === FINAL ATOMS POSITIONS CALCULATED FROM SYMMETRY MODES FOR PHASE:   1
   =======================================================================

)";
// Distances use the metric of the oblique cell, in angstroms. For Fe1 the shifts along the axes
// are 0.00652, -0.02222 and 0.01740; the squares sum to 0.000839, the cross term of x and z with
// cos 101.5 = -0.1994 takes off 0.000045, and the root is 0.02817.
const std::string kFinalListing = R"(
 => Final Complete Structure with contribution of all modes 
                           X             Y             Z           Biso           Occ             dx        dy        dz       Dist(A)
     Atom Fe1    FE     0.10120(10)   0.1964(3)     0.30240(20)   0.45000       0.50000        0.00120  -0.00364   0.00240     0.02817
     Atom O1     O      0.34900       0.15180(15)   0.61940(5)    0.80(5)       1.00000       -0.00100   0.00180  -0.00060     0.01263
     Atom O2     O      0.7045(3)     0.39700(20)   0.05000       1.10000       1.00000        0.00450  -0.00300   0.00000     0.03054

)";
// Same positions as in the listing but without shifts and distances. The blanks that end the
// heading are compared too, so an editor that trims line ends would break this golden.
const std::string kFinalSummary = R"(
                           X             Y             Z           Biso           Occ     
     Atom Fe1    FE     0.10120(10)   0.1964(3)     0.30240(20)   0.45000       0.50000
     Atom O1     O      0.34900       0.15180(15)   0.61940(5)    0.80(5)       1.00000
     Atom O2     O      0.7045(3)     0.39700(20)   0.05000       1.10000       1.00000

)";
// Shared by the tests with codes 0, 2 and 3 in c(1), because the final structure does not depend
// on the codes. DMAX takes Max_dst and Max_ang of the phase, TOL its Tolerance.
const std::string kTvl = R"(!
Title  TVL-file generated from Zenthrop for phase: Modes test phase
CELL  5.4321(3)  6.1000(4)  7.2500(12)  90.00000  101.500(13)  90.00000
!
SpGR  P 1 21/c 1
!
!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]
Atom Fe1    FE     0.10120(10)   0.1964(3)     0.30240(20)   0.45000       0.50000
Atom O1     O      0.34900       0.15180(15)   0.61940(5)    0.80(5)       1.00000
Atom O2     O      0.7045(3)     0.39700(20)   0.05000       1.10000       1.00000
!
!   KesTRAV instructions  
DISTANCE 
RESTRAINTS 
DMAX   3.2000  2.6000
TOL    5.0000
)";
// The viewer head after the title, and the operator pairs of P 21/c.
const std::string kViewerHead = pad80("SPACEG P 1 21/c 1") + "\n" +
                                pad80("CELL     5.43210    6.10000    7.25000    90.0000   101.5000    90.0000") +
                                "\nbox -0.29 1.29  -0.31 1.31 -0.25 1.25\n";
// Each of the four operators is followed by its rotation applied to u, v, w, with the translation
// dropped: -x,y+1/2,-z+1/2 gives -u,v,-w. Operator records are padded to 80 characters, the lines
// before them are not.
const std::string kArrowHead = "arrow_disp\n{\nLATTICE P\nK   0.0   0.0   0.0\n" + pad80("SYMM x,y,z") + "\n" +
                               pad80("MSYM u,v,w, 0.0") + "\n" + pad80("SYMM -x,y+1/2,-z+1/2") + "\n" +
                               pad80("MSYM -u,v,-w, 0.0") + "\n" + pad80("SYMM -x,-y,-z") + "\n" +
                               pad80("MSYM -u,-v,-w, 0.0") + "\n" + pad80("SYMM x,-y+1/2,z+1/2") + "\n" +
                               pad80("MSYM u,-v,w, 0.0") + "\n";
// The BOND record of Fe1: its trailing text from BOND (column 13) to the 80th character.
const std::string kBondRecord = std::string("BOND Fe O 0 2.2") + std::string(80 - 12 - 15, ' ') + "\n";

// Codes 0, 1, -1: a file of distorted positions, one of reference positions
// with arrows, none; the listing of every mode.
TEST_F(Mode_Structures_Test, SingleModesWithCodesZeroOneAndMinusOne) {
  codes_of_modes(0, 1, -1);
  run();
  // The listing prints displaced positions for all three modes, also for mode 2, whose file holds
  // the reference ones, and for mode 3, which gets no file. Atoms without a vector in a mode stay
  // in its table with zero shifts.
  EXPECT_EQ(listing, kBanner + R"(
 => Structure corresponding to the single mode #  1 with amplitude GM1+_a :   0.12000
                         X           Y           Z           dx         dy        dz       Dist(A)
     Atom Fe1    FE   0.10120     0.20060     0.30240      0.00120   0.00060   0.00240     0.01770
     Atom O1     O    0.35000     0.15180     0.61940      0.00000   0.00180  -0.00060     0.01181
     Atom O2     O    0.70000     0.40000     0.05000      0.00000   0.00000   0.00000     0.00000


 => Structure corresponding to the single mode #  2 with amplitude GM1+_b :  -0.05000
                         X           Y           Z           dx         dy        dz       Dist(A)
     Atom Fe1    FE   0.10000     0.20000     0.30000      0.00000   0.00000   0.00000     0.00000
     Atom O1     O    0.35000     0.15000     0.62000     -0.00100   0.00000   0.00000     0.00543
     Atom O2     O    0.70000     0.40000     0.05000      0.00000   0.00000   0.00000     0.00000


 => Structure corresponding to the single mode #  3 with amplitude GM2- :   0.30000
                         X           Y           Z           dx         dy        dz       Dist(A)
     Atom Fe1    FE   0.10000     0.19576     0.30000      0.00000  -0.00424   0.00000     0.02588
     Atom O1     O    0.35000     0.15000     0.62000      0.00000   0.00000   0.00000     0.00000
     Atom O2     O    0.70450     0.39700     0.05000      0.00450  -0.00300   0.00000     0.03054

)" + kFinalListing);
  EXPECT_EQ(summary, kSumBanner + kFinalSummary);
  EXPECT_EQ(read_file("job_1.tvl"), kTvl);
  EXPECT_EQ(read_file("job_1_mode_1.qvb"),
            "!Title: Structure corresponding to the single mode #  1 with amplitude GM1+_a :   0.12000\n" + kViewerHead +
                "Atom Fe1    FE   0.10120     0.20060     0.30240   COLOR  1.00 0.00 0.00 1.00\n"
                "Atom O1     O    0.35000     0.15180     0.61940  \n"
                "Atom O2     O    0.70000     0.40000     0.05000   COLOR  0.00 0.00 1.00 1.00\n" +
                kBondRecord);
  // An arrow is written for moving atoms only. Its components are shift x cell edge x 10: -0.001 x
  // 5.4321 x 10 = -0.05432. Scale is 1.2 over the largest component in the file, here 1.2 /
  // 0.054321 = 22.0909.
  EXPECT_EQ(read_file("job_1_mode_2.qvb"),
            "!Title: Structure corresponding to the single mode #  2 with amplitude GM1+_b :  -0.05000\n" + kViewerHead +
                "Atom Fe1    FE   0.10000     0.20000     0.30000   COLOR  1.00 0.00 0.00 1.00\n"
                "Atom O1     O    0.35000     0.15000     0.62000  \n"
                "Atom O2     O    0.70000     0.40000     0.05000   COLOR  0.00 0.00 1.00 1.00\n" +
                kBondRecord + kArrowHead +
                "MATOM O1     O      0.35000   0.15000   0.62000   Scale  22.0909\n"
                "SKP    1   1    -0.05432   0.00000   0.00000  0.00000  0.00000  0.00000    0.00000\n"
                "}\n");
  EXPECT_FALSE(exists("job_1_mode_3.qvb"));
}

// The amplitude of a representation is the root of the summed squares of its modes: sqrt(0.12^2 +
// 0.05^2) = 0.13. Its deviation is 0.12 x 0.01 / 0.13 = 0.0092, shown as 0.130(9), as mode 2 has
// none. The position columns keep the reference values here, while the shifts are those of all
// modes of the representation.
const std::string kRepresentationListing = R"(
 => Structure corresponding to the single Irreducible representation:GM1+
                         X           Y           Z           dx         dy        dz       Dist(A)
     Atom Fe1    FE   0.10000     0.20000     0.30000      0.00120   0.00060   0.00240     0.01770
     Atom O1     O    0.35000     0.15000     0.62000     -0.00100   0.00180  -0.00060     0.01263
     Atom O2     O    0.70000     0.40000     0.05000      0.00000   0.00000   0.00000     0.00000

   => Global Amplitude of Representation GM1+         :  0.130(9)


 => Structure corresponding to the single Irreducible representation:GM2-
                         X           Y           Z           dx         dy        dz       Dist(A)
     Atom Fe1    FE   0.10000     0.20000     0.30000      0.00000  -0.00424   0.00000     0.02588
     Atom O1     O    0.35000     0.15000     0.62000      0.00000   0.00000   0.00000     0.00000
     Atom O2     O    0.70000     0.40000     0.05000      0.00450  -0.00300   0.00000     0.03054

   => Global Amplitude of Representation GM2-         :  0.300(20)

)";
// Unlike the other goldens this one has no leading line break, and it ends with a line holding a
// single blank.
const std::string kRepresentationSummary = R"(   => Global Amplitude of Representation GM1+         :  0.130(9)
   => Global Amplitude of Representation GM2-         :  0.300(20)
 
)";

// c(1) = 2: per representation, reference positions with arrows; a fixed
// mode (2) enters GM1+ with its stored amplitude and deviation 0.
TEST_F(Mode_Structures_Test, RepresentationsWithArrows) {
  codes_of_modes(2, 1, -1);
  run();
  EXPECT_EQ(listing, kBanner + kRepresentationListing + kFinalListing);
  EXPECT_EQ(summary, kSumBanner + kRepresentationSummary + kFinalSummary);
  // One scale serves all arrows of the file: the largest component is 0.174, z of Fe1, and 1.2 /
  // 0.174 = 6.8966 stands on the O1 record too. O2 has no vector in GM1+ and so no MATOM record.
  EXPECT_EQ(read_file("job_1_Irrep_GM1+.qvb"),
            "!Title: Structure corresponding to the single Irreducible representation:GM1+\n" + kViewerHead +
                "Atom Fe1    FE   0.10000     0.20000     0.30000   COLOR  1.00 0.00 0.00 1.00\n"
                "Atom O1     O    0.35000     0.15000     0.62000  \n"
                "Atom O2     O    0.70000     0.40000     0.05000   COLOR  0.00 0.00 1.00 1.00\n" +
                kBondRecord + kArrowHead +
                "MATOM Fe1    FE     0.10000   0.20000   0.30000   Scale   6.8966\n"
                "SKP    1   1     0.06519   0.03660   0.17400  0.00000  0.00000  0.00000    0.00000\n"
                "MATOM O1     O      0.35000   0.15000   0.62000   Scale   6.8966\n"
                "SKP    1   1    -0.05432   0.10980  -0.04350  0.00000  0.00000  0.00000    0.00000\n"
                "}\n");
  // The -1 given for mode 3 does not suppress the file of its representation.
  EXPECT_TRUE(exists("job_1_Irrep_GM2-.qvb"));
  EXPECT_FALSE(exists("job_1_mode_1.qvb"));
  EXPECT_EQ(read_file("job_1.tvl"), kTvl);
}

// c(1) = -2: distorted positions, no arrows.
TEST_F(Mode_Structures_Test, RepresentationsWithDistortedPositions) {
  codes_of_modes(-2, 1, 1);
  run();
  // Fe1 moves in y by -0.7071 x 0.02 x 0.30 = -0.00424, so 0.20 becomes 0.19576.
  EXPECT_EQ(read_file("job_1_Irrep_GM2-.qvb"),
            "!Title: Structure corresponding to the single Irreducible representation:GM2-\n" + kViewerHead +
                "Atom Fe1    FE   0.10000     0.19576     0.30000   COLOR  1.00 0.00 0.00 1.00\n"
                "Atom O1     O    0.35000     0.15000     0.62000  \n"
                "Atom O2     O    0.70450     0.39700     0.05000   COLOR  0.00 0.00 1.00 1.00\n" +
                kBondRecord);
  // With -2 the listing follows the file and shows displaced positions, where code 2 shows the
  // reference ones next to the same shifts.
  EXPECT_NE(listing.find("     Atom O2     O    0.70450     0.39700     0.05000      0.00450  -0.00300"),
            std::string::npos);
}

// |c(1)| = 3: neither kind of file; the final structure all the same.
TEST_F(Mode_Structures_Test, CodeThreeWritesOnlyTheFinalStructure) {
  codes_of_modes(3, 0, 0);
  run();
  EXPECT_EQ(listing, kBanner + kFinalListing);
  EXPECT_EQ(summary, kSumBanner + kFinalSummary);
  for (const char* f : {"job_1_mode_1.qvb", "job_1_mode_2.qvb", "job_1_Irrep_GM1+.qvb"}) EXPECT_FALSE(exists(f)) << f;
  EXPECT_EQ(read_file("job_1.tvl"), kTvl);
}

// The tvl file reads back through the library's reader to the numpy
// positions and deviations; Atom_Data holds the final coordinates; the
// representation amplitudes are those of numpy.
TEST_F(Mode_Structures_Test, TvlReadsBackToTheNumpyPositions) {
  codes_of_modes(2, 0, 0);
  run();
  // Keys join the first two columns, as in atom:Fe1 or irrep:GM1+. The six numbers after them are,
  // for an atom, x, y, z and their deviations; for a representation, entry 0 is the amplitude and
  // entry 3 its deviation.
  std::map<std::string, std::vector<double>> ref;
  for (const auto& r : tavelox::test_support::read_fixture_rows(std::string(TAVELOX_TEST_DATA) +
                                                                "/mode_structures_reference.tsv")) {
    std::vector<double> v;
    for (std::size_t i = 2; i < 8; ++i) v.push_back(std::stod(r[i]));
    ref[r[0] + ":" + r[1]] = v;
  }
  tavelox::cell::Cell_Type cell;
  tavelox::symmetry::SpaceGroup_Type spg;
  tavelox::atoms::Atom_List_Type atoms;
  tavelox::structure_io::Read_Structure_File("job_1.tvl", cell, spg, atoms, "TVL");
  // The reader reports failure through a global flag. Both this check and the next are fatal,
  // because the loop below indexes three atoms.
  ASSERT_FALSE(tavelox::structure_io::FileFormats_Error) << tavelox::structure_io::FileFormats_Error_Text.view();
  ASSERT_EQ(atoms.Num_Atoms, 3);
  EXPECT_NEAR(cell.Cell_Lengths[0], 5.4321f, 1e-6f);
  EXPECT_NEAR(cell.Cell_Lengths_Std[2], 0.0012f, 1e-7f);
  EXPECT_NEAR(cell.Cell_Angles[1], 101.5f, 1e-5f);
  // Two, although the viewer file lists four operators: the pair made by the inversion centre is
  // not counted among the reduced ones.
  EXPECT_EQ(spg.Num_Reduced_Ops, 2);
  const char* labels[3] = {"Fe1", "O1", "O2"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(labels[i]);
    const auto& a = atoms.Atom[static_cast<std::size_t>(i)];
    const auto& r = ref.at(std::string("atom:") + labels[i]);
    EXPECT_EQ(std::string(a.Lab.trimmed()), labels[i]);
    for (std::size_t c = 0; c < 3; ++c) {
      // As written: the digits of the deviation (two when it begins with 1).
      const double sd = r[3 + c];
      // The weight of the last printed digit. For 0.00015 the exponent is -4 and the leading part
      // 1.5, below 2, so two digits are shown and the weight is 1e-5, as in 0.15180(15); for
      // 0.000287 one digit is shown and it is 1e-4. A fixed coordinate has five decimals.
      const double last = sd > 0 ? std::pow(10.0, std::floor(std::log10(sd)) - (sd / std::pow(10.0, std::floor(std::log10(sd))) < 2 ? 1 : 0)) : 1e-5;
      // Rounding can move a value by half of its last digit; 0.51 and the added 1e-7 leave room
      // for single precision.
      EXPECT_NEAR(a.X[c], r[c], 0.51 * last + 1e-7) << c;
      EXPECT_NEAR(a.X_Std[c], sd, 0.51 * last + 1e-7) << c;
      // Atom_Data never went through text, so it is held to a much tighter limit than the values
      // read from the file.
      EXPECT_NEAR(job::Atom(i + 1).P[c], r[c], 1e-7) << c;
    }
  }
  EXPECT_NEAR(atoms.Atom[1].Biso, 0.80f, 1e-6f);
  EXPECT_NEAR(atoms.Atom[1].Biso_Std, 0.05f, 1e-6f);
  for (const char* rho : {"GM1+", "GM2-"}) {
    const auto& r = ref.at(std::string("irrep:") + rho);
    std::string t(40, ' ');
    // The expected text comes from the library's own formatter, fed with the numpy values, so the
    // comparison covers the rounding of the deviation as well.
    tavelox::strings::Value_Std_Text(static_cast<float>(r[0]), static_cast<float>(r[3]), t);
    const std::string line =
        "   => Global Amplitude of Representation " + pad80(rho).substr(0, 12) + " : " + std::string(tx::trim_right(t));
    // The line break is part of the search, so further characters after the deviation would fail
    // the test.
    EXPECT_NE(summary.find(line + "\n"), std::string::npos) << line;
  }
}

// A phase without atoms: the banner, the tvl head, the final headers and the
// tvl tail; Jdi = 4 leaves out DISTANCE and RESTRAINTS.
TEST_F(Mode_Structures_Test, PhaseWithoutAtomsAndJdiFour) {
  codes_of_modes(0, 0, 0);
  job::Phase(1).Jdi = 4;
  // Nat of the phase is still 3; the count passed here is what leaves the tables empty. It also
  // leaves out the blocks and files of single modes, although the codes are 0.
  Write_Mode_Structures(1, 0);
  EXPECT_EQ(tx::captured_text(7), kBanner + R"(
 => Final Complete Structure with contribution of all modes 
                           X             Y             Z           Biso           Occ             dx        dy        dz       Dist(A)

)");
  EXPECT_EQ(tx::captured_text(8), kSumBanner + R"(
                           X             Y             Z           Biso           Occ     

)");
  EXPECT_EQ(read_file("job_1.tvl"), R"(!
Title  TVL-file generated from Zenthrop for phase: Modes test phase
CELL  5.4321(3)  6.1000(4)  7.2500(12)  90.00000  101.500(13)  90.00000
!
SpGR  P 1 21/c 1
!
!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]
!
!   KesTRAV instructions  
DMAX   3.2000  2.6000
TOL    5.0000
)");
  EXPECT_FALSE(exists("job_1_mode_1.qvb"));
}

// Species of a bond-valence phase from its cation and anion lists.
TEST_F(Mode_Structures_Test, BondValenceSpeciesNames) {
  codes_of_modes(3, 0, 0);
  auto& pc = job::Phase(1);
  pc.Bvs_Request = "BVS";
  pc.N_cations = 1, pc.N_anions = 1;
  pc.Cation_Names[0] = "FE+3";
  pc.Anion_Names[0] = "O-2";
  // Species numbers run through the cations and then on through the anions: with one cation, 1 is
  // FE+3 and 2 is the first anion, O-2. Number 5 lies past both lists, so O2 keeps the species O
  // of its atom record.
  job::Atom(1).Spc = 1, job::Atom(2).Spc = 2, job::Atom(3).Spc = 5;  // 5: in neither list
  run();
  const std::string tvl = read_file("job_1.tvl");
  EXPECT_NE(tvl.find("Atom Fe1    FE+3   0.10120(10)"), std::string::npos);
  EXPECT_NE(tvl.find("Atom O1     O-2    0.34900"), std::string::npos);
  EXPECT_NE(tvl.find("Atom O2     O      0.7045(3)"), std::string::npos);
}

// Mode numbers past 1000: the flags that keep a mode from counting twice
// are sized by the phase's modes.
TEST_F(Mode_Structures_Test, RepresentationAmplitudesOfModesPastAThousand) {
  auto& pc = job::Phase(1);
  pc.N_amp = 1202;
  codes_of_modes(-2, 0, 0);
  // These rows replace the vectors of SetUp, so modes 1 to 3 move nothing here although their
  // amplitudes are still stored.
  set_vectors({{1201, "Fe1", "GM1+", 1.0f, 0.01f, 0.0f, 0.0f},
               {1202, "O1", "GM1+", 1.0f, 0.0f, 0.01f, 0.0f},
               {1201, "O2", "GM1+", 1.0f, 0.0f, 0.0f, 0.01f}});
  auto& jd = job::Job();
  for (int m = 1201; m <= 1202; ++m) {
    auto& slot = jd.Phase_Parameters.slot(1, 1, job::kDefaultSpRefBase + m);
    slot.Value = m == 1201 ? 0.3f : 0.4f;
    // No parameter number means no deviation, hence the plain 0.50000 without brackets in the
    // expected line.
    slot.Number = 0;
  }
  run();
  // sqrt(0.3^2 + 0.4^2), each mode once although 1201 has two vectors.
  EXPECT_NE(summary.find("   => Global Amplitude of Representation GM1+         :  0.50000\n"), std::string::npos)
      << summary;
  // The second vector of mode 1201 still has to move its atom: 0.3 x 0.01 = 0.003 in z of O2.
  // Counting each mode once applies to the amplitude, which would otherwise be sqrt(0.09 + 0.09 +
  // 0.16) = 0.583.
  EXPECT_NEAR(job::Atom(3).P[2], 0.05f + 0.003f, 1e-7f);
}

// Names depend on the control code and the arguments alone, so no fixture is needed. Numbers are
// written without padding at one, two and three digits.
TEST(Mode_File_Names_Test, PhaseModeAndRepresentationNames) {
  job::Job().Files.Control_Code = "run";
  EXPECT_EQ(Mode_Structures_Base_Name(3), "run_3");
  EXPECT_EQ(Mode_Structures_Base_Name(12), "run_12");
  EXPECT_EQ(Single_Mode_File_Name(1, 7), "run_1_mode_7.qvb");
  EXPECT_EQ(Single_Mode_File_Name(1, 42), "run_1_mode_42.qvb");
  EXPECT_EQ(Single_Mode_File_Name(1, 123), "run_1_mode_123.qvb");
  // Trailing blanks of the representation name are dropped, whereas blanks and slashes inside it
  // turn into underscores, as the next case shows; a slash left in would read as a directory
  // separator.
  EXPECT_EQ(Representation_File_Name(2, "GM4+        "), "run_2_Irrep_GM4+.qvb");
  EXPECT_EQ(Representation_File_Name(2, "M3/M5 a"), "run_2_Irrep_M3_M5_a.qvb");
}

struct Rotation_Case {
  const char* symbol;
  const char* moment;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the symbol in failure
// messages in place of the raw bytes of the struct.
void PrintTo(const Rotation_Case& c, std::ostream* os) { *os << c.symbol; }

class Moment_Rotation_Test : public ::testing::TestWithParam<Rotation_Case> {};

TEST_P(Moment_Rotation_Test, RotationalPartInUVW) { EXPECT_EQ(Moment_Rotation_Text(GetParam().symbol), GetParam().moment); }

// The fractions stand behind or in front of the letter, with either sign. In 1/2+x the plus that
// would begin the result goes away with the fraction, giving u and not +u, while signs between two
// letters stay, as in u-v.
INSTANTIATE_TEST_SUITE_P(Symbols, Moment_Rotation_Test,
                         ::testing::Values(Rotation_Case{"-x+1/2,y,-z+1/2", "-u,v,-w"}, Rotation_Case{"x,y,z", "u,v,w"},
                                           Rotation_Case{"x-1/2,y,z", "u,v,w"}, Rotation_Case{"x,y,z-1/4", "u,v,w"},
                                           Rotation_Case{"-y,x-y,z+2/3", "-v,u-v,w"},
                                           Rotation_Case{"y+1/4,-x+3/4,-z+1/4", "v,-u,-w"},
                                           // Hexagonal rotations keep the sum of two coordinates.
                                           Rotation_Case{"-x+y,-x,z+1/2", "-u+v,-u,w"},
                                           Rotation_Case{"x-y+1/3,x,-z", "u-v,u,-w"},
                                           Rotation_Case{"1/2+x,1/2-y,z", "u,-v,w"}),
                         [](const auto& p) {
                           // GoogleTest accepts letters, digits and underscores in test names, and
                           // the names must be unique. A minus becomes m, a comma an underscore,
                           // and plus and slash both p: -y,x-y,z+2/3 turns into my_xmy_zp2p3. A
                           // new symbol must not map to a name already taken.
                           std::string n;
                           for (const char c : std::string(p.param.symbol))
                             n += (c >= 'a' && c <= 'z') ? c : (c == '-' ? 'm' : (c == ',' ? '_' : (c >= '0' && c <= '9' ? c : 'p')));
                           return n;
                         });

}  // namespace
}  // namespace refine::results
