// The program vellumar on the headless kit: start-up from its command line
// (window, title, preferences box, the file drawn), the directory files,
// the command-line table, the navigation bar and the copy of profile 1,
// a second profile file answered Yes and No, the 2000-profile limit, the
// recent-file list across a restart and its entries reopening their files,
// and the About box. Every test runs in its own temporary folder with HOME
// and ZENTHROP pointing into it.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/core_version.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/operations/profile_operations_commands.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/profile_tools/search/profile_search_commands.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_state.h"
#include "plot/shell/shell_toolbars.h"
#include "plot/views/detector/detector_window.h"
#include "plot/views/views_admission.h"
#include "plot/views/views_hklgen.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"

namespace plot::shell {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace pt = plot::profile_tools;
namespace tx = tavelox::textio;

const fs::path kFixtures = PLOT_PROFILE_FIXTURES;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class VellumarProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    // A parameterised test's name holds a "/": one folder, not two.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    root_ = fs::temp_directory_path() / ("vellumar_test_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(root_);
    fs::create_directories(launch());
    fs::create_directories(suite());
    fs::create_directories(home());
    save_env("HOME");
    save_env("ZENTHROP");
    ::setenv("HOME", home().c_str(), 1);
    ::setenv("ZENTHROP", suite().c_str(), 1);
    fs::current_path(launch());
    reset();
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    for (const auto& [name, value] : env_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void reset() {
    ui::Reset_Widgets();
    ui::Reset_Services();
    ui::Reset_Dialogs();
    ui::Reset_Resources();
    platform::gfx::Reset_Graphics();
    pt::Reset_Profile_Table();
    views::Reset_Plot_State();
    Reset_Preferences();
    Reset_Shell_State();
    Reset_Program_State();
    kit_.reset();
  }
  void save_env(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    env_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  // A fresh program in the same folders (as the next start is).
  void restart() {
    fs::current_path(launch());
    reset();
  }
  fs::path launch() const { return root_ / "launch"; }
  fs::path suite() const { return root_ / "suite"; }
  fs::path home() const { return root_ / "home"; }
  fs::path settings() const { return home() / ".zts"; }
  fs::path copy_fixture(const std::string& fixture, const std::string& as) {
    const fs::path to = launch() / as;
    fs::create_directories(to.parent_path());
    fs::copy_file(kFixtures / fixture, to, fs::copy_options::overwrite_existing);
    return to;
  }
  int run(std::vector<std::string> args) { return Plotting_Main(args); }
  std::string transcript() const { return kit_.transcript_text(); }
  bool has_line(std::string_view line) const {
    for (const std::string& l : kit_.transcript())
      if (l == line) return true;
    return false;
  }
  bool has_text(std::string_view text) const { return transcript().find(text) != std::string::npos; }
  // The transcript with the test's folder replaced by "<dir>".
  std::string portable_transcript() const {
    std::string t = transcript();
    const std::string dir = root_.string();
    for (std::size_t p = t.find(dir); p != std::string::npos; p = t.find(dir, p)) t.replace(p, dir.size(), "<dir>");
    return t;
  }

  fs::path old_cwd_;
  fs::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> env_;
  ui::HeadlessBackend kit_;
  ui::ScopedBackend scope_{kit_};
};

void compare_golden(const std::string& name, const std::string& text) {
  const std::string golden = std::string(TAVELOX_TEST_DATA) + "/" + name;
  if (std::getenv("VELLUMAR_UPDATE_GOLDEN") != nullptr) {
    write_file(golden, text);
    GTEST_SKIP() << "golden " << name << " written";
  }
  const std::string want = read_file(golden);
  ASSERT_FALSE(want.empty()) << "no golden " << golden;
  EXPECT_EQ(text, want);
}

// ---- Start-up

TEST_F(VellumarProgram, StartupOpensTheWindowAndDrawsTheCommandLineProfile) {
  copy_fixture("py_columns_p3.prf", "x.prf");
  EXPECT_EQ(run({"x.prf", "1024", "abc"}), 0);
  // The window: 1024 x 500 (the height is no number), titled name, version
  // and the year suffix, with the preferences' warning box.
  EXPECT_TRUE(has_text("main window \"Vellumar-2006 Version: 0.50-2012\" 1024x500")) << transcript();
  EXPECT_TRUE(has_text("box \"Loading preferences file\"")) << transcript();
  EXPECT_TRUE(has_text("WARNING: No preferences file.\\rDefault preferences will be used")) << transcript();
  const pt::Profile_Table_Type& t = pt::Profile_Table();
  EXPECT_EQ(t.nperfiles, 1);
  EXPECT_EQ(views::Plot().Graph_Kind.trimmed(), "single");
  EXPECT_EQ(Shown_Toolbars().first, kToolbarSingle);
  EXPECT_EQ(Shell().Recent_Files[0].trimmed(), "x.prf");
  EXPECT_TRUE(has_line("close main window"));
  // Five status-bar parts: 45, 15, 15, 15 % and the rest.
  EXPECT_TRUE(has_line("status bar 30100 5 parts: -45 -15 -15 -15 -10")) << transcript();
  compare_golden("startup_x_prf.transcript", portable_transcript());
}

// The program's table holds the dialogs of every tool window its menus
// open: the peak and background search (148, 149) and the profile
// operations (139, 140, 141, 159) were missing, so those commands showed
// nothing or "Unable to open the dialog". A number two tables share would
// give the first one's dialog.
TEST_F(VellumarProgram, ResourceTableHoldsTheToolWindowsDialogs) {
  Install_Program_Resources();
  std::vector<ui::DialogResource> tools = pt::Profile_Search_Dialog_Resources();
  for (ui::DialogResource& d : pt::Profile_Operations_Dialog_Resources()) tools.push_back(std::move(d));
  std::vector<int> ids;
  for (const ui::DialogResource& d : tools) ids.push_back(d.id);
  EXPECT_EQ(ids, (std::vector<int>{148, 149, 139, 140, 141, 159}));
  for (const ui::DialogResource& d : tools) {
    SCOPED_TRACE(d.id);
    const ui::DialogResource* installed = ui::find_dialog(d.id, "test");
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(installed->caption, d.caption);
    EXPECT_EQ(installed->controls.size(), d.controls.size());
  }
}

TEST_F(VellumarProgram, StartupPictureMatchesTheGoldenRaster) {
  copy_fixture("py_columns_p3.prf", "x.prf");
  ASSERT_EQ(run({"x.prf", "1024", "abc"}), 0);
  const platform::gfx::Raster* r = platform::gfx::picture_raster(views::Plot().Plot_Bitmap);
  ASSERT_NE(r, nullptr);
  const std::string golden = std::string(TAVELOX_TEST_DATA) + "/startup_x_prf.png";
  if (std::getenv("VELLUMAR_UPDATE_GOLDEN") != nullptr) {
    ASSERT_TRUE(platform::gfx::write_png(*r, golden));
    GTEST_SKIP() << "golden raster written";
  }
  std::string error;
  const auto want = platform::gfx::read_png(golden, &error);
  ASSERT_TRUE(want) << error;
  const platform::gfx::RasterDifference d = platform::gfx::compare_rasters(*r, *want, 0);
  EXPECT_EQ(d.differing, 0) << "largest channel difference " << d.largest;
}

TEST_F(VellumarProgram, PreferencesFileGivesTheWindowSize) {
  // A file written with other sizes replaces the command line's.
  Set_Default_Preferences();
  Preferences().Main_Width = 900;
  Preferences().Main_Height = 640;
  int status = -1;
  std::string message;
  fs::create_directories(settings());
  Write_Preferences_File_To((settings() / "vlmar050.set").string(), status, message);
  ASSERT_EQ(status, 0) << message;
  restart();
  copy_fixture("py_columns_p3.prf", "x.prf");
  run({"x.prf", "1024", "abc"});
  EXPECT_TRUE(has_text("main window \"Vellumar-2006 Version: 0.50-2012\" 900x640")) << transcript();
  EXPECT_FALSE(has_text("Loading preferences file"));
}

TEST_F(VellumarProgram, RejectedPreferencesFileKeepsTheCommandLineSize) {
  write_file(settings() / "vlmar050.set", "not a preferences file\n");
  copy_fixture("py_columns_p3.prf", "x.prf");
  run({"x.prf", "700", "450"});
  EXPECT_TRUE(has_text("main window \"Vellumar-2006 Version: 0.50-2012\" 700x450")) << transcript();
  EXPECT_TRUE(has_text("box \"Loading preferences file\"")) << transcript();
  EXPECT_TRUE(has_text("ERROR: loading preferences file.\\r")) << transcript();
  EXPECT_TRUE(has_text("\\rDefault preferences will be used\"")) << transcript();
}

struct Dir_Case {
  const char* name;
  const char* tzt;  // nullptr: no tzt.set
  const char* dir_file;  // nullptr: no vellumar.dir
  const char* expect;    // "tzt", "dir" or "launch": where the program stands
};
void PrintTo(const Dir_Case& c, std::ostream* os) { *os << c.name; }

class VellumarDirectories : public VellumarProgram, public ::testing::WithParamInterface<Dir_Case> {};

TEST_P(VellumarDirectories, StartDirectoryFollowsTztSetElseTheDirectoryFile) {
  const Dir_Case& c = GetParam();
  const fs::path tzt_dir = root_ / "from_tzt";
  const fs::path dir_dir = root_ / "from_dir";
  fs::create_directories(tzt_dir);
  fs::create_directories(dir_dir);
  auto fill = [&](std::string s) {
    const std::string key = "@TZT@";
    for (std::size_t p = s.find(key); p != std::string::npos; p = s.find(key)) s.replace(p, key.size(), tzt_dir.string());
    return s;
  };
  if (c.tzt != nullptr) write_file(settings() / "tzt.set", fill(c.tzt));
  if (c.dir_file != nullptr) write_file(settings() / "vellumar.dir", dir_dir.string() + "\n");
  ASSERT_TRUE(init_configure());
  Read_Start_Directories();
  const fs::path want = std::string(c.expect) == "tzt" ? tzt_dir : std::string(c.expect) == "dir" ? dir_dir : launch();
  EXPECT_EQ(fs::current_path(), want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VellumarDirectories,
    ::testing::Values(Dir_Case{"LastdLine", "EDITOR=vi\n   lastd  =  @TZT@\n", "x", "tzt"},
                      Dir_Case{"CommentedLastd", "!LASTD=@TZT@\nOTHER=1\n", "x", "launch"},
                      Dir_Case{"TztWithoutLastd", "OTHER=1\n", "x", "launch"},
                      Dir_Case{"NoTzt", nullptr, "x", "dir"},
                      Dir_Case{"NeitherFile", nullptr, nullptr, "launch"}),
    [](const ::testing::TestParamInfo<Dir_Case>& i) { return std::string(i.param.name); });

TEST_F(VellumarProgram, DirectoryFileWrittenAtExitIsReadAtTheNextStart) {
  const fs::path work = root_ / "work dir";
  fs::create_directories(work);
  ASSERT_EQ(run({}), 0);
  // Written whole (no temporary file left beside it), holding the folder the
  // program stood in.
  EXPECT_EQ(read_file(settings() / "vellumar.dir"), launch().string() + "\n");
  EXPECT_EQ(platform::os::list_files(settings().string(), "vellumar.dir.tmp*"), std::vector<std::string>{});
  // The next start stands in it, whichever folder it is started from.
  write_file(settings() / "vellumar.dir", work.string() + "\n");
  restart();
  ASSERT_TRUE(init_configure());
  Read_Start_Directories();
  EXPECT_EQ(fs::current_path(), work);
}

TEST_F(VellumarProgram, UnwritableDirectoryFileIsReported) {
  // A folder in the way of the file: the write fails and says so.
  fs::create_directories(settings() / "vellumar.dir");
  ASSERT_EQ(run({}), 0);
  EXPECT_TRUE(has_text("Unable to write the directory file")) << transcript();
  EXPECT_TRUE(fs::is_directory(settings() / "vellumar.dir"));
}

TEST_F(VellumarProgram, ZenthropDirGivesTheLastControlFile) {
  write_file(settings() / "zenthrop.dir", "/jobs/run1/\nsilicon.vmf\n");
  ASSERT_TRUE(init_configure());
  Read_Start_Directories();
  EXPECT_EQ(Program().Last_Control_File, "/jobs/run1/silicon.vmf");
  write_file(settings() / "zenthrop.dir", "/jobs/run1/\n/other/place/quartz.vmf\n");
  Read_Start_Directories();
  EXPECT_EQ(Program().Last_Control_File, "/other/place/quartz.vmf");
}

// ---- The command line

struct Command_Case {
  const char* name;
  std::vector<std::string> args;
  const char* file;
  const char* extension;  // "" for none
  int width, height;
};
void PrintTo(const Command_Case& c, std::ostream* os) { *os << c.name; }

class VellumarCommandLine : public ::testing::TestWithParam<Command_Case> {};

TEST_P(VellumarCommandLine, ArgumentsGiveFileExtensionAndSize) {
  const Command_Case& c = GetParam();
  const Command_Line cl = Parse_Command_Line(c.args);
  EXPECT_EQ(cl.data_file, c.file);
  const std::optional<std::string> e = Data_File_Extension(cl.data_file);
  EXPECT_EQ(e.value_or(""), c.extension);
  EXPECT_EQ(e.has_value(), std::string(c.extension) != "");
  EXPECT_EQ(cl.width, c.width);
  EXPECT_EQ(cl.height, c.height);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VellumarCommandLine,
    ::testing::Values(
        Command_Case{"QuotedPathWithBlanks", {"\"my data/run 1.prf\""}, "my data/run 1.prf", "prf", 800, 500},
        Command_Case{"CapitalPrf", {"SILICON.PRF"}, "SILICON.PRF", "prf", 800, 500},
        Command_Case{"TwoPoints", {"archive.tar.xy"}, "archive.tar.xy", "xy", 800, 500},
        Command_Case{"Gss", {"bank.gss"}, "bank.gss", "gss", 800, 500},
        Command_Case{"NoPoint", {"datafile"}, "datafile", "", 800, 500},
        Command_Case{"NoPointInADottedFolder", {"/home/j.doe/datafile"}, "/home/j.doe/datafile", "", 800, 500},
        Command_Case{"NoPointUpAFolder", {"../datafile"}, "../datafile", "", 800, 500},
        Command_Case{"PointAfterADottedFolder", {"/home/j.doe/run.xye"}, "/home/j.doe/run.xye", "xye", 800, 500},
        Command_Case{"LongExtensionCut", {"a.XRDMLXX"}, "a.XRDMLXX", "xrdmlx", 800, 500},
        Command_Case{"WidthWithoutHeight", {"x.prf", "1024"}, "x.prf", "prf", 800, 500},
        Command_Case{"HeightNoNumber", {"x.prf", "1024", "abc"}, "x.prf", "prf", 1024, 500},
        Command_Case{"BothSizes", {"x.prf", " 640", "480", "ignored"}, "x.prf", "prf", 640, 480},
        Command_Case{"NoArguments", {}, "", "", 800, 500}),
    [](const ::testing::TestParamInfo<Command_Case>& i) { return std::string(i.param.name); });

TEST_F(VellumarProgram, CommandLineFileKindsAtStartUp) {
  struct Case {
    const char* arg;
    int profiles;
    bool unknown_box;
  };
  copy_fixture("py_columns_p3.prf", "my data/run 1.prf");
  copy_fixture("py_columns_p3.prf", "SILICON.PRF");
  for (const Case& c : {Case{"\"my data/run 1.prf\"", 1, false}, Case{"SILICON.PRF", 1, false},
                        Case{"bank.gss", 0, false}, Case{"datafile", 0, true}}) {
    SCOPED_TRACE(c.arg);
    restart();
    run({c.arg});
    EXPECT_EQ(pt::Profile_Table().nperfiles, c.profiles);
    EXPECT_EQ(has_text("box \"Vellumar-2006\""), c.unknown_box) << transcript();
    if (c.unknown_box) {
      EXPECT_TRUE(has_text("ERROR: Unkown Data File format"));
    }
    // Nothing else than the preferences' box for the others.
    EXPECT_FALSE(has_text("Error Message")) << transcript();
  }
}

// ---- The root window: navigation and copy

class VellumarLoaded : public VellumarProgram {
 protected:
  void SetUp() override {
    VellumarProgram::SetUp();
    copy_fixture("py_columns_p3.prf", "x.prf");
    ASSERT_TRUE(init_configure());
    Install_Program_Resources();
    Install_Shell_Switches();
    Program().Window = Open_Plot_Window(1024, 500);
    Open_Prf_File("x.prf");
    views::Plot_ReMake();
    ASSERT_EQ(pt::Profile_Table().nperfiles, 1);
  }
};

struct Nav_Case {
  const char* name;
  std::vector<int> commands;
  // Expected limits as fractions: x0, x1 of the full width w from Data_Xmin,
  // y0, y1 of the height h from the y window's low end.
  double x0, x1, y0, y1;
};
void PrintTo(const Nav_Case& c, std::ostream* os) { *os << c.name; }

class VellumarNavigation : public VellumarLoaded, public ::testing::WithParamInterface<Nav_Case> {};

TEST_P(VellumarNavigation, BarStepsMoveTheViewAndRedraw) {
  const Nav_Case& c = GetParam();
  views::Plot_State& ps = views::Plot();
  const double xmin = ps.Win_Xmin, w = ps.Win_Xmax - ps.Win_Xmin;
  const double ymin = ps.Win_Ymin, h = ps.Win_Ymax - ps.Win_Ymin;
  ASSERT_GT(w, 0.0);
  const long calls = ps.Graph_Calls;
  for (int cmd : c.commands) ihand_winroot(ui::Message::menu(cmd));
  const double tol = 1e-4 * w;
  EXPECT_NEAR(ps.Win_Xmin, xmin + c.x0 * w, tol);
  EXPECT_NEAR(ps.Win_Xmax, xmin + c.x1 * w, tol);
  EXPECT_NEAR(ps.Win_Ymin, ymin + c.y0 * h, 1e-4 * h);
  EXPECT_NEAR(ps.Win_Ymax, ymin + c.y1 * h, 1e-4 * h);
  EXPECT_EQ(ps.Graph_Calls, calls + static_cast<long>(c.commands.size()));
  EXPECT_FALSE(Program().Faulted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VellumarNavigation,
    ::testing::Values(
        Nav_Case{"LeftTenTimes", std::vector<int>(10, 40106), -1.0, 0.0, 0.0, 1.0},
        Nav_Case{"RightOnce", {40109}, 0.1, 1.1, 0.0, 1.0},
        Nav_Case{"RightThenFirst", {40109, 40109, 40133}, 0.0, 1.0, 0.0, 1.0},
        Nav_Case{"LeftThenLast", {40106, 40106, 40106, 40116}, 0.0, 1.0, 0.0, 1.0},
        Nav_Case{"Contract", {40136}, -0.05, 1.05, 0.0, 1.0},
        Nav_Case{"Expand", {40137}, 0.05, 0.95, 0.0, 1.0},
        Nav_Case{"GoUp", {40118}, 0.0, 1.0, -0.05, 0.95},
        Nav_Case{"GoDown", {40119, 40119}, 0.0, 1.0, 0.1, 1.1}),
    [](const ::testing::TestParamInfo<Nav_Case>& i) { return std::string(i.param.name); });

TEST_F(VellumarLoaded, NavigationWithoutADrawableKindIsAFault) {
  Set_Graph_3D();
  ihand_winroot(ui::Message::menu(40106));
  EXPECT_TRUE(Program().Faulted);
  EXPECT_EQ(Program().Fault_Text, "/Fault: /lvmar_win_root/ihand_winroot/035 Op. not permitted");
  EXPECT_EQ(Program().Exit_Status, 1);
}

TEST_F(VellumarLoaded, CopyProfileAndTheMenuStates) {
  // The single kind offers the copy, 30102 and 30104 stand in the bar.
  EXPECT_EQ(views::Menu_States().at(40102).enabled, true);
  EXPECT_EQ(Shown_Toolbars().first, kToolbarSingle);
  EXPECT_EQ(Shown_Toolbars().fourth, kToolbarProfile);
  ihand_winroot(ui::Message::menu(40102));
  const pt::Profile_Table_Type& t = pt::Profile_Table();
  ASSERT_EQ(t.nperfiles, 2);
  auto& tab = pt::Profile_Table();
  EXPECT_EQ(tab.Mono(2).Title.trimmed(), "Copy of " + std::string(tab.Prf(1).Filename.trimmed()));
  EXPECT_EQ(tab.Prf(2).Filename.trimmed(), "<copy>");
  EXPECT_EQ(tab.Prf(2).Kind.trimmed(), "COPY");
  EXPECT_EQ(tab.Mono(2).Npts, tab.Mono(1).Npts);
  EXPECT_EQ(tab.Mono(2).Y, tab.Mono(1).Y);
  // Two profiles: the multi kind with its bar.
  EXPECT_EQ(views::Plot().Graph_Kind.trimmed(), "multi");
  EXPECT_EQ(Shown_Toolbars().first, kToolbarMulti);
  EXPECT_TRUE(has_line("menu 40102 enabled on"));
}

TEST_F(VellumarLoaded, FullTableRefusesCopyAndAnotherFile) {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  t.nperfiles = pt::kMaxProfiles;
  kit_.clear_transcript();
  EXPECT_FALSE(Copy_Profile_One());
  EXPECT_EQ(t.nperfiles, pt::kMaxProfiles);
  EXPECT_TRUE(has_text("already holds 2000 profiles")) << transcript();
  kit_.clear_transcript();
  Open_Prf_File("x.prf");
  EXPECT_EQ(t.nperfiles, pt::kMaxProfiles);
  EXPECT_TRUE(has_text("already holds 2000 profiles")) << transcript();
  // 1999 profiles still take one more copy.
  t.nperfiles = pt::kMaxProfiles - 1;
  EXPECT_TRUE(Copy_Profile_One());
  EXPECT_EQ(t.nperfiles, pt::kMaxProfiles);
  EXPECT_EQ(t.Prf(pt::kMaxProfiles).Kind.trimmed(), "COPY");
}

// ---- A second profile file

struct Answer_Case {
  const char* name;
  int answer;  // 1 Yes, 2 No
  int profiles;
  const char* scat;   // scattering variable of profile 1 afterwards
  const char* xspace; // x-space afterwards
};
void PrintTo(const Answer_Case& c, std::ostream* os) { *os << c.name; }

class VellumarSecondPrf : public VellumarLoaded, public ::testing::WithParamInterface<Answer_Case> {};

TEST_P(VellumarSecondPrf, QuestionAnswerGivesTableAndTitles) {
  const Answer_Case& c = GetParam();
  copy_fixture("py_columns_tof.prf", "t.prf");
  const std::string x_title(views::Xspace_Vars().Xaxis_Title.trimmed());
  ASSERT_EQ(views::Xspace_Vars().Xspace.trimmed(), "2theta");
  kit_.push_box_answer(c.answer);
  Open_Prf_File("t.prf");
  EXPECT_TRUE(has_text("box \"Warning\"")) << transcript();
  EXPECT_TRUE(has_text("The main window contain a PRF profile:\\r\\rx.prf\\r\\rDo you want overwrite this profile?"))
      << transcript();
  views::Plot_ReMake();
  const pt::Profile_Table_Type& t = pt::Profile_Table();
  EXPECT_EQ(t.nperfiles, c.profiles);
  auto& tab = pt::Profile_Table();
  EXPECT_EQ(tab.Mono(1).Scattering_Variable.trimmed(), c.scat);
  EXPECT_EQ(views::Xspace_Vars().Xspace.trimmed(), c.xspace);
  if (c.answer == 2) {
    EXPECT_EQ(views::Xspace_Vars().Xaxis_Title.trimmed(), x_title);
  }
  // The name heads the recent list in both answers.
  EXPECT_EQ(Shell().Recent_Files[0].trimmed(), "t.prf");
  EXPECT_EQ(Shell().Recent_Files[1].trimmed(), "x.prf");
  EXPECT_TRUE(Shell().Prf_Loaded);
}

INSTANTIATE_TEST_SUITE_P(Answers, VellumarSecondPrf,
                         ::testing::Values(Answer_Case{"Yes", 1, 1, "TOF", "TOF"},
                                           Answer_Case{"No", 2, 1, "2theta", "2theta"}),
                         [](const ::testing::TestParamInfo<Answer_Case>& i) { return std::string(i.param.name); });

TEST_F(VellumarLoaded, TofFileAfterTwoThetaProfilesIsRefused) {
  // Two profiles in 2theta (the PRF one and its copy): a TOF file cannot
  // join them.
  ASSERT_TRUE(Copy_Profile_One());
  views::Plot_ReMake();
  copy_fixture("py_columns_tof.prf", "t.prf");
  kit_.clear_transcript();
  Open_Prf_File("t.prf");
  EXPECT_EQ(pt::Profile_Table().nperfiles, 2);
  EXPECT_TRUE(has_text("Present space: 2theta, file in TOF,\\rIt is not possible to merge different scattering "
                       "variables"))
      << transcript();
  EXPECT_FALSE(has_text("box \"Warning\""));
  EXPECT_EQ(views::Xspace_Vars().Xspace.trimmed(), "2theta");
  EXPECT_EQ(Shell().Recent_Files[0].trimmed(), "x.prf");
}

TEST_F(VellumarLoaded, XspaceMenuConvertsAndRebuilds) {
  const float first = pt::Profile_Table().Mono(1).X.front();
  const float lambda = pt::Profile_Table().Mono(1).Conversion[0];
  ihand_winroot(ui::Message::menu(40017));
  EXPECT_EQ(views::Xspace_Vars().Xspace.trimmed(), "d-space");
  EXPECT_EQ(views::Xspace_Vars().Xaxis_Title.trimmed(), "d-spacing (\xC5)");
  // The smallest angle is now the largest d, at the end.
  EXPECT_NEAR(pt::Profile_Table().Mono(1).X.back(), lambda / (2.0 * std::sin(first * M_PI / 360.0)), 1e-5);
  EXPECT_NEAR(views::Plot().Data_Xmax, pt::Profile_Table().Mono(1).X.back(), 1e-5);
  // Back to 2theta; the same again is refused with its message.
  ihand_winroot(ui::Message::menu(40042));
  EXPECT_EQ(views::Xspace_Vars().Xspace.trimmed(), "2theta");
  EXPECT_NEAR(pt::Profile_Table().Mono(1).X.front(), first, 1e-4);
  kit_.clear_transcript();
  ihand_winroot(ui::Message::menu(40042));
  EXPECT_TRUE(has_text("Same xspace...")) << transcript();
}

TEST_F(VellumarLoaded, ChangeWavelengthStoresTheTypedValue) {
  kit_.push_edit({views::kWavelengthGrid, 1, 2, std::string("1.2345")});
  kit_.push_event(ui::Message::push_button(views::kDialogWavelengthGrid, 1));
  ihand_winroot(ui::Message::menu(40087));
  EXPECT_FLOAT_EQ(pt::Profile_Table().Mono(1).Conversion[0], 1.2345f);
  EXPECT_EQ(ui::modeless_dialog(views::kDialogWavelengthGrid), nullptr);
}

// The tool on a data profile (with a PRF profile loaded the command is
// greyed): its messages run through a loop like the program's.
class VellumarHklTool : public VellumarProgram {
 protected:
  void SetUp() override {
    VellumarProgram::SetUp();
    ASSERT_TRUE(init_configure());
    Install_Program_Resources();
    Install_Shell_Switches();
    views::Reset_HKLGen();
    Program().Window = Open_Plot_Window(1024, 500);
    const int s = pt::Append_Profile_Slot();
    auto& m = pt::Profile_Table().Mono(s);
    for (int i = 0; i <= 600; ++i) {
      m.X.push_back(15.0f + 0.05f * static_cast<float>(i));
      m.Y.push_back(100.0f + static_cast<float>(i % 37));
    }
    m.Npts = 601;
    m.X_Min = m.X.front();
    m.X_Max = m.X.back();
    m.Y_Min = 100.0f;
    m.Y_Max = 136.0f;
    m.Scattering_Variable = "2theta";
    m.Conversion[0] = 1.5406f;
    pt::Profile_Table().Prf(s).Kind = "DATA";
    pt::Profile_Table().Prf(s).Filename = "wave.dat";
    views::Set_Xspace("2theta");
    views::Plot_ReMake();
  }
  void loop() {
    for (;;) {
      const ui::Message m = ui::wait_message();
      if (m.type == ui::MessageType::CloseRequest && m.window == ui::kMainWindow) return;
      if (m.window == views::kDialogHklTool) {
        views::HKLGen_Dialog(m);
      } else {
        ihand_winroot(m);
      }
    }
  }
};

// Vellumar 2D opens the detector window with its control dialog; the end of
// the script closes it and the main window is back in its empty state.
TEST_F(VellumarHklTool, Vellumar2DOpensTheDetectorWindowAndGivesTheMainWindowBack) {
  views::detector::Reset_Detector_State();
  ihand_winroot(ui::Message::menu(40169));
  EXPECT_TRUE(has_line("modeless dialog 165 \"Graphics in 2D\""));
  EXPECT_TRUE(has_text("child ") && has_text("\"Graphics in 2D\" size 1000"));
  EXPECT_TRUE(has_line("modeless dialog 165 closed"));
  views::detector::Reset_Detector_State();
}

TEST_F(VellumarHklTool, MarksMoveWithTheSliderAndCloseLeavesSubModeFour) {
  EXPECT_EQ(views::Menu_States().at(40154).enabled, true);
  kit_.push_dialog_answer({views::kDialogHklSetup, {{views::kHklSymbolField, std::string("P m -3 m")}}, 1});
  kit_.push_events({ui::Message::menu(40154)});
  kit_.push_edit({views::kHklCellFields[0], 0, 0, std::string("5")});
  kit_.push_events({ui::Message::push_button(views::kDialogHklTool, views::kHklStart)});
  loop();
  ASSERT_TRUE(views::HKLGen_Tool_State().Active);
  EXPECT_EQ(views::Plot().Calc_Mode, 4);
  EXPECT_EQ(views::HKLGen().Crystal_System, "Cubic");
  // 15 .. 45 degrees: 100, 110, 111, 200, 210, 211 of a = 5.
  ASSERT_EQ(views::HKLGen().Refl.size(), 6u);
  EXPECT_NEAR(views::HKLGen().Refl[0].Position, 17.7246, 5e-4);
  EXPECT_EQ(views::Plot().HKLGen_Refl.size(), 6u);
  {
    // The marks drawn over the profile in the plot's window: the golden
    // raster of what the window shows.
    const ui::HeadlessWindow* w = kit_.window(Program().Window.picture);
    ASSERT_NE(w, nullptr);
    platform::gfx::Raster shown(w->size.width, w->size.height);
    ASSERT_EQ(shown.rgba().size(), w->rgba.size());
    std::copy(w->rgba.begin(), w->rgba.end(), shown.rgba().begin());
    const platform::gfx::Raster* r = &shown;
    const std::string golden = std::string(TAVELOX_TEST_DATA) + "/hkl_marks_cubic.png";
    if (std::getenv("VELLUMAR_UPDATE_GOLDEN") != nullptr) {
      ASSERT_TRUE(platform::gfx::write_png(*r, golden));
    } else {
      std::string error;
      const auto want = platform::gfx::read_png(golden, &error);
      ASSERT_TRUE(want) << error;
      EXPECT_EQ(platform::gfx::compare_rasters(*r, *want, 0).differing, 0);
    }
  }
  // The slider at 40 of 200: a = 1.2 x 5, b and c with it (cubic).
  kit_.push_edit({views::kHklSliders[0], 0, 0, 40});
  loop();
  EXPECT_NEAR(views::HKLGen().Cell[0], 6.0f, 1e-5f);
  EXPECT_NEAR(views::HKLGen().Cell[1], 6.0f, 1e-5f);
  EXPECT_NEAR(views::HKLGen().Cell[2], 6.0f, 1e-5f);
  EXPECT_EQ(ui::WGetValue(views::kHklSliders[1]).value_or(0), 40);
  // 100 of a = 6 falls below 15 degrees: 110 comes first.
  EXPECT_NEAR(views::HKLGen().Refl[0].Position, 2.0 * std::asin(1.5406 / (2.0 * 6.0 / std::sqrt(2.0))) * 180.0 / M_PI,
              5e-4);
  // Close: sub-mode 0, the single kind, the table kept.
  kit_.push_events({ui::Message::push_button(views::kDialogHklTool, ui::kButtonCancel)});
  loop();
  EXPECT_FALSE(views::HKLGen_Tool_State().Active);
  EXPECT_EQ(views::Plot().Calc_Mode, 0);
  EXPECT_EQ(views::Plot().Graph_Kind.trimmed(), "single");
  EXPECT_FALSE(views::HKLGen().Refl.empty());
  EXPECT_EQ(ui::modeless_dialog(views::kDialogHklTool), nullptr);
  EXPECT_FALSE(has_text("Error Message")) << transcript();
}

TEST_F(VellumarHklTool, TetragonalSliderMovesAAndBOnly) {
  kit_.push_dialog_answer({views::kDialogHklSetup, {{views::kHklSymbolField, std::string("P 4/m m m")}}, 1});
  kit_.push_events({ui::Message::menu(40154)});
  kit_.push_edit({views::kHklCellFields[0], 0, 0, std::string("4")});
  kit_.push_edit({views::kHklCellFields[2], 0, 0, std::string("7")});
  kit_.push_events({ui::Message::push_button(views::kDialogHklTool, views::kHklStart)});
  kit_.push_edit({views::kHklSliders[0], 0, 0, 40});
  loop();
  EXPECT_EQ(views::HKLGen().Crystal_System, "Tetragonal");
  EXPECT_NEAR(views::HKLGen().Cell[0], 4.8f, 1e-5f);
  EXPECT_NEAR(views::HKLGen().Cell[1], 4.8f, 1e-5f);
  EXPECT_NEAR(views::HKLGen().Cell[2], 7.0f, 1e-5f);
  kit_.push_edit({views::kHklSliders[2], 0, 0, -20});
  loop();
  EXPECT_NEAR(views::HKLGen().Cell[2], 6.3f, 1e-5f);
  EXPECT_NEAR(views::HKLGen().Cell[0], 4.8f, 1e-5f);
}

TEST_F(VellumarProgram, PrfAfterThreePatternsTakesEntryFourWithoutQuestion) {
  ASSERT_TRUE(init_configure());
  for (int k = 0; k < 3; ++k) {
    const int s = pt::Append_Profile_Slot();
    pt::Profile_Table().Prf(s).Kind = "DATA";
  }
  copy_fixture("py_columns_p3.prf", "x.prf");
  Open_Prf_File("x.prf");
  EXPECT_EQ(pt::Profile_Table().nperfiles, 4);
  EXPECT_FALSE(has_text("box \"Warning\""));
  EXPECT_TRUE(Shell().Prf_Loaded);
}

TEST_F(VellumarProgram, PrfNamesWithNulCharacters) {
  ASSERT_TRUE(init_configure());
  copy_fixture("py_columns_p3.prf", "x.prf");
  Open_Prf_File(std::string("x.prf\0y.prf", 11));
  EXPECT_EQ(pt::Profile_Table().nperfiles, 0);
  EXPECT_TRUE(has_text("Trying to select more than one file!"));
  EXPECT_EQ(Shell().Recent_Files[0].trimmed(), "-");
  Open_Prf_File(std::string("x.prf\0\0", 7));
  EXPECT_EQ(pt::Profile_Table().nperfiles, 1);
  // A missing file: the reader's message, nothing added.
  Open_Prf_File("missing.prf");
  EXPECT_EQ(pt::Profile_Table().nperfiles, 1);
  EXPECT_TRUE(has_text("ERROR 00")) << transcript();
  EXPECT_EQ(Shell().Recent_Files[0].trimmed(), "x.prf");
}

// ---- A damaged profile file opened from the menu

struct Damaged_Case {
  const char* name;
  int keep_lines;        // lines of the fixture kept; -1: all
  int bad_line;          // 1-based line whose observed intensity gets a letter; 0: none
  const char* text;      // the file's whole text instead of the fixture; "-": no file at all
  const char* reason;    // the reader's words
  bool reader_names_it;  // the reader's message names the file already
};
void PrintTo(const Damaged_Case& c, std::ostream* os) { *os << c.name; }

class VellumarDamagedPrf : public VellumarLoaded, public ::testing::WithParamInterface<Damaged_Case> {};

TEST_P(VellumarDamagedPrf, BoxNamesTheFileAndTheShownProfileStays) {
  const Damaged_Case& c = GetParam();
  const fs::path bad = launch() / "damaged run.prf";
  if (c.text == nullptr) {
    std::istringstream in(read_file(kFixtures / "py_columns_p3.prf"));
    std::string out, line;
    for (int n = 1; std::getline(in, line) && (c.keep_lines < 0 || n <= c.keep_lines); ++n) {
      if (n == c.bad_line) line.replace(line.find('.', 15), 1, "l");
      out += line + "\n";
    }
    write_file(bad, out);
  } else if (std::string(c.text) != "-") {
    write_file(bad, c.text);
  }
  kit_.clear_transcript();
  kit_.push_file_answer(bad.string());
  ihand_winroot(ui::Message::menu(40016));
  const std::string t = transcript();
  EXPECT_NE(t.find("box \"Error Message\""), std::string::npos) << t;
  EXPECT_NE(t.find(bad.string()), std::string::npos) << t;
  EXPECT_NE(t.find(c.reason), std::string::npos) << t;
  // Named once: the heading only where the reader does not name the file.
  EXPECT_EQ(t.find("ERROR in file: " + bad.string() + "\\r") != std::string::npos, !c.reader_names_it) << t;
  EXPECT_FALSE(has_text("box \"Warning\"")) << t;
  // The window keeps the profile it showed, and its commands still work.
  auto& tab = pt::Profile_Table();
  EXPECT_EQ(tab.nperfiles, 1);
  EXPECT_EQ(tab.Mono(1).Npts, 12);
  EXPECT_EQ(tab.Prf(1).Filename.trimmed(), "x.prf");
  EXPECT_EQ(Shell().Recent_Files[0].trimmed(), "x.prf");
  ihand_winroot(ui::Message::menu(40109));
  ihand_winroot(ui::Message::menu(40102));
  EXPECT_EQ(tab.nperfiles, 2);
  EXPECT_FALSE(Program().Faulted) << Program().Fault_Text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VellumarDamagedPrf,
    ::testing::Values(
        // The third point (line 9) with a letter in its intensity.
        Damaged_Case{"LetterInAPoint", -1, 9, nullptr, "Error reading profile for Prf=+3 (line 9 of ", true},
        // Cut after the first point: fewer lines than the 12 points.
        Damaged_Case{"Truncated", 7, 0, nullptr, "ERROR: 12 points exceed the 7 allowed", true},
        Damaged_Case{"Empty", 0, 0, "", "ERROR: Reading line 1", false},
        Damaged_Case{"TitleOnly", 0, 0, "Title only\r\n", "ERROR: Reading line 2", false},
        Damaged_Case{"Missing", 0, 0, "-", "ERROR 00: File not found", false},
        Damaged_Case{"WrongColumns", 0, 0, "t\n  2     12     1.54056\n", "Error in number of columns", false}),
    [](const ::testing::TestParamInfo<Damaged_Case>& i) { return std::string(i.param.name); });

// ---- The recent-file list

TEST_F(VellumarProgram, RecentAddRuleTable) {
  struct Step {
    const char* add;
    std::array<const char*, 5> after;
  };
  const Step steps[] = {
      {"a", {"a", "-", "-", "-", "-"}}, {"b", {"b", "a", "-", "-", "-"}}, {"c", {"c", "b", "a", "-", "-"}},
      {"d", {"d", "c", "b", "a", "-"}}, {"e", {"e", "d", "c", "b", "a"}},
      {"f", {"f", "e", "d", "c", "b"}},  // a sixth drops the oldest
      {"f", {"f", "e", "d", "c", "b"}},  // entry 1 again: unchanged
      {"c", {"c", "e", "d", "f", "b"}},  // entry 4: swaps with entry 1
      {"C", {"C", "c", "e", "d", "f"}},  // case counts
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.add);
    Add_Recent_File(s.add);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(Shell().Recent_Files[i].trimmed(), s.after[i]) << i;
  }
}

TEST_F(VellumarProgram, RecentListSurvivesARestartAndReopensItsFiles) {
  copy_fixture("py_columns_p3.prf", "x.prf");
  copy_fixture("py_columns_tof.prf", "t.prf");
  // First run: x.prf from the command line, then t.prf, answered No (the
  // table keeps x.prf), then Exit.
  kit_.push_box_answer(1);  // the preferences box
  kit_.push_file_answer((launch() / "t.prf").string());
  kit_.push_box_answer(2);
  kit_.push_events({ui::Message::menu(40016), ui::Message::menu(40005)});
  ASSERT_EQ(run({"x.prf"}), 0);
  const std::string t_path = (launch() / "t.prf").string();
  EXPECT_EQ(read_file(launch() / "vellumar.mlf"), t_path + "\nx.prf\n-\n-\n-\n");
  EXPECT_EQ(platform::os::list_files(launch().string(), "vellumar.mlf.tmp*"), std::vector<std::string>{});
  // Second run: the list is read back and shown in the File menu; entry 1
  // (the TOF file) reopens its file and is drawn.
  restart();
  kit_.push_events({ui::Message::menu(40038)});
  ASSERT_EQ(run({}), 0);
  EXPECT_EQ(std::string(tx::trim_right(Shell().Recent_Items[0])), "1. " + t_path);
  EXPECT_EQ(Shell().Recent_Items[2], "3. <Empty>");
  EXPECT_EQ(pt::Profile_Table().nperfiles, 1);
  EXPECT_EQ(pt::Profile_Table().Mono(1).Scattering_Variable.trimmed(), "TOF");
  // Third run: entry 2 (x.prf, relative to the start directory) too.
  restart();
  kit_.push_events({ui::Message::menu(40067)});
  ASSERT_EQ(run({}), 0);
  EXPECT_EQ(pt::Profile_Table().nperfiles, 1);
  EXPECT_EQ(pt::Profile_Table().Mono(1).Scattering_Variable.trimmed(), "2theta");
  EXPECT_EQ(Shell().Recent_Files[0].trimmed(), "x.prf");
  EXPECT_EQ(Shell().Recent_Files[1].trimmed(), t_path);
}

TEST_F(VellumarProgram, RecentListFileWithThreeLines) {
  ASSERT_TRUE(init_configure());
  write_file(launch() / "vellumar.mlf", "one.prf\ntwo.dat   \nthree.buf\n");
  Read_Recent_Files();
  const std::array<const char*, 5> want{"one.prf", "two.dat", "three.buf", "-", "-"};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(Shell().Recent_Files[i].trimmed(), want[i]);
  // Written to the start directory even after the working directory moved.
  fs::create_directories(root_ / "elsewhere");
  fs::current_path(root_ / "elsewhere");
  EXPECT_TRUE(Write_Recent_Files());
  EXPECT_EQ(read_file(launch() / "vellumar.mlf"), "one.prf\ntwo.dat\nthree.buf\n-\n-\n");
  EXPECT_FALSE(fs::exists(root_ / "elsewhere" / "vellumar.mlf"));
}

TEST_F(VellumarProgram, AboutShowsTheNameAndTheSuiteVersion) {
  kit_.push_events({ui::Message::menu(40018)});
  ASSERT_EQ(run({}), 0);
  EXPECT_TRUE(has_line("dialog 103 \"About...\"")) << transcript();
  EXPECT_TRUE(has_text("1230 text \"Vellumar-2006\"")) << transcript();
  const std::string version = std::string(tavelox::kSuiteName) + " " + std::string(tavelox::kSuiteVersion);
  EXPECT_TRUE(has_text("1231 text \"" + version)) << transcript();
  EXPECT_FALSE(has_text("2006-")) << "no date of another program";
}

// The recent entries and the two numor loaders stay offered while the
// contour, 3-D or calculation graph is shown: the file they open (or none,
// when the selector is cancelled) is drawn as the 2-D graph of the table,
// and the program goes on.
TEST_F(VellumarProgram, FileCommandsOfTheContour3DAndCalculationGraphsRebuildIn2D) {
  struct Case {
    const char* name;
    bool four_profiles;  // the graph needs several (the contour map four)
    int graph;           // the command that shows it
    const char* kind;    // and the kind it shows
    int open;            // recent entry 1, or a numor loader with its selector cancelled
    int profiles;        // after the open
  };
  const Case cases[] = {
      {"3D, recent entry", true, 40028, "graph3d", 40038, 5},
      {"3D surface, recent entry", true, 40125, "graph3dsurf", 40038, 5},
      {"contour, recent entry", true, 40031, "graph2dcontour", 40038, 5},
      {"3D, numor files", true, 40028, "graph3d", 40212, 4},
      {"contour, numor range", true, 40031, "graph2dcontour", 40211, 4},
      {"profile fitting, recent entry", false, 40095, "calculation", 40038, 2},
      {"peak detection, numor files", false, 40096, "calculation", 40212, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    fs::remove(launch() / "vellumar.mlf");
    // Twelve points each: the contour map wants ten along x.
    std::string points;
    for (int i = 0; i < 12; ++i) points += std::to_string(10 + i) + " " + std::to_string(5 + i % 3) + " 1\n";
    for (const char* n : {"a.xye", "b.xye", "c.xye", "d.xye"}) write_file(launch() / n, std::string(n) + "\n" + points);
    kit_.push_box_answer(1);  // the preferences box
    if (c.four_profiles) {
      kit_.push_file_answer(launch().string() + std::string(1, '\0') + "b.xye" + std::string(1, '\0') + "c.xye" +
                            std::string(1, '\0') + "d.xye");
      kit_.push_event(ui::Message::menu(40014));
    }
    kit_.push_events({ui::Message::menu(c.graph), ui::Message::menu(c.open), ui::Message::menu(40005)});
    ASSERT_EQ(run({"a.xye"}), 0) << transcript();
    EXPECT_TRUE(has_text("part 5 \"" + std::string(c.kind) + "\"")) << transcript();
    EXPECT_FALSE(Program().Faulted) << Program().Fault_Text;
    EXPECT_EQ(pt::Profile_Table().nperfiles, c.profiles);
    EXPECT_EQ(views::Plot().Graph_Kind.trimmed(), c.profiles == 1 ? "single" : "multi");
  }
}

TEST_F(VellumarProgram, ResetAndExitFromTheMenu) {
  copy_fixture("py_columns_p3.prf", "x.prf");
  kit_.push_events({ui::Message::menu(40019), ui::Message::menu(40005), ui::Message::menu(40102)});
  ASSERT_EQ(run({"x.prf"}), 0);
  EXPECT_EQ(pt::Profile_Table().nperfiles, 0);
  EXPECT_EQ(views::Plot().Graph_Kind.trimmed(), "none");
  // Exit ends the loop: the later command is never taken.
  EXPECT_FALSE(has_text("message menu 40102"));
}

}  // namespace
}  // namespace plot::shell
