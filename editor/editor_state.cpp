// The editor's state, its resources and its main window: title, menu,
// main dialog 181 with the picture field, the status bar, the job controls
// switched together, the user-tools menu and the About box.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "editor/editor.h"
#include "editor/editor_internal.h"
#include "foundations/core_version.h"
#include "foundations/messages.h"
#include "platform/gfx/gfx_hardcopy.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "refine/job/job_data.h"
#include "refine/job/job_phases.h"

namespace editor {

namespace ui = platform::ui;
namespace os = platform::os;
namespace gfx = platform::gfx;

namespace {

// Holds the editor's one shared state and builds the window around it. Open_Main_Window installs
// the table made by Editor_Resources, opens the window, the status bar and the main dialog, and
// then fills them through the refresh and picture functions, which can be called again later.
// Insert_User_Tools makes the table anew with the tools read from the settings. The detail
// functions trim text, read a file into lines and keep a private temporary folder, which
// Reset_Editor removes. The state is a static object inside a function, made at its first use and
// reached from outside through Editor_State.
Editor_State_Type& state_instance() {
  static Editor_State_Type s;
  return s;
}

ui::MenuItem item(int command, std::string text, std::string status = {}) {
  ui::MenuItem m;
  m.command = command;
  m.text = std::move(text);
  m.status = std::move(status);
  return m;
}

// Command 0 suits a popup that nobody looks up; a number is given to those that code has to find
// or switch later, such as kUserToolsPopup.
ui::MenuItem popup(std::string text, std::vector<ui::MenuItem> items, int command = 0) {
  ui::MenuItem m;
  m.command = command;
  m.text = std::move(text);
  m.items = std::move(items);
  return m;
}

ui::ControlResource control(int number, ui::ControlKind kind, std::string caption, std::string text = {}) {
  ui::ControlResource c;
  c.number = number;
  c.kind = kind;
  c.caption = std::move(caption);
  c.text = std::move(text);
  return c;
}

// "I2" of a count: right-aligned in two characters, "**" beyond.
std::string i2(int n) {
  // The range is exactly what fits two characters, the minus sign included: 7 gives " 7", -9 gives
  // "-9", 100 gives "**". It also keeps the unsigned 2 - s.size() below from wrapping round.
  if (n < -9 || n > 99) return "**";
  std::string s = std::to_string(n);
  return std::string(2 - s.size(), ' ') + s;
}

// Unlike i2, a number too long for its field is kept whole: 7 gives three blanks and "7", 12345
// stays "12345". The size test comes first because the subtraction is unsigned.
std::string i4(int n) {
  std::string s = std::to_string(n);
  return s.size() >= 4 ? s : std::string(4 - s.size(), ' ') + s;
}

// The built-in picture: a light panel with a frame, written once as a PNG
// into the editor's private folder.
std::string builtin_picture() {
  Editor_State_Type& s = Editor_State();
  // The stored path is trusted only while the file is still there; if it has been deleted, the
  // picture is drawn and written again.
  if (!s.Builtin_Picture.empty() && os::file_exists(s.Builtin_Picture)) return s.Builtin_Picture;
  // This call also creates the folder and sets s.Private_Folder, which the path below is built
  // from, so it cannot be left out or moved down.
  if (detail::private_folder().empty()) return {};
  constexpr int kWidth = 242, kHeight = 176;
  gfx::Raster r(kWidth, kHeight, gfx::rgb(236, 236, 244));
  for (int x = 0; x < kWidth; ++x) r.set(x, 0, gfx::rgb(60, 60, 140)), r.set(x, kHeight - 1, gfx::rgb(60, 60, 140));
  for (int y = 0; y < kHeight; ++y) r.set(0, y, gfx::rgb(60, 60, 140)), r.set(kWidth - 1, y, gfx::rgb(60, 60, 140));
  const std::string path = s.Private_Folder + "/builtin_1287.png";
  // The path is remembered only after a successful export, so a failed one is tried again at the
  // next call. The empty string tells the caller there is no picture.
  if (!gfx::export_raster(gfx::PictureKind::Png, path, r).ok) return {};
  s.Builtin_Picture = path;
  return path;
}

}  // namespace

namespace detail {

// Strips blanks and tabs only. The result is a view into the caller's characters, so the text
// behind it must outlive it; the same holds for trim.
std::string_view trim_left(std::string_view s) noexcept {
  std::size_t a = 0;
  while (a < s.size() && (s[a] == ' ' || s[a] == '\t')) ++a;
  return s.substr(a);
}

// The right end also loses carriage returns and line feeds, which trim_left does not remove at the
// left. Text made only of such characters comes out empty.
std::string_view trim(std::string_view s) noexcept {
  s = trim_left(s);
  std::size_t b = s.size();
  while (b > 0 && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return s.substr(0, b);
}

// Gives nullopt when the file cannot be opened or a read fails, but an empty list for an empty
// file, so callers can tell the two apart. Opened in binary mode, the bytes arrive as they are and
// the '\r' of a Windows line end is removed by hand.
std::optional<std::vector<std::string>> read_lines(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  // An int, not a char, so that EOF stays distinct from a byte of value 255.
  int c = 0;
  // True while characters have been read since the last line feed. It decides whether a last line
  // without a line end is added: "a\nb" gives two lines, "a\n" gives one and no empty second.
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      // A moved-from string has no promised content, so it is emptied before the next line is
      // gathered.
      line.clear();
      any = false;
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  // The error flag belongs to the open stream and has to be read before fclose.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  if (any) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

// Creates the folder at the first call and again if it has vanished since; otherwise the same path
// is returned. An empty string means it could not be made, and the state then keeps its old value.
std::string private_folder() {
  Editor_State_Type& s = state_instance();
  if (s.Private_Folder.empty() || !os::directory_exists(s.Private_Folder)) {
    std::string pattern = os::temporary_folder() + "/tesmo_XXXXXX";
    // mkdtemp replaces the six X in place, so it needs the string's own writable buffer;
    // afterwards pattern holds the real name.
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    s.Private_Folder = pattern;
  }
  return s.Private_Folder;
}

}  // namespace detail

Editor_State_Type& Editor_State() noexcept { return state_instance(); }

// The folder goes first, because resetting the state forgets its path. Passing an error code keeps
// a failed removal from throwing. The two action tables live outside the state and are emptied
// separately. Exit_Status is reset too, so a caller that wants it must read it before.
void Reset_Editor() {
  Editor_State_Type& s = state_instance();
  if (!s.Private_Folder.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(s.Private_Folder, ec);
  }
  s = Editor_State_Type{};
  Command_Actions().clear();
  Button_Actions().clear();
}

// Only sets the flag; closing a job that was loaded whole then asks whether to save before
// dropping it.
void Mark_Job_Changed() noexcept { state_instance().Changed_Flag = true; }

// Builds a fresh table at each call and touches no state, so Insert_User_Tools can take a copy and
// alter it without affecting an earlier one.
ui::ResourceTable Editor_Resources() {
  ui::ResourceTable t;
  ui::MenuResource m;
  m.id = kMainMenu;
  m.items.push_back(popup("&File", {item(40006, "&New", "New Data"), item(40007, "&Open ...", "Open Data File"),
                                    item(40041, "&Close"), item(40008, "&Save", "Save Data"),
                                    item(40009, "Save &As...", "Save Data as..."), item(40036, "&Reload", "Reload Data"),
                                    item(40022, "&Print", "Print file"), item(40012, "E&xit")}));
  std::vector<ui::MenuItem> viewers;
  // The menu's own order, which the viewer table does not keep.
  for (int c : {40023, 40029, 40010, 40011, 40019, 40030, 40037, 40025, 40024, 40026, 40027, 40028, 40031, 40032,
                40033, 40034, 40035}) {
    if (c == kCommandUnsaved) {
      viewers.push_back(item(c, "Unsaved Input File"));
      continue;
    }
    // The table is searched for each number of the list above. A number it does not hold simply
    // adds no item, so a new viewer needs an entry in both places.
    for (const Viewer_Item& v : kViewerItems)
      if (v.command == c)
        viewers.push_back(item(c, std::string(v.text),
                               c == 40023 ? "View VMF file" : (c == 40025 ? "View Output file" : "")));
  }
  m.items.push_back(popup("&Editor", std::move(viewers), kEditorPopup));
  // The "User Defined" popup starts with a single "Empty" item. Insert_User_Tools finds the popup
  // by its number kUserToolsPopup and swaps in the real tools, or greys it when there are none.
  m.items.push_back(popup(
      "T&ools", {item(40038, "Vandrel", "Run vandrel program"), item(40039, "Morvane", "Run Morvane profram"),
                 item(40013, "Zenthrop", "Run Zenthrop program"), item(40040, "Torvik", "Run Torvik program"),
                 popup("User Defined", {item(kFirstToolCommand, "Empty")}, kUserToolsPopup),
                 popup("Conversions", {item(40015, "CIF -> VMF", "Load CIF file"),
                                       item(40017, "INS -> VMF", "Load SHELX file")})}));
  m.items.push_back(popup("&Templates", {item(40018, "Simple Calculations ..."),
                                         item(40045, "Instrumental Resolution File")}));
  m.items.push_back(popup("&Help", {item(40020, "Manual", "Help"), item(40021, "About...")}));
  m.items.push_back(item(40005, "E&xit", "Exit of the Tesmo program"));
  t.menus.push_back(std::move(m));

  ui::DialogResource main;
  main.id = kMainDialog;
  main.caption = "Editor of VMF Files";
  using K = ui::ControlKind;
  main.controls.push_back(control(1015, K::Group, "Information"));
  const std::pair<int, const char*> buttons[] = {
      {1002, "General"}, {1004, "Patterns"}, {1005, "Phases"}, {1030, "Refinement"},
      {1457, "Constraints"}, {1006, "Box/Restraints"}, {1008, "Output"}};
  // Runs parallel to buttons: entry k describes button k, so both arrays must keep the same length
  // and order.
  const char* labels[] = {
      "Title, type of job: Rietveld, Integrated Intensities,  Simulated Annealing, ...",
      "Type of Patterns, profile, background, diffraction geometry, user-given scattering factors ...",
      "Phase name, type of calculations (JBT),  ATZ, contribution to patterns, symmetry, ...",
      "Number of cycles, relaxation factors, access to patterns and phases (atoms and profile) parameters",
      "Constraints definitions, adding, deleting, modifying...",
      "Fixing range of parameters, distances, angles, magnetic moments and linear restraints",
      "Output options for patterns and phases:  Reflection lists, Fourier, distances, BVS..."};
  for (std::size_t k = 0; k < std::size(buttons); ++k) {
    main.controls.push_back(control(buttons[k].first, K::PushButton, buttons[k].second));
    // Labels are numbered by position, 2002 for "General" up to 2008 for "Output", and not by the
    // button's own number.
    main.controls.push_back(control(2002 + static_cast<int>(k), K::Label, labels[k]));
  }
  main.controls.push_back(control(kHelpButton, K::PushButton, "Help"));
  t.dialogs.push_back(std::move(main));

  ui::DialogResource about;
  about.id = kAboutDialog;
  about.caption = "About Tesmo";
  about.controls.push_back(control(1350, K::Label, "Editor of the control files of the refinement program"));
  // "Version" is a placeholder that Show_About_Box overwrites before the box is shown.
  about.controls.push_back(control(kAboutVersionField, K::Text, "Version"));
  about.controls.push_back(control(ui::kButtonOk, K::PushButton, "OK"));
  t.dialogs.push_back(std::move(about));
  return t;
}

// The steps build on each other. The resources come first, since the window and dialog name their
// menu and controls by number only. The picture field must exist before a picture can be loaded
// into it. The job's picture comes last so that it replaces the built-in one when there is one.
void Open_Main_Window() {
  ui::set_resources(Editor_Resources());
  ui::MainWindowSpec spec;
  spec.title = "Editor of VMF Files";
  spec.width = 1200;
  spec.height = 720;
  spec.menu = kMainMenu;
  ui::WindowOpen(spec);
  // Five parts, one for each text of Status_Texts.
  ui::WStatusBarCreate(kStatusBar, {-6400, -900, -900, -900, -900});
  ui::show_modeless_dialog(kMainDialog);
  ui::WPictureCreate(kMainDialog, kPictureField);
  Show_Builtin_Picture();
  Refresh_Main_Window();
  Show_Job_Picture();
}

// Numbers are padded with blanks, not zeros: five past nine and four seconds reads " 9: 5: 4", and
// one phase gives "Phases:  1". Without a job the first text is a single blank.
std::array<std::string, 5> Status_Texts() {
  const Editor_State_Type& s = Editor_State();
  const refine::job::Job_Data& j = refine::job::Job();
  std::array<std::string, 5> t;
  t[0] = s.Control_File_Code.empty() ? std::string(" ") : s.Control_File_Code;
  t[1] = "Profiles: " + i2(j.Sizes.NPATT);
  t[2] = "Phases: " + i2(j.Control.Nph);
  const os::LocalTime now = os::local_time();
  t[3] = i2(now.day) + "/" + i2(now.month) + "/" + i4(now.year);
  t[4] = i2(now.hour) + ":" + i2(now.minute) + ":" + i2(now.second);
  return t;
}

void Refresh_Main_Window() {
  ui::WindowSelect(ui::kMainWindow);
  const std::array<std::string, 5> t = Status_Texts();
  // The parts of the status bar count from 1, the array from 0.
  for (int k = 0; k < 5; ++k) ui::WStatusBarPutText(kStatusBar, k + 1, t[static_cast<std::size_t>(k)]);
}

void Set_Job_Menu_State(bool enabled) {
  Editor_State().Job_Menu_Enabled = enabled;
  for (int c : kJobMenuItems) ui::WMenuSetState(c, ui::MenuState::Enabled, enabled);
}

void Set_Main_Buttons_State(bool enabled) {
  // The flag is recorded even when the dialog is not open, so the state tells what was last asked
  // for, whatever is on the screen.
  Editor_State().Buttons_Enabled = enabled;
  if (ui::modeless_dialog(kMainDialog) == nullptr) return;
  for (int b : kMainButtons) ui::modeless_field_state(kMainDialog, b, enabled);
}

void Show_Builtin_Picture() {
  const std::string path = builtin_picture();
  if (path.empty() || ui::find_widget(kPictureField) == nullptr) return;
  // Shown_Picture changes only when the load succeeds, so it keeps naming the last picture really
  // loaded.
  if (ui::WPictureLoad(kPictureField, path)) Editor_State().Shown_Picture = path;
}

void Show_Job_Picture() {
  Editor_State_Type& s = Editor_State();
  if (s.Control_File_Code.empty() || ui::find_widget(kPictureField) == nullptr) return;
  const std::string png = s.Control_File_Code + ".png";
  // A PNG beside the control file takes precedence; once it exists the bitmap is not tried, even
  // if the PNG fails to load.
  if (os::file_exists(png)) {
    ui::WindowSelect(ui::kMainWindow);
    if (ui::WPictureLoad(kPictureField, png)) s.Shown_Picture = png;
    return;
  }
  // The field shows PNG files: a BMP is converted once for each version of
  // it (this runs on every expose), and a bad one is reported once.
  const std::string bmp = s.Control_File_Code + ".bmp";
  if (!os::file_exists(bmp)) return;
  const File_Stamp stamp = Stamp_Of(bmp);
  if (s.Bmp_Source != bmp || !(s.Bmp_Stamp == stamp)) {
    // Path and stamp are stored before the conversion is tried, so a failure is remembered as
    // well: the next call finds them equal, skips the conversion and stops at the empty Bmp_Png
    // without a second message.
    s.Bmp_Source = bmp;
    s.Bmp_Stamp = stamp;
    std::string message;
    const std::optional<std::string> converted = Bmp_As_Png(bmp, message);
    s.Bmp_Png = converted.value_or(std::string());
    if (!converted) tavelox::messages::Error_Stop_Message(message);
  }
  if (s.Bmp_Png.empty()) return;
  ui::WindowSelect(ui::kMainWindow);
  if (ui::WPictureLoad(kPictureField, s.Bmp_Png)) s.Shown_Picture = s.Bmp_Png;
}

// Needs the tools from Read_Editor_Settings. Numbers are given first, because the menu items built
// further down carry them.
void Insert_User_Tools() {
  Editor_State_Type& s = Editor_State();
  if (s.User_Tools.empty()) {
    ui::WMenuSetState(kUserToolsPopup, ui::MenuState::Enabled, false);
    return;
  }
  for (std::size_t k = 0; k < s.User_Tools.size(); ++k)
    s.User_Tools[k].Menu_Id = k == 0 ? kFirstToolCommand : 40143 + static_cast<int>(k) + 1;
  // The menu resource is rebuilt with the tools' items in the popup.
  ui::ResourceTable t = Editor_Resources();
  // Points into t, so it must be used before t is moved away below. The search goes two levels
  // deep, which is where "User Defined" sits under "Tools".
  ui::MenuItem* pop = nullptr;
  for (ui::MenuItem& top : t.menus.front().items)
    for (ui::MenuItem& sub : top.items)
      if (sub.command == kUserToolsPopup) pop = &sub;
  if (pop == nullptr) return;
  std::vector<ui::MenuItem> items;
  for (const User_Tool& tool : s.User_Tools) items.push_back(item(tool.Menu_Id, tool.Menu_Text));
  pop->items = std::move(items);
  // A copy, taken after the tools are in and before t is moved: the table and the backend both
  // need the finished menu.
  const ui::MenuResource menu = t.menus.front();
  ui::set_resources(std::move(t));
  ui::backend().set_menu(menu);
}

std::string About_Version_Text() { return tavelox::program_version_text("Tesmo"); }

void Show_About_Box() {
  // The text can only be put in between loading and showing; if the box cannot be loaded there is
  // nothing to fill or unload.
  if (!ui::WDialogLoad(kAboutDialog)) return;
  // The suite's one version; the box gives no date of its own.
  ui::WDialogPutString(kAboutVersionField, About_Version_Text());
  ui::WDialogShow();
  ui::WDialogUnload();
}

}  // namespace editor
