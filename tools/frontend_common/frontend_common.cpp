// The front ends' shared skeleton: naming, settings, window, file viewer,
// program runner and viewer start.
#include "tools/frontend_common/frontend_common.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "foundations/messages.h"
#include "platform/gfx/gfx_canvas.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_message_box.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"

namespace frontend {

namespace ui = platform::ui;
namespace os = platform::os;
namespace msg = tavelox::messages;

// The state is a function-local static, built on the first call and shared by the functions below.
// References to it stay valid after Reset_Frontend, which assigns over the same object.
File_Naming_State& Naming() noexcept {
  static File_Naming_State state;
  return state;
}

// Besides the file names this clears Install_Dir and Vesta_Command, which Open_Skeleton_Window
// fills in, and puts back the defaults "LINU" and '/'.
void Reset_Frontend() { Naming() = File_Naming_State{}; }

namespace {

std::string trim(std::string_view t) {
  // The kept text is the half-open range from b to e; for blank input the two meet and the result
  // is empty. Dropping a trailing '\r' matters to Read_Toolbar_Settings, since getline leaves it
  // on lines that end in CR LF.
  std::size_t b = 0, e = t.size();
  while (b < e && (t[b] == ' ' || t[b] == '\t' || t[b] == '\r')) ++b;
  while (e > b && (t[e - 1] == ' ' || t[e - 1] == '\t' || t[e - 1] == '\r' || t[e - 1] == '\n')) --e;
  return std::string(t.substr(b, e - b));
}

// A 16 x 16 picture of a tool button in folder: a grey tile with a short label.
std::string tool_picture(const std::string& folder, int command) {
  const std::string path = folder + "/tool16_" + std::to_string(command) + ".png";
  // An empty result means "no picture"; Open_Skeleton_Window then leaves that button out.
  if (!os::directory_exists(folder) && !os::make_directory(folder)) return {};
  namespace gfx = platform::gfx;
  gfx::Raster r(16, 16, gfx::rgb(220, 220, 220));
  gfx::Canvas c(r);
  c.set_units({0.0, 0.0, 15.0, 15.0});
  c.set_colour(gfx::rgb(90, 90, 90));
  c.rectangle(0.0, 0.0, 15.0, 15.0);
  c.set_colour(gfx::kBlack);
  // The label keeps just the last two digits so that it fits the tile, while the file name carries
  // the whole number: command 30112 is drawn as "12", and 30105 as "5".
  const std::string label = std::to_string(command % 100);
  c.set_char_size(0.36f, 0.5f);
  c.text(7.5, 4.0, label, gfx::Align::Centre);
  if (!gfx::write_png(r, path)) return {};
  return path;
}

}  // namespace

std::string Without_Extension(std::string_view path, char separator) {
  const std::size_t sep = path.find_last_of(separator);
  const std::size_t dot = path.find_last_of('.');
  // A dot before the last separator belongs to a folder: "/a.b/run" has its dot at 2 and its
  // separator at 4, so it comes back whole. "/a/run.one.inp" loses just ".inp".
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return std::string(path);
  return std::string(path.substr(0, dot));
}

void Set_Base_Name(std::string_view base) {
  File_Naming_State& n = Naming();
  n.Base_Name = trim(base);
  const std::size_t sep = n.Base_Name.find_last_of(n.Path_Separator);
  // "/data/run1" gives the code "run1". A base that ends in the separator gives an empty code, for
  // which Run_Console_Program falls back on Base_Name.
  n.Code_Of_Files = sep == std::string::npos ? n.Base_Name : n.Base_Name.substr(sep + 1);
}

std::string Work_File(std::string_view suffix) {
  const File_Naming_State& n = Naming();
  const std::string folder = Input_Folder();
  // With the base "/data/run1" the suffix "_str.vesta" gives "/data/run1_str.vesta"; a base
  // without a folder gives a name relative to the current directory.
  return (folder.empty() ? std::string() : folder + n.Path_Separator) + n.Code_Of_Files + std::string(suffix);
}

std::string Input_Folder() {
  const File_Naming_State& n = Naming();
  const std::size_t sep = n.Base_Name.find_last_of(n.Path_Separator);
  return sep == std::string::npos ? std::string() : n.Base_Name.substr(0, sep);
}

std::string Toolbar_Settings_Path() {
  const File_Naming_State& n = Naming();
  // On "WIND" the path depends on Install_Dir, so that must be set first; while it is empty, the
  // bare name is looked up in the current directory.
  if (n.Os_Code == "WIND") return n.Install_Dir.empty() ? std::string("tzt.set") : n.Install_Dir + n.Path_Separator + "tzt.set";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + n.Path_Separator + ".zts" + n.Path_Separator + "tzt.set";
}

void Read_Toolbar_Settings() {
  std::ifstream in(Toolbar_Settings_Path());
  // A missing settings file is no error: Vesta_Command keeps the value it had.
  if (!in) return;
  for (std::string line; std::getline(in, line);) {
    const std::string l = trim(line.substr(0, std::min<std::size_t>(150, line.size())));
    if (l.empty() || l[0] == '!') continue;
    if (l.compare(0, 5, "VESTA") == 0) {
      const std::size_t eq = l.find('=');
      // The split is at the first '=', so later ones stay in the value: "VESTA = /opt/v=1/vesta"
      // gives "/opt/v=1/vesta". A key without '=' empties the command, and reading stops at the
      // first such key either way.
      Naming().Vesta_Command = eq == std::string::npos ? std::string() : trim(l.substr(eq + 1));
      return;
    }
  }
}

void Open_Skeleton_Window(const Skeleton& s, std::vector<ui::DialogResource> dialogs) {
  ui::ResourceTable table;
  table.menus.push_back(s.menu);
  ui::DialogResource running;
  running.id = kRunningDialog;
  running.caption = s.running_caption;
  ui::ControlResource text;
  text.number = 1001;
  text.kind = ui::ControlKind::Label;
  text.caption = s.running_message;
  running.controls.push_back(text);
  dialogs.push_back(running);
  table.dialogs = std::move(dialogs);
  // The resources are registered before WindowOpen, because the window refers to its menu by
  // identifier alone.
  ui::set_resources(std::move(table));
  ui::MainWindowSpec spec;
  spec.title = s.title;
  spec.menu = s.menu.id;
  spec.flags = 35;
  ui::WindowOpen(spec);
  // The kit reads the buttons' pictures when it makes the bar, so their
  // folder (this process's own) goes right after.
  const std::string pictures = os::make_run_temporary_folder("frontend-tools");
  std::vector<ui::ToolButton> buttons;
  for (int command : s.tool_bar) {
    if (command == 0) continue;  // the kit's bar keeps no gaps
    ui::ToolButton b;
    b.command = command;
    b.bitmap = tool_picture(pictures, command);
    for (const auto& [c, tip] : s.tips)
      if (c == command) b.tip = tip;
    if (!b.bitmap.empty()) buttons.push_back(b);
  }
  ui::WToolBarCreate(kToolBar, 16, buttons);
  std::error_code ec;
  // The error_code overload keeps a failed clean-up from throwing and stopping the window's
  // set-up.
  std::filesystem::remove_all(pictures, ec);
  ui::WStatusBarCreate(kStatusBar, {6000, 3000, -1});
  File_Naming_State& n = Naming();
  const char* install = std::getenv("ZENTHROP");
  // Install_Dir is stored before the settings are read, since Toolbar_Settings_Path may build on
  // it.
  n.Install_Dir = install != nullptr ? trim(install) : std::string();
  Read_Toolbar_Settings();
}

void Set_Status(int part, std::string_view text) { ui::WStatusBarPutText(kStatusBar, part, text); }

bool View_Work_File(const Skeleton& s, const std::string& path) {
  (void)s;
  if (!os::file_exists(path)) {
    msg::Write_Info_Message("The file " + trim(path) + " does not exist!");
    return false;
  }
  ui::run_text_editor(path);
  return true;
}

std::optional<std::int64_t> File_Stamp(const std::string& path) {
  std::error_code ec;
  // A missing or unreadable file yields nullopt instead of an exception. The count is in the file
  // clock's own ticks, so it is fit for comparing with another stamp, not for showing as a date.
  const auto t = std::filesystem::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return static_cast<std::int64_t>(t.time_since_epoch().count());
}

bool Run_Console_Program(const Skeleton& s) {
  const File_Naming_State& n = Naming();
  // The program starts in Input_Folder, so it gets the name without the folder: "/data/run1"
  // becomes the folder "/data" and the argument "run1". The argument is cut to 80 bytes.
  std::string argument = trim(n.Code_Of_Files.empty() ? n.Base_Name : n.Code_Of_Files).substr(0, 80);
  ui::BusyCursor busy;
  Set_Status(1, s.running_text);
  // A front end without a caption shows no "running" dialog (its dialogs
  // keep no dialog 105 either).
  const bool running_dialog = !s.running_caption.empty();
  if (running_dialog) ui::show_modeless_dialog(kRunningDialog);
  os::StartOptions options;
  options.folder = Input_Folder();
  options.hidden = true;
  options.wait = os::Wait::ForExit;
  const std::vector<std::string> argv = {s.program, argument};
  const os::StartResult r = os::start_program_with_options(argv, options);
  // The dialog and the status text are cleared before the outcome is examined, so neither outlasts
  // a failed run.
  if (running_dialog) ui::close_modeless_dialog(kRunningDialog);
  Set_Status(1, "");
  // A failed start is tested first, because the exit status has a meaning only for a program that
  // ran.
  if (!r.started) {
    msg::Error_Stop_Message("The program " + s.program + " could not be started" +
                            (r.error != 0 ? std::string(" (") + std::strerror(r.error) + ")" : std::string()));
    return false;
  }
  if (r.exit_status != 0) {
    msg::Error_Stop_Message("The program " + s.program + " ended with the status " + std::to_string(r.exit_status));
    return false;
  }
  return true;
}

bool Run_Vesta() {
  const File_Naming_State& n = Naming();
  const std::string file = Work_File("_str.vesta");
  if (!os::file_exists(file)) {
    ui::WMessageBox(ui::kButtonsOk, ui::kIconInformation, ui::kAnswerYes,
                    "The file: " + n.Code_Of_Files + "_str.vesta does not exist!", "Info_Message");
    return false;
  }
  // A path without double quotes is one word, blanks and all
  // ("C:\Program Files\VESTA\VESTA.exe"); a quoted one may carry options.
  const std::string command = trim(n.Vesta_Command);
  std::vector<std::string> argv;
  if (command.find('"') == std::string::npos) {
    if (!command.empty()) argv.push_back(command);
  } else {
    argv = os::split_command_words(command);
  }
  if (argv.empty()) return false;
  // The file goes last, after whatever options a quoted command brought along.
  argv.push_back(file);
  // Since the viewer is detached, true says that it started, not that it could read the file.
  const os::StartResult r = os::start_program(argv, os::Wait::Detached);
  if (!r.started) {
    msg::Error_Stop_Message("The viewer " + argv.front() + " could not be started");
    return false;
  }
  return true;
}

void Show_Help(std::string_view html_name) {
  const File_Naming_State& n = Naming();
  if (n.Install_Dir.empty()) return;
  const std::string path = n.Install_Dir + n.Path_Separator + "Html" + n.Path_Separator + std::string(html_name);
  const char* browser = std::getenv("BROWSER");
  // An empty BROWSER counts as unset, and xdg-open is used instead.
  ui::open_help(path, browser != nullptr && *browser != '\0' ? browser : "xdg-open");
}

}  // namespace frontend
