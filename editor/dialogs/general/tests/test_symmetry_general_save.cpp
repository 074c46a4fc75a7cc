// The symmetry, general and annealing dialogs on a loaded job, saved and
// read back: user-given operators and the annealing lines reload item by
// item, OK without edits and Cancel after edits leave the saved bytes.
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "editor/dialogs/dialogs.h"
#include "editor/dialogs/general/general_dialogs.h"
#include "editor/dialogs/general/tests/test_general_support.h"
#include "editor/tests/test_editor_support.h"
#include "refine/codes/codes_walk.h"

namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace ui = platform::ui;

constexpr int kProbe = 8492;

class Symmetry_General_Save_Test : public Probed_Test<General_Job_Test, kProbe> {
 protected:
  void edit(int widget, int value) { backend_.push_edit({widget, 0, 0, value}); }
  void cell(int grid, int row, int column, const std::string& text) { backend_.push_edit({grid, row, column, text}); }
};

struct Symmetry_View {
  int isy, nsym, cen, laue, magmat, depmat;
  std::string symbol;
  std::vector<std::string> lines;
  friend bool operator==(const Symmetry_View&, const Symmetry_View&) = default;
};
void PrintTo(const Symmetry_View& v, std::ostream* os) {
  *os << "Isy " << v.isy << " Nsym " << v.nsym << " Cen " << v.cen << " Laue " << v.laue << " MagMat " << v.magmat
      << " DepMat " << v.depmat << " '" << v.symbol << "'";
  for (const std::string& l : v.lines) *os << " [" << l << "]";
}
Symmetry_View symmetry_of(int k) {
  const job::Phase_Control& pc = job::Phase(k);
  return {pc.Isy, pc.Nsym, pc.Cen, pc.Laue, pc.MagMat, pc.DepMat, std::string(pc.Spg_Symbol.trimmed()),
          job::Job().Phase_Areas.Symmetry[static_cast<std::size_t>(k - 1)].Sym_Lines};
}

TEST_F(Symmetry_General_Save_Test, UserOperatorsReloadItemByItem) {
  open_editor();
  load_fixture("three_phases.vmf", "reference");
  save_and_reload("reference");
  const std::vector<editor::test::Item_Value> reference = editor::test::job_items();
  const Symmetry_View phase1 = symmetry_of(1), phase3 = symmetry_of(3);
  load_fixture("three_phases.vmf", "edited");
  edit(kSymmetryModeCombo, 2);
  edit(kOperatorSpin, 2);
  cell(kOperatorGrid, 1, 2, "x,y,z");
  cell(kOperatorGrid, 1, 5, "-x,-y,z");
  edit(kLaueCombo, 5);
  change(kSymmetryDialog, 1238, true);
  press(kSymmetryDialog, 1);
  Phase_Symmetry_Dialog(2, job::Phase(2).Jbt);
  const Symmetry_View edited = symmetry_of(2);
  EXPECT_EQ(edited, (Symmetry_View{-1, 2, 2, 5, 0, 0, "P 4/m m m", {"SYMM x,y,z", "SYMM -x,-y,z"}}));
  save_and_reload("edited");
  EXPECT_EQ(symmetry_of(2), edited);
  EXPECT_EQ(symmetry_of(1), phase1);
  EXPECT_EQ(symmetry_of(3), phase3);
  // Every refinable item as in the job saved without the edit.
  const std::vector<editor::test::Item_Value> items = editor::test::job_items();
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
  editor::test::write_file("four_points.spr", editor::test::read_file(editor::test::fixture_path("four_points.spr")));
  load_fixture("annealing.vmf", "edited");
  ASSERT_EQ(job::Job().Control.Cry, 3);
  const bool single = job::Job().Reader.Single_Pattern_Layout;
  change(kGeneralDialog, kTitleField, std::string("Annealed silicon"));
  change(kGeneralDialog, kOptimiseBox, true);
  press(kGeneralDialog, kAnnealingButton);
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
  press(kAnnealingDialog, 1);
  press(kGeneralDialog, 1);
  General_Information_Dialog();
  save_and_reload("edited");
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

}  // namespace
}  // namespace editor::dialogs::test
