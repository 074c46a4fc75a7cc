// The settings file tesmo.set: read once at start (with the system code, the
// separator, the installation and help folders), written once at the end.
// Texts are kept whole, however long.
#include <cstdlib>
#include <string>

#include "editor/editor.h"
#include "editor/editor_internal.h"
#include "foundations/messages.h"
#include "platform/os/os_files.h"

namespace editor {

namespace os = platform::os;
using detail::trim;
using detail::trim_left;

namespace {

// Turns the settings file into fields of the shared Editor_State and back. Read_Editor_Settings
// first fixes the system code, the separator and the installation folder, because Settings_Path
// builds the file's place from them, and then matches lines by their first five characters.
// Write_Editor_Settings goes the other way: it fills in a missing refinement command and the
// current folder, takes the lines from Settings_Lines and writes them in one go. Reading has to
// come before the other calls, and the keys written must stay ones the reader recognises.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::string() : std::string(trim(v));
}

// What the system is: the build's own kind.
std::string system_code() {
#ifdef _WIN32
  return "WIND";
#else
  return "UNIX";
#endif
}

// Needs Os_Code set already: anything but WIND, an empty code included, gives zt2k.
std::string default_refinement_command(const Editor_State_Type& s) { return s.Os_Code == "WIND" ? "wzt2k" : "zt2k"; }

// Splits at the first '=' only, so a value may hold more of them: "Editor = ed -x=1" gives "ed
// -x=1". A line with no '=' comes back whole, trimmed.
std::string value_after_equals(std::string_view line) {
  const std::size_t eq = line.find('=');
  return std::string(trim(eq == std::string_view::npos ? line : line.substr(eq + 1)));
}

// The limit counts bytes and is applied before the trim, so the result can be shorter than n but
// not longer: "ab cd" cut to 3 gives "ab".
std::string cut(std::string_view text, std::size_t n) {
  return std::string(trim(text.substr(0, std::min(n, text.size()))));
}

}  // namespace

std::string Settings_Path() {
  const Editor_State_Type& s = Editor_State();
  const std::string sep(1, s.Dir_Separator);
  if (s.Os_Code == "WIND") return s.Install_Dir.empty() ? std::string("tesmo.set") : s.Install_Dir + sep + "tesmo.set";
  return env("HOME") + sep + ".zts" + sep + "tesmo.set";
}

void Read_Editor_Settings() {
  Editor_State_Type& s = Editor_State();
  s.Install_Dir = env("ZENTHROP");
  // The order matters: the separator follows from the system code, and Settings_Path below needs
  // both, with Install_Dir as well under WIND.
  s.Os_Code = system_code();
  s.Dir_Separator = s.Os_Code == "WIND" ? '\\' : '/';
  // Emptied first, so that a second reading keeps nothing of the one before: a key absent from the
  // file ends up empty, and the tools, which are appended, do not pile up.
  s.Editor_Command.clear();
  s.Refinement_Command.clear();
  s.Browser_Command.clear();
  s.Print_Command.clear();
  s.Last_Directory.clear();
  s.User_Tools.clear();
  const std::string path = Settings_Path();
  // Only a missing file brings the default command here. A file without a Zenthrop line leaves the
  // command empty until Write_Editor_Settings supplies one.
  if (!os::file_exists(path)) {
    s.Refinement_Command = default_refinement_command(s);
  } else if (const auto lines = detail::read_lines(path)) {
    for (const std::string& raw : *lines) {
      const std::string_view line = trim_left(raw);
      if (line.empty() || line.front() == '!') continue;
      // Five characters decide, case included: "Editor" matches, "editor" does not. When a key
      // comes twice the later line wins, except for Tools, which add up.
      const std::string_view key = line.substr(0, std::min<std::size_t>(5, line.size()));
      if (key == "Edito") {
        s.Editor_Command = value_after_equals(line);
      } else if (key == "Zenth") {
        s.Refinement_Command = value_after_equals(line);
      } else if (key == "Brows") {
        s.Browser_Command = value_after_equals(line);
      } else if (key == "Spool") {
        s.Print_Command = value_after_equals(line);
      } else if (key == "LastD") {
        s.Last_Directory = value_after_equals(line);
      } else if (key == "Tools") {
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        // An eleventh tool ends the reading.
        if (s.User_Tools.size() >= static_cast<std::size_t>(kMaxUserTools)) break;
        User_Tool t;
        const std::string_view rest = line.substr(eq + 1);
        // "Tools Defined = calc -a Text= Calc" gives the command "calc -a" and, five characters
        // past the mark, the menu text "Calc". The first mark counts.
        const std::size_t mark = rest.find("Text=");
        if (mark != std::string_view::npos) {
          t.Command_Line = std::string(trim(rest.substr(0, mark)));
          t.Menu_Text = cut(trim_left(rest.substr(mark + 5)), kToolMenuTextLength);
        } else {
          t.Command_Line = std::string(trim(rest));
          t.Menu_Text = cut(t.Command_Line, kToolMenuTextLength);
        }
        s.User_Tools.push_back(std::move(t));
      }
    }
  }
  s.Help_Dir = s.Install_Dir + std::string(1, s.Dir_Separator) + "tesmo_htman" + std::string(1, s.Dir_Separator);
}

std::vector<std::string> Settings_Lines() {
  const Editor_State_Type& s = Editor_State();
  std::vector<std::string> l;
  l.emplace_back("! External ASCII Editor for Tesmo");
  l.push_back("  Editor = " + std::string(trim(s.Editor_Command)));
  l.emplace_back(" ");
  l.emplace_back("! Executable Zenthrop program");
  l.push_back("  Zenthrop = " + std::string(trim(s.Refinement_Command)));
  l.emplace_back(" ");
  if (s.Os_Code == "UNIX") {
    l.emplace_back("! Browser for Linux version");
    l.push_back("  Browser = " + std::string(trim(s.Browser_Command)));
    l.emplace_back(" ");
  }
  if (!trim(s.Print_Command).empty()) {
    l.emplace_back("! Print spooler");
    l.push_back("  Spooler = " + std::string(trim(s.Print_Command)));
    l.emplace_back(" ");
  }
  l.emplace_back("! Last Directory Worked");
  l.push_back("  LastDirectory = " + std::string(trim(s.Last_Directory)));
  l.emplace_back(" ");
  // Keep the tools last: the reader stops for good at a tool past kMaxUserTools, and a key after
  // it would go unread.
  l.emplace_back("! External Programs");
  for (const User_Tool& t : s.User_Tools)
    l.push_back("  Tools Defined = " + std::string(trim(t.Command_Line)) + " Text= " + std::string(trim(t.Menu_Text)));
  l.emplace_back(" ");
  return l;
}

bool Write_Editor_Settings() {
  Editor_State_Type& s = Editor_State();
  const std::string path = Settings_Path();
  if (s.Os_Code != "WIND") {
    const std::string folder = env("HOME") + std::string(1, s.Dir_Separator) + ".zts";
    if (!os::directory_exists(folder)) os::make_directory(folder);
  }
  // This and the folder below must be set before Settings_Lines is called, since it takes its text
  // from the state.
  if (trim(s.Refinement_Command).empty()) s.Refinement_Command = default_refinement_command(s);
  const std::string here = os::current_directory();
  if (!here.empty()) s.Last_Directory = here;
  std::string text;
  for (const std::string& line : Settings_Lines()) text += line + "\n";
  if (!os::write_file_whole(path, text)) {
    tavelox::messages::Error_Stop_Message("The settings file " + path + " cannot be written");
    return false;
  }
  return true;
}

}  // namespace editor
