// Internals of the analysis module: the graphics-file (.pgf) writer shared by
// the two anomalous-difference writers, the phase-parameter slots they read,
// and accessors of the job's point and reflection arrays (1-based point,
// reflection and pattern numbers, as the listings count them).
#ifndef REFINE_ANALYSIS_ANALYSIS_INTERNAL_H
#define REFINE_ANALYSIS_ANALYSIS_INTERNAL_H

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "refine/job/job_data.h"

namespace refine::analysis::detail {

// Phase_Parameters slots (1-based) read here, by their catalogue names.
inline constexpr int kSlotScale = job::phase_slot::kScale;
inline constexpr int kSlotPref1 = job::phase_slot::kPref1;
inline constexpr int kSlotPref2 = job::phase_slot::kPref2;
inline constexpr int kSlotAsy1 = job::phase_slot::kAsym1;
inline constexpr int kSlotX = job::phase_slot::kX;
inline constexpr int kSlotY = job::phase_slot::kY;
inline constexpr int kSlotShape1 = job::phase_slot::kShape1;
inline constexpr int kSlotAsy2 = job::phase_slot::kAsym2;
inline constexpr int kSlotAsy3 = job::phase_slot::kAsym3;
inline constexpr int kSlotAsy4 = job::phase_slot::kAsym4;
inline constexpr int kSlotS_L = job::phase_slot::kSL;
inline constexpr int kSlotD_L = job::phase_slot::kDL;
inline constexpr int kSlotEtar0 = job::phase_slot::kEtaRight0;
inline constexpr int kSlotXr = job::phase_slot::kXRight;
inline constexpr int kSlotZero_ph = job::phase_slot::kPhaseZero;
inline constexpr int kSlotSyCos_ph = job::phase_slot::kPhaseSyCos;
inline constexpr int kSlotSySin_ph = job::phase_slot::kPhaseSySin;

// One curve of a graphics file.
struct Graphics_Curve {
  std::string file_name;  // "#        FILE NAME  : " text
  std::string title;      // "#            TITLE  : " text, blanks kept
  std::string size;       // "1.0", "1.5", "0.0"
  std::string colour;     // "RGB(  0,  0,255)" ...
  std::string style;      // "0" or "1"
  std::span<const float> x;
  std::span<const float> y;  // as many as x
};

struct Graphics_File {
  std::vector<std::string> main_legends;  // one "# MAIN LEGEND TEXT:  " line each
  std::string x_legend;
  float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f;
  std::vector<Graphics_Curve> curves;
};

// The lines of the file (without line ends), the date line from the
// platform clock.
std::vector<std::string> Graphics_File_Lines(const Graphics_File& g);
// The profile file in the block layout, as the simulated anomalous
// differences fill it: the first line, the "3111" line with Zero, the range,
// the pattern line, the phase counts, the two intensity blocks (F7.3 and a
// blank, eight a line) and pattern n's reflection codes, positions, excluded
// regions, propagation vectors and their numbers.
struct Block_Profile {
  std::string first_line;
  int n = 1;  // the pattern whose lists are written
  std::span<const float> observed, calculated;
};
std::vector<std::string> Block_Layout_Lines(const Block_Profile& b);

// Writes the lines to path (replacing it whole); false when it cannot be
// written, after one screen line naming the file.
bool Write_Text_File(const std::string& path, const std::vector<std::string>& lines);

// Element (i, n) of a point array (i, n 1-based); false when out of range.
inline bool point_in_range(const job::Dynamic_Array<float>& a, int i, int n) noexcept {
  return a.allocated() && i >= 1 && n >= 1 && static_cast<std::size_t>(i) <= a.extent(0) &&
         static_cast<std::size_t>(n) <= a.extent(1);
}
inline float point(const job::Dynamic_Array<float>& a, int i, int n) noexcept {
  return point_in_range(a, i, n) ? a(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(n - 1)) : 0.0f;
}
// Points of pattern n that every point array of the job holds.
int held_points(int n, int N) noexcept;

// The phase of a packed reflection code: q = code / 2^27, q >= 0 the phase,
// else 8 - q.
inline int code_phase(int code) noexcept {
  const int q = code / (1 << 27);
  return q >= 0 ? q : 8 - q;
}

// The trimmed title without a leading "COMM".
std::string title_without_comm();
// The trimmed data-file name of pattern n.
std::string data_file_name(int n);

}  // namespace refine::analysis::detail

#endif
