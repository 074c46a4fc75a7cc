// The command table: every row, driven over the fixture directory, starts
// the argument vector it should in the mode it should, or shows its box; the
// file-type entries are enabled from the directory listing.
#include "toolbar_fixture.h"

namespace toolbar_test {
namespace {

using Argv = std::vector<std::string>;

// A Linux tool bar with LaMnO3.vmf as current file, a suite directory without programs and a work
// directory holding copies of the fixture files, so a test may delete or add files freely.
class Commands : public ToolbarTest {
 protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    fs::create_directories(dir_ / "suite");
    // Ends in a slash, so that expected paths are made by appending the program or document name.
    suite_ = (dir_ / "suite").string() + "/";
    // Set before the settings are read, so that the program under test finds this directory as its
    // suite.
    os::set_env("ZENTHROP", (dir_ / "suite").string());
    for (const auto& e : fs::directory_iterator(fs::path(TAVELOX_TEST_DATA) / "work"))
      fs::copy_file(e.path(), work() / e.path().filename());
    tb::Set_System(tb::System::Linux);
    tb::Read_Toolbar_Settings();
    // These values follow Read_Toolbar_Settings so that reading cannot replace them. The editor
    // has a quoted path with a blank plus an option, which makes every editor start also a check
    // of the word splitting: it must give "/opt/my ed/ed" and "-n".
    tb::State().settings.vesta = "/opt/VESTA/VESTA";
    tb::State().settings.editor = "\"/opt/my ed/ed\" -n";
    tb::State().settings.n_tools = 1;
    tb::State().settings.tools[0] = {"/usr/bin/calc", "Calc"};
    tb::Init_Current_File({"LaMnO3.vmf"});
    tb::Open_Main_Window();
    // Comes last, so that the tests see only the lines their own commands cause.
    headless_.clear_transcript();
  }
  // The expected form of a text-mode program: a terminal that runs it by its full suite path.
  // console("treor90", {"LaMnO3.inp"}) is xterm, -e, the path of treor90 and the file. Programs
  // with their own window are expected by bare name instead.
  Argv console(const std::string& program, Argv args = {}) const {
    Argv a{"xterm", "-e", suite_ + program};
    a.insert(a.end(), args.begin(), args.end());
    return a;
  }
  std::string suite_;
};

// The starts of one command, in order, with the code LaMnO3 and the fixture
// files LaMnO3.red, .dic, .inp, .sat, .tvl, .mcif, .flts, .vmf, .smb, .prf
// and .cif in the current directory.
TEST_F(Commands, EveryProgramRowStartsItsArgumentVectorDetached) {
  // A row without a file name is a program that takes no argument even though a current file is
  // set.
  const std::vector<std::pair<int, Argv>> table{
      {40006, {"gsiftona", "LaMnO3.red"}},
      {40007, {"quendal"}},
      {40102, console("dicvol06", {"LaMnO3.dic"})},
      {40109, console("treor90", {"LaMnO3.inp"})},
      {40118, console("propamon", {"LaMnO3.sat"})},
      {40067, console("morlesk", {"LaMnO3.tvl"})},
      {40069, console("morleskon", {"LaMnO3.tvl"})},
      {40120, console("Thermant", {"LaMnO3.tvl"})},
      {40123, console("Mordanic", {"LaMnO3.mcif"})},
      {40124, console("Lindrath", {"LaMnO3.tvl"})},
      {40125, console("Oddira")},
      {40115, {"3dview"}},
      {40103, {"tesmo", "LaMnO3.vmf"}},
      {40053, console("Laminex", {"LaMnO3.flts"})},
      {40105, {"gdensmap", "LaMnO3.inp"}},
      {40101, {"gkestrav", "LaMnO3.tvl"}},
      {40110, {"gmorvane", "LaMnO3.smb"}},
      {40113, {"vandrel"}},
      {40111, {"vellumar-2006", "LaMnO3.prf"}},
      {40107, {"zt_studio", "LaMnO3.tvl"}},
      {40116, {"/opt/VESTA/VESTA", "LaMnO3.cif"}},
      {40117, {"/usr/bin/calc"}},
      {40003, {"/opt/my ed/ed", "-n", "LaMnO3.vmf"}},
      {40011, {"xterm"}},
      {40122, {"gnome-open", work().string() + "/"}},
      {40016, {"firefox", tb::kNewsAddress}},
      {40013, {"firefox", tb::kDownloadsAddress}},
      {40106, {"firefox", tb::kMorleskAddress}},
  };
  for (const auto& [id, argv] : table) {
    SCOPED_TRACE("command " + std::to_string(id));
    // A new runner for each row, so that the single start counted below can only come from this
    // command.
    FakeRunner runner;
    os::ScopedProcessRunner use(runner);
    tb::Dispatch_Command(id);
    // An assertion rather than an expectation, because the lines below index the first start.
    ASSERT_EQ(runner.starts.size(), 1u);
    EXPECT_EQ(runner.starts[0].argv, argv);
    EXPECT_EQ(runner.starts[0].options.wait, os::Wait::Detached);
    EXPECT_FALSE(runner.starts[0].options.hidden);
  }
  // Checked once for the whole table: no row may have shown a box while its files were present.
  EXPECT_TRUE(lines_with("box").empty());
}

// The identifier 40018 serves as the marker of a recount: it is one of the file-type entries, and
// updating them writes a line for each entry.
TEST_F(Commands, RefreshingRowsRecountTheFileTypesAndOthersDoNot) {
  FakeRunner runner;
  os::ScopedProcessRunner use(runner);
  for (const tb::Program_Row& row : tb::Program_Rows()) {
    // What this row does depends on whether ntesmo is in the suite directory;
    // BoxesOfTheRowsThatStartNothing covers both cases.
    if (row.id == 40119) continue;
    SCOPED_TRACE("command " + std::to_string(row.id));
    // Without this the marker left by an earlier row would count for the present one.
    headless_.clear_transcript();
    tb::Dispatch_Command(row.id);
    bool refreshed = false;
    for (const std::string& l : headless_.transcript())
      if (l.find("40018") != std::string::npos) refreshed = true;
    EXPECT_EQ(refreshed, row.refresh);
  }
}

TEST_F(Commands, WithoutTheFileOrWithoutCodeTheProgramStartsWithoutArgument) {
  FakeRunner runner;
  os::ScopedProcessRunner use(runner);
  // With the current file still set, only the missing .sat can be the cause of the first bare
  // start.
  fs::remove(work() / "LaMnO3.sat");
  tb::Dispatch_Command(40118);
  tb::Dispatch_Command(40055);  // no current file from now on
  tb::Dispatch_Command(40006);
  tb::Dispatch_Command(40118);
  // Four commands but three starts: 40055 only drops the current file.
  ASSERT_EQ(runner.starts.size(), 3u);
  EXPECT_EQ(runner.starts[0].argv, console("propamon"));
  // LaMnO3.red is still in the directory; the argument is missing because there is no code left to
  // build its name from.
  EXPECT_EQ(runner.starts[1].argv, Argv{"gsiftona"});
  EXPECT_EQ(runner.starts[2].argv, console("propamon"));
}

TEST_F(Commands, DensityMapViewerTriesBinAfterInp) {
  FakeRunner runner;
  os::ScopedProcessRunner use(runner);
  // The .inp file has to go first, since it is preferred whenever it exists. The second command
  // then finds neither file and must still start the viewer, without an argument.
  fs::remove(work() / "LaMnO3.inp");
  write_file(work() / "LaMnO3.bin", "b");
  tb::Dispatch_Command(40105);
  fs::remove(work() / "LaMnO3.bin");
  tb::Dispatch_Command(40105);
  ASSERT_EQ(runner.starts.size(), 2u);
  EXPECT_EQ(runner.starts[0].argv, (Argv{"gdensmap", "LaMnO3.bin"}));
  EXPECT_EQ(runner.starts[1].argv, Argv{"gdensmap"});
}

TEST_F(Commands, BoxesOfTheRowsThatStartNothing) {
  FakeRunner runner;
  os::ScopedProcessRunner use(runner);
  tb::Dispatch_Command(40108);  // Linux: no Vellumar build
  tb::Dispatch_Command(40119);  // no ntesmo in the suite directory
  EXPECT_TRUE(runner.starts.empty());
  // Collected before ntesmo is created, so the two boxes stand in the order of the two commands
  // above.
  const std::vector<std::string> boxes = lines_with("box");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("Sorry, this version of Vellumar is not running under Linux/MacOS!"), std::string::npos);
  EXPECT_NE(boxes[1].find("Sorry, this version of Tesmo is not implemented yet!"), std::string::npos);
  EXPECT_NE(boxes[1].find("\"Information Message\""), std::string::npos);
  // Only the presence of the file counts, as the fake runner executes nothing. The program is
  // looked for in the suite directory but started by its bare name.
  write_file(dir_ / "suite" / "ntesmo", "#!/bin/sh\n");
  tb::Dispatch_Command(40119);
  ASSERT_EQ(runner.starts.size(), 1u);
  EXPECT_EQ(runner.starts[0].argv, (Argv{"ntesmo", "LaMnO3.vmf"}));
}

// All three programs start without an argument when their file is missing, but only 40111 also
// tells the user so.
TEST_F(Commands, DisplayProgramsWithoutTheirFiles) {
  FakeRunner runner;
  os::ScopedProcessRunner use(runner);
  for (const char* e : {".prf", ".tvl", ".cif"}) fs::remove(work() / ("LaMnO3" + std::string(e)));
  tb::Dispatch_Command(40111);
  tb::Dispatch_Command(40107);
  tb::Dispatch_Command(40116);
  ASSERT_EQ(runner.starts.size(), 3u);
  EXPECT_EQ(runner.starts[0].argv, Argv{"vellumar-2006"});
  EXPECT_EQ(runner.starts[1].argv, Argv{"zt_studio"});
  EXPECT_EQ(runner.starts[2].argv, Argv{"/opt/VESTA/VESTA"});
  const std::vector<std::string> boxes = lines_with("box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("\"Error Message\""), std::string::npos);
  EXPECT_NE(boxes[0].find("Sorry, good file for Vellumar-2006 not found!"), std::string::npos);
}

TEST_F(Commands, DocumentsOpenThroughTheViewerOrTheEditor) {
  // Samples of each kind: .html, .htm and .pdf go to the browser while no PDF viewer is set, and
  // .inf, .new and .txt go to the editor with its option.
  const std::vector<std::pair<int, Argv>> samples{
      {40074, {"firefox", suite_ + "Html/morvane.html"}},
      {40077, {"firefox", suite_ + "Docs/morvane.pdf"}},
      {40098, {"firefox", suite_ + "Docs/Zenthrop_Manual.pdf"}},
      {40079, {"/opt/my ed/ed", "-n", suite_ + "Docs/morvane.inf"}},
      {40097, {"/opt/my ed/ed", "-n", suite_ + "Docs/vellumar.new"}},
      {40100, {"/opt/my ed/ed", "-n", suite_ + "Html/Morlesk/Morlesk_news.txt"}},
      {40050, {"firefox", suite_ + "tesmo_htman/index.htm"}},
      {40072, {"firefox", suite_ + "Html/Morlesk/morlesk.html"}},
      {40068, {"firefox", suite_ + "Docs/vellumar_news.htm"}},
  };
  for (const auto& [id, argv] : samples) {
    SCOPED_TRACE("document " + std::to_string(id));
    FakeRunner runner;
    os::ScopedProcessRunner use(runner);
    tb::Dispatch_Command(id);
    ASSERT_EQ(runner.starts.size(), 1u);
    EXPECT_EQ(runner.starts[0].argv, argv);
  }
  // Every document row starts one program on one path, and a PDF viewer
  // of the settings takes the PDF files.
  tb::State().settings.pdf_viewer = "evince";
  // Counts the rows visited, so that an entry lost from the table fails the test instead of
  // shortening the loop unnoticed.
  int rows = 0;
  for (const tb::Document_Row& d : tb::Document_Rows()) {
    SCOPED_TRACE("document " + std::to_string(d.id));
    FakeRunner runner;
    os::ScopedProcessRunner use(runner);
    tb::Dispatch_Command(d.id);
    ASSERT_EQ(runner.starts.size(), 1u);
    // The path is the last word whichever opener is used: the editor puts two words before it, the
    // viewers one.
    const std::string path = runner.starts[0].argv.back();
    // A find that may match only at position 0, which tests that the path begins with the suite
    // directory.
    EXPECT_EQ(path.rfind(suite_, 0), 0u);
    // The length test comes first because size() - 4 would wrap round for a shorter path.
    const bool pdf = path.size() > 4 && path.substr(path.size() - 4) == ".pdf";
    // The opener is asked before the ending, so an editor row is expected in the editor whatever
    // its file is called.
    EXPECT_EQ(runner.starts[0].argv[0],
              d.opener == tb::Opener::Editor ? "/opt/my ed/ed" : pdf ? "evince" : "firefox");
    ++rows;
  }
  EXPECT_EQ(rows, 40);  // 8 help, 14 PDF, 11 text, 3 news and 4 manual entries
}

TEST_F(Commands, IdentifiersWithoutARowDoNothing) {
  FakeRunner runner;
  os::ScopedProcessRunner use(runner);
  for (int id : {40004, 40008, 40012, 40044, 40045, 40063, 40076, 40078, 40127, 40128, 40129, 40130, 40112, 40114})
    tb::Dispatch_Command(id);
  EXPECT_TRUE(runner.starts.empty());
  EXPECT_TRUE(lines_with("box").empty());
  EXPECT_EQ(tb::State().exit_flag, 0);
  // The counterpart to the loop: a known identifier does change the flag, so the zero above is not
  // merely a flag that never moves.
  tb::Dispatch_Command(40009);
  EXPECT_EQ(tb::State().exit_flag, 1);
}

TEST_F(Commands, AMissingProgramIsNamedInAMessage) {
  FakeRunner runner;
  // Only this program is marked as missing, and the message has to carry its name.
  runner.set_missing("gsiftona");
  os::ScopedProcessRunner use(runner);
  tb::Dispatch_Command(40006);
  const std::vector<std::string> boxes = lines_with("box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("The program gsiftona cannot be started"), std::string::npos);
}

// Shell characters in a file name or a setting reach the program as they
// are: nothing is read by a shell.
TEST_F(Commands, ConfiguredCommandsAreSplitByOurRuleOnly) {
  // An unquoted path with blanks stays one word here, and quotes round the same path are taken
  // off. After a quoted program the rest is split at blanks, so "-x;" keeps its semicolon.
  EXPECT_EQ(tb::Program_Words("C:\\Program Files\\Ed\\ed.exe"), Argv{"C:\\Program Files\\Ed\\ed.exe"});
  EXPECT_EQ(tb::Program_Words("\"C:\\Program Files\\Ed\\ed.exe\""), Argv{"C:\\Program Files\\Ed\\ed.exe"});
  EXPECT_EQ(tb::Program_Words("\"my ed\" -x; rm -rf ~"), (Argv{"my ed", "-x;", "rm", "-rf", "~"}));
  // The prefix replaces "xterm -e" for a program asked for with true; with false, as for gsiftona,
  // neither the prefix nor the suite path is added.
  tb::State().settings.prefix = "\"/opt/my term\" -e";
  EXPECT_EQ(tb::Suite_Command("Oddira", true, {"a b;c.tvl"}),
            (Argv{"/opt/my term", "-e", suite_ + "Oddira", "a b;c.tvl"}));
  EXPECT_EQ(tb::Suite_Command("gsiftona", false, {"$(x).red"}), (Argv{"gsiftona", "$(x).red"}));
  // A blank program name gives an empty vector even when there is an argument.
  EXPECT_TRUE(tb::Suite_Command("  ", false, {"x"}).empty());
}

TEST_F(Commands, WindowsFormsOfTheIndexingPrograms) {
  tb::Set_System(tb::System::Windows);
  // Replaces the Linux values of SetUp, which switching the system alone would leave to the test's
  // mercy.
  tb::State().settings = tb::Default_Settings(tb::System::Windows);
  FakeRunner runner;
  os::ScopedProcessRunner use(runner);
  tb::Dispatch_Command(40102);
  tb::Dispatch_Command(40125);
  ASSERT_EQ(runner.starts.size(), 2u);
  // On Windows this program is started directly under another name, without a console prefix,
  // whereas Oddira below runs through cmd.
  EXPECT_EQ(runner.starts[0].argv, (Argv{"wdicvol06", "LaMnO3.dic"}));
  EXPECT_EQ(runner.starts[1].argv, (Argv{"cmd", "/t:0e", "/c", tb::State().suite_dir + "Oddira"}));
}

// Uses the plain fixture, so no current file or suite directory is set up here.
class FileTypes : public ToolbarTest {};

TEST_F(FileTypes, EntriesAreEnabledFromTheDirectoryListing) {
  for (const auto& e : fs::directory_iterator(fs::path(TAVELOX_TEST_DATA) / "types"))
    fs::copy_file(e.path(), work() / e.path().filename());
  write_file(work() / "old.sup", "not the propamon listing\n");
  tb::Open_Main_Window();
  // Drops whatever opening the window wrote, because each entry is expected exactly once below.
  headless_.clear_transcript();
  tb::Update_File_Type_Menus();
  // The entries for which the directory holds a matching file; every other entry of the table must
  // be reported off.
  const std::set<int> expected_on{40035, 40066, 40018, 40059, 40038, 40131};
  const std::vector<std::string> lines = headless_.transcript();
  ASSERT_EQ(tb::File_Type_Entries().size(), 36u);
  for (const tb::File_Type_Entry& e : tb::File_Type_Entries()) {
    SCOPED_TRACE("entry " + std::to_string(e.id));
    const bool on = expected_on.count(e.id) != 0;
    int seen = 0;
    for (const std::string& l : lines) {
      if (l.find(std::to_string(e.id)) == std::string::npos) continue;
      ++seen;
      EXPECT_NE(l.find(on ? "enabled on" : "enabled off"), std::string::npos) << l;
    }
    // One line for each entry: 0 would mean an entry left out, 2 one that was updated twice.
    EXPECT_EQ(seen, 1);
  }
  // Tied to the position in the table, so a row inserted before this one moves the index.
  EXPECT_STREQ(tb::File_Type_Entries()[22].pattern, "*.kup");
  EXPECT_STREQ(tb::File_Type_Entries()[22].filter, "propamon Output File|*.kup|");
}

TEST_F(FileTypes, AnEntryOpensItsSelectorWithItsFilter) {
  // Queued before the command, since the selector asks for its answer while the command runs. The
  // empty answer stands for a dismissed selector: only its opening is tested.
  headless_.push_file_answer(std::nullopt);
  tb::Dispatch_Command(40066);
  const std::vector<std::string> sel = lines_with("selector");
  ASSERT_EQ(sel.size(), 1u);
  EXPECT_NE(sel[0].find("filter \"propamon Output File|*.kup|\""), std::string::npos);
  EXPECT_NE(sel[0].find("change-directory"), std::string::npos);
}

}  // namespace
}  // namespace toolbar_test
