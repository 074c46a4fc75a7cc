// The front-end interface of the refinement core: every message line, the
// stop/warning box, answers, the run clock and date, stop requests and the
// on-line plot go through one installed Front_End. The windowed and console
// programs give it their bodies; the recording form keeps every call for
// tests, and a stop it is asked for is observed (stop_requested) instead of
// ending the process. The line layouts shared by the bodies are composed here.
#ifndef REFINE_JOB_JOB_FRONT_END_H
#define REFINE_JOB_JOB_FRONT_END_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace refine::job {

class Front_End {
 public:
  virtual ~Front_End() = default;
  virtual void write_screen_line(std::string_view text) = 0;
  virtual void write_screen_line_value(std::string_view text, int iv, float rv, int kind) = 0;
  // With a non-zero flag the body ends the program once the box is closed.
  virtual void stop_warning_message(std::string_view text, int flag) = 0;
  // The program's ordinary stop, without a box (after an allocation failure).
  virtual void stop_program() = 0;
  // answer.size() is the answer's length; the body blank-pads or cuts.
  virtual void read_answer_line(std::string& answer) = 0;
  virtual void write_cpu_time(int mode) = 0;
  virtual void date_time_strings(std::string& date, std::string& time) = 0;
  virtual void check_stop_request(int& cycle) = 0;
  virtual void update_online_plot(int n) = 0;
  // The program's name for the listings' banners (blank: the suite's alone).
  virtual std::string_view program_name() const { return {}; }

 protected:
  Front_End() = default;
  Front_End(const Front_End&) = default;
  Front_End& operator=(const Front_End&) = default;
};

// ---------------------------------------------------------------------------
// The routines the core calls; they pass to the installed front end.
// ---------------------------------------------------------------------------
void Write_Screen_Line(std::string_view text);
void Write_Screen_Line_Value(std::string_view text, int iv, float rv, int kind);
void Stop_Warning_Message(std::string_view text, int flag);
void Read_Answer_Line(std::string& answer);
void Write_CPU_Time(int mode);
void Date_Time_Strings(std::string& date, std::string& time);
void Check_Stop_Request(int& cycle);
void Update_Online_Plot(int n);
// The core's ordinary program stop (no box).
void Stop_Program();

// Seeds the library's generator: first element 0 seeds it from the clock
// (the platform clock, so a fixed test clock gives a fixed seed); otherwise
// the first two elements are the seed (a single element is paired with 0).
void Init_Random_Seed(std::span<const std::int32_t> seed);

// ---------------------------------------------------------------------------
// Layouts shared by the bodies.
// ---------------------------------------------------------------------------
// A message line as written to a file unit: "  " for a blank text; the text
// up to its last non-blank when column 1 or 2 is "="; otherwise " =>" and
// the text (no blank is inserted: texts that want one begin with it).
std::string compose_screen_line(std::string_view text);
// " =>" (three blanks when column 1 or 2 is "=") and the trimmed text, then
// by kind: 1 I8; 2 G14.6; 3 I8, "and ", G14.6; other kinds nothing. The line
// without trailing blanks.
std::string compose_screen_line_value(std::string_view text, int iv, float rv, int kind);
// The date (yyyymmdd) and time (hhmmss.sss) texts of the platform clock, and
// the job's Date_Line ("    Date: dd/mm/yyyy  Time: hh:mm:ss.sss") and
// Date_Values filled from the same reading.
void compose_date_time(std::string& date, std::string& time);
// The elapsed-time report of a job: two empty message lines, then
// "              CPU Time:" + seconds (F10.3) + " seconds" and 23 blanks +
// minutes (F10.3) + " minutes" through the installed front end's message
// writer, and on the listing and summary units (when open) an empty line, a
// line of one blank and the same two lines. Returns the minutes line.
std::string Write_Elapsed_Time(float seconds);

// ---------------------------------------------------------------------------
// The recording form.
// ---------------------------------------------------------------------------
enum class Front_End_Call_Kind {
  Screen_Line,
  Screen_Line_Value,
  Stop_Warning,
  Program_Stop,
  Answer,
  Cpu_Time,
  Date_Time,
  Stop_Request,
  Online_Plot,
};

struct Front_End_Call {
  Front_End_Call_Kind kind = Front_End_Call_Kind::Screen_Line;
  std::string text;  // as passed (Answer: the answer given)
  std::string line;  // Screen_Line, Screen_Line_Value, Stop_Warning: the composed line
  int iv = 0;        // Screen_Line_Value: the integer; Cpu_Time: the mode; Online_Plot: the pattern; Stop_Request: the cycle
  float rv = 0.0f;
  int value_kind = 0;
  int flag = 0;      // Stop_Warning
};

class Recording_Front_End final : public Front_End {
 public:
  void write_screen_line(std::string_view text) override;
  void write_screen_line_value(std::string_view text, int iv, float rv, int kind) override;
  void stop_warning_message(std::string_view text, int flag) override;
  void stop_program() override;
  void read_answer_line(std::string& answer) override;
  void write_cpu_time(int mode) override;
  void date_time_strings(std::string& date, std::string& time) override;
  void check_stop_request(int& cycle) override;
  void update_online_plot(int n) override;

  // Answers handed out by read_answer_line in turn (blank once used up).
  void push_answer(std::string answer) { answers_.push_back(std::move(answer)); }

  const std::vector<Front_End_Call>& calls() const noexcept { return calls_; }
  // The composed message lines (screen lines, value lines and stop/warning texts), in order.
  std::vector<std::string> lines() const;
  // The texts as passed to the message writer (screen lines and value lines), in order.
  std::vector<std::string> texts() const;
  // A stop was asked for: a stop/warning box with a non-zero flag or a program stop.
  bool stop_requested() const noexcept { return stop_requested_; }
  // The text of the first stop (the box's text; blank for a program stop).
  const std::string& stop_text() const noexcept { return stop_text_; }
  void clear() noexcept;
  // The stop of the last job forgotten (the calls and answers stay): what a
  // new job starts from.
  void clear_stop() noexcept {
    stop_requested_ = false;
    stop_text_.clear();
  }

 private:
  std::vector<Front_End_Call> calls_;
  std::deque<std::string> answers_;
  bool stop_requested_ = false;
  std::string stop_text_;
};

// The installed front end; the shared recording form until one is set.
Front_End& front_end() noexcept;
Front_End& set_front_end(Front_End& f) noexcept;
// The shared recording form itself.
Recording_Front_End& recording_front_end() noexcept;

// Clears the shared recording form and installs it.
void Reset_Front_End();

// ---------------------------------------------------------------------------
// What the two refinement programs' front ends share: the log file's unit,
// the length of a data-file extension, the banner's system line and the
// numbered copies of a sequential step with the word and number reading of
// the sequential command line.
// ---------------------------------------------------------------------------
inline constexpr int kLogUnit = 34;
inline constexpr std::size_t kExtensionLength = 6;

// The banner's system line by system tag ("WIN", "LIN", "MAC", "SOL", any
// other: the generic line).
std::string_view Banner_System_Line(std::string_view tag) noexcept;
// The system tag of a platform system code ("WIND" WIN, "LINU" LIN, "MACO"
// MAC, any other GEN).
std::string System_Tag_Of(std::string_view os_code);

// The numbered copies one sequential step keeps, as (source, target) pairs
// in the order PRF, HKL, MIC/STR/SIZ, DIS, for the control-file code and the
// job's data-file codes; save holds the PRF, HKL, MIC/STR/SIZ and DIS choices.
std::vector<std::pair<std::string, std::string>> Step_File_Copies(const std::string& code,
                                                                  const std::array<bool, 4>& save);
// Text placed so that it starts in column col (1-based), over what is there.
void Place_At_Column(std::string& line, std::size_t col, std::string_view text);
// The first blank-delimited word of rest into word, removed from rest (rest
// left-adjusted); false when rest holds none.
bool Next_Word(std::string& rest, std::string& word);
// A whole word as a decimal integer (a sign allowed, nothing else in it).
bool Read_Whole_Integer(std::string_view word, long long& value);
// "(a,iK)" for the digit count K of n (1..8 digits), "(a,i9)" and 9 for
// n <= 0 and above 99999999; digits receives K.
void Digit_Count_Format(int n, std::string& format, int* digits = nullptr);
// n in its own digit count (0 is one digit); with width > 0 zero-padded to
// width, a wider number taking the digits it needs.
std::string Numbered_Text(int n, int width);

}  // namespace refine::job

#endif
