// The windowed bodies of the refinement core's front end: message lines in
// the main window's text pane (or on the message unit while a sequence
// writes its log), the stop/warning box that ends the program in order, the
// error box, blank answers, the run clock on a monotonic clock (a job that
// runs across midnight or a month's end reports its true time), the date
// texts, the stop and finish requests of the request file (removed once
// acted on) and the on-line plot.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "platform/os/os.h"
#include "platform/os/os_files.h"
#include "platform/os/os_stop.h"
#include "platform/ui/ui_backend.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/job/job_data.h"
#include "refine/job/job_run_files.h"
#include "refine/windowed/windowed.h"

namespace refine::windowed {

namespace tio = tavelox::textio;

namespace {

int message_unit() noexcept { return job::Job().Front_End.Message_Unit; }

void put_line(std::string_view line) {
  if (message_unit() == kPaneUnit) {
    std::string l(line);
    l += "\r\n";
    platform::ui::append_text(l);
  } else {
    tio::write_record(message_unit(), line);
  }
}

}  // namespace

Windowed_State_Type& Windowed_State() noexcept {
  static Windowed_State_Type s;
  return s;
}

Job_Driver& Windowed_Job_Driver() noexcept {
  static Job_Driver d = [](int start_mode, std::optional<int> plot) { cycle::Run_Job(start_mode, plot); };
  return d;
}

Monotonic_Clock& Windowed_Clock() noexcept {
  static Monotonic_Clock c = [] {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  };
  return c;
}

std::function<void()>& Message_Loop_Entry_Hook() noexcept {
  static std::function<void()> h;
  return h;
}

// ---------------------------------------------------------------------------
// The message writer and the boxes.
// ---------------------------------------------------------------------------
void Windowed_Front_End::write_screen_line(std::string_view text) {
  if (message_unit() == kPaneUnit && tio::is_blank(text)) {
    put_line("");
    return;
  }
  put_line(job::compose_screen_line(text));
}

void Windowed_Front_End::write_screen_line_value(std::string_view text, int iv, float rv, int kind) {
  std::string line = job::compose_screen_line_value(text, iv, rv, kind);
  // The line buffer holds 132 characters.
  if (line.size() > 132) line.resize(132);
  put_line(tio::trim_right(line));
}

namespace {

// The program ends at its stop, so the job driver does not come back to
// close the run's listing and summary: they take their own names now if the
// job had read its input, else their staged files go and an earlier run's
// stay (the driver's own close then finds nothing left to do).
void end_run_listing() { job::Close_Run_Listing(); }

}  // namespace

void Windowed_Front_End::stop_warning_message(std::string_view text, int flag) {
  platform::ui::WMessageBox(platform::ui::kButtonsOk, platform::ui::kIconStop, 1, tio::trim_right(text),
                            kStopBoxTitle);
  if (flag == 0) return;
  Windowed_State_Type& s = Windowed_State();
  if (s.Stopped) return;
  // The working directory and the control code survive the stop.
  if (s.Directory_File_Usable) Write_Directory_File();
  s.Stopped = true;
  s.Exit_Status = 1;
  s.Program_Ended = true;
  end_run_listing();
  platform::ui::WindowClose();
  platform::os::stop_program(1);
}

void Windowed_Front_End::stop_program() {
  Windowed_State_Type& s = Windowed_State();
  if (s.Stopped) return;
  if (s.Directory_File_Usable) Write_Directory_File();
  s.Stopped = true;
  s.Exit_Status = 1;
  s.Program_Ended = true;
  end_run_listing();
  platform::ui::WindowClose();
  platform::os::stop_program(1);
}

void Windowed_Front_End::read_answer_line(std::string& answer) { answer.assign(answer.size(), ' '); }

void Windowed_Front_End::write_cpu_time(int mode) {
  Windowed_State_Type& s = Windowed_State();
  if (mode == 1) {
    s.Clock_Start = Windowed_Clock()();
    return;
  }
  if (mode != 2) return;
  const auto seconds = static_cast<float>(Windowed_Clock()() - s.Clock_Start);
  s.Elapsed_Time_Text = job::Write_Elapsed_Time(seconds);
}

void Windowed_Front_End::date_time_strings(std::string& date, std::string& time) { job::compose_date_time(date, time); }

std::string Request_File_Name() {
  const std::string suite = platform::os::get_env("ZENTHROP").value_or("");
  std::string dir(tio::trim(suite.substr(0, std::min<std::size_t>(suite.size(), 256))));
  if (dir.empty()) return "zenthrop.tmp";
  return dir + job::Job().Front_End.Path_Separator + "zenthrop.tmp";
}

void Windowed_Front_End::check_stop_request(int& cycle) {
  const std::string name = Request_File_Name();
  if (!platform::os::file_exists(name)) return;
  std::string line;
  {
    std::ifstream in(name, std::ios::binary);
    if (!in || !std::getline(in, line)) return;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > 256) line.resize(256);
  const std::string request(tio::trim(line));
  if (request == "ZENTHROP STOP REQUIRED") {
    // Acted on: a left-over request must not stop the next job.
    platform::os::delete_file(name);
    stop_warning_message("ZENTHROP INTERRUPTED", 1);
  } else if (request == "ZENTHROP FINISH REQUIRED") {
    platform::os::delete_file(name);
    cycle = job::Job().Control.NCY + 1;
  }
}

void Windowed_Front_End::update_online_plot(int n) { Update_Online_Plot(n); }

Windowed_Front_End& windowed_front_end() noexcept {
  static Windowed_Front_End f;
  return f;
}

void Write_Screen_Line(std::string_view text) { job::Write_Screen_Line(text); }

void Write_Screen_Line_Value(std::string_view text, int iv, float rv, int kind) {
  job::Write_Screen_Line_Value(text, iv, rv, kind);
}

void Stop_Warning_Message(std::string_view text, int flag) { job::Stop_Warning_Message(text, flag); }

void Error_Message_Box(std::string_view text, std::optional<std::string_view> title) {
  std::string t(kErrorBoxTitle);
  if (title.has_value()) t = std::string(tio::trim_right(title->substr(0, std::min<std::size_t>(title->size(), 80))));
  platform::ui::WMessageBox(platform::ui::kButtonsOk, platform::ui::kIconExclamation, 1, tio::trim_right(text), t);
}

}  // namespace refine::windowed
