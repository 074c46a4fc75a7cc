// The commands on the job: codes of paths and of the command line, Load of
// a shipped example, a job with a negative background count saved twice and
// read again, a truncated control file that neither Close nor Exit writes, a
// damaged file opened over a good job, a cancelled Save As and saves to a
// path that cannot be written, the question before a changed job is dropped,
// the check for a change by another program, and a file loaded again and
// again in one session; what a save writes read
// back by the refinement's reader: rigid-group angles and layer coordinates,
// signed Ratio and muR after a second save, and the data file of a
// single-pattern job; a job that refines nothing saved as one, and a job
// without a phase refused.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/tests/test_editor_support.h"
#include "refine/codes/codes.h"
#include "refine/control/control_read.h"
#include "refine/job/job_run_files.h"

namespace editor::test {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;

struct Code_Case {
  const char* name;
  const char* path;
  const char* code;
};
void PrintTo(const Code_Case& c, std::ostream* os) { *os << c.path << " -> " << c.code; }

class Editor_Code_Of_Path_Test : public ::testing::TestWithParam<Code_Case> {};

TEST_P(Editor_Code_Of_Path_Test, DropsOnlyTheFinalExtensionAndKeepsTheFolder) {
  EXPECT_EQ(Code_Of_Path(GetParam().path), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Paths, Editor_Code_Of_Path_Test,
                         ::testing::Values(Code_Case{"Bare", "si.vmf", "si"},
                                           Code_Case{"Relative", "../runs/Si.vmf", "../runs/Si"},
                                           Code_Case{"TwoDots", "a.b.vmf", "a.b"},
                                           Code_Case{"DotInFolder", "run.d/job", "run.d/job"},
                                           Code_Case{"Absolute", "/data/x y/lab6.new.vmf", "/data/x y/lab6.new"},
                                           Code_Case{"NoExtension", "job", "job"}),
                         [](const auto& p) { return std::string(p.param.name); });

class Editor_Files_Test : public Editor_Test {};

TEST_F(Editor_Files_Test, CommandLineCodeKeepsItsFolder) {
  arguments({"runs/lab6.new.vmf"});
  Job_Code_From_Command_Line();
  EXPECT_EQ(Editor_State().Control_File_Code, "runs/lab6.new");
  EXPECT_EQ(std::string(refine::job::Job().Files.Control_Code.trimmed()), "lab6.new");
  arguments({});
  Job_Code_From_Command_Line();
  EXPECT_EQ(Editor_State().Control_File_Code, "");
}

TEST_F(Editor_Files_Test, LoadOfAShippedExampleInAnotherFolderSwitchesTheJobControlsOn) {
  copy_example("xray_hexagonal", "jobs");
  open_editor();
  load("jobs/xray_hexagonal");
  const Editor_State_Type& s = Editor_State();
  EXPECT_FALSE(s.Load_Failed);
  EXPECT_TRUE(s.Buttons_Enabled);
  EXPECT_TRUE(s.Job_Menu_Enabled);
  EXPECT_FALSE(s.Saved_Flag);
  EXPECT_FALSE(s.Changed_Flag);
  EXPECT_EQ(s.Control_File_Stamp.Values[0], static_cast<std::int64_t>(fs::file_size("jobs/xray_hexagonal.vmf")));
  EXPECT_EQ(refine::job::Job().Sizes.NPATT, 1);
  EXPECT_EQ(refine::job::Job().Control.Nph, 1);
  EXPECT_TRUE(transcript_with("box").empty()) << backend_.transcript_text();
  const std::array<std::string, 5> t = Status_Texts();
  EXPECT_EQ(t[0], "jobs/xray_hexagonal");
  EXPECT_EQ(t[1], "Profiles:  1");
  EXPECT_EQ(t[2], "Phases:  1");
  EXPECT_EQ(t[3], " 7/ 3/2026");
  EXPECT_EQ(t[4], " 9: 5: 4");
}

TEST_F(Editor_Files_Test, NegativeBackgroundCountSurvivesTwoSavesAndAReload) {
  fs::copy_file(fixture_path("negative_background.vmf"), "nba.vmf");
  // The reader wants the data files the control file names.
  write_file("neutron.dat", "");
  write_file("tof.int", "");
  open_editor();
  load("nba");
  ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
  // The editor works with Nba signed as in the file.
  EXPECT_EQ(refine::job::Pattern(1).Nba, -3);
  EXPECT_EQ(refine::job::Pattern(2).Nba, 5);
  const std::vector<Item_Value> first = job_items();
  ASSERT_TRUE(Save_Job());
  EXPECT_EQ(refine::job::Pattern(1).Nba, -3) << "the job in memory stays as it was";
  ASSERT_TRUE(Save_Job());
  EXPECT_EQ(refine::job::Pattern(1).Nba, -3);
  const std::string saved = read_file("nba.vmf");
  const std::vector<std::string> lines = split_lines(saved);
  const auto head = std::find(lines.begin(), lines.end(), "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int");
  ASSERT_NE(head, lines.end()) << saved;
  EXPECT_NE((head + 1)->find("  -3 "), std::string::npos) << *(head + 1);
  load("nba");
  ASSERT_FALSE(Editor_State().Load_Failed);
  EXPECT_EQ(refine::job::Pattern(1).Nba, -3);
  const std::vector<Item_Value> again = job_items();
  ASSERT_EQ(again.size(), first.size());
  for (std::size_t k = 0; k < first.size(); ++k) ASSERT_EQ(again[k], first[k]) << "item " << k;
  ASSERT_TRUE(Save_Job());
  EXPECT_EQ(read_file("nba.vmf"), saved) << "a third save writes the same file";
}

// The control file of code read as the refinement reads it (its own reader
// on unit 1, no set-up): false, with the reader's lines in why, on failure.
bool read_as_refinement(const std::string& code, std::string& why) {
  namespace job = refine::job;
  refine::codes::Set_Run_Defaults();
  job::Clear_Run_Error();
  job::Job().Files.Control_Code = code;
  job::Job().Files.Data_File_Names[0] = "";
  tavelox::strings::FindFMT_Error_Code = 0;
  tavelox::strings::FindFMT_Messages = {};
  job::Open_Run_File(1, 1, 1);
  if (!job::Job().Front_End.Run_Error_Flag) refine::control::Read_Control_File();
  tavelox::textio::close_unit(job::kControlUnit);
  why = std::string(job::Job().Front_End.Run_Error_Text.view());
  const auto& m = tavelox::strings::FindFMT_Messages;
  for (int k = 0; k < m.count; ++k) why += "\n" + std::string(m.line[static_cast<std::size_t>(k)].trimmed());
  return !job::Job().Front_End.Run_Error_Flag && tavelox::strings::FindFMT_Error_Code == 0;
}

// The fixture's phase 1 is a rigid group with DEG 1 (angles in degrees in
// the file), phase 2 a layered phase (LAYER_C, c = 20 A, z in angstroms).
// The refinement's set-up turns both into radians and fractions, which the
// writer undoes; the editor holds them as read, and its file must too.
struct Atom_Value_Case {
  const char* item;
  int atom;
  int index;
  float value;  // as the fixture gives it
};
const Atom_Value_Case kRigidLayerValues[] = {
    {"theta", 1, refine::job::atom_index::kRy, 30.0f},       {"phi", 1, refine::job::atom_index::kRz, 45.0f},
    {"bond angle", 1, refine::job::atom_index::kIy, 109.5f}, {"torsion", 1, refine::job::atom_index::kIz, 120.0f},
    {"chi", 1, refine::job::atom_index::kBeta33, 60.0f},     {"distance", 1, refine::job::atom_index::kIx, 1.5f},
    {"layer z", 2, refine::job::atom_index::kZ, 1.25f},      {"layer x", 2, refine::job::atom_index::kX, 0.0f},
};

TEST_F(Editor_Files_Test, SavedRigidAnglesAndLayerCoordinatesReadBackAsTheFileGaveThem) {
  fs::copy_file(fixture_path("rigid_layer.vmf"), "rl.vmf");
  std::string why;
  ASSERT_TRUE(read_as_refinement("rl", why)) << why;
  for (const Atom_Value_Case& c : kRigidLayerValues)
    ASSERT_NEAR(refine::job::Atom(c.atom).P[static_cast<std::size_t>(c.index)], c.value, 1e-4f) << c.item;
  open_editor();
  load("rl");
  ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
  ASSERT_TRUE(Save_Job());
  ASSERT_TRUE(read_as_refinement("rl", why)) << why << "\n" << read_file("rl.vmf");
  for (const Atom_Value_Case& c : kRigidLayerValues) {
    SCOPED_TRACE(c.item);
    EXPECT_NEAR(refine::job::Atom(c.atom).P[static_cast<std::size_t>(c.index)], c.value, 1e-4f);
  }
  if (HasFailure()) ADD_FAILURE() << read_file("rl.vmf");
}

TEST_F(Editor_Files_Test, SecondSaveOfOneReadingWritesTheSameSignedRatioAndMuR) {
  fs::copy_file(fixture_path("rigid_layer.vmf"), "rl.vmf");
  open_editor();
  load("rl");
  ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
  const refine::job::Pattern_Control read = refine::job::Pattern(1);
  ASSERT_TRUE(Save_Job());
  const std::string first = read_file("rl.vmf");
  // Run saves the job again before it starts the refinement.
  ASSERT_TRUE(Save_Job());
  EXPECT_EQ(read_file("rl.vmf"), first);
  const std::vector<std::string> lines = split_lines(first);
  const auto head =
      std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("! Lambda1") == 0; });
  ASSERT_NE(head, lines.end()) << first;
  // The file's own line: " 1.540560 1.544390  -0.50000   0.000  2.0000  0.7998  -0.3000 ..."
  EXPECT_NE((head + 1)->find(" -0.50000 "), std::string::npos) << *(head + 1);
  EXPECT_NE((head + 1)->find(" -0.3000 "), std::string::npos) << *(head + 1);
  std::string why;
  ASSERT_TRUE(read_as_refinement("rl", why)) << why;
  const refine::job::Pattern_Control& again = refine::job::Pattern(1);
  EXPECT_EQ(again.Ratio[1], read.Ratio[1]);
  EXPECT_EQ(again.Lambda2_UVW_Given, read.Lambda2_UVW_Given);
  EXPECT_EQ(again.Absorption[0], read.Absorption[0]);
  EXPECT_EQ(again.Iabscor, read.Iabscor);
}

// The fixture's third phase has four form-factor model atoms (Ni1, Mo1, Cu1,
// Zn1, numbered 1 to 4 in their Spc column); the reader holds at most 50
// models, so thirteen loads pile up past that if a load keeps the models of
// the one before.
TEST_F(Editor_Files_Test, EveryLoadOfOneSessionGivesTheJobOfTheFirst) {
  open_editor();
  std::string first;
  for (int k = 1; k <= 13; ++k) {
    SCOPED_TRACE("load " + std::to_string(k));
    fs::copy_file(fixture_path("atom_kinds.vmf"), "ak.vmf", fs::copy_options::overwrite_existing);
    load("ak");
    ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
    ASSERT_TRUE(Save_Job());
    if (k == 1) first = read_file("ak.vmf");
    ASSERT_EQ(read_file("ak.vmf"), first);
  }
}

struct Data_Extension_Case {
  const char* name;
  std::vector<const char*> data_files;  // beside si.vmf
  const char* written;                  // the data-file line of the saved file
  bool readable;                        // by the refinement's reader
};
void PrintTo(const Data_Extension_Case& c, std::ostream* os) { *os << c.name; }

class Editor_Data_Extension_Test : public Editor_Test, public ::testing::WithParamInterface<Data_Extension_Case> {};

// A single-pattern file names no data file (the run takes si.dat, si.uxd, ...
// whichever exists first); its title does not begin with COMM, so the saved
// file has the NPATT header and names the data file.
TEST_P(Editor_Data_Extension_Test, SavedSinglePatternJobNamesTheDataFileTheRunWouldOpen) {
  const Data_Extension_Case& c = GetParam();
  fs::copy_file(fixture_path("single_pattern.vmf"), "si.vmf");
  for (const char* f : c.data_files) write_file(f, "");
  open_editor();
  load("si");
  ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
  ASSERT_TRUE(Save_Job());
  const std::vector<std::string> lines = split_lines(read_file("si.vmf"));
  const auto head = std::find(lines.begin(), lines.end(), "!File names of data(patterns) files");
  ASSERT_NE(head, lines.end()) << read_file("si.vmf");
  EXPECT_EQ(*(head + 1), c.written);
  std::string why;
  EXPECT_EQ(read_as_refinement("si", why), c.readable) << why;
}

INSTANTIATE_TEST_SUITE_P(Files, Editor_Data_Extension_Test,
                         ::testing::Values(Data_Extension_Case{"Dat", {"si.dat"}, "si.dat", true},
                                           Data_Extension_Case{"Uxd", {"si.uxd"}, "si.uxd", true},
                                           Data_Extension_Case{"Xrdml", {"si.xrdml"}, "si.xrdml", true},
                                           Data_Extension_Case{"DatBeforeCsv", {"si.csv", "si.dat"}, "si.dat", true},
                                           Data_Extension_Case{"None", {}, "si", false}),
                         [](const auto& p) { return std::string(p.param.name); });

// The first lines of the fixture: the reader runs out of lines in the middle.
std::string truncated_fixture() {
  const std::vector<std::string> lines = split_lines(read_file(fixture_path("negative_background.vmf")));
  std::string text;
  for (std::size_t k = 0; k < 30 && k < lines.size(); ++k) text += lines[k] + "\n";
  return text;
}

TEST_F(Editor_Files_Test, TruncatedFileNamesFileAndLineAndIsNeverWritten) {
  const std::string text = truncated_fixture();
  write_file("cut.vmf", text);
  open_editor();
  load("cut");
  EXPECT_TRUE(Editor_State().Load_Failed);
  const std::vector<std::string> boxes = transcript_with("box ");
  ASSERT_EQ(boxes.size(), 1u) << backend_.transcript_text();
  EXPECT_NE(boxes[0].find("cut.vmf"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("line"), std::string::npos) << boxes[0];
  EXPECT_FALSE(Editor_State().Buttons_Enabled);
  Mark_Job_Changed();  // even a dialog's OK on the half-read job is never written
  backend_.clear_transcript();
  Close_Job();
  EXPECT_EQ(read_file("cut.vmf"), text);
  EXPECT_TRUE(transcript_with("box ").empty()) << backend_.transcript_text();
  // Exit through the program's loop: the settings are written, the job not.
  load("cut");
  Mark_Job_Changed();
  backend_.push_events({ui::Message::menu(kCommandExit)});
  arguments({"cut.vmf"});
  Editor_Main();
  EXPECT_TRUE(Editor_State().Program_Ended);
  EXPECT_EQ(read_file("cut.vmf"), text);
  EXPECT_TRUE(fs::exists(".zts/tesmo.set"));
  EXPECT_EQ(g_stops, 0);
}

TEST_F(Editor_Files_Test, CancelledSaveAsWritesNothing) {
  copy_example("xray_hexagonal");
  open_editor();
  load("xray_hexagonal");
  const std::string before = read_file("xray_hexagonal.vmf");
  const auto files_before = std::distance(fs::directory_iterator("."), fs::directory_iterator());
  backend_.push_file_answer(std::nullopt);
  Save_Job_As();
  EXPECT_EQ(read_file("xray_hexagonal.vmf"), before);
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), files_before);
  EXPECT_EQ(Editor_State().Control_File_Code, "xray_hexagonal");
  // Confirmed into another folder: the code and the last folder follow.
  fs::create_directories("other");
  backend_.push_file_answer(dir() + "/other/copy.vmf");
  Save_Job_As();
  EXPECT_TRUE(fs::exists("other/copy.vmf"));
  EXPECT_EQ(Editor_State().Control_File_Code, dir() + "/other/copy");
  EXPECT_EQ(Editor_State().Last_Directory, dir() + "/other");
  EXPECT_EQ(Status_Texts()[0], dir() + "/other/copy");
}

struct Drop_Case {
  const char* name;
  std::vector<int> answers;
  bool dropped;
  bool written;
};
void PrintTo(const Drop_Case& c, std::ostream* os) { *os << c.name; }

class Editor_Drop_Test : public Editor_Test, public ::testing::WithParamInterface<Drop_Case> {};

TEST_P(Editor_Drop_Test, CloseOfAChangedJobAsks) {
  copy_example("xray_hexagonal");
  open_editor();
  load("xray_hexagonal");
  const std::string before = read_file("xray_hexagonal.vmf");
  refine::job::Job().Files.Title = "Changed title";
  Mark_Job_Changed();
  for (int a : GetParam().answers) backend_.push_box_answer(a);
  backend_.clear_transcript();
  Close_Job();
  const std::vector<std::string> boxes = transcript_with("box ");
  ASSERT_EQ(boxes.size(), GetParam().answers.size()) << backend_.transcript_text();
  EXPECT_NE(boxes[0].find("xray_hexagonal.vmf was changed since it was loaded or saved.\\nSave the changes?"),
            std::string::npos)
      << boxes[0];
  if (boxes.size() > 1) {
    EXPECT_NE(boxes[1].find("Drop the changes of xray_hexagonal.vmf?"), std::string::npos) << boxes[1];
  }
  EXPECT_EQ(Editor_State().Control_File_Code.empty(), GetParam().dropped);
  const std::string after = read_file("xray_hexagonal.vmf");
  EXPECT_EQ(after != before, GetParam().written);
  if (GetParam().written) {
    EXPECT_EQ(split_lines(after)[0], "Changed title");
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, Editor_Drop_Test,
                         ::testing::Values(Drop_Case{"YesSaves", {ui::kAnswerYes}, true, true},
                                           Drop_Case{"NoThenYesDrops", {ui::kAnswerNo, ui::kAnswerYes}, true, false},
                                           Drop_Case{"NoThenNoKeeps", {ui::kAnswerNo, ui::kAnswerNo}, false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Editor_Files_Test, UnchangedJobClosesWithoutQuestionOrWrite) {
  copy_example("xray_hexagonal");
  open_editor();
  load("xray_hexagonal");
  const std::string before = read_file("xray_hexagonal.vmf");
  backend_.clear_transcript();
  Close_Job();
  EXPECT_TRUE(transcript_with("box ").empty());
  EXPECT_EQ(read_file("xray_hexagonal.vmf"), before);
  EXPECT_EQ(Status_Texts()[0], " ");
  EXPECT_EQ(Status_Texts()[1], "Profiles:  0");
  EXPECT_EQ(Status_Texts()[2], "Phases:  0");
  EXPECT_FALSE(Editor_State().Buttons_Enabled);
}

TEST_F(Editor_Files_Test, OutsideRewritesAskOnceAndSaveIsQuiet) {
  copy_example("xray_hexagonal");
  open_editor();
  load("xray_hexagonal");
  const std::int64_t loaded = Editor_State().Control_File_Stamp.Seconds;
  auto questions = [&] { return transcript_with("Re-load VMF File?").size(); };
  backend_.clear_transcript();
  Check_External_Change();
  EXPECT_EQ(questions(), 0u);
  // The same time, another size.
  write_file("xray_hexagonal.vmf", read_file("xray_hexagonal.vmf") + "\n");
  set_file_time("xray_hexagonal.vmf", loaded);
  backend_.push_box_answer(ui::kAnswerNo);
  Check_External_Change();
  Check_External_Change();
  EXPECT_EQ(questions(), 1u) << backend_.transcript_text();
  // An older copy put in place, of the same size.
  set_file_time("xray_hexagonal.vmf", loaded - 3600);
  backend_.push_box_answer(ui::kAnswerNo);
  Check_External_Change();
  Check_External_Change();
  EXPECT_EQ(questions(), 2u) << backend_.transcript_text();
  // A newer one, answered Yes: read again, and quiet after.
  copy_example("xray_hexagonal");
  set_file_time("xray_hexagonal.vmf", loaded + 7200);
  backend_.push_box_answer(ui::kAnswerYes);
  Check_External_Change();
  Check_External_Change();
  EXPECT_EQ(questions(), 3u);
  EXPECT_FALSE(Editor_State().Load_Failed);
  // The editor's own write is not reported.
  ASSERT_TRUE(Save_Job());
  Check_External_Change();
  EXPECT_EQ(questions(), 3u) << backend_.transcript_text();
}

TEST_F(Editor_Files_Test, ReloadReadsAgainQuietlyAndKeepsTheStamp) {
  copy_example("xray_hexagonal");
  open_editor();
  load("xray_hexagonal");
  const File_Stamp stamp = Editor_State().Control_File_Stamp;
  std::vector<std::string> lines = split_lines(read_file("xray_hexagonal.vmf"));
  lines[0] = "Edited outside";
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  write_file("xray_hexagonal.vmf", text);
  backend_.clear_transcript();
  Reload_Job();
  EXPECT_EQ(std::string(refine::job::Job().Files.Title.trimmed()), "Edited outside");
  EXPECT_EQ(Editor_State().Control_File_Stamp, stamp);
  EXPECT_TRUE(transcript_with("box ").empty());
  // A file cut short: nothing is shown, and the half-read job is not saved.
  lines.resize(20);
  text.clear();
  for (const std::string& l : lines) text += l + "\n";
  write_file("xray_hexagonal.vmf", text);
  Reload_Job();
  EXPECT_TRUE(Editor_State().Load_Failed);
  EXPECT_FALSE(Editor_State().Buttons_Enabled) << "no dialog on the half-read job";
  EXPECT_TRUE(transcript_with("box ").empty()) << backend_.transcript_text();
  EXPECT_FALSE(Save_Job());
  EXPECT_EQ(read_file("xray_hexagonal.vmf"), text);
}

// A damaged file opened from the menu over a good job: the job areas hold
// what the reader left, so the dialogs are closed to it and the status bar
// names the file that failed; Reload of the mended file opens them again.
struct Damage_Case {
  const char* name;
  int keep_lines;    // the first lines kept (0: all; -1: none, an empty file)
  int line;          // a line to change (1-based; 0: none)
  const char* text;  // its new text
};
void PrintTo(const Damage_Case& c, std::ostream* os) { *os << c.name; }

class Editor_Damaged_Open_Test : public Editor_Test, public ::testing::WithParamInterface<Damage_Case> {
 protected:
  // The last text the window's status bar shows in its first part.
  std::string shown_code() const {
    std::string shown;
    for (const std::string& l : backend_.transcript())
      if (l.rfind("status bar 30200 part 1 ", 0) == 0) shown = l.substr(24);
    return shown;
  }
};

TEST_P(Editor_Damaged_Open_Test, GreysTheDialogsNamesTheFileAndReloadOpensThemAgain) {
  copy_example("xray_hexagonal");
  const std::string good = read_file("xray_hexagonal.vmf");
  std::vector<std::string> lines = split_lines(good);
  const Damage_Case& c = GetParam();
  if (c.line > 0) lines[static_cast<std::size_t>(c.line - 1)] = c.text;
  if (c.keep_lines > 0) lines.resize(static_cast<std::size_t>(c.keep_lines));
  std::string damaged;
  if (c.keep_lines >= 0)
    for (const std::string& l : lines) damaged += l + "\n";
  write_file("damaged.vmf", damaged);
  open_editor();
  load("xray_hexagonal");
  ASSERT_TRUE(Editor_State().Buttons_Enabled);
  backend_.clear_transcript();
  backend_.push_file_answer(dir() + "/damaged.vmf");
  Open_Job();
  const std::vector<std::string> boxes = transcript_with("box ");
  ASSERT_EQ(boxes.size(), 1u) << backend_.transcript_text();
  EXPECT_NE(boxes[0].find(dir() + "/damaged.vmf"), std::string::npos) << boxes[0];
  EXPECT_TRUE(Editor_State().Load_Failed);
  EXPECT_FALSE(Editor_State().Buttons_Enabled);
  EXPECT_EQ(shown_code(), ui::quoted(dir() + "/damaged"));
  EXPECT_FALSE(Save_Job());
  EXPECT_EQ(read_file("damaged.vmf"), damaged);
  write_file("damaged.vmf", good);
  Reload_Job();
  EXPECT_FALSE(Editor_State().Load_Failed);
  EXPECT_TRUE(Editor_State().Buttons_Enabled);
  EXPECT_EQ(refine::job::Phase(1).Nat, 2);
}

INSTANTIATE_TEST_SUITE_P(Damages, Editor_Damaged_Open_Test,
                         ::testing::Values(Damage_Case{"CutInTheAtoms", 52, 0, ""},
                                           Damage_Case{"LetterInTheAtomCount", 0, 40,
                                                       "  2x   0   0   0   0   0   0        611.7678   0   0"},
                                           Damage_Case{"MoreAtomsThanLines", 0, 40,
                                                       "  40   0   0   0   0   0   0        611.7678   0   0"},
                                           Damage_Case{"Empty", -1, 0, ""}),
                         [](const auto& p) { return std::string(p.param.name); });

// A Save As or a first Save to a path that cannot be written: told, nothing
// left there, and the job keeps the file it had (a new job none, so that the
// next Save asks for a name again).
TEST_F(Editor_Files_Test, FailedSaveAsKeepsTheJobsOwnFile) {
  copy_example("xray_hexagonal");
  write_file("plain", "a file, not a folder");
  open_editor();
  load("xray_hexagonal");
  const std::string before = read_file("xray_hexagonal.vmf");
  Editor_State().Last_Directory = dir();
  refine::job::Job().Files.Title = "Changed title";
  Mark_Job_Changed();
  backend_.clear_transcript();
  backend_.push_file_answer(dir() + "/plain/copy.vmf");
  Save_Job_As();
  const std::vector<std::string> boxes = transcript_with("box ");
  ASSERT_EQ(boxes.size(), 1u) << backend_.transcript_text();
  EXPECT_NE(boxes[0].find(dir() + "/plain/copy.vmf cannot be written"), std::string::npos) << boxes[0];
  EXPECT_EQ(read_file("plain"), "a file, not a folder");
  EXPECT_EQ(Editor_State().Control_File_Code, "xray_hexagonal");
  EXPECT_EQ(Editor_State().Last_Directory, dir());
  EXPECT_EQ(Status_Texts()[0], "xray_hexagonal");
  EXPECT_TRUE(Editor_State().Changed_Flag);
  EXPECT_EQ(read_file("xray_hexagonal.vmf"), before);
  ASSERT_TRUE(Save_Job());
  EXPECT_EQ(split_lines(read_file("xray_hexagonal.vmf"))[0], "Changed title");
}

TEST_F(Editor_Files_Test, FailedFirstSaveOfANewJobAsksForANameAgain) {
  write_file("plain", "a file, not a folder");
  open_editor();
  New_Job();
  refine::job::Job().Control.Nph = 1;  // a job with no phase is never written
  backend_.clear_transcript();
  backend_.push_file_answer(dir() + "/plain/new.vmf");
  EXPECT_FALSE(Save_Job());
  EXPECT_EQ(Editor_State().Control_File_Code, "");
  backend_.push_file_answer(dir() + "/new.vmf");
  EXPECT_TRUE(Save_Job());
  EXPECT_EQ(transcript_with("selector save").size(), 2u) << backend_.transcript_text();
  EXPECT_EQ(split_lines(read_file("new.vmf"))[0], "COMM");
  EXPECT_EQ(Editor_State().Control_File_Code, dir() + "/new");
}

// What the writer writes after a load, and the lines of it that state the
// refinement: the Aut line under its header, the refined-parameter count and
// the chiral fraction of phase 2 with its codeword.
struct Unrefined_Case {
  const char* name;
  float phase1_scale_code;  // set after the load (0: the load's codes kept)
  const char* aut_line;
  const char* count_line;
  const char* chiral_line;
};
void PrintTo(const Unrefined_Case& c, std::ostream* os) { *os << c.name; }

class Editor_Unrefined_Save_Test : public Editor_Test, public ::testing::WithParamInterface<Unrefined_Case> {};

std::string line_after(const std::vector<std::string>& lines, const std::string& head) {
  const auto at = std::find(lines.begin(), lines.end(), head);
  return at == lines.end() || at + 1 == lines.end() ? "<no " + head + ">" : *(at + 1);
}

std::string line_with(const std::vector<std::string>& lines, const std::string& part) {
  const auto at =
      std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  return at == lines.end() ? "<no " + part + ">" : *at;
}

// The file states Aut 0, 0 refined parameters and the chiral codeword 51:
// a calculation that the run keeps unrefined. Written back with its codes as
// read it stays one; a code the user sets is numbered by the editor's rule
// (numbers in the walk's order, gaps closed: the scale 1, the chiral 5 -> 2).
TEST_P(Editor_Unrefined_Save_Test, WritesTheRefinementTheCodesState) {
  const Unrefined_Case& c = GetParam();
  fs::copy_file(fixture_path("magnetic_phases.vmf"), "mag.vmf");
  write_file("mag.int", "");
  open_editor();
  load("mag");
  ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
  EXPECT_TRUE(refine::job::Job().Control.Aut) << "the editor numbers codes while editing";
  if (c.phase1_scale_code != 0.0f) refine::job::Phase_Slot(1, 1, 1).Code = c.phase1_scale_code;
  for (const char* name : {"first.vmf", "second.vmf"}) {
    SCOPED_TRACE(name);
    std::string text;
    ASSERT_TRUE(Write_Job_File(name, text)) << text;
    const std::vector<std::string> lines = split_lines(read_file(name));
    EXPECT_EQ(line_after(lines, "!Nph Dum Ias Nre Cry Opt Aut"), c.aut_line);
    EXPECT_EQ(line_with(lines, "!Number of refined parameters"), c.count_line);
    EXPECT_EQ(line_after(lines, "! Chiral fraction + code"), c.chiral_line);
    EXPECT_TRUE(refine::job::Job().Control.Aut);
  }
  EXPECT_EQ(read_file("second.vmf"), read_file("first.vmf"));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Editor_Unrefined_Save_Test,
    ::testing::Values(Unrefined_Case{"AsLoaded", 0.0f, "   3   0   0   0   0   0   0",
                                     "       0    !Number of refined parameters", "       0.30000      51.00000"},
                      Unrefined_Case{"ScaleOfPhase1Refined", 11.0f, "   3   0   0   0   0   0   1",
                                     "       2    !Number of refined parameters", "       0.30000      21.00000"}),
    [](const auto& p) { return std::string(p.param.name); });

// The run's reader takes Nph 0 as one phase and stops on its missing block:
// every way of saving refuses the job, says why and leaves the files alone;
// a new job is refused before a name is asked for.
TEST_F(Editor_Files_Test, JobWithoutPhaseIsRefusedAndTheEarlierFileKept) {
  constexpr const char* kRefusal = "The job has no phase: a control file needs at least one; nothing is saved";
  copy_example("xray_hexagonal");
  open_editor();
  load("xray_hexagonal");
  const std::string before = read_file("xray_hexagonal.vmf");
  refine::job::Job().Control.Nph = 0;  // its only phase deleted
  Mark_Job_Changed();
  backend_.clear_transcript();
  EXPECT_FALSE(Save_Job());
  backend_.push_file_answer(dir() + "/copy.vmf");
  Save_Job_As();
  std::string text;
  EXPECT_FALSE(Write_Job_File("direct.vmf", text));
  EXPECT_EQ(text, kRefusal);
  const std::vector<std::string> boxes = transcript_with("box ");
  ASSERT_EQ(boxes.size(), 2u) << backend_.transcript_text();
  for (const std::string& box : boxes) EXPECT_NE(box.find(kRefusal), std::string::npos) << box;
  EXPECT_EQ(read_file("xray_hexagonal.vmf"), before);
  EXPECT_FALSE(fs::exists("copy.vmf"));
  EXPECT_FALSE(fs::exists("direct.vmf"));
  EXPECT_TRUE(Editor_State().Changed_Flag);
  EXPECT_EQ(Editor_State().Control_File_Code, "xray_hexagonal");
  Editor_State().Changed_Flag = false;
  New_Job();
  backend_.clear_transcript();
  backend_.push_file_answer(dir() + "/new.vmf");
  EXPECT_FALSE(Save_Job());
  EXPECT_TRUE(transcript_with("selector save").empty()) << backend_.transcript_text();
  ASSERT_EQ(transcript_with("box ").size(), 1u) << backend_.transcript_text();
  EXPECT_FALSE(fs::exists("new.vmf"));
}

TEST_F(Editor_Files_Test, MissingFileClearsTheCode) {
  open_editor();
  load("absent");
  EXPECT_EQ(Editor_State().Control_File_Code, "");
  const std::vector<std::string> boxes = transcript_with("box ");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("The required input file wasn't found: absent.vmf"), std::string::npos) << boxes[0];
}

TEST_F(Editor_Files_Test, NewJobIsChangedAndAsksBeforeOpenReplacesIt) {
  copy_example("xray_hexagonal");
  open_editor();
  New_Job();
  EXPECT_TRUE(Editor_State().New_Job_Flag);
  EXPECT_TRUE(Editor_State().Changed_Flag);
  EXPECT_TRUE(Editor_State().Buttons_Enabled);
  EXPECT_EQ(std::string(refine::job::Job().Files.Title.trimmed()), "COMM");
  backend_.push_file_answer(dir() + "/xray_hexagonal.vmf");
  backend_.push_box_answer(ui::kAnswerNo);
  backend_.push_box_answer(ui::kAnswerNo);
  Open_Job();
  EXPECT_EQ(Editor_State().Control_File_Code, "") << "No and No keep the new job";
  backend_.push_file_answer(dir() + "/xray_hexagonal.vmf");
  backend_.push_box_answer(ui::kAnswerNo);
  backend_.push_box_answer(ui::kAnswerYes);
  Open_Job();
  EXPECT_EQ(Editor_State().Control_File_Code, dir() + "/xray_hexagonal");
  EXPECT_EQ(Editor_State().Last_Directory, dir());
  EXPECT_EQ(refine::job::Job().Control.Nph, 1);
}

}  // namespace
}  // namespace editor::test
