// The launcher on the headless kit: each command's argument vector, working
// folder and wait from the recording runner, names that a shell would read
// (blanks, quotes, ";", "&", "|", "$(...)") arriving verbatim, the missing
// program's message, and the result runs with small fake programs that leave
// known profile files.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_message_box.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_launch.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_state.h"
#include "plot/views/views_state.h"

namespace plot::shell {
namespace {

namespace fs = std::filesystem;
namespace os = platform::os;
namespace ui = platform::ui;
namespace pt = plot::profile_tools;

// The fixture folder comes from the build as a macro. The fake programs further down copy
// py_columns_p3.prf out of it and leave the copy as their result.
const fs::path kProfiles = PLOT_PROFILE_FIXTURES;

// Parent folders are made first because an ofstream does not create them. Binary mode keeps line
// ends as given, and the temporary stream closes at the end of its statement, so the next step of
// a test reads a complete file.
void write_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}
// A file that cannot be opened reads as an empty string, so a missing output shows up as a text
// mismatch and not as an exception.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// The brackets keep word boundaries visible: {"a b"} gives "[a b]" while {"a", "b"} gives
// "[a][b]". Comparing the joined text therefore catches an argument that was split or merged, and
// a failure prints on one line.
std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& w : v) s += "[" + w + "]";
  return s;
}

// Each test gets its own folder tree under the temporary folder, runs with work() as the current
// folder and talks to the headless kit. Tests queue the answers first, then start the command,
// since the command opens its selectors and boxes itself.
class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    // The current folder belongs to the whole process, so it is saved before this method moves
    // into the test's tree.
    old_cwd_ = fs::current_path();
    // A parameterised test's name holds a "/": one folder, not two.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The name becomes part of a single path component below, and a "/" left in it would make a
    // nested folder that TearDown removes only in part.
    for (char& c : name)
      if (c == '/') c = '_';
    // The process number and the test name together keep tests that run at the same time in
    // different processes out of each other's folders.
    root_ = fs::temp_directory_path() / ("vellumar_launch_" + std::to_string(::getpid()) + "_" + name);
    // Files left by an earlier process that had the same number are cleared, so that checks on
    // missing files start from an empty tree.
    fs::remove_all(root_);
    fs::create_directories(work());
    fs::create_directories(suite());
    const char* path = std::getenv("PATH");
    // getenv gives null for an unset variable, and the optional keeps that apart from a PATH that
    // is set but empty.
    old_path_ = path ? std::optional<std::string>(path) : std::nullopt;
    // Commands that write under a bare name, such as "ito_inp.dat", put the file here, where the
    // tests look for it.
    fs::current_path(work());
    // The reset has to come before the assignments below, because they fill in the same program
    // and preference state.
    reset();
    Program().OS_Code = "LINU";
    Program().Dir_Separator = '/';
    Program().Suite_Path = suite().string();
    Set_Launch_Names("LINU");
    Install_Program_Resources();
    Preferences_Type& pr = Preferences();
    pr.Use_Internal_Editor = false;
    // The quotes hold a blank inside the first word. The table expects two arguments from this
    // text, "my editor" and "--new-window".
    pr.Text_Editor = "\"my editor\" --new-window";
    pr.Web_Navigator = "browser -private";
    pr.Pdf_Reader = "reader";
    // The prefix is split into words too, so a console launch starts with "xterm" and "-e" as
    // separate arguments.
    pr.Console_Prefix = "xterm -e";
    // With this name the refinement runs directly; the test that sets "zt2k" instead expects the
    // console prefix in front.
    pr.Refinement_Program = "wzt2k";
  }
  // The process leaves the test's folder before the tree is deleted, and PATH goes back to its
  // saved value. The error_code form of remove_all keeps a failed clean-up from throwing out of
  // TearDown.
  void TearDown() override {
    fs::current_path(old_cwd_);
    os::set_env("PATH", old_path_);
    reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // This runs at both ends of a test, because the tables, preferences and program state outlive
  // the fixture object. TearDown also follows a failed ASSERT, so a test that stops halfway leaves
  // nothing for the next one.
  void reset() {
    ui::Reset_Widgets();
    ui::Reset_Services();
    ui::Reset_Dialogs();
    ui::Reset_Resources();
    pt::Reset_Profile_Table();
    views::Reset_Plot_State();
    Reset_Preferences();
    Reset_Shell_State();
    Reset_Program_State();
    kit_.reset();
  }
  // The blank in this folder name and in the next one puts every path built from them to the test
  // of arriving as a single argument.
  fs::path work() const { return root_ / "work dir"; }
  fs::path suite() const { return root_ / "zt suite"; }
  std::string transcript() const { return kit_.transcript_text(); }
  // The search covers the whole transcript since it was last cleared. A check for a second event
  // needs clear_transcript first, or it may find the text of the first one.
  bool has_text(std::string_view t) const { return transcript().find(t) != std::string::npos; }
  // A fake program: a shell script that writes its arguments, one a line,
  // to "<name>.args" in its working folder and runs extra lines after.
  void fake_program(const fs::path& p, const std::string& extra) {
    // The ".args" file has a relative name, so it lands in the folder the program was started in.
    // Reading it at the expected place checks the working folder and the arguments together: the
    // words "job" and "job" give the text "job\njob\n".
    write_file(p, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + p.filename().string() +
                      ".args\"\n" + extra);
    // A newly written file has no execute permission, and without it the script could not be
    // started by name.
    fs::permissions(p, fs::perms::owner_all);
  }
  // The folder goes in front of the old PATH, so the fake is found before a real program with the
  // same name. TearDown restores the old value.
  void program_on_path(const fs::path& folder) {
    os::set_env("PATH", folder.string() + (old_path_ ? ":" + *old_path_ : std::string()));
  }
  // One profile in the table, as loaded data the runs must not lose early.
  void load_one_profile() {
    // The slot number serves both as the new profile count and as the index. Numbering starts at
    // 1, which is why the tests read Prf(1) and Mono(1) afterwards.
    const int s = pt::Append_Profile_Slot();
    pt::Profile_Table().nperfiles = s;
    // The tests look for this name later to tell a profile that was kept from one that a run has
    // loaded.
    pt::Profile_Table().Prf(s).Filename = "kept.dat";
    pt::Profile_Table().Mono(s).Npts = 3;
    pt::Profile_Table().Mono(s).X = {1.0f, 2.0f, 3.0f};
    pt::Profile_Table().Mono(s).Y = {5.0f, 6.0f, 7.0f};
  }
  std::optional<std::string> old_path_;
  fs::path old_cwd_, root_;
  // The backend has to be declared before the scope that refers to it: members are built in this
  // order and destroyed in reverse, so the reference stays valid for the scope's whole life.
  ui::HeadlessBackend kit_;
  ui::ScopedBackend scope_{kit_};
};

// ---- The command table

struct Command_Case {
  // It also becomes the last part of the test's name, so it may hold only letters, digits and
  // underscores, as GoogleTest requires.
  const char* name;
  int command;
  std::optional<std::string> chosen;  // the selector's answer, relative to the test folder
  std::vector<std::string> argv;      // "<suite>" and "<root>" stand for the test's folders
  // An empty text means that the launch names no working folder.
  std::string folder;
  // True stands for a launch that waits for the program's exit, false for a detached one.
  bool wait;
};
// GoogleTest finds this overload through the argument's type and prints the case's name in
// failures, in place of a dump of its bytes.
void PrintTo(const Command_Case& c, std::ostream* os) { *os << c.name; }

// The table is written before any test folder exists, so it holds marks that are filled in here.
// With the suite's folder put in, "<suite>/tesmo" becomes the full path of that program.
std::string expand(std::string s, const fs::path& root, const fs::path& suite) {
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"<suite>", suite.string()},
                                   std::pair<std::string, std::string>{"<root>", root.string()}}) {
    // The search resumes at the start of the inserted text and not after it. It ends because the
    // folder paths do not contain the marks themselves.
    for (std::size_t p = s.find(key); p != std::string::npos; p = s.find(key, p)) s.replace(p, key.size(), value);
  }
  return s;
}

// A name every shell would read as several commands.
const std::string kHostile = "a b;c&d|e$(touch x)\"q\".dic";

// The fixture supplies the folders and the kit, and the second base supplies GetParam, so table
// rows can use everything the plain tests use.
class LaunchTable : public Launcher, public ::testing::WithParamInterface<Command_Case> {};

// One command is launched per row and compared word by word, together with its folder and wait.
// All rows share the same control file, which is why a row without a chosen file can still expect
// an argument.
TEST_P(LaunchTable, CommandGivesItsArgumentVectorFolderAndWait) {
  const Command_Case& c = GetParam();
  fs::create_directories(root_ / "my runs");
  write_file(root_ / "my runs" / "job.vmf", "title\n");
  // This file is what the GKesTRAV row expects to receive. No file for the studio or gdensmap rows
  // is written, so those two expect the program's name alone.
  write_file(root_ / "my runs" / "job.tvl", "tvl\n");
  Program().Last_Control_File = (root_ / "my runs" / "job.vmf").string();
  os::RecordingRunner rec;
  // While the scope lives, starts go to the recorder and no program runs. It is declared after the
  // recorder and so ends before it.
  os::ScopedProcessRunner scope(rec);
  if (c.chosen) {
    // The folder name holds a ";" and a blank as well, so the path is a trap in its folder part
    // even for the row with a plain file name.
    const fs::path chosen = root_ / "chosen; dir" / *c.chosen;
    write_file(chosen, "peaks\n");
    // The answer must be waiting before the command starts, because the command opens the selector
    // and reads the reply in the same call.
    kit_.push_file_answer(chosen.string());
  }
  ASSERT_TRUE(Launch_Command(c.command));
  // A fatal check, since the lines below index the first entry of the recording.
  ASSERT_EQ(rec.started().size(), 1u) << transcript();
  std::vector<std::string> want;
  for (const std::string& a : c.argv) want.push_back(expand(a, root_, suite()));
  EXPECT_EQ(joined(rec.started()[0].argv), joined(want));
  EXPECT_EQ(rec.start_options()[0].folder, expand(c.folder, root_, suite()));
  EXPECT_EQ(rec.started()[0].wait, c.wait ? os::Wait::ForExit : os::Wait::Detached);
}

// The rows show two ways of passing the control file: Tesmo gets the bare code "job" and runs in
// "<root>/my runs", while GKesTRAV gets the full path of job.tvl and no folder. In the console
// rows the hostile name stays one word behind the prefix, where a shell line would have broken it
// up.
INSTANTIATE_TEST_SUITE_P(
    Commands, LaunchTable,
    ::testing::Values(
        Command_Case{"Terminal", 40128, {}, {"xterm"}, "", false},
        Command_Case{"Explorer", 40132, {}, {"gnome-open"}, "", false},
        Command_Case{"TextEditor", 40107, {}, {"my editor", "--new-window"}, "", false},
        Command_Case{"EditVmf", 40104, {}, {"my editor", "--new-window", "<root>/my runs/job.vmf"}, "", false},
        Command_Case{"Tesmo", 40117, {}, {"<suite>/tesmo", "job"}, "<root>/my runs", false},
        Command_Case{"GKesTRAV", 40129, {}, {"<suite>/gkestrav", "<root>/my runs/job.tvl"}, "", false},
        Command_Case{"Morvane", 40142, {}, {"<suite>/gmorvane"}, "", false},
        Command_Case{"GdensmapWithoutFile", 40134, {}, {"<suite>/gdensmap"}, "", false},
        Command_Case{"StudioWithoutFile", 40108, {}, {"<suite>/zt_studio"}, "", false},
        Command_Case{"Dicvol", 40188, kHostile, {"<suite>/dicvol06", "<root>/chosen; dir/" + kHostile}, "", false},
        Command_Case{"Propamon", 40178, kHostile,
                     {"xterm", "-e", "<suite>/propamon", "<root>/chosen; dir/" + kHostile}, "", false},
        Command_Case{"Treor", 40193, kHostile, {"<suite>/treor90", "<root>/chosen; dir/" + kHostile}, "", false},
        Command_Case{"HarvolinBlank", 40197, std::string("raw file.inp"),
                     {"xterm", "-e", "<suite>/Harvolin", "-fil", "<root>/chosen; dir/raw file.inp"}, "", false},
        Command_Case{"GuideAscii", 40082, {}, {"my editor", "--new-window", "<suite>/docs/zenthrop.ins"}, "", false},
        Command_Case{"ManualPdf", 40085, {}, {"reader", "<suite>/docs/Zenthrop_Manual.pdf"}, "", false},
        Command_Case{"ManualHtml", 40084, {}, {"browser", "-private", "<suite>/docs/zt_frame.htm"}, "", false},
        Command_Case{"StudioGuide", 40086, {}, {"reader", "<suite>/docs/Manual_Zenthrop_Studio.pdf"}, "", false},
        Command_Case{"News", 40076, {}, {"my editor", "--new-window", "<suite>/docs/vellumar-2006_news.txt"}, "",
                     false},
        Command_Case{"NewsText", 40121, {}, {"my editor", "--new-window", "<suite>/docs/zt2k.inf"}, "", false},
        Command_Case{"NewsHtml", 40156, {}, {"browser", "-private", "<suite>/docs/Zenthrop_News.htm"}, "", false},
        Command_Case{"WebSite", 40130, {}, {"browser", "-private", "https://zenthrop.example.org/"}, "", false},
        Command_Case{"DownloadPlot", 40080, {}, {"browser", "-private", "https://zenthrop.example.org/downloads/"},
                     "", false},
        Command_Case{"DownloadSuite", 40079, {}, {"browser", "-private", "https://zenthrop.example.org/downloads/"},
                     "", false}),
    [](const auto& i) { return std::string(i.param.name); });

// This is the counterpart of the HarvolinBlank row: without a blank in the path there is no
// console prefix. The "$(x)" and "|" in the name must not bring the prefix back, and the blank in
// the suite's own folder does not count.
TEST_F(Launcher, HarvolinWithoutBlankStartsDirectlyWithTheNameAsOneArgument) {
  os::RecordingRunner rec;
  os::ScopedProcessRunner scope(rec);
  const fs::path f = root_ / "plain" / "raw$(x)|y.inp";
  write_file(f, "x\n");
  kit_.push_file_answer(f.string());
  Launch_Command(40197);
  ASSERT_EQ(rec.started().size(), 1u);
  EXPECT_EQ(joined(rec.started()[0].argv), joined({suite().string() + "/Harvolin", "-fil", f.string()}));
}

TEST_F(Launcher, DerivedNamesArePassedOnlyWhenTheFileExists) {
  // With the control file "my runs/job.vmf", the viewer gets "job1.qvb" only
  // while it exists; a blank control file gives no argument.
  os::RecordingRunner rec;
  // All five launches go to one recorder, so the checks at the end pick them out by their order.
  os::ScopedProcessRunner scope(rec);
  Program().Last_Control_File = (root_ / "my runs" / "job.vmf").string();
  // At this point job1.qvb does not exist, so the viewer is expected to start without an argument.
  Launch_Command(40108);
  // The same command follows with only this file added, which ties the extra argument to the
  // file's presence.
  write_file(root_ / "my runs" / "job1.qvb", "q\n");
  Launch_Command(40108);
  // Blanks alone count as no control file. The three commands after this one would otherwise
  // derive a name or a folder from it.
  Program().Last_Control_File = "   ";
  Launch_Command(40129);
  Launch_Command(40134);
  Launch_Command(40117);
  ASSERT_EQ(rec.started().size(), 5u);
  EXPECT_EQ(joined(rec.started()[0].argv), joined({suite().string() + "/zt_studio"}));
  EXPECT_EQ(joined(rec.started()[1].argv),
            joined({suite().string() + "/zt_studio", (root_ / "my runs" / "job1.qvb").string()}));
  EXPECT_EQ(joined(rec.started()[2].argv), joined({suite().string() + "/gkestrav"}));
  EXPECT_EQ(joined(rec.started()[3].argv), joined({suite().string() + "/gdensmap"}));
  EXPECT_EQ(joined(rec.started()[4].argv), joined({suite().string() + "/tesmo"}));
  // With no control file there is no folder to run in either, unlike the Tesmo row of the table,
  // which expects "<root>/my runs".
  EXPECT_EQ(rec.start_options()[4].folder, "");
}

// A point in a folder of the control file is no extension: a bare control
// name gives no derived name, even when the folder's stem names a file.
TEST_F(Launcher, DerivedNamesComeFromTheControlFilesOwnExtension) {
  write_file(root_ / "j.doe" / "job.tvl", "tvl\n");
  // A decoy. Cutting "j.doe/job" at its last point would leave "j", and adding ".tvl" would hit
  // this existing file, so a wrong cut shows up as an unexpected argument.
  write_file(root_ / "j.tvl", "not the job's\n");
  write_file(root_ / "my runs" / "job.tvl", "tvl\n");
  struct Case {
    const char* control;  // under the test folder
    const char* derived;  // "" for none
  };
  // The four rows cross a dotted and a plain folder with a name that has or lacks its own
  // extension. Only the names ending in ".vmf" may yield a derived file.
  for (const Case& c : {Case{"j.doe/job.vmf", "j.doe/job.tvl"}, Case{"j.doe/job", ""},
                        Case{"my runs/job.vmf", "my runs/job.tvl"}, Case{"my runs/job", ""}}) {
    SCOPED_TRACE(c.control);
    // A new recorder for each row keeps started()[0] the launch of that row.
    os::RecordingRunner rec;
    os::ScopedProcessRunner scope(rec);
    Program().Last_Control_File = (root_ / c.control).string();
    Launch_Command(40129);
    ASSERT_EQ(rec.started().size(), 1u);
    std::vector<std::string> argv = {suite().string() + "/gkestrav"};
    if (*c.derived != '\0') argv.push_back((root_ / c.derived).string());
    EXPECT_EQ(joined(rec.started()[0].argv), joined(argv));
  }
}

// The internal editor has at most one window here: a second command closes the first window and
// opens another. No outside program may start on the way.
TEST_F(Launcher, InternalEditorOpensTheControlFileInItsWindow) {
  os::RecordingRunner rec;
  os::ScopedProcessRunner scope(rec);
  Preferences().Use_Internal_Editor = true;
  Program().Last_Control_File = (root_ / "my runs" / "job.vmf").string();
  Launch_Command(40104);
  EXPECT_TRUE(has_text("\"Vellumar text editor\"")) << transcript();
  EXPECT_TRUE(has_text("\"" + Program().Last_Control_File + "\" options 0"));
  // The number is kept because the next command stores a new window in Launchers(), and the
  // closing of the old one is checked by this value.
  const int first = Launchers().Editor_Window;
  EXPECT_GT(first, 0);
  // "Text editor" opens it empty, in place of the one open.
  kit_.clear_transcript();
  Launch_Command(40107);
  EXPECT_TRUE(has_text("close child " + std::to_string(first))) << transcript();
  EXPECT_TRUE(has_text("\"\" options 0"));
  EXPECT_TRUE(rec.started().empty());
  // Its close request closes it.
  Editor_Window_Handler(ui::Message{ui::MessageType::CloseRequest, Launchers().Editor_Window, 0});
  EXPECT_EQ(Launchers().Editor_Window, 0);
}

TEST_F(Launcher, LongPathsAreNotCut) {
  os::RecordingRunner rec;
  os::ScopedProcessRunner scope(rec);
  // A folder name of 300 characters exceeds the 255 bytes that common Linux file systems allow, so
  // the path is only passed along as text and never created.
  const std::string deep = (root_ / std::string(300, 'd') / "job.vmf").string();
  Program().Last_Control_File = deep;
  Launch_Command(40104);
  ASSERT_EQ(rec.started().size(), 1u);
  EXPECT_EQ(rec.started()[0].argv.back(), deep);
  // This guards the test itself: a deep path of 256 characters or fewer would not show whether a
  // fixed-length name had been cut.
  EXPECT_GT(deep.size(), 256u);
}

// The command copies the chosen file to the fixed name "ito_inp.dat" in the current folder, so an
// earlier input may be in the way. Both answers to the overwrite question are played in turn.
TEST_F(Launcher, ItoCopiesTheChosenFileAfterTheOverwriteQuestion) {
  os::RecordingRunner rec;
  os::ScopedProcessRunner scope(rec);
  const fs::path chosen = work() / "sample.ito";
  write_file(chosen, "new peaks\n");
  write_file(work() / "ito_inp.dat", "old peaks\n");
  // No: the earlier input stays and nothing starts.
  kit_.push_file_answer(chosen.string());
  kit_.push_box_answer(ui::kAnswerNo);
  Launch_Command(40192);
  EXPECT_EQ(read_file(work() / "ito_inp.dat"), "old peaks\n");
  EXPECT_TRUE(rec.started().empty());
  // The carriage return of the message appears in the transcript as a backslash and an "r", hence
  // the doubled backslash.
  EXPECT_TRUE(has_text("\"The file exist,\\rDo you want overwrite it?\""));
  // Yes: replaced, and the program runs on the copy from the suite's folder.
  kit_.push_file_answer(chosen.string());
  kit_.push_box_answer(ui::kAnswerYes);
  Launch_Command(40192);
  EXPECT_EQ(read_file(work() / "ito_inp.dat"), "new peaks\n");
  ASSERT_EQ(rec.started().size(), 1u);
  // The argument is the copy's short name and not the path of the file that was chosen.
  EXPECT_EQ(joined(rec.started()[0].argv), joined({suite().string() + "/ito15", "ito_inp.dat"}));
}

TEST_F(Launcher, CancelledSelectorStartsNothing) {
  os::RecordingRunner rec;
  os::ScopedProcessRunner scope(rec);
  for (int c : {40188, 40192, 40178, 40193, 40197}) {
    SCOPED_TRACE(c);
    // An empty answer plays the Cancel button. One is queued for each command, since each of them
    // asks once.
    kit_.push_file_answer(std::nullopt);
    // A cancelled command still counts as handled: the result tells whether the number was
    // recognised, not whether a program started.
    EXPECT_TRUE(Launch_Command(c));
  }
  EXPECT_TRUE(rec.started().empty());
}

// No recording runner is installed in this test, so the start is really attempted and fails
// because the suite's folder is empty.
TEST_F(Launcher, MissingProgramGivesAMessageNamingIt) {
  // The real runner: the suite's folder holds no such program.
  Launch_Command(40142);
  const std::string want = suite().string() + "/gmorvane";
  // The transcript writes quotes inside a message with a backslash in front, so the wanted text
  // has to do the same.
  EXPECT_TRUE(has_text("Unable to start the program \\\"" + want + "\\\": no such program")) << transcript();
  // A blank configured command: its own message, no start.
  Preferences().Pdf_Reader = "   ";
  Launch_Command(40085);
  EXPECT_TRUE(has_text("No program is set for this command")) << transcript();
}

// Peak_File_Launch only builds the description of a start, so no runner is needed here. Three of
// the programs are named without a folder and are waited for, while the console one keeps its full
// path and runs detached.
TEST_F(Launcher, SavePeaksLaunchesWaitForTheIndexingProgramsFoundOnThePath) {
  // The rows are built inside the test because one of them needs suite(), which has its value only
  // after SetUp.
  const struct {
    int command;
    std::vector<std::string> argv;
    bool wait;
  } cases[] = {
      {40098, {"dicvol06", "peaks a;b.dic"}, true},
      {40160, {"ito15", "ito_inp.dat"}, true},
      {40177, {"xterm", "-e", suite().string() + "/propamon", "peaks a;b.dic"}, false},
      {40191, {"treor90", "peaks a;b.dic"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // The name "peaks a;b.dic" must come back as one word. The ito row does not pass it on at all
    // and expects the fixed "ito_inp.dat".
    const Launch l = Peak_File_Launch(c.command, "peaks a;b.dic");
    EXPECT_EQ(joined(l.argv), joined(c.argv));
    EXPECT_EQ(l.wait, c.wait);
    EXPECT_EQ(l.folder, "");
  }
}

// ---- The refinement run

struct Refinement_Case {
  const char* name;
  // Its first lines decide whether the run needs a data file, through an NPATT line or the number
  // under "!Job".
  std::string control;   // the control file's text
  bool data_file;        // "<code>.dat" present
  // True only for rows where data is needed and "job.dat" is missing; the chosen file then has to
  // become the argument.
  bool data_selector;    // the data selector is expected to open
  bool data_argument;    // the data argument is expected
};
void PrintTo(const Refinement_Case& c, std::ostream* os) { *os << c.name; }

class RefinementData : public Launcher, public ::testing::WithParamInterface<Refinement_Case> {};

// Each row writes a control file, answers the selectors and compares the recorded start. The data
// argument is either the code of the control file, when a ".dat" of that name exists, or the file
// picked in a second selector.
TEST_P(RefinementData, TheControlFileDecidesTheDataArgument) {
  const Refinement_Case& c = GetParam();
  os::RecordingRunner rec;
  os::ScopedProcessRunner scope(rec);
  write_file(work() / "job.vmf", c.control);
  if (c.data_file) write_file(work() / "job.dat", "1 2\n");
  write_file(work() / "other.xy", "1 2\n");
  kit_.push_file_answer((work() / "job.vmf").string());
  // It is queued behind the control file's answer, so it reaches the second selector.
  if (c.data_selector) kit_.push_file_answer((work() / "other.xy").string());
  Result_Run(0);
  // Comparing the two truth values checks both directions: the selector must open where it is
  // expected and stay closed elsewhere.
  EXPECT_EQ(has_text("Input DAT INT Files"), c.data_selector) << transcript();
  ASSERT_EQ(rec.started().size(), 1u);
  std::vector<std::string> want{"wzt2k", "job"};
  // A data file found by the code is passed without its extension, as "job", while a chosen one
  // keeps it, as "other.xy".
  if (c.data_argument) want.emplace_back(c.data_file ? "job" : "other.xy");
  EXPECT_EQ(joined(rec.started()[0].argv), joined(want));
  EXPECT_EQ(rec.started()[0].wait, os::Wait::ForExit);
  EXPECT_EQ(rec.start_options()[0].folder, work().string());
  // Only the file name is stored; its folder is what the launch received as working folder.
  EXPECT_EQ(Program().Last_Control_File, "job.vmf");
}

// NPATT counts in line four and no longer in line five. Under "!Job" the values -3 and 2 need no
// data, while 1 does. A "!Job" in line seven is not seen, so that file is treated like one without
// it and the data selector opens.
INSTANTIATE_TEST_SUITE_P(
    Files, RefinementData,
    ::testing::Values(Refinement_Case{"NpattInFourthLine", "a\nb\nc\nNPATT 2\n", false, false, false},
                      Refinement_Case{"NpattInFifthLineOnly", "a\nb\nc\nd\nNPATT 2\n", true, false, true},
                      Refinement_Case{"JobValueMinusThree", "t\n!Job Npr\n  -3  1\n", false, false, false},
                      Refinement_Case{"JobValueTwo", "!Job\n2\n", false, false, false},
                      Refinement_Case{"JobValueOne", "t\n!Job\n 1 0\nx\n", true, false, true},
                      Refinement_Case{"JobValueOneNoData", "t\n!Job\n 1 0\nx\n", false, true, true},
                      Refinement_Case{"ShortFileNoJob", "t\n", false, true, true},
                      Refinement_Case{"JobBeyondSixLines", "1\n2\n3\n4\n5\n6\n!Job\n2\n", false, true, true}),
    [](const auto& i) { return std::string(i.param.name); });

// The name "zt2k" brings the console prefix in, and the NPATT line means no data argument, so
// "lprompt" is the last word.
TEST_F(Launcher, ConsoleFormWithoutDataEndsWithLprompt) {
  os::RecordingRunner rec;
  os::ScopedProcessRunner scope(rec);
  Preferences().Refinement_Program = "zt2k";
  write_file(work() / "multi.vmf", "NPATT 3\n");
  kit_.push_file_answer((work() / "multi.vmf").string());
  Result_Run(0);
  ASSERT_EQ(rec.started().size(), 1u);
  EXPECT_EQ(joined(rec.started()[0].argv), joined({"xterm", "-e", "zt2k", "multi", "lprompt"}));
}

// Choosing "x.new" puts its text into "x.vmf" before the run, but only after a Yes. A No must
// leave the old file, the recorder and the loaded profile as they were.
TEST_F(Launcher, NewControlFileReplacesTheVmfOnlyAfterTheQuestion) {
  os::RecordingRunner rec;
  os::ScopedProcessRunner scope(rec);
  write_file(work() / "x.vmf", "NPATT old\n");
  write_file(work() / "x.new", "NPATT new\n");
  // The profile is there to be lost: a run that emptied the table before asking would fail the
  // count check after the No.
  load_one_profile();
  kit_.push_file_answer((work() / "x.new").string());
  kit_.push_box_answer(ui::kAnswerNo);
  Result_Run(0);
  EXPECT_EQ(read_file(work() / "x.vmf"), "NPATT old\n");
  EXPECT_TRUE(rec.started().empty());
  EXPECT_EQ(pt::Profile_Table().nperfiles, 1);  // the plot as it was
  kit_.push_file_answer((work() / "x.new").string());
  kit_.push_box_answer(ui::kAnswerYes);
  Result_Run(0);
  EXPECT_EQ(read_file(work() / "x.vmf"), "NPATT new\n");
  ASSERT_EQ(rec.started().size(), 1u);
  // Both texts begin with NPATT, so no data argument follows the code.
  EXPECT_EQ(joined(rec.started()[0].argv), joined({"wzt2k", "x"}));
}

// Two runs that bring nothing back are played here, one cancelled and one whose program leaves no
// file. In both the old profile must still be there by count and by name.
TEST_F(Launcher, CancelledRunKeepsTheLoadedProfiles) {
  os::RecordingRunner rec;
  os::ScopedProcessRunner scope(rec);
  load_one_profile();
  kit_.push_file_answer(std::nullopt);
  Result_Run(0);
  EXPECT_TRUE(has_text("\"Error loading PRF file ...\""));
  EXPECT_EQ(pt::Profile_Table().nperfiles, 1);
  EXPECT_EQ(pt::Profile_Table().Prf(1).Filename.trimmed(), "kept.dat");
  // A run whose program leaves no profile: the same.
  write_file(work() / "job.vmf", "NPATT\n");
  kit_.push_file_answer((work() / "job.vmf").string());
  Result_Run(0);
  // The recorder starts nothing, so no profile file can appear, and the run has to report that and
  // leave the table alone.
  EXPECT_TRUE(has_text("\"PRF File not found\""));
  EXPECT_EQ(pt::Profile_Table().nperfiles, 1);
  EXPECT_EQ(pt::Profile_Table().Prf(1).Filename.trimmed(), "kept.dat");
}

struct Fake_Run_Case {
  const char* name;
  // The control file's name without extension, which the program receives as its first word.
  std::string code;
  std::string leaves;  // the suffix of the profile file the fake program writes
};
void PrintTo(const Fake_Run_Case& c, std::ostream* os) { *os << c.name; }
class RefinementFake : public Launcher, public ::testing::WithParamInterface<Fake_Run_Case> {};

// This time a script really runs. It is found on PATH, writes a known profile beside the control
// file, and the test follows that file into the table and the plot.
TEST_P(RefinementFake, ThePlotShowsTheProfileTheProgramLeft) {
  const Fake_Run_Case& c = GetParam();
  const fs::path bin = root_ / "bin";
  // "$1" is the code, so the copy is named "job.prf" or "job_1.prf" in the folder where the script
  // runs. The double quotes let the shell put the code in without reading its blanks or "$(x)"
  // again.
  fake_program(bin / "wzt2k", "cp '" + (kProfiles / "py_columns_p3.prf").string() + "' \"$1" + c.leaves + "\"\n");
  program_on_path(bin);
  const fs::path runs = root_ / "run folder";
  // The value 0 under "!Job" asks for data, and "job.dat" on the next line supplies it, so no
  // second selector opens.
  write_file(runs / (c.code + ".vmf"), "title\n!Job\n 0 0\n");
  write_file(runs / (c.code + ".dat"), "1 2\n");
  load_one_profile();
  kit_.push_file_answer((runs / (c.code + ".vmf")).string());
  Result_Run(0);
  // The program got the code and data name as single arguments, in the
  // control file's folder.
  EXPECT_EQ(read_file(runs / "wzt2k.args"), c.code + "\n" + c.code + "\n");
  // The count stays at 1 because the new profile takes the place of the loaded one. The name check
  // after this tells the two apart.
  ASSERT_EQ(pt::Profile_Table().nperfiles, 1) << transcript();
  EXPECT_EQ(pt::Profile_Table().Prf(1).Filename.trimmed(), c.code + c.leaves);
  // The fixture has 12 points and the profile loaded before had 3, so the data must have come from
  // the file.
  EXPECT_EQ(pt::Profile_Table().Mono(1).Npts, 12);
  EXPECT_EQ(pt::Profile_Table().Mono(1).Scattering_Variable.trimmed(), "2theta");
  EXPECT_TRUE(Shell().Prf_Loaded);
  EXPECT_EQ(views::Plot().Graph_Kind.trimmed(), "single");
  EXPECT_FALSE(has_text("Error loading PRF file"));
}

// The second row leaves only "job_1.prf", which has to be found when there is no "job.prf". The
// third carries blanks and shell characters through the code, the start and the file name.
INSTANTIATE_TEST_SUITE_P(Runs, RefinementFake,
                         ::testing::Values(Fake_Run_Case{"CodePrf", "job", ".prf"},
                                           Fake_Run_Case{"FirstPatternFallback", "job", "_1.prf"},
                                           Fake_Run_Case{"CodeWithBlankAndShellCharacters", "my run;$(x)&y", ".prf"}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- The pair-distribution run

TEST_F(Launcher, PairDistributionRunReadsTheProfileBesideTheStructureFile) {
  // The console prefix "env" runs the program from the suite's folder,
  // which has a blank in its name.
  Preferences().Console_Prefix = "env";
  // "${1%.tvl}" removes the extension in the shell, so "si & co.tvl" leads to "si & co.prf".
  fake_program(suite() / "pairolin", "cp '" + (kProfiles / "py_columns_p3.prf").string() + "' \"${1%.tvl}.prf\"\n");
  const fs::path tvl = root_ / "pdf runs" / "si & co.tvl";
  write_file(tvl, "tvl\n");
  load_one_profile();
  kit_.push_file_answer(tvl.string());
  Launch_Command(40207);
  // The argument is the bare file name, and the ".args" file lies in "pdf runs", so the program
  // ran in the structure file's folder although it was started from the suite's.
  EXPECT_EQ(read_file(root_ / "pdf runs" / "pairolin.args"), "si & co.tvl\n");
  ASSERT_EQ(pt::Profile_Table().nperfiles, 1) << transcript();
  EXPECT_EQ(pt::Profile_Table().Mono(1).Scattering_Variable.trimmed(), "2theta") << transcript();
  EXPECT_EQ(views::Plot().Graph_Kind.trimmed(), "single");
}

// Cancelling this selector gives the same loading message as a cancelled refinement, and the table
// keeps its profile.
TEST_F(Launcher, PairDistributionSelectorCancelledKeepsThePlot) {
  os::RecordingRunner rec;
  os::ScopedProcessRunner scope(rec);
  load_one_profile();
  kit_.push_file_answer(std::nullopt);
  Launch_Command(40207);
  EXPECT_TRUE(rec.started().empty());
  EXPECT_TRUE(has_text("\"Error loading PRF file ...\""));
  EXPECT_EQ(pt::Profile_Table().nperfiles, 1);
}

// ---- Dialog 151

TEST_F(Launcher, SequentialDialogComposesThePartsExample) {
  os::RecordingRunner rec;
  os::ScopedProcessRunner scope(rec);
  // The pairs give control numbers and the values typed into them. Flags 1403 and 1405 become the
  // first and third of the five letters in the result.
  kit_.push_dialog_answer(ui::DialogAnswer(kDialogSequential,
                                           {{1326, std::string("job")},
                                            {1407, std::string("data")},
                                            {1401, 1},
                                            {1402, 25},
                                            {1403, true},
                                            {1405, true}}));
  Sequential_Arguments a;
  // A starting value other than 0 makes sure that the success checked below was set by the dialog.
  int status = -1;
  std::string message;
  Sequential_Run_Dialog(a, status, message);
  ASSERT_EQ(status, 0);
  // Five blanks before 1 and four before 25: six columns after the blank.
  EXPECT_EQ(a.text, "seq job data      1     25 Y N Y N N");
  // The text pads the numbers to columns, whereas the words carry them bare, so the program
  // receives "1" and not "     1".
  EXPECT_EQ(joined(a.words), joined({"seq", "job", "data", "1", "25", "Y", "N", "Y", "N", "N"}));
  const Launch l = Sequential_Launch(a.words);
  EXPECT_EQ(l.argv.front(), suite().string() + "/wzt2k");
  EXPECT_TRUE(l.wait);
}

// The dialog comes up again after each of its file buttons, so the queue alternates between dialog
// and selector: button 1400 with the control file, button 1711 with the temperature list, then the
// final fields.
TEST_F(Launcher, SequentialDialogWritesTheScriptWithFieldsQuoted) {
  os::RecordingRunner rec;
  os::ScopedProcessRunner scope(rec);
  const fs::path vmf = work() / "seq" / "ser.vmf";
  write_file(vmf, "x\n");
  write_file(work() / "seq" / "t k.txt", "300\n");
  kit_.push_dialog_answer(ui::DialogAnswer(kDialogSequential, {}, 1400));
  kit_.push_file_answer(vmf.string());
  kit_.push_dialog_answer(ui::DialogAnswer(kDialogSequential, {}, 1711));
  kit_.push_file_answer((work() / "seq" / "t k.txt").string());
  kit_.push_dialog_answer(ui::DialogAnswer(
      kDialogSequential, {{1407, std::string("d$(x)")}, {1401, 3}, {1402, 7}, {1736, true}, {1710, true}}));
  Launch_Command(40161);
  ASSERT_EQ(rec.started().size(), 1u) << transcript();
  const std::string base = (work() / "seq" / "ser").string();
  // The arguments hold the fields without quotes, since no shell reads them. Option 1710 turns the
  // fifth letter into "Y" and adds "-temp" with the file.
  EXPECT_EQ(joined(rec.started()[0].argv), joined({suite().string() + "/wzt2k", "seq", base, "d$(x)", "3", "7", "N",
                                                   "N", "N", "N", "Y", "-temp", "t k.txt"}));
  EXPECT_EQ(rec.started()[0].wait, os::Wait::ForExit);
  // The script is read by a shell, so here the fields need single quotes, which keep "$(x)" as
  // plain text. It lies beside the control file under the control code.
  EXPECT_EQ(read_file(base + "_ZTseq.sh"),
            "zt2k seq '" + base + "' 'd$(x)'      3      7 N N N N Y -temp 't k.txt'\n");
}

// The control code from the chosen file: without its own extension, never
// cut at a point of a folder.
TEST_F(Launcher, SequentialControlCodeKeepsADottedFolder) {
  struct Case {
    const char* chosen;  // under the work folder
    const char* code;
  };
  // Cutting "seq.v2/ser" at the last point of the whole path would leave "seq". The expected code
  // keeps the folder and loses at most the file's own ".vmf".
  for (const Case& c :
       {Case{"seq.v2/ser.vmf", "seq.v2/ser"}, Case{"seq.v2/ser", "seq.v2/ser"}, Case{"seq/ser.vmf", "seq/ser"}}) {
    SCOPED_TRACE(c.chosen);
    write_file(work() / c.chosen, "x\n");
    os::RecordingRunner rec;
    os::ScopedProcessRunner scope(rec);
    kit_.push_dialog_answer(ui::DialogAnswer(kDialogSequential, {}, 1400));
    kit_.push_file_answer((work() / c.chosen).string());
    kit_.push_dialog_answer(ui::DialogAnswer(kDialogSequential, {{1407, std::string("data")}, {1401, 1}, {1402, 2}}));
    Launch_Command(40161);
    ASSERT_EQ(rec.started().size(), 1u) << transcript();
    // A fatal check, because the next line reads the third word: the program and "seq" come first,
    // then the code.
    ASSERT_GE(rec.started()[0].argv.size(), 3u);
    EXPECT_EQ(rec.started()[0].argv[2], (work() / c.code).string());
  }
}

TEST_F(Launcher, SequentialScriptOnWindowsIsABatchFileWithQuotedFields) {
  os::RecordingRunner rec;
  os::ScopedProcessRunner scope(rec);
  // Only the system code changes, and the dialog is called directly, so nothing is started for the
  // other system.
  Program().OS_Code = "WIND";
  kit_.push_dialog_answer(ui::DialogAnswer(
      kDialogSequential,
      {{1326, std::string("my job")}, {1407, std::string("a&b")}, {1401, 2}, {1402, 40}, {1736, true}}));
  Sequential_Arguments a;
  int status = -1;
  std::string message;
  Sequential_Run_Dialog(a, status, message);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(a.text, "seq my job a&b      2     40 N N N N N");
  // The batch file ends its line with "\r\n" and uses double quotes, since in a Windows command
  // line an "&" outside quotes would begin a second command. The control code has no folder, so
  // the file lands in the current one.
  EXPECT_EQ(read_file(work() / "my job_ZTseq.bat"), "zt2k seq \"my job\" \"a&b\"      2     40 N N N N N\r\n");
  EXPECT_EQ(joined(a.words), joined({"seq", "my job", "a&b", "2", "40", "N", "N", "N", "N", "N"}));
}

// Cancel is a normal way out of this dialog, so there must be neither a start nor a message box;
// boxes appear in the transcript as lines with "box" and a quoted text.
TEST_F(Launcher, SequentialDialogCancelledStartsNothingAndSaysNothing) {
  os::RecordingRunner rec;
  os::ScopedProcessRunner scope(rec);
  kit_.push_dialog_answer(ui::DialogAnswer(kDialogSequential, {}, ui::kButtonCancel));
  Launch_Command(40161);
  EXPECT_TRUE(rec.started().empty());
  EXPECT_FALSE(has_text("box \"")) << transcript();
}

}  // namespace
}  // namespace plot::shell
