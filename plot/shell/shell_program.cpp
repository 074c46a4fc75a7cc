// Start-up, directories, recent files, profile files and the exit sequence.
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_quick_view.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

#include "foundations/messages.h"
#include "foundations/strings_text.h"
#include "platform/os/os.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_message_box.h"
#include "plot/profile_tools/readers/profile_tools_readers.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_files.h"
#include "plot/shell/shell_launch.h"
#include "plot/shell/shell_pdf_structure.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_state.h"
#include "plot/views/views_admission.h"
#include "plot/views/views_hklgen.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"

namespace plot::shell {

namespace ui = platform::ui;
namespace os = platform::os;
namespace pt = plot::profile_tools;
using tavelox::messages::Error_Stop_Message;

namespace {

// Program() hands out a reference to this one object, and Reset_Program_State assigns over it in
// place, so a reference taken before a reset stays valid and sees the new values.
Program_State g_program;
// Null until a loader is installed; Plotting_Main then falls back to Open_Data_Files.
Data_File_Opener g_data_opener = nullptr;

// Only blanks are cut, so tabs and carriage returns stay. Text that is all blanks gives an empty
// string.
std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

std::string trim_right(std::string_view s) {
  const auto e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

std::string upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char can hold for non-ASCII letters.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A list-directed integer: the first item of the text (ended by a blank or a
// comma) read whole; nothing when it is no integer.
std::optional<int> list_integer(std::string_view text) {
  const std::string t = trim(text);
  const std::size_t end = t.find_first_of(" ,");
  // With no blank or comma, end is npos and the whole text is the item. "640,480" gives "640";
  // ",5" gives an empty item and so no integer.
  const std::string item = t.substr(0, end);
  if (item.empty()) return std::nullopt;
  const char* first = item.data();
  // from_chars takes a leading minus but not a plus, so the plus is stepped over first.
  if (*first == '+') ++first;
  int v = 0;
  const auto r = std::from_chars(first, item.data() + item.size(), v);
  // Both tests are needed: ec reports an overflow or a missing number, while the pointer shows
  // leftover characters, as in "12x", where it stops before the x.
  if (r.ec != std::errc() || r.ptr != item.data() + item.size()) return std::nullopt;
  return v;
}

// Writes the lines to a temporary name beside path and renames it over path.
bool write_lines_replacing(const std::string& path, std::span<const std::string> lines) {
  std::string text;
  for (const std::string& l : lines) {
    text += l;
    text += '\n';
  }
  return platform::os::write_file_whole(path, text);
}

// The reader's message about a profile file that failed to open, headed by
// the file's name when the message does not name it already.
std::string open_failure_text(std::string_view file_name, std::string_view message) {
  const std::string name = trim(file_name);
  const std::string text = trim_right(message);
  // A message that already names the file is passed on unchanged. A blank file name is found in
  // any text, so it gets no heading either.
  if (text.find(name) != std::string::npos) return text;
  return "ERROR in file: " + name + "\r" + text;
}

}  // namespace

Program_State& Program() { return g_program; }

void Set_Data_File_Opener(Data_File_Opener opener) noexcept { g_data_opener = opener; }

// Exactly one separator is put between the parts when the folder has none at its end: "/a" and "b"
// give "/a/b", as does "/a/" with "b". An empty folder yields the bare name. The separator is the
// one init_configure stores, so that has to run first on systems where it is not '/'.
std::string Join_Path(std::string_view folder, std::string_view name) {
  std::string f = trim_right(folder);
  if (!f.empty() && f.back() != g_program.Dir_Separator) f += g_program.Dir_Separator;
  return f + std::string(name);
}

Command_Line Parse_Command_Line(std::span<const std::string> args, int default_width, int default_height) {
  Command_Line c;
  c.width = default_width;
  c.height = default_height;
  if (args.empty()) return c;
  // Quotes at either end are turned into blanks and then trimmed off, so "my run.prf" in quotes
  // keeps its inner blank. They are handled one by one, so a lone quote goes too.
  std::string f = args[0].substr(0, 256);
  if (!f.empty() && f.front() == '"') f.front() = ' ';
  const auto last = f.find_last_not_of(' ');
  if (last != std::string::npos && f[last] == '"') f[last] = ' ';
  // Left-adjusted; the blanks inside a quoted path stay.
  c.data_file = trim(f);
  // The size counts only when both numbers are present; a width alone is ignored. Each value falls
  // back separately, so "640 abc" gives width 640 with the default height.
  if (args.size() > 2) {
    const std::optional<int> w = list_integer(args[1]);
    const std::optional<int> h = list_integer(args[2]);
    c.width = w ? *w : default_width;
    c.height = h ? *h : default_height;
  }
  return c;
}

std::optional<std::string> Data_File_Extension(std::string_view name) {
  const std::string n = trim_right(name);
  const auto dot = tavelox::strings::Extension_Point(n);
  if (dot == std::string::npos) return std::nullopt;
  // A name that ends with the dot gives an empty extension, which is a different result from the
  // nullopt of a name without a dot.
  std::string e = n.substr(dot + 1, 6);
  for (char& ch : e) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return e;
}

// The system code comes first because the separator, the launch names and the start-up preferences
// are all chosen from it. On false, Program_Fault has already set the exit status to 1, which
// Plotting_Main returns before opening a window.
bool init_configure() {
  Program_State& p = g_program;
  Preferences_Type& prefs = Preferences();
  prefs.Main_Width = 800;
  prefs.Main_Height = 500;
  prefs.Main_Background_Colour = views::colour_of(130, 200, 130);
  prefs.Main_Text_Colour = views::colour_of(0, 0, 255);
  prefs.Main_Window_Flag = true;
  const std::string_view code = os::os_code();
  if (code == "WIND" || code == "LINU" || code == "MACO") {
    p.OS_Code = std::string(code);
  } else {
    p.OS_Code = "UNKN";
    Program_Fault("Fault: Unknown Operating System ");
    return false;
  }
  p.Dir_Separator = os::path_separator(p.OS_Code);
  Set_Launch_Names(p.OS_Code);
  Set_Startup_Preferences(p.OS_Code == "WIND" ? Os_Code::Windows : p.OS_Code == "MACO" ? Os_Code::Mac : Os_Code::Linux);
  Shell().Clipboard_Open = false;
  // Taken before Read_Start_Directories can change the current directory. Recent_List_Path builds
  // on this value, so the recent list is read and written in the same folder wherever the program
  // moves later.
  p.Start_Directory = os::current_directory();
  // The version text must contain a dot before the preferences file name is derived from it;
  // "Version: 0.50" passes.
  if (kProgramVersion.find('.') == std::string_view::npos) {
    Program_Fault("Fault: /lvmar_initialize/init_configure/03 bad setfilename");
    return false;
  }
  p.Preferences_File_Name = Preferences_File_Name(kProgramVersion);
  // A dash marks an unused slot. Read_Recent_Files overwrites only the slots it finds lines for,
  // so a shorter list leaves dashes in the rest.
  for (auto& r : Shell().Recent_Files) r = "-";
  return true;
}

// Besides filling the directory fields, this changes the process's current directory to the last
// one used. A caller that still needs the old one must save it first, as Plotting_Main does with
// Launch_Directory.
void Read_Start_Directories() {
  Program_State& p = g_program;
  p.Suite_Path = trim(Preferences().Suite_Path.view());
  // A configured path that does not exist counts as none. The environment variable is then tried
  // under the same condition, and if that fails too the path stays empty.
  if (p.Suite_Path.empty() || !os::directory_exists(p.Suite_Path)) {
    const std::optional<std::string> z = os::get_env("ZENTHROP");
    p.Suite_Path = (z && os::directory_exists(*z)) ? *z : std::string();
  }
  if (p.OS_Code == "WIND") {
    p.Settings_Directory = p.Suite_Path;
  } else {
    const std::string home = os::get_env("HOME").value_or("");
    p.Settings_Directory = home + p.Dir_Separator + ".zts";
    if (!os::directory_exists(p.Settings_Directory)) os::make_directory(p.Settings_Directory);
  }
  p.Last_Control_File.clear();
  p.Last_Data_File.clear();
  p.Last_Directory.clear();
  // Without a suite path no settings file is read: the three Last_ fields stay empty and the
  // current directory is left alone. The settings directory is already set by then, so
  // Write_Directory_File can still use it outside WIND.
  if (p.Suite_Path.empty()) return;
  if (p.Suite_Path.back() == p.Dir_Separator) p.Suite_Path.pop_back();
  // On WIND this is a separate copy of the suite path made before its separator was cut, so it
  // needs its own cut.
  if (!p.Settings_Directory.empty() && p.Settings_Directory.back() == p.Dir_Separator) p.Settings_Directory.pop_back();

  const std::string tzt = Join_Path(p.Settings_Directory, kToolbarSettingsFile);
  // The toolbar settings file takes precedence by merely existing: when it has no LASTD line, the
  // directory file is still not consulted.
  if (os::file_exists(tzt)) {
    std::ifstream in(tzt);
    if (!in) return;
    std::string line;
    while (std::getline(in, line)) {
      // getline leaves the carriage return of a CR LF line ending in the text, and trim does not
      // remove it.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      line = trim(line.substr(0, 132));
      if (line.empty() || line.front() == '!') continue;
      // Only the first five letters are compared, in either case, so "LastDir = /data/run 1"
      // matches and gives "/data/run 1". The first matching line decides, even when its value is
      // empty.
      if (upper(line.substr(0, 5)) == "LASTD") {
        const auto eq = line.find('=');
        p.Last_Directory = eq == std::string::npos ? std::string() : trim(line.substr(eq + 1));
        if (!p.Last_Directory.empty()) os::change_directory(p.Last_Directory);
        break;
      }
    }
  } else {
    const std::string dir = Join_Path(p.Settings_Directory, kDirectoryFile);
    if (os::file_exists(dir)) {
      std::ifstream in(dir);
      if (!in) return;
      std::string line;
      if (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        p.Last_Directory = trim_right(line.substr(0, 512));
        if (!trim(p.Last_Directory).empty()) os::change_directory(trim(p.Last_Directory));
      }
    }
  }
  const std::string zen = Join_Path(p.Settings_Directory, kRefinementDirectoryFile);
  if (os::file_exists(zen)) {
    std::ifstream in(zen);
    if (!in) return;
    std::string line1, line2;
    const bool got1 = static_cast<bool>(std::getline(in, line1));
    // The file is expected to hold a folder on line one and a control file on line two; the second
    // read is tried only when the first succeeded.
    const bool got2 = got1 && static_cast<bool>(std::getline(in, line2));
    for (std::string* l : {&line1, &line2})
      if (!l->empty() && l->back() == '\r') l->pop_back();
    line1 = trim(line1.substr(0, 512));
    line2 = trim(line2.substr(0, 132));
    if (!got2 || line2.empty()) {
      p.Last_Control_File.clear();
    } else if (line2.find(p.Dir_Separator) != std::string::npos) {
      // A separator anywhere in the second line means it already carries its own path, so the
      // folder line is not used.
      p.Last_Control_File = line2;
    } else {
      // The two lines are joined as they stand, so the folder line has to end with its own
      // separator: "/data/" and "a.x" give "/data/a.x".
      p.Last_Control_File = line1 + line2;
    }
  }
}

// Keeps the newest name in slot 0. The name is cut to 200 characters before the comparison, the
// same limit Read_Recent_Files applies, so a long name still matches its stored form.
void Add_Recent_File(std::string_view name) {
  auto& r = Shell().Recent_Files;
  const std::string n = trim_right(name.substr(0, std::min<std::size_t>(name.size(), 200)));
  // The 1-based place of the name in the list; 0 means it is not there.
  int k = 0;
  for (int i = 0; i < 5; ++i)
    if (r[static_cast<std::size_t>(i)].trimmed() == n) k = i + 1;
  if (k == 1) return;
  if (k >= 2) {
    // A known name trades places with the first entry and the others stay put: with A B C D E,
    // adding C gives C B A D E.
    r[static_cast<std::size_t>(k - 1)] = r[0];
  } else {
    // A new name pushes the rest down and the fifth drops out: A B C D E with F becomes F A B C D.
    // The loop runs from the end so that each entry is copied before it is overwritten.
    for (int i = 4; i >= 1; --i) r[static_cast<std::size_t>(i)] = r[static_cast<std::size_t>(i - 1)];
  }
  r[0] = n;
}

std::string Recent_List_Path() { return Join_Path(g_program.Start_Directory, kRecentListFile); }

void Read_Recent_Files() {
  const std::string path = Recent_List_Path();
  if (!os::file_exists(path)) return;
  std::ifstream in(path);
  if (!in) return;
  auto& r = Shell().Recent_Files;
  for (std::size_t i = 0; i < r.size(); ++i) {
    std::string line;
    if (!std::getline(in, line)) break;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    r[i] = trim_right(line.substr(0, 200));
  }
}

bool Write_Recent_Files() {
  const std::string path = Recent_List_Path();
  std::vector<std::string> lines;
  // Unused slots are written as their dash, which keeps one line per slot for Read_Recent_Files.
  for (const auto& e : Shell().Recent_Files) lines.emplace_back(e.trimmed());
  if (write_lines_replacing(path, lines)) return true;
  Error_Stop_Message("Unable to write the recent-file list " + path);
  return false;
}

bool Write_Directory_File() {
  Program_State& p = g_program;
  p.Last_Directory = os::current_directory();
  // Last_Directory is already updated here; with no settings directory the result is false without
  // an error box.
  if (p.Settings_Directory.empty()) return false;
  const std::string path = Join_Path(p.Settings_Directory, kDirectoryFile);
  const std::string lines[] = {trim_right(p.Last_Directory)};
  if (write_lines_replacing(path, lines)) return true;
  Error_Stop_Message("Unable to write the directory file " + path);
  return false;
}

// The file is read into the entry just past the table's end and tested against the x-space there.
// It then either stays as a new entry or, when a PRF profile is loaded, may be copied over the
// active one, after which the extra entry is dropped. Each early return after the read sets the
// count back to its old value.
void Open_Prf_File(std::string_view file_name) {
  Program_State& p = g_program;
  pt::Profile_Table_Type& t = pt::Profile_Table();
  Shell_State& s = Shell();
  p.Data_File_Name = std::string(file_name.substr(0, std::min<std::size_t>(file_name.size(), 250)));
  {
    std::string& n = p.Data_File_Name;
    const std::size_t l = trim_right(n).size();
    const std::size_t nul = n.find('\0');
    // One chosen file may arrive with two closing characters, the first of them a NUL: "a.prf"
    // plus two NULs has length 7 with the NUL at 5, and is cut back to 5. Any NUL left after that
    // separates several names, which is refused.
    if (nul != std::string::npos && l >= 2 && nul + 2 == l) n.resize(l - 2);
    if (n.find('\0') != std::string::npos) {
      Error_Stop_Message("Trying to select more than one file!");
      return;
    }
  }
  // The reader needs a free entry even when the new profile then replaces
  // the PRF profile: a full table takes nothing.
  if (t.nperfiles >= pt::kMaxProfiles) {
    Error_Stop_Message("The profile table already holds " + std::to_string(pt::kMaxProfiles) +
                       " profiles: " + trim_right(p.Data_File_Name) + " is not opened");
    return;
  }
  const int n = t.nperfiles + 1;
  // The count already includes the new entry while it is read and checked, so an exit that does
  // not keep the entry must set it back to n - 1.
  t.nperfiles = n;
  bool error = true;
  std::string message(200, ' ');
  pt::Read_PRF_File(p.Data_File_Name, t.Mono(n), t.Prf(n), error, message);
  if (error) {
    Error_Stop_Message(open_failure_text(p.Data_File_Name, message));
    t.nperfiles = n - 1;
    return;
  }
  // Admission into the present x-space (a profile that only replaces the
  // one PRF profile of the table is admitted as a first one). The x-space
  // then follows the new file only when its profile goes into the table (a
  // first file, or Yes to the replacement); after No the loaded profiles
  // keep theirs.
  const views::Xspace_State saved = views::Xspace_Vars();
  auto restore_xspace = [&] {
    // Set_Xspace runs first and the whole saved state is assigned last, so the saved fields win
    // over anything that call sets.
    views::Set_Xspace(saved.Xspace.trimmed());
    views::Xspace_Vars() = saved;
  };
  // n - 1 is the number of profiles before this file. With a single PRF profile loaded, n is 2 and
  // this is true; with two or more profiles the others must keep their x-space.
  const bool replacing_only = s.Prf_Loaded && n - 1 == 1;
  const bool first = saved.Xspace.trimmed() == "----" || replacing_only;
  // "----" stands for no x-space chosen yet, so the check treats this profile as a first one.
  if (replacing_only) views::Xspace_Vars().Xspace = "----";
  {
    bool refused = true;
    std::string reason = "noerror";
    views::Check_Profile_Xspace(t.Mono(n), t.Prf(n), refused, reason);
    if (refused) {
      restore_xspace();
      t.nperfiles = n - 1;
      // A refusal that the user caused by cancelling gets no error box.
      if (trim_right(reason) != "Cancelled") Error_Stop_Message(trim_right(reason));
      return;
    }
  }
  auto enter_xspace = [&] {
    // When other profiles already fix the x-space, a later file leaves it as it is.
    if (!first) return;
    const auto& m = t.Mono(n);
    const std::string legend = trim_right(m.Legend_X.view());
    if (legend.empty()) {
      views::Set_Xspace(m.Scattering_Variable.view(), "PRF");
    } else {
      views::Set_Xspace(m.Scattering_Variable.view(), "PRF", legend);
    }
  };
  if (s.Prf_Loaded) {
    const int active = views::Plot().ProfilePRFactive > 0 ? views::Plot().ProfilePRFactive : t.ProfilePRFactive;
    // The target must be one of the entries 1 to n - 1; n itself is the new entry that would be
    // copied from.
    if (active <= 0 || active >= n) {
      Program_Fault("Fault /lvmar_io_files/Open_Prf_File/37");
      t.nperfiles = n - 1;
      return;
    }
    std::string q = "The main window contain a PRF profile:\r\r" + trim_right(t.Prf(active).Filename.view()) +
                    "\r\rDo you want overwrite this profile?";
    q = q.substr(0, 250);
    const int answer = ui::WMessageBox(ui::kButtonsYesNo, ui::kIconExclamation, 2, q, "Warning");
    if (answer == ui::kAnswerYes) {
      // The x-space is entered while entry n is still counted; the entry is then copied over the
      // active one, source first and target second.
      enter_xspace();
      pt::Store_Mono_Profile(t.Mono(n), t.Mono(active));
      pt::Store_PRF_Profile(t.Prf(n), t.Prf(active));
    } else {
      restore_xspace();
    }
    // After Yes the contents live on in the active entry, after No they are not wanted; either way
    // the extra entry leaves the count.
    t.nperfiles = n - 1;
  } else {
    enter_xspace();
  }
  Add_Recent_File(p.Data_File_Name);
  Show_Recent_Files_Menu();
  s.Prf_Loaded = true;
}

// An empty table returns false without a message; a full one returns false after an error box.
bool Copy_Profile_One() {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  const int n = t.nperfiles;
  if (n < 1) return false;
  if (n >= pt::kMaxProfiles) {
    Error_Stop_Message("The profile table already holds " + std::to_string(pt::kMaxProfiles) +
                       " profiles: profile 1 is not copied");
    return false;
  }
  // The entry past the end can still hold a profile that Open_Prf_File dropped by lowering the
  // count alone, so it is cleared before the copy.
  pt::Clear_Mono_Profile(t.Mono(n + 1));
  pt::Clear_PRF_Profile(t.Prf(n + 1));
  pt::Store_Mono_Profile(t.Mono(1), t.Mono(n + 1));
  pt::Store_PRF_Profile(t.Prf(1), t.Prf(n + 1));
  // The title and the "<copy>" name are set after the copying, which would otherwise overwrite
  // them. The title uses the file name of profile 1 and is cut to 180 characters.
  t.Mono(n + 1).Title = ("Copy of " + trim_right(t.Prf(1).Filename.view())).substr(0, 180);
  t.Prf(n + 1).Filename = "<copy>";
  t.nperfiles = n + 1;
  t.Prf(n + 1).Kind = "COPY";
  return true;
}

// This returns to its caller, which has to leave by itself. Clearing Running ends the message loop
// after the current message; Faulted also keeps the loop from starting when the fault comes during
// start-up.
void Program_Fault(std::string_view text) {
  Error_Stop_Message(text);
  g_program.Faulted = true;
  g_program.Fault_Text = std::string(text);
  g_program.Exit_Status = 1;
  g_program.Running = false;
}

void Exit_Program() {
  // Both writers report their own failures and their results are ignored here, so a failed write
  // does not stop the exit.
  Write_Directory_File();
  Write_Recent_Files();
  ui::WindowClose();
  g_program.Running = false;
}

void Reset_Program_State() {
  g_program = Program_State{};
  // An installed loader is forgotten as well and has to be installed again after a reset.
  g_data_opener = nullptr;
  Reset_Files_State();
  Reset_Launch_State();
  Reset_PDF_Structure();
}

int Plotting_Main(std::span<const std::string> args) {
  Program_State& p = g_program;
  // 1. The command line.
  const Command_Line cl = Parse_Command_Line(args);
  p.Startup_Data_File = cl.data_file;
  // 2. Configuration.
  Install_Shell_Switches();
  if (!init_configure()) return p.Exit_Status;
  Install_Program_Resources();
  // 3. Window size from the command line.
  p.Width = cl.width;
  p.Height = cl.height;
  // 4. Directories.
  p.Launch_Directory = os::current_directory();
  Read_Start_Directories();
  Set_Default_Preferences();
  // 5. The preferences file.
  std::string box;
  std::vector<std::string> candidates;
  if (p.OS_Code == "WIND") {
    // Read_Start_Directories may have moved to the last used directory, so this is the restored
    // folder, not necessarily the one the program was launched from.
    const std::string here = os::current_directory();
    candidates.push_back(Join_Path(here, p.Preferences_File_Name));
    if (!p.Suite_Path.empty()) candidates.push_back(Join_Path(p.Suite_Path, p.Preferences_File_Name));
  } else {
    const std::string home = os::get_env("HOME").value_or("");
    candidates.push_back(Join_Path(Join_Path(home, ".zts"), p.Preferences_File_Name));
  }
  p.Preferences_Found = false;
  // The first existing file is final: if it then fails to load, the defaults are used and the next
  // candidate is not tried.
  for (const std::string& c : candidates) {
    if (os::file_exists(c)) {
      p.Preferences_Found = true;
      p.Preferences_Path = c;
      break;
    }
  }
  if (p.Preferences_Found) {
    int status = -1;
    std::string message;
    Read_Preferences_File(p.Preferences_Path, status, message);
    if (status == 0) {
      p.Width = Preferences().Main_Width;
      p.Height = Preferences().Main_Height;
    } else {
      // The defaults are set again in case the failed read had already changed some values.
      Set_Default_Preferences();
      box = "ERROR: loading preferences file.\r" + trim_right(message) + "\rDefault preferences will be used";
    }
  } else {
    Set_Default_Preferences();
    box =
        "WARNING: No preferences file.\rDefault preferences will be used\rGo to <Options> menu, click on "
        "<Preferences>\rand then on <Save global preferences>";
  }
  Apply_Graph_Preferences();
  // 6-8. The main window, its bars, the recent files.
  p.Window = Open_Plot_Window(p.Width, p.Height);
  Read_Recent_Files();
  Show_Recent_Files_Menu();
  // 9. The preferences' box.
  if (!box.empty()) ui::WMessageBox(ui::kButtonsOk, ui::kIconInformation, 1, box, "Loading preferences file");
  // 10. The title screen, no profiles.
  views::Plot_Title_Screen();
  Reset_Loaded_Profiles();
  Set_Graph_None();
  views::Plot_Title_Screen();
  ui::WindowSelect(p.Window.picture);
  // 11. The file of the command line.
  if (!trim(p.Startup_Data_File).empty()) {
    // A relative name on the command line refers to the folder the program was launched from,
    // which Read_Start_Directories may have left.
    os::change_directory(p.Launch_Directory);
    const std::optional<std::string> ext = Data_File_Extension(p.Startup_Data_File);
    if (!ext) {
      ui::WMessageBox(ui::kButtonsOk, ui::kIconInformation, 1, "ERROR: Unkown Data File format", "Vellumar-2006");
    } else if (*ext == "prf" || *ext == "xrf") {
      Open_Prf_File(trim_right(p.Startup_Data_File));
      views::Plot_ReMake();
    } else if (*ext == "dat" || *ext == "xys" || *ext == "xy" || *ext == "uxd" || *ext == "xrdml" || *ext == "csv" ||
               *ext == "xye" || *ext == "udf") {
      (g_data_opener != nullptr ? g_data_opener : Open_Data_Files)(trim_right(p.Startup_Data_File));
      views::Plot_ReMake();
    }
    Show_Plot_Messages(p.Window);
  }
  // 12. The message loop.
  p.Running = !p.Faulted;
  while (p.Running) {
    const ui::Message m = ui::wait_message();
    // The quick view and editor ids are compared only when above 0, so a message with window 0
    // cannot match one that is not open. A message for none of the listed windows is dropped.
    const int w = m.window;
    if (w == ui::kMainWindow || w == p.Window.picture || w == p.Window.pane) {
      ihand_winroot(m);
      Show_Plot_Messages(p.Window);
    } else if (Quick_View().Window > 0 && w == Quick_View().Window) {
      ihand_winqvprf(m);
    } else if (w == kEditorWindowId || (Launchers().Editor_Window > 0 && w == Launchers().Editor_Window)) {
      Editor_Window_Handler(m);
    } else if (w == kClipboardDialog) {
      Clipboard_Handler(m);
    } else if (w == views::kDialogHklTool) {
      views::HKLGen_Dialog(m);
      Show_Plot_Messages(p.Window);
    }
  }
  // Still 0 after Exit_Program, and 1 once Program_Fault has run.
  return p.Exit_Status;
}

}  // namespace plot::shell
