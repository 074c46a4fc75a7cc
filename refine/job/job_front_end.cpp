#include "refine/job/job_front_end.h"

#include <array>

#include "foundations/random_continuous.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "platform/os/os_clock.h"
#include "refine/job/job_data.h"
#include "refine/job/job_run_files.h"

namespace refine::job {

namespace tio = tavelox::textio;

namespace {

bool equals_in_first_two(std::string_view text) noexcept {
  return (!text.empty() && text[0] == '=') || (text.size() > 1 && text[1] == '=');
}

Front_End*& installed() noexcept {
  static Front_End* current = nullptr;
  return current;
}

}  // namespace

std::string compose_screen_line(std::string_view text) {
  const std::string_view t = tio::trim_right(text);
  if (t.empty()) return "  ";
  if (equals_in_first_two(text)) return std::string(t);
  std::string line = " =>";
  line += t;
  return line;
}

std::string compose_screen_line_value(std::string_view text, int iv, float rv, int kind) {
  static const tio::Format kInt = tio::Format::parse("(a,a,i8)");
  static const tio::Format kReal = tio::Format::parse("(a,a,g14.6)");
  static const tio::Format kBoth = tio::Format::parse("(a,a,i8,a,g14.6)");
  static const tio::Format kText = tio::Format::parse("(a,a)");
  const std::string_view prefix = equals_in_first_two(text) ? "   " : " =>";
  const std::string_view t = tio::trim_right(text);
  std::string line;
  switch (kind) {
    case 1: line = tio::write(kInt, {prefix, t, iv}); break;
    case 2: line = tio::write(kReal, {prefix, t, rv}); break;
    case 3: line = tio::write(kBoth, {prefix, t, iv, "and ", rv}); break;
    default: line = tio::write(kText, {prefix, t}); break;
  }
  // The line buffer holds 132 characters.
  if (line.size() > 132) line.resize(132);
  line.resize(tio::len_trim(line));
  return line;
}

void compose_date_time(std::string& date, std::string& time) {
  const platform::os::LocalTime t = platform::os::local_time();
  date = tio::fmt_i(t.year, 4, 4) + tio::fmt_i(t.month, 2, 2) + tio::fmt_i(t.day, 2, 2);
  time = tio::fmt_i(t.hour, 2, 2) + tio::fmt_i(t.minute, 2, 2) + tio::fmt_i(t.second, 2, 2) + "." +
         tio::fmt_i(t.millisecond, 3, 3);
  Run_File_Names& files = Job().Files;
  files.Date_Values = {t.year, t.month, t.day, 0, t.hour, t.minute, t.second, t.millisecond};
  const std::string line = "    Date: " + date.substr(6, 2) + "/" + date.substr(4, 2) + "/" + date.substr(0, 4) +
                           "  Time: " + time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 6);
  files.Date_Line = line;
}

std::string Write_Elapsed_Time(float seconds) {
  const std::string cpu = "              CPU Time:" + tio::fmt_f(seconds, 10, 3) + " seconds";
  Write_Screen_Line("");
  Write_Screen_Line("");
  Write_Screen_Line(cpu);
  for (int unit : {kListingUnit, kSummaryUnit}) {
    if (!tio::unit_is_open(unit)) continue;
    tio::write_record(unit, "");
    tio::write_record(unit, " ");
    tio::write_record(unit, cpu);
  }
  const std::string minutes = std::string(23, ' ') + tio::fmt_f(seconds / 60.0f, 10, 3) + " minutes";
  Write_Screen_Line(minutes);
  for (int unit : {kListingUnit, kSummaryUnit})
    if (tio::unit_is_open(unit)) tio::write_record(unit, minutes);
  return minutes;
}

// ---------------------------------------------------------------------------
// Recording form.
// ---------------------------------------------------------------------------
void Recording_Front_End::write_screen_line(std::string_view text) {
  Front_End_Call c;
  c.kind = Front_End_Call_Kind::Screen_Line;
  c.text = std::string(text);
  c.line = compose_screen_line(text);
  calls_.push_back(std::move(c));
}

void Recording_Front_End::write_screen_line_value(std::string_view text, int iv, float rv, int kind) {
  Front_End_Call c;
  c.kind = Front_End_Call_Kind::Screen_Line_Value;
  c.text = std::string(text);
  c.line = compose_screen_line_value(text, iv, rv, kind);
  c.iv = iv;
  c.rv = rv;
  c.value_kind = kind;
  calls_.push_back(std::move(c));
}

void Recording_Front_End::stop_warning_message(std::string_view text, int flag) {
  Front_End_Call c;
  c.kind = Front_End_Call_Kind::Stop_Warning;
  c.text = std::string(text);
  c.line = std::string(tio::trim_right(text));
  c.flag = flag;
  calls_.push_back(std::move(c));
  if (flag != 0 && !stop_requested_) {
    stop_requested_ = true;
    stop_text_ = std::string(tio::trim_right(text));
  }
}

void Recording_Front_End::stop_program() {
  Front_End_Call c;
  c.kind = Front_End_Call_Kind::Program_Stop;
  calls_.push_back(std::move(c));
  if (!stop_requested_) {
    stop_requested_ = true;
    stop_text_.clear();
  }
}

void Recording_Front_End::read_answer_line(std::string& answer) {
  std::string given;
  if (!answers_.empty()) {
    given = std::move(answers_.front());
    answers_.pop_front();
  }
  Front_End_Call c;
  c.kind = Front_End_Call_Kind::Answer;
  c.text = given;
  calls_.push_back(std::move(c));
  tio::assign_padded(answer, given);
}

void Recording_Front_End::write_cpu_time(int mode) {
  Front_End_Call c;
  c.kind = Front_End_Call_Kind::Cpu_Time;
  c.iv = mode;
  calls_.push_back(std::move(c));
}

void Recording_Front_End::date_time_strings(std::string& date, std::string& time) {
  compose_date_time(date, time);
  Front_End_Call c;
  c.kind = Front_End_Call_Kind::Date_Time;
  c.text = date + " " + time;
  calls_.push_back(std::move(c));
}

void Recording_Front_End::check_stop_request(int& cycle) {
  Front_End_Call c;
  c.kind = Front_End_Call_Kind::Stop_Request;
  c.iv = cycle;
  calls_.push_back(std::move(c));
}

void Recording_Front_End::update_online_plot(int n) {
  Front_End_Call c;
  c.kind = Front_End_Call_Kind::Online_Plot;
  c.iv = n;
  calls_.push_back(std::move(c));
}

std::vector<std::string> Recording_Front_End::lines() const {
  std::vector<std::string> out;
  for (const Front_End_Call& c : calls_) {
    if (c.kind == Front_End_Call_Kind::Screen_Line || c.kind == Front_End_Call_Kind::Screen_Line_Value ||
        c.kind == Front_End_Call_Kind::Stop_Warning)
      out.push_back(c.line);
  }
  return out;
}

std::vector<std::string> Recording_Front_End::texts() const {
  std::vector<std::string> out;
  for (const Front_End_Call& c : calls_) {
    if (c.kind == Front_End_Call_Kind::Screen_Line || c.kind == Front_End_Call_Kind::Screen_Line_Value)
      out.push_back(c.text);
  }
  return out;
}

void Recording_Front_End::clear() noexcept {
  calls_.clear();
  answers_.clear();
  stop_requested_ = false;
  stop_text_.clear();
}

// ---------------------------------------------------------------------------
// Installation and the routines of the core.
// ---------------------------------------------------------------------------
Recording_Front_End& recording_front_end() noexcept {
  static Recording_Front_End recording;
  return recording;
}

Front_End& front_end() noexcept {
  Front_End* f = installed();
  return f != nullptr ? *f : recording_front_end();
}

Front_End& set_front_end(Front_End& f) noexcept {
  Front_End& previous = front_end();
  installed() = &f;
  return previous;
}

void Reset_Front_End() {
  recording_front_end().clear();
  installed() = &recording_front_end();
}

void Write_Screen_Line(std::string_view text) { front_end().write_screen_line(text); }
void Write_Screen_Line_Value(std::string_view text, int iv, float rv, int kind) {
  front_end().write_screen_line_value(text, iv, rv, kind);
}
void Stop_Warning_Message(std::string_view text, int flag) { front_end().stop_warning_message(text, flag); }
void Read_Answer_Line(std::string& answer) { front_end().read_answer_line(answer); }
void Write_CPU_Time(int mode) { front_end().write_cpu_time(mode); }
void Date_Time_Strings(std::string& date, std::string& time) { front_end().date_time_strings(date, time); }
void Check_Stop_Request(int& cycle) { front_end().check_stop_request(cycle); }
void Update_Online_Plot(int n) { front_end().update_online_plot(n); }
void Stop_Program() { front_end().stop_program(); }

void Init_Random_Seed(std::span<const std::int32_t> seed) {
  tavelox::random::RandomSeed s{0, 0};
  if (seed.empty() || seed[0] == 0) {
    // The generator's own way: from the clock.
    const platform::os::LocalTime t = platform::os::local_time();
    s[0] = ((t.year * 13 + t.month) * 32 + t.day) * 24 + t.hour;
    s[1] = ((t.minute * 60 + t.second) * 1000 + t.millisecond) + 1;
  } else {
    s[0] = seed[0];
    s[1] = seed.size() > 1 ? seed[1] : 0;
  }
  tavelox::random::put_random_seed(s);
}

}  // namespace refine::job
