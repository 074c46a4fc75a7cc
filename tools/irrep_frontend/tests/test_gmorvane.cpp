// gmorvane headless: the .smb reader (keywords, KVEC with and without its
// label, SUBL blocks, GEN, BASIR in any case) and writer (fixed points, the
// sub-lattice grouping), the FULL_GROUP_IR block from the fixture database,
// a database that fails writing no file, and the commands with a fake
// morvane.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/messages.h"
#include "foundations/textio_units.h"
#include "irrep_frontend/irrep_database.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "testing/test_support_temp_folder.h"
#include "tools/irrep_frontend/gmorvane.h"

namespace gmorvane::testing {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace os = platform::os;

void write_text(const fs::path& p, const std::string& t) { std::ofstream(p, std::ios::binary) << t; }
fs::path data(const std::string& f) { return fs::path(TAVELOX_TEST_DATA) / f; }

class Gmorvane_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = fs::current_path();
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';  // a case of a table is one folder
    dir_ = fs::temp_directory_path() / ("gmorvane_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    ui::Reset_Services();
    ui::Reset_Widgets();
    tavelox::messages::Reset_Messages_State();
    tools::irrep_database::Reset_PIR_Database();
    ::unsetenv("ZENTHROP");
    // What the program writes to the temporary folder lands in the test's.
    fs::create_directories(dir_ / "tmp");
    tmp_.emplace(dir_ / "tmp");
    Reset_Gmorvane();
    Open_Gmorvane_Window();
  }
  void TearDown() override {
    fs::current_path(start_);
    tmp_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void load(const std::string& fixture) {
    fs::copy_file(data(fixture), dir_ / fixture, fs::copy_options::overwrite_existing);
    Set_Input_Defaults();
    frontend::Set_Base_Name((dir_ / fixture).replace_extension().string());
    Load_Input_File();
  }
  std::vector<std::string> transcript_with(std::string_view t) const {
    std::vector<std::string> out;
    for (const std::string& l : h_.transcript())
      if (l.find(t) != std::string::npos) out.push_back(l);
    return out;
  }
  ui::HeadlessBackend h_;
  ui::ScopedBackend use_{h_};
  fs::path start_, dir_;
  std::optional<tavelox::test_support::Temp_Dir_Redirect> tmp_;
};

// The kit reads the tool bar's pictures when it makes the bar (in the set-up
// here): the skeleton leaves none of them in the temporary folder.
TEST_F(Gmorvane_Test, ToolBarPicturesLeaveNothingInTheTemporaryFolder) {
  const std::vector<std::string> bars = transcript_with("tool bar 30101 16x16:");
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_NE(bars[0].find(" \"Run Morvane program\""), std::string::npos) << bars[0];
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
}

TEST_F(Gmorvane_Test, SublatticesKvecAndBasirAreRead) {
  load("sub.smb");
  const Irrep_Input_Type& in = Input();
  EXPECT_EQ(in.Title, "Three iron sublattice atoms");
  EXPECT_EQ(in.Space_Group, "P 21/c");
  EXPECT_FLOAT_EQ(in.K_Vector[0], 0.5f);
  EXPECT_FLOAT_EQ(in.K_Vector[2], 0.5f);
  EXPECT_EQ(in.Zone_Label, "X ");
  EXPECT_EQ(in.Polar, 0);  // "axial" in lower case
  EXPECT_EQ(in.Atoms_In_Cell, 1);
  ASSERT_EQ(in.Atoms.size(), 3u);
  EXPECT_EQ(in.Atoms[0].label, "Fe_1");
  EXPECT_EQ(in.Atoms[2].label, "Fe_3");
  EXPECT_FLOAT_EQ(in.Atoms[1].x[1], 0.7f);
  std::vector<std::string> lines;
  ASSERT_TRUE(Smb_Input_Lines(lines));
  const std::vector<std::string> want = {"TITLE Three iron sublattice atoms",
                                         "SPGR  P 21/c",
                                         "KVEC   0.5000  0.0000  0.5000 X ",
                                         "BASIR AXIAL CEL",
                                         "SUBL Fe       3",
                                         "At     0.10000  0.20000  0.30000",
                                         "At     0.90000  0.70000  0.20000",
                                         "At     0.50000  0.50000  0.50000"};
  EXPECT_EQ(lines, want);
}

TEST_F(Gmorvane_Test, GeneratorsAtomsAndAWriteReadFixedPoint) {
  load("gen.smb");
  EXPECT_EQ(Input().Space_Group, "-x,y+1/2,-z+1/2;-x,-y,-z");
  EXPECT_EQ(Input().Title, "Generators given");
  ASSERT_EQ(Input().Atoms.size(), 2u);
  EXPECT_EQ(Input().Atoms[1].label, "O1");
  std::vector<std::string> first;
  ASSERT_TRUE(Smb_Input_Lines(first));
  EXPECT_EQ(first[1], "GEN  -x,y+1/2,-z+1/2;-x,-y,-z");
  EXPECT_EQ(first[4], "ATOM Mn1  Mn1   0.00000  0.00000  0.00000");
  ASSERT_TRUE(Write_Smb_Input());
  Load_Input_File();
  std::vector<std::string> second;
  ASSERT_TRUE(Smb_Input_Lines(second));
  EXPECT_EQ(second, first);
}

TEST_F(Gmorvane_Test, AKvecLineWithoutItsLabelIsReportedAndTheVectorKept) {
  Input().K_Vector = {0.25f, 0.0f, 0.0f};
  Read_Smb_Input({"KVEC 0.5 0 0.5"}, "x.smb");
  EXPECT_FLOAT_EQ(Input().K_Vector[0], 0.25f);
  EXPECT_EQ(transcript_with("The KVEC line of x.smb, line 1").size(), 1u) << h_.transcript_text();
  // Atoms beyond the ten kept are named.
  std::vector<std::string> lines = {"SUBL Fe 12"};
  for (int i = 0; i < 12; ++i) lines.push_back("At  0.1 0.2 0.3");
  Read_Smb_Input(lines, "big.smb");
  EXPECT_EQ(Input().Atoms.size(), 10u);
  EXPECT_EQ(transcript_with("beyond the 10 atoms kept").size(), 2u);
}

// Damaged atom lines: a SUBL count beyond its block (or far beyond any
// integer) takes no keyword line as an atom and no atom of another
// sub-lattice; a position with a letter ends the block; an ATOM line without
// three coordinates is named. Each is told by a warning naming the line.
struct Damaged_Atoms_Case {
  const char* name;
  std::vector<std::string> lines;
  std::vector<Irrep_Atom> atoms;
  const char* warning;
};
std::ostream& operator<<(std::ostream& os, const Damaged_Atoms_Case& c) { return os << c.name; }

class Gmorvane_Damaged_Atoms : public Gmorvane_Test, public ::testing::WithParamInterface<Damaged_Atoms_Case> {};

TEST_P(Gmorvane_Damaged_Atoms, AtomsKeptAreThoseTheFileGivesAndTheLineIsNamed) {
  const Damaged_Atoms_Case& c = GetParam();
  h_.clear_transcript();
  Read_Smb_Input(c.lines, "d.smb");
  EXPECT_EQ(Input().Atoms, c.atoms);
  EXPECT_EQ(transcript_with(c.warning).size(), 1u) << h_.transcript_text();
}

const Damaged_Atoms_Case kDamagedAtoms[] = {
    {"CountBeyondTheBlock",
     {"SUBL Fe 3", "At   0.1 0.2 0.3", "SUBL Mn 1", "At   0.5 0.5 0.5", "KVEC 0.5 0.0 0.0 X"},
     {{"Fe_1", {0.1f, 0.2f, 0.3f}}, {"Mn_1", {0.5f, 0.5f, 0.5f}}},
     "The SUBL line of d.smb, line 1 counts more atoms than the 1 atom lines after it"},
    {"CountBeyondTheFile",
     {"SUBL Fe 4", "At   0.1 0.2 0.3", "At   0.4 0.5 0.6"},
     {{"Fe_1", {0.1f, 0.2f, 0.3f}}, {"Fe_2", {0.4f, 0.5f, 0.6f}}},
     "The SUBL line of d.smb, line 1 counts more atoms than the 2 atom lines after it"},
    {"CountBeyondAnyInteger",
     {"SUBL Fe 1e30", "At   0.1 0.2 0.3"},
     {{"Fe_1", {0.1f, 0.2f, 0.3f}}},
     "The SUBL line of d.smb, line 1 counts more atoms than the 1 atom lines after it"},
    {"LetterInAPosition",
     {"SUBL Fe 2", "At   0.1 0.2 0.3", "At   0.4 x 0.6", "ATOM O1 O 0.5 0.5 0.5"},
     {{"Fe_1", {0.1f, 0.2f, 0.3f}}, {"O1", {0.5f, 0.5f, 0.5f}}},
     "The SUBL line of d.smb, line 1 counts more atoms than the 1 atom lines after it"},
    {"AtomWithTwoCoordinates",
     {"ATOM Mn1 Mn 0.0 0.0 0.0", "ATOM O1 O 0.5 0.5"},
     {{"Mn1", {0.0f, 0.0f, 0.0f}}},
     "The ATOM line of d.smb, line 2 holds no three coordinates and is left out"},
    {"AtomWithALetter",
     {"ATOM O1 O 0.5 y 0.5", "ATOM Mn1 Mn 0.0 0.0 0.0"},
     {{"Mn1", {0.0f, 0.0f, 0.0f}}},
     "The ATOM line of d.smb, line 1 holds no three coordinates and is left out"},
};
INSTANTIATE_TEST_SUITE_P(Lines, Gmorvane_Damaged_Atoms, ::testing::ValuesIn(kDamagedAtoms),
                         [](const ::testing::TestParamInfo<Damaged_Atoms_Case>& i) {
                           return std::string(i.param.name);
                         });

// An input file that is not there (opened, or given on the command line):
// the message names it, and the dialog shows the empty record.
TEST_F(Gmorvane_Test, AMissingInputFileIsNamed) {
  h_.push_file_answer((dir_ / "absent.smb").string());
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kOpen)));
  EXPECT_EQ(transcript_with("File not exists: " + (dir_ / "absent.smb").string()).size(), 1u) << h_.transcript_text();
  EXPECT_TRUE(Input().Atoms.empty());
  h_.clear_transcript();
  Get_Input_Argument({"sub.dir/job.smb"});
  Load_Input_File();
  EXPECT_EQ(transcript_with("File not exists: sub.dir/job.smb").size(), 1u) << h_.transcript_text();
}

TEST_F(Gmorvane_Test, TheFullBlockComesFromTheDatabaseAndAFailingDatabaseWritesNoFile) {
  const fs::path db = dir_ / "install";
  fs::create_directories(db);
  fs::copy_file(fs::path(TAVELOX_TEST_DATA) / ".." / "irrep_database" / "small_pir.txt", db / "PIR_data.txt");
  frontend::Naming().Install_Dir = db.string();
  load("sub.smb");
  Input().Full_Irreps = true;
  Input().K_Vector = {0.0f, 0.0f, 0.0f};
  std::vector<std::string> lines;
  ASSERT_TRUE(Smb_Input_Lines(lines));
  // The block as the database writes it, between the group and KVEC lines.
  constexpr int kUnit = 93;
  tavelox::textio::open_unit_capture(kUnit);
  bool loaded = false, ok = false;
  tools::irrep_database::pir_data_write_full_group_ir(kUnit, db.string() + "/", "P 21/c", {0.0f, 0.0f, 0.0f}, loaded, ok);
  const std::string block = tavelox::textio::captured_text(kUnit);
  tavelox::textio::close_unit(kUnit);
  ASSERT_TRUE(ok);
  std::string written;
  for (std::size_t i = 2; i + 2 < lines.size() && lines[i].rfind("KVEC", 0) != 0; ++i) written += lines[i] + "\n";
  EXPECT_EQ(written, block);
  EXPECT_NE(block.find("FULL_GROUP_IR"), std::string::npos);
  // A k vector the database holds nothing for: the warning line, the file written.
  Input().K_Vector = {0.37f, 0.11f, 0.0f};
  ASSERT_TRUE(Smb_Input_Lines(lines));
  EXPECT_EQ(lines[2], "! Warning! The writing of the Irreps from the database PIR_data failed!");
  // A database that cannot be read: its message and no file.
  tools::irrep_database::Reset_PIR_Database();
  Database_Loaded() = false;
  frontend::Naming().Install_Dir = (dir_ / "nowhere").string();
  fs::remove(dir_ / "sub.smb");
  EXPECT_FALSE(Write_Smb_Input());
  EXPECT_FALSE(fs::exists(dir_ / "sub.smb"));
  EXPECT_FALSE(transcript_with("Error Message").empty());
}

class Fake_Morvane final : public os::ProcessRunner {
 public:
  os::StartResult run(std::span<const std::string> argv, os::Wait wait) override {
    return run_with_options(argv, os::StartOptions{{}, false, wait});
  }
  os::StartResult run_with_options(std::span<const std::string> argv, const os::StartOptions& options) override {
    started.emplace_back(argv.begin(), argv.end());
    options_seen.push_back(options);
    write_text(fs::path(options.folder.empty() ? "." : options.folder) / (argv[1] + ".mvr"), "representations\n");
    return {true, 0, 0};
  }
  std::vector<std::vector<std::string>> started;
  std::vector<os::StartOptions> options_seen;
};

TEST_F(Gmorvane_Test, RunWritesTheInputStartsMorvaneAndShowsItsResult) {
  load("gen.smb");
  Fake_Morvane fake;
  os::ScopedProcessRunner use(fake);
  h_.push_event(ui::Message::close(ui::kEditorWindow));
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kRun)));
  ASSERT_EQ(fake.started.size(), 1u);
  EXPECT_EQ(fake.started[0], (std::vector<std::string>{"morvane", "gen"}));
  EXPECT_EQ(fake.options_seen[0].wait, os::Wait::ForExit);
  EXPECT_TRUE(fake.options_seen[0].hidden);
  EXPECT_EQ(transcript_with("text field 32700 16 characters").size(), 1u) << h_.transcript_text();
  // gmorvane shows no "running" dialog, and the run makes no failed call of the kit.
  EXPECT_TRUE(transcript_with("error:").empty()) << h_.transcript_text();
  EXPECT_TRUE(transcript_with("dialog 105").empty()) << h_.transcript_text();
  // A cancelled Save as writes nothing, not even a file named ".smb".
  fs::remove(dir_ / "gen.smb");
  h_.push_file_answer(std::nullopt);
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kSaveAs)));
  EXPECT_FALSE(fs::exists(dir_ / "gen.smb"));
  EXPECT_FALSE(fs::exists(dir_ / ".smb"));
}

}  // namespace
}  // namespace gmorvane::testing

namespace gmorvane::testing {
namespace {

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// New, filled in, Run with the fake morvane, the result shown: the
// transcript (folders replaced by names) equals the golden one.
TEST_F(Gmorvane_Test, AScriptedSessionGivesTheGoldenTranscript) {
  Fake_Morvane fake;
  os::ScopedProcessRunner use(fake);
  h_.clear_transcript();
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kNew)));
  ui::Dialog* d = ui::modeless_dialog(kDialog);
  d->put_string(kCodeField, "job");
  d->put_string(kTitleField, "A new job");
  d->put_string(kSpaceGroupField, "P 21/c");
  d->put_string(kZoneField, "Y");
  ui::WGridPutCellReal(kKVectorGrid, 2, 1, 0.5);
  ui::WPutValue(kAtomCount, 1);
  Resize_Atom_Grid(kAtomCount);
  ui::WGridPutCellString(kAtomGrid, 1, 1, "Fe1");
  for (int c = 2; c <= 4; ++c) ui::WGridPutCellReal(kAtomGrid, c, 1, 0.25);
  h_.push_event(ui::Message::close(ui::kEditorWindow));
  ASSERT_TRUE(Handle_Message(ui::Message::menu(kRun)));
  EXPECT_FALSE(Handle_Message(ui::Message::menu(kExit)));
  for (std::size_t i = 0; i < fake.started.size(); ++i)
    h_.note("started: " + fake.started[i][0] + " " + fake.started[i][1] + (fake.options_seen[i].hidden ? " hidden" : "") +
            (fake.options_seen[i].wait == os::Wait::ForExit ? " waited" : ""));
  h_.note("job.smb:\n" + read_all(dir_ / "job.smb"));
  std::string text = h_.transcript_text();
  const std::string folder = dir_.string();
  for (std::size_t at; (at = text.find(folder)) != std::string::npos;) text.replace(at, folder.size(), "<test>");
  const fs::path golden = data("session_transcript.txt");
  if (std::getenv("GMORVANE_WRITE_GOLDEN") != nullptr) write_text(golden, text);
  EXPECT_EQ(text, read_all(golden));
}

}  // namespace
}  // namespace gmorvane::testing
