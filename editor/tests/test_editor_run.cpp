// The refinement run with the recording runner (argument vectors and folders
// of a table of jobs), a program that cannot start, a reload of what a fake
// run wrote; the viewer items against the files present, the viewers, the
// unsaved-job viewer's private file, printing through a spooler whose
// PostScript ghostscript renders, and the user tools.
#include <filesystem>
#include <string>
#include <vector>

#include "editor/tests/test_editor_support.h"

namespace editor::test {
namespace {

namespace fs = std::filesystem;
namespace os = platform::os;
namespace ui = platform::ui;

// One row of the table the run test goes through. The setup word picks a branch of prepare, and
// the remaining fields are what the recorded start must show: the argument vector, the folder the
// program is started in (empty for a job in the working directory) and whether the data file
// selector opens. An argument that begins with "DIR/" stands for a path in the test's temporary
// folder, whose name is known at run time and not when the table is built.
struct Run_Case {
  const char* name;
  const char* setup;  // which job
  std::vector<std::string> argv;
  const char* folder;
  bool data_selector;
};
// GoogleTest finds this overload by argument-dependent lookup and prints a failing row by its name
// instead of its raw bytes.
void PrintTo(const Run_Case& c, std::ostream* os) { *os << c.name; }

// The single-pattern fixture under a "COMM" title, which keeps the short
// layout when the run saves it first (the writer gives other titles the
// NPATT header).
void short_layout_job(const std::string& name) {
  // split_lines drops the line ends and the loop puts one back after each line, so the written
  // file ends in a newline whatever the fixture does.
  std::vector<std::string> lines = split_lines(read_file(fixture_path("single_pattern.vmf")));
  lines[0] = "COMM " + lines[0];
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  write_file(name, text);
}

// Editor_Test already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class Editor_Run_Table_Test : public Editor_Test, public ::testing::WithParamInterface<Run_Case> {
 protected:
  // The job of the case, loaded; the answers the run needs pushed.
  void prepare(const std::string& which) {
    // The blank is in the job's name, and the table expects "my job" as one argument, not two
    // words. The empty my.job neighbour counts by its presence, not by its content.
    if (which == "blank") {
      short_layout_job("my job.vmf");
      write_file("my job.dat", "");
      load("my job");
    } else if (which == "folder") {
      // The code loaded is "runs/xray_hexagonal", while the table expects the bare name as
      // argument and "runs" as the start folder.
      copy_example("xray_hexagonal", "runs");
      load("runs/xray_hexagonal");
    } else if (which == "int") {
      // As in the first case but with an .int neighbour in place of a .dat one; the selector must
      // stay closed for it too.
      short_layout_job("si.vmf");
      write_file("si.int", "");
      load("si");
    } else if (which == "long") {
      // The fixture keeps its own title here and no data file lies beside it, yet no selector is
      // expected.
      fs::copy_file(fixture_path("single_pattern.vmf"), "si.vmf");
      load("si");
    } else if (which == "multi") {
      // The two data files have names unlike the job's, and the expected vector holds neither of
      // them, just the program and "nba".
      fs::copy_file(fixture_path("negative_background.vmf"), "nba.vmf");
      write_file("neutron.dat", "");
      write_file("tof.int", "");
      load("nba");
    } else if (which == "chosen_here" || which == "chosen_elsewhere") {
      // No data file carries the job's name, so the run has to ask for one. The answer is queued
      // after the load, ready for the selector the run opens. A file beside the job is expected as
      // plain "scan", one in another folder with its full path, both without the extension.
      short_layout_job("si.vmf");
      load("si");
      const bool here = which == "chosen_here";
      if (!here) fs::create_directories("data");
      write_file(here ? "scan.dat" : "data/scan.dat", "");
      backend_.push_file_answer(dir() + (here ? "/scan.dat" : "/data/scan.dat"));
    }
  }
};

// The runner records the start instead of making it, so the checks compare what would have been
// started. The asserts on the load and on the number of starts come first because the later lines
// index the first start.
TEST_P(Editor_Run_Table_Test, StartsTheProgramInTheJobsFolderFromAnArgumentVector) {
  const Run_Case& c = GetParam();
  open_editor();
  prepare(c.setup);
  ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
  // This answers the question whether to re-load the job after the run; it has to be queued before
  // the run, which asks it before returning.
  backend_.push_box_answer(ui::kAnswerNo);
  // Cleared after the load, so that the counts below cover the run alone.
  backend_.clear_transcript();
  Run_Refinement_Program();
  ASSERT_EQ(runner_.started().size(), 1u) << backend_.transcript_text();
  std::vector<std::string> argv = c.argv;
  // Cutting three characters leaves the slash in place: "DIR/data/scan" becomes dir() +
  // "/data/scan".
  for (std::string& a : argv)
    if (a.rfind("DIR/", 0) == 0) a = dir() + a.substr(3);
  EXPECT_EQ(runner_.started()[0].argv, argv);
  EXPECT_EQ(runner_.start_options()[0].folder, c.folder);
  // The run has to be waited for, since the re-load question makes sense once the program has
  // finished writing.
  EXPECT_EQ(runner_.start_options()[0].wait, os::Wait::ForExit);
  EXPECT_EQ(transcript_with("Zenthrop Files (DAT, INT, etc)").size(), c.data_selector ? 1u : 0u)
      << backend_.transcript_text();
  EXPECT_EQ(transcript_with("Re-load VMF File?").size(), 1u);
  EXPECT_TRUE(Editor_State().Saved_Flag) << "the run reads the job as the editor holds it";
}

// The row names become the last part of the test names, so they must be unique and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Jobs, Editor_Run_Table_Test,
    ::testing::Values(Run_Case{"CodeWithABlank", "blank", {"zt2k", "my job"}, "", false},
                      Run_Case{"JobInAnotherFolder", "folder", {"zt2k", "xray_hexagonal"}, "runs", false},
                      Run_Case{"IntNeighbour", "int", {"zt2k", "si"}, "", false},
                      Run_Case{"LongLayoutWithoutData", "long", {"zt2k", "si"}, "", false},
                      Run_Case{"MultiPattern", "multi", {"zt2k", "nba"}, "", false},
                      Run_Case{"DataChosenBeside", "chosen_here", {"zt2k", "si", "scan"}, "", true},
                      Run_Case{"DataChosenElsewhere", "chosen_elsewhere", {"zt2k", "si", "DIR/data/scan"}, "", true}),
    [](const auto& p) { return std::string(p.param.name); });

class Editor_Run_Test : public Editor_Test {};

TEST_F(Editor_Run_Test, AProgramThatCannotStartIsNamedAndNoReloadIsAsked) {
  copy_example("xray_hexagonal");
  open_editor();
  load("xray_hexagonal");
  Editor_State().Refinement_Command = "no-such-refinement-program-for-tesmo --flag";
  // A spawning runner takes the recorder's place for this scope, so the start is really attempted
  // and fails for want of such a program. It is declared before the scoped guard so that it
  // outlives it.
  os::SpawnRunner spawn;
  os::ScopedProcessRunner use(spawn);
  backend_.clear_transcript();
  Run_Refinement_Program();
  const std::vector<std::string> boxes = transcript_with("box ");
  ASSERT_EQ(boxes.size(), 1u) << backend_.transcript_text();
  // The name is followed at once by "cannot be started", which shows that the message leaves out
  // the "--flag" word.
  EXPECT_NE(boxes[0].find("The refinement program no-such-refinement-program-for-tesmo cannot be started"),
            std::string::npos)
      << boxes[0];
  EXPECT_TRUE(transcript_with("Re-load VMF File?").empty());
}

// A run that writes a new control file for the job it was given.
class Rewriting_Runner final : public os::ProcessRunner {
 public:
  // Changes no file and does not count, so a start that came this way would leave runs at 0 and
  // fail the test.
  os::StartResult run(std::span<const std::string>, os::Wait) override { return {}; }
  // Finds the job the way the real program would, from the start folder and the first argument:
  // "runs" and "xray_hexagonal" give "runs/xray_hexagonal.vmf". It replaces the title line, keeps
  // the rest readable and reports a successful start.
  os::StartResult run_with_options(std::span<const std::string> argv, const os::StartOptions& options) override {
    const std::string target = (options.folder.empty() ? std::string() : options.folder + "/") + argv[1] + ".vmf";
    std::vector<std::string> lines = split_lines(read_file(target));
    lines[0] = "Written by the run";
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    write_file(target, text);
    ++runs;
    return {true, 0, 0};
  }
  int runs = 0;
};

// The new title exists in the file alone, so finding it in the job proves that the file was read
// again after the run.
TEST_F(Editor_Run_Test, YesReloadsWhatTheRunWrote) {
  copy_example("xray_hexagonal", "runs");
  open_editor();
  load("runs/xray_hexagonal");
  Rewriting_Runner fake;
  os::ScopedProcessRunner use(fake);
  backend_.push_box_answer(ui::kAnswerYes);
  Run_Refinement_Program();
  EXPECT_EQ(fake.runs, 1);
  EXPECT_EQ(std::string(refine::job::Job().Files.Title.trimmed()), "Written by the run");
  EXPECT_FALSE(Editor_State().Load_Failed);
}

// Twelve lines are too few for the reader, so the load fails. The run may still start, but it must
// not save first: the job in memory is incomplete and would replace the user's file.
TEST_F(Editor_Run_Test, AJobWhoseReadFailedIsRunButNotWritten) {
  fs::copy_file(fixture_path("single_pattern.vmf"), "si.vmf");
  write_file("si.dat", "");
  std::vector<std::string> lines = split_lines(read_file("si.vmf"));
  lines.resize(12);
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  write_file("si.vmf", text);
  open_editor();
  load("si");
  ASSERT_TRUE(Editor_State().Load_Failed);
  backend_.push_box_answer(ui::kAnswerNo);
  Run_Refinement_Program();
  EXPECT_EQ(read_file("si.vmf"), text);
  ASSERT_EQ(runner_.started().size(), 1u);
  EXPECT_EQ(runner_.started()[0].argv, (std::vector<std::string>{"zt2k", "si"}));
}

// Four extensions occur in "jobs" on names that begin with "abc", and four items are expected on.
// The other files are decoys: other.dat has another name, abc.dat lies outside the job's folder
// and xabc.irf has the code inside its name, not at its start.
TEST_F(Editor_Run_Test, ViewerItemsFollowTheFilesOfTheJobsFolder) {
  fs::create_directories("jobs");
  for (const char* f : {"jobs/abc.vmf", "jobs/abc2.out", "jobs/abc1.out", "jobs/abc.sum", "jobs/abcd.hkl",
                        "jobs/other.dat", "abc.dat", "jobs/xabc.irf"})
    write_file(f, "x\n");
  open_editor();
  // The code is set without loading a job, since the item states depend on file names; the files
  // hold no real content.
  Editor_State().Control_File_Code = "jobs/abc";
  const std::map<int, bool> states = Viewer_Menu_States();
  const std::map<int, bool> expected = {
      {40023, true},  {40029, false}, {40010, false}, {40011, false}, {40019, false}, {40030, false},
      {40025, true},  {40032, false}, {40026, false}, {40024, true},  {40027, false}, {40028, true},
      {40031, false}, {40033, false}, {40034, false}, {40035, false}};
  EXPECT_EQ(states, expected);
  // Two listings match, and the lower name is expected although abc2.out was written first.
  EXPECT_EQ(Job_File_Of("out"), "jobs/abc1.out");
  backend_.clear_transcript();
  Update_Viewer_Menu();
  EXPECT_EQ(transcript_with("menu 40025 enabled on").size(), 1u) << backend_.transcript_text();
  EXPECT_EQ(transcript_with("menu 40029 enabled off").size(), 1u);
  // The outside editor gets the file as one argument and is waited for.
  Editor_State().Editor_Command = "my-editor --wait";
  // The command is split at its blanks and the file follows as the last argument.
  View_Job_File("out");
  ASSERT_EQ(runner_.started().size(), 1u);
  EXPECT_EQ(runner_.started()[0].argv, (std::vector<std::string>{"my-editor", "--wait", "jobs/abc1.out"}));
  EXPECT_EQ(runner_.started()[0].wait, os::Wait::ForExit);
}

// The user's own Unsaved.vmf in the working directory is the trap: the viewer must get a file of
// the same name from another folder, and the user's one must keep its text.
TEST_F(Editor_Run_Test, UnsavedViewerWritesAPrivateFileAndLeavesNone) {
  copy_example("xray_hexagonal");
  write_file("Unsaved.vmf", "a file of the user's\n");
  open_editor();
  load("xray_hexagonal");
  Editor_State().Editor_Command = "viewer";
  View_Unsaved_Job();
  ASSERT_EQ(runner_.started().size(), 1u);
  // at() throws when the viewer was given no file, where [] would read past the end.
  const std::string shown = runner_.started()[0].argv.at(1);
  EXPECT_EQ(fs::path(shown).filename(), "Unsaved.vmf");
  EXPECT_NE(fs::path(shown).parent_path(), fs::current_path());
  // The recorded start returns at once, so by now the private file must have been removed.
  EXPECT_FALSE(fs::exists(shown));
  EXPECT_EQ(read_file("Unsaved.vmf"), "a file of the user's\n");
  // Showing a copy is not a save, so the job still counts as unsaved.
  EXPECT_FALSE(Editor_State().Saved_Flag);
}

TEST_F(Editor_Run_Test, WithoutAnOutsideEditorTheKitsEditorWindowShowsTheFile) {
  write_file("abc.out", "the listing\n");
  open_editor();
  Editor_State().Control_File_Code = "abc";
  backend_.clear_transcript();
  View_Job_File("out");
  EXPECT_TRUE(runner_.started().empty());
  // "the listing" is 11 characters and the newline makes 12, so the whole file reached the window.
  EXPECT_EQ(transcript_with("text field 32700 12 characters").size(), 1u) << backend_.transcript_text();
  EXPECT_EQ(transcript_with("text field 32700 removed").size(), 1u) << "closed by the close request";
  // A file gone since the menu was updated: a message, nothing started.
  backend_.clear_transcript();
  View_Job_File("sum");
  const std::vector<std::string> boxes = transcript_with("box ");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(".sum"), std::string::npos);
}

// ghostscript's text of a PostScript file.
std::string rendered_text(const std::string& ps) {
  // Runs ghostscript for real whatever runner the test has set. The batch and no-pause switches
  // keep it from waiting for input, and waiting for its exit makes the text file complete before
  // it is read. A failure comes back as a marker text, which then shows up in the comparison.
  os::SpawnRunner spawn;
  os::ScopedProcessRunner use(spawn);
  const std::string out = ps + ".txt";
  const os::StartResult r = os::start_program(
      {"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=txtwrite", "-sOutputFile=" + out, ps},
      os::Wait::ForExit);
  if (!r.started || r.exit_status != 0) return "<gs failed>";
  return read_file(out);
}

TEST_F(Editor_Run_Test, PrintHandsTheSpoolerPostScriptOfTheLines) {
  // Parentheses delimit PostScript strings and the backslash escapes in them, so the second line
  // is lost or garbled unless they are escaped. The tab checks the expansion: "Third" ends at
  // column 5 and the next stop is 8, which gives three blanks.
  const std::vector<std::string> lines = {"First line of the job", "Second (line) with a \\ mark",
                                          "Third\tline"};
  write_file("print_me.vmf", lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n");
  fs::create_directories("spool");
  open_editor();
  // A copy command plays the spooler. The -t option names the target first, because the file to
  // print is added at the end.
  Editor_State().Print_Command = "cp -t " + dir() + "/spool";
  os::SpawnRunner spawn;
  os::ScopedProcessRunner use(spawn);
  backend_.push_file_answer(dir() + "/print_me.vmf");
  Print_Job_File();
  EXPECT_TRUE(transcript_with("box ").empty()) << backend_.transcript_text();
  const fs::path ps = fs::path("spool") / "print_me.vmf.ps";
  ASSERT_TRUE(fs::exists(ps));
  const std::vector<std::string> text = split_lines(rendered_text(ps.string()));
  std::vector<std::string> got;
  for (std::string l : text) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    // The text device places text with leading blanks, which are cut here. For a line of blanks
    // alone the search gives npos, and substr would throw on that, so the size is used and gives
    // an empty string.
    const std::string t(l.substr(l.find_first_not_of(' ') == std::string::npos ? l.size() : l.find_first_not_of(' ')));
    if (!t.empty()) got.push_back(t);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"First line of the job", "Second (line) with a \\ mark", "Third   line"}));
}

// With no print command set the user is told the name of the PostScript file instead, and no
// program is started.
TEST_F(Editor_Run_Test, PrintWithoutASpoolerSaysSo) {
  write_file("print_me.vmf", "one\n");
  open_editor();
  backend_.push_file_answer(dir() + "/print_me.vmf");
  Print_Job_File();
  const std::vector<std::string> boxes = transcript_with("box ");
  ASSERT_EQ(boxes.size(), 1u) << backend_.transcript_text();
  EXPECT_NE(boxes[0].find("print_me.vmf.ps"), std::string::npos) << boxes[0];
  EXPECT_TRUE(runner_.started().empty());
  // A cancelled selector prints nothing and says nothing.
  backend_.clear_transcript();
  backend_.push_file_answer(std::nullopt);
  Print_Job_File();
  EXPECT_TRUE(transcript_with("box ").empty());
}

// The settings file has to be in place before open_editor, which reads it and inserts the tools.
// Three items are called but two starts expected: 40044 starts nothing. Tools are detached, unlike
// the viewers and the run, so the editor does not wait for them.
TEST_F(Editor_Run_Test, UserToolsStartTheirWordsDetached) {
  fs::create_directories(".zts");
  fs::copy_file(fixture_path("three_tools.set"), ".zts/tesmo.set");
  open_editor();
  Run_User_Tools(40145);
  Run_User_Tools(40146);
  Run_User_Tools(40044);
  ASSERT_EQ(runner_.started().size(), 2u);
  EXPECT_EQ(runner_.started()[0].argv, (std::vector<std::string>{"xterm", "-e", "top"}));
  EXPECT_EQ(runner_.started()[1].argv, (std::vector<std::string>{"gnuplot"}));
  EXPECT_EQ(runner_.started()[0].wait, os::Wait::Detached);
}

}  // namespace
}  // namespace editor::test
