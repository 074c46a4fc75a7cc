// harvolin's driver: the command line or the commands of an instruction
// file, the log "harvolin.log", the numor loop (a missing numor is looked for
// as a compressed ".Z" copy and unpacked by the archiver, started from an
// argument vector), the information file of -inf, the grouping, and the
// pattern (or volume) of every output group with its writer. Every failed
// numor or output is reported and counted; the exit status says whether any
// failed.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "foundations/core_version.h"
#include "foundations/messages.h"
#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "rawdata/rawdata.h"
#include "rawdata/rawdata_geometry.h"
#include "rawdata/rawdata_merge.h"
#include "rawdata/rawdata_sxtal.h"
#include "reduction/retrieval/retrieval.h"
#include "reduction/retrieval/retrieval_internal.h"

namespace reduction::retrieval {

namespace textio = tavelox::textio;
namespace strings = tavelox::strings;
namespace messages = tavelox::messages;
namespace rawdata = tavelox::rawdata;
namespace patterns = tavelox::patterns;

namespace {

// The words before the file name in the command that unpack starts. Each thread has its own copy,
// so a change made on one thread does not reach a run on another.
thread_local std::string archiver_command(kArchiverDefault);

void out(std::string_view s) { textio::write_record(textio::kStdOut, s); }
// A line for a log that is not open is dropped, so a run whose harvolin.log could not be opened
// goes on with console output alone.
void log(std::string_view s) {
  if (textio::unit_is_open(kLogUnit)) textio::write_record(kLogUnit, s);
}
void report(std::string_view s) { messages::Error_Stop_Message(s); }

// An odd blank goes to the right: a text of 20 characters in 47 gets 13 blanks before and 14
// after. The early return for a text as wide as the field also keeps the unsigned subtraction
// below from wrapping.
std::string centred(std::string_view text, std::size_t width) {
  if (text.size() >= width) return std::string(text);
  const std::size_t before = (width - text.size()) / 2;
  return std::string(before, ' ') + std::string(text) + std::string(width - text.size() - before, ' ');
}

std::string cpu_text(double seconds) { return textio::fmt_f(seconds, 8, 2); }

// What one group tells the loop in process_command: the two End_Loop values stop it after this
// group, and the two failed values add one to the failure count.
enum class Group_Result { Written, Failed, End_Loop, End_Loop_Failed };

// One run of the program.
class Harvolin_Run {
 public:
  int run(std::span<const std::string> args);

 private:
  int wait_enter_and_stop(int status);
  // The exit status is 1 for one failure or for many; the number itself appears only in the
  // closing messages.
  int final_status() const { return failures_ > 0 ? 1 : 0; }
  bool open_instruction_file(std::span<const std::string> args);
  void banner(std::string_view command);
  // One command; false when the program ends (status_ holds the status).
  bool process_command(const std::string& command);
  // Returns false only when the first allocation is refused. A numor that is absent or unreadable
  // is reported and passed over, and the result is still true.
  bool read_numors(std::vector<int>& numbers, std::vector<float>& temperatures);
  bool unpack(const std::string& compressed);
  void info_header(int nmin, int nmax);
  void info_line_powder(const rawdata::Powder_Numor_Type& r, bool error);
  void info_line_sxtal(const rawdata::SXTAL_Numor_Type& r);
  Group_Result build_and_write(const std::string& file_name, const std::vector<bool>& active);
  bool read_calibration(std::string_view instrument, rawdata::Calibration_Type& cal);
  bool write_pattern(const std::string& file_name, patterns::Diffraction_Pattern_Type& pattern);

  // CPU seconds at the start of the run; t1_ holds those at the start of the current command.
  double t0_ = 0.0;
  double t1_ = 0.0;
  bool instruction_mode_ = false;
  std::string instruction_file_;
  int processed_lines_ = 0;
  // Adds up over all commands of an instruction file and is not reset between them, so
  // process_command compares it with a value saved earlier to learn what one command added.
  int failures_ = 0;
  // Set by the paths on which process_command or read_numors returns false, and read by run only
  // then; otherwise final_status decides.
  int status_ = 0;
  std::string instrument_;  // upper-cased
  // Only entries 0 to n_ - 1 hold numors of the current command. The vector can be longer, through
  // the first allocation or a slot whose read failed, so its size is not the count.
  std::vector<rawdata::Powder_Numor_Type> powder_;
  std::vector<rawdata::SXTAL_Numor_Type> sxtal_;
  int n_ = 0;
  patterns::Diffraction_Pattern_Type pattern_;
};

// Every return of run passes through here, so the prompt is shown and the units are closed on
// errors too. The status comes back unchanged, and the answer typed is not looked at.
int Harvolin_Run::wait_enter_and_stop(int status) {
  out("");
  textio::write_text(textio::kStdOut, " => Press <enter> to finish ");
  std::string answer;
  textio::read_record(textio::kStdIn, answer);
  for (int u : {kLogUnit, kInstructionUnit, kInfoUnit, kListUnit})
    if (textio::unit_is_open(u)) textio::close_unit(u);
  return status;
}

// The name is taken from the second argument word itself, as in "-fil commands.txt", and not from
// the joined command text, so quotes added there never become part of it.
bool Harvolin_Run::open_instruction_file(std::span<const std::string> args) {
  const std::string name = args.size() >= 2 ? std::string(textio::trim(args[1])) : std::string();
  if (name.empty()) {
    report(" Need the name of the file for Instructions!!");
    return false;
  }
  const std::string path = rawdata::Native_Path(name);
  if (!textio::file_exists(path)) {
    report(" File with instructions to run the program not found!");
    return false;
  }
  if (textio::open_unit(kInstructionUnit, path, textio::OpenMode::Read) != 0) {
    report(" Problems when try to open the file with instructions to run the program!");
    return false;
  }
  // The name as typed is kept for the closing message; the converted path is needed only for
  // opening.
  instruction_file_ = name;
  return true;
}

// Must follow the opening of the log, as log drops lines before that. With an instruction file it
// shows the words of the command line, because run calls it before the first instruction is read.
void Harvolin_Run::banner(std::string_view command) {
  out("");
  out(" => PROGRAM  Harvoli running ... ");
  out("");
  log("");
  log(" --------------------------------------------- ");
  log("               PROGRAM  Harvolin               ");
  log("     Data retrival for QIV diffractometers     ");
  log(centred(tavelox::program_version_text("Harvolin"), 47));
  log(" --------------------------------------------- ");
  log("");
  log(" => Provided arguments in the command line: ");
  log("   " + std::string(textio::trim(command)));
}

int Harvolin_Run::run(std::span<const std::string> args) {
  // Program start: the kept settings and the KP3 tables begin anew.
  Reset_Retrieval();
  Set_Archiver_Command();
  // The command text from the argument words. The shell has taken away the
  // quotes of a word that holds blanks, and a path word may hold a "-" (as
  // in /data/kp2-2014): such a word is quoted again, so that it stays one
  // piece. Words that start with "-" (options, negative values) are not,
  // but for a negative zero shift: -zer "-0.5" typed in a shell reaches the
  // program as the two words -zer and -0.5, quoted again here as the option
  // reader asks.
  std::string command;
  // The preceding word without any quotes added, so that the comparison with -ZER sees it as it
  // was given.
  std::string previous;
  for (const std::string& a : args) {
    if (!command.empty()) command += ' ';
    const bool inner_dash = a.size() > 1 && a.find('-', 1) != std::string::npos && a[0] != '-';
    // Requiring a digit or a point after the "-" keeps an option that follows -zer an option:
    // "-0.5" and "-.5" are quoted, "-inf" is not. The upper-casing accepts -zer in any case.
    const bool negative_shift = strings::Upper_Case_Copy(previous) == "-ZER" && a.size() > 1 && a[0] == '-' &&
                                (std::isdigit(static_cast<unsigned char>(a[1])) != 0 || a[1] == '.');
    // A word that already holds a quote is passed on as it is, since a second pair around it would
    // split it in the wrong place.
    if ((a.find(' ') != std::string::npos || inner_dash || negative_shift) && a.find('"') == std::string::npos)
      command += "\"" + a + "\"";
    else
      command += a;
    previous = a;
  }
  if (command.size() > kCommandLength) command.resize(kCommandLength);
  // With no arguments the usage text is the whole run: the status is 0 and harvolin.log is not
  // touched, because the log is opened further down.
  if (textio::is_blank(command)) {
    Write_Usage();
    return wait_enter_and_stop(0);
  }
  t0_ = detail::cpu_seconds();
  // Text from the first ">" on is not part of the command and is cut off before the test for -fil
  // and before parsing.
  if (const std::size_t gt = command.find('>'); gt != std::string::npos) command.resize(gt);
  if (command.find("-fil") != std::string::npos) {
    if (!open_instruction_file(args)) return wait_enter_and_stop(1);
    instruction_mode_ = true;
  }
  // A log that cannot be opened is neither fatal nor counted as a failure.
  if (textio::open_unit(kLogUnit, "harvolin.log", textio::OpenMode::Write) != 0)
    report(" The log file harvolin.log cannot be written in the working directory!");
  banner(command);
  bool first = true;
  if (instruction_mode_) {
    // The first instruction replaces the command-line text in command. A file without any command
    // clears it, so the loop below is skipped and the run ends with the usual summary; an
    // unreadable one ends the run at once with status 1.
    switch (Read_Instruction_Command(command, true, processed_lines_)) {
      case Instruction_Read::Unreadable:
        return wait_enter_and_stop(1);
      case Instruction_Read::End:
        command.clear();
        break;
      case Instruction_Read::Command:
        break;
    }
  }
  // A command from the command line passes once and leaves by the break; an instruction file goes
  // round until no further command is read.
  while (!instruction_mode_ || !command.empty()) {
    // A false result ends the whole program, not just this command: the remaining instructions are
    // not read and the summary below is not written.
    if (!process_command(command)) return wait_enter_and_stop(status_);
    if (!instruction_mode_) break;
    first = false;
    if (Read_Instruction_Command(command, first, processed_lines_) != Instruction_Read::Command) break;
  }
  if (instruction_mode_) {
    out(" => Number of processed lines: " + textio::fmt_i(processed_lines_, 2));
    out(" => No more lines in " + std::string(textio::trim(instruction_file_)) + " to process");
  }
  // A list file opened by a command with more than five groups stays open while later commands
  // run, and is closed here at the latest.
  if (textio::unit_is_open(kListUnit)) textio::close_unit(kListUnit);
  // Computed once, so that console and log show the same figure.
  const std::string total = " => Total CPU-time: " + cpu_text(detail::cpu_seconds() - t0_) + " seconds";
  out("");
  if (failures_ == 0) {
    out(" => Program Harvolin finished normally, look at the file: harvolin.log for details");
  } else {
    out(" => Program Harvolin finished with " + std::to_string(failures_) +
        " failure(s), look at the file: harvolin.log for details");
  }
  out(total);
  log("");
  log(failures_ == 0 ? " => Program Harvolin finished normally"
                     : " => Program Harvolin finished with " + std::to_string(failures_) + " failure(s)");
  log(total);
  return wait_enter_and_stop(final_status());
}

// Takes one command from parsing through reading and grouping to the output files. Failed numors
// and groups are only counted and still give true, so that the next instruction runs; false is for
// a refused command, a refused allocation, numors left out of the temperature windows, or a
// finished -inf run.
bool Harvolin_Run::process_command(const std::string& command) {
  log(" => Final command line: ");
  log("   " + std::string(textio::trim(command)));
  t1_ = detail::cpu_seconds();
  bool failure = false;
  Read_Command_Options(command, failure);
  if (failure) {
    Write_Usage();
    out(" => The input cmdline was: " + std::string(textio::trim(command)));
    status_ = 1;
    return false;
  }
  // A reference to the shared settings, not a copy: the methods called below read the same object,
  // which stays as this parse left it until the next command.
  const auto& o = Retrieval_Options;
  instrument_ = strings::Upper_Case_Copy(textio::trim(o.Instrument));
  std::vector<int> numbers;
  std::vector<float> temperatures;
  // Saved before reading, to tell apart below a selection that was merely absent from one whose
  // read failures are counted already.
  const int failures_before = failures_;
  if (!read_numors(numbers, temperatures)) return false;
  // An information run ends the program here even when it succeeds, before any grouping, so it
  // writes no patterns and no later instruction is carried out.
  if (o.Info) {
    textio::close_unit(kInfoUnit);
    out(" => The information about read Numors are in file: info_data_" + std::string(textio::trim(o.Instrument)) +
        ".inf");
    status_ = final_status();
    return false;
  }
  const Numor_Groups groups = Group_Numors(numbers, temperatures, o);
  // Group_Numors has written the report itself, so only the status is set here.
  if (groups.Left_Out) {
    status_ = 1;
    return false;
  }
  // Numors that failed to read are counted already; a selection whose
  // numors are all absent is a failure too, as nothing is written.
  if (n_ == 0 && groups.N_Groups == 0 && failures_ == failures_before) {
    // For example, three numors that do not exist are each reported but not counted; n_ is 0 and
    // the count has not moved, so one failure is added and the exit status becomes 1.
    report(" No numor of the selection could be read: no file written");
    ++failures_;
  }
  const std::string cpu = " => CPU-time for copying-reading data: " + cpu_text(detail::cpu_seconds() - t1_) + " seconds";
  out(cpu);
  log("");
  log(cpu);
  log("");
  // Six groups or more also get a list of their file names: with Code "abc" it is abc.buf, and
  // write_pattern adds a line to it for each file.
  if (groups.N_Groups > 5) {
    const std::string buf = std::string(textio::trim(o.Code)) + ".buf";
    if (textio::open_unit(kListUnit, buf, textio::OpenMode::Write) == 0) {
      log("");
      log(" => The buffer file: " + buf + "  has been created");
      log("");
    } else {
      report(" The list file " + buf + " cannot be written!");
      // Only the list is lost; the groups below are still written.
      ++failures_;
    }
  }
  // Blank at the start of each command and updated by each naming call, so the names must be asked
  // for in group order, from 1 upwards.
  std::string previous;
  std::vector<bool> active(static_cast<std::size_t>(n_), false);
  for (int g = 1; g <= groups.N_Groups; ++g) {
    const std::string name = Output_File_Name(g, groups, numbers, temperatures, o, previous);
    // The whole mask is written anew for each group. A numor in no group has the value 0 and never
    // matches, as g starts at 1.
    for (int i = 0; i < n_; ++i) active[static_cast<std::size_t>(i)] = groups.Group[static_cast<std::size_t>(i)] == g;
    const Group_Result r = build_and_write(name, active);
    if (r == Group_Result::Failed || r == Group_Result::End_Loop_Failed) ++failures_;
    if (r == Group_Result::End_Loop || r == Group_Result::End_Loop_Failed) break;
  }
  return true;
}

// True only when the archiver started and ended with status 0. The default command becomes the
// words 7z, e, -y and the path; the path is added after the splitting, so blanks in it do not
// break it up.
bool Harvolin_Run::unpack(const std::string& compressed) {
  std::vector<std::string> argv = platform::os::split_command_words(archiver_command);
  argv.push_back(rawdata::Native_Path(compressed));
  platform::os::StartOptions opts;
  opts.hidden = true;  // its console output goes nowhere
  // The caller reads the unpacked file straight after this returns, so the archiver must have
  // finished.
  opts.wait = platform::os::Wait::ForExit;
  const platform::os::StartResult r = platform::os::start_program_with_options(argv, opts);
  if (!r.started) {
    report(" The archiver " + (argv.empty() ? std::string() : argv.front()) +
           " could not be started (is it installed?) to unpack: " + compressed);
    return false;
  }
  if (r.exit_status != 0) {
    report(" The archiver failed (status " + std::to_string(r.exit_status) + ") to unpack: " + compressed);
    return false;
  }
  return true;
}

// Walks once from the lowest to the highest number of all blocks and reads each selected numor
// into slot n_, which moves on only after a good read. The records thus stay without gaps, and
// numbers and temperatures are copied from them at the end.
bool Harvolin_Run::read_numors(std::vector<int>& numbers, std::vector<float>& temperatures) {
  const auto& o = Retrieval_Options;
  const std::string dir(textio::trim(o.Data_Directory));
  // When the data directory is the working folder itself, the unpacked copy lies among the data
  // and is kept.
  const bool same_dir = dir == ".\\" || dir == "./";
  int nmin = o.Block_Start[0], nmax = o.Block_End[0];
  for (int k = 0; k < o.N_Blocks; ++k) {
    nmin = std::min({nmin, o.Block_Start[static_cast<std::size_t>(k)], o.Block_End[static_cast<std::size_t>(k)]});
    nmax = std::max({nmax, o.Block_Start[static_cast<std::size_t>(k)], o.Block_End[static_cast<std::size_t>(k)]});
  }
  // Comes before the allocation so that an allocation error can also be written into the
  // information file.
  if (o.Info) info_header(nmin, nmax);
  // The list grows as numors are read: a wide range of mostly absent numbers
  // does not reserve a record for each.
  const long long wanted = (static_cast<long long>(nmax) - nmin) / std::max(o.Step, 1) + 1;
  // Numbers 100 to 110 in steps of 5 give 10 / 5 + 1 = 3 records; 100 to 100000 in steps of 1
  // would give 99901 and is held to 1024.
  const int initial = static_cast<int>(std::min<long long>(wanted, 1024));
  if (o.Powder)
    rawdata::Allocate_Powder_Numors(initial, 0, 0, 0, powder_);
  else
    rawdata::Allocate_SXTAL_Numors(initial, 0, 0, 0, sxtal_);
  if (rawdata::Numor_Error) {
    if (o.Info) textio::write_record(kInfoUnit, rawdata::Numor_Error_Text.trimmed());
    report(rawdata::Numor_Error_Text.trimmed());
    textio::close_unit(kInfoUnit);
    status_ = 1;
    return false;
  }
  n_ = 0;
  // The 64-bit counter can step past the largest int without overflow, and a step below 1 counts
  // as 1, so the loop ends. Steps are counted from nmin, not from each block: blocks 100-104 and
  // 201-205 with step 2 give 100, 102, 104, 202 and 204.
  for (long long num = nmin; num <= nmax; num += std::max(o.Step, 1)) {
    bool inside = false;
    // Both ends of a block belong to it. A number that lies in two blocks is still read once, as
    // the loop meets it once.
    for (int k = 0; k < o.N_Blocks; ++k)
      inside = inside || (o.Block_Start[static_cast<std::size_t>(k)] <= num && num <= o.Block_End[static_cast<std::size_t>(k)]);
    if (!inside) continue;
    // With modulus 5 the numors 100, 105, 110 and so on are left out. The test for a positive
    // modulus comes first because a remainder by zero is undefined.
    if (o.Skip && o.Skip_Modulus > 0 && num % o.Skip_Modulus == 0) continue;
    std::string name = dir + detail::six_digits(static_cast<int>(num));
    bool unpacked = false;
    if (!textio::file_exists(rawdata::Native_Path(name))) {
      const std::string compressed = name + ".Z";
      if (!textio::file_exists(rawdata::Native_Path(compressed))) {
        // Reported but not added to failures_, so gaps in a range do not change the exit status as
        // long as some numor is read.
        report("The Numor " + name + " doesn't exist");
        continue;
      }
      // The archiver writes the numor under its bare number in the working
      // folder, and that copy is deleted once read: a file of that name that
      // is already there (the user's own) would be lost.
      if (textio::file_exists(rawdata::Native_Path(detail::six_digits(static_cast<int>(num))))) {
        report(" The file " + detail::six_digits(static_cast<int>(num)) +
               " of the working folder would be replaced by unpacking: " + compressed);
        ++failures_;
        continue;
      }
      if (!unpack(compressed)) {
        ++failures_;
        continue;
      }
      unpacked = true;
      // From here on name means the copy in the working folder: it is the file that is read, named
      // in an error text and deleted afterwards.
      name = detail::six_digits(static_cast<int>(num));
    }
    const std::size_t slot = static_cast<std::size_t>(n_);
    // Past the first allocation the list grows by one record at a time: slot 1024 makes it 1025
    // long. A slot left by a failed read is used again.
    if (o.Powder && powder_.size() <= slot) powder_.resize(slot + 1);
    if (!o.Powder && sxtal_.size() <= slot) sxtal_.resize(slot + 1);
    if (o.Powder)
      rawdata::Read_Powder_Numor(name, instrument_, powder_[slot], o.Info);
    else
      rawdata::Read_SXTAL_Numor(name, instrument_, sxtal_[slot], o.Info);
    // Written before the error test, so a numor that could not be read still has its line in the
    // information file.
    if (o.Info) {
      if (o.Powder)
        info_line_powder(powder_[slot], rawdata::Numor_Error);
      else
        info_line_sxtal(sxtal_[slot]);
    }
    if (rawdata::Numor_Error) {
      // Some reader messages do not name the file ("This numor does not
      // correspond with KP2 Format"), and a range may hold many numors.
      std::string text(rawdata::Numor_Error_Text.trimmed());
      if (text.find(name) == std::string::npos) text += " (file " + name + ")";
      report(text);
      ++failures_;
      continue;
    }
    // Only now does the record count as read; the paths above that give up on a numor leave by
    // continue and keep n_ as it was.
    ++n_;
    // Only a copy unpacked in this pass is deleted, never a numor that was found as a plain file.
    if (unpacked && !same_dir) platform::os::delete_file(name);
  }
  // Index i now means the same numor in numbers, temperatures, the group list, the active mask and
  // the records. The code above relies on this order, so none of them may be sorted alone.
  numbers.resize(static_cast<std::size_t>(n_));
  temperatures.resize(static_cast<std::size_t>(n_));
  for (int i = 0; i < n_; ++i) {
    const auto u = static_cast<std::size_t>(i);
    numbers[u] = o.Powder ? powder_[u].Numor : sxtal_[u].Numor;
    temperatures[u] = o.Powder ? powder_[u].Temp_Sample : sxtal_[u].Temp_Sample;
  }
  return true;
}

void Harvolin_Run::info_header(int nmin, int nmax) {
  const auto& o = Retrieval_Options;
  const std::string name = "info_data_" + std::string(textio::trim(o.Instrument)) + ".inf";
  if (textio::open_unit(kInfoUnit, name, textio::OpenMode::Write) != 0) {
    report(" The information file " + name + " cannot be written!");
    // The run goes on without the file: put and the line writers test the unit, and the same table
    // still appears on the console.
    ++failures_;
  }
  log(" => Information file: " + name);
  const auto put = [](std::string_view s) {
    if (textio::unit_is_open(kInfoUnit)) textio::write_record(kInfoUnit, s);
  };
  std::string head = "  INFORMATION ABOUT NUMORS " + detail::six_digits(nmin) + " TO " + detail::six_digits(nmax);
  if (o.Year_Cycle_Valid) {
    head += " OF CYCLE" + detail::six_digits(o.Cycle) + " AND YEAR " + detail::six_digits(o.Year);
    put(head + " FROM " + instrument_);
    put("  " + std::string(67, '='));
  } else {
    put(head + " FROM " + instrument_);
    put("  " + std::string(62, '='));
  }
  put(" ");
  const std::string heading =
      o.Powder ? "   Numor             Title                          Header                  Time(sec.)  Monitor    "
                 "Tset    Treg  Tsample  Wavelength"
               : "   Numor          Title                                  Header                 Hmin    Kmin    Lmin"
                 "      Hmax    Kmax    Lmax      Tset    Treg  Tsample   Wavelength";
  put(heading);
  out(heading);
}

// With error true the line stops after number, title and header, since the measured values of a
// failed read mean nothing.
void Harvolin_Run::info_line_powder(const rawdata::Powder_Numor_Type& r, bool error) {
  std::string l = textio::fmt_i(r.Numor, 8) + "  " + r.Title.str() + "  " + r.Header.str();
  if (!error) {
    l += textio::fmt_f(r.Time, 8, 2) + textio::fmt_f(r.Monitor, 12, 1) + textio::fmt_f(r.Temp_Setpoint, 8, 2) +
         textio::fmt_f(r.Temp_Regul, 8, 2) + textio::fmt_f(r.Temp_Sample, 8, 2) + textio::fmt_f(r.Wave, 12, 5);
  }
  if (textio::unit_is_open(kInfoUnit)) textio::write_record(kInfoUnit, l);
  out(l);
}

void Harvolin_Run::info_line_sxtal(const rawdata::SXTAL_Numor_Type& r) {
  std::string l = textio::fmt_i(r.Numor, 8) + "  " + r.Title.str() + "  " + r.Header.str();
  for (float v : r.HKL_Min) l += textio::fmt_f(v, 8, 2);
  l += "  ";
  for (float v : r.HKL_Max) l += textio::fmt_f(v, 8, 2);
  l += "  ";
  l += textio::fmt_f(r.Temp_Setpoint, 8, 2) + textio::fmt_f(r.Temp_Regul, 8, 2) + textio::fmt_f(r.Temp_Sample, 8, 2);
  l += "  ";
  l += textio::fmt_f(r.Wave, 12, 5);
  if (textio::unit_is_open(kInfoUnit)) textio::write_record(kInfoUnit, l);
  out(l);
}

// False both when no calibration was asked for and when reading it failed; the callers treat the
// two alike, as the failure is reported and counted here.
bool Harvolin_Run::read_calibration(std::string_view instrument, rawdata::Calibration_Type& cal) {
  const auto& o = Retrieval_Options;
  cal = {};
  if (textio::is_blank(o.Calibration_File)) return false;
  rawdata::Read_Calibration_File(rawdata::Native_Path(o.Calibration_File), instrument, cal);
  if (rawdata::Numor_Error) {
    report(rawdata::Numor_Error_Text.trimmed());
    ++failures_;  // the group is still built, without the calibration asked for
    // Drops whatever the failed read may have filled in, so that no half-read calibration is left
    // with the caller.
    cal = {};
    return false;
  }
  return true;
}

// Returns false when nothing usable was written; the caller turns that into a failed group, so
// failures_ is not touched here.
bool Harvolin_Run::write_pattern(const std::string& file_name, patterns::Diffraction_Pattern_Type& pattern) {
  const auto& o = Retrieval_Options;
  out(" => Writing file: " + file_name);
  log(" => Writing file: " + file_name);
  if (textio::unit_is_open(kListUnit)) textio::write_record(kListUnit, file_name);
  // Changes the caller's pattern in place, so a second call with the same pattern would shift it
  // twice; build_and_write builds pattern_ anew for each group.
  for (float& x : pattern.X) x += o.Zero_Shift;
  // A limit from the command takes the place of the pattern's own, each end by itself. These
  // limits and their flags last from one command to the next.
  const float xmin = o.X_Min_Given ? o.X_Min : pattern.X_Min;
  const float xmax = o.X_Max_Given ? o.X_Max : pattern.X_Max;
  // The error flag is shared by the pattern library; clearing it makes the test after the switch
  // speak of this write alone.
  patterns::Clear_Error_DiffPatt();
  // Without a format option the output is format 1, whatever Format holds.
  switch (o.Format_Given ? o.Format : 1) {
    case 0:
      patterns::Write_Pattern_INSTR0(file_name, pattern, &o.Cell_Excluded, xmin, xmax);
      break;
    case 1:
      patterns::Write_Pattern_XYSigma(file_name, pattern, &o.Cell_Excluded, xmin, xmax);
      break;
    case 2:
      patterns::Write_Pattern_INSTR5(file_name, pattern, &o.Cell_Excluded, xmin, xmax);
      break;
    default:
      report(" The output format " + std::to_string(o.Format) + " has no writer: nothing written in " + file_name);
      log(" => Nothing written for: " + file_name);
      return false;
  }
  if (patterns::DiffPatt_Error) {
    report(patterns::DiffPatt_Error_Text.trimmed());
    log(" => Message Error: " + std::string(patterns::DiffPatt_Error_Text.trimmed()));
    return false;
  }
  return true;
}

// Picks the builder by instrument. The KP branches fill pattern_ from the numors marked in active
// and meet at the error test and the writer at the end; the KX branch makes one volume and returns
// directly.
Group_Result Harvolin_Run::build_and_write(const std::string& file_name, const std::vector<bool>& active) {
  const auto& o = Retrieval_Options;
  // The value -1 set by default gives false, so without a norm option no normalisation value
  // reaches the builders.
  const bool norm = o.Norm_Value > 0.01f;
  rawdata::Calibration_Type cal;
  rawdata::Numor_Merge_Options m;
  const std::span<const rawdata::Powder_Numor_Type> list(powder_.data(), static_cast<std::size_t>(n_));
  // Emptied so that nothing of the group before can remain in this one.
  pattern_ = {};
  const std::string inst = instrument_.substr(0, std::min<std::size_t>(instrument_.size(), 6));
  if (inst == "KP2" || inst == "KP5") {
    const bool calibrated = read_calibration(inst, cal);
    if (calibrated) {
      out(" => Calibration file: " + std::string(textio::trim(o.Calibration_File)));
      log("");
      log(" => Calibration file: " + std::string(textio::trim(o.Calibration_File)));
    }
    // These two instruments get the value with its sign, while the other branches pass Norm_Value.
    if (norm) m.Norm_Value = o.Signed_Norm_Value;
    if (calibrated) {
      // The options hold only a pointer, so cal must live until the merge below has returned.
      m.Cal = &cal;
      // The permutation wins when both settings are on; with neither, the calibration is passed on
      // without either flag.
      if (o.Use_Permutation)
        m.Use_Permutation = true;
      else if (o.Use_Angles)
        m.Use_Positions = true;
    }
    rawdata::Add_Numors_To_Pattern(list, n_, active, pattern_, m);
  } else if (inst == "KP1" || inst == "KP4") {
    const bool calibrated = read_calibration(inst, cal);
    if (norm) m.Norm_Value = o.Norm_Value;
    if (inst == "KP4" && o.Detector > 0) m.Det_Bank = o.Detector;
    if (calibrated) m.Cal = &cal;
    rawdata::Add_Numors_To_Pattern(list, n_, active, pattern_, m);
  } else if (inst == "KP3") {
    const bool calibrated = read_calibration(inst, cal);
    // A calibration image that cannot be written is counted as a failure, but the integration
    // still runs with the calibration.
    if (calibrated && !Write_KP3_Calibration_Image(cal)) {
      report(rawdata::Numor_Error_Text.trimmed());
      ++failures_;
    }
    Integrate_KP3_Detector(list, n_, active, o.Detector_Excluded, pattern_,
                           norm ? std::optional<float>(o.Norm_Value) : std::nullopt, o.Percent,
                           calibrated ? &cal : nullptr);
  } else if (inst == "KX2" || inst == "KX3" || inst == "KX5") {
    out(" => Now we have to construct I(qh,qk,ql)");
    if (n_ < 1 || sxtal_.empty()) return Group_Result::End_Loop_Failed;
    const auto& first = sxtal_[0];
    const Mat3<float> ub = o.UB_Read ? o.UB : first.UB;
    // The wavelength of the command counts only together with its matrix: with UB_Read true and
    // Wave_Read false, the matrix comes from the command and the wavelength from the first numor.
    const float wave = (o.UB_Read && o.Wave_Read) ? o.UB_Wave : first.Wave;
    rawdata::Set_Current_UB_Matrix(wave, ub);
    if (rawdata::Numor_Error) {
      report(rawdata::Numor_Error_Text.trimmed());
      return Group_Result::End_Loop_Failed;
    }
    if (inst == "KX5")
      rawdata::Set_Detector_Geometry(760.0f, 2.5f, 1.56f, 640, 256, 3);
    else
      rawdata::Set_Detector_Geometry(488.0f, 2.0f, 2.0f, 32, 32, 2);
    // Takes all n_ numors and not just the active ones, so one volume serves the whole command and
    // the group loop ends after it.
    const bool ok = Build_HKL_Volume(std::span<const rawdata::SXTAL_Numor_Type>(sxtal_.data(), static_cast<std::size_t>(n_)), n_);
    return ok ? Group_Result::End_Loop : Group_Result::End_Loop_Failed;
  } else {
    // Only a message: no failure is counted, and the other groups are not tried because the
    // instrument is the same for all.
    messages::Write_Info_Message("Not yet implemented");
    return Group_Result::End_Loop;
  }
  // Common to the three KP branches, whose merge and integration routines report through this flag
  // and not through a return value.
  if (rawdata::Numor_Error) {
    report(rawdata::Numor_Error_Text.trimmed());
    log(" => Message Error: " + std::string(rawdata::Numor_Error_Text.trimmed()));
    log(" => Nothing written for: " + file_name);
    return Group_Result::Failed;
  }
  return write_pattern(file_name, pattern_) ? Group_Result::Written : Group_Result::Failed;
}

}  // namespace

// Blanks are trimmed before the cut at 80 characters, so leading ones do not use up the length.
// Only an absent text brings the default back; a blank one is stored as empty.
void Set_Archiver_Command(std::optional<std::string_view> text) {
  if (!text) {
    archiver_command = std::string(kArchiverDefault);
    return;
  }
  const std::string_view t = textio::trim(*text);
  archiver_command = std::string(t.substr(0, std::min<std::size_t>(t.size(), 80)));
}

// Also clears the settings that normally last from one command to the next, so a run does not
// depend on an earlier one on the same thread.
void Reset_Retrieval() {
  Retrieval_Options = {};
  HKL_Request = {};
  archiver_command = std::string(kArchiverDefault);
  detail::reset_kp3_tables();
}

// A new object for each call starts the counts, status and numor lists empty; the settings outside
// it are reset by run itself.
int Run_Harvolin(std::span<const std::string> args) {
  Harvolin_Run run;
  return run.run(args);
}

}  // namespace reduction::retrieval
