// The tool bar's window: resources (menu 30001, dialogs 101, 102, 103 and
// 108), the main window with its tool bar and eight-part status bar, the file
// and directory selectors, the dialogs and the message loop.
#include <array>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "foundations/core_version.h"
#include "foundations/messages.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "toolbar/toolbar.h"

namespace tavelox::toolbar {
namespace os = platform::os;
using messages::Error_Stop_Message;
using messages::Write_Info_Message;
namespace ui = platform::ui;

namespace {

// This text marks an unused external program in the menu and is also the initial label in dialog
// 108.
constexpr const char* kNotDefined = "---- Not Defined ----";
// The position in this list is the index into the settings' tools, so the entries must stay in
// this order although their numbers do not ascend.
constexpr std::array<int, 3> kExternalEntries{40117, 40112, 40114};
constexpr int kExternalSubmenu = 40044;
constexpr int kWindowHeight = 72;

// Text of blanks and tabs alone must return early, because there b is npos and cannot be used as a
// start position.
std::string trim(std::string_view t) {
  std::size_t b = t.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  std::size_t e = t.find_last_not_of(" \t\r\n");
  return std::string(t.substr(b, e - b + 1));
}

ui::MenuItem item(int command, std::string text, std::string status = {}) {
  ui::MenuItem m;
  m.command = command;
  m.text = std::move(text);
  m.status = std::move(status);
  return m;
}

// The number is optional because most submenus are never looked up. External Programs needs one so
// that find_popup can reach it.
ui::MenuItem popup(std::string text, std::vector<ui::MenuItem> items, int command = 0) {
  ui::MenuItem m;
  m.command = command;
  m.text = std::move(text);
  m.items = std::move(items);
  return m;
}

std::vector<ui::MenuItem> document_items(std::string_view submenu) {
  std::vector<ui::MenuItem> out;
  // The submenu name is compared exactly and the table's order is kept. A misspelt name gives an
  // empty submenu and no error.
  for (const Document_Row& d : Document_Rows())
    if (d.submenu == submenu) out.push_back(item(d.id, d.menu_text));
  return out;
}

ui::MenuResource build_menu() {
  // The position of a title is the submenu number in File_Type_Entries, so reordering the titles
  // would put entries under the wrong heading. The loop below counts to 5 and must follow any
  // change in length.
  static const char* kFileSubmenus[] = {"Input Control Files of ZTS", "Input Data/Intensity Files",
                                        "Ouput Files of ZTS", "Information/tvmf/Correction/IRF Files",
                                        "Reflections Files"};
  ui::MenuResource menu;
  menu.id = kMainMenu;
  std::vector<ui::MenuItem> file{item(40043, "Select Working Directory...", "Select Working Directory"),
                                 item(40055, "Remove current selected file from TB")};
  for (int s = 0; s < 5; ++s) {
    std::vector<ui::MenuItem> entries;
    for (const File_Type_Entry& e : File_Type_Entries())
      if (e.submenu == s) entries.push_back(item(e.id, e.menu_text));
    file.push_back(popup(kFileSubmenus[s], std::move(entries)));
  }
  file.push_back(item(40009, "&Exit", "Quit from Zenthrop Program"));
  menu.items.push_back(popup("&File", std::move(file)));
  std::vector<ui::MenuItem> programs{
      item(40003, "Editor", "Run Editor Program"), item(40011, "Open a terminal"),
      item(40122, "Explorer/File Manager"),        item(40006, "Siftona", "Run Siftona"),
      item(40007, "Quendal", "Run Quendal"),       item(40008, "Dicvol", "Run Dicvol"),
      item(40109, "Treor-90", "Run TREOR-90"),     item(40118, "Propamon"),
      item(40067, "Morlesk"),                      item(40069, "Morleskon"),
      item(40120, "Thermant"),                     item(40123, "Mordanic"),
      item(40124, "Lindrath"),                     item(40125, "Oddira"),
      item(40115, "Open 3DView"),                  item(40103, "Tesmo", "Run Tesmo"),
      item(40104, "Zenthrop", "Run Zenthrop"),     item(40053, "Laminex"),
      item(40108, "Vellumar", "Run Vellumar Program"), item(40107, "ZTStudio", "Run ZTStudio Program"),
      item(40105, "Gdensmap", "Run Gdensmap"),     item(40101, "Kestrav", "Run Kestrav"),
      item(40110, "Morvane", "Run Morvane"),       item(40113, "Vandrel", "Run Vandrel"),
  };
  // The three entries start as undefined; Update_External_Menus later gives them their labels and
  // enables those in use.
  programs.push_back(popup("External Programs",
                           {item(40117, kNotDefined), item(40112, kNotDefined), item(40114, kNotDefined)},
                           kExternalSubmenu));
  menu.items.push_back(popup("Programs", std::move(programs)));
  menu.items.push_back(item(40010, "Settings", "Settings of Toolbar Program"));
  menu.items.push_back(item(40071, "ZT Dimensions"));
  menu.items.push_back(item(40070, "Run a Script"));
  std::vector<ui::MenuItem> manuals{popup("Help Files", document_items("Help Files")),
                                    popup("PDF Files", document_items("PDF Files")),
                                    popup("Text Files", document_items("Text Files")),
                                    popup("News...", document_items("News..."))};
  for (ui::MenuItem& m : document_items("Manuals")) manuals.push_back(std::move(m));
  // The four submenus take positions 0 to 3, so position 5 is just after the first row of
  // "Manuals". The table must hold at least one such row, or the position would lie beyond the
  // end.
  manuals.insert(manuals.begin() + 5, item(40106, "Morlesk (HTML, Web)"));
  std::vector<ui::MenuItem> help{popup("Manuals", std::move(manuals), 40012)};
  help.push_back(item(40016, "Zenthrop News (Web)", "Last news from Zenthrop Suite"));
  help.push_back(item(40013, "Check for Updates", "Connect to the Web Page of Zenthrop Suite"));
  help.push_back(item(40014, "About", "About"));
  menu.items.push_back(popup("&Help", std::move(help)));
  return menu;
}

ui::ControlResource control(int number, ui::ControlKind kind, std::string caption, std::string text = {}) {
  ui::ControlResource c;
  c.number = number;
  c.kind = kind;
  c.caption = std::move(caption);
  c.text = std::move(text);
  return c;
}

// The field itself accepts 1 to INT_MAX. The tighter bound on reflections is checked by
// Dimensions_Dialog when OK is pressed.
ui::ControlResource integer_field(int number, int value) {
  ui::ControlResource c = control(number, ui::ControlKind::Integer, "");
  c.value = value;
  c.minimum = 1;
  c.maximum = INT_MAX;
  return c;
}

// The numbers tie each control to the code that fills and reads it, so both sides must change
// together. They are unique within one dialog only: 1047 is the Browse button in 103 and a label
// in 108.
std::vector<ui::DialogResource> build_dialogs() {
  using K = ui::ControlKind;
  std::vector<ui::DialogResource> out;
  // Fields 1048 to 1051 must stay consecutive and in the order of the dimension limits, because
  // Dimensions_Dialog reaches them as 1048 + i. The values given here are replaced before the
  // dialog is shown.
  out.push_back({101,
                 "Setting the dimensions of Zenthrop Arrays",
                 // Each field under its label.
                 {control(1007, K::Label, "Maximum number of data points per pattern"), integer_field(1048, 50000),
                  control(1008, K::Label, "Maximum number of reflections"), integer_field(1049, 20000),
                  control(1009, K::Label, "Maximum number of free parameters"), integer_field(1050, 300),
                  control(1010, K::Label, "Maximum number of reflections contributing to a point"),
                  integer_field(1051, 2000),
                  control(1013, K::Label, "Fractional size of the windows reserved for wzt2k"),
                  control(1052, K::Text, "", "0.70000"), control(1, K::PushButton, "OK"),
                  control(2, K::PushButton, "Cancel")}});
  out.push_back({102,
                 "About...",
                 {control(1021, K::Label, program_version_text("Toolbar")),
                  control(1023, K::Label, "The launcher of the " + std::string(kSuiteName) + " suite"),
                  control(1013, K::Label, "Version " + std::string(kSuiteVersion)), control(1, K::PushButton, "OK")}});
  out.push_back({103,
                 "Running a Script File or a Program",
                 {control(1007, K::Label, "Name of the Program/Script:"), control(1046, K::Text, ""),
                  control(1047, K::PushButton, "Browse"), control(1, K::PushButton, "OK"),
                  control(2, K::PushButton, "Cancel")}});
  // This box is built apart from the list because control() has no parameter for the ticked state.
  // Toolbar_Settings_Dialog sets the box from the settings before showing it.
  ui::ControlResource on_top = control(1032, K::CheckBox, "Toolbar always on TOP");
  on_top.checked = true;
  out.push_back(
      {108,
       "Settings for Zenthrop Suite Toolbar",
       {control(1006, K::Group,
                "Zenthrop Suite Programs: control the automatic run of a program after running Zenthrop"),
        control(1011, K::CheckBox, "Run automatically Fourier"),
        control(1012, K::CheckBox, "Run automatically Vellumar-2006"),
        control(1028, K::CheckBox, "Run automatically Vellumar"),
        control(1029, K::CheckBox, "Run automatically ZT_Studio"),
        control(1031, K::CheckBox, "Run automatically VESTA"),
        control(1030, K::CheckBox, "Run Zenthrop Console (zt2k) intead of wzt2k"),
        control(1002, K::Group, "General Programs"),
        control(1007, K::Label, "Editor:"), control(1014, K::Text, ""), control(1040, K::PushButton, "Browse"),
        control(1008, K::Label, "Browser:"), control(1015, K::Text, ""), control(1041, K::PushButton, "Browse"),
        control(1013, K::Label, "PDF Viewer:"), control(1001, K::Text, ""), control(1042, K::PushButton, "Browse"),
        control(1016, K::Label, "PS Viewer:"), control(1003, K::Text, ""), control(1043, K::PushButton, "Browse"),
        control(1004, K::Group, "External Programs"),
        control(1047, K::Label, "VESTA"), control(1053, K::Text, ""), control(1054, K::PushButton, "Browse"),
        control(1018, K::Label, "Program 1:"), control(1005, K::Text, ""), control(1034, K::PushButton, "Browse"),
        control(1017, K::Label, "Label Program:"), control(1019, K::Text, "", kNotDefined),
        control(1021, K::Label, "Program 2:"), control(1020, K::Text, ""), control(1035, K::PushButton, "Browse"),
        control(1022, K::Label, "Label Program:"), control(1023, K::Text, "", kNotDefined),
        control(1025, K::Label, "Program 3:"), control(1024, K::Text, ""), control(1036, K::PushButton, "Browse"),
        control(1026, K::Label, "Label Program:"), control(1027, K::Text, "", kNotDefined),
        on_top,
        control(1044, K::Label, "Prefix for console programs"), control(1045, K::Text, ""),
        control(1033, K::PushButton, "Save settings"), control(1, K::PushButton, "OK"),
        control(2, K::PushButton, "Cancel")}});
  return out;
}

// This is the working copy that Update_External_Menus edits. The resource table gets a copy of its
// own, so later edits reach the window only through set_menu.
ui::MenuResource& Menu() {
  static ui::MenuResource menu;
  return menu;
}

// A 24-pixel button picture: the group's colour, a dark frame and the
// button's place in its group as a row of dots.
std::string write_icon(const std::string& dir, int index, int group, int place) {
  static const platform::gfx::Colour kColours[] = {0xFFE9A0, 0xC8F0C8, 0xD0E0FF, 0xFFC8C8, 0xE8D8FF, 0xE0E0E0};
  platform::gfx::Raster r(24, 24, kColours[group % 6]);
  // One pass draws all four edges: i runs along the top and bottom rows and down the left and
  // right columns.
  for (int i = 0; i < 24; ++i) {
    r.set(i, 0, platform::gfx::kBlack);
    r.set(i, 23, platform::gfx::kBlack);
    r.set(0, i, platform::gfx::kBlack);
    r.set(23, i, platform::gfx::kBlack);
  }
  // Place 0 marks columns 3 and 4, and place 7 marks columns 3 to 18. The limit of nine marks ends
  // at column 20, inside the frame at column 23.
  for (int d = 0; d <= place && d < 9; ++d)
    for (int dy = 0; dy < 3; ++dy)
      for (int dx = 0; dx < 2; ++dx) r.set(3 + 2 * d + dx, 10 + dy, platform::gfx::kBlack);
  // No folder (the temporary folder closed to writing) or no picture: the
  // button goes without one.
  if (dir.empty()) return {};
  // The index runs on across the groups, so no two buttons share a file name.
  const std::string path = dir + "/button_" + std::to_string(index) + ".png";
  return platform::gfx::write_png(r, path) ? path : std::string();
}

void create_tool_bar() {
  struct Button {
    int command;
    const char* tip;
  };
  // The outer position picks the colour and the inner one the number of marks, and together they
  // give the order on the bar. Moving a button therefore changes its picture too.
  static const std::vector<std::vector<Button>> groups{
      {{40005, "Search Input Files"}, {40003, "Run Editor"}},
      {{40006, "Run Siftona"}, {40007, "Run Quendal"}, {40102, "Run DICVOL"}, {40109, "Run TREOR-90"},
       {40118, "Run  propamon"}},
      {{40103, "Run Tesmo"}, {40119, "Tesmo 2.0"}, {40104, "Run Zenthrop"}, {40053, "Run LAMINEX"},
       {40120, "Run Thermant"}, {40108, "Run  Vellumar"}, {40111, "Run Vellumar-2006"}, {40107, "Run ZTStudio"}},
      {{40105, "Run Gdensmap"}, {40101, "Run Kestrav"}, {40110, "Run Morvane"},
       {40113, "Run Crystallographic Calculator"}},
      {{40116, "Run VESTA"}, {40117, ""}, {40112, ""}, {40114, ""}},
      {{40013, "Connect to the Zenthrop Web"}},
  };
  const std::string dir = os::make_run_temporary_folder("toolbar_icons");
  // The folder is noted even before a picture exists, so that Remove_Tool_Bar_Pictures can delete
  // it whatever happens next.
  State().icon_folder = dir;
  std::vector<ui::ToolButton> buttons;
  int index = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (std::size_t p = 0; p < groups[g].size(); ++p) {
      const Button& b = groups[g][p];
      // The index advances even when a picture fails, so file numbers always follow the table.
      std::string picture = write_icon(dir, index++, static_cast<int>(g), static_cast<int>(p));
      // A button whose picture could not be written is left off the bar. Without a temporary
      // folder the bar is still created, but with no buttons.
      if (!picture.empty()) buttons.push_back({b.command, std::move(picture), b.tip});
    }
  }
  ui::WToolBarCreate(kToolBar, 24, std::move(buttons));
}

// The largest values the refinement takes from the dimensions file: each
// point's code holds its first and last reflection as MaxREFLX * last +
// first in one 32-bit integer, so MaxREFLX squared must fit it; the window
// fraction below 0.05 would give no window (the program then uses 0.7).
constexpr std::array<long long, 4> kLargestLimits{INT_MAX, 46340, INT_MAX, INT_MAX};
// Dimensions_Dialog uses this bound twice: to decide whether the file's fraction can be shown, and
// to check what the user typed.
constexpr double kSmallestFraction = 0.05;

// A limit of the file the dialog cannot hold or the refinement would refuse
// (below 1 or beyond its largest value) shows the standard value the
// refinement runs with instead.
void put_integer_or_default(int field, long long value, long long standard, long long largest) {
  // The range test comes before the cast, because a long long from the file may not fit an int.
  // With 46340 as the largest value, 50000 shows the standard instead.
  ui::WDialogPutInteger(field, static_cast<int>(value >= 1 && value <= largest ? value : standard));
}

// The number of decimals is fixed, so 0.7 with 5 decimals shows as "0.70000", the form dialog 101
// starts with.
std::string fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

}  // namespace

namespace {
// Install_Resources needs this function before its definition further down.
std::optional<ui::MenuResource>& Shown_Menu();
}  // namespace

void Install_Resources() {
  Menu() = build_menu();
  // Forgetting the last menu sent makes the next Update_External_Menus send the rebuilt one, even
  // if it equals the old.
  Shown_Menu().reset();
  ui::ResourceTable table;
  table.menus.push_back(Menu());
  table.dialogs = build_dialogs();
  ui::set_resources(std::move(table));
}

// Parts 2, 4 and 6 hold the values; the odd parts are their fixed labels and part 8 is the date.
// Call this after changing work_dir, code or type, as nothing else refreshes these parts.
void Write_Status_Parts() {
  const Toolbar_State& st = State();
  ui::WStatusBarPutText(kStatusBar, 2, Shown_Directory(st.work_dir));
  ui::WStatusBarPutText(kStatusBar, 4, st.code);
  ui::WStatusBarPutText(kStatusBar, 6, st.type);
}

// The resources must be installed first, since the window names its menu by number, and the
// settings must be read first, since they choose the flags.
void Open_Main_Window() {
  Toolbar_State& st = State();
  ui::MainWindowSpec spec;
  spec.title = "Zenthrop Suite ToolBar";
  spec.width = 1024;
  // The kit's height is the whole window's: menu bar, tool bar and status
  // bar, with almost no client area between them.
  spec.height = kWindowHeight;
  spec.menu = kMainMenu;
  // The behaviour is looked at only while the window is being opened, so a change made in the
  // settings dialog does not alter the open window here. Any text other than "onTop" takes the
  // second value.
  spec.flags = st.settings.behaviour == "onTop" ? 615 : 103;
  ui::WindowOpen(spec);
  create_tool_bar();
  // The kit's parts (1200, 4350, 650, 1400, 410, 560, 425, 1005 of 10000),
  // the three label parts widened to hold their labels whole in the
  // toolkit's font ("Working Directory:", "Code File:" and "Type:" were cut
  // short), the folder and code parts narrower by as much.
  ui::WStatusBarCreate(kStatusBar, {-1450, -3850, -900, -1250, -560, -560, -425, -1005});
  // The eight widths above add up to 10000, so widening one part means taking the same amount from
  // the others.
  ui::WStatusBarPutText(kStatusBar, 1, "Working Directory:");
  ui::WStatusBarPutText(kStatusBar, 3, "Code File:");
  ui::WStatusBarPutText(kStatusBar, 5, "Type:");
  ui::WStatusBarPutText(kStatusBar, 7, "Date:");
  // A date already set is kept, and nothing here refreshes it while the window stays open.
  if (st.start_date.empty()) st.start_date = Today_Text();
  Write_Status_Parts();
  ui::WStatusBarPutText(kStatusBar, 8, st.start_date);
}

// An entry is enabled when at least one file in the process's current directory matches its
// pattern. That directory, not work_dir, is what gets listed, so change it before calling this.
void Update_File_Type_Menus() {
  // One listing of the current directory serves the 36 patterns.
  const std::vector<std::string> names = os::list_files(".");
  for (const File_Type_Entry& e : File_Type_Entries()) {
    bool any = false;
    for (const std::string& n : names) {
      if (os::name_matches(n, e.pattern)) {
        any = true;
        break;
      }
    }
    // The state is set in both cases, so an entry is disabled again once its last matching file is
    // gone.
    ui::WMenuSetState(e.id, ui::MenuState::Enabled, any);
  }
}

namespace {

ui::MenuItem* find_popup(std::vector<ui::MenuItem>& items, int command) {
  for (ui::MenuItem& m : items) {
    // Asking for a non-empty item list passes over a plain entry that has the same number. The
    // returned pointer looks into the caller's vector and is valid only until that vector changes.
    if (m.command == command && !m.items.empty()) return &m;
    if (ui::MenuItem* inner = find_popup(m.items, command)) return inner;
  }
  return nullptr;
}

// Two menus are equal when number, text, enabled state and nested entries agree in the same order.
// Status texts are not compared, so a change in them alone would not send the menu again.
bool menu_equal(const std::vector<ui::MenuItem>& a, const std::vector<ui::MenuItem>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].command != b[i].command || a[i].text != b[i].text || a[i].enabled != b[i].enabled ||
        !menu_equal(a[i].items, b[i].items))
      return false;
  }
  return true;
}

ui::MenuItem* External_Submenu(ui::MenuResource& menu) { return find_popup(menu.items, kExternalSubmenu); }

// The menu as the kit last got it from Update_External_Menus.
std::optional<ui::MenuResource>& Shown_Menu() {
  // It is empty until the first menu has been sent, and that makes the first Update_External_Menus
  // send one in any case.
  static std::optional<ui::MenuResource> shown;
  return shown;
}

}  // namespace

void Update_External_Menus() {
  const Toolbar_Settings& s = State().settings;
  ui::MenuResource& menu = Menu();
  for (std::size_t i = 0; i < 3; ++i) {
    ui::MenuItem* m = ui::find_command(menu, kExternalEntries[i]);
    if (m == nullptr) continue;
    // The count decides which slots are in use, not whether a slot holds text. With n_tools at 2,
    // the first two entries get labels and the third shows the "not defined" text.
    const bool defined = static_cast<int>(i) < s.n_tools;
    m->text = defined ? s.tools[i].label : kNotDefined;
    m->enabled = defined;
  }
  // With no program defined the whole submenu is disabled, not just its entries.
  if (ui::MenuItem* sub = External_Submenu(menu)) sub->enabled = s.n_tools > 0;
  // The whole menu goes to the kit again only when an entry has changed.
  if (Shown_Menu() && menu_equal(Shown_Menu()->items, menu.items)) return;
  ui::backend().set_menu(menu);
  // The copy is taken only after sending, so it always stands for what the kit has received.
  Shown_Menu() = menu;
}

void Search_Suite_File() {
  ui::FileSelector sel;
  sel.title = "Select Zenthrop Suite Files";
  // The filter is a run of pairs, each a description and a pattern closed by a bar. A new file
  // type needs both halves.
  sel.filter = std::string("Input Control Files (*.vmf)|*.vmf|Laminex Input Files (*.flts)|*.flts|General Input "
                           "Files (*.tvl)|*.tvl|Cristallographic Information Files (*.cif)|*.cif|") +
               "Input Morvane Files (*.smb)|*.smb|Fourier Input Files (*.inp)|*.inp|General Output Information "
               "(*.out)|*.out|";
  sel.flags = ui::kSelectorChangeDirectory | ui::kSelectorMustExist;
  const std::optional<std::string> chosen = ui::WSelectFile(sel);
  // Cancelling leaves the current file and the status bar as they were.
  if (!chosen) return;
  Take_Chosen_File(*chosen);
  Write_Status_Parts();
}

// It works like Search_Suite_File, but the caller supplies the filter in the same description and
// pattern form.
void Select_Typed_File(std::string_view filter) {
  ui::FileSelector sel;
  sel.title = "Select Zenthrop Suite Files";
  sel.filter = std::string(filter);
  sel.flags = ui::kSelectorChangeDirectory | ui::kSelectorMustExist;
  const std::optional<std::string> chosen = ui::WSelectFile(sel);
  if (!chosen) return;
  Take_Chosen_File(*chosen);
  Write_Status_Parts();
}

void Select_Working_Directory() {
  Toolbar_State& st = State();
  std::optional<std::string> dir = ui::WSelectDirectory("", st.work_dir);
  if (!dir) return;
  std::string d = *dir;
  // Other code appends file names straight to work_dir, so it must end in a separator.
  if (!d.empty() && d.back() != st.separator) d += st.separator;
  // The change is tried before work_dir is set. If it fails, the state still names the directory
  // the process is really in.
  if (!os::change_directory(d)) {
    Error_Stop_Message("The directory " + d + " cannot be entered");
    return;
  }
  st.work_dir = d;
  // The menus are refreshed only now because they list the process's current directory, which has
  // just changed.
  Update_File_Type_Menus();
  Write_Status_Parts();
  // Saving at once keeps the choice even if the toolbar does not end normally. The empty origin
  // suppresses the confirmation.
  Write_Toolbar_Settings("");
}

// The working directory is kept, so only the code and type parts of the status bar go blank.
void Clear_Current_File() {
  State().code.clear();
  State().type.clear();
  Write_Status_Parts();
}

void Toolbar_About_Box() {
  if (!ui::WDialogLoad(102)) return;
  ui::WDialogShow();
  ui::WDialogUnload();
}

// The dialog stays loaded while the user browses, and each pass of the loop shows it again with
// its fields as they are. OK and any other button unload it and leave.
void Run_Script_Dialog() {
  if (!ui::WDialogLoad(103)) return;
  for (;;) {
    const int button = ui::WDialogShow();
    if (button == 1047) {
      ui::FileSelector sel;
      sel.title = "Select Script/Program";
      sel.filter = "Programs/Scripts files|*.exe;*;*.bat|";
      sel.flags = ui::kSelectorChangeDirectory | ui::kSelectorMustExist;
      if (const std::optional<std::string> chosen = ui::WSelectFile(sel)) {
        ui::WDialogPutString(1046, *chosen);
        const std::size_t last = chosen->rfind(State().separator);
        // The working directory follows the chosen script, with its final separator kept.
        if (last != std::string::npos) State().work_dir = chosen->substr(0, last + 1);
      }
      continue;
    }
    if (button == ui::kButtonOk) {
      // The prefix is split into words and goes in front of the program's words: "xterm -e"
      // supplies the first two arguments, so the script runs inside a terminal.
      std::vector<std::string> argv = os::split_command_words(State().settings.prefix);
      for (std::string& w : Program_Words(ui::WDialogGetString(1046).value_or(""))) argv.push_back(std::move(w));
      // The name field has to be read before this, since unloading ends the dialog it belongs to.
      ui::WDialogUnload();
      Start_Argv(argv, Start_Mode::Detached);
      Write_Status_Parts();
      return;
    }
    ui::WDialogUnload();
    return;
  }
}

namespace {

struct Settings_Row {
  int path_field;
  int label_field;
  int browse;
};
// Row i belongs to tools[i]. The Browse numbers must stay consecutive, because the settings dialog
// gets the row by subtracting 1034.
constexpr Settings_Row kRows[3] = {{1005, 1019, 1034}, {1020, 1023, 1035}, {1024, 1027, 1036}};

// The fields are copied into the running state only; writing the file is left to the caller.
// Dialog 108 must still be loaded.
void apply_settings_dialog() {
  Toolbar_State& st = State();
  Toolbar_Settings& s = st.settings;
  const auto get = [](int f) { return trim(ui::WDialogGetString(f).value_or("")); };
  s.editor = get(1014);
  s.browser = get(1015);
  s.vesta = get(1053);
  // The PDF viewer field is not used on Windows, so the setting is cleared there.
  s.pdf_viewer = st.system == System::Windows ? std::string() : get(1001);
  s.ps_viewer = get(1003);
  // Counting restarts at zero and rows without a path are skipped, so the programs close up: with
  // rows 1 and 3 filled, they become tools 0 and 1.
  s.n_tools = 0;
  for (const Settings_Row& r : kRows) {
    const std::string path = get(r.path_field);
    if (path.empty()) continue;
    External_Program& p = s.tools[static_cast<std::size_t>(s.n_tools++)];
    // The lengths of 80 and 20 match those in Apply_Settings_Lines, so a saved program reads back
    // unchanged.
    p.path = trim(path.substr(0, 80));
    p.label = trim(get(r.label_field).substr(0, 20));
  }
  // The tools must be complete before this call, as the menu takes its labels from them.
  Update_External_Menus();
  Update_File_Type_Menus();
  s.prefix = get(1045);
  // A box that gives no answer counts as not ticked, here and for the run flags below.
  s.behaviour = ui::WDialogGetCheckBox(1032).value_or(false) ? "onTop" : "Expose";
  s.r_fourier = ui::WDialogGetCheckBox(1011).value_or(false);
  s.r_v2006 = ui::WDialogGetCheckBox(1012).value_or(false);
  s.r_vel = ui::WDialogGetCheckBox(1028).value_or(false);
  s.r_qvb = ui::WDialogGetCheckBox(1029).value_or(false);
  s.r_vesta = ui::WDialogGetCheckBox(1031).value_or(false);
  s.r_zt2k = ui::WDialogGetCheckBox(1030).value_or(false);
  // The name follows the box in both directions, so unticking it brings back "wzt2k".
  s.refinement_program = s.r_zt2k ? "zt2k" : "wzt2k";
}

}  // namespace

void Toolbar_Settings_Dialog() {
  Toolbar_State& st = State();
  Toolbar_Settings& s = st.settings;
  if (!ui::WDialogLoad(108)) return;
  ui::WDialogPutString(1014, s.editor);
  ui::WDialogPutString(1015, s.browser);
  ui::WDialogPutString(1053, s.vesta);
  if (st.system != System::Windows) ui::WDialogPutString(1001, s.pdf_viewer);
  ui::WDialogPutString(1003, s.ps_viewer);
  // All three rows are filled by position, with kRows giving the field numbers for each slot.
  for (std::size_t i = 0; i < 3; ++i) {
    ui::WDialogPutString(kRows[i].path_field, s.tools[i].path);
    ui::WDialogPutString(kRows[i].label_field, s.tools[i].label);
  }
  ui::WDialogPutCheckBox(1032, s.behaviour == "onTop");
  ui::WDialogPutCheckBox(1011, s.r_fourier);
  ui::WDialogPutCheckBox(1029, s.r_qvb);
  ui::WDialogPutCheckBox(1031, s.r_vesta);
  ui::WDialogPutCheckBox(1028, s.r_vel);
  ui::WDialogPutCheckBox(1012, s.r_v2006);
  ui::WDialogPutCheckBox(1030, s.r_zt2k);
  ui::WDialogPutString(1045, s.prefix);
  struct Browse {
    int button;
    int field;
    const char* title;
  };
  // Each Browse button is paired with the field that receives the path. A new button here also
  // needs its own case in the switch below, or it would be taken for an external program row.
  static const Browse kBrowse[] = {
      {1040, 1014, "Select editor program"},       {1041, 1015, "Select browser program"},
      {1042, 1001, "Select PDF viewer program"},   {1043, 1003, "Select PostScript viewer program"},
      {1054, 1053, "Select VESTA program"},        {1034, 1005, "Select external program #1"},
      {1035, 1020, "Select external program #2"},  {1036, 1024, "Select external program #3"},
  };
  // Browse and Save settings return to the open dialog. OK applies the fields without writing the
  // file, which Toolbar_Main does at the end.
  for (;;) {
    const int button = ui::WDialogShow();
    const Browse* browse = nullptr;
    for (const Browse& b : kBrowse)
      if (b.button == button) browse = &b;
    if (browse != nullptr) {
      // On Windows the PDF viewer button does nothing and the dialog is shown again.
      if (browse->button == 1042 && st.system == System::Windows) continue;
      ui::FileSelector sel;
      sel.title = browse->title;
      sel.filter = "Programs files|*.exe;*|";
      sel.initial_name = ui::WDialogGetString(browse->field).value_or("");
      sel.flags = ui::kSelectorMustExist;
      if (const std::optional<std::string> chosen = ui::WSelectFile(sel)) {
        std::string path = *chosen;
        switch (browse->button) {
          case 1040: s.editor = path; break;
          case 1041: s.browser = path; break;
          case 1042: s.pdf_viewer = path; break;
          case 1043: s.ps_viewer = path; break;
          case 1054: s.vesta = path; break;
          default: {
            // The path is cut before it is stored and shown, so the field displays exactly what
            // will be kept.
            path = trim(path.substr(0, 80));
            // Buttons 1034, 1035 and 1036 give rows 0, 1 and 2. The other buttons in the table
            // have cases of their own, so no other number gets here.
            const std::size_t row = static_cast<std::size_t>(browse->button - 1034);
            s.tools[row].path = path;
            break;
          }
        }
        ui::WDialogPutString(browse->field, path);
      }
      continue;
    }
    if (button == 1033) {
      apply_settings_dialog();
      // This origin is the one that makes the writer confirm the save to the user.
      Write_Toolbar_Settings("dialog_box");
      continue;
    }
    if (button == ui::kButtonOk) apply_settings_dialog();
    ui::WDialogUnload();
    return;
  }
}

void Dimensions_Dialog() {
  const std::string path = State().dim_path;
  // The lines read are kept along with the values, because Rewrite_Dimensions later builds the new
  // file from them.
  Dimensions_File f = Read_Dimensions(path);
  if (!ui::WDialogLoad(101)) return;
  const Dimensions defaults;
  // One index serves the field number, the file's limit, the standard value and the largest value,
  // so all four lists must share one order.
  for (std::size_t i = 0; i < 4; ++i)
    put_integer_or_default(1048 + static_cast<int>(i), f.values.limits[i], kRefinementStandardLimits[i],
                           kLargestLimits[i]);
  // A fraction outside 0.05 to 1, or one that is not a number, fails this test and the default is
  // shown instead.
  const bool fraction_taken = f.values.shorten >= kSmallestFraction && f.values.shorten <= 1.0;
  ui::WDialogPutString(1052, fixed(fraction_taken ? f.values.shorten : defaults.shorten, 5));
  for (;;) {
    const int button = ui::WDialogShow();
    if (button != ui::kButtonOk) {
      ui::WDialogUnload();
      return;
    }
    // A fresh object for each attempt keeps values from a rejected one out of the next.
    Dimensions d;
    bool ok = true;
    // The loop stops at the first bad field, so the user sees one message at a time.
    for (int i = 0; i < 4 && ok; ++i) {
      const std::optional<int> v = ui::WDialogGetInteger(1048 + i);
      if (!v || *v < 1) {
        Error_Stop_Message("The array limits are whole numbers from 1 to 2147483647");
        ok = false;
      } else if (*v > kLargestLimits[static_cast<std::size_t>(i)]) {  // MaxREFLX only
        // The other three bounds equal INT_MAX, which an int cannot exceed, so the text can speak
        // of reflections alone. 46340 squared is 2147395600 and fits, while 46341 squared is
        // 2147488281 and passes 2147483647.
        Error_Stop_Message("The maximum number of reflections is a whole number from 1 to " +
                           std::to_string(kLargestLimits[static_cast<std::size_t>(i)]));
        ok = false;
      } else {
        d.limits[static_cast<std::size_t>(i)] = *v;
      }
    }
    if (ok) {
      const std::string text = trim(ui::WDialogGetString(1052).value_or(""));
      char* end = nullptr;
      const double v = std::strtod(text.c_str(), &end);
      // The end pointer must reach the end of the text, so "0.7x" is rejected. The range test is
      // negated on purpose: strtod accepts "nan", and every comparison with it is false.
      if (text.empty() || end == text.c_str() || *end != '\0' || !(v >= kSmallestFraction && v <= 1.0)) {
        Error_Stop_Message("The fractional size of the window is a number from 0.05 to 1");
        ok = false;
      } else {
        d.shorten = v;
      }
    }
    if (!ok) continue;
    bool refused = false;
    const std::vector<std::string> lines = Rewrite_Dimensions(f.lines, d, &refused);
    if (refused) continue;  // said; the dialog stays for another value
    ui::WDialogUnload();
    Write_Text_Lines(path, lines);
    return;
  }
}

void Toolbar_Message_Loop() {
  Toolbar_State& st = State();
  // A flag left from an earlier run would end the loop after its first command.
  st.exit_flag = 0;
  Update_External_Menus();
  Update_File_Type_Menus();
  for (;;) {
    const ui::Message m = ui::wait_message();
    if (m.type == ui::MessageType::MenuSelect) {
      Dispatch_Command(m.value);
      // A command ends the toolbar by setting exit_flag, without the question asked for a close
      // request.
      if (st.exit_flag == 1) return;
    } else if (m.type == ui::MessageType::CloseRequest) {
      // The value -1 means that no editor window is open. Closing the editor closes that child
      // alone and the toolbar carries on.
      if (st.editor_window != -1 && m.window == st.editor_window) {
        ui::message_backend().close_child_window(st.editor_window);
        st.editor_window = -1;
        continue;
      }
      // Only Yes leaves the loop; any other answer returns to waiting.
      if (ui::WMessageBox(ui::kButtonsYesNo, ui::kIconQuestion, 1,
                          "Do you really want to quit the Zenthrop Suite toolbar ?", "Exit") == ui::kAnswerYes)
        return;
    }
  }
}

// The order matters: the settings supply the separator and directory that Init_Current_File needs,
// and the window shows the results of both. The settings are saved after the loop, so the last
// directory is the one in use at the end.
int Toolbar_Main(const std::vector<std::string>& args) {
  Install_Resources();
  Read_Toolbar_Settings();
  Init_Current_File(args);
  Open_Main_Window();
  Toolbar_Message_Loop();
  Write_Toolbar_Settings("");
  ui::WindowClose();
  // The pictures belong to the tool bar's buttons, so they are deleted after the window is closed.
  Remove_Tool_Bar_Pictures();
  return 0;
}

void Remove_Tool_Bar_Pictures() {
  Toolbar_State& st = State();
  // An empty name means there is nothing to delete, which makes a second call harmless.
  if (st.icon_folder.empty()) return;
  std::error_code ec;
  // The overload with an error code does not throw, so a file that cannot be deleted does not stop
  // the shutdown or a reset.
  std::filesystem::remove_all(st.icon_folder, ec);
  st.icon_folder.clear();
}

}  // namespace tavelox::toolbar
