// The graph-kind switches as the kit shows them: for each of the seven kinds
// the menu-item states, the tool-bar row and the status-bar part read from
// the headless transcript and the widget table, against the table of menu
// items per kind and the bar lists of the main window. The pictures of the
// program's button bars, written into a folder of the run under the
// temporary folder, are gone with it when the program ends.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_raster.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_quick_view.h"
#include "plot/shell/shell_state.h"
#include "plot/shell/shell_toolbars.h"
#include "plot/views/detector/detector_readout.h"
#include "plot/views/generic/generic_window.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"
#include "testing/test_support_temp_folder.h"

namespace plot::shell {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;

// The menu items per graph kind: one character per kind in the order none,
// single, multi, graph2dcontour, graph3d, graph3dsurf, calculation; E
// enabled, - greyed, blank not changed by the switch.
struct Row {
  std::vector<int> items;
  const char* states;
};
const std::vector<Row>& menu_table() {
  static const std::vector<Row> rows = {
      {{40014, 40016, 40015, 40157}, "EEE----"},
      {{40009, 40122, 40044}, "-EEEEEE"},
      {{40021}, "-EE---E"},
      {{40141}, "--E----"},
      {{40149, 40124, 40115, 40105}, "-EE----"},
      {{40113}, "-------"},
      {{40026}, "--E----"},
      {{40102}, "-EE----"},
      {{40027}, "---EEE-"},
      {{40028}, "--EE-E-"},
      {{40031}, "--E-EE-"},
      {{40125}, "--EEE--"},
      {{40022}, "--EEEE-"},
      {{40023}, "-EE---E"},
      {{40025, 40037}, "-EE----"},
      {{40110, 40151, 40034}, "-EE----"},
      {{40158}, "--E----"},
      {{40006}, "EEE----"},
      {{40042, 40043, 40017, 40089, 40081, 40087, 40088}, "-      "},
      {{40100, 40101, 40123}, "--E----"},
      {{40162, 40163, 40035, 40020}, "-EE----"},
      {{40024}, "-E---- "},
      {{40091}, "-E---- "},
      {{40120}, "-EE--- "},
      {{40154, 40215}, "-EE----"},
  };
  return rows;
}

// The bars without their separators.
std::vector<int> bar(std::initializer_list<int> commands) { return commands; }
const std::vector<int> kNone = bar({40014, 40044, 40122, 40104, 40117, 40129, 40134, 40142, 40135, 40016, 40108,
                                    40112, 40161, 40155, 40188, 40140, 40128, 40132, 40107, 40130, 40019, 40005});
const std::vector<int> kSingle = bar({40014, 40044, 40122, 40095, 40099, 40096, 40097, 40138, 40139, 40110, 40104,
                                      40117, 40129, 40134, 40142, 40135, 40016, 40108, 40112, 40161, 40155, 40188,
                                      40140, 40128, 40132, 40107, 40130, 40019, 40005});
const std::vector<int> kMulti = bar({40014, 40044, 40122, 40027, 40031, 40028, 40125, 40022, 40110, 40104, 40117,
                                     40129, 40134, 40142, 40135, 40016, 40108, 40153, 40161, 40155, 40188, 40143,
                                     40128, 40132, 40107, 40130, 40019, 40005});
const std::vector<int> kFourth = bar({40133, 40106, 40109, 40116, 40118, 40119, 40136, 40137, 40113, 40105, 40021});

std::vector<int> joined(const std::vector<int>& a, const std::vector<int>& b) {
  std::vector<int> r = a;
  r.insert(r.end(), b.begin(), b.end());
  return r;
}

struct KindCase {
  const char* kind;
  int column;
  void (*enter)();
  int first, fourth;
  std::vector<int> buttons;
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.kind; }

const std::vector<KindCase>& cases() {
  static const std::vector<KindCase> c = {
      {"none", 0, [] { Set_Graph_None(); }, 30101, 0, kNone},
      {"single", 1, [] { Set_Graph_Single(); }, 30102, 30104, joined(kSingle, kFourth)},
      {"multi", 2, [] { Set_Graph_Multi(); }, 30103, 30104, joined(kMulti, kFourth)},
      {"graph2dcontour", 3, [] { Set_Graph_2DContour(); }, 30103, 0, kMulti},
      {"graph3d", 4, [] { Set_Graph_3D(); }, 30103, 0, kMulti},
      {"graph3dsurf", 5, [] { Set_Graph_3DSurface(); }, 30103, 0, kMulti},
      // The calculation kind leaves the bars of the kind before (single).
      {"calculation", 6, [] { Set_Graph_Calculation(0); }, 30102, 30104, joined(kSingle, kFourth)},
  };
  return c;
}

class KindTranscript : public ::testing::TestWithParam<KindCase> {
 protected:
  void SetUp() override {
    ui::Reset_Widgets();
    // A menu 30001 holding every item the switches set, one popup.
    ui::MenuItem all;
    all.text = "&All";
    std::vector<int> numbers;
    for (const Row& r : menu_table()) numbers.insert(numbers.end(), r.items.begin(), r.items.end());
    for (int n : {40095, 40099, 40194, 40146, 40150, 40225, 40224, 40096, 40097, 40092, 40180, 40147, 40093, 40094,
                  40008, 40138, 40139, 40159, 40148, 40144, 40145, 40002, 40111})
      numbers.push_back(n);
    for (int n : numbers) {
      ui::MenuItem i;
      i.command = n;
      i.text = "item " + std::to_string(n);
      all.items.push_back(i);
    }
    ui::ResourceTable table;
    table.menus.push_back({30001, {all}});
    ui::set_resources(table);
    ui::WindowOpen({"vellumar", 1200, 800, 30001, 0});
    plot::profile_tools::Reset_Profile_Table();
    views::Reset_Plot_State();
    Reset_Shell_State();
  }
  void TearDown() override {
    ui::Reset_Widgets();
    ui::Reset_Resources();
  }
  ui::HeadlessBackend kit_;
  ui::ScopedBackend scope_{kit_};
};

// The last "menu N enabled on|off" of each item in the transcript.
std::map<int, char> enabled_states(const std::vector<std::string>& lines) {
  std::map<int, char> out;
  for (const std::string& l : lines) {
    std::istringstream in(l);
    std::string word, what, value;
    int item = 0;
    if (!(in >> word >> item >> what >> value) || word != "menu" || what != "enabled") continue;
    out[item] = value == "on" ? 'E' : '-';
  }
  return out;
}

TEST_P(KindTranscript, MenuItemsToolBarsAndStatusFromTheKit) {
  const KindCase& c = GetParam();
  Set_Graph_Single();  // every kind is entered from the one-profile graph
  kit_.clear_transcript();
  c.enter();
  const std::map<int, char> states = enabled_states(kit_.transcript());
  for (const Row& r : menu_table()) {
    const char want = r.states[c.column];
    for (int item : r.items) {
      SCOPED_TRACE(item);
      if (want == ' ') continue;
      const auto it = states.find(item);
      ASSERT_NE(it, states.end()) << "no state sent";
      EXPECT_EQ(it->second, want);
    }
  }
  // The tool-bar row: from the widget table, and the buttons in order.
  const Toolbar_Positions shown = Shown_Toolbars();
  EXPECT_EQ(shown.first, c.first);
  EXPECT_EQ(shown.fourth, c.fourth);
  const ui::Widget* w = ui::find_widget(c.first);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->kind, ui::WidgetKind::ToolBar);
  std::vector<int> commands;
  for (const ui::ToolButton& b : w->buttons) {
    commands.push_back(b.command);
    EXPECT_EQ(b.tip, std::string(Toolbar_Tip(b.command)));
    const auto picture = platform::gfx::read_png(b.bitmap);
    ASSERT_TRUE(picture) << b.bitmap;
    EXPECT_EQ(picture->width(), 16);
  }
  EXPECT_EQ(commands, c.buttons);
  // Buttons follow their menu items: a button the table names shows its state.
  for (int command : commands) {
    for (const Row& r : menu_table()) {
      for (int item : r.items) {
        if (item != command || r.states[c.column] == ' ') continue;
        SCOPED_TRACE(command);
        EXPECT_EQ(states.at(command), r.states[c.column]);
      }
    }
  }
  // Status-bar part 5 names the kind, and the transcript says so.
  EXPECT_EQ(Status_Text(5), c.kind);
  const std::string status_line = "status bar 30100 part 5 " + ui::quoted(c.kind);
  EXPECT_NE(kit_.transcript_text().find(status_line), std::string::npos) << kit_.transcript_text();
  // Releases (and with them the kit's moves) are off after every switch;
  // the move filter of the kind is the shell's.
  ASSERT_NE(kit_.window(ui::kMainWindow), nullptr);
  EXPECT_FALSE(kit_.window(ui::kMainWindow)->tracking);
  EXPECT_NE(kit_.transcript_text().find("tracking 0 off"), std::string::npos);
  EXPECT_EQ(Shell().Mouse_Move, c.column != 0);
  EXPECT_EQ(Shell().Mouse_Press, c.column != 0);
  EXPECT_FALSE(Shell().Mouse_Release);
}

INSTANTIATE_TEST_SUITE_P(Seven, KindTranscript, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<KindCase>& i) { return std::string(i.param.kind); });

TEST_F(KindTranscript, RowIsMadeAgainOnlyWhenItChanges) {
  Set_Graph_Single();
  kit_.clear_transcript();
  Set_Graph_Single();  // already single: the bars stay
  Set_Graph_Calculation(1);
  Set_Graph_Single();
  // Buttons are greyed and enabled with their commands; no bar is removed or made.
  EXPECT_EQ(kit_.transcript_text().find(" removed"), std::string::npos) << kit_.transcript_text();
  EXPECT_EQ(kit_.transcript_text().find("16x16:"), std::string::npos) << kit_.transcript_text();
  Set_Graph_Multi();
  const std::string t = kit_.transcript_text();
  const auto removed = t.find("tool bar 30102 removed");
  const auto made = t.find("tool bar 30103 16x16:");
  ASSERT_NE(removed, std::string::npos) << t;
  ASSERT_NE(made, std::string::npos) << t;
  EXPECT_LT(removed, made);
  // None, then the data kinds: one row at a time.
  Set_Graph_None();
  int rows = 0;
  for (const auto& [id, w] : ui::widgets()) rows += w.kind == ui::WidgetKind::ToolBar ? 1 : 0;
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(Shown_Toolbars().first, 30101);
}

// The pictures of a bar as the widget table holds them (none without the bar).
std::vector<std::string> bar_pictures(int tool_bar) {
  std::vector<std::string> paths;
  if (const ui::Widget* w = ui::find_widget(tool_bar))
    for (const ui::ToolButton& b : w->buttons) paths.push_back(b.bitmap);
  return paths;
}

// A writer of the program's button pictures and the files it wrote.
struct Picture_Case {
  const char* name;
  std::vector<std::string> (*write)();
};
void PrintTo(const Picture_Case& c, std::ostream* os) { *os << c.name; }

const Picture_Case kPictureCases[] = {
    {"MainBars",
     [] {
       std::vector<std::string> paths;
       for (int bar : {30101, 30102, 30103, 30104})
         for (int command : Toolbar_Commands(bar))
           if (command != 0) paths.push_back(Toolbar_Picture(command));
       return paths;
     }},
    {"QuickView",
     [] {
       std::vector<std::string> paths;
       for (const Qv_Tool_Button& b : Qv_Toolbar_Buttons())
         if (b.command != 0) paths.push_back(Qv_Toolbar_Picture(b.command));
       return paths;
     }},
    {"Generic",
     [] {
       std::string message;
       if (!views::generic::Generic_Toolbar_Show(message)) return std::vector<std::string>{};
       return bar_pictures(views::generic::kGenericToolbar);
     }},
    {"Detector",
     [] {
       if (!views::detector::Attach_Detector_Toolbar()) return std::vector<std::string>{};
       return bar_pictures(views::detector::kDetectorToolbar);
     }},
};

// Each writer in a child that ends as the program does (exit), with the
// temporary folder a fresh one of the test: the pictures are there, in a
// folder of the run in it, until the end, and nothing is left of them or
// their folder after it.
class PicturesDeathTest : public ::testing::TestWithParam<Picture_Case> {
 protected:
  void SetUp() override { ui::Reset_Widgets(); }
  void TearDown() override { ui::Reset_Widgets(); }
  tavelox::test_support::Temp_Folder folder_{tavelox::test_support::run_folder_name("shell_pictures_") + "_" +
                                             GetParam().name};
  const fs::path& dir_ = folder_.path();
  tavelox::test_support::Temp_Dir_Redirect redirect_{dir_};
  ui::HeadlessBackend kit_;
  ui::ScopedBackend scope_{kit_};
};

TEST_P(PicturesDeathTest, GoWithTheirFolderWhenTheProgramEnds) {
  EXPECT_EXIT(
      {
        const std::vector<std::string> written = GetParam().write();
        bool there = !written.empty();
        for (const std::string& p : written)
          there = there && fs::path(p).parent_path().parent_path() == dir_ && fs::is_regular_file(p);
        std::exit(there ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  std::string left;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(dir_, ec)) left += " " + e.path().string();
  EXPECT_TRUE(left.empty()) << left;
}

INSTANTIATE_TEST_SUITE_P(Writers, PicturesDeathTest, ::testing::ValuesIn(kPictureCases),
                         [](const ::testing::TestParamInfo<Picture_Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace plot::shell
