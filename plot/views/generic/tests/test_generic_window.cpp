// The generic-graphics window in scripted headless runs: the title screen
// on opening and on an expose with nothing loaded, Open and Reload, the
// refusal of other extensions, Close, Exit, and Export of the histogram as
// PostScript and SVG, rendered by ghostscript and rsvg-convert and compared
// with the golden raster of the histogram (within 3 % of unmatched pixels,
// a pixel matching a neighbour within one pixel and 48 in each channel).
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_raster.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_widgets.h"
#include "plot/views/generic/generic_window.h"
#include "plot/views/generic/tests/test_generic_support.h"

namespace {

namespace fs = std::filesystem;
namespace gfx = platform::gfx;
namespace ui = platform::ui;
using namespace plot::views::generic;
using plot::views::generic::test::fixture;

class GenericWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // A parameterised test's name holds a "/": one folder, not two.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = fs::temp_directory_path() / ("generic_window_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "my.dir");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string path(const std::string& n) const { return (dir_ / n).string(); }
  bool transcript_has(const std::string& text) const {
    const auto& t = kit_.transcript();
    return std::any_of(t.begin(), t.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  // The window's pixels as the headless backend keeps them.
  gfx::Raster shown() const {
    const ui::HeadlessWindow* w = kit_.window(window_);
    // The picture of 1000 x 600 at the window's top-left corner.
    gfx::Raster r(1000, 600);
    for (int y = 0; y < r.height(); ++y)
      for (int x = 0; x < r.width(); ++x) {
        const std::size_t i =
            4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(w->size.width) + static_cast<std::size_t>(x));
        r.set(x, y, gfx::rgb(w->rgba[i], w->rgba[i + 1], w->rgba[i + 2]));
      }
    return r;
  }
  fs::path dir_;
  ui::HeadlessBackend kit_;
  ui::ScopedBackend scope_{kit_};
  int window_ = 1;
};

TEST(GenericExportName, OwnExtensionReplaced) {
  const struct {
    const char* chosen;
    const char* ext;
    const char* want;
  } cases[] = {{"/work/plot.eps", "ps", "/work/plot.ps"},
               {"/work/plot", "svg", "/work/plot.svg"},
               {"/work/my.dir/plot", "ps", "/work/my.dir/plot.ps"},
               {"data.old.txt", "png", "data.old.png"},
               {"C:\\runs\\my.dir\\plot", "ps", "C:\\runs\\my.dir\\plot.ps"}};
  for (const auto& c : cases) EXPECT_EQ(Generic_Export_Name(c.chosen, c.ext), c.want) << c.chosen;
}

TEST_F(GenericWindow, OpensOnTitleScreenAndExposeRedrawsIt) {
  kit_.push_events({ui::Message::expose(window_), ui::Message::menu(kCmdExit)});
  Generic_Graphics_Main();
  EXPECT_TRUE(transcript_has("Generic Graphics on Vellumar"));
  EXPECT_EQ(Generic_State().window, 0);
  // What the window showed is the title screen's golden raster.
  const gfx::Raster r = shown();
  const auto want = gfx::read_png(fixture("TitleScreen.png"));
  ASSERT_TRUE(want);
  ASSERT_EQ(r.width(), want->width());
  ASSERT_EQ(r.height(), want->height());
  EXPECT_EQ(gfx::compare_rasters(r, *want, 0).differing, 0);
}

TEST_F(GenericWindow, OpenReloadCloseAndRefusedExtension) {
  kit_.push_file_answer(fixture("histogram.gdf"));
  kit_.push_file_answer(path("notes.txt"));
    Generic_Graphics_Main(true);
  EXPECT_EQ(Generic_State().N_Plots, 2);
  int status = 5;
  // The second Open picks a .txt file: refused, the curves stay.
  Generic_Graphics_Command(kCmdOpen, status);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(transcript_has("Incompatible format for Graphics representation!"));
  EXPECT_EQ(Generic_State().N_Plots, 2);
  EXPECT_EQ(Generic_State().Data_File_Name, path("notes.txt"));
  // Close blanks the name: Reload then asks for a file (cancelled here).
  Generic_Graphics_Command(kCmdClose, status);
  EXPECT_EQ(Generic_State().N_Plots, 0);
  kit_.push_file_answer(std::nullopt);
  Generic_Graphics_Command(kCmdReload, status);
  EXPECT_EQ(status, 1);
  Generic_Graphics_Command(kCmdExit, status);
  EXPECT_EQ(status, -1);
}

// The selection dialog of a .seq file: the x box moves, y boxes with their
// flags become curves, a 41st y box is taken back with the message.
TEST_F(GenericWindow, SeqSelectionDialogMakesTheCurves) {
  ui::set_resources({{}, {Generic_Seq_Dialog_Resource()}});
  Set_Seq_Selection_Dialog(&Seq_Selection_Dialog_Run);
  kit_.push_edit({1633, 2, 1, true});   // x: Global Chi**2 only
  kit_.push_edit({1633, 1, 1, true});   // back to Temperature only
  kit_.push_edit({1634, 3, 1, true});   // y: R_Bragg(%)
  kit_.push_edit({1634, 3, 3, true});   // with error bars
  kit_.push_edit({1634, 7, 1, true});   // y: Cell_c
  kit_.push_edit({1634, 7, 5, true});   // with a legend
  kit_.push_event(ui::Message::push_button(kDialogSeqSelection, ui::kButtonOk));
  std::string message;
  ASSERT_EQ(Read_Sequential_File(fixture("sequential.seq"), true, message), 0) << message;
  const Generic_Graphics_State& g = Generic_State();
  ASSERT_EQ(g.N_Plots, 2);
  EXPECT_EQ(g.Seq_Selection[0].x, 1);
  EXPECT_EQ(g.Seq_Selection[1].x, 0);
  EXPECT_EQ(g.Legend_Text[0], "R_Bragg(%)");
  EXPECT_EQ(g.Legend_Text[1], "Cell_c");
  EXPECT_TRUE(g.Show_Errbar[0]);
  EXPECT_TRUE(g.Show_Legend[1]);
  EXPECT_FLOAT_EQ(g.x(2, 0), 30.0f);
  EXPECT_FLOAT_EQ(g.y(1, 0), 4.80f);
  EXPECT_FLOAT_EQ(g.y(2, 1), 7.1060f);
}

TEST_F(GenericWindow, SeqSelectionDialogRefusesFortyFirstCurve) {
  std::vector<std::string> lines{"NEW_REFINEMENT many", "NUMPAR 45", "N_PATT 1", "NPHASE 1", "T_SAMPLE = 5",
                                 "GLOBAL_CHI_2 1.0", "P R_Bragg(%): 1 0", "P R_F(%): 1 0", "P Scale: 1 0"};
  for (int k = 1; k <= 45; ++k) lines.push_back(std::to_string(k) + " p" + std::to_string(k) + " 1.0 0.1");
  ui::set_resources({{}, {Generic_Seq_Dialog_Resource()}});
  Set_Seq_Selection_Dialog(&Seq_Selection_Dialog_Run);
  for (int r = 2; r <= 42; ++r) kit_.push_edit({1634, r, 1, true});
  kit_.push_event(ui::Message::push_button(kDialogSeqSelection, ui::kButtonOk));
  std::string message;
  ASSERT_EQ(Read_Sequential_Lines(lines, true, "many.seq", message), 0) << message;
  EXPECT_TRUE(transcript_has("Maximum number of curves attained!"));
  EXPECT_EQ(Generic_State().N_Plots, 40);
  EXPECT_EQ(Generic_State().Seq_Selection[41].y, 0);
}

// The names columns of both grids are as wide as the longest quantity's
// name, so that no name is cut on screen (a column of no declared length
// is as narrow as its caption).
TEST_F(GenericWindow, SeqSelectionNameColumnsHoldTheLongestName) {
  const std::string longest = "Occupancy_of_the_second_oxygen_site_O2b";
  const std::vector<std::string> lines{
      "NEW_REFINEMENT wide",      "NUMPAR 2",          "N_PATT 1",      "NPHASE 1",     "T_SAMPLE = 5",
      "GLOBAL_CHI_2 1.0",         "P R_Bragg(%): 1 0", "P R_F(%): 1 0", "P Scale: 1 0", "1 Cell_a 5.43 0.01",
      "2 " + longest + " 0.5 0.1"};
  ui::set_resources({{}, {Generic_Seq_Dialog_Resource()}});
  Set_Seq_Selection_Dialog(&Seq_Selection_Dialog_Run);
  kit_.push_event(ui::Message::push_button(kDialogSeqSelection, ui::kButtonCancel));
  std::string message;
  Read_Sequential_Lines(lines, true, "wide.seq", message);
  ASSERT_TRUE(transcript_has("text \"" + longest + "\"")) << "the name is in the grids";
  int columns = 0;
  for (const std::string& l : kit_.transcript()) {
    if (l.rfind("grid ", 0) != 0 || l.find(" columns, ") == std::string::npos) continue;
    const std::size_t at = l.find("text \"Name\"");
    if (at == std::string::npos) continue;
    ++columns;
    const std::size_t length = l.find("length ", at);
    ASSERT_NE(length, std::string::npos) << l;
    EXPECT_GE(std::stoi(l.substr(length + 7)), static_cast<int>(longest.size())) << l;
  }
  EXPECT_EQ(columns, 2) << "the x and the y grid";
}

TEST_F(GenericWindow, SeqSelectionDialogCancelled) {
  ui::set_resources({{}, {Generic_Seq_Dialog_Resource()}});
  Set_Seq_Selection_Dialog(&Seq_Selection_Dialog_Run);
  kit_.push_event(ui::Message::push_button(kDialogSeqSelection, ui::kButtonCancel));
  std::string message;
  EXPECT_EQ(Read_Sequential_File(fixture("sequential.seq"), true, message), 1);
  EXPECT_EQ(Generic_State().N_Plots, 0);
}

struct Renderer {
  const char* name;
  int command;
  const char* extension;
  std::vector<std::string> (*argv)(const std::string& in, const std::string& out);
};
void PrintTo(const Renderer& r, std::ostream* os) { *os << r.name; }

bool close_colour(gfx::Colour a, gfx::Colour b) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(static_cast<int>((a >> s) & 255u) - static_cast<int>((b >> s) & 255u)) > 48) return false;
  return true;
}
double unmatched(const gfx::Raster& a, const gfx::Raster& b) {
  long missed = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx)
          found = b.contains(x + dx, y + dy) && close_colour(a.at(x, y), b.at(x + dx, y + dy));
      missed += !found;
    }
  return static_cast<double>(missed) / static_cast<double>(std::max(1, a.width() * a.height()));
}

class GenericExport : public GenericWindow, public ::testing::WithParamInterface<Renderer> {};

TEST_P(GenericExport, RenderedCopyMatchesGoldenHistogram) {
  const Renderer& r = GetParam();
  // The chosen name's own extension is replaced; the folder's point stays.
  kit_.push_file_answer(fixture("histogram.gdf"));
  kit_.push_file_answer(path("my.dir/plot.eps"));
  kit_.push_events({ui::Message::menu(r.command), ui::Message::menu(kCmdExit)});
  Generic_Graphics_Main(true);
  const std::string out = path(std::string("my.dir/plot.") + r.extension);
  ASSERT_TRUE(fs::exists(out)) << out;
  for (const auto& e : fs::directory_iterator(dir_ / "my.dir"))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  const auto run = platform::os::start_program(r.argv(out, path("back.png")), platform::os::Wait::ForExit);
  ASSERT_TRUE(run.started) << r.name << " is not installed (scripts/check.sh installs it)";
  ASSERT_EQ(run.exit_status, 0);
  std::string error;
  const auto want = gfx::read_png(fixture("Histogram.png"), &error);
  ASSERT_TRUE(want) << error;
  const auto got = gfx::read_png(path("back.png"), &error);
  ASSERT_TRUE(got) << error;
  ASSERT_EQ(got->width(), want->width());
  ASSERT_EQ(got->height(), want->height());
  EXPECT_LE(unmatched(*want, *got), 0.03);
  EXPECT_LE(unmatched(*got, *want), 0.03);
}

std::vector<std::string> ghostscript(const std::string& in, const std::string& out) {
  return {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r72", "-sOutputFile=" + out, in};
}
std::vector<std::string> rsvg(const std::string& in, const std::string& out) {
  return {"rsvg-convert", "-f", "png", "-o", out, in};
}

INSTANTIATE_TEST_SUITE_P(Renderers, GenericExport,
                         ::testing::Values(Renderer{"ghostscript", kCmdExportPs, "ps", ghostscript},
                                           Renderer{"rsvg", kCmdExportSvg, "svg", rsvg}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace

namespace {

// ---- The tool bar and Print

std::vector<std::string> g_hook_calls;
// What the frame holds when the enter and leave hooks run.
void hook_enter() {
  g_hook_calls.push_back(std::string("enter ") + (ui::find_widget(kGenericToolbar) != nullptr ? "bar" : "no bar"));
}
void hook_leave() {
  g_hook_calls.push_back(std::string("leave ") + (ui::find_widget(kGenericToolbar) != nullptr ? "bar" : "no bar"));
}

TEST_F(GenericWindow, ToolBarStandsOnTheFrameWhileTheWindowIsOpen) {
  g_hook_calls.clear();
  Generic_Window_Hooks hooks;
  hooks.enter = &hook_enter;
  hooks.leave = &hook_leave;
  Set_Generic_Window_Hooks(hooks);
  kit_.push_events({ui::Message::expose(window_), ui::Message::menu(kCmdExit)});
  Generic_Graphics_Main();
  // The buttons in their order with their tips; separators are not kept.
  EXPECT_TRUE(transcript_has("30108 16x16: 40200 \"Open a generic graphics file\" 40203 \"Close a generic graphics "
                             "file\" 40198 \"Reload Information for plots\" 40201 \"Print the plot\" 40205 \"Exit from "
                             "generic graphics mode\""))
      << kit_.transcript_text();
  // The main window's bar goes before the window's own comes, and comes back
  // after it has gone.
  ASSERT_EQ(g_hook_calls.size(), 2u);
  EXPECT_EQ(g_hook_calls[0], "enter no bar");
  EXPECT_EQ(g_hook_calls[1], "leave no bar");
  EXPECT_EQ(ui::find_widget(kGenericToolbar), nullptr);
}

TEST_F(GenericWindow, ToolBarButtonsAreTheMenuCommands) {
  // Every button sends a command the window carries out.
  const Generic_Tool_Button want[] = {{kCmdOpen, "Open a generic graphics file"},
                                      {kCmdClose, "Close a generic graphics file"},
                                      {kCmdReload, "Reload Information for plots"},
                                      {0, ""},
                                      {kCmdPrint, "Print the plot"},
                                      {0, ""},
                                      {kCmdExit, "Exit from generic graphics mode"}};
  const auto got = Generic_Toolbar_Buttons();
  ASSERT_EQ(got.size(), std::size(want));
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].command, want[i].command);
    EXPECT_STREQ(got[i].tip, want[i].tip);
  }
  // Reload is on the tool bar; the menu has it too (the frame's menu is the
  // only way to it on a kit without tool bars).
  const ui::MenuResource menu = Generic_Menu();
  for (const Generic_Tool_Button& b : want) {
    if (b.command != 0) {
      EXPECT_NE(ui::find_command(menu, b.command), nullptr) << b.command;
    }
  }
}

struct Print_Case {
  const char* name;
  const char* command;  // typed into the dialog
  int button;
  bool printed;
  const char* start;    // the start line's beginning ("" none)
  const char* message;  // "" none
};
void PrintTo(const Print_Case& c, std::ostream* os) { *os << c.name; }

class GenericPrint : public GenericWindow, public ::testing::WithParamInterface<Print_Case> {};

TEST_P(GenericPrint, OptionsDialogThenThePrintCommand) {
  const Print_Case& c = GetParam();
  ui::set_resources({{}, {Generic_Print_Dialog_Resource()}});
  platform::os::ScopedProcessRunner runner(kit_.process_runner());
  kit_.push_dialog_answer({kDialogPrintOptions, {{kPrintCommandField, std::string(c.command)}}, c.button});
  std::string message;
  EXPECT_EQ(Print_Generic_Graph(message), c.printed);
  EXPECT_EQ(message, c.message);
  if (*c.start != 0) {
    EXPECT_TRUE(transcript_has(c.start)) << kit_.transcript_text();
    // The spooler is given the file in the temporary folder, gone once printed.
    EXPECT_TRUE(transcript_has("\"" + Generic_Print_File() + "\"]")) << kit_.transcript_text();
    EXPECT_FALSE(fs::exists(Generic_Print_File()));
    EXPECT_EQ(Generic_Print_Command(), c.command);
  } else {
    EXPECT_FALSE(transcript_has("start ")) << kit_.transcript_text();
    EXPECT_EQ(Generic_Print_Command(), "lpr");
  }
  EXPECT_TRUE(transcript_has("\"Print Options\"")) << kit_.transcript_text();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GenericPrint,
    ::testing::Values(Print_Case{"Printed", "lp -d lab", ui::kButtonOk, true, "start waited [\"lp\" \"-d\" \"lab\" \"", ""},
                      Print_Case{"Cancelled", "lp -d lab", ui::kButtonCancel, false, "", ""},
                      Print_Case{"BlankCommand", "   ", ui::kButtonOk, false, "",
                                 "No print command given: the plot is not printed"}),
    [](const ::testing::TestParamInfo<Print_Case>& i) { return std::string(i.param.name); });

TEST_F(GenericWindow, FailedPrintCommandKeepsThePostScriptAndSaysWhere) {
  ui::set_resources({{}, {Generic_Print_Dialog_Resource()}});
  platform::os::ScopedProcessRunner runner(kit_.process_runner());
  kit_.push_dialog_answer({kDialogPrintOptions, {{kPrintCommandField, std::string("lp")}}, ui::kButtonOk});
  kit_.push_exit_status(3);
  std::string message;
  EXPECT_FALSE(Print_Generic_Graph(message));
  EXPECT_NE(message.find("failed (exit status 3)"), std::string::npos) << message;
  EXPECT_NE(message.find(Generic_Print_File()), std::string::npos) << message;
  EXPECT_TRUE(fs::exists(Generic_Print_File()));
  std::error_code ec;
  fs::remove(Generic_Print_File(), ec);
}

TEST_F(GenericWindow, PrintMenuCommandShowsTheOptionsDialog) {
  ui::set_resources({{}, {Generic_Print_Dialog_Resource()}});
  platform::os::ScopedProcessRunner runner(kit_.process_runner());
  kit_.push_dialog_answer({kDialogPrintOptions, {{kPrintCommandField, std::string("myprint")}}, ui::kButtonOk});
  int status = 5;
  Generic_Graphics_Command(kCmdPrint, status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(transcript_has("start waited [\"myprint\" \"")) << kit_.transcript_text();
}

}  // namespace
