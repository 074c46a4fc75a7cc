// The editor's main program: the start, the message loop with the dispatch
// of menu commands, main-dialog buttons and window events, the change check
// after every message, and the end; and the editor's bodies of the
// refinement core's front end (message lines dropped, stops shown).
#include <filesystem>
#include <string>
#include <system_error>

#include "editor/editor.h"
#include "editor/editor_internal.h"
#include "foundations/messages.h"
#include "platform/os/os_process.h"
#include "platform/os/os_stop.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_services.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"

namespace editor {

namespace os = platform::os;
namespace ui = platform::ui;
namespace msg = tavelox::messages;
namespace job = refine::job;

namespace {

class Editor_Front_End final : public job::Front_End {
 public:
  // Text the refinement core prints ends in Discard_Message_Line and is lost; a stop is the one
  // message passed on to the user, through Stop_If_Flagged.
  void write_screen_line(std::string_view text) override { Discard_Message_Line(text); }
  void write_screen_line_value(std::string_view text, int, float, int) override { Discard_Message_Line(text); }
  void stop_warning_message(std::string_view text, int flag) override { Stop_If_Flagged(text, flag); }
  // The fixed flag 1 makes Stop_If_Flagged end the process, while stop_warning_message hands on
  // its caller's flag and returns when that is 0.
  void stop_program() override { Stop_If_Flagged(" => The program stops", 1); }
  // The answer is overwritten with blanks at its present length: 3 characters come back as 3
  // blanks, and an empty string stays empty.
  void read_answer_line(std::string& answer) override { answer.assign(answer.size(), ' '); }
  void write_cpu_time(int) override {}
  void date_time_strings(std::string& date, std::string& time) override { job::compose_date_time(date, time); }
  // The argument keeps the value the caller gave it, so no stop request is raised from here.
  void check_stop_request(int&) override {}
  void update_online_plot(int) override {}
  std::string_view program_name() const override { return "tesmo"; }
};

// The object is built on the first call and lives until the process exits, so the reference given
// to set_front_end stays valid while the editor runs.
Editor_Front_End& editor_front_end() {
  static Editor_Front_End f;
  return f;
}

// These commands need an open job: dispatch_command drops them while Job_Menu_Enabled is false. A
// row added to kViewerItems is covered without a change here.
bool job_command(int command) {
  for (int c : kJobMenuItems)
    if (c == command) return true;
  for (const Viewer_Item& v : kViewerItems)
    if (v.command == command) return true;
  return command == kCommandUnsaved;
}

void not_built(std::string_view what) {
  msg::Write_Info_Message("The " + std::string(what) + " is not part of this build of the editor");
}

void after_conversion() {
  // The action's outcome is judged by the job data alone. With no pattern or no phase the menu and
  // the buttons keep the state they had.
  const job::Job_Data& j = job::Job();
  if (j.Sizes.NPATT >= 1 && j.Control.Nph >= 1) {
    Set_Job_Menu_State(true);
    Set_Main_Buttons_State(true);
    Refresh_Main_Window();
  }
}

void open_manual_page(std::string_view page) {
  const Editor_State_Type& s = Editor_State();
  // No separator is put between the two parts, so Help_Dir has to end with its own.
  ui::open_help(std::string(detail::trim(s.Help_Dir)) + std::string(page), s.Browser_Command);
}

// The main dialog goes before the window that holds it.
void close_main_window() {
  if (ui::modeless_dialog(kMainDialog) != nullptr) ui::close_modeless_dialog(kMainDialog);
  ui::WindowClose();
}

// True when the program ends.
bool end_requested() {
  // After a refusal the settings stay unwritten, the window stays open and Program_Ended stays
  // false.
  if (!Confirm_Drop_Job()) return false;
  Write_Editor_Settings();
  close_main_window();
  Editor_State().Program_Ended = true;
  return true;
}

// True when the command ends the program.
bool dispatch_command(int command) {
  Editor_State_Type& s = Editor_State();
  // Tested before the job check, so the program can be left with no job open.
  if (command == kCommandExit || command == kCommandExitBar) return end_requested();
  // Returning here also skips Run_User_Tools at the end, so a blocked command starts no tool
  // either.
  if (job_command(command) && !s.Job_Menu_Enabled) return false;
  switch (command) {
    case kCommandNew: New_Job(); break;
    case kCommandOpen: Open_Job(); break;
    case kCommandClose: Close_Job(); break;
    case kCommandSave: Save_Job(); break;
    case kCommandSaveAs: Save_Job_As(); break;
    case kCommandReload: Reload_Job(); break;
    case kCommandPrint: Print_Job_File(); break;
    case kCommandRun:
      Run_Refinement_Program();
      // The run may have left new files, so the viewer items are checked against the folder again.
      Update_Viewer_Menu();
      break;
    case kCommandUnsaved: View_Unsaved_Job(); break;
    case kCommandAbout: Show_About_Box(); break;
    case kCommandVandrel:
    case kCommandTorvik: msg::Write_Info_Message("Sorry! This option is under construction!"); break;
    case kCommandMorvane: {
      const os::StartResult r = os::start_program({"gmorvane"}, os::Wait::Detached);
      if (!r.started) msg::Error_Stop_Message("The program gmorvane cannot be started");
      break;
    }
    case kCommandManual: open_manual_page("index.htm"); break;
    case kCommandCifImport:
    case kCommandShelxImport:
    case kCommandTemplate:
    case kCommandResolutionEditor: {
      // The action is looked up at the time of the command; an absent or empty entry only gives a
      // message, and the editor goes on.
      auto it = Command_Actions().find(command);
      if (it == Command_Actions().end() || !it->second) {
        not_built(command == kCommandResolutionEditor ? "resolution-file editor" : "conversion and template");
        break;
      }
      // The resolution editor is let through without this question and without after_conversion,
      // since it is not treated as replacing the open job.
      if (command != kCommandResolutionEditor && !Confirm_Drop_Job()) break;
      it->second();
      if (command != kCommandResolutionEditor) after_conversion();
      break;
    }
    default:
      for (const Viewer_Item& v : kViewerItems)
        if (v.command == command) View_Job_File(v.extension);
      break;
  }
  // Reached by built-in commands as well as unknown ones, because a break above leaves just the
  // switch. A tool whose Menu_Id equals a built-in command runs after it.
  Run_User_Tools(command);
  return false;
}

void dispatch_button(int button) {
  // Help is answered before the checks below, so it works while the other buttons are disabled.
  if (button == kHelpButton) return open_manual_page("dialog_main.htm");
  bool known = false;
  for (int b : kMainButtons) known = known || b == button;
  if (!known || !Editor_State().Buttons_Enabled) return;
  auto it = Button_Actions().find(button);
  if (it == Button_Actions().end() || !it->second) return not_built("dialog of this button");
  it->second();
  if (button == 1004 || button == 1005) Refresh_Main_Window();
}

}  // namespace

std::map<int, Editor_Action>& Command_Actions() noexcept {
  // A local static is built on first use, so an action can be registered early, whatever order the
  // sources are initialised in.
  static std::map<int, Editor_Action> actions;
  return actions;
}

std::map<int, Editor_Action>& Button_Actions() noexcept {
  static std::map<int, Editor_Action> actions;
  return actions;
}

void Install_Editor_Front_End() { job::set_front_end(editor_front_end()); }

void Discard_Message_Line(std::string_view) {}

void Stop_If_Flagged(std::string_view text, int flag) {
  // Flag 0 is a plain return, and the caller carries on; with another value the function ends in
  // os::stop_program.
  if (flag == 0) return;
  msg::Error_Stop_Message(std::string(detail::trim(text)));
  // A job read whole and changed may be saved; a half-read one never is.
  Confirm_Drop_Job(false);
  Editor_State_Type& s = Editor_State();
  s.Program_Ended = true;
  s.Exit_Status = 1;
  if (!s.Private_Folder.empty()) {
    // With an error code remove_all reports a failed delete without throwing, so the stop still
    // goes through. Both paths are then cleared because they pointed into the removed folder.
    std::error_code ec;
    std::filesystem::remove_all(s.Private_Folder, ec);
    s.Private_Folder.clear();
    s.Builtin_Picture.clear();
  }
  os::stop_program(1);
}

void Editor_Main() {
  Editor_State_Type& s = Editor_State();
  s.Program_Ended = false;
  Install_Editor_Front_End();
  Job_Code_From_Command_Line();
  Read_Editor_Settings();
  // No job yet: no patterns and no phases.
  job::Job().Sizes.NPATT = 0;
  // after_conversion reads both counts, so they must start at zero for it to tell an empty job
  // from a filled one.
  job::Job().Control.Nph = 0;
  Open_Main_Window();
  Insert_User_Tools();
  Set_Job_Menu_State(false);
  Set_Main_Buttons_State(false);
  Load_Job();
  int refused_closes = 0;
  // Tested before the first wait, so a start that already set Program_Ended does not wait for a
  // message.
  while (!s.Program_Ended) {
    const ui::Message m = ui::wait_message();
    bool end = false;
    if (m.type == ui::MessageType::MenuSelect) {
      end = dispatch_command(m.value);
    } else if (m.type == ui::kMessagePushButton) {
      if (m.window == kMainDialog) dispatch_button(m.value);
    } else if (m.type == ui::MessageType::Expose || m.type == ui::MessageType::Resize) {
      Refresh_Main_Window();
      Show_Job_Picture();
    } else if (m.type == ui::MessageType::CloseRequest) {
      // A user who keeps closing the window is heard at last.
      end = end_requested();
      // The count covers refusals in a row, as another kind of message resets it. The 100th ends
      // the program without a further question about the job.
      if (!end && ++refused_closes >= 100) {
        Write_Editor_Settings();
        close_main_window();
        s.Program_Ended = true;
        end = true;
      }
    }
    if (m.type != ui::MessageType::CloseRequest) refused_closes = 0;
    // An action may set Program_Ended without returning true, so both are tested before
    // Check_External_Change can touch a job that is being left.
    if (end || s.Program_Ended) break;
    Check_External_Change();
  }
}

}  // namespace editor
