// The atoms file: the images of a C-centred, centrosymmetric fixture with
// |Jdi| = 2 and atoms on special positions against the toolbox's expansion
// to P1 (structure_atoms_p1.tsv); the reduction into the cell and the image
// labels; the header's vector records; magnetic images with moments rotated
// by the table (numpy values of the same file); a centrosymmetric magnetic
// phase; a cone phase whose moments agree with its viewer file; zero moments
// of a non-magnetic phase written with Jdi -1.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/results/results_structure_files.h"
#include "refine/results/tests/test_results_structure_support.h"
#include "testing/test_support_fixture_table.h"

namespace refine::results {
namespace {

using structure_test::Atom_Def;
using structure_test::lines_of;
using structure_test::read_text;
using structure_test::set_phase;
using structure_test::set_vector;
using Site = std::array<double, 3>;

// Reading stops at the first token that is not a number, so text after the figures ends the list.
// The start is clamped to the line's length because substr throws beyond it; a failed find (npos)
// or a short line therefore gives an empty vector, which the callers' size checks catch.
std::vector<double> numbers_after(const std::string& line, std::size_t from) {
  std::vector<double> v;
  std::istringstream s(line.substr(std::min(from, line.size())));
  double x = 0;
  while (s >> x) v.push_back(x);
  return v;
}

// Sites are compared modulo whole cells: 0.99999 against 0.00001 differs by 0.99998, the rounding
// takes off 1, and 0.00002 is left, within the tolerance. That tolerance has to stay above the
// rounding of the five printed decimals.
bool same_site(const Site& a, const Site& b) {
  for (std::size_t i = 0; i < 3; ++i) {
    const double d = a[i] - b[i];
    if (std::fabs(d - std::round(d)) > 2e-4) return false;
  }
  return true;
}

// The control code "job" and the phase number together make the name job1.atm that the tests read
// back.
class Atoms_File_Test : public job::test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    job::Job().Files.Control_Code = "job";
  }
};

// Images are grouped by atom label and compared as sets, so the order in which the operators are
// applied does not matter here.
TEST_F(Atoms_File_Test, CentredCentrosymmetricImagesEqualTheExpansionToP1) {
  set_phase(1, "x", "C 1 2/c 1", {9.8f, 8.9f, 5.3f}, {90, 105, 90},
            {{"Si1", "SI", 0.0f, 0.3f, 0.25f}, {"Mg1", "MG", 0.0f, 0.0f, 0.0f}, {"Na1", "NA", 0.25f, 0.25f, 0.0f},
             {"O1", "O", 0.12f, 0.08f, 0.14f}});
  job::Phase(1).Jdi = 2;
  Write_Atoms_File(1, 0);
  std::map<std::string, std::vector<Site>> got, want;
  for (const auto& l : lines_of(read_text("job1.atm"))) {
    const std::size_t u = l.find('_');
    // Image labels carry an underscore (Si1_1), the CELL and SPGR records do not; TITLE is
    // excluded by name.
    if (u == std::string::npos || l.starts_with("TITLE")) continue;
    // The numbers are taken from the first blank on, since reading from the label itself would
    // stop at once and give none.
    const auto v = numbers_after(l, l.find(' '));
    ASSERT_EQ(v.size(), 3u) << l;
    // The lower bound is slightly negative because a coordinate of 0.99999 or more has a whole
    // cell taken off, leaving at worst -0.00001.
    for (double c : v) EXPECT_TRUE(c >= -1e-5 && c < 0.99999) << l;
    got[l.substr(0, u)].push_back({v[0], v[1], v[2]});
  }
  for (const auto& r :
       tavelox::test_support::read_fixture_rows(structure_test::data_path("structure_atoms_p1.tsv")))
    if (r[0] == "image") want[r[1]].push_back({std::stod(r[2]), std::stod(r[3]), std::stod(r[4])});
  // Without this check an empty table would leave the loop below nothing to compare, and the test
  // would pass.
  ASSERT_EQ(want.size(), 4u);
  for (const auto& [label, sites] : want) {
    SCOPED_TRACE(label);
    // The count is checked first: the search below only shows that each expected site is present,
    // not that there are no extra images. An atom absent from the file gives an empty list here
    // and fails on its size.
    ASSERT_EQ(got[label].size(), sites.size());
    for (const Site& s : sites)
      EXPECT_TRUE(std::any_of(got[label].begin(), got[label].end(), [&](const Site& g) { return same_site(g, s); }))
          << s[0] << " " << s[1] << " " << s[2];
  }
}

TEST_F(Atoms_File_Test, HeaderAndImageRecords) {
  set_phase(1, "x", "P -1", {5, 6, 7}, {90, 90, 90},
            {{"O1", "O", 0.25f, 0.25f, 0.25f}, {"Oxygen", "O", 0.999992f, 0.1f, -0.25f}});
  job::Phase(1).Jdi = 2;
  Write_Atoms_File(1, 0);
  const auto l = lines_of(read_text("job1.atm"));
  // Three header lines, then two images for each of the two atoms.
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(l[0], "TITLE  Atom coordinates of phase no:  1");
  EXPECT_EQ(l[1], "CELL    5.000000   6.000000   7.000000  90.000000  90.000000  90.000000");
  EXPECT_EQ(l[2], "SPGR P -1                ");
  EXPECT_EQ(l[3], "O1_1  0.25000 0.25000 0.25000");
  // The inverted image continues the count.
  EXPECT_EQ(l[4], "O1_2  0.75000 0.75000 0.75000");
  // At or above 0.99999 one cell is taken off; below 0 one is added.
  EXPECT_EQ(l[5], "Oxygen_1 -0.00001 0.10000 0.75000");
  // Inversion gives x = -0.999992, y = -0.1 and z = 0.25. One cell is added to the first two: x
  // becomes 0.000008, printed as 0.00001, and y becomes 0.9.
  EXPECT_EQ(l[6], "Oxygen_2  0.00001 0.90000 0.25000");
}

TEST_F(Atoms_File_Test, CoordinatesManyCellsOutAreReducedAtOnce) {
  // A diverged refinement can leave a coordinate millions of cells out,
  // where a step of one cell changes nothing in single precision (the file
  // was never finished), or not finite at all (written as it is).
  set_phase(1, "x", "P 1", {5, 5, 5}, {90, 90, 90},
            {{"Far1", "O", 1500.25f, -2.0e9f, 0.5f},
             {"Far2", "O", 3.0e30f, -1023.75f, 1.0e7f},
             {"Bad", "O", std::numeric_limits<float>::infinity(), 0.5f, 0.5f}});
  job::Phase(1).Jdi = 2;
  Write_Atoms_File(1, 0);
  const auto l = lines_of(read_text("job1.atm"));
  ASSERT_EQ(l.size(), 6u);
  // -2.0e9 is a whole number in single precision, so nothing is left after the reduction; 1500.25
  // keeps its exact quarter.
  EXPECT_EQ(l[3], "Far1_1  0.25000 0.00000 0.50000");
  // 3.0e30 and 1.0e7 are whole numbers too, while -1023.75 lies a quarter above -1024 and gives
  // 0.25.
  EXPECT_EQ(l[4], "Far2_1  0.00000 0.25000 0.00000");
  // Only the label is compared, as the infinite coordinate has no reduced value to expect.
  EXPECT_TRUE(l[5].starts_with("Bad_1 ")) << l[5];
}

TEST_F(Atoms_File_Test, LabelsOfManyImagesAreCutToEightCharacters) {
  set_phase(1, "x", "P 21 3", {5, 5, 5}, {90, 90, 90}, {{"O1", "O", 0.1f, 0.2f, 0.3f}, {"Abcdef", "O", 0.1f, 0.2f, 0.3f}});
  job::Phase(1).Jdi = 1;
  Write_Atoms_File(1, 0);
  const auto l = lines_of(read_text("job1.atm"));
  // P 21 3 has twelve general positions, so the last image needs a number of two digits.
  // "Abcdef_1" already fills eight characters and leaves no room for a second digit.
  EXPECT_NE(std::find_if(l.begin(), l.end(), [](const std::string& s) { return s.starts_with("O1_12 "); }), l.end());
  EXPECT_NE(std::find_if(l.begin(), l.end(), [](const std::string& s) { return s.starts_with("Abcdef_1 "); }), l.end());
}

TEST_F(Atoms_File_Test, VectorRecordsOfAMagneticPhase) {
  set_phase(1, "x", "P 1", {5, 5, 5}, {90, 90, 90}, {}, 1);
  auto& pc = job::Phase(1);
  pc.Jdi = -1;
  // Four vectors with the negative flag come out as VECK 2 below, and only the first two need
  // setting.
  pc.Nvk = 4;
  pc.Nvk_Negative = 'Y';
  set_vector(1, 1, 0.5f, 0, 0);
  set_vector(1, 2, 0, 0.5f, 0.25f);
  // The flag arrays are indexed by the vector number itself: entry 1 belongs to Vk_1. Vk_2 has
  // only the nuclear flag and so gets DEP without MAG.
  pc.Magnetic_Vector_Flags[1] = 1;
  pc.Nuclear_Vector_Flags[1] = 1;
  pc.Nuclear_Vector_Flags[2] = 1;
  Write_Atoms_File(1, 0);
  const auto l = lines_of(read_text("job1.atm"));
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(l[3], "JBTV   1");
  EXPECT_EQ(l[4], "VECK   2");
  EXPECT_EQ(l[5], "Vk_1   0.50000  0.00000  0.00000   DEP MAG         ");
  EXPECT_EQ(l[6], "Vk_2   0.00000  0.50000  0.25000     DEP           ");
}

TEST_F(Atoms_File_Test, MagneticImagesCarryTableRotatedMoments) {
  set_phase(1, "x", "P 2 2 2", {5, 6, 7}, {90, 90, 90},
            {{"Fe1", "MFE3", 0.1f, 0.2f, 0.3f, 0.4f, 1.0f, "", 1, 1, 1, {1.0f, 2.0f, 3.0f, 0, 0, 0, 0.125f}}}, 1);
  auto& pc = job::Phase(1);
  pc.Jdi = -1;
  pc.Cen = 1;
  pc.Nvk = 1;
  // A nonzero k makes the cell shifts visible in the phases; with k = 0 the k.L term would vanish.
  set_vector(1, 1, 0.5f, 0.5f, 0.5f);
  auto& ops = job::Job().Phase_Areas.Symmetry[0].Ops;
  ASSERT_GE(ops.size(), 4u);
  const int index[4] = {1, -2, 13, 0};
  // The table numbers are put in after set_phase, one per operator, so that each image tests a
  // different matrix.
  for (int j = 0; j < 4; ++j) ops[static_cast<std::size_t>(j)].Mag_Rot_Index[0] = index[j];
  ops[2].Mag_Phase[0] = 0.25f;
  Write_Atoms_File(1, 0);
  std::vector<std::vector<double>> mk;
  for (const auto& l : lines_of(read_text("job1.atm")))
    if (l.starts_with("MK_P")) mk.push_back(numbers_after(l, 5));
  ASSERT_EQ(mk.size(), 4u);
  std::map<std::string, std::array<double, 3>> want;
  for (const auto& r : tavelox::test_support::read_fixture_rows(structure_test::data_path("structure_atoms_p1.tsv")))
    if (r[0] == "moment") want[r[1]] = {std::stod(r[2]), std::stod(r[3]), std::stod(r[4])};
  for (int c = 0; c < 3; ++c) {
    // Each MK_P row holds the vector number at 0, the real components at 1 to 3, the imaginary
    // ones at 4 to 6 and the phase at 7.
    EXPECT_NEAR(mk[0][static_cast<std::size_t>(1 + c)], 1.0 + c, 1e-3);
    EXPECT_NEAR(mk[1][static_cast<std::size_t>(1 + c)], want["-2"][static_cast<std::size_t>(c)], 1e-3);
    EXPECT_NEAR(mk[2][static_cast<std::size_t>(1 + c)], want["13"][static_cast<std::size_t>(c)], 1e-3);
    EXPECT_NEAR(mk[3][static_cast<std::size_t>(1 + c)], 0.0, 1e-6);  // matrix number 0: no moment
  }
  // Phases: MagPh + k.L (each 2-fold negates two coordinates of the atom,
  // each brought back by one cell: k.L = 1) plus the operator's phase.
  EXPECT_NEAR(mk[0][7], 0.125, 1e-5);
  EXPECT_NEAR(mk[1][7], 0.125 + 1.0, 1e-5);
  // Phases are not reduced to below 1: this one is written as 1.375.
  EXPECT_NEAR(mk[2][7], 0.125 + 1.0 + 0.25, 1e-5);
}

TEST_F(Atoms_File_Test, CentrosymmetricMagneticPhaseRebuildsItsGroup) {
  set_phase(1, "x", "P 1 2/m 1", {5, 6, 7}, {90, 100, 90},
            {{"Fe1", "MFE3", 0.1f, 0.2f, 0.3f, 0.4f, 1.0f, "", 1, 1, 1, {1.0f, 2.0f, 3.0f, 0, 0, 0, 0.0f}}}, 1);
  auto& pc = job::Phase(1);
  pc.Jdi = 3;
  auto& ops = job::Job().Phase_Areas.Symmetry[0].Ops;
  ops[0].Mag_Rot_Index[0] = 1;
  // Matrix 3 turns the moment (1, 2, 3) into (-1, 2, -3).
  ops[1].Mag_Rot_Index[0] = 3;  // -x,y,-z on the moment
  Write_Atoms_File(1, 0);
  const auto l = lines_of(read_text("job1.atm"));
  // Four images of four lines each; the inverted ones take the matrix of
  // their reduced operator.
  std::vector<std::string> first;
  // Only the first of an image's four lines starts with the atom label.
  for (const auto& s : l)
    if (s.starts_with("Fe1")) first.push_back(s);
  ASSERT_EQ(first.size(), 4u);
  std::map<std::string, int> moments;
  for (const auto& s : first) {
    const auto v = numbers_after(s, 11);  // Mag, Vek, x, y, z, Biso, 1, R'
    ASSERT_EQ(v.size(), 10u) << s;
    // The key is made of the x and z components; y is 2 under both matrices and would not tell
    // them apart.
    ++moments[std::to_string(static_cast<int>(std::lround(v[7]))) + "," + std::to_string(static_cast<int>(std::lround(v[9])))];
  }
  // The identity and its inverted image share this moment, since inversion does not reverse a
  // moment.
  EXPECT_EQ(moments["1,3"], 2);
  EXPECT_EQ(moments["-1,-3"], 2);
}

TEST_F(Atoms_File_Test, ConeMomentsAgreeWithTheViewerFile) {
  set_phase(1, "cone", "P 1", {4.0f, 4.0f, 6.0f}, {90, 90, 120},
            {{"Fe1", "MFE3", 0, 0, 0, 0.3f, 1.0f, "", 1, 1, 1, {2.0f, 30.0f, 0.1f, 45.0f, 60.0f, 0, 0.05f}},
             {"Fe2", "MFE3", 0.5f, 0.25f, 0, 0.3f, 1.0f, "", 1, 1, 1, {1.0f, 60.0f, 0.0f, 0, 0, 0, 0}}},
            5);
  auto& pc = job::Phase(1);
  pc.Jdi = -1;
  pc.Nvk = 1;
  set_vector(1, 1, 0, 0, 0.2f);
  Write_Atoms_File(1, 0);
  // The unit has to be capturing before the viewer file is written to it.
  ASSERT_EQ(tavelox::textio::open_unit_capture(131), 0);
  Write_QVB_Files(1, 0, 131, kQvbMagnetic);
  std::vector<std::vector<double>> skp, mk;
  for (const auto& s : lines_of(tavelox::textio::captured_text(131)))
    if (s.starts_with("SKP")) skp.push_back(numbers_after(s.substr(0, 97), 12));
  for (const auto& s : lines_of(read_text("job1.atm")))
    if (s.starts_with("MK_P")) mk.push_back(numbers_after(s, 5));
  // Two atoms times two vectors, as the single k also yields a second record; rows are paired by
  // their order in the two files.
  ASSERT_EQ(skp.size(), 4u);
  ASSERT_EQ(mk.size(), 4u);
  for (std::size_t r = 0; r < 4; ++r)
    for (std::size_t c = 2; c < 9; ++c) EXPECT_NEAR(mk[r][c - 1], skp[r][c], 1.5e-3) << r << " " << c;
  const auto l = lines_of(read_text("job1.atm"));
  EXPECT_NE(std::find(l.begin(), l.end(), "VECK   2"), l.end());
}

TEST_F(Atoms_File_Test, NonMagneticPhaseWithJdiMinusOneWritesZeroMoments) {
  set_phase(1, "x", "P 1", {5, 5, 5}, {90, 90, 90}, {{"O1", "O", 0.1f, 0.2f, 0.3f, 0.5f, 1.0f}});
  job::Phase(1).Jdi = -1;
  Write_Atoms_File(1, 0);
  const auto l = lines_of(read_text("job1.atm"));
  // Three header lines and two for the atom: no JBTV or VECK record is written for this phase.
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[3], "ATOM O1       0.10000  0.20000  0.30000  0.50000  1.00000     O   ");
  EXPECT_EQ(l[4], "MK_P   1     0.000    0.000    0.000    0.000    0.000    0.000  0.00000");
}

}  // namespace
}  // namespace refine::results
