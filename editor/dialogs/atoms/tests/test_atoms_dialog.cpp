// The atoms dialog 174 driven headless by scripted edits and buttons: its
// dispatch by |Jbt|, the thermal-factor options and the layouts of the
// anisotropic grid, the bulk buttons, the special-form-factor rows, the
// species cells, and OK over a two-phase job and a full atom table.
#include <cmath>
#include <fstream>
#include <iterator>

#include "editor/dialogs/atoms/atoms_dialogs.h"
#include "editor/dialogs/tests/test_dialogs_support.h"

namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace ui = platform::ui;

// Drives dialogs without a screen: a test fills the global job records, queues edits, button
// presses and probes on the scripted backend, and only then opens the dialog, which works through
// the queue in order. A probe is an expose message for window kProbe; the observer recognises it
// and copies widget contents into locals of the test, which are asserted after the dialog call
// returns. Where a probe stands in the queue therefore decides what it sees. Scripts for a dialog
// that opens end with OK or Cancel so that the call can return. Atoms_Dialog opens 174 directly,
// while Open_Atoms_Dialog selects by Jbt. Stored results are read back from the job records.
constexpr int kProbe = 8484;  // an expose message of no window: the tests look at an open dialog

class Atoms_Dialog_Test : public Dialog_Test {
 protected:
  void SetUp() override {
    Dialog_Test::SetUp();
    Register_Atoms_Dialogs();
  }
  // Only queued here; the observer sees it when the open dialog reaches this place in the script,
  // so a probe put before a press shows the state before that press.
  void probe() { backend_.push_event(ui::Message::expose(kProbe)); }
  // Addresses kAtomsDialog only. Tests of the other dialogs push the button message with their own
  // dialog number.
  void press(int button) { backend_.push_event(ui::Message::push_button(kAtomsDialog, button)); }
  // Takes row before column, the reverse of cell(). Spin boxes are addressed with row 0 and column
  // 0, and the value's type follows the cell: a string for text, a bool for a box, an int for an
  // option or a count.
  void edit(int widget, int row, int column, ui::FieldValue v) { backend_.push_edit({widget, row, column, std::move(v)}); }
  // Replaces the previous observer rather than adding to it, so one callback is active at a time.
  // The callbacks capture locals by reference and must run while those locals are still in scope.
  // Messages other than the probe are ignored.
  void on_probe(std::function<void()> f) {
    Dialog_Message_Observer() = [f = std::move(f)](int, const ui::Message& m) {
      if (m.type == ui::MessageType::Expose && m.window == kProbe) f();
    };
  }
  // Column comes before row, both counted from 1: cell(kAtomGrid, 9, 2) reads cells[1][8]. Nothing
  // is range-checked, so the row must be known to exist at the time of the probe.
  static const ui::GridCell& cell(int grid, int column, int row) {
    return ui::find_widget(grid)->cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
  }
  // Keeps the Real columns alone, so the tick-box columns between them drop out: a grid of 14
  // columns in value and box pairs gives 7 captions.
  static std::vector<std::string> captions(int grid) {
    std::vector<std::string> out;
    for (const ui::GridColumn& c : ui::find_widget(grid)->columns)
      if (c.kind == ui::CellKind::Real) out.push_back(c.caption);
    return out;
  }
  // Atom g with a label, species, N_t and a position.
  static job::Atom_Record& atom(int g, const char* label, const char* species, int nt) {
    // g counts through the whole job, not within a phase: with one atom in each of two phases,
    // phase 2's atom is g = 2. The reference is to the live record, so callers can add further
    // fields.
    job::Atom_Record& a = job::Atom(g);
    a.Label = label;
    a.Species = species;
    a.N_t = nt;
    // The values differ between atoms and slots, so a mix-up shows: atom 1 gets 0.1 to 0.5, atom 2
    // gets 0.2 to 0.6. P is indexed from 0, so slot n is P[n - 1]; P[3] is B and P[4] the
    // occupancy.
    for (int s = 0; s < 5; ++s) a.P[static_cast<std::size_t>(s)] = 0.1f * static_cast<float>(g + s);
    return a;
  }
};

// |Jbt| chooses the dialog; 3 and 7 open nothing.
TEST_F(Atoms_Dialog_Test, DispatchByJbtTable) {
  // One row of the dispatch table; dialog 0 stands for no dialog expected.
  struct Case {
    int jbt;
    int dialog;
  };
  // Where both signs are listed they lead to the same dialog, and 0 joins -2 and 2 on dialog 174.
  const std::vector<Case> cases = {{-6, 115}, {6, 115}, {-5, 183}, {5, 183}, {-2, 174}, {0, 174},
                                   {2, 174},  {-4, 167}, {4, 167}, {3, 0},   {7, 0},
                                   {1, 178},  {-1, 178}, {10, 185}, {-10, 185},
                                   {15, 189},  {-15, 189}};
  for (const Case& c : cases) {
    SCOPED_TRACE("Jbt " + std::to_string(c.jbt));
    // Every case starts from a reset state, so the last opened dialog cannot leak from the case
    // before. The backend and the registrations are set again after the reset, before anything is
    // queued.
    Reset_Dialog_Tests();
    ui::set_backend(backend_);
    Register_Atoms_Dialogs();
    Make_Job(1, 1, 1);
    job::Phase(1).Jbt = c.jbt;
    int shown = 0;
    on_probe([&] {
      // Looks for every dialog of the family, not just the expected one, so a wrong dialog gives
      // its own number in the failure.
      for (int d : {kAtomsDialog, kSymmetryModeDialog, kMagneticPhaseDialog, kConicalMomentDialog, kMagneticAtomsDialog,
                    kMagneticDepParDialog, kRigidBodyDialog})
        if (ui::modeless_dialog(d) != nullptr) shown = d;
    });
    probe();
    const bool built = c.dialog == 174 || c.dialog == 115 || c.dialog == 178 || c.dialog == 183 || c.dialog == 185 ||
                       c.dialog == 189 || c.dialog == 167;
    // The closing Cancel is queued only when a window is expected, since for 3 and 7 there is no
    // dialog to take it.
    if (built) backend_.push_event(ui::Message::push_button(c.dialog, ui::kButtonCancel));
    Open_Atoms_Dialog(1);
    EXPECT_EQ(Last_Opened_Dialog(), c.dialog);
    // Last_Opened_Dialog alone would not show that a window existed; shown is set only if the
    // probe found one open, and stays 0 for Jbt 3 and 7.
    EXPECT_EQ(shown, built ? c.dialog : 0);
    backend_.reset();
  }
}

TEST_F(Atoms_Dialog_Test, AnisotropicAtomStoresBisoZeroAndCodeZero) {
  Make_Job(1, 1, 2);
  atom(1, "O1", "O", 0);
  job::Atom_Record& a = atom(2, "Fe1", "FE", 2);
  // A non-zero B and code on an anisotropic atom, so the zeros after OK can only come from the
  // dialog clearing them.
  a.P[3] = 0.7f;
  a.C[3] = 41.0f;
  // Betas 0.001 to 0.006 in P[12] to P[17], which are slots 13 to 18; the last one is checked
  // after OK to show that clearing B leaves them alone.
  for (int k = 0; k < 6; ++k) a.P[static_cast<std::size_t>(12 + k)] = 0.001f * static_cast<float>(k + 1);
  std::string b_text;
  // box starts true, so the later EXPECT_FALSE also fails if the probe never ran.
  bool b_read_only = false, box_read_only = false, box = true;
  on_probe([&] {
    // Column 9 holds B and column 10 its refinement box; row 2 is the anisotropic atom.
    b_text = cell(kAtomGrid, 9, 2).text;
    b_read_only = cell(kAtomGrid, 9, 2).read_only;
    box_read_only = cell(kAtomGrid, 10, 2).read_only;
    box = cell(kAtomGrid, 10, 2).checked;
  });
  probe();
  press(ui::kButtonOk);
  Atoms_Dialog(1);
  EXPECT_EQ(b_text, "   0.00000");
  EXPECT_TRUE(b_read_only);
  EXPECT_TRUE(box_read_only);
  EXPECT_FALSE(box);
  EXPECT_FLOAT_EQ(job::Atom(2).P[3], 0.0f);
  EXPECT_FLOAT_EQ(job::Atom(2).C[3], 0.0f);
  EXPECT_EQ(job::Atom(2).N_t, 2);
  EXPECT_FLOAT_EQ(job::Atom(2).P[17], 0.006f);
}

// The anisotropic grid's layout by the atoms' options.
struct Layout_Case {
  // Also becomes the suffix of the test name, so it must consist of characters that GoogleTest
  // accepts there.
  const char* name;
  // One N_t per atom, in atom order; its length sets the number of atoms in the job.
  std::vector<int> types;
  // Expected captions of the value columns; left empty when no atom has a row, because the
  // captions are then not compared.
  std::vector<std::string> captions;
};
// GoogleTest finds this overload by its name and prints the case's name instead of the raw bytes
// of the struct.
void PrintTo(const Layout_Case& c, std::ostream* os) { *os << c.name; }
class Atoms_Layout : public Atoms_Dialog_Test, public ::testing::WithParamInterface<Layout_Case> {};

TEST_P(Atoms_Layout, ColumnsAndCaptions) {
  const Layout_Case& c = GetParam();
  Make_Job(1, 1, static_cast<int>(c.types.size()));
  for (std::size_t i = 0; i < c.types.size(); ++i) atom(static_cast<int>(i) + 1, "C", "C", c.types[i]);
  std::vector<std::string> got;
  // Starts at -1, which no grid can have, so a probe that never ran cannot pass for an empty grid.
  int rows = -1;
  bool enabled = false, last_read_only = false;
  on_probe([&] {
    got = captions(kAnisoGrid);
    rows = ui::WGridRowCount(kAnisoGrid);
    enabled = ui::find_widget(kAnisoGrid)->enabled;
    // Seven captions mean the betas-only layout, whose blank seventh pair is columns 13 and 14.
    // The row count is tested first because cell() needs row 1 to exist.
    if (rows > 0 && got.size() == 7) last_read_only = cell(kAnisoGrid, 13, 1).read_only && cell(kAnisoGrid, 14, 1).read_only;
  });
  probe();
  press(ui::kButtonCancel);
  Atoms_Dialog(1);
  int expected_rows = 0;
  // Only N_t 2 and 4 take a row: {2, 0, 2} gives 2 rows, {2, 4} gives 2, and {0, -2} gives none.
  for (int t : c.types) expected_rows += (t == 2 || t == 4) ? 1 : 0;
  EXPECT_EQ(enabled, expected_rows > 0);
  // Without rows the grid is disabled and its captions are not part of the expectation.
  if (expected_rows == 0) return;
  EXPECT_EQ(rows, expected_rows);
  EXPECT_EQ(got, c.captions);
  if (got.size() == 7) {
    EXPECT_TRUE(last_read_only);
  }
}

// Fourteen value columns appear as soon as one atom has N_t 4. If an N_t 2 atom is there too, the
// first six captions name both meanings, as in B11/F1. Captions are compared exactly, including
// the blank in "F1 " and "F 7".
INSTANTIATE_TEST_SUITE_P(
    Cases, Atoms_Layout,
    ::testing::Values(Layout_Case{"OnlyIsotropic", {0, -2}, {}},
                      Layout_Case{"OnlyAnisotropic", {2, 0, 2}, {"B11", "B22", "B33", "B12", "B13", "B23", " "}},
                      Layout_Case{"OnlyFormFactors",
                                  {4},
                                  {"F1 ", "F2 ", "F3 ", "F4 ", "F5 ", "F6 ", "F 7", "F 8", "F 9", "F10", "F11", "F12",
                                   "F13", "F14"}},
                      Layout_Case{"Mixed",
                                  {2, 4},
                                  {"B11/F1", "B22/F2", "B33/F3", "B12/F4", "B13/F5", "B23/F6", "F 7", "F 8", "F 9",
                                   "F10", "F11", "F12", "F13", "F14"}}),
    [](const ::testing::TestParamInfo<Layout_Case>& i) { return std::string(i.param.name); });

// Fix All with a "BIso -> BAniso" atom before an anisotropic one: the five
// value columns of atom 1, the position and occupancy of atom 2 (its B
// stays 0 and read-only) and the six betas of the anisotropic row.
TEST_F(Atoms_Dialog_Test, FixAllFixesTheRowsOfBothGrids) {
  Make_Job(1, 1, 2);
  job::Atom_Record& a1 = atom(1, "O1", "O", -2);
  job::Atom_Record& a2 = atom(2, "Fe1", "FE", 2);
  // Non-zero, distinct codes tick every box: atom 1 gets 11 to 51, atom 2 gets 61 to 101, and its
  // betas get 111 to 161.
  for (int s = 0; s < 5; ++s) a1.C[static_cast<std::size_t>(s)] = 10.0f * static_cast<float>(s + 1) + 1.0f;
  for (int s = 0; s < 5; ++s) a2.C[static_cast<std::size_t>(s)] = 10.0f * static_cast<float>(s + 6) + 1.0f;
  for (int k = 0; k < 6; ++k) a2.C[static_cast<std::size_t>(12 + k)] = 10.0f * static_cast<float>(k + 11) + 1.0f;
  std::vector<bool> before, after;
  // Appends 16 flags in a fixed order: five boxes for each of the two atoms, then six of the
  // anisotropic grid. Row 1 there belongs to atom 2, since atom 1 with N_t -2 has no row.
  auto look = [&](std::vector<bool>& out) {
    for (int r = 1; r <= 2; ++r)
      for (int c : {4, 6, 8, 10, 12}) out.push_back(cell(kAtomGrid, c, r).checked);
    for (int c = 2; c <= 12; c += 2) out.push_back(cell(kAnisoGrid, c, 1).checked);
  };
  int step = 0;
  // The first probe fills before and the second after, so exactly one probe must stand on each
  // side of the Fix All press.
  on_probe([&] { look(step++ == 0 ? before : after); });
  probe();
  // 1343 is the Fix All button. It changes the boxes in the open dialog; the OK further on writes
  // the codes to the job.
  press(1343);
  probe();
  press(ui::kButtonOk);
  Atoms_Dialog(1);
  // Before: everything ticked but atom 2's B box, cleared with its cell.
  const std::vector<bool> want_before = {true, true, true, true, true, true, true, true, false, true,
                                         true, true, true, true, true, true};
  EXPECT_EQ(before, want_before);
  EXPECT_EQ(after, std::vector<bool>(16, false));
  for (int g = 1; g <= 2; ++g)
    for (int s : {0, 1, 2, 3, 4, 12, 13, 14, 15, 16, 17}) EXPECT_FLOAT_EQ(job::Atom(g).C[static_cast<std::size_t>(s)], 0.0f);
  // Fix All works on codes alone; the thermal-factor option of the first atom survives OK.
  EXPECT_EQ(job::Atom(1).N_t, -2);
}

// Two SASH atoms: six rows; a cubic record has no third index row.
TEST_F(Atoms_Dialog_Test, TwoSashAtomsFillSixRows) {
  Make_Job(1, 1, 3);
  atom(1, "Fe1", "SASH", 4);
  atom(2, "O1", "O", 0);
  atom(3, "Fe2", "SASH", 4);
  job::Model_Records& m = job::Job().Phase_Areas.Models;
  // SASH records are counted by SASH atoms, not by atom number: O1 has none, so Sash[1] belongs to
  // atom 3. At three rows per record, that atom fills rows 4 to 6.
  m.Sash_Count = 2;
  m.Sash[0].Model_Type = "ylmp";
  m.Sash[0].H = 1;
  m.Sash[0].Indices[0] = {2, 0, 1};
  m.Sash[1].Model_Type = "klj ";
  // H is the number of index sets in use: this record has two, {4, 1, 0} and {6, 2, 0}, shown side
  // by side in columns 8 and 9 with one index per row.
  m.Sash[1].H = 2;
  m.Sash[1].Indices[0] = {4, 1, 0};
  m.Sash[1].Indices[1] = {6, 2, 0};
  // Storage holds 1 to 9 in order, so a transposed display is caught: the first row of the record
  // must show 1, 4, 7 and not 1, 2, 3.
  for (int k = 0; k < 9; ++k) m.Sash[1].Matrix[static_cast<std::size_t>(k)] = static_cast<float>(k + 1);
  int rows = 0;
  std::vector<std::string> labels;
  std::vector<std::string> texts;
  std::vector<bool> read_only;
  std::vector<int> kinds;
  on_probe([&] {
    rows = ui::WGridRowCount(kSashGrid);
    labels = ui::find_widget(kSashGrid)->row_labels;
    // Only the second record's rows are read; each adds one kind, eight texts and seven read-only
    // flags to the flat lists compared below.
    for (int r = 4; r <= 6; ++r) {
      kinds.push_back(cell(kSashGrid, 1, r).option);
      for (int c : {3, 4, 5, 6, 7, 8, 9, 10}) texts.push_back(cell(kSashGrid, c, r).text);
      for (int c : {1, 2, 6, 7, 8, 9, 10}) read_only.push_back(cell(kSashGrid, c, r).read_only);
    }
  });
  probe();
  press(ui::kButtonCancel);
  Atoms_Dialog(1);
  EXPECT_EQ(rows, 6);
  // Stops the test here if the labels are missing, because the next lines index up to labels[3].
  ASSERT_EQ(labels.size(), 6u);
  EXPECT_EQ(labels[0], "Atom #  1");
  EXPECT_EQ(labels[3], "Atom #  3");
  EXPECT_EQ(kinds, (std::vector<int>{2, 2, 2}));
  // Row k of the matrix (first index fastest in storage) in columns 3 to 5.
  const std::vector<std::string> want_texts = {"  1.0000", "  4.0000", "  7.0000", "2", "l", "4", "6", "",
                                               "  2.0000", "  5.0000", "  8.0000", "",  "j", "1", "2", "",
                                               "  3.0000", "  6.0000", "  9.0000", "",  "",  "",  "",  ""};
  EXPECT_EQ(texts, want_texts);
  // Seven flags per row, for columns 1, 2 and 6 to 10. Column 10 is locked in all three rows
  // because the record has no third index set; the last row is locked throughout because a cubic
  // record has two indices.
  const std::vector<bool> want_read_only = {false, false, false, false, false, false, true,
                                            true,  true,  true,  false, false, false, true,
                                            true,  true,  true,  true,  true,  true,  true};
  EXPECT_EQ(read_only, want_read_only);
}

// The species cells take Spc only for Jdi 3 or 4 with "BVS".
TEST_F(Atoms_Dialog_Test, SpeciesCellsEditableOnlyWithBondValences) {
  // One combination of the two conditions and whether the species cell may be edited under it.
  struct Case {
    int jdi;
    const char* keyword;
    bool editable;
  };
  // Each condition is also broken alone: Jdi 2 with "BVS" fails on the number, and Jdi 3 with
  // "NOT" fails on the keyword.
  for (const Case& c : {Case{3, "BVS", true}, Case{4, "BVS", true}, Case{2, "BVS", false}, Case{3, "NOT", false},
                        Case{0, "   ", false}}) {
    SCOPED_TRACE(std::to_string(c.jdi) + c.keyword);
    Reset_Dialog_Tests();
    ui::set_backend(backend_);
    Make_Job(1, 1, 1);
    job::Phase(1).Jdi = c.jdi;
    job::Phase(1).Bvs_Request = c.keyword;
    // Spc is 7 in every case, so a blank text in the locked cases comes from the dialog and not
    // from an empty record.
    atom(1, "O1", "O", 0).Spc = 7;
    bool read_only = false;
    std::string text;
    on_probe([&] {
      read_only = cell(kAtomGrid, 14, 1).read_only;
      text = cell(kAtomGrid, 14, 1).text;
    });
    probe();
    press(ui::kButtonCancel);
    Atoms_Dialog(1);
    EXPECT_EQ(read_only, !c.editable);
    EXPECT_EQ(text, c.editable ? "7" : "");
    backend_.reset();
  }
}

// Atoms added to phase 1 of a two-phase job: phase 2's atoms and SASH
// record move with their block.
TEST_F(Atoms_Dialog_Test, AddingAtomsToPhaseOneKeepsPhaseTwo) {
  // One atom per phase, so atom 1 belongs to phase 1 and atom 2, until the insertion, to phase 2.
  Make_Job(1, 2, 1);
  atom(1, "O1", "O", 0);
  // 0.25 in slot 19 marks the record, so its contents as well as its label can be recognised after
  // the move.
  atom(2, "Fe9", "SASH", 4).P[18] = 0.25f;
  job::Model_Records& m = job::Job().Phase_Areas.Models;
  m.Sash_Count = 1;
  m.Sash[0].Model_Type = "klj ";
  m.Sash[0].H = 1;
  m.Sash[0].Indices[0] = {4, 1, 0};
  m.Sash[0].Matrix[0] = 3.5f;
  // Phase 1 gets a SASH atom of its own in a new second row.
  edit(kAtomCountSpin, 0, 0, 2);
  edit(kAtomGrid, 2, 1, std::string("Co1"));
  edit(kAtomGrid, 2, 2, std::string("SASH"));
  for (int c : {3, 5, 7, 9, 11}) edit(kAtomGrid, 2, c, std::string("0.5"));
  // Selects the thermal-factor option of the new atom before the anisotropic grid is filled for
  // it.
  edit(kAtomGrid, 2, 13, 3);
  // The new atom takes row 1 here because O1 has no row in this grid. The odd columns 1 to 27 are
  // the 14 value columns of the form-factor layout.
  for (int c = 1; c <= 27; c += 2) edit(kAnisoGrid, 1, c, std::string("0.0"));
  // Option 1 is stored as "ylmp", which tells the new record apart from phase 2's "klj ".
  edit(kSashGrid, 1, 1, 1);
  for (int r = 1; r <= 3; ++r)
    for (int c : {3, 4, 5}) edit(kSashGrid, r, c, std::string("1.0"));
  // Column 6 is the number of index sets; with 0 there are no index cells to fill.
  edit(kSashGrid, 1, 6, std::string("0"));
  press(ui::kButtonOk);
  Atoms_Dialog(1);
  // If OK was refused, the count is still 1 and the transcript printed with the failure shows
  // which message the dialog gave.
  ASSERT_EQ(job::Phase(1).Nat, 2) << backend_.transcript_text();
  EXPECT_EQ(job::Atom(2).Label.trimmed(), "Co1");
  // Phase 1 grew from one atom to two, so phase 2's atom moved from 2 to 3.
  EXPECT_EQ(job::Atom(3).Label.trimmed(), "Fe9");
  EXPECT_FLOAT_EQ(job::Atom(3).P[18], 0.25f);
  EXPECT_EQ(job::Phase(2).Nat, 1);
  // The new record goes in front, because phase 1's atoms come before phase 2's, and the old one
  // moves from Sash[0] to Sash[1].
  EXPECT_EQ(m.Sash[0].Model_Type, "ylmp");
  EXPECT_EQ(m.Sash[1].Model_Type, "klj ");
  EXPECT_FLOAT_EQ(m.Sash[1].Matrix[0], 3.5f);
  EXPECT_EQ(m.Sash[1].Indices[0][0], 4);
  // The index counts from 0: one record of phase 1 precedes, so phase 2 starts at Sash[1].
  EXPECT_EQ(First_Sash_Record(2), 1);
}

// A full table: the message, nothing written, the dialog stays until Cancel.
TEST_F(Atoms_Dialog_Test, FullTableShowsTheMessageAndWritesNothing) {
  Make_Job(1, 2, 0);
  // The counts are set by hand to fill the table exactly: 1 + (kMaxAtoms - 1) = kMaxAtoms. Phase
  // 2's last atom then sits in the last record, and one more atom in phase 1 would push it out.
  job::Phase(1).Nat = 1;
  job::Phase(2).Nat = job::kMaxAtoms - 1;
  atom(1, "O1", "O", 0);
  atom(job::kMaxAtoms, "Zz", "ZN", 0);
  // A copy, not a reference; a reference would compare the record with itself afterwards.
  const job::Atom_Record last = job::Atom(job::kMaxAtoms);
  edit(kAtomCountSpin, 0, 0, 2);
  // Changes an atom that needs no new room, to show that a refused OK does not write even the rows
  // that would fit.
  edit(kAtomGrid, 1, 1, std::string("Changed"));
  // Gives the new row its numbers, so that empty number cells cannot be what OK objects to.
  for (int c : {3, 5, 7, 9, 11}) edit(kAtomGrid, 2, c, std::string("0.5"));
  press(ui::kButtonOk);
  // OK leaves the dialog open after the message, so the script needs this Cancel to end it.
  press(ui::kButtonCancel);
  Atoms_Dialog(1);
  EXPECT_TRUE(transcript_has("The table of atoms is full"));
  EXPECT_EQ(job::Phase(1).Nat, 1);
  EXPECT_EQ(job::Atom(1).Label.trimmed(), "O1");
  EXPECT_EQ(job::Atom(job::kMaxAtoms).Label, last.Label);
}

// The whole session of a two-atom phase: title, captions, cells with their
// colours and states, a tick and OK, against a golden transcript checked
// by hand (EDITOR_DIALOGS_WRITE_GOLDEN rewrites it).
TEST_F(Atoms_Dialog_Test, SessionMatchesItsGoldenTranscript) {
  Make_Job(1, 1, 2);
  job::Atom_Record& a1 = atom(1, "Ce", "CE", 0);
  a1.C[3] = 51.0f;
  job::Atom_Record& a2 = atom(2, "O1", "O", 2);
  a2.C[0] = 31.0f;
  // The phase parameter gets the same code, 31, as x of O1, which makes the two share one refined
  // parameter.
  job::Phase_Slot(1, 1, 1).Code = 31.0f;  // x of O1 shared: red
  edit(kAtomGrid, 1, 4, true);
  press(ui::kButtonOk);
  Atoms_Dialog(1);
  const std::string got = backend_.transcript_text();
  const std::string golden = std::string(TAVELOX_TEST_DATA) + "/atoms_session.golden";
  // With the variable set, the file is written before it is read, so the comparison then passes
  // whatever the output was; the new file has to be checked by eye. The temporary stream closes at
  // the end of the statement, so the read below sees the whole text.
  if (std::getenv("EDITOR_DIALOGS_WRITE_GOLDEN") != nullptr) std::ofstream(golden) << got;
  std::ifstream in(golden);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. A golden file that cannot be opened gives an empty string, and the comparison
  // fails.
  const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, want);
  EXPECT_NE(got.find("\"Atoms Information: Phase  1  \""), std::string::npos);
  // The scripted tick on x of Ce, which had code 0, is stored as code 1.
  EXPECT_FLOAT_EQ(job::Atom(1).C[0], 1.0f);
}


// Dialog 115: five modes for phase 2 give Furth 5 and base 102, phase 1's
// base unchanged; the title of phase 2.
TEST_F(Atoms_Dialog_Test, SymmetryModesOfPhaseTwoSetFurthAndBase) {
  Make_Job(1, 2, 1);
  atom(1, "O1", "O", 0);
  atom(2, "Ti1", "TI", 0);
  job::Phase(1).Jbt = 6;
  job::Phase(2).Jbt = -6;
  // The bases follow 97 + Furth: phase 1 has 97 + 2 = 99, and five modes give phase 2 97 + 5 =
  // 102.
  job::Phase(1).SpRef_Base = 99;
  job::Phase(1).Furth = 2;
  // The count comes first, so that five rows exist before they are filled.
  edit(kModeCountSpin, 0, 0, 5);
  for (int m = 1; m <= 5; ++m) {
    edit(kModeGrid, m, 1, std::string("GM" + std::to_string(m)));
    // Mode m gets the amplitude 0.1 * m and is stored in slot 97 + m; mode 4 is thus looked up as
    // 0.4 in slot 101.
    edit(kModeGrid, m, 2, std::string(std::to_string(0.1 * m)));
    edit(kModeGrid, m, 4, std::string("0"));
  }
  // Column 3 is the refinement box. Mode 3 alone is ticked, so slot 100 must get a code while slot
  // 99, mode 2, keeps 0.
  edit(kModeGrid, 3, 3, true);
  backend_.push_event(ui::Message::push_button(kSymmetryModeDialog, ui::kButtonOk));
  Open_Atoms_Dialog(2);
  EXPECT_EQ(Last_Opened_Dialog(), kSymmetryModeDialog);
  EXPECT_TRUE(transcript_has("\"Atoms Information (Symmetry Modes): Phase  2  \""));
  EXPECT_EQ(job::Phase(2).Furth, 5);
  EXPECT_EQ(job::Phase(2).SpRef_Base, 102);
  EXPECT_EQ(job::Phase(1).SpRef_Base, 99);
  EXPECT_EQ(job::Phase(1).Furth, 2);
  EXPECT_FLOAT_EQ(job::Phase_Slot(2, 1, 97 + 4).Value, 0.4f);
  EXPECT_EQ(job::Phase(2).Mode_Amplitude_Names[0].trimmed(), "GM1");
  EXPECT_NE(job::Phase_Slot(2, 1, 97 + 3).Code, 0.0f);
  EXPECT_FLOAT_EQ(job::Phase_Slot(2, 1, 97 + 2).Code, 0.0f);
}

// Phase 1 edited in a two-phase job: phase 2's polarisation vectors stay,
// and phase 1's are shown and kept.
TEST_F(Atoms_Dialog_Test, SymmetryModesOfPhaseOneKeepPhaseTwosVectors) {
  Make_Job(1, 2, 1);
  atom(1, "O1", "O", 0);
  atom(2, "Ti1", "TI", 0);
  job::Phase(1).Jbt = 6;
  job::Phase(2).Jbt = 6;
  job::Vector_Mode_Table& t = job::Job().Phase_Areas.Vector_Modes;
  t.create(2, 2);
  // Phase 1 has fewer vectors than phase 2, so storing phase 1's must not cut the shared table
  // down to one. In at(i, p), i is the vector and p the phase.
  job::Phase(1).N_vector_modes = 1;
  job::Phase(2).N_vector_modes = 2;
  t.at(1, 1).Atm = "O1";
  t.at(1, 1).Vx = 0.5f;
  t.at(1, 2).Atm = "Ti1";
  t.at(1, 2).Vz = 0.25f;
  // The second vector exists for phase 2 only, so it is the entry at risk when phase 1 is stored.
  t.at(2, 2).Irrep = "GM4-";
  t.at(2, 2).Coeff = 1.5f;
  std::string shown;
  on_probe([&] { shown = cell(kVectorGrid, 4, 1).text; });
  probe();
  // A real change to x, so the test can tell that OK stored phase 1 and did not merely leave
  // everything alone.
  edit(kSymmetryAtomGrid, 1, 3, std::string("0.33000"));
  backend_.push_event(ui::Message::push_button(kSymmetryModeDialog, ui::kButtonOk));
  Open_Atoms_Dialog(1);
  EXPECT_EQ(shown, "   0.500000");
  EXPECT_FLOAT_EQ(job::Atom(1).P[0], 0.33f);
  ASSERT_EQ(job::Phase(2).N_vector_modes, 2);
  EXPECT_EQ(job::Job().Phase_Areas.Vector_Modes.at(1, 2).Atm.trimmed(), "Ti1");
  EXPECT_FLOAT_EQ(job::Job().Phase_Areas.Vector_Modes.at(1, 2).Vz, 0.25f);
  EXPECT_EQ(job::Job().Phase_Areas.Vector_Modes.at(2, 2).Irrep.trimmed(), "GM4-");
  EXPECT_FLOAT_EQ(job::Job().Phase_Areas.Vector_Modes.at(2, 2).Coeff, 1.5f);
  EXPECT_FLOAT_EQ(job::Job().Phase_Areas.Vector_Modes.at(1, 1).Vx, 0.5f);
}


// Dialog 178 with Isy -2: the basis coefficients C1 .. C9 go to slots 6 to
// 11 and 13 to 15, the magnetic phase to slot 12; the labels of the grids.
TEST_F(Atoms_Dialog_Test, BasisCoefficientsOfAMagneticPhase) {
  Make_Job(1, 1, 1);
  atom(1, "Fe1", "MFE3", 0);
  job::Phase(1).Jbt = 1;
  job::Phase(1).Isy = -2;
  std::vector<std::string> other;
  // "?" is neither expected caption, so a control that is not found fails the test; that matters
  // for 1406, whose caption is a single blank.
  std::string label_1397 = "?", label_1406 = "?";
  bool moments_enabled = true;
  on_probe([&] {
    if (const ui::DialogResource* r = ui::find_dialog(kMagneticPhaseDialog, "test"))
      for (const ui::ControlResource& c : r->controls) {
        if (c.number == 1397) label_1397 = c.caption;
        if (c.number == 1406) label_1406 = c.caption;
      }
    other = captions(kMagneticOtherGrid);
    moments_enabled = ui::find_widget(kMagneticMomentGrid)->enabled;
  });
  probe();
  // The odd columns 1 to 19 are the ten values: C1 gets 1.5, C9 gets 9.5 and MPhase 10.5.
  for (int k = 1; k <= 10; ++k) edit(kMagneticOtherGrid, 1, 2 * k - 1, std::string(std::to_string(k) + ".5"));
  edit(kMagneticOtherGrid, 1, 20, true);  // the magnetic phase refined
  backend_.push_event(ui::Message::push_button(kMagneticPhaseDialog, ui::kButtonOk));
  Open_Atoms_Dialog(1);
  EXPECT_EQ(other, (std::vector<std::string>{"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "MPhase"}));
  EXPECT_FALSE(moments_enabled);
  EXPECT_EQ(label_1397, "Basis Functions Coefficients");
  EXPECT_EQ(label_1406, " ");
  const job::Atom_Record& a = job::Atom(1);
  // Slots in column order. Slot 12 is kept for the magnetic phase, so C7 skips to slot 13: 7.5
  // lands there, and 10.5 from the last column lands in slot 12.
  const std::vector<int> slots = {6, 7, 8, 9, 10, 11, 13, 14, 15, 12};
  for (std::size_t k = 0; k < slots.size(); ++k)
    EXPECT_FLOAT_EQ(a.P[static_cast<std::size_t>(slots[k] - 1)], static_cast<float>(k + 1) + 0.5f) << slots[k];
  // Only the ticked phase gets a code; C1, in slot 6, stays at 0.
  EXPECT_NE(a.C[11], 0.0f);
  EXPECT_FLOAT_EQ(a.C[5], 0.0f);
}

// Jbt -1, Isy 0: the spherical moment captions; the betas alone in grid
// 1272, its other columns read-only; Fix All only on the first three there.
TEST_F(Atoms_Dialog_Test, SphericalMomentsAndBetasOfAMagneticPhase) {
  Make_Job(1, 1, 1);
  job::Atom_Record& a = atom(1, "Fe1", "MFE3", 0);
  job::Phase(1).Jbt = -1;
  // Slots 6 to 15 get the values 0.6 to 1.5 and the codes 61 to 151, so each box read by the probe
  // starts ticked.
  for (int s = 6; s <= 15; ++s) {
    a.P[static_cast<std::size_t>(s - 1)] = 0.1f * static_cast<float>(s);
    a.C[static_cast<std::size_t>(s - 1)] = 10.0f * static_cast<float>(s) + 1.0f;
  }
  std::vector<std::string> moments;
  bool locked = false;
  std::vector<bool> boxes;
  on_probe([&] {
    moments = captions(kMagneticMomentGrid);
    // Columns 1 to 6 are the three betas with their boxes. Column 5, the last beta, must stay
    // editable, while 7 and 20 stand for the locked rest.
    locked = cell(kMagneticOtherGrid, 7, 1).read_only && cell(kMagneticOtherGrid, 20, 1).read_only &&
             !cell(kMagneticOtherGrid, 5, 1).read_only;
    // The probe runs before and after Fix All; clearing keeps only the later view, ten flags from
    // three beta boxes and seven moment boxes.
    boxes.clear();
    for (int c = 2; c <= 6; c += 2) boxes.push_back(cell(kMagneticOtherGrid, c, 1).checked);
    for (int c = 2; c <= 14; c += 2) boxes.push_back(cell(kMagneticMomentGrid, c, 1).checked);
  });
  probe();
  backend_.push_event(ui::Message::push_button(kMagneticPhaseDialog, 1343));
  probe();
  backend_.push_event(ui::Message::push_button(kMagneticPhaseDialog, ui::kButtonOk));
  Open_Atoms_Dialog(1);
  // Matched letter for letter: the sixth caption is "Im[The]" here but "Im[Thet]" in dialog 185.
  EXPECT_EQ(moments, (std::vector<std::string>{"Re[M]", "Re[Phi]", "Re[Thet]", "Im[M]", "Im[Phi]", "Im[The]", "MPhase"}));
  EXPECT_TRUE(locked);
  EXPECT_EQ(boxes, std::vector<bool>(10, false));
  for (int s = 6; s <= 15; ++s) {
    // Fix All may reset the codes only; the ten values must come back unchanged.
    EXPECT_FLOAT_EQ(job::Atom(1).P[static_cast<std::size_t>(s - 1)], 0.1f * static_cast<float>(s)) << s;
    EXPECT_FLOAT_EQ(job::Atom(1).C[static_cast<std::size_t>(s - 1)], 0.0f) << s;
  }
}


// Dialog 183: Fix All clears the boxes of the five moment parameters, the
// positions, Biso and occupancy of every row; OK stores the codes 0.
TEST_F(Atoms_Dialog_Test, ConicalFixAllClearsEveryBox) {
  Make_Job(1, 1, 2);
  // Both atoms get ten distinct values and codes: atom 1 has codes 101 to 191, atom 2 has 201 to
  // 291, so all 20 boxes start ticked.
  for (int g = 1; g <= 2; ++g) {
    job::Atom_Record& a = atom(g, "Mn", "MMN2", 0);
    for (int s = 0; s < 10; ++s) {
      a.P[static_cast<std::size_t>(s)] = 0.01f * static_cast<float>(10 * g + s);
      a.C[static_cast<std::size_t>(s)] = 10.0f * static_cast<float>(10 * g + s) + 1.0f;
    }
  }
  job::Phase(1).Jbt = -5;
  std::vector<bool> before, after;
  int step = 0;
  on_probe([&] {
    std::vector<bool>& out = step++ == 0 ? before : after;
    // Ten flags per atom: five from the list grid for position, B and occupancy, then five from
    // the moment grid.
    for (int r = 1; r <= 2; ++r) {
      for (int c = 4; c <= 12; c += 2) out.push_back(cell(kConicalListGrid, c, r).checked);
      for (int c = 2; c <= 10; c += 2) out.push_back(cell(kConicalMomentGrid, c, r).checked);
    }
  });
  probe();
  backend_.push_event(ui::Message::push_button(kConicalMomentDialog, 1343));
  probe();
  backend_.push_event(ui::Message::push_button(kConicalMomentDialog, ui::kButtonOk));
  Open_Atoms_Dialog(1);
  EXPECT_EQ(Last_Opened_Dialog(), kConicalMomentDialog);
  EXPECT_EQ(before, std::vector<bool>(20, true));
  EXPECT_EQ(after, std::vector<bool>(20, false));
  for (int g = 1; g <= 2; ++g)
    for (int s = 0; s < 10; ++s) {
      EXPECT_FLOAT_EQ(job::Atom(g).C[static_cast<std::size_t>(s)], 0.0f);
      EXPECT_NEAR(job::Atom(g).P[static_cast<std::size_t>(s)], 0.01f * static_cast<float>(10 * g + s), 1e-5f);
    }
}

// Dialog 183: an unreadable cell keeps the dialog open after the message.
TEST_F(Atoms_Dialog_Test, ConicalUnreadableCellKeepsTheDialogOpen) {
  Make_Job(1, 1, 1);
  atom(1, "Mn", "MMN2", 0);
  job::Phase(1).Jbt = 5;
  // Blanks the first moment cell, which OK cannot read as a number.
  edit(kConicalMomentGrid, 1, 1, std::string(""));
  backend_.push_event(ui::Message::push_button(kConicalMomentDialog, ui::kButtonOk));
  bool open_after = false;
  // The observer may be set after the OK was queued, as nothing runs before the dialog opens. The
  // probe itself must lie between OK and Cancel to see whether the dialog outlived the OK.
  on_probe([&] { open_after = ui::modeless_dialog(kConicalMomentDialog) != nullptr; });
  probe();
  backend_.push_event(ui::Message::push_button(kConicalMomentDialog, ui::kButtonCancel));
  Open_Atoms_Dialog(1);
  EXPECT_TRUE(transcript_has("Some Cells are undefined"));
  EXPECT_TRUE(open_after);
}


// Dialog 185: the moment captions by Jbt and Isy.
TEST_F(Atoms_Dialog_Test, MagneticAtomsMomentCaptions) {
  // One pair of Jbt and Isy with the seven captions it must give.
  struct Case {
    int jbt, isy;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {10, 0, {"Re[x]", "Re[y]", "Re[z]", "Im[x]", "Im[y]", "Im[z]", "MPhase"}},
      {-10, -2, {"C1", "C2", "C3", "C4", "C5", "C6", "MPhase"}},
      {-10, 0, {"Re[m]", "Re[Phi]", "Re[Thet]", "Im[m]", "Im[Phi]", "Im[Thet]", "MPhase"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.jbt) + " " + std::to_string(c.isy));
    // The same fresh start per case as in the dispatch test, including the registrations that
    // Open_Atoms_Dialog relies on.
    Reset_Dialog_Tests();
    ui::set_backend(backend_);
    Register_Atoms_Dialogs();
    Make_Job(1, 1, 1);
    atom(1, "Fe1", "MFE3", 1);
    job::Phase(1).Jbt = c.jbt;
    job::Phase(1).Isy = c.isy;
    std::vector<std::string> got;
    on_probe([&] { got = captions(kMagneticAtomsMomentGrid); });
    probe();
    backend_.push_event(ui::Message::push_button(kMagneticAtomsDialog, ui::kButtonCancel));
    Open_Atoms_Dialog(1);
    EXPECT_EQ(got, c.want);
    backend_.reset();
  }
}

// Dialog 185: a magnetic and anisotropic atom after a plain one takes the
// first rows of both grids; OK stores slots 6 to 12 and 13 to 18.
TEST_F(Atoms_Dialog_Test, MagneticAtomsStoreMomentsAndBetas) {
  Make_Job(1, 1, 2);
  atom(1, "O1", "O", 0);
  // The second atom is both magnetic and anisotropic, and the plain O1 before it has neither, so
  // grid row 1 and atom number 2 differ.
  job::Atom_Record& fe = atom(2, "Fe1", "MFE3", 3);
  fe.Mag = 2;
  fe.Vek = 1;
  job::Phase(1).Jbt = 10;
  std::string moment_label, aniso_label;
  on_probe([&] {
    // Row 1 must name atom 2: these grids list only the atoms that qualify, and a row has to be
    // mapped back to its atom when stored.
    moment_label = ui::find_widget(kMagneticAtomsMomentGrid)->row_labels[0];
    aniso_label = ui::find_widget(kMagneticAtomsAnisoGrid)->row_labels[0];
  });
  probe();
  // Value k goes to column 2k + 1 and should arrive in P[5 + k]: k = 0 puts 1.25 in slot 6, k = 6
  // puts 7.25 in slot 12.
  for (int k = 0; k < 7; ++k) edit(kMagneticAtomsMomentGrid, 1, 2 * k + 1, std::string(std::to_string(k + 1) + ".25"));
  for (int k = 0; k < 6; ++k) edit(kMagneticAtomsAnisoGrid, 1, 2 * k + 1, std::string("0.00" + std::to_string(k + 1)));
  // Column 2 is the box of the first moment value, so its code, C[5], must become non-zero.
  edit(kMagneticAtomsMomentGrid, 1, 2, true);
  backend_.push_event(ui::Message::push_button(kMagneticAtomsDialog, ui::kButtonOk));
  Open_Atoms_Dialog(1);
  EXPECT_EQ(moment_label, "Atom #  2");
  EXPECT_EQ(aniso_label, "Atom #  2");
  const job::Atom_Record& a = job::Atom(2);
  for (int k = 0; k < 7; ++k) EXPECT_FLOAT_EQ(a.P[static_cast<std::size_t>(5 + k)], static_cast<float>(k + 1) + 0.25f);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(a.P[static_cast<std::size_t>(12 + k)], 0.001f * static_cast<float>(k + 1), 1e-6f);
  EXPECT_NE(a.C[5], 0.0f);
  EXPECT_EQ(a.N_t, 3);
  EXPECT_EQ(a.Mag, 2);
  EXPECT_EQ(job::Atom(1).N_t, 0);
}


// Dialog 189: an atom with two DepPar groups shows them in two rows and OK
// stores them in slots 19 to 25 and 26 to 32 with Dep and Dvek; the Ndvk
// column is bounded by the six groups an atom holds.
TEST_F(Atoms_Dialog_Test, DepParGroupsFillTheirSlots) {
  Make_Job(1, 1, 2);
  atom(1, "O1", "O", 0);
  job::Atom_Record& fe = atom(2, "Fe1", "MFE3", 1);
  fe.Nki = 2;
  // Slot s holds s / 100, so a cell's text tells which slot it came from: the second group starts
  // at slot 26 and must show 0.26000.
  for (int s = 19; s <= 32; ++s) fe.P[static_cast<std::size_t>(s - 1)] = 0.01f * static_cast<float>(s);
  // Dep and Dvek are indexed by group from 0, so these belong to group 2, which the script leaves
  // alone in both columns.
  fe.Dep[1] = 3;
  fe.Dvek[1] = 2;
  job::Phase(1).Jbt = 15;
  int rows = 0;
  std::vector<std::string> labels;
  std::string second_first;
  int ndvk_maximum = 0;
  on_probe([&] {
    rows = ui::WGridRowCount(kDepParGroupGrid);
    labels = ui::find_widget(kDepParGroupGrid)->row_labels;
    second_first = cell(kDepParGroupGrid, 1, 2).text;
    // columns counts from 0, so this is column 16 of the atoms grid.
    ndvk_maximum = ui::find_widget(kDepParAtomsGrid)->columns[15].maximum;
  });
  probe();
  for (int g = 1; g <= 2; ++g)
    for (int k = 0; k < 7; ++k) edit(kDepParGroupGrid, g, 2 * k + 1, std::string(std::to_string(g) + "." + std::to_string(k + 1)));
  // Column 14 is the box of the seventh value; in row 2 that is the last slot of group 2.
  edit(kDepParGroupGrid, 2, 14, true);
  // Column 15 is Dep. Changing it in row 1 only shows that each group keeps its own: Dep[0]
  // becomes 4 and Dep[1] stays 3.
  edit(kDepParGroupGrid, 1, 15, std::string("4"));
  backend_.push_event(ui::Message::push_button(kMagneticDepParDialog, ui::kButtonOk));
  Open_Atoms_Dialog(1);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(labels, (std::vector<std::string>{"Atom #  2", "Atom #  2"}));
  EXPECT_EQ(second_first, "   0.26000");
  EXPECT_EQ(ndvk_maximum, 6);
  const job::Atom_Record& a = job::Atom(2);
  EXPECT_EQ(a.Nki, 2);
  for (int g = 1; g <= 2; ++g)
    for (int k = 0; k < 7; ++k) {
      // Groups of seven follow each other from slot 19: g = 1, k = 0 gives 19, g = 2, k = 0 gives
      // 26, and g = 2, k = 6 gives 32.
      const int slot = 18 + 7 * (g - 1) + 1 + k;
      EXPECT_FLOAT_EQ(a.P[static_cast<std::size_t>(slot - 1)], static_cast<float>(g) + 0.1f * static_cast<float>(k + 1)) << slot;
    }
  EXPECT_NE(a.C[31], 0.0f);  // slot 32: DPhas of group 2 refined
  EXPECT_FLOAT_EQ(a.C[30], 0.0f);
  EXPECT_EQ(a.Dep[0], 4);
  EXPECT_EQ(a.Dep[1], 3);
  EXPECT_EQ(a.Dvek[1], 2);
}

}  // namespace
}  // namespace editor::dialogs::test
