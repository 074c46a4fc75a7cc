// Omnira's spine, headless: a start and Exit whose transcript equals a
// golden one, the settings file written and read back, the command line's
// folder, an unwritable settings file, opening the F-centred cubic fixture
// (title "L= 0", menus, layers clamped at their limits), Close, and the
// status texts.
#include <sys/stat.h>

#include "crystal/cell.h"
#include "spacegroups/symmetry_build.h"
#include "test_omnira_support.h"

namespace omnira_test {
namespace {

TEST_F(Omnira_Test, StartAndExitGiveGoldenTranscriptAndSettingsFile) {
  h_.push_event(ui::Message::menu(om::kExit));
  EXPECT_EQ(om::Omnira_Main({}), 0);
  expect_golden("start_exit.txt", h_.transcript_text());
  expect_golden_png("title_screen.png");
  // Start: the title screen, with Close, Print, 2D and 3D disabled.
  for (int c : {om::kClose, om::kPrint, om::kView2D, om::kView3D}) {
    SCOPED_TRACE(c);
    EXPECT_FALSE(om::State().Menu_Enabled.at(c));
  }
  const std::string settings = read_text(dir_ / "home" / ".zts" / "omnira.set");
  EXPECT_EQ(settings, "! Last Working Directory \n  LastDirectory = " + dir_.string() + "\n   \n");
}

TEST_F(Omnira_Test, SecondStartTakesStoredDirectory) {
  fs::create_directories(dir_ / "work");
  fs::current_path(dir_ / "work");
  h_.push_event(ui::Message::menu(om::kExit));
  om::Omnira_Main({});
  EXPECT_EQ(fs::current_path(), dir_ / "work");  // back in the start folder
  fs::current_path(dir_);
  reset_omnira();
  om::Read_Settings();
  EXPECT_EQ(om::State().Last_Directory, (dir_ / "work").string());
  EXPECT_EQ(fs::current_path(), dir_ / "work");
  EXPECT_EQ(om::State().Start_Directory, dir_.string());
}

struct Settings_Case {
  const char* name;
  std::string text;     // {dir} is the scratch folder
  const char* current;  // the folder current afterwards, under the scratch folder ("" itself)
};
std::ostream& operator<<(std::ostream& os, const Settings_Case& c) { return os << c.name; }

class Omnira_Settings : public Omnira_Test, public ::testing::WithParamInterface<Settings_Case> {};

TEST_P(Omnira_Settings, ReadMakesStoredFolderCurrent) {
  const Settings_Case& c = GetParam();
  fs::create_directories(dir_ / "a");
  fs::create_directories(dir_ / "b");
  std::string text = c.text;
  for (std::size_t p = text.find("{dir}"); p != std::string::npos; p = text.find("{dir}"))
    text.replace(p, 5, dir_.string());
  fs::create_directories(dir_ / "home" / ".zts");
  write_text(dir_ / "home" / ".zts" / "omnira.set", text);
  om::Read_Settings();
  EXPECT_EQ(fs::current_path(), *c.current == '\0' ? dir_ : dir_ / c.current);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Omnira_Settings,
    ::testing::Values(Settings_Case{"OnlyComments", "! Last Working Directory \n!  LastDirectory = a\n", ""},
                      Settings_Case{"BlankValue", "  LastDirectory = \n", ""},
                      Settings_Case{"AnyCaseAfterBlanks", "    LASTDIRECTORY=a\n", "a"},
                      Settings_Case{"LastLineWins", "lastd = a\nLastDir = ../b\n", "b"},
                      Settings_Case{"MissingFolderLeavesCurrent", "LastDirectory = none\n", ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Omnira_Test, LongSettingsLineIsCutAtEightyCharacters) {
  const std::string folder = "LastDirectory = " + std::string(70, 'x');
  fs::create_directories(dir_ / "home" / ".zts");
  write_text(dir_ / "home" / ".zts" / "omnira.set", folder + "\n");
  om::Read_Settings();
  EXPECT_EQ(om::State().Last_Directory, std::string(80 - 16, 'x'));
}

TEST_F(Omnira_Test, CommandLineFolderBecomesCurrent) {
  fs::create_directories(dir_ / "job");
  om::Take_Command_Line({(dir_ / "job" / "x.tvl").string()});
  EXPECT_EQ(fs::current_path(), dir_ / "job");
  EXPECT_EQ(om::State().Command_Directory, (dir_ / "job").string());
  fs::current_path(dir_);
  om::Take_Command_Line({"bare.tvl"});
  EXPECT_EQ(fs::current_path(), dir_);
  EXPECT_EQ(om::State().Command_Directory, "");
}

TEST_F(Omnira_Test, UnwritableSettingsFileGetsMessageNamingIt) {
  write_text(dir_ / "plainfile", "x");
  platform::os::set_env("HOME", (dir_ / "plainfile").string());
  h_.push_box_answer(1);
  EXPECT_FALSE(om::Write_Settings());
  const auto boxes = transcript_with("could not be written");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find((dir_ / "plainfile" / ".zts" / "omnira.set").string()), std::string::npos);
}

// The kit reads the tool bar's pictures when it makes the bar: none is left in
// the temporary folder, the first bar's nor the one made again on opening.
TEST_F(Omnira_Test, ToolBarPicturesLeaveNothingInTheTemporaryFolder) {
  start();
  open("fcubic.tvl");
  const std::vector<std::string> bars = transcript_with("tool bar 30101 24x24:");
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_NE(bars[0].find("\"Open Data File\""), std::string::npos);
  EXPECT_NE(bars[1].find("\"View in a*\""), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
}

// Without a folder for the pictures (the temporary folder takes no new one:
// /proc refuses it even to root) no picture is made, so the bar has no
// button, and none is written anywhere else: not in the current folder, nor
// at the root.
TEST_F(Omnira_Test, ToolBarWithoutAPictureFolderWritesNoPicture) {
  tmp_.emplace("/proc");
  ASSERT_EQ(platform::os::make_run_temporary_folder("omnira-tools"), "");
  auto pictures = [&] {
    std::vector<std::string> found;
    for (const std::string& where : {std::string("/"), dir_.string()})
      for (const std::string& f : platform::os::list_files(where, "tool24_*")) found.push_back(where + "/" + f);
    return found;
  };
  const std::vector<std::string> before = pictures();
  start();
  const std::vector<std::string> bars = transcript_with("tool bar 30101 24x24:");
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0].find('"'), std::string::npos) << bars[0];  // a button shows its tip
  EXPECT_EQ(pictures(), before);
}

TEST_F(Omnira_Test, OpenFaceCentredCubicTitlesLayerZero) {
  start();
  h_.clear_transcript();
  open("fcubic.tvl");
  expect_golden("open_fcubic.txt", h_.transcript_text());
  expect_golden_png("open_fcubic.png");
  const om::Omnira_State& s = om::State();
  EXPECT_TRUE(s.Plane_View_On);
  EXPECT_FALSE(s.Space_View_On);
  EXPECT_EQ(s.Plane_Title, "L= 0");
  EXPECT_EQ(s.View_Axis, 3);
  EXPECT_TRUE(s.Show_Intensities);
  EXPECT_EQ(s.Second_Tool_Bar, om::kPlaneToolBar);
  for (int c : {om::kClose, om::kPrint, om::kView2D, om::kView3D}) EXPECT_TRUE(s.Menu_Enabled.at(c)) << c;
  EXPECT_TRUE(s.Menu_Checked.at(om::kView2D));
  EXPECT_TRUE(s.Menu_Checked.at(om::kViewC));
  EXPECT_EQ(s.Status_Parts[1], "      4.0000      4.0000      4.0000   90.00   90.00   90.00");
  EXPECT_EQ(s.Status_Parts[3], "F m -3 m");
  // The l range of the reflection file is -1 .. 2.
  EXPECT_EQ(s.Layer_Limits[0][2], -1);
  EXPECT_EQ(s.Layer_Limits[1][2], 2);
}

TEST_F(Omnira_Test, LayersClampAtTheirLimits) {
  start();
  open("fcubic.tvl");
  const om::Omnira_State& s = om::State();
  const std::vector<std::pair<int, std::string>> steps{
      {om::kLayerUp, "L= 1"},   {om::kLayerUp, "L= 2"},   {om::kLayerUp, "L= 2"},   {om::kLayerDown, "L= 1"},
      {om::kLayerDown, "L= 0"}, {om::kLayerDown, "L= -1"}, {om::kLayerDown, "L= -1"}};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    om::Menu_Command(steps[i].first);
    EXPECT_EQ(s.Plane_Title, steps[i].second);
  }
}

TEST_F(Omnira_Test, ViewDirectionsAndUserZoneAxis) {
  start();
  open("fcubic.tvl");
  om::State().Layer_Index = {1, 0, 0};
  om::Menu_Command(om::kViewA);
  EXPECT_EQ(om::State().Plane_Title, "H= 1");
  EXPECT_EQ(om::State().View_Axis, 1);
  // Axes past the integers are no zone axis: the view stays as it was.
  for (const char* typed : {"1e38 1 0", "0 -3e9 1", "2147483647 2147483647 1"}) {
    SCOPED_TRACE(typed);
    om::Menu_Command(om::kViewA);
    h_.push_dialog_answer({om::kDialogZone, {{1034, std::string(typed)}}, ui::kButtonOk});
    om::Menu_Command(om::kViewUser);
    EXPECT_EQ(om::State().View_Axis, 1);
  }
  om::Menu_Command(om::kViewA);
  h_.push_dialog_answer({om::kDialogZone, {{1034, std::string("1 1 0")}}, ui::kButtonOk});
  om::Menu_Command(om::kViewUser);
  EXPECT_EQ(om::State().View_Axis, 4);
  EXPECT_EQ(om::State().Zone_Axis, (tavelox::Vec3<int>{1, 1, 0}));
  EXPECT_EQ(om::State().Plane_Title, "View [uvw]= 1   1   0");
  // Every node of the zone plane is perpendicular to [110].
  const auto& view = vis::View_Data();
  ASSERT_GT(view.View_Reflections.NRef, 0);
  for (int j = 0; j < view.View_Reflections.NRef; ++j) {
    const auto& h = view.View_Reflections.Ref[static_cast<std::size_t>(j)].H;
    EXPECT_EQ(h[0] + h[1], 0) << j;
  }
}

TEST_F(Omnira_Test, CloseReturnsToTitleScreen) {
  start();
  open("fcubic.tvl");
  h_.clear_transcript();
  om::Menu_Command(om::kClose);
  const om::Omnira_State& s = om::State();
  EXPECT_FALSE(s.Plane_View_On);
  EXPECT_EQ(s.Input_File, "");
  EXPECT_EQ(s.Status_Parts[1], "");
  EXPECT_EQ(s.Status_Parts[3], "");
  EXPECT_FALSE(s.Menu_Enabled.at(om::kClose));
  EXPECT_EQ(vis::View_Data().View_Reflections.NRef, 0);
  EXPECT_FALSE(transcript_with("picture").empty());
}

TEST_F(Omnira_Test, BadInputFileGetsBoxNamingFileAndLine) {
  write_text(dir_ / "bad.tvl", "Title bad\nCell 4 4 4 90 90 90\nSpgr P 1\nCELL 5 6 7 90 95\n");
  start();
  h_.push_box_answer(1);
  open("bad.tvl");
  const auto boxes = transcript_with("box \"Error Message\"");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("The number of items for defining the Cell Parameters is wrong"), std::string::npos);
  EXPECT_NE(boxes[0].find("line 4"), std::string::npos);
  EXPECT_NE(boxes[0].find("bad.tvl"), std::string::npos);
  EXPECT_FALSE(om::State().Plane_View_On);
  EXPECT_FALSE(om::State().Menu_Enabled.at(om::kClose));
}

TEST_F(Omnira_Test, EditorCommandsOpenTheInputOrAChosenFile) {
  start();
  open("fcubic.tvl");
  h_.clear_transcript();
  // The editor shows the whole input file.
  om::Menu_Command(om::kEditInput);
  const auto size = fs::file_size(dir_ / "fcubic.tvl");
  EXPECT_EQ(transcript_with("text field 32700 " + std::to_string(size) + " characters").size(), 1u);
  h_.clear_transcript();
  h_.push_file_answer((dir_ / "fcubic.hkl").string());
  om::Menu_Command(om::kEditFile);
  EXPECT_FALSE(transcript_with("Editing-a-File").empty());
  const auto hkl = fs::file_size(dir_ / "fcubic.hkl");
  EXPECT_EQ(transcript_with("text field 32700 " + std::to_string(hkl) + " characters").size(), 1u);
  EXPECT_EQ(om::State().Editor_File, (dir_ / "fcubic.hkl").string());
  h_.push_file_answer(std::nullopt);
  om::Menu_Command(om::kEditFile);
  EXPECT_EQ(om::State().Editor_File, "");
}

TEST_F(Omnira_Test, CancelledOpenChangesNothing) {
  start();
  h_.push_file_answer(std::nullopt);
  om::Menu_Command(om::kOpen);
  EXPECT_FALSE(om::State().Plane_View_On);
  EXPECT_FALSE(om::State().Menu_Enabled.at(om::kClose));
}

// With a file shown, a cancelled Open, and an Open of a file that fails to
// read, keep the shown file as the input: "Edit input file" and the exports
// still name it.
TEST_F(Omnira_Test, CancelledOrFailedOpenKeepsTheFileShown) {
  start();
  open("fcubic.tvl");
  ASSERT_TRUE(om::State().Plane_View_On);
  const std::string shown = om::State().Input_File;
  ASSERT_FALSE(shown.empty());
  h_.push_file_answer(std::nullopt);
  om::Menu_Command(om::kOpen);
  EXPECT_EQ(om::State().Input_File, shown);
  EXPECT_EQ(vis::Visualiser_Job().Input_File, shown);
  // The bad file in another folder: the shown one's folder stays current.
  fs::create_directories(dir_ / "other");
  write_text(dir_ / "other" / "bad.tvl", "Title bad\nCell 4 4 4 90 90 90\nSpgr P 1\nCELL 5 6 7 90 95\n");
  const fs::path folder = fs::current_path();
  h_.push_box_answer(1);
  open("other/bad.tvl");
  EXPECT_EQ(fs::current_path(), folder);
  EXPECT_EQ(om::State().Input_File, shown);
  EXPECT_EQ(vis::Visualiser_Job().Input_File, shown);
  EXPECT_TRUE(om::State().Plane_View_On);
  h_.clear_transcript();
  om::Menu_Command(om::kEditInput);
  const auto size = fs::file_size(dir_ / "fcubic.tvl");
  EXPECT_EQ(transcript_with("text field 32700 " + std::to_string(size) + " characters").size(), 1u);
}

TEST_F(Omnira_Test, LoopEndsOnExitAndOnMainWindowClose) {
  start();
  h_.push_events({ui::Message::expose(om::detail::Draw_Window()), ui::Message::menu(om::kExit)});
  EXPECT_TRUE(run(1));
  EXPECT_FALSE(run(1));
  h_.push_events({ui::Message::menu(40006), ui::Message::menu(40022), ui::Message::close()});
  EXPECT_TRUE(run(2));  // help and list reflections do nothing
  EXPECT_FALSE(run(1));
}

struct Hkl_Case {
  tavelox::Vec3<int> h;
  const char* text;
};

TEST(Omnira_Status, HklTextTakesFiveCharactersEach) {
  const std::vector<Hkl_Case> cases{{{1, -2, 3}, "1  -2  3"},
                                    {{0, 0, 0}, "0  0  0"},
                                    {{-9999, 99999, 100000}, "-9999  99999  *****"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(om::Hkl_Text(c.h), c.text);
  }
}

TEST_F(Omnira_Test, SpaceGroupStatusFallsBackToHallThenUnknown) {
  start();
  tavelox::symmetry::SpaceGroup_Type g;
  g.Hall_Symbol = "-P 2ybc";
  om::Show_Space_Group_Status(g);
  EXPECT_EQ(om::State().Status_Parts[3], "-P 2ybc");
  g.Hall_Symbol = "";
  om::Show_Space_Group_Status(g);
  EXPECT_EQ(om::State().Status_Parts[3], "Unknown");
}

}  // namespace
}  // namespace omnira_test
