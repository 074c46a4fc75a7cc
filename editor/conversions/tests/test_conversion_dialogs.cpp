// The resolution-file dialog 305 and the template dialog 213 driven by
// scripts on the headless kit: Load shows a file that Save writes again
// unchanged, the table's cells lock by the number of points, empty cells
// and missing files are refused with their messages; the template's kinds
// and resolution file set the job, its pages are only a view, Cancel after a
// conversion keeps the imported job, and OK over an open job makes a new one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/conversions/conversions.h"
#include "editor/conversions/tests/test_conversions_support.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "refine/job/job_data.h"

namespace editor::conversions::test {
namespace {

namespace ui = platform::ui;
namespace job = refine::job;

constexpr int kD = kResolutionDialog;

// The press, change, edit, edit_cell and probe calls of a test queue a script before
// Resolution_File_Editor() runs, and the dialog plays it in that order. Pressing 1486 comes last
// because it ends the dialog and lets the call return. Values must be read inside a probe, while
// the dialog is open, and checked afterwards.
class Resolution_Dialog_Test : public Conversions_Test {
 protected:
  // The name goes in without its extension: "orig" stands for orig.irf both in Load and in Save.
  void type_name(const std::string& name) { change(kD, 1460, name); }
};

// Fills the groups that belong to one kind, so that a round trip through the dialog has something
// to lose in each of them. Kind 4 and kinds 5 and 6 return early; -1, 1, 2 and 3 fall through to
// the constant-wavelength groups at the end.
Resolution_Values all_groups(int ireso) {
  Resolution_Values v;
  v.Title = "Dialog round trip";
  v.Ireso = ireso;
  if (ireso == 4) {
    v.Point_Count = 5;
    // Gives points at 20, 30, 40, 50 and 60 that share their other two numbers; Point_Count must
    // match the entries filled here.
    for (int p = 0; p < 5; ++p) v.Points[static_cast<std::size_t>(p)] = {20.0f + 10.0f * static_cast<float>(p), 0.125f, 0.0625f};
    return v;
  }
  v.Jobt = true;
  if (ireso == 5 || ireso == 6) {
    v.Jobt_Code = ireso == 5 ? 5 : 6;
    v.Twoth = true;
    v.Twoth_Value = 90.5f;
    v.Tofrg = v.D2tof = v.Sigma = v.Gamma = v.D2tot = v.Alfbe = v.Alfbt = true;
    v.Tof_Range = {2000.0f, 5.0f, 20000.0f};
    // The second number is non-zero for kind 5 alone; kind 6 carries 0.0 there.
    v.D2tof_Values = {7000.25f, ireso == 5 ? 1.5f : 0.0f};
    v.Sigma_Values = {1.0f, 2.0f, 3.0f};
    v.Gamma_Values = {0.5f, 0.25f, 0.125f};
    v.D2tot_Values = {7000.0f, 2.0f, 0.5f, 3.0f};
    v.Alfbe_Values = {0.25f, 0.5f, 0.75f, 1.0f};
    v.Alfbt_Values = {1.25f, 1.5f, 1.75f, 2.0f};
    return v;
  }
  v.Jobt_Code = 3;
  v.Prof = true;
  v.Profile_Entry = 8;
  v.Shapes = {0.5f, 0.25f, 0.125f};
  v.Wave = true;
  v.Wavelengths = {1.5406f, 1.5444f, 0.5f};
  v.Geom = true;
  v.Geometry_Entry = 6;
  v.Geometry_Value = 0.75f;
  v.Thrg = true;
  v.Range = {5.0f, 0.025f, 150.0f};
  v.Cthm = true;
  v.Cthm_Value = 0.8f;
  v.Rkk = true;
  v.Rkk_Value = 0.5f;
  v.Asym = true;
  v.Asymmetry = {0.03f, 0.02f};
  v.Uvw = true;
  // The row count must agree with the rows filled in the next statement.
  v.Uvw_Rows = 2;
  v.Uvw_Values = {{{0.1f, -0.2f, 0.3f, 0.04f, 0.05f, 0.06f}, {0.2f, -0.3f, 0.4f, 0.05f, 0.06f, 0.07f}}};
  return v;
}

TEST_F(Resolution_Dialog_Test, LoadShowsAFileThatSaveWritesAgain) {
  // Kind 0 is left out because the dialog refuses it, as the refusals test below shows.
  for (int ireso : {-1, 1, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE(ireso);
    std::string message;
    // The reference file comes straight from the writer, not from the dialog, so the comparison
    // below covers what Load put into the fields and what Save collected from them.
    ASSERT_TRUE(Write_Resolution_File("orig.irf", all_groups(ireso), message));
    // Drops the copy of the previous kind; otherwise a Save that wrote nothing could be judged by
    // an old file.
    std::filesystem::remove("copy.irf");
    // 99 lies outside the kinds -1 to 6, so a probe that never ran or a field without a value
    // fails the check below.
    int spin = 99;
    type_name("orig");
    press(kD, 1459);
    probe([&] { spin = ui::modeless_dialog(kD)->get_integer(1488).value_or(99); });
    type_name("copy");
    press(kD, 1458);
    press(kD, 1486);
    Resolution_File_Editor();
    EXPECT_EQ(spin, ireso);
    EXPECT_EQ(editor::test::read_file("copy.irf"), editor::test::read_file("orig.irf")) << backend_.transcript_text();
    EXPECT_TRUE(transcript_with("Error Message").empty()) << backend_.transcript_text();
    // All kinds share one fixture object. The probe list and its position are reset together, so
    // that the next round's probes count from the start again.
    probes_.clear();
    next_ = 0;
  }
}

TEST_F(Resolution_Dialog_Test, ThreePointsLockTheSecondHalfOfRowTwoAndTheRowsBelow) {
  std::string message;
  ASSERT_TRUE(Write_Resolution_File("t.irf", all_groups(4), message));
  std::vector<std::string> locked_wrong;
  change(kD, 1488, 4);
  // The kind is set to 4 before the number of points, which lives on the table's own page.
  change(kTablePage, 1493, 3);
  probe([&] {
    const ui::Widget* g = ui::find_widget(1489);
    // Inside a lambda this leaves only the lambda; the test goes on with the rest of the script,
    // but the failure is recorded.
    ASSERT_NE(g, nullptr);
    for (int r = 1; r <= 30; ++r)
      for (int c = 1; c <= 8; ++c) {
        // A row holds two points of four columns each, and columns 1 and 5 are locked in all rows.
        // With three points, row 1 holds points 1 and 2, and row 2 holds point 3 in columns 1 to
        // 4. So 2/3 is open, 2/6 is locked because it belongs to point 4, and rows 3 to 30 are
        // locked throughout.
        const bool expect_locked = r > 2 || (r == 2 && c >= 5) || c == 1 || c == 5;
        if (g->cells[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)].read_only != expect_locked)
          locked_wrong.push_back(std::to_string(r) + "/" + std::to_string(c));
      }
  });
  // Three points typed in; one cell of row 2 left empty first.
  for (int c : {2, 3, 4, 6, 7, 8}) edit_cell(1489, 1, c, "1.5");
  // Columns 2 and 3 of point 3 are filled and column 4 is left empty, so the first Save meets
  // exactly one gap.
  edit_cell(1489, 2, 2, "30.0");
  edit_cell(1489, 2, 3, "0.1");
  type_name("three");
  press(kD, 1458);
  // Runs between the two Saves; checked after the dialog, the file of the second Save would hide a
  // wrong first one.
  probe([&] { EXPECT_FALSE(std::filesystem::exists("three.irf")) << "an empty cell writes nothing"; });
  edit_cell(1489, 2, 4, "0.2");
  press(kD, 1458);
  press(kD, 1486);
  Resolution_File_Editor();
  // The streamed text is evaluated only when the check fails, so front() is reached only with at
  // least one entry in the list.
  EXPECT_TRUE(locked_wrong.empty()) << locked_wrong.size() << " cells, first " << locked_wrong.front();
  // The message counts points across the rows: the first half of row 2 is point (2 - 1) * 2 + 1 =
  // 3.
  EXPECT_EQ(transcript_with("The table of points has an empty or unreadable cell in row 2 (point 3)").size(), 1u)
      << backend_.transcript_text();
  const std::vector<std::string> lines = editor::test::split_lines(editor::test::read_file("three.irf"));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[3], "   3");
  EXPECT_EQ(lines[6], "        30.0000       0.100000       0.200000");
}

TEST_F(Resolution_Dialog_Test, RefusalsShowTheirMessagesAndChangeNothing) {
  editor::test::write_file("bad.irf", "bad ireso 1\nWAVE 1 2\n");
  // The points themselves are not the matter here: kind 8 lies outside the range the dialog shows.
  editor::test::write_file("eight.irf", "five columns ireso 8\n   1\n 1 2 3 4 5\n");
  std::string title;
  // With no name, Save and Load are each refused, which is why that message is expected twice.
  type_name("");
  press(kD, 1458);
  press(kD, 1459);
  // Typed before the three refused Loads. If one of them had begun to fill the dialog before
  // failing, this title would be gone when the probe reads it.
  change(kD, 1463, std::string("Kept title"));
  type_name("missing");
  press(kD, 1459);
  type_name("bad");
  press(kD, 1459);
  type_name("eight");
  press(kD, 1459);
  change(kD, 1488, 0);
  probe([&] { title = ui::modeless_dialog(kD)->get_string(1463).value_or(""); });
  press(kD, 1486);
  Resolution_File_Editor();
  EXPECT_EQ(transcript_with("You need introduce the name of the IRF file").size(), 2u) << backend_.transcript_text();
  EXPECT_EQ(transcript_with("The Instrumental Resolution File missing.irf cannot be read").size(), 1u);
  EXPECT_EQ(transcript_with("Error reading IRF File! bad.irf, line 2: three numbers expected in").size(), 1u);
  EXPECT_EQ(transcript_with("Zero value is not permitted").size(), 1u);
  EXPECT_EQ(transcript_with("The resolution kind IRESO 8 of eight.irf is not one this dialog shows (-1 to 6)").size(), 1u);
  EXPECT_EQ(title, "Kept title");
}

TEST_F(Resolution_Dialog_Test, KindSpinnerEnablesThePageOfTheKind) {
  std::vector<std::pair<int, bool>> states;
  // Collects the enabled state of one control from page 310, one from page 309 and the table of
  // points. A control that cannot be found counts as disabled, so an expected true also proves
  // that it exists.
  auto look = [&] {
    states.clear();
    for (int c : {1501, 1475}) states.emplace_back(c, ui::modeless_dialog(c == 1501 ? 310 : 309)->enabled(c).value_or(false));
    const ui::Widget* t = ui::find_widget(1489);
    states.emplace_back(1489, t != nullptr && t->enabled);
  };
  std::vector<std::vector<std::pair<int, bool>>> seen;
  for (int ireso : {5, 4, 2}) {
    change(kD, 1488, ireso);
    // The probe stores a copy of the states straight after each change of kind, so seen[0],
    // seen[1] and seen[2] belong to kinds 5, 4 and 2.
    probe([&] {
      look();
      seen.push_back(states);
    });
  }
  press(kD, 1486);
  Resolution_File_Editor();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], (std::vector<std::pair<int, bool>>{{1501, false}, {1475, true}, {1489, false}}));
  EXPECT_EQ(seen[1], (std::vector<std::pair<int, bool>>{{1501, false}, {1475, false}, {1489, false}}))
      << "no points: the table stays greyed";
  EXPECT_EQ(seen[2], (std::vector<std::pair<int, bool>>{{1501, true}, {1475, false}, {1489, false}}));
}

TEST_F(Resolution_Dialog_Test, ProfileAndGeometryEntriesGreyTheirValues) {
  struct Look {
    bool shapes, geometry_value;
  };
  std::vector<Look> seen;
  // Each call appends one entry: whether the grid of shapes 1461 and the geometry value 1500 are
  // enabled. The four probes below therefore fill seen[0] to seen[3] in script order.
  auto look = [&] {
    const ui::Widget* g = ui::find_widget(1461);
    seen.push_back({g != nullptr && g->enabled, ui::modeless_dialog(310)->enabled(1500).value_or(false)});
  };
  change(310, 1467, true);  // PROF
  change(310, 1496, true);  // GEOM
  edit(1470, 10);           // the profile without shapes
  edit(1499, 4);            // PSD: a value
  probe(look);
  edit(1470, 7);
  edit(1499, 5);  // transmission bisecting: none
  probe(look);
  // Entry 7 still stands in the profile field and has shapes, as the second look showed, so the
  // grid can only be greyed here by the unticked PROF. Geometry goes to 6 in the same step and
  // must enable its value again.
  change(310, 1467, false);
  edit(1499, 6);
  probe(look);
  // A file with the profile of no shapes reads back with its grid greyed.
  Resolution_Values v;
  v.Title = "p";
  v.Ireso = 1;
  v.Prof = true;
  v.Profile_Entry = 10;
  std::string message;
  ASSERT_TRUE(Write_Resolution_File("p.irf", v, message));
  type_name("p");
  press(kD, 1459);
  int entry = 0;
  // After Load the look must find the grid greyed by the file's entry 10, although the field held
  // 7 before.
  probe([&] {
    look();
    entry = ui::WGetValue(1470).value_or(0);
  });
  press(kD, 1486);
  Resolution_File_Editor();
  // Stops here if a probe did not run, since the checks below index four entries.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_FALSE(seen[0].shapes);
  EXPECT_TRUE(seen[0].geometry_value);
  EXPECT_TRUE(seen[1].shapes);
  EXPECT_FALSE(seen[1].geometry_value);
  EXPECT_FALSE(seen[2].shapes) << "PROF unticked";
  EXPECT_TRUE(seen[2].geometry_value);
  EXPECT_EQ(entry, 10);
  EXPECT_FALSE(seen[3].shapes);
}

// ---------------------------------------------------------------------------
// Template
// ---------------------------------------------------------------------------
class Template_Test : public Conversions_Test {};

// The script is a bare OK, so the numbers below are what the dialog builds from its untouched
// fields. Both flags must be set for the editor to treat the job as new and unsaved.
TEST_F(Template_Test, OkWithTheDefaultsGivesOneXrayPatternAndOnePhase) {
  press(kTemplateDialog, 1);
  Simple_Calculation_Template();
  const job::Job_Data& j = job::Job();
  EXPECT_EQ(j.Sizes.NPATT, 1);
  EXPECT_EQ(j.Control.Nph, 1);
  EXPECT_EQ(job::Pattern(1).Job, 2);
  EXPECT_EQ(job::Pattern(1).Ls2, 4);
  EXPECT_EQ(job::Pattern(1).Prf, 3);
  EXPECT_EQ(job::Phase_Pattern(1, 1).Contribution, 1);
  EXPECT_EQ(std::string(j.Files.Title.view()).substr(0, 5), "COMM ");
  EXPECT_TRUE(Editor_State().New_Job_Flag);
  EXPECT_TRUE(Editor_State().Changed_Flag);
}

// The template without an import makes a new job: the control file of the
// job open before is not its file, and the first Save asks for a name.
TEST_F(Template_Test, OkOverAnOpenJobNeverWritesThatJobsFile) {
  copy_example("xray_hexagonal");
  open_editor();
  load("xray_hexagonal");
  ASSERT_FALSE(Editor_State().Load_Failed);
  // Taken before the template runs, to compare the file byte for byte after the Save.
  const std::string before = editor::test::read_file("xray_hexagonal.vmf");
  press(kTemplateDialog, 1);
  Simple_Calculation_Template();
  // An empty code is what makes the following Save ask for a name instead of writing over the open
  // job's file.
  EXPECT_EQ(Editor_State().Control_File_Code, "");
  // Removes the entries of the load and the template, so that the count of save selectors covers
  // Save_Job() alone.
  backend_.clear_transcript();
  backend_.push_file_answer(dir() + "/calculation.vmf");
  ASSERT_TRUE(Save_Job());
  EXPECT_EQ(transcript_with("selector save").size(), 1u) << backend_.transcript_text();
  EXPECT_EQ(editor::test::read_file("xray_hexagonal.vmf"), before);
  EXPECT_NE(editor::test::read_file("calculation.vmf"), "<missing>");
  // The code is the chosen path without its extension.
  EXPECT_EQ(Editor_State().Control_File_Code, dir() + "/calculation");
}

// Each row picks a radiation kind and, where ireso is not 0, a resolution file of that kind.
// TofKind5, for example, must give Job -3, Uni 1, Res 5 and Npr 9, while the rows with constant
// wavelength leave Npr at the -1 set below.
TEST_F(Template_Test, KindsAndResolutionFilesSetTheJob) {
  struct Case {
    const char* name;
    int type;   // radio item
    int ireso;  // 0: default values
    int job, uni, res, npr;
  };
  const std::vector<Case> cases = {{"Xray", 1, 0, 2, 0, 0, -1},       {"Neutron", 2, 0, 3, 0, 0, -1},
                                   {"TofKind5", 3, 5, -3, 1, 5, 9},   {"TofKind6", 3, 6, -3, 1, 6, 10},
                                   {"NeutronKind1", 2, 1, 3, 0, 1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset_Conversions_Tests_Job();
    probes_.clear();
    next_ = 0;
    std::string message;
    Resolution_Values v;
    // The time-of-flight kinds get just the sigma group and kind 1 just one UVW row, enough to
    // recognise the values in the job afterwards. For ireso 0 a file is written too, but its name
    // is never entered.
    if (c.ireso >= 5) {
      v.Ireso = c.ireso;
      v.Title = "bank";
      v.Sigma = true;
      v.Sigma_Values = {4.0f, 5.0f, 6.0f};
    } else if (c.ireso != 0) {
      v.Ireso = c.ireso;
      v.Title = "cw";
      v.Uvw = true;
      v.Uvw_Rows = 1;
      v.Uvw_Values[0] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    }
    ASSERT_TRUE(Write_Resolution_File("inst.irf", v, message)) << message;
    ASSERT_TRUE(Import_Cif_File(editor::test::fixture_path("general_ops.cif")));
    // The imported phase gets a value other than zero in these slots. Without it, the zeros
    // checked after a resolution file was chosen would not tell cleared slots from slots never
    // set.
    for (int e : {3, 4, 5, 14, 15, 16, 33, 37, 43, 49, 60, 63}) job::Phase_Slot(1, 1, e).Value = 7.0f;
    job::Phase_Pattern(1, 1).Npr = -1;
    edit(1015, c.type);
    // Choice 2 of item 1050 selects the resolution file and 1370 takes its name; both must be
    // queued before OK.
    if (c.ireso != 0) {
      edit(1050, 2);
      change(kTemplateDialog, 1370, std::string("inst.irf"));
    }
    press(kTemplateDialog, 1);
    Simple_Calculation_Template("cif");
    const job::Pattern_Control& pc = job::Pattern(1);
    EXPECT_EQ(pc.Job, c.job);
    EXPECT_EQ(pc.Uni, c.uni);
    EXPECT_EQ(pc.Res, c.res);
    EXPECT_EQ(pc.Prf, 3);
    EXPECT_EQ(job::Phase_Pattern(1, 1).Npr, c.npr);
    if (c.ireso != 0) {
      EXPECT_EQ(std::string(job::Job().Files.Resolution_File_Names[0].view()).substr(0, 8), "inst.irf");
      for (int e : {3, 4, 5, 14, 15, 16, 33, 37, 43, 49, 60, 63}) EXPECT_EQ(job::Phase_Slot(1, 1, e).Value, 0.0f) << e;
    }
    if (c.ireso >= 5) {
      // The file's sigma values are 4, 5 and 6; the second one lands in Sig1_i.
      EXPECT_EQ(job::Resolution(1).Sig1_i, 5.0f);
    }
    if (c.ireso == 1) {
      // The third of the six numbers in the file's UVW row, at index 2.
      EXPECT_EQ(job::Resolution(1).Rows[0][2], 0.3f);
    }
    EXPECT_EQ(job::Phase(1).Nat, 3) << "the imported phase stays";
  }
}

TEST_F(Template_Test, ThePagesAreAViewAndCancelKeepsTheImportedJob) {
  ASSERT_TRUE(Import_Cif_File(editor::test::fixture_path("special_sites.cif")));
  // Both numbers are kept from before the dialog. They are compared exactly later, since an
  // untouched float has no rounding to allow for.
  const float a = job::Microstructure(1).Phase_Cell_Table[0][0];
  const float x = job::Atom(2).P[0];
  std::string shown_a, shown_label;
  int rows = 0;
  // Queued ahead of the two cell edits, so it reads the texts as the dialog first showed them.
  probe([&] {
    shown_a = ui::find_widget(1372)->cells[0][0].text;
    rows = ui::find_widget(1374)->rows();
    shown_label = ui::find_widget(1374)->cells[1][0].text;
  });
  // These edits aim at the two numbers kept above: cell 1/1 shows the first cell length and column
  // 3 of row 2 the x of atom 2. OK must not carry them into the job.
  edit_cell(1372, 1, 1, "9.999");
  edit_cell(1374, 2, 3, "0.123");
  press(kTemplateDialog, 1);
  Simple_Calculation_Template("cif");
  EXPECT_EQ(shown_a, "   4.593700");
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(shown_label, "O     ");
  EXPECT_EQ(job::Microstructure(1).Phase_Cell_Table[0][0], a);
  EXPECT_EQ(job::Atom(2).P[0], x);
  // Cancel after another view keeps the job as imported.
  probes_.clear();
  next_ = 0;
  press(kTemplateDialog, 2);
  Simple_Calculation_Template("cif");
  EXPECT_EQ(job::Phase(1).Nat, 3);
  EXPECT_EQ(job::Job().Sizes.NPATT, 1);
  EXPECT_EQ(job::Pattern(1).Job, 2) << "the first OK's kind";
}

// Neither refused OK may close the dialog, because the later steps of the same script still need
// it. The first OK meets a blank name, the second a file that does not exist.
TEST_F(Template_Test, ResolutionFileOptionRefusesABlankOrMissingName) {
  edit(1050, 2);
  press(kTemplateDialog, 1);
  change(kTemplateDialog, 1370, std::string("none.irf"));
  press(kTemplateDialog, 1);
  // The answer is queued before the press that opens the selector. It has no extension, and the
  // field must show "picked.irf".
  backend_.push_file_answer(std::string("picked"));
  press(kTemplateDialog, 1105);
  std::string browsed;
  probe([&] { browsed = ui::modeless_dialog(kTemplateDialog)->get_string(1370).value_or(""); });
  press(kTemplateDialog, 2);
  Simple_Calculation_Template();
  EXPECT_EQ(transcript_with("Instrumental Resolution File is neccesary...").size(), 1u) << backend_.transcript_text();
  EXPECT_EQ(transcript_with("The Instrumental Resolution File none.irf cannot be read").size(), 1u);
  EXPECT_EQ(browsed, "picked.irf");
  EXPECT_EQ(job::Job().Sizes.NPATT, 0) << "Cancel: no job built";
}

TEST_F(Template_Test, ImportButtonsFillTheViewAndACancelledOneChangesNothing) {
  std::filesystem::copy_file(editor::test::fixture_path("charged_types.cif"), "hematite.cif");
  // Answers are used in order: the cancelled selector belongs to the first press of 1452 and the
  // file name to the second.
  backend_.push_file_answer(std::nullopt);
  press(kTemplateDialog, 1452);
  // Starting from -1 keeps a probe that never ran apart from a table that is really empty, which
  // gives 0.
  int rows_after_cancel = -1, rows = -1;
  std::string symbol;
  probe([&] { rows_after_cancel = ui::find_widget(1374)->rows(); });
  backend_.push_file_answer(std::string("hematite.cif"));
  press(kTemplateDialog, 1452);
  probe([&] {
    rows = ui::find_widget(1374)->rows();
    symbol = ui::modeless_dialog(kCellPage)->get_string(1373).value_or("");
  });
  press(kTemplateDialog, 1);
  Simple_Calculation_Template();
  EXPECT_EQ(rows_after_cancel, 0);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(symbol.substr(0, 5), "R -3 ");
  // The job takes its code from the name of the imported file, without the extension.
  EXPECT_EQ(Editor_State().Control_File_Code, "hematite");
  EXPECT_EQ(job::Phase(1).Nat, 2) << "OK keeps the imported phase";
  EXPECT_EQ(std::string(job::Atom(1).Species.view()), "Fe  ");
}

}  // namespace
}  // namespace editor::conversions::test
