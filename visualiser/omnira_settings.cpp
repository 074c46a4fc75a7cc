// Omnira's settings file (the last working directory) and the directory of
// the command line's file.
#include <fstream>
#include <string>

#include "foundations/strings_text.h"
#include "platform/os/os.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_message_box.h"
#include "visualiser/omnira.h"
#include "visualiser/omnira_internal.h"

namespace tavelox::visualiser::omnira {

namespace os = platform::os;
namespace ui = platform::ui;

namespace {

// An unset variable gives an empty string, the same as one that holds only blanks. Trimming comes
// before the cut, so leading blanks do not use up the 150 characters.
std::string env(std::string_view name) { return detail::trim(os::get_env(name).value_or("")).substr(0, 150); }

// Needs Path_Separator, which Read_Settings fills before it asks for a path.
std::string zts_folder() {
  const Omnira_State& s = State();
  return env("HOME") + s.Path_Separator + ".zts";
}

}  // namespace

// Depends on System_Code and Install_Directory being set already. With an empty install directory
// the bare file name is taken relative to the current directory.
std::string Settings_Read_Path() {
  const Omnira_State& s = State();
  if (s.System_Code == "WIND")
    return s.Install_Directory.empty() ? std::string("Omnira.set") : s.Install_Directory + s.Path_Separator + "Omnira.set";
  return zts_folder() + s.Path_Separator + "omnira.set";
}

std::string Settings_Write_Path() {
  const Omnira_State& s = State();
  if (s.System_Code == "WIND")
    return s.Install_Directory.empty() ? std::string("omnira.set") : s.Install_Directory + s.Path_Separator + "omnira.set";
  return zts_folder() + s.Path_Separator + "omnira.set";
}

void Read_Settings() {
  Omnira_State& s = State();
  // These three fields come first because Settings_Read_Path builds its result from them.
  s.Install_Directory = env("ZENTHROP");
  s.System_Code = os::os_code() == "WIND" ? "WIND" : "UNIX";
  s.Path_Separator = os::path_separator(os::os_code());
  const std::string path = Settings_Read_Path();
  // Taken before a stored directory can change it, and before the early return, so Write_Settings
  // can go back there.
  s.Start_Directory = os::current_directory();
  if (!os::file_exists(path)) return;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::string t = detail::trim(line.substr(0, 80));
    if (t.empty() || t[0] == '!') continue;
    // Five letters in any case are enough: "LastDirectory = /data" passes and gives "/data" below.
    // A line without '=' clears Last_Directory and does not move.
    if (strings::Lower_Case_Copy(t.substr(0, 5)) != "lastd") continue;
    const std::size_t eq = t.find('=');
    const std::string dir = eq == std::string::npos ? std::string() : detail::trim(t.substr(eq + 1));
    s.Last_Directory = dir;
    if (!dir.empty()) os::change_directory(dir);
  }
}

// Runs after Read_Settings, so a directory given here wins over the stored one. The first argument
// is taken as a file: "/data/run.tvl" moves to "/data", while "run.tvl" has no separator and
// stays.
void Take_Command_Line(const std::vector<std::string>& arguments) {
  Omnira_State& s = State();
  s.Command_Directory.clear();
  if (!arguments.empty()) {
    const std::string& a = arguments[0];
    const std::size_t p = a.find_last_of(s.Path_Separator);
    if (p != std::string::npos) {
      std::string d = a.substr(0, p);
      while (!d.empty() && d.back() == ' ') d.pop_back();
      s.Command_Directory = d;
    }
  }
  if (!s.Command_Directory.empty()) os::change_directory(s.Command_Directory);
}

bool Write_Settings() {
  Omnira_State& s = State();
  const std::string path = Settings_Write_Path();
  if (s.System_Code != "WIND" && !os::directory_exists(zts_folder())) os::make_directory(zts_folder());
  s.Last_Directory = os::current_directory();
  // The '!' line is skipped on reading, and the second line meets the five-letter test there.
  const std::string text = "! Last Working Directory \n  LastDirectory = " + detail::trim(s.Last_Directory) + "\n   \n";
  const bool ok = platform::os::write_file_whole(path, text);
  if (!ok) {
    ui::WMessageBox(ui::kButtonsOk, ui::kIconExclamation, 1, "The settings file " + path + " could not be written",
                    "Omnira");
  }
  // Done after a failed write too.
  if (!s.Start_Directory.empty()) os::change_directory(s.Start_Directory);
  return ok;
}

}  // namespace tavelox::visualiser::omnira
