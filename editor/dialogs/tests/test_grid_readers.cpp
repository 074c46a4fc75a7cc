// The grid readers and list operations: the atom block of a phase resized
// in the one table, the atoms dialog's grids stored, the background-point
// file and the constraint tree.
#include <fstream>

#include "editor/dialogs/tests/test_dialogs_support.h"
#include "testing/test_support_temp_folder.h"

namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace ui = platform::ui;

using Grid_Readers = Dialog_Test;

// Checks the functions that carry files, grids and lists into the job. A test builds a small job,
// gives the neighbouring entries recognisable values, calls one reader or list operation, and
// looks at both the changed entries and their neighbours. The neighbours matter because the atoms
// of all phases lie in one table of 830 places, phase after phase, so a phase that grows or
// shrinks moves the atoms behind it. The grid readers need their grids and count spins created
// first, which the make functions here do without opening a dialog.
std::string fixture(const char* name) { return std::string(TAVELOX_TEST_DATA) + "/" + name; }

void label_atoms(int first, int count, const char* prefix) {
  for (int i = 0; i < count; ++i) {
    // The label counts from 1 within the run, while P[0] keeps the index in the whole table: atom
    // 5 gets 0.05. After a move the value still tells where the atom came from.
    job::Atom(first + i).Label = std::string(prefix) + std::to_string(i + 1);
    job::Atom(first + i).P[0] = static_cast<float>(first + i) / 100.0f;
  }
}

TEST_F(Grid_Readers, BackgroundFileGivesPointsCodesAndSplinesMode) {
  Make_Job(1, 1);
  // Background point i has its value and code in global slot 13 + i, so slot 16 is point 3.
  job::Global_Slot(1, 16).Value = 999.0f;  // a third point the file does not give
  int n = 0;
  ASSERT_TRUE(Read_Background_Points_File(fixture("points.bgr"), 1, n));
  EXPECT_EQ(n, -2);  // two points, a line held a code
  EXPECT_FLOAT_EQ(job::Pattern(1).Bkg_Position[0], 10.0f);
  EXPECT_FLOAT_EQ(job::Pattern(1).Bkg_Position[1], 20.0f);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 14).Value, 120.0f);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 15).Value, 130.0f);
  // The line of point 1 has no code and gives 0; the code of point 2 is what turns the returned
  // count negative.
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 14).Code, 0.0f);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 15).Code, 1.0f);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 16).Value, 999.0f);
}

TEST_F(Grid_Readers, BackgroundFileBeyondTheTableAndMissingFiles) {
  Make_Job(1, 1);
  const tavelox::test_support::Removed_File file{::testing::TempDir() + "/many_points.bgr"};
  const std::string& path = file.path;
  {
    // The inner block closes the stream, so all 300 lines are on disk before the reader opens the
    // file.
    std::ofstream out(path);
    for (int i = 1; i <= 300; ++i) out << i << ".0 " << 1000 + i << "\n";
  }
  // Point 277 lies in slot 290; this is slot 291, where a 278th point would land.
  job::Global_Slot(1, 14 + 277).Value = -5.0f;  // the slot after the last point
  int n = 0;
  ASSERT_TRUE(Read_Background_Points_File(path, 1, n));
  EXPECT_EQ(n, 277);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 13 + 277).Value, 1277.0f);
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 14 + 277).Value, -5.0f);
  // A marker for point 1: neither the missing file nor the blank name below may touch it.
  job::Global_Slot(1, 14).Value = 55.0f;
  EXPECT_FALSE(Read_Background_Points_File(fixture("no_such.bgr"), 1, n));
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(Read_Background_Points_File("   ", 1, n));
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 14).Value, 55.0f);
}

TEST_F(Grid_Readers, ResizingPhaseOneMovesPhaseTwoAndRefusesAFullTable) {
  Make_Job(1, 2);
  job::Phase(1).Nat = 3;
  job::Phase(2).Nat = 2;
  label_atoms(1, 3, "A");
  label_atoms(4, 2, "B");
  std::string message;
  // The A atoms are 1 to 3 and the B atoms 4 and 5. Growing phase 1 to 4 has to push the B atoms
  // to 5 and 6 and leave a blank atom 4.
  ASSERT_TRUE(Resize_Phase_Atoms(1, 4, message));
  // The index is that of the last atom before the phase, not of its first one: phase 2 starts at
  // atom 5 here.
  EXPECT_EQ(First_Atom_Index(2), 4);
  EXPECT_EQ(job::Atom(3).Label, "A3");
  EXPECT_EQ(job::Atom(4).Label, "");
  EXPECT_EQ(job::Atom(5).Label, "B1");
  EXPECT_EQ(job::Atom(6).Label, "B2");
  // B2 was atom 5 when it was labelled, so its 0.05 shows that the whole record moved and not just
  // the label.
  EXPECT_FLOAT_EQ(job::Atom(6).P[0], 0.05f);
  ASSERT_TRUE(Resize_Phase_Atoms(1, 1, message));
  EXPECT_EQ(job::Atom(2).Label, "B1");
  EXPECT_EQ(job::Atom(3).Label, "B2");
  // Places given up at the end of the table are cleared, so no second copy of a moved atom
  // remains.
  EXPECT_EQ(job::Atom(4).Label, "");
  // 828 free places for phase 1 beside phase 2's two atoms.
  EXPECT_TRUE(Resize_Phase_Atoms(1, 828, message));
  // 829 and phase 2's two atoms make 831, one more than the table holds. The refusal must come
  // before anything moves, as the count and B2 at place 830 show.
  EXPECT_FALSE(Resize_Phase_Atoms(1, 829, message));
  EXPECT_NE(message.find("830"), std::string::npos);
  EXPECT_EQ(job::Phase(1).Nat, 828);
  EXPECT_EQ(job::Atom(830).Label, "B2");
  EXPECT_FALSE(Resize_Phase_Atoms(1, -1, message));
}

// The grids of the atoms dialog as it lays them out.
void make_atom_grids(int rows) {
  // Columns 1 and 2 are texts. Five pairs follow, value s (from 0) in column 3 + 2s and its box in
  // the next, then the option in 13 and the integer in 14.
  std::vector<ui::GridColumn> atoms = {Grid_Column(ui::CellKind::Text, "Label"), Grid_Column(ui::CellKind::Text, "Sp")};
  for (const char* c : {"X", "Y", "Z", "B", "Occ"}) {
    atoms.push_back(Grid_Column(ui::CellKind::Real, c, "(f10.5)"));
    atoms.push_back(Grid_Column(ui::CellKind::CheckBox));
  }
  ui::GridColumn option = Grid_Column(ui::CellKind::Option, "Type");
  option.options = {"iso", "beta", "form", "none"};
  atoms.push_back(option);
  atoms.push_back(Grid_Column(ui::CellKind::Integer, "Spc"));
  // ASSERT macros need a function that returns void, and a failed one leaves only this helper, not
  // the test that called it.
  ASSERT_TRUE(ui::WGridCreate(174, kAtomGrid, atoms, rows, 830));
  std::vector<ui::GridColumn> aniso;
  for (int i = 0; i < 14; ++i) {
    aniso.push_back(Grid_Column(ui::CellKind::Real, "b", "(f10.5)"));
    aniso.push_back(Grid_Column(ui::CellKind::CheckBox));
  }
  ASSERT_TRUE(ui::WGridCreate(174, kAnisoGrid, aniso, rows, 830));
  ASSERT_TRUE(ui::WGridCreate(174, kSashGrid, {Grid_Column(ui::CellKind::Option)}, 0, 90));
  ASSERT_TRUE(ui::WSpinCreate(174, kAtomCountSpin, 0, 830, rows));
}

void put_atom_row(int row, const char* label, double x) {
  ui::WGridPutCellString(kAtomGrid, 1, row, label);
  ui::WGridPutCellString(kAtomGrid, 2, row, "O");
  // With x = 0.1 the columns 3, 5, 7, 9 and 11 get 0.1, 1.1, 2.1, 3.1 and 4.1, so a value read
  // from the wrong column is noticed. The boxes stay as the grid was created.
  for (int s = 0; s < 5; ++s) ui::WGridPutCellReal(kAtomGrid, 3 + 2 * s, row, x + s, "(f10.5)");
  ui::WGridPutCellOption(kAtomGrid, 13, row, 1);
}

TEST_F(Grid_Readers, AddingAnAtomToPhaseOneThroughTheGridsKeepsPhaseTwo) {
  Make_Job(1, 2);
  job::Phase(1).Nat = 2;
  job::Phase(2).Nat = 2;
  label_atoms(1, 2, "A");
  label_atoms(3, 2, "B");
  // The code of B1, which has to travel with it from place 3 to place 4.
  job::Atom(3).C[0] = 51.0f;
  // One row more than the phase has atoms: the third row is the atom being added.
  make_atom_grids(3);
  put_atom_row(1, "A1", 0.1);
  put_atom_row(2, "A2", 0.2);
  put_atom_row(3, "A3", 0.3);
  // Column 4 is the box beside X; ticked for a new atom it becomes code 1 in C[0].
  ui::WGridPutCellCheckBox(kAtomGrid, 4, 3, true);
  ASSERT_TRUE(Read_Atom_Grids(1));
  EXPECT_EQ(job::Phase(1).Nat, 3);
  EXPECT_EQ(job::Atom(3).Label, "A3");
  EXPECT_FLOAT_EQ(job::Atom(3).P[0], 0.3f);
  EXPECT_FLOAT_EQ(job::Atom(3).C[0], 1.0f);
  EXPECT_EQ(job::Atom(4).Label, "B1");
  EXPECT_FLOAT_EQ(job::Atom(4).C[0], 51.0f);
  EXPECT_EQ(job::Atom(5).Label, "B2");
}

TEST_F(Grid_Readers, AtomGridsOnAFullTableOrAnEmptyCellShowTheMessage) {
  Make_Job(1, 2);
  job::Phase(1).Nat = 1;
  // Together with phase 1's single atom this fills all 830 places, so the second grid row has no
  // room.
  job::Phase(2).Nat = 829;
  label_atoms(1, 1, "A");
  label_atoms(2, 2, "B");
  make_atom_grids(2);
  put_atom_row(1, "A1", 0.1);
  put_atom_row(2, "A2", 0.2);
  EXPECT_FALSE(Read_Atom_Grids(1));
  EXPECT_EQ(job::Phase(1).Nat, 1);
  EXPECT_EQ(job::Atom(2).Label, "B1");
  EXPECT_TRUE(transcript_has("830"));
  // An empty cell: the rows before are stored, never the undefined value.
  job::Phase(2).Nat = 2;
  // Cutting the grid to one row and adding the second again leaves row 2 with empty cells.
  ui::WGridRows(kAtomGrid, 1);
  ui::WGridRows(kAtomGrid, 2);
  ui::WGridPutCellString(kAtomGrid, 1, 2, "A2");
  // Row 2 gets its label, X and Y only; Z in column 7 is the first number without a value, and
  // reading stops there.
  ui::WGridPutCellReal(kAtomGrid, 3, 2, 0.2, "(f10.5)");
  ui::WGridPutCellReal(kAtomGrid, 5, 2, 1.2, "(f10.5)");
  job::Atom(2).P[2] = 4.25f;  // what phase 1's new atom would have
  EXPECT_FALSE(Read_Atom_Grids(1));
  EXPECT_TRUE(transcript_has("Some cells are undefined (II)"));
  EXPECT_EQ(job::Atom(2).Label, "A2");
  EXPECT_FLOAT_EQ(job::Atom(2).P[1], 1.2f);
  EXPECT_GT(job::Atom(2).P[2], -1.0f);
  // The table was already resized when the empty cell was met, so B1 has moved to place 3 although
  // the read returns false.
  EXPECT_EQ(job::Atom(3).Label, "B1");
}

TEST_F(Grid_Readers, PolarisationVectorsOfOtherPhasesStay) {
  Make_Job(1, 2);
  std::string message;
  ASSERT_TRUE(Resize_Polarisation_Vectors(2, 3, message));
  // The vector comes first and the phase second: this is vector 3 of phase 2.
  job::Job().Phase_Areas.Vector_Modes.at(3, 2).Nm = 7;
  ASSERT_TRUE(Resize_Polarisation_Vectors(1, 1, message));
  EXPECT_EQ(job::Job().Phase_Areas.Vector_Modes.at(3, 2).Nm, 7);
  EXPECT_EQ(job::Phase(1).N_vector_modes, 1);
  EXPECT_EQ(job::Phase(2).N_vector_modes, 3);
}

std::vector<Constraint_Group_Type> groups_of(int n, int items) {
  std::vector<Constraint_Group_Type> g(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    g[static_cast<std::size_t>(i - 1)].Group_Number = i;
    // The text names the group and place an item was created in, so it still identifies the item
    // after others have moved. EXPECT is used because ASSERT cannot stand in a function that
    // returns a value.
    for (int k = 1; k <= items; ++k)
      EXPECT_TRUE(Add_Constraint_Item(i, g, "g" + std::to_string(i) + "i" + std::to_string(k)));
  }
  return g;
}

// Item texts are padded with blanks. For a text of blanks only, find_last_not_of gives npos, which
// plus 1 wraps to 0 and yields an empty string.
std::string trimmed(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

TEST_F(Grid_Readers, DeletingAnItemKeepsPositionalIdentifiers) {
  auto g = groups_of(1, 3);
  int count = 1;
  Delete_Constraint_Item(1, count, 2, g);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(g[0].Item_Count, 2);
  EXPECT_EQ(trimmed(g[0].Item_Texts[0]), "g1i1");
  EXPECT_EQ(trimmed(g[0].Item_Texts[1]), "g1i3");
  EXPECT_EQ(g[0].Item_Identifiers[0], 1001);
  // An identifier is 1000 times the group plus the place. The former third item now has place 2,
  // so it takes 1002 and does not bring its 1003 along.
  EXPECT_EQ(g[0].Item_Identifiers[1], 1002);
  // The place behind the last item is emptied: identifier 0 and a text of 50 blanks.
  EXPECT_EQ(g[0].Item_Identifiers[2], 0);
  EXPECT_EQ(g[0].Item_Texts[2], std::string(50, ' '));
}

TEST_F(Grid_Readers, DeletingTheOnlyItemRemovesTheGroupAndRenumbers) {
  auto g = groups_of(4, 2);
  // Lowering the count alone is enough to make group 2 a group of one item.
  g[1].Item_Count = 1;
  int count = 4;
  Delete_Constraint_Item(2, count, 1, g);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(g[1].Group_Number, 2);
  EXPECT_EQ(trimmed(g[1].Item_Texts[0]), "g3i1");
  // This was group 3 with 3001; after moving down, both its number and its identifiers follow the
  // new position.
  EXPECT_EQ(g[1].Item_Identifiers[0], 2001);
  EXPECT_EQ(g[2].Item_Identifiers[1], 3002);
  EXPECT_EQ(trimmed(g[2].Item_Texts[0]), "g4i1");
}

TEST_F(Grid_Readers, TheFiftyFirstItemIsRefused) {
  auto g = groups_of(1, 50);
  EXPECT_EQ(g[0].Item_Identifiers[49], 1050);
  EXPECT_FALSE(Add_Constraint_Item(1, g, "one too many"));
  EXPECT_EQ(g[0].Item_Count, 50);
  EXPECT_TRUE(transcript_has("at most 50 items")) << headless().transcript_text();
  // The list holds one group, so number 2 names none and nothing is added.
  EXPECT_FALSE(Add_Constraint_Item(2, g, "no such group"));
}

}  // namespace
}  // namespace editor::dialogs::test

namespace editor::dialogs::test {
namespace {

// The grids of the symmetry-mode atoms dialog with one atom, two vectors
// and two modes.
void make_mode_grids() {
  // The same 14 columns as the atom grid above: two texts, five value and box pairs, an option and
  // an integer.
  std::vector<ui::GridColumn> atoms = {Grid_Column(ui::CellKind::Text), Grid_Column(ui::CellKind::Text)};
  for (int i = 0; i < 5; ++i) {
    atoms.push_back(Grid_Column(ui::CellKind::Real, "v", "(f10.5)"));
    atoms.push_back(Grid_Column(ui::CellKind::CheckBox));
  }
  atoms.push_back(Grid_Column(ui::CellKind::Option));
  atoms.back().options = {"iso", "beta", "form", "none"};
  atoms.push_back(Grid_Column(ui::CellKind::Integer));
  ASSERT_TRUE(ui::WGridCreate(115, kSymmetryAtomGrid, atoms, 1, 830));
  ASSERT_TRUE(ui::WGridCreate(115, kSymmetryAnisoGrid, {Grid_Column(ui::CellKind::Real, "b", "(f10.5)")}, 0, 830));
  ASSERT_TRUE(ui::WGridCreate(115, kVectorGrid,
                              {Grid_Column(ui::CellKind::Integer), Grid_Column(ui::CellKind::Text),
                               Grid_Column(ui::CellKind::Text), Grid_Column(ui::CellKind::Real, "x", "(f8.4)"),
                               Grid_Column(ui::CellKind::Real, "y", "(f8.4)"), Grid_Column(ui::CellKind::Real, "z", "(f8.4)"),
                               Grid_Column(ui::CellKind::Real, "c", "(f8.4)")},
                              2, 100));
  ASSERT_TRUE(ui::WGridCreate(115, kModeGrid,
                              {Grid_Column(ui::CellKind::Text), Grid_Column(ui::CellKind::Real, "a", "(f11.6)"),
                               Grid_Column(ui::CellKind::CheckBox), Grid_Column(ui::CellKind::Integer)},
                              2, 100));
  ASSERT_TRUE(ui::WSpinCreate(115, kAtomCountSpin, 0, 830, 1));
  ASSERT_TRUE(ui::WSpinCreate(115, kVectorCountSpin, 0, 100, 2));
  ASSERT_TRUE(ui::WSpinCreate(115, kModeCountSpin, 0, 100, 2));
  ui::WGridPutCellString(kSymmetryAtomGrid, 1, 1, "Ti1");
  for (int s = 0; s < 5; ++s) ui::WGridPutCellReal(kSymmetryAtomGrid, 3 + 2 * s, 1, 0.5, "(f10.5)");
  for (int v = 1; v <= 2; ++v) {
    ui::WGridPutCellInteger(kVectorGrid, 1, v, v);
    ui::WGridPutCellString(kVectorGrid, 2, v, "Ti1");
    // Columns 4 to 6 are x, y and z and column 7 the coefficient; row 2 gets 0.5 in all four.
    for (int c = 4; c <= 7; ++c) ui::WGridPutCellReal(kVectorGrid, c, v, 0.25 * v, "(f8.4)");
  }
  for (int m = 1; m <= 2; ++m) {
    ui::WGridPutCellString(kModeGrid, 1, m, "GM4-" + std::to_string(m));
    ui::WGridPutCellReal(kModeGrid, 2, m, 0.1 * m, "(f11.6)");
    ui::WGridPutCellInteger(kModeGrid, 4, m, 1);
  }
  // Only the second mode is ticked, so the two codes can be told apart.
  ui::WGridPutCellCheckBox(kModeGrid, 3, 2, true);
}

TEST_F(Grid_Readers, SymmetryModesOfPhaseTwoKeepPhaseOnesVectors) {
  Make_Job(1, 2);
  // Phase 2 starts without atoms, so the one grid row must become atom 2, behind phase 1's.
  job::Phase(1).Nat = 1;
  job::Phase(2).Jbt = 6;
  std::string message;
  ASSERT_TRUE(Resize_Polarisation_Vectors(1, 3, message));
  job::Job().Phase_Areas.Vector_Modes.at(3, 1).Nm = 9;
  make_mode_grids();
  ASSERT_TRUE(Read_Symmetry_Mode_Atoms(2));
  EXPECT_EQ(job::Job().Phase_Areas.Vector_Modes.at(3, 1).Nm, 9);
  EXPECT_EQ(job::Job().Phase_Areas.Vector_Modes.at(2, 2).Nm, 2);
  EXPECT_FLOAT_EQ(job::Job().Phase_Areas.Vector_Modes.at(2, 2).Coeff, 0.5f);
  EXPECT_EQ(job::Phase(2).N_vector_modes, 2);
  EXPECT_EQ(job::Phase(2).Furth, 2);
  EXPECT_EQ(job::Phase(2).SpRef_Base, 99);
  // The second mode's amplitude, 0.1 times 2, is found at the base slot 99 with code 1 from its
  // box; slot 98 before it has code 0.
  EXPECT_FLOAT_EQ(job::Phase_Slot(2, 1, 99).Value, 0.2f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(2, 1, 99).Code, 1.0f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(2, 1, 98).Code, 0.0f);
  EXPECT_EQ(job::Phase(2).Mode_Amplitude_Names[1], "GM4-2");
  EXPECT_EQ(job::Atom(2).Label, "Ti1");
}

TEST_F(Grid_Readers, AnUnreadableVectorCellStopsTheVectorsOnly) {
  Make_Job(1, 1);
  make_mode_grids();
  ui::WGridRows(kVectorGrid, 1);
  ui::WGridRows(kVectorGrid, 2);  // row 2 empty
  EXPECT_FALSE(Read_Symmetry_Mode_Atoms(1));
  EXPECT_TRUE(transcript_has("Some cells are undefined (III)"));
  // Vector 1 was stored before the empty row was met; vector 2 keeps its 0.
  EXPECT_EQ(job::Job().Phase_Areas.Vector_Modes.at(1, 1).Nm, 1);
  EXPECT_EQ(job::Job().Phase_Areas.Vector_Modes.at(2, 1).Nm, 0);
  EXPECT_EQ(job::Phase(1).Furth, 2);  // the modes are read all the same
}

}  // namespace
}  // namespace editor::dialogs::test
