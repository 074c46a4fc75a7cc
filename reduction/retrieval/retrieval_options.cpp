// harvolin's command options: the command cut at every "-" outside double
// quotes, each piece read as one option into Retrieval_Options, the
// instruction file read command by command ("&" continues a line) and the
// usage text. Every refusal is written through Error_Stop_Message.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundations/messages.h"
#include "foundations/strings_matrices.h"
#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "rawdata/rawdata.h"
#include "reduction/retrieval/retrieval.h"
#include "reduction/retrieval/retrieval_internal.h"

namespace reduction::retrieval {

namespace textio = tavelox::textio;
namespace strings = tavelox::strings;
namespace messages = tavelox::messages;

namespace {

// Control comes back after the message is written, so the caller has to return false, or go on as
// option_mat does, by itself.
void refuse(std::string_view message) { messages::Error_Stop_Message(message); }

// The numbers of an argument text: count, reals and integer forms; more than
// kMaxOptionNumbers gives count kMaxOptionNumbers + 1.
struct Numbers {
  // Just the first count entries of both arrays hold numbers read from the text; a caller checks
  // count before it uses an index.
  int count = 0;
  // The one spare slot lets a list that is too long show up as a count of 101 instead of looking
  // like a full list of 100.
  std::array<float, kMaxOptionNumbers + 1> values{};
  std::array<int, kMaxOptionNumbers + 1> ints{};
};

// Shared by the options, the matrix file and the piece test in Read_Command_Options. A text
// without numbers gives count 0, which callers treat as a missing argument or as not being a
// number.
Numbers read_numbers(std::string_view text) {
  Numbers n;
  strings::GETNUM(text, n.values, n.ints, n.count);
  // Pins an overlong list to the one count that too_many refuses, so loops up to count stay inside
  // the arrays.
  if (strings::Strings_Error && n.count >= kMaxOptionNumbers + 1) n.count = kMaxOptionNumbers + 1;
  return n;
}

// A leading double quote and one at the last non-blank position become
// blanks; the text is then left-adjusted and trimmed.
std::string unquote(std::string_view text) {
  std::string s(textio::trim(text));
  if (!s.empty() && s.front() == '"') s.front() = ' ';
  // The search comes after the front quote has been blanked, so a text that is just one double
  // quote gives npos here and ends up empty. For "c:\my data" in quotes both quotes go and the
  // inner blank stays.
  const std::size_t last = s.find_last_not_of(' ');
  if (last != std::string::npos && s[last] == '"') s[last] = ' ';
  return std::string(textio::trim(s));
}

// Returns true after writing the message, so callers leave at once. Options that take exactly one
// number may skip this test, since a count of 101 also fails their own check.
bool too_many(const Numbers& n, std::string_view option) {
  if (n.count <= kMaxOptionNumbers) return false;
  refuse(std::string("More than 100 numbers given to the option ") + std::string(option) + "!");
  return true;
}

// Builds a fresh options object, carries over the lasting settings and puts it in place of the old
// one. What is not copied here falls back to its default with each command, among it the
// instrument, the numor blocks, the data directory, the code and the normalisation. A new field in
// the type is therefore reset unless a line is added for it.
void reset_per_command(Retrieval_Options_Type& o) {
  Retrieval_Options_Type fresh;
  // Keep the settings that last from one command to the next.
  fresh.Zero_Shift = o.Zero_Shift;
  fresh.X_Min = o.X_Min;
  fresh.X_Min_Given = o.X_Min_Given;
  fresh.X_Max = o.X_Max;
  fresh.X_Max_Given = o.X_Max_Given;
  // The group size of -add N lasts from command to command, while Add itself and the temperature
  // window Delta_T do not.
  fresh.Add_Block = o.Add_Block;
  fresh.Use_Angles = o.Use_Angles;
  fresh.Use_Permutation = o.Use_Permutation;
  fresh.Percent = o.Percent;
  fresh.UB = o.UB;
  fresh.UB_Wave = o.UB_Wave;
  fresh.UB_Read = o.UB_Read;
  fresh.Wave_Read = o.Wave_Read;
  // Moving is fine because o is overwritten as a whole a few lines below; the flags of earlier
  // commands stay set.
  fresh.Detector_Excluded = std::move(o.Detector_Excluded);
  fresh.N_Excluded_Detectors = o.N_Excluded_Detectors;
  fresh.Cell_Excluded = std::move(o.Cell_Excluded);
  fresh.N_Excluded_Cells = o.N_Excluded_Cells;
  o = std::move(fresh);
  // resize keeps the flags already there and fills new places with false. exclusions indexes these
  // vectors without a check of their size, so they need their full length before an option is
  // read.
  o.Detector_Excluded.resize(kMaxDetectors, false);
  o.Cell_Excluded.resize(kMaxCells, false);
}

constexpr int kMaxNumor = 999999;

// The count of numbers selects the meaning: one numor, a range, a range with a step, or two to
// five ranges. next_piece is needed because a negative third number starts with "-" and has been
// cut off as a piece of its own.
bool option_num(Retrieval_Options_Type& o, std::string_view arg, std::string_view next_piece) {
  const Numbers n = read_numbers(arg);
  if (too_many(n, "-num")) return false;
  if (n.count == 0) return false;
  // Puts the limits in ascending order, so a range typed backwards works: 120360 120345 is stored
  // as 120345 to 120360.
  const auto block = [&](int j, int a, int b) {
    o.Block_Start[static_cast<std::size_t>(j)] = std::min(a, b);
    o.Block_End[static_cast<std::size_t>(j)] = std::max(a, b);
  };
  bool set = false;
  if (n.count == 1) {
    o.N_Blocks = 1;
    block(0, n.ints[0], n.ints[0]);
    o.Step = 1;
    set = true;
  } else if (n.count == 2) {
    o.N_Blocks = 1;
    block(0, n.ints[0], n.ints[1]);
    o.Step = 1;
    set = true;
    // For "-num 100 200 -5" the argument holds just 100 and 200 and next_piece is "-5". Its single
    // number gives Skip_Modulus 5 and sets Skip. If the next piece is an ordinary option such as
    // -dir, its first word is no number and the range stands alone.
    if (!textio::is_blank(next_piece)) {
      std::string rest(next_piece);
      std::string word(textio::trim(rest).size(), ' ');
      strings::Cut_First_Word(rest, nullptr, &word);
      const Numbers k = read_numbers(word);
      if (k.count == 1 && k.ints[0] != 0) {
        o.Skip_Modulus = std::abs(k.ints[0]);
        o.Skip = true;
      }
    }
  } else if (n.count == 3) {
    // An unquoted negative step never gets here, as its minus sign starts a new piece; a third
    // number of 0 is what this stops.
    if (n.ints[2] <= 0) {
      refuse("The step for Numors in -num has to be a positive number!");
      return false;
    }
    o.N_Blocks = 1;
    block(0, n.ints[0], n.ints[1]);
    o.Step = n.ints[2];
    set = true;
  } else if (n.count <= 10 && n.count % 2 == 0) {
    // Four to ten numbers in an even count are read as pairs: 100 110 205 200 gives two blocks,
    // 100 to 110 and 200 to 205. An odd count of 5, 7 or 9 leaves a limit without a partner and is
    // refused below.
    o.N_Blocks = n.count / 2;
    for (int j = 0; j < o.N_Blocks; ++j)
      block(j, n.ints[static_cast<std::size_t>(2 * j)], n.ints[static_cast<std::size_t>(2 * j + 1)]);
    o.Step = 1;
    set = true;
  } else if (n.count <= 10) {
    refuse("The number of blocks for Numors are wrong!");
    return false;
  }
  // A numor's file is named by its number in six digits: one past 999999
  // has no name (it would be written as six asterisks), and a range up to
  // 2^31 had the run report some billion absent numors, one by one.
  if (set) {
    // The blocks are already stored at this point, so after a refusal they hold the rejected
    // numbers and must not be used. Since block() sorts the limits, testing the end against
    // kMaxNumor covers the start too.
    for (int j = 0; j < o.N_Blocks; ++j) {
      if (o.Block_Start[static_cast<std::size_t>(j)] < 1 || o.Block_End[static_cast<std::size_t>(j)] < 1 ||
          o.Block_End[static_cast<std::size_t>(j)] > kMaxNumor) {
        refuse("Numors numbers are not valid!");
        return false;
      }
    }
  }
  return true;
}

// Takes effect at once: besides storing the path it sets the directory of the rawdata module, and
// that stays set even if a later option of the same command is refused.
bool option_dir(Retrieval_Options_Type& o, std::string_view arg) {
  std::string dir = unquote(arg);
  // The separator is added before the test, so the path is checked and stored in the form to which
  // a file name can be appended directly.
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += detail::separator();
  if (dir.empty() || !messages::Folder_Present(tavelox::rawdata::Native_Path(dir))) {
    refuse("  The Directory " + dir + "  doesn't exist!");
    return false;
  }
  o.Data_Directory = dir;
  tavelox::rawdata::Set_Instrument_Directory(std::string_view(dir));
  tavelox::rawdata::Clear_Error_Numor();
  return true;
}

// A bare -add joins all numors. Otherwise the first letter of the first word picks the mode and
// exactly one number must follow: "T 5" sets Delta_T to 5, "N 4" sets Add_Block to 4. Add is set
// last, so a refused form leaves it as it was.
bool option_add(Retrieval_Options_Type& o, std::string_view arg) {
  std::string rest(textio::trim(arg));
  if (rest.empty()) {
    o.Add = true;
    return true;
  }
  std::string word(rest.size(), ' ');
  // Takes the mode word off rest, so that the number is then read from what remains.
  strings::Cut_First_Word(rest, nullptr, &word);
  const char c = word.empty() ? ' ' : word[0];
  const Numbers n = read_numbers(rest);
  if (c == 't' || c == 'T') {
    if (n.count != 1) {
      refuse("The correct format for 'add' is: -add T dT ");
      return false;
    }
    // Holds the window at 0.01 or more, so "-add T 0" gives 0.01.
    o.Delta_T = std::max(n.values[0], 0.01f);
  } else if (c == 'n' || c == 'N') {
    if (n.count != 1) {
      refuse("The correct format for 'add' is: -add N n ");
      return false;
    }
    // A group has at least one numor; "-add N 0" is taken as 1.
    o.Add_Block = std::max(n.ints[0], 1);
  } else {
    refuse("The correct format for 'add' is: -add T dT  or -add N n");
    return false;
  }
  o.Add = true;
  return true;
}

// Returns nothing because a failure here does not refuse the command: the message is written and
// the reading of options goes on.
void option_mat(Retrieval_Options_Type& o, std::string_view arg) {
  std::string name(textio::trim(arg).substr(0, std::min<std::size_t>(textio::trim(arg).size(), 80)));
  if (name.empty()) name = "ubfrom.raf";
  const std::string path = tavelox::rawdata::Native_Path(name);
  if (!textio::file_exists(path)) {
    refuse("  The UB-matrix file does not exist!, Numor UB-matrix will be used ... ");
    return;
  }
  if (textio::open_unit(kMatrixUnit, path, textio::OpenMode::Read) != 0) {
    refuse("  Error reading the UB-matrix!, Numor UB-matrix will be used ... ");
    o.UB_Read = false;
    return;
  }
  // The rows are collected in a local matrix and copied to o.UB after all three have been read, so
  // a short or broken file cannot leave a half-filled matrix in the options.
  Mat3<float> ub{};
  bool ok = true;
  std::string line;
  for (int r = 0; r < 3 && ok; ++r) {
    if (textio::read_record(kMatrixUnit, line) != 0) {
      ok = false;
      break;
    }
    const Numbers n = read_numbers(line);
    // Each row needs at least three numbers; further ones on the line are ignored.
    if (n.count < 3) {
      ok = false;
      break;
    }
    for (int c = 0; c < 3; ++c) ub[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = n.values[static_cast<std::size_t>(c)];
  }
  if (!ok) {
    refuse("  Error reading the UB-matrix!, Numor UB-matrix will be used ... ");
    o.UB_Read = false;
    textio::close_unit(kMatrixUnit);
    return;
  }
  o.UB = ub;
  o.UB_Read = true;
  // The fourth line is optional. Without it, or without a number on it, the matrix is still
  // accepted and UB_Wave and Wave_Read keep their values.
  if (textio::read_record(kMatrixUnit, line) == 0) {
    const Numbers n = read_numbers(line);
    if (n.count >= 1) {
      o.UB_Wave = n.values[0];
      o.Wave_Read = true;
    }
  }
  textio::close_unit(kMatrixUnit);
}

// Exclusion flags of numbers 1..limit; false with a message for any other.
bool exclusions(const Numbers& n, std::vector<bool>& flags, int& count, int limit, std::string_view option,
                std::string_view what) {
  // All numbers are checked before the first flag is set, so a list with one bad number changes
  // nothing.
  for (int k = 0; k < n.count; ++k) {
    const int v = n.ints[static_cast<std::size_t>(k)];
    if (v < 1 || v > limit) {
      refuse(std::string(what) + " number " + std::to_string(v) + " out of range (1 to " + std::to_string(limit) +
             ") in the option " + std::string(option) + "!");
      return false;
    }
  }
  // Numbers are given from 1 and flags are stored from 0: detector 1 is flag 0. Flags are only
  // ever set here, so they add to those of earlier commands.
  for (int k = 0; k < n.count; ++k) flags[static_cast<std::size_t>(n.ints[static_cast<std::size_t>(k)] - 1)] = true;
  count = n.count;
  return true;
}

// One option; false when it is refused.
bool read_option(Retrieval_Options_Type& o, std::string_view name, std::string_view piece, std::string_view arg,
                 std::string_view next_piece) {
  // Accepts exactly one number and leaves v untouched otherwise. It writes a message just for an
  // overlong list; the caller adds the text that fits its option.
  const auto one_number = [&](std::string_view option, float& v) {
    const Numbers n = read_numbers(arg);
    if (too_many(n, option)) return false;
    if (n.count != 1) return false;
    v = n.values[0];
    return true;
  };
  if (name == "-ins") {
    const std::string_view t = textio::trim(arg);
    if (t.empty()) {
      refuse("The instrument name is empty!");
      return false;
    }
    // At most four characters are kept, and the cut can leave a trailing blank: "KP1 x" becomes
    // "KP1 " and then "KP1".
    o.Instrument = std::string(t.substr(0, std::min<std::size_t>(t.size(), 4)));
    o.Instrument = std::string(textio::trim_right(o.Instrument));
    const std::string up = strings::Upper_Case_Copy(o.Instrument);
    // The comparison uses an upper-case copy, so "kp2" is recognised while Instrument keeps the
    // typed spelling. A name in neither list is accepted here and leaves Powder at its default.
    if (up == "KP1" || up == "KP2" || up == "KP3" || up == "KP4" || up == "KP5") o.Powder = true;
    if (up == "KX2" || up == "KX3" || up == "KX5") o.Powder = false;
    return true;
  }
  if (name == "-num") return option_num(o, arg, next_piece);
  if (name == "-dir") return option_dir(o, arg);
  if (name == "-mat") {
    option_mat(o, arg);
    return true;
  }
  if (name == "-ver") {
    o.Verbose = true;
    return true;
  }
  if (name == "-add") return option_add(o, arg);
  if (name == "-cal") {
    const std::string file = unquote(arg);
    if (file.empty() || !textio::file_exists(tavelox::rawdata::Native_Path(file))) {
      refuse("  The calibration file is not found in " + file);
      return false;
    }
    o.Calibration_File = file;
    return true;
  }
  if (name == "-zer") {
    float v = 0.0f;
    // A negative shift must be quoted to survive the cut at "-", so the quotes have to be removed
    // before the number can be read.
    const Numbers n = read_numbers(unquote(arg));
    if (n.count != 1) {
      refuse("A value for the zero shift should be given! (a negative one within double quotes: -zer \"-0.5\")");
      return false;
    }
    v = n.values[0];
    o.Zero_Shift = v;
    return true;
  }
  if (name == "-ang") {
    o.Use_Angles = true;
    return true;
  }
  if (name == "-prm") {
    o.Use_Permutation = true;
    return true;
  }
  if (name == "-fmt") {
    float v = 0.0f;
    if (!one_number("-fmt", v)) {
      refuse("Code not valid for Output Format!");
      return false;
    }
    o.Format_Given = true;
    // v served to check that there is exactly one number; the code itself is taken from the
    // integer form.
    o.Format = read_numbers(arg).ints[0];
    return true;
  }
  if (name == "-yc") {
    const Numbers n = read_numbers(arg);
    if (too_many(n, "-yc") || n.count != 2) return false;
    o.Year = n.ints[0];
    o.Cycle = n.ints[1];
    // A year or cycle outside the limits is not refused here but recorded in the flag: 2010 3
    // makes it true, 2010 7 false, and both store their numbers.
    o.Year_Cycle_Valid = o.Year >= 1973 && o.Cycle >= 1 && o.Cycle <= 6;
    return true;
  }
  if (name == "-dex") {
    const Numbers n = read_numbers(arg);
    // At least two detectors are required, as the usage text says; -cex below is content with one
    // cell.
    if (too_many(n, "-dex") || n.count < 2) return false;
    return exclusions(n, o.Detector_Excluded, o.N_Excluded_Detectors, kMaxDetectors, "-dex", "Detector");
  }
  if (name == "-cex") {
    const Numbers n = read_numbers(arg);
    if (too_many(n, "-cex") || n.count < 1) return false;
    return exclusions(n, o.Cell_Excluded, o.N_Excluded_Cells, kMaxCells, "-cex", "Cell");
  }
  if (name == "-cod") {
    const std::string code = unquote(arg);
    if (code.empty()) {
      refuse("The Codefile is empty!");
      return false;
    }
    // The code is cut to 40 characters after the quotes are gone, so they do not count.
    o.Code = code.substr(0, std::min<std::size_t>(code.size(), 40));
    return true;
  }
  if (name == "-nor" || name == "-tor") {
    float v = 0.0f;
    if (!one_number(name, v)) {
      refuse(name == "-nor" ? "A value for Monitor normalization should be given!"
                            : "A value for Time normalization should be given!");
      return false;
    }
    o.Norm_Value = v;
    // The sign carries the kind of normalisation: "-nor 1000" stores 1000 and "-tor 60" stores
    // -60, while Norm_Value holds the number as typed in both cases. The last of the two options
    // in a command wins.
    o.Signed_Norm_Value = name == "-nor" ? v : -v;
    return true;
  }
  if (name == "-xmin" || name == "-xmax") {
    float v = 0.0f;
    const bool lo = name == "-xmin";
    if (!one_number(name, v)) {
      refuse(lo ? "A value for minimum two-theta should be given!" : "A value for maximum two-theta should be given!");
      return false;
    }
    (lo ? o.X_Min : o.X_Max) = v;
    (lo ? o.X_Min_Given : o.X_Max_Given) = true;
    // The limit is echoed to standard output, and like X_Min_Given or X_Max_Given it stays in
    // force for later commands.
    textio::write_record(textio::kStdOut, std::string(lo ? " => Minimum Twotheta output: " : " => Maximum Twotheta output: ") +
                                              textio::fmt_f(v, 8, 3) + " degrees");
    return true;
  }
  if (name == "-per") {
    float v = 0.0f;
    if (!one_number("-per", v)) {
      refuse("The instruction -per needs a value for percentage of contributing vertical cells for KP3!");
      return false;
    }
    o.Percent = v;
    return true;
  }
  if (name == "-lab") {
    const std::string_view t = textio::trim(arg);
    // Just the first letter is tested, so "T" and "temperature" both switch the label on.
    if (t.empty() || (t[0] != 't' && t[0] != 'T')) {
      refuse("At the moment the only option is -label T");
      return false;
    }
    o.Label = true;
    return true;
  }
  if (name == "-det") {
    float v = 0.0f;
    if (!one_number("-det", v)) {
      refuse("Need the number of detector!");
      return false;
    }
    o.Detector = read_numbers(arg).ints[0];
    return true;
  }
  if (name == "-inf") {
    o.Info = true;
    return true;
  }
  // An unknown option refuses the whole command, and the message quotes the piece so that the user
  // can find it.
  refuse(" Command line: " + std::string(textio::trim(piece)));
  return false;
}

}  // namespace

// Fills the global Retrieval_Options in place, piece by piece, and then checks that the mandatory
// settings are there. After a failure the options can be partly filled, so a caller must look at
// failure before using them.
void Read_Command_Options(std::string_view command, bool& failure) {
  auto& o = Retrieval_Options;
  reset_per_command(o);
  // Set at the start and cleared on the last line, so that each early return counts as a failure
  // without further code.
  failure = true;
  const std::string text(command.substr(0, std::min(command.size(), kCommandLength)));
  std::array<int, kMaxPieces + 1> pos{};
  int count = 0;
  strings::Clear_Error_Strings();
  strings::Locate_Separators(text, '-', pos, count);
  if (count > kMaxPieces) {
    refuse("More than 50 options (\"-\") in the command line!");
    return;
  }
  if (count == 0) {
    refuse("Not valid arguments on the command line");
    return;
  }
  // Positions count from 1, hence the "- 1". In "-ins kp1 -num 5" they are 1 and 10, giving the
  // pieces "-ins kp1 " and "-num 5". Text in front of the first "-" belongs to no piece and is not
  // read.
  for (int k = 0; k < count; ++k) {
    const std::size_t from = static_cast<std::size_t>(pos[static_cast<std::size_t>(k)] - 1);
    const std::size_t to = k + 1 < count ? static_cast<std::size_t>(pos[static_cast<std::size_t>(k + 1)] - 1) : text.size();
    const std::string piece = text.substr(from, to - from);
    std::string next;
    if (k + 1 < count) {
      const std::size_t nfrom = to;
      const std::size_t nto = k + 2 < count ? static_cast<std::size_t>(pos[static_cast<std::size_t>(k + 2)] - 1) : text.size();
      next = text.substr(nfrom, nto - nfrom);
    }
    // In "-num 100 200 -5" the piece "-5" has already been handed to option_num as next; without
    // this skip it would be refused as an unknown option.
    if (read_numbers(piece).count >= 1) continue;  // the tail of a negative number
    std::string rest = piece;
    std::string word(10, ' ');
    strings::Cut_First_Word(rest, nullptr, &word);
    // Just the name is lower-cased; rest keeps its case, which matters for paths and codes.
    const std::string name = strings::Lower_Case_Copy(textio::trim_right(word));
    if (!read_option(o, name, piece, rest, next)) return;
  }
  // These checks wait until the loop is over because the options may come in any order.
  if (textio::is_blank(o.Instrument)) {
    refuse("Instrument name was not provided!");
    return;
  }
  if (o.N_Blocks == 0) {
    refuse("No numors were written!");
    return;
  }
  if (textio::is_blank(o.Data_Directory)) {
    refuse("Directory Data for Numors for Windows System have to be written!");
    return;
  }
  // Comes after the instrument check, so the code taken from it cannot be blank.
  if (textio::is_blank(o.Code)) o.Code = std::string(textio::trim(o.Instrument));
  failure = false;
}

// Collects lines from kInstructionUnit, which must already be open, until one has no "&". Parts
// are joined by a blank and cut to kCommandLength. A blank line ends the instructions when nothing
// has been collected, but completes a command that was being continued.
Instruction_Read Read_Instruction_Command(std::string& command, bool first_command, int& processed_lines) {
  command.clear();
  std::string line;
  for (;;) {
    if (textio::read_record(kInstructionUnit, line) != 0) {
      // Parts collected from continued lines are dropped if the file ends before the command does.
      command.clear();
      // Failing on the very first read means the file gave no command at all, which is an error
      // and closes the unit; later it is the normal end, and the unit is left open.
      if (first_command) {
        messages::Error_Stop_Message(" Problems reading the instructions to run the program!");
        textio::close_unit(kInstructionUnit);
        return Instruction_Read::Unreadable;
      }
      return Instruction_Read::End;
    }
    if (line.size() > kCommandLength) line.resize(kCommandLength);
    // Such a line is not skipped: it ends the instructions, even in the middle of a continued
    // command. The mark counts only in the first column.
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) {
      command.clear();
      return Instruction_Read::End;
    }
    // The first "&" ends the part wherever it stands, inside quotes too, and the text behind it is
    // ignored.
    const std::size_t amp = line.find('&');
    const std::string_view part = textio::trim(std::string_view(line).substr(0, amp == std::string::npos ? line.size() : amp));
    std::string joined(textio::trim(command));
    if (!joined.empty() || !part.empty()) joined += ' ';
    joined += part;
    command = std::string(textio::trim(joined));
    if (command.size() > kCommandLength) command.resize(kCommandLength);
    if (amp != std::string::npos) continue;
    if (textio::is_blank(command)) return Instruction_Read::End;
    // Counts finished commands, not lines of the file: a command spread over four lines adds 1.
    ++processed_lines;
    return Instruction_Read::Command;
  }
}

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. The text repeats limits enforced above, such as five blocks, two numbers for -dex and the
// name ubfrom.raf, so a change there has to be made here too.
const std::vector<std::string>& Usage_Lines() {
  static const std::vector<std::string> lines = {
      " ",
      "  HARVOLIN PROGRAM",
      "  ================",
      " ",
      "  This program retrieves information on the QIV data base or creates corrected files",
      "  from powder diffraction instruments (KP1, KP2, KP3, KP4, KP5) and intensity volumes",
      "  from single-crystal instruments (KX2, KX3, KX5). Running it without arguments shows",
      "  this text. The minimum arguments are the instrument name and the numors.",
      " ",
      "  The arguments may also be read from a file: harvolin -fil file_name. Each line of the",
      "  file is one command; a line ending in \"&\" continues on the next one.",
      " ",
      "  Mandatory arguments",
      "  -ins instrument_name       : KP1, KP2, KP3, KP4, KP5, KX2, KX3, KX5",
      "  -num num1 [num2 [step]]    : numors from num1 to num2 every step numors",
      "                               If step < 0 the multiples of |nstep| are skipped",
      "  -num n1 n2 n3 n4 ...       : up to 5 blocks of numors (2 blocks is the minimum)",
      "  -dir directory             : directory of the numors (between \"\" when it holds blanks or -)",
      " ",
      "  (Optionals):",
      "  -add                       : all numors are added into a single file",
      "  -add T dT                  : numors added within temperature windows of half-width dT",
      "  -add N n                   : n consecutive numors are added into each file",
      "  -cal calibration_file      : detector calibration file",
      "  -zer zero_shift            : zero shift added to the two-theta values",
      "                               (a negative value between \"\": -zer \"-0.5\")",
      "  -xmin tthmin               : minimum two-theta written",
      "  -xmax tthmax               : maximum two-theta written",
      "  -ang                       : angular positions of the calibration file (KP2/KP5)",
      "  -prm                       : permutation of the cells by angular position (KP2/KP5)",
      "  -cod code                  : code of the output files; if not given, the instrument",
      "                               name is used for naming the output files",
      "  -det n                     : the scan of detector n is written (KP4)",
      "  -fil file_name             : the commands are read from the file (see above)",
      "  -fmt n                     : output format: 0 INSTR=0; 1 XYSigma (default);",
      "                               2 INSTR=5 (for KP2/KP5)",
      "  -inf                       : reads only the headers and produces 'info_data_inst.inf'",
      "  -lab T                     : the sample temperature goes into the output file names",
      "  -nor monitor               : counts normalised to this monitor",
      "  -tor time                  : counts normalised to this counting time",
      "  -dex d1 d2 ...             : detectors excluded (at least two numbers)",
      "  -cex c1 c2 ...             : cells (points) excluded from the output files",
      "  -per percent               : percentage of vertical cells of KP3 summed (default 100,",
      "                               all 128 cells; 31.25 means the 40 central cells)",
      "  -yc year cycle             : year with 4 digits and cycle (needs the QIV data base)",
      "  -mat [file]                : UB matrix of single-crystal data read from a file instead",
      "                               of the numor's (default 'ubfrom.raf'): three rows and",
      "                               the wavelength on a fourth line",
      " ",
      "  Examples:",
      " ",
      "  harvolin -ins kp2 -num 120345 120360 -dir c:\\bd_qiv\\data\\kp2 -cod ymn2 -add -fmt 0",
      "     converts the KP2 numors 120345 to 120360 of a local data directory, adds them",
      "     into one file ymn2_0001.dat of the INSTR=0 kind.",
      " ",
      "  harvolin -ins kp3 -num 4500 4520 -dir \\\\server\\qiv\\data\\kp3 -cod test -add -fmt 1",
      "     integrates the KP3 numors 4500 to 4520 of a network share into test_0001.xys.",
      " ",
      "  harvolin -fil run_kp5",
      "     runs the commands of the file run_kp5, which holds these four lines:",
      " ",
      "  -ins kp5 -num 210100 210140 &",
      "  -dir \"c:\\bd_qiv\\data\\kp5\" -cod mnsi -tor 60.0 -zer 2.53 &",
      "  -cal \"c:\\bd_qiv\\calib\\kp5_calib.cal\" -fmt 2 -add N 4 &",
      "  -cex 1 2 3 4 5 6 7 8 1593 1594 1595 1596 1597 1598 1599 1600",
      " ",
      "  The output files are written in the working directory; the run is logged",
      "  in the file harvolin.log.",
      " ",
      "  Options are case-insensitive; paths containing \"-\" must be given between \"\".",
      " "};
  return lines;
}

void Write_Usage() {
  for (const std::string& l : Usage_Lines()) textio::write_record(textio::kStdOut, l);
}

}  // namespace reduction::retrieval
