// The launcher of the plotting program (see shell_launch.h).
#include "plot/shell/shell_launch.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "foundations/messages.h"
#include "foundations/strings_text.h"
#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_message_box.h"
#include "plot/shell/shell_files_internal.h"
#include "plot/shell/shell_pdf_structure.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_run_common.h"
#include "plot/shell/shell_state.h"
#include "plot/profile_tools/readers/profile_tools_readers.h"
#include "plot/views/views_admission.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"

namespace plot::shell {

namespace ui = platform::ui;
namespace os = platform::os;
namespace pt = plot::profile_tools;
using files_detail::trim;
using files_detail::trim_right;
using tavelox::messages::Error_Stop_Message;

namespace {

// The one set of program names that the launch builders below read. Set_Launch_Names fills it for
// a platform, Launchers hands it out by reference so a caller can change a name in place, and
// Open_Text_File keeps the number of its editor window in it.
Launch_Names g_names;

// Splits a configured command into its arguments, so "open ." gives the two words "open" and ".".
// A setting that yields no words leaves the vector empty, which with_file and Start_Launch take as
// nothing to start.
std::vector<std::string> words(std::string_view configured) { return os::split_command_words(trim(configured)); }

// Q(a): one argument, none for a blank one.
void add(std::vector<std::string>& argv, std::string_view a) {
  // The blank test trims both ends, but the argument itself loses only its trailing blanks, so a
  // name that begins with a blank keeps it.
  if (!trim(a).empty()) argv.emplace_back(trim_right(a));
}

char separator() { return Program().Dir_Separator; }

// The folder part of a path (up to its last separator, without it; "" when
// it has none) and the part after it.
std::string folder_of(std::string_view path) {
  // With '/' as separator, "/d/run.vmf" gives "/d", "run.vmf" gives "" and "/run.vmf" gives "/".
  // The root keeps its separator because cutting it would leave the same empty text as a path
  // without a folder.
  const std::size_t k = path.rfind(separator());
  if (k == std::string_view::npos) return {};
  if (k == 0) return std::string(1, separator());
  return std::string(path.substr(0, k));
}
std::string name_of(std::string_view path) {
  const std::size_t k = path.rfind(separator());
  return std::string(k == std::string_view::npos ? path : path.substr(k + 1));
}
// The name (or path) without its extension (the whole name without one).
std::string stem_of(std::string_view name) {
  // Extension_Point gives the position of the extension's dot, or npos when there is none, so
  // "run.vmf" becomes "run" and "run" stays whole.
  const std::size_t d = tavelox::strings::Extension_Point(name);
  return std::string(d == std::string_view::npos ? name : name.substr(0, d));
}
// An empty folder leaves the bare name, which then refers to the current folder; this matches
// folder_of, which returns "" for a path without a separator.
std::string in_folder(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : Join_Path(folder, name);
}

Launch plain(std::vector<std::string> argv, bool wait = false) { return Launch{std::move(argv), {}, wait}; }

// A configured command that gives no words starts nothing, whatever follows.
Launch with_file(std::vector<std::string> argv, std::string_view file) {
  if (argv.empty()) return {};
  add(argv, file);
  return plain(std::move(argv));
}

// The full path is one element and is not split into words, so a suite folder with a blank in its
// name still gives a single argument.
std::vector<std::string> suite(std::string_view program) { return {Suite_Program(program)}; }

// Puts the console prefix in front of a program. An empty prefix adds nothing, and the program is
// then started directly.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Asks for an existing file and returns "" when the selector is cancelled; callers test for the
// empty text instead of an optional.
std::string sel_file(const char* filter, const char* title) {
  ui::FileSelector sel;
  sel.filter = filter;
  sel.title = title;
  sel.flags = ui::kSelectorChangeDirectory;
  return files_detail::cut_trailing_nuls(ui::WSelectFile(sel).value_or(std::string()));
}

// The copy of an indexing input under the fixed name "ito_inp.dat" of the
// current folder, after the overwrite question when one is there already.
bool copy_to_ito_input(const std::string& file, std::string_view title) {
  const std::string target = "ito_inp.dat";
  const std::string here = os::current_directory();
  // A file that already is the target, by its bare name or by its full path in the current folder,
  // needs no copy. This is tested first so that the user is not asked to overwrite a file with
  // itself.
  const bool same = file == target || (!here.empty() && file == Join_Path(here, target));
  if (same) return true;
  if (!files_detail::may_overwrite(target, title)) return false;
  if (!os::copy_file(file, target)) {
    Error_Stop_Message("Unable to copy " + file + " to " + target);
    return false;
  }
  return true;
}

}  // namespace

Launch_Names& Launchers() { return g_names; }

// Fills in the program names for one platform code: "WIND" takes the Windows names, "MACO" differs
// from the rest only in its file explorer, and any other code gets the Unix names. The editor
// window number is not touched here.
void Set_Launch_Names(std::string_view os_code) {
  Launch_Names& n = g_names;
  const bool win = os_code == "WIND";
  const auto exe = [win](const char* base) { return std::string(base) + (win ? ".exe" : ""); };
  // The names for the explorer and the terminal are commands and go through words() later, so
  // "open ." ends as a program and its argument. The suite programs are file names and are joined
  // to the suite folder instead.
  n.File_Explorer = win ? "explorer.exe" : os_code == "MACO" ? "open ." : "gnome-open";
  n.Terminal_Program = win ? "cmd.exe" : "xterm";
  n.Editor_Program = exe("tesmo");
  n.Viewer_Program = exe("zt_studio");
  n.Bond_Valence_Program = exe("gkestrav");
  n.Irreps_Program = exe("gmorvane");
  n.Density_Map_Program = exe("gdensmap");
  n.Dicvol_Program = win ? "wdicvol06.exe" : "dicvol06";
  n.Kvector_Program = exe("propamon");
  n.Treor_Program = win ? "wtreor90.exe" : "treor90";
  n.Raw_Data_Program = "Harvolin";
  n.Ito_Program = win ? "wito15.exe" : "ito15";
  n.PDF_Program = win ? "Pairolin" : "pairolin";
  n.Web_Site_Address = "https://zenthrop.example.org/";
  n.Download_Address = "https://zenthrop.example.org/downloads/";
}

std::string Suite_Program(std::string_view name) {
  return trim(Program().Suite_Path) + separator() + trim(name);
}

std::string Suite_Document(std::string_view name) {
  return trim(Program().Suite_Path) + separator() + "docs" + separator() + trim(name);
}

// Names a companion of the last control file by replacing its extension, and returns it only when
// that file exists. With "run.vmf" the suffix ".tvl" gives "run.tvl" and "1.qvb" gives "run1.qvb".
// A blank control file, one without an extension or a missing companion gives "", and with_file
// then starts the program with no file.
std::string Derived_Control_Name(std::string_view suffix) {
  const std::string c = trim_right(Program().Last_Control_File);
  if (trim(c).empty()) return {};
  const std::size_t d = tavelox::strings::Extension_Point(c);
  if (d == std::string::npos) return {};
  std::string n = c.substr(0, d) + std::string(suffix);
  return os::file_exists(n) ? n : std::string();
}

// Builds the launch for commands that need no question to the user. Two results must be kept
// apart: nullopt means the command is not handled here and Launch_Command goes on to its own
// switch, while a Launch with an empty argv means it is handled but no program is configured,
// which Start_Launch reports.
std::optional<Launch> Plain_Command_Launch(int command) {
  const Preferences_Type& pr = Preferences();
  const Launch_Names& n = g_names;
  switch (command) {
    case 40128: return plain(words(n.Terminal_Program));
    case 40132: return plain(words(n.File_Explorer));
    case 40107:
      // With the internal editor there is no program to start; nullopt lets Launch_Command open
      // the text in the program's own window.
      if (pr.Use_Internal_Editor) return std::nullopt;
      return plain(words(pr.Text_Editor.view()));
    case 40104:
      if (pr.Use_Internal_Editor) return std::nullopt;
      return with_file(words(pr.Text_Editor.view()), Program().Last_Control_File);
    case 40117: {
      // The editor looks for its job in its working folder by the bare
      // code: it starts in the control file's folder.
      Launch l = plain(suite(n.Editor_Program));
      const std::string c = trim_right(Program().Last_Control_File);
      if (!trim(c).empty()) {
        // For "/w/run.vmf" the folder becomes "/w" and the argument "run". The two belong
        // together, since the bare code means nothing in another working folder.
        l.folder = folder_of(c);
        add(l.argv, stem_of(name_of(c)));
      }
      return l;
    }
    case 40129: return with_file(suite(n.Bond_Valence_Program), Derived_Control_Name(".tvl"));
    case 40142: return plain(suite(n.Irreps_Program));
    case 40134: return with_file(suite(n.Density_Map_Program), Derived_Control_Name(".inp"));
    case 40108: return with_file(suite(n.Viewer_Program), Derived_Control_Name("1.qvb"));
    case 40082: return with_file(words(pr.Text_Editor.view()), Suite_Document("zenthrop.ins"));
    case 40085: return with_file(words(pr.Pdf_Reader.view()), Suite_Document("Zenthrop_Manual.pdf"));
    case 40084: return with_file(words(pr.Web_Navigator.view()), Suite_Document("zt_frame.htm"));
    case 40086: return with_file(words(pr.Pdf_Reader.view()), Suite_Document("Manual_Zenthrop_Studio.pdf"));
    case 40076: return with_file(words(pr.Text_Editor.view()), Suite_Document("vellumar-2006_news.txt"));
    case 40121: return with_file(words(pr.Text_Editor.view()), Suite_Document("zt2k.inf"));
    case 40156: return with_file(words(pr.Web_Navigator.view()), Suite_Document("Zenthrop_News.htm"));
    case 40130: return with_file(words(pr.Web_Navigator.view()), n.Web_Site_Address);
    case 40080:
    case 40079: return with_file(words(pr.Web_Navigator.view()), n.Download_Address);
    default: return std::nullopt;
  }
}

// Builds the launch for a file the user has just chosen. None of these launches waits, so the
// plotting program carries on while the other program runs. An unknown command gives an empty
// launch.
Launch Chosen_File_Launch(int command, std::string_view file) {
  const Launch_Names& n = g_names;
  const std::vector<std::string> console = words(Preferences().Console_Prefix.view());
  switch (command) {
    case 40188: return with_file(suite(n.Dicvol_Program), file);
    // The chosen file is not passed on: Launch_Command has already copied it to this fixed name in
    // the current folder, and must do so before this launch starts.
    case 40192: return with_file(suite(n.Ito_Program), "ito_inp.dat");
    case 40178: return with_file(concat(console, suite(n.Kvector_Program)), file);
    case 40193: return with_file(suite(n.Treor_Program), file);
    case 40197: {
      // A name with a blank goes through the console, as the program's
      // own command line did; either way it is one argument.
      std::vector<std::string> argv = suite(n.Raw_Data_Program);
      // The test is on the trimmed name, so blanks at its ends do not count. For "my run.inp" the
      // console prefix goes in front, then the program, "-fil" and the whole name as one argument.
      if (trim(file).find(' ') != std::string::npos) argv = concat(console, argv);
      argv.emplace_back("-fil");
      return with_file(std::move(argv), file);
    }
    default: return {};
  }
}

// Builds the launch for a peak file. The three indexing programs are given by bare name, without
// the suite folder, and are waited for; the k-vector program takes the suite path and the console
// prefix and runs detached.
Launch Peak_File_Launch(int command, std::string_view file) {
  const Launch_Names& n = g_names;
  switch (command) {
    case 40098: {
      Launch l = with_file({n.Dicvol_Program}, file);
      l.wait = true;
      return l;
    }
    // The input is always the fixed name, whatever file was passed in, so the caller must have put
    // the peaks there.
    case 40160: return plain({n.Ito_Program, "ito_inp.dat"}, true);
    case 40177:
      return with_file(concat(words(Preferences().Console_Prefix.view()), suite(n.Kvector_Program)), file);
    case 40191: {
      Launch l = with_file({n.Treor_Program}, file);
      l.wait = true;
      return l;
    }
    default: return {};
  }
}

// Builds the command line of a refinement run, which is waited for because the caller reads the
// profile it leaves. The program name is taken as one word, and a blank data name is left out, as
// for a control file that needs no data.
Launch Refinement_Launch(std::string_view code, std::string_view data) {
  const Preferences_Type& pr = Preferences();
  const std::string program = trim(pr.Refinement_Program.view());
  Launch l;
  l.wait = true;
  // A program whose name starts with a lower-case 'w' is taken as windowed and gets neither the
  // console prefix nor the closing "lprompt". For code "run" and data "si", "wfit" gives: wfit run
  // si; "fit" gives the prefix, then: fit run si lprompt.
  const bool windowed = !program.empty() && program.front() == 'w';
  if (!windowed) l.argv = words(pr.Console_Prefix.view());
  l.argv.push_back(program);
  add(l.argv, code);
  add(l.argv, data);
  if (!windowed) l.argv.emplace_back("lprompt");
  return l;
}

Launch PDF_Launch(std::string_view name) {
  Launch l;
  l.wait = true;
  l.argv = concat(words(Preferences().Console_Prefix.view()), suite(g_names.PDF_Program));
  add(l.argv, name);
  return l;
}

// The words come from Sequential_Run_Dialog and already begin with "seq". Unlike
// Refinement_Launch, the refinement program is taken from the suite folder here and gets no
// console prefix.
Launch Sequential_Launch(const std::vector<std::string>& args) {
  Launch l;
  l.wait = true;
  l.argv = concat(suite(trim(Preferences().Refinement_Program.view())), args);
  return l;
}

// Starts a launch and shows no box itself: on failure it returns false with the reason in message,
// and on success message is empty. A launch marked wait returns only after the program has ended.
// True tells that the program started, not that it succeeded.
bool Start_Launch(const Launch& l, std::string& message) {
  message.clear();
  // Both an empty argument vector and a blank first word count as no program, as when a preference
  // was left blank.
  if (l.argv.empty() || l.argv.front().empty()) {
    message = "No program is set for this command: see Options > Preferences";
    return false;
  }
  os::StartOptions o;
  o.folder = l.folder;
  o.wait = l.wait ? os::Wait::ForExit : os::Wait::Detached;
  const os::StartResult r = os::start_program_with_options(l.argv, o);
  if (!r.started) {
    message = "Unable to start the program \"" + l.argv.front() + "\"" + (r.error == ENOENT ? ": no such program" : "");
    return false;
  }
  return true;
}

bool Start_Or_Report(const Launch& l) {
  std::string message;
  if (Start_Launch(l, message)) return true;
  Error_Stop_Message(message);
  return false;
}

void Open_Text_File(std::string_view file) {
  if (Preferences().Use_Internal_Editor) {
    Launch_Names& n = g_names;
    // There is at most one internal editor window. The earlier one is closed before its number is
    // overwritten, since the number is the only hold on it.
    if (n.Editor_Window > 0) ui::message_backend().close_child_window(n.Editor_Window);
    n.Editor_Window = ui::message_backend().open_child_window("Vellumar text editor", 600 * 65536 + 400);
    ui::WindowSelect(n.Editor_Window);
    ui::WEditFile(n.Editor_Window, trim(file));
    return;
  }
  Start_Or_Report(with_file(words(Preferences().Text_Editor.view()), file));
}

// Runs a menu command and returns whether the command is known here, not whether it worked: a
// cancelled selector or a program that failed to start still gives true, and false lets the caller
// try elsewhere.
bool Launch_Command(int command) {
  if (std::optional<Launch> l = Plain_Command_Launch(command)) {
    Start_Or_Report(*l);
    return true;
  }
  switch (command) {
    // This case and the next are reached only with the internal editor on; otherwise
    // Plain_Command_Launch has returned a launch for them above.
    case 40107: Open_Text_File(""); return true;
    case 40104: Open_Text_File(Program().Last_Control_File); return true;
    case 40188:
    case 40192:
    case 40178:
    case 40193:
    case 40197: {
      struct Sel {
        int command;
        const char* filter;
        const char* title;
      };
      // Each command number in the case labels above needs its row here. A command without one
      // would run through the loop, do nothing and still be reported as handled.
      static constexpr Sel sels[] = {
          {40188, "Select DICVOL06 file (*.dic)|*.dic;*.dic04;*.dic06|", "Run DICVOL06 program"},
          {40192, "Select ITO15 file (*.ito)|*.ito|", "Run ITO15 program"},
          {40178, "Select Propamon file (*.sat)|*.sat;*.tvl|", "Run PROPAMON program"},
          {40193, "Select TREOR90 file (*.inp)|*.inp|", "Run TREOR90 program"},
          {40197, "Select Harvolin file (*.inp)|*.inp|", "Run Harvolin program"},
      };
      for (const Sel& s : sels) {
        if (s.command != command) continue;
        const std::string file = sel_file(s.filter, s.title);
        if (file.empty()) return true;
        // The copy has to succeed before the launch, which reads the fixed name. A declined
        // overwrite or a failed copy ends the command; the failure has already been shown.
        if (command == 40192 && !copy_to_ito_input(file, s.title)) return true;
        Start_Or_Report(Chosen_File_Launch(command, file));
      }
      return true;
    }
    case 40135: Result_Run(0); return true;
    case 40213: {
      std::string written;
      bool run = false;
      Prepare_PDF_Structure_File(written, run);
      // The run happens only when the preparation sets the flag, so a file that was not prepared
      // starts nothing.
      if (run) Result_Run(1, written);
      return true;
    }
    case 40207: {
      const std::string file = sel_file("Select a TVL file (*.tvl)|*.tvl|", "Run Pairolin program");
      if (file.empty()) {
        Error_Stop_Message("Error loading PRF file ...");
        return true;
      }
      Result_Run(1, file);
      return true;
    }
    case 40161: {
      Sequential_Arguments a;
      int status = -1;
      std::string message;
      Sequential_Run_Dialog(a, status, message);
      if (status != 0) {
        // A cancelled dialog is silent; any other reason, such as a script that could not be
        // written, is shown.
        const std::string m = trim(message);
        if (!m.empty() && m != "Cancelled") Error_Stop_Message(message);
        return true;
      }
      Start_Or_Report(Sequential_Launch(a.words));
      return true;
    }
    default: return false;
  }
}

// ---- The runs

namespace {

// The first integer of a line read in free format, nothing when the line
// does not begin with one.
std::optional<long> first_integer(const std::string& line) {
  // Blanks, tabs and commas before the number are skipped, and what follows it is ignored: " , -3
  // 7" gives -3. A line with no number first, or one too large for a long, gives nothing.
  const char* s = line.c_str();
  while (*s == ' ' || *s == '\t' || *s == ',') ++s;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s, &end, 10);
  if (end == s || errno != 0) return std::nullopt;
  return v;
}

// True when the control file runs without a data argument: "NPATT" in one
// of its first four lines, or a "!Job" line followed by a value of
// magnitude 2 or 3 within the first six lines. A short file simply ends
// the scan.
bool runs_without_data(const std::string& path) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  for (int k = 0; k < 4 && std::getline(in, line); ++k)
    if (line.find("NPATT") != std::string::npos) return true;
  // A file shorter than four lines leaves the stream in a failed state, in which seekg does
  // nothing; clearing it first lets the second scan start at the top.
  in.clear();
  in.seekg(0);
  for (int k = 0; k < 6 && std::getline(in, line); ++k) {
    if (line.find("!Job") == std::string::npos) continue;
    std::string value;
    // The value is the line right after "!Job". Reading it here moves the stream on, so it is
    // neither searched for "!Job" nor counted by the loop.
    if (!std::getline(in, value)) break;
    // Only the first number decides, by magnitude: "-3 7 1" counts as 3 and gives true, "0 7 1"
    // does not and the scan goes on.
    const std::optional<long> v = first_integer(value);
    if (v && (std::labs(*v) == 2 || std::labs(*v) == 3)) return true;
  }
  return false;
}

// The profile file into the result's records; the boxes of a failure.
int read_result(const std::string& file, Run_Result& result) {
  // The flag starts as true, so the result counts as read only when the reader clears it. Returns
  // 0 on success and -1 after showing the box.
  bool error = true;
  std::string message(256, ' ');
  pt::Read_PRF_File(file, result.Mono, result.Prf, error, message);
  if (!error) return 0;
  // Tests that the message begins with "ERROR 00"; the same text further in does not count as a
  // missing file.
  Error_Stop_Message(message.rfind("ERROR 00", 0) == 0 ? "PRF File not found" : "Unknown PRF Format");
  return -1;
}

}  // namespace

// Chooses the control file, finds its data, runs the refinement program in the control file's
// folder and reads the profile it leaves. Returns 0 with result filled, or -1 on a cancel, a
// refused overwrite or a failure. The loaded profiles are not touched here; Result_Run replaces
// them only after a 0.
int Run_Refinement_Program(Run_Result& result) {
  Program_State& p = Program();
  ui::FileSelector sel;
  sel.filter = "Input VMF File|*.vmf;*.new|";
  sel.title = "Zenthrop Program";
  sel.initial_name = trim(p.Last_Control_File);
  sel.flags = ui::kSelectorChangeDirectory;
  const std::string chosen = files_detail::cut_trailing_nuls(ui::WSelectFile(sel).value_or(std::string()));
  if (trim(chosen).empty()) return -1;
  // Read from the chosen file before its name is cut, because the answer decides below whether a
  // data file is looked for at all.
  const bool no_data = runs_without_data(chosen);
  const std::size_t d = chosen.rfind('.');
  // A dot counts as an extension only after the last separator: in "/data.old/run" the dot is at 5
  // and the separator at 9, so the name has no extension and is kept whole.
  const bool has_dot = d != std::string::npos && (chosen.rfind(separator()) == std::string::npos ||
                                                  d > chosen.rfind(separator()));
  if (has_dot) {
    const std::string ext = chosen.substr(d);
    if (ext.find("new") != std::string::npos || ext.find("NEW") != std::string::npos) {
      // The control file the refinement program updated becomes the
      // current one, after the question when a control file is there.
      const std::string target = chosen.substr(0, d + 1) + "vmf";
      if (!files_detail::may_overwrite(target, "Zenthrop Program")) return -1;
      if (!os::copy_file(chosen, target)) {
        Error_Stop_Message("Unable to copy " + chosen + " to " + target);
        return -1;
      }
    }
  }
  const std::string code_path = has_dot ? chosen.substr(0, d) : chosen;
  const std::string folder = folder_of(code_path);
  std::string data_path;
  if (!no_data) {
    // A data file with the control file's stem is taken without asking, ".dat" before ".int". The
    // program gets the stem alone, while the remembered name keeps its extension.
    if (os::file_exists(code_path + ".dat")) {
      data_path = code_path;
      p.Last_Data_File = code_path + ".dat";
    } else if (os::file_exists(code_path + ".int")) {
      data_path = code_path;
      p.Last_Data_File = code_path + ".int";
    } else {
      ui::FileSelector ds;
      ds.filter = "Input DAT INT Files|*.dat; *.xy; *.xys; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|";
      ds.title = "Zenthrop Program";
      ds.initial_name = trim(p.Last_Data_File);
      ds.flags = ui::kSelectorChangeDirectory;
      data_path = files_detail::cut_trailing_nuls(ui::WSelectFile(ds).value_or(std::string()));
      if (trim(data_path).empty()) return -1;
      p.Last_Data_File = data_path;
    }
  }
  const std::string code = name_of(code_path);
  // A data file of another folder than the control file keeps its path:
  // the program runs in the control file's folder.
  const std::string data = folder_of(data_path) == folder ? name_of(data_path) : data_path;
  p.Last_Control_File = code + ".vmf";
  Launch l = Refinement_Launch(code, data);
  l.folder = folder;
  std::string message;
  // The launch waits for the program's end, so the profile looked for below is the state after the
  // run.
  if (!Start_Launch(l, message)) {
    Error_Stop_Message(message);
    return -1;
  }
  std::string profile = in_folder(folder, code + ".prf");
  // When "run.prf" is absent, "run_1.prf" is read instead.
  if (!os::file_exists(profile)) profile = in_folder(folder, code + "_1.prf");
  return read_result(profile, result);
}

int Run_PDF_Program(std::string& name, Run_Result& result) {
  // The folder must be taken before name is cut to its bare part on the next line. "/d/ni.tvl"
  // gives folder "/d", name "ni.tvl" and profile "ni.prf"; the caller's name is changed too.
  const std::string folder = folder_of(trim_right(name));
  name = name_of(trim_right(name));
  const std::string profile = stem_of(name) + ".prf";
  Launch l = PDF_Launch(name);
  l.folder = folder;
  std::string message;
  if (!Start_Launch(l, message)) {
    Error_Stop_Message(message);
    return -1;
  }
  return read_result(in_folder(folder, profile), result);
}

// Replaces the loaded profiles by the result of a run: which 0 is the refinement program, any
// other value the PDF program on pdf_file. The result is read into a local record first, so a
// cancelled or failed run loses nothing.
void Result_Run(int which, std::string pdf_file) {
  Run_Result r;
  const int status = which == 0 ? Run_Refinement_Program(r) : Run_PDF_Program(pdf_file, r);
  if (status != 0) {
    // The loaded profiles stay as they were.
    Error_Stop_Message("Error loading PRF file ...");
    Rebuild_In_2D();
    return;
  }
  Reset_Loaded_Profiles();
  Set_Graph_None();
  // The old profiles are cleared before this, so the table holds the new result alone; the count
  // is set before the records are swapped into their slot.
  const int slot = pt::Append_Profile_Slot();
  pt::Profile_Table().nperfiles = slot;
  pt::Swap_Mono_Profiles(r.Mono, pt::Profile_Table().Mono(slot));
  pt::Swap_PRF_Profiles(r.Prf, pt::Profile_Table().Prf(slot));
  // A PDF result sets the x space from its own scattering variable, and must do so before the
  // admission check below.
  if (which == 1) views::Set_Xspace(pt::Profile_Table().Mono(slot).Scattering_Variable.view(), "PRF");
  Set_Graph_Single();
  Shell().Prf_Loaded = true;
  bool error = false;
  std::string message;
  views::Check_Profile_Xspace(pt::Profile_Table().Mono(slot), pt::Profile_Table().Prf(slot), error, message);
  // A refused profile is not shown: the graph goes back to none and the loaded flag is withdrawn
  // before the plot is redrawn.
  if (error) {
    Error_Stop_Message(message);
    Set_Graph_None();
    Shell().Prf_Loaded = false;
  }
  views::Plot_ReMake();
}

// ---- Dialog 151

namespace {

constexpr int kSeqControl = 1326, kSeqData = 1407, kSeqFirst = 1401, kSeqLast = 1402;
constexpr int kSeqPrf = 1403, kSeqHkl = 1404, kSeqMic = 1405, kSeqDis = 1406, kSeqCalc = 1710;
constexpr int kSeqTemperatures = 1674, kSeqScript = 1736, kSeqSelectVmf = 1400, kSeqSelectTemp = 1711;

// A word as the script's interpreter takes it literally.
std::string script_word(const std::string& w, bool windows) {
  // On Windows a word is put in double quotes when it has a blank or a command character.
  // Elsewhere a word made only of the listed plain characters passes unchanged and anything else,
  // the empty word too, goes in single quotes; a quote inside closes, escapes and reopens them, so
  // it's becomes 'it'\''s'.
  if (windows) {
    if (w.find_first_of(" \t&|<>^()") == std::string::npos) return w;
    return "\"" + w + "\"";
  }
  if (!w.empty() && w.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./+-,:=@%") ==
                        std::string::npos)
    return w;
  std::string q = "'";
  for (char c : w) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

// Collects the arguments of a sequential run and, on request, writes them as a script. Status is 0
// only when arguments has been filled; on any other return arguments is left as it was and message
// holds the reason.
void Sequential_Run_Dialog(Sequential_Arguments& arguments, int& status, std::string& message) {
  // Set first, so that leaving the dialog by anything but OK needs no further assignment.
  status = -1;
  message = "Cancelled";
  const Program_State& p = Program();
  if (!ui::WDialogLoad(kDialogSequential)) {
    message = "Unable to load the sequential-run dialog";
    return;
  }
  std::string script;
  const auto script_for = [&p](const std::string& base) {
    return base + (p.OS_Code == "WIND" ? "_ZTseq.bat" : "_ZTseq.sh");
  };
  // The two selector buttons fill a field and show the same loaded dialog again; OK leaves the
  // loop with the dialog still loaded, because its fields are read below.
  for (;;) {
    const int button = ui::WDialogShow();
    if (button == kSeqSelectVmf) {
      ui::FileSelector sel;
      sel.filter = "Input VMF File (*.vmf)|*.vmf|";
      sel.title = "Select VMF file";
      sel.flags = ui::kSelectorChangeDirectory;
      const std::string f = files_detail::cut_trailing_nuls(ui::WSelectFile(sel).value_or(std::string()));
      if (!f.empty()) {
        const std::string base = stem_of(f);
        ui::WDialogPutString(kSeqControl, base);
        script = script_for(base);
      }
      continue;
    }
    if (button == kSeqSelectTemp) {
      ui::FileSelector sel;
      sel.filter = "Input temp File |*.*|";
      sel.title = "Select Temperature file";
      sel.flags = ui::kSelectorChangeDirectory;
      const std::string f = files_detail::cut_trailing_nuls(ui::WSelectFile(sel).value_or(std::string()));
      if (!f.empty()) ui::WDialogPutString(kSeqTemperatures, name_of(f));
      continue;
    }
    if (button != ui::kButtonOk) {
      ui::WDialogUnload();
      return;
    }
    break;
  }
  // The argument text, the same text with each field as the script's
  // interpreter takes it literally, and the words of the argument vector.
  const bool windows = p.OS_Code == "WIND";
  std::string text = "seq", in_script = "seq";
  std::vector<std::string> w{"seq"};
  const auto append = [&](const std::string& piece, const std::string& script_piece) {
    // Trailing blanks are cut before each piece is added, so the blank that an empty field leaves
    // behind does not build up.
    text = trim_right(text) + piece;
    in_script = trim_right(in_script) + script_piece;
  };
  const auto field = [&](int control) {
    const std::string v = trim(ui::WDialogGetString(control).value_or(std::string()));
    append(" " + v, v.empty() ? std::string(" ") : " " + script_word(v, windows));
    // An empty field adds no word to the argument vector, so a run never gets an empty argument.
    if (!v.empty()) w.push_back(v);
  };
  field(kSeqControl);
  field(kSeqData);
  for (int control : {kSeqFirst, kSeqLast}) {
    const int v = ui::WDialogGetInteger(control).value_or(1);
    char buf[16];
    // The texts pad the number to six places, while the argument vector takes it bare: 12 becomes
    // "    12" in the text and "12" as a word.
    std::snprintf(buf, sizeof buf, "%6d", v);
    append(std::string(" ") + buf, std::string(" ") + buf);
    w.push_back(std::to_string(v));
  }
  // The answers carry no names, only their place, so the order of this list is part of the command
  // line.
  for (int control : {kSeqPrf, kSeqHkl, kSeqMic, kSeqDis, kSeqCalc}) {
    const bool on = ui::WDialogGetCheckBox(control).value_or(false);
    append(on ? " Y" : " N", on ? " Y" : " N");
    w.emplace_back(on ? "Y" : "N");
  }
  const std::string temps = trim(ui::WDialogGetString(kSeqTemperatures).value_or(std::string()));
  if (!temps.empty()) {
    append(" -temp " + temps, " -temp " + script_word(temps, windows));
    w.emplace_back("-temp");
    w.push_back(temps);
  }
  const bool want_script = ui::WDialogGetCheckBox(kSeqScript).value_or(false);
  if (want_script && script.empty()) {
    // A control file typed in rather than chosen names the script too.
    const std::string typed = trim(ui::WDialogGetString(kSeqControl).value_or(std::string()));
    if (!typed.empty()) script = script_for(typed);
  }
  ui::WDialogUnload();
  if (want_script && !script.empty()) {
    // The script is a single line built from the quoted text, with the line ending of its
    // platform; the vector in w stays unquoted because it is handed over word by word.
    const std::string line = "zt2k " + trim_right(in_script) + (windows ? "\r\n" : "\n");
    if (!os::write_file_whole(script, line)) {
      status = -1;
      message = "Unable to write the script file " + script;
      return;
    }
  }
  arguments.text = trim_right(text);
  arguments.words = std::move(w);
  status = 0;
  message = " ";
}

// Describes the sequential-run dialog. The control numbers are those Sequential_Run_Dialog reads
// back, so a control added or removed here has to be matched there.
std::vector<ui::DialogResource> Launch_Dialog_Resources() {
  using run_common::check_box, run_common::push_button, run_common::text_field;
  const auto spin = [](int n, const char* caption) { return run_common::integer_field(n, caption, 1, 2147483647, 1); };
  ui::DialogResource d;
  d.id = kDialogSequential;
  d.caption = "Sequential mode of Zenthrop:";
  d.controls = {text_field(kSeqControl, "Enter VMF filename :"),
                push_button(kSeqSelectVmf, "Select VMF file"),
                text_field(kSeqData, "Data file code [.ext] :"),
                spin(kSeqFirst, "Enter first number :"),
                spin(kSeqLast, "Enter last number :"),
                check_box(kSeqPrf, "Save PRF files"),
                check_box(kSeqHkl, "Save HKL files"),
                check_box(kSeqMic, "Save MIC/SIZ/STR files"),
                check_box(kSeqDis, "Save DIS files"),
                check_box(kSeqCalc, "Generate CALC files"),
                text_field(kSeqTemperatures, "File with temperatures (if needed)"),
                push_button(kSeqSelectTemp, "Select Temperature file"),
                check_box(kSeqScript, "Generate Script for ZT-Seq"),
                push_button(ui::kButtonOk, "OK"),
                push_button(ui::kButtonCancel, "Cancel")};
  return {d};
}

void Reset_Launch_State() {
  // The whole set is replaced first, which also puts the editor window number back to its default;
  // Set_Launch_Names then fills in the names. With no platform code the Unix names are used.
  g_names = Launch_Names{};
  Set_Launch_Names(Program().OS_Code.empty() ? "LINU" : Program().OS_Code);
}

}  // namespace plot::shell
