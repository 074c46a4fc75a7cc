// Delete and Add in the patterns and phases dialogs on a loaded job: the
// saved control file reloads and equals the job the list editing gives
// (the reference files are the list-editing fixtures of the same job with
// pattern or phase 2 removed), and Cancel without edits leaves the bytes.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "editor/dialogs/dialogs.h"
#include "editor/dialogs/general/general_dialogs.h"
#include "editor/dialogs/general/tests/test_general_support.h"
#include "editor/tests/test_editor_support.h"
#include "refine/codes/codes_areas.h"

namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace ui = platform::ui;

class General_Save_Test : public General_Job_Test {};

struct Job_View {
  int npatt = 0, nph = 0;
  std::vector<float> weights;
  std::vector<std::string> names;
  std::vector<int> nat, jbt;
  std::vector<editor::test::Item_Value> items;
};
Job_View view_of_job() {
  Job_View v;
  v.npatt = job::Job().Sizes.NPATT;
  v.nph = job::Job().Control.Nph;
  for (int p = 1; p <= v.npatt; ++p) v.weights.push_back(job::Pattern(p).W_PAT);
  for (int k = 1; k <= v.nph; ++k) {
    v.names.emplace_back(refine::codes::Phase_Areas(k).Phase_Name_Line.trimmed());
    v.nat.push_back(job::Phase(k).Nat);
    v.jbt.push_back(job::Phase(k).Jbt);
  }
  v.items = editor::test::job_items();
  return v;
}
void expect_same(const Job_View& a, const Job_View& b) {
  EXPECT_EQ(a.npatt, b.npatt);
  EXPECT_EQ(a.nph, b.nph);
  // The reader scales the weights read: they agree to the file's digits.
  ASSERT_EQ(a.weights.size(), b.weights.size());
  for (std::size_t p = 0; p < a.weights.size(); ++p) EXPECT_NEAR(a.weights[p], b.weights[p], 1e-3) << p;
  EXPECT_EQ(a.names, b.names);
  EXPECT_EQ(a.nat, b.nat);
  EXPECT_EQ(a.jbt, b.jbt);
  // The save numbers the refined parameters afresh: items agree in value,
  // multiplier and state, and the numbers of the one job map one to one
  // onto the other's.
  ASSERT_EQ(a.items.size(), b.items.size());
  std::map<int, int> forward, backward;
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    const editor::test::Item_Value& x = a.items[i];
    const editor::test::Item_Value& y = b.items[i];
    SCOPED_TRACE(refine::codes::Describe(x.Address));
    EXPECT_EQ(x.Address, y.Address);
    EXPECT_FLOAT_EQ(x.Value, y.Value);
    int nx = 0, ny = 0;
    float mx = 0, my = 0;
    Split_Refinement_Code(x.Codeword, nx, mx);
    Split_Refinement_Code(y.Codeword, ny, my);
    EXPECT_NEAR(mx, my, 1e-4);
    EXPECT_EQ(nx == 0, ny == 0);
    if (nx == 0 || ny == 0) continue;
    EXPECT_EQ(forward.emplace(nx, ny).first->second, ny);
    EXPECT_EQ(backward.emplace(ny, nx).first->second, nx);
  }
}

TEST_F(General_Save_Test, PatternDeletedInTheDialogSavesAsTheListEdit) {
  open_editor();
  load_fixture("three_patterns_without_2.vmf", "reference");
  save_and_reload("reference");  // the save's own numbering on both sides
  const Job_View expected = view_of_job();
  load_fixture("three_patterns.vmf", "edited");
  press(kPatternsDialog, 1140);
  press(kPatternsDialog, 1139);
  press(kPatternsDialog, 1);
  Patterns_Information_Dialog();
  save_and_reload("edited");
  expect_same(view_of_job(), expected);
}

TEST_F(General_Save_Test, PatternDeleteAddSaveReloads) {
  open_editor();
  load_fixture("three_patterns.vmf", "edited");
  press(kPatternsDialog, 1139);  // pattern 1 goes
  press(kPatternsDialog, 1138);  // a new pattern 3 from the defaults
  press(kPatternsDialog, 1);
  Patterns_Information_Dialog();
  ASSERT_EQ(job::Job().Sizes.NPATT, 3);
  // The new pattern from the defaults has no data file: the data-file
  // dialog would give it one.
  job::Job_Data& j = job::Job();
  j.Files.Data_File_Names[2] = j.Files.Data_File_Names[0];
  j.Files.Data_File_Extensions[2] = j.Files.Data_File_Extensions[0];
  save_and_reload("edited");
  EXPECT_EQ(job::Job().Sizes.NPATT, 3);
  // The former patterns 2 and 3 (weights 0.571, 0.143) and the new one (1.0),
  // in the ratios written (the reader scales the weights).
  EXPECT_NEAR(job::Pattern(3).W_PAT / job::Pattern(1).W_PAT, 1.0 / 0.571, 2e-3);
  EXPECT_NEAR(job::Pattern(2).W_PAT / job::Pattern(1).W_PAT, 0.143 / 0.571, 2e-3);
}

TEST_F(General_Save_Test, PhaseDeletedInTheDialogSavesAsTheListEdit) {
  open_editor();
  load_fixture("three_phases_without_2.vmf", "reference");
  save_and_reload("reference");  // the save's own numbering on both sides
  const Job_View expected = view_of_job();
  load_fixture("three_phases.vmf", "edited");
  press(kPhasesDialog, 1140);
  press(kPhasesDialog, 1139);
  press(kPhasesDialog, 2);  // what Delete did stays on Cancel
  Phases_Information_Dialog();
  save_and_reload("edited");
  expect_same(view_of_job(), expected);
}

TEST_F(General_Save_Test, CancelWithoutEditsLeavesTheFileBytes) {
  open_editor();
  load_fixture("three_phases.vmf", "edited");
  std::string text;
  ASSERT_TRUE(Write_Job_File("first.vmf", text)) << text;
  press(kPatternsDialog, 1140);
  press(kPatternsDialog, 2);
  Patterns_Information_Dialog();
  press(kPhasesDialog, 1141);
  press(kPhasesDialog, 2);
  Phases_Information_Dialog();
  ASSERT_TRUE(Write_Job_File("second.vmf", text)) << text;
  EXPECT_EQ(bytes_of("first.vmf"), bytes_of("second.vmf"));
  EXPECT_FALSE(Editor_State().Changed_Flag);
}

}  // namespace
}  // namespace editor::dialogs::test
