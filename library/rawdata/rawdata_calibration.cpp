// Detector calibration files of KP1, KP3, KP4 and KP5 into a Calibration_Type:
// positions in degrees, efficiencies (KP5: their inverses) and the cells in
// use. Every value is checked against the record's shape before it is stored;
// a refusal names the file and the line. Error state: Numor_Error / _Text.
#include <algorithm>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/maths_sort.h"
#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "foundations/textio_numparse.h"
#include "rawdata/rawdata_merge.h"

namespace tavelox::rawdata {

namespace {

using textio::trim_right;

// Each message starts with a blank and carries no file name: start_reader adds ": " and the name
// it was given, the section readers add f.file, and fail_at adds the line number as well.
constexpr std::string_view kKP1File = " Problems reading Calibration File for KP1 Instrument";
constexpr std::string_view kKP3File = " Problems reading Calibration File for KP3 Instrument";
constexpr std::string_view kKP4File = " Problems reading Calibration File for KP4 Instrument";
constexpr std::string_view kKP1Positions = " Problems reading Positions of Detectors for KP1 Instrument";
constexpr std::string_view kKP1Efficiencies = " Problems reading Efficiency values for Detectors of KP1 Instrument";
constexpr std::string_view kKP3Angles = " Problems reading Angles positions for Detectors in KP3 Instrument";
constexpr std::string_view kKP3Zones = " Problems reading Zones values for Detectors in KP3 Instrument";
constexpr std::string_view kKP3ActiveZones = " Problems reading active zones for Detectors in KP3 Instrument";
constexpr std::string_view kKP3Efficiencies = " Problems reading Efficiencies values for Detectors in KP3 Instrument";
constexpr std::string_view kKP4Angles = " Problems reading Angles positions for Detectors in KP4 Instrument";
constexpr std::string_view kKP4Efficiencies = " Problems reading Efficiencies values for Detectors in KP4 Instrument";

// A calibration file in memory: its lines, each cut to 512 characters.
struct Calibration_Lines {
  // The name without trailing blanks, as it was opened; the messages quote it.
  std::string file;
  // Blank lines are kept, so an index here agrees with the line number an editor shows. The index
  // operator does not test its argument; callers compare it with size() first.
  std::vector<std::string> lines;
  int size() const noexcept { return static_cast<int>(lines.size()); }
  // Line i (1-based).
  const std::string& operator[](int i) const noexcept { return lines[static_cast<std::size_t>(i - 1)]; }
};

// Most lines a calibration file may have (a KP3 file has about 2900, a KP5
// file of 10^5 cells a few 10^4).
constexpr std::size_t kMaxCalibrationLines = std::size_t{1} << 21;

// The whole file as lines; false when it is missing, unreadable or too large.
bool read_lines(std::string_view file_name, Calibration_Lines& out) {
  out.file = std::string(trim_right(file_name));
  out.lines.clear();
  // Binary mode keeps the size taken from tellg equal to the number of bytes that read() delivers.
  std::ifstream in(out.file, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff bytes = in.tellg();
  // tellg gives -1 when the seek failed. Both limits are tested before the buffer of that size is
  // allocated.
  if (bytes < 0 || bytes > kMaxCalibrationFileBytes) return false;
  in.seekg(0, std::ios::beg);
  std::string text(static_cast<std::size_t>(bytes), '\0');
  // A short read sets the stream's fail bit and ends here. An empty file skips the read and
  // returns true with no lines, so the callers test size() as well.
  if (bytes > 0 && !in.read(text.data(), bytes)) return false;
  std::size_t start = 0;
  while (start < text.size()) {
    if (out.lines.size() >= kMaxCalibrationLines) return false;
    std::size_t end = text.find('\n', start);
    // The last line may lack its line feed. A line feed at the very end adds no empty line,
    // because start then equals the text size: "a\nb\n" gives two lines, "a\n\nb" three.
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    // Files with CR LF line ends lose the CR here, before the length cut, so it does not take up
    // one of the characters kept.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The line is copied into its own string, since the view points into text, which ends with
    // this function.
    out.lines.emplace_back(line.substr(0, std::min(line.size(), kCalibrationLineLength)));
    start = end + 1;
  }
  return true;
}

// Sets the error with a message, the line number and the file.
void fail_at(std::string_view message, const Calibration_Lines& f, int line) {
  set_error(Numor_Error, Numor_Error_Text, message, std::string_view(" at line "), line, std::string_view(" of "),
            std::string_view(f.file));
}

// The numbers of a line (GETNUM). More than Capacity numbers give Capacity + 1.
template <std::size_t Capacity>
struct Line_Numbers {
  std::array<float, Capacity> values{};
  std::array<int, Capacity> ints{};
  int count = 0;

  // Callers take Capacity one above the count they accept, so that a surplus number shows up: KP1
  // wants 25 and uses 26, a KP3 zone line wants 4 and uses 5.
  explicit Line_Numbers(std::string_view line) {
    strings::GETNUM(line, values, ints, count);
    // An error of GETNUM, whatever its reason, becomes a count that no caller accepts. With
    // Capacity 5 the count is 6, and the test for exactly 4 refuses the line.
    if (strings::Strings_Error) count = static_cast<int>(Capacity) + 1;
    // The failure now lives in count alone. Left standing, the error flag would make the next
    // line's numbers look refused too.
    strings::Clear_Error_Strings();
  }
};

// First line (1-based) holding the marker in small letters; 0 when none.
int find_marker(const Calibration_Lines& f, std::string_view marker) {
  for (int i = 1; i <= f.size(); ++i)
    if (strings::Lower_Case_Copy(f[i]).find(marker) != std::string::npos) return i;
  return 0;
}

// Gives the arrays their full size, with cells as rows and detectors as columns. It has to run
// before the section readers, which store by index and never enlarge anything. What a file leaves
// out keeps the values set here: position 0, efficiency 1.
void shape(Calibration_Type& cal, std::string_view name, int num_det, int num_cells, bool active) {
  cal.Name = name;
  cal.Num_Det = num_det;
  cal.Num_Cells = num_cells;
  cal.Det_Position.assign(static_cast<std::size_t>(num_det), 0.0f);
  cal.Efficiency.assign(static_cast<std::size_t>(num_cells), static_cast<std::size_t>(num_det), 1.0f);
  // KP1, KP4 and KP5 start with their cells in use and take some out later; KP3 starts with none
  // and its zones switch them on.
  cal.Active.assign(static_cast<std::size_t>(num_cells), static_cast<std::size_t>(num_det), active ? 1 : 0);
}

// Cells with a negative efficiency are not used (a zero keeps the cell).
void negative_cells_inactive(Calibration_Type& cal) {
  // Runs after the efficiencies are stored. It can only switch cells off, so a KP3 cell outside
  // its zone stays unused whatever its efficiency. The negative value itself stays in the matrix.
  for (std::size_t c = 0; c < cal.Efficiency.rows(); ++c)
    for (std::size_t d = 0; d < cal.Efficiency.cols(); ++d)
      if (cal.Efficiency(c, d) < 0.0f) cal.Active(c, d) = 0;
}

// Steps 1 to 3 of the KP1, KP3 and KP4 readers.
bool start_reader(std::string_view file_name, Calibration_Type& cal, std::string_view missing,
                  Calibration_Lines& f) {
  // The old calibration, error and flag go before the file is touched, so a failed read cannot
  // leave the previous calibration looking current.
  cal = {};
  Clear_Error_Numor();
  Calibration_Read = false;
  if (!read_lines(file_name, f) || f.size() < 1) {
    set_error(Numor_Error, Numor_Error_Text, missing, std::string_view(": "), trim_right(file_name));
    return false;
  }
  return true;
}

// ---- KP3 sections

bool kp3_angles(const Calibration_Lines& f, Calibration_Type& cal) {
  const int marker = find_marker(f, "angles");
  if (marker == 0) {
    set_error(Numor_Error, Numor_Error_Text, kKP3Angles, std::string_view(": "), std::string_view(f.file));
    return false;
  }
  int n = 0;
  // The angles may be spread over the lines in any number per line. Reading stops once 128 are
  // held, so the text behind them is not parsed; if the file ends sooner, the remaining detectors
  // keep 0 degrees.
  for (int i = marker + 1; i <= f.size() && n < 128; ++i) {
    const Line_Numbers<129> nums(f[i]);
    // A blank line inside the list is an error here, not a gap to skip.
    if (nums.count < 1) {
      fail_at(kKP3Angles, f, i);
      return false;
    }
    // Tested before the first store, so a line is taken whole or not at all: with 120 angles held,
    // a line of ten would make 130 and is refused without writing past the array.
    if (n + nums.count > 128) {
      fail_at(" KP3 calibration: more than 128 detector angles", f, i);
      return false;
    }
    for (int k = 0; k < nums.count; ++k) cal.Det_Position[static_cast<std::size_t>(n++)] = nums.values[static_cast<std::size_t>(k)];
  }
  return true;
}

// Each line holds two cell ranges for a pair of neighbouring detectors. The odd one counts its
// cells 1 to 128, the even one runs on from 129 to 256 in the opposite sense, so cell number z
// there is cell 257 - z. The line "5 120 133 250" switches on cells 5 to 120 of the odd detector
// and 7 to 124 of the even one.
bool kp3_zones(const Calibration_Lines& f, Calibration_Type& cal) {
  const int marker = find_marker(f, "zones");
  if (marker == 0) {
    set_error(Numor_Error, Numor_Error_Text, kKP3Zones, std::string_view(": "), std::string_view(f.file));
    return false;
  }
  int det = 1;  // odd detector of the pair the next line serves
  // det takes the values 1, 3, ... 127, so at most 64 lines are read.
  for (int i = marker + 1; i <= f.size() && det < 128; ++i, det += 2) {
    const Line_Numbers<5> nums(f[i]);
    const auto& z = nums.ints;
    // The outer limits are enough to keep both loops inside 1 to 128. A range given the wrong way
    // round, such as 90 to 20, passes and switches on nothing, because its loop does not run.
    if (nums.count != 4 || z[0] < 1 || z[1] > 128 || z[2] < 129 || z[3] > 256) {
      fail_at(kKP3ActiveZones, f, i);
      return false;
    }
    for (int c = z[0]; c <= z[1]; ++c) cal.Active(static_cast<std::size_t>(c - 1), static_cast<std::size_t>(det - 1)) = 1;
    // The limits swap places because the count is mirrored: 256 becomes cell 1 and 129 becomes
    // cell 128. The even detector is det + 1, hence column det when counted from 0.
    for (int c = 257 - z[3]; c <= 257 - z[2]; ++c) cal.Active(static_cast<std::size_t>(c - 1), static_cast<std::size_t>(det)) = 1;
  }
  return true;
}

// The detectors follow each other without numbers of their own. The length of a line tells where
// one ends: six values continue the detector, two values close it. Detectors that are not closed
// before the file ends keep efficiency 1.
bool kp3_efficiencies(const Calibration_Lines& f, Calibration_Type& cal) {
  const int marker = find_marker(f, "efficiencies");
  if (marker == 0) {
    set_error(Numor_Error, Numor_Error_Text, kKP3Efficiencies, std::string_view(": "), std::string_view(f.file));
    return false;
  }
  std::array<float, 128> buffer;
  // Cells for which a detector gives no value count as efficiency 1. The buffer is filled again
  // after each detector, or a short one would inherit values from the one before.
  buffer.fill(1.0f);
  int held = 0;
  int det = 1;
  for (int i = marker + 1; i <= f.size() && det <= 128; ++i) {
    const Line_Numbers<7> nums(f[i]);
    if (nums.count != 2 && nums.count != 6) {
      fail_at(kKP3Efficiencies, f, i);
      return false;
    }
    // A detector has 128 cells: 21 lines of six and the closing line of two.
    if (held + nums.count > 128) {
      set_error(Numor_Error, Numor_Error_Text, std::string_view(" KP3 calibration: more than 128 efficiencies for detector "),
                det, std::string_view(" at line "), i, std::string_view(" of "), std::string_view(f.file));
      return false;
    }
    for (int k = 0; k < nums.count; ++k) buffer[static_cast<std::size_t>(held++)] = nums.values[static_cast<std::size_t>(k)];
    if (nums.count == 2) {
      const auto d = static_cast<std::size_t>(det - 1);
      // Even detectors are stored back to front, in step with the mirrored zones: their first
      // value goes to cell 128, the cell that zone number 129 stands for.
      for (std::size_t c = 0; c < 128; ++c) cal.Efficiency(c, d) = (det % 2 == 1) ? buffer[c] : buffer[127 - c];
      buffer.fill(1.0f);
      held = 0;
      ++det;
    }
  }
  return true;
}

// ---- KP4 sections

// A KP4 data line: left-adjusted and cut to 80 characters; blank and "#"
// lines are not data.
std::string kp4_data(const std::string& line) {
  // Leading blanks go first, so the 80 characters count from the first visible one and an indented
  // "#" still marks a comment.
  std::string s(textio::trim_left(line));
  if (s.size() > 80) s.resize(80);
  return s;
}
bool kp4_skipped(const std::string& data) { return textio::is_blank(data) || data[0] == '#'; }

bool kp4_angles(const Calibration_Lines& f, Calibration_Type& cal) {
  const int marker = find_marker(f, "angles");
  if (marker == 0) {
    set_error(Numor_Error, Numor_Error_Text, kKP4Angles, std::string_view(": "), std::string_view(f.file));
    return false;
  }
  int det = 0;
  // The stop at nine detectors keeps the loop from running on into the lines behind the angles.
  // With fewer data lines the remaining positions stay 0.
  for (int i = marker + 1; i <= f.size() && det < 9; ++i) {
    const std::string data = kp4_data(f[i]);
    if (kp4_skipped(data)) continue;
    const Line_Numbers<3> nums(data);
    if (nums.count != 2) {
      fail_at(kKP4Angles, f, i);
      return false;
    }
    // The detector follows from the order of the data lines. The first number of the line is
    // needed to make the count two but is not compared with det.
    cal.Det_Position[static_cast<std::size_t>(det++)] = nums.values[1];
  }
  return true;
}

bool kp4_efficiencies(const Calibration_Lines& f, Calibration_Type& cal) {
  // The short marker finds "Efficiency" as well as "EFFICIENCIES".
  const int marker = find_marker(f, "effic");
  if (marker == 0) {
    set_error(Numor_Error, Numor_Error_Text, kKP4Efficiencies, std::string_view(": "), std::string_view(f.file));
    return false;
  }
  // This section runs to the end of the file, so any later line that is neither blank nor a "#"
  // line must hold detector, cell and efficiency. The triples may come in any order; for a cell
  // given twice the later line wins, and a cell not given keeps 1.
  for (int i = marker + 1; i <= f.size(); ++i) {
    const std::string data = kp4_data(f[i]);
    if (kp4_skipped(data)) continue;
    const Line_Numbers<4> nums(data);
    if (nums.count != 3) {
      fail_at(kKP4Efficiencies, f, i);
      return false;
    }
    const int det = nums.ints[0];
    const int cell = nums.ints[1];
    // Both numbers become matrix indices below, so they are tested first, each with a message that
    // shows the offending value.
    if (det < 1 || det > 9) {
      set_error(Numor_Error, Numor_Error_Text, std::string_view(" KP4 calibration: detector "), det,
                std::string_view(" outside 1-9 at line "), i, std::string_view(" of "), std::string_view(f.file));
      return false;
    }
    if (cell < 1 || cell > 64) {
      set_error(Numor_Error, Numor_Error_Text, std::string_view(" KP4 calibration: cell "), cell,
                std::string_view(" outside 1-64 at line "), i, std::string_view(" of "), std::string_view(f.file));
      return false;
    }
    cal.Efficiency(static_cast<std::size_t>(cell - 1), static_cast<std::size_t>(det - 1)) = nums.values[2];
  }
  return true;
}

// ---- KP5: free-format numbers over lines

// Reads count numbers into out from line *line on (1-based, as many per line
// as there are); *line becomes the line after the one holding the last
// number. False at a word that is not a number or when the lines run out.
bool free_numbers(const Calibration_Lines& f, int& line, std::span<float> out) {
  std::size_t n = 0;
  while (n < out.size()) {
    if (line > f.size()) return false;
    // The line counts as used before its numbers are read, so numbers left over on it are dropped
    // and the next call begins on a new line. Five values from lines of four take two lines and
    // ignore three numbers of the second.
    const std::string& s = f[line++];
    std::size_t p = 0;
    while (n < out.size()) {
      // A run of blanks, tabs and commas separates like a single one, so "1, 2" and "1,,2" both
      // give two numbers. A blank line gives none and is passed over.
      p = s.find_first_not_of(" \t,", p);
      if (p == std::string::npos) break;
      // The last word of a line has no separator behind it; find_first_of then gives npos, which
      // min turns into the end of the line.
      const std::size_t q = std::min(s.find_first_of(" \t,", p), s.size());
      const auto v = textio::parse_float(std::string_view(s).substr(p, q - p));
      if (!v) return false;
      out[n++] = *v;
      p = q;
    }
  }
  return true;
}

}  // namespace

// Clears what the readers leave outside the Calibration_Type: the flag of a complete read and the
// sort index, which the KP5 reader alone fills.
void Reset_Rawdata_Merge() {
  Calibration_Read = false;
  Calib_Sort_Index = {};
}

void Read_Calibration_File(std::string_view file_name, std::string_view instrument, Calibration_Type& cal) {
  // The chosen reader clears these again. Here it matters for an unknown instrument, which must
  // return an empty calibration and its own error only.
  cal = {};
  Clear_Error_Numor();
  // Small letters and trailing blanks in the instrument name are accepted: "kp3  " selects KP3.
  const std::string code = strings::Upper_Case_Copy(trim_right(instrument));
  if (code == "KP1") {
    Read_Calibration_KP1(file_name, cal);
  } else if (code == "KP3") {
    Read_Calibration_KP3(file_name, cal);
  } else if (code == "KP4") {
    Read_Calibration_KP4(file_name, cal);
  } else if (code == "KP5") {
    Read_Calibration_KP5(file_name, cal);
  } else {
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" Problems reading Calibration File for "),
              trim_right(instrument), std::string_view(" Instrument"));
  }
}

void Read_Calibration_KP1(std::string_view file_name, Calibration_Type& cal) {
  Calibration_Lines f;
  if (!start_reader(file_name, cal, kKP1File, f)) return;
  shape(cal, "KP1", 25, 1, true);
  // A file of fewer lines reads blank lines there, which hold no numbers.
  const Line_Numbers<26> positions(f.size() >= 2 ? std::string_view(f[2]) : std::string_view());
  if (positions.count != 25) {
    fail_at(kKP1Positions, f, 2);
    return;
  }
  std::copy_n(positions.values.begin(), 25, cal.Det_Position.begin());
  const Line_Numbers<26> effic(f.size() >= 3 ? std::string_view(f[3]) : std::string_view());
  if (effic.count != 25) {
    fail_at(kKP1Efficiencies, f, 3);
    return;
  }
  for (std::size_t d = 0; d < 25; ++d) cal.Efficiency(0, d) = effic.values[d];
  negative_cells_inactive(cal);
  // Set last, so that each early return above leaves it false.
  Calibration_Read = true;
}

void Read_Calibration_KP3(std::string_view file_name, Calibration_Type& cal) {
  Calibration_Lines f;
  if (!start_reader(file_name, cal, kKP3File, f)) return;
  shape(cal, "KP3", 128, 128, false);
  // The first section that fails ends the chain, so its message is not overwritten by a later one.
  if (!kp3_angles(f, cal) || !kp3_zones(f, cal) || !kp3_efficiencies(f, cal)) {
    // A partly read calibration is not handed out. The arrays are emptied, while Name, Num_Det and
    // Num_Cells stay as shape() set them.
    cal.Det_Position = {};
    cal.Efficiency = {};
    cal.Active = {};
    return;
  }
  // Comes after the zones, so a cell inside an active zone is still taken out when its efficiency
  // is negative.
  negative_cells_inactive(cal);
  Calibration_Read = true;
}

void Read_Calibration_KP4(std::string_view file_name, Calibration_Type& cal) {
  Calibration_Lines f;
  if (!start_reader(file_name, cal, kKP4File, f)) return;
  // Nine detectors of 64 cells; the efficiency lines are checked against the same two limits
  // before they are stored.
  shape(cal, "KP4", 9, 64, true);
  if (!kp4_angles(f, cal) || !kp4_efficiencies(f, cal)) {
    cal.Det_Position = {};
    cal.Efficiency = {};
    cal.Active = {};
    return;
  }
  negative_cells_inactive(cal);
  Calibration_Read = true;
}

void Read_Calibration_KP5(std::string_view file_name, Calibration_Type& cal) {
  // The same clearing as in start_reader, repeated here because the message below puts the file
  // name before the instrument, an order start_reader cannot give.
  cal = {};
  Clear_Error_Numor();
  Calibration_Read = false;
  const std::string_view name = trim_right(file_name);
  Calibration_Lines f;
  if (!read_lines(file_name, f) || f.size() < 1) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" Problems reading Calibration File: "), name,
              std::string_view(", for KP5 Instrument"));
    return;
  }
  const std::string_view first = std::string_view(f[1]).substr(0, std::min<std::size_t>(f[1].size(), 160));
  const std::size_t open = first.find('(');
  const std::size_t close = first.find(')');
  std::optional<int> n;
  // The count is the first free-format item there: "(1600 cells)" gives 1600.
  if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
    const std::string_view inside = textio::trim(first.substr(open + 1, close - open - 1));
    n = textio::parse_int(inside.substr(0, std::min(inside.find_first_of(" \t,"), inside.size())));
  }
  // Tested before shape() allocates, so a wrong count in the file cannot ask for an unlimited
  // amount of memory.
  if (!n || *n < 1 || *n > kMaxCalibrationCells) {
    set_error(Numor_Error, Numor_Error_Text,
              std::string_view(" Problem reading the number of points of the KP5 detector in calibration file: "), name);
    return;
  }
  // Each cell is treated as a detector of its own with a single cell, so the matrices have one row
  // and n columns.
  shape(cal, "KP5", *n, 1, true);
  Calib_Sort_Index.assign(static_cast<std::size_t>(*n), 0);
  int line = 2;
  if (!free_numbers(f, line, cal.Det_Position)) {
    set_error(Numor_Error, Numor_Error_Text,
              std::string_view(" Problem reading cell positions of KP5 detector in calibration file: "), name);
    return;
  }
  // With a single row the n efficiencies lie side by side, so free_numbers can write straight into
  // the matrix.
  std::span<float> effic(cal.Efficiency.data(), static_cast<std::size_t>(*n));
  if (!free_numbers(f, line, effic)) {
    set_error(Numor_Error, Numor_Error_Text,
              std::string_view(" Problem reading efficiencies of KP5 detector in calibration file: "), name);
    return;
  }
  maths::SORT_R(cal.Det_Position, *n, Calib_Sort_Index);
  // SORT_R numbers the cells from 1; the index is kept from 0, like the arrays it points into.
  for (int& k : Calib_Sort_Index) --k;
  for (std::size_t c = 0; c < effic.size(); ++c) {
    // Zero is excluded here as well, unlike in negative_cells_inactive, because its inverse would
    // be infinite. Such a cell keeps the value read and is marked unused; the others are inverted,
    // so 0.8 becomes 1.25.
    if (effic[c] <= 0.0f)
      cal.Active(0, c) = 0;
    else
      effic[c] = 1.0f / effic[c];
  }
  Calibration_Read = true;
}

}  // namespace tavelox::rawdata
