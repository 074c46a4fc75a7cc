// The symmetry, general and annealing dialogs on a loaded job, saved and
// read back: user-given operators and the annealing lines reload item by
// item, OK without edits and Cancel after edits leave the saved bytes. A
// job built from nothing in the dialogs saves a refined pattern and the
// site symmetry of the space group its symbol gives.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "crystal/cell.h"
#include "editor/dialogs/dialogs.h"
#include "editor/dialogs/general/general_dialogs.h"
#include "editor/dialogs/general/tests/test_general_support.h"
#include "editor/tests/test_editor_support.h"
#include "refine/codes/codes_areas.h"
#include "refine/codes/codes_walk.h"
#include "refine/job/job_slots.h"

namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace ui = platform::ui;

constexpr int kProbe = 8492;

// The tests script a dialog before it opens: edits and presses are queued first, then the dialog
// function is called and works through them. Button 1 is the OK of these dialogs and button 2
// their Cancel, so a script has to end with one of the two for the dialog it drives.
class Symmetry_General_Save_Test : public Probed_Test<General_Job_Test, kProbe> {
 protected:
  void edit(int widget, int value) { backend_.push_edit({widget, 0, 0, value}); }
  // Takes the row before the column, the reverse of the grid getters, which take the column first.
  void cell(int grid, int row, int column, const std::string& text) { backend_.push_edit({grid, row, column, text}); }
  // A new job given one pattern and one phase by the dialogs' Add, its
  // pattern reading xray.dat.
  void scratch_job() {
    // The job is built pattern first and phase second, with the presses for a dialog queued just
    // before that dialog runs. The fields that follow go straight into the job, so they need the
    // pattern and phase to exist already.
    New_Job();
    press(kPatternsDialog, 1138);
    press(kPatternsDialog, 1);
    Patterns_Information_Dialog();
    press(kPhasesDialog, 1138);
    press(kPhasesDialog, 1);
    Phases_Information_Dialog();
    // What the other dialogs give a corundum X-ray job: a title (the long
    // form of the file, with its pattern flags), the data file, copper
    // radiation, the range and the profile, and the cell.
    job::Job_Data& j = job::Job();
    j.Files.Title = "Scratch job";
    // An empty file is enough here: it gives the name and extension set below something to refer
    // to.
    editor::test::write_file("xray.dat", "");
    j.Files.Data_File_Names[0] = "xray";
    j.Files.Data_File_Extensions[0] = ".dat";
    job::Pattern_Control& pc = job::Pattern(1);
    pc.Npr = 5;
    pc.Lambda1 = 1.54056f;
    pc.Lambda2 = 1.54439f;
    pc.Ratio = {1.0f, 0.5f};
    pc.Bkpos = 70.0f;
    pc.Wdt = 10.0f;
    pc.Thmin = 15.0f;
    pc.Step = 0.02f;
    pc.Thmax = 140.0f;
    job::Phase_Pattern(1, 1).Contribution = 1;
    job::Phase_Pattern(1, 1).Npr = 5;
    job::Phase_Pattern(1, 1).Pr3 = 1;
    job::Phase_Pattern(1, 1).Brind = 1;
    job::Phase_Slot(1, 1, job::phase_slot::kScale).Value = 0.002f;
    // The first element names std::pair, which fixes the element type of the list; the later
    // braces convert to it.
    for (const auto& [slot, value] : {std::pair{3, 0.022f}, {4, -0.011f}, {5, 0.011f}})
      job::Phase_Slot(1, 1, slot).Value = value;
    const std::array<float, 6> cell{4.7613f, 4.7613f, 12.9975f, 90, 90, 120};
    job::Microstructure(1).Phase_Cell_Table[0] = cell;
    tavelox::cell::Cell_Type c;
    // The direct cell goes into the microstructure table above, while the slots need the metric
    // derived from it, so both are filled from the same six numbers and cannot disagree.
    tavelox::cell::Set_Unit_Cell({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, c);
    // The phase slots hold the reciprocal metric.
    const std::array<float, 6> g{c.GR[0][0], c.GR[1][1], c.GR[2][2], 2 * c.GR[1][2], 2 * c.GR[0][2], 2 * c.GR[0][1]};
    // The off-diagonal terms are doubled and come in the order 23, 13, 12. With gamma at 120
    // degrees the reciprocal angle is 60, so the sixth value, twice a*b*cos 60, equals the first,
    // and the fourth and fifth vanish apart from rounding.
    for (int q = 0; q < 6; ++q)
      job::Phase_Slot(1, 1, job::phase_slot::kCellA + q).Value = g[static_cast<std::size_t>(q)];
  }
  // Enters the symbol and closes with OK, so on return the job holds what the dialog derived from
  // it. Jbt is read at the call, after any earlier change to the phase.
  void choose_symbol(int k, const std::string& symbol) {
    change(kSymmetryDialog, 1233, symbol);
    press(kSymmetryDialog, 1);
    Phase_Symmetry_Dialog(k, job::Phase(k).Jbt);
  }
};

// A snapshot by value of a phase's symmetry, so it can be held across a reload and compared with
// the new state. The defaulted equality covers each member, including the operator lines and their
// order.
struct Symmetry_View {
  int isy, nsym, cen, laue, magmat, depmat;
  std::string symbol;
  std::vector<std::string> lines;
  friend bool operator==(const Symmetry_View&, const Symmetry_View&) = default;
};
// GoogleTest finds this through the argument's namespace and prints a readable view when a
// comparison fails; it has to stay in the namespace of the type.
void PrintTo(const Symmetry_View& v, std::ostream* os) {
  *os << "Isy " << v.isy << " Nsym " << v.nsym << " Cen " << v.cen << " Laue " << v.laue << " MagMat " << v.magmat
      << " DepMat " << v.depmat << " '" << v.symbol << "'";
  for (const std::string& l : v.lines) *os << " [" << l << "]";
}
Symmetry_View symmetry_of(int k) {
  const job::Phase_Control& pc = job::Phase(k);
  // The members are filled by position, so a member added to Symmetry_View needs its value at the
  // same place here. Phases count from 1, the areas from 0.
  return {pc.Isy, pc.Nsym, pc.Cen, pc.Laue, pc.MagMat, pc.DepMat, std::string(pc.Spg_Symbol.trimmed()),
          job::Job().Phase_Areas.Symmetry[static_cast<std::size_t>(k - 1)].Sym_Lines};
}

TEST_F(Symmetry_General_Save_Test, UserOperatorsReloadItemByItem) {
  open_editor();
  load_fixture("three_phases.vmf", "reference");
  // The reference is itself saved and read back, so rounding in the file's text affects both sides
  // of the item comparison alike.
  save_and_reload("reference");
  const std::vector<editor::test::Item_Value> reference = editor::test::job_items();
  const Symmetry_View phase1 = symmetry_of(1), phase3 = symmetry_of(3);
  load_fixture("three_phases.vmf", "edited");
  // From here the script describes phase 2 alone. Phases 1 and 3 were recorded above to show that
  // user operators in one phase do not spill into its neighbours.
  edit(kSymmetryModeCombo, 2);
  edit(kOperatorSpin, 2);
  cell(kOperatorGrid, 1, 2, "x,y,z");
  cell(kOperatorGrid, 1, 5, "-x,-y,z");
  edit(kLaueCombo, 5);
  change(kSymmetryDialog, 1238, true);
  press(kSymmetryDialog, 1);
  Phase_Symmetry_Dialog(2, job::Phase(2).Jbt);
  const Symmetry_View edited = symmetry_of(2);
  // Checked before saving as well as after, which separates a fault in the dialog from one in
  // writing or reading. The script never touches the symbol, so the expected view still carries
  // one beside the user's operators.
  EXPECT_EQ(edited, (Symmetry_View{-1, 2, 2, 5, 0, 0, "P 4/m m m", {"SYMM x,y,z", "SYMM -x,-y,z"}}));
  save_and_reload("edited");
  EXPECT_EQ(symmetry_of(2), edited);
  EXPECT_EQ(symmetry_of(1), phase1);
  EXPECT_EQ(symmetry_of(3), phase3);
  // Every refinable item as in the job saved without the edit.
  const std::vector<editor::test::Item_Value> items = editor::test::job_items();
  // Stops the test when the counts differ, since the loop below indexes both lists with the same
  // i.
  ASSERT_EQ(items.size(), reference.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(refine::codes::Describe(items[i].Address));
    EXPECT_EQ(items[i].Address, reference[i].Address);
    EXPECT_FLOAT_EQ(items[i].Value, reference[i].Value);
    EXPECT_FLOAT_EQ(items[i].Codeword, reference[i].Codeword);
  }
}

TEST_F(Symmetry_General_Save_Test, OkWithoutEditsLeavesEveryPhaseSaved) {
  open_editor();
  load_fixture("three_phases.vmf", "edited");
  save("before.vmf");
  // The edits would add up: before.vmf is written once, so a change made by OK on phase 1 would
  // still show in the comparisons for phases 2 and 3. The byte comparison also reaches data that
  // Symmetry_View does not hold.
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    const Symmetry_View before = symmetry_of(k);
    press(kSymmetryDialog, 1);
    Phase_Symmetry_Dialog(k, job::Phase(k).Jbt);
    EXPECT_EQ(symmetry_of(k), before);
    save("after.vmf");
    EXPECT_EQ(bytes_of("after.vmf"), bytes_of("before.vmf"));
  }
}

TEST_F(Symmetry_General_Save_Test, AnnealingJobReloadsItemByItem) {
  open_editor();
  // The companion file is put in place before the job that goes with it is loaded.
  editor::test::write_file("four_points.spr", editor::test::read_file(editor::test::fixture_path("four_points.spr")));
  load_fixture("annealing.vmf", "edited");
  ASSERT_EQ(job::Job().Control.Cry, 3);
  // Taken before the reload replaces the job. It decides the title expected at the end: in the
  // single-pattern layout it comes back with COMM in front.
  const bool single = job::Job().Reader.Single_Pattern_Layout;
  change(kGeneralDialog, kTitleField, std::string("Annealed silicon"));
  change(kGeneralDialog, kOptimiseBox, true);
  press(kGeneralDialog, kAnnealingButton);
  // The list value is not the stored number: 3 chosen here is expected as NAlgor 1 below.
  edit(kAlgorithmList, 3);
  edit(kInitialConfigurationList, 1);
  change(kAnnealingDialog, 1221, std::string("5.5"));
  change(kAnnealingDialog, 1285, std::string("0.85"));
  change(kAnnealingDialog, 1225, std::string("0.2"));
  change(kAnnealingDialog, kTemperatureCountSpin, 40);
  change(kAnnealingDialog, kCyclesSpin, 250);
  change(kAnnealingDialog, kExcludedCyclesSpin, 10);
  change(kAnnealingDialog, kSolutionsSpin, 4);
  change(kAnnealingDialog, kReflectionsSpin, 120);
  change(kAnnealingDialog, kSeedSpin, 4321);
  change(kAnnealingDialog, 1219, false);
  change(kAnnealingDialog, 1228, true);
  change(kAnnealingDialog, kSwapSpin, 6);
  change(kAnnealingDialog, kSwitchCountSpin, 2);
  // The annealing dialog opens from the general one, so its OK is queued first and the general
  // dialog's OK after it. The single call below runs both.
  press(kAnnealingDialog, 1);
  press(kGeneralDialog, 1);
  General_Information_Dialog();
  save_and_reload("edited");
  // Bound after the reload, so the checks look at what the reader built and not at what the
  // dialogs left.
  const job::Run_Control& c = job::Job().Control;
  EXPECT_EQ(job::Job().Files.Title.trimmed(), single ? "COMM Annealed silicon" : "Annealed silicon");
  EXPECT_EQ(c.Cry, 3);
  EXPECT_TRUE(c.Opt);
  EXPECT_EQ(c.NAlgor, 1);
  EXPECT_EQ(c.InitConf, 1);
  EXPECT_FLOAT_EQ(c.T_ini, 5.5f);
  EXPECT_FLOAT_EQ(c.Anneal, 0.85f);
  // The file's negative Accept (the chi-square cost) keeps its sign.
  EXPECT_FLOAT_EQ(c.Accept, 0.2f);
  // Size and sign are held apart in memory: Accept is 0.2 and this flag stands for the minus sign
  // in the file.
  EXPECT_TRUE(c.Chi2_Cost);
  EXPECT_EQ(c.NumTemps, 40);
  EXPECT_EQ(c.Nconfg, 250);
  EXPECT_EQ(c.NumThCyc, 10);
  EXPECT_EQ(c.Nsolu, 4);
  EXPECT_EQ(c.Num_Ref, 120);
  EXPECT_EQ(c.Seed_Array[0], 4321);
  EXPECT_EQ(c.Nscalef, 0);
  EXPECT_EQ(c.ISwap, 6);
  EXPECT_EQ(c.Var_RealImag, 2);
}

TEST_F(Symmetry_General_Save_Test, CancelAfterEditsLeavesTheFileBytes) {
  open_editor();
  load_fixture("three_phases.vmf", "edited");
  save("first.vmf");
  edit(kCalculationKindRadio, 3);
  change(kGeneralDialog, kTitleField, std::string("Changed"));
  press(kGeneralDialog, kAnnealingButton);
  change(kAnnealingDialog, kCyclesSpin, 9);
  // Cancelled from the inside out, annealing before general, so neither level may pass its edits
  // on to the job.
  press(kAnnealingDialog, 2);
  press(kGeneralDialog, 2);
  General_Information_Dialog();
  edit(kSymmetryModeCombo, 3);
  edit(kOperatorSpin, 4);
  change(kSymmetryDialog, 1233, std::string("P 1"));
  press(kSymmetryDialog, 2);
  Phase_Symmetry_Dialog(1, job::Phase(1).Jbt);
  save("second.vmf");
  EXPECT_EQ(bytes_of("first.vmf"), bytes_of("second.vmf"));
  EXPECT_FALSE(Editor_State().Changed_Flag);
}

TEST_F(Symmetry_General_Save_Test, PatternAddedToAnEmptyJobIsSavedRefined) {
  open_editor();
  scratch_job();
  ASSERT_EQ(job::Job().Sizes.NPATT, 1);
  // Value first, then code. The non-zero code marks the zero shift as refined, which is what the
  // reload has to preserve.
  job::Global_Slot(1, job::global_slot::kZero) = {-0.007f, 1.0f, 0, 0};
  job::Phase_Slot(1, 1, job::phase_slot::kScale).Code = 1.0f;
  // Set directly because this test does not run the symmetry dialog.
  job::Phase(1).Spg_Symbol = "R -3 c";
  save("scratch.vmf");
  const std::vector<std::string> lines = editor::test::split_lines(bytes_of("scratch.vmf"));
  ASSERT_GE(lines.size(), 3u);
  // The compared text is exactly 20 characters long: the keyword, one pattern, and that pattern's
  // flag. Whatever follows on the line is left out of the comparison.
  EXPECT_EQ(lines[2].substr(0, 20), "NPATT      1       1") << lines[2];
  // An excluded pattern would read back with every code zeroed.
  reload("scratch");
  EXPECT_EQ(job::Job().Sizes.Pattern_Flag[0], 1);
  // Compared with zero and not with 1.0, because the test is about the parameter staying refined
  // and not about its codeword number.
  EXPECT_NE(job::Global_Slot(1, job::global_slot::kZero).Code, 0.0f);
  EXPECT_NE(job::Phase_Slot(1, 1, job::phase_slot::kScale).Code, 0.0f);
}

// The group a symbol chosen in the dialog gives, against the one the reader
// builds from the saved file.
struct Group_Case {
  // Also serves as the test's name suffix, so it must be unique in the suite and hold no spaces or
  // punctuation.
  const char* name;
  const char* fixture;  // "": a job built from nothing
  int phase;
  const char* symbol;
  // Counts the centring translations too: for R -3 c the 12 point operations times 3 lattice
  // points give 36.
  int multiplicity;  // cctbx: space_group_info(symbol).group().order_z()
};
void PrintTo(const Group_Case& c, std::ostream* os) { *os << c.name; }

class Symmetry_Group_Save_Test : public Symmetry_General_Save_Test, public ::testing::WithParamInterface<Group_Case> {};

TEST_P(Symmetry_Group_Save_Test, SymbolOkKeepsTheGroupAndLaueClassTheReaderGives) {
  const Group_Case& c = GetParam();
  open_editor();
  // Looks at the first character, since comparing the pointer with a literal would compare
  // addresses.
  if (*c.fixture != '\0')
    load_fixture(c.fixture, "edited");
  else
    scratch_job();
  choose_symbol(c.phase, c.symbol);
  const tavelox::symmetry::SpaceGroup_Type& g = refine::codes::Phase_Areas(c.phase).Space_Group;
  EXPECT_EQ(g.HM_Symbol.trimmed(), c.symbol);
  EXPECT_EQ(g.Multiplicity, c.multiplicity);
  const int laue = job::Phase(c.phase).Laue;
  // Copied, like the Laue number above, because g refers into the job and the reload below
  // rebuilds it. The checks after the reload therefore fetch the group afresh.
  const std::string laue_class(g.Laue_Class.trimmed());
  save_and_reload("edited");
  EXPECT_EQ(job::Phase(c.phase).Laue, laue);
  EXPECT_EQ(refine::codes::Phase_Areas(c.phase).Space_Group.Laue_Class.trimmed(), laue_class);
  EXPECT_EQ(refine::codes::Phase_Areas(c.phase).Space_Group.Multiplicity, c.multiplicity);
}

INSTANTIATE_TEST_SUITE_P(Phases, Symmetry_Group_Save_Test,
                         ::testing::Values(Group_Case{"NewPhase", "", 1, "R -3 c", 36},
                                           Group_Case{"LoadedPhaseChanged", "three_phases.vmf", 2, "P 6/m m m", 24}),
                         [](const ::testing::TestParamInfo<Group_Case>& i) { return std::string(i.param.name); });

// The numbers of a line of the saved file.
std::vector<double> numbers_of(const std::string& line) {
  // Reading ends at the first word that is not a number, so a line that begins with a label gives
  // an empty list.
  std::istringstream in(line);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

TEST_F(Symmetry_General_Save_Test, AnisotropicAtomOnTheThreefoldAxisKeepsItsBetas) {
  open_editor();
  scratch_job();
  choose_symbol(1, "R -3 c");
  job::Phase(1).Nat = 1;
  job::Atom_Record& a = job::Atom(1);
  a.Label = "Al";
  a.Species = "AL";
  // Type 2 is the anisotropic atom, whose six betas sit in P[12] to P[17]. The last two are not
  // set, and the site wants them zero.
  a.N_t = 2;
  a.P[2] = 0.34916f;
  a.P[4] = 0.33333f;
  a.P[12] = 0.00360f, a.P[13] = 0.00360f, a.P[14] = 0.00042f, a.P[15] = 0.00180f;
  // The four codes go in alike, with no relation between them, so the ties checked below must come
  // from the site symmetry applied on saving.
  for (int s = 12; s <= 15; ++s) a.C[static_cast<std::size_t>(s)] = 1.0f;
  save("scratch.vmf");
  const std::vector<std::string> lines = editor::test::split_lines(bytes_of("scratch.vmf"));
  // Matches a line that starts with the label; rfind with position 0 looks nowhere else in the
  // line.
  const auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Al ", 0) == 0; });
  ASSERT_LE(at + 4, lines.end()) << bytes_of("scratch.vmf");
  // cctbx: site_symmetry((0,0,0.34916)) of R -3 c is point group 3 with two
  // independent ADPs, u11 = u22 = 2 u12 and u13 = u23 = 0: the betas given
  // obey it, and average over the site's operators to themselves.
  const std::vector<double> betas = numbers_of(*(at + 2)), codes = numbers_of(*(at + 3));
  ASSERT_EQ(betas.size(), 6u);
  ASSERT_EQ(codes.size(), 6u);
  const double expected[6] = {0.00360, 0.00360, 0.00042, 0.00180, 0, 0};
  // The tolerance is half a unit in the fifth decimal, the rounding of a value written with five.
  for (std::size_t s = 0; s < 6; ++s) EXPECT_NEAR(betas[s], expected[s], 5e-6) << s;
  // beta22 takes beta11's parameter, beta12 half of it; beta33 its own.
  const double n11 = std::floor(codes[0] / 10);
  EXPECT_NEAR(codes[0], 10 * n11 + 1, 1e-3);
  EXPECT_NEAR(codes[1], codes[0], 1e-3);
  EXPECT_NEAR(codes[3], 10 * n11 + 0.5, 1e-3);
  EXPECT_GT(codes[2], 0.0);
  EXPECT_NE(std::floor(codes[2] / 10), n11);
  EXPECT_EQ(codes[4], 0.0);
  EXPECT_EQ(codes[5], 0.0);
}

}  // namespace
}  // namespace editor::dialogs::test
