// The shell, headless: the command line, the dialog's starting values, a
// scripted session (start with a job code, Browse, Run, Exit) whose
// transcript equals a golden one, the Run validation, the format list's
// field states, the close request and help.
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/os_process.h"
#include "tools/space_group_check/quendal_shell.h"
#include "tools/space_group_check/tests/test_quendal_support.h"

namespace quendal::testing {
namespace {

namespace ui = platform::ui;

struct Command_Case {
  const char* name;
  std::vector<std::string> arguments;
  const char* input_file;
  const char* code;
  const char* folder;  // the job folder under the test folder ("" the test folder)
};

std::ostream& operator<<(std::ostream& os, const Command_Case& c) { return os << c.name; }

class Quendal_Command_Line : public Quendal_Test, public ::testing::WithParamInterface<Command_Case> {};

TEST_P(Quendal_Command_Line, GivesInputFileCodeAndFolder) {
  const Command_Case& c = GetParam();
  fs::create_directories("dir");
  Selection_Settings().working_directory = dir_.string() + "/";
  Get_Command_Line(c.arguments);
  const Selection_Settings_Type& s = Selection_Settings();
  EXPECT_EQ(s.input_file, c.input_file);
  EXPECT_EQ(s.code, c.code);
  const fs::path folder = *c.folder == '\0' ? dir_ : dir_ / c.folder;
  EXPECT_EQ(fs::current_path(), folder);
  // The job folder as the argument names it (the working folder without one).
  EXPECT_EQ(s.job_directory, *c.folder == '\0' ? dir_.string() + "/" : std::string(c.folder) + "/");
}

const Command_Case kCommandLines[] = {
    {"None", {}, "", "", ""},
    {"CodeOnly", {"job"}, "job.tvl", "job", ""},
    {"FolderAndExtension", {"dir/job.dat"}, "job.dat", "job", "dir"},
    {"DottedName", {"dir/run.2.tvl"}, "run.2.tvl", "run.2", "dir"},
    {"QuotedBlanks", {"dir/my job.tvl"}, "my job.tvl", "my job", "dir"},
};
INSTANTIATE_TEST_SUITE_P(Table, Quendal_Command_Line, ::testing::ValuesIn(kCommandLines),
                         [](const ::testing::TestParamInfo<Command_Case>& i) { return std::string(i.param.name); });

TEST_F(Quendal_Test, TheDialogStartsWithTheDefaults) {
  Initialise_Program();
  Settings_To_Dialog();
  const ui::Dialog* d = ui::modeless_dialog(kDialog);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->caption(), "Quendal Program");
  EXPECT_EQ(d->get_check_box(kCentredCheck), true);
  EXPECT_EQ(Selected_Entry(kFormatList), 1);
  EXPECT_EQ(Selected_Entry(kCrystalSystemList), 1);
  EXPECT_EQ(Get_Text(kSigmaField), "3.00");
  EXPECT_EQ(Get_Text(kThresholdField), "3.00");
  EXPECT_EQ(Get_Text(kWavelengthField), "0.0000");  // the resource's text: no wavelength yet
  EXPECT_EQ(Get_Text(kCellField), "");
  EXPECT_TRUE(Field_Enabled(kSigmaField));
  EXPECT_FALSE(Field_Enabled(kMaxAngleField));
}

TEST_F(Quendal_Test, CellAndWavelengthAreShownOnlyWhenSet) {
  Initialise_Program();
  Selection_Settings().cell_lengths = {0.1f, 0.05f, 0.0f};
  Selection_Settings().wavelength = 0.05f;
  Settings_To_Dialog();
  EXPECT_EQ(Get_Text(kCellField), "");
  EXPECT_EQ(Get_Text(kWavelengthField), "0.0000");
  Selection_Settings().cell_lengths = {5.0f, 6.0f, 7.0f};
  Selection_Settings().cell_angles = {90.0f, 100.5f, 90.0f};
  Selection_Settings().wavelength = 1.54056f;
  Settings_To_Dialog();
  EXPECT_EQ(Get_Text(kCellField), "5.0000  6.0000  7.0000  90.000 100.500  90.000");
  EXPECT_EQ(Get_Text(kWavelengthField), "1.5406");
}

// Settings that fill or overflow the display formats of their fields (F8.4
// cell lengths side by side, "(f4.2)" for n_sigma, "(f8.2)", "(f8.4)") still
// show apart and read back at Run; values that fit keep the formats.
struct Wide_Value_Case {
  const char* name;
  const char* lines;  // of the input file after "FILE x.hkl"
  int field;
  const char* shown;
};

std::ostream& operator<<(std::ostream& os, const Wide_Value_Case& c) { return os << c.name; }

class Quendal_Wide_Value : public Quendal_Test, public ::testing::WithParamInterface<Wide_Value_Case> {};

TEST_P(Quendal_Wide_Value, IsShownApartAndReadBackAtRun) {
  const Wide_Value_Case& c = GetParam();
  Initialise_Program();
  write_text("job.tvl", std::string("FILE x.hkl\nSYST O\n") + c.lines);
  Selection_Settings().input_file = "job.tvl";
  Read_Input_File();
  const Selection_Settings_Type before = Selection_Settings();
  Settings_To_Dialog();
  EXPECT_EQ(Get_Text(c.field), c.shown);
  ASSERT_TRUE(Settings_From_Dialog()) << h_.transcript_text();
  const Selection_Settings_Type& s = Selection_Settings();
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(s.cell_lengths[i], before.cell_lengths[i]);
    EXPECT_FLOAT_EQ(s.cell_angles[i], before.cell_angles[i]);
  }
  EXPECT_FLOAT_EQ(s.n_sigma, before.n_sigma);
  EXPECT_FLOAT_EQ(s.threshold_percent, before.threshold_percent);
  EXPECT_FLOAT_EQ(s.n_fwhm, before.n_fwhm);
}

const Wide_Value_Case kWideValues[] = {
    {"CellFittingItsFields", "CELL 5 6 7 90 100.5 90\n", kCellField, "5.0000  6.0000  7.0000  90.000 100.500  90.000"},
    {"CellLengthsOf100AOrMore", "CELL 102.2 106.1 108.3 90 90 90\n", kCellField,
     "102.2000 106.1000 108.3000  90.000  90.000  90.000"},
    {"CellLengthOver1000A", "CELL 1002.5 6.1 8.3 90 90 90\n", kCellField,
     "1002.5000  6.1000  8.3000  90.000  90.000  90.000"},
    {"SigmaMultiplierOf10", "CELL 10.2 6.1 8.3 90 90 90\nNSIG 10\n", kSigmaField, "10.00"},
    {"ThresholdOverItsField", "CELL 10.2 6.1 8.3 90 90 90\nTHRE 123456\n", kThresholdField, "123456.00"},
    {"FwhmsOverTheirField", "CELL 10.2 6.1 8.3 90 90 90\nPOWD\nDFWH 1000\n", kFwhmField, "1000.0000"},
};
INSTANTIATE_TEST_SUITE_P(Table, Quendal_Wide_Value, ::testing::ValuesIn(kWideValues),
                         [](const ::testing::TestParamInfo<Wide_Value_Case>& i) { return std::string(i.param.name); });

// A whole session as the user runs it; the transcript (folders replaced by
// names) equals the golden one, and the Info Window shows the report's lines.
TEST_F(Quendal_Test, AScriptedSessionGivesTheGoldenTranscript) {
  fs::create_directories("jobs");
  fs::copy_file(data_dir() / "pnma.hkl", "jobs/pnma.hkl");
  write_text("jobs/job.tvl", "TITL scripted session\nSYST O\nCELL 11.2 6.9 8.4 90 90 90\n");
  h_.push_event(ui::Message::push_button(kDialog, kBrowseButton));
  h_.push_file_answer((dir_ / "jobs/pnma.hkl").string());
  h_.push_event(ui::Message::push_button(kDialog, kRunButton));
  h_.push_event(ui::Message::push_button(kDialog, kExitButton));
  EXPECT_EQ(Quendal_Main({"jobs/job"}), 0);
  std::string text = h_.transcript_text();
  const std::string folder = dir_.string();
  for (std::size_t at; (at = text.find(folder)) != std::string::npos;) text.replace(at, folder.size(), "<test>");
  // The Info Window's positions follow the folder's length: left out.
  text = std::regex_replace(text, std::regex("text 1 at [0-9]+:"), "text 1 at #:");
  EXPECT_EQ(text, read_text(data_dir() / "session_transcript.txt"));
  // The Info Window holds the report's lines that go to both.
  const std::string spg = read_text(dir_ / "jobs/job.spg");
  EXPECT_NE(spg.find(" => LIST OF POSSIBLE SPACE GROUPS, a total of  17 groups are possible"), std::string::npos);
  EXPECT_NE(text.find("LIST OF POSSIBLE SPACE GROUPS, a total of  17 groups are possible"), std::string::npos);
  EXPECT_NE(text.find("Program finished OK!"), std::string::npos);
}

TEST_F(Quendal_Test, RunRefusesABadCellAndAMissingFile) {
  Initialise_Program();
  Settings_To_Dialog();
  Put_Text(kCellField, "5 5 5 90 90");
  Put_Text(kReflectionFileField, "x.hkl");
  EXPECT_FALSE(Settings_From_Dialog());
  EXPECT_EQ(Selection_Settings().error_flag, 1);
  EXPECT_EQ(transcript_with("Bad Cell Parameters!").size(), 1u);
  Put_Text(kCellField, "5 5 5 90 90 90 7");
  EXPECT_FALSE(Settings_From_Dialog());
  EXPECT_EQ(transcript_with("Bad Cell Parameters!").size(), 2u);
  Put_Text(kCellField, "5 5 5 90 90 90");
  Put_Text(kReflectionFileField, "");
  EXPECT_FALSE(Settings_From_Dialog());
  EXPECT_EQ(transcript_with("Please, Check your Input Information. Try again!").size(), 1u);
  Put_Text(kReflectionFileField, "x.hkl");
  Put_Text(kThresholdField, "three");
  EXPECT_FALSE(Settings_From_Dialog());
  EXPECT_EQ(transcript_with("Please, Check your Input Information. Try again!").size(), 2u);
  Put_Text(kThresholdField, "2.5");
  if (ui::Dialog* d = ui::modeless_dialog(kDialog)) d->put_check_box(kCentredCheck, false);
  Select_Entry(kCrystalSystemList, 7);
  EXPECT_TRUE(Settings_From_Dialog());
  EXPECT_EQ(Selection_Settings().centred_letter, 'N');
  EXPECT_FALSE(Selection_Settings().check_centred);
  EXPECT_EQ(Selection_Settings().crystal_system, ' ');
  EXPECT_FLOAT_EQ(Selection_Settings().threshold_percent, 2.5f);
  EXPECT_FLOAT_EQ(Selection_Settings().cell_lengths[2], 5.0f);
}

TEST_F(Quendal_Test, TheFormatListSwitchesTheFieldsAndACloseRequestLeavesAtOnce) {
  Initialise_Program();
  h_.push_edit({kFormatList, 0, 0, 4});
  h_.push_edit({kFormatList, 0, 0, 2});
  h_.push_event(ui::Message::close(kDialog));
  bool powder_seen = false;
  // The loop ends on the close request, without the closing lines.
  Run_Selection_Dialog();
  powder_seen = Selection_Settings().format_code == 1 && !Selection_Settings().powder;
  EXPECT_TRUE(powder_seen);
  EXPECT_TRUE(Field_Enabled(kSigmaField));
  EXPECT_TRUE(transcript_with("Program finished OK!").empty());
}

TEST_F(Quendal_Test, HelpNeedsTheInstallationFolderAndNamesAMissingFile) {
  Initialise_Program();
  Selection_Settings().suite_directory.clear();
  h_.push_event(ui::Message::push_button(kDialog, 9));
  h_.push_event(ui::Message::push_button(kDialog, kExitButton));
  Run_Selection_Dialog();
  EXPECT_TRUE(transcript_with("Help").empty());
  h_.clear_transcript();
  Selection_Settings().suite_directory = (dir_ / "suite").string();
  h_.push_event(ui::Message::push_button(kDialog, 9));
  h_.push_event(ui::Message::push_button(kDialog, kExitButton));
  Run_Selection_Dialog();
  EXPECT_EQ(transcript_with("Help file not found: " + (dir_ / "suite/Html/quendal.html").string()).size(), 1u)
      << h_.transcript_text();
  // With the file there, the browser is started with the path as its argument.
  fs::create_directories(dir_ / "suite/Html");
  write_text(dir_ / "suite/Html/quendal.html", "<html></html>");
  ::setenv("BROWSER", "my-browser --new-window", 1);
  platform::os::ScopedProcessRunner use(h_.process_runner());
  h_.clear_transcript();
  h_.push_event(ui::Message::push_button(kDialog, 9));
  h_.push_event(ui::Message::push_button(kDialog, kExitButton));
  Run_Selection_Dialog();
  ::unsetenv("BROWSER");
  EXPECT_EQ(transcript_with("my-browser").size(), 1u) << h_.transcript_text();
  EXPECT_EQ(transcript_with("--new-window").size(), 1u);
}

// Browse, Run, Browse again, Run: the second Browse shows the threshold the
// user gave (3 %), not the intensity minimum of the first run, and the second
// run selects the reference's eight groups of p21c.hkl again.
TEST_F(Quendal_Test, ASecondRunKeepsTheThresholdInPercent) {
  fs::create_directories("jobs");
  fs::copy_file(data_dir() / "p21c.hkl", "jobs/p21c.hkl");
  write_text("jobs/job.tvl", "TITL two runs\nSYST M\nCELL 10.3 7.9 12.1 90 104.3 90\n");
  for (int run = 0; run < 2; ++run) {
    h_.push_event(ui::Message::push_button(kDialog, kBrowseButton));
    h_.push_file_answer((dir_ / "jobs/p21c.hkl").string());
    h_.push_event(ui::Message::push_button(kDialog, kRunButton));
  }
  h_.push_event(ui::Message::push_button(kDialog, kExitButton));
  EXPECT_EQ(Quendal_Main({"jobs/job"}), 0);
  EXPECT_FLOAT_EQ(Selection_Settings().threshold_percent, 3.0f);
  const std::string spg = read_text(dir_ / "jobs/job.spg");
  EXPECT_NE(spg.find("                Threshold in %      :     3.00"), std::string::npos) << spg;
  EXPECT_NE(spg.find("    Minimum (for observed)      :     269.4315"), std::string::npos) << spg;
  EXPECT_NE(spg.find(" => LIST OF POSSIBLE SPACE GROUPS, a total of   8 groups are possible"), std::string::npos)
      << spg;
  EXPECT_EQ(transcript_with("a total of   8 groups are possible").size(), 2u);
}

// The data kind and layout of an input file as the dialog shows them and
// Run reads them back: each HKL_ line (or none) without POWD selects its
// single-crystal entry, and with POWD the powder entry, whatever the code.
struct Format_Case {
  const char* name;
  const char* code_line;
  int entry;        // of the format list 1024 without POWD
  int format_code;  // as Run reads it back, with or without POWD
};

std::ostream& operator<<(std::ostream& os, const Format_Case& c) { return os << c.name; }

class Quendal_Input_Format : public Quendal_Test, public ::testing::WithParamInterface<Format_Case> {};

TEST_P(Quendal_Input_Format, SelectsItsEntryAndFields) {
  const Format_Case& c = GetParam();
  for (const bool powder : {false, true}) {
    SCOPED_TRACE(powder ? "with POWD" : "without POWD");
    Reset_Quendal();
    Initialise_Program();
    write_text("job.tvl", std::string("FILE x.dat\nSYST O\nCELL 9.1 8.3 10.2 90 90 90\nANGM 60\nDFWH 2\n") +
                              c.code_line + (powder ? "POWD\n" : ""));
    Selection_Settings().input_file = "job.tvl";
    Read_Input_File();
    Settings_To_Dialog();
    EXPECT_EQ(Selected_Entry(kFormatList), powder ? 4 : c.entry);
    EXPECT_EQ(Field_Enabled(kMaxAngleField), powder);
    EXPECT_EQ(Field_Enabled(kFwhmField), powder);
    EXPECT_EQ(Field_Enabled(kSigmaField), !powder);
    if (powder) {
      EXPECT_EQ(Get_Text(kMaxAngleField), "60.0000");
      EXPECT_EQ(Get_Text(kFwhmField), "2.0000");
    }
    ASSERT_TRUE(Settings_From_Dialog()) << h_.transcript_text();
    EXPECT_EQ(Selection_Settings().powder, powder);
    EXPECT_EQ(Selection_Settings().format_code, c.format_code);
    if (powder) {
      EXPECT_FLOAT_EQ(Selection_Settings().max_angle, 60.0f);
      EXPECT_FLOAT_EQ(Selection_Settings().n_fwhm, 2.0f);
    }
  }
}

const Format_Case kInputFormats[] = {
    {"NoCode", "", 1, 0},
    {"ShelxCode", "HKL_ 0\n", 1, 0},
    {"FreeCode", "HKL_ 1\n", 2, 1},
    {"CifCode", "HKL_ 2\n", 3, 2},
};
INSTANTIATE_TEST_SUITE_P(Table, Quendal_Input_Format, ::testing::ValuesIn(kInputFormats),
                         [](const ::testing::TestParamInfo<Format_Case>& i) { return std::string(i.param.name); });

// A powder job from its input file alone, Run and Exit: the powder file is
// read as such, with the good reflections and the eight groups that cctbx's
// absence test gives on it (the reference table of the selection tests).
TEST_F(Quendal_Test, APowderInputFileRunsAsPowderData) {
  fs::copy_file(data_dir() / "p21c.pow", "p21c.pow");
  write_text("job.tvl",
             "FILE p21c.pow\nSYST M\nTHRE 3.0\nPOWD\nLAMB 1.5406\nCELL 10.3 7.9 12.1 90 104.3 90\nANGM 50\nDFWH 1.5\n");
  h_.push_event(ui::Message::push_button(kDialog, kRunButton));
  h_.push_event(ui::Message::push_button(kDialog, kExitButton));
  EXPECT_EQ(Quendal_Main({"job"}), 0);
  EXPECT_TRUE(transcript_with("Too few GOOD reflections!").empty()) << h_.transcript_text();
  const std::string spg = read_text("job.spg");
  EXPECT_NE(spg.find("                Maximum angle       :  50.0000"), std::string::npos) << spg;
  EXPECT_NE(spg.find(" => Number of good reflections  :   111"), std::string::npos) << spg;
  EXPECT_NE(spg.find(" => LIST OF POSSIBLE SPACE GROUPS, a total of   8 groups are possible"), std::string::npos)
      << spg;
  EXPECT_NE(spg.find("Hall Symbol         Merit"), std::string::npos);
}

TEST_F(Quendal_Test, AnInputFileThatEndsTheProgramGivesAFailureStatus) {
  write_text("job.tvl", "SYST\n");
  EXPECT_EQ(Quendal_Main({"job"}), 1);
  EXPECT_EQ(transcript_with("Crystallographic system was undefined!").size(), 1u);
}

}  // namespace
}  // namespace quendal::testing
