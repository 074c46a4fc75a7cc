// Single-crystal numors read whole: the entry that picks the instrument's
// reader, the header shared with the KX5 reader, and the KX2, KX3 and KA2
// frame loops. The frame and pixel counts of the header are checked against
// what the file can hold before the frame arrays are made; a faulty block
// stops the reader with the block layer's message (file, block and line).
#include <algorithm>

#include "foundations/strings_text.h"
#include "rawdata/rawdata.h"
#include "rawdata/rawdata_internal.h"
#include "rawdata/rawdata_sxtal.h"

namespace tavelox::rawdata {

namespace {

using detail::int_value;
using detail::real_value;

// Turns a KX2, KX3 or KA2 numor into a record of header fields, pixel counts and per-frame values,
// and passes KX5 requests to their own reader. A file name becomes lines in read_file_then; the
// file entries and the in-memory entries both end in read_whole, steered by one row of rules per
// instrument. The block readers leave their results in shared block values and a shared fault
// flag, so each result has to be used, and the flag tested, before the next block of that kind is
// read. A read that stops early can leave the record partly filled.
constexpr std::string_view kTimeMonitor = "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: ";
constexpr std::string_view kFrameCounts = "Problem reading Counts in the Frame: ";

float milli(float v) noexcept { return v * 0.001f; }

// The three whole-file instruments differ in their tests and frame rule.
enum class Frame_Rule { Free, Exact };
// The views refer to string literals, which live as long as the program.
struct Instrument_Rules {
  // Looked for in the first A block, and also put at the start of size messages.
  std::string_view code;
  std::string_view missing;
  std::string_view layout;
  std::string_view point_detector;  // "" when the instrument has no such test
  // Free takes a frame with no values or with at least four; Exact wants N_Angles + 3, so 4 angles
  // need 7 values.
  Frame_Rule frames;
  // When true, one frame of six or more values, thus three or more angles, makes the whole numor a
  // q-scan.
  bool frames_mark_q_scan;
};

constexpr Instrument_Rules kKX2{"KX2", " Problems trying to read the Numor for KX2 Instrument in file ",
                                "This numor does not correspond with KX2 Format", "", Frame_Rule::Free, true};
constexpr Instrument_Rules kKX3{"KX3", " Problems trying to read the Numor for KX3 Instrument in file ",
                                "This numor does not correspond with KX3 Format",
                                "This numor was made using Point detector in the KX3 Instrument", Frame_Rule::Free,
                                true};
// KA2 frames don't change the scan type, yet a blank type in the header still becomes q-scan,
// because read_whole asks for that whatever the instrument.
constexpr Instrument_Rules kKA2{"KA2", " Problems trying to read the Numor for KA2 Instrument in file ",
                                "This numor does not correspond with KA2 Format",
                                "This numor was made using Point detector in the KA2 Instrument", Frame_Rule::Exact,
                                false};

void time_monitor_error(int frame, int numor) {
  set_error(Numor_Error, Numor_Error_Text, kTimeMonitor, frame, std::string_view(", Numor:"),
            std::string_view(detail::numor_digits(numor)));
}

// Column f of Per_Frame_Values from the last F block's m values: time and
// angles in thousandths, monitor and total count as they stand. Values past
// the column's rows are cut.
void store_frame_values(SXTAL_Numor_Type& numor, std::size_t f, int m) {
  auto& p = numor.Per_Frame_Values;
  const int rows = static_cast<int>(p.rows());
  // Values count from 1 and rows from 0: a block of 12345, 1000, 52, 20500 gives the column
  // 12.345, 1000, 52, 20.5. A block shorter than the column leaves the remaining rows untouched.
  for (int v = 1; v <= std::min(m, rows); ++v) {
    const float x = real_value(v);
    p(static_cast<std::size_t>(v - 1), f) = (v == 2 || v == 3) ? x : milli(x);
  }
}

void read_whole(const Numor_Lines& lines, SXTAL_Numor_Type& numor, const Instrument_Rules& rules) {
  // Resetting first keeps values of an earlier numor out of the record when the read stops early.
  numor = {};
  if (!detail::start_numor(lines, rules.missing)) return;
  // The read_a, read_i and read_f helpers take a block's ordinal, not its lines, so the block
  // table must be built before the first of them.
  Locate_Numor_Blocks(lines, lines.size());
  std::string text;
  detail::read_a(lines, 1, text);
  if (Numor_Block_Fault) return;
  // The code may stand anywhere in the first four characters: "KX2 " and " KX2" both pass.
  if (std::string_view(text).substr(0, 4).find(rules.code) == std::string_view::npos) {
    set_error(Numor_Error, Numor_Error_Text, rules.layout);
    return;
  }
  if (!detail::read_sxtal_header(lines, numor, "q-scan", rules.point_detector)) return;
  if (Numor_Header_Only) return;

  // A frame column needs three rows besides the angles, for time, monitor and total count.
  if (numor.N_Angles + 3 > kMaxPerFrameRows) {
    set_error(Numor_Error, Numor_Error_Text, rules.code, std::string_view(" numor declares "), numor.N_Angles,
              std::string_view(" angles at line "), Numor_Block_Table.Start(kBlockI, 1) + 2, std::string_view(" of "),
              std::string_view(lines.file_name()));
    return;
  }
  const std::string what_counts = std::string(rules.code) + " counts";
  const std::string what_values = std::string(rules.code) + " frame values";
  if (!detail::make_matrix(numor.Counts, numor.N_Data, numor.N_Frames, lines, what_counts)) return;
  if (!detail::make_matrix(numor.Per_Frame_Values, numor.N_Angles + 3, numor.N_Frames, lines, what_values)) return;

  // Held back until the loop ends, so an error in a later frame returns with the header's scan
  // type still in place.
  bool q_scan = false;
  // A negative count cast straight to size_t would become a huge loop bound.
  const auto n_data = static_cast<std::size_t>(std::max(numor.N_Data, 0));
  for (int f = 1; f <= numor.N_Frames; ++f) {
    const auto col = static_cast<std::size_t>(f - 1);
    detail::read_f(lines, f + 1);
    if (Numor_Block_Fault) return;
    const int m = N_Block_Real_Values;
    if (rules.frames == Frame_Rule::Exact) {
      if (m != numor.N_Angles + 3) {
        time_monitor_error(f, numor.Numor);
        return;
      }
      store_frame_values(numor, col, m);
    } else if (m >= 1) {
      // One to three values leave no angle and are refused. An empty F block skips this branch
      // altogether, and the frame's counts are still read.
      if (m <= 3) {
        time_monitor_error(f, numor.Numor);
        return;
      }
      store_frame_values(numor, col, m);
      if (m >= 6 && rules.frames_mark_q_scan) q_scan = true;
    }
    detail::read_i(lines, f + 1);
    if (Numor_Block_Fault) return;
    // This equality also keeps the copy below within Block_Int_Values.
    if (N_Block_Int_Values != numor.N_Data) {
      set_error(Numor_Error, Numor_Error_Text, kFrameCounts, f);
      return;
    }
    // Fetched again for each frame, since refilling the vector can move its storage.
    const int* v = Block_Int_Values.data();
    // A float holds whole numbers exactly up to 16777216; larger counts may be rounded.
    for (std::size_t k = 0; k < n_data; ++k) numor.Counts(k, col) = static_cast<float>(v[k]);
  }
  if (q_scan) numor.Scan_Type = "q-scan";
}

// The record and the error flag are cleared before the file is opened, so a failed open leaves an
// empty record. The lines live only until the reader returns; nothing in the record may refer to
// them.
template <typename Reader>
void read_file_then(std::string_view file_name, SXTAL_Numor_Type& numor, std::string_view missing, Reader reader) {
  numor = {};
  Numor_Error = false;
  Numor_Lines lines;
  if (!Read_Numor_Lines(file_name, lines)) {
    set_error(Numor_Error, Numor_Error_Text, missing, textio::trim_right(file_name));
    return;
  }
  reader(lines, numor);
}

}  // namespace

namespace detail {

bool read_sxtal_header(const Numor_Lines& lines, SXTAL_Numor_Type& numor, std::string_view blank_scan,
                       std::string_view point_detector) {
  if (!read_numor_number(lines, numor.Numor)) return false;
  std::string text;
  if (read_a(lines, 1, text) >= 1) {
    // Padding comes first because substr throws when its start lies past the end of a short text.
    const std::string t = textio::padded(text, 80);
    numor.Instrm = std::string_view(t).substr(0, 4);
    numor.Header = t.substr(4, 10) + "   " + t.substr(14, 18);
  }
  if (Numor_Block_Fault) return false;
  if (read_a(lines, 2, text) >= 1) {
    const std::string t = textio::padded(text, 80);
    numor.Title = textio::trim_right(std::string_view(t).substr(0, 60));
    numor.Scan_Type = std::string_view(t).substr(72, 8);
    if (numor.Scan_Type.blank() && !blank_scan.empty()) numor.Scan_Type = blank_scan;
  }
  if (Numor_Block_Fault) return false;
  read_i(lines, 1);
  if (Numor_Block_Fault) return false;
  if (N_Block_Int_Values >= 1) {
    if (!point_detector.empty() && int_value(2) != 2) {
      set_error(Numor_Error, Numor_Error_Text, point_detector);
      return false;
    }
    numor.Principal_Angle = int_value(4);
    numor.N_Angles = int_value(5);
    numor.N_Frames = int_value(7);
    numor.Calc_Angle_Type = int_value(9);
    numor.N_Data = int_value(24);
    for (int i = 0; i < 7; ++i) numor.Int_Params[static_cast<std::size_t>(i)] = int_value(25 + i);
  }
  read_f(lines, 1);
  if (Numor_Block_Fault) return false;
  if (N_Block_Real_Values >= 1) {
    for (int i = 0; i < 3; ++i) numor.HKL_Min[static_cast<std::size_t>(i)] = real_value(1 + i);
    for (int i = 0; i < 5; ++i) numor.Angles[static_cast<std::size_t>(i)] = real_value(4 + i);
    // The matrix lies row by row in reals 9 to 17: i = 1, j = 1 gives 3 + 1 + 5 = 9, and i = 3, j
    // = 3 gives 9 + 3 + 5 = 17.
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j)
        numor.UB[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)] = real_value(3 * i + j + 5);
    numor.Wave = real_value(18);
    for (int i = 0; i < 3; ++i) {
      numor.HKL_Max[static_cast<std::size_t>(i)] = real_value(22 + i);
      numor.Delta_HKL[static_cast<std::size_t>(i)] = real_value(25 + i);
    }
    numor.Extra_Real = real_value(30);
    numor.Scan_Start = real_value(36);
    numor.Scan_Step = real_value(37);
    numor.Scan_Width = real_value(38);
    numor.Preset = real_value(39);
    numor.Coupling_Factor = real_value(43);
    numor.Temp_Setpoint = real_value(46);
    numor.Temp_Regul = real_value(47);
    numor.Temp_Sample = real_value(48);
    numor.Voltmeter = real_value(49);
    numor.Mag_Field = real_value(50);
  }
  return true;
}

}  // namespace detail

// ---- Entry

void Read_SXTAL_Numor(std::string_view file_name, std::string_view instrument, SXTAL_Numor_Type& numor,
                      std::optional<bool> info, std::optional<std::span<const int>> frames) {
  // Errors are cleared before the blank test, so a blank name or instrument returns with no error
  // and the record untouched.
  Clear_Error_Numor();
  if (textio::is_blank(file_name) || textio::is_blank(instrument)) return;
  // " kx2" becomes "KX2", while "KX25" keeps its fourth character and ends in the not-implemented
  // message.
  const std::string code = strings::Upper_Case_Copy(textio::trim_left(instrument).substr(0, 4));
  const std::string_view path = textio::trim_right(file_name);
  // Only the file's own name tells a compressed numor, not a folder's.
  const std::size_t slash = path.find_last_of("\\/");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The capital ".Z" is refused anywhere in the name, not just at its end; "run.Z/012345" passes
  // because only "012345" is searched.
  if (name.find(".Z") != std::string_view::npos) {
    set_error(Numor_Error, Numor_Error_Text,
              " Numor file is compressed. Please uncompress the numor before to use this routine");
    return;
  }
  const bool header_only = info.value_or(false);
  // The flag is shared by the module. Without info true it is left as the caller set it.
  if (header_only) Numor_Header_Only = true;
  const std::string_view c = textio::trim_right(code);
  if (c == "KX2")
    Read_SXTAL_Numor_KX2(path, numor);
  else if (c == "KX3")
    Read_SXTAL_Numor_KX3(path, numor);
  else if (c == "KA2")
    Read_SXTAL_Numor_KA2(path, numor);
  else if (c == "KX5")
    Read_SXTAL_Numor_KX5(path, numor, frames);
  else
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" Not Implemented for the SXTAL Instrument name: "),
              textio::trim_right(instrument));
  // Put back to false so that later reads fetch their frames again.
  if (header_only) Numor_Header_Only = false;
}

// A direct call passes by the blank and ".Z" tests of Read_SXTAL_Numor, and obeys
// Numor_Header_Only as it stands.
void Read_SXTAL_Numor_KX2(std::string_view file_name, SXTAL_Numor_Type& numor) {
  read_file_then(file_name, numor, kKX2.missing,
                 [](const Numor_Lines& l, SXTAL_Numor_Type& r) { read_whole(l, r, kKX2); });
}
void Read_SXTAL_Numor_KX3(std::string_view file_name, SXTAL_Numor_Type& numor) {
  read_file_then(file_name, numor, kKX3.missing,
                 [](const Numor_Lines& l, SXTAL_Numor_Type& r) { read_whole(l, r, kKX3); });
}
void Read_SXTAL_Numor_KA2(std::string_view file_name, SXTAL_Numor_Type& numor) {
  read_file_then(file_name, numor, kKA2.missing,
                 [](const Numor_Lines& l, SXTAL_Numor_Type& r) { read_whole(l, r, kKA2); });
}

void Read_SXTAL_Numor_KX2(const Numor_Lines& lines, SXTAL_Numor_Type& numor) { read_whole(lines, numor, kKX2); }
void Read_SXTAL_Numor_KX3(const Numor_Lines& lines, SXTAL_Numor_Type& numor) { read_whole(lines, numor, kKX3); }
void Read_SXTAL_Numor_KA2(const Numor_Lines& lines, SXTAL_Numor_Type& numor) { read_whole(lines, numor, kKA2); }

}  // namespace tavelox::rawdata
