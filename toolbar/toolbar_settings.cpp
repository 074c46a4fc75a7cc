// The tool bar's state, its settings file tzt.set and the current file.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "foundations/messages.h"
#include "platform/os/os.h"
#include "platform/os/os_files.h"
#include "toolbar/toolbar.h"

namespace tavelox::toolbar {
namespace os = platform::os;
using messages::Error_Stop_Message;
using messages::Write_Info_Message;

namespace {

// Carriage returns and line feeds are stripped at the end only, so a line saved with Windows line
// ends reads the same on Linux. Text of blanks alone ends with b equal to e and gives an empty
// string.
std::string trim(std::string_view t) {
  std::size_t b = 0;
  while (b < t.size() && (t[b] == ' ' || t[b] == '\t')) ++b;
  std::size_t e = t.size();
  while (e > b && (t[e - 1] == ' ' || t[e - 1] == '\t' || t[e - 1] == '\r' || t[e - 1] == '\n')) --e;
  return std::string(t.substr(b, e - b));
}

// Left-justified, cut to n characters, without trailing blanks.
std::string cut(std::string_view t, std::size_t n) {
  const std::string left = trim(t);
  // The second trim removes blanks that the cut leaves at the new end: "ab cd" cut to 3 is first
  // "ab " and then "ab".
  return trim(std::string_view(left).substr(0, std::min(n, left.size())));
}

constexpr std::size_t kFieldLength = 512;

// An unset variable and a blank one both come back empty, so callers have one case to handle and
// never build a string from a null pointer.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::string() : trim(v);
}

// An empty directory stays empty. Adding the separator to it would turn "not set" into the root
// directory.
std::string with_separator(std::string dir, char sep) {
  if (!dir.empty() && dir.back() != sep) dir += sep;
  return dir;
}

}  // namespace

// The static object is built at the first call and stays at one address. References held by
// callers survive Reset_Toolbar, which assigns new contents into the same object.
Toolbar_State& State() {
  static Toolbar_State s;
  return s;
}

// Any code other than "WIND" and "MACO" counts as Linux.
System Host_System() noexcept {
  const std::string_view code = os::os_code();
  if (code == "WIND") return System::Windows;
  if (code == "MACO") return System::MacOS;
  return System::Linux;
}

// The system, its four-letter code and the path separator must agree, so they change together
// here. Code that splits or joins paths relies on the separator being set first.
void Set_System(System system) {
  Toolbar_State& s = State();
  s.system = system;
  s.os_code = system == System::Windows ? "WIND" : system == System::Linux ? "LINU" : "MACO";
  s.separator = system == System::Windows ? '\\' : '/';
}

void Reset_Toolbar() {
  // The pictures go first, because the state about to be overwritten holds the only note of their
  // folder.
  Remove_Tool_Bar_Pictures();
  State() = Toolbar_State{};
  Set_System(Host_System());
  // Default_Settings needs the system that the line before has just stored.
  State().settings = Default_Settings(State().system);
}

// A field not assigned for a system keeps the initial value from Toolbar_Settings itself, such as
// the editor on Windows and Linux or the terminal on macOS.
Toolbar_Settings Default_Settings(System system) {
  Toolbar_Settings s;
  switch (system) {
    case System::Windows:
      s.browser = "C:\\Program Files (x86)\\Mozilla Firefox\\firefox.exe";
      s.prefix = "cmd /t:0e /c";
      s.terminal = "cmd.exe";
      s.file_manager = "explorer.exe";
      break;
    case System::Linux:
      s.browser = "firefox";
      s.prefix = "xterm -e";
      s.terminal = "xterm";
      s.file_manager = "gnome-open";
      break;
    case System::MacOS:
      s.editor = "open";
      s.browser = "open";
      s.prefix = "xterm -e";
      break;
  }
  return s;
}

// The suite directory is joined as it stands and must already end in a separator, while the home
// directory gets its slash here: "/home/u" gives "/home/u/.zts/tzt.set".
std::string Settings_Path(System system, std::string_view suite_dir, std::string_view home) {
  if (system == System::Windows) return std::string(suite_dir) + "tzt.set";
  return std::string(home) + "/.zts/tzt.set";
}

// Lines are laid over what s already holds, so the caller fills in the defaults first. Unknown
// keys are ignored, a repeated key takes the last value given, and run flags can be switched on
// but not off.
void Apply_Settings_Lines(const std::vector<std::string>& lines, char separator, Toolbar_Settings& s) {
  for (const std::string& raw : lines) {
    // Lines are taken whole (the writer's own lines may be longer than 250
    // characters, e.g. a deep last directory); values are cut to the 512
    // characters of their fields.
    const std::string line = trim(raw);
    if (line.empty() || line[0] == '!') continue;
    // Only the first five characters decide, and case counts: "LastDirectory = /data" is found as
    // "LastD". A new key must differ from the others within those five.
    const std::string key = line.substr(0, std::min<std::size_t>(5, line.size()));
    // The first equals sign ends the key, so later ones stay in the value: "Prefix = run --mode=x"
    // gives "run --mode=x".
    const std::size_t eq = line.find('=');
    const std::string value =
        cut(eq == std::string::npos ? std::string_view(line) : std::string_view(line).substr(eq + 1), kFieldLength);
    if (key == "r_fou") {
      s.r_fourier = true;
    } else if (key == "r_v20") {
      s.r_v2006 = true;
    } else if (key == "r_vel") {
      s.r_vel = true;
    } else if (key == "r_qvb") {
      s.r_qvb = true;
    } else if (key == "r_ves") {
      s.r_vesta = true;
    } else if (key == "r_zt2") {
      s.r_zt2k = true;
      // The flag and the program name describe one choice and must be set together.
      s.refinement_program = "zt2k";
    } else if (key == "Prefi") {
      // The prefix and the browser keep their defaults when the value is empty, whereas an empty
      // editor, VESTA or viewer entry is stored as empty.
      if (!value.empty()) s.prefix = value;
    } else if (key == "Behav") {
      // Empty once cut to its ten characters (blanks or line ends there) is
      // no value: the default stays, as it does when the file is read again.
      if (const std::string b = cut(value, 10); !b.empty()) s.behaviour = b;
    } else if (key == "Edito") {
      s.editor = value;
    } else if (key == "VESTA") {
      s.vesta = value;
    } else if (key == "Brows") {
      if (!value.empty()) s.browser = value;
    } else if (key == "PDFVi") {
      s.pdf_viewer = value;
    } else if (key == "PSVie") {
      s.ps_viewer = value;
    } else if (key == "LastD") {
      s.last_directory = with_separator(value, separator);
    } else if (key == "Tools") {
      // Tool lines after the third are dropped, which keeps the index below within the three
      // slots. A line without an equals sign has no path to take and uses up no slot.
      if (s.n_tools >= 3 || eq == std::string::npos) continue;
      External_Program& p = s.tools[static_cast<std::size_t>(s.n_tools++)];
      const std::size_t text = line.find("Text=");
      if (text != std::string::npos) {
        // In "Tools Defined = /opt/a Text= A" the path is what lies between the equals sign and
        // "Text=". In "Tools Text= A" the first equals sign is the one inside "Text=", so text is
        // below eq and the path is empty.
        const std::string path = text > eq ? line.substr(eq + 1, text - eq - 1) : std::string();
        p.path = cut(trim(path), 80);
        p.label = cut(trim(std::string_view(line).substr(text + 5)), 20);
      } else {
        // Without "Text=" the value serves as both path and label, each cut to its own length.
        p.path = cut(value, 80);
        p.label = cut(value, 20);
      }
    }
  }
}

// This is the counterpart of Apply_Settings_Lines: the first five characters of each key must stay
// as that function expects. A flag is stored by the presence of its line, so a flag that is off
// writes nothing.
std::vector<std::string> Settings_Lines(const Toolbar_Settings& s) {
  std::vector<std::string> out;
  out.emplace_back("! Behaviour of programs after running Zenthrop from the Toolbar");
  if (s.r_fourier) out.emplace_back("r_fourier     !Run Fourier after Zenthrop");
  if (s.r_qvb) out.emplace_back("r_qvb         !Run ZT_Studio after Zenthrop");
  if (s.r_vel) out.emplace_back("r_vel         !Run Vellumar after Zenthrop");
  if (s.r_v2006) out.emplace_back("r_v2006       !Run Vellumar -2006 after Zenthrop");
  if (s.r_vesta) out.emplace_back("r_vesta       !Run VESTA after Zenthrop");
  if (s.r_zt2k) out.emplace_back("r_zt2k        !Run zt2k (Zenthrop console) instead of wzt2k");
  const auto block = [&out](const char* comment, const char* key, const std::string& value) {
    // The reader trims this line to nothing and skips it, so it only spaces out the file.
    out.emplace_back(" ");
    out.emplace_back(comment);
    out.push_back(std::string(key) + trim(value));
  };
  block("! External ASCII Editor for the Toolbar", "  Editor = ", s.editor);
  block("! Executable VESTA program", "  VESTA = ", s.vesta);
  block("! Browser program version", "  Browser = ", s.browser);
  block("! PDF Viewer program", "  PDFViewer = ", s.pdf_viewer);
  block("! PS Viewer program version", "  PSViewer = ", s.ps_viewer);
  block("! Behaviour of the toolbar (Always on Top - onTop, or Expose)", "  Behaviour = ", s.behaviour);
  block("! Prefix for launching console programs", "  Prefix = ", s.prefix);
  out.emplace_back(" ");
  if (s.n_tools > 0) {
    out.emplace_back("! External Programs");
    for (int i = 0; i < s.n_tools && i < 3; ++i) {
      const External_Program& p = s.tools[static_cast<std::size_t>(i)];
      // "Text=" must follow the path, since the reader takes it as the path's end.
      out.push_back("  Tools Defined = " + trim(p.path) + " Text= " + trim(p.label));
    }
    out.emplace_back(" ");
  }
  out.emplace_back("! Last Working Directory");
  out.push_back("  LastDirectory = " + trim(s.last_directory));
  out.emplace_back(" ");
  return out;
}

void Read_Toolbar_Settings() {
  Toolbar_State& st = State();
  // The separator has to be known before the suite directory is completed, and the paths after
  // that are built on the suite directory.
  Set_System(st.system);
  st.suite_dir = with_separator(env("ZENTHROP"), st.separator);
  st.dim_path = st.suite_dir + "zenthrop.dim";
  // Defaults go in before the file is read, so a missing file or a missing line leaves them in
  // force.
  st.settings = Default_Settings(st.system);
  st.settings_path = Settings_Path(st.system, st.suite_dir, env("HOME"));
  std::ifstream in(st.settings_path);
  if (in) {
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    Apply_Settings_Lines(lines, st.separator, st.settings);
    if (!st.settings.last_directory.empty()) {
      st.work_dir = st.settings.last_directory;
      // Init_Current_File clears work_dir and, given no directory, asks for the process's current
      // one. Changing it here is what carries the stored directory over to that step.
      os::change_directory(st.work_dir);
    }
  }
  const char sep = st.separator;
  st.help_dir = st.suite_dir + (st.system == System::Windows ? "Help" : "Html") + sep;
  st.docs_dir = st.suite_dir + "Docs" + sep;
}

// Every line, the last included, gets a line feed, and an empty list writes an empty file. A
// failure is reported here, so callers need not report it again.
bool Write_Text_Lines(std::string_view path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) {
    text += l;
    text += '\n';
  }
  const bool ok = platform::os::write_file_whole(path, text);
  if (!ok) Error_Stop_Message("The file " + std::string(path) + " cannot be written");
  return ok;
}

bool Write_Toolbar_Settings(std::string_view origin) {
  Toolbar_State& st = State();
  // The path is still empty when settings are saved before Read_Toolbar_Settings has run.
  if (st.settings_path.empty()) st.settings_path = Settings_Path(st.system, st.suite_dir, env("HOME"));
  if (st.system != System::Windows) {
    const std::string dir = env("HOME") + "/.zts";
    if (!os::directory_exists(dir)) os::make_directory(dir);
  }
  // The directory saved is the one the process is in now, not work_dir. It may lack a final
  // separator, which the reader adds.
  st.settings.last_directory = os::current_directory();
  if (!Write_Text_Lines(st.settings_path, Settings_Lines(st.settings))) return false;
  // Any origin starting with "dialog_box" gets the confirmation; an empty one saves silently.
  if (origin.size() >= 10 && origin.substr(0, 10) == "dialog_box")
    Write_Info_Message(" Preferences have been saved in " + st.settings_path + " setting file");
  return true;
}

// ---------------------------------------------------------------------------
// Current file
// ---------------------------------------------------------------------------

Split_Name Split_File_Name(std::string_view name, bool upper_case_type) {
  Split_Name r;
  const std::string n = trim(name);
  // The last dot divides the name: "a.b.vmf" gives code "a.b" and type "vmf". Both callers strip
  // the directory first, so a dot in a folder name cannot be taken for this one.
  const std::size_t dot = n.rfind('.');
  if (dot == std::string::npos) {
    r.code = n;
    return r;
  }
  r.code = n.substr(0, dot);
  // The type is cut to five characters; substr accepts a dot at the very end and gives an empty
  // type.
  r.type = n.substr(dot + 1, 5);
  if (upper_case_type)
    for (char& c : r.type)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

// Long paths keep both ends: 5 characters, 3 dots and the last 67 make exactly 75, the longest
// text passed through unchanged.
std::string Shown_Directory(std::string_view dir) {
  if (dir.size() <= 75) return std::string(dir);
  return std::string(dir.substr(0, 5)) + "..." + std::string(dir.substr(dir.size() - 67));
}

std::string Today_Text() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char text[48];
  // tm_mon counts months from 0 and tm_year counts years from 1900, hence the two corrections.
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
  return text;
}

void Init_Current_File(const std::vector<std::string>& args) {
  Toolbar_State& st = State();
  st.work_dir.clear();
  st.code.clear();
  st.data_file.clear();
  st.file_name.clear();
  st.type.clear();
  std::string name;
  // Only the first argument is used, and with none or more than two the toolbar starts without a
  // current file.
  if (args.size() == 1 || args.size() == 2) name = trim(args[0]);
  const std::size_t last = name.rfind(st.separator);
  if (last != std::string::npos) {
    // The separator stays with the directory, so a file name can be appended to it directly.
    st.work_dir = name.substr(0, last + 1);
    name = name.substr(last + 1);
  }
  if (st.work_dir.empty()) {
    st.work_dir = with_separator(os::current_directory(), st.separator);
  } else {
    os::change_directory(st.work_dir);
  }
  if (!name.empty()) {
    // The type keeps its case here, while Take_Chosen_File turns it into capitals: "x.cif" gives
    // "cif" here and "CIF" there.
    const Split_Name s = Split_File_Name(name, false);
    st.file_name = name;
    st.code = s.code;
    st.type = s.type;
  }
}

// A path without a separator changes the file but leaves work_dir alone. The status bar is not
// touched, so callers follow up with Write_Status_Parts.
void Take_Chosen_File(std::string_view path) {
  Toolbar_State& st = State();
  const std::string p = trim(path);
  const std::size_t last = p.rfind(st.separator);
  std::string name = p;
  if (last != std::string::npos) {
    st.work_dir = p.substr(0, last + 1);
    name = p.substr(last + 1);
  }
  st.file_name = name;
  const Split_Name s = Split_File_Name(name, true);
  st.code = s.code;
  st.type = s.type;
}

}  // namespace tavelox::toolbar
