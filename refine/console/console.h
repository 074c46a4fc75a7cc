// The console refinement program zt2k: its main routine (the command line
// or a dialogue, the banner, the optional log file, one job after another
// through the job driver, the " => END" stop), the console bodies of the
// refinement core's front end (message lines on the message unit, the
// orderly stop, answers from standard input, the elapsed-time clock) and the
// sequential mode, which refines one control file against a numbered series
// of data files and keeps numbered copies of each step's result files.
//
// Every stop goes through platform::os::stop_program: status 0 only for the
// " => END" stop, 1 for every failure. Tests replace the stop handler, and
// the routines here return as soon as a stop has been asked for.
#ifndef REFINE_CONSOLE_CONSOLE_H
#define REFINE_CONSOLE_CONSOLE_H

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "refine/job/job_front_end.h"

namespace refine::console {

// The program's name, as its banners and listings give it.
inline constexpr std::string_view kProgramName = "zt2k";

// Units of the console program: standard input and output, the log file.
inline constexpr int kInputUnit = 5;
inline constexpr int kOutputUnit = 6;
using job::kLogUnit;  // the log file, as the windowed program's

// Field widths of the texts the command line fills (longer texts are refused).
inline constexpr std::size_t kCommandLineLength = 256;
inline constexpr std::size_t kArgumentLength = 512;
inline constexpr std::size_t kFileCodeLength = 512;
using job::kExtensionLength;
inline constexpr std::size_t kLogNameLength = 256;
inline constexpr std::size_t kDataRootLength = 256;

// ---------------------------------------------------------------------------
// The console program's own state (the job's front-end state holds the
// message unit, the sequential and multi-pattern flags, the file count and
// the calculated-pattern flag; the run files hold the file codes).
// ---------------------------------------------------------------------------
struct Console_State_Type {
  std::string Command_Line;  // the joined arguments, then what the parsing leaves
  std::string Log_File_Name;
  char Continue_Answer = 's';
  bool End_Prompt_Flag = false;
  std::string System_Tag = "WIN";  // set from the platform's system code at start
  int Job_Flag = 0;
  // Sequential mode.
  std::string Data_Code_Root;
  bool Save_Prf_Flag = false, Save_Hkl_Flag = false, Save_Mic_Flag = false, Save_Dis_Flag = false;
  bool Close_Pause_Flag = true;
  int Failed_File_Operations = 0;  // deletions and copies that failed
  int Skipped_Numbers = 0;         // numbers without a data file
  // The elapsed-time clock: the start date and milliseconds since its midnight.
  int Clock_Start_Year = 1970, Clock_Start_Month = 1, Clock_Start_Day = 1;
  long long Clock_Start = 0;
  long long Clock_Rate = 1000;  // counts per second
  std::string Elapsed_Time_Text;
  // The stop asked for (tests observe it; a real stop ends the process).
  bool Stopped = false;
  int Exit_Status = 0;
};
Console_State_Type& Console_State() noexcept;

// The job driver the console runs (the least-squares core's Run_Job unless a
// test installs a recording driver).
using Job_Driver = std::function<void(int job_flag)>;
Job_Driver& Console_Job_Driver() noexcept;

// ---------------------------------------------------------------------------
// The console bodies of the front end.
// ---------------------------------------------------------------------------
class Console_Front_End final : public job::Front_End {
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
  std::string_view program_name() const override { return kProgramName; }
};
Console_Front_End& console_front_end() noexcept;

// The console line of a message: "  " for a blank text; the text up to its
// last non-blank when column 1 or 2 is "="; otherwise " => " and that text.
std::string console_screen_line(std::string_view text);
// " =>" (three blanks when column 1 or 2 is "="), the trimmed text, then by
// kind: 1 iv as I8; 2 rv as F16.4; 3 iv as I8, "and ", rv as F16.4.
std::string console_screen_line_value(std::string_view text, int iv, float rv, int kind);
// Elapsed seconds from a start (date, milliseconds since its midnight) to an
// end: 86400 per calendar day between the dates plus the clock difference.
double elapsed_seconds(int y0, int m0, int d0, long long ms0, int y1, int m1, int d1, long long ms1) noexcept;

// Stops the program: the line by the message rule (when text is given) on
// the message unit, then platform::os::stop_program(status). Returns when a
// test's stop handler returns; Console_State().Stopped is then true.
void Console_Stop(std::optional<std::string_view> text, int status);

// A prompt on standard output without a line end, and one line of standard
// input (the end of input reads as an empty answer).
void Write_Prompt(std::string_view text);
std::string Read_Console_Line();

// ---------------------------------------------------------------------------
// The main routine and the sequential mode.
// ---------------------------------------------------------------------------
// The program: the arguments kept by platform::os::set_arguments. It returns
// only after a stop (with a test's stop handler).
void Console_Main();

// The sequential command line (blank: the dialogue). Returns true when at
// least one file was processed; false after an abnormal end or a stop.
bool Sequential_Mode(std::string command);

// The sequential mode's word and number reading, the numbered copies of a
// step and the banner's system line are the front ends' shared ones.
using job::Banner_System_Line;
using job::Digit_Count_Format;
using job::Next_Word;
using job::Numbered_Text;
using job::Place_At_Column;
using job::Read_Whole_Integer;
using job::Step_File_Copies;
using job::System_Tag_Of;

// Installs the core's services (search::Install_Refinement_Core) and the
// console front end.
void Install_Console_Program();

// The console module as at program start (front end back to the recording
// form, the job driver to Run_Job).
void Reset_Console();

}  // namespace refine::console

#endif
