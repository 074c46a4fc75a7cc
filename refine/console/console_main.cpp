// The main routine of the console refinement program: the process arguments
// joined into one command line, the choice between one job named on it, the
// dialogue and the sequential mode, the banner, the optional log file, the
// job loop through the job driver, and the " => END" stop. Codes and names
// longer than their fields are refused, never cut into another file's name.
#include <string>

#include <algorithm>

#include "foundations/core_version.h"
#include "foundations/core_ascii.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_units.h"
#include "platform/os/os.h"
#include "platform/os/os_args.h"
#include "refine/console/console.h"
#include "refine/console/console_internal.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"

namespace refine::console {

namespace tio = tavelox::textio;

namespace {

constexpr std::string_view kStars = "        **********************************************************";

std::string lower3(std::string_view s) {
  return tavelox::lower_ascii(s.substr(0, std::min<std::size_t>(3, s.size())));
}

bool sequential_word(std::string_view s) {
  const std::string t = lower3(s);
  return t == "cyc" || t == "seq";
}

std::string left(std::string_view s) { return std::string(tio::trim(s)); }

// The first word of line (the text up to the first blank, or between the
// first two double quotes when quoted) into word; line becomes the rest,
// left-adjusted.
void take_word(std::string& line, std::string& word, bool quoted) {
  if (quoted) {
    const std::size_t q1 = line.find('"');
    const std::size_t q2 = line.find('"', q1 + 1);
    if (q2 == std::string::npos) {
      word = left(line.substr(q1 + 1));
      line.clear();
      return;
    }
    word = left(line.substr(q1 + 1, q2 - q1 - 1));
    line = left(line.substr(q2 + 1));
    return;
  }
  const std::size_t b = line.find(' ');
  if (b == std::string::npos) {
    word = line;
    line.clear();
    return;
  }
  word = line.substr(0, b);
  line = left(line.substr(b + 1));
}

void banner() {
  job::Write_Screen_Line(kStars);
  job::Write_Screen_Line("        " + tavelox::program_banner_line(kProgramName));
  job::Write_Screen_Line(kStars);
  job::Write_Screen_Line("                       M U L T I -- P A T T E R N                ");
  job::Write_Screen_Line("            Rietveld, Profile Matching & Integrated Intensity");
  job::Write_Screen_Line("                 Refinement of X-ray and/or Neutron Data");
  job::Write_Screen_Line(Banner_System_Line(Console_State().System_Tag));
  job::Write_Screen_Line("");
}

// Sets a file code of the job, refusing one longer than its field.
template <std::size_t N>
bool set_code(tio::FixedText<N>& field, std::string_view value, std::string_view what) {
  if (value.size() > N) {
    Refuse(std::string(" The ") + std::string(what) + " is longer than " + std::to_string(N) +
           " characters: " + std::string(value));
    return false;
  }
  field = value;
  return true;
}

// Where a code's extension starts: its last "." when that stands in the file
// name, not in a folder ("dir.old/job" has none).
std::size_t extension_dot(const std::string& code) {
  const std::size_t dot = code.rfind('.');
  const std::size_t sep = code.find_last_of("/\\");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return std::string::npos;
  return dot;
}

// The data-file code of pattern 1 and its extension from the last ".".
bool split_data_code(std::string code) {
  auto& files = job::Job().Files;
  std::string extension;
  const std::size_t dot = extension_dot(code);
  if (dot != std::string::npos) {
    extension = code.substr(dot);
    code.resize(dot);
  }
  if (!set_code(files.Data_File_Extensions[0], extension, "data-file extension")) return false;
  return set_code(files.Data_File_Names[0], code, "data-file code");
}

// Steps 3.2 to 3.8: the codes and the rest of a command line. A word is
// quoted when it starts with a double quote.
bool parse_command_line(bool& end_prompt) {
  Console_State_Type& s = Console_State();
  auto& files = job::Job().Files;
  std::string& line = s.Command_Line;
  std::string control;
  take_word(line, control, !line.empty() && line[0] == '"');
  std::string data;
  take_word(line, data, !line.empty() && line[0] == '"');
  const std::size_t dot = extension_dot(control);
  if (dot != std::string::npos) control.resize(dot);
  // 'zt2k .vmf' or an argument of quotes alone names no job.
  if (tio::is_blank(control)) {
    Refuse(" Usage: zt2k code [data-file] [log-name | lprompt], or zt2k seq ... for the sequential mode");
    return false;
  }
  if (!set_code(files.Control_Code, control, "control-file code")) return false;
  if (tio::is_blank(data)) {
    files.Data_File_Names[0] = files.Control_Code.view();
    files.Data_File_Extensions[0] = "";
  } else if (!split_data_code(data)) {
    return false;
  }
  if (!tio::is_blank(line)) {
    s.Log_File_Name = left(line);
    if (s.Log_File_Name == "lprompt") {
      s.End_Prompt_Flag = true;
      end_prompt = true;
    } else {
      if (s.Log_File_Name.find('\n') != std::string::npos) {
        const std::size_t last = s.Log_File_Name.find_last_not_of(' ');
        if (last != std::string::npos) s.Log_File_Name.erase(last, 1);
        s.Log_File_Name = left(s.Log_File_Name);
      }
      s.Log_File_Name += ".log";
      if (s.Log_File_Name.size() > kLogNameLength) {
        Refuse(" The log-file name is longer than " + std::to_string(kLogNameLength) +
               " characters: " + s.Log_File_Name);
        return false;
      }
      banner();
      const std::string code(files.Control_Code.trimmed());
      const std::string dcode(files.Data_File_Names[0].trimmed());
      const std::string ext(files.Data_File_Extensions[0].trimmed());
      tio::write_record(kOutputUnit, "                       VMF file: " + code + ".vmf");
      tio::write_record(kOutputUnit, "                       DAT file: " + dcode + (ext.empty() ? ".dat" : ext));
      tio::write_record(kOutputUnit, "    Zenthrop log-output in file: " + s.Log_File_Name);
      if (!Open_Log(s.Log_File_Name)) {
        Refuse(" The log file could not be opened: " + s.Log_File_Name);
        return false;
      }
      job::Job().Front_End.Message_Unit = kLogUnit;
      banner();
    }
  }
  if (job::Job().Front_End.Message_Unit == kOutputUnit) banner();
  return true;
}

// Step 4: the banner and the code typed at the prompt.
bool dialogue_code() {
  banner();
  Write_Prompt("  ==> Give the code of the files (xx for xx.vmf): ");
  const std::string code = left(Read_Console_Line());
  if (code.empty()) {
    Console_Stop("  No input file has been provided! ", 1);
    return false;
  }
  auto& files = job::Job().Files;
  if (!set_code(files.Control_Code, code, "control-file code")) return false;
  files.Data_File_Names[0] = "";
  files.Data_File_Extensions[0] = "";
  return true;
}

// The sequential mode on command, then the end of the program: " => END"
// when a file was processed, otherwise a failure.
void run_sequential(std::string command) {
  Console_State_Type& s = Console_State();
  auto& fe = job::Job().Front_End;
  fe.Sequential_Mode = 1;
  s.End_Prompt_Flag = false;
  if (s.Command_Line.find("multi_pattern") != std::string::npos) fe.Multi_Pattern = true;
  const bool done = Sequential_Mode(std::move(command));
  if (s.Stopped) return;
  if (done) {
    Console_Stop("END ", 0);
  } else {
    Console_Stop(" The sequential mode processed no data file", 1);
  }
}

// Step 6; false when the program has stopped (a failing job, or the
// sequential mode, which ends the program itself).
bool job_loop(bool& command_line_flag) {
  Console_State_Type& s = Console_State();
  auto& j = job::Job();
  for (;;) {
    if (sequential_word(j.Files.Control_Code.view())) {
      run_sequential(s.Command_Line);
      return false;
    }
    j.Front_End.Sequential_Mode = 0;
    j.Front_End.Processed_File_Count = 0;
    while (s.Continue_Answer == 's' || s.Continue_Answer == 'S') {
      Console_Job_Driver()(s.Job_Flag);
      if (s.Stopped) return false;
      if (Job_Ended_Abnormally()) return false;
      job::Write_Screen_Line("");
      job::Write_Screen_Line(" => Data Files : ");
      for (int i = 0; i < std::max(1, std::min(j.Sizes.NPATT, job::kMaxPatterns)); ++i) {
        const auto k = static_cast<std::size_t>(i);
        job::Write_Screen_Line("            - " + std::string(j.Files.Data_File_Names[k].trimmed()) +
                               std::string(j.Files.Data_File_Extensions[k].trimmed()));
      }
      job::Write_Screen_Line(" => VMF  File  : " + std::string(j.Files.Control_Code.trimmed()));
      if (command_line_flag) {
        s.Continue_Answer = 'q';
        break;
      }
      tio::write_record(kOutputUnit, " => Do you want to continue (<cr>=N)? ");
      Write_Prompt("         (s:same, a:another problem): ");
      const std::string answer = Read_Console_Line();
      s.Continue_Answer = answer.empty() ? ' ' : answer[0];
    }
    if (s.Continue_Answer != 'a' && s.Continue_Answer != 'A') return true;
    s.Continue_Answer = 's';
    s.Command_Line.clear();
    command_line_flag = false;
    if (!dialogue_code()) return false;
  }
}

}  // namespace

bool Cycles_Ended_Abnormally() { return cycle::Cycle_Driver().Final_Writing_Skipped; }

bool Job_Ended_Abnormally() {
  if (!Cycles_Ended_Abnormally()) return false;
  Console_Stop(" The refinement failed: " + std::string(kCyclesEndedAbnormallyText), 1);
  return true;
}

void Refuse(const std::string& text) {
  // On the console always; in the log too when one is open.
  if (job::Job().Front_End.Message_Unit != kOutputUnit) tio::write_record(kOutputUnit, console_screen_line(text));
  Console_Stop(text, 1);
}

void Console_Main() {
  Console_State_Type& s = Console_State();
  auto& j = job::Job();
  // 1. The arguments, joined by single blanks; one holding a blank is quoted.
  s.Command_Line.clear();
  for (int i = 1; i <= platform::os::argument_count(); ++i) {
    std::string a(tio::trim(platform::os::argument(i)));
    if (a.size() > kArgumentLength) {
      Refuse(" The argument is longer than " + std::to_string(kArgumentLength) + " characters: " + a);
      return;
    }
    if (a.find(' ') != std::string::npos) a = "\"" + a + "\"";
    s.Command_Line = left(s.Command_Line + " " + a);
  }
  if (s.Command_Line.size() > kCommandLineLength) {
    Refuse(" The command line is longer than " + std::to_string(kCommandLineLength) +
           " characters: " + s.Command_Line);
    return;
  }
  // 2.
  bool command_line_flag = !s.Command_Line.empty();
  j.Front_End.Message_Unit = kOutputUnit;
  s.System_Tag = System_Tag_Of(platform::os::os_code());
  bool end_prompt = s.End_Prompt_Flag;
  if (command_line_flag) {
    // 3.1 The sequential mode, with the line from its fifth character.
    if (sequential_word(s.Command_Line)) {
      run_sequential(s.Command_Line.size() > 4 ? s.Command_Line.substr(4) : std::string());
      return;
    }
    if (!parse_command_line(end_prompt)) return;
  } else if (!dialogue_code()) {
    return;
  }
  // 6.
  if (!job_loop(command_line_flag)) return;
  // 7.
  if (end_prompt) {
    Write_Prompt("  ==> Please press <Enter> to finish ...  ");
    Read_Console_Line();
  }
  Console_Stop("END ", 0);
}

}  // namespace refine::console
