// Starting programs: the argument vectors of the suite's windowed and console
// programs, the editor, the browser and the document viewer, the display
// programs' file discovery, the density maps and the refinement run.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundations/messages.h"
#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "toolbar/toolbar.h"

namespace tavelox::toolbar {
namespace os = platform::os;
using messages::Error_Stop_Message;
using messages::Write_Info_Message;
namespace ui = platform::ui;

namespace {

// Program starts pass through Start_Argv, which runs a ready list of words and reports a failed
// start. Suite_Command builds that list for the suite's programs, while the editor, browser and
// document openers build theirs from the settings with Program_Words. The display starters look
// for files named after the current code in State() and take the first that exists. Run_Refinement
// ties these together: it finds the data, waits for the refinement to end, and only then starts
// the follow-ups that read its results.
std::string trim(std::string_view t) {
  std::size_t b = t.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  std::size_t e = t.find_last_not_of(" \t\r\n");
  return std::string(t.substr(b, e - b + 1));
}

// An empty name counts as absent without asking the system.
bool exists(const std::string& name) { return !name.empty() && os::file_exists(name); }

// The first of the names formed from the code that exists ("" none).
std::string first_existing(const std::string& code, std::initializer_list<const char*> endings) {
  // The order of the endings is the order of preference, so the search stops at the first hit even
  // if later files exist as well.
  for (const char* e : endings)
    if (exists(code + e)) return code + e;
  return {};
}

// The data file as the refinement, started in the working directory,
// reaches it: its bare name there, a relative path below it, else its
// absolute path. Folders are compared resolved (the current directory is
// always resolved, a chosen path need not be), the file's own name is kept
// as chosen.
std::string path_from_working_directory(const std::string& chosen) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The purely textual clean-up removes "." and ".." parts but follows no links; the folders are
  // resolved further down.
  const fs::path file = fs::absolute(fs::path(chosen), ec).lexically_normal();
  // A path that ends in a separator names no file, so it is returned as chosen.
  if (ec || !file.has_filename()) return chosen;
  const fs::path here = fs::weakly_canonical(fs::current_path(ec), ec);
  if (ec) return file.string();
  const fs::path folder = fs::weakly_canonical(file.parent_path(), ec);
  if (ec) return file.string();
  const fs::path below = (folder / file.filename()).lexically_relative(here);
  // With the working directory /a/b, /a/b/c/x.dat gives "c/x.dat", while /a/x.dat gives "../x.dat"
  // and so stays absolute. The result is empty when no relative path exists, as between two
  // Windows drives.
  if (below.empty() || *below.begin() == "..") return file.string();
  return below.string();
}

}  // namespace

// Turns a program setting into words; a blank setting gives an empty list, which callers take as
// "not set".
std::vector<std::string> Program_Words(std::string_view program) {
  const std::string p = trim(program);
  if (p.empty()) return {};
  // Without a quote the whole text is one word, so a path with blanks such as C:\My Tools\edit.exe
  // stays whole. A setting with arguments therefore needs quotes around some part to be split.
  if (p.find('"') == std::string::npos) return {p};
  return os::split_command_words(p);
}

// Builds the words for a suite program. A console program gets the prefix from the settings and
// its full path in the suite directory; a windowed one keeps the name as given.
std::vector<std::string> Suite_Command(std::string_view program, bool console, const std::vector<std::string>& args) {
  const std::string p = trim(program);
  if (p.empty()) return {};
  std::vector<std::string> argv;
  if (console) {
    argv = os::split_command_words(State().settings.prefix);
    for (std::string& w : Program_Words(State().suite_dir + p)) argv.push_back(std::move(w));
  } else {
    argv = Program_Words(p);
  }
  // Blank arguments are dropped, so a program never receives an empty word from here.
  for (const std::string& a : args)
    if (!trim(a).empty()) argv.push_back(trim(a));
  return argv;
}

// An empty command returns "not started" without a message; a command that fails to start is
// reported here, so callers need not do it again.
Launch_Result Start_Argv(const std::vector<std::string>& argv, Start_Mode mode) {
  Launch_Result r;
  if (argv.empty() || argv[0].empty()) return r;
  os::StartOptions options;
  // Hidden waits for the end just as Wait does; only Detached returns at once.
  options.wait = mode == Start_Mode::Detached ? os::Wait::Detached : os::Wait::ForExit;
  options.hidden = mode == Start_Mode::Hidden;
  const os::StartResult s = os::start_program_with_options(argv, options);
  r.started = s.started;
  // A detached program has no exit status yet, so the result keeps its initial value.
  if (s.started && mode != Start_Mode::Detached) r.exit_status = s.exit_status;
  if (!s.started) {
    std::string why = s.error == ENOENT ? "it was not found" : std::strerror(s.error);
    Error_Stop_Message("The program " + argv[0] + " cannot be started: " + why);
  }
  return r;
}

Launch_Result Launch_Suite_Program(std::string_view program, Start_Mode mode, const std::vector<std::string>& args,
                                   bool console) {
  return Start_Argv(Suite_Command(program, console, args), mode);
}

void Open_In_Editor(std::string_view file_name) {
  Toolbar_State& st = State();
  const std::string name = trim(file_name);
  if (trim(st.settings.editor).empty()) {
    // The built-in editor has one window, and -1 means that none is open. While it is open,
    // further requests are ignored, even for another file.
    if (st.editor_window != -1) return;
    st.editor_window = ui::message_backend().open_child_window("Zenthrop Suite Editor", 39);
    ui::WEditFile(st.editor_window, name);
    return;
  }
  std::vector<std::string> argv = Program_Words(st.settings.editor);
  // Without a file name the external editor starts empty.
  if (!name.empty()) argv.push_back(name);
  Start_Argv(argv, Start_Mode::Detached);
}

void Open_In_Browser(std::string_view address) {
  std::vector<std::string> argv = Program_Words(State().settings.browser);
  if (argv.empty()) return;
  argv.emplace_back(trim(address));
  Start_Argv(argv, Start_Mode::Detached);
}

void Open_Document(std::string_view path) {
  // The PDF viewer of the settings takes PDF files; the browser takes the
  // rest (HTML pages and help files) and PDF files when no viewer is set.
  const Toolbar_Settings& s = State().settings;
  const std::string p(path);
  // The comparison is case-sensitive, and the length test keeps the subtraction from going below
  // zero.
  const bool pdf = p.size() > 4 && p.compare(p.size() - 4, 4, ".pdf") == 0;
  std::vector<std::string> argv = Program_Words(pdf && !trim(s.pdf_viewer).empty() ? s.pdf_viewer : s.browser);
  if (argv.empty()) return;
  argv.push_back(p);
  Start_Argv(argv, Start_Mode::Detached);
}

void Start_Plot_Program(bool interactive) {
  const std::string code = State().code;
  // A profile file is preferred to raw data, so .dat is plotted only when neither .prf nor _1.prf
  // exists.
  const std::string file = code.empty() ? std::string() : first_existing(code, {".prf", "_1.prf", ".dat"});
  if (!file.empty()) {
    Launch_Suite_Program("vellumar", Start_Mode::Detached, {file});
  } else if (interactive) {
    Error_Stop_Message("Sorry, good file for Vellumar not found!");
    Launch_Suite_Program("vellumar", Start_Mode::Detached);
  }
}

void Start_Plot_Program_2006(bool interactive) {
  const std::string code = State().code;
  const std::string file =
      code.empty() ? std::string() : first_existing(code, {".prf", "_1.prf", ".dat", ".xys", ".xy", "1.prf"});
  if (!file.empty()) {
    Launch_Suite_Program("vellumar-2006", Start_Mode::Detached, {file});
  } else if (interactive) {
    Error_Stop_Message("Sorry, good file for Vellumar-2006 not found!");
    Launch_Suite_Program("vellumar-2006", Start_Mode::Detached);
  }
}

void Start_Structure_Viewer(bool interactive) {
  const std::string code = State().code;
  const std::string file = code.empty() ? std::string() : first_existing(code, {".qvb", "1.qvb", ".tvl"});
  if (!file.empty()) {
    Launch_Suite_Program("zt_studio", Start_Mode::Detached, {file});
  } else if (interactive) {
    Launch_Suite_Program("zt_studio", Start_Mode::Detached);
  }
}

void Start_Vesta(bool interactive) {
  const std::string code = State().code;
  const std::string vesta = State().settings.vesta;
  const std::string file = code.empty() ? std::string() : first_existing(code, {".vesta", ".cif", ".pgrid"});
  if (!file.empty()) {
    Launch_Suite_Program(vesta, Start_Mode::Detached, {file});
  } else if (interactive) {
    Launch_Suite_Program(vesta, Start_Mode::Detached);
  }
}

// Needs a non-empty code. A plain .inp file is used alone; otherwise the numbered ones _1 to _9
// are run.
void Run_Fourier_Maps() {
  const std::string code = State().code;
  if (exists(code + ".inp")) {
    Launch_Suite_Program("fourier", Start_Mode::Hidden, {code + ".inp"});
    return;
  }
  for (int n = 1; n <= 9; ++n) {
    const std::string name = code + "_" + std::to_string(n) + ".inp";
    // Gaps are allowed: with _1 and _3 present, both are run. Hidden starts wait, so the maps are
    // computed one after another.
    if (exists(name)) Launch_Suite_Program("fourier", Start_Mode::Hidden, {name});
  }
}

// Tells whether the refinement can run without asking for a data file: either a data file bears
// the code's name, or the first lines of the .vmf file show that none is needed.
bool Refinement_Has_Data(std::string_view code_view) {
  const std::string code(code_view);
  for (const char* e : {".dat", ".xys", ".uxd", ".udf", ".csv", ".xrdml", ".int"})
    if (exists(code + e)) return true;
  std::ifstream in(code + ".vmf");
  std::string line;
  // At most five turns are made, and the value line read after "!Job" uses up one of them. An
  // unreadable file gives no line and so false.
  for (int i = 0; i < 5 && std::getline(in, line); ++i) {
    const std::string head = line.substr(0, std::min<std::size_t>(20, line.size()));
    if (head.find("NPATT") != std::string::npos) return true;
    if (head.find("!Job") != std::string::npos) {
      std::string next;
      if (!std::getline(in, next)) return false;
      ++i;
      const std::string t = trim(next);
      std::size_t k = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
      std::size_t digits = k;
      while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') ++digits;
      // At least one and at most nine digits are accepted; 999999999 still fits a 32-bit long, so
      // stol cannot overflow.
      if (digits == k || digits > k + 9) continue;
      // The number must end at a blank, a tab or a comma, so "3 7 1" gives 3 while "3.5" is passed
      // over.
      if (digits < t.size() && t[digits] != ' ' && t[digits] != '\t' && t[digits] != ',') continue;
      const long value = std::stol(t.substr(0, digits));
      // Values from -1 to 1 prove nothing and the search goes on; 2 or -3 ends it with true.
      if (value > 1 || value < -1) return true;
    }
  }
  return false;
}

void Run_Refinement() {
  Toolbar_State& st = State();
  const std::string program = st.settings.refinement_program;
  // The first letter of the program setting decides: a "w" or "W" means windowed, which changes
  // both the start and the arguments.
  const bool windowed = !program.empty() && (program[0] == 'w' || program[0] == 'W');
  const std::string code = st.code;
  bool follow = true;
  if (code.empty()) {
    Launch_Suite_Program(program, Start_Mode::Detached, {}, !windowed);
  } else if (!exists(code + ".vmf")) {
    // Clearing the shared code also switches off the follow-ups below, which would have no results
    // to read.
    st.code.clear();
    Launch_Suite_Program(program, Start_Mode::Detached, {}, false);
  } else {
    std::vector<std::string> args;
    if (Refinement_Has_Data(code)) {
      args = windowed ? std::vector<std::string>{code} : std::vector<std::string>{code, code, "lprompt"};
    } else {
      ui::FileSelector sel;
      sel.title = "Select data file";
      sel.filter = "Data files|*.dat; *.xys; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|";
      sel.initial_name = st.data_file;
      // The working directory stays: the control file is there, the
      // refinement writes its results there and the follow-ups look there.
      sel.flags = ui::kSelectorMustExist;
      const std::optional<std::string> chosen = ui::WSelectFile(sel);
      // A cancelled choice ends the command at once: nothing is started and the menus are not
      // refreshed.
      if (!chosen) return;
      // The choice is stored in the state, so the next dialog opens with it.
      st.data_file = path_from_working_directory(trim(*chosen));
      args = windowed ? std::vector<std::string>{code, st.data_file}
                      : std::vector<std::string>{code, st.data_file, "lprompt"};
    }
    // Waiting is essential here, as the exit status and the result files exist only once the
    // program has ended.
    const Launch_Result r = Launch_Suite_Program(program, Start_Mode::Wait, args, !windowed);
    if (!r.started) {
      follow = false;  // the start's own message has named the program
    } else if (r.exit_status != 0) {
      Error_Stop_Message("The refinement program " + program + " ended with the status " +
                         std::to_string(r.exit_status) + ": no follow-up program is started");
      follow = false;
    }
  }
  // The shared code is tested, not the local copy, because the branch above may have cleared it.
  if (follow && !st.code.empty()) {
    // The maps come first and are waited for, so files they write are there when the viewers
    // search. The viewers start detached and skip silently what they cannot find.
    if (st.settings.r_fourier) Run_Fourier_Maps();
    if (st.settings.r_v2006) Start_Plot_Program_2006(false);
    if (st.settings.r_vel) Start_Plot_Program(false);
    if (st.settings.r_qvb) Start_Structure_Viewer(false);
    if (st.settings.r_vesta) Start_Vesta(false);
  }
  Update_File_Type_Menus();
}

}  // namespace tavelox::toolbar
