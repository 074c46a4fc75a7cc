// gsiftona's spine: the state, start-up, the main window with its menu, tool
// bar and six-part status bar, the message loop and the commands.
#include "reduction/front_end/gsiftona.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "foundations/core_version.h"
#include "foundations/messages.h"
#include "platform/gfx/gfx_canvas.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "reduction/front_end/gsiftona_internal.h"

namespace gsiftona {

namespace {

namespace ui = platform::ui;
namespace os = platform::os;
namespace fs = std::filesystem;
namespace msg = tavelox::messages;

// Tabs and carriage returns go only at the right end; at the left only blanks do. Text of blanks
// alone gives "".
std::string trim(std::string_view v) {
  const std::size_t b = v.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const std::size_t e = v.find_last_not_of(" \r\t");
  return std::string(v.substr(b, e - b + 1));
}

std::string real_today() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm_mon counts from 0 and tm_year from 1900: 5 March 2024 is held as 5, 2 and 124 and becomes
  // "05/03/2024".
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
  return buf;
}

ui::MenuItem command(int id, std::string text) {
  ui::MenuItem m;
  m.command = id;
  m.text = std::move(text);
  return m;
}
ui::MenuItem popup(std::string text, std::vector<ui::MenuItem> items) {
  ui::MenuItem m;
  m.text = std::move(text);
  m.items = std::move(items);
  return m;
}

ui::MenuResource menu_resource() {
  ui::MenuResource r;
  r.id = kMenu;
  r.items = {popup("File", {command(kNew, "New"), command(kOpen, "Open"), command(kSave, "Save"),
                            command(kPrint, "Print"), command(kExit, "Exit")}),
             command(kRun, "Run"),
             popup("View", {command(kViewOut, "Output File *.out"), command(kViewRed, "Input file *.red"),
                            command(kViewInt, "Intensity File *.int"),
                            command(kViewRej, "Rejected reflections *.rej")}),
             popup("Help", {command(kManual, "Manual"), command(kAboutCommand, "About ...")})};
  return r;
}

ui::DialogResource about_resource() {
  ui::DialogResource d;
  d.id = kAbout;
  d.caption = "About";
  ui::ControlResource name;
  name.number = 1046;
  name.kind = ui::ControlKind::Label;
  name.caption = "GUI Siftona Program";
  // Has no caption here: About_Command puts the version text in once the dialog is loaded.
  ui::ControlResource version;
  version.number = kAboutVersion;
  version.kind = ui::ControlKind::Text;
  ui::ControlResource ok;
  ok.number = ui::kButtonOk;
  ok.kind = ui::ControlKind::PushButton;
  ok.caption = "OK";
  d.controls = {name, version, ok};
  return d;
}

// A 16 x 16 tool-button picture in folder: a grey tile with a short label.
std::string tool_picture(const std::string& folder, int id, std::string_view label) {
  // The command number keeps the buttons' files apart, e.g. tool_40002.png for New. When the
  // folder or the file cannot be made the result is "", and Start_Up leaves that button out.
  const std::string path = folder + "/tool_" + std::to_string(id) + ".png";
  if (!os::directory_exists(folder) && !os::make_directory(folder)) return {};
  namespace gfx = platform::gfx;
  gfx::Raster r(16, 16, gfx::rgb(225, 225, 225));
  gfx::Canvas c(r);
  c.set_units({0.0, 0.0, 15.0, 15.0});
  c.set_colour(gfx::rgb(90, 90, 90));
  c.rectangle(0.0, 0.0, 15.0, 15.0);
  c.set_colour(gfx::kBlack);
  c.set_char_size(0.36f, 0.5f);
  c.text(7.5, 4.0, label, gfx::Align::Centre);
  return gfx::write_png(r, path) ? path : std::string();
}

void set_status(int part, std::string_view text) { ui::WStatusBarPutText(kStatusBar, part, text); }

// These three work on a control file, so they are enabled once one has been read or written. The
// View commands are not switched here; View_Text_File checks for its file itself.
void enable_file_commands(bool on) {
  for (int c : {kSave, kPrint, kRun}) ui::WMenuSetState(c, ui::MenuState::Enabled, on);
}

// The chosen path split into the work directory and the file name, the code
// taken from the name; the status bar shows both.
void take_path(const std::string& path) {
  Front_End_Settings& s = Settings();
  // "/data/run1/abc.red" gives the directory "/data/run1/", with its separator, the name "abc.red"
  // and the code "abc". The name is later opened without its directory, so the current directory
  // must be the work directory too; both file selectors ask for that with
  // kSelectorChangeDirectory.
  const std::size_t sep = path.find_last_of(s.Separator);
  if (sep != std::string::npos) {
    s.Work_Directory = path.substr(0, sep + 1);
    s.File_Name = trim(path.substr(sep + 1));
  } else {
    s.File_Name = trim(path);
  }
  // The code ends at the first dot, not the last: "a.b.red" gives "a". A name without a dot is
  // taken whole, and 40 characters are the limit.
  s.Code = s.File_Name.substr(0, s.File_Name.find('.')).substr(0, 40);
  set_status(2, s.Work_Directory);
  set_status(4, s.Code);
}

// An empty result stands for a file that is missing or cannot be asked; the error_code form keeps
// this from throwing.
std::optional<fs::file_time_type> stamp(const std::string& path) {
  std::error_code ec;
  const fs::file_time_type t = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return t;
}

// siftona takes its control file's code only up to the first blank of its
// argument: a code holding one would run another file. True, with the
// message shown, for such a code.
bool refused_code(const std::string& code, std::string_view what) {
  if (code.find(' ') == std::string::npos) return false;
  msg::Error_Stop_Message("The code \"" + code + "\" holds a blank: siftona reads the name of its control file only " +
                          "up to the first blank, so " + code + ".red cannot be run. " + std::string(what));
  return true;
}

// Built from the OUTFIL name of the control file, which may differ from the file's own code until
// Write_Reduction_File makes the two equal.
std::string output_name(std::string_view suffix) {
  return trim(Settings().Form.Output_Code) + std::string(suffix);
}

}  // namespace

// Called through a variable so that a fixed date can be put in its place; Reset_Gsiftona puts the
// real one back.
std::function<std::string()> Today_Text = real_today;

// The one state that the commands, the form and the file reader share. It is made at the first
// call, and the reference stays valid for the whole run.
Front_End_Settings& Settings() noexcept {
  static Front_End_Settings s;
  return s;
}

// The work directory, the suite directory and the error mark are left alone, so a new file starts
// in the folder of the last one and Manual still finds its pages.
void Clear_Settings() {
  Front_End_Settings& s = Settings();
  s.Code.clear();
  s.File_Name.clear();
  s.Form = Form_Settings{};
  s.K_Valid = false;
}

void Reset_Gsiftona() {
  Settings() = Front_End_Settings{};
  Today_Text = real_today;
}

void New_Command() {
  Clear_Settings();
  enable_file_commands(false);
  Show_Reduction_Form();
}

void Open_Command() {
  Clear_Settings();
  ui::FileSelector sel;
  sel.mode = ui::SelectorMode::Open;
  sel.filter = "Siftona Input Files (*.red) |*.red|";
  sel.title = "Open Siftona Files";
  sel.flags = ui::kSelectorChangeDirectory | ui::kSelectorMustExist;
  const std::optional<std::string> chosen = ui::WSelectFile(sel);
  if (!chosen) return;
  // The names must be in place before the read, which takes its file from the settings.
  take_path(*chosen);
  if (Read_Reduction_File()) {
    Show_Reduction_Form();
    enable_file_commands(true);
  } else {
    Settings().Form = Form_Settings{};
    Show_Reduction_Form();
    enable_file_commands(false);
    // The failed read left -1, which Handle_Message takes as the end of the program. Clearing it
    // keeps the window open after a bad file.
    Settings().Error_Mark = 0;
  }
}

void Save_Command() {
  Front_End_Settings& s = Settings();
  // The form is checked before a name is asked for: when a check fails no selector opens and no
  // file is touched.
  if (!Take_Reduction_Form()) return;
  ui::FileSelector sel;
  sel.mode = ui::SelectorMode::Save;
  sel.filter = "Siftona Input Files (*.red) |*.red|";
  sel.title = "Save Siftona Files";
  sel.flags = ui::kSelectorChangeDirectory;
  if (!trim(s.Code).empty()) sel.initial_name = trim(s.Code) + ".red";
  // Noted before the selector runs, because the selector may change the current directory.
  std::error_code ec;
  const fs::path folder_before = fs::current_path(ec);
  const std::optional<std::string> chosen = ui::WSelectFile(sel);
  if (!chosen) return;
  // Copied after Take_Reduction_Form and before take_path, so putting it back restores the old
  // names but keeps the edits just taken from the form.
  const Front_End_Settings before = s;
  take_path(*chosen);
  // The code is tested first, so a refused name never reaches the writer. Both ways of failing
  // share the restoring below.
  if (refused_code(s.Code, "Nothing was saved: choose a name without blanks.") || !Write_Reduction_File()) {
    // Nothing was written: the names and the folder stay those of the file
    // before, so that Run still runs that file.
    const int mark = s.Error_Mark;
    s = before;
    s.Error_Mark = mark;
    if (!folder_before.empty()) fs::current_path(folder_before, ec);
    set_status(2, s.Work_Directory);
    set_status(4, s.Code);
  } else {
    // The form may not be open. When it is, its code field has to follow the name just chosen,
    // which the user picked outside the form.
    ui::Dialog* d = ui::modeless_dialog(kForm);
    if (d != nullptr) {
      d->put_string(kCodeField, s.Code);
      ui::refresh_modeless_field(kForm, kCodeField);
    }
    enable_file_commands(true);
  }
}

void Print_Command() {
  // What is printed is the file on disk, so edits in the form that were not saved do not appear.
  const Front_End_Settings& s = Settings();
  if (trim(s.File_Name).empty()) return;
  // The kit's options of a printed text (line width and margins) have no
  // counterpart here: the spooler prints the file as it is.
  const char* spooler = std::getenv("GSIFTONA_PRINT");
  // GSIFTONA_PRINT names another spooler; unset or empty it means "lp".
  platform::gfx::set_print_spooler(spooler != nullptr && *spooler != '\0' ? spooler : "lp");
  if (!platform::gfx::IGrHardCopyTextFile(s.File_Name))
    msg::Error_Stop_Message(platform::gfx::last_hard_copy().message.empty()
                                ? "The file " + s.File_Name + " could not be printed"
                                : platform::gfx::last_hard_copy().message);
}

bool View_Text_File(const std::string& name) {
  // Only the first 80 characters of the name are used, for the test, the message and the editor
  // alike.
  const std::string n = name.substr(0, 80);
  if (!os::file_exists(n)) {
    msg::Write_Info_Message("The file " + n + " does not exist!");
    return false;
  }
  ui::run_text_editor(n, "Siftona Text Editor");
  return true;
}

// Runs siftona on the saved control file and shows its .out file. The form is not read here, so
// edits count only after a save. Each way of failing has its own message and ends the command
// before an old result could be shown as a new one.
void Run_Command() {
  const Front_End_Settings& s = Settings();
  const std::string code = trim(s.Code);
  if (code.empty()) {
    msg::Write_Info_Message("The input file passed to Siftona program was empty!");
    return;
  }
  if (refused_code(code, "Nothing was started: save the file under a name without blanks.")) return;
  const std::string out = output_name(".out");
  // Taken before the start, to tell a fresh .out file from one left by an earlier run.
  const std::optional<fs::file_time_type> before = stamp(out);
  os::StartResult r;
  {
    // The inner block ends the busy cursor before any message box or the editor opens.
    ui::BusyCursor busy;
    os::StartOptions options;
    options.hidden = true;  // its closing prompt reads an empty input
    // The exit status and the second time stamp below mean something only once siftona has ended.
    options.wait = os::Wait::ForExit;
    const std::vector<std::string> argv = {"siftona", code};
    r = os::process_runner().run_with_options(argv, options);
  }
  // Tested before the exit status, which belongs to a program that did start; r.error is a system
  // error number, 0 when there is none to report.
  if (!r.started) {
    msg::Error_Stop_Message("The program siftona could not be started" +
                            (r.error != 0 ? std::string(" (") + std::strerror(r.error) + ")" : std::string()));
    return;
  }
  if (r.exit_status != 0) {
    msg::Error_Stop_Message("The program siftona ended with the status " + std::to_string(r.exit_status) +
                            " on " + code + ".red");
    return;
  }
  const std::optional<fs::file_time_type> after = stamp(out);
  // A status of 0 is not taken as proof of a result. With no file before, before is empty and any
  // stamp differs from it; with an old file left untouched the two are equal and the run counts as
  // failed.
  if (!after || after == before) {
    msg::Error_Stop_Message("The program siftona wrote no new " + out);
    return;
  }
  View_Text_File(out);
}

void About_Command() {
  if (!ui::WDialogLoad(kAbout)) return;
  // The text can be put in only between loading and showing; a dialog that does not load ends the
  // command silently.
  ui::WDialogPutString(kAboutVersion, "Version: " + tavelox::program_version_text("gsiftona"));
  ui::WDialogShow();
  ui::WDialogUnload();
}

void Manual_Command() {
  const Front_End_Settings& s = Settings();
  // Without a suite directory there is nowhere to look for the pages, and the command does
  // nothing.
  const std::string dir = trim(s.Suite_Directory);
  if (dir.empty()) return;
  const std::string sep(1, s.Separator);
  if (s.System_Kind == "WIND") {
    ui::open_help(dir + sep + "Help" + sep + "siftona.chm", "");
    return;
  }
  // The user's BROWSER comes first; unset or empty it gives way to xdg-open.
  const char* browser = std::getenv("BROWSER");
  ui::open_help(dir + sep + "Html" + sep + "siftona.html",
                browser != nullptr && *browser != '\0' ? browser : "xdg-open");
}

// Sets the state, builds the window and its bars, then reads the control file named on the command
// line, if there is one. ok turns false when that file cannot be reached or read, and
// Gsiftona_Main then ends without entering the message loop.
void Start_Up(const std::vector<std::string>& arguments, bool& ok) {
  Front_End_Settings& s = Settings();
  ok = true;
  s.System_Kind = "LINU";
  s.Separator = '/';
  s.Code.clear();
  s.File_Name.clear();
  s.Work_Directory.clear();
  std::error_code ec;
  const std::string current = fs::current_path(ec).string();
  // The first argument is already the control file, not the program's name. It is split as in
  // take_path, which cannot be used here because it writes to a status bar that does not exist
  // yet.
  if (!arguments.empty()) {
    const std::string a = trim(arguments[0]);
    const std::size_t sep = a.find_last_of(s.Separator);
    if (sep != std::string::npos) {
      s.Work_Directory = a.substr(0, sep + 1);
      s.File_Name = trim(a.substr(sep + 1));
    } else {
      s.File_Name = a;
    }
  }
  // A failure to enter the directory is only noted here and reported further down, when the window
  // and the form are open.
  bool moved = true;
  if (s.Work_Directory.empty()) {
    s.Work_Directory = current;
  } else {
    fs::current_path(s.Work_Directory, ec);
    moved = !ec;
  }
  if (!s.File_Name.empty()) s.Code = s.File_Name.substr(0, s.File_Name.find('.')).substr(0, 40);

  ui::ResourceTable table;
  table.menus.push_back(menu_resource());
  table.dialogs = {Form_Resource(), about_resource()};
  // The window spec names its menu by number, so the resources are handed over before the window
  // opens.
  ui::set_resources(std::move(table));
  ui::MainWindowSpec spec;
  spec.title = "GUI Siftona Program";
  spec.menu = kMenu;
  spec.width = 1000;
  spec.height = 760;
  ui::WindowOpen(spec);
  const std::pair<int, const char*> tools[] = {{kNew, "N"}, {kOpen, "O"}, {kSave, "S"}, {kPrint, "P"},
                                               {kRun, "R"}, {kToolView, "V"}, {kExit, "X"}};
  const std::pair<int, const char*> tips[] = {{kNew, "New Data"},
                                              {kSave, "Save a Siftona File"},
                                              {kPrint, "Print a Siftona File"},
                                              {kExit, "Quit of the Program"},
                                              {kRun, "Run a calculation task"},
                                              {kToolView, "View the final Output Information"}};
  // The kit reads the buttons' pictures when it makes the bar, so their
  // folder (this process's own) goes right after.
  const std::string pictures = os::make_run_temporary_folder("gsiftona-tools");
  std::vector<ui::ToolButton> buttons;
  for (const auto& [id, label] : tools) {
    ui::ToolButton b;
    b.command = id;
    b.bitmap = tool_picture(pictures, id, label);
    for (const auto& [c, tip] : tips)
      if (c == id) b.tip = tip;
    // A button whose picture could not be made is left out; its command stays in reach through the
    // menu where it has an item there.
    if (!b.bitmap.empty()) buttons.push_back(b);
  }
  ui::WToolBarCreate(kToolBar, 16, buttons);
  fs::remove_all(pictures, ec);
  // The parts' widths of the original layout, in pixels a tenth of them,
  // the labels' parts widened to hold them whole in the toolkit's font
  // ("Work Directory:", "Code File:" and "Date:" were cut short) and the
  // folder's part narrowed by as much, so that the date keeps its room.
  ui::WStatusBarCreate(kStatusBar, {120, 430, 85, 130, 50, -1});
  set_status(1, "Work Directory:");
  set_status(2, s.Work_Directory);
  set_status(3, "Code File:");
  set_status(4, s.Code);
  set_status(5, "Date:");
  set_status(6, Today_Text());
  const char* suite = std::getenv("ZENTHROP");
  s.Suite_Directory = suite != nullptr ? trim(suite) : std::string();
  s.Error_Mark = 0;
  enable_file_commands(false);
  // The form's widgets are made before the file is read, but filled by Show_Reduction_Form at the
  // end, when the settings hold the file's values.
  Open_Reduction_Form();
  if (!s.File_Name.empty()) {
    if (!moved) {
      msg::Error_Stop_Message("The directory " + s.Work_Directory + " cannot be entered");
      ok = false;
      return;
    }
    // Unlike Open_Command, which goes on with an empty form, a file named at the start that cannot
    // be read ends the program.
    if (!Read_Reduction_File()) {
      ok = false;
      return;
    }
    enable_file_commands(true);
  }
  Show_Reduction_Form();
}

bool Handle_Message(const ui::Message& m) {
  Front_End_Settings& s = Settings();
  if (m.type == ui::MessageType::MenuSelect) {
    switch (m.value) {
      case kNew: New_Command(); break;
      case kOpen: Open_Command(); break;
      case kSave: Save_Command(); break;
      case kPrint: Print_Command(); break;
      // Exit only sets the mark; the test after the switch ends the loop, so there is one way out
      // for the menu commands.
      case kExit: s.Error_Mark = -1; break;
      case kRun: Run_Command(); break;
      case kViewOut: View_Text_File(output_name(".out")); break;
      case kViewRed: View_Text_File(trim(s.Code) + ".red"); break;
      case kViewInt: View_Text_File(output_name(".int")); break;
      case kViewRej: View_Text_File(output_name(".rej")); break;
      case kManual: Manual_Command(); break;
      case kAboutCommand: About_Command(); break;
      default: break;  // 40009 has no command behind it
    }
    if (s.Error_Mark == -1) return false;
    // A mark of 1 from a failed check belongs to the command that has just run and must not carry
    // over to the next one.
    s.Error_Mark = 0;
  } else if (m.type == ui::kMessageFieldChanged) {
    Form_Field_Changed(m);
  } else if (m.type == ui::kMessagePushButton) {
    if (m.value == kHelpButton) Manual_Command();
    if (m.value == kBrowseButton) Choose_Reflection_File();
  } else if (m.type == ui::MessageType::CloseRequest) {
    return false;
  }
  return true;
}

int Gsiftona_Main(const std::vector<std::string>& arguments) {
  bool ok = true;
  Start_Up(arguments, ok);
  if (ok) {
    // The body is empty because the condition does the work: it waits for a message, handles it
    // and stops at the first false.
    while (Handle_Message(ui::wait_message())) {
    }
  }
  // Also reached after a failed start, when the form may be open without the loop ever having run.
  // The form goes before the window that holds it.
  if (ui::modeless_dialog(kForm) != nullptr) ui::close_modeless_dialog(kForm);
  ui::WindowClose();
  return ok ? 0 : 1;
}

}  // namespace gsiftona
