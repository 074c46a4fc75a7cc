// The widgets on wxWidgets under a real X server (run under xvfb-run; CTest
// label gui): each kind is opened, driven by the toolkit's own events posted
// to its control, read back from the control, and closed. Puts by the
// program raise no message here either. Without a display the tests skip.
// No native modal dialog is opened.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "platform/ui/ui_wx_backend.h"
#include "test_ui_support.h"
#include "testing/test_support_temp_folder.h"

namespace platform::ui {
namespace {

namespace fs = std::filesystem;

bool toolkit() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  static char name[] = "ui_wx_widget_tests";
  static char* argv[] = {name, nullptr};
  return wx::start_toolkit(1, argv);
}

std::string data(const char* name) { return std::string(UI_TEST_PICTURES) + "/" + name; }

class UiWxWidgets : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!toolkit()) GTEST_SKIP() << "no X display (run under xvfb-run)";
    set_resources(test::refinement_resources());
    b_ = std::make_unique<wx::WxBackend>();
    use_ = std::make_unique<ScopedBackend>(*b_);
    WindowOpen({"Zenthrop widgets", 700, 500, 30001, 0});
    b_->pump(100);
  }
  void TearDown() override {
    if (!b_) return;
    Reset_Widgets();
    use_.reset();
    b_.reset();
  }
  // The next message of one of the widget types (menu commands too), served
  // from the toolkit for at most two seconds; a close request otherwise.
  Message next_widget_message() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
      b_->pump(20);
      while (b_->queued_messages() > 0) {
        const Message m = wait_message();
        if (m.type != MessageType::Resize && m.type != MessageType::Expose) return m;
      }
    }
    return Message::close();
  }
  // Resize and paint messages left aside, how many messages wait.
  int waiting_widget_messages() {
    b_->pump(100);
    int n = 0;
    while (b_->queued_messages() > 0) {
      const Message m = wait_message();
      if (m.type != MessageType::Resize && m.type != MessageType::Expose) ++n;
    }
    return n;
  }
  std::unique_ptr<wx::WxBackend> b_;
  std::unique_ptr<ScopedBackend> use_;
};

GridColumn column(CellKind kind, std::string caption, std::string format = {}) {
  GridColumn c;
  c.kind = kind;
  c.caption = std::move(caption);
  c.format = std::move(format);
  return c;
}

// A control of a test dialog's resource.
void add_control(DialogResource& d, int number, ControlKind kind, const char* caption, int beside = 0) {
  ControlResource c;
  c.number = number;
  c.kind = kind;
  c.caption = caption;
  c.beside = beside;
  d.controls.push_back(c);
}

TEST_F(UiWxWidgets, GridPutsRaiseNoMessageAndEditsComeBackWithTheirCell) {
  GridColumn options = column(CellKind::Option, "Kind");
  options.options = {"Gaussian", "Lorentzian"};
  ASSERT_TRUE(WGridCreate(119, 1182,
                          {column(CellKind::Text, "Symbol"), column(CellKind::Integer, "N"),
                           column(CellKind::Real, "Low bound", "(f12.2)"), column(CellKind::CheckBox, "Refine"),
                           options},
                          3, 830));
  // A fill by the program: no message at all.
  for (int r = 1; r <= 3; ++r) {
    ASSERT_TRUE(WGridLabelRow(1182, r, "Region " + std::to_string(r)));
    ASSERT_TRUE(WGridPutCellString(1182, 1, r, "\xb5" + std::to_string(r)));
    ASSERT_TRUE(WGridPutCellInteger(1182, 2, r, r * 10));
    ASSERT_TRUE(WGridPutCellReal(1182, 3, r, r + 0.125));
    ASSERT_TRUE(WGridPutCellCheckBox(1182, 4, r, r == 2));
    ASSERT_TRUE(WGridPutCellOption(1182, 5, r, 2));
  }
  ASSERT_TRUE(WGridColourCell(1182, 3, 1, 0x0000FF, 0xFFFF00));
  ASSERT_TRUE(WGridStateCell(1182, 1, 2, true));
  EXPECT_EQ(waiting_widget_messages(), 0);
  EXPECT_EQ(b_->control_text(1182), "3x5");
  EXPECT_EQ(b_->control_text(1182, 2, 0), "Region 2");
  EXPECT_EQ(b_->control_text(1182, 0, 3), "Low bound");
  EXPECT_EQ(b_->control_text(1182, 1, 1), "\xb5" "1");  // Latin-1 in, Latin-1 out
  EXPECT_EQ(b_->control_text(1182, 3, 2), "30");
  EXPECT_EQ(b_->control_text(1182, 1, 3), "        1.12");  // 1.125 in (f12.2), as the model shows it
  EXPECT_EQ(b_->control_text(1182, 2, 4), "1");
  EXPECT_EQ(b_->control_text(1182, 1, 4), "");
  EXPECT_EQ(b_->control_text(1182, 1, 5), "Lorentzian");
  EXPECT_EQ(b_->cell_foreground(1182, 1, 3), 0x0000FF);
  EXPECT_EQ(b_->cell_background(1182, 1, 3), 0xFFFF00);
  EXPECT_TRUE(b_->cell_read_only(1182, 2, 1));
  EXPECT_FALSE(b_->cell_read_only(1182, 1, 1));

  // The user types into a cell and ticks a box: field-changed messages with
  // the cell, and the model follows.
  ASSERT_TRUE(b_->post_user_event({1182, 2, 3, std::string("41.5")}));
  const Message m = next_widget_message();
  EXPECT_EQ(m.type, kMessageFieldChanged);
  EXPECT_EQ(m.window, 119);
  EXPECT_EQ(m.current, 1182);
  EXPECT_EQ(cell_row(m.cell), 2);
  EXPECT_EQ(cell_column(m.cell), 3);
  EXPECT_DOUBLE_EQ(*WGridGetCellReal(1182, 3, 2), 41.5);
  ASSERT_TRUE(b_->post_user_event({1182, 3, 4, true}));
  const Message box = next_widget_message();
  EXPECT_EQ(box.previous, 1182);
  EXPECT_EQ(cell_column(box.cell), 4);
  EXPECT_EQ(WGridGetCellCheckBox(1182, 4, 3), true);
  ASSERT_TRUE(b_->post_user_event({1182, 1, 5, 1}));
  EXPECT_EQ(cell_column(next_widget_message().cell), 5);
  EXPECT_EQ(WGridGetCellOption(1182, 5, 1), 1);
  EXPECT_FALSE(b_->post_user_event({1182, 2, 1, std::string("x")}));  // read-only

  // More rows keep the kept ones; fewer drop the rest.
  ASSERT_TRUE(WGridRows(1182, 830));
  EXPECT_EQ(b_->control_text(1182), "830x5");
  EXPECT_EQ(b_->control_text(1182, 3, 2), "30");
  EXPECT_EQ(b_->control_text(1182, 600, 2), "");
  ASSERT_TRUE(WGridRows(1182, 2));
  EXPECT_EQ(b_->control_text(1182), "2x5");
  EXPECT_EQ(b_->control_text(1182, 2, 3), "41.5");
  EXPECT_EQ(waiting_widget_messages(), 0);
  ASSERT_TRUE(remove_widget(1182));
  EXPECT_EQ(b_->control_text(1182), "");
}

TEST_F(UiWxWidgets, TabPagesSendTabChangedMessages) {
  ASSERT_TRUE(WTabsCreate(150, 1500, {151, 152, 153}, {"Pattern 1", "Pattern 2", "Phase \xc5"}));
  ASSERT_TRUE(WSpinCreate(152, 1520, 0, 9, 1));  // a control on the second page
  ASSERT_TRUE(WTabsSelect(1500, 3));
  EXPECT_EQ(waiting_widget_messages(), 0);
  EXPECT_EQ(b_->control_text(1500), "3");
  ASSERT_TRUE(b_->post_user_event({1500, 0, 0, 2}));
  const Message m = next_widget_message();
  EXPECT_EQ(m.type, kMessageTabChanged);
  EXPECT_EQ(m.previous, 3);
  EXPECT_EQ(m.value, 2);
  EXPECT_EQ(WGetValue(1500), 2);
  EXPECT_EQ(b_->control_text(1520), "1");
  ASSERT_TRUE(remove_widget(1520));
  ASSERT_TRUE(remove_widget(1500));
}

struct WxRangedCase {
  const char* name;
  WidgetKind kind;
};
void PrintTo(const WxRangedCase& c, std::ostream* os) { *os << c.name; }
class UiWxRanged : public UiWxWidgets, public ::testing::WithParamInterface<WxRangedCase> {};

TEST_P(UiWxRanged, RangesAndValuesReachTheControl) {
  const WidgetKind k = GetParam().kind;
  ASSERT_TRUE(k == WidgetKind::Spin       ? WSpinCreate(146, 1230, 0, 50, 5)
              : k == WidgetKind::TrackBar ? WTrackBarCreate(146, 1230, 0, 50, 5)
                                          : WProgressCreate(146, 1230, 10, 60));
  ASSERT_TRUE(WPutValue(1230, 40));
  EXPECT_FALSE(WPutValue(1230, 61));
  EXPECT_EQ(waiting_widget_messages(), 0);
  if (k == WidgetKind::Progress) {
    EXPECT_EQ(b_->control_text(1230), "40 of 60");
    EXPECT_FALSE(b_->post_user_event({1230, 0, 0, 20}));
  } else {
    EXPECT_EQ(b_->control_text(1230), "40");
    ASSERT_TRUE(WPutRange(1230, 0, 30));
    EXPECT_EQ(b_->control_text(1230), "30");
    ASSERT_TRUE(b_->post_user_event({1230, 0, 0, 12}));
    const Message m = next_widget_message();
    EXPECT_EQ(m.type, kMessageFieldChanged);
    EXPECT_EQ(m.current, 1230);
    EXPECT_EQ(WGetValue(1230), 12);
  }
  ASSERT_TRUE(remove_widget(1230));
}

const WxRangedCase kWxRanged[] = {{"Spin", WidgetKind::Spin}, {"TrackBar", WidgetKind::TrackBar},
                                  {"Progress", WidgetKind::Progress}};
INSTANTIATE_TEST_SUITE_P(Table, UiWxRanged, ::testing::ValuesIn(kWxRanged),
                         [](const ::testing::TestParamInfo<WxRangedCase>& i) { return std::string(i.param.name); });

class UiWxChoices : public UiWxWidgets, public ::testing::WithParamInterface<WxRangedCase> {};

TEST_P(UiWxChoices, SelectionsReachTheControlAndChangesComeBack) {
  ASSERT_TRUE(WListCreate(146, 1220, GetParam().kind, {"Simulated annealing", "Local", "\xb5-Both"}));
  ASSERT_TRUE(WListSelect(1220, 2));
  EXPECT_EQ(waiting_widget_messages(), 0);
  EXPECT_EQ(b_->control_text(1220), "Local");
  ASSERT_TRUE(b_->post_user_event({1220, 0, 0, 3}));
  const Message m = next_widget_message();
  EXPECT_EQ(m.type, kMessageFieldChanged);
  EXPECT_EQ(m.current, 1220);
  EXPECT_EQ(WListSelectedText(1220), "\xb5-Both");
  EXPECT_EQ(b_->control_text(1220), "\xb5-Both");
  ASSERT_TRUE(WListItems(1220, {"A", "B"}));
  ASSERT_TRUE(WListSelect(1220, 2));
  EXPECT_EQ(b_->control_text(1220), "B");
  EXPECT_EQ(waiting_widget_messages(), 0);
  ASSERT_TRUE(remove_widget(1220));
}

const WxRangedCase kWxChoices[] = {{"List", WidgetKind::List}, {"Combo", WidgetKind::Combo},
                                   {"Radio", WidgetKind::Radio}};
INSTANTIATE_TEST_SUITE_P(Table, UiWxChoices, ::testing::ValuesIn(kWxChoices),
                         [](const ::testing::TestParamInfo<WxRangedCase>& i) { return std::string(i.param.name); });

TEST_F(UiWxWidgets, TreeItemsParentsSelectionExpansionAndRefill) {
  ASSERT_TRUE(WTreeCreate(0, 700));
  ASSERT_TRUE(WTreeAdd(700, 1, 0, "Phase 1"));
  ASSERT_TRUE(WTreeAdd(700, 11, 1, "Fe1"));
  ASSERT_TRUE(WTreeAdd(700, 12, 1, "O\xc5"));
  ASSERT_TRUE(WTreeAdd(700, 2, 0, "Phase 2"));
  ASSERT_TRUE(WTreeAdd(700, 21, 2, "Mn1"));
  ASSERT_TRUE(WTreeExpand(700, 1, true));
  ASSERT_TRUE(WTreeSelect(700, 12));
  EXPECT_EQ(waiting_widget_messages(), 0);  // the program's selection is no user's
  EXPECT_EQ(b_->control_text(700), "12");
  EXPECT_EQ(b_->control_text(700, 12), "O\xc5 under 1");
  EXPECT_EQ(b_->control_text(700, 21), "Mn1 under 2");
  EXPECT_TRUE(b_->tree_expanded(700, 1));
  EXPECT_FALSE(b_->tree_expanded(700, 2));
  ASSERT_TRUE(b_->post_user_event({700, 0, 0, 21}));
  const Message m = next_widget_message();
  EXPECT_EQ(m.type, kMessageFieldChanged);
  EXPECT_EQ(m.current, 700);
  EXPECT_EQ(WGetValue(700), 21);
  ASSERT_TRUE(WTreeClear(700));
  ASSERT_TRUE(WTreeAdd(700, 5, 0, "Refilled"));
  EXPECT_EQ(b_->control_text(700, 5), "Refilled under 0");
  EXPECT_EQ(b_->control_text(700, 11), "");
  EXPECT_EQ(waiting_widget_messages(), 0);
  ASSERT_TRUE(remove_widget(700));
}

TEST_F(UiWxWidgets, APictureFieldShowsThePng) {
  ASSERT_TRUE(WPictureCreate(101, 1050));
  ASSERT_TRUE(WPictureLoad(1050, data("picture40x30.png")));
  b_->pump(100);
  EXPECT_EQ(b_->control_text(1050), "40x30");
  ASSERT_TRUE(remove_widget(1050));
}

// Tool bar and status bar in the main window: a click arrives as the
// button's menu command; status bars of 3 and of 8 parts.
TEST_F(UiWxWidgets, ToolBarClicksAreMenuCommandsAndStatusBarsHaveTheirParts) {
  ASSERT_TRUE(WToolBarCreate(800, 24, {{40001, data("tool24_open.png"), "Load VMF File"},
                                       {40003, data("tool24_run.png"), "Run"}}));
  ASSERT_TRUE(WStatusBarCreate(810, {-2, 120, -1}));
  ASSERT_TRUE(WStatusBarPutText(810, 1, "Ready"));
  ASSERT_TRUE(WStatusBarPutText(810, 3, "Pattern \xb5"));
  b_->pump(100);
  EXPECT_EQ(b_->control_text(800), "40001 Load VMF File 24x24;40003 Run 24x24;");
  EXPECT_EQ(b_->status_parts(), 3);
  EXPECT_EQ(b_->control_text(810, 3), "Pattern \xb5");
  ASSERT_TRUE(b_->post_user_event({800, 0, 0, 40003}));
  EXPECT_EQ(next_widget_message(), Message::menu(40003));
  ASSERT_TRUE(remove_widget(810));
  ASSERT_TRUE(WStatusBarCreate(811, {80, 80, 80, 80, 80, 80, 80, -1}));
  for (int p = 1; p <= 8; ++p) ASSERT_TRUE(WStatusBarPutText(811, p, "part " + std::to_string(p)));
  EXPECT_EQ(b_->status_parts(), 8);
  EXPECT_EQ(b_->control_text(811, 8), "part 8");
  EXPECT_EQ(waiting_widget_messages(), 0);
  ASSERT_TRUE(remove_widget(800));
  ASSERT_TRUE(WToolBarCreate(801, 16, {{40004, data("tool16_help.png"), "Exit"}}));
  EXPECT_EQ(b_->control_text(801), "40004 Exit 16x16;");
  ASSERT_TRUE(remove_widget(801));
  ASSERT_TRUE(remove_widget(811));
}

// A child window's own tool bar beside the main window's: its clicks come
// addressed to the child, greying reaches its tool, and removing the bar
// before the window closes leaves the main bar alone.
TEST_F(UiWxWidgets, AChildWindowCarriesItsOwnToolBar) {
  ASSERT_TRUE(WToolBarCreate(800, 24, {{40001, data("tool24_open.png"), "Load VMF File"}}));
  const int child = b_->open_child_window("Child with a bar", 300);
  ASSERT_TRUE(WWindowToolBarCreate(child, 805, 16, {{40127, data("tool16_help.png"), "Directory"},
                                                    {0, "", ""},
                                                    {40131, data("tool16_help.png"), "Next"}}));
  b_->pump(100);
  EXPECT_EQ(b_->control_text(805), "40127 Directory 16x16;40131 Next 16x16;");
  EXPECT_EQ(b_->control_text(800), "40001 Load VMF File 24x24;");
  ASSERT_TRUE(WToolButtonEnable(40131, false));
  EXPECT_FALSE(b_->tool_enabled(40131));
  EXPECT_TRUE(b_->tool_enabled(40127));
  EXPECT_FALSE(b_->post_user_event({805, 0, 0, 40131}));  // greyed
  ASSERT_TRUE(b_->post_user_event({805, 0, 0, 40127}));
  Message want = Message::menu(40127);
  want.window = child;
  EXPECT_EQ(next_widget_message(), want);
  ASSERT_TRUE(b_->post_user_event({800, 0, 0, 40001}));
  EXPECT_EQ(next_widget_message(), Message::menu(40001));
  ASSERT_TRUE(remove_widget(805));
  b_->close_child_window(child);
  b_->pump(100);
  EXPECT_EQ(b_->control_text(800), "40001 Load VMF File 24x24;");
  ASSERT_TRUE(remove_widget(800));
}

// A child window's own status bar on its frame beside the main window's:
// its parts and texts read back from the control, the main bar's parts
// unchanged; the frame's close box does not take the bar away behind the
// program's back; removing the bar before the window closes leaves the
// main bar alone.
TEST_F(UiWxWidgets, AChildWindowCarriesItsOwnStatusBar) {
  ASSERT_TRUE(WStatusBarCreate(810, {-2, 120, -1}));
  ASSERT_TRUE(WStatusBarPutText(810, 1, "Main"));
  const int child = b_->open_child_window("Child with a status bar", 400);
  ASSERT_TRUE(WWindowStatusBarCreate(child, 815, {750, 80, 100, -1}));
  ASSERT_TRUE(WStatusBarPutText(815, 1, "/data/a.prf Temperature: 295.00 K"));
  ASSERT_TRUE(WStatusBarPutText(815, 2, "( 001 / 002 )"));
  ASSERT_TRUE(WStatusBarPutText(815, 3, "X= 12.3456"));
  ASSERT_TRUE(WStatusBarPutText(815, 4, "Y= 78.9"));
  b_->pump(100);
  EXPECT_EQ(b_->window_status_parts(child), 4);
  EXPECT_EQ(b_->status_parts(), 3);
  EXPECT_EQ(b_->control_text(815, 1), "/data/a.prf Temperature: 295.00 K");
  EXPECT_EQ(b_->control_text(815, 2), "( 001 / 002 )");
  EXPECT_EQ(b_->control_text(815, 3), "X= 12.3456");
  EXPECT_EQ(b_->control_text(815, 4), "Y= 78.9");
  EXPECT_EQ(b_->control_text(810, 1), "Main");
  ASSERT_TRUE(WStatusBarPutText(815, 3, ""));
  EXPECT_EQ(b_->control_text(815, 3), "");
  // The close box: the program hears of it; the frame and its bar stay.
  ASSERT_TRUE(b_->close_window_as_user(child));
  b_->pump(100);
  EXPECT_EQ(b_->window_status_parts(child), 4);
  ASSERT_TRUE(WStatusBarPutText(815, 2, "( 002 / 002 )"));
  EXPECT_EQ(b_->control_text(815, 2), "( 002 / 002 )");
  ASSERT_TRUE(remove_widget(815));
  EXPECT_EQ(b_->window_status_parts(child), 0);
  b_->close_child_window(child);
  b_->pump(100);
  EXPECT_EQ(b_->status_parts(), 3);
  EXPECT_EQ(b_->control_text(810, 1), "Main");
  while (waiting_widget_messages() > 0) next_widget_message();
  ASSERT_TRUE(remove_widget(810));
}

TEST_F(UiWxWidgets, ATextFieldTakes65500CharactersWithCrLf) {
  ASSERT_TRUE(WTextCreate(0, 5000));
  const std::string line = std::string(48, 'x') + "\r\n";
  std::string want;
  for (int i = 0; i < 1310; ++i) {
    ASSERT_TRUE(WTextAppend(5000, line));
    want += line;
  }
  EXPECT_EQ(waiting_widget_messages(), 0);
  EXPECT_EQ(b_->control_text(5000), want);
  ASSERT_TRUE(b_->post_user_event({5000, 0, 0, std::string("typed \xc5\r\n")}));
  EXPECT_EQ(next_widget_message().current, 5000);
  EXPECT_EQ(WTextGet(5000), "typed \xc5\r\n");
  ASSERT_TRUE(remove_widget(5000));
}

// The editor's own loop under the toolkit: an edit, a save and a close
// request that ends the editor only.
TEST_F(UiWxWidgets, TheEditorSavesAndClosesAlone) {
  const fs::path file = fs::temp_directory_path() / ("ui_wx_editor_" + std::to_string(::getpid()) + ".vmf");
  { std::ofstream(file, std::ios::binary) << "COMM old\r\n"; }
  std::string title;
  b_->run_after(200, [this, &title] { title = b_->frame_title(kEditorWindow); });
  b_->run_after(300, [this] { b_->post_user_event({kEditorField, 0, 0, std::string("COMM new\r\n")}); });
  b_->run_after(600, [this] { b_->queue_message(Message::menu(kEditorSave)); });
  b_->run_after(900, [this] { b_->queue_message(Message::close(kEditorWindow)); });
  const EditorOutcome e = run_text_editor(file.string(), "Siftona Text Editor");
  EXPECT_EQ(e.saves, 1);
  EXPECT_EQ(title, "Siftona Text Editor");
  EXPECT_EQ(text_editor_title(), "Editor");
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "COMM new\r\n");
  fs::remove(file);
  EXPECT_TRUE(b_->main_window_open());
  EXPECT_EQ(find_widget(kEditorField), nullptr);
}

TEST_F(UiWxWidgets, ModelessButtonsTimersCursorAndClipboard) {
  // The dialog's own widgets stand in it while it is shown.
  ASSERT_TRUE(WSpinCreate(101, 1090, 0, 9, 3));
  ASSERT_TRUE(WTabsCreate(101, 1091, {1101, 1102}, {"One", "Two"}));
  ASSERT_TRUE(WTrackBarCreate(1102, 1092, 0, 20, 5));
  // A list selected before the dialog is shown shows its selection; so does
  // a radio group; an entry grid of one row is as tall as its row.
  ASSERT_TRUE(WListCreate(101, 1093, WidgetKind::Combo, {"Monoclinic", "Orthorhombic"}));
  ASSERT_TRUE(WListSelect(1093, 2));
  ASSERT_TRUE(WListCreate(101, 1094, WidgetKind::Radio, {"X-rays", "Neutrons"}));
  ASSERT_TRUE(WListSelect(1094, 2));
  ASSERT_TRUE(WGridCreate(101, 1095, {column(CellKind::Real, "a", "f10.4")}, 1, 1));
  ASSERT_TRUE(show_modeless_dialog(101));
  b_->pump(100);
  EXPECT_EQ(b_->control_text(1093), "Orthorhombic");
  EXPECT_EQ(b_->control_text(1094), "Neutrons");
  EXPECT_GT(b_->control_rect(1095).height, 20);
  EXPECT_LT(b_->control_rect(1095).height, 100);
  for (const int id : {1090, 1091, 1092}) EXPECT_TRUE(b_->control_in_dialog(id, 101)) << id;
  ASSERT_TRUE(WPutValue(1090, 7));
  EXPECT_EQ(b_->control_text(1090), "7");
  EXPECT_EQ(b_->control_text(1092), "5");
  EXPECT_EQ(waiting_widget_messages(), 0);
  ASSERT_TRUE(b_->press_modeless_button(101, 1002));
  const Message m = next_widget_message();
  EXPECT_EQ(m.type, kMessagePushButton);
  EXPECT_EQ(m.window, 101);
  EXPECT_EQ(m.value, 1002);
  ASSERT_TRUE(close_modeless_dialog(101));
  EXPECT_EQ(b_->control_text(1090), "");  // the control went with the dialog
  EXPECT_EQ(WGetValue(1090), 7);          // the model stays
  ASSERT_TRUE(WPutValue(1090, 8));         // and takes puts with no control to show them

  ASSERT_TRUE(start_timer(7, 50));
  EXPECT_EQ(next_widget_message(), Message::timer(7));
  ASSERT_TRUE(stop_timer(7));

  {
    BusyCursor busy;
    EXPECT_TRUE(b_->busy_cursor());
  }
  EXPECT_FALSE(b_->busy_cursor());
  set_cursor(CursorShape::Cross);

  put_clipboard_text("a = 5.4311 \xc5\r\n");
  EXPECT_EQ(clipboard_text(), "a = 5.4311 \xc5\r\n");
}

// A modeless dialog's check box reaches the loop as its field's change; the
// program greys and refreshes fields while the dialog stands; menu texts,
// numbered popups and tool-bar buttons change by number; the backend goes
// with a modeless dialog still open.
TEST_F(UiWxWidgets, ModelessFieldsMenuTextsPopupsAndToolButtons) {
  ASSERT_TRUE(show_modeless_dialog(101));
  b_->pump(100);
  ASSERT_TRUE(b_->click_modeless_check_box(101, 1017));
  Message m = next_widget_message();
  EXPECT_EQ(m.type, kMessageFieldChanged);
  EXPECT_EQ(m.window, 101);
  EXPECT_EQ(m.current, 1017);
  EXPECT_EQ(modeless_dialog(101)->get_check_box(1017), std::optional<bool>(true));
  ASSERT_TRUE(modeless_field_state(101, 1017, false));
  ASSERT_TRUE(modeless_field_state(101, 1002, false));
  EXPECT_EQ(b_->modeless_control_enabled(101, 1017), std::optional<bool>(false));
  EXPECT_FALSE(b_->click_modeless_check_box(101, 1017));
  EXPECT_FALSE(b_->press_modeless_button(101, 1002));
  ASSERT_TRUE(modeless_dialog(101)->put_check_box(1018, true));
  ASSERT_TRUE(refresh_modeless_field(101, 1018));
  // A refresh is the program's, not the user's: no message.
  EXPECT_EQ(waiting_widget_messages(), 0);
  ASSERT_TRUE(modeless_field_state(101, 1017, true));
  EXPECT_EQ(b_->modeless_control_enabled(101, 1017), std::optional<bool>(true));
  // Typed text is in the kept dialog at once; leaving the field is its change.
  ASSERT_TRUE(b_->type_into_modeless_field(101, 1007, "typed.vmf", false));
  EXPECT_EQ(modeless_dialog(101)->get_string(1007), std::optional<std::string>("typed.vmf"));
  EXPECT_EQ(waiting_widget_messages(), 0);
  ASSERT_TRUE(b_->type_into_modeless_field(101, 1009, "b.vmf", true));
  m = next_widget_message();
  EXPECT_EQ(m.type, kMessageFieldChanged);
  EXPECT_EQ(m.previous, 1009);
  EXPECT_EQ(modeless_dialog(101)->get_string(1009), std::optional<std::string>("b.vmf"));

  ResourceTable t = test::refinement_resources();
  t.menus[0].items[2].command = 40100;  // the Mode popup
  set_resources(t);
  ASSERT_TRUE(load_menu(30001));
  ASSERT_TRUE(WMenuSetText(40003, "Run now \xc5"));
  EXPECT_EQ(b_->menu_label(40003), "Run now \xc5");
  EXPECT_TRUE(b_->menu_entry_enabled(40100));
  ASSERT_TRUE(WMenuSetState(40100, MenuState::Enabled, false));
  EXPECT_FALSE(b_->menu_entry_enabled(40100));
  ASSERT_TRUE(WMenuSetText(40100, "Modes"));
  EXPECT_EQ(b_->menu_label(40100), "Modes");
  ASSERT_TRUE(WToolBarCreate(800, 24, {{40001, data("tool24_open.png"), "Load"}, {40050, data("tool24_run.png"), "Zoom"}}));
  b_->pump(50);
  EXPECT_TRUE(b_->tool_enabled(40050));
  ASSERT_TRUE(WMenuSetState(40050, MenuState::Enabled, false));
  ASSERT_TRUE(WMenuSetState(40001, MenuState::Enabled, false));
  EXPECT_FALSE(b_->tool_enabled(40050));
  EXPECT_FALSE(b_->tool_enabled(40001));
  EXPECT_FALSE(b_->menu_entry_enabled(40001));
  EXPECT_FALSE(b_->menu_top_enabled(40001));  // a command at the top greys its menu of its own
  EXPECT_FALSE(b_->post_user_event({800, 0, 0, 40050}));
  ASSERT_TRUE(WMenuSetState(40050, MenuState::Enabled, true));
  ASSERT_TRUE(b_->post_user_event({800, 0, 0, 40050}));
  EXPECT_EQ(next_widget_message(), Message::menu(40050));
  ASSERT_TRUE(remove_widget(800));
  // The dialog stays open: the backend's end closes it first (TearDown).
}

// This toolkit draws a check item's box even unchecked: entries that no
// check mark has touched show none, and an entry's first mark makes it a
// check item that keeps its label, its state and its command.
TEST_F(UiWxWidgets, OnlyEntriesWithACheckMarkShowItsBox) {
  EXPECT_EQ(b_->menu_entry_mark(40001), -1);
  EXPECT_EQ(b_->menu_entry_mark(40005), -1);
  EXPECT_EQ(b_->menu_entry_mark(40006), 1);  // checked in the menu's resource
  ASSERT_TRUE(WMenuSetState(40005, MenuState::Checked, false));
  EXPECT_EQ(b_->menu_entry_mark(40005), -1);
  ASSERT_TRUE(WMenuSetState(40005, MenuState::Enabled, false));
  ASSERT_TRUE(WMenuSetState(40005, MenuState::Checked, true));
  ASSERT_TRUE(WMenuSetState(40006, MenuState::Checked, false));
  EXPECT_EQ(b_->menu_entry_mark(40005), 1);
  EXPECT_EQ(b_->menu_entry_mark(40006), 0);
  EXPECT_FALSE(b_->menu_entry_enabled(40005));
  EXPECT_EQ(b_->menu_label(40005), "Sequential");
  ASSERT_TRUE(WMenuSetState(40005, MenuState::Enabled, true));
  ASSERT_TRUE(WMenuSetText(40005, "Sequential \xc5"));
  EXPECT_EQ(b_->menu_label(40005), "Sequential \xc5");
  EXPECT_TRUE(b_->menu_entry_enabled(40005));
  EXPECT_EQ(b_->menu_entry_mark(40001), -1);
}

// A tab page shown as a dialog of its own takes its controls out of the tab
// control that holds them (none of them is touched after it went).
TEST_F(UiWxWidgets, APageShownAsItsOwnDialogTakesItsControls) {
  ResourceTable t = test::refinement_resources();
  DialogResource page = t.dialogs[0];
  page.id = 1102;
  page.caption = "Page";
  t.dialogs.push_back(page);
  set_resources(t);
  ASSERT_TRUE(WTabsCreate(101, 1091, {1101, 1102}, {"One", "Two"}));
  ASSERT_TRUE(WSpinCreate(1102, 1096, 0, 9, 3));
  ASSERT_TRUE(WGridCreate(1102, 1097, {column(CellKind::Real, "a", "f10.4")}, 2, 20));
  ASSERT_TRUE(show_modeless_dialog(101));
  b_->pump(100);
  EXPECT_TRUE(b_->control_in_dialog(1096, 101));
  ASSERT_TRUE(show_modeless_dialog(1102));
  b_->pump(100);
  EXPECT_TRUE(b_->control_in_dialog(1096, 1102));
  EXPECT_TRUE(b_->control_in_dialog(1097, 1102));
  EXPECT_EQ(b_->control_text(1096), "3");
  ASSERT_TRUE(close_modeless_dialog(1102));
  ASSERT_TRUE(close_modeless_dialog(101));
}

// A page's resource places the controls of the dialog holding the tab
// control, and the widgets made on the page, in cells of the page's grid;
// what it does not place stays in the dialog's column; a placed button
// still speaks for the dialog.
TEST_F(UiWxWidgets, APagesResourcePlacesControlsInItsGrid) {
  ResourceTable t = test::refinement_resources();
  DialogResource d;
  d.id = 900;
  d.caption = "Placed";
  auto add = [&d](int number, ControlKind kind, const char* caption) { add_control(d, number, kind, caption); };
  add(901, ControlKind::Label, "Name");
  add(902, ControlKind::Text, "");
  add(903, ControlKind::CheckBox, "Flag");
  add(904, ControlKind::PushButton, "Pick");
  add(906, ControlKind::Text, "");  // not placed
  add(1, ControlKind::PushButton, "OK");
  t.dialogs.push_back(d);
  t.dialogs.push_back({910, "Page", {}, {{901, 0, 0, 1}, {902, 0, 1, 2}, {903, 1, 0, 1}, {904, 1, 3, 1}, {920, 2, 1, 2}}});
  t.dialogs.push_back({911, "Other", {}});
  set_resources(t);
  EXPECT_EQ(find_placement(910, 903)->row, 1);
  EXPECT_EQ(find_placement(910, 906), nullptr);
  EXPECT_EQ(find_placement(912, 903), nullptr);
  ASSERT_TRUE(WTabsCreate(900, 905, {910, 911}, {"Page", "Other"}));
  ASSERT_TRUE(WListCreate(910, 920, WidgetKind::Combo, {"alpha", "beta"}));
  ASSERT_TRUE(show_modeless_dialog(900));
  b_->pump(100);
  using Cell = wx::WxBackend::PageCell;
  EXPECT_EQ(b_->page_cell(900, 901), (Cell{910, 0, 0}));
  EXPECT_EQ(b_->page_cell(900, 902), (Cell{910, 0, 1}));
  EXPECT_EQ(b_->page_cell(900, 903), (Cell{910, 1, 0}));
  EXPECT_EQ(b_->page_cell(900, 904), (Cell{910, 1, 3}));
  EXPECT_EQ(b_->page_cell(0, 920), (Cell{910, 2, 1}));
  EXPECT_FALSE(b_->page_cell(900, 906).has_value());
  EXPECT_FALSE(b_->page_cell(900, 1).has_value());
  ASSERT_TRUE(b_->press_modeless_button(900, 904));
  EXPECT_EQ(next_widget_message(), Message::push_button(900, 904));
  ASSERT_TRUE(b_->click_modeless_check_box(900, 903));
  const Message m = next_widget_message();
  EXPECT_EQ(m.window, 900);
  EXPECT_EQ(m.current, 903);
  ASSERT_TRUE(close_modeless_dialog(900));
  remove_widgets_of(910);
  remove_widgets_of(900);
}

// A label that names a widget of the program takes it on its row, as a
// field: the list and the spin field stand between the fields around them,
// not below the dialog's last field; a widget no label names stays there.
TEST_F(UiWxWidgets, AWidgetNamedByALabelStandsOnItsRow) {
  ResourceTable t = test::refinement_resources();
  DialogResource d;
  d.id = 930;
  d.caption = "Rows";
  auto add = [&d](int number, ControlKind kind, const char* caption, int beside = 0) {
    add_control(d, number, kind, caption, beside);
  };
  add(931, ControlKind::Label, "Title:");
  add(932, ControlKind::Text, "");
  add(933, ControlKind::Label, "Format:", 940);
  add(934, ControlKind::Label, "Domains:", 941);
  add(937, ControlKind::Label, "Later:", 943);  // its widget is made once the dialog went
  add(935, ControlKind::Label, "Scale:");
  add(936, ControlKind::Text, "");
  t.dialogs.push_back(d);
  set_resources(t);
  ASSERT_TRUE(WListCreate(930, 940, WidgetKind::Combo, {"free", "fixed"}));
  ASSERT_TRUE(WSpinCreate(930, 941, 0, 9, 2));
  ASSERT_TRUE(WSpinCreate(930, 942, 0, 9, 3));  // named by no label
  for (int shown = 0; shown < 2; ++shown) {     // and again, once the first dialog went
    SCOPED_TRACE(shown);
    ASSERT_TRUE(show_modeless_dialog(930));
    b_->pump(100);
    const wx::ScreenRect list = b_->control_rect(940), spin = b_->control_rect(941), loose = b_->control_rect(942);
    const wx::ScreenRect title = b_->modeless_control_rect(930, 932), scale = b_->modeless_control_rect(930, 936);
    ASSERT_GT(list.height, 0);
    ASSERT_GT(spin.height, 0);
    ASSERT_GT(scale.height, 0);
    EXPECT_LT(title.y + title.height, list.y);
    EXPECT_LT(list.y + list.height, spin.y);
    EXPECT_LT(spin.y + spin.height, scale.y);
    EXPECT_LT(scale.y + scale.height, loose.y);
    EXPECT_GT(list.x, title.x - 10);  // beside the label, in the fields' column
    EXPECT_EQ(b_->control_text(941), "2");
    EXPECT_TRUE(b_->control_in_dialog(940, 930));
    ASSERT_TRUE(close_modeless_dialog(930));
  }
  // A widget made after the dialog went is not sent to a row that is gone.
  ASSERT_TRUE(WListCreate(930, 943, WidgetKind::Combo, {"free"}));
  remove_widgets_of(930);
}

// A grid is as wide as its row labels and columns, so that its last
// columns are in sight (a sorting dialog's keys were past its 600 pixels),
// and no wider than the screen.
TEST_F(UiWxWidgets, AGridShowsItsColumnsUpToTheScreensWidth) {
  ResourceTable t = test::refinement_resources();
  DialogResource d;
  d.id = 950;
  d.caption = "Sorting";
  add_control(d, 951, ControlKind::Label, "Order");
  t.dialogs.push_back(d);
  set_resources(t);
  auto text = [](const char* caption, int length) {
    GridColumn g = column(CellKind::Text, caption);
    g.length = length;
    return g;
  };
  ASSERT_TRUE(WGridCreate(950, 952, {text("Filename", 40), text("Title", 40), text("Temperature", 12)}, 2, 830));
  ASSERT_TRUE(
      WGridCreate(950, 953, {text("A", 40), text("B", 40), text("C", 40), text("D", 40), text("E", 40)}, 2, 831));
  ASSERT_TRUE(show_modeless_dialog(950));
  b_->pump(100);
  const wx::ScreenRect wide = b_->control_rect(952), widest = b_->control_rect(953);
  EXPECT_GT(wide.width, 2 * 40 * 7 + 12 * 7) << "two columns of 40 characters and one of 12";
  EXPECT_GT(widest.width, 1000);
  EXPECT_LE(widest.width, 1280 - 100) << "within the screen";
  ASSERT_TRUE(close_modeless_dialog(950));
  remove_widgets_of(950);
}

// A field's own caption names it in a modeless dialog as a label before it
// does: the field stands in the fields' column, beside its caption.
TEST_F(UiWxWidgets, AFieldsOwnCaptionStandsBesideIt) {
  ResourceTable t = test::refinement_resources();
  DialogResource d;
  d.id = 970;
  d.caption = "Info";
  auto add = [&d](int number, ControlKind kind, const char* caption) { add_control(d, number, kind, caption); };
  add(971, ControlKind::Label, "Space group symbol :");
  add(972, ControlKind::Text, "");
  add(973, ControlKind::Text, "Hall Symbol :");
  add(974, ControlKind::Integer, "Number of levels :");
  t.dialogs.push_back(d);
  set_resources(t);
  ASSERT_TRUE(show_modeless_dialog(970));
  b_->pump(100);
  const wx::ScreenRect named = b_->modeless_control_rect(970, 972), own = b_->modeless_control_rect(970, 973),
                       spin = b_->modeless_control_rect(970, 974);
  ASSERT_GT(own.height, 0);
  EXPECT_NEAR(own.x, named.x, 2) << "in the fields' column, after its caption";
  EXPECT_NEAR(spin.x, named.x, 2);
  EXPECT_LT(named.y + named.height, own.y);
  ASSERT_TRUE(close_modeless_dialog(970));
}

// Types key k while box number `box` is the one open (*open), again every
// 300 ms until it has answered: a key typed before the box has the focus
// (a loaded machine maps it late) is lost, and a box left without its key
// would wait for ever.
void type_until_answered(wx::WxBackend* b, std::shared_ptr<int> open, int box, std::string k) {
  b->run_after(300, [b, open, box, k] {
    if (*open != box) return;
    platform::os::SpawnRunner spawn;
    spawn.run(std::vector<std::string>{"xdotool", "key", k}, platform::os::Wait::ForExit);
    type_until_answered(b, open, box, k);
  });
}

// The three-button box: Escape is Cancel, Return takes the default (No).
TEST_F(UiWxWidgets, AYesNoCancelBoxAnswersCancelAndItsDefault) {
  // Without the key typer nothing would answer the boxes.
  if (!std::filesystem::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed";
  const auto open = std::make_shared<int>(1);
  type_until_answered(b_.get(), open, 1, "Escape");
  EXPECT_EQ(WMessageBox(kButtonsYesNoCancel, kIconQuestion, kAnswerYes, "Save the changes?", "Editor"), kAnswerCancel);
  *open = 2;
  type_until_answered(b_.get(), open, 2, "Return");
  EXPECT_EQ(WMessageBox(kButtonsYesNoCancel, kIconQuestion, kAnswerNo, "Save the changes?", "Editor"), kAnswerNo);
  *open = 3;
  type_until_answered(b_.get(), open, 3, "Escape");
  EXPECT_EQ(WMessageBox(kButtonsOkCancel, kIconExclamation, kAnswerYes, "Overwrite?", "Editor"), kAnswerCancel);
  *open = 0;
}

// Answers the box or file selector of the given title, given the keyboard
// (no window manager gives it), with Return up to tries times once it is
// shown (a slow machine may take seconds to show a selector), then Escape.
void answer_box(wx::WxBackend* b, std::shared_ptr<int> open, std::string title, int tries) {
  b->run_after(300, [b, open, title, tries] {
    if (*open == 0) return;
    platform::os::SpawnRunner spawn;
    const platform::os::StartResult r =
        spawn.run(std::vector<std::string>{"xdotool", "search", "--name", title, "windowfocus", "--sync", "key",
                                           tries > 0 ? "Return" : "Escape"},
                  platform::os::Wait::ForExit);
    answer_box(b, open, title, r.exit_status == 0 ? tries - 1 : tries);  // not shown yet: no try spent
  });
}

// A file in a folder whose name is not plain ASCII ("dir ü", the bytes
// c3 bc on this file system): the file selector starts in it and answers
// its name as the file system holds it, and a text pane loads the file.
// Single bytes (a byte fc for the ü) named a folder that is not there.
TEST_F(UiWxWidgets, FileNamesCrossTheBorderAsTheFileSystemHoldsThem) {
  if (!std::filesystem::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed";
  const tavelox::test_support::Temp_Folder tmp("ui_wx_names_" + std::to_string(::getpid()));
  const fs::path folder = tmp.path() / "dir \xc3\xbc";
  fs::create_directories(folder);
  const std::string file = (folder / "job.vmf").string();
  const std::string text = "COMM Corundum\nNPATT 1\n";
  { std::ofstream(file, std::ios::binary) << text; }
  // What the toolkit sees: the letter, not two; names it cannot read (a
  // byte fc alone) come back as they went.
  EXPECT_EQ(wx::path_to_toolkit_utf8("dir \xc3\xbc"), "dir \xc3\xbc");
  EXPECT_EQ(wx::to_toolkit_utf8("dir \xc3\xbc"), "dir \xc3\x83\xc2\xbc");  // text stays single bytes
  for (const std::string name : {"dir \xc3\xbc/job.vmf", "dir \xfc/job.vmf", "plain/job.vmf"}) {
    EXPECT_EQ(wx::path_from_toolkit_utf8(wx::path_to_toolkit_utf8(name)), name);
  }
  // Return takes the file the selector shows chosen; a selector that shows
  // none is answered Escape after ten tries, so that the test fails.
  const auto open = std::make_shared<int>(1);
  answer_box(b_.get(), open, "Select input VMF file", 10);
  EXPECT_EQ(WSelectFile({SelectorMode::Open, "VMF files|*.vmf|", "Select input VMF file", file, 0}), file);
  *open = 0;
  const SplitWindows s = WindowSplit({SplitOrientation::SideBySide, 0.5f});
  // A file the pane cannot load shows the toolkit's box: answered, so that
  // the test fails instead of waiting.
  const auto loading = std::make_shared<int>(1);
  answer_box(b_.get(), loading, " Error", 10);
  WEditFile(s.pane, file);
  WindowSelect(s.pane);
  b_->pump(100);
  *loading = 0;
  EXPECT_EQ(b_->editor_info(kEditorTextLength), static_cast<int>(text.size()));
}

TEST(UiWxText, SingleBytesBecomeUtf8AtTheBorderOnly) {
  EXPECT_EQ(wx::to_toolkit_utf8("\xb5m \xc5"), "\xc2\xb5m \xc3\x85");
  EXPECT_EQ(wx::from_toolkit_utf8("\xc2\xb5m \xc3\x85"), "\xb5m \xc5");
  EXPECT_EQ(wx::from_toolkit_utf8("\xe2\x82\xac"), "?");  // beyond the single bytes
}

}  // namespace
}  // namespace platform::ui
