// The twin law of siftona: the block reader, the listing with the final
// domain matrices, the angles of a reciprocal vector (against numpy, from
// scripts/reduce/twin_reference.py), the domain marks and the .int and .rej
// lines of a twinned crystal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "platform/os/os_process.h"
#include "reduction/reduce/reduce.h"
#include "reduction/reduce/tests/reduce_test_support.h"
#include "spacegroups/symmetry.h"
#include "testing/test_support_temp_folder.h"

namespace test_reduce_twin {

using namespace reduction::reduce;
namespace fs = std::filesystem;

// A newline at the very end of the text adds no empty entry, and a last line without one is still
// kept, while blank lines inside the text stay. Line counts and line numbers in messages therefore
// match the text as written.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> l;
  std::istringstream in(text);
  for (std::string s; std::getline(in, s);) l.push_back(s);
  return l;
}

// A file that can't be opened gives an empty list and no error. Callers that need the content
// check a size afterwards, such as the eight angle references or the six cell values.
std::vector<std::string> lines_of(const fs::path& p) {
  std::vector<std::string> l;
  std::ifstream in(p);
  for (std::string s; std::getline(in, s);) l.push_back(s);
  return l;
}

// What one call of the block reader leaves behind. The law is kept after a refusal too, because
// the cases check how far it was filled when the reader stopped.
struct Read_Outcome {
  bool ok = false;
  std::size_t pos = 0;
  std::string error;
  Twin_Law_Type law;
};

// Runs the reader on a block that starts at index 0, so item errors count lines from 1. The 7
// stands for the line of the TWIN keyword and shows up only in the message about a missing
// TWIN_typ.
Read_Outcome read_block(const std::string& text) {
  Read_Outcome r;
  const std::vector<std::string> lines = split(text);
  // The error state is global and outlives a call. Without this reset a refusal in an earlier test
  // would show up as the error of this one.
  Clear_Error_Reduce();
  r.ok = Read_Twin_Law(lines, r.pos, "job.red", 7, r.law);
  // The message is copied at once, since the next call into the module may change the global text.
  r.error = Reduce_Error ? Reduce_Error_Text.trimmed() : std::string();
  return r;
}

Mat3<float> identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

// Compares element by element with an absolute tolerance. A tolerance of 0 asks for exact
// equality, which suits matrices that are taken over from the text without arithmetic.
void expect_matrix(const Mat3<float>& a, const Mat3<float>& b, float tol) {
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(a[i][j], b[i][j], tol) << "element " << i << "," << j;
}

// ---------------------------------------------------------------- reading

struct Block_Case {
  // Doubles as the suffix of the generated test name, so it must be unique in the table and hold
  // only letters, digits or underscores.
  const char* name;
  const char* text;
  bool ok;
  const char* error;  // part of the message when refused
  // Type and domain count are checked for refused blocks as well, so they describe the state at
  // the moment the reader gave up.
  int type;
  int domains;
  std::size_t pos;  // lines consumed
};

// Lets googletest print a failing parameter by its name instead of a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& os, const Block_Case& c) { return os << c.name; }

// The line count includes TWIN_end when present and, after a refusal, the line that failed:
// MatrixTooShort stops at 2. The domain counter has already moved when the numbers of an item
// fail, so RotationTooShort ends with 2 domains, the implicit first one of type 4 and the broken
// one. An illegal type is not stored and leaves 0.
const Block_Case kBlocks[] = {
    {"EndOfFileBeforeEnd", "TWIN_typ 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\n", true, "", 1, 1, 2},
    {"EndItemStopsTheBlock", "TWIN_typ 2\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_end\nWAVE 1.0\n", true, "", 2, 1, 3},
    {"TypeFourResetsTheDomains",
     "TWIN_rot 0 0 1 90\nTWIN_rot 1 0 0 90\nTWIN_typ 4\nTWIN_mat 0 1 0 -1 0 0 0 0 1\nTWIN_end\n", true, "", 4, 2, 5},
    {"TypeFourAloneHasOneDomain", "TWIN_typ 4\nTWIN_end\n", true, "", 4, 1, 2},
    {"TypeFourWithRotationsOnly", "TWIN_typ 4\nTWIN_rot 0 0 1 90\nTWIN_rot 1 1 0 180\nTWIN_end\n", true, "", 4, 3, 4},
    {"TypeFourRotationThenMatrix", "TWIN_typ 4\nTWIN_rot 0 0 1 90\nTWIN_mat 0 1 0 1 0 0 0 0 -1\nTWIN_end\n", true, "",
     4, 3, 4},
    {"LowerCaseItemsAreSkipped", "twin_typ 3\nTWIN_typ 1\ntwin_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 2 0 0 0 2 0 0 0 2\n",
     true, "", 1, 1, 4},
    {"CommentsAndBlankLines", "! a comment\n# another\n\n   TWIN_typ 1\n  TWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_end", true,
     "", 1, 1, 6},
    {"TypeFiveRefused", "TWIN_typ 5\nTWIN_end\n", false, "Illegal TWIN_typ: It should be 1, 2, 3 or 4!", 0, 0, 1},
    {"TypeNotANumber", "TWIN_typ x\n", false, "item: TWIN_typ (file job.red, line 1)", 0, 0, 1},
    {"MatrixTooShort", "TWIN_typ 1\nTWIN_mat 1 0 0 0 1 0 0 0\n", false, "item: TWIN_mat (file job.red, line 2)", 1, 1,
     2},
    {"RotationTooShort", "TWIN_typ 4\nTWIN_rot 0 0 1\n", false, "item: TWIN_rot", 4, 2, 2},
    {"UbNotNumbers", "TWIN_typ 1\nTWIN_ubm a b c d e f g h i\n", false, "item: TWIN_ubm", 1, 0, 2},
    {"NoTypeGiven", "TWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_end\n", false, "has no TWIN_typ item (TWIN block at line 7", 0, 1,
     2},
};

class TwinBlockReading : public ::testing::TestWithParam<Block_Case> {};

// Each case runs through the same checks. The message is compared by substring, so a case may give
// just the part that matters.
TEST_P(TwinBlockReading, TypeDomainsStopAndMessage) {
  const Block_Case& c = GetParam();
  const Read_Outcome r = read_block(c.text);
  EXPECT_EQ(r.ok, c.ok) << r.error;
  EXPECT_EQ(r.law.Law_Type, c.type);
  EXPECT_EQ(r.law.N_Domains, c.domains);
  EXPECT_EQ(r.pos, c.pos);
  if (c.ok) {
    EXPECT_TRUE(r.law.Read);
    EXPECT_FALSE(Reduce_Error);
  } else {
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, TwinBlockReading, ::testing::ValuesIn(kBlocks),
                         [](const ::testing::TestParamInfo<Block_Case>& i) { return std::string(i.param.name); });

// Text items and number items treat the rest of a line differently. A text keeps everything, an
// exclamation mark included, while a matrix takes its nine numbers and ignores what follows.
TEST(TwinBlockItems, TextsKeepTheirTailsAndNumbersStopWhenComplete) {
  const Read_Outcome r = read_block(
      "TWIN_nam  my law ! with a note\nTWIN_typ 1  trailing words\n"
      "TWIN_mat 0 1 0 1 0 0 0 0 -1 and a comment\nTWIN_mac D19-long-name\nTWIN_spg   I m m m ! absences\n"
      "TWIN_end\n");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.law.Name, "  my law ! with a note");  // columns 9 on
  // The name of the instrument also starts right after the eight-character keyword, but is cut to
  // six characters, the leading blank counted: " D19-l" out of " D19-long-name".
  EXPECT_EQ(r.law.Diffractometer, " D19-l");
  // Unlike the name, the group text loses its leading blanks. The note after the exclamation mark
  // stays part of it.
  EXPECT_EQ(r.law.Spg_Text, "I m m m ! absences");
  EXPECT_TRUE(r.law.Spg_Given);
  expect_matrix(r.law.Domain[0], {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}, 0.0f);
}

// TWIN_typ 4 sets the counter back to one domain, so the two rotations given before it are lost as
// domains. Index 1 must then hold the axis, angle and matrix of the later rotation and nothing of
// the earlier ones.
TEST(TwinBlockItems, TypeFourAfterRotationsOverwritesDomainTwo) {
  const Read_Outcome r =
      read_block("TWIN_rot 0 0 1 90\nTWIN_rot 0 1 0 45\nTWIN_typ 4\nTWIN_rot 1 0 0 30\nTWIN_mat 1 0 0 0 1 0 0 0 1\n");
  // The rotation after TWIN_typ is domain 2 again; the TWIN_mat line is domain 3.
  EXPECT_EQ(r.law.N_Domains, 3);
  EXPECT_FLOAT_EQ(r.law.Axis[1][0], 1.0f);
  EXPECT_FLOAT_EQ(r.law.Angle[1], 30.0f);
  const float c = std::cos(30.0f * 3.14159265f / 180.0f), s = std::sin(30.0f * 3.14159265f / 180.0f);
  // A turn by 30 degrees about x leaves x alone and takes y to (0, 0.866, 0.5), read down the
  // second column. This fixes the sense of rotation as counterclockwise with matrices acting on
  // column vectors.
  expect_matrix(r.law.Rotation[1], {{{1, 0, 0}, {0, c, -s}, {0, s, c}}}, 1e-6f);
  EXPECT_TRUE(r.ok) << r.error;
  // The flag tells the two kinds of type-4 domain apart: a rotation still has to be converted with
  // the cell, a given matrix is used as it stands.
  EXPECT_FALSE(r.law.Matrix_Given[1]);
  EXPECT_TRUE(r.law.Matrix_Given[2]);
}

TEST(TwinBlockItems, MoreThanTwentyFourDomainsRefused) {
  std::string text = "TWIN_typ 1\n";
  for (int k = 0; k < 25; ++k) text += "TWIN_mat 1 0 0 0 1 0 0 0 1\n";
  const Read_Outcome r = read_block(text);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.law.N_Domains, 24);
  EXPECT_NE(r.error.find("Too many domains in the TWIN law (at most 24) (file job.red, line 26)"), std::string::npos)
      << r.error;
}

// ---------------------------------------------------------------- listing

TEST(TwinListing, GoldenListingOfATypeTwoLawWithUbAndTransformation) {
  // The final matrix of domain 2 is its own matrix times the inverse of the first. Here the first
  // is diag(2, 1, 1), so the column (0 2 0) of the second is halved and the plain exchange of h
  // and k remains.
  Read_Outcome r = read_block(
      "TWIN_nam  Super-lattice domains\nTWIN_typ 2\nTWIN_mat 2 0 0 0 1 0 0 0 1\nTWIN_mat 0 1 0 2 0 0 0 0 1\n"
      "TWIN_ubm 0.12 0.03 -0.02 -0.04 0.15 0.01 0.02 -0.01 0.11\nTWIN_trf 0 1 0 1 0 0 0 0 -1\nTWIN_end\n");
  ASSERT_TRUE(r.ok) << r.error;
  std::vector<std::string> out;
  ASSERT_TRUE(Write_Twin_Law_Info(r.law, nullptr, out));
  const std::vector<std::string> golden = lines_of(fs::path(TAVELOX_TEST_DATA) / "twin_listing_type2.golden");
  // The sizes are compared first and fatally, because the loop below indexes both lists with the
  // same counter.
  ASSERT_EQ(out.size(), golden.size());
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], golden[i]) << "line " << i + 1;
  // Domain 1 becomes the identity and domain 2 is expressed relative to it.
  expect_matrix(r.law.Domain[0], identity(), 1e-6f);
  expect_matrix(r.law.Domain[1], {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}}, 1e-6f);
  EXPECT_TRUE(r.law.Listed);
}

// A type-1 law keeps its matrices as given: the last row of the final matrix still ends in -1,
// where a type-2 law would have made domain 1 the identity. Direct and inverse matrix stand side
// by side on a line, and they agree here because a twofold is its own inverse.
TEST(TwinListing, TypeOneListingOfOneDomainWithoutUb) {
  Read_Outcome r = read_block("TWIN_nam twofold\nTWIN_typ 1\nTWIN_mat 0 1 0 1 0 0 0 0 -1\nTWIN_end\n");
  ASSERT_TRUE(r.ok);
  std::vector<std::string> out;
  ASSERT_TRUE(Write_Twin_Law_Info(r.law, nullptr, out));
  // 5 head lines, 7 of the type, 2 counts, 4 of the matrix read, 1 + 4 final.
  EXPECT_EQ(out.size(), 23u);
  EXPECT_EQ(out[12], " => Epsilon for real/integer comparisons set to:  0.001");
  EXPECT_EQ(out[13], " => Number of matrices describing the twin-law:   1");
  EXPECT_EQ(out.back(), "            0.00000   0.00000  -1.00000        0.00000   0.00000  -1.00000");
}

// The transformation is listed only together with a UB matrix; given alone it leaves no trace in
// the listing. A UB matrix alone is enough to have its inverse computed and listed.
TEST(TwinListing, UbWithoutTransformationAndTransformationWithoutUb) {
  Read_Outcome a = read_block("TWIN_typ 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_trf 0 1 0 1 0 0 0 0 1\n");
  std::vector<std::string> out;
  ASSERT_TRUE(Write_Twin_Law_Info(a.law, nullptr, out));
  for (const std::string& l : out) {
    EXPECT_EQ(l.find("Transformation"), std::string::npos) << l;
    EXPECT_EQ(l.find("UB"), std::string::npos) << l;
  }
  Read_Outcome b = read_block("TWIN_typ 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_ubm 2 0 0 0 4 0 0 0 5\n");
  out.clear();
  ASSERT_TRUE(Write_Twin_Law_Info(b.law, nullptr, out));
  expect_matrix(b.law.UB, {{{2, 0, 0}, {0, 4, 0}, {0, 0, 5}}}, 0.0f);
  // For a diagonal matrix the inverse is read off directly: 2, 4 and 5 become 0.5, 0.25 and 0.2.
  expect_matrix(b.law.UB_Inv, {{{0.5f, 0, 0}, {0, 0.25f, 0}, {0, 0, 0.2f}}}, 1e-7f);
  bool inverse_listed = false;
  for (const std::string& l : out) inverse_listed |= l == " => Inverse of UB-Matrix:   ";
  EXPECT_TRUE(inverse_listed);
}

// The axis is given with length 2 on purpose of the check: the listing repeats it as typed, while
// the rotation matrix and the final matrices come out as for a unit axis.
TEST(TwinListing, TypeFourListsItsAxesRotationsAndFinalMatrices) {
  Read_Outcome r = read_block("TWIN_nam rotated\nTWIN_typ 4\nTWIN_rot 0 0 2 90\nTWIN_end\n");
  ASSERT_TRUE(r.ok) << r.error;
  tavelox::cell::Cell_Type cell;
  tavelox::cell::Set_Unit_Cell({5, 5, 7}, {90, 90, 90}, cell);
  std::vector<std::string> out;
  ASSERT_TRUE(Write_Twin_Law_Info(r.law, &cell, out));
  // 24 lines of the law as given, 1 + 2 x 4 of the final matrices.
  ASSERT_EQ(out.size(), 33u);
  EXPECT_EQ(out[5], " => Type of the twin-law:  TWIN_typ=4 ");
  EXPECT_EQ(out[14], std::string(10, ' '));
  EXPECT_EQ(out[16], " => Number of matrices describing the twin-law:   2");
  EXPECT_EQ(out[17], "");
  EXPECT_EQ(out[18], " => Input axis and angle for domain Number:   2");
  EXPECT_EQ(out[19], "            [uvw]=[   0.00000   0.00000   2.00000]   ang=  90.00000");
  EXPECT_EQ(out[20], "    Rotation matrix: ");
  // A quarter turn about z: x goes to y.
  EXPECT_EQ(out[22], "                      1.00000   0.00000   0.00000");
  EXPECT_EQ(out[23], "                      0.00000   0.00000   1.00000");
  // The final matrices start at index 24, each domain taking one heading and three rows. Domain 1
  // never appeared in the block; type 4 supplies it as the identity.
  EXPECT_EQ(out[24], " => Final direct and inverse matrices acting on (hkl): ");
  EXPECT_EQ(out[25], " => Matrices for domain Number:   1");
  EXPECT_EQ(out[29], " => Matrices for domain Number:   2");
  // a = b: domain 2 takes h k l to k -h l.
  EXPECT_EQ(out[30].substr(0, 39), "            0.00000   1.00000   0.00000");
  EXPECT_EQ(out[31].substr(0, 39), "           -1.00000   0.00000   0.00000");
  EXPECT_TRUE(r.law.Listed);
}

// Rotations and matrices share one domain counter in the order of their lines. With the implicit
// domain 1, the rotation is number 2 and the matrix number 3, and the matrix reaches the final
// list unchanged.
TEST(TwinListing, TypeFourMatrixLineListedAsItsOwnDomain) {
  Read_Outcome r = read_block("TWIN_typ 4\nTWIN_rot 0 0 1 90\nTWIN_mat 0 1 0 1 0 0 0 0 -1\nTWIN_end\n");
  ASSERT_TRUE(r.ok) << r.error;
  tavelox::cell::Cell_Type cell;
  tavelox::cell::Set_Unit_Cell({5, 5, 7}, {90, 90, 90}, cell);
  std::vector<std::string> out;
  ASSERT_TRUE(Write_Twin_Law_Info(r.law, &cell, out));
  const auto at = std::find(out.begin(), out.end(), " => Input matrix for domain Number:   3");
  ASSERT_NE(at, out.end());
  EXPECT_EQ(*(at + 1), "                      0.00000   1.00000   0.00000");
  EXPECT_EQ(std::count(out.begin(), out.end(), " => Input axis and angle for domain Number:   2"), 1);
  expect_matrix(r.law.Domain[2], {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}, 0.0f);
}

// The final matrix of a type-4 domain turned by R about a Cartesian axis of
// the crystal: F = B^-1 R^T B, B the Busing-Levy matrix of the cell, so that
// R B (F h) = B h.
struct Rotation_Case {
  const char* name;
  std::array<float, 6> cell;
  const char* rot;  // the TWIN_rot value
  // Expected final matrix, which takes the indices of an observation to those of domain 2.
  Mat3<float> f;
  // Looser for the triclinic cell, where every element passes through several single-precision
  // products.
  float tol;
};
// The hook googletest looks for in the namespace of the type. It prints the case name in place of
// the struct's bytes.
void PrintTo(const Rotation_Case& c, std::ostream* os) { *os << c.name; }

const Rotation_Case kRotations[] = {
    // Orthogonal axes: B = diag(1/a, 1/b, 1/c); a quarter turn about c gives
    // (a/b k, -b/a h, l).
    {"QuarterTurnAboutC",
     {5.0f, 5.06f, 7.0f, 90, 90, 90},
     "0 0 1 90",
     {{{0, 5.0f / 5.06f, 0}, {-5.06f / 5.0f, 0, 0}, {0, 0, 1}}},
     2e-6f},
    // Monoclinic, b unique: y of the frame lies along b, and the twofold
    // about b is the lattice's own -h k -l.
    {"TwofoldAboutBOfMonoclinic", {6, 7, 8, 90, 105, 90}, "0 1 0 180", {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, 2e-6f},
    // Triclinic cell 6.1 7.3 8.2 84 97 103, 37 degrees about (1 2 3): numpy,
    // with B built from the reciprocal cell (Busing and Levy) and
    // F = inv(B) @ R.T @ B.
    {"GeneralTurnOfTriclinic",
     {6.1f, 7.3f, 8.2f, 84, 97, 103},
     "1 2 3 37",
     {{{0.8670367f, 0.4260065f, -0.2852557f},
       {-0.5100501f, 0.7568881f, 0.1885006f},
       {0.5059447f, 0.0065151f, 0.9733462f}}},
     2e-5f},
};

// An empty fixture that only ties the parameter type to the test below.
class TwinTypeFourRotation : public ::testing::TestWithParam<Rotation_Case> {};

TEST_P(TwinTypeFourRotation, FinalMatrixOfTheTurnedDomain) {
  const Rotation_Case& c = GetParam();
  Read_Outcome r = read_block(std::string("TWIN_typ 4\nTWIN_rot ") + c.rot + "\nTWIN_end\n");
  ASSERT_TRUE(r.ok) << r.error;
  tavelox::cell::Cell_Type cell;
  tavelox::cell::Set_Unit_Cell({c.cell[0], c.cell[1], c.cell[2]}, {c.cell[3], c.cell[4], c.cell[5]}, cell);
  std::vector<std::string> out;
  ASSERT_TRUE(Write_Twin_Law_Info(r.law, &cell, out));
  // Domain 1 is the reference and must be the exact identity, untouched by rounding, hence the
  // tolerance of 0.
  expect_matrix(r.law.Domain[0], identity(), 0.0f);
  expect_matrix(r.law.Domain[1], c.f, c.tol);
  // Must start at zero since the loops add to it. The product of the direct and inverse matrix is
  // formed here independently, so an inverse that belongs to another matrix or is transposed is
  // noticed.
  Mat3<float> p{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j)
      for (std::size_t k = 0; k < 3; ++k) p[i][j] += r.law.Domain[1][i][k] * r.law.Domain_Inv[1][k][j];
  expect_matrix(p, identity(), 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Cells, TwinTypeFourRotation, ::testing::ValuesIn(kRotations),
                         [](const ::testing::TestParamInfo<Rotation_Case>& i) { return std::string(i.param.name); });

// The cell is needed to turn a rotation about a Cartesian axis into a matrix on the indices. A law
// made of matrices alone already speaks in indices, so it is listed without a cell.
TEST(TwinListing, TypeFourNeedsTheCellOnlyForRotations) {
  Read_Outcome r = read_block("TWIN_typ 4\nTWIN_rot 0 0 1 90\nTWIN_end\n");
  ASSERT_TRUE(r.ok) << r.error;
  std::vector<std::string> out;
  EXPECT_FALSE(Write_Twin_Law_Info(r.law, nullptr, out));
  EXPECT_EQ(Reduce_Error_Text.trimmed(), " => Error: for TWIN_typ=4 with TWIN_rot lines, cell must be given!");
  // A listing that stops early must not set this flag, or the law would pass for one whose final
  // matrices exist.
  EXPECT_FALSE(r.law.Listed);
  Read_Outcome m = read_block("TWIN_typ 4\nTWIN_mat 0 1 0 1 0 0 0 0 -1\nTWIN_end\n");
  ASSERT_TRUE(m.ok) << m.error;
  out.clear();
  EXPECT_TRUE(Write_Twin_Law_Info(m.law, nullptr, out));
  expect_matrix(m.law.Domain[1], {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}, 0.0f);
}

// Type and domain count are filled in by hand but the Read flag is left unset. That flag decides:
// the call succeeds, writes no line and does not mark the law as listed.
TEST(TwinListing, LawNotReadListsNothing) {
  Twin_Law_Type t;
  t.Law_Type = 1;
  t.N_Domains = 1;
  std::vector<std::string> out;
  EXPECT_TRUE(Write_Twin_Law_Info(t, nullptr, out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(t.Listed);
}

// Loads the cell, two input matrices and the reference result of a type-3 law from lines that
// start with a key. Lines with other keys are passed over.
class TwinTypeThree : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& l : lines_of(fs::path(TAVELOX_TEST_DATA) / "twin_type3.ref")) {
      std::istringstream in(l);
      std::string key;
      in >> key;
      std::vector<float> v;
      // Reading stops at the first word that is not a number, so a trailing remark on a line does
      // no harm.
      for (float x; in >> x;) v.push_back(x);
      if (key == "cell") cell_values = v;
      if (key == "mat1") mat1 = v;
      if (key == "mat2") mat2 = v;
      if (key == "f2") f2 = v;
    }
    // A fatal failure here keeps the test body from running, so no test works with a cell that was
    // not set.
    ASSERT_EQ(cell_values.size(), 6u);
    tavelox::cell::Set_Unit_Cell({cell_values[0], cell_values[1], cell_values[2]},
                                 {cell_values[3], cell_values[4], cell_values[5]}, cell);
  }
  // Turns nine numbers back into a block line, so that the reference matrices go through the same
  // reader as a user's text.
  static std::string mat_line(const std::vector<float>& m) {
    std::ostringstream s;
    // Nine significant digits are enough for a float to survive the way through text and back
    // unchanged. The default of six would add an error near the tolerance of the comparison.
    s.precision(9);
    s << "TWIN_mat";
    for (float x : m) s << ' ' << x;
    return s.str() + "\n";
  }
  std::vector<float> cell_values, mat1, mat2, f2;
  tavelox::cell::Cell_Type cell;
};

TEST_F(TwinTypeThree, FinalMatrixEqualsNumpyReference) {
  Read_Outcome r = read_block("TWIN_typ 3\n" + mat_line(mat1) + mat_line(mat2) + "TWIN_end\n");
  ASSERT_TRUE(r.ok) << r.error;
  std::vector<std::string> out;
  ASSERT_TRUE(Write_Twin_Law_Info(r.law, &cell, out));
  expect_matrix(r.law.Domain[0], identity(), 2e-5f);
  Mat3<float> ref{};
  // The reference is stored row by row: element 5 goes to row 1, column 2. The line f2 must
  // therefore hold nine numbers.
  for (std::size_t i = 0; i < 9; ++i) ref[i / 3][i % 3] = f2[i];
  expect_matrix(r.law.Domain[1], ref, 2e-5f);
}

// The rows of the second matrix are those of the first times 2, 3 and 2. Only the direction of a
// row counts for type 3, so both describe the same domain and the final matrix is the identity.
TEST_F(TwinTypeThree, ParallelRowsGiveTheSameDomain) {
  Read_Outcome r = read_block(
      "TWIN_typ 3\nTWIN_mat 1 0 0 0 1 0 -0.17364818 0 0.98480775\n"
      "TWIN_mat 2 0 0 0 3 0 -0.34729636 0 1.9696155\n");
  ASSERT_TRUE(r.ok);
  std::vector<std::string> out;
  ASSERT_TRUE(Write_Twin_Law_Info(r.law, &cell, out));
  expect_matrix(r.law.Domain[1], identity(), 2e-5f);
}

// The listing may already hold lines when the missing cell is noticed, so the caller has to look
// at the return value, not at whether the list is empty. No final matrices may be among those
// lines.
TEST_F(TwinTypeThree, WithoutCellStopsAfterTheUbLines) {
  Read_Outcome r = read_block("TWIN_typ 3\n" + mat_line(mat1) + "TWIN_end\n");
  ASSERT_TRUE(r.ok);
  std::vector<std::string> out;
  EXPECT_FALSE(Write_Twin_Law_Info(r.law, nullptr, out));
  EXPECT_EQ(Reduce_Error_Text.trimmed(), " => Error: fow TWIN_typ=3, cell must be given!");
  EXPECT_FALSE(r.law.Listed);
  for (const std::string& l : out) EXPECT_EQ(l.find("Final direct"), std::string::npos);
}

// ---------------------------------------------------------------- angles

struct Angle_Ref {
  Vec3<float> h{};
  std::array<float, 4> angles{};
};

class TwinAngles : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& l : lines_of(fs::path(TAVELOX_TEST_DATA) / "twin_angles.ref")) {
      if (l.empty() || l[0] == '#') continue;
      std::istringstream in(l);
      Angle_Ref a;
      in >> a.h[0] >> a.h[1] >> a.h[2] >> a.angles[0] >> a.angles[1] >> a.angles[2] >> a.angles[3];
      refs.push_back(a);
    }
    // The count guards against a missing or shortened file, with which the loop over the
    // references would pass without checking anything.
    ASSERT_EQ(refs.size(), 8u);
  }
  // Must stay equal to the UB numbers written in halving_law, and the wavelength below equal to
  // the one set there. Both the reference file and the offset tests depend on this pair.
  const Mat3<float> ub{{{0.12f, 0.03f, -0.02f}, {-0.04f, 0.15f, 0.01f}, {0.02f, -0.01f, 0.11f}}};
  const float lambda = 1.2f;
  std::vector<Angle_Ref> refs;
};

TEST_F(TwinAngles, BisectingAnglesAgreeWithNumpy) {
  for (const Angle_Ref& a : refs) {
    SCOPED_TRACE(testing::Message() << a.h[0] << " " << a.h[1] << " " << a.h[2]);
    std::array<float, 4> got{};
    ASSERT_TRUE(Reciprocal_Vector_Angles(ub, lambda, a.h, got));
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], a.angles[i], 2e-3f) << "angle " << i;
  }
}

// The array is filled with ones so that the zeros prove the function wrote them. For 20 0 0 the
// vector has length 2.56, and 1.2 x 2.56 / 2 = 1.54 can't be a sine, so the call fails. The null
// vector is no failure: it succeeds with all angles 0.
TEST_F(TwinAngles, OutsideTheSphereAndNullVector) {
  std::array<float, 4> got{1, 1, 1, 1};
  EXPECT_FALSE(Reciprocal_Vector_Angles(ub, lambda, {20, 0, 0}, got));  // lambda r / 2 > 1
  EXPECT_EQ(got, (std::array<float, 4>{0, 0, 0, 0}));
  got = {1, 1, 1, 1};
  EXPECT_TRUE(Reciprocal_Vector_Angles(ub, lambda, {0, 0, 0}, got));
  EXPECT_EQ(got, (std::array<float, 4>{0, 0, 0, 0}));
}

// A type-2 law whose domain 2 halves h: h = (3 0 1) gives (1.5 0 1), not
// integral, nearest (2 0 1), which is (4 0 1) of domain 1.
Twin_Law_Type halving_law(bool with_ub) {
  std::string text = "TWIN_typ 2\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 0.5 0 0 0 1 0 0 0 1\n";
  if (with_ub) text += "TWIN_ubm 0.12 0.03 -0.02 -0.04 0.15 0.01 0.02 -0.01 0.11\n";
  Read_Outcome r = read_block(text + "TWIN_end\n");
  EXPECT_TRUE(r.ok) << r.error;
  // The block has no item for the wavelength; in a real run the control file reader hands it over.
  // The value has to be that of the reference angles.
  r.law.Lambda = 1.2f;
  std::vector<std::string> out;
  // Not called for its text: this step also works out the final domain matrices, and the domain
  // test relies on them.
  EXPECT_TRUE(Write_Twin_Law_Info(r.law, nullptr, out));
  return r.law;
}

struct Offset_Case {
  const char* name;
  // Added to two-theta, omega, chi and phi in this order, in degrees.
  std::array<float, 4> offset;
  int mark;
};
std::ostream& operator<<(std::ostream& os, const Offset_Case& c) { return os << c.name; }

// The limit is strict and holds for each angle on its own: 0.49 in all four passes together, while
// 0.5 in a single one is enough to refuse the domain.
const Offset_Case kOffsets[] = {
    {"AllFourAt049", {0.49f, 0.49f, -0.49f, 0.49f}, 1},
    {"NoOffset", {0, 0, 0, 0}, 1},
    {"TwoThetaAt05", {0.5f, 0, 0, 0}, 0},
    {"OmegaAt05", {0, 0.5f, 0, 0}, 0},
    {"ChiAt05", {0, 0, -0.5f, 0}, 0},
    {"PhiAt05", {0, 0, 0, 0.5f}, 0},
    {"PhiAt051", {0, 0, 0, 0.51f}, 0},
};

// Adds the parameter through the interface class, because TestWithParam would bring in a second
// copy of the Test base beside the one from TwinAngles.
class TwinAngleTest : public TwinAngles, public ::testing::WithParamInterface<Offset_Case> {};

TEST_P(TwinAngleTest, DomainTwoContributesBelowHalfADegree) {
  const Offset_Case& c = GetParam();
  const Twin_Law_Type t = halving_law(true);
  // Relies on the order of the reference file, in which 4 0 1 comes last. The assertion below
  // catches a file that was reordered.
  const Angle_Ref& ref = refs.back();  // 4 0 1
  ASSERT_EQ(ref.h, (Vec3<float>{4, 0, 1}));
  std::array<float, 4> calc{};
  ASSERT_TRUE(Reciprocal_Vector_Angles(t.UB, t.Lambda, ref.h, calc));
  // Passing offsets are taken from numpy's angles, the failing half degree
  // from the program's own so that the difference is exactly 0.5.
  const bool exact = c.mark == 0;
  std::array<float, 4> obs{};
  for (std::size_t i = 0; i < 4; ++i) obs[i] = (exact ? calc[i] : ref.angles[i]) + c.offset[i];
  Twin_Marks m;
  // The observation is indexed 3 0 1 but carries the angles of 4 0 1, the spot that domain 2 would
  // put there. Domain 1 is still marked for every offset, since its indices are integral as they
  // stand.
  Twin_Domain_Contributions(t, {3, 0, 1}, obs[0], {obs[1], obs[2], obs[3]}, nullptr, m);
  EXPECT_EQ(m.Mark[0], 1);
  EXPECT_EQ(m.Mark[1], c.mark);
  EXPECT_FLOAT_EQ(m.Hd[1][0], 1.5f);
}

INSTANTIATE_TEST_SUITE_P(Offsets, TwinAngleTest, ::testing::ValuesIn(kOffsets),
                         [](const ::testing::TestParamInfo<Offset_Case>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- marks and files

struct Fixture_Job {
  Reduction_Settings s;
  Observation_Table table;
  Merge_Result merge;
};

// One merged group per observation (no equivalents are needed here).
Fixture_Job job_of(const std::string& block, const std::vector<Vec3<float>>& hkl) {
  Fixture_Job j;
  Read_Outcome r = read_block(block);
  EXPECT_TRUE(r.ok) << r.error;
  j.s.Twin = true;
  j.s.Twin_Law = r.law;
  j.s.Title = "twin fixture";
  j.s.Lambda = 1.0f;
  std::vector<std::string> out;
  // Has to come before the writer is used, which works with the final matrices made here.
  EXPECT_TRUE(Write_Twin_Law_Info(j.s.Twin_Law, nullptr, out));
  int k = 0;
  for (const Vec3<float>& h : hkl) {
    Observation o;
    o.H = h;
    o.Intensity = 100.0f + static_cast<float>(10 * k);
    o.Sigma = 10.0f;
    o.Two_Theta = 20.0f + static_cast<float>(k);
    j.table.Obs.push_back(o);
    Merged_Group g;
    // First and last index of the group in the table. They are equal because each group holds one
    // observation, and the table must keep this order for them to stay valid.
    g.Ini = g.Fin = k;
    g.NEqv = 1;
    g.Mean = o.Intensity;
    g.Sigma = o.Sigma;
    j.merge.Groups.push_back(g);
    ++k;
  }
  return j;
}

// A line starting with the indices 0 0 0 in three fields of four characters must not occur.
// Searching backwards from position 0 can match only at the start of the line.
void expect_no_zero_line(const std::vector<std::string>& lines) {
  for (const std::string& l : lines) EXPECT_NE(l.rfind("   0   0   0", 0), 0u) << l;
}

// The other domain's line comes first, with -1 for the intensity, 0 for sigma and no angles. The
// measured values follow on the last line of the reflection, which closes the group of overlapping
// domains.
TEST(TwinIntFile, TypeOneTwofoldWritesDomainTwoBeforeItsOwnLine) {
  Fixture_Job j = job_of("TWIN_typ 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 0 1 0 1 0 0 0 0 -1\nTWIN_end\n",
                         {{1, 2, 3}, {0.5f, 0, 0}});
  const Twin_Output o = Twin_Int_File_Lines(j.s, j.table, j.merge, nullptr);
  // Three head lines and two lines for 1 2 3. The rejected 0.5 0 0 adds none here and goes to the
  // other list instead.
  ASSERT_EQ(o.Int_Lines.size(), 5u);
  EXPECT_EQ(o.Int_Lines[1], "(3i4,2F14.4,i5,4f8.2)");
  EXPECT_EQ(o.Int_Lines[2], "  1.00000   0   1");
  EXPECT_EQ(o.Int_Lines[3], "   2   1  -3       -1.0000        0.0000    2");
  EXPECT_EQ(o.Int_Lines[4], "   1   2   3      100.0000       10.0000    1   20.00    0.00    0.00    0.00");
  // 0.5 0 0 is integral in no domain: rejected with its domain lines.
  EXPECT_EQ(o.N_Rejected, 1);
  // The second observation has intensity 100 + 10 = 110. With one rejection the average printed
  // below is the same number.
  EXPECT_DOUBLE_EQ(o.Rejected_Sum, 110.0);
  const std::vector<std::string> rej = {
      "", " => LIST OF REJECTED REFLECTIONS FOR DOMAIN CONTRIBUTION:", "", "",
      " => Reflection:  0.50  0.00  0.00    110.00     10.00 has been rejected for the present TWIN LAW",
      "                Domain:  1    ->   0.50  0.00  0.00",
      "                Domain:  2    ->   0.00  0.50  0.00"};
  EXPECT_EQ(o.Rej_Lines, rej);
  EXPECT_EQ(Twin_Statistics_Lines(o),
            (std::vector<std::string>{" => Number of domain rejected reflections    :          1",
                                      " => Average intensity of domain rejected ref.:     110.00"}));
  expect_no_zero_line(o.Int_Lines);
}

// Without a UB matrix there are no angles to compare, so a domain contributes only where its
// indices are integral. Halving 3 0 1 gives 1.5 0 1 and no second line; halving 2 0 1 gives 1 0 1
// and one. The type-4 block needs just one matrix, as its domain 1 is implied.
TEST(TwinIntFile, TypesTwoToFourWithoutUbUseIntegrality) {
  for (const char* block : {"TWIN_typ 2\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 0.5 0 0 0 1 0 0 0 1\n",
                            "TWIN_typ 4\nTWIN_mat 0.5 0 0 0 1 0 0 0 1\n"}) {
    SCOPED_TRACE(block);
    Fixture_Job j = job_of(block, {{3, 0, 1}, {2, 0, 1}});
    const Twin_Output o = Twin_Int_File_Lines(j.s, j.table, j.merge, nullptr);
    ASSERT_EQ(o.Int_Lines.size(), 6u);
    EXPECT_EQ(o.Int_Lines[3], "   3   0   1      100.0000       10.0000    1   20.00    0.00    0.00    0.00");
    EXPECT_EQ(o.Int_Lines[4], "   1   0   1       -1.0000        0.0000    2");
    EXPECT_EQ(o.Int_Lines[5], "   2   0   1      110.0000       10.0000    1   21.00    0.00    0.00    0.00");
    EXPECT_EQ(o.N_Rejected, 0);
  }
}

TEST(TwinIntFile, ForbiddenDomainsNeverContribute) {
  Fixture_Job j =
      job_of("TWIN_typ 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 0 1 0 1 0 0 0 0 -1\nTWIN_spg  I m m m\nTWIN_end\n",
             {{1, 0, 0}, {1, 1, 0}, {2, 1, 1}});
  tavelox::symmetry::SpaceGroup_Type g;
  tavelox::symmetry::Set_SpaceGroup("I m m m", g);
  const Twin_Output o = Twin_Int_File_Lines(j.s, j.table, j.merge, &g);
  // 1 0 0 and its twin 0 1 0 are both absent in I m m m; 1 1 0 and 1 1 0 both
  // allowed; 2 1 1 allowed with 1 2 -1.
  ASSERT_EQ(o.N_Rejected, 1);
  EXPECT_EQ(o.Rej_Lines[5], "                Domain:  1    ->   1.00  0.00  0.00 Forbidden in I m m m");
  EXPECT_EQ(o.Rej_Lines[6], "                Domain:  2    ->   0.00  1.00  0.00 Forbidden in I m m m");
  ASSERT_EQ(o.Int_Lines.size(), 7u);
  EXPECT_EQ(o.Int_Lines[3], "   1   1   0       -1.0000        0.0000    2");
  EXPECT_EQ(o.Int_Lines[5], "   1   2  -1       -1.0000        0.0000    2");

  // Domain 1 forbidden alone: domain 2 takes the reflection as its own line.
  Fixture_Job k = job_of("TWIN_typ 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 1 0 0 1 1 0 0 0 1\nTWIN_end\n", {{1, 0, 0}});
  const Twin_Output p = Twin_Int_File_Lines(k.s, k.table, k.merge, &g);
  ASSERT_EQ(p.Int_Lines.size(), 4u);
  EXPECT_EQ(p.Int_Lines[3], "   1   1   0      100.0000       10.0000    2   20.00    0.00    0.00    0.00");
}

TEST(TwinIntFile, ZeroMatricesAndZeroIndicesNeverContribute) {
  // A zero domain matrix (all zeros given) maps every h to 0 0 0.
  Fixture_Job j = job_of("TWIN_typ 2\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 0 0 0 0 0 0 0 0 0\nTWIN_end\n",
                         {{1, 2, 3}, {0, 0, 0}, {0.1f, 0, 0}});
  const Twin_Output o = Twin_Int_File_Lines(j.s, j.table, j.merge, nullptr);
  expect_no_zero_line(o.Int_Lines);
  // Only 1 2 3 is written, by domain 1, after the three head lines. The other two are rejected: 0
  // 0 0 has no usable indices, and 0.1 0 0 is not integral and has 0 0 0 as its nearest neighbour.
  EXPECT_EQ(o.Int_Lines.size(), 4u);
  EXPECT_EQ(o.N_Rejected, 2);
  // The zero matrix stands first in a type-1 law, where matrices are used as given. Type 2 would
  // express the others relative to it, which needs an inverse it does not have.
  Fixture_Job k = job_of("TWIN_typ 1\nTWIN_mat 0 0 0 0 0 0 0 0 0\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_end\n", {{1, 2, 3}});
  const Twin_Output p = Twin_Int_File_Lines(k.s, k.table, k.merge, nullptr);
  expect_no_zero_line(p.Int_Lines);
  ASSERT_EQ(p.Int_Lines.size(), 4u);
  EXPECT_EQ(p.Int_Lines[3], "   1   2   3      100.0000       10.0000    2   20.00    0.00    0.00    0.00");
}

// WAVE comes after the TWIN block on purpose of the check: the law must receive the wavelength
// even though it was not known while the block was read.
TEST(TwinIntFile, SettingsReaderHandsTheWavelengthToTheLaw) {
  const std::vector<std::string> lines =
      split("title\nINPFIL d.hkl\nOUTFIL res\nTWIN \nTWIN_typ 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\n"
            "TWIN_ubm 1 0 0 0 1 0 0 0 1\nTWIN_end\nWAVE 1.54\nSPGR P 1\n");
  Reduction_Settings s;
  ASSERT_TRUE(Read_Control_File(lines, "job.red", s)) << Reduce_Error_Text.trimmed();
  EXPECT_TRUE(s.Twin);
  EXPECT_FLOAT_EQ(s.Twin_Law.Lambda, 1.54f);
  EXPECT_EQ(s.Spgr, "P 1");  // keyword reading resumes after the block
  const std::vector<std::string> bad = split("title\nINPFIL d.hkl\nOUTFIL res\nTWIN \nTWIN_typ 7\nTWIN_end\n");
  Reduction_Settings t;
  EXPECT_FALSE(Read_Control_File(bad, "job.red", t));
  // TWIN_typ is the fifth line of the whole file and the second of the block. The message has to
  // count from the start of the file.
  EXPECT_NE(Reduce_Error_Text.trimmed().find("(file job.red, line 5)"), std::string::npos);
}

// Domain 2 turned by 90 degrees about c with a = 5.00, b = 5.06: F_2 h =
// (a/b k, -b/a h, l), so 0 2 0 has 1.976 0 0 in domain 2, which the angles
// of the UB matrix put within half a degree of the observation: the allowed
// 2 0 0 of P 21 21 21 contributes (2 0 0 and 0 -2 0 obey h00, 0k0: even).
TEST(TwinIntFile, DomainMatchedByAnglesIsTestedAtItsIntegerIndices) {
  const fs::path dir(TAVELOX_TEST_DATA);
  Reduction_Settings s;
  ASSERT_TRUE(Read_Control_File(lines_of(dir / "twin_overlap.red"), "twin_overlap.red", s))
      << Reduce_Error_Text.trimmed();
  std::vector<std::string> info;
  // The cell is passed because this law needs it for its final matrices. The step must precede the
  // domain tests below.
  ASSERT_TRUE(Write_Twin_Law_Info(s.Twin_Law, &s.Cell, info));
  Observation_Table table;
  ASSERT_TRUE(Read_Reflections(lines_of(dir / s.Input_File), s.Input_File, s, table)) << Reduce_Error_Text.trimmed();
  Sort_And_Scale(table, 1.0f);
  Symmetry_Context sym;
  ASSERT_TRUE(Build_Space_Group(s, sym.Spg));
  const Merge_Result merge = Merge_Equivalents(table, s, sym);
  ASSERT_EQ(merge.Groups.size(), 3u);
  tavelox::symmetry::SpaceGroup_Type twin_spg;
  tavelox::symmetry::Set_SpaceGroup(s.Twin_Law.Spg_Text, twin_spg);

  // Sorting puts 0 2 0 second, between two-theta 19.42 and 27.77. The assertion on its indices
  // protects the checks that follow from a change of order.
  const Observation& o = table.Obs[1];
  ASSERT_EQ(o.H, (Vec3<float>{0, 2, 0}));
  Twin_Marks m;
  Twin_Domain_Contributions(s.Twin_Law, o.H, o.Two_Theta, o.Angles, &twin_spg, m);
  EXPECT_NEAR(m.Hd[1][0], 2.0f * 5.0f / 5.06f, 1e-4f);
  EXPECT_EQ(m.Mark[0], 1);
  // Two-theta is 27.44 for 0 2 0 and 27.77 for 2 0 0, a difference of 0.33 degrees and so within
  // the limit.
  EXPECT_EQ(m.Mark[1], 1);

  const Twin_Output out = Twin_Int_File_Lines(s, table, merge, &twin_spg);
  EXPECT_EQ(out.N_Rejected, 0);
  // 1 1 0 has no partner line: domain 2 gives 0.988 -1.012 0, and its 1 -1 0 is turned about c by
  // some 0.68 degrees from the observed spot, more than the half degree allowed. 2 0 0 maps to 0
  // -2.024 0 and is matched as 0 -2 0.
  const std::vector<std::string> expected = {
      "  1.20000   0   1",
      "   1   1   0      177.0300        5.0000    1   19.42    9.71    7.01   64.22",
      "   2   0   0       -1.0000        0.0000    2",
      "   0   2   0      654.0700        5.0000    1   27.44   13.72   10.00  110.00",
      "   0  -2   0       -1.0000        0.0000    2",
      "   2   0   0      183.6900        5.0000    1   27.77   13.89    0.00   20.00"};
  // The title and format lines are counted but not compared, hence the shift by 2.
  ASSERT_EQ(out.Int_Lines.size(), expected.size() + 2);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(out.Int_Lines[i + 2], expected[i]) << "line " << i + 3;
}

// ---------------------------------------------------------------- the program

struct Program_Case {
  const char* name;
  const char* head;   // keyword lines before the block
  const char* block;  // lines after "TWIN "
  // Exit status of the program: 0 when it finishes, 1 when it stops with an error.
  int status;
  const char* console;  // part of the screen text
  const char* int_line;  // a line of the .int file (run that finishes)
};
std::ostream& operator<<(std::ostream& os, const Program_Case& c) { return os << c.name; }

// The line numbers in the messages follow from the head: three fixed lines, then two or three
// keyword lines, then TWIN. In the first case two reflections are rejected, 1 0 0 and 1 1 1,
// because their index sums are odd in both domains and the twin group is I-centred.
const Program_Case kPrograms[] = {
    {"TwofoldLawFinishes", "CELL 5 5 7 90 90 90\nWAVE 1.0\nSPGR P 1\n",
     "TWIN_typ 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 0 1 0 1 0 0 0 0 -1\nTWIN_spg I m m m\nTWIN_end\n", 0,
     " => Number of domain rejected reflections    :          2", "   2   1  -3       -1.0000        0.0000    2"},
    {"TypeThreeWithoutCellStops", "WAVE 1.0\nSPGR P 1\n", "TWIN_typ 3\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_end\n", 1,
     " => Error: fow TWIN_typ=3, cell must be given!", ""},
    {"ReadErrorStops", "CELL 5 5 7 90 90 90\nWAVE 1.0\nSPGR P 1\n", "TWIN_typ 1\nTWIN_mat 1 0 0\nTWIN_end\n", 1,
     " => Error reading the TWIN law file, item: TWIN_mat (file job.red, line 9)", ""},
    // A quarter turn about c with a = b: 1 2 3 meets 2 -1 3 of domain 2.
    {"TypeFourRotationFinishes", "CELL 5 5 7 90 90 90\nWAVE 1.0\nSPGR P 1\n",
     "TWIN_typ 4\nTWIN_rot 0 0 1 90\nTWIN_end\n", 0,
     " => Number of domain rejected reflections    :", "   2  -1   3       -1.0000        0.0000    2"},
    {"TypeFourRotationWithoutCellStops", "WAVE 1.0\nSPGR P 1\n", "TWIN_typ 4\nTWIN_rot 0 0 1 90\nTWIN_end\n", 1,
     " => Error: for TWIN_typ=4 with TWIN_rot lines, cell must be given! (file job.red, line 6)", ""},
    {"BadTwinGroupNamesItsLine", "CELL 5 5 7 90 90 90\nWAVE 1.0\nSPGR P 1\n",
     "TWIN_typ 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_spg Q 1\nTWIN_end\n", 1,
     " => Wrong space group of the twin law: Q 1 (file job.red, line 10)", ""},
};

class TwinProgram : public ::testing::TestWithParam<Program_Case> {};

TEST_P(TwinProgram, StatusScreenAndIntFile) {
  const Program_Case& c = GetParam();
  // Must live until the end of the test, as the input files and the results are read from it.
  const tavelox::test_support::Temp_Folder folder(
      tavelox::test_support::run_folder_name("reduce_twin_" + std::string(c.name) + "_"));
  const fs::path& dir = folder.path();
  // These streams are temporaries that close at the end of each statement, so the files are
  // complete on disk before the program starts.
  std::ofstream(dir / "d.hkl") << "1 2 3 100 10\n2 1 -3 120 10\n1 0 0 50 5\n0 0 2 400 20\n1 1 1 30 3\n";
  std::ofstream(dir / "job.red") << "title twin\nINPFIL d.hkl\nOUTFIL res\n" << c.head << "TWIN \n" << c.block;
  // One empty line followed by the end of the file: a program that waits for a key press goes on
  // instead of blocking the test run.
  std::ofstream(dir / "stdin.txt") << "\n";
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  // Empties the test's own buffered output while descriptor 1 still points to the old place.
  // Otherwise that text could end up in console.txt.
  std::fflush(stdout);
  // Copies of the original descriptors, needed to undo the redirection. The program is a child
  // process and takes over descriptors 0 and 1 and the current folder as they are set here.
  const int saved_out = dup(1), saved_in = dup(0);
  const int out = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int in = open("stdin.txt", O_RDONLY);
  dup2(out, 1);
  dup2(in, 0);
  const platform::os::StartResult r =
      platform::os::start_program({SIFTONA_PATH, "job"}, platform::os::Wait::ForExit);
  // Restoring comes before the first assertion. A fatal one in between would leave the function
  // with output, input and current folder still changed for the tests that follow.
  dup2(saved_out, 1);
  dup2(saved_in, 0);
  for (int fd : {saved_out, saved_in, out, in}) close(fd);
  fs::current_path(here);
  std::ifstream cin_(dir / "console.txt");
  const std::string console((std::istreambuf_iterator<char>(cin_)), std::istreambuf_iterator<char>());
  // Checked before the exit status, which means something only if the program was started.
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_status, c.status) << console;
  EXPECT_NE(console.find(c.console), std::string::npos) << console;
  if (c.status == 0) {
    const std::vector<std::string> lines = lines_of(dir / "res.int");
    // Here the whole line must match, blanks included, whereas the screen text is searched for a
    // part.
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.int_line), lines.end());
    expect_no_zero_line(lines);
  } else {
    // A run that stops must not leave an .int file behind, not even a partial one.
    EXPECT_FALSE(fs::exists(dir / "res.int"));
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, TwinProgram, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program_Case>& i) { return std::string(i.param.name); });

}  // namespace test_reduce_twin
