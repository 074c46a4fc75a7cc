// The free-atom reader: the count record, the atom records by their count of
// numbers, codes records, comments and blank records among the atoms, and a
// table of broken files with their messages; the caller's array bounds what
// is stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "structure_io/structure_io_molecules.h"
#include "structure_io/tests/test_structure_io_support.h"

namespace tavelox::structure_io {
namespace {

// Runs free-atom text through a numbered unit and compares the atoms, the count and the error
// message with expected values. Most cases go through read(), which opens a string as the unit,
// calls the reader on an array of marked atoms and then takes one more record to show where
// reading stopped. The tests share this unit number, so each open is paired with a close before
// the next. They also share Molecules_Error and Molecules_Error_Text, which a later call changes,
// so both are checked before reading again.
constexpr int kUnit = 72;

struct Read {
  std::vector<Atom_Type> atoms;
  // Starts at a value no case expects, so a reader that never sets the count fails the comparison.
  int n = -7;
  std::string next;  // the record after the reader stopped
};

// Fills the array with codes of 9 and a charge of 2.5 before the call, so a field the reader
// leaves alone can be told from one it sets. The array's size is the room the reader may use;
// cases that expect a refusal rely on the default of 6.
Read read(const std::string& text, std::size_t room = 6) {
  Read r;
  Atom_Type marked;
  marked.X_Mult = {9, 9, 9};
  marked.Biso_Mult = 9;
  marked.Occ_Mult = 9;
  marked.Charge = 2.5f;
  r.atoms.assign(room, marked);
  EXPECT_EQ(textio::open_unit_text(kUnit, text), 0);
  Read_Free_Atoms_Unit(kUnit, r.atoms, r.n);
  // Must come before the unit is closed. The status is ignored because the text may already be at
  // its end; only tests with a trailing "after" record look at the result.
  textio::read_record(kUnit, r.next);
  textio::close_unit(kUnit);
  return r;
}

TEST(FreeAtomReader, CountLineForms) {
  struct Case {
    const char* text;
    int n;
    const char* error;
  };
  // The keyword matches in either case and after leading blanks, and a commented count is passed
  // over: in the third text "! ATOM 5" is skipped and ATOM 0 gives 0. A negative count comes back
  // as it stands, without an error.
  const Case cases[] = {
      {"ATOM 2\nA A\nB B\n", 2, ""},
      {"  atoms 2\nA A\nB B\n", 2, ""},
      {"title\n! ATOM 5\nATOM 0\n", 0, ""},
      {"ATOM -3\n", -3, ""},
      {"ATOM\n", 0, "Number of Free atoms not found in file! (line 1)"},
      {"title\nATOM 2 3\n", 0, "Number of Free atoms not found in file! (line 2)"},
      {"ATOM two\n", 0, "Number of Free atoms not found in file! (line 1)"},
      {"no count here\n", 0, "Atoms Information not found in file! (end of the text after line 1)"},
      {"", 0, "Atoms Information not found in file! (end of the text after line 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Clear_Error_Molecules();
    const Read r = read(c.text);
    EXPECT_EQ(r.n, c.n);
    // The flag must be set exactly when the case carries a message.
    EXPECT_EQ(Molecules_Error, *c.error != '\0');
    EXPECT_EQ(Molecules_Error_Text, c.error);
  }
}

TEST(FreeAtomReader, AtomRecordsByCountOfNumbers) {
  const Read r = read(
      "ATOM 5\n"
      "O1 O 0.1 0.2\n"
      "Fe1 FE 0.1 0.2 0.3 0.8\n"
      "Oxygen12 O 0.1 0.2 0.3\n"
      "Na1 Na 0.5 0.5 0.5 1.2 0.25 7 8\n"
      "C1 Carbon -0.1 0.2 0.3 0.4 0.5\n"
      "after\n");
  ASSERT_FALSE(Molecules_Error) << Molecules_Error_Text.trimmed();
  ASSERT_EQ(r.n, 5);
  struct Want {
    const char* lab;
    const char* chem;
    Vec3<float> x;
    float biso, occ;
  };
  // Three numbers give the position, a fourth Biso and a fifth Occ; the 7 and 8 after Na1's fifth
  // number are ignored. With only two numbers O1 is accepted at the origin with Biso 0 and Occ 1.
  // Text is cut to the field: Oxygen12 becomes Oxygen, Carbon becomes Ca.
  const Want want[] = {{"O1", "O", {0, 0, 0}, 0, 1},
                       {"Fe1", "FE", {0.1f, 0.2f, 0.3f}, 0.8f, 1},
                       {"Oxygen", "O", {0.1f, 0.2f, 0.3f}, 0, 1},
                       {"Na1", "Na", {0.5f, 0.5f, 0.5f}, 1.2f, 0.25f},
                       {"C1", "Ca", {-0.1f, 0.2f, 0.3f}, 0.4f, 0.5f}};
  for (std::size_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    const Atom_Type& a = r.atoms[k];
    EXPECT_EQ(a.Lab, want[k].lab);
    EXPECT_EQ(a.Chem_Symb, want[k].chem);
    EXPECT_EQ(a.X, want[k].x);
    EXPECT_EQ(a.Biso, want[k].biso);
    EXPECT_EQ(a.Occ, want[k].occ);
    // Without a codes record the caller's codes and other fields stay.
    EXPECT_EQ(a.X_Mult, (Vec3<float>{9, 9, 9}));
    EXPECT_EQ(a.Occ_Mult, 9.0f);
    EXPECT_EQ(a.Charge, 2.5f);
  }
  // Shows that exactly the announced five records were consumed.
  EXPECT_EQ(r.next, "after");
}

TEST(FreeAtomReader, CodesRecordsCommentsAndBlankRecords) {
  const Read r = read(
      "ATOM 3 ! three atoms\n"
      "! a comment among the atoms\n"
      "O1 O 0.1 0.2 0.3 0.5 1.0 vary\n"
      "  ! comments before the codes\n"
      "1 0 1 0.5 -1\n"
      "\n"
      "N1 N 0.1 0.2 0.3 ! do not vary\n"
      "S1 S 0.0 0.5 0.0 1.0 1.0 VARY\n"
      "1 1 1\n"
      "after\n");
  ASSERT_FALSE(Molecules_Error) << Molecules_Error_Text.trimmed();
  ASSERT_EQ(r.n, 3);
  EXPECT_EQ(r.atoms[0].Lab, "O1");
  EXPECT_EQ(r.atoms[0].X_Mult, (Vec3<float>{1, 0, 1}));
  // Five codes go to x, y, z, Biso and Occ in that order, so 0.5 lands here and -1 in Occ_Mult.
  EXPECT_EQ(r.atoms[0].Biso_Mult, 0.5f);
  EXPECT_EQ(r.atoms[0].Occ_Mult, -1.0f);
  // "vary" inside a comment asks for nothing.
  EXPECT_EQ(r.atoms[1].Lab, "N1");
  EXPECT_EQ(r.atoms[1].X_Mult, (Vec3<float>{9, 9, 9}));
  EXPECT_EQ(r.atoms[2].Lab, "S1");
  EXPECT_EQ(r.atoms[2].X, (Vec3<float>{0, 0.5f, 0}));
  EXPECT_EQ(r.atoms[2].X_Mult, (Vec3<float>{1, 1, 1}));
  // A record of three codes sets only the position's codes, so the mark of 9 stays here.
  EXPECT_EQ(r.atoms[2].Biso_Mult, 9.0f);
  EXPECT_EQ(r.next, "after");
}

TEST(FreeAtomReader, BrokenFiles) {
  struct Case {
    const char* name;
    const char* text;
    int n;
    const char* error;
  };
  const Case cases[] = {
      {"too few atoms", "ATOM 3\nO1 O 0 0 0\nO2 O 0 0 0\n", 3,
       "Free atoms Information was incomplete (end of the text after line 3)"},
      {"only comments", "ATOM 1\n! none\n\n", 1,
       "Free atoms Information was incomplete (end of the text after line 3)"},
      {"codes missing", "ATOM 1\nO1 O 0 0 0 VARY\n! only a comment\n", 1,
       "Error reading the refinement codes of free atoms (end of the text after line 3)"},
      {"four codes", "ATOM 1\nO1 O 0 0 0 VARY\n1 1 1 1\n", 1,
       "Error reading the refinement codes of free atoms (line 3)"},
      {"six codes", "ATOM 1\nO1 O 0 0 0 VARY\n\n1 1 1 1 1 1\n", 1,
       "Error reading the refinement codes of free atoms (line 4)"},
      {"text codes", "ATOM 1\nO1 O 0 0 0 VARY\nx y z\n", 1,
       "Error reading the refinement codes of free atoms (line 3)"},
      // A word that is no number would leave the atom at the origin.
      {"letter in a coordinate", "ATOM 2\nO1 O 0.1 0.2 0.3\nO2 O 0.2 0.x 0.3\n", 2,
       "Unreadable number in the line of a free atom (line 3)"},
      {"value with its deviation", "ATOM 1\nO1 O 0.1(2) 0.2 0.3\n", 1,
       "Unreadable number in the line of a free atom (line 2)"},
      {"more than room", "ATOM 7\nO1 O 0 0 0\n", 0,
       "Number of Free atoms (7) exceeds the room of the atom array (6)! (line 1)"},
      {"huge count", "ATOM 2147483647\n", 0,
       "Number of Free atoms (2147483647) exceeds the room of the atom array (6)! (line 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read r = read(c.text);
    EXPECT_TRUE(Molecules_Error);
    EXPECT_EQ(Molecules_Error_Text, c.error);
    EXPECT_EQ(r.n, c.n);
    EXPECT_EQ(r.atoms.size(), 6u);
  }
  // A success afterwards clears the state.
  read("ATOM 0\n");
  EXPECT_FALSE(Molecules_Error);
  EXPECT_TRUE(Molecules_Error_Text.blank());
}

TEST(FreeAtomReader, ArrayBoundAndFileNamesInMessages) {
  // A count equal to the room fills the whole array; one more is refused
  // before any atom is written.
  const Read full = read("ATOM 2\nA1 C 0.1 0.2 0.3VARY\n1 0 0\nB1 N 0 0 0\n", 2);
  ASSERT_FALSE(Molecules_Error) << Molecules_Error_Text.trimmed();
  EXPECT_EQ(full.n, 2);
  // VARY touches the last digit in this record, yet 0.3 is still read and the codes record after
  // it is still taken.
  EXPECT_EQ(full.atoms[0].X, (Vec3<float>{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(full.atoms[0].X_Mult, (Vec3<float>{1, 0, 0}));
  EXPECT_EQ(full.atoms[1].Lab, "B1");
  const Read over = read("ATOM 3\nA1 C 0 0 0\n", 2);
  EXPECT_TRUE(Molecules_Error);
  EXPECT_EQ(over.n, 0);
  // The marked atoms start without a label, so a stored A1 would show here.
  EXPECT_TRUE(over.atoms[0].Lab.blank());
  const Read none = read("ATOM 1\nA1 C 0 0 0\n", 0);
  EXPECT_TRUE(Molecules_Error);
  EXPECT_EQ(none.n, 0);

  // From a file opened by name the messages name it; lines count from the
  // record where the call started reading.
  const std::string path = test::scratch("free_atoms_broken.dat");
  test::write_text(path, "header\nATOM 2\nO1 O 0 0 0 VARY\n1 1\n");
  ASSERT_EQ(textio::open_unit(kUnit, path, textio::OpenMode::Read), 0);
  std::string skipped;
  ASSERT_EQ(textio::read_record(kUnit, skipped), 0);
  std::vector<Atom_Type> atoms(4);
  int n = -1;
  Read_Free_Atoms_Unit(kUnit, atoms, n);
  textio::close_unit(kUnit);
  EXPECT_TRUE(Molecules_Error);
  EXPECT_EQ(Molecules_Error_Text, "Error reading the refinement codes of free atoms (line 3 of " + path + ")");
  // The announced count stays although only one atom was reached; that atom was stored before its
  // codes failed.
  EXPECT_EQ(n, 2);
  EXPECT_EQ(atoms[0].Lab, "O1");

  test::write_text(path, "ATOM 3\nO1 O 0 0 0\n");
  ASSERT_EQ(textio::open_unit(kUnit, path, textio::OpenMode::Read), 0);
  Read_Free_Atoms_Unit(kUnit, atoms, n);
  textio::close_unit(kUnit);
  EXPECT_EQ(Molecules_Error_Text, "Free atoms Information was incomplete (end of " + path + " after line 2)");
}

TEST(FreeAtomReader, RecordsAreReadWhole) {
  // A number past column 80 is read (it was dropped when records were cut
  // there), and one that runs across column 80 keeps its digits.
  const std::string line = "O1 O 0.1 0.2 0.3" + std::string(70, ' ') + "0.9";
  const Read r = read("ATOM 1\n" + line + "\n");
  ASSERT_FALSE(Molecules_Error);
  EXPECT_EQ(r.atoms[0].X, (Vec3<float>{0.1f, 0.2f, 0.3f}));
  // The 0.9 starts in column 87, after 16 characters of text and 70 blanks, and as the fourth
  // number it is Biso.
  EXPECT_FLOAT_EQ(r.atoms[0].Biso, 0.9f);
  const std::string across = "O1 O 0.1 0.2" + std::string(65, ' ') + "0.34567";
  const Read r2 = read("ATOM 1\n" + across + "\n");
  ASSERT_FALSE(Molecules_Error);
  // The number fills columns 78 to 84; a cut after column 80 would leave 0.3.
  EXPECT_FLOAT_EQ(r2.atoms[0].X[2], 0.34567f);
}

}  // namespace
}  // namespace tavelox::structure_io
