// The run start (the banner and one job, or the sequence), the Load choice
// of the control file with the kind of its job, the search for the data
// file that goes with it and the cut of a path into name and directory. A
// chosen ".new" file replaces the control file of the same name only after
// the user has said yes.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "foundations/core_version.h"
#include "foundations/textio_fixed_text.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_backend.h"
#include "refine/job/job_data.h"
#include "refine/windowed/windowed.h"

namespace refine::windowed {

namespace tio = tavelox::textio;
namespace ui = platform::ui;

namespace {

// Takes the user from the choice of a control file to a started run. Select_Input_Files stores the
// folder and the control code, reads the kind of job and, where a separate data file is needed,
// calls Search_Data_File, which relies on both being stored already. Start_Run then clears the
// plot window and launches either one job or the sequence. The steps pass their results through
// the shared job data and the window state, not through arguments.
std::string_view banner_system_line(const Windowed_State_Type& s) noexcept {
  if (s.OS_Tag == "WIND") return "              (Multi_Pattern: Windows-version)";
  if (s.OS_Name == "LIN") return "              (Multi_Pattern:  Linux-version)";
  return "              (Multi_Pattern:  MAC OS-version)";
}

// The name cut before its last dot, and the extension from it (kept when it
// fits its six characters).
void set_data_file(const std::string& chosen) {
  auto& f = job::Job().Files;
  const std::size_t dot = chosen.rfind('.');
  if (dot == std::string::npos) {
    f.Data_File_Names[0] = chosen;
    return;
  }
  // The last dot decides: "lab6.run2.dat" gives the name "lab6.run2" and the extension ".dat".
  f.Data_File_Names[0] = chosen.substr(0, dot);
  f.Data_File_Extensions[0] = chosen.substr(dot, kExtensionLength);
}

// Accepts the line only if its first word, ended by a blank, comma, tab or carriage return, is
// entirely an integer: "3, 7" gives 3, while "2.5" fails at the dot. A number out of range fails
// too. When there is no word at all, v is left untouched.
bool first_integer(const std::string& line, long long& v) {
  std::string w(tio::trim(line));
  const std::size_t end = w.find_first_of(" ,\t\r");
  if (end != std::string::npos) w.resize(end);
  if (w.empty()) return false;
  // strtoll sets errno on overflow but does not reset it on success, so an old value would look
  // like a failure.
  errno = 0;
  char* stop = nullptr;
  v = std::strtoll(w.c_str(), &stop, 10);
  return errno == 0 && stop != nullptr && *stop == '\0';
}

}  // namespace

// The directory keeps its closing separator, so directory + name gives the path again (without
// trailing blanks). A path with no separator is all name, with an empty directory.
void Split_Path(std::string_view path, std::string& name, std::string& directory) {
  const std::string_view p = tio::trim_right(path);
  const char sep = job::Job().Front_End.Path_Separator;
  std::size_t cut = p.find_last_of(sep);
  // Where the separator is a backslash, a slash counts as well and the later of the two wins:
  // "C:\a/b.vmf" is cut at the slash, into "C:\a/" and "b.vmf".
  if (sep != '/') {
    const std::size_t slash = p.rfind('/');
    if (slash != std::string_view::npos && (cut == std::string_view::npos || slash > cut)) cut = slash;
  }
  if (cut == std::string_view::npos) {
    name = std::string(p);
    directory.clear();
    return;
  }
  name = std::string(p.substr(cut + 1));
  directory = std::string(p.substr(0, cut + 1));
}

// A dot counts only after the last separator of either kind: "runs.old/lab6" has its dot at 4 but
// the slash at 8, so npos is returned.
std::size_t Extension_Dot(std::string_view path) noexcept {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return dot;
  const std::size_t sep = path.find_last_of("/\\");
  return sep != std::string_view::npos && sep > dot ? std::string_view::npos : dot;
}

bool Search_Data_File() {
  auto& j = job::Job();
  const std::string code(j.Files.Control_Code.trimmed());
  static constexpr std::pair<std::string_view, std::string_view> kCandidates[] = {
      {".dat", ".dat"}, {".uxd", ".uxd"}, {".int", ".int"},     {"1.int", ".int"},
      {".udf", ".udf"}, {".csv", ".csv"}, {".xrdml", ".xrdml"}, {".xys", ".xys"}};
  // The first existing candidate wins, so with both lab6.dat and lab6.xys present the .dat file is
  // taken without asking.
  for (const auto& [candidate, extension] : kCandidates) {
    if (platform::os::file_exists(code + std::string(candidate))) {
      j.Files.Data_File_Names[0] = code;
      j.Files.Data_File_Extensions[0] = extension;
      return true;
    }
  }
  ui::FileSelector sel;
  sel.filter = "Data files|*.dat; *.xys; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|";
  sel.title = "Select data file";
  sel.flags = ui::kSelectorChangeDirectory;
  const std::optional<std::string> chosen = ui::WSelectFile(sel);
  if (!chosen.has_value()) {
    j.Files.Data_File_Names[0] = "";
    j.Files.Data_File_Extensions[0] = "";
    return false;
  }
  std::string name, dir;
  Split_Path(*chosen, name, dir);
  // The job opens its control file by its code in the current directory,
  // which the selector moved to the data file's folder: a data file from
  // another folder keeps that folder in its name, and the job stays in the
  // control file's folder (else it would read, or miss, a control file of
  // the same name there).
  const std::string control_dir(j.Front_End.Working_Directory.trimmed());
  std::error_code ec;
  // The texts are compared first; equivalent then recognises the same folder written differently.
  // With ec it returns false on an error instead of throwing, so a folder that cannot be compared
  // counts as another one.
  const bool elsewhere =
      !control_dir.empty() && dir != control_dir && !std::filesystem::equivalent(dir, control_dir, ec);
  if (elsewhere) platform::os::change_directory(control_dir);
  // From another folder, directory and name end up in one field, so their sum must fit too, not
  // just each part.
  if (name.size() > kPathLength || dir.size() > kPathLength || (elsewhere && dir.size() + name.size() > kPathLength)) {
    Error_Message_Box("! The name of the data file is too long: " + *chosen + " !");
    j.Files.Data_File_Names[0] = "";
    j.Files.Data_File_Extensions[0] = "";
    return false;
  }
  if (elsewhere) {
    // The extension is cut from the bare name before the folder is put in front; the other way
    // round, a dot in the folder's name could be taken for the extension's.
    set_data_file(name);
    j.Files.Data_File_Names[0] = dir + std::string(j.Files.Data_File_Names[0].trimmed());
    return true;
  }
  j.Front_End.Working_Directory = dir;
  set_data_file(name);
  return true;
}

// Returns true when there is nothing to run: a cancelled choice, a name too long, a refused or
// failed copy, or no data file. False means that the data file's name has been set.
bool Select_Input_Files() {
  auto& j = job::Job();
  auto& fe = j.Front_End;
  // 1.
  fe.Sequential_Mode = 0;
  j.Files.Data_File_Names[0] = "";
  // 2.
  ui::FileSelector sel;
  sel.filter = "VMF files|*.vmf;*.new|";
  sel.title = "Select input VMF file";
  sel.initial_name = std::string(fe.Working_Directory.trimmed());
  sel.flags = ui::kSelectorChangeDirectory;
  const std::optional<std::string> chosen = ui::WSelectFile(sel);
  if (!chosen.has_value()) return true;
  // 3.
  std::string name, dir;
  Split_Path(*chosen, name, dir);
  if (name.size() > kPathLength || dir.size() > kPathLength) {
    Error_Message_Box("! The name of the control file is too long: " + *chosen + " !");
    return true;
  }
  fe.Working_Directory = dir;
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) {
    const std::string ext = name.substr(dot);
    if (ext.find("new") != std::string::npos || ext.find("NEW") != std::string::npos) {
      const std::string vmf = name.substr(0, dot) + ".vmf";
      const std::string from = dir + name, to = dir + vmf;
      // The control file of the same name is replaced only when the user agrees.
      if (platform::os::file_exists(to)) {
        const int answer = ui::WMessageBox(ui::kButtonsYesNo, ui::kIconQuestion, ui::kAnswerNo,
                                           "The file " + vmf + " will be replaced by " + name + ". Go on?",
                                           "Load VMF File");
        // Any answer but yes leaves the existing file and the previous Control_Code as they were;
        // Working_Directory already names the chosen folder.
        if (answer != ui::kAnswerYes) return true;
      }
      if (!platform::os::copy_file(from, to)) {
        Error_Message_Box("! Error copying the " + name + " file to " + vmf + " !");
        return true;
      }
      // From here on the copy is the control file: "lab6.new" has become "lab6.vmf".
      name = vmf;
    }
  }
  j.Files.Control_Code = name;
  // 4, 5.
  fe.Multi_Pattern = false;
  long long kind = 0;
  {
    // Binary mode may leave a carriage return at the end of a line; first_integer copes with it.
    std::ifstream in(dir + name, std::ios::binary);
    if (!in) {
      Error_Message_Box("! error opening the " + name + " file !");
    } else {
      std::string line;
      bool ok = static_cast<bool>(std::getline(in, line));
      bool found = false;
      // The first line has been read and is passed over. Comment, NPATT and W_PAT lines are
      // skipped, and the next line starts with the kind: after "NPATT 2" and "W_PAT 1 1", the line
      // "3 7 1" gives kind 3 with Multi_Pattern set.
      while (ok && std::getline(in, line)) {
        if (line.rfind("NPATT", 0) == 0) fe.Multi_Pattern = true;
        if (!line.empty() && line[0] == '!') continue;
        if (line.rfind("NPATT", 0) == 0 || line.rfind("W_PAT", 0) == 0) continue;
        found = true;
        break;
      }
      if (!ok || !found || !first_integer(line, kind)) Error_Message_Box("! Error reading the " + name + " file !");
    }
  }
  // 6.
  const std::size_t d = name.rfind('.');
  if (d != std::string::npos) name.resize(d);
  // The code must lose its extension before the search, which appends its own: "lab6.vmf" becomes
  // "lab6", then "lab6.dat" is tried.
  j.Files.Control_Code = name;
  // 7.
  if (kind == 2 || std::llabs(kind) == 3 || fe.Multi_Pattern || fe.Sequential_Mode == 1) {
    // These jobs skip the search and take the control file's name, with an empty extension, as the
    // data file's.
    j.Files.Data_File_Names[0] = name;
    j.Files.Data_File_Extensions[0] = "";
    return false;
  }
  // The two results have opposite senses: the search returns true on success, this function on
  // failure.
  return !Search_Data_File();
}

void Start_Run() {
  Windowed_State_Type& s = Windowed_State();
  auto& j = job::Job();
  auto& fe = j.Front_End;
  // 1.
  if (s.Plot_Window >= 1 && ui::window_size(s.Plot_Window).width > 0) {
    platform::gfx::IGrSelect(platform::gfx::kTargetWindow, s.Plot_Window);
    platform::gfx::IGrArea(0, 0, 1, 1);
    platform::gfx::IGrAreaClear();
    platform::gfx::present();
  }
  // A command that contains "multi_pattern" sets the flag before the sequence starts; one without
  // it leaves the flag as it is.
  if (fe.Sequential_Mode == 1) {
    // 2.
    if (s.Sequential_Command.find("multi_pattern") != std::string::npos) fe.Multi_Pattern = true;
    Run_Sequential_Mode(s.Sequential_Command);
  } else {
    // 3.
    const std::string program_line = "  " + tavelox::program_banner_line(kProgramName);
    // The list holds views only, so program_line has to be a named string that outlives the loop.
    for (std::string_view line :
         {std::string_view(" "), std::string_view("  **********************************************************"),
          std::string_view(program_line),
          std::string_view("  **********************************************************"),
          std::string_view("                  M U L T I -- P A T T E R N                "),
          std::string_view("       Rietveld, Profile Matching & Integrated Intensity"),
          std::string_view("           Refinement of X-ray and/or Neutron Data"), banner_system_line(s),
          std::string_view(" ")})
      Write_Screen_Line(line);
    fe.Processed_File_Count = 0;
    Windowed_Job_Driver()(0, 1);
  }
  // A stopped run leaves Run_Done unset. Otherwise the flag makes the next Update_Online_Plot work
  // out the limits again from the new data.
  if (s.Stopped) return;
  // 4.
  fe.Run_Done = true;
}

}  // namespace refine::windowed
