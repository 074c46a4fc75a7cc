// gkestrav headless: the naming of files from arguments and selectors, the
// tvl reader and writer (read → write → read fixed points, the layouts), the
// CIF import, the grids' sizes, and the commands with a fake kestrav that
// records its start and writes (or does not write) its result.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/messages.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "tools/bond_valence_frontend/gkestrav.h"

namespace gkestrav::testing {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace os = platform::os;

// A file that cannot be opened reads as "", so a missing golden file shows up as a failed
// comparison rather than an exception. Binary mode keeps line ends as they are on disk.
std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// The temporary stream is closed at the end of the statement, so the text is on disk before the
// caller's next step looks for it.
void write_text(const fs::path& p, const std::string& t) { std::ofstream(p, std::ios::binary) << t; }
fs::path data(const std::string& f) { return fs::path(TAVELOX_TEST_DATA) / f; }

// Gives each test its own folder, made the current directory, and a headless backend whose
// transcript and queued answers stand in for the user. The front end keeps its state outside the
// fixture, which is why SetUp resets it before opening the window.
class Gkestrav_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = fs::current_path();
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The name of a parameterized test contains a slash, as in
    // ArgumentsAndSelectorsSplitAtTheLastDot/Blank, which would otherwise make a nested path.
    for (char& c : name)
      if (c == '/') c = '_';
    // The process number keeps test processes running side by side out of each other's folders.
    dir_ = fs::temp_directory_path() / ("gkestrav_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    // Services, widgets, messages and the input record outlive a single test. They are cleared
    // before Open_Gkestrav_Window, which puts the record in the dialog and would otherwise show
    // the previous test's values.
    ui::Reset_Services();
    ui::Reset_Widgets();
    tavelox::messages::Reset_Messages_State();
    Reset_Gkestrav();
    ::unsetenv("ZENTHROP");
    Open_Gkestrav_Window();
  }
  void TearDown() override {
    // Leave the folder before deleting it; otherwise the process would be left with a current
    // directory that no longer exists.
    fs::current_path(start_);
    fs::remove_all(dir_);
  }
  std::vector<std::string> transcript_with(std::string_view t) const {
    std::vector<std::string> out;
    for (const std::string& l : h_.transcript())
      if (l.find(t) != std::string::npos) out.push_back(l);
    return out;
  }
  // Works on a copy, so tests that write the tvl file leave the fixture itself alone. The defaults
  // go in first so that a second load in the same test does not inherit values from the first. The
  // base name is the path without its extension, since Load_Input_File adds .tvl itself.
  void load(const std::string& fixture) {
    fs::copy_file(data(fixture), dir_ / fixture, fs::copy_options::overwrite_existing);
    Set_Input_Defaults();
    frontend::Set_Base_Name((dir_ / fixture).replace_extension().string());
    Load_Input_File();
  }
  // The order of these two members matters: use_ is built from h_, so h_ must be constructed
  // before it and destroyed after it.
  ui::HeadlessBackend h_;
  ui::ScopedBackend use_{h_};
  fs::path start_, dir_;
};

struct Naming_Case {
  const char* name;
  std::string argument;
  std::string base;
  std::string code;
};
// Lets the test library print a failing parameter by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const Naming_Case& c) { return os << c.name; }

// Takes only the parameter interface because Gkestrav_Test already derives from ::testing::Test;
// TestWithParam would bring in a second copy of that base.
class Gkestrav_Naming : public Gkestrav_Test, public ::testing::WithParamInterface<Naming_Case> {};

TEST_P(Gkestrav_Naming, ArgumentsAndSelectorsSplitAtTheLastDot) {
  const Naming_Case& c = GetParam();
  // A blank argument stands for a command line with no arguments, hence an empty vector and not a
  // vector holding one empty string.
  Get_Input_Argument(c.argument.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.argument});
  EXPECT_EQ(frontend::Naming().Base_Name, c.base);
  EXPECT_EQ(frontend::Naming().Code_Of_Files, c.code);
  // The Blank and NoExtension rows stop here; the selector is compared only for paths that yield a
  // name.
  if (c.base.empty()) return;
  // The selector gives the same for the same path.
  Set_Input_Defaults();
  h_.push_file_answer(c.argument);
  Select_Input_File();
  EXPECT_EQ(frontend::Naming().Base_Name, c.base);
  EXPECT_EQ(frontend::Naming().Code_Of_Files, c.code);
}

// Only the last dot splits: /data/x.y/run.tvl gives the base /data/x.y/run and the code run,
// leaving the dot in the folder alone. A name without a dot, such as job, gives two blanks.
const Naming_Case kNaming[] = {
    {"FolderAndCode", "dir/job.tvl", "dir/job", "job"},
    {"CodeOnly", "job.tvl", "job", "job"},
    {"Blank", "", "", ""},
    {"DottedFolder", "/data/x.y/run.tvl", "/data/x.y/run", "run"},
    {"NoExtension", "job", "", ""},
};
INSTANTIATE_TEST_SUITE_P(Table, Gkestrav_Naming, ::testing::ValuesIn(kNaming),
                         [](const ::testing::TestParamInfo<Naming_Case>& i) { return std::string(i.param.name); });

TEST_F(Gkestrav_Test, ReadWriteReadIsAFixedPoint) {
  for (const char* fixture : {"maps.tvl", "distances.tvl"}) {
    SCOPED_TRACE(fixture);
    load(fixture);
    // A copy is needed, since Input() returns a reference to the one record that the second load
    // overwrites.
    const Bond_Valence_Input_Type first = Input();
    ASSERT_FALSE(first.Atom_Strings.empty());
    const std::vector<std::string> written = Bvs_Input_Lines();
    ASSERT_TRUE(Write_Bvs_Input());
    // Base_Name still points at the copy in the test folder, so this reads back the file just
    // written.
    Load_Input_File();
    const Bond_Valence_Input_Type second = Input();
    EXPECT_EQ(second.Title, first.Title);
    EXPECT_EQ(second.Space_Group, first.Space_Group);
    EXPECT_EQ(second.Atom_Strings, first.Atom_Strings);
    EXPECT_EQ(second.Map_Kind, first.Map_Kind);
    EXPECT_EQ(second.Map_Text, first.Map_Text);
    EXPECT_EQ(second.Map_Output, first.Map_Output);
    EXPECT_EQ(second.Distances, first.Distances);
    EXPECT_EQ(second.Viewer_Commands, first.Viewer_Commands);
    // Comparing the whole text also covers written fields not compared one by one above, such as
    // the bond-valence parameters.
    EXPECT_EQ(Bvs_Input_Lines(), written);
  }
}

TEST_F(Gkestrav_Test, KeywordsOfTheInputFile) {
  load("maps.tvl");
  const Bond_Valence_Input_Type& in = Input();
  EXPECT_EQ(in.Map_Kind, 2);
  EXPECT_EQ(in.Map_Text, "50 50 70 Li+1 8.0 0.2");
  EXPECT_EQ(in.Map_Output, 3);  // "gden" in lower case
  ASSERT_EQ(in.Bv_Params.size(), 2u);  // BVPAR counts, fills no row
  EXPECT_EQ(in.Bv_Params[0], "LI+1 O-2 1.466 0.37");
  EXPECT_EQ(in.Bv_Params[1], "");
  EXPECT_EQ(in.Viewer_Commands, std::vector<std::string>{"conn Mn O 0.0 2.4"});
  EXPECT_EQ(ui::WGetValue(kAtomCount), 3);
  EXPECT_EQ(ui::WGridGetCellString(kAtomGrid, 1, 2), "Mn1 Mn+4 0.5 0.5 0.5 0.3 1.0");
  load("distances.tvl");
  EXPECT_EQ(Input().Distances, 1);
  EXPECT_EQ(Input().Restraints, 1);
  EXPECT_EQ(Input().Restraints_File, "my_restraints.tvmf");
  // The reader stores these numbers as formatted text, so the blanks count: here two fields of six
  // characters, and in Restraints_Text below two of eight.
  EXPECT_EQ(Input().Dmax_Text, " 3.200 0.000");     // one number: both fall back
  EXPECT_EQ(Input().Tolerance_Text, "  25.000");    // F8.3
  EXPECT_EQ(Input().Restraints_Text, "   2.500  45.000");
}

TEST_F(Gkestrav_Test, TheWrittenLayoutEqualsTheGoldenFile) {
  load("distances.tvl");
  // Kind 3 means no map, the case in which DMAX and TOL are written.
  Input().Map_Kind = 3;
  std::string text;
  for (const std::string& l : Bvs_Input_Lines()) text += l + "\n";
  // With this variable set, the golden file is replaced by the present output and the comparison
  // below then passes by construction, so the new file has to be read by hand.
  if (std::getenv("GKESTRAV_WRITE_GOLDEN") != nullptr) write_text(data("distances_written.tvl"), text);
  EXPECT_EQ(text, read_text(data("distances_written.tvl")));
  // DMAX and TOL at their full 135 characters.
  for (const std::string& l : Bvs_Input_Lines())
    if (l.rfind("DMAX", 0) == 0 || l.rfind("TOL", 0) == 0) {
      EXPECT_EQ(l.size(), 135u) << l;
    }
  // A bond-valence map writes SOFTBVS whatever the box says, and no DMAX or TOL.
  Input().Map_Kind = 1;
  // The box is cleared so that the SOFTBVS line can only come from the map kind.
  Input().Soft_Bvs = 0;
  Input().Map_Text = "40 40 40 Na+1 6.0 0.1";
  const std::vector<std::string> map = Bvs_Input_Lines();
  EXPECT_NE(std::find(map.begin(), map.end(), "SOFTBVS"), map.end());
  EXPECT_NE(std::find(map.begin(), map.end(), "MAP 40 40 40 Na+1 6.0 0.1"), map.end());
  for (const std::string& l : map) {
    // rfind with position 0 looks only at the start of the line, so a result of 0 means that the
    // line begins with DMAX.
    EXPECT_NE(l.rfind("DMAX", 0), 0u) << l;
  }
}

TEST_F(Gkestrav_Test, TheCifImportWritesATvlThatReadsBack) {
  fs::copy_file(data("nacl.cif"), dir_ / "nacl.cif");
  h_.push_file_answer((dir_ / "nacl.cif").string());
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kImportCif)));
  const std::string written = read_text(dir_ / "nacl_tvl.tvl");
  EXPECT_EQ(written.rfind("Title   TVL-file imported from CIF-file:nacl.cif\n", 0), 0u) << written;
  EXPECT_NE(written.find("\nDISTANCE\nDMAX   3.200  0.000\n"), std::string::npos);
  // The import switches the session to the new name, so a later save goes to nacl_tvl.tvl.
  EXPECT_EQ(frontend::Naming().Code_Of_Files, "nacl_tvl");
  EXPECT_EQ(Input().Distances, 1);
  // The file holds the same two numbers with wider spacing; this is the form the reader gives
  // them.
  EXPECT_EQ(Input().Dmax_Text, " 3.200 0.000");
  EXPECT_EQ(Input().Atom_Strings.size(), 2u);
}

TEST_F(Gkestrav_Test, GridsFollowTheirCounts) {
  ui::WPutValue(kParameterCount, 3);
  // The argument is the number of the count field, not of the grid it governs.
  Resize_Input_Grids(kParameterCount);
  EXPECT_EQ(ui::WGridRowCount(kParameterGrid), 3);
  EXPECT_EQ(Input().Bv_Params.size(), 3u);
  EXPECT_TRUE(ui::find_widget(kParameterGrid)->enabled);
  ui::WPutValue(kParameterCount, 0);
  Resize_Input_Grids(kParameterCount);
  // A count of zero does not empty the grid: it keeps two rows and is disabled instead.
  EXPECT_EQ(ui::WGridRowCount(kParameterGrid), 2);
  EXPECT_FALSE(ui::find_widget(kParameterGrid)->enabled);
}

// A fake kestrav: records its start and writes code.bvs (or fails).
class Fake_Kestrav final : public os::ProcessRunner {
 public:
  os::StartResult run(std::span<const std::string> argv, os::Wait wait) override {
    return run_with_options(argv, os::StartOptions{{}, false, wait});
  }
  // Both entry points end here, so started and options_seen grow together and one index describes
  // the same start in each.
  os::StartResult run_with_options(std::span<const std::string> argv, const os::StartOptions& options) override {
    // The span only views the caller's strings, so they are copied to outlive the call.
    started.emplace_back(argv.begin(), argv.end());
    options_seen.push_back(options);
    // The program did start but ended with status 3; returning here leaves no result file from
    // this run.
    if (fail) return {true, 3, 0};
    write_text(fs::path(options.folder.empty() ? "." : options.folder) / (argv[1] + ".bvs"), "bond valence sums\n");
    return {true, 0, 0};
  }
  std::vector<std::vector<std::string>> started;
  std::vector<os::StartOptions> options_seen;
  bool fail = false;
};

TEST_F(Gkestrav_Test, RunStartsKestravFromAnArgumentVectorAndShowsItsResult) {
  load("distances.tvl");
  Fake_Kestrav fake;
  os::ScopedProcessRunner use(fake);
  // Queued beforehand because the editor opens while the run command is still being handled.
  h_.push_event(ui::Message::close(ui::kEditorWindow));  // the result's editor closes
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kRun)));
  ASSERT_EQ(fake.started.size(), 1u);
  // The program gets the bare code without folder or extension; the folder travels separately in
  // the start options.
  EXPECT_EQ(fake.started[0], (std::vector<std::string>{"kestrav", "distances"}));
  EXPECT_EQ(fake.options_seen[0].wait, os::Wait::ForExit);
  EXPECT_TRUE(fake.options_seen[0].hidden);
  EXPECT_EQ(fake.options_seen[0].folder, dir_.string());
  EXPECT_TRUE(fs::exists(dir_ / "distances.tvl"));
  // The result opens in the editor window: its 18 characters.
  EXPECT_EQ(transcript_with("text field 32700 18 characters").size(), 1u) << h_.transcript_text();
  // A failing run: its message, and the earlier result is not shown as this run's.
  fake.fail = true;
  // Without this, lines from the successful run would be counted too. Its distances.bvs is still
  // in the folder.
  h_.clear_transcript();
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kRun)));
  EXPECT_EQ(transcript_with("The program kestrav ended with the status 3").size(), 1u) << h_.transcript_text();
  EXPECT_TRUE(transcript_with("text field 32700 in").empty());
}

TEST_F(Gkestrav_Test, ARunThatWritesNoNewResultShowsNoStaleFile) {
  load("distances.tvl");
  write_text(dir_ / "distances.bvs", "an old result\n");
  // Status 0 with an old distances.bvs present: neither the exit status nor the file's existence
  // is enough to accept a result.
  os::RecordingRunner rec;  // starts nothing, status 0
  os::ScopedProcessRunner use(rec);
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kRun)));
  EXPECT_EQ(transcript_with("The program kestrav wrote no new distances.bvs").size(), 1u) << h_.transcript_text();
}

TEST_F(Gkestrav_Test, ACancelledSaveAsWritesNothingAndValidationKeepsTheDialog) {
  load("distances.tvl");
  // The loaded copy is removed so that a distances.tvl found later can only come from a write.
  fs::remove(dir_ / "distances.tvl");
  h_.push_file_answer(std::nullopt);
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kSaveAs)));
  EXPECT_FALSE(fs::exists(dir_ / "distances.tvl"));
  // A blank space group: the message, nothing written, the typed title kept.
  ui::modeless_dialog(kDialog)->put_string(kSpaceGroupField, "");
  // The edit is made in the dialog, not in the record. Refilling the dialog from the record after
  // the refusal would lose this title.
  ui::modeless_dialog(kDialog)->put_string(kTitleField, "edited title");
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kRun)));
  EXPECT_EQ(transcript_with("Space Group is not defined").size(), 1u);
  EXPECT_FALSE(fs::exists(dir_ / "distances.tvl"));
  EXPECT_EQ(ui::modeless_dialog(kDialog)->get_string(kTitleField), "edited title");
}

// An input file that is not there (opened, or given on the command line):
// the message names it, and the dialog shows the empty record.
TEST_F(Gkestrav_Test, AMissingInputFileIsNamed) {
  h_.push_file_answer((dir_ / "absent.tvl").string());
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kOpen)));
  EXPECT_EQ(transcript_with("Operation Cancelled: File does not exist: " + (dir_ / "absent.tvl").string()).size(), 1u)
      << h_.transcript_text();
  EXPECT_TRUE(Input().Atom_Strings.empty());
  h_.clear_transcript();
  // The dot in the folder name checks that the message rebuilds the full path from the split name.
  Get_Input_Argument({"sub.dir/job.tvl"});
  Load_Input_File();
  EXPECT_EQ(transcript_with("Operation Cancelled: File does not exist: sub.dir/job.tvl").size(), 1u)
      << h_.transcript_text();
}

TEST_F(Gkestrav_Test, TheViewerStartsFromTheSettingsFileCommand) {
  const fs::path home = dir_ / "home";
  fs::create_directories(home / ".zts");
  // The settings line is indented, follows a comment line and has a quoted path containing a
  // blank, so reading it must not split at the first blank.
  write_text(home / ".zts" / "tzt.set", "! settings\n  VESTA = \"/opt/my viewer/VESTA\" -nogui\n");
  ::setenv("HOME", home.c_str(), 1);
  frontend::Read_Toolbar_Settings();
  EXPECT_EQ(frontend::Naming().Vesta_Command, "\"/opt/my viewer/VESTA\" -nogui");
  load("distances.tvl");
  os::RecordingRunner rec;
  os::ScopedProcessRunner use(rec);
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kRunVesta)));
  EXPECT_TRUE(rec.started().empty());  // no _str.vesta yet: the message
  EXPECT_EQ(transcript_with("distances_str.vesta does not exist!").size(), 1u);
  write_text(dir_ / "distances_str.vesta", "x\n");
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kRunVesta)));
  ASSERT_EQ(rec.started().size(), 1u);
  // The stored command keeps its quotes; they are resolved only at the start, where the quoted
  // path becomes one argument and the structure file is added last.
  EXPECT_EQ(rec.started()[0].argv,
            (std::vector<std::string>{"/opt/my viewer/VESTA", "-nogui", (dir_ / "distances_str.vesta").string()}));
  EXPECT_EQ(rec.started()[0].wait, os::Wait::Detached);
}

}  // namespace
}  // namespace gkestrav::testing

namespace gkestrav::testing {
namespace {

// A session as a user runs it (open, edit, Save, Run with the fake, the
// summary, the viewer, a failing run, a cancelled Save as): its transcript,
// folders replaced by names, equals the golden one checked by hand.
TEST_F(Gkestrav_Test, AScriptedSessionGivesTheGoldenTranscript) {
  fs::copy_file(data("distances.tvl"), dir_ / "distances.tvl");
  const fs::path home = dir_ / "home";
  fs::create_directories(home / ".zts");
  write_text(home / ".zts" / "tzt.set", "VESTA = viewer-program\n");
  ::setenv("HOME", home.c_str(), 1);
  frontend::Read_Toolbar_Settings();
  Fake_Kestrav fake;
  os::ScopedProcessRunner use(fake);
  // Drops what opening the window recorded, so the golden text begins with the Open command.
  h_.clear_transcript();
  h_.push_file_answer((dir_ / "distances.tvl").string());
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kOpen)));
  ui::modeless_dialog(kDialog)->put_string(kTitleField, "Rock salt, edited");
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kSave)));
  h_.push_event(ui::Message::close(ui::kEditorWindow));
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kRun)));
  // The fake writes only distances.bvs, so the summary is supplied by hand.
  write_text(dir_ / "distances_sum.bvs", "summary\n");
  h_.push_event(ui::Message::close(ui::kEditorWindow));
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kSummary)));
  write_text(dir_ / "distances_str.vesta", "x\n");
  {
    // The recorder takes the viewer start only. The block ends its scope so that the failing run
    // below reaches the fake again.
    os::RecordingRunner rec;
    os::ScopedProcessRunner use_rec(rec);
    ASSERT_TRUE(Handle_Message(ui::Message::menu(kRunVesta)));
    ASSERT_EQ(rec.started().size(), 1u);
    h_.note("viewer started: " + rec.started()[0].argv[0] + " " + rec.started()[0].argv[1]);
  }
  fake.fail = true;
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kRun)));
  h_.push_file_answer(std::nullopt);
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kSaveAs)));
  // Exit is the one command here answered with false, the sign to stop handling messages.
  EXPECT_FALSE(Handle_Message(ui::Message::menu(kExit)));
  for (std::size_t i = 0; i < fake.started.size(); ++i)
    h_.note("started: " + fake.started[i][0] + " " + fake.started[i][1] + (fake.options_seen[i].hidden ? " hidden" : "") +
            (fake.options_seen[i].wait == os::Wait::ForExit ? " waited" : ""));
  std::string text = h_.transcript_text();
  const std::string folder = dir_.string();
  // The folder contains the process number and differs from run to run. The loop ends because the
  // replacement does not contain the folder's path.
  for (std::size_t at; (at = text.find(folder)) != std::string::npos;) text.replace(at, folder.size(), "<test>");
  const fs::path golden = data("session_transcript.txt");
  if (std::getenv("GKESTRAV_WRITE_GOLDEN") != nullptr) write_text(golden, text);
  EXPECT_EQ(text, read_text(golden));
  EXPECT_EQ(read_text(dir_ / "distances.tvl").rfind("Title Rock salt, edited\n", 0), 0u);
}

}  // namespace
}  // namespace gkestrav::testing
