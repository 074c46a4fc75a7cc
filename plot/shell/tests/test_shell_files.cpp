// The File menu's loaders and writers on the headless kit: pattern files of
// one format, files by extension, the profile limit, buffer files saved,
// reloaded and damaged, the spline export against scipy's clamped spline
// (scripts/plot_files/make_spline_export.py), the XYDATA export with and
// without variances, the instrument from the path, the directives line, the
// numor loaders with fixtures copied from the raw-data module's, ".Z" numors
// unpacked by a fake decompressor and by gzip, and the transcripts of
// dialogs 104, 158, 182 and 183. Each test runs in its own temporary folder.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_files.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_state.h"
#include "plot/shell/shell_window.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"
#include "rawdata/rawdata.h"
#include "rawdata/rawdata_sxtal.h"

namespace plot::shell {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace pt = plot::profile_tools;

// The folder comes from the build as a macro. Tests copy files out of it into their own folder
// under numor names, such as kp2_090001 to 090001, so the fixtures themselves are not written to.
const fs::path kNumorFixtures = RAWDATA_FIXTURES;

// Binary mode keeps the bytes as they are on disk, which the golden and export comparisons need. A
// file that cannot be opened gives an empty string rather than a failure, so a caller that must
// tell the two apart has to check for it, as compare_golden does.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Makes the parent folders first and replaces what the file held before. The stream is a
// temporary, so it is flushed and closed at the end of the statement and the code under test can
// open the file at once.
void write_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A constant-step file of npts intensities base, base + 1, ...
std::string dat_text(const std::string& title, float first, float step, int npts, float base) {
  std::ostringstream s;
  // The second line is first, step and last x. For first 10, step 0.5 and 20 points the last x is
  // 10 + 0.5 * 19 = 19.5, so the line reads "10 0.5 19.5" and the reader can work out the number
  // of values.
  s << title << "\n" << first << " " << step << " " << first + step * static_cast<float>(npts - 1) << "\n";
  // Ten values to a line, with the newline after i = 9, 19 and so on. With 15 points the last line
  // is a short one and the newline after the loop ends it; with 20 points that newline leaves a
  // blank line.
  for (int i = 0; i < npts; ++i) s << base + static_cast<float>(i) << (i % 10 == 9 ? "\n" : " ");
  s << "\n";
  return s.str();
}

// The shell keeps its state in process-wide objects, so each test starts from reset() and init()
// in a folder of its own and ends with reset() again. Answers for dialogs, boxes and file
// selectors are queued on kit_ before the call that will ask for them, and the transcript is read
// afterwards.
class VellumarFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    // A parameterised test's name holds a "/": one folder, not two.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    // The process number and the test's name together keep test programs that run side by side
    // apart. A folder left by an earlier run that had the same number is removed before the new
    // one is made.
    root_ = fs::temp_directory_path() / ("vellumar_files_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(root_);
    fs::create_directories(root_ / "tmp");
    // Working inside the folder lets bare names resolve there, such as the command line's a.xye.
    fs::current_path(root_);
    const char* t = std::getenv("TMPDIR");
    // The value is copied into a string here because the pointer from getenv may no longer be
    // valid after the setenv that follows. An unset variable is kept as nullopt, apart from one
    // set to an empty string.
    old_tmpdir_ = t ? std::optional<std::string>(t) : std::nullopt;
    ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    // The state is emptied before init() fills it, so that nothing set by an earlier test in the
    // same process counts as a default of this one.
    reset();
    init();
  }
  // Kept apart from SetUp so that a derived fixture can change the environment and then run
  // reset() and init() a second time.
  void init() {
    // The system code and the separator are set by hand, so the paths the tests expect have "/"
    // whatever the start-up code would have chosen.
    Program().OS_Code = "LINU";
    Program().Dir_Separator = '/';
    Install_Shell_Switches();
    Install_Program_Resources();
    Set_Default_Preferences();
    Program().Window = Open_Plot_Window(800, 500);
    Set_Graph_None();
    // Cleared last, so that opening the window and the first empty graph are not part of the
    // transcripts compared with the golden files.
    kit_.clear_transcript();
  }
  void TearDown() override {
    // The process leaves the test folder before the folder is removed below; otherwise its working
    // directory would be one that no longer exists.
    fs::current_path(old_cwd_);
    if (old_tmpdir_) {
      ::setenv("TMPDIR", old_tmpdir_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    reset();
    std::error_code ec;
    // The error_code form is used so that a file that cannot be deleted does not throw out of
    // TearDown and turn a passed test into a failed one.
    fs::remove_all(root_, ec);
  }
  // Covers the global state of each module the tests touch: widgets, services, dialogs, graphics,
  // profile table, plot, preferences, shell, program and raw data. A module with new global state
  // needs its reset added here, or one test's values will show up in the next.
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
    tavelox::rawdata::Reset_Rawdata();
    kit_.reset();
  }
  std::string dir() const { return root_.string(); }
  std::string transcript() const { return kit_.transcript_text(); }
  // The transcript shows a carriage return as the two characters backslash and r. That is why the
  // tests search for "\\r" in their C++ strings and not for the control character itself.
  bool has_text(std::string_view text) const { return transcript().find(text) != std::string::npos; }
  // Nothing of the header viewer stays behind: no header file beside the
  // raw data (a link planted there is not the viewer's), none in its folder
  // of the run under the temporary folder.
  void expect_no_header_file_left() const {
    for (const auto& e : fs::directory_iterator(root_))
      if (e.path().filename().string().starts_with("headerinfo") && !e.is_symlink()) ADD_FAILURE() << e.path();
    const std::string tmp = (root_ / "tmp").string();
    // The folder names come back relative to tmp and are joined to it again for the second
    // listing. A file in such a folder is a failure; an empty folder left behind is not.
    for (const std::string& d : platform::os::list_directories(tmp, "vellumar-headers_*"))
      for (const std::string& f : platform::os::list_files(tmp + "/" + d)) ADD_FAILURE() << d << "/" << f;
  }
  // Makes the transcript the same on each machine and in each run, since the folder's name holds
  // the temporary path and the process number. Golden files hold "<dir>" in its place.
  std::string portable_transcript() const {
    std::string t = transcript();
    const std::string d = root_.string();
    // The search goes on from the place just replaced. "<dir>" cannot match the folder's path
    // again, as the path begins with "/", so the loop ends.
    for (std::size_t p = t.find(d); p != std::string::npos; p = t.find(d, p)) t.replace(p, d.size(), "<dir>");
    // The selector's NUL separators, readable in the golden texts.
    for (std::size_t p = t.find('\0'); p != std::string::npos; p = t.find('\0', p)) t.replace(p, 1, "<NUL>");
    return t;
  }
  // The format dialog answered OK with the radio button index chosen.
  void answer_format(int index, int button = ui::kButtonOk) {
    // Two queues are filled together: the radio index for the hook and the button for the kit. The
    // index takes effect only if install_hook() was called, and each call here stands for one
    // showing of the format dialog.
    formats_.push_back(index);
    kit_.push_dialog_answer({kDialogDataFormat, {}, button});
  }
  void install_hook() {
    // The hook is run with the number of the dialog shown and captures the fixture, so it reads
    // formats_ and widget_values_ as they are at that moment. Tests may fill both after installing
    // it.
    Set_Dialog_Hook([this](int dialog) {
      // One index is used up for each showing of the format dialog, the oldest first. With the
      // queue empty the dialog keeps the selection it came with.
      if (dialog == kDialogDataFormat && !formats_.empty()) {
        ui::WListSelect(kFormatRadio, formats_.front());
        kit_.note("hook: format radio " + std::to_string(formats_.front()));
        formats_.erase(formats_.begin());
      }
      for (auto& [widget, value] : widget_values_) {
        // A value is applied only when its widget exists and belongs to the dialog being shown, so
        // settings for one dialog do no harm in another. Unlike the format indexes they are not
        // used up: a dialog shown twice gets them twice.
        if (ui::find_widget(widget) != nullptr && ui::find_widget(widget)->owner == dialog) {
          // A spin widget takes the number itself; any other kind listed here is treated as a list
          // or radio group, where the number is the row to select.
          if (ui::find_widget(widget)->kind == ui::WidgetKind::Spin) {
            ui::WPutValue(widget, value);
          } else {
            ui::WListSelect(widget, value);
          }
          // The note goes into the transcript and so into the golden files: changing its wording
          // means writing those files anew.
          kit_.note("hook: widget " + std::to_string(widget) + " " + std::to_string(value));
        }
      }
    });
  }
  // Builds the answer of a file selector with several files chosen: the folder, then a NUL before
  // each name. For a.dat and b.dat that is the folder, NUL, "a.dat", NUL, "b.dat". The NUL is made
  // with std::string(1, '\0') because a "\0" literal would be appended as an empty string.
  std::string names(const std::vector<std::string>& files) const {
    std::string s = dir();
    for (const std::string& f : files) s += std::string(1, '\0') + f;
    return s;
  }

  fs::path old_cwd_;
  fs::path root_;
  // Without a value TMPDIR was not set before the test, and TearDown unsets it instead of leaving
  // it empty.
  std::optional<std::string> old_tmpdir_;
  std::vector<int> formats_;
  // Pairs of widget number and value for the hook. They stay in force until the test ends or
  // replaces them.
  std::vector<std::pair<int, int>> widget_values_;
  // Declared before scope_, which holds on to it: members are built in this order and destroyed in
  // the reverse one, so the kit outlives its use as the current backend.
  ui::HeadlessBackend kit_;
  ui::ScopedBackend scope_{kit_};
};

// Compares with a golden file, or writes it when VELLUMAR_UPDATE_GOLDEN is set to any value, even
// an empty one. The skip and the assertion return from this function only, so the lines after the
// call in the test still run.
void compare_golden(const std::string& name, const std::string& text) {
  const std::string golden = std::string(TAVELOX_TEST_DATA) + "/" + name;
  if (std::getenv("VELLUMAR_UPDATE_GOLDEN") != nullptr) {
    write_file(golden, text);
    GTEST_SKIP() << "golden " << name << " written";
  }
  const std::string want = read_file(golden);
  // read_file gives an empty string for a missing file, so this check separates "no golden file
  // yet" from a real difference in the text.
  ASSERT_FALSE(want.empty()) << "no golden " << golden;
  EXPECT_EQ(text, want);
}

// ---- Pattern files

TEST_F(VellumarFiles, ThreeDatFilesAskTheFormatOnceAndLoadLastFirst) {
  install_hook();
  write_file(root_ / "a.dat", dat_text("pattern a", 10.0f, 0.5f, 20, 100.0f));
  write_file(root_ / "b.dat", dat_text("pattern b", 10.0f, 0.5f, 20, 200.0f));
  write_file(root_ / "c.dat", dat_text("pattern c", 10.0f, 0.5f, 20, 300.0f));
  // The selector gives a, b, c and the table ends up as c, b, a. The same order of loading
  // explains the recent list further down: a.dat was opened last and is therefore its first entry,
  // with c.dat third.
  kit_.push_file_answer(names({"a.dat", "b.dat", "c.dat"}));
  // A single answer is queued for three files; the choice made for the first one read has to serve
  // the other two.
  answer_format(1);
  Open_Data_Files("");
  const pt::Profile_Table_Type& t = pt::Profile_Table();
  ASSERT_EQ(t.nperfiles, 3) << transcript();
  EXPECT_EQ(pt::Profile_Table().Prf(1).Filename.trimmed(), "c.dat");
  EXPECT_EQ(pt::Profile_Table().Prf(2).Filename.trimmed(), "b.dat");
  EXPECT_EQ(pt::Profile_Table().Prf(3).Filename.trimmed(), "a.dat");
  // The intensities are checked beside the names: 300 is the base value of c.dat, so row 1 holds
  // the data of the file it is named after.
  EXPECT_EQ(pt::Profile_Table().Mono(1).Y.at(0), 300.0f);
  EXPECT_EQ(pt::Profile_Table().Prf(1).Directory.trimmed(), dir());
  EXPECT_EQ(pt::Profile_Table().Prf(1).Kind.trimmed(), "DATA");
  EXPECT_EQ(Shell().Recent_Files[0].trimmed(), dir() + "/a.dat");
  EXPECT_EQ(Shell().Recent_Files[2].trimmed(), dir() + "/c.dat");
  EXPECT_TRUE(Files().Uniform_Profiles);
  EXPECT_EQ(Files().Data_Format_Code, 1);
  // Compared before the graph is remade, so the golden text holds the loading alone and not the
  // drawing calls.
  compare_golden("files/open_three_dat.transcript", portable_transcript());
  // The three curves are drawn together.
  views::Plot_ReMake();
  EXPECT_EQ(views::Plot().Graph_Kind.trimmed(), "multi");
}

TEST_F(VellumarFiles, FormatDialogCancelledLoadsNothing) {
  install_hook();
  write_file(root_ / "a.dat", dat_text("pattern a", 10.0f, 0.5f, 20, 100.0f));
  // The hook still selects radio button 3 before the dialog is cancelled. The load has to stop on
  // the button, not on the lack of a selection.
  answer_format(3, ui::kButtonCancel);
  Open_Data_Files(dir() + "/a.dat");
  EXPECT_EQ(pt::Profile_Table().nperfiles, 0);
  // "-" marks an unused place in the recent list: a cancelled load must not enter its file there.
  EXPECT_EQ(Shell().Recent_Files[0].trimmed(), "-");
  compare_golden("files/format_cancel.transcript", portable_transcript());
}

TEST_F(VellumarFiles, DecreasingXIsRefusedAndTheOthersStillLoad) {
  install_hook();
  write_file(root_ / "good.xye", "10 5 1\n11 6 1\n12 7 1\n");
  write_file(root_ / "bad.xye", "12 5 1\n11 6 1\n10 7 1\n");
  // Files are loaded last first, so bad.xye is met before good.xye. That order makes the test show
  // that a refused file does not end the loop.
  Open_Data_Files(names({"good.xye", "bad.xye"}));
  EXPECT_EQ(pt::Profile_Table().nperfiles, 1) << transcript();
  EXPECT_EQ(pt::Profile_Table().Prf(1).Filename.trimmed(), "good.xye");
  // No format answer was queued: the .xye extension gives code 9 without the dialog.
  EXPECT_EQ(Files().Data_Format_Code, 9);
  EXPECT_TRUE(has_text("bad.xye\\r")) << transcript();
  // One profile alone does not count as a uniform set, here as after a range of numors that stops
  // at its first.
  EXPECT_FALSE(Files().Uniform_Profiles);
}

TEST_F(VellumarFiles, TheTwoThousandFirstProfileGetsTheMessage) {
  install_hook();
  write_file(root_ / "a.xy", "10 5\n11 6\n12 7\n");
  // Only the count is raised; the rows themselves stay empty. That is enough, because the loaders
  // test the count before they add a row.
  pt::Profile_Table().nperfiles = pt::kMaxProfiles;
  Open_Data_Files(dir() + "/a.xy");
  EXPECT_EQ(pt::Profile_Table().nperfiles, pt::kMaxProfiles);
  EXPECT_TRUE(has_text("The maximum number of profiles has been attained!")) << transcript();
  // The buffer loader and the raw-data loader keep the limit too.
  write_file(root_ / "x.buf", "a.xy\n");
  answer_format(9);
  Load_Buffer_File(dir() + "/x.buf");
  EXPECT_EQ(pt::Profile_Table().nperfiles, pt::kMaxProfiles);
  // Ten free rows are fewer than the detectors of a raw file need, so the count has to stay as it
  // is instead of the rows being filled as far as they go.
  pt::Profile_Table().nperfiles = pt::kMaxProfiles - 10;
  kit_.push_dialog_answer({kDialogRawEfficiency, {}, ui::kButtonOk});
  Open_NBZ_Raw_Files(dir() + "/run.nq1");
  EXPECT_EQ(pt::Profile_Table().nperfiles, pt::kMaxProfiles - 10);
}

TEST_F(VellumarFiles, MultiBankFileGivesOneProfilePerBankUpToTheLimit) {
  install_hook();
  write_file(root_ / "banks.dat",
             "Two banks\nfac_y 1\nBANK 1\n1000 5 1\n1010 6 1\n1020 7 1\nBANK 2\n2000 8 1\n2010 9 1\n2020 4 1\n");
  // One file and one format answer give two rows. Both carry the name banks.dat, and the file is
  // entered once in the recent list.
  answer_format(14);
  Open_Data_Files(dir() + "/banks.dat");
  ASSERT_EQ(pt::Profile_Table().nperfiles, 2) << transcript();
  EXPECT_EQ(pt::Profile_Table().Prf(2).Filename.trimmed(), "banks.dat");
  EXPECT_EQ(pt::Profile_Table().Mono(2).X.at(0), 2000.0f);
  EXPECT_EQ(pt::Profile_Table().Mono(1).File_Name.trimmed(), "banks.dat");
  EXPECT_EQ(Shell().Recent_Files[0].trimmed(), dir() + "/banks.dat");
  // One free entry: the first bank takes it, the second gets the message.
  pt::Profile_Table().nperfiles = pt::kMaxProfiles - 1;
  answer_format(14);
  Open_Data_Files(dir() + "/banks.dat");
  EXPECT_EQ(pt::Profile_Table().nperfiles, pt::kMaxProfiles);
  // The x of 1000 shows which bank took the last row: the first bank starts at 1000 and the second
  // at 2000.
  EXPECT_EQ(pt::Profile_Table().Mono(pt::kMaxProfiles).X.at(0), 1000.0f);
  EXPECT_TRUE(has_text("The maximum number of profiles has been attained!")) << transcript();
}

// One file to open by its extension and what must come of it. A case with loaded 0 names the
// message expected in place of a profile.
struct Extension_Case {
  std::string file;
  std::string content;
  int loaded;  // profiles after the call
  std::string message;  // a text of the transcript ("" none)
};
// Lets GoogleTest show a case by its file name in its output; without it the parameter would be
// printed as raw bytes.
std::ostream& operator<<(std::ostream& o, const Extension_Case& c) { return o << c.file; }

class VellumarFilesByExtension : public VellumarFiles, public ::testing::WithParamInterface<Extension_Case> {};

TEST_P(VellumarFilesByExtension, OpensEveryKindInAnyCase) {
  install_hook();
  const Extension_Case& c = GetParam();
  write_file(root_ / c.file, c.content);
  Open_File_By_Extension(dir() + "/" + c.file);
  EXPECT_EQ(pt::Profile_Table().nperfiles, c.loaded) << transcript();
  if (!c.message.empty()) {
    EXPECT_TRUE(has_text(c.message)) << transcript();
  }
  // Only an opened file has to be in the recent list, so the two refused names are left out of
  // this check.
  if (c.loaded == 1) {
    EXPECT_EQ(Shell().Recent_Files[0].trimmed(), dir() + "/" + c.file);
  }
}

// Three rising points without a title line. The command-line and recent-entry tests further down
// write the same text.
const std::string kXy = "10 5 1\n11 6 1\n12 7 1\n";
// The extension's case must not matter, hence p.xye, p.XYE and p.Xys. The .Xys case also has the
// XYDATA header lines before its points. p.txt and noext hold good data too, so their refusal
// depends on the name alone.
INSTANTIATE_TEST_SUITE_P(Files, VellumarFilesByExtension,
                         ::testing::Values(Extension_Case{"p.xye", kXy, 1, ""}, Extension_Case{"p.XYE", kXy, 1, ""},
                                           Extension_Case{"p.Xys", "XYDATA\nTITLE: t\n! a\n! b\n! c\n! d\n" + kXy, 1, ""},
                                           Extension_Case{"p.xy", kXy, 1, ""},
                                           Extension_Case{"p.txt", kXy, 0, "\"Unknown file extension\""},
                                           Extension_Case{"noext", kXy, 0, "Bad name: without extension"}),
                         [](const ::testing::TestParamInfo<Extension_Case>& i) {
                           std::string n = i.param.file;
                           // GoogleTest accepts only letters, digits and underscores in a test's
                           // name, so "p.xye" becomes "p_xye". Names must also differ after this
                           // change; p_xye and p_XYE still do, by their case.
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// ---- Buffer files

TEST_F(VellumarFiles, SavedBufferReloadsTheSameProfiles) {
  install_hook();
  write_file(root_ / "a.dat", dat_text("pattern a", 10.0f, 0.5f, 20, 100.0f));
  write_file(root_ / "b.dat", dat_text("pattern b", 10.0f, 0.5f, 20, 200.0f));
  answer_format(1);
  Open_Data_Files(names({"a.dat", "b.dat"}));
  ASSERT_EQ(pt::Profile_Table().nperfiles, 2);
  kit_.push_file_answer(dir() + "/set.buf");
  Save_Buffer_File();
  // The buffer lists the table's rows from the first, one full path to a line. Row 1 is b.dat
  // because the two files were loaded last first.
  EXPECT_EQ(read_file(root_ / "set.buf"), dir() + "/b.dat\n" + dir() + "/a.dat\n");
  // Saving goes through a temporary file beside the target, and nothing by that name may remain
  // after a good save.
  EXPECT_EQ(platform::os::list_files(dir(), "set.buf.tmp*"), std::vector<std::string>{});
  // Saving again over it asks; No keeps the file.
  kit_.push_file_answer(dir() + "/set.buf");
  kit_.push_box_answer(ui::kAnswerNo);
  pt::Profile_Table().Prf(1).Kind = "COPY";
  Save_Buffer_File();
  EXPECT_TRUE(has_text("The file exist,\\rDo you want overwrite it?")) << transcript();
  EXPECT_EQ(read_file(root_ / "set.buf"), dir() + "/b.dat\n" + dir() + "/a.dat\n");
  // A profile without a folder is written as a bare name (read back from
  // the buffer file's folder), never as the root's "/a.dat".
  pt::Profile_Table().Prf(1).Kind = "DATA";
  pt::Profile_Table().Prf(2).Directory = "";
  kit_.push_file_answer(dir() + "/bare.buf");
  Save_Buffer_File();
  EXPECT_EQ(read_file(root_ / "bare.buf"), dir() + "/b.dat\na.dat\n");
  // The table is emptied so that the two profiles counted below can only come from the saved
  // buffer.
  pt::Reset_Profile_Table();
  answer_format(1);
  Open_File_By_Extension(dir() + "/set.buf");
  ASSERT_EQ(pt::Profile_Table().nperfiles, 2) << transcript();
  // A buffer is loaded from its first line down, unlike files chosen in the selector. Saving and
  // reloading therefore keep the order b, a instead of turning it round each time.
  EXPECT_EQ(pt::Profile_Table().Prf(1).Filename.trimmed(), "b.dat");
  EXPECT_EQ(pt::Profile_Table().Prf(2).Filename.trimmed(), "a.dat");
  // Row 2 is a.dat, whose intensities start at 100 and rise by 1, so index 3 holds 103.
  EXPECT_EQ(pt::Profile_Table().Mono(2).Y.at(3), 103.0f);
  EXPECT_EQ(Shell().Recent_Files[0].trimmed(), dir() + "/set.buf");
  EXPECT_TRUE(Files().Uniform_Profiles);
}

TEST_F(VellumarFiles, BufferHeaderTitleAndBareNamesFromItsFolder) {
  install_hook();
  fs::create_directories(root_ / "series");
  for (const char* n : {"s1.dat", "s2.dat", "s3.dat"})
    write_file(root_ / "series" / n, dat_text(n, 5.0f, 0.1f, 15, 10.0f));
  // The comment line and the TITLE line come before the names. The blank line ends the list, so
  // s3.dat is not read and two profiles are expected although three files exist.
  write_file(root_ / "series" / "list.buf", "# a comment\nTITLE My series\ns1.dat\ns2.dat\n\ns3.dat\n");
  answer_format(1);
  Load_Buffer_File(dir() + "/series/list.buf");
  EXPECT_EQ(Preferences().Multi_Title.trimmed(), "My series");
  ASSERT_EQ(pt::Profile_Table().nperfiles, 2) << transcript();
  EXPECT_EQ(pt::Profile_Table().Prf(2).Filename.trimmed(), "s2.dat");
  // The entry keeps the folder it was read from: a saved buffer names it.
  EXPECT_EQ(pt::Profile_Table().Prf(2).Directory.trimmed(), dir() + "/series");
}

TEST_F(VellumarFiles, DamagedBufferEntryIsNamedAndTheOthersStay) {
  install_hook();
  write_file(root_ / "a.dat", dat_text("pattern a", 10.0f, 0.5f, 20, 100.0f));
  write_file(root_ / "c.dat", dat_text("pattern c", 10.0f, 0.5f, 20, 300.0f));
  // The header 10 0.5 19.5 promises (19.5 - 10) / 0.5 + 1 = 20 values, and the file gives three.
  write_file(root_ / "b.dat", "pattern b\n10 0.5 19.5\n1 2 3\n");  // truncated
  write_file(root_ / "x.buf", "a.dat\nb.dat\nc.dat\n");
  answer_format(1);
  Load_Buffer_File(dir() + "/x.buf");
  ASSERT_EQ(pt::Profile_Table().nperfiles, 2) << transcript();
  EXPECT_EQ(pt::Profile_Table().Prf(1).Filename.trimmed(), "a.dat");
  // c.dat takes row 2: a failed entry leaves no gap in the table.
  EXPECT_EQ(pt::Profile_Table().Prf(2).Filename.trimmed(), "c.dat");
  EXPECT_TRUE(has_text("ERROR Opening file: b.dat\\r")) << transcript();
  // The message names the line of the buffer file, not of the data file: b.dat is its second line.
  EXPECT_TRUE(has_text("x.buf, line 2)")) << transcript();
}

// A listed file is checked as when it is opened on its own: one with its x
// running backwards or standing still gets the same message and no entry.
TEST_F(VellumarFiles, BufferEntryWithoutARisingXIsRefusedAsAnOpenedFileIs) {
  install_hook();
  write_file(root_ / "good.xye", "good\n10 5 1\n11 6 1\n12 7 1\n");
  write_file(root_ / "down.xye", "down\n12 5 1\n11 6 1\n10 7 1\n");
  write_file(root_ / "still.xye", "still\n12 5 1\n12 6 1\n");
  // good.xye is listed again after the two refused files, so the second row proves that reading
  // goes on past them.
  write_file(root_ / "x.buf", "good.xye\ndown.xye\nstill.xye\ngood.xye\n");
  answer_format(9);
  Load_Buffer_File(dir() + "/x.buf");
  ASSERT_EQ(pt::Profile_Table().nperfiles, 2) << transcript();
  for (int k = 1; k <= 2; ++k) {
    EXPECT_EQ(pt::Profile_Table().Prf(k).Filename.trimmed(), "good.xye");
    EXPECT_LT(pt::Profile_Table().Mono(k).X_Min, pt::Profile_Table().Mono(k).X_Max);
  }
  EXPECT_TRUE(has_text("ERROR Opening file: down.xye\\rxmin value >= xmax value")) << transcript();
  EXPECT_TRUE(has_text("ERROR Opening file: still.xye\\rxmin value >= xmax value")) << transcript();
  // Opened on their own, the two files get the same messages.
  kit_.clear_transcript();
  Open_Data_Files(names({"down.xye", "still.xye"}));
  EXPECT_EQ(pt::Profile_Table().nperfiles, 2);
  EXPECT_TRUE(has_text("ERROR Opening file: down.xye\\rxmin value >= xmax value")) << transcript();
  EXPECT_TRUE(has_text("ERROR Opening file: still.xye\\rxmin value >= xmax value")) << transcript();
}

TEST_F(VellumarFiles, MissingBufferFileAsksAndStops) {
  // Neither the hook nor a format answer is needed, since the missing file has to stop the load
  // before any format is asked for.
  kit_.push_box_answer(ui::kAnswerNo);
  Load_Buffer_File(dir() + "/none.buf");
  EXPECT_TRUE(has_text("box \"File doesn't exist\"")) << transcript();
  EXPECT_EQ(Shell().Recent_Files[0].trimmed(), "-");
}

// ---- Exports

tavelox::patterns::Diffraction_Pattern_Type spline_fixture(std::vector<double>& expected) {
  // The fixture has two parts: lines with x and y, then a line "--", then the expected resampled
  // values one to a line. The flag set at "--" chooses how the remaining lines are read.
  std::ifstream in(std::string(TAVELOX_TEST_DATA) + "/files/spline_export.tsv");
  tavelox::patterns::Diffraction_Pattern_Type p;
  std::string line;
  bool values = false;
  while (std::getline(in, line)) {
    if (line == "--") {
      values = true;
      continue;
    }
    std::istringstream s(line);
    if (values) {
      double v = 0;
      s >> v;
      expected.push_back(v);
    } else {
      float x = 0, y = 0;
      s >> x >> y;
      p.X.push_back(x);
      p.Y.push_back(y);
      // Sigma holds a variance, here equal to y as for counts. The export writes its square root,
      // which the XYS tests check.
      p.Sigma.push_back(y);
    }
  }
  // From here on at least one point is required, because front() and back() of an empty vector are
  // undefined.
  p.Npts = static_cast<int>(p.X.size());
  p.X_Min = p.X.front();
  p.X_Max = p.X.back();
  p.Sigma_Allocated = true;
  p.Scattering_Variable = "2theta";
  p.Title = "spline test";
  return p;
}

TEST_F(VellumarFiles, SplineResamplingMatchesScipyClampedSpline) {
  std::vector<double> expected;
  const auto p = spline_fixture(expected);
  // Checked before resampling, so that a fixture with missing values fails here and not as a
  // puzzling difference in the curve.
  ASSERT_EQ(expected.size(), 41u);
  const std::vector<float> got = Resample_Constant_Step(p);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    // The tolerance is relative, one part in 100000 of the expected value, so an expected value of
    // exactly 0 would have to be met exactly.
    EXPECT_NEAR(got[i], expected[i], 1e-5 * std::fabs(expected[i]));
  }
}

TEST_F(VellumarFiles, FreeFormatDecimalsFollowTheLargestIntensity) {
  // In the positive cases whole digits and decimals add up to six; with the point that is seven of
  // eight places and leaves one blank between values. 9999.4 has four digits and gets two
  // decimals, 10000 has five and gets one. The value counts as rounded: 99.4 stays at two digits,
  // while 99.6 becomes 100 and loses a decimal. A negative largest value gets one.
  const std::pair<float, std::string> cases[] = {{1523.6f, "(10F8.2)"}, {99.4f, "(10F8.4)"}, {99.6f, "(10F8.3)"},
                                                 {-0.6f, "(10F8.1)"},   {9999.4f, "(10F8.2)"}, {10000.0f, "(10F8.1)"}};
  for (const auto& [v, f] : cases) {
    SCOPED_TRACE(v);
    EXPECT_EQ(Free_Format_Data_Format(v), f);
  }
}

TEST_F(VellumarFiles, FreeFormatFileHasTheHeaderAndTenValuesALine) {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  t.nperfiles = 1;
  auto& m = t.Mono(1);
  for (int i = 0; i < 25; ++i) {
    m.X.push_back(20.0f + 0.25f * static_cast<float>(i));
    m.Y.push_back(50.0f + static_cast<float>(i));
  }
  m.Npts = 25;
  m.X_Min = 20.0f;
  m.X_Max = 26.0f;
  m.Title = "linear";
  kit_.push_file_answer(dir() + "/out");
  Export_Free_Format_Pattern();
  const std::string text = read_file(root_ / "out.dat");
  std::istringstream s(text);
  std::vector<std::string> lines;
  for (std::string l; std::getline(s, l);) lines.push_back(l);
  // 25 values at ten to a line make three lines, plus the header.
  ASSERT_EQ(lines.size(), 4u) << text;
  // First x, step and last x fill 15 places each, then two blanks and the title follow. The step
  // is (26 - 20) / 24 = 0.25.
  EXPECT_EQ(lines[0], "      20.000000       0.250000      26.000000  linear");
  // A straight line resamples to itself; the largest, 74, gives four decimals.
  EXPECT_EQ(lines[1].substr(0, 16), " 50.0000 51.0000");
  // Ten values of eight places make 80 characters, with no blank added at the end of a full line.
  EXPECT_EQ(lines[1].size(), 80u);
  EXPECT_EQ(lines[3], " 70.0000 71.0000 72.0000 73.0000 74.0000");
}

// Every value of a free-format export reads back as a number of its own,
// whatever the largest one says of the others: a difference profile's large
// negative values and counts of a million keep their blank and their digits.
TEST_F(VellumarFiles, FreeFormatValuesReadBackWhole) {
  // In the first case the largest value, 3731, alone would choose two decimals, but -15453.00
  // needs nine places where eight are given. In the second, 1000000.0 also needs nine. In the
  // third the largest is 7.25, while -123456 takes seven places before any decimals.
  const std::vector<std::vector<float>> cases = {{3731.0f, -15453.0f, -5420.0f, 12.5f, 0.0f},
                                                 {1.0e6f, 99999.7f, 250.0f, -1.0f, 42.0f},
                                                 {-123456.0f, -0.5f, 7.25f, 0.0f, 1.0f}};
  for (const auto& values : cases) {
    SCOPED_TRACE(values[0]);
    pt::Profile_Table_Type& t = pt::Profile_Table();
    t.nperfiles = 1;
    auto& m = t.Mono(1);
    // The arrays are filled with push_back below, so those of the previous case have to go first.
    m = {};
    for (std::size_t i = 0; i < 15; ++i) {
      m.X.push_back(10.0f + static_cast<float>(i));
      m.Y.push_back(values[i % values.size()]);
    }
    m.Npts = 15;
    m.X_Min = 10.0f;
    m.X_Max = 24.0f;
    m.Title = "values";
    kit_.push_file_answer(dir() + "/whole");
    Export_Free_Format_Pattern();
    std::istringstream s(read_file(root_ / "whole.dat"));
    std::string header;
    std::getline(s, header);
    std::vector<double> back;
    for (std::string w; s >> w;) back.push_back(std::stod(w));  // stod throws on "****" or "-1.0-2.0"
    // The tolerance of the comparison below follows from one decimal, the coarsest format:
    // rounding moves a value by up to 0.05, and the rest allows for float arithmetic.
    ASSERT_EQ(back.size(), 15u);
    // Resampled on the points' own grid the values are the points'.
    for (std::size_t i = 0; i < 15; ++i) EXPECT_NEAR(back[i], m.Y[i], 0.051 + 1e-6 * std::fabs(m.Y[i])) << i;
    // Removed between cases, so that an export that wrote nothing cannot pass by reading the file
    // of the case before.
    fs::remove(root_ / "whole.dat");
  }
}

// A profile the spline cannot pass through (a repeated x of merged scans, a
// falling x) or whose resampled intensities are not all numbers is refused
// with the point named, and no file is left: before, the repeated x gave a
// file of NaN that the program's own reader refused.
TEST_F(VellumarFiles, FreeFormatExportRefusesWhatTheSplineCannotResample) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<float> x, y;
    const char* message;
  };
  // Points are counted from 1 in the messages. In the first case the fourth x repeats the third,
  // 11; in the second the third x, 10.5, falls below 11. The last case gives no point number,
  // since the spline ties neighbouring points together and one NaN can spoil resampled values
  // other than its own.
  const Case cases[] = {
      {"repeated x",
       {10, 10.5, 11, 11, 11.5, 12, 12.5, 13},
       {100, 110, 120, 121, 140, 150, 160, 170},
       "merged.xye: x not increasing at point 4 (11.00000): nothing exported"},
      {"falling x",
       {10, 11, 10.5, 12},
       {1, 2, 3, 4},
       "merged.xye: x not increasing at point 3 (10.50000): nothing exported"},
      {"intensity not a number",
       {10, 11, 12, 13},
       {1, nan, 3, 4},
       "merged.xye: resampled intensity not finite at point"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pt::Profile_Table_Type& t = pt::Profile_Table();
    t.nperfiles = 1;
    t.Prf(1).Filename = "merged.xye";
    auto& m = t.Mono(1);
    m = {};
    m.X = c.x;
    m.Y = c.y;
    m.Npts = static_cast<int>(c.x.size());
    m.X_Min = c.x.front();
    m.X_Max = c.x.back();
    // Cleared for each case, so that the message found belongs to this case and not to an earlier
    // one.
    kit_.clear_transcript();
    kit_.push_file_answer(dir() + "/refused");
    Export_Free_Format_Pattern();
    EXPECT_TRUE(has_text(c.message)) << transcript();
    EXPECT_FALSE(fs::exists(root_ / "refused.dat"));
  }
}

// The XYS data lines read back as numbers (comment lines begin with "!").
std::vector<std::array<double, 3>> read_xys(const std::string& text) {
  // The first two lines are dropped by position and the "!" lines by their first character. A
  // value missing from a row reads as 0, so callers check the number of rows as well as the
  // numbers in them.
  std::vector<std::array<double, 3>> rows;
  std::istringstream s(text);
  std::string l;
  std::getline(s, l);
  std::getline(s, l);
  while (std::getline(s, l)) {
    if (l.empty() || l[0] == '!') continue;
    std::istringstream r(l);
    std::array<double, 3> v{};
    r >> v[0] >> v[1] >> v[2];
    rows.push_back(v);
  }
  return rows;
}

TEST_F(VellumarFiles, XysExportWindowBackgroundAndSigmas) {
  std::vector<double> unused;
  pt::Profile_Table().nperfiles = 2;
  pt::Store_Mono_Profile(spline_fixture(unused), pt::Profile_Table().Mono(2));
  // Profile_Visible counts from 0 while Prf and Mono count from 1, so index 0 hides profile 1 and
  // the export has to take profile 2.
  pt::Profile_Visible()[0] = false;  // the first shown one is exported
  auto& m = pt::Profile_Table().Mono(2);
  // Points 5 and 9 bound the window. Their x values go to the dialog as text with six decimals, so
  // after rounding a limit may lie just inside or just outside its point.
  const float x5 = m.X[5], x9 = m.X[9];
  kit_.push_dialog_answer({kDialogExportXys,
                           {{kXysXmin, std::to_string(x5)}, {kXysXmax, std::to_string(x9)}, {kXysA, std::string("0.5")},
                            {kXysB, std::string("10")}},
                           ui::kButtonOk});
  kit_.push_file_answer(dir() + "/e");
  Export_XYS_Pattern();
  const std::string text = read_file(root_ / "e.xys");
  ASSERT_EQ(text.substr(0, 7), "XYDATA\n") << text;
  EXPECT_NE(text.find("! File saved from Vellumar-2006\n! File name: " + dir() + "/e.xys\n"), std::string::npos);
  EXPECT_NE(text.find("! 2theta     Intensity\n"), std::string::npos);
  const auto rows = read_xys(text);
  ASSERT_GE(rows.size(), 4u) << text;
  // Allows for that rounding: if the first row lies above x5, point 5 fell outside the window and
  // the rows start at point 6. The comparisons below then use the matching index.
  const std::size_t first = rows.front()[0] > x5 + 1e-3 ? 6 : 5;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const std::size_t i = first + k;
    SCOPED_TRACE(i);
    EXPECT_NEAR(rows[k][0], m.X[i], 1e-4);
    // The dialog's A and B describe a line that is subtracted, A * x + B, here 0.5 * x + 10. The
    // deviation in the third column is not changed by it.
    EXPECT_NEAR(rows[k][1], m.Y[i] - (0.5 * m.X[i] + 10.0), 2e-4);
    EXPECT_NEAR(rows[k][2], std::sqrt(m.Sigma[i]), 1e-4);
  }
  compare_golden("files/export_xys_ok.transcript", portable_transcript());
}

TEST_F(VellumarFiles, XysWindowOfOnePointAndNamesWithAPoint) {
  std::vector<double> unused;
  pt::Profile_Table().nperfiles = 1;
  pt::Store_Mono_Profile(spline_fixture(unused), pt::Profile_Table().Mono(1));
  const auto& m = pt::Profile_Table().Mono(1);
  char x3[32];
  // Nine significant digits bring a float back exactly. Both limits then equal the point's own x
  // and the window holds that one point; the six decimals of std::to_string could miss it.
  std::snprintf(x3, sizeof x3, "%.9g", static_cast<double>(m.X[3]));
  kit_.push_dialog_answer({kDialogExportXys, {{kXysXmin, std::string(x3)}, {kXysXmax, std::string(x3)}}, ui::kButtonOk});
  kit_.push_file_answer(dir() + "/run.old");
  Export_XYS_Pattern();
  const auto rows = read_xys(read_file(root_ / "run.old"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NEAR(rows[0][0], m.X[3], 1e-4);
  // The free-format export keeps a name with a point too.
  kit_.push_file_answer(dir() + "/free.old");
  Export_Free_Format_Pattern();
  EXPECT_TRUE(fs::exists(root_ / "free.old"));
  EXPECT_FALSE(fs::exists(root_ / "free.old.dat"));
}

// A point in a folder's name is no extension: a bare name there gets the
// export's own extension, a name with one keeps it.
TEST_F(VellumarFiles, ExportsAddTheirExtensionToABareNameInADottedFolder) {
  std::vector<double> unused;
  pt::Profile_Table().nperfiles = 1;
  pt::Store_Mono_Profile(spline_fixture(unused), pt::Profile_Table().Mono(1));
  const auto& m = pt::Profile_Table().Mono(1);
  struct Case {
    bool xys;
    const char* chosen;  // under the test folder
    const char* written;
  };
  for (const Case& c : {Case{false, "j.doe/run", "j.doe/run.dat"}, Case{true, "j.doe/run", "j.doe/run.xys"},
                        Case{false, "j.doe/run.old", "j.doe/run.old"}, Case{true, "v1.2/run.old", "v1.2/run.old"},
                        Case{false, "plain/run", "plain/run.dat"}, Case{true, "plain/run", "plain/run.xys"}}) {
    SCOPED_TRACE(std::string(c.xys ? "xys " : "free ") + c.chosen);
    // The selector's answer is only a name, so the folder it points into has to exist before the
    // export writes there.
    fs::create_directories((root_ / c.chosen).parent_path());
    // Only the XYS export shows this dialog. An answer queued for the free-format one would stay
    // in the queue for the next case.
    if (c.xys) {
      kit_.push_dialog_answer(
          {kDialogExportXys, {{kXysXmin, std::to_string(m.X[2])}, {kXysXmax, std::to_string(m.X[6])}}, ui::kButtonOk});
    }
    kit_.push_file_answer(dir() + "/" + c.chosen);
    c.xys ? Export_XYS_Pattern() : Export_Free_Format_Pattern();
    EXPECT_TRUE(fs::is_regular_file(root_ / c.written)) << transcript();
    // Where an extension was added, the bare name must not exist beside the file, so the export
    // wrote one file and not two.
    if (std::string(c.chosen) != c.written) {
      EXPECT_FALSE(fs::exists(root_ / c.chosen));
    }
    fs::remove(root_ / c.written);
  }
}

// The detectors of a raw file follow its own name, not a folder's.
TEST_F(VellumarFiles, RawFileDetectorsFollowTheFilesOwnName) {
  // 60 free rows: 50 or 20 detectors fit, 70 do not.
  struct Case {
    const char* file;
    bool fits;
  };
  // With 60 free rows, d.nq4/run.nq1 must fit and d.nq1o/run.nq4 must not. If the folder's name
  // were taken into account, the two results would change places.
  for (const Case& c : {Case{"d.nq4/run.nq1", true}, Case{"d.nq1o/run.nq4", false}, Case{"d/run.nq4", false},
                        Case{"d/run.nq1o", true}, Case{"d.nq4/run.nq1o", true}}) {
    SCOPED_TRACE(c.file);
    pt::Profile_Table().nperfiles = pt::kMaxProfiles - 60;
    kit_.clear_transcript();
    kit_.push_dialog_answer({kDialogRawEfficiency, {}, ui::kButtonOk});
    Open_NBZ_Raw_Files(dir() + "/" + c.file);
    // The files do not exist, so the count stays the same in each case and the message is what
    // tells them apart. It also shows that the room in the table is checked before the file is
    // read.
    EXPECT_EQ(has_text("The maximum number of profiles has been attained!"), !c.fits) << transcript();
    EXPECT_EQ(pt::Profile_Table().nperfiles, pt::kMaxProfiles - 60);
  }
}

TEST_F(VellumarFiles, XysExportOfAPurgedProfileWritesRootY) {
  std::vector<double> unused;
  pt::Profile_Table().nperfiles = 1;
  pt::Store_Mono_Profile(spline_fixture(unused), pt::Profile_Table().Mono(1));
  auto& m = pt::Profile_Table().Mono(1);
  // Purging with "DATA" drops the variances, so the export has to take the root of the intensity
  // and say so in its header.
  tavelox::patterns::Purge_Pattern_Arrays(m, "DATA");
  // No field is filled in, so the window stays as the dialog opened it and all points are expected
  // in the file.
  kit_.push_dialog_answer({kDialogExportXys, {}, ui::kButtonOk});
  kit_.push_file_answer(dir() + "/p.xys");
  Export_XYS_Pattern();
  const std::string text = read_file(root_ / "p.xys");
  EXPECT_NE(text.find("! Sigma not kept: the standard deviation written is sqrt(Intensity)"), std::string::npos);
  const auto rows = read_xys(text);
  ASSERT_EQ(rows.size(), m.X.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_NEAR(rows[i][2], std::sqrt(m.Y[i]), 1e-4);
}

TEST_F(VellumarFiles, XysDialogCancelWritesNothing) {
  std::vector<double> unused;
  pt::Profile_Table().nperfiles = 1;
  pt::Store_Mono_Profile(spline_fixture(unused), pt::Profile_Table().Mono(1));
  kit_.push_dialog_answer({kDialogExportXys, {}, ui::kButtonCancel});
  Export_XYS_Pattern();
  for (const auto& e : fs::directory_iterator(root_)) EXPECT_NE(e.path().extension(), ".xys");
  compare_golden("files/export_xys_cancel.transcript", portable_transcript());
}

// ---- Numors

TEST_F(VellumarFiles, InstrumentFromThePath) {
  // The instrument is the folder after one named data, or like data-1, or after a number such as
  // 123. 000 and 12a do not count as such numbers, and nothing after data gives an empty name. The
  // numor may be missing, as in /data/KP3, and the last path shows that the depth does not matter.
  const std::pair<std::string, std::string> cases[] = {
      {"/qivdata/123/KP2/012345", "KP2"},
      {"/runs/012345", ""},
      {"/home/data/KP5/012345", "KP5"},
      {"/x/data-1/KP1x/012345", "KP1x"},
      {"/x/000/KP2/012345", ""},
      {"/x/12a/KP2/012345", ""},
      {"/x/data/", ""},
      {"/data/KP3", "KP3"},
      {"/a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/u/v/w/x/y/z/1/2/3/4/5/6/7/234/KP4/000001", "KP4"},
  };
  for (const auto& [path, want] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Instrument_From_Path(path, '/'), want);
  }
  EXPECT_EQ(Instrument_From_Path("c:\\qivdata\\123\\KP2\\012345", '\\'), "KP2");
}

TEST_F(VellumarFiles, DirectivesLineByteForByte) {
  Directives d;
  d.instrument = "KP2";
  d.data_directory = "/data/kp2";
  d.first = 12341;
  d.last = 12387;
  // The first numor is padded on the right to eight places, hence three blanks after 12341 and, in
  // a later test, seven after 5. Untouched fields give the default normalisation of 10000 and
  // format 1.
  EXPECT_EQ(Directives_Line(d), "-ins KP2 -dir \"/data/kp2\" -num 12341   12387 -nor 10000.00 -fmt 1");
  // With a monitor of 99 the -nor part is left out altogether.
  d.monitor = 99.0f;
  d.format = 2;
  d.use_code = true;
  // The trailing blanks check that the code is trimmed before it is put in quotes.
  d.code = "cod  ";
  d.temperature_label = true;
  // The adding mode decides what follows -add: 2 writes N and the block size, 4 writes T and a
  // step of 0.500, and 3 writes nothing more.
  d.adding = 2;
  d.block = 5;
  EXPECT_EQ(Directives_Line(d), "-ins KP2 -dir \"/data/kp2\" -num 12341   12387 -fmt 2 -cod \"cod\" -lab T -add N 5");
  d.adding = 4;
  EXPECT_EQ(Directives_Line(d), "-ins KP2 -dir \"/data/kp2\" -num 12341   12387 -fmt 2 -cod \"cod\" -lab T -add T 0.500");
  d.adding = 3;
  EXPECT_EQ(Directives_Line(d), "-ins KP2 -dir \"/data/kp2\" -num 12341   12387 -fmt 2 -cod \"cod\" -lab T -add");
}

TEST_F(VellumarFiles, NumorRangeDialogWritesTheDirectivesFileAndLoadsNothing) {
  install_hook();
  namespace nr = numor_range;
  fs::create_directories(root_ / "raw");
  // The browse step takes the first and last numor from the file names in the folder, here 12001
  // and 12099. readme.txt is there to be passed over.
  write_file(root_ / "raw" / "012001", "x");
  write_file(root_ / "raw" / "012099", "x");
  write_file(root_ / "raw" / "readme.txt", "x");
  widget_values_ = {{nr::kAdding, 2}, {nr::kBlockSize, 3}};
  // Two answers for the same dialog: the first presses the browse button, which uses up the
  // directory answer, and the second fills in the rest and ends with OK.
  kit_.push_dialog_answer({kDialogNumorRange, {}, nr::kBrowseData});
  kit_.push_directory_answer(dir() + "/raw");
  kit_.push_dialog_answer({kDialogNumorRange,
                           {{nr::kSaveOnly, true}, {nr::kDirectivesFolder, dir()}, {nr::kMonitor, std::string("99")}},
                           ui::kButtonOk});
  pt::Profile_Table().nperfiles = 0;
  Open_Numors_By_Range();
  EXPECT_EQ(read_file(root_ / "harvdata.inp"),
            "-ins KP2 -dir \"" + dir() + "/raw\" -num 12001   12099 -fmt 1 -add N 3\n");
  EXPECT_EQ(pt::Profile_Table().nperfiles, 0);
  compare_golden("files/numor_range_directives.transcript", portable_transcript());
}

TEST_F(VellumarFiles, DirectivesFileIsReplacedOnlyAfterYes) {
  namespace nr = numor_range;
  write_file(root_ / "harv.inp", "old\n");
  // No comes first, because it expects the old text to be still there; the Yes round then replaces
  // it.
  for (const int answer : {ui::kAnswerNo, ui::kAnswerYes}) {
    SCOPED_TRACE(answer);
    kit_.push_dialog_answer({kDialogNumorRange,
                             {{nr::kSaveOnly, true},
                              {nr::kDirectivesName, std::string("harv.inp")},
                              {nr::kDataDirectory, std::string("/d")},
                              {nr::kFirstNumor, 5},
                              {nr::kLastNumor, 7}},
                             ui::kButtonOk});
    kit_.push_box_answer(answer);
    // The choice is returned either way: refusing to overwrite the directives file does not cancel
    // the dialog.
    const Numor_Range_Choice c = Numor_Range_Dialog();
    EXPECT_TRUE(c.save_only);
    EXPECT_EQ(c.instrument, "KP2");
    EXPECT_EQ(read_file(root_ / "harv.inp"),
              answer == ui::kAnswerNo ? std::string("old\n")
                                      : std::string("-ins KP2 -dir \"/d\" -num 5       7 -nor 10000.00 -fmt 1\n"));
  }
  EXPECT_EQ(platform::os::list_files(dir(), "harv.inp.tmp*"), std::vector<std::string>{});
}

TEST_F(VellumarFiles, NumorRangeDialogCancelChangesNothing) {
  kit_.push_dialog_answer({kDialogNumorRange, {}, ui::kButtonCancel});
  pt::Profile_Table().nperfiles = 1;
  Open_Numors_By_Range();
  EXPECT_EQ(pt::Profile_Table().nperfiles, 1);
  compare_golden("files/numor_range_cancel.transcript", portable_transcript());
}

TEST_F(VellumarFiles, ARangeOfThreeNumorsGivesThreeProfiles) {
  namespace nr = numor_range;
  fs::create_directories(root_ / "kp2");
  for (const char* n : {"090001", "090002", "090003"})
    fs::copy_file(kNumorFixtures / "kp2_090001", root_ / "kp2" / n);
  // The range is given as plain numbers, and 90001 has to find the file named 090001, with its
  // leading zero.
  kit_.push_dialog_answer({kDialogNumorRange,
                           {{nr::kDataDirectory, dir() + "/kp2"}, {nr::kFirstNumor, 90001}, {nr::kLastNumor, 90003}},
                           ui::kButtonOk});
  Open_Numors_By_Range();
  ASSERT_EQ(pt::Profile_Table().nperfiles, 3) << transcript();
  // A range stores the full path as the file name, whereas a numor opened by itself, at the end of
  // this test, stores the bare name.
  EXPECT_EQ(pt::Profile_Table().Prf(3).Filename.trimmed(), dir() + "/kp2/090003");
  EXPECT_EQ(Shell().Recent_Files[0].trimmed(), dir() + "/kp2/090003");
  EXPECT_TRUE(Files().Uniform_Profiles);
  // The recent entry opens the numor again (the instrument from the dialog).
  kit_.push_event(ui::Message::push_button(kDialogInstrument, ui::kButtonCancel));
  Open_File_By_Extension(dir() + "/kp2/090003");
  EXPECT_EQ(pt::Profile_Table().nperfiles, 3);
  ui::Message ok = ui::Message::push_button(kDialogInstrument, ui::kButtonOk);
  kit_.push_edit({kInstrumentNameList, 0, 0, 2});  // KP2 of the powder diffractometers
  kit_.push_event(ok);
  Open_File_By_Extension(dir() + "/kp2/090003");
  // The count falls from 3 to 1: opening a numor replaces the table and does not add to it.
  ASSERT_EQ(pt::Profile_Table().nperfiles, 1) << transcript();
  EXPECT_EQ(pt::Profile_Table().Prf(1).Filename.trimmed(), "090003");
}

TEST_F(VellumarFiles, MissingSecondNumorEndsTheRangeWithTheFirstLoaded) {
  namespace nr = numor_range;
  fs::create_directories(root_ / "kp2");
  fs::copy_file(kNumorFixtures / "kp2_090001", root_ / "kp2" / "090001");
  fs::copy_file(kNumorFixtures / "kp2_090001", root_ / "kp2" / "090003");
  kit_.push_dialog_answer({kDialogNumorRange,
                           {{nr::kDataDirectory, dir() + "/kp2"}, {nr::kFirstNumor, 90001}, {nr::kLastNumor, 90003}},
                           ui::kButtonOk});
  Open_Numors_By_Range();
  // 090003 exists but is not loaded: the range ends at the first gap.
  EXPECT_EQ(pt::Profile_Table().nperfiles, 1) << transcript();
  EXPECT_FALSE(Files().Uniform_Profiles);
}

// A fake decompressor: records its arguments and unpacks by copying.
fs::path fake_decompressor(const fs::path& root) {
  // The blank in the script's name is deliberate: it makes the test depend on the quotes in the
  // preference being respected.
  const fs::path script = root / "fake unz.sh";
  // The script writes each argument in brackets to args.log, so the log shows where one ends and
  // the next begins. It then copies its last argument to the same name without ".Z", leaving the
  // compressed file for the caller to remove.
  write_file(script, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"" + (root / "args.log").string() +
                         "\"\nlast=\"\"\nfor a in \"$@\"; do last=\"$a\"; done\ncp \"$last\" \"${last%.Z}\"\n");
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

// The files of unpacking in the temporary folder: its own (links left out)
// and those in the folders the numors are unpacked in.
std::vector<fs::path> unpacked_files(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder)) {
    // The link test is needed because is_regular_file follows links: one planted by a test that
    // points at a regular file would otherwise be counted as left behind.
    if (!e.is_symlink() && e.is_regular_file()) files.push_back(e.path());
    if (e.is_directory() && e.path().filename().string().starts_with("vellumar-unpack_"))
      for (const auto& f : fs::recursive_directory_iterator(e.path())) files.push_back(f.path());
  }
  return files;
}

TEST_F(VellumarFiles, CompressedNumorIsUnpackedByTheConfiguredProgram) {
  const fs::path script = fake_decompressor(root_);
  Preferences().Compression_Program = "\"" + script.string() + "\" -d";
  fs::create_directories(root_ / "data" / "KP2");
  // The data/KP2 folders give the instrument, so no instrument dialog has to be answered.
  const std::string z = dir() + "/data/KP2/090001.Z";
  fs::copy_file(kNumorFixtures / "kp2_090001", z);
  // Links another user left in the temporary folder at the names of the
  // copy and of the unpacked numor: the files they name are not written.
  for (const char* n : {"090001.Z", "090001"}) {
    write_file(root_ / (std::string("victim_") + n), "someone else's file\n");
    fs::create_symlink(root_ / (std::string("victim_") + n), root_ / "tmp" / n);
  }
  // Runs real processes. The runner is declared before the object that puts it in use, so it is
  // still alive when that object ends its use.
  platform::os::SpawnRunner spawn;
  platform::os::ScopedProcessRunner use(spawn);
  Open_File_By_Extension(z);
  ASSERT_EQ(pt::Profile_Table().nperfiles, 1) << transcript();
  // The quoted path stayed one word and -d became an argument of its own. The numor is passed by
  // its bare name, without a folder.
  EXPECT_EQ(read_file(root_ / "args.log"), "[-d][090001.Z]");
  // The recent list holds the compressed file the user chose, not the temporary copy, which is
  // gone by then.
  EXPECT_EQ(Shell().Recent_Files[0].trimmed(), z);
  for (const char* n : {"090001.Z", "090001"}) {
    EXPECT_EQ(read_file(root_ / (std::string("victim_") + n)), "someone else's file\n") << n;
    EXPECT_TRUE(fs::is_symlink(root_ / "tmp" / n)) << n;
  }
  // Both temporary files are gone; the original stays.
  EXPECT_EQ(unpacked_files(root_ / "tmp"), std::vector<fs::path>{});
  EXPECT_TRUE(fs::exists(z));
}

TEST_F(VellumarFiles, CompressedNumorIsUnpackedByGzip) {
  if (!fs::exists("/bin/gzip") && !fs::exists("/usr/bin/gzip")) GTEST_SKIP() << "no gzip";
  fs::create_directories(root_ / "data" / "KP2");
  fs::copy_file(kNumorFixtures / "kp2_090001", root_ / "data" / "KP2" / "090001");
  platform::os::SpawnRunner spawn;
  const std::vector<std::string> pack{"gzip", "-S", ".Z", dir() + "/data/KP2/090001"};
  // gzip replaces 090001 by 090001.Z, so the plain numor is no longer in the folder and a loaded
  // profile has to come from unpacking.
  ASSERT_EQ(spawn.run(pack, platform::os::Wait::ForExit).exit_status, 0);
  Preferences().Compression_Program = "gzip -d -f -S .Z";
  platform::os::ScopedProcessRunner use(spawn);
  Open_File_By_Extension(dir() + "/data/KP2/090001.Z");
  EXPECT_EQ(pt::Profile_Table().nperfiles, 1) << transcript();
  EXPECT_EQ(unpacked_files(root_ / "tmp"), std::vector<fs::path>{});
  // gzip without -d compresses the copy into 090001.Z.gz: the reader misses
  // the file, and nothing the decompressor made stays behind.
  pt::Reset_Profile_Table();
  Preferences().Compression_Program = "gzip";
  Open_File_By_Extension(dir() + "/data/KP2/090001.Z");
  EXPECT_EQ(pt::Profile_Table().nperfiles, 0) << transcript();
  EXPECT_EQ(unpacked_files(root_ / "tmp"), std::vector<fs::path>{});
}

// The start-up default on Linux unpacks a .Z numor.
TEST_F(VellumarFiles, TheLinuxDefaultDecompressorUnpacks) {
  if (!fs::exists("/bin/gzip") && !fs::exists("/usr/bin/gzip")) GTEST_SKIP() << "no gzip";
  fs::create_directories(root_ / "data" / "KP2");
  fs::copy_file(kNumorFixtures / "kp2_090001", root_ / "data" / "KP2" / "090001");
  platform::os::SpawnRunner spawn;
  const std::vector<std::string> pack{"gzip", "-S", ".Z", dir() + "/data/KP2/090001"};
  ASSERT_EQ(spawn.run(pack, platform::os::Wait::ForExit).exit_status, 0);
  {
    // The start-up defaults replace the whole set of preferences. A copy is put back afterwards
    // and just the decompression program is carried over, so the rest of the test keeps the
    // fixture's settings.
    const auto kept = Preferences();
    Set_Startup_Preferences(Os_Code::Linux);
    const auto linux_default = Preferences().Compression_Program;
    Preferences() = kept;
    Preferences().Compression_Program = linux_default;
  }
  platform::os::ScopedProcessRunner use(spawn);
  Open_File_By_Extension(dir() + "/data/KP2/090001.Z");
  EXPECT_EQ(pt::Profile_Table().nperfiles, 1) << Preferences().Compression_Program.view() << "\n" << transcript();
}

TEST_F(VellumarFiles, BlankDecompressorGivesAMessage) {
  Preferences().Compression_Program = "";
  fs::create_directories(root_ / "data" / "KP2");
  write_file(root_ / "data" / "KP2" / "090001.Z", "x");
  Open_File_By_Extension(dir() + "/data/KP2/090001.Z");
  EXPECT_EQ(pt::Profile_Table().nperfiles, 0);
  EXPECT_TRUE(has_text("No decompression program is set in the preferences")) << transcript();
}

// ---- The program: command line and recent entries

class VellumarFilesProgram : public VellumarFiles {
 protected:
  void SetUp() override {
    // The base fixture runs first because the folders below are made in its root_.
    VellumarFiles::SetUp();
    for (const char* v : {"HOME", "ZENTHROP"}) {
      const char* old = std::getenv(v);
      // Saved before the change, with nullopt for a variable that was not set, so that TearDown
      // can tell restoring from unsetting.
      env_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
    }
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "suite");
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    ::setenv("ZENTHROP", (root_ / "suite").c_str(), 1);
    // The base class has already set up the shell under the old variables, so it is done again now
    // that HOME and ZENTHROP point into the test folder.
    reset();
    init();
  }
  void TearDown() override {
    // The variables are restored before the base TearDown, which resets the shell and deletes the
    // folders they point to.
    for (const auto& [name, value] : env_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    VellumarFiles::TearDown();
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> env_;
};

TEST_F(VellumarFilesProgram, CommandLineOpensAnXyeFile) {
  write_file(root_ / "a.xye", kXy);
  // The argument is a bare name. The recent entry checked below has the full path, so it can still
  // be opened after the program is started from another folder.
  EXPECT_EQ(Plotting_Main(std::vector<std::string>{"a.xye"}), 0);
  ASSERT_EQ(pt::Profile_Table().nperfiles, 1) << transcript();
  EXPECT_EQ(pt::Profile_Table().Prf(1).Filename.trimmed(), "a.xye");
  EXPECT_EQ(Shell().Recent_Files[0].trimmed(), dir() + "/a.xye");
  EXPECT_EQ(views::Plot().Graph_Kind.trimmed(), "single");
}

// One recent entry and the number of profiles that reopening it must give.
struct Recent_Case {
  std::string entry;  // relative to the test folder
  int loaded;
};
std::ostream& operator<<(std::ostream& o, const Recent_Case& c) { return o << c.entry; }

class VellumarFilesRecent : public VellumarFilesProgram, public ::testing::WithParamInterface<Recent_Case> {};

TEST_P(VellumarFilesRecent, EveryKindOfRecentEntryReopensItsFile) {
  install_hook();
  write_file(root_ / "a.xye", kXy);
  write_file(root_ / "b.csv", "x\n");
  // The list names a.xye twice, hence the two profiles expected for s.buf.
  write_file(root_ / "s.buf", "a.xye\na.xye\n");
  fs::copy_file(fs::path(PLOT_PROFILE_FIXTURES) / "py_columns_p3.prf", root_ / "r.prf");
  for (const char* f : {"scan.csv", "scan.udf", "two_scans.xrdml", "uxd_counts.uxd"})
    fs::copy_file(fs::path(PATTERN_FIXTURES) / f, root_ / f);
  fs::create_directories(root_ / "data" / "KP2");
  fs::copy_file(kNumorFixtures / "kp2_090001", root_ / "data" / "KP2" / "090001");
  const Recent_Case& c = GetParam();
  // The entry is placed straight in the first slot and opened through the window's message
  // handler, so the test covers the menu's way to the loader and not just the loader.
  Shell().Recent_Files[0] = dir() + "/" + c.entry;
  // Queued for each case alike; a case that shows no format dialog leaves it unused.
  formats_.push_back(9);
  kit_.push_dialog_answer({kDialogDataFormat, {}, ui::kButtonOk});
  ihand_winroot(ui::Message::menu(40038));
  EXPECT_EQ(pt::Profile_Table().nperfiles, c.loaded) << transcript();
  EXPECT_FALSE(has_text("Unknown file extension")) << transcript();
  EXPECT_FALSE(has_text("Bad name")) << transcript();
}

INSTANTIATE_TEST_SUITE_P(Files, VellumarFilesRecent,
                         ::testing::Values(Recent_Case{"a.xye", 1}, Recent_Case{"s.buf", 2}, Recent_Case{"r.prf", 1},
                                           Recent_Case{"data/KP2/090001", 1}, Recent_Case{"scan.csv", 1},
                                           Recent_Case{"scan.udf", 1}, Recent_Case{"two_scans.xrdml", 1},
                                           Recent_Case{"uxd_counts.uxd", 1}),
                         [](const ::testing::TestParamInfo<Recent_Case>& i) {
                           std::string n = i.param.entry;
                           // The slashes have to go as well as the points: data/KP2/090001 becomes
                           // data_KP2_090001.
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// ---- More numors

TEST_F(VellumarFiles, NumorFilesChosenTogetherLoadInTheirOrder) {
  fs::create_directories(root_ / "cycle" / "123" / "KP2");
  const fs::path d = root_ / "cycle" / "123" / "KP2";
  for (const char* n : {"090001", "090002", "090003"}) fs::copy_file(kNumorFixtures / "kp2_090001", d / n);
  std::string chosen = d.string();
  // Chosen out of numeric order on purpose: 090002 has to stay in row 1. Numors keep the
  // selector's order, while pattern files are loaded last first.
  for (const char* n : {"090002", "090001", "090003"}) chosen += std::string(1, '\0') + n;
  // This answer ends with a NUL after the last name, which must not be taken for a further, empty
  // name.
  kit_.push_file_answer(chosen + std::string(1, '\0'));
  Open_Numor_Files();
  ASSERT_EQ(pt::Profile_Table().nperfiles, 3) << transcript();
  EXPECT_EQ(pt::Profile_Table().Prf(1).Filename.trimmed(), "090002");
  EXPECT_EQ(pt::Profile_Table().Prf(3).Filename.trimmed(), "090003");
  EXPECT_EQ(pt::Profile_Table().Prf(1).Format_Name.trimmed(), "KP2");
  EXPECT_EQ(Shell().Recent_Files[0].trimmed(), d.string() + "/090003");
  EXPECT_TRUE(Files().Uniform_Profiles);
  // Three profiles: the last keeps its calculated and background arrays.
  EXPECT_TRUE(pt::Profile_Table().Mono(3).Sigma_Allocated || pt::Profile_Table().Mono(3).Y_Allocated);
}

TEST_F(VellumarFiles, InstrumentDialogAsksWhenThePathDoesNotTell) {
  // The folder runs says nothing about the instrument, as the path test above also expects, so the
  // dialog has to ask.
  fs::create_directories(root_ / "runs");
  fs::copy_file(kNumorFixtures / "kp2_090001", root_ / "runs" / "090001");
  kit_.push_file_answer(dir() + "/runs/090001");
  // Large Scale Structures, then back to Diffraction, KP2, OK.
  kit_.push_edit({kInstrumentGroupList, 0, 0, 2});
  kit_.push_edit({kInstrumentGroupList, 0, 0, 1});
  // The name is chosen after the last change of group, since the row number refers to the list of
  // the group then selected.
  kit_.push_edit({kInstrumentNameList, 0, 0, 2});
  kit_.push_event(ui::Message::push_button(kDialogInstrument, ui::kButtonOk));
  Open_Numor_Files();
  EXPECT_EQ(pt::Profile_Table().nperfiles, 1) << transcript();
  compare_golden("files/instrument_dialog.transcript", portable_transcript());
}

TEST_F(VellumarFiles, HeaderViewerShowsBothHeadersAndLeavesTheTable) {
  fs::create_directories(root_ / "data" / "KP2");
  fs::copy_file(kNumorFixtures / "kp2_090001", root_ / "data" / "KP2" / "090001");
  fs::copy_file(kNumorFixtures / "kp2_102577", root_ / "data" / "KP2" / "102577");
  pt::Profile_Table().nperfiles = 1;
  // A link another user left in the raw-data folder at the name the header
  // file once had there: the file it names is not written.
  write_file(root_ / "victim.txt", "not a header\n");
  fs::create_symlink(root_ / "victim.txt", root_ / "headerinfo.tmp");
  kit_.push_file_answer(dir() + "/data/KP2" + std::string(1, '\0') + "090001" + std::string(1, '\0') + "102577");
  View_Numor_Headers();
  EXPECT_EQ(pt::Profile_Table().nperfiles, 1);
  // The viewer shows both headers, one after the other.
  namespace raw = tavelox::rawdata;
  namespace tio = tavelox::textio;
  // The expected text is made by the raw-data module itself and caught in memory on unit 12, so
  // the test needs no stored copy of the headers. The unit is closed again once the text has been
  // taken.
  tio::open_unit_capture(12);
  for (const char* n : {"090001", "102577"}) {
    raw::Powder_Numor_Type numor;
    raw::Read_Powder_Numor((root_ / "data" / "KP2" / n).string(), "KP2", numor, true);
    raw::Write_Powder_Numor_Header(numor, 12);
  }
  const std::string headers = tio::captured_text(12);
  tio::close_unit(12);
  ASSERT_NE(headers.find("Header Information about the NUMOR:"), std::string::npos);
  const std::size_t lines = static_cast<std::size_t>(std::count(headers.begin(), headers.end(), '\n'));
  // The transcript gives a length and not the text. Either line ending is accepted: the size plus
  // the number of lines counts a carriage return for each line, the plain size counts none.
  EXPECT_TRUE(has_text("text field 32700 " + std::to_string(headers.size() + lines) + " characters") ||
              has_text("text field 32700 " + std::to_string(headers.size()) + " characters"))
      << transcript() << headers.size();
  EXPECT_EQ(read_file(root_ / "victim.txt"), "not a header\n");
  EXPECT_TRUE(fs::is_symlink(root_ / "headerinfo.tmp"));
  expect_no_header_file_left();
}

// A damaged second numor ends the viewer with the reader's message; the
// header file begun for the first one is not left in the folder.
TEST_F(VellumarFiles, HeaderViewerLeavesNoHeaderFileAfterADamagedNumor) {
  fs::create_directories(root_ / "data" / "KP2");
  fs::copy_file(kNumorFixtures / "kp2_090001", root_ / "data" / "KP2" / "090001");
  write_file(root_ / "data" / "KP2" / "090002", "not a numor\n");
  kit_.push_file_answer(dir() + "/data/KP2" + std::string(1, '\0') + "090001" + std::string(1, '\0') + "090002");
  View_Numor_Headers();
  EXPECT_TRUE(has_text("box \"Error Message\"")) << transcript();
  // The text field must not appear at all: the header of the good first numor is not shown by
  // itself.
  EXPECT_FALSE(has_text("text field 32700")) << transcript();
  expect_no_header_file_left();
}

TEST_F(VellumarFiles, TwentyOneNumorsPurgeTheLastToTheDataSet) {
  namespace nr = numor_range;
  fs::create_directories(root_ / "kp2");
  for (int k = 1; k <= 21; ++k) fs::copy_file(kNumorFixtures / "kp2_090001", root_ / "kp2" / tavelox::rawdata::Numor_Text(k));
  // The two ranges lie on either side of the limit: with 20 numors the last profile keeps its
  // variances, with 21 it loses them. The second range gives 21 profiles and not 41, because it
  // replaces the first.
  for (const int last : {20, 21}) {
    SCOPED_TRACE(last);
    kit_.push_dialog_answer({kDialogNumorRange,
                             {{nr::kDataDirectory, dir() + "/kp2"}, {nr::kFirstNumor, 1}, {nr::kLastNumor, last}},
                             ui::kButtonOk});
    Open_Numors_By_Range();
    ASSERT_EQ(pt::Profile_Table().nperfiles, last) << transcript();
    const auto& m = pt::Profile_Table().Mono(last);
    // "DATA" releases the variances, "RIETV" keeps them.
    EXPECT_EQ(m.Sigma_Allocated, last == 20);
  }
}

// ---- Dialog 158

TEST_F(VellumarFiles, EfficiencyDialogSetsTheCorrection) {
  install_hook();
  widget_values_ = {{kEfficiencyRadio, 2}};
  // Set to true beforehand, so that the false found later can only come from radio button 2.
  pt::Correct_Raw_Efficiency() = true;
  kit_.push_dialog_answer({kDialogRawEfficiency, {}, ui::kButtonOk});
  // The file does not exist, so no profile is loaded; the choice made in the dialog takes effect
  // all the same.
  Open_NBZ_Raw_Files(dir() + "/none.nq1");
  EXPECT_FALSE(pt::Correct_Raw_Efficiency());
  EXPECT_EQ(pt::Profile_Table().nperfiles, 0);
  compare_golden("files/efficiency_dialog.transcript", portable_transcript());
}

}  // namespace
}  // namespace plot::shell
