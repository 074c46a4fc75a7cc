// Molecule blocks read from lines in memory: plain and extended blocks, the
// atom-line table, refinement codes, connectivity, and every rejection with
// its message and the line where the reading stopped.
#include <gtest/gtest.h>

#include <string>

#include "foundations/textio_units.h"
#include "molecules/molecules_orientation.h"
#include "structure_io/structure_io_molecules.h"
#include "structure_io/tests/test_structure_io_support.h"

namespace tavelox::structure_io {
namespace {

using test::lines_of;

// Runs the line reader over the text. The start argument is 1-based and goes both ways: it says
// where the search begins and comes back as the line where reading stopped. A negative end stands
// for the last line. The molecule is returned even after a failure, so a caller has to look at
// Molecules_Error before trusting its fields.
Molecule_Type read(const std::string& text, int& start, int end = -1) {
  const auto lines = lines_of(text);
  Molecule_Type m;
  Read_Molecule_Lines(lines, start, end < 0 ? static_cast<int>(lines.size()) : end, m);
  return m;
}

// The keyword is found although it is indented, in lower case and preceded by a line of other
// text.
TEST(MoleculeReader, PlainBlockAfterAnyText) {
  int start = 1;
  const Molecule_Type m = read(
      "title with words\n  mole 3 water C\nO1 O 0 0 0\nH1 H 0.96 0 0 1\nH2 H -0.24 0.93 0 1 2 0 1.5 0.5\nnext\n",
      start);
  ASSERT_FALSE(Molecules_Error) << Molecules_Error_Text.trimmed();
  EXPECT_EQ(start, 5);
  EXPECT_EQ(m.N_Atoms, 3);
  EXPECT_EQ(m.Molecule_Name, "water");
  EXPECT_EQ(m.Coordinates_Type, "C");
  EXPECT_FALSE(m.In_Crystal);
  EXPECT_FALSE(m.Euler_Matrix_Set);
  EXPECT_TRUE(m.TypeAngles.blank());
  EXPECT_TRUE(m.TypeThermal.blank());
  // The references given, H1 to atom 1 and H2 to atoms 1 and 2, each point to an earlier atom, and
  // the first atom has none, so the connectivity counts as set.
  EXPECT_TRUE(m.Connectivity_Set);
  EXPECT_EQ(m.Euler_Matrix, Mat3<float>{});
  EXPECT_EQ(m.Atom_Label[2], "H2");
  EXPECT_FLOAT_EQ(m.Atom_Coor[2][0], -0.24f);
  EXPECT_FLOAT_EQ(m.Atom_Coor[2][1], 0.93f);
  EXPECT_EQ(m.Atom_Coor[2][2], 0.0f);
  EXPECT_EQ(m.Conn[2], (Vec3<int>{1, 2, 0}));
  EXPECT_EQ(m.Atom_Biso[2], 1.5f);
  EXPECT_EQ(m.Atom_Occ[2], 0.5f);
  // The first atom line ends after its coordinates, so Biso and occupancy keep their defaults of
  // 0.5 and 1.
  EXPECT_EQ(m.Atom_Biso[0], 0.5f);
  EXPECT_EQ(m.Atom_Occ[0], 1.0f);
}

// The numbers after the type are taken by position: three coordinates, three connectivity
// references, Biso, occupancy. A shorter line leaves the remaining fields at their defaults.
// References are stored as integers, so the 4.7 in the fourth place becomes 4.
TEST(MoleculeReader, AtomLineTableByCountOfNumbers) {
  struct Case {
    const char* numbers;
    Vec3<float> coor;
    Vec3<int> conn;
    float biso, occ;
  };
  const Case cases[] = {
      {"", {0, 0, 0}, {0, 0, 0}, 0.5f, 1.0f},
      {"1", {1, 0, 0}, {0, 0, 0}, 0.5f, 1.0f},
      {"1 2", {1, 2, 0}, {0, 0, 0}, 0.5f, 1.0f},
      {"1 2 3", {1, 2, 3}, {0, 0, 0}, 0.5f, 1.0f},
      {"1 2 3 4.7", {1, 2, 3}, {4, 0, 0}, 0.5f, 1.0f},
      {"1 2 3 4 5", {1, 2, 3}, {4, 5, 0}, 0.5f, 1.0f},
      {"1 2 3 4 5 6", {1, 2, 3}, {4, 5, 6}, 0.5f, 1.0f},
      {"1 2 3 4 5 6 7", {1, 2, 3}, {4, 5, 6}, 7, 1.0f},
      {"1 2 3 4 5 6 7 8", {1, 2, 3}, {4, 5, 6}, 7, 8},
  };
  for (const Case& c : cases) {
    int start = 1;
    const Molecule_Type m = read(std::string("MOLE 1 m F\nA1 C ") + c.numbers + "\n", start);
    ASSERT_FALSE(Molecules_Error) << c.numbers;
    EXPECT_EQ(m.Atom_Coor[0], c.coor) << c.numbers;
    EXPECT_EQ(m.Conn[0], c.conn) << c.numbers;
    EXPECT_EQ(m.Atom_Biso[0], c.biso) << c.numbers;
    EXPECT_EQ(m.Atom_Occ[0], c.occ) << c.numbers;
    // A reference to itself or later atoms is no error outside a Z-matrix.
    EXPECT_EQ(m.Connectivity_Set, c.conn == (Vec3<int>{0, 0, 0})) << c.numbers;
  }
}

// Covers the order of an extended block: header, position and angles with their codes, then T, L
// and S, each as a line of values followed by a line of codes, then the atoms. A VARY at the end
// of an atom line announces one more line with the codes of that atom.
TEST(MoleculeReader, ExtendedBlockWithTensorsAndCodes) {
  const char* text =
      "Molex 2 \"my mol\" fractional ! comment\n"
      "! a comment line\n"
      "0.1 0.2 0.3 10 20 30 euler TLS\n"
      "1 0 0 11 0 0\n"
      "1 2 3 4 5 6\n"
      "0 0 0 0 0 1\n"
      "6 5 4 3 2 1\n"
      "1 1 1 0 0 0\n"
      "1 2 3 4 5 6 7 8 9\n"
      "9 8 7 6 5 4 3 2 1\n"
      "C1 C 0.1 0.2 0.3 VARY ! VARY in a comment\n"
      "! skipped\n"
      "1 1 1\n"
      "C2 C 0.4 0.5 0.6 1 0 0 2.0 0.9 vary\n"
      "1 0 1 2 3\n";
  int start = 1;
  const Molecule_Type m = read(text, start);
  ASSERT_FALSE(Molecules_Error) << Molecules_Error_Text.trimmed();
  EXPECT_EQ(start, 15);
  EXPECT_EQ(m.Molecule_Name, "my mol");
  // The word "fractional" is reduced to its first letter in upper case, just as "euler" below
  // becomes E.
  EXPECT_EQ(m.Coordinates_Type, "F");
  EXPECT_TRUE(m.In_Crystal);
  EXPECT_TRUE(m.Euler_Matrix_Set);
  EXPECT_EQ(m.TypeAngles, "E");
  EXPECT_EQ(m.TypeThermal, "TLS");
  EXPECT_EQ(m.XCentre, (Vec3<float>{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(m.Orient, (Vec3<float>{10, 20, 30}));
  // Codes are kept as written; the 11 on the code line is not split or scaled.
  EXPECT_EQ(m.XCentre_Mult, (Vec3<float>{1, 0, 0}));
  EXPECT_EQ(m.Orient_Mult, (Vec3<float>{11, 0, 0}));
  EXPECT_EQ(m.T_TLS, (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(m.T_TLS_Mult[5], 1.0f);
  EXPECT_EQ(m.L_TLS[0], 6.0f);
  // S is filled row by row: from 1 to 9, element [0][1] gets 2, [1][0] gets 4 and [2][2] gets 9.
  EXPECT_EQ(m.S_TLS[0][1], 2.0f);
  EXPECT_EQ(m.S_TLS[1][0], 4.0f);
  EXPECT_EQ(m.S_TLS[2][2], 9.0f);
  EXPECT_EQ(m.S_TLS_Mult[0][0], 9.0f);
  // The reader has to store the matrix that belongs to the angles it read, compared exactly with a
  // direct call for the same angles.
  Mat3<float> r{};
  molecules::Orientation_Matrix_From_Angles("E", 10, 20, 30, r);
  EXPECT_EQ(m.Euler_Matrix, r);
  EXPECT_EQ(m.Atom_Coor_Mult[0], (Vec3<float>{1, 1, 1}));
  // The code line "1 1 1" covers just the coordinates, so the Biso code stays zero.
  EXPECT_EQ(m.Atom_Biso_Mult[0], 0.0f);
  EXPECT_EQ(m.Atom_Coor[1], (Vec3<float>{0.4f, 0.5f, 0.6f}));
  EXPECT_EQ(m.Atom_Biso[1], 2.0f);
  // In "1 0 1 2 3" the first three codes belong to the coordinates, the fourth to Biso and the
  // fifth to the occupancy.
  EXPECT_EQ(m.Atom_Biso_Mult[1], 2.0f);
  EXPECT_EQ(m.Atom_Occ_Mult[1], 3.0f);
}

// The thermal letters count by position: T first, L second, S third. "LS" therefore announces no
// tensor at all, having L in the first place and S in the second, while "tls" announces all three
// in either case. An angle kind other than E, such as X, is stored as P.
TEST(MoleculeReader, ThermalAndAngleKinds) {
  struct Case {
    const char* angles;
    const char* thermal;
    int tensor_lines;
    const char* stored_angles;
  };
  const Case cases[] = {{"polar", "TL", 4, "P"}, {"X", "LS", 0, "P"}, {"E", "NONE", 0, "E"}, {"p", "T", 2, "P"},
                        {"e", "tls", 6, "E"}};
  for (const Case& c : cases) {
    // The closing line of six zeros holds the codes of position and angles, which come before any
    // tensor. Each tensor then adds two lines, values and codes, so "TL" needs four.
    std::string text = std::string("MOLEX 1 m c\n0 0 0 0 90 0 ") + c.angles + " " + c.thermal + "\n0 0 0 0 0 0\n";
    // T and L lines hold six numbers, the S lines nine.
    for (int k = 0; k < c.tensor_lines; ++k) text += k >= 4 ? "1 2 3 4 5 6 7 8 9\n" : "1 2 3 4 5 6\n";
    text += "C1 C 1 2 3\n";
    int start = 1;
    const Molecule_Type m = read(text, start);
    ASSERT_FALSE(Molecules_Error) << c.thermal << ": " << Molecules_Error_Text.trimmed();
    EXPECT_EQ(m.TypeAngles, c.stored_angles);
    // If the reader took one tensor line too many or too few, the atom line would be misread, so
    // these coordinates also check the count of lines.
    EXPECT_EQ(m.Atom_Coor[0], (Vec3<float>{1, 2, 3})) << c.thermal;
    Mat3<float> r{};
    molecules::Orientation_Matrix_From_Angles(c.stored_angles, 0, 90, 0, r);
    EXPECT_EQ(m.Euler_Matrix, r);
  }
}

// In a Z-matrix the references must be usable: C3 names atoms 2 and 1, C4 names 3, 2 and 1.
TEST(MoleculeReader, ZMatrixConnectivity) {
  int start = 1;
  Molecule_Type m = read("MOLE 4 z Z\nC1 C 0 0 0\nC2 C 1.5 0 0\nC3 C 1.5 109.5 0 2 1\nC4 C 1.5 109.5 200 3 2 1\n", start);
  ASSERT_FALSE(Molecules_Error) << Molecules_Error_Text.trimmed();
  // The line of the second atom gives no reference; the reader fills in atom 1, the one atom it
  // can refer to.
  EXPECT_EQ(m.Conn[1], (Vec3<int>{1, 0, 0}));
  EXPECT_EQ(m.Atom_Coor[3][2], 200.0f);  // torsions stay as written here
  EXPECT_TRUE(m.Connectivity_Set);
}

// One rejected text, with the exact message and the value of start expected afterwards.
struct BadCase {
  const char* text;
  const char* message;
  int start_after;  // the line where the reading stopped
};

// A block that runs out of lines leaves start one past the end, as with 3 for a text of two lines;
// other errors leave it on the offending line. The Z-matrix cases refuse a reference that is zero
// where one is needed, negative, or not to an earlier atom, as when atom 4 names atom 4.
TEST(MoleculeReader, RejectsBadBlocksWithTheirMessage) {
  const BadCase cases[] = {
      {"nothing\nhere\n", "Not found Molecule", 3},
      {"MOLE 3 water\nO1 O\n", "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found! ", 1},
      {"MOLE three water C\n", "Error reading the number of atoms in a molecule: MOLE three water C", 1},
      {"MOLE 0 water C ! no atoms\n", "Error reading the number of atoms in a molecule: MOLE 0 water C", 1},
      {"MOLE 99999999 w C\nO1 O\n", "Error reading Molecule information! ", 3},
      {"MOLE 1 water X\nO1 O\n", "Coordinates Type for Molecule Unknown! ", 1},
      {"MOLE 2 water C\nO1 O 0 0 0\n", "Error reading Molecule information! ", 3},
      {"MOLEX 1 w C\n", "Error reading Molecule information! ", 2},
      {"MOLEX 1 w C\n0 0 0 0 0 0 E\n", "Error reading the position and angles of the molecule: w", 2},
      {"MOLEX 1 w C\n0 0 a 0 0 0 E NONE\n", "Error reading the position and angles of the molecule: w", 2},
      {"MOLEX 1 w C\n0 0 0 0 0 0 E NONE\n1 1 1\n", "Error reading the position and angles of the molecule: w", 3},
      {"MOLEX 1 w C\n0 0 0 0 0 0 E T\n0 0 0 0 0 0\n1 2\n", "Error reading the tensor T of the molecule: w", 4},
      {"MOLEX 1 w C\n0 0 0 0 0 0 E T\n0 0 0 0 0 0\n1 2 3 4 5 6\nC1\n",
       "Error reading the codes of tensor T of the molecule: w", 5},
      {"MOLEX 1 w C\n0 0 0 0 0 0 E NL\n0 0 0 0 0 0\n1\n", "Error reading the tensor L of the molecule: w", 4},
      {"MOLEX 1 w C\n0 0 0 0 0 0 E NL\n0 0 0 0 0 0\n1 2 3 4 5 6\n1\n",
       "Error reading the codes of the tensor L of the molecule: w", 5},
      {"MOLEX 1 w C\n0 0 0 0 0 0 E NNS\n0 0 0 0 0 0\n1 2 3 4 5 6\n", "Error reading the tensor S of the molecule: w",
       4},
      {"MOLEX 1 w C\n0 0 0 0 0 0 E NNS\n0 0 0 0 0 0\n1 2 3 4 5 6 7 8 9\n1\n",
       "Error reading the code of tensor S of the molecule: w", 5},
      {"MOLE 1 w C\nC1 C VARY\n", "Error reading Molecule information (II)! ", 2},
      {"MOLE 1 w C\nC1 C 1 2 3 4 5 6 7 8 9\n", "Error reading the atoms in the molecule: w", 2},
      // A word that is no number: the numbers would stop there, leaving the
      // rest of the coordinates at zero.
      {"MOLE 2 w F\nC1 C 0.1 0.2 0.3\nC2 C 0.2 0.x 0.3 0 0 0 1.0 1.0\n", "Error reading the atoms in the molecule: w",
       3},
      {"MOLE 1 m F\nA1 C 1 2 x 4 5\n", "Error reading the atoms in the molecule: m", 2},
      {"MOLE 3 w Z\nC1 C\nC2 C 1.5\nC3 C 1.5 109.5 0 2 0\n", "The Z-matrix connectivity is wrong: 1.5 109.5 0 2 0", 4},
      {"MOLE 4 w Z\nC1 C\nC2 C 1.5\nC3 C 1.5 109.5 0 2 1\nC4 C 1 2 3 4 2 1\n",
       "The Z-matrix connectivity is wrong: 1 2 3 4 2 1", 5},
      {"MOLE 3 w Z\nC1 C\nC2 C 1.5\nC3 C 1.5 109.5 0 -2 1\n", "The Z-matrix connectivity is wrong: 1.5 109.5 0 -2 1",
       4},
      {"MOLE 1 w C\nC1 C 1 2 3 VARY\n", "Error reading the refinement codes of atoms in the molecule: w", 3},
      {"MOLE 1 w C\nC1 C 1 2 3 VARY\n1 1 1 1\n", "Error reading the refinement codes of atoms in the molecule: w", 3},
  };
  for (const BadCase& c : cases) {
    int start = 1;
    const Molecule_Type m = read(c.text, start);
    EXPECT_TRUE(Molecules_Error) << c.text;
    // Some expected messages end in a blank; both sides are trimmed on the right so that it does
    // not matter.
    EXPECT_EQ(Molecules_Error_Text.trimmed(), textio::trim_right(c.message)) << c.text;
    EXPECT_EQ(start, c.start_after) << c.text;
    // A rejected block may still return atoms, but the count and the coordinate array must agree
    // on whether there are any.
    EXPECT_EQ(m.N_Atoms == 0, m.Atom_Coor.empty()) << c.text;
  }
}

TEST(MoleculeReader, LinesRangeAndRepeatedCalls) {
  const std::string text = "MOLE 1 a C\nC1 C 1 2 3\nxyz\nMOLE 1 b C\nC2 C 4 5 6\n";
  int start = 1;
  Molecule_Type m = read(text, start);
  ASSERT_FALSE(Molecules_Error);
  EXPECT_EQ(start, 2);
  // Start still points to the last line of block "a", so the caller steps on before looking for
  // the next block.
  ++start;
  m = read(text, start);
  ASSERT_FALSE(Molecules_Error);
  EXPECT_EQ(m.Molecule_Name, "b");
  EXPECT_EQ(start, 5);
  // Start beyond the end: unchanged.
  start = 6;
  read(text, start, 5);
  EXPECT_TRUE(Molecules_Error);
  EXPECT_EQ(start, 6);
  // A block cut by the end line runs out there.
  start = 1;
  read(text, start, 1);
  EXPECT_EQ(Molecules_Error_Text.trimmed(), "Error reading Molecule information!");
  EXPECT_EQ(start, 2);
  // A success clears an earlier error.
  start = 1;
  read(text, start);
  EXPECT_FALSE(Molecules_Error);
  EXPECT_TRUE(Molecules_Error_Text.blank());
}

// Names and labels are cut to 20 characters and symbols to 4. The cut applies to the stored text,
// not to the line, so the coordinates after the long words are still read correctly.
TEST(MoleculeReader, LongNamesAndLabelsAreCut) {
  int start = 1;
  const Molecule_Type m = read("MOLE 1 abcdefghijklmnopqrstuvwxyz C\nLLLLLLLLLLLLLLLLLLLLLLLLL SSSSSS 1 2 3\n", start);
  ASSERT_FALSE(Molecules_Error);
  EXPECT_EQ(m.Molecule_Name, "abcdefghijklmnopqrst");
  EXPECT_EQ(m.Atom_Label[0], "LLLLLLLLLLLLLLLLLLLL");
  EXPECT_EQ(m.Atom_Symbol[0], "SSSS");
  EXPECT_EQ(m.Atom_Coor[0], (Vec3<float>{1, 2, 3}));
}

// Atom lines of a molecule block are read whole, from lines and from a unit:
// a number running across column 150 keeps its digits.
TEST(MoleculeReader, AtomLinesPastColumn150AreReadWhole) {
  // The text before the padding has 12 characters, so with 136 blanks the last number starts in
  // column 149 and ends in column 155. A cut at column 150 would leave just "0." of it.
  const std::string text = "MOLE 1 m F\nC1 C 0.1 0.2" + std::string(136, ' ') + "0.34567\n";
  int start = 1;
  const Molecule_Type m = read(text, start);
  ASSERT_FALSE(Molecules_Error) << Molecules_Error_Text.trimmed();
  EXPECT_FLOAT_EQ(m.Atom_Coor[0][2], 0.34567f);
  ASSERT_EQ(textio::open_unit_text(65, text), 0);
  Molecule_Type u;
  Read_Molecule_Unit(65, u);
  // Closed before the assertions, since a failing ASSERT returns from the test and would leave the
  // unit open.
  textio::close_unit(65);
  ASSERT_FALSE(Molecules_Error) << Molecules_Error_Text.trimmed();
  EXPECT_FLOAT_EQ(u.Atom_Coor[0][2], 0.34567f);
}

// Unlike the line reader, which keeps 200 as written, the unit reader brings torsions into the
// range around zero: 200 - 360 = -160 and -190 + 360 = 170.
TEST(MoleculeUnitReader, ReadsBlocksInTurnAndFoldsTorsions) {
  ASSERT_EQ(textio::open_unit_text(
                61,
                "junk\nMOLE 4 z Z\nC1 C\nC2 C 1.5\nC3 C 1.5 109.5 0 2 1\nC4 C 1.5 109.5 200 3 2 1\n"
                "after\nMOLE 4 y Z\nC1 C\nC2 C 1.5\nC3 C 1.5 109.5 0 2 1\nC4 C 1.5 109.5 -190 3 2 1\n"),
            0);
  Molecule_Type m;
  Read_Molecule_Unit(61, m);
  ASSERT_FALSE(Molecules_Error) << Molecules_Error_Text.trimmed();
  EXPECT_EQ(m.Molecule_Name, "z");
  EXPECT_FLOAT_EQ(m.Atom_Coor[3][2], -160.0f);
  EXPECT_EQ(m.Conn[1], (Vec3<int>{1, 0, 0}));
  // The unit stands after the block: the caller reads the next line itself.
  std::string next;
  ASSERT_EQ(textio::read_record(61, next), 0);
  EXPECT_EQ(next, "after");
  Read_Molecule_Unit(61, m);
  ASSERT_FALSE(Molecules_Error) << Molecules_Error_Text.trimmed();
  EXPECT_EQ(m.Molecule_Name, "y");
  EXPECT_FLOAT_EQ(m.Atom_Coor[3][2], 170.0f);
  // With no block left the search runs to the end of the unit, and the molecule from the previous
  // call does not survive in the result.
  Read_Molecule_Unit(61, m);
  EXPECT_TRUE(Molecules_Error);
  EXPECT_EQ(Molecules_Error_Text.trimmed(), "Molecule not found in file!");
  EXPECT_EQ(m.N_Atoms, 0);
  textio::close_unit(61);
}

// The unit reader has its own wording for a bad header. A count of 2000000000 is refused at the
// header itself, before any atom line is read.
TEST(MoleculeUnitReader, RejectsBadHeaders) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"MOLE 3 water\n", "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found in file!"},
      {"MOLE 2000000000 w C\n", "Error reading the number of atoms in a molecule: MOLE 2000000000 w C"},
      {"MOLE 2 w C\nC1 C\n", "Error reading Molecule information!"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(textio::open_unit_text(62, c.text), 0);
    Molecule_Type m;
    Read_Molecule_Unit(62, m);
    EXPECT_TRUE(Molecules_Error) << c.text;
    EXPECT_EQ(Molecules_Error_Text.trimmed(), c.message) << c.text;
    textio::close_unit(62);
  }
  Molecule_Type m;
  Read_Molecule_Unit(63, m);  // a unit that is not open reads as an empty file
  EXPECT_EQ(Molecules_Error_Text.trimmed(), "Molecule not found in file!");
}

// A header's count is a claim: the atoms are sized as their lines arrive, so a
// short file claiming 999999 atoms fails at its end without sizing them all.
TEST(MoleculeUnitReader, ClaimedCountBeyondTheFileSizesOnlyWhatIsRead) {
  std::string text = "MOLE 999999 big F\n";
  for (int i = 1; i <= 300; ++i) text += "C" + std::to_string(i) + " C 0.1 0.2 0.3\n";
  ASSERT_EQ(textio::open_unit_text(64, text), 0);
  Molecule_Type m;
  Read_Molecule_Unit(64, m);
  textio::close_unit(64);
  EXPECT_TRUE(Molecules_Error);
  EXPECT_TRUE(Atom_Arrays_Consistent(m));
  // The bounds leave room for sizing in steps beyond the 300 atoms read, but not for anything near
  // the claimed 999999.
  EXPECT_LE(m.N_Atoms, 512);
  EXPECT_LE(m.Atom_Coor.capacity(), 1024u);
  // Index 299 is the last of the 300 atom lines; reading it relies on the arrays still holding
  // what was read before the failure.
  EXPECT_FLOAT_EQ(m.Atom_Coor[299][2], 0.3f);  // the atoms read are kept
  // A count the file holds reads as before, past the first sizing.
  text = "MOLE 300 ok F\n" + text.substr(text.find('\n') + 1);
  ASSERT_EQ(textio::open_unit_text(64, text), 0);
  // The same molecule is used again after the failure, so the atoms and the error left by the
  // first call must not carry over.
  Read_Molecule_Unit(64, m);
  textio::close_unit(64);
  ASSERT_FALSE(Molecules_Error) << Molecules_Error_Text.trimmed();
  EXPECT_EQ(m.N_Atoms, 300);
  EXPECT_TRUE(Atom_Arrays_Consistent(m));
  EXPECT_EQ(m.Atom_Label[299], "C300");
}

}  // namespace
}  // namespace tavelox::structure_io
