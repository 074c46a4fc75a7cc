// The sequential mode of the console program: one control file refined
// against a numbered series of data files (root + number + extension), each
// step starting from the control file the previous step left, every job's
// messages in the log file named after the control file, one line per step
// on the console, and on request numbered copies of each step's profile,
// reflection, microstructure and distance files. Deleting and copying files
// are file operations of the platform layer (a copy goes through a
// temporary name); one that fails is named in the log and counted. A step
// whose cycles end abnormally is named on the console and in the log,
// counted, and the sequence goes on from the control file the last good
// step left; the program then ends with a failure.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "foundations/core_version.h"
#include "foundations/core_ascii.h"
#include "foundations/strings_text.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "platform/os/os_files.h"
#include "refine/console/console.h"
#include "refine/console/console_internal.h"
#include "refine/cycle/cycle.h"
#include "refine/job/job_data.h"
#include "refine/setup/setup_run.h"

namespace refine::console {

namespace tio = tavelox::textio;

namespace {

std::string left(std::string_view s) { return std::string(tio::trim(s)); }

void command_error(std::string_view rest) {
  const std::string text = "  ==> Error in command line! cmd_line=" + std::string(tio::trim(rest));
  tio::write_record(kOutputUnit, text);
  Console_Stop(std::nullopt, 1);
}

void log_line(std::string_view text) { tio::write_record(kLogUnit, text); }

// Splits the data-file code at the first "." of its file name (".dat"
// without one; "../data/run" is the root run in ../data).
bool set_data_code(const std::string& code) {
  Console_State_Type& s = Console_State();
  const std::size_t dot = tavelox::strings::First_Name_Point(code);
  const std::string root = code.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string(".dat") : code.substr(dot);
  if (root.size() > kDataRootLength) {
    Refuse(" The data-file code is longer than " + std::to_string(kDataRootLength) + " characters: " + root);
    return false;
  }
  if (extension.size() > kExtensionLength) {
    Refuse(" The data-file extension is longer than " + std::to_string(kExtensionLength) +
           " characters: " + extension);
    return false;
  }
  s.Data_Code_Root = root;
  job::Job().Files.Data_File_Extensions[0] = extension;
  job::Job().Files.Data_File_Names[0] = code.size() <= kFileCodeLength ? code : root;
  return true;
}

bool set_control_code(const std::string& code) {
  if (code.size() > kFileCodeLength) {
    Refuse(" The control-file code is longer than " + std::to_string(kFileCodeLength) + " characters: " + code);
    return false;
  }
  job::Job().Files.Control_Code = code;
  return true;
}

bool number_ok(long long v, std::string_view rest) {
  if (v < 0 || v > 99999999) {
    command_error(rest);
    return false;
  }
  return true;
}

// The command line: codes, numbers, flags, the pause character, the start
// count and "-temp". False after a stop.
bool parse_command(std::string command, long long& first, long long& last) {
  Console_State_Type& s = Console_State();
  auto& fe = job::Job().Front_End;
  std::string rest = left(command);
  std::string control, data, w1, w2;
  std::size_t b = rest.find(' ');
  if (b == std::string::npos) {
    command_error(rest);
    return false;
  }
  control = rest.substr(0, b);
  rest = left(rest.substr(b + 1));
  b = rest.find(' ');
  if (b == std::string::npos) {
    command_error(rest);
    return false;
  }
  data = rest.substr(0, b);
  rest = left(rest.substr(b + 1));
  const std::string numbers = rest;
  if (!Next_Word(rest, w1) || !Next_Word(rest, w2) || !Read_Whole_Integer(w1, first) || !Read_Whole_Integer(w2, last)) {
    command_error(numbers);
    return false;
  }
  if (!number_ok(first, numbers) || !number_ok(last, numbers)) return false;
  if (!set_control_code(control) || !set_data_code(data)) return false;
  // "-temp" and the file name after it, anywhere after the numbers.
  const std::size_t t = rest.find("-temp");
  if (t != std::string::npos) {
    setup::Run_State().Temperature_File = left(rest.substr(t + 5));
    setup::Run_State().Temperature_File_Given = true;
    rest.resize(t);
  }
  // Up to five flag characters (a digit ends them: the start count follows).
  bool* flags[5] = {&s.Save_Prf_Flag, &s.Save_Hkl_Flag, &s.Save_Mic_Flag, &s.Save_Dis_Flag, &fe.Save_Calc_Files};
  for (bool* flag : flags) {
    rest = left(rest);
    if (rest.empty() || tavelox::is_digit_ascii(rest[0]) || rest[0] == '-' || rest[0] == '+') break;
    *flag = rest[0] == 'y' || rest[0] == 'Y';
    rest.erase(0, 1);
  }
  rest = left(rest);
  if (!rest.empty() && !tavelox::is_digit_ascii(rest[0]) && rest[0] != '-' && rest[0] != '+') {
    if (rest[0] == 'n' || rest[0] == 'N') s.Close_Pause_Flag = false;
    rest.erase(0, 1);
  }
  std::string count_word;
  long long count = 0;
  if (Next_Word(rest, count_word) && Read_Whole_Integer(count_word, count) && count >= 0 && count <= 99999999) {
    fe.Processed_File_Count = static_cast<int>(count);
  } else {
    fe.Processed_File_Count = 0;
  }
  return true;
}

bool yes(const std::string& answer) {
  const std::string a = left(answer);
  return !a.empty() && (a[0] == 'y' || a[0] == 'Y');
}

// The dialogue of a blank command line. False after a stop.
bool dialogue(long long& first, long long& last) {
  Console_State_Type& s = Console_State();
  Write_Prompt("  ==> Code of the starting *.vmf file (xx for xx.vmf): ");
  const std::string control = left(Read_Console_Line());
  if (control.empty()) {
    Refuse("  No input file has been provided! ");
    return false;
  }
  if (!set_control_code(control)) return false;
  tio::write_record(kOutputUnit, "  ==> Give the code of data files (yy for yynnn.dat,uxd,acq)  ");
  std::string shown = control;
  if (shown.size() < 17) shown.resize(17, ' ');
  Write_Prompt("                               (<cr> =" + shown + "): ");
  std::string data = left(Read_Console_Line());
  if (data.empty()) data = control;
  if (!set_data_code(data)) return false;
  Write_Prompt("  ==> Number of the starting *.dat file: ");
  const std::string a = Read_Console_Line();
  Write_Prompt("  ==> Number of the     last *.dat file: ");
  const std::string b = Read_Console_Line();
  std::string wa = a, wb = b, x;
  if (!Next_Word(wa, x) || !Read_Whole_Integer(x, first) || !Next_Word(wb, x) || !Read_Whole_Integer(x, last)) {
    command_error(a + " " + b);
    return false;
  }
  if (!number_ok(first, a) || !number_ok(last, b)) return false;
  Write_Prompt("  ==> Do you want to save PRF files (<cr>=n)?: ");
  s.Save_Prf_Flag = yes(Read_Console_Line());
  Write_Prompt("  ==> Do you want to save HKL files of each phase (<cr>=n)?: ");
  s.Save_Hkl_Flag = yes(Read_Console_Line());
  Write_Prompt("  ==> Do you want to save MIC/STR/SIZ files of each phase (<cr>=n)?: ");
  s.Save_Mic_Flag = yes(Read_Console_Line());
  Write_Prompt("  ==> Do you want to save DIS files of each phase (<cr>=n)?: ");
  s.Save_Dis_Flag = yes(Read_Console_Line());
  return true;
}

std::string system_log_line(std::string_view tag) {
  if (tag == "WIN") return "           (WindowsConsole-version - Sequential mode)";
  if (tag == "LIN") return "            (LinuxConsole-version - Sequential mode)";
  if (tag == "MAC") return "           (MacOS Console-version - Sequential mode)";
  return "                (Console-version - Sequential mode)";
}

void log_header(long long first, long long last) {
  const Console_State_Type& s = Console_State();
  const std::string five(5, ' ');
  const std::string stars = "   **********************************************************";
  log_line("");
  log_line("");
  log_line(five + stars);
  log_line(five + "   " + tavelox::program_banner_line(kProgramName));
  log_line(five + stars);
  log_line(five + "                  M U L T I -- P A T T E R N                ");
  log_line(five + "       Rietveld, Profile Matching & Integrated Intensity");
  log_line(five + "            Refinement of X-ray and/or Neutron Data");
  log_line(five + system_log_line(s.System_Tag));
  log_line("");
  log_line("                       L O G   F I L E");
  log_line("");
  log_line("");
  log_line(" => Analysis of data files of code: " + s.Data_Code_Root);
  log_line("    between  numbers " + tio::fmt_i(first, 4) + " and " + tio::fmt_i(last, 4));
  log_line(" => The code of the starting *.vmf file is:" + std::string(job::Job().Files.Control_Code.trimmed()));
  tio::write_record(kOutputUnit, " ");
  tio::write_record(kOutputUnit, "");
}

// A deletion or copy that fails: a line in the log, one more in the count.
void operation_failed(const std::string& text) {
  log_line(" => " + text);
  ++Console_State().Failed_File_Operations;
}

void delete_step_file(const std::string& name) {
  if (!platform::os::file_exists(name)) return;
  if (!platform::os::delete_file(name)) operation_failed("The file " + name + " could not be deleted");
}

void copy_step_file(const std::string& source, const std::string& target) {
  if (!platform::os::file_exists(source)) return;
  if (!platform::os::copy_file(source, target))
    operation_failed("The file " + source + " could not be copied to " + target);
}

}  // namespace

bool Sequential_Mode(std::string command) {
  Console_State_Type& s = Console_State();
  auto& j = job::Job();
  auto& fe = j.Front_End;
  // 1.
  j.Files.Control_Code = "";
  fe.Message_Unit = kLogUnit;
  j.Files.Data_File_Extensions[0] = "";
  fe.Processed_File_Count = 0;
  s.Failed_File_Operations = 0;
  s.Skipped_Numbers = 0;
  // 2.
  long long first = 0, last = 0;
  if (!tio::is_blank(command)) {
    if (!parse_command(std::move(command), first, last)) return false;
  } else if (!dialogue(first, last)) {
    return false;
  }
  // 3.
  const long long step = last < first ? -1 : 1;
  const long long steps = (last - first + step) / step;
  // 4, 5.
  const std::string code(j.Files.Control_Code.trimmed());
  const std::string log_name = code + ".log";
  if (!Open_Log(log_name)) {
    Refuse(" The log file could not be opened: " + log_name);
    return false;
  }
  log_header(first, last);
  Flush_Log();
  // 7. The naming probe: zero-padded numbers when the first file is only
  // found that way.
  const std::string extension(j.Files.Data_File_Extensions[0].trimmed());
  const auto m = static_cast<int>(std::min(first, last));
  int digits = 1;
  std::string format;
  Digit_Count_Format(m, format, &digits);
  if (m == 0) digits = 1;
  int width = -1;
  if (fe.Multi_Pattern || platform::os::file_exists(s.Data_Code_Root + Numbered_Text(m, 0) + extension)) {
    width = 0;
  } else {
    for (int w = 8; w > digits; --w) {
      if (platform::os::file_exists(s.Data_Code_Root + Numbered_Text(m, w) + extension)) {
        width = w;
        break;
      }
    }
  }
  if (width < 0) {
    tio::write_record(kOutputUnit, " => Abnormal end... Illegal format of names of data files! ");
    log_line(" => Abnormal end... Illegal format of names of data files! ");
    tio::write_record(kOutputUnit, " => Press <Enter> to close this session ....");
    Read_Console_Line();
    return false;
  }
  // 8.
  const std::string dashes = "    ----------------------------------------------------------------------------";
  tio::write_record(kOutputUnit, "");
  tio::write_record(kOutputUnit, dashes);
  tio::write_record(kOutputUnit, "    -- Running " + tavelox::program_version_text(kProgramName) + " in sequential mode ... ");
  tio::write_record(kOutputUnit, dashes);
  tio::write_record(kOutputUnit, "");
  // 9.
  int processed_now = 0;
  int failed_now = 0;
  for (long long i = 0; i < steps; ++i) {
    const auto n = static_cast<int>(first + i * step);
    const std::string data = s.Data_Code_Root + Numbered_Text(n, width);
    j.Files.Data_File_Names[0] = data;
    if (!fe.Multi_Pattern && !platform::os::file_exists(data + extension)) {
      ++s.Skipped_Numbers;
      continue;
    }
    Console_Job_Driver()(s.Job_Flag);
    if (s.Stopped) return false;
    if (Cycles_Ended_Abnormally()) {
      // No result and no control file were written: the next number starts
      // from the control file the last good step left. The data codes of a
      // multi-pattern step advance only in the control file it writes, so
      // that sequence cannot go on.
      ++failed_now;
      const std::string name =
          fe.Multi_Pattern ? "sequential multi_pattern file number " + std::to_string(n) : data + extension;
      const std::string t = " => " + name + ": " + std::string(kCyclesEndedAbnormallyText);
      tio::write_record(kOutputUnit, t);
      log_line(t);
      log_line(std::string(80, '-'));
      Flush_Log();
      if (fe.Multi_Pattern) {
        if (i + 1 == steps) continue;
        const std::string u =
            " => The following multi_pattern files are not refined (their names come from the "
            "control file the failed step did not write)";
        tio::write_record(kOutputUnit, u);
        log_line(u);
        break;
      }
      continue;
    }
    ++fe.Processed_File_Count;
    ++processed_now;
    const float chi2 = cycle::Pattern_Statistics(1).All.Chi2;
    std::string line(5, ' ');
    if (fe.Multi_Pattern) {
      line += " ## Zenthrop processing sequential multi_pattern file number: ";
      tio::put_i(line, fe.Processed_File_Count, 3);
      Place_At_Column(line, 72, ": Chi2 = ");
    } else {
      line += " ## Zenthrop processing " + data + extension;
      Place_At_Column(line, 60, ": Chi2 = ");
    }
    line += tio::fmt_g(chi2, 12, 3);
    tio::write_record(kOutputUnit, line);
    delete_step_file(code + ".out");
    delete_step_file(code + ".sum");
    for (const auto& [source, target] : Step_File_Copies(
             code, {s.Save_Prf_Flag, s.Save_Hkl_Flag, s.Save_Mic_Flag, s.Save_Dis_Flag}))
      copy_step_file(source, target);
    log_line(std::string(80, '-'));
    Flush_Log();
  }
  // 10.
  tio::write_record(kOutputUnit, "");
  tio::write_record(kOutputUnit, "");
  tio::write_record(kOutputUnit, "    ");
  if (fe.Processed_File_Count == 0 || processed_now == 0)
    tio::write_record(kOutputUnit, " => No file processed! Check the input code for data files! ");
  tio::write_record(kOutputUnit, " => Number of processed files: " + tio::fmt_i(fe.Processed_File_Count, 5));
  if (s.Skipped_Numbers > 0) {
    const std::string t = " => Numbers without a data file (skipped): " + tio::fmt_i(s.Skipped_Numbers, 5);
    tio::write_record(kOutputUnit, t);
    log_line(t);
  }
  if (s.Failed_File_Operations > 0) {
    const std::string t = " => File deletions and copies that failed: " + tio::fmt_i(s.Failed_File_Operations, 5);
    tio::write_record(kOutputUnit, t);
    log_line(t);
  }
  if (failed_now > 0) {
    const std::string t = " => Files whose refinement failed: " + tio::fmt_i(failed_now, 5);
    tio::write_record(kOutputUnit, t);
    log_line(t);
    tio::write_record(kOutputUnit, " => Abnormal end of some steps...Details in " + code + ".log file");
  } else {
    tio::write_record(kOutputUnit, " => Normal end...Details in " + code + ".log file");
  }
  if (s.Close_Pause_Flag) {
    tio::write_record(kOutputUnit, " => Press <Enter> to close this session ....");
    Read_Console_Line();
  }
  if (failed_now > 0) {
    Console_Stop(" The refinement failed for " + std::to_string(failed_now) + " of the data files", 1);
    return false;
  }
  return processed_now > 0;
}

}  // namespace refine::console
