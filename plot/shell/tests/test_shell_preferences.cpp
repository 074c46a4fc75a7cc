// The preferences file: defaults written and read back as a fixed point, the
// older layout without the program and prefix lines, texts that the
// recognition by content used to lose, a table of damaged and truncated
// files with their messages, links planted at temporary names beside the
// file, the file's name and folder, and the outside commands started from
// argument vectors.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/core_version.h"
#include "platform/os/os.h"
#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "plot/shell/shell_preferences.h"
#include "plot/views/views_state.h"
#include "testing/test_support_resets.h"

namespace plot::shell {
namespace {

namespace fs = std::filesystem;

// Puts back the three things these tests change outside the fixture: the preferences, the plot
// state and the process runner.
void Reset_Shell_State() {
  Reset_Preferences();
  plot::views::Reset_Plot_State();
  platform::os::Reset_Process_Runner();
}
// A namespace-scope constant, so the registration runs during static initialisation, before main.
// SetUp below does not reset the preferences itself, and tests that begin with the defaults depend
// on nothing having changed them.
const bool kShellResetRegistered = tavelox::test_support::register_reset(&Reset_Shell_State);

// Gives each test an empty folder of its own. It leaves the preferences alone, so tests that need
// defaults part way through call Reset_Preferences themselves.
class PrefsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // A parameterised test's name holds a "/": one folder, not two.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    // The process number and the test name keep parallel test processes apart, and remove_all
    // clears what an interrupted run may have left.
    dir_ = fs::temp_directory_path() / ("shell_prefs_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code form does not throw, so a folder that cannot be removed does not fail the
    // test.
    fs::remove_all(dir_, ec);
  }
  std::string path(const std::string& n) const { return (dir_ / n).string(); }
  static std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  // Ends each line with a newline, the last one too. The stream closes on return, so the reader
  // called next sees the whole file.
  void write(const std::string& p, const std::vector<std::string>& lines) {
    std::ofstream out(p);
    for (const auto& l : lines) out << l << '\n';
  }
  fs::path dir_;
};

TEST_F(PrefsFile, DefaultsWriteReadWriteIsAFixedPoint) {
  // A copy, not a reference, since the preferences are replaced and read back below.
  const Preferences_Type defaults = Preferences();
  const std::string first = Preferences_File_Text();
  int status = -1;
  std::string msg;
  Write_Preferences_File_To(path("a.set"), status, msg);
  ASSERT_EQ(status, 0) << msg;
  Preferences() = Preferences_Type{};
  Read_Preferences_File(path("a.set"), status, msg);
  ASSERT_EQ(status, 0) << msg;
  EXPECT_EQ(Preferences(), defaults);
  // Comparing the text as well as the values catches a number that reads back equal but would be
  // written differently the next time.
  EXPECT_EQ(Preferences_File_Text(), first);
  const auto lines = lines_of(first);
  ASSERT_EQ(lines.size(), 59u);
  for (int i = 8; i <= 13; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(i - 1)].size(), 200u) << i;
  EXPECT_EQ(lines[13], "wzt2k");
  EXPECT_EQ(lines[14], "xterm -e");
  // The numbers stand in fixed-width columns, so the leading blanks are part of the format.
  EXPECT_EQ(lines[3], "  800  500   8571010  16711680  T");
  EXPECT_EQ(lines[16], "       255         0         1       255         2         5  T");
}

TEST_F(PrefsFile, TextsThatLookLikeOtherLinesRoundTrip) {
  struct Case {
    const char* label;
    const char* program;
    const char* prefix;
  };
  // Neither text may be recognised by its content: an unknown program, a prefix with an angle
  // bracket, two blank lines and a quoted name must all be taken for what their position says.
  for (const Case c : {Case{"OtherProgram", "myrefine", "xterm -e"}, Case{"PrefixWithAngle", "wzt2k", "run <in"},
                       Case{"BothBlank", "", ""}, Case{"Quoted", "\"my zt2k\"", "konsole -e"}}) {
    SCOPED_TRACE(c.label);
    Reset_Preferences();
    Preferences().Refinement_Program = c.program;
    Preferences().Console_Prefix = c.prefix;
    // A value from further down the file. If the program or prefix line were misread, the lines
    // after it would shift and this size would not come back.
    Preferences().Curve_Styles[3].Marker_Size = 9;
    const Preferences_Type written = Preferences();
    int status = -1;
    std::string msg;
    Write_Preferences_File_To(path("b.set"), status, msg);
    ASSERT_EQ(status, 0);
    // Without this the comparison would pass on the values still in memory, even if nothing had
    // been read.
    Reset_Preferences();
    Read_Preferences_File(path("b.set"), status, msg);
    EXPECT_EQ(status, 0) << msg;
    EXPECT_EQ(Preferences(), written);
  }
}

// A carriage return inside a text line, one that lands in the last column of
// its fixed-width field, must not come back as the end of the line written
// from that field: the file read, written and read again gives the same text.
TEST_F(PrefsFile, CarriageReturnsInTextLinesRoundTrip) {
  struct Case {
    const char* label;
    int line;          // 1-based line of the file replaced
    const char* was;   // how that line starts in the defaults
    std::string text;
  };
  // Forty returns after the 16 characters of "Plot multi file " fill columns 17 to 56, so wherever
  // a field ends within that range, its last column holds a return.
  const std::string returns(40, '\r');
  // The returns are placed by column. "gedit" and 194 blanks make 199 characters, so the return is
  // number 200, the last of the field. "Plot 3D surface" and 34 blanks make 49, which puts the
  // first return in column 50.
  const std::vector<Case> cases = {
      {"MultiTitleFilledWithReturns", 31, "Plot multi file", "Plot multi file " + returns + " "},
      {"SuitePathEndingInReturn", 7, "", "/opt/zts\r "},
      {"EditorReturnInLastColumn", 8, "", "gedit" + std::string(194, ' ') + "\r "},
      {"SurfaceTitleReturnAtColumn50", 53, "Plot 3D surface", "Plot 3D surface" + std::string(34, ' ') + "\r\r"},
  };
  const std::vector<std::string> defaults = lines_of(Preferences_File_Text());
  ASSERT_EQ(defaults.size(), 59u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> lines = defaults;
    std::string& replaced = lines[static_cast<std::size_t>(c.line - 1)];
    // A starts-with test: it stops the case if the line number no longer points at the intended
    // line. An empty text matches any line.
    ASSERT_EQ(replaced.rfind(c.was, 0), 0u) << replaced;
    replaced = c.text;
    write(path("cr.set"), lines);
    Reset_Preferences();
    int status = -1;
    std::string msg;
    Read_Preferences_File(path("cr.set"), status, msg);
    ASSERT_EQ(status, 0) << msg;
    const std::string first = Preferences_File_Text();
    // The returns must be gone after the first read. If one were written at the end of a field, it
    // would merge with the newline and be taken for part of the line end next time.
    EXPECT_EQ(first.find('\r'), std::string::npos);
    Write_Preferences_File_To(path("again.set"), status, msg);
    ASSERT_EQ(status, 0) << msg;
    Reset_Preferences();
    Read_Preferences_File(path("again.set"), status, msg);
    ASSERT_EQ(status, 0) << msg;
    // The second round must change nothing more, so one read is enough to settle the text.
    EXPECT_EQ(Preferences_File_Text(), first);
  }
}

TEST_F(PrefsFile, OlderLayoutWithoutProgramLines) {
  // This colour is stored after the removed lines, so it only comes back if the reader notices
  // that two lines are absent and does not count them.
  Preferences().Curve_Styles[0].Line_Colour = 77;
  auto lines = lines_of(Preferences_File_Text());
  lines.erase(lines.begin() + 13, lines.begin() + 15);  // lines 14 and 15
  write(path("old.set"), lines);
  Reset_Preferences();
  // Marker values set after the reset. The older file says nothing about these two, so reading it
  // must leave them as they are.
  Preferences().Refinement_Program = "kept";
  Preferences().Console_Prefix = "kept too";
  int status = -1;
  std::string msg;
  Read_Preferences_File(path("old.set"), status, msg);
  EXPECT_EQ(status, 0) << msg;
  EXPECT_EQ(Preferences().Refinement_Program.trimmed(), "kept");
  EXPECT_EQ(Preferences().Console_Prefix.trimmed(), "kept too");
  EXPECT_EQ(Preferences().Curve_Styles[0].Line_Colour, 77);
}

// One way to spoil a file of defaults, with the start of the message the reader must give for it.
struct Damage {
  const char* label;
  int line;             // 1-based line to change
  const char* replace;  // nullptr: the file ends before this line
  const char* message;  // empty: reading succeeds
};

// Makes a failure print the label instead of the bytes of the struct.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.label; }

// The rows follow the file from top to bottom, with lines cut off, bad numbers and a bad logical.
// The messages are compared letter by letter, so their spelling counts. Two rows expect success: a
// damaged title style is passed over, and the second header line may hold anything, even bytes
// that are not text.
const Damage kDamages[] = {
    {"EmptyFile", 1, nullptr, "Error reading line 1 of header"},
    {"OnlyHeader", 2, nullptr, "Error reading line 2 of header"},
    {"NoMainTitle", 3, nullptr, "Error reading line 1 of main window preferences values"},
    {"MainValuesBad", 4, "  800  abc", "Error reading main window preferences values"},
    {"MainValuesShort", 4, "  800", "Error reading main window preferences values"},
    {"NoEnvTitle", 5, nullptr, "Error reading title section environment"},
    {"CutInEnvironment", 10, nullptr, "Error reading enviroment preferences values"},
    {"CutAfterCurves", 21, nullptr, "Error reading setting of profiles data"},
    {"CurveNotNumber", 20, "       255      xyz", "Error reading setting of profiles data"},
    {"CurveLogicalBad", 17, "       255         0         1       255         2         5  Q",
     "Error reading setting of profiles data"},
    {"NoGraphTitle", 29, nullptr, "Error reading title section graphic 2D"},
    {"TitleStyleDamaged", 33, "  garbage", ""},
    {"ScaleYDamaged", 38, "xx", "Error reading graphic 2D preferences values"},
    {"PrfLineDamaged", 43, "       255  Z", "Error reading PRF preferences values"},
    {"LevelsCut", 48, "         1", "Error reading graphic 2D contour preferences values"},
    {"Graph3DDamaged", 51, "three", "Error reading graphic 3D preferences values"},
    {"SurfaceDamaged", 55, "-", "Error reading graphic 3D Surface preferences values"},
    {"QuickViewMissing", 59, nullptr, "Error reading QuickView preferences values"},
    {"HeaderAnything", 2, "anything at all \x01\xff", ""},
};

class PrefsDamage : public PrefsFile, public ::testing::WithParamInterface<Damage> {};

// Spoils one line of the default file, reads it, and checks both the message and which preferences
// stayed untouched.
TEST_P(PrefsDamage, MessageNamesFileAndLine) {
  const Damage& d = GetParam();
  auto lines = lines_of(Preferences_File_Text());
  if (d.replace == nullptr) {
    lines.resize(static_cast<std::size_t>(d.line - 1));
  } else {
    lines[static_cast<std::size_t>(d.line - 1)] = d.replace;
  }
  write(path("d.set"), lines);
  // Values not reached keep what they had.
  Preferences().Qv_Excluded_Colour = 4242;
  // Set after the file text was made, so 99 is not in the file. If it is still there after
  // reading, the title style was not taken from the file.
  Preferences().Title_Text.Size = 99;
  int status = -1;
  std::string msg;
  Read_Preferences_File(path("d.set"), status, msg);
  if (std::string(d.message).empty()) {
    EXPECT_EQ(status, 0) << msg;
    if (d.line == 33) {
      EXPECT_EQ(Preferences().Title_Text.Size, 99);
    }
    return;
  }
  EXPECT_EQ(status, -1);
  // Only the start is compared, because the file's path and the line number follow in the same
  // message.
  EXPECT_EQ(msg.rfind(d.message, 0), 0u) << msg;
  EXPECT_NE(msg.find(path("d.set")), std::string::npos) << msg;
  EXPECT_NE(msg.find("line " + std::to_string(d.line)), std::string::npos) << msg;
  // Every failing case stops before this colour is taken over, including the one where only the
  // last line is missing.
  EXPECT_EQ(Preferences().Qv_Excluded_Colour, 4242);
}

// The labels become part of the test names, so they must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Lines, PrefsDamage, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& i) { return std::string(i.param.label); });

TEST_F(PrefsFile, MissingFileCannotBeRead) {
  // Neither 0 nor -1, so the check below shows that the reader set the status itself.
  int status = 5;
  std::string msg;
  Read_Preferences_File(path("none.set"), status, msg);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(msg, "Unable to read setting file");
}

// A link someone planted beside the preferences file, to a file of theirs,
// at the name its temporary once had (".tmp") or at the first name one is
// given now (".tmp" and the process number), with or without an earlier
// file: the link and the file it names stay as they were, and the
// preferences file itself is written whole.
TEST_F(PrefsFile, LinksAtTemporaryNamesAreNotFollowed) {
  struct Case {
    std::string suffix;  // after the preferences file's name
    bool earlier;        // a file of the name before
  };
  const std::string pid = std::to_string(::getpid());
  // Both names are tried with and without an earlier file, because creating the preferences file
  // and replacing it are different situations.
  const Case cases[] = {{".tmp", false}, {".tmp", true}, {".tmp" + pid, false}, {".tmp" + pid, true}};
  const std::string text = Preferences_File_Text();
  int k = 0;
  for (const Case& c : cases) {
    // A folder for each case, so the listing at the end shows only what this case left behind. The
    // linked file lies one level up and does not appear in it.
    const fs::path folder = dir_ / ("case_" + std::to_string(++k));
    SCOPED_TRACE(folder.filename().string() + ": a link at " + c.suffix);
    fs::create_directories(folder);
    const fs::path target = folder / "vlmar.set";
    const fs::path planted = folder / ("vlmar.set" + c.suffix);
    const fs::path victim = dir_ / ("victim_" + std::to_string(k) + ".txt");
    write(victim.string(), {"someone else's file"});
    fs::create_symlink(victim, planted);
    if (c.earlier) write(target.string(), {"an earlier file"});
    int status = -1;
    std::string msg;
    Write_Preferences_File_To(target.string(), status, msg);
    EXPECT_EQ(status, 0) << msg;
    // The result must be a file in its own right. Had the link been used as the temporary and then
    // renamed, the target would be a link now.
    EXPECT_FALSE(fs::is_symlink(target));
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    std::ifstream other(victim, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(other), {}), "someone else's file\n");
    // An assertion rather than an expectation, because read_symlink throws when the path is not a
    // link.
    ASSERT_TRUE(fs::is_symlink(planted));
    EXPECT_EQ(fs::read_symlink(planted), victim);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted before the comparison. The list must
    // hold just the preferences file and the planted link, which shows that no temporary remains.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"vlmar.set", "vlmar.set" + c.suffix}));
  }
}

TEST_F(PrefsFile, NameAndFolder) {
  // The point is dropped and the fraction always takes two digits: "1.0" becomes 100 and "2.15"
  // becomes 215.
  EXPECT_EQ(Preferences_File_Name("0.50"), "vlmar050.set");
  EXPECT_EQ(Preferences_File_Name("1.0"), "vlmar100.set");
  EXPECT_EQ(Preferences_File_Name("2.15"), "vlmar215.set");
  // HOME is pointed at the test's folder, so the user's own preferences are neither read nor
  // overwritten. The old value goes back at the end.
  const auto home = platform::os::get_env("HOME");
  platform::os::set_env("HOME", dir_.string());
  EXPECT_EQ(Load_Startup_Preferences().rfind("WARNING: No preferences file.\rDefault preferences will be used", 0), 0u);
  int status = -1;
  std::string msg;
  Preferences().Multi_Title = "Saved title";
  Write_Preferences_File(status, msg, "global");
  EXPECT_EQ(status, 0) << msg;
  // Only the home folder existed before, so the write has to create .zts itself.
  EXPECT_TRUE(fs::is_directory(dir_ / ".zts"));
  EXPECT_EQ(Preferences_File_Path(), (dir_ / ".zts" / Preferences_File_Name(tavelox::kSuiteVersion)).string());
  EXPECT_TRUE(fs::exists(Preferences_File_Path()));
  EXPECT_EQ(platform::os::list_files((dir_ / ".zts").string(), Preferences_File_Name(tavelox::kSuiteVersion) + ".tmp*"),
            std::vector<std::string>{});
  Reset_Preferences();
  // An empty text means that the file was found and read, with nothing to show the user.
  EXPECT_EQ(Load_Startup_Preferences(), "");
  EXPECT_EQ(Preferences().Multi_Title.trimmed(), "Saved title");
  // A damaged file: the defaults again and the error box's text.
  { std::ofstream(Preferences_File_Path()) << "only one line\n"; }
  // The stream above sits in its own braces so that it is closed, and its single line written,
  // before the file is loaded.
  const std::string box = Load_Startup_Preferences();
  EXPECT_EQ(box.rfind("ERROR: loading preferences file.\rError reading line 2 of header", 0), 0u) << box;
  // The title saved earlier is gone: a file that fails part way leads back to the defaults, not to
  // a mixture.
  EXPECT_EQ(Preferences().Multi_Title.trimmed(), "Plot multi file");
  // The checks above are all EXPECT and none is ASSERT, so a failed one does not skip this line.
  platform::os::set_env("HOME", home);
}

// With Match_Colour set, the marker takes the line's colour, so 12345 must replace the 1 given
// here. With Excluded_Match_Foreground off, the excluded regions use their own colour, 777.
TEST(PrefsApply, GraphSettingsReachTheViews) {
  Preferences().Curve_Styles[1].Line_Colour = 12345;
  Preferences().Curve_Styles[1].Match_Colour = true;
  Preferences().Curve_Styles[1].Marker_Colour = 1;
  Preferences().Ignore_Excluded_At_Sides = true;
  Preferences().Excluded_Match_Foreground = false;
  Preferences().Excluded_Colour = 777;
  Apply_Graph_Preferences();
  const auto& g = plot::views::Graph_Prefs();
  EXPECT_EQ(g.Profile_Style[1].line_colour, 12345);
  EXPECT_EQ(g.Profile_Style[1].marker_colour, 12345);
  EXPECT_TRUE(g.Cut_X_By_Excluded);
  EXPECT_EQ(g.Excl_Colour, 777);
  // The tick colour is not set in this test, so this is the default, 32768.
  EXPECT_EQ(g.Tick_Colour, 0 + 256 * 128);
}

// The command is split at blanks, double quotes hold a word together and are removed, and the
// extra arguments go on the end unsplit. Semicolons and $( ) stay plain characters because no
// shell reads them.
TEST(OutsideCommands, SplitOnceAndStartedFromArgv) {
  platform::os::RecordingRunner rec;
  platform::os::ScopedProcessRunner scoped(rec);
  struct Case {
    const char* command;
    std::vector<std::string> argv;
  };
  const std::vector<std::string> extra{"file name.txt"};
  for (const Case& c : {Case{"gedit", {"gedit", "file name.txt"}},
                        Case{"xterm -e", {"xterm", "-e", "file name.txt"}},
                        Case{"\"/opt/my editor/ed\" -n; rm -rf x", {"/opt/my editor/ed", "-n;", "rm", "-rf", "x", "file name.txt"}},
                        Case{"open -a \"$(danger)\"", {"open", "-a", "$(danger)", "file name.txt"}}}) {
    SCOPED_TRACE(c.command);
    std::string msg;
    EXPECT_TRUE(Start_Outside_Command(c.command, extra, msg)) << msg;
    // Must stop the test when nothing was started, since back() on an empty list is undefined.
    ASSERT_FALSE(rec.started().empty());
    EXPECT_EQ(rec.started().back().argv, c.argv);
  }
  std::string msg;
  // A command of blanks has no program to start, so it is refused with a message.
  EXPECT_FALSE(Start_Outside_Command("   ", extra, msg));
  EXPECT_FALSE(msg.empty());
}

// No recording runner is installed here, so the start is really attempted. The message has to give
// both the program's name and the reason.
TEST(OutsideCommands, MissingProgramIsReported) {
  std::string msg;
  const std::vector<std::string> none;
  EXPECT_FALSE(Start_Outside_Command("zenthrop-no-such-program-here --x", none, msg));
  EXPECT_NE(msg.find("zenthrop-no-such-program-here"), std::string::npos) << msg;
  EXPECT_NE(msg.find("no such program"), std::string::npos) << msg;
}

}  // namespace
}  // namespace plot::shell
