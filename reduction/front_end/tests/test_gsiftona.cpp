// gsiftona under the headless backend: start-up and its naming, the form's
// checks and reactions, and the commands with a fake siftona that records
// its start and writes (or does not write) the listing; a scripted session
// gives the golden transcript.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/messages.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "reduction/front_end/gsiftona.h"
#include "testing/test_support_file_size_limit.h"
#include "testing/test_support_temp_folder.h"

namespace test_gsiftona {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace os = platform::os;
using namespace gsiftona;

// Drives gsiftona by menu, button and field messages under a headless backend, then checks the
// transcript, the form, Settings() and the files on disk. Each test runs in its own temporary
// directory, after the UI, the messages and the program state have been reset. Answers for the
// file selector and events for windows are queued before the message whose handling uses them.
// Handle_Message returns whether the program goes on, so refused commands still expect true.
// Fake_Siftona takes the place of the process runner in the tests that run programs, and its
// records show what was started.
std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// The stream is a temporary, closed at the end of the statement, so the file is complete before
// the next line of a test reads it. An existing file is replaced.
void write_text(const fs::path& p, const std::string& t) { std::ofstream(p, std::ios::binary) << t; }
// Fixtures are copied from here into the test's own folder before use, so that a Save overwrites
// the copy.
fs::path data(const std::string& f) { return fs::path(TAVELOX_TEST_DATA) / f; }

// A fake siftona: records every start; writes code.out in the current
// directory, or ends with a status, or cannot be found.
class Fake_Siftona final : public os::ProcessRunner {
 public:
  // Writes ends with status 0 and leaves a listing; Fails ends with status 1; Missing reports that
  // nothing started, with ENOENT; Silent ends with status 0 but leaves no listing, so success has
  // to be judged by the file as well.
  enum class Mode { Writes, Fails, Missing, Silent };
  // Both ways of starting a program end in run_with_options, so that one place records them; a
  // start through this one is not hidden.
  os::StartResult run(std::span<const std::string> argv, os::Wait wait) override {
    return run_with_options(argv, os::StartOptions{{}, false, wait});
  }
  os::StartResult run_with_options(std::span<const std::string> argv, const os::StartOptions& options) override {
    std::string line = "started:";
    // The brackets show where each argument begins and ends: {"siftona", "job"} with waiting gives
    // "started: [siftona] [job] waited".
    for (const std::string& a : argv) line += " [" + a + "]";
    line += options.wait == os::Wait::ForExit ? " waited" : " detached";
    if (options.hidden) line += " hidden";
    started.push_back(line);
    // Any other program succeeds whatever the mode, which also serves the browser of the manual
    // test. Testing for an empty argv first keeps argv[0] from being read when there is none.
    if (argv.empty() || argv[0] != "siftona") return {true, 0, 0};  // the print spooler
    switch (mode) {
      case Mode::Writes:
        write_text(argv[1] + ".out", "listing of " + argv[1] + "\n");
        return {true, 0, 0};
      case Mode::Fails:
        return {true, 1, 0};
      case Mode::Missing:
        return {false, -1, ENOENT};
      case Mode::Silent:
        return {true, 0, 0};
    }
    return {};
  }
  // In order of starting; an empty list is how a test shows that a refused command launched
  // nothing.
  std::vector<std::string> started;
  Mode mode = Mode::Writes;
};

class GsiftonaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = fs::current_path();
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A parameterised test has a name such as "DirectoryAndCodeOfTheArgument/PlainName"; its slash
    // would make a nested folder. The process number in the folder name separates runs going on at
    // the same time.
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = fs::temp_directory_path() / ("gsiftona_" + std::to_string(::getpid()) + "_" + name);
    // A run that broke off may have left a folder of this name, and its files would change what
    // the test finds.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "dir");
    // gsiftona works in the current directory, and so does the fake's listing, so the test has to
    // stand in its own folder before anything starts.
    fs::current_path(dir_);
    ui::Reset_Services();
    ui::Reset_Widgets();
    ui::Reset_Dialogs();
    ui::Reset_Resources();
    platform::gfx::Reset_Graphics();
    tavelox::messages::Reset_Messages_State();
    Reset_Gsiftona();
    // A fixed date keeps any text that shows the day the same in every run, which the comparison
    // with a golden transcript needs.
    Today_Text = [] { return std::string("28/12/2026"); };
    ::unsetenv("ZENTHROP");
    ::setenv("GSIFTONA_PRINT", "fake-spooler", 1);
  }
  void TearDown() override {
    // The old directory is entered before the folder is removed: a process left standing in a
    // deleted directory would make current_path() fail in the next SetUp.
    fs::current_path(start_);
    fs::remove_all(dir_);
    Reset_Gsiftona();
  }
  // Gives the transcript lines that contain the text. A size of 1 therefore means shown once, not
  // merely shown, and an empty result means not shown.
  std::vector<std::string> transcript_with(std::string_view t) const {
    std::vector<std::string> out;
    for (const std::string& l : h_.transcript())
      if (l.find(t) != std::string::npos) out.push_back(l);
    return out;
  }
  // Calls Start_Up directly and returns its verdict; the test then delivers each message itself
  // through Handle_Message.
  bool start(const std::vector<std::string>& args) {
    bool ok = false;
    Start_Up(args, ok);
    return ok;
  }
  // The "?" tells a control that gives no string from one whose string is empty. The form must be
  // open, as the pointer is used unchecked.
  std::string field(int id) { return ui::modeless_dialog(kForm)->get_string(id).value_or("?"); }
  // Changes the text without sending a message, so Form_Field_Changed does not run for it; a test
  // of the reactions has to send one itself.
  void type(int id, const std::string& text) {
    ui::modeless_dialog(kForm)->put_string(id, text);
  }
  bool menu_enabled(int command) { return ui::command_enabled(*h_.menu(), command); }
  std::string text() const {
    std::string t = h_.transcript_text();
    const std::string folder = dir_.string();
    // The folder differs from run to run, so each occurrence becomes "<test>" before the golden
    // comparison. The loop ends because the replacement does not contain the folder's path.
    for (std::size_t at; (at = t.find(folder)) != std::string::npos;) t.replace(at, folder.size(), "<test>");
    return t;
  }

  ui::HeadlessBackend h_;
  // Declared after h_, which it refers to: members are built in this order and destroyed in
  // reverse, so the backend is there as long as it is in use.
  ui::ScopedBackend use_{h_};
  fs::path start_, dir_;
};

TEST_F(GsiftonaTest, StartWithoutArgumentShowsTheEmptyForm) {
  ASSERT_TRUE(start({}));
  EXPECT_EQ(field(kCellField), "");
  EXPECT_EQ(field(kWaveField), "");  // no wavelength given: nothing is shown
  EXPECT_EQ(field(kScaleField), "");
  EXPECT_TRUE(ui::modeless_dialog(kForm)->get_check_box(kFriedelCheck).value());
  EXPECT_EQ(ui::WGetValue(kFormatList), 1);
  // Nothing has been opened or edited yet, so there is nothing to save, print or run.
  for (int c : {kSave, kPrint, kRun}) EXPECT_FALSE(menu_enabled(c)) << c;
  EXPECT_EQ(Settings().Work_Directory, dir_.string());
}

// The kit reads the tool bar's pictures when it makes the bar: none is left in
// the temporary folder.
TEST_F(GsiftonaTest, ToolBarPicturesLeaveNothingInTheTemporaryFolder) {
  fs::create_directories(dir_ / "tmp");
  // In place before start, which makes the tool bar, and held to the end of the test, so that
  // pictures written to the temporary folder would land where the last check looks.
  const tavelox::test_support::Temp_Dir_Redirect tmp(dir_ / "tmp");
  ASSERT_TRUE(start({}));
  const std::vector<std::string> bars = transcript_with("tool bar 30101 16x16:");
  // An ASSERT, because the next check reads bars[0], which an empty result does not have.
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_NE(bars[0].find(" \"Run a calculation task\""), std::string::npos) << bars[0];
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
}

struct Naming_Case {
  const char* name;
  const char* argument;
  const char* directory;  // relative to the test folder
  const char* code;
};
// GoogleTest prints a parameter with this operator; without it a failure would show the raw bytes
// of the struct.
std::ostream& operator<<(std::ostream& os, const Naming_Case& c) { return os << c.name; }

class GsiftonaNaming : public GsiftonaTest, public ::testing::WithParamInterface<Naming_Case> {};

// The code ends at the first dot of the file name, so "dir/job.v2.red" gives "job", and the
// program moves into the file's directory. Both job.red and dir/job.v2.red exist in each case, so
// only the argument decides which one is opened.
TEST_P(GsiftonaNaming, DirectoryAndCodeOfTheArgument) {
  const Naming_Case& c = GetParam();
  fs::copy_file(data("twin_job.red"), dir_ / "dir" / "job.v2.red");
  fs::copy_file(data("twin_job.red"), dir_ / "job.red");
  // The table is fixed before any folder exists, so "<test>" marks its place. The marker has six
  // characters: substr(6) of "<test>/dir/job.v2.red" leaves "/dir/job.v2.red" to follow the real
  // path.
  const std::string arg = std::string(c.argument).find("<test>") == 0
                              ? dir_.string() + std::string(c.argument).substr(6)
                              : std::string(c.argument);
  ASSERT_TRUE(start({arg}));
  EXPECT_EQ(Settings().Code, c.code);
  // current_path() gives the resolved path, so the expected one is resolved as well; a temporary
  // folder reached through a symbolic link would otherwise compare unequal.
  EXPECT_EQ(fs::current_path(), fs::canonical(dir_ / c.directory));
  EXPECT_EQ(ui::find_widget(kStatusBar)->part_texts[3], c.code);
  for (int m : {kSave, kPrint, kRun}) EXPECT_TRUE(menu_enabled(m)) << m;
}

const Naming_Case kNamings[] = {
    {"PlainName", "job.red", ".", "job"},
    {"RelativeDirectoryAndDots", "dir/job.v2.red", "dir", "job"},
    {"AbsoluteDirectory", "<test>/dir/job.v2.red", "dir", "job"},
};
// The case name becomes part of the test name, so it must be unique and hold only letters and
// digits, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Arguments, GsiftonaNaming, ::testing::ValuesIn(kNamings),
                         [](const ::testing::TestParamInfo<Naming_Case>& i) { return std::string(i.param.name); });

TEST_F(GsiftonaTest, MissingFileAtStartEndsTheProgram) {
  // Goes through Gsiftona_Main rather than start, because the exit status is what is checked.
  EXPECT_EQ(Gsiftona_Main({"absent.red"}), 1);
  EXPECT_EQ(transcript_with("Cannot Found the Input Siftona File! (absent.red)").size(), 1u) << h_.transcript_text();
}

TEST_F(GsiftonaTest, OpenShowsTheFileAndClearsStaleTwinFields) {
  fs::copy_file(data("twin_job.red"), dir_ / "twin.red");
  fs::copy_file(data("plain_job.red"), dir_ / "plain.red");
  ASSERT_TRUE(start({"twin.red"}));
  EXPECT_EQ(field(kTwinSpg), "I m m m");
  // The nine f10.4 fields one after another, the leading blanks of the first cut.
  EXPECT_EQ(field(kTwinUB), "0.1200    0.0300   -0.0200   -0.0400    0.1500    0.0100    0.0200   -0.0100    0.1100");
  EXPECT_EQ(ui::WGridGetCellString(kTwinGrid, 1, 2),
            "0.0000    1.0000    0.0000    1.0000    0.0000    0.0000    0.0000    0.0000   -1.0000");
  // Two domains still give three rows. The third is at index 2 in row_labels and cells, which
  // count from 0, while WGridGetCellString counts columns and rows from 1.
  EXPECT_EQ(ui::WGridRowCount(kTwinGrid), 3);
  EXPECT_EQ(ui::find_widget(kTwinGrid)->row_labels[2], "");
  EXPECT_TRUE(ui::find_widget(kTwinGrid)->cells[2][0].read_only);
  // Queued before the command, since the selector asks for its answer while the menu message is
  // being handled.
  h_.push_file_answer((dir_ / "plain.red").string());
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kOpen)));
  EXPECT_EQ(field(kTwinSpg), "");
  EXPECT_EQ(field(kTwinUB), "");
  EXPECT_EQ(field(kTwinName), "");
  EXPECT_EQ(field(kWaveField), "");  // the file has no WAVE line
  EXPECT_EQ(field(kScaleField), "");
  EXPECT_EQ(field(kTitleField), "plain job");
  // Saved, the fields left unset write no WAVE or SCALE line.
  h_.push_file_answer((dir_ / "plain.red").string());
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kSave)));
  const std::string saved = read_text(dir_ / "plain.red");
  // The empty wavelength field is read as not given, so Lambda_Given stays false through showing
  // and taking, and the zero put into Lambda does not reach the file.
  EXPECT_EQ(saved.find("WAVE"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("SCALE"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("TWIN"), std::string::npos) << saved;
}

struct Check_Case {
  const char* name;
  int field;  // put into the form, or 0
  const char* text;
  int grid_rows;  // domains typed into the spin field (twin checked), -1 none
  const char* message;
};
std::ostream& operator<<(std::ostream& os, const Check_Case& c) { return os << c.name; }

class GsiftonaChecks : public GsiftonaTest, public ::testing::WithParamInterface<Check_Case> {};

// Each case spoils one thing in a job that is otherwise accepted, so the message found belongs to
// that field. The text stays in the form for the user to correct, and the program goes on.
TEST_P(GsiftonaChecks, MessageShownFormKeptFileUnwritten) {
  const Check_Case& c = GetParam();
  fs::copy_file(data("twin_job.red"), dir_ / "job.red");
  ASSERT_TRUE(start({"job.red"}));
  const std::string before = read_text(dir_ / "job.red");
  if (c.grid_rows >= 0) {
    // user_edit changes the spin field as a user would and returns the message of that change.
    // Passing it on lets Form_Field_Changed lay out the grid, which adds the blank row.
    const std::optional<ui::Message> m = ui::user_edit({kTwinCount, 0, 0, c.grid_rows});
    ASSERT_TRUE(m.has_value());
    Handle_Message(*m);
  }
  if (c.field != 0) type(c.field, c.text);
  h_.push_file_answer((dir_ / "job.red").string());
  EXPECT_TRUE(Handle_Message(ui::Message::menu(kSave)));  // the program goes on
  EXPECT_EQ(transcript_with(c.message).size(), 1u) << h_.transcript_text();
  EXPECT_EQ(read_text(dir_ / "job.red"), before);
  if (c.field != 0) {
    EXPECT_EQ(field(c.field), c.text);
  }
  // No line of the save selector appears: the form is checked before a file name is asked for, so
  // the queued answer stays unused.
  EXPECT_EQ(transcript_with("Save Siftona Files").size(), 0u);
}

// Most cases have a wrong count: five numbers where six are needed, eight or three where nine are.
// "0.5, 0 0" fails because numbers are separated by blanks and not by commas. The fixture has two
// domains, so raising the count to 3 leaves row 3 without a matrix.
const Check_Case kChecks[] = {
    {"EmptyCell", kCellField, "", -1, "Bad Cell Parameters were introduced!"},
    {"FiveCellNumbers", kCellField, "5 5 5 90 90", -1, "Bad Cell Parameters were introduced!"},
    {"TransformationOfEight", kTransField, "1 0 0 0 1 0 0 0", -1, "Incorrect Transformation Matrix!"},
    {"KVectorWithComma", kKField, "0.5, 0 0", -1, "Incorrect Propagation Vector!"},
    {"BadUb", kTwinUB, "1 2 3", -1, "Bad UB Matrix parameters!"},
    {"BadUbTransformation", kTwinT, "1 0 0 x", -1, "Bad UB-Tranf Vector parameters!"},
    {"BlankGridRow", 0, "", 3, "The matrix of Domain 3 is blank: give its nine numbers or lower N. Domains!"},
};
INSTANTIATE_TEST_SUITE_P(Fields, GsiftonaChecks, ::testing::ValuesIn(kChecks),
                         [](const ::testing::TestParamInfo<Check_Case>& i) { return std::string(i.param.name); });

// A twin law opened, shown row by row in the grid, taken back and saved: the
// saved block holds every domain as the file gave it, and a file without an
// HKL_T line is saved as the free-format file it is to siftona.
struct Twin_Form_Case {
  const char* name;
  const char* fixture;
  std::vector<std::string> rows;   // the grid's cells, row by row
  std::vector<std::string> block;  // the saved lines from TWIN_typ to TWIN_mac
};
std::ostream& operator<<(std::ostream& os, const Twin_Form_Case& c) { return os << c.name; }

class GsiftonaTwinForms : public GsiftonaTest, public ::testing::WithParamInterface<Twin_Form_Case> {};

// Follows a twin law from file to settings, to grid texts, back through Take_Reduction_Form and
// into the file again, so a domain lost or altered on any of these steps shows in one of the two
// comparisons.
TEST_P(GsiftonaTwinForms, GridShowsEveryDomainAndSaveKeepsThem) {
  const Twin_Form_Case& c = GetParam();
  fs::copy_file(data(c.fixture), dir_ / "job.red");
  ASSERT_TRUE(start({"job.red"}));
  EXPECT_TRUE(transcript_with("has no cell").empty()) << h_.transcript_text();
  EXPECT_EQ(ui::WGetValue(kFormatList), 2);  // HKL_T 1
  // Five domains give five rows, and two domains give the minimum of three.
  ASSERT_EQ(ui::WGridRowCount(kTwinGrid), static_cast<int>(std::max<std::size_t>(c.rows.size(), 3)));
  for (std::size_t j = 0; j < c.rows.size(); ++j) {
    EXPECT_EQ(ui::WGridGetCellString(kTwinGrid, 1, static_cast<int>(j + 1)), c.rows[j]) << j + 1;
    EXPECT_EQ(ui::find_widget(kTwinGrid)->row_labels[j], "Domain " + std::to_string(j + 1));
  }
  h_.push_file_answer((dir_ / "job.red").string());
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kSave)));
  EXPECT_TRUE(transcript_with("Error Message").empty()) << h_.transcript_text();
  const std::string saved = read_text(dir_ / "job.red");
  EXPECT_NE(saved.find("\nHKL_T    1\n"), std::string::npos) << saved;
  const std::size_t from = saved.find("TWIN_typ");
  const std::size_t to = saved.find("TWIN_mac");
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << saved;
  std::vector<std::string> block;
  // Cuts the text into lines from TWIN_typ on. Each step moves to the character after the next
  // line end, and the loop stops on reaching TWIN_mac, whose line is left out.
  for (std::size_t at = from; at < to; at = saved.find('\n', at) + 1)
    block.push_back(saved.substr(at, saved.find('\n', at) - at));
  EXPECT_EQ(block, c.block);
}

// The rows as the form shows them (nine, or for an axis and angle four, fixed
// 10.4 fields, the leading blanks cut) and the lines as the file holds them
// (fixed 12.4 fields), from the fixtures' numbers.
const Twin_Form_Case kTwinForms[] = {
    {"FiveDomains",
     "twin_five.red",
     {"1.0000    0.0000    0.0000    0.0000    1.0000    0.0000    0.0000    0.0000    1.0000",
      "0.0000    1.0000    0.0000    1.0000    0.0000    0.0000    0.0000    0.0000   -1.0000",
      "-1.0000    0.0000    0.0000    0.0000   -1.0000    0.0000    0.0000    0.0000    1.0000",
      "0.0000   -1.0000    0.0000   -1.0000    0.0000    0.0000    0.0000    0.0000   -1.0000",
      "1.0000    0.0000    0.0000    0.0000   -1.0000    0.0000    0.0000    0.0000   -1.0000"},
     {"TWIN_typ    1",
      "TWIN_mat       1.0000      0.0000      0.0000      0.0000      1.0000      0.0000      0.0000      0.0000"
      "      1.0000",
      "TWIN_mat       0.0000      1.0000      0.0000      1.0000      0.0000      0.0000      0.0000      0.0000"
      "     -1.0000",
      "TWIN_mat      -1.0000      0.0000      0.0000      0.0000     -1.0000      0.0000      0.0000      0.0000"
      "      1.0000",
      "TWIN_mat       0.0000     -1.0000      0.0000     -1.0000      0.0000      0.0000      0.0000      0.0000"
      "     -1.0000",
      "TWIN_mat       1.0000      0.0000      0.0000      0.0000     -1.0000      0.0000      0.0000      0.0000"
      "     -1.0000"}},
    {"TypeFourRotationAndMatrix",
     "twin_rot.red",
     {"1.0000    1.0000    0.0000  180.0000",
      "0.0000    1.0000    0.0000    1.0000    0.0000    0.0000    0.0000    0.0000   -1.0000"},
     {"TWIN_typ    4", "TWIN_rot       1.0000      1.0000      0.0000    180.0000",
      "TWIN_mat       0.0000      1.0000      0.0000      1.0000      0.0000      0.0000      0.0000      0.0000"
      "     -1.0000"}},
};
INSTANTIATE_TEST_SUITE_P(Laws, GsiftonaTwinForms, ::testing::ValuesIn(kTwinForms),
                         [](const ::testing::TestParamInfo<Twin_Form_Case>& i) { return std::string(i.param.name); });

// siftona takes its argument only up to the first blank: a control file whose
// code holds one would run another file (my.red here). Run starts nothing and
// Save writes nothing, each with a message saying why.
TEST_F(GsiftonaTest, ACodeWithABlankIsNeitherRunNorSaved) {
  fs::copy_file(data("plain_job.red"), dir_ / "my job.red");
  // The file a shortened name would reach really exists here, so a start by mistake would find
  // something to run.
  fs::copy_file(data("plain_job.red"), dir_ / "my.red");
  const std::string before = read_text(dir_ / "my job.red");
  Fake_Siftona fake;
  // Takes over the starting of programs until the end of the test. It is declared after the fake,
  // so it is gone before the fake is destroyed.
  os::ScopedProcessRunner use(fake);
  ASSERT_TRUE(start({"my job.red"}));
  EXPECT_EQ(Settings().Code, "my job");
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kRun)));
  EXPECT_TRUE(fake.started.empty());
  EXPECT_EQ(transcript_with(" holds a blank: siftona reads the name of its control file only up to the first blank, so "
                            "my job.red cannot be run. Nothing was started")
                .size(),
            1u)
      << h_.transcript_text();
  EXPECT_TRUE(transcript_with("Siftona Text Editor").empty());
  // The first name is the file already open, the second a new one: the refusal must neither
  // overwrite the old file nor create the new.
  for (const char* name : {"my job.red", "new job.red"}) {
    SCOPED_TRACE(name);
    // Without this the message from the round before would still be counted, and the expected size
    // of 1 would fail.
    h_.clear_transcript();
    type(kTitleField, "edited");
    h_.push_file_answer((dir_ / name).string());
    ASSERT_TRUE(Handle_Message(ui::Message::menu(kSave)));
    EXPECT_EQ(transcript_with("holds a blank").size(), 1u) << h_.transcript_text();
    EXPECT_EQ(transcript_with("Nothing was saved: choose a name without blanks.").size(), 1u);
    EXPECT_EQ(Settings().Code, "my job");
  }
  EXPECT_EQ(read_text(dir_ / "my job.red"), before);
  EXPECT_FALSE(fs::exists(dir_ / "new job.red"));
  EXPECT_TRUE(fake.started.empty());
}

TEST_F(GsiftonaTest, FieldReactionsOfTheDomainsBoxAndTheSpin) {
  ASSERT_TRUE(start({}));
  // Two numbers instead of three, so K_Valid turns false when the box's message is handled and the
  // tick is taken back.
  type(kKField, "0.5 0");
  std::optional<ui::Message> m = ui::modeless_user_change(kForm, kDomainCheck, true);
  ASSERT_TRUE(m.has_value());
  Handle_Message(*m);
  EXPECT_FALSE(ui::modeless_dialog(kForm)->get_check_box(kDomainCheck).value());
  EXPECT_TRUE(menu_enabled(kSave));
  EXPECT_TRUE(menu_enabled(kRun));
  type(kKField, "0.5 0 0");
  m = ui::modeless_user_change(kForm, kDomainCheck, true);
  Handle_Message(*m);
  EXPECT_TRUE(ui::modeless_dialog(kForm)->get_check_box(kDomainCheck).value());
  // The Twin box comes first because it enables the spin field used below.
  m = ui::modeless_user_change(kForm, kTwinCheck, true);
  ASSERT_TRUE(m.has_value());
  Handle_Message(*m);
  EXPECT_TRUE(ui::find_widget(kTwinCount)->enabled);
  // The order matters: 5 grows the grid past three rows, and the drop to 2 must shorten it again
  // and blank the label of row 3, which had been "Domain 3".
  for (int n : {1, 5, 2}) {
    SCOPED_TRACE(n);
    m = ui::user_edit({kTwinCount, 0, 0, n});
    ASSERT_TRUE(m.has_value());
    Handle_Message(*m);
    EXPECT_EQ(ui::WGridRowCount(kTwinGrid), std::max(n, 3));
    EXPECT_EQ(ui::find_widget(kTwinGrid)->row_labels[static_cast<std::size_t>(n - 1)], "Domain " + std::to_string(n));
    EXPECT_EQ(ui::find_widget(kTwinGrid)->row_labels[2], n >= 3 ? "Domain 3" : "");
  }
}

TEST_F(GsiftonaTest, RunWithBlankCodeAndRunsThatFail) {
  ASSERT_TRUE(start({}));
  Fake_Siftona fake;
  os::ScopedProcessRunner use(fake);
  // The form was never given a code, so there is no control file to pass on and the fake must
  // record no start.
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kRun)));
  EXPECT_EQ(transcript_with("The input file passed to Siftona program was empty!").size(), 1u);
  EXPECT_TRUE(fake.started.empty());
  fs::copy_file(data("twin_job.red"), dir_ / "job.red");
  // This listing is older than the run. When siftona writes nothing, it must not be shown as the
  // result, which the last check confirms.
  write_text(dir_ / "job.out", "an old listing\n");
  h_.push_file_answer((dir_ / "job.red").string());
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kOpen)));
  // ENOENT from the fake has to arrive in the message as the system's own text for that error.
  fake.mode = Fake_Siftona::Mode::Missing;
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kRun)));
  EXPECT_EQ(transcript_with("The program siftona could not be started (No such file or directory)").size(), 1u)
      << h_.transcript_text();
  fake.mode = Fake_Siftona::Mode::Silent;
  // The status is 0 here, so the message can only come from looking for a new job.out.
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kRun)));
  EXPECT_EQ(transcript_with("The program siftona wrote no new job.out").size(), 1u) << h_.transcript_text();
  EXPECT_TRUE(transcript_with("an old listing").empty());
}

// A whole session: start with dir/job.red, edit, Save, Run with a fake
// siftona that writes job.out (shown), View the control file, Print, a run
// that fails, New, Exit; the transcript equals the golden one.
TEST_F(GsiftonaTest, AScriptedSessionGivesTheGoldenTranscript) {
  fs::copy_file(data("twin_job.red"), dir_ / "dir" / "job.red");
  Fake_Siftona fake;
  os::ScopedProcessRunner use(fake);
  ASSERT_TRUE(start({"dir/job.red"}));
  type(kTitleField, "twinned crystal, edited");
  h_.push_file_answer((dir_ / "dir" / "job.red").string());
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kSave)));
  // Run opens the listing in the editor window; the queued close ends that window, so that the
  // call returns to the test.
  h_.push_event(ui::Message::close(ui::kEditorWindow));
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kRun)));
  h_.push_event(ui::Message::close(ui::kEditorWindow));
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kViewRed)));
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kPrint)));
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kViewRej)));
  fake.mode = Fake_Siftona::Mode::Fails;
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kRun)));
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kNew)));
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kToolView)));
  // Exit is the one command of the session for which Handle_Message returns false, which ends the
  // program.
  EXPECT_FALSE(Handle_Message(ui::Message::menu(kExit)));
  // The recorded starts are noted after the session, so the golden text also fixes which programs
  // ran, with which arguments, and whether they were waited for.
  for (const std::string& s : fake.started) h_.note(s);
  const std::string t = text();
  const fs::path golden = data("session_transcript.txt");
  // With this variable set the golden file is rewritten first, so the comparison below then
  // passes; the new text has to be read by a person before it is kept.
  if (std::getenv("GSIFTONA_WRITE_GOLDEN") != nullptr) write_text(golden, t);
  EXPECT_EQ(t, read_text(golden));
  // rfind with position 0 looks only at the beginning, so the title must be the very first line of
  // the saved file.
  EXPECT_EQ(read_text(dir_ / "dir" / "job.red").rfind("TITLE twinned crystal, edited\n", 0), 0u);
}

TEST_F(GsiftonaTest, BrowseManualAndTheFilesShownAfterSavingUnderANewName) {
  fs::copy_file(data("twin_job.red"), dir_ / "job.red");
  ASSERT_TRUE(start({"job.red"}));
  h_.push_file_answer((dir_ / "data.hkl").string());
  ASSERT_TRUE(Handle_Message(ui::Message::push_button(kForm, kBrowseButton)));
  EXPECT_EQ(field(kFileField), (dir_ / "data.hkl").string());
  EXPECT_EQ(transcript_with("\"Select Reflections Files\" filter \"Reflection Files (*.hkl) |*.hkl|*.int|\"").size(), 1u)
      << h_.transcript_text();
  // Manual: nothing without ZENTHROP; with it the html help of the suite.
  Fake_Siftona fake;
  os::ScopedProcessRunner use(fake);
  ::setenv("BROWSER", "fake-browser", 1);
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kManual)));
  // No suite directory is set at this point, so the command has no help file to open and starts no
  // browser.
  EXPECT_TRUE(fake.started.empty());
  fs::create_directories(dir_ / "suite" / "Html");
  write_text(dir_ / "suite" / "Html" / "siftona.html", "<html></html>\n");
  // Set in the settings themselves, because the environment variable was removed in SetUp. The
  // help button is then used in place of the menu command, so both ways to the manual are covered.
  Settings().Suite_Directory = (dir_ / "suite").string();
  ASSERT_TRUE(Handle_Message(ui::Message::push_button(kForm, kHelpButton)));
  ASSERT_EQ(fake.started.size(), 1u);
  EXPECT_NE(fake.started[0].find("[fake-browser] [" + (dir_ / "suite" / "Html" / "siftona.html").string() + "]"),
            std::string::npos)
      << fake.started[0];
  ::unsetenv("BROWSER");
  // Saved as other.red, the file names its output "other": Run and View show
  // other.out, never the listing of the file opened before.
  write_text(dir_ / "job.out", "listing of the earlier job\n");
  h_.push_file_answer((dir_ / "other.red").string());
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kSave)));
  EXPECT_EQ(Settings().Code, "other");
  EXPECT_NE(read_text(dir_ / "other.red").find("OUTFIL other\n"), std::string::npos);
  h_.clear_transcript();
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kViewOut)));
  EXPECT_EQ(transcript_with("The file other.out does not exist!").size(), 1u) << h_.transcript_text();
  h_.push_event(ui::Message::close(ui::kEditorWindow));
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kViewRed)));
  // The transcript was not cleared since the last check, so a count of 1 is still the message
  // about other.out; the control file other.red was found.
  EXPECT_EQ(transcript_with("does not exist").size(), 1u) << h_.transcript_text();
}

TEST_F(GsiftonaTest, FailedSaveAndFailedOpenKeepTheProgramRunning) {
  fs::copy_file(data("twin_job.red"), dir_ / "job.red");
  ASSERT_TRUE(start({"job.red"}));
  type(kTitleField, "edited");
  h_.push_file_answer((dir_ / "locked.red").string());
  bool saved = false;
  {
    // The write refused (the file size limit, as a full disk would).
    const tavelox::test_support::File_Size_Limit none(0);
    ASSERT_TRUE(none.in_force());
    saved = Handle_Message(ui::Message::menu(kSave));
  }
  EXPECT_TRUE(saved);
  EXPECT_EQ(transcript_with("Save procedure was impossible for the Input Siftona File! (locked.red)").size(), 1u)
      << h_.transcript_text();
  EXPECT_EQ(field(kTitleField), "edited");
  EXPECT_FALSE(fs::exists(dir_ / "locked.red"));
  // A refused write must leave neither the target file nor a temporary one beside it.
  EXPECT_EQ(platform::os::list_files(dir_.string(), "locked.red.tmp*"), std::vector<std::string>{});
  EXPECT_EQ(Settings().Code, "job");  // the names stay those of the file opened
  EXPECT_EQ(ui::find_widget(kStatusBar)->part_texts[3], "job");
  // A file siftona would refuse opens with the reader's message naming the line.
  write_text(dir_ / "bad.red", "TITLE bad\nTWIN \nTWIN_typ 7\nTWIN_end\n");
  h_.push_file_answer((dir_ / "bad.red").string());
  EXPECT_TRUE(Handle_Message(ui::Message::menu(kOpen)));
  EXPECT_EQ(transcript_with("Illegal TWIN_typ: It should be 1, 2, 3 or 4! (line 3) in the file bad.red").size(), 1u)
      << h_.transcript_text();
  // A refused open leaves the empty form of a new start: the three commands are disabled, the mark
  // is back at 0, and the title of the earlier job is gone.
  for (int c : {kSave, kPrint, kRun}) EXPECT_FALSE(menu_enabled(c)) << c;
  EXPECT_EQ(Settings().Error_Mark, 0);
  EXPECT_EQ(field(kTitleField), "");
}

// Saved into a folder the selector cannot enter (under a regular file, or
// absent), the file is not written into the current folder instead: the
// message names the folder, and the names stay those of the file opened.
TEST_F(GsiftonaTest, SaveIntoAFolderThatCannotBeEnteredWritesNothingElsewhere) {
  fs::copy_file(data("twin_job.red"), dir_ / "job.red");
  // A regular file where a folder is expected fails in another way than a path that does not
  // exist, so both are tried.
  write_text(dir_ / "plain", "a regular file\n");
  ASSERT_TRUE(start({"job.red"}));
  const std::string before = read_text(dir_ / "job.red");
  type(kTitleField, "edited");
  for (const char* folder : {"plain", "absent"}) {
    SCOPED_TRACE(folder);
    h_.clear_transcript();
    h_.push_file_answer((dir_ / folder / "out.red").string());
    EXPECT_TRUE(Handle_Message(ui::Message::menu(kSave)));
    EXPECT_EQ(transcript_with("The directory " + (dir_ / folder).string() + " cannot be entered").size(), 1u)
        << h_.transcript_text();
    // Checks the current folder, where a save that ignored the failed change of directory would
    // have put the file.
    EXPECT_FALSE(fs::exists(dir_ / "out.red"));
    EXPECT_EQ(platform::os::list_files(dir_.string(), "out.red.tmp*"), std::vector<std::string>{});
    EXPECT_EQ(Settings().Code, "job");
    EXPECT_EQ(ui::find_widget(kStatusBar)->part_texts[3], "job");
    EXPECT_EQ(field(kCodeField), "job");
    EXPECT_EQ(field(kTitleField), "edited");
  }
  EXPECT_EQ(read_text(dir_ / "job.red"), before);
  // The failed attempts must not have moved the program either, or later relative names would
  // point elsewhere.
  EXPECT_EQ(fs::current_path(), fs::canonical(dir_));
}

TEST_F(GsiftonaTest, AboutShowsTheNameAndTheSuiteVersion) {
  ASSERT_TRUE(start({}));
  // Leaves only the lines of the About command, so the version text cannot come from the start-up.
  h_.clear_transcript();
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kAboutCommand)));
  const std::string t = h_.transcript_text();
  EXPECT_NE(t.find("Version: gsiftona (Zenthrop 1.0)"), std::string::npos) << t;
  EXPECT_NE(t.find("dialog 104"), std::string::npos) << t;
}

}  // namespace test_gsiftona
