// The console bodies of the refinement core's front end: message lines on
// the message unit (standard output or the log file), the orderly stop with
// its exit status, answers from standard input, the elapsed wall-clock time
// of a job (it survives midnight and month ends), the date texts, and the
// two cycle hooks, which do nothing on the console.
#include <cstdio>
#include <string>

#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_stop.h"
#include "refine/console/console.h"
#include "refine/console/console_internal.h"
#include "refine/job/job_data.h"
#include "refine/job/job_run_files.h"

namespace refine::console {

namespace tio = tavelox::textio;

namespace {

bool equals_in_column_1_or_2(std::string_view t) noexcept {
  return (!t.empty() && t[0] == '=') || (t.size() > 1 && t[1] == '=');
}

int message_unit() noexcept { return job::Job().Front_End.Message_Unit; }

// Days from 1970-01-01 of a civil date (proleptic Gregorian calendar).
long long days_from_civil(int y, int m, int d) noexcept {
  y -= m <= 2 ? 1 : 0;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

long long milliseconds_of_day(const platform::os::LocalTime& t) noexcept {
  return ((static_cast<long long>(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
}

}  // namespace

std::string console_screen_line(std::string_view text) {
  const std::string_view t = tio::trim_right(text);
  if (t.empty()) return "  ";
  if (equals_in_column_1_or_2(t)) return std::string(t);
  return " => " + std::string(t);
}

std::string console_screen_line_value(std::string_view text, int iv, float rv, int kind) {
  const std::string_view t = tio::trim_right(text);
  std::string line = equals_in_column_1_or_2(t) ? "   " : " =>";
  line += t;
  switch (kind) {
    case 1:
      tio::put_i(line, iv, 8);
      break;
    case 2:
      tio::put_f(line, rv, 16, 4);
      break;
    case 3:
      tio::put_i(line, iv, 8);
      line += "and ";
      tio::put_f(line, rv, 16, 4);
      break;
    default:
      break;
  }
  return line;
}

double elapsed_seconds(int y0, int m0, int d0, long long ms0, int y1, int m1, int d1, long long ms1) noexcept {
  const long long days = days_from_civil(y1, m1, d1) - days_from_civil(y0, m0, d0);
  return 86400.0 * static_cast<double>(days) + static_cast<double>(ms1 - ms0) / 1000.0;
}

void Console_Stop(std::optional<std::string_view> text, int status) {
  Console_State_Type& s = Console_State();
  if (text.has_value()) tio::write_record(message_unit(), console_screen_line(*text));
  if (s.Stopped) return;
  s.Stopped = true;
  s.Exit_Status = status;
  // The program ends here, so the job driver does not come back to close
  // the run's listing and summary: they take their own names now if the
  // job had read its input, else their staged files go and an earlier
  // run's stay (the driver's own close then finds nothing left to do). A
  // listing that could not be written in full fails the program.
  if (!job::Close_Run_Listing() && status == 0) s.Exit_Status = status = 1;
  // Nobody closes the log after this but the program's exit, which cannot
  // tell: a log that could not be written in full fails the program here.
  // (A log held in memory stays open for whoever reads it.)
  const std::string log_name = tio::unit_is_open(kLogUnit) ? tio::unit_name(kLogUnit) : std::string();
  if (!log_name.empty() && tio::close_unit(kLogUnit) != 0) {
    tio::write_record(kOutputUnit, " => Error writing file: " + log_name);
    if (status == 0) s.Exit_Status = status = 1;
  }
  platform::os::stop_program(status);
}

bool Open_Log(const std::string& name) {
  // Emptied by a write in place: a link to the log stays one.
  std::FILE* fp = tio::directory_exists(name) ? nullptr : std::fopen(name.c_str(), "wb");
  if (fp == nullptr || std::fclose(fp) != 0) return false;
  return tio::open_unit(kLogUnit, name, tio::OpenMode::Append) == 0;
}

void Flush_Log() {
  // The units write files through C streams: flushing them all writes out
  // the log's records.
  if (tio::unit_is_open(kLogUnit)) std::fflush(nullptr);
}

void Write_Prompt(std::string_view text) { tio::write_text(kOutputUnit, text); }

std::string Read_Console_Line() {
  std::string line;
  tio::read_record(kInputUnit, line);
  return line;
}

// ---------------------------------------------------------------------------
// The bodies.
// ---------------------------------------------------------------------------
void Console_Front_End::write_screen_line(std::string_view text) {
  tio::write_record(message_unit(), console_screen_line(text));
}

void Console_Front_End::write_screen_line_value(std::string_view text, int iv, float rv, int kind) {
  tio::write_record(message_unit(), console_screen_line_value(text, iv, rv, kind));
}

void Console_Front_End::stop_warning_message(std::string_view text, int flag) {
  if (flag == 0) {
    write_screen_line(text);
    return;
  }
  // Only the end of the program is a success; every other stop is the
  // reason a job or the program could not go on.
  Console_Stop(text, tio::trim(text) == "END" ? 0 : 1);
}

void Console_Front_End::stop_program() { Console_Stop(std::nullopt, 1); }

void Console_Front_End::read_answer_line(std::string& answer) {
  const std::size_t length = answer.size();
  std::string line = Read_Console_Line();
  line.resize(length, ' ');
  answer = std::move(line);
}

void Console_Front_End::write_cpu_time(int mode) {
  Console_State_Type& s = Console_State();
  const platform::os::LocalTime now = platform::os::local_time();
  if (mode == 1) {
    s.Clock_Start_Year = now.year;
    s.Clock_Start_Month = now.month;
    s.Clock_Start_Day = now.day;
    s.Clock_Start = milliseconds_of_day(now);
    s.Clock_Rate = 1000;
    return;
  }
  if (mode != 2) return;
  std::string date(10, ' '), time(10, ' ');
  job::compose_date_time(date, time);
  const auto seconds = static_cast<float>(elapsed_seconds(s.Clock_Start_Year, s.Clock_Start_Month,
                                                          s.Clock_Start_Day, s.Clock_Start, now.year, now.month,
                                                          now.day, milliseconds_of_day(now)));
  s.Elapsed_Time_Text = job::Write_Elapsed_Time(seconds);
}

void Console_Front_End::date_time_strings(std::string& date, std::string& time) { job::compose_date_time(date, time); }

void Console_Front_End::check_stop_request(int& /*cycle*/) {}

void Console_Front_End::update_online_plot(int /*n*/) {}

Console_Front_End& console_front_end() noexcept {
  static Console_Front_End f;
  return f;
}

}  // namespace refine::console
