// The peak and background-point files on the headless kit: each layout
// against a golden file written by hand from the layouts (three peaks of a
// quartz profile, the clock fixed at 5 March 2016 09:07:03), the special
// cases of the layouts, the messages of the empty lists and of a cancel, the
// overwrite question, and the run offered after a program format.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/os_clock.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_message_box.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/profile_tools/search/profile_search.h"
#include "plot/shell/shell_peak_files.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_spectral.h"
#include "plot/shell/shell_state.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"

namespace plot::shell {
namespace {

namespace fs = std::filesystem;
namespace os = platform::os;
namespace ui = platform::ui;
namespace pt = plot::profile_tools;

// Reads in binary mode, so line ends and padding blanks reach the comparison with a golden file
// unchanged. A file that cannot be opened gives an empty text, not an error.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// Splits at '\n' only. The newline that ends the last line adds no empty entry, so the size of the
// result is the number of lines in the file.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Each test gets its own folder as working directory, a fixed clock, and one profile with three
// peaks and two background points. The widgets, dialogs, plot state and preferences are
// process-wide, which is why they are reset on both sides of a test.
class PeakFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be taken before the working directory moves, since TearDown goes back to it.
    old_cwd_ = fs::current_path();
    // A parameterised test's name holds a "/": one folder, not two.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    // The process number and the test name together keep test processes that run side by side out
    // of each other's folder.
    root_ = fs::temp_directory_path() / ("vellumar_peaks_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(root_);
    fs::create_directories(root_);
    // Files written under a bare name land in the test's folder. The ITO test relies on this when
    // it looks for ito_inp.dat under root_.
    fs::current_path(root_);
    // Runs before anything is filled in, because it would wipe the slot, the marks and the program
    // state set below.
    reset();
    Program().OS_Code = "LINU";
    Program().Dir_Separator = '/';
    Install_Program_Resources();
    // The call hands back the setting that was in force, and TearDown restores it. Day, month,
    // hour, minute and second all have one digit, so the padding in a date text shows.
    clock_ = os::set_fixed_local_time(os::LocalTime{2016, 3, 5, 9, 7, 3, 0});
    const int s = pt::Append_Profile_Slot();
    pt::Profile_Table().nperfiles = s;
    pt::Profile_Table().Prf(s).Filename = "quartz.dat";
    pt::Profile_Table().Prf(s).Directory = "/data/run 1";
    auto& m = pt::Profile_Table().Mono(s);
    // The CELL: and SPGR: marks are the places where PropamonPresetsSplitTheTitle expects the
    // title to be cut.
    m.Title = "Quartz sample CELL: 4.9130 4.9130 5.4050 90.0 90.0 120.0 SPGR: P 32 2 1";
    m.Instrument = "XYDATA";
    m.Scattering_Variable = "2theta";
    // This wavelength comes back as the preset "1.54059" of field 1575 in the propamon dialog.
    m.Conversion[0] = 1.54059f;
    views::Xspace_Vars().Xspace = "2theta";
    std::string message;
    for (const auto& p : {std::array<float, 3>{20.86f, 1234.5f, 100.25f}, std::array<float, 3>{26.64f, 9876.125f, 110.5f},
                          std::array<float, 3>{36.54f, 543.0f, 95.75f}})
      ASSERT_TRUE(pt::Insert_Peak_Mark(p[0], p[1], p[2], message));
    // The two points go in with the larger position first, so the golden background file also pins
    // the order in which they are written.
    ASSERT_TRUE(pt::Insert_Background_Mark(45.5f, 90.25f, message));
    ASSERT_TRUE(pt::Insert_Background_Mark(15.0f, 100.0f, message));
  }
  // Leaves the folder before deleting it. The error_code form of remove_all does not throw, so a
  // file that cannot be removed does not end the run.
  void TearDown() override {
    os::set_fixed_local_time(clock_);
    fs::current_path(old_cwd_);
    reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Called first in SetUp and again in TearDown, so a test neither inherits state nor passes any
  // on. The kit is reset as well, which matters when SetUp itself has already used it.
  void reset() {
    ui::Reset_Widgets();
    ui::Reset_Services();
    ui::Reset_Dialogs();
    ui::Reset_Resources();
    pt::Reset_Profile_Table();
    pt::Reset_Search_State();
    views::Reset_Plot_State();
    Reset_Preferences();
    Reset_Shell_State();
    Reset_Program_State();
    kit_.reset();
  }
  // The golden files lie in the peaks folder under the test data path that the build supplies as a
  // macro.
  std::string golden(const std::string& name) const {
    return read_file(fs::path(TAVELOX_TEST_DATA) / "peaks" / name);
  }
  std::string transcript() const { return kit_.transcript_text(); }
  // Searches the whole transcript, not just the latest entry. A test that loops over cases has to
  // clear the transcript first, or a text from an earlier case would match.
  bool has_text(std::string_view t) const { return transcript().find(t) != std::string::npos; }
  std::optional<os::LocalTime> clock_;
  fs::path old_cwd_, root_;
  ui::HeadlessBackend kit_;
  // Declared after kit_ because it takes a reference to it. Members are destroyed in reverse
  // order, so the scope ends while the kit still exists.
  ui::ScopedBackend scope_{kit_};
};

// One row of the layout table: what to ask for, how to answer the dialog, and what must come out.
struct Layout_Case {
  const char* name;
  const char* keyword;
  int peak_type;
  int dialog;  // 0: none
  // Pairs of field number and value that the scripted answer enters in the dialog. An empty list
  // accepts the presets as they are.
  std::vector<std::pair<int, ui::FieldValue>> puts;
  // Serves twice: as the name of the golden file and as the name under which the test saves its
  // own output.
  const char* golden;
  const char* preset;  // the selector's preset name
};
// GoogleTest finds this by argument type and prints the case name in a failure instead of the raw
// bytes of the struct.
void PrintTo(const Layout_Case& c, std::ostream* os) { *os << c.name; }

class PeakLayouts : public PeakFiles, public ::testing::WithParamInterface<Layout_Case> {};

TEST_P(PeakLayouts, FileEqualsTheHandCheckedGolden) {
  const Layout_Case& c = GetParam();
  pt::Auto_Search_Settings().Peak_Type = c.peak_type;
  // Answers are queued before the save, since nobody is there to give them while it runs. Layouts
  // with dialog 0 go straight to the file selector.
  if (c.dialog != 0) kit_.push_dialog_answer(ui::DialogAnswer(c.dialog, c.puts));
  // The folder name contains a blank, so the path must pass through the selector and the save in
  // one piece.
  const fs::path out = root_ / "out dir" / c.golden;
  fs::create_directories(out.parent_path());
  kit_.push_file_answer(out.string());
  // Starts as true, so a save that never sets the flag fails the assertion below.
  bool error = true;
  std::string message, file;
  Save_Peaks_File(c.keyword, error, message, &file);
  ASSERT_FALSE(error) << message << "\n" << transcript();
  // On success the message carries the path of the written file, the same text that goes to the
  // optional last argument.
  EXPECT_EQ(message, out.string());
  EXPECT_EQ(file, out.string());
  EXPECT_EQ(read_file(out), golden(c.golden));
  // The preset is what the selector offered, not what was chosen: the DicvolCobalt case is offered
  // quartz.dic but saves as quartz_co.dic.
  EXPECT_TRUE(has_text(std::string("initial \"") + c.preset + "\"")) << transcript();
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PeakLayouts,
    ::testing::Values(Layout_Case{"Free", "FreeFormat", 1, 0, {}, "free.aps", "peak.aps"},
                      Layout_Case{"Propamon", "propamonFormat", 1, kDialogPropamon, {}, "propamon.sat", "propamon.sat"},
                      Layout_Case{"DicvolCobalt", "DicvolFormat", 4, kDialogDicvol, {}, "quartz_co.dic", "quartz.dic"},
                      Layout_Case{"ItoMolybdenum", "ItoFormat", 3, kDialogIto, {}, "quartz_mo.ito", "quartz.ito"},
                      Layout_Case{"Treor", "TreorFormat", 1, kDialogTreor, {}, "quartz.inp", "quartz.inp"},
                      Layout_Case{"TreorEdges",
                                  "TreorFormat",
                                  1,
                                  kDialogTreor,
                                  {{1603, std::string("  ")},
                                   {1609, std::string("0")},
                                   {1613, std::string("0")},
                                   {1607, std::string("0")}},
                                  "quartz_edges.inp",
                                  "quartz.inp"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(PeakFiles, BackgroundFileEqualsTheHandCheckedGolden) {
  const fs::path out = root_ / "points.bgr";
  kit_.push_file_answer(out.string());
  bool error = true;
  std::string message;
  Save_Background_Points(error, message);
  ASSERT_FALSE(error) << message;
  EXPECT_EQ(read_file(out), golden("background.bgr"));
  EXPECT_TRUE(has_text("initial \"background.bgr\""));
}

// Types 2 to 4 must ignore the wavelength passed in (9.9 here) and use the tube table with a ratio
// of 0.5. Type 1 uses the passed wavelength for both lines with a ratio of 1.
TEST_F(PeakFiles, WavelengthTableTakesKAlphaOneOfEveryAnode) {
  // Peak types 2, 3 and 4: the Cu, Mo and Co lines of the tube table.
  const struct {
    int type;
    const char* anode;
  } cases[] = {{2, "Cu"}, {3, "Mo"}, {4, "Co"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.anode);
    const Tube_Lines* t = nullptr;
    for (const Tube_Lines& l : kXrayTubeLines)
      if (l.anode == c.anode) t = &l;
    ASSERT_NE(t, nullptr);
    const Indexing_Wavelengths w = Indexing_Wavelength_Table(c.type, 9.9f);
    EXPECT_FLOAT_EQ(w.lambda1, t->k_alpha1);
    EXPECT_FLOAT_EQ(w.lambda2, t->k_alpha2);
    EXPECT_FLOAT_EQ(w.dialog, t->k_alpha1);
    EXPECT_FLOAT_EQ(w.ratio, 0.5f);
    // Strictly less, so a pair that was swapped, or one line used twice, fails here.
    EXPECT_LT(w.lambda1, w.lambda2);
  }
  const Indexing_Wavelengths single = Indexing_Wavelength_Table(1, 1.2345f);
  EXPECT_FLOAT_EQ(single.lambda1, 1.2345f);
  EXPECT_FLOAT_EQ(single.lambda2, 1.2345f);
  EXPECT_FLOAT_EQ(single.ratio, 1.0f);
}

// Day comes before month, and each number below ten is padded with a blank to two columns: 9:07:03
// becomes " 9: 7: 3". The blanks at both ends belong to the text.
TEST_F(PeakFiles, DateTextHasTheFixedColumns) {
  EXPECT_EQ(Peak_File_Date_Text(), " 5/ 3/2016 at  9: 7: 3 ");
}

TEST_F(PeakFiles, DicvolLinesUsedLimitsNButNotThePeakLines) {
  std::string message;
  // Nine more peaks at 40 to 48 join the three from SetUp, which makes twelve.
  for (int k = 0; k < 9; ++k) ASSERT_TRUE(pt::Insert_Peak_Mark(40.0f + static_cast<float>(k), 10.0f, 1.0f, message));
  const struct {
    int used;
    const char* n;
  } cases[] = {{20, "  12"}, {10, "  10"}};
  // N is the smaller of the lines asked for and the peaks there are: 20 gives 12 and 10 gives 10.
  // The file has 10 other lines plus all 12 peaks in both cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.used);
    kit_.push_dialog_answer(ui::DialogAnswer(kDialogDicvol, {{1384, c.used}}));
    const fs::path out = root_ / ("n" + std::to_string(c.used) + ".dic");
    kit_.push_file_answer(out.string());
    bool error = true;
    Save_Peaks_File("DicvolFormat", error, message);
    ASSERT_FALSE(error) << message;
    const std::vector<std::string> l = lines_of(read_file(out));
    ASSERT_EQ(l.size(), 10u + 12u);
    EXPECT_EQ(l[6].substr(0, 4), c.n);
  }
}

// The preset keeps the profile's name up to its own extension: a numor
// loaded with its folder may have none while the folder has a point.
TEST_F(PeakFiles, PresetNameKeepsTheFolderOfTheProfile) {
  struct Case {
    const char* keyword;
    int dialog;
    const char* file;
    const char* preset;
  };
  // In the first row the only point is in the folder name. Cutting at the last point of the whole
  // path would give /data/d1a.dic instead of /data/d1a.run/123456.dic.
  for (const Case& c : {Case{"DicvolFormat", kDialogDicvol, "/data/d1a.run/123456", "/data/d1a.run/123456.dic"},
                        Case{"ItoFormat", kDialogIto, "/data/d1a.run/quartz.dat", "/data/d1a.run/quartz.ito"},
                        Case{"TreorFormat", kDialogTreor, "../run.2/123456", "../run.2/123456.inp"},
                        Case{"TreorFormat", kDialogTreor, "/data/run1/123456", "/data/run1/123456.inp"}}) {
    SCOPED_TRACE(c.file);
    pt::Profile_Table().Prf(1).Filename = c.file;
    kit_.clear_transcript();
    kit_.push_dialog_answer(ui::DialogAnswer(c.dialog, {}));
    // Cancels the selector. The preset is already in the transcript by then, so no file needs to
    // be written.
    kit_.push_file_answer(std::nullopt);
    bool error = false;
    std::string message;
    Save_Peaks_File(c.keyword, error, message);
    EXPECT_TRUE(has_text(std::string("initial \"") + c.preset + "\"")) << transcript();
  }
}

// A zero entered in field 1598 must not reach the file as a wavelength: the second line is then a
// lone 9.
TEST_F(PeakFiles, ItoWavelengthZeroWritesNine) {
  kit_.push_dialog_answer(ui::DialogAnswer(kDialogIto, {{1598, std::string("0")}}));
  const fs::path out = root_ / "zero.ito";
  kit_.push_file_answer(out.string());
  bool error = true;
  std::string message;
  Save_Peaks_File("ItoFormat", error, message);
  ASSERT_FALSE(error) << message;
  const std::vector<std::string> l = lines_of(read_file(out));
  ASSERT_GE(l.size(), 2u);
  EXPECT_EQ(l[1], "9");
}

TEST_F(PeakFiles, PropamonListLineFollowsTheXspace) {
  const struct {
    const char* xspace;
    const char* line;  // "" for none
  } cases[] = {{"----", "2THETA_LIST      3"}, {"TOF", "TOF_LIST      3"},  {"d-space", "D_LIST      3"},
               {"q-space", "Q_LIST      3"},  {"s-space", "D*_LIST      3"}, {"energy", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xspace);
    views::Xspace_Vars().Xspace = c.xspace;
    kit_.push_dialog_answer(ui::DialogAnswer(kDialogPropamon, {}));
    const fs::path out = root_ / "x.sat";
    kit_.push_file_answer(out.string());
    kit_.push_box_answer(ui::kAnswerYes);  // the overwrite question after the first
    bool error = true;
    std::string message;
    Save_Peaks_File("propamonFormat", error, message);
    ASSERT_FALSE(error) << message;
    const std::vector<std::string> l = lines_of(read_file(out));
    ASSERT_GE(l.size(), 12u);
    EXPECT_EQ(l.size(), std::string(c.line).empty() ? 14u : 15u);
    if (!std::string(c.line).empty()) {
      EXPECT_EQ(l[11], c.line);
    }
  }
}

TEST_F(PeakFiles, PropamonPresetsSplitTheTitle) {
  // Cancelling the dialog ends the save before the selector opens, so no file answer is queued.
  // The presets were filled in earlier and can still be read from the transcript.
  kit_.push_dialog_answer(ui::DialogAnswer(kDialogPropamon, {}, ui::kButtonCancel));
  bool error = false;
  std::string message;
  Save_Peaks_File("propamonFormat", error, message);
  EXPECT_TRUE(error);
  EXPECT_EQ(message, "Cancelled");
  // The title is cut at CELL: and SPGR:, the marks themselves are dropped, and the blanks next to
  // them stay in the pieces.
  EXPECT_TRUE(has_text("1565 text \"Quartz sample \"")) << transcript();
  EXPECT_TRUE(has_text("1566 text \" P 32 2 1\""));
  EXPECT_TRUE(has_text("1567 text \" 4.9130 4.9130 5.4050 90.0 90.0 120.0 \""));
  EXPECT_TRUE(has_text("1568 text \"  0.300 \""));
  EXPECT_TRUE(has_text("1575 text \"1.54059\""));
}

TEST_F(PeakFiles, EmptyListsCancelsAndUnknownKeyword) {
  bool error = false;
  std::string message;
  Save_Peaks_File("Nonsense", error, message);
  EXPECT_TRUE(error);
  EXPECT_EQ(message, "File format unknow!");
  kit_.push_file_answer(std::nullopt);
  Save_Peaks_File("FreeFormat", error, message);
  EXPECT_EQ(message, "Cancelled");
  // Setting the count to zero is enough to empty the list. It comes after the cancel check, which
  // needs peaks to get as far as the selector.
  pt::N_Found_Peaks() = 0;
  Save_Peaks_File("FreeFormat", error, message);
  EXPECT_TRUE(error);
  EXPECT_EQ(message, "No peaks has been selected");
  pt::N_Background_Points() = 0;
  Save_Background_Points(error, message);
  EXPECT_TRUE(error);
  EXPECT_EQ(message, "No background points has been selected");
}

TEST_F(PeakFiles, AnExistingFileIsReplacedOnlyAfterYes) {
  const fs::path out = root_ / "old.aps";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // save looks at the file.
  std::ofstream(out) << "keep me\n";
  kit_.push_file_answer(out.string());
  kit_.push_box_answer(ui::kAnswerNo);
  bool error = false;
  std::string message;
  Save_Peaks_File("FreeFormat", error, message);
  EXPECT_TRUE(error);
  EXPECT_EQ(message, "Cancelled");
  EXPECT_EQ(read_file(out), "keep me\n");
  // The transcript shows the carriage return in the question as a backslash and an r, hence the
  // doubled backslash.
  EXPECT_TRUE(has_text("box \"Over Write this file?\" icon stop buttons 3: \"The file exist,\\rDo you want overwrite it?\""))
      << transcript();
  // The first attempt used up its answers, so both the file and the box need a new one.
  kit_.push_file_answer(out.string());
  kit_.push_box_answer(ui::kAnswerYes);
  Save_Peaks_File("FreeFormat", error, message);
  EXPECT_FALSE(error);
  EXPECT_EQ(read_file(out), golden("free.aps"));
}

TEST_F(PeakFiles, ProgramFormatsOfferTheRunAndItoCopiesItsInput) {
  // Notes each program start instead of carrying it out, for as long as the scope below lives.
  os::RecordingRunner rec;
  os::ScopedProcessRunner scope(rec);
  // DICVOL06 answered No: the file stays, nothing starts.
  kit_.push_dialog_answer(ui::DialogAnswer(kDialogDicvol, {}));
  kit_.push_file_answer((root_ / "q.dic").string());
  // q.dic does not exist yet, so no overwrite question comes up and this No goes to the question
  // about running the program.
  kit_.push_box_answer(ui::kAnswerNo);
  // Enters through the main window's message handler with a menu number, so the link from menu
  // item to format is tested too.
  ihand_winroot(ui::Message{ui::MessageType::MenuSelect, ui::kMainWindow, 40098});
  EXPECT_TRUE(fs::exists(root_ / "q.dic"));
  EXPECT_TRUE(rec.started().empty());
  EXPECT_TRUE(has_text("box \"Running DICVOL06\" icon question buttons 3: \"Do you want to run DICVOL06?\""));
  // ITO answered Yes: the copy, then the program waited for.
  kit_.push_dialog_answer(ui::DialogAnswer(kDialogIto, {}));
  kit_.push_file_answer((root_ / "q.ito").string());
  kit_.push_box_answer(ui::kAnswerYes);
  ihand_winroot(ui::Message{ui::MessageType::MenuSelect, ui::kMainWindow, 40160});
  // Exactly one start shows that the refused DICVOL06 run left no trace.
  ASSERT_EQ(rec.started().size(), 1u);
  EXPECT_EQ(rec.started()[0].argv, (std::vector<std::string>{"ito15", "ito_inp.dat"}));
  EXPECT_EQ(rec.started()[0].wait, os::Wait::ForExit);
  // The program is given a fixed input name, so the saved file has to be copied to that name and
  // must stay identical.
  EXPECT_EQ(read_file(root_ / "ito_inp.dat"), read_file(root_ / "q.ito"));
  // TREOR90 with a name that a shell would split.
  kit_.push_dialog_answer(ui::DialogAnswer(kDialogTreor, {}));
  kit_.push_file_answer((root_ / "a b;c.inp").string());
  kit_.push_box_answer(ui::kAnswerYes);
  ihand_winroot(ui::Message{ui::MessageType::MenuSelect, ui::kMainWindow, 40191});
  ASSERT_EQ(rec.started().size(), 2u);
  // The blank and the semicolon stay inside one argument, since the name is never put into a
  // command line that would be split again.
  EXPECT_EQ(rec.started()[1].argv, (std::vector<std::string>{"treor90", (root_ / "a b;c.inp").string()}));
}

}  // namespace
}  // namespace plot::shell
