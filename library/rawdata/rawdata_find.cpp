// Finding a numor in the raw-data store (cycle directories, "data" and
// "data-1", the per-digit sub-directories of six instruments), the reactor
// cycle walk (its year from the platform clock, so tests can fix it), the
// unpacking of compressed numors and the frame-line count of single-crystal
// numors. The archiver starts from an argument vector through the platform's
// process runner; its standard output goes by descriptor into a fresh file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "foundations/strings_text.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_files.h"
#include "platform/os/os_process.h"
#include "rawdata/rawdata.h"
#include "rawdata/rawdata_internal.h"

namespace tavelox::rawdata {

namespace {

// The option -so makes 7z write to standard output, which unpack() directs into its file. A
// command set in its place has to do the same, and it gets the packed file as its last argument.
constexpr std::string_view kDefaultUnpack = "7z e -y -so";

// The name as the store's directories spell it: leading blanks removed, at most eight characters,
// no trailing blanks, small letters. " KP5 " gives "kp5".
std::string instrument_key(std::string_view instrument) {
  return strings::Lower_Case_Copy(textio::trim_right(textio::trim_left(instrument).substr(0, 8)));
}

// Expects a key from instrument_key, since the comparison is with small letters.
bool split_by_digit(std::string_view key) {
  return key == "kp2" || key == "kp5" || key == "kx2" || key == "kx4" || key == "kx5" || key == "ka2";
}

// Store paths are built with backslashes; Native_Path turns them into the platform's form before
// the file system sees them.
bool stored_file_exists(std::string_view stored) { return platform::os::file_exists(Native_Path(stored)); }

// Splits at blanks and tabs only. Quotes have no meaning, so a program path with a blank in it
// becomes two words.
std::vector<std::string> split_words(std::string_view command) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < command.size()) {
    while (i < command.size() && (command[i] == ' ' || command[i] == '\t')) ++i;
    const std::size_t s = i;
    while (i < command.size() && command[i] != ' ' && command[i] != '\t') ++i;
    // Trailing blanks leave an empty last word, which is not kept.
    if (i > s) words.emplace_back(command.substr(s, i - s));
  }
  return words;
}

// Unpacks the compressed numor into a new file of the temporary directory;
// its path, or "" with the error state set.
std::string unpack(const std::string& compressed, std::string_view key, const std::string& numor_text) {
  const auto& s = detail::state();
  // mkstemp needs the six X at the end and overwrites them in place, so name holds the real path
  // afterwards. No separator is put between the directory and the key.
  std::string name = Native_Path(s.Temp_Directory) + std::string(key) + "_" + numor_text + "_XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" Cannot create a file for the unpacked numor in "),
              std::string_view(s.Temp_Directory));
    return {};
  }
  // A copy, so that adding the source path does not change the stored command.
  std::vector<std::string> argv = Unpack_Command_Words();
  std::string source = Native_Path(compressed);
  // A path that an archiver could take for an option is made explicit.
  if (!source.empty() && source.front() == '-') source = "./" + source;
  argv.push_back(source);
  // The archiver writes the numor on its standard output, which goes to the
  // new file only.
  const platform::os::StartResult result = platform::os::start_program_with_output(argv, fd);
  struct stat st {};
  // The size is asked through the descriptor while it is still open. An archiver can end with
  // status 0 and yet write nothing, so the status alone does not decide.
  const bool written = ::fstat(fd, &st) == 0 && st.st_size > 0;
  ::close(fd);
  // Any of the three failures removes the new file, so a failed attempt leaves nothing in the
  // temporary directory. The message names the earliest cause.
  if (!result.started || result.exit_status != 0 || !written) {
    ::unlink(name.c_str());
    if (!result.started)
      set_error(Numor_Error, Numor_Error_Text, std::string_view(" The archiver "), std::string_view(argv.front()),
                std::string_view(" could not be started to unpack "), std::string_view(compressed));
    else if (result.exit_status != 0)
      set_error(Numor_Error, Numor_Error_Text, std::string_view(" Unpacking failed (exit status "), result.exit_status,
                std::string_view(") for "), std::string_view(compressed));
    else
      set_error(Numor_Error, Numor_Error_Text, std::string_view(" Unpacking gave no data for "),
                std::string_view(compressed));
    return {};
  }
  // Remembered so that Discard_Unpacked_Numor can delete the file. There is one such slot, hence
  // one unpacked numor at a time.
  detail::unpacked_copy() = name;
  return name;
}

// A null pointer means that the caller does not want this value.
void assign_out(std::string* out, std::string_view value) {
  if (out != nullptr) *out = value;
}

}  // namespace

// Six digits with leading zeros, so 1234 gives "001234"; a number that does not fit gives six
// stars. File names in the store rely on the fixed width.
std::string Numor_Text(int numor) {
  if (numor < 0 || numor > 999999) return "******";
  std::string t(6, '0');
  // The digits are filled in from the right; places beyond the number's own digits receive 0.
  for (int i = 5; i >= 0; --i) {
    t[static_cast<std::size_t>(i)] = static_cast<char>('0' + numor % 10);
    numor /= 10;
  }
  return t;
}

// Two digits of the year and one of the cycle. Year 2023 and cycle 2 make "2023" and '2', and
// dropping the first two characters leaves "232". A year given as 23 passes through "0023" and
// ends the same, so both forms name the same directory.
std::string Cycle_Text(int year, int cycle) {
  std::string y = (year < 0 || year > 9999) ? std::string("****") : Numor_Text(year).substr(2);
  const char c = (cycle < 0 || cycle > 9) ? '*' : static_cast<char>('0' + cycle);
  return (y + c).substr(2);
}

std::string Numor_Store_Path(int numor, std::string_view instrument, std::string_view cycle_or_dir) {
  const std::string key = instrument_key(instrument);
  const std::string text = Numor_Text(numor);
  std::string sub;
  // The sub-directory goes by the second of the six digits: numor 123456 of kp5 lies in "kp5_2".
  if (split_by_digit(key)) sub = key + "_" + text.substr(1, 1) + "\\";
  return std::string(textio::trim_right(detail::state().Data_Directory)) + std::string(cycle_or_dir) + "\\" + key +
         "\\" + sub + text;
}

void Set_Unpack_Command(std::string_view command) {
  auto& s = detail::state();
  s.Unpack_Command = std::string(command.substr(0, std::min<std::size_t>(command.size(), 512)));
  // The words are split from the shortened text, so both stored forms of the command agree.
  // Setting one without the other would make unpack() run something else than the state shows.
  detail::unpack_words() = split_words(s.Unpack_Command);
}

const std::vector<std::string>& Unpack_Command_Words() noexcept { return detail::unpack_words(); }

// Deletes the file of the last unpacking, if there is one, and forgets its name, so a second call
// does nothing. A path handed out earlier for an unpacked numor is no longer valid after this.
void Discard_Unpacked_Numor() {
  std::string& copy = detail::unpacked_copy();
  if (!copy.empty()) ::unlink(copy.c_str());
  copy.clear();
}

// path receives the file to open and full_path the place in the store, which ends in ".Z" for a
// packed numor. A new search first deletes the file unpacked by the one before, so the caller must
// have finished reading it.
void Find_Numor_File(int numor, std::string_view instrument, std::string& path, std::optional<int> year,
                     std::optional<int> cycle, std::string* full_path) {
  path.clear();
  assign_out(full_path, "");
  Discard_Unpacked_Numor();
  auto& s = detail::state();
  // The defaults are tried only when no data directory is known, and the flag is tested again
  // because they may not exist either.
  if (!s.Data_Directory_Exists) Set_Default_Data_Directories();
  if (!s.Data_Directory_Exists || !s.Temp_Directory_Exists) return;
  if (textio::is_blank(s.Unpack_Command) || detail::unpack_words().empty()) Set_Unpack_Command(kDefaultUnpack);
  // Outside this range Numor_Text gives only stars, so there is no file name to look for; path
  // stays empty.
  if (numor < 0 || numor > 999999) return;
  const std::string key = instrument_key(instrument);
  const std::string text = Numor_Text(numor);

  // One place of the store: the file itself, or (below a cycle) its
  // compressed form unpacked. True when the search ends there.
  auto try_place = [&](std::string_view dir, bool compressed_too) {
    const std::string p = Numor_Store_Path(numor, instrument, dir);
    // Written for each place tried, so it ends at the place where the search stopped.
    assign_out(full_path, p);
    if (stored_file_exists(p)) {
      path = Native_Path(p);
      return true;
    }
    if (!compressed_too) return false;
    const std::string c = p + ".Z";
    if (!stored_file_exists(c)) return false;
    assign_out(full_path, c);
    // The search ends even if unpacking fails. path is then empty, and the error from unpack()
    // stays instead of being replaced by "not found".
    path = unpack(c, key, text);
    return true;
  };

  // A cycle named by the caller is tried first, and only if both year and cycle are given. Then
  // come the two current directories, without packed files, and last the walk through the cycles.
  if (year && cycle && try_place(Cycle_Text(*year, *cycle), true)) return;
  if (try_place("data", false)) return;
  if (try_place("data-1", false)) return;
  s.Cycle_Year = platform::os::local_time().year % 100;
  s.Cycle_Number = 7;
  // Walks back from cycle 7 of the current year to cycle 1 and on to the year before, with 99
  // following 0. In 2024 the order is 247, 246 ... 241, 237 and so on; the last place tried is
  // 731. The position is shared state, so Step_Reactor_Cycle without restart goes on from where
  // this search stopped.
  while (s.Cycle_Year != 72) {
    if (try_place(Cycle_Text(s.Cycle_Year, s.Cycle_Number), true)) return;
    if (s.Cycle_Number == 1) {
      s.Cycle_Number = 7;
      s.Cycle_Year = s.Cycle_Year == 0 ? 99 : s.Cycle_Year - 1;
    } else {
      --s.Cycle_Number;
    }
  }
  path.clear();
  assign_out(full_path, "");
  set_error(Numor_Error, Numor_Error_Text, std::string_view(" Numor "), std::string_view(text),
            std::string_view(" of "), std::string_view(textio::trim_right(instrument)),
            std::string_view(" not found in the raw-data store"));
}

// A restart of true goes to cycle 7 of the current year, an absent one steps back by one cycle,
// and false leaves the position alone and only writes its text. From year 24, cycle 1, a step
// leads to "237".
void Step_Reactor_Cycle(std::string& cycle_text, std::optional<bool> restart) {
  auto& s = detail::state();
  if (restart && *restart) {
    s.Cycle_Year = platform::os::local_time().year % 100;
    s.Cycle_Number = 7;
  } else if (!restart) {
    if (s.Cycle_Number == 1) {
      s.Cycle_Number = 7;
      s.Cycle_Year = s.Cycle_Year == 0 ? 99 : s.Cycle_Year - 1;
    } else {
      --s.Cycle_Number;
    }
  }
  // The text keeps its length but has at least five characters, padded with blanks.
  const std::size_t len = std::max<std::size_t>(cycle_text.size(), 5);
  cycle_text.assign(len, ' ');
  // Year 72 ends the walk, and the blank text tells the caller so.
  if (s.Cycle_Year == 72) return;
  const std::string t = Cycle_Text(s.Cycle_Year, s.Cycle_Number);
  cycle_text.replace(0, t.size(), t);
}

void Count_Numor_Frame_Lines(std::string_view file_name, int& n_header_lines, int& n_frame_lines) {
  Clear_Error_Numor();
  // Starts at 1 because the marker line that opens a frame belongs to it. A marker followed by 300
  // lines before the next marker gives 301.
  n_frame_lines = 1;
  n_header_lines = 0;
  const std::string name(textio::trim_right(file_name));
  std::ifstream in(Native_Path(name));
  if (!in) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" The file "), std::string_view(name),
              std::string_view(" does not exist."));
    return;
  }
  std::string line;
  auto marker = [&line] { return line.size() >= 10 && line.compare(0, 10, "SSSSSSSSSS") == 0; };
  bool found = false;
  // Without a marker each line counts as header, and the count of 1 left for the frame leads to
  // the "no frame" message at the end.
  while (std::getline(in, line)) {
    if (marker()) {
      found = true;
      break;
    }
    ++n_header_lines;
  }
  // True for an empty file and for one whose first line is already a marker.
  if (n_header_lines == 0) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" "), std::string_view(name),
              std::string_view(" has no header."));
    return;
  }
  // Only the first frame is measured; reading stops at the second marker or at the end of the
  // file.
  if (found) {
    while (std::getline(in, line) && !marker()) ++n_frame_lines;
  }
  if (n_frame_lines == 1)
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" "), std::string_view(name),
              std::string_view(" has no frame."));
}

}  // namespace tavelox::rawdata
