// The refinement run on the open job, the viewers of the job's files, the
// viewer of the job not yet saved and the user tools. Programs start from
// argument vectors (the settings' commands split into words), never
// through a shell.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "editor/editor.h"
#include "editor/editor_internal.h"
#include "foundations/messages.h"
#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_services.h"
#include "refine/job/job_data.h"

namespace editor {

namespace os = platform::os;
namespace ui = platform::ui;
namespace msg = tavelox::messages;
namespace job = refine::job;

namespace {

// The folder the job's files are looked for in ("." for a bare code).
std::string job_folder() {
  const Editor_State_Type& s = Editor_State();
  const std::string f = Folder_Of(s.Control_File_Code, s.Dir_Separator);
  return f.empty() ? std::string(".") : f;
}

// The bare name is kept for the current folder, so paths shown or passed on carry no "./" in
// front.
std::string file_in(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  return folder + "/" + name;
}

bool same_folder(const std::string& a, const std::string& b) {
  // Equal text settles the common case without touching the disk.
  if (a == b) return true;
  std::error_code ea, eb;
  // An empty folder means the current one. weakly_canonical also accepts a path whose last parts
  // do not exist, and resolves links and ".." so that two spellings of one folder compare equal.
  const std::filesystem::path pa = std::filesystem::weakly_canonical(a.empty() ? "." : a, ea);
  const std::filesystem::path pb = std::filesystem::weakly_canonical(b.empty() ? "." : b, eb);
  // A failed lookup counts as a different folder; Build_Run_Command then passes the data file with
  // its path, not by its bare name.
  return !ea && !eb && pa == pb;
}

}  // namespace

// The arguments are the words of Refinement_Command, then the job's bare name, then the data file
// if one is given. With the command "prog -x" and the job "/w/job" this makes prog, -x, job, to be
// started in the folder /w. The bare name is right only because the run starts in that folder.
Run_Command Build_Run_Command(const std::string& run_code, const std::string& data_code) {
  const Editor_State_Type& s = Editor_State();
  Run_Command c;
  c.Argv = os::split_command_words(s.Refinement_Command);
  c.Folder = Folder_Of(run_code, s.Dir_Separator);
  c.Argv.push_back(Base_Name(run_code, s.Dir_Separator));
  if (!detail::trim(data_code).empty()) {
    // A data file beside the control file goes by its bare name; one
    // elsewhere keeps its path (made absolute: the run starts in the folder).
    const std::string data_folder = Folder_Of(data_code, s.Dir_Separator);
    if (same_folder(data_folder, c.Folder)) {
      c.Argv.push_back(Base_Name(data_code, s.Dir_Separator));
    } else {
      std::error_code ec;
      const std::filesystem::path abs = std::filesystem::absolute(data_code, ec);
      // When no absolute path can be made, the name is passed as it was given.
      c.Argv.push_back(ec ? data_code : abs.string());
    }
  }
  return c;
}

void Run_Refinement_Program() {
  Editor_State_Type& s = Editor_State();
  std::string run_code(detail::trim(s.Control_File_Code));
  if (run_code.empty()) {
    ui::FileSelector sel;
    sel.mode = ui::SelectorMode::Open;
    sel.filter = "Zenthrop Input File|*.vmf|";
    sel.title = "Zenthrop Files (VMF)";
    sel.flags = ui::kSelectorMustExist;
    const std::optional<std::string> chosen = ui::WSelectFile(sel);
    // A cancelled selector ends the whole command before anything is saved or started.
    if (!chosen || detail::trim(*chosen).empty()) return;
    // The chosen name stays local for now; it becomes the editor's own job only if the user asks
    // for the re-load after the run.
    run_code = Code_Of_Path(*chosen, s.Dir_Separator);
  }
  // The file on disk is the one the run reads (a job not read whole is not written).
  if (!s.Saved_Flag && !s.Load_Failed && (!detail::trim(s.Control_File_Code).empty() || s.New_Job_Flag)) Save_Job();
  std::string data_code;
  const job::Job_Data& j = job::Job();
  // A data file is asked for only when a single-pattern job has none of the three extensions
  // beside it and its Job value is from -1 to 1.
  if (j.Reader.Single_Pattern_Layout && j.Sizes.NPATT <= 1) {
    bool present = false;
    for (const char* ext : {".dat", ".int", ".csv"}) present = present || os::file_exists(run_code + ext);
    const int kind = job::Pattern(1).Job;
    if (!present && kind >= -1 && kind <= 1) {
      ui::FileSelector sel;
      sel.mode = ui::SelectorMode::Open;
      sel.filter = "Zenthrop Data File|*.dat;*.int;*.csv|";
      sel.title = "Zenthrop Files (DAT, INT, etc)";
      sel.flags = ui::kSelectorMustExist;
      const std::optional<std::string> chosen = ui::WSelectFile(sel);
      // Cancelling here does not stop the run: data_code stays empty and the program gets no data
      // argument.
      if (chosen && !detail::trim(*chosen).empty()) data_code = Code_Of_Path(*chosen, s.Dir_Separator);
    }
  }
  const Run_Command c = Build_Run_Command(run_code, data_code);
  if (c.Argv.size() < 2 || c.Argv.front().empty()) {
    msg::Error_Stop_Message("No refinement program is named in the settings (key Zenthrop)");
    return;
  }
  os::StartOptions options;
  options.folder = c.Folder;
  // The editor waits until the program has ended, so the question below comes when the run is over
  // and a re-load reads what it left on disk.
  options.wait = os::Wait::ForExit;
  const os::StartResult r = os::start_program_with_options(c.Argv, options);
  if (!r.started) {
    msg::Error_Stop_Message("The refinement program " + c.Argv.front() + " cannot be started" +
                            (c.Folder.empty() ? std::string() : " in " + c.Folder));
    return;
  }
  // Asked after any run that started, whatever its exit status, since r.started is the only result
  // looked at.
  if (msg::Question_Box("Re-load VMF File?") == ui::kAnswerYes) {
    // Needed when the job was picked in the selector: Load_Job follows and the name must be in
    // place by then. A name already set is kept.
    if (detail::trim(s.Control_File_Code).empty()) Editor_State().Control_File_Code = run_code;
    job::Job().Files.Control_Code = Base_Name(Editor_State().Control_File_Code, s.Dir_Separator);
    Load_Job();
  }
}

std::string Job_File_Of(std::string_view extension) {
  const Editor_State_Type& s = Editor_State();
  if (detail::trim(s.Control_File_Code).empty()) return {};
  const std::string folder = job_folder();
  // The star lets files with something added to the job's name count as well: for the job "lab"
  // and the extension "out", both lab.out and lab_2.out match. The extension comes without its
  // dot.
  const std::string pattern = Base_Name(s.Control_File_Code, s.Dir_Separator) + "*." + std::string(extension);
  const std::vector<std::string> names = os::list_files(folder, pattern);
  // With several matches the first in the listing is taken; an empty result means no job name or
  // no match, and View_Job_File reports it.
  return names.empty() ? std::string() : file_in(folder, names.front());
}

std::map<int, bool> Viewer_Menu_States() {
  std::map<int, bool> states;
  const Editor_State_Type& s = Editor_State();
  // Entries are set to false first, so the map names every viewer command even with no job, and
  // Update_Viewer_Menu can switch off items left on by an earlier job.
  for (const Viewer_Item& v : kViewerItems) states[v.command] = false;
  if (detail::trim(s.Control_File_Code).empty()) return states;
  // One listing of the job's folder serves the sixteen items.
  const std::string base = Base_Name(s.Control_File_Code, s.Dir_Separator);
  const std::vector<std::string> names = os::list_files(job_folder(), base + "*.*");
  std::string pattern;
  for (const Viewer_Item& v : kViewerItems) {
    // The same pattern as in Job_File_Of; the two must stay alike, or an enabled item could find
    // no file to show.
    pattern.assign(base).append("*.").append(v.extension);
    for (const std::string& n : names)
      if (os::name_matches(n, pattern)) {
        states[v.command] = true;
        break;
      }
  }
  return states;
}

void Update_Viewer_Menu() {
  for (const auto& [command, on] : Viewer_Menu_States()) ui::WMenuSetState(command, ui::MenuState::Enabled, on);
}

void Show_File(const std::string& path) {
  const Editor_State_Type& s = Editor_State();
  // A command in the settings takes precedence; the built-in text editor is used only when that is
  // blank.
  if (!detail::trim(s.Editor_Command).empty()) {
    std::vector<std::string> argv = os::split_command_words(s.Editor_Command);
    if (argv.empty() || argv.front().empty()) return;
    argv.push_back(path);
    // Waiting for the exit matters to View_Unsaved_Job, which deletes the file once this function
    // returns.
    const os::StartResult r = os::start_program(argv, os::Wait::ForExit);
    if (!r.started) msg::Error_Stop_Message("The text editor " + argv.front() + " cannot be started");
    return;
  }
  ui::run_text_editor(path, "External Tesmo Text Editor");
}

void View_Job_File(std::string_view extension) {
  const std::string path = Job_File_Of(extension);
  if (path.empty()) {
    msg::Error_Stop_Message("No file of the job with the extension ." + std::string(extension) + " is present");
    return;
  }
  Show_File(path);
}

// Writes the job as it stands in memory to a scratch file, shows it and deletes it. The job's own
// file is not touched.
void View_Unsaved_Job() {
  // A private folder of the editor's own: no file of the user's is replaced.
  const std::string folder = detail::private_folder();
  if (folder.empty()) {
    msg::Error_Stop_Message("No temporary folder can be made for Unsaved.vmf");
    return;
  }
  const std::string path = folder + "/Unsaved.vmf";
  std::string text;
  // On failure text holds the reason, which is shown as it is.
  if (!Write_Job_File(path, text)) {
    msg::Error_Stop_Message(text);
    return;
  }
  Show_File(path);
  // Changes made to this copy in an external editor are lost here, as nothing reads the file back.
  os::delete_file(path);
}

void Run_User_Tools(int command) {
  for (const User_Tool& t : Editor_State().User_Tools) {
    // The loop does not stop at the first match, so tools that share a Menu_Id all start, in list
    // order.
    if (t.Menu_Id != command) continue;
    const std::vector<std::string> argv = os::split_command_words(t.Command_Line);
    if (argv.empty() || argv.front().empty()) continue;
    // Detached, so the editor does not wait for the tool and the message loop goes on. A tool that
    // cannot start gives a message.
    const os::StartResult r = os::start_program(argv, os::Wait::Detached);
    if (!r.started) msg::Error_Stop_Message("The tool " + argv.front() + " cannot be started");
  }
}

}  // namespace editor
