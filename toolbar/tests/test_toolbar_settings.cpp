// The settings file tzt.set: the systems' defaults, the reading rules of its
// keys, write -> read -> write as a fixed point, and a write beside a link
// or file someone left at its temporary name.
#include <algorithm>
#include <string>
#include <vector>

#include "toolbar_fixture.h"

namespace toolbar_test {
namespace {

// Runs settings text through two paths. In memory, Apply_Settings_Lines lays lines over a
// Toolbar_Settings that starts from Default_Settings, and Settings_Lines turns the result back
// into lines to compare. On disk, Read_Toolbar_Settings and Write_Toolbar_Settings work on the
// shared State() inside the fixture's scratch home. The disk tests that read call Set_System
// first, because the reset state belongs to the host system and the read takes its paths and
// defaults from the chosen one. The case tables hold raw file text, which is cut here into the
// line vector: "a\n\nb\n" gives "a", "" and "b", with no empty line for the final newline.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t b = 0;
  while (b < text.size()) {
    std::size_t e = text.find('\n', b);
    if (e == std::string::npos) e = text.size();
    out.push_back(text.substr(b, e - b));
    b = e + 1;
  }
  return out;
}

// The separator has to agree with the system, since it is what gets appended to a last directory.
// The name becomes part of the test's name, so it holds letters and digits only.
struct SystemCase {
  const char* name;
  tb::System system;
  char separator;
};

class SettingsDefaults : public ::testing::TestWithParam<SystemCase> {};

TEST_P(SettingsDefaults, WriteReadWriteIsAFixedPoint) {
  const SystemCase c = GetParam();
  const tb::Toolbar_Settings d = tb::Default_Settings(c.system);
  const std::vector<std::string> first = tb::Settings_Lines(d);
  tb::Toolbar_Settings again = tb::Default_Settings(c.system);
  tb::Apply_Settings_Lines(first, c.separator, again);
  EXPECT_EQ(tb::Settings_Lines(again), first);
  // Equal lines would not prove this: terminal and file_manager are not stored in the file. They
  // match because both settings start from the defaults of the same system.
  EXPECT_EQ(again, d);
}

INSTANTIATE_TEST_SUITE_P(Systems, SettingsDefaults,
                         ::testing::Values(SystemCase{"Windows", tb::System::Windows, '\\'},
                                           SystemCase{"Linux", tb::System::Linux, '/'},
                                           SystemCase{"MacOS", tb::System::MacOS, '/'}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(SettingsDefaultTable, TableOfTheThreeSystems) {
  const tb::Toolbar_Settings w = tb::Default_Settings(tb::System::Windows);
  EXPECT_EQ(w.browser, "C:\\Program Files (x86)\\Mozilla Firefox\\firefox.exe");
  EXPECT_EQ(w.prefix, "cmd /t:0e /c");
  EXPECT_EQ(w.terminal, "cmd.exe");
  EXPECT_EQ(w.file_manager, "explorer.exe");
  EXPECT_EQ(w.editor, "");
  const tb::Toolbar_Settings l = tb::Default_Settings(tb::System::Linux);
  EXPECT_EQ(l.browser, "firefox");
  EXPECT_EQ(l.prefix, "xterm -e");
  EXPECT_EQ(l.terminal, "xterm");
  EXPECT_EQ(l.file_manager, "gnome-open");
  const tb::Toolbar_Settings m = tb::Default_Settings(tb::System::MacOS);
  EXPECT_EQ(m.editor, "open");
  EXPECT_EQ(m.browser, "open");
  EXPECT_EQ(m.terminal, "");
  // These three values do not depend on the system; pointers let one loop check all three settings
  // without copying them.
  for (const tb::Toolbar_Settings* s : {&w, &l, &m}) {
    EXPECT_EQ(s->behaviour, "Expose");
    EXPECT_EQ(s->refinement_program, "wzt2k");
    EXPECT_EQ(s->n_tools, 0);
  }
}

// The layout of a file with every flag on, an editor, no external program
// and the Windows defaults, line by line as the format gives it.
TEST(SettingsLayout, EveryFlagOnAnEditorAndWindowsDefaults) {
  tb::Toolbar_Settings s = tb::Default_Settings(tb::System::Windows);
  // Only the flag is set here and refinement_program stays "wzt2k", so the r_zt2k line expected
  // below comes from the flag.
  s.r_fourier = s.r_qvb = s.r_vel = s.r_v2006 = s.r_vesta = s.r_zt2k = true;
  s.editor = "C:\\bin\\ed.exe";
  s.last_directory = "C:\\data\\";
  const std::vector<std::string> expected{
      "! Behaviour of programs after running Zenthrop from the Toolbar",
      "r_fourier     !Run Fourier after Zenthrop",
      "r_qvb         !Run ZT_Studio after Zenthrop",
      "r_vel         !Run Vellumar after Zenthrop",
      "r_v2006       !Run Vellumar -2006 after Zenthrop",
      "r_vesta       !Run VESTA after Zenthrop",
      "r_zt2k        !Run zt2k (Zenthrop console) instead of wzt2k",
      " ",
      "! External ASCII Editor for the Toolbar",
      "  Editor = C:\\bin\\ed.exe",
      " ",
      "! Executable VESTA program",
      "  VESTA = ",
      " ",
      "! Browser program version",
      "  Browser = C:\\Program Files (x86)\\Mozilla Firefox\\firefox.exe",
      " ",
      "! PDF Viewer program",
      "  PDFViewer = ",
      " ",
      "! PS Viewer program version",
      "  PSViewer = ",
      " ",
      "! Behaviour of the toolbar (Always on Top - onTop, or Expose)",
      "  Behaviour = Expose",
      " ",
      "! Prefix for launching console programs",
      "  Prefix = cmd /t:0e /c",
      " ",
      "! Last Working Directory",
      "  LastDirectory = C:\\data\\",
      " ",
  };
  // The vectors must agree in order, length and trailing blanks: an empty value still ends in "=
  // ", and the separating lines hold one blank rather than nothing.
  EXPECT_EQ(tb::Settings_Lines(s), expected);
}

// One settings file as raw text. The check is a plain function pointer, so the lambdas in the
// table cannot capture anything.
struct FileCase {
  const char* name;
  tb::System system;
  const char* text;
  // What the reading must give, checked on the settings read.
  void (*check)(const tb::Toolbar_Settings&);
};

// GoogleTest finds PrintTo through the argument's namespace, so these overloads must stay beside
// their types; without them a failing case would be shown as raw bytes.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const SystemCase& c, std::ostream* os) { *os << c.name; }

class SettingsFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(SettingsFiles, ReadGivesTheValuesAndRewritingIsAFixedPoint) {
  const FileCase c = GetParam();
  const char sep = c.system == tb::System::Windows ? '\\' : '/';
  tb::Toolbar_Settings read = tb::Default_Settings(c.system);
  tb::Apply_Settings_Lines(split_lines(c.text), sep, read);
  // An ASSERT that fails inside the check ends only the check function, so the rewriting below is
  // still tested.
  c.check(read);
  const std::vector<std::string> written = tb::Settings_Lines(read);
  // Starts from fresh defaults, not from the settings just read, so a value that the written lines
  // fail to carry shows up as a difference.
  tb::Toolbar_Settings again = tb::Default_Settings(c.system);
  tb::Apply_Settings_Lines(written, sep, again);
  EXPECT_EQ(again, read);
  EXPECT_EQ(tb::Settings_Lines(again), written);
}

const FileCase kFiles[] = {
    {"OnlyBrowserBlankKeepsDefault", tb::System::Windows, "  Browser = \n",
     [](const tb::Toolbar_Settings& s) {
       // A blank browser leaves the default standing, whereas a blank editor in the next case
       // clears it. That case uses MacOS, whose default editor is "open", so the clearing can be
       // seen.
       EXPECT_EQ(s.browser, "C:\\Program Files (x86)\\Mozilla Firefox\\firefox.exe");
     }},
    {"OnlyEditorBlankClearsIt", tb::System::MacOS, "  Editor = \n",
     [](const tb::Toolbar_Settings& s) { EXPECT_EQ(s.editor, ""); }},
    {"ToolWithText", tb::System::Windows, "  Tools Defined = C:\\bin\\calc.exe Text= Calc\n",
     [](const tb::Toolbar_Settings& s) {
       ASSERT_EQ(s.n_tools, 1);
       // "Text=" divides the value: the path is what stands before it and the label what follows,
       // both without the blanks around them.
       EXPECT_EQ(s.tools[0].path, "C:\\bin\\calc.exe");
       EXPECT_EQ(s.tools[0].label, "Calc");
     }},
    {"ToolWithoutText", tb::System::Windows, "  Tools Defined = C:\\Program Files\\Long Tools\\calc.exe\n",
     [](const tb::Toolbar_Settings& s) {
       ASSERT_EQ(s.n_tools, 1);
       // Blanks do not end the path, and its 36 characters fit the field's 80. Without "Text=" the
       // label is taken from the path: "C:\" is 3 characters, "Program " 8, "Files\" 6 and "Lon"
       // 3, which makes 20.
       EXPECT_EQ(s.tools[0].path, "C:\\Program Files\\Long Tools\\calc.exe");
       EXPECT_EQ(s.tools[0].label, "C:\\Program Files\\Lon");  // the first 20 characters
     }},
    {"FourToolsKeepThree", tb::System::Linux,
     "Tools = /bin/a Text= A\nTools = /bin/b Text= B\nTools = /bin/c Text= C\nTools = /bin/d Text= D\nTools no sign\n",
     [](const tb::Toolbar_Settings& s) {
       // The fourth tool is dropped rather than replacing an earlier one, and the line without "="
       // adds nothing; /bin/c therefore stays in the last slot, index 2.
       ASSERT_EQ(s.n_tools, 3);
       EXPECT_EQ(s.tools[2].path, "/bin/c");
       EXPECT_EQ(s.tools[2].label, "C");
     }},
    {"SixFlagWords", tb::System::Linux, "r_fourier\nr_qvb\nr_vel\nr_v2006\nr_vesta\nr_zt2k\n",
     [](const tb::Toolbar_Settings& s) {
       EXPECT_TRUE(s.r_fourier && s.r_qvb && s.r_vel && s.r_v2006 && s.r_vesta && s.r_zt2k);
       // The program name is not a key of the file; it follows from the r_zt2k word, while the
       // case below, without that word, keeps "wzt2k".
       EXPECT_EQ(s.refinement_program, "zt2k");
     }},
    {"OneFlagWordOnly", tb::System::Linux, "   r_qvb         !Run ZT_Studio after Zenthrop\n",
     [](const tb::Toolbar_Settings& s) {
       EXPECT_TRUE(s.r_qvb);
       // Flags are off in the defaults and a file can only switch them on, so a missing word means
       // off. The "!Run ..." text after the word does not matter.
       EXPECT_FALSE(s.r_fourier || s.r_vel || s.r_v2006 || s.r_vesta || s.r_zt2k);
       EXPECT_EQ(s.refinement_program, "wzt2k");
     }},
    {"PrefixWithoutBlanks", tb::System::Linux, "Prefix=xterm -hold -e\n",
     [](const tb::Toolbar_Settings& s) { EXPECT_EQ(s.prefix, "xterm -hold -e"); }},
    {"PrefixWithBlanks", tb::System::Linux, "  Prefix =   xterm -hold -e  \n",
     [](const tb::Toolbar_Settings& s) { EXPECT_EQ(s.prefix, "xterm -hold -e"); }},
    {"OnTopAloneIgnored", tb::System::Linux, "onTop\n",
     [](const tb::Toolbar_Settings& s) { EXPECT_EQ(s.behaviour, "Expose"); }},
    {"OnTopLowerCaseStored", tb::System::Linux, "  Behaviour = ontop\n",
     [](const tb::Toolbar_Settings& s) { EXPECT_EQ(s.behaviour, "ontop"); }},
    {"OnTopExact", tb::System::Linux, "  Behaviour = onTop\n",
     [](const tb::Toolbar_Settings& s) { EXPECT_EQ(s.behaviour, "onTop"); }},
    {"BehaviourCutToTen", tb::System::Linux, "Behaviour = AlwaysExposedWindow\n",
     [](const tb::Toolbar_Settings& s) { EXPECT_EQ(s.behaviour, "AlwaysExpo"); }},
    // Its first ten characters line ends (a damaged file), then text: no
    // value, the default kept (it was set empty, and read back as the default).
    {"BehaviourBlankInItsTenKeepsDefault", tb::System::Linux, "Behaviour = \r\r\r\r\r\r\r\r\r\r\ronTop\n",
     [](const tb::Toolbar_Settings& s) { EXPECT_EQ(s.behaviour, "Expose"); }},
    {"LastDirectoryGetsSeparator", tb::System::Windows, "  LastDirectory = C:\\data\n",
     [](const tb::Toolbar_Settings& s) { EXPECT_EQ(s.last_directory, "C:\\data\\"); }},
    {"CommentsAndUnknownKeys", tb::System::Linux, "! Editor = vi\n\n  Colour = red\n  VESTA = /opt/VESTA/VESTA\n",
     [](const tb::Toolbar_Settings& s) {
       // The "!" line is a comment, so vi is not taken. Neither the empty line nor the unknown
       // Colour key stops the reading, as the VESTA value after them shows.
       EXPECT_EQ(s.editor, "");
       EXPECT_EQ(s.vesta, "/opt/VESTA/VESTA");
     }},
};

INSTANTIATE_TEST_SUITE_P(Files, SettingsFiles, ::testing::ValuesIn(kFiles),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A line the tool bar writes may pass 250 characters (a deep last
// directory, a long prefix): it is read back whole.
TEST(SettingsLongLines, LongValuesSurviveTheRoundTrip) {
  tb::Toolbar_Settings s = tb::Default_Settings(tb::System::Linux);
  // Each added folder is named after the length so far: /folder_0, /folder_9, /folder_18 and so
  // on. The loop stops at the first length of 300 or more, which is 306.
  std::string deep;
  while (deep.size() < 300) deep += "/folder_" + std::to_string(deep.size());
  // The closing slash is put on here because reading leaves a last directory ending in the
  // separator; without it the comparison below would differ by one character.
  s.last_directory = deep + "/";
  // 9 + 260 + 3 characters make a value of 272, already past 250 before the key is added.
  s.prefix = "xterm -T " + std::string(260, 'p') + " -e";
  tb::Toolbar_Settings again = tb::Default_Settings(tb::System::Linux);
  tb::Apply_Settings_Lines(tb::Settings_Lines(s), '/', again);
  EXPECT_EQ(again.last_directory, s.last_directory);
  EXPECT_EQ(again.prefix, s.prefix);
  // A value beyond its field's 512 characters is cut to them.
  tb::Apply_Settings_Lines({"  VESTA = " + std::string(600, 'v')}, '/', again);
  EXPECT_EQ(again.vesta, std::string(512, 'v'));
}

class SettingsFileOnDisk : public ToolbarTest {};

TEST_F(SettingsFileOnDisk, FirstWriteOnLinuxCreatesTheZtsFolderAndReadsBack) {
  tb::Set_System(tb::System::Linux);
  // Makes sure the folder found after the write was made by the write and not by the fixture.
  ASSERT_FALSE(fs::exists(home() / ".zts"));
  tb::Read_Toolbar_Settings();  // no file: the defaults stand
  EXPECT_EQ(tb::State().settings, tb::Default_Settings(tb::System::Linux));
  EXPECT_EQ(tb::State().settings_path, (home() / ".zts" / "tzt.set").string());
  // The quotes group a path that holds a blank, so they must come back from the file unchanged for
  // the program's words to be split correctly.
  tb::State().settings.editor = "\"/opt/my editor/ed\" -n";
  tb::State().settings.n_tools = 1;
  tb::State().settings.tools[0] = {"/usr/bin/calc", "Calc"};
  ASSERT_TRUE(tb::Write_Toolbar_Settings(""));
  ASSERT_TRUE(fs::exists(home() / ".zts" / "tzt.set"));
  const std::string first = read_file(home() / ".zts" / "tzt.set");
  // The test never sets this value: it is the directory SetUp entered, written without a closing
  // separator.
  EXPECT_NE(first.find("  LastDirectory = " + work().string() + "\n"), std::string::npos);
  EXPECT_TRUE(lines_with("box").empty());  // a blank origin saves silently

  // A fresh start reads it back and enters the last directory.
  fs::create_directories(dir_ / "elsewhere");
  // Leaves the work directory, so that being back in it after the read can only come from the
  // stored LastDirectory.
  fs::current_path(dir_ / "elsewhere");
  // The reset drops the settings held in memory and returns to the host's system, so Linux must be
  // chosen again before the read.
  tb::Reset_Toolbar();
  tb::Set_System(tb::System::Linux);
  tb::Read_Toolbar_Settings();
  EXPECT_EQ(fs::current_path(), work());
  EXPECT_EQ(tb::State().settings.editor, "\"/opt/my editor/ed\" -n");
  EXPECT_EQ(tb::State().settings.tools[0].label, "Calc");
  ASSERT_TRUE(tb::Write_Toolbar_Settings("dialog_box"));
  // The second file equals the first byte for byte, so the separator that reading appends to the
  // last directory does not reach the file.
  EXPECT_EQ(read_file(home() / ".zts" / "tzt.set"), first);
  const std::vector<std::string> boxes = lines_with("box");
  // The transcript still covers the silent first write, so one box means that only the
  // "dialog_box" origin confirmed.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(" Preferences have been saved in " + (home() / ".zts" / "tzt.set").string() +
                          " setting file"),
            std::string::npos);
}

// A settings path that cannot take the file (here a folder of that name):
// a message naming it, false, nothing left behind, and the program goes on.
TEST_F(SettingsFileOnDisk, AWriteThatFailsGivesAMessageAndLeavesNoTemporaryFile) {
  tb::Set_System(tb::System::Linux);
  tb::Read_Toolbar_Settings();
  // Made after the read, which therefore still finds no settings file. The inner folder keeps
  // tzt.set from being empty, and a file cannot be renamed over such a directory.
  fs::create_directories(home() / ".zts" / "tzt.set" / "inside");
  EXPECT_FALSE(tb::Write_Toolbar_Settings("dialog_box"));
  EXPECT_TRUE(fs::is_directory(home() / ".zts" / "tzt.set" / "inside"));
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(home() / ".zts")) ++entries;
  // The one entry is the tzt.set folder itself; a temporary file left behind would make it two.
  EXPECT_EQ(entries, 1);
  const std::vector<std::string> boxes = lines_with("box");
  ASSERT_EQ(boxes.size(), 1u);  // the error only, no confirmation
  EXPECT_NE(boxes[0].find("\"Error Message\""), std::string::npos);
  EXPECT_NE(boxes[0].find("The file " + (home() / ".zts" / "tzt.set").string() + " cannot be written"),
            std::string::npos);
}

// Someone else's link or file at the temporary name beside the settings
// file (the settings file's name, ".tmp" and the process number, which a
// write once always used) stands in for nothing: a link is not followed, to
// a file outside the settings folder or to a missing one, and stays as it
// was; a file keeps its contents; the settings file is written whole.
TEST_F(SettingsFileOnDisk, PlantedTemporaryNameIsLeftAlone) {
  enum class Kind { Link_To_File, Link_To_Nothing, Plain_File };
  const Kind kinds[] = {Kind::Link_To_File, Kind::Link_To_Nothing, Kind::Plain_File};
  const fs::path target = home() / ".zts" / "tzt.set";
  // The write runs in this same process, so getpid() gives the number that such a name would
  // carry.
  const fs::path planted = target.string() + ".tmp" + std::to_string(::getpid());
  const fs::path victim = dir_ / "victim.txt";
  const std::string victim_text = "someone else's file\n";
  for (const Kind kind : kinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    // Every round starts afresh. remove_all deletes a planted link but not the file it points to,
    // so the victim is removed separately; otherwise the second round's link would find a file.
    fs::remove_all(home() / ".zts");
    fs::remove(victim);
    tb::Reset_Toolbar();
    tb::Set_System(tb::System::Linux);
    tb::Read_Toolbar_Settings();
    fs::create_directories(home() / ".zts");
    // Only the first kind creates the victim, so in the second round the link made below points to
    // nothing, which create_symlink accepts.
    if (kind == Kind::Link_To_File) std::ofstream(victim, std::ios::binary) << victim_text;
    if (kind == Kind::Plain_File) {
      std::ofstream(planted, std::ios::binary) << victim_text;
    } else {
      fs::create_symlink(victim, planted);
    }
    tb::State().settings.editor = "/opt/ed";
    ASSERT_TRUE(tb::Write_Toolbar_Settings(""));
    // Had the planted link been renamed into place, tzt.set would now be a link itself.
    EXPECT_FALSE(fs::is_symlink(target));
    std::string expected;
    // Built from the state after the write, so it includes the last directory. As both sides come
    // from the same settings, the two find checks below add values known independently.
    for (const std::string& l : tb::Settings_Lines(tb::State().settings)) expected += l + "\n";
    const std::string written = read_file(target);
    EXPECT_EQ(written, expected);
    EXPECT_NE(written.find("  LastDirectory = " + work().string() + "\n"), std::string::npos) << written;
    EXPECT_NE(written.find("/opt/ed"), std::string::npos) << written;
    if (kind == Kind::Plain_File) {
      EXPECT_FALSE(fs::is_symlink(planted));
      EXPECT_EQ(read_file(planted), victim_text);
    } else {
      ASSERT_TRUE(fs::is_symlink(planted));
      EXPECT_EQ(fs::read_symlink(planted), victim);
      // Writing through the dangling link would have created the victim, so it may exist only in
      // the round that made it.
      EXPECT_EQ(fs::exists(victim), kind == Kind::Link_To_File);
      if (kind == Kind::Link_To_File) {
        EXPECT_EQ(read_file(victim), victim_text);
      }
    }
    // Nothing else is left in the settings folder.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(home() / ".zts")) left.push_back(e.path().filename().string());
    // Directory order is unspecified. After sorting, "tzt.set" comes first because it is a prefix
    // of the planted name.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"tzt.set", planted.filename().string()}));
    EXPECT_TRUE(lines_with("box").empty());
  }
}

TEST_F(SettingsFileOnDisk, WindowsFileLivesInTheSuiteDirectory) {
  // Settings_Path joins text without touching the disk: the suite directory must already end in
  // its separator, while the home directory comes without one.
  EXPECT_EQ(tb::Settings_Path(tb::System::Windows, "C:\\Zenthrop\\", "/home/x"), "C:\\Zenthrop\\tzt.set");
  EXPECT_EQ(tb::Settings_Path(tb::System::Windows, "", "/home/x"), "tzt.set");
  EXPECT_EQ(tb::Settings_Path(tb::System::MacOS, "/opt/z/", "/Users/x"), "/Users/x/.zts/tzt.set");
  // Given without a closing slash: the read adds it, and the three paths below are built on the
  // result. It must be set before the read; TearDown restores the old value.
  os::set_env("ZENTHROP", "/opt/zenthrop");
  tb::Set_System(tb::System::Linux);
  tb::Read_Toolbar_Settings();
  EXPECT_EQ(tb::State().suite_dir, "/opt/zenthrop/");
  EXPECT_EQ(tb::State().dim_path, "/opt/zenthrop/zenthrop.dim");
  EXPECT_EQ(tb::State().help_dir, "/opt/zenthrop/Html/");
  EXPECT_EQ(tb::State().docs_dir, "/opt/zenthrop/Docs/");
}

}  // namespace
}  // namespace toolbar_test
