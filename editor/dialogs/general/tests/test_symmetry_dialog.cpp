// The phase symmetry dialog 148 driven headless: the operators page of
// every standard space-group symbol against a table made once from an
// independent symmetry package, user-given operators and matrices stored
// as their lines, basis functions, the time-reversal boxes, the bounds of
// the count spins, the refusal of an empty operator and Cancel.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "editor/dialogs/general/general_dialogs.h"
#include "editor/dialogs/general/tests/test_general_support.h"
#include "editor/dialogs/tests/test_dialogs_support.h"
#include "spacegroups/symmetry_build.h"

namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace ui = platform::ui;

constexpr int kProbe = 8490;

class Symmetry_Dialog : public Probed_Test<Dialog_Test, kProbe> {
 protected:
  void SetUp() override {
    Dialog_Test::SetUp();
    Reset_General_Dialogs();
    Make_Job(2, 1);
    // Tests that set no symbol of their own run on this one, and the Cancel tests expect to find
    // it again.
    job::Phase(1).Spg_Symbol = "P 21/c";
  }
  void TearDown() override {
    Dialog_Message_Observer() = nullptr;
    Reset_General_Dialogs();
    Dialog_Test::TearDown();
  }
  void set_box(int box, bool on) { change(kSymmetryDialog, box, on); }
  void type_symbol(const std::string& s) {
    change(kSymmetryDialog, 1233, s);
  }
  // Row and column are 0 because a spin or combo has no cells.
  void edit(int widget, int value) { backend_.push_edit({widget, 0, 0, value}); }
  void cell(int grid, int row, int column, const std::string& text) { backend_.push_edit({grid, row, column, text}); }
  // This sends true and so can tick a box but not clear it; clearing takes an edit with false, as
  // the time-reversal test does.
  void tick_cell(int grid, int row, int column) { backend_.push_edit({grid, row, column, true}); }
  // Button 1 is OK and button 2 is Cancel.
  void press(int b) { backend_.push_event(ui::Message::push_button(kSymmetryDialog, b)); }
};

// A widget that does not exist counts as disabled, so a false result does not tell the two apart.
bool enabled(int id) {
  const ui::Widget* w = ui::find_widget(id);
  return w != nullptr && w->enabled;
}
// It reads the open dialog and therefore belongs inside a probe; once the dialog is closed there
// is nothing to read and the answer is false.
bool box_of(int control) {
  const ui::Dialog* d = ui::modeless_dialog(kSymmetryDialog);
  return d != nullptr && d->get_check_box(control).value_or(false);
}
bool control_enabled(int control) {
  const ui::Dialog* d = ui::modeless_dialog(kSymmetryDialog);
  return d != nullptr && d->enabled(control).value_or(false);
}

// The counts of -1 and the three page flags start at values that the table test does not expect,
// so a probe that did not run makes it fail.
struct Page_View {
  int laue = -1;
  bool centric = false;
  int multiplicity = -1;
  int operators = 0;  // filled operator cells
  int rows = 0;
  bool matrices_page = true, irreps_page = true, automatic = false;
};
// Call this from a probe, while the dialog is open; it reads the widgets as they stand at that
// moment.
Page_View page_view() {
  Page_View v;
  v.laue = ui::WGetValue(kLaueCombo).value_or(-1);
  v.centric = box_of(1238);
  v.multiplicity = ui::WGetValue(kOperatorSpin).value_or(-1);
  v.rows = ui::WGridRowCount(kOperatorGrid);
  // Operators stand two to a row, in columns 2 and 5, so with an odd number the last row has one
  // filled cell. Rows and columns count from 1.
  for (int r = 1; r <= v.rows; ++r)
    for (int c : {2, 5})
      if (!ui::WGridGetCellString(kOperatorGrid, c, r).value_or("").empty()) ++v.operators;
  v.matrices_page = enabled(kMagneticSpin);
  v.irreps_page = enabled(kIrrepSpin);
  v.automatic = control_enabled(1246);
  return v;
}

// One line of the reference table. multiplicity is compared with the operator spin, and reduced
// with the number of operators listed in the grid.
struct Group_Row {
  int number = 0;
  std::string symbol;
  int laue = 0, centric = 0, multiplicity = 0, reduced = 0;
};
std::vector<Group_Row> group_table() {
  std::vector<Group_Row> out;
  // A file that cannot be opened gives an empty table and no error here; the size check in the
  // test catches it.
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/space_groups.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream s(line);
    std::string part;
    while (std::getline(s, part, '|')) f.push_back(part);
    // Lines that do not split into exactly six parts, such as blank ones, are skipped without a
    // message.
    if (f.size() != 6) continue;
    out.push_back({std::atoi(f[0].c_str()), f[1], std::atoi(f[2].c_str()), std::atoi(f[3].c_str()),
                   std::atoi(f[4].c_str()), std::atoi(f[5].c_str())});
  }
  return out;
}

TEST_F(Symmetry_Dialog, OperatorPageOfEveryStandardSymbolMatchesTheReferenceTable) {
  const std::vector<Group_Row> table = group_table();
  // Without this assert an empty table would let the loop pass with nothing compared.
  ASSERT_EQ(table.size(), 230u);
  for (const Group_Row& g : table) {
    SCOPED_TRACE(std::to_string(g.number) + " " + g.symbol);
    // Isy 0 is the automatic mode, in which the page is built from the symbol.
    job::Phase(1).Isy = 0;
    job::Phase(1).Spg_Symbol = g.symbol;
    Page_View v;
    probe([&] { v = page_view(); });
    // Cancel ends the run, since the page as shown is what counts here and nothing needs storing.
    press(2);
    Phase_Symmetry_Dialog(1, 0);
    EXPECT_EQ(v.laue, g.laue);
    EXPECT_EQ(v.centric, g.centric == 1);
    EXPECT_EQ(v.multiplicity, g.multiplicity);
    EXPECT_EQ(v.operators, g.reduced);
    // Two operators share a row, rounded up: 1 operator needs 1 row and 24 need 12.
    EXPECT_EQ(v.rows, (g.reduced + 1) / 2);
    EXPECT_FALSE(v.matrices_page);
    EXPECT_FALSE(v.irreps_page);
    EXPECT_TRUE(v.automatic);
  }
}

TEST_F(Symmetry_Dialog, AutomaticModeShowsTheReducedOperatorsReadOnlyAndOkStoresTheCounts) {
  std::string op1, op2, laue;
  bool read_only = false;
  probe([&] {
    op1 = ui::WGridGetCellString(kOperatorGrid, 2, 1).value_or("");
    op2 = ui::WGridGetCellString(kOperatorGrid, 5, 1).value_or("");
    laue = ui::WListSelectedText(kLaueCombo).value_or("");
    const ui::Widget* w = ui::find_widget(kOperatorGrid);
    // The cells array counts from 0, so [0][1] and [0][4] are columns 2 and 5 of row 1, the same
    // cells read as op1 and op2.
    read_only = w->cells[0][1].read_only && w->cells[0][4].read_only;
  });
  press(1);
  Phase_Symmetry_Dialog(1, 0);
  EXPECT_EQ(laue, "2/m");
  EXPECT_EQ(op1, "x,y,z");
  EXPECT_EQ(op2, "-x,y+1/2,-z+1/2");
  EXPECT_TRUE(read_only);
  EXPECT_EQ(job::Phase(1).Isy, 0);
  // Nsym counts the two operators shown, and Cen 2 stands for the centre of symmetry that doubles
  // them to the four of P 21/c.
  EXPECT_EQ(job::Phase(1).Nsym, 2);
  EXPECT_EQ(job::Phase(1).Cen, 2);
  EXPECT_EQ(job::Phase(1).Spg_Symbol.trimmed(), "P 21/c");
}

TEST_F(Symmetry_Dialog, UserDefinedOperatorsWithOneMagneticMatrixAreStoredAsAlternatingLines) {
  bool matrices = false, automatic = true;
  int rows = 0, matrix_rows = 0;
  // The mode is chosen before anything else, because the probe after it must find the magnetic
  // spin enabled and the automatic button off.
  edit(kSymmetryModeCombo, 2);
  probe([&] {
    matrices = enabled(kMagneticSpin);
    automatic = control_enabled(1246);
  });
  // The counts go in before the cells, and the probe between them sees the grids already resized:
  // 3 operators need 2 rows, and 3 operators with 1 matrix need 3 matrix rows.
  edit(kOperatorSpin, 3);
  edit(kMagneticSpin, 1);
  probe([&] {
    rows = ui::WGridRowCount(kOperatorGrid);
    matrix_rows = ui::WGridRowCount(kMagneticGrid);
  });
  cell(kOperatorGrid, 1, 2, "x,y,z");
  cell(kOperatorGrid, 1, 5, "-x,-y,z");
  // The third operator goes to the first operator column of row 2; column 5 of that row stays
  // empty.
  cell(kOperatorGrid, 2, 2, "x,-y,-z");
  const char* mats[] = {"u,v,w", "-u,-v,w", "u,-v,-w"};
  const char* phases[] = {"0.0", "0.5", "-0.25"};
  for (int r = 1; r <= 3; ++r) {
    cell(kMagneticGrid, r, 2, mats[r - 1]);
    cell(kMagneticGrid, r, 3, phases[r - 1]);
  }
  set_box(1238, true);
  edit(kLaueCombo, 3);
  press(1);
  Phase_Symmetry_Dialog(1, 1);
  EXPECT_TRUE(matrices);
  EXPECT_FALSE(automatic);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(matrix_rows, 3);
  const job::Phase_Control& pc = job::Phase(1);
  // Isy -1 marks operators given by the user, which are kept as text lines.
  EXPECT_EQ(pc.Isy, -1);
  EXPECT_EQ(pc.Nsym, 3);
  EXPECT_EQ(pc.MagMat, 1);
  EXPECT_EQ(pc.DepMat, 0);
  EXPECT_EQ(pc.Cen, 2);
  EXPECT_EQ(pc.Laue, 3);
  // A matrix line follows the operator it belongs to, and its phase is rewritten with three
  // decimals in six columns: the typed 0.5 becomes a blank and 0.500.
  const std::vector<std::string> expected = {"SYMM x,y,z",    "MSYM u,v,w, 0.000", "SYMM -x,-y,z",
                                             "MSYM -u,-v,w, 0.500", "SYMM x,-y,-z", "MSYM u,-v,-w,-0.250"};
  EXPECT_EQ(job::Job().Phase_Areas.Symmetry[0].Sym_Lines, expected);
  EXPECT_EQ(pc.N_Sym_Lines, 6);
}

TEST_F(Symmetry_Dialog, StoredLinesAreShownOnTheirGridsAndOkWithoutEditsKeepsThem) {
  job::Phase_Control& pc = job::Phase(1);
  pc.Isy = -1;
  pc.Nsym = 2;
  pc.MagMat = 1;
  pc.Laue = 2;
  pc.Cen = 1;
  // The lines are already spelled the way the dialog writes them, so the result of OK can be
  // compared as text.
  const std::vector<std::string> lines = {"SYMM x,y,z", "MSYM u,v,w, 0.000", "SYMM -x,y,-z", "MSYM -u,v,-w, 0.500"};
  job::Job().Phase_Areas.Symmetry[0].Sym_Lines = lines;
  pc.N_Sym_Lines = 4;
  std::vector<std::string> seen;
  probe([&] {
    // The tuples hold grid, column and row. Row 2 of the magnetic grid belongs to the second
    // operator, and its column 1 shows the row's number. The grid pads the phase to eight columns
    // where the line uses six.
    for (const auto& [g, c, r] : {std::tuple{kOperatorGrid, 2, 1}, std::tuple{kOperatorGrid, 5, 1},
                                  std::tuple{kMagneticGrid, 1, 2}, std::tuple{kMagneticGrid, 2, 2},
                                  std::tuple{kMagneticGrid, 3, 2}})
      seen.push_back(ui::WGridGetCellString(g, c, r).value_or("?"));
  });
  press(1);
  Phase_Symmetry_Dialog(1, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"x,y,z", "-x,y,-z", "2", "-u,v,-w", "   0.500"}));
  EXPECT_EQ(job::Job().Phase_Areas.Symmetry[0].Sym_Lines, lines);
  EXPECT_EQ(pc.Isy, -1);
  EXPECT_EQ(pc.Nsym, 2);
  EXPECT_EQ(pc.MagMat, 1);
  EXPECT_EQ(pc.Laue, 2);
}

TEST_F(Symmetry_Dialog, DisplacementMatricesOfAModulatedPhaseAreStored) {
  job::Phase_Control& pc = job::Phase(1);
  pc.Isy = -1;
  pc.Nsym = 1;
  pc.MagMat = 0;
  pc.DepMat = 0;
  // Both displacement matrices belong to the single operator, so two DSYM lines follow one SYMM
  // line.
  edit(kDisplacementSpin, 2);
  cell(kOperatorGrid, 1, 2, "x,y,z");
  cell(kDisplacementGrid, 1, 2, "x,y,z");
  cell(kDisplacementGrid, 1, 3, "0");
  cell(kDisplacementGrid, 2, 2, "-x,-y,-z");
  cell(kDisplacementGrid, 2, 3, "0.5");
  press(1);
  Phase_Symmetry_Dialog(1, 15);
  EXPECT_EQ(pc.DepMat, 2);
  EXPECT_EQ(pc.MagMat, 0);
  EXPECT_EQ(job::Job().Phase_Areas.Symmetry[0].Sym_Lines,
            (std::vector<std::string>{"SYMM x,y,z", "DSYM x,y,z, 0.000", "DSYM -x,-y,-z, 0.500"}));
}

TEST_F(Symmetry_Dialog, RealBasisFunctionsOfTwoOperatorsReadTheRealRows) {
  job::Phase_Control& pc = job::Phase(1);
  pc.Isy = -2;
  pc.Nsym = 2;
  pc.MagMat = 1;
  pc.N_Bas = 0;
  int rows = 0;
  std::string label3;
  probe([&] {
    // Two operators with a real and an imaginary row for each give 4 rows, so row 3 is the real
    // row of the second operator.
    rows = ui::WGridRowCount(kBasisGrid);
    const ui::Widget* w = ui::find_widget(kBasisGrid);
    if (w != nullptr && w->row_labels.size() >= 3) label3 = w->row_labels[2];
  });
  cell(kOperatorGrid, 1, 2, "x,y,z");
  cell(kOperatorGrid, 1, 5, "-x,-y,z");
  cell(kBasisGrid, 1, 2, "1 0 0");
  // Row 2 is an imaginary row, which real basis functions do not use; its nines must not turn up
  // in the stored lines.
  cell(kBasisGrid, 2, 2, "9 9 9");
  cell(kBasisGrid, 3, 2, "0 1 0");
  edit(kBasisCountSpin, 2);
  // Choice 2 for the second function is stored as 1, while the untouched first one is stored as 0.
  backend_.push_edit({kBasisTypeGrid, 2, 2, 2});
  press(1);
  Phase_Symmetry_Dialog(1, 1);
  EXPECT_EQ(rows, 4);
  EXPECT_EQ(label3, "Real");
  EXPECT_EQ(pc.Isy, -2);
  EXPECT_EQ(pc.MagMat, 1);
  EXPECT_EQ(pc.N_Bas, 2);
  EXPECT_EQ(pc.Ci_Real_Imag[0], 0);
  EXPECT_EQ(pc.Ci_Real_Imag[1], 1);
  EXPECT_EQ(job::Job().Phase_Areas.Symmetry[0].Sym_Lines,
            (std::vector<std::string>{"SYMM x,y,z", "BASR 1 0 0", "SYMM -x,-y,z", "BASR 0 1 0"}));
  EXPECT_EQ(pc.N_Sym_Lines, 4);
}

TEST_F(Symmetry_Dialog, ComplexBasisFunctionsStoreANegativeCountAndBothRows) {
  job::Phase_Control& pc = job::Phase(1);
  pc.Isy = -2;
  pc.Nsym = 1;
  pc.MagMat = 1;
  // Ticking this box makes the basis functions complex: the imaginary row is then stored as a BASI
  // line and the count in MagMat turns negative.
  set_box(1252, true);
  cell(kOperatorGrid, 1, 2, "x,y,z");
  cell(kBasisGrid, 1, 2, "1 0 0");
  cell(kBasisGrid, 2, 2, "0 0 1");
  press(1);
  Phase_Symmetry_Dialog(1, -1);
  EXPECT_EQ(pc.MagMat, -1);
  EXPECT_EQ(job::Job().Phase_Areas.Symmetry[0].Sym_Lines,
            (std::vector<std::string>{"SYMM x,y,z", "BASR 1 0 0", "BASI 0 0 1"}));
}

TEST_F(Symmetry_Dialog, ProfileMatchingPhaseLosesItsReflectionListsOnlyForAnotherGroup) {
  struct Case {
    const char* name;
    const char* symbol;
    int jbt;
    int irf;
  };
  // The lists go when jbt is 2 or -2 and the group changes. A symbol that differs in upper and
  // lower case alone is the same group, yet it is stored as typed.
  for (const Case& c : {Case{"OtherGroup", "P n m a", 2, 0}, Case{"CaseOnly", "p 21/C", 2, 3},
                        Case{"NotProfileMatching", "P n m a", 0, 3}, Case{"NegativeJbt", "F m -3 m", -2, 0}}) {
    SCOPED_TRACE(c.name);
    // The case before stored its own symbol, so the old one is put back; otherwise the comparison
    // would start from the wrong group.
    job::Phase(1).Spg_Symbol = "P 21/c";
    for (int p = 1; p <= 7; ++p) job::Phase_Pattern(1, p).Irf = 3;
    type_symbol(c.symbol);
    press(1);
    Phase_Symmetry_Dialog(1, c.jbt);
    for (int p = 1; p <= 7; ++p) EXPECT_EQ(job::Phase_Pattern(1, p).Irf, c.irf) << p;
    EXPECT_EQ(job::Phase(1).Spg_Symbol.trimmed(), c.symbol);
  }
}

TEST_F(Symmetry_Dialog, NewSymbolEnablesAutomaticButtonWhichShowsItsOperators) {
  // Three of the flags start opposite to what is expected, so they show whether their probes ran.
  // The probes and presses run in the order queued, and moving one changes the state it sees.
  bool opened = false, after_first = true, after_typing = false, after_press = true;
  int shown = 0;
  job::Phase(1).Isy = 0;
  probe([&] { opened = control_enabled(1246); });
  press(1246);
  probe([&] { after_first = control_enabled(1246); });
  type_symbol("P m m m");
  probe([&] { after_typing = control_enabled(1246); });
  press(1246);
  probe([&] {
    after_press = control_enabled(1246);
    shown = ui::WGetValue(kOperatorSpin).value_or(0);
  });
  press(2);
  Phase_Symmetry_Dialog(1, 0);
  EXPECT_TRUE(opened);  // the automatic mode opens with the button on
  EXPECT_FALSE(after_first);
  EXPECT_TRUE(after_typing);
  EXPECT_FALSE(after_press);
  // The spin shows the full 8 operators of P m m m, whereas the stored Nsym leaves out the
  // inversion.
  EXPECT_EQ(shown, 8);
  EXPECT_EQ(job::Phase(1).Spg_Symbol.trimmed(), "P 21/c");  // Cancel
}

TEST_F(Symmetry_Dialog, TimeReversalBoxesOfAMagneticPhaseAreStored) {
  job::Phase_Control& pc = job::Phase(1);
  pc.Isy = 0;
  pc.Mag_Label = 1;
  pc.Cen = 2;
  pc.Nsym = 2;
  // Three entries: the two operators of P 21/c and, behind them at index 2, the inversion.
  job::Job().Phase_Areas.Symmetry[0].Ops.assign(3, job::Operator_Entry{});
  // A time reversal of -1 shows as a ticked box and 1 as a clear one.
  job::Job().Phase_Areas.Symmetry[0].Ops[0].Time_Rev = -1;
  bool first = false, inversion_enabled = false;
  probe([&] {
    first = ui::WGridGetCellCheckBox(kOperatorGrid, 3, 1).value_or(false);
    inversion_enabled = control_enabled(1248);
  });
  // Column 6 is the box of the second operator in the row, and column 3, cleared next, that of the
  // first.
  tick_cell(kOperatorGrid, 1, 6);
  backend_.push_edit({kOperatorGrid, 1, 3, false});
  set_box(1248, true);
  press(1);
  Phase_Symmetry_Dialog(1, 10);
  EXPECT_TRUE(first);
  EXPECT_TRUE(inversion_enabled);
  const auto& ops = job::Job().Phase_Areas.Symmetry[0].Ops;
  ASSERT_GE(ops.size(), 3u);
  EXPECT_EQ(ops[0].Time_Rev, 1);
  EXPECT_EQ(ops[1].Time_Rev, -1);
  // Box 1248 sets the entry behind the operators, here index 2 because there are two of them.
  EXPECT_EQ(ops[2].Time_Rev, -1);
}

TEST_F(Symmetry_Dialog, CountSpinsStopAtWhatTheJobHolds) {
  job::Phase(1).Isy = -2;
  std::vector<int> tops;
  probe([&] {
    for (int s : {kOperatorSpin, kMagneticSpin, kDisplacementSpin, kIrrepSpin, kBasisCountSpin})
      tops.push_back(ui::find_widget(s)->maximum);
  });
  press(2);
  Phase_Symmetry_Dialog(1, 1);
  // In the order of the loop above: operators, magnetic matrices, displacement matrices, irreps
  // and basis functions.
  EXPECT_EQ(tops, (std::vector<int>{384, 8, 8, 9, 9}));
}

TEST_F(Symmetry_Dialog, EmptyOperatorKeepsTheDialogOpenWithTheMessage) {
  job::Phase_Control& pc = job::Phase(1);
  pc.Isy = -1;
  pc.Nsym = 2;
  // Two operators are announced and one is given, so OK meets an empty cell.
  cell(kOperatorGrid, 1, 2, "x,y,z");
  press(1);
  bool open_after = false;
  // Queued between OK and Cancel, this probe sees the dialog after the refusal; Cancel then closes
  // it.
  probe([&] { open_after = ui::modeless_dialog(kSymmetryDialog) != nullptr; });
  press(2);
  Phase_Symmetry_Dialog(1, 0);
  EXPECT_TRUE(open_after);
  EXPECT_TRUE(transcript_has("Symmetry Operators undefined"));
  // What was read before stays stored.
  EXPECT_EQ(pc.Nsym, 2);
  EXPECT_EQ(pc.Isy, -1);
}

TEST_F(Symmetry_Dialog, CancelAfterEditsLeavesThePhase) {
  job::Phase_Control& pc = job::Phase(1);
  pc.Isy = 0;
  pc.Nsym = 2;
  pc.Cen = 2;
  // The mode, the operator count and the symbol are all changed, so that Cancel has something to
  // discard in each of the fields checked below.
  edit(kSymmetryModeCombo, 2);
  edit(kOperatorSpin, 5);
  type_symbol("P 1");
  press(2);
  Phase_Symmetry_Dialog(1, 0);
  EXPECT_EQ(pc.Isy, 0);
  EXPECT_EQ(pc.Nsym, 2);
  EXPECT_EQ(pc.Cen, 2);
  EXPECT_EQ(pc.Spg_Symbol.trimmed(), "P 21/c");
  EXPECT_TRUE(job::Job().Phase_Areas.Symmetry[0].Sym_Lines.empty());
}

TEST_F(Symmetry_Dialog, UnknownSymbolShowsAnEmptyPageWithoutAMessage) {
  job::Phase(1).Isy = 0;
  job::Phase(1).Spg_Symbol = "Q 9 z";
  Page_View v;
  probe([&] { v = page_view(); });
  press(2);
  Phase_Symmetry_Dialog(1, 0);
  EXPECT_EQ(v.laue, 0);
  EXPECT_FALSE(v.centric);
  EXPECT_EQ(v.multiplicity, 0);
  EXPECT_EQ(v.operators, 0);
  // rfind with position 0 tests whether the line starts with the text; such transcript lines would
  // be message boxes.
  for (const std::string& l : backend_.transcript()) EXPECT_NE(l.rfind("box ", 0), 0u) << l;
}

TEST_F(Symmetry_Dialog, MatrixAndShubnikovFormsAreKeptUnlessAModeIsChosen) {
  struct Case {
    const char* name;
    int isy;
    bool choose;
  };
  for (const Case& c : {Case{"MatricesKept", 1, false}, Case{"ShubnikovKept", 2, false},
                        Case{"MatricesToAutomatic", 1, true}, Case{"ShubnikovToAutomatic", 2, true}}) {
    SCOPED_TRACE(c.name);
    job::Phase_Control& pc = job::Phase(1);
    pc.Spg_Symbol = "P 2 2 2";
    pc.Isy = c.isy;
    pc.Nsym = 2;
    pc.Cen = 1;
    pc.Laue = 2;
    pc.MagMat = 1;
    const std::vector<std::string> lines = {"SHUB x,y,z,+1", "SHUB -x,y,-z -u,v,-w"};
    // Isy 1 keeps its operators as matrices in Ops and Isy 2 as SHUB lines, so the lines are
    // filled for the second form alone.
    job::Job().Phase_Areas.Symmetry[0].Sym_Lines = c.isy == 2 ? lines : std::vector<std::string>{};
    pc.N_Sym_Lines = c.isy == 2 ? 2 : 0;
    std::string shown;
    // The probe comes before the change of mode and so sees the operators in their stored form.
    probe([&] { shown = ui::WGridGetCellString(kOperatorGrid, 5, 1).value_or("?"); });
    if (c.choose) edit(kSymmetryModeCombo, 1);
    press(1);
    Phase_Symmetry_Dialog(1, 1);
    if (c.isy == 2) {
      EXPECT_EQ(shown, "-x,y,-z -u,v,-w");
    }
    // Choosing mode 1 turns either form into the automatic one, Isy 0, and drops the magnetic
    // matrix; without a choice OK leaves the fields as they were.
    EXPECT_EQ(pc.Isy, c.choose ? 0 : c.isy);
    EXPECT_EQ(pc.Nsym, c.choose ? 4 : 2);  // the four operators of P 2 2 2, or the stored count
    EXPECT_EQ(pc.MagMat, c.choose ? 0 : 1);
    // The lines stay in place even after the change to the automatic mode.
    EXPECT_EQ(job::Job().Phase_Areas.Symmetry[0].Sym_Lines.size(), c.isy == 2 ? 2u : 0u);
  }
}

TEST_F(Symmetry_Dialog, MatrixOperatorsAreShownAndBecomeUserGivenLines) {
  job::Phase_Control& pc = job::Phase(1);
  pc.Spg_Symbol = "P 21";
  pc.Isy = 1;
  pc.Nsym = 2;
  pc.MagMat = 1;
  // The search covers entries 1 to 48 and i starts at 0, so 0 means that the matrix was not found.
  auto index_of = [](const tavelox::Mat3<int>& r) {
    int i = 0;
    tavelox::symmetry::Search_Rotation_Table(r, 1, 48, i);
    return i;
  };
  const int identity = index_of({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
  // This is the twofold rotation about y; with the half translation along y set below it becomes
  // the screw axis of P 21, shown as -x,y+1/2,-z.
  const int two = index_of({{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}});
  ASSERT_NE(identity, 0);
  ASSERT_NE(two, 0);
  auto& ops = job::Job().Phase_Areas.Symmetry[0].Ops;
  ops.assign(2, job::Operator_Entry{});
  ops[0].Rot_Index = identity;
  ops[0].Mag_Rot_Index[0] = identity;
  ops[1].Rot_Index = two;
  ops[1].Trans = {0.0f, 0.5f, 0.0f};
  ops[1].Mag_Rot_Index[0] = two;
  ops[1].Mag_Phase[0] = 0.5f;
  std::string first, second, matrix, phase;
  probe([&] { second = ui::WGridGetCellString(kOperatorGrid, 5, 1).value_or("?"); });
  // Switching to user-given operators turns the rotation indices, translations and phases into
  // text, which the second probe finds in the grids and OK stores as lines.
  edit(kSymmetryModeCombo, 2);
  probe([&] {
    first = ui::WGridGetCellString(kOperatorGrid, 2, 1).value_or("?");
    matrix = ui::WGridGetCellString(kMagneticGrid, 2, 2).value_or("?");
    phase = ui::WGridGetCellString(kMagneticGrid, 3, 2).value_or("?");
  });
  press(1);
  Phase_Symmetry_Dialog(1, 1);
  EXPECT_EQ(second, "-x,y+1/2,-z");
  EXPECT_EQ(first, "x,y,z");
  EXPECT_EQ(matrix, "-u,v,-w");
  EXPECT_EQ(phase, "   0.500");
  EXPECT_EQ(pc.Isy, -1);
  EXPECT_EQ(job::Job().Phase_Areas.Symmetry[0].Sym_Lines,
            (std::vector<std::string>{"SYMM x,y,z", "MSYM u,v,w, 0.000", "SYMM -x,y+1/2,-z", "MSYM -u,v,-w, 0.500"}));
}

TEST_F(Symmetry_Dialog, NuclearPhaseTakesNoMagneticMatrices) {
  struct Case {
    const char* name;
    int jbt;
    bool magnetic;
  };
  for (const Case& c : {Case{"Nuclear", 0, false}, Case{"ProfileMatching", 2, false}, Case{"Magnetic", -1, true},
                        Case{"Conical", 5, true}, Case{"NuclearAndMagnetic", 10, true}, Case{"Modulated", 15, true}}) {
    SCOPED_TRACE(c.name);
    job::Phase_Control& pc = job::Phase(1);
    pc.Isy = -1;
    pc.Nsym = 1;
    pc.MagMat = 1;
    pc.DepMat = 0;
    // A case without magnetic matrices removes the MSYM line and sets MagMat to 0, so both are
    // filled again for each case.
    job::Job().Phase_Areas.Symmetry[0].Sym_Lines = {"SYMM x,y,z", "MSYM u,v,w, 0.000"};
    pc.N_Sym_Lines = 2;
    // Starting from the opposite of the expected value makes the check fail if the probe does not
    // run.
    bool spin = !c.magnetic;
    probe([&] { spin = enabled(kMagneticSpin); });
    press(1);
    Phase_Symmetry_Dialog(1, c.jbt);
    EXPECT_EQ(spin, c.magnetic);
    // For the nuclear and profile-matching cases OK drops the matrix count and the MSYM lines,
    // although the phase came in with both.
    EXPECT_EQ(pc.MagMat, c.magnetic ? 1 : 0);
    EXPECT_EQ(job::Job().Phase_Areas.Symmetry[0].Sym_Lines,
              c.magnetic ? (std::vector<std::string>{"SYMM x,y,z", "MSYM u,v,w, 0.000"})
                         : (std::vector<std::string>{"SYMM x,y,z"}));
  }
}

TEST_F(Symmetry_Dialog, AutomaticModeStoresTheCountsOfTheSymbol) {
  struct Case {
    const char* symbol;
    int nsym, cen;
  };
  // Operators without the centring and the inversion; a centre off the
  // origin (the first origin choice of P n n n) counts as acentric.
  for (const Case& c : {Case{"P 21/c", 2, 2}, Case{"P n n n :1", 4, 1}, Case{"F m -3 m", 24, 2}, Case{"P 1", 1, 1},
                        Case{"R -3 c", 6, 2}}) {
    SCOPED_TRACE(c.symbol);
    job::Phase(1).Isy = 0;
    job::Phase(1).Spg_Symbol = c.symbol;
    // The value 7 matches no case, so it shows that Cen has really been written.
    job::Phase(1).Cen = 7;
    press(1);
    Phase_Symmetry_Dialog(1, 0);
    // F m -3 m has 192 operators; the 4 centring translations and the inversion divide them by 8,
    // which leaves 24.
    EXPECT_EQ(job::Phase(1).Nsym, c.nsym);
    EXPECT_EQ(job::Phase(1).Cen, c.cen);
  }
}

TEST_F(Symmetry_Dialog, MalformedStoredLinesAreShownAsFarAsTheyGo) {
  job::Phase_Control& pc = job::Phase(1);
  pc.Isy = -1;
  pc.Nsym = 2;
  pc.MagMat = 1;
  // A keyword alone, a matrix without its comma or with an unreadable phase,
  // lines past the grids' rows, and a count above the lines held.
  job::Job().Phase_Areas.Symmetry[0].Sym_Lines = {"SYMM",        "MSYM -u,v,-w",   "symm  -x,y,-z ", "MSYM u,v,w,abc",
                                                  "SYMM x,-y,z", "MSYM u,-v,w, 1", "BASR 1 0 0",     ""};
  // The count claims 40 lines where 8 are held, so reading has to stop at the end of the list.
  pc.N_Sym_Lines = 40;
  std::vector<std::string> seen;
  // The bare SYMM gives an empty cell, and the lower-case symm is accepted and its text trimmed.
  // In MSYM -u,v,-w the last comma splits off -w, which is no number, so the phase stays empty and
  // -u,v is left as the matrix.
  probe([&] {
    for (const auto& [g, c, r] : {std::tuple{kOperatorGrid, 2, 1}, std::tuple{kOperatorGrid, 5, 1},
                                  std::tuple{kMagneticGrid, 2, 1}, std::tuple{kMagneticGrid, 3, 1},
                                  std::tuple{kMagneticGrid, 2, 2}, std::tuple{kMagneticGrid, 3, 2}})
      seen.push_back(ui::WGridGetCellString(g, c, r).value_or("?"));
    // Two operators with one matrix give 2 rows, so the third pair of lines has no place in the
    // grids and is not shown.
    seen.push_back(std::to_string(ui::WGridRowCount(kMagneticGrid)));
  });
  press(2);
  Phase_Symmetry_Dialog(1, 1);
  // The matrix is the text before the last comma, the phase the number after it.
  EXPECT_EQ(seen, (std::vector<std::string>{"", "-x,y,-z", "-u,v", "", "u,v,w", "", "2"}));
}

TEST_F(Symmetry_Dialog, MatrixLineWritesThePhaseInSixColumns) {
  struct Case {
    double phase;
    const char* line;
  };
  // Three decimals in six columns: -0.25 and 12.5 fill them exactly, 0.5 leaves one blank, and
  // 123.000 would need seven and becomes six asterisks.
  for (const Case& c : {Case{0.5, "MSYM u,v,w, 0.500"}, Case{-0.25, "MSYM u,v,w,-0.250"}, Case{0.0, "MSYM u,v,w, 0.000"},
                        Case{12.5, "MSYM u,v,w,12.500"}, Case{123.0, "MSYM u,v,w,******"}}) {
    SCOPED_TRACE(c.line);
    // The blanks around the matrix text are passed in on purpose and must be trimmed from the
    // line.
    EXPECT_EQ(Matrix_Line("MSYM", "  u,v,w ", c.phase), c.line);
  }
}

}  // namespace
}  // namespace editor::dialogs::test
