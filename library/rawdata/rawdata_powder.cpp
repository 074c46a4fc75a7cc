// Powder numors: the entry that splits the path and picks the instrument's
// reader, and the KP1 to KP5 readers over one skeleton (lines, blocks, layout
// check, header, counts). Every dimension read from a file is checked against
// what the file can hold before an array is made; a faulty block stops the
// reader with the block layer's message (file, block and line).
#include <algorithm>

#include "foundations/strings_text.h"
#include "rawdata/rawdata.h"
#include "rawdata/rawdata_internal.h"

namespace tavelox::rawdata {

namespace detail {

// The block's start and end lines come from Numor_Block_Table, so Locate_Numor_Blocks has to run
// before this and the other read helpers. The block's second number lands in a local and is
// dropped.
void read_r(const Numor_Lines& lines, int occurrence, int& numor_number) {
  int third = 0;
  Read_R_Block(lines, Numor_Block_Table.Start(kBlockR, occurrence), Numor_Block_Table.End(kBlockR, occurrence),
               numor_number, third);
}

// Common first step of the line-based readers. The old error flag is cleared, an empty set of
// lines is reported with the instrument's own message, and the blocks are counted. The count has
// to come before block_counts_are, which compares Numor_Block_Counts.
bool start_numor(const Numor_Lines& lines, std::string_view missing) {
  Numor_Error = false;
  if (lines.size() < 1) {
    set_error(Numor_Error, Numor_Error_Text, missing, textio::trim_right(lines.file_name()));
    return false;
  }
  Count_Numor_Blocks(lines, lines.size());
  return true;
}

// The number is read into a local first, so a block fault leaves the caller's numor_number as it
// was.
bool read_numor_number(const Numor_Lines& lines, int& numor_number) {
  int number = 0;
  read_r(lines, 1, number);
  if (Numor_Block_Fault) return false;
  numor_number = number;
  return true;
}

// Returns the count that Read_A_Block reports; callers use the text only when it is at least 1.
// The buffer is refilled with blanks on each call, so nothing of a previous block stays in a
// reused string.
int read_a(const Numor_Lines& lines, int occurrence, std::string& text, std::size_t length) {
  text.assign(length, ' ');
  int n = 0;
  Read_A_Block(lines, Numor_Block_Table.Start(kBlockA, occurrence), Numor_Block_Table.End(kBlockA, occurrence), n,
               text);
  return n;
}

// The values go to the shared Block_Real_Values with their count in N_Block_Real_Values. The next
// F block replaces them, so a reader copies what it needs before it reads another.
void read_f(const Numor_Lines& lines, int occurrence) {
  Read_F_Block(lines, Numor_Block_Table.Start(kBlockF, occurrence), Numor_Block_Table.End(kBlockF, occurrence));
}

void read_i(const Numor_Lines& lines, int occurrence) {
  Read_I_Block(lines, Numor_Block_Table.Start(kBlockI, occurrence), Numor_Block_Table.End(kBlockI, occurrence));
}

void read_j(const Numor_Lines& lines, int occurrence) {
  Read_J_Block(lines, Numor_Block_Table.Start(kBlockJ, occurrence), Numor_Block_Table.End(kBlockJ, occurrence));
}

// The position v counts from 1. A position past the end of the block gives 0 instead of a stale or
// foreign value: with 48 values read, real_value(49) is 0, so a short header block leaves the
// later fields at zero without an error.
float real_value(int v) noexcept {
  if (v < 1 || v > N_Block_Real_Values || static_cast<std::size_t>(v) > Block_Real_Values.size()) return 0.0f;
  return Block_Real_Values[static_cast<std::size_t>(v - 1)];
}

// Integer twin of real_value with the same rule. A dimension missing from a short header block
// therefore becomes 0, which make_matrix turns into an empty matrix.
int int_value(int v) noexcept {
  if (v < 1 || v > N_Block_Int_Values || static_cast<std::size_t>(v) > Block_Int_Values.size()) return 0;
  return Block_Int_Values[static_cast<std::size_t>(v - 1)];
}

// Padding to 80 characters comes first because substr throws when its start lies past the end of
// the string. Characters 1-4 become Instrm; characters 5-14, three blanks and characters 15-32
// become the 31 characters of Header.
void copy_instrument_header(const std::string& text, Powder_Numor_Type& numor) {
  const std::string t = textio::padded(text, 80);
  numor.Instrm = std::string_view(t).substr(0, 4);
  numor.Header = std::string(t.substr(4, 10)) + "   " + t.substr(14, 18);
}

// Sizes a matrix from dimensions declared in the file and fills it with zeros. Negative dimensions
// count as 0 and give an empty matrix with a true result; on false the error is already set and m
// is untouched, so callers just return.
bool make_matrix(Matrix<float>& m, int rows, int cols, const Numor_Lines& lines, std::string_view what) {
  const std::int64_t r = std::max(rows, 0);
  const std::int64_t c = std::max(cols, 0);
  // No block holds more than ten values on a line of the file.
  const std::int64_t room = static_cast<std::int64_t>(lines.size()) * 10;
  // With 100 lines the room is 1000 values, so 64 x 9 = 576 passes and 64 x 16 = 1024 is refused.
  // The product is formed in 64 bits, where two int factors cannot overflow. Rows and columns are
  // also tested singly, because a huge dimension beside a zero one has the product 0.
  if (r * c > kMaxNumorCells || r * c > room || r > kMaxNumorCells || c > kMaxNumorCells) {
    set_error(Numor_Error, Numor_Error_Text, what, std::string_view(" of "), static_cast<long long>(r),
              std::string_view(" x "), static_cast<long long>(c), std::string_view(" is more than file "),
              std::string_view(lines.file_name()), std::string_view(" holds"));
    return false;
  }
  m.assign(static_cast<std::size_t>(r), static_cast<std::size_t>(c), 0.0f);
  return true;
}

// Numbers outside 0 to 999999 do not fit the six digits, so six asterisks stand in for them in
// messages.
std::string numor_digits(int numor) {
  if (numor < 0 || numor > 999999) return "******";
  return Numor_Text(numor);
}

std::string without_line_feeds(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char c : s)
    if (c != '\n') out += c;
  return out;
}

}  // namespace detail

namespace {

using detail::int_value;
using detail::real_value;

// The I block 1 dimension line, for messages.
int header_i_line() { return Numor_Block_Table.Start(kBlockI, 1) + 1; }

bool block_counts_are(const std::array<int, 7>& expected) { return Numor_Block_Counts == expected; }

std::string_view trimmed(std::string_view s) { return textio::trim_right(s); }

// Skeleton steps 2 and 3 of the file-name forms: the lines, or the
// instrument's file-missing message.
template <typename Record, typename Reader>
void read_file_then(std::string_view file_name, Record& numor, std::string_view missing, Reader reader) {
  // The record is emptied before the file is opened, so a file that cannot be read leaves no
  // values of an earlier numor behind.
  numor = {};
  Numor_Error = false;
  Numor_Lines lines;
  if (!Read_Numor_Lines(file_name, lines)) {
    set_error(Numor_Error, Numor_Error_Text, missing, trimmed(file_name));
    return;
  }
  reader(lines, numor);
}

constexpr std::string_view kMissingKP1 = " Problems trying to read the Numor for KP1 Instrument in file ";
constexpr std::string_view kMissingKP2 = " Problems trying to read the Numor for KP2 Instrument in file ";
constexpr std::string_view kMissingKP3 = " Problems trying to read the Numor for KP3 Instrument in file ";
constexpr std::string_view kMissingKP4 = " Problems trying to read the Numor for KP4 Instrument in file ";
constexpr std::string_view kMissingKP5 = " Problems trying to read the numor for KP5 Instrument in file ";

// The 0.001 factor in 32-bit arithmetic, as the files' thousandths need.
float milli(int v) noexcept { return static_cast<float>(v) * 0.001f; }
float milli(float v) noexcept { return v * 0.001f; }

// Time, monitor, counts and angles of one frame from the last F block.
void frame_values(Powder_Numor_Type& numor, std::size_t j) {
  auto& p = numor.Per_Frame_Values;
  const int n = N_Block_Real_Values;
  // Bounded by both the values read and the rows of the matrix: surplus values are dropped, and
  // rows without a value keep the zero they were created with.
  for (int v = 1; v <= n && static_cast<std::size_t>(v) <= p.rows(); ++v) {
    const float x = real_value(v);
    // Values 2 and 3 are kept as they stand and the others are thousandths: a first value of 60000
    // becomes 60, while a second value of 60000, which the callers take as the monitor, stays
    // 60000.
    p(static_cast<std::size_t>(v - 1), j) = (v == 2 || v == 3) ? x : milli(x);
  }
}

}  // namespace

// ---- Entry

void Read_Powder_Numor(std::string_view file_name, std::string_view instrument_name, Powder_Numor_Type& numor,
                       std::optional<bool> info) {
  numor = {};
  Clear_Error_Numor();
  // A blank file or instrument name is not an error: the caller gets an empty record with the
  // error state cleared.
  if (textio::is_blank(file_name) || textio::is_blank(instrument_name)) return;
  // Only the first four characters after leading blanks decide, in any letter case. " kp1" and
  // "KP1 old" both select KP1, while "KP12" matches no reader and ends in the error below.
  const std::string code = strings::Upper_Case_Copy(textio::trim_left(instrument_name).substr(0, 4));
  // Either separator splits the path, and neither part is cut.
  const std::string_view path = trimmed(file_name);
  const std::size_t slash = path.find_last_of("\\/");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Only the name after the last separator is searched, so a directory with .Z in its name does
  // not make a plain file in it count as compressed.
  if (name.find(".Z") != std::string_view::npos) {
    set_error(Numor_Error, Numor_Error_Text,
              " Numor file is compressed. Please uncompress the numor before to use this routine");
    return;
  }
  const bool header_only = info.value_or(false);
  // The readers take the header-only switch from this shared flag, not from a parameter. It is
  // raised only on request; without one, a flag that is already set stays in force, and the
  // matching line after the dispatch lowers it only when it was raised here.
  if (header_only) Numor_Header_Only = true;
  const std::string_view c = trimmed(code);
  if (c == "KP1")
    Read_Powder_Numor_KP1(path, numor);
  else if (c == "KP2")
    Read_Powder_Numor_KP2(path, numor);
  else if (c == "KP3")
    Read_Powder_Numor_KP3(path, numor);
  else if (c == "KP4")
    Read_Powder_Numor_KP4(path, numor);
  else if (c == "KP5")
    Read_Powder_Numor_KP5(path, numor);
  else
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" Not Implemented for the Powder Instrument name: "),
              trimmed(instrument_name));
  if (header_only) Numor_Header_Only = false;
}

// ---- KP1

void Read_Powder_Numor_KP1(std::string_view file_name, Powder_Numor_Type& numor) {
  read_file_then(file_name, numor, kMissingKP1,
                 [](const Numor_Lines& l, Powder_Numor_Type& r) { Read_Powder_Numor_KP1(l, r); });
}

void Read_Powder_Numor_KP1(const Numor_Lines& lines, Powder_Numor_Type& numor) {
  numor = {};
  if (!detail::start_numor(lines, kMissingKP1)) return;
  const int n = lines.size();
  constexpr std::string_view kLayout = "This numor does not correspond with KP1 Format";
  // The KP2 reader accepts this same set of block counts as its layout 2, so the counts alone do
  // not identify a KP1 numor. The instrument name is therefore tested as well, once the header
  // text is read.
  if (!block_counts_are({1, 2, 1, 1, 2, 0, 0})) {
    set_error(Numor_Error, Numor_Error_Text, kLayout);
    return;
  }
  // Fills the start and end lines that the read helpers look up, so it has to come before the
  // first block is read.
  Locate_Numor_Blocks(lines, n);
  if (!detail::read_numor_number(lines, numor.Numor)) return;
  std::string text;
  if (detail::read_a(lines, 1, text) >= 1) detail::copy_instrument_header(text, numor);
  if (Numor_Block_Fault) return;
  // The comparison works on an upper-case copy, so Instrm keeps the letter case of the file.
  if (strings::Upper_Case_Copy(numor.Instrm.view()).find("KP1") == std::string::npos) {
    set_error(Numor_Error, Numor_Error_Text, kLayout);
    return;
  }
  if (detail::read_a(lines, 2, text) >= 1) numor.Title = std::string_view(text).substr(0, 32);
  if (Numor_Block_Fault) return;
  detail::read_i(lines, 1);
  if (Numor_Block_Fault) return;
  // The positions are those of int_value, counted from 1. N_Angles, N_Frames and N_Data set here
  // later fix the matrix sizes and the length expected of the counts block.
  if (N_Block_Int_Values >= 1) {
    numor.Principal_Angle = int_value(4);
    numor.N_Angles = int_value(5);
    numor.N_Frames = int_value(7);
    numor.N_Data = int_value(24);
  }
  detail::read_f(lines, 1);
  if (Numor_Block_Fault) return;
  if (N_Block_Real_Values >= 1) {
    numor.Scan_Type = "2theta";
    numor.Wave = real_value(18);
    numor.Temp_Setpoint = real_value(46);
    numor.Temp_Regul = real_value(47);
    numor.Temp_Sample = real_value(48);
    numor.Voltmeter = real_value(49);
    numor.Mag_Field = real_value(50);
  }
  // Header-only reading stops before any matrix is made: N_Data and N_Frames are set while Counts
  // and Per_Frame_Values stay empty, and Time and Monitor, which come from the frames, are not
  // filled.
  if (Numor_Header_Only) return;

  const int line = header_i_line();
  if (numor.N_Angles < 0 || numor.N_Angles + 2 > kMaxPerFrameRows) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view("KP1 numor declares "), numor.N_Angles,
              std::string_view(" angles at line "), line, std::string_view(" of "), std::string_view(lines.file_name()));
    return;
  }
  if (!detail::make_matrix(numor.Counts, numor.N_Data, numor.N_Frames, lines, "KP1 counts")) return;
  if (!detail::make_matrix(numor.Per_Frame_Values, numor.N_Angles + 2, numor.N_Frames, lines, "KP1 frame values"))
    return;
  // This replaces the header's integers in the shared storage; the ones needed below are already
  // in the record.
  detail::read_i(lines, 2);
  if (Numor_Block_Fault) return;
  // An empty counts block is accepted: the error state is cleared and the record keeps its header
  // with matrices full of zeros.
  if (N_Block_Int_Values < 1) {
    Clear_Error_Numor();
    return;
  }
  // Each frame is one run of rec integers in the block, formed in 64 bits so that large declared
  // dimensions cannot overflow the sum or the product below.
  const std::int64_t rec = static_cast<std::int64_t>(numor.N_Data) + numor.N_Angles + 2;
  // The block must hold exactly N_Frames such runs, which keeps the pointer arithmetic below
  // inside the values read. With 25 data, 2 angles and 10 frames, rec is 29 and 290 integers are
  // needed.
  if (numor.N_Data < 0 || numor.N_Angles < 0 || numor.N_Frames < 0 ||
      static_cast<std::int64_t>(N_Block_Int_Values) != static_cast<std::int64_t>(numor.N_Frames) * rec) {
    set_error(Numor_Error, Numor_Error_Text, "Counts problems in Numor format for KP1 Instrument");
    return;
  }
  const auto frames = static_cast<std::size_t>(numor.N_Frames);
  const auto urec = static_cast<std::size_t>(rec);
  const auto na = static_cast<std::size_t>(numor.N_Angles);
  const int* v = Block_Int_Values.data();
  float time = 0.0f;
  float monitor = 0.0f;
  for (std::size_t j = 0; j < frames; ++j) {
    const int* r = v + j * urec;
    numor.Per_Frame_Values(0, j) = milli(r[2]);
    numor.Per_Frame_Values(1, j) = static_cast<float>(r[1]);
    numor.Per_Frame_Values(2, j) = milli(r[3]);
    for (std::size_t k = 0; k < static_cast<std::size_t>(numor.N_Data); ++k)
      numor.Counts(k, j) = static_cast<float>(r[na + 2 + k]);
    time += numor.Per_Frame_Values(0, j);
    monitor += numor.Per_Frame_Values(1, j);
  }
  // Time is the total over the frames, whereas Monitor is the mean per frame. The KP3 reader keeps
  // the same convention.
  numor.Time = time;
  numor.Monitor = frames > 0 ? monitor / static_cast<float>(frames) : 0.0f;
}

// ---- KP2

void Read_Powder_Numor_KP2(std::string_view file_name, Powder_Numor_Type& numor) {
  read_file_then(file_name, numor, kMissingKP2,
                 [](const Numor_Lines& l, Powder_Numor_Type& r) { Read_Powder_Numor_KP2(l, r); });
}

void Read_Powder_Numor_KP2(const Numor_Lines& lines, Powder_Numor_Type& numor) {
  numor = {};
  if (!detail::start_numor(lines, kMissingKP2)) return;
  const int n = lines.size();
  int layout = 0;
  if (block_counts_are({1, 2, 1, 2, 2, 0, 0}))
    layout = 1;
  else if (block_counts_are({1, 2, 1, 1, 2, 0, 0}))
    layout = 2;
  else if (block_counts_are({1, 2, 1, 2, 1, 0, 0}))
    layout = 3;
  if (layout == 0) {
    set_error(Numor_Error, Numor_Error_Text, "This numor does not correspond with KP2 Format");
    return;
  }
  Locate_Numor_Blocks(lines, n);
  Init_Powder_Numor(numor);
  numor.Scan_Type = "2theta";
  numor.N_Frames = 1;
  if (!detail::read_numor_number(lines, numor.Numor)) return;
  // The instrument's step changed with its new detector at numor 102577.
  numor.Scan_Step = numor.Numor < 102577 ? 0.2f : 0.1f;
  std::string text;
  if (detail::read_a(lines, 1, text) >= 1) detail::copy_instrument_header(text, numor);
  if (Numor_Block_Fault) return;
  if (detail::read_a(lines, 2, text) >= 1) numor.Title = std::string_view(text).substr(0, 32);
  if (Numor_Block_Fault) return;
  detail::read_i(lines, 1);
  if (Numor_Block_Fault) return;
  if (N_Block_Int_Values >= 1) {
    // Only layout 1 takes N_Data from the header. The other two derive it from the length of the
    // block that holds the counts.
    if (layout == 1) {
      numor.Principal_Angle = int_value(4);
      numor.N_Angles = int_value(5);
      numor.Calc_Angle_Type = int_value(9);
      numor.N_Data = int_value(24);
      // Header values 25 to 31 go to Int_Params 0 to 6.
      for (int i = 0; i < 7; ++i) numor.Int_Params[static_cast<std::size_t>(i)] = int_value(25 + i);
    } else {
      numor.Int_Params[0] = int_value(8);
    }
  }
  detail::read_f(lines, 1);
  if (Numor_Block_Fault) return;
  if (N_Block_Real_Values >= 1) {
    numor.Wave = real_value(18);
    // Layout 3 has a shorter arrangement with the three temperatures at positions 15 to 17 instead
    // of 46 to 48; monitor, time and start angle are taken from here because its second F block
    // holds nothing but counts.
    if (layout == 3) {
      numor.Monitor = real_value(1);
      numor.Time = real_value(2);
      numor.Scan_Start = real_value(3);
      numor.Temp_Setpoint = real_value(15);
      numor.Temp_Regul = real_value(16);
      numor.Temp_Sample = real_value(17);
    } else {
      numor.Temp_Setpoint = real_value(46);
      numor.Temp_Regul = real_value(47);
      numor.Temp_Sample = real_value(48);
      if (layout == 1) {
        numor.Voltmeter = real_value(49);
        numor.Mag_Field = real_value(50);
        numor.Scan_Start = real_value(7);
      }
    }
  }

  if (layout == 1) {
    if (numor.N_Angles < 0 || numor.N_Angles + 4 > kMaxPerFrameRows) {
      set_error(Numor_Error, Numor_Error_Text, std::string_view("KP2 numor declares "), numor.N_Angles,
                std::string_view(" angles at line "), header_i_line(), std::string_view(" of "),
                std::string_view(lines.file_name()));
      return;
    }
    if (!detail::make_matrix(numor.Counts, numor.N_Data, 1, lines, "KP2 counts")) return;
    if (!detail::make_matrix(numor.Per_Frame_Values, numor.N_Angles + 4, 1, lines, "KP2 frame values")) return;
    numor.Monitor = 0.0f;
    numor.Time = 0.0f;
    detail::read_f(lines, 2);
    if (Numor_Block_Fault) return;
    // Unlike the empty counts block of KP1, an empty time and monitor block is an error here.
    if (N_Block_Real_Values < 1) {
      set_error(Numor_Error, Numor_Error_Text,
                std::string_view("Problem reading Time, Monitor, Counts, Angles parameters in Numor:"),
                std::string_view(detail::numor_digits(numor.Numor)));
      return;
    }
    frame_values(numor, 0);
    numor.Time = numor.Per_Frame_Values(0, 0);
    numor.Monitor = numor.Per_Frame_Values.rows() > 1 ? numor.Per_Frame_Values(1, 0) : 0.0f;
    // Time and monitor lie in the F block just read, so header-only reading stops after it. Both
    // matrices exist by now: Counts has N_Data rows, all zero.
    if (Numor_Header_Only) return;
    detail::read_i(lines, 2);
    if (Numor_Block_Fault) return;
    // The header and the block must agree, since the copy below indexes both Counts and
    // Block_Int_Values up to N_Data.
    if (N_Block_Int_Values != numor.N_Data) {
      set_error(Numor_Error, Numor_Error_Text, std::string_view("Problem reading Counts in Numor:"),
                std::string_view(detail::numor_digits(numor.Numor)));
      return;
    }
    for (int k = 0; k < numor.N_Data; ++k) numor.Counts(static_cast<std::size_t>(k), 0) = static_cast<float>(Block_Int_Values[static_cast<std::size_t>(k)]);
  } else if (layout == 2) {
    detail::read_i(lines, 2);
    if (Numor_Block_Fault) return;
    if (N_Block_Int_Values >= 1) {
      // The first three integers are monitor, time and start angle, so a block of 1603 values
      // holds 1600 counts, beginning at position 4. Time and start angle are thousandths; the
      // monitor is not scaled.
      numor.N_Data = N_Block_Int_Values - 3;
      numor.Monitor = static_cast<float>(int_value(1));
      numor.Time = milli(int_value(2));
      numor.Scan_Start = milli(int_value(3));
      // Header-only reading still sets N_Data but leaves out the counts. The size comes from
      // values already read, not from a declared dimension, so make_matrix and its check against
      // the file are not needed.
      if (!Numor_Header_Only && numor.N_Data >= 1) {
        numor.Counts.assign(static_cast<std::size_t>(numor.N_Data), 1, 0.0f);
        for (int k = 0; k < numor.N_Data; ++k) numor.Counts(static_cast<std::size_t>(k), 0) = static_cast<float>(int_value(4 + k));
      }
    }
  } else {
    detail::read_f(lines, 2);
    if (Numor_Block_Fault) return;
    if (N_Block_Real_Values >= 1) {
      // The whole block is counts, so its length is N_Data; they are already reals and are copied
      // unscaled.
      numor.N_Data = N_Block_Real_Values;
      if (!Numor_Header_Only) {
        numor.Counts.assign(static_cast<std::size_t>(numor.N_Data), 1, 0.0f);
        for (int k = 0; k < numor.N_Data; ++k) numor.Counts(static_cast<std::size_t>(k), 0) = Block_Real_Values[static_cast<std::size_t>(k)];
      }
    }
  }
}

// ---- KP3

void Read_Powder_Numor_KP3(std::string_view file_name, Powder_Numor_Type& numor) {
  read_file_then(file_name, numor, kMissingKP3,
                 [](const Numor_Lines& l, Powder_Numor_Type& r) { Read_Powder_Numor_KP3(l, r); });
}

void Read_Powder_Numor_KP3(const Numor_Lines& lines, Powder_Numor_Type& numor) {
  numor = {};
  if (!detail::start_numor(lines, kMissingKP3)) return;
  const int n = lines.size();
  Locate_Numor_Blocks(lines, n);
  std::string text;
  detail::read_a(lines, 1, text);
  if (Numor_Block_Fault) return;
  if (strings::Upper_Case_Copy(std::string_view(text).substr(0, 4)).find("KP3") == std::string::npos) {
    set_error(Numor_Error, Numor_Error_Text, "This numor does not correspond to KP3 Format");
    return;
  }
  if (!detail::read_numor_number(lines, numor.Numor)) return;
  if (detail::read_a(lines, 1, text) >= 1) detail::copy_instrument_header(text, numor);
  // Characters 1-32 of the second A block are the title and characters 73-80 the scan type, which
  // the other readers set to a fixed word.
  if (detail::read_a(lines, 2, text) >= 1) {
    numor.Title = std::string_view(text).substr(0, 32);
    numor.Scan_Type = std::string_view(text).substr(72, 8);
  }
  if (Numor_Block_Fault) return;
  detail::read_i(lines, 1);
  if (Numor_Block_Fault) return;
  if (N_Block_Int_Values >= 1) {
    numor.Principal_Angle = int_value(4);
    numor.N_Angles = int_value(5);
    numor.N_Frames = int_value(7);
    numor.Calc_Angle_Type = int_value(9);
    numor.N_Data = int_value(24);
    for (int i = 0; i < 7; ++i) numor.Int_Params[static_cast<std::size_t>(i)] = int_value(25 + i);
  }
  detail::read_f(lines, 1);
  if (Numor_Block_Fault) return;
  if (N_Block_Real_Values >= 1) {
    numor.Wave = real_value(18);
    numor.Scan_Start = real_value(36);
    numor.Scan_Step = real_value(37);
    numor.Scan_Width = real_value(38);
    numor.Temp_Setpoint = real_value(46);
    numor.Temp_Regul = real_value(47);
    numor.Temp_Sample = real_value(48);
    numor.Voltmeter = real_value(49);
    numor.Mag_Field = real_value(50);
  }
  if (numor.N_Angles < 0 || numor.N_Angles + 3 > kMaxPerFrameRows) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view("KP3 numor declares "), numor.N_Angles,
              std::string_view(" angles at line "), header_i_line(), std::string_view(" of "),
              std::string_view(lines.file_name()));
    return;
  }
  if (!detail::make_matrix(numor.Counts, numor.N_Data, numor.N_Frames, lines, "KP3 counts")) return;
  if (!detail::make_matrix(numor.Per_Frame_Values, numor.N_Angles + 3, numor.N_Frames, lines, "KP3 frame values"))
    return;
  numor.Time = 0.0f;
  numor.Monitor = 0.0f;
  // Without frames there is nothing to sum, and returning here also keeps the mean at the end from
  // dividing by zero.
  if (numor.N_Frames < 1) return;
  const std::string digits = detail::numor_digits(numor.Numor);
  for (int j = 1; j <= numor.N_Frames; ++j) {
    const auto uj = static_cast<std::size_t>(j - 1);
    detail::read_f(lines, j + 1);
    if (Numor_Block_Fault) return;
    // A frame must bring exactly one value for each row of Per_Frame_Values, so no row is left at
    // zero by a short block.
    if (N_Block_Real_Values < 1 || N_Block_Real_Values != numor.N_Angles + 3) {
      set_error(Numor_Error, Numor_Error_Text,
                std::string_view("Problem reading Time, Monitor, Counts, Angles parameters in Frame: "), j,
                std::string_view(" Numor:"), std::string_view(digits));
      return;
    }
    frame_values(numor, uj);
    numor.Time += numor.Per_Frame_Values(0, uj);
    numor.Monitor += numor.Per_Frame_Values(1, uj);
    // Header-only reading ends inside the first pass, so Time and Monitor are then those of frame
    // 1 alone, not the sum and mean over the frames.
    if (Numor_Header_Only) return;
    detail::read_i(lines, j + 1);
    if (Numor_Block_Fault) return;
    if (N_Block_Int_Values != numor.N_Data) {
      set_error(Numor_Error, Numor_Error_Text, std::string_view("Problem reading Counts in Frame: "), j);
      return;
    }
    for (int k = 0; k < numor.N_Data; ++k)
      numor.Counts(static_cast<std::size_t>(k), uj) = static_cast<float>(Block_Int_Values[static_cast<std::size_t>(k)]);
  }
  // Turns the sum into the mean per frame, while Time stays a sum: monitors of 1000, 1000 and 1300
  // give 1100.
  numor.Monitor /= static_cast<float>(numor.N_Frames);
}

// ---- KP4

void Read_Powder_Numor_KP4(std::string_view file_name, Powder_Numor_Type& numor) {
  read_file_then(file_name, numor, kMissingKP4,
                 [](const Numor_Lines& l, Powder_Numor_Type& r) { Read_Powder_Numor_KP4(l, r); });
}

void Read_Powder_Numor_KP4(const Numor_Lines& lines, Powder_Numor_Type& numor) {
  numor = {};
  if (!detail::start_numor(lines, kMissingKP4)) return;
  const int n = lines.size();
  Locate_Numor_Blocks(lines, n);
  std::string text;
  detail::read_a(lines, 1, text);
  if (Numor_Block_Fault) return;
  if (strings::Upper_Case_Copy(std::string_view(text).substr(0, 4)).find("KP4") == std::string::npos) {
    set_error(Numor_Error, Numor_Error_Text, "This numor does not correspond with KP4 Format");
    return;
  }
  // The dimensions are fixed, not read: the nine banks take the place of frames, with 64 cells
  // each. The matrices are made before the header is read, so a header-only record also has them,
  // with Counts all zero.
  numor.N_Frames = 9;
  numor.N_Data = 64;
  numor.Counts.assign(64, 9, 0.0f);
  numor.Per_Frame_Values.assign(9, 9, 0.0f);
  if (!detail::read_numor_number(lines, numor.Numor)) return;
  if (detail::read_a(lines, 1, text) >= 1) {
    detail::copy_instrument_header(text, numor);
    // Instrm is stored in upper case here, unlike in the other readers.
    numor.Instrm = strings::Upper_Case_Copy(numor.Instrm.view());
  }
  if (detail::read_a(lines, 2, text) >= 1) {
    // Both positions count from 1, with 0 for a word not found. "Subtitle" has a small t, so the
    // search for "Title" does not stop inside it.
    const std::size_t t = textio::index(text, "Title");
    const std::size_t u = textio::index(text, "Subtitle");
    if (t >= 1) {
      // Characters t+5 .. u-1 (1-based) of the text.
      const std::size_t from = t + 5;
      // For "Title: Iron Subtitle", t is 1, u is 13 and from is 6, so the piece is the seven
      // characters ": Iron ". If "Subtitle" is absent or comes first, the piece stays empty and so
      // does the title.
      std::string piece;
      if (u >= 1 && u - 1 >= from) piece = text.substr(from - 1, u - from);
      else if (u == 0) piece.clear();
      piece = std::string(textio::trim_left(detail::without_line_feeds(piece)));
      // The title is what follows the first colon, so later colons remain part of it. Without a
      // colon no title is set.
      const std::size_t c = piece.find(':');
      if (c != std::string::npos) numor.Title = textio::trim_right(std::string_view(piece).substr(c + 1));
    }
    numor.Scan_Type = "2Theta";
  }
  if (Numor_Block_Fault) return;
  detail::read_f(lines, 1);
  if (Numor_Block_Fault) return;
  if (N_Block_Real_Values >= 1) {
    numor.Monitor = real_value(1);
    numor.Time = real_value(2);
    numor.Wave = real_value(5);
    numor.Scan_Start = real_value(12);
    // Value 2, the time, is put before value 1, the monitor, so that rows 0 and 1 mean the same as
    // in the other readers. Only the first bank's column is filled; the other eight keep their
    // zeros.
    const std::array<float, 9> bank1{real_value(2),  real_value(1),  real_value(11), real_value(31), real_value(32),
                                     real_value(33), real_value(34), real_value(35), real_value(36)};
    for (std::size_t r = 0; r < 9; ++r) numor.Per_Frame_Values(r, 0) = bank1[r];
  }
  detail::read_f(lines, 2);
  if (Numor_Block_Fault) return;
  if (N_Block_Real_Values >= 1) {
    // The order is sample, regulation, setpoint, the reverse of the temperature values in the
    // other readers.
    numor.Temp_Sample = real_value(1);
    numor.Temp_Regul = real_value(2);
    numor.Temp_Setpoint = real_value(3);
  }
  if (Numor_Header_Only) return;
  for (int b = 1; b <= numor.N_Frames; ++b) {
    detail::read_i(lines, b);
    if (Numor_Block_Fault) return;
    // The copy below runs over a fixed 64 cells, so a block of any other length has to be turned
    // away first.
    if (N_Block_Int_Values != numor.N_Data) {
      set_error(Numor_Error, Numor_Error_Text, std::string_view("Problem reading Counts for Detector "), b,
                std::string_view(" for KP4 Instrument"));
      return;
    }
    for (std::size_t k = 0; k < 64; ++k)
      numor.Counts(k, static_cast<std::size_t>(b - 1)) = static_cast<float>(Block_Int_Values[k]);
  }
}

// ---- KP5

void Read_Powder_Numor_KP5(std::string_view file_name, Powder_Numor_Type& numor) {
  read_file_then(file_name, numor, kMissingKP5,
                 [](const Numor_Lines& l, Powder_Numor_Type& r) { Read_Powder_Numor_KP5(l, r); });
}

void Read_Powder_Numor_KP5(const Numor_Lines& lines, Powder_Numor_Type& numor) {
  numor = {};
  if (!detail::start_numor(lines, kMissingKP5)) return;
  const int n = lines.size();
  if (!block_counts_are({1, 2, 1, 6, 0, 1, 0})) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view("This numor: "), trimmed(lines.file_name()),
              std::string_view(" does not correspond with KP5 Format"));
    return;
  }
  Locate_Numor_Blocks(lines, n);
  Init_Powder_Numor(numor);
  numor.Scan_Type = "2theta";
  numor.N_Frames = 1;
  if (!detail::read_numor_number(lines, numor.Numor)) return;
  std::string text;
  if (detail::read_a(lines, 1, text) >= 1) detail::copy_instrument_header(text, numor);
  if (Numor_Block_Fault) return;
  // The title and sample are found by their labels, not at fixed columns, so a longer buffer of
  // 1024 characters is asked for.
  if (detail::read_a(lines, 2, text, 1024) >= 1) {
    const std::size_t t = textio::index(text, "Title :");
    const std::size_t l = textio::index(text, "Local");
    std::string title;
    // Takes the characters from just after "Title :" up to the second before "Local". For "Title :
    // Iron  Local", t is 1 and l is 15, which gives the six characters " Iron "; the trailing
    // blank is trimmed next. The tests on l come first because these positions are unsigned and l
    // - 2 would wrap round.
    if (t >= 1 && l >= 2 && l - 2 >= t + 7) title = text.substr(t + 6, l - 2 - (t + 7) + 1);
    title = std::string(textio::trim_right(detail::without_line_feeds(title)));
    if (t >= 1) numor.Title = title;
    const std::size_t s = textio::index(text, "SAMPLE             :");
    const std::size_t e = textio::index(text, "Experimentalist");
    if (s >= 1) {
      std::string sample;
      // The label is 20 characters long, so the sample begins at s + 20 counted from 1. It ends
      // two characters before "Experimentalist", by the same rule as the title.
      if (e >= 2 && e - 2 >= s + 20) sample = text.substr(s + 19, e - 2 - (s + 20) + 1);
      sample = std::string(textio::trim_right(detail::without_line_feeds(sample)));
      // The sample goes in front of the title, joined by two hyphens. If the label is there but
      // its end is not found, the sample is empty and the title begins with the hyphens.
      numor.Title = sample + "--" + std::string(numor.Title.trimmed());
    }
  }
  if (Numor_Block_Fault) return;
  detail::read_f(lines, 1);
  if (Numor_Block_Fault) return;
  if (N_Block_Real_Values >= 1) numor.Wave = real_value(4);
  // Of the six F blocks only the first, fifth and sixth are used. Each is copied into the record
  // before the next read replaces the shared values.
  detail::read_f(lines, 5);
  if (Numor_Block_Fault) return;
  if (N_Block_Real_Values >= 1) {
    numor.Monitor = real_value(51);
    numor.Time = real_value(52);
  }
  detail::read_f(lines, 6);
  if (Numor_Block_Fault) return;
  if (N_Block_Real_Values >= 1) {
    numor.Temp_Setpoint = real_value(2);
    numor.Temp_Regul = real_value(3);
    numor.Temp_Sample = real_value(4);
    numor.Scan_Start = real_value(5);
  }
  if (Numor_Header_Only) return;
  detail::read_j(lines, 1);
  if (Numor_Block_Fault) return;
  numor.N_Data = N_Block_Int_Values;
  // An empty counts block ends the read without an error, and this return also keeps the step
  // below from dividing by zero.
  if (N_Block_Int_Values < 1) return;
  // The detector spans 160 degrees.
  numor.Scan_Step = 160.0f / static_cast<float>(N_Block_Int_Values);
  const auto cells = static_cast<std::size_t>(N_Block_Int_Values);
  numor.Counts.assign(cells, 1, 0.0f);
  // With a single column, element k of the storage is cell k, so the counts can be written
  // straight through the pointer.
  float* out = numor.Counts.data();
  for (std::size_t k = 0; k < cells; ++k) out[k] = static_cast<float>(Block_Int_Values[k]);
}

}  // namespace tavelox::rawdata
