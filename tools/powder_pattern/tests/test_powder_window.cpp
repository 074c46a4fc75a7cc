// The window of `supercell` driven by the headless kit: a scripted session
// (Template, Pattern Calculation, View Results, Close answered No, Exit)
// against its golden transcript; the form locked at start-up (menu entries
// and tool-bar buttons alike); the three answers of the Close and New
// questions; the enabling by field changes; the plotter's and the report's
// messages; Browse; the name split of Open; a CIF job keeping the
// conditions set before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/reflections.h"
#include "foundations/messages.h"
#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "powder_pattern/powder_window.h"
#include "spacegroups/symmetry_record.h"
#include "structure_factors/sfac.h"
#include "structure_io/structure_io.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace pw = tavelox::powder_pattern;
namespace win = tavelox::powder_pattern::window;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The grid column of a field of the form.
int column(int field) { return win::Field_Place(field)->first_column; }

void replace_all(std::string& s, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

class PowderWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Reset_Resources();
    ui::Reset_Dialogs();
    ui::Reset_Widgets();
    ui::Reset_Services();
    ui::Reset_Backend();
    platform::os::Reset_Process_Runner();
    tavelox::messages::Reset_Messages_State();
    tavelox::symmetry::Reset_Symmetry_State();
    tavelox::atoms::Reset_Atoms();
    tavelox::reflections::Reset_Reflections();
    tavelox::structure_factors::Reset_Sfac();
    tavelox::structure_io::Reset_Structure_IO();
    win::Reset_Powder_Window();
    old_ = fs::current_path();
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ = fs::temp_directory_path() / ("powder_window_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    dir_ = fs::current_path();  // as the program sees it
    use_.emplace(b_);
    run_.emplace(b_.process_runner());
  }
  void TearDown() override {
    run_.reset();
    use_.reset();
    fs::current_path(old_);
    fs::remove_all(dir_);
    win::Reset_Powder_Window();
    ui::Reset_Widgets();
    ui::Reset_Services();
    ui::Reset_Dialogs();
    ui::Reset_Resources();
  }

  // The program set up as Main_Program does before its loop: resources,
  // window and form.
  void open_window() {
    ui::set_resources(win::Powder_Resources());
    win::Set_System_Info();
    win::Open_Main_Window();
  }
  // Template as the script answers its selector, then the program's loop.
  void template_job() {
    b_.push_file_answer((dir_ / "SrTiO3_Template.tvl").string());
    b_.push_event(ui::Message::menu(win::kCommandTemplate));
  }
  std::string transcript() const {
    std::string t = b_.transcript_text();
    replace_all(t, win::State().Icon_Dir, "<icons>");
    replace_all(t, dir_.string(), "<dir>");
    return t;
  }
  bool has_line(std::string_view part) const {
    return std::any_of(b_.transcript().begin(), b_.transcript().end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }

  // A message box was shown.
  bool has_box() const {
    return std::any_of(b_.transcript().begin(), b_.transcript().end(),
                       [](const std::string& l) { return l.starts_with("box \""); });
  }

  ui::HeadlessBackend b_;
  std::optional<ui::ScopedBackend> use_;
  std::optional<platform::os::ScopedProcessRunner> run_;
  fs::path old_;
  fs::path dir_;
};

TEST_F(PowderWindow, ScriptedSessionMatchesItsGoldenTranscript) {
  template_job();
  b_.push_events({ui::Message::menu(win::kCommandCalculate), ui::Message::menu(win::kCommandViewResults),
                  ui::Message::close(ui::kEditorWindow), ui::Message::menu(win::kCommandClose)});
  b_.push_dialog_answer({win::kCloseDialog, {}, win::kButtonNo});
  b_.push_event(ui::Message::menu(win::kCommandExit));
  EXPECT_EQ(win::Main_Program(), 0);

  const std::string got = transcript();
  const fs::path golden = fs::path(TAVELOX_POWDER_WINDOW_DATA) / "scripted_session.golden";
  if (std::getenv("POWDER_WINDOW_WRITE_GOLDEN") != nullptr) {
    std::ofstream(golden, std::ios::binary) << got;
  }
  EXPECT_EQ(got, read_file(golden));

  // What the transcript must hold whatever else changes around it.
  EXPECT_TRUE(has_line("\"Powder Pattern Calculator\""));
  EXPECT_TRUE(has_line("start detached [\"vellumar\" \"SrTiO3_Template_powpat.dat\"]"));
  EXPECT_TRUE(has_line("dialog 103"));
  EXPECT_TRUE(fs::exists("SrTiO3_Template_powpat.dat"));
  EXPECT_TRUE(fs::exists("SrTiO3_Template.powder"));
  // Close answered No wrote nothing over the job file: it is the template.
  const std::string job = read_file("SrTiO3_Template.tvl");
  EXPECT_EQ(job.find("Title  Powder diffraction pattern calculation for SrTiO3\n"), 0u);
  EXPECT_NE(job.find("Jobtype   neutrons"), std::string::npos);
  EXPECT_NE(job.find("POWfile SrTiO3_Template_powpat.dat"), std::string::npos);
}

// The kit reads the tool bar's pictures when it makes the bar: their folder
// is gone once the window is open, with no need of the program's end.
TEST_F(PowderWindow, ToolBarPicturesAreGoneOnceTheWindowIsOpen) {
  open_window();
  EXPECT_TRUE(has_line("tool bar 30101 24x24: 40004 \"New File\" 40002 \"Open file\""));
  ASSERT_FALSE(win::State().Icon_Dir.empty());
  EXPECT_FALSE(fs::exists(win::State().Icon_Dir));
}

TEST_F(PowderWindow, FormIsLockedAtStartUpForMenuAndToolBarAlike) {
  open_window();
  b_.push_edit({win::kToolBar, 0, 0, win::kCommandSave});
  b_.push_edit({win::kToolBar, 0, 0, win::kCommandCalculate});
  b_.push_event(ui::Message::menu(win::kCommandClose));
  b_.push_event(ui::Message::menu(win::kCommandAbout));
  b_.push_event(ui::Message::menu(win::kCommandManual));
  b_.push_event(ui::Message::menu(win::kCommandPrint));
  win::Dispatch_Events();
  ASSERT_TRUE(b_.menu().has_value());
  for (int c : {win::kCommandClose, win::kCommandSave, win::kCommandSaveAs, win::kCommandPrint,
                win::kCommandCalculate}) {
    SCOPED_TRACE(c);
    const ui::MenuItem* item = ui::find_command(*b_.menu(), c);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->enabled);
  }
  for (int c : {win::kCommandNew, win::kCommandTemplate, win::kCommandOpen, win::kCommandViewResults,
                win::kCommandExit}) {
    SCOPED_TRACE(c);
    EXPECT_TRUE(ui::find_command(*b_.menu(), c)->enabled);
  }
  for (const win::FieldPlace& p : win::kFieldPlaces) {
    SCOPED_TRACE(p.field);
    EXPECT_FALSE(win::Field_Enabled(p.field));
  }
  // Nothing acted: no selector, no dialog, no box, no start.
  EXPECT_FALSE(has_line("selector "));
  EXPECT_FALSE(has_line("dialog 103"));
  EXPECT_FALSE(has_box());
  EXPECT_FALSE(has_line("start "));
  EXPECT_TRUE(fs::is_empty(dir_));
}

struct QuestionCase {
  const char* name;
  int command;  // Close or New
  int dialog;
  int button;
  bool saved;    // the typed title reached the job file
  bool cleared;  // the form was emptied
  bool locked;   // and locked
};
void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.name; }

class PowderWindowQuestion : public PowderWindow, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(PowderWindowQuestion, AsksBeforeTheJobIsWrittenOverOrLost) {
  const QuestionCase& c = GetParam();
  open_window();
  template_job();
  b_.push_edit({1002, 1, 1, std::string("Edited title")});
  b_.push_event(ui::Message::menu(c.command));
  b_.push_dialog_answer({c.dialog, {}, c.button});
  win::Dispatch_Events();
  EXPECT_TRUE(has_line("dialog " + std::to_string(c.dialog) + " \""));
  EXPECT_TRUE(has_line("1301 text \"SrTiO3_Template.tvl\""));
  const std::string job = read_file("SrTiO3_Template.tvl");
  EXPECT_EQ(job.find("Title  Edited title\n") == 0u, c.saved) << job;
  EXPECT_EQ(job.find("Title  Powder diffraction pattern calculation for SrTiO3\n") == 0u, !c.saved) << job;
  EXPECT_EQ(win::Field_Enabled(win::kFieldTitle), !c.locked);
  EXPECT_EQ(ui::find_command(*b_.menu(), win::kCommandSave)->enabled, !c.locked);
  EXPECT_EQ(ui::WGridGetCellString(1002, 1, 1).value_or("?"), c.cleared ? "" : "Edited title");
  EXPECT_EQ(platform::os::list_files(".", "SrTiO3_Template.tvl.tmp*"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PowderWindowQuestion,
    ::testing::Values(
        QuestionCase{"CloseYesSavesThenCloses", win::kCommandClose, win::kCloseDialog, win::kButtonYes, true, true, true},
        QuestionCase{"CloseNoClosesWithoutSaving", win::kCommandClose, win::kCloseDialog, win::kButtonNo, false, true,
                     true},
        QuestionCase{"CloseCancelKeepsTheJob", win::kCommandClose, win::kCloseDialog, ui::kButtonCancel, false, false,
                     false},
        QuestionCase{"NewYesSavesThenEmpties", win::kCommandNew, win::kNewDialog, win::kButtonYes, true, true, false},
        QuestionCase{"NewNoEmptiesWithoutSaving", win::kCommandNew, win::kNewDialog, win::kButtonNo, false, true, false},
        QuestionCase{"NewCancelKeepsTheJob", win::kCommandNew, win::kNewDialog, ui::kButtonCancel, false, false,
                     false}),
    [](const ::testing::TestParamInfo<QuestionCase>& i) { return std::string(i.param.name); });

// Row r of the atom grid is open for typing.
bool atom_row_open(int r) {
  const ui::Widget* w = ui::find_widget(win::kFieldAtoms);
  return w != nullptr && r <= w->rows() && !w->cells[static_cast<std::size_t>(r - 1)][0].read_only;
}

TEST_F(PowderWindow, FieldChangesSwitchTheSupercellAndAtomFields) {
  open_window();
  template_job();
  win::Dispatch_Events();
  // Filled from the file: 3 atoms on 5 rows, rows 4 and 5 closed.
  EXPECT_EQ(ui::WGridRowCount(win::kFieldAtoms), 5);
  EXPECT_TRUE(atom_row_open(3));
  EXPECT_FALSE(atom_row_open(4));
  EXPECT_FALSE(atom_row_open(5));
  EXPECT_FALSE(win::Field_Enabled(win::kFieldBoxSide));
  EXPECT_FALSE(win::Field_Enabled(win::kFieldSupercellCells));
  EXPECT_FALSE(win::Field_Enabled(win::kFieldSaveAtoms));

  b_.clear_transcript();
  b_.push_edit({win::kFieldSupercellCells, 1, 1, true});
  b_.push_edit({win::kFieldNumAtoms, 0, 0, 3});
  win::Serve_Messages();
  for (int f : {win::kFieldBoxSide, win::kFieldSupercellCells, win::kFieldSaveAtoms}) {
    SCOPED_TRACE(f);
    EXPECT_TRUE(win::Field_Enabled(f));
  }
  // A changed count: 9 rows, rows 4 to 9 closed.
  EXPECT_EQ(ui::WGridRowCount(win::kFieldAtoms), 9);
  EXPECT_TRUE(atom_row_open(3));
  for (int r = 4; r <= 9; ++r) EXPECT_FALSE(atom_row_open(r)) << r;

  b_.push_edit({win::kFieldSupercellCells, 1, 1, false});
  b_.push_edit({win::kFieldNumAtoms, 0, 0, 12});
  b_.push_edit({win::kFieldDataFile, 1, column(win::kFieldReflist), true});
  win::Serve_Messages();
  EXPECT_FALSE(win::Field_Enabled(win::kFieldBoxSide));
  EXPECT_FALSE(win::Field_Enabled(win::kFieldSaveAtoms));
  EXPECT_EQ(ui::WGridRowCount(win::kFieldAtoms), 12);
  EXPECT_TRUE(atom_row_open(12));
  EXPECT_TRUE(win::State().Job.Reflist);

  b_.push_edit({win::kFieldNumAtoms, 0, 0, 0});
  win::Serve_Messages();
  EXPECT_FALSE(win::Field_Enabled(win::kFieldAtoms));
  EXPECT_FALSE(ui::find_widget(win::kFieldAtoms)->enabled);
}

// What is typed into the form is what the calculation uses: X-rays, a
// 2 x 2 x 2 supercell with its box side, the reflection list.
TEST_F(PowderWindow, FormValuesReachTheCalculation) {
  open_window();
  template_job();
  b_.push_edit({win::kFieldXrays, 0, 0, 1});
  b_.push_edit({win::kFieldSupercellCells, 1, 1, true});
  b_.push_edit({win::kFieldSupercellCells, 1, 2, std::string("0.1")});
  for (int c = 3; c <= 5; ++c) b_.push_edit({win::kFieldSupercellCells, 1, c, std::string("2")});
  b_.push_edit({win::kFieldDataFile, 1, column(win::kFieldReflist), true});
  b_.push_edit({win::kFieldDataFile, 1, column(win::kFieldDataFile), std::string("run1")});
  b_.push_event(ui::Message::menu(win::kCommandCalculate));
  win::Dispatch_Events();
  EXPECT_FALSE(has_box());
  const pw::Powder_Job& job = win::State().Job;
  EXPECT_EQ(job.PPC.Job, 0);
  EXPECT_TRUE(job.Supercell);
  EXPECT_EQ(job.N, (std::array<int, 3>{2, 2, 2}));
  EXPECT_FLOAT_EQ(job.Box_Side, 0.1f);
  EXPECT_TRUE(job.Reflist);
  EXPECT_EQ(win::State().Calc.Atoms.Num_Atoms, 40);
  EXPECT_TRUE(has_line("start detached [\"vellumar\" \"run1.dat\"]"));
  const std::string report = read_file("SrTiO3_Template.powder");
  EXPECT_NE(report.find(" => CALCULATION OF X-RAY POWDER DIFFRACTION PATTERN"), std::string::npos);
  EXPECT_NE(report.find("    SuperCell :   2 x   2 x   2"), std::string::npos);
  EXPECT_NE(report.find("LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)"), std::string::npos);
  EXPECT_TRUE(fs::exists("run1.dat"));
}

// The jobs of examples/powder_pattern open and calculate without a message.
TEST_F(PowderWindow, ExampleJobsOpenAndCalculate) {
  const fs::path examples = fs::path(TAVELOX_EXAMPLES_DIR) / "powder_pattern";
  for (const char* name : {"SrTiO3_Template.tvl", "SrTiO3_supercell.tvl", "srtio3.cif"}) {
    SCOPED_TRACE(name);
    fs::copy_file(examples / name, dir_ / name, fs::copy_options::overwrite_existing);
  }
  open_window();
  win::Dispatch_Events();
  for (const char* name : {"SrTiO3_Template.tvl", "SrTiO3_supercell.tvl", "srtio3.cif"}) {
    SCOPED_TRACE(name);
    b_.clear_transcript();
    win::Load_Job_File((dir_ / name).string());
    b_.push_event(ui::Message::menu(win::kCommandCalculate));
    win::Serve_Messages();
    EXPECT_FALSE(has_box());
    const std::string code = win::Code_Of(name);
    EXPECT_TRUE(fs::exists(code + ".powder"));
    EXPECT_TRUE(has_line("start detached [\"vellumar\" \"" + std::string(win::State().Job.Data_File.trimmed()) + "\"]"));
  }
  // The CIF job, last, sets no supercell switch: it stays on from the job
  // before (3 x 3 x 3, 135 atoms).
  EXPECT_EQ(win::State().Calc.Atoms.Num_Atoms, 135);
  // A job without POWfile writes its own pattern file, not the one of the
  // job opened before it.
  EXPECT_TRUE(fs::exists("SrTiO3_supercell_powpat.dat"));
  EXPECT_TRUE(fs::exists("srtio3_powpat.dat"));
}

TEST_F(PowderWindow, NoAtomsIsRefusedInAnErrorBoxAndNothingIsWritten) {
  open_window();
  template_job();
  b_.push_edit({win::kFieldNumAtoms, 0, 0, 0});
  b_.push_event(ui::Message::menu(win::kCommandCalculate));
  win::Dispatch_Events();
  EXPECT_TRUE(has_line("box \"Error Message\" icon exclamation buttons 0: \"No atoms was defined!\""));
  EXPECT_FALSE(fs::exists("SrTiO3_Template_powpat.dat"));
  EXPECT_FALSE(has_line("start "));
}

// A job whose crystallite sizes give no finite peak width is refused in an
// error box: no pattern file, no report, no plotter.
TEST_F(PowderWindow, SizesWithoutAFiniteWidthAreRefusedAndNothingIsWritten) {
  struct Case {
    const char* name;
    float Ls, Gs;
  };
  const Case cases[] = {{"zero sizes", 0.0f, 0.0f}, {"negative Lorentzian size", -100.0f, 4900.0f}};
  open_window();
  win::Dispatch_Events();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    pw::Powder_Job job;
    pw::Set_Default_Conditions(job);
    job.PPC.Ls = k.Ls;
    job.PPC.Gs = k.Gs;
    std::string msg;
    ASSERT_TRUE(pw::Write_Text_File("sizes.tvl", pw::Job_Template_Lines(job.PPC, "sizes_pat.dat"), msg)) << msg;
    b_.clear_transcript();
    win::Load_Job_File((dir_ / "sizes.tvl").string());
    b_.push_event(ui::Message::menu(win::kCommandCalculate));
    win::Serve_Messages();
    EXPECT_TRUE(
        has_line("box \"Error Message\" icon exclamation buttons 0: \"The Lorentzian and Gaussian sizes must "
                 "be positive numbers giving finite widths: nothing calculated!\""))
        << transcript();
    EXPECT_FALSE(fs::exists("sizes_pat.dat"));
    EXPECT_FALSE(fs::exists("sizes.powder"));
    EXPECT_FALSE(has_line("start "));
  }
}

// A job file whose range does not rise, or whose supercell sizes leave 1 to
// 200, is refused on opening with the file and its line; the form keeps
// what the file says (a size outside the grid's columns left blank, not
// made 1), so Pattern Calculation refuses it too: no file, no plotter.
TEST_F(PowderWindow, JobFileLinesThatGiveNoPatternAreRefusedOnOpeningAndOnCalculation) {
  struct Case {
    const char* name;
    const char* line;
    std::size_t at;  // 0-based place in the template's lines
    bool replaces;   // the line there, or a line put before it
    const char* opening;
    const char* calculation;
  };
  const char* range = "Problem reading Thmin, Step, Thmax parameters!";
  const char* sizes = "Problem reading the SuperCell dimensions!";
  const Case cases[] = {
      {"falling range", "Pattern 150.0 -0.02 5.0", 6, true,
       "Job file bad.tvl, line 7 'Pattern 150.0 -0.02 5.0': the Step must be positive and Thmax above Thmin!", range},
      {"supercell size zero", "SupCel 0 2 2 Y", 10, false,
       "Job file bad.tvl, line 11 'SupCel 0 2 2 Y': the SuperCell dimensions N1, N2, N3 must be 1 to 200!", sizes},
      {"supercell size negative", "SupCel 2 -2 2 N", 10, false,
       "Job file bad.tvl, line 11 'SupCel 2 -2 2 N': the SuperCell dimensions N1, N2, N3 must be 1 to 200!", sizes},
  };
  open_window();
  win::Dispatch_Events();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    pw::Powder_Job job;
    pw::Set_Default_Conditions(job);
    std::vector<std::string> lines = pw::Job_Template_Lines(job.PPC, "bad_powpat.dat");
    if (k.replaces) {
      lines[k.at] = k.line;
    } else {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(k.at), k.line);
    }
    std::string msg;
    ASSERT_TRUE(pw::Write_Text_File("bad.tvl", lines, msg)) << msg;
    b_.clear_transcript();
    win::Load_Job_File((dir_ / "bad.tvl").string());
    EXPECT_TRUE(has_line(std::string("box \"Error Message\" icon exclamation buttons 0: \"") + k.opening + "\""))
        << transcript();
    if (!k.replaces) {
      // The size the file gave is not shown as another one.
      for (int c = 3; c <= 5; ++c) {
        SCOPED_TRACE(c);
        const std::string shown = ui::WGridGetCellString(win::kFieldSupercellCells, c, 1).value_or("?");
        EXPECT_TRUE(shown.empty() || shown == "2") << shown;
      }
    }
    b_.clear_transcript();
    b_.push_event(ui::Message::menu(win::kCommandCalculate));
    win::Serve_Messages();
    EXPECT_TRUE(has_line(std::string("box \"Error Message\" icon exclamation buttons 0: \"") + k.calculation + "\""))
        << transcript();
    EXPECT_FALSE(fs::exists("bad_powpat.dat"));
    EXPECT_FALSE(fs::exists("bad.powder"));
    EXPECT_FALSE(has_line("start "));
  }
}

TEST_F(PowderWindow, AnUnknownSpaceGroupIsReportedAndNothingCalculated) {
  open_window();
  template_job();
  b_.push_edit({1002, 1, 2, std::string("Q 9 z")});
  b_.push_event(ui::Message::menu(win::kCommandCalculate));
  win::Dispatch_Events();
  EXPECT_TRUE(has_line("box \"Error Message\" icon exclamation buttons 0: \"The space group 'Q 9 z' could not be set up"));
  EXPECT_FALSE(fs::exists("SrTiO3_Template_powpat.dat"));
  EXPECT_FALSE(fs::exists("SrTiO3_Template.powder"));
}

TEST_F(PowderWindow, MissingDataFileAndMissingReportHaveTheirMessages) {
  open_window();
  win::State().Job.Data_File = "absent.dat";
  win::Run_Plotter();
  EXPECT_TRUE(has_line("box \"Error Message\" icon exclamation buttons 0: \"Sorry, the file absent.dat was not found\""));
  EXPECT_FALSE(has_line("start "));
  // A blank code (as after Save as ...) looks for ".powder".
  win::State().Job.Code = "";
  win::View_Results();
  EXPECT_TRUE(
      has_line("box \"Information Message\" icon information buttons 0: \"The file .powder does not exist!\""));
}

TEST_F(PowderWindow, PlotterIsStartedOnTheDataFileAsOneArgument) {
  std::ofstream("odd name; rm -rf x.dat") << "x\n";
  win::State().Job.Data_File = "odd name; rm -rf x.dat";
  win::Run_Plotter();
  EXPECT_TRUE(has_line("start detached [\"vellumar\" \"odd name; rm -rf x.dat\"]"));
}

TEST_F(PowderWindow, BrowseShowsTheChosenWorkDirectoryOnlyWhileTheFormIsOpen) {
  open_window();
  fs::create_directories("work");
  const std::string work = (dir_ / "work").string();
  // Locked at start-up: the button acts no more than the field.
  b_.push_directory_answer(work);
  b_.push_event(ui::Message::push_button(win::kMainDialog, win::kButtonBrowse));
  win::Dispatch_Events();
  EXPECT_EQ(ui::WGridGetCellString(win::kFieldDataFile, column(win::kFieldWorkDir), 1).value_or("?"), "");
  // Open: the chosen folder; cancelled: the current directory.
  template_job();
  b_.push_event(ui::Message::push_button(win::kMainDialog, win::kButtonBrowse));
  win::Serve_Messages();
  EXPECT_EQ(ui::WGridGetCellString(win::kFieldDataFile, column(win::kFieldWorkDir), 1).value_or("?"), work);
  EXPECT_TRUE(has_line("Selecting Work Directory for PowderPattern"));
  b_.push_directory_answer(std::nullopt);
  b_.push_event(ui::Message::push_button(win::kMainDialog, win::kButtonBrowse));
  win::Serve_Messages();
  EXPECT_EQ(ui::WGridGetCellString(win::kFieldDataFile, column(win::kFieldWorkDir), 1).value_or("?"), dir_.string());
  // The folder becomes current only when the form is next read.
  b_.push_edit({win::kFieldDataFile, 1, column(win::kFieldWorkDir), work});
  b_.push_event(ui::Message::menu(win::kCommandSave));
  win::Serve_Messages();
  EXPECT_EQ(fs::current_path(), fs::path(work));
  EXPECT_TRUE(fs::exists(fs::path(work) / "SrTiO3_Template.tvl"));
}

TEST(PowderWindowNames, OpenSplitsTheChosenPathIntoFileAndCode) {
  struct Case {
    const char* path;
    char sep;
    const char* file;
    const char* code;
  };
  const Case cases[] = {
      {"C:\\data\\ab.c.tvl", '\\', "ab.c.tvl", "ab.c"},
      {"/home/u/SrTiO3_Template.tvl", '/', "SrTiO3_Template.tvl", "SrTiO3_Template"},
      {"/home/u/noext", '/', "noext", "noext"},
      {"plain.cif", '/', "plain.cif", "plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string file = win::File_Part(c.path, c.sep);
    EXPECT_EQ(file, c.file);
    EXPECT_EQ(win::Code_Of(file), c.code);
  }
}

TEST_F(PowderWindow, SaveAsBlanksTheCodeSoTheNextSaveAsksAgain) {
  open_window();
  template_job();
  b_.push_file_answer((dir_ / "copy.tvl").string());
  b_.push_event(ui::Message::menu(win::kCommandSaveAs));
  b_.push_file_answer(std::nullopt);
  b_.push_event(ui::Message::menu(win::kCommandSave));
  win::Dispatch_Events();
  EXPECT_TRUE(fs::exists("copy.tvl"));
  EXPECT_EQ(win::State().Job.Code.trimmed(), "");
  // Two save selectors: Save as ..., then Save (cancelled, nothing written).
  const auto& t = b_.transcript();
  EXPECT_EQ(std::count_if(t.begin(), t.end(),
                          [](const std::string& l) { return l.starts_with("selector save \"Powder Pattern Calculation\""); }),
            2);
  EXPECT_EQ(read_file("copy.tvl").find("Title  Powder diffraction pattern calculation for SrTiO3\n"), 0u);
}

// A job file chosen in a folder that cannot be written (here under a regular
// file, so that the selector cannot make it current either): an error box
// tells it, nothing is written into the current folder instead, and the job
// keeps its names, so that Save writes the job's own file.
TEST_F(PowderWindow, AJobFileThatCannotBeWrittenIsToldAndNothingLandsElsewhere) {
  struct Case {
    const char* name;
    int command;
  };
  for (const Case& c : {Case{"Template", win::kCommandTemplate}, Case{"Save as", win::kCommandSaveAs}}) {
    SCOPED_TRACE(c.name);
    fs::current_path(dir_);
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    b_.clear_transcript();
    win::Reset_Powder_Window();
    open_window();
    std::ofstream("blocker") << "a file, no folder\n";
    template_job();
    const fs::path chosen = dir_ / "blocker" / "job.tvl";
    b_.push_file_answer(chosen.string());
    b_.push_event(ui::Message::menu(c.command));
    win::Dispatch_Events();
    EXPECT_TRUE(has_box()) << transcript();
    EXPECT_FALSE(fs::exists(dir_ / "job.tvl"));
    EXPECT_EQ(platform::os::list_files(dir_.string(), "job.tvl.tmp*"), std::vector<std::string>{});
    EXPECT_EQ(fs::current_path(), dir_);
    if (c.command == win::kCommandTemplate) {
      // The job open before keeps its code and pattern file.
      EXPECT_EQ(win::State().Job.Code.trimmed(), "SrTiO3_Template");
      EXPECT_EQ(win::State().Job.Data_File.trimmed(), "SrTiO3_Template_powpat.dat");
    }
  }
}

// A CIF job: the structure from the file, the pattern conditions as they
// were before it was opened (only Smax follows them), saved under its code
// as a tvl job.
TEST_F(PowderWindow, CifJobKeepsTheConditionsSetBeforeIt) {
  std::ofstream("srtio3.cif") << "data_srtio3\n"
                                 "_cell_length_a 3.9\n_cell_length_b 3.9\n_cell_length_c 3.9\n"
                                 "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
                                 "_symmetry_space_group_name_H-M 'P m -3 m'\n"
                                 "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                                 "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_B_iso_or_equiv\n"
                                 "_atom_site_occupancy\n"
                                 "Sr Sr 0.5 0.5 0.5 0.44 1.0\nTi Ti 0 0 0 0.34 1.0\nO O 0.5 0 0 0.53 1.0\n";
  open_window();
  pw::Powder_Job& job = win::State().Job;
  b_.push_event(ui::Message::menu(win::kCommandNew));
  win::Dispatch_Events();
  // Conditions that differ from the defaults, as a user would have set them.
  job.PPC.Lambda = 2.4f;
  job.PPC.U = 0.1f;
  job.PPC.Thmin = 5.0f;
  job.PPC.Step = 0.1f;
  job.PPC.Thmax = 150.0f;
  job.PPC.Bkg = 7.0f;
  job.PPC.Ls = 900.0f;
  b_.push_file_answer((dir_ / "srtio3.cif").string());
  b_.push_event(ui::Message::menu(win::kCommandOpen));
  b_.push_event(ui::Message::menu(win::kCommandSave));
  win::Serve_Messages();
  EXPECT_FALSE(has_box());
  EXPECT_EQ(job.Code.trimmed(), "srtio3");
  EXPECT_EQ(job.Atoms.Num_Atoms, 3);
  EXPECT_FLOAT_EQ(job.PPC.Lambda, 2.4f);
  EXPECT_FLOAT_EQ(job.PPC.U, 0.1f);
  EXPECT_FLOAT_EQ(job.PPC.Thmin, 5.0f);
  EXPECT_FLOAT_EQ(job.PPC.Step, 0.1f);
  EXPECT_FLOAT_EQ(job.PPC.Thmax, 150.0f);
  EXPECT_FLOAT_EQ(job.PPC.Bkg, 7.0f);
  EXPECT_FLOAT_EQ(job.PPC.Ls, 900.0f);
  EXPECT_NEAR(job.PPC.Smax, std::sin(80.0 * 3.14159265358979 / 180.0) / 2.4, 1e-6);
  // The CIF occupancies, full sites, come in the library's convention (as
  // the form shows them, to six decimals).
  EXPECT_NEAR(job.Atoms.Atom[0].Occ, 1.0f / 48.0f, 1e-6f);
  EXPECT_NEAR(job.Atoms.Atom[2].Occ, 3.0f / 48.0f, 1e-6f);
  // Saved under its code, in the tvl format, with the conditions.
  const std::string saved = read_file("srtio3.tvl");
  EXPECT_EQ(saved.find("Title  "), 0u);
  EXPECT_NE(saved.find("Spgr P m -3 m\n"), std::string::npos);
  EXPECT_NE(saved.find("Lambda      2.40000\n"), std::string::npos);
  EXPECT_NE(saved.find("Pattern         5.00        0.10      150.00\n"), std::string::npos);
  EXPECT_NE(saved.find("Atom Sr"), std::string::npos);
}

}  // namespace
