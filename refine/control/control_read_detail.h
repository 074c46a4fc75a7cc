// Pieces shared by the parts of the control-file reader: lines read by hand
// (counted in FindFMT_Line_Count as they are taken, uncounted when stepped
// back over), the listing, refinement-code keywords and the slots of the
// parameter tables. Every bool routine returns false when the read must end.
#ifndef REFINE_CONTROL_CONTROL_READ_DETAIL_H
#define REFINE_CONTROL_CONTROL_READ_DETAIL_H

#include <string>
#include <string_view>

#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"

namespace refine::control::detail {

inline constexpr int kControlUnit = 1;
inline constexpr int kListingUnit = 111;

// The next record of unit 1 (padded to 512 characters), counted. False at the
// end of the file or on a read error (nothing counted, nothing reported).
bool hand_read(std::string& line);
// Unit 1 one record back; the line is uncounted.
void step_back();
// The line, trimmed, to the listing when it is on.
void list_line(std::string_view line);
// An end of file met in a line read by hand, reported as FindFMT reports it.
void end_of_file_error();

// Left-adjusted copy.
std::string left_adjusted(std::string_view s);
bool contains(std::string_view s, std::string_view sub);

// The keyword as a whole word of the line (its neighbours are neither
// letters, digits nor '_').
bool has_keyword(std::string_view line, std::string_view keyword);
// A count keyword ("back_", "flux_", ...) followed at once by an integer;
// n receives it. False when the keyword or the integer is missing.
bool keyword_count(std::string_view line, std::string_view keyword, int& n);

// The stored VARY and FIX lines of pattern p ("" when absent).
std::string_view vary_line(int p);
std::string_view fix_line(int p);
// VARY: a code below 0.001 in magnitude becomes 1; FIX: 0.
inline void vary(float& c) {
  if (c < 0.001f && c > -0.001f) c = 1.0f;
}
inline void fix(float& c) { c = 0.0f; }
// VARY then FIX of one keyword on one code.
void vary_fix(int p, std::string_view keyword, float& c);

// Reads a list-directed integer from the text; false when it does not read.
bool read_int(std::string_view text, int& v);

// The body's parts: pattern blocks, tail (limits, search, restraints),
// model lines and the per-pattern end of the profile lines.
bool read_pattern_block(int u);
bool read_tail();
bool read_model_lines(int t, int p);
bool read_pattern_end(int t, int p);
bool read_phase_tail(int t);

}  // namespace refine::control::detail

#endif
