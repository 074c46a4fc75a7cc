/*
 * Routes the core's messages, answers, clock readings and stop requests to one installed front
 * end, with a shared recording object standing in until another is set. The pass-through functions
 * look the front end up at the moment of the call, so a replacement takes effect from the next
 * call on. The recording object appends each call to one list in call order, keeps screen text
 * both as passed and as laid out, and remembers the first stop. The date and elapsed-time routines
 * also write to the job's file data and to the open listing units. The remaining helpers build
 * seeds, file names and small text pieces.
 */
#include "refine/job/job_front_end.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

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

// The size tests come before each index, so an empty or one-character text is read within bounds.
// "= x" and " = x" give true; "  = x" gives false.
bool equals_in_first_two(std::string_view text) noexcept {
  return (!text.empty() && text[0] == '=') || (text.size() > 1 && text[1] == '=');
}

// Returns a reference to the pointer itself, so callers can assign through it as well as read it.
// It stays null until a front end is set.
Front_End*& installed() noexcept {
  static Front_End* current = nullptr;
  return current;
}

}  // namespace

std::string compose_screen_line(std::string_view text) {
  const std::string_view t = tio::trim_right(text);
  if (t.empty()) return "  ";
  // The test uses the untrimmed text, which is equivalent because trimming on the right leaves
  // columns 1 and 2 of a non-blank text as they were.
  if (equals_in_first_two(text)) return std::string(t);
  std::string line = " =>";
  line += t;
  return line;
}

// The four formats are parsed once, on the first call, and then reused. With text "abc", iv 12 and
// kind 1 the result is " =>abc" followed by 12 right-adjusted in eight columns.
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
  // Trimming follows the cut to 132, because a cut in the middle of the text can itself leave
  // blanks at the end.
  line.resize(tio::len_trim(line));
  return line;
}

// One clock reading feeds both strings and the job's fields, so they cannot disagree across a
// second or a midnight.
void compose_date_time(std::string& date, std::string& time) {
  const platform::os::LocalTime t = platform::os::local_time();
  date = tio::fmt_i(t.year, 4, 4) + tio::fmt_i(t.month, 2, 2) + tio::fmt_i(t.day, 2, 2);
  time = tio::fmt_i(t.hour, 2, 2) + tio::fmt_i(t.minute, 2, 2) + tio::fmt_i(t.second, 2, 2) + "." +
         tio::fmt_i(t.millisecond, 3, 3);
  Run_File_Names& files = Job().Files;
  // The fourth element is not taken from the clock; it is stored as 0.
  files.Date_Values = {t.year, t.month, t.day, 0, t.hour, t.minute, t.second, t.millisecond};
  // The cuts rely on the fixed field widths above: "20240309" becomes "09/03/2024", and
  // "140507.045" becomes "14:05:07.045", the last piece being the six characters from offset 4.
  const std::string line = "    Date: " + date.substr(6, 2) + "/" + date.substr(4, 2) + "/" + date.substr(0, 4) +
                           "  Time: " + time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 6);
  files.Date_Line = line;
}

// A run of 90 seconds reports 90.000 seconds and 1.500 minutes. The message lines are written
// whether or not the two units are open.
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
  // The 23 blanks equal the length of the "CPU Time:" lead-in, so the minutes stand under the
  // seconds.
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

// The raw numbers are kept beside the composed line, so a test can check them without parsing the
// text.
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
  // Only the first stop sets the text; a later box is still recorded as a call but leaves the
  // earlier reason in place. A box with flag 0 is a plain warning and requests no stop.
  if (flag != 0 && !stop_requested_) {
    stop_requested_ = true;
    stop_text_ = std::string(tio::trim_right(text));
  }
}

void Recording_Front_End::stop_program() {
  Front_End_Call c;
  c.kind = Front_End_Call_Kind::Program_Stop;
  calls_.push_back(std::move(c));
  // After a box that already asked for a stop, this keeps the box's text, so the reason for the
  // stop is not lost.
  if (!stop_requested_) {
    stop_requested_ = true;
    stop_text_.clear();
  }
}

// The caller must size answer beforehand, since its length decides the padding or cutting. The
// recorded call holds the answer as it was queued, before that adjustment.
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

// Besides recording the call, this refreshes the job's date line and date values through
// compose_date_time.
void Recording_Front_End::date_time_strings(std::string& date, std::string& time) {
  compose_date_time(date, time);
  Front_End_Call c;
  c.kind = Front_End_Call_Kind::Date_Time;
  c.text = date + " " + time;
  calls_.push_back(std::move(c));
}

// The cycle is recorded and left unchanged, so this form never interrupts a refinement.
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

// Unlike lines(), this leaves out the stop/warning texts, so the two lists can differ in length
// and should not be paired by index.
std::vector<std::string> Recording_Front_End::texts() const {
  std::vector<std::string> out;
  for (const Front_End_Call& c : calls_) {
    if (c.kind == Front_End_Call_Kind::Screen_Line || c.kind == Front_End_Call_Kind::Screen_Line_Value)
      out.push_back(c.text);
  }
  return out;
}

// Drops queued answers as well as calls, so a test must push its answers after clearing.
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

// Only the address is kept, so f must outlive its installation. The previous front end is read
// before the replacement; on the first call that is the recording form, which lets a caller
// restore it later.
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

// Only the first element selects the clock: with {0, 5} the 5 is ignored.
void Init_Random_Seed(std::span<const std::int32_t> seed) {
  tavelox::random::RandomSeed s{0, 0};
  if (seed.empty() || seed[0] == 0) {
    // The generator's own way: from the clock.
    const platform::os::LocalTime t = platform::os::local_time();
    // Month, day and hour stay below their factors 13, 32 and 24, so different hours give
    // different values. For 9 March 2024 at 14 h this is ((26312 + 3) * 32 + 9) * 24 + 14 =
    // 20210150.
    s[0] = ((t.year * 13 + t.month) * 32 + t.day) * 24 + t.hour;
    // The final 1 keeps this element above zero even at the exact start of an hour.
    s[1] = ((t.minute * 60 + t.second) * 1000 + t.millisecond) + 1;
  } else {
    s[0] = seed[0];
    s[1] = seed.size() > 1 ? seed[1] : 0;
  }
  tavelox::random::put_random_seed(s);
}

std::string_view Banner_System_Line(std::string_view tag) noexcept {
  if (tag == "WIN") return "                 (Multi_Pattern: WindowsConsole-version)";
  if (tag == "LIN") return "                     (Multi_Pattern: Linux-version)";
  if (tag == "MAC") return "                     (Multi_Pattern: MacIntosh-version)";
  if (tag == "SOL") return "                     (Multi_Pattern: Solaris-version)";
  return "                     (Multi_Pattern: generic-version)";
}

std::string System_Tag_Of(std::string_view os_code) {
  if (os_code == "WIND") return "WIN";
  if (os_code == "LINU") return "LIN";
  if (os_code == "MACO") return "MAC";
  return "GEN";
}

// Builds the name pairs only and copies nothing. For one pattern, code "ab" and data name "d",
// phase 2 gives "ab2.hkl" to "d_2.hkl".
std::vector<std::pair<std::string, std::string>> Step_File_Copies(const std::string& code,
                                                                  const std::array<bool, 4>& save) {
  const auto& j = Job();
  const std::string data(j.Files.Data_File_Names[0].trimmed());
  const bool multi = j.Front_End.Multi_Pattern;
  // A phase count of zero or less skips the phase loops, while the pattern count below is raised
  // to at least 1, so a multi-pattern job lists at least one profile when that choice is on.
  const int nph = std::clamp(j.Control.Nph, 0, kMaxPhases);
  const int npatt = std::clamp(j.Sizes.NPATT, 1, kMaxPatterns);
  auto pattern_data = [&](int k) {
    return std::string(j.Files.Data_File_Names[static_cast<std::size_t>(k - 1)].trimmed());
  };
  std::vector<std::pair<std::string, std::string>> v;
  if (save[0]) {
    if (!multi) {
      v.emplace_back(code + ".prf", data + ".prf");
    } else {
      for (int k = 1; k <= npatt; ++k) v.emplace_back(code + "_" + std::to_string(k) + ".prf", pattern_data(k) + ".prf");
    }
  }
  if (save[1]) {
    if (!multi) {
      for (int i = 1; i <= nph; ++i) v.emplace_back(code + std::to_string(i) + ".hkl", data + "_" + std::to_string(i) + ".hkl");
    } else {
      // The source name carries phase then pattern, whereas the target takes its pattern from the
      // data name: phase 2 of pattern 1 is "ab2_1.hkl".
      for (int k = 1; k <= npatt; ++k)
        for (int i = 1; i <= nph; ++i)
          v.emplace_back(code + std::to_string(i) + "_" + std::to_string(k) + ".hkl",
                         pattern_data(k) + "_" + std::to_string(i) + ".hkl");
    }
  }
  // These files, like the .dis ones below, are numbered by phase alone and take the first
  // pattern's data name even in a multi-pattern job.
  if (save[2]) {
    for (int i = 1; i <= nph; ++i) {
      const std::string n = std::to_string(i);
      v.emplace_back(code + n + ".mic", data + "_" + n + ".mic");
      v.emplace_back(code + "_strain_" + n + ".str", data + "_strain_" + n + ".str");
      v.emplace_back(code + "_size_" + n + ".siz", data + "_size_" + n + ".siz");
    }
  }
  if (save[3]) {
    for (int i = 1; i <= nph; ++i) {
      const std::string n = std::to_string(i);
      v.emplace_back(code + "_" + n + ".dis", data + "_" + n + ".dis");
    }
  }
  return v;
}

void Place_At_Column(std::string& line, std::size_t col, std::string_view text) {
  // The resize pads a short line and cuts a long one, so nothing survives from col onwards:
  // "abcdef" with "X" at column 4 becomes "abcX". col must be at least 1, because the subtraction
  // is unsigned.
  line.resize(col - 1, ' ');
  line += text;
}

// Call repeatedly to walk a command line: "  a b  c" yields "a" and leaves "b  c". When it returns
// false, word keeps its former value.
bool Next_Word(std::string& rest, std::string& word) {
  rest = std::string(tavelox::textio::trim(rest));
  if (rest.empty()) return false;
  const std::size_t b = rest.find(' ');
  word = rest.substr(0, b);
  rest = b == std::string::npos ? std::string() : std::string(tavelox::textio::trim(rest.substr(b + 1)));
  return true;
}

bool Read_Whole_Integer(std::string_view word, long long& value) {
  const std::string w(tavelox::textio::trim(word));
  // An empty word must be refused here, since strtoll would stop at the terminator at once and the
  // final test would accept it.
  if (w.empty()) return false;
  // strtoll sets errno on overflow but does not reset it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  value = std::strtoll(w.c_str(), &end, 10);
  // The end test refuses "12x" and a lone "-". value may have been overwritten even when the
  // result is false.
  return errno == 0 && end != nullptr && *end == '\0';
}

void Digit_Count_Format(int n, std::string& format, int* digits) {
  // 9 stands unless the loop finds a smaller count. For n = 250 the limits 9 and 99 fail and 999
  // holds, giving "(a,i3)".
  int k = 9;
  if (n >= 1) {
    long long limit = 9;
    for (int d = 1; d <= 8; ++d, limit = limit * 10 + 9) {
      if (n <= limit) {
        k = d;
        break;
      }
    }
  }
  format = "(a,i" + std::to_string(k) + ")";
  if (digits != nullptr) *digits = k;
}

std::string Numbered_Text(int n, int width) {
  std::string t = std::to_string(n);
  // The test for a positive width precedes the cast, which would turn a negative width into a huge
  // one. 7 with width 3 gives "007"; 1234 stays "1234".
  if (width > 0 && t.size() < static_cast<std::size_t>(width)) t.insert(0, static_cast<std::size_t>(width) - t.size(), '0');
  return t;
}

namespace {
void clear_recorded_stop() { recording_front_end().clear_stop(); }
// The initialiser runs for its side effect of registering the reset; the constant itself is not
// read. The reset acts on the shared recording form even when another front end is installed.
[[maybe_unused]] const bool kRunReset = Register_Run_Reset("job.stop_request", &clear_recorded_stop);
}  // namespace

}  // namespace refine::job
