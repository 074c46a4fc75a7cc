// The settings record of quendal and its keyword input file: TITL, FILE,
// SYST, CENT, THRE, NSIG, HKL_, LAMB/WAVE, CELL, POWD, ANGM and DFWH, the
// first four characters of a line in any case.
#include <cctype>
#include <fstream>
#include <string>

#include "foundations/messages.h"
#include "foundations/strings_text.h"
#include "foundations/textio_list_directed.h"
#include "platform/os/os_files.h"
#include "tools/space_group_check/quendal.h"
#include "tools/space_group_check/quendal_internal.h"

namespace quendal {

namespace msg = tavelox::messages;
namespace textio = tavelox::textio;

// Holds the one settings record of the program, resets it and fills it from the keyword file.
// Selection_Settings returns a static built at the first call, so all callers change the same
// record. Read_Input_File settles the crystal system, the centring letter and the file name only
// after the last line, so a later line wins over an earlier one. It reports failure through
// error_flag, which it sets but does not clear.
Selection_Settings_Type& Selection_Settings() noexcept {
  static Selection_Settings_Type settings;
  return settings;
}

// Leaves n_sigma, wavelength, separator and the directories as they are. Initialise_Program relies
// on this, since it sets the separator and directories before the call.
void Set_Default_Settings(Selection_Settings_Type& s) {
  s.reflection_file.clear();
  s.code.clear();
  s.title.clear();
  s.centred_letter = 'y';
  s.max_angle = 40.0f;
  s.n_fwhm = 1.5f;
  s.threshold_percent = 3.0f;
  s.crystal_system = 'M';
  s.powder = false;
  s.cif_file = false;
  s.format_code = 0;
  s.cell_lengths = {0.0f, 0.0f, 0.0f};
  s.cell_angles = {0.0f, 0.0f, 0.0f};
}

void Reset_Quendal() {
  Selection_Settings_Type& s = Selection_Settings();
  // The fresh record brings back the default separator, so this comes before the lines that test
  // and append it.
  s = Selection_Settings_Type{};
  s.working_directory = platform::os::current_directory();
  // The empty test keeps back() from an empty string, where it is undefined. With '/', "/data"
  // becomes "/data/" and "/" stays as it is.
  if (s.working_directory.empty() || s.working_directory.back() != s.separator) s.working_directory += s.separator;
  s.job_directory = s.working_directory;
  Reset_Shell_State();
}

namespace detail {

std::string trim(std::string_view text) {
  // The kept part is [b, e): "  a b " ends with b = 2 and e = 5, giving "a b". A text of blanks
  // alone ends with b == e and gives an empty string.
  std::size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t' || text[b] == '\r' || text[b] == '\n')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r' || text[e - 1] == '\n')) --e;
  return std::string(text.substr(b, e - b));
}

std::string file_part(std::string_view path, char separator) {
  const std::size_t at = path.find_last_of(separator);
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::optional<std::vector<std::string>> read_lines(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  // No value means that the file did not open; an empty file gives an empty vector, which
  // Read_Input_File accepts.
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace detail

namespace {

// The value columns of a keyword line (columns 5 or 6 to the end), as read
// from a 132-character line buffer: left-adjusted.
std::string value_text(const std::string& line, std::size_t first_column) {
  const std::string_view buffer = std::string_view(line).substr(0, std::min<std::size_t>(line.size(), 132));
  // Columns count from 1. A shorter line returns here, since substr beyond the end would throw;
  // "TITL Quartz" with column 6 gives "Quartz".
  if (buffer.size() < first_column) return {};
  return detail::trim(buffer.substr(first_column - 1));
}

// One or more numbers of a keyword line in free format; false (and the
// message naming the file, line and keyword) when they do not read.
template <typename... T>
bool read_numbers(const std::string& text, const std::string& file, int line_number, std::string_view keyword,
                  T*... values) {
  // A refused value only warns: error_flag stays unset and reading goes on. Callers pass a local
  // copy, so the setting keeps its old value.
  const int status = textio::read_list(text, {values...});
  if (status == 0) return true;
  msg::Warning_Box("The value of " + std::string(keyword) + " in line " + std::to_string(line_number) + " of " +
                   file + " cannot be read as a number: " + text);
  return false;
}

}  // namespace

void Read_Input_File() {
  Selection_Settings_Type& s = Selection_Settings();
  const std::string name = detail::trim(s.input_file);
  if (name.empty()) return;
  const std::optional<std::vector<std::string>> lines =
      platform::os::file_exists(name) ? detail::read_lines(name) : std::nullopt;
  if (!lines) {
    msg::Error_Stop_Message("Error opening the file: " + name);
    s.error_flag = 1;
    return;
  }
  // Fallback for a letter outside the list: with 'M' here, "SYST X" shows the alert and ends with
  // 'M' again.
  const char system_before = s.crystal_system;
  int number = 0;
  for (const std::string& line : *lines) {
    ++number;
    // A line with a leading blank or fewer than four characters matches no keyword and is passed
    // over without a message.
    const std::string key = tavelox::strings::Upper_Case_Copy(line.substr(0, std::min<std::size_t>(4, line.size())));
    if (key == "TITL") {
      s.title = value_text(line, 6).substr(0, 80);
    } else if (key == "FILE") {
      s.reflection_file = value_text(line, 6);
    } else if (key == "SYST") {
      const std::string v = value_text(line, 5);
      s.crystal_system = v.empty() ? ' ' : v[0];
    } else if (key == "CENT") {
      const std::string v = value_text(line, 5);
      s.centred_letter = v.empty() ? ' ' : v[0];
    } else if (key == "THRE") {
      float v = s.threshold_percent;
      if (read_numbers(value_text(line, 5), name, number, key, &v)) s.threshold_percent = v;
    } else if (key == "NSIG") {
      float v = s.n_sigma;
      if (read_numbers(value_text(line, 5), name, number, key, &v)) s.n_sigma = v;
    } else if (key == "HKL_") {
      int v = s.format_code;
      if (read_numbers(value_text(line, 6), name, number, key, &v)) s.format_code = v;
    } else if (key == "LAMB" || key == "WAVE") {
      float v = s.wavelength;
      if (read_numbers(value_text(line, 5), name, number, key, &v)) s.wavelength = v;
    } else if (key == "CELL") {
      std::array<float, 6> c{};
      if (read_numbers(value_text(line, 5), name, number, key, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5])) {
        s.cell_lengths = {c[0], c[1], c[2]};
        s.cell_angles = {c[3], c[4], c[5]};
      }
    } else if (key == "POWD") {
      s.powder = true;
    } else if (key == "ANGM") {
      float v = s.max_angle;
      if (read_numbers(value_text(line, 5), name, number, key, &v)) s.max_angle = v;
    } else if (key == "DFWH") {
      float v = s.n_fwhm;
      if (read_numbers(value_text(line, 5), name, number, key, &v)) s.n_fwhm = v;
    }
  }
  if (s.crystal_system == ' ') {
    msg::Alert_Box("Crystallographic system was undefined!");
    s.error_flag = 1;
    return;
  }
  // The cast is needed because toupper is undefined for a negative char.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(s.crystal_system)));
  if (std::string_view("MOTRHC").find(letter) == std::string_view::npos) {
    // The letter is refused and the one before kept: the program goes on.
    msg::Alert_Box(std::string("Illegal crystal system: ") + s.crystal_system);
    s.crystal_system = system_before;
  } else {
    s.crystal_system = letter;
  }
  // A CENT line without a value counts as yes, as does any letter but N; the letter and
  // check_centred leave here in step.
  if (s.centred_letter == ' ') s.centred_letter = 'Y';
  s.centred_letter = static_cast<char>(std::toupper(static_cast<unsigned char>(s.centred_letter)));
  if (s.centred_letter == 'N') {
    s.check_centred = false;
  } else {
    s.centred_letter = 'Y';
    s.check_centred = true;
  }
  s.reflection_file = detail::file_part(s.reflection_file, s.separator);
}

}  // namespace quendal
