// Internals shared by the pattern readers: the data file on unit 4 with its
// line count (kept while the file stays open for the next pattern), column
// views of the point arrays, the stop helpers that name the file and line,
// and the free-format number stream of the data blocks (no allocation per
// point: records go through one reused buffer, numbers through parse_float).
#ifndef REFINE_DATA_DATA_DETAIL_H
#define REFINE_DATA_DATA_DETAIL_H

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "refine/job/job_data.h"

namespace refine::data::detail {

inline constexpr int kData = 4;
inline constexpr int kListing = 7;
inline constexpr int kParameters = 2;
inline constexpr std::string_view kIntensityError = " Error on Intensity file, check your instr parameter! ";
inline constexpr std::string_view kInterrupted = " Program interrupted";

// The data file as the readers see it.
struct Data_File {
  std::string name;      // the file's name (for the messages)
  int line = 0;          // records read so far
  std::string record;    // the last record read
  // Reads the next record, whole (cut to width characters only when a
  // caller asks for width > 0); the status of the unit layer (0, -1 end of
  // file, > 0 error).
  int next(std::size_t width = 0);
  // Moves back one record.
  void back();
};
Data_File& file() noexcept;

// Column n (1-based) of a point array, MaxPOINT rows (TXV: MaxPOINT + 1).
std::span<float> column(job::Dynamic_Array<float>& a, int n) noexcept;
std::span<int> column(job::Dynamic_Array<int>& a, int n) noexcept;
int max_point() noexcept;

// A listing line on unit 7 (status ignored: the listing may be closed).
void listing(std::string_view line);
// The fault at the current line: a screen line naming the file and line, the
// run's error state and the stop box. Returns false for the caller to return.
bool stop_at_line(std::string_view text);
// A point whose file gives sigma <= 0 (while others give a sigma) carries
// this variance: weight 1/var is zero beside any counted point, and the
// variance stays finite for the sums that take it.
inline constexpr float kLeftOutVariance = 1.0e18f;
// The variance of a point from the deviation its file gives, kept however
// small (normalised data carry deviations far below 1: a floor would cut
// their weights by orders of magnitude at an arbitrary deviation); only a
// zero variance, which no weight can divide, takes 1.0.
inline float given_variance(float v) noexcept { return v > 0.0f ? v : 1.0f; }
// The one note of the points given weight zero: their count and the line
// of the first, on the screen and in the listing.
void note_left_out_points(int count, int first_line);
// The same without a line (a fault found after the reading).
bool stop_file(std::string_view text);
// FindFMT failed on a data line: the heading, its message lines, the stop.
bool stop_findfmt();
// The shared limit check: false after the stop when count > MaxPOINT.
bool check_limit(int count);
// The abscissae lo + i*step of count points as the constant-step layouts
// store them: false after the stop (naming the current line) when one is not
// finite or does not rise above the one before (a step below the float
// resolution of the abscissae repeats them).
bool check_grid(float lo, float step, int count);
// The "DATT " line of the parameter file when Rpa > 0.
void write_datt(int n);

// Free-format numbers of one text: out.size() values; status as read_list
// (0, -1 when the text ends first, > 0 for a value that does not read). A
// '/' ends the read leaving the remaining values as they were.
int read_free(std::string_view text, std::span<float> out, std::size_t* used = nullptr);
int read_free(std::string_view text, float& a);
int read_free(std::string_view text, float& a, float& b);
int read_free(std::string_view text, float& a, float& b, float& c);
int read_free_int(std::string_view text, int& a);
// Free-format numbers from the data file over as many records as they need;
// the rest of the last record is passed over (as a list-directed read does).
int read_free_records(std::span<float> out);
// The same, with the line of the file that held each value (as far as
// lines reaches) for messages about single values.
int read_free_records(std::span<float> out, std::span<int> lines);

// Position (0-based) of sub in s, or npos.
inline std::size_t find(std::string_view s, std::string_view sub) noexcept { return s.find(sub); }
inline bool starts(std::string_view s, std::string_view key) noexcept { return s.substr(0, key.size()) == key; }
// Columns a..b (1-based, inclusive) of a text, cut to the text.
std::string_view cols(std::string_view s, std::size_t a, std::size_t b) noexcept;
// The text after a key at position p (0-based): columns p+len+1 to the end.
std::string_view after(std::string_view s, std::size_t p, std::size_t len) noexcept;

// A record of a layout of fixed width: false after the stop (naming the
// current line) when non-blank text stands past column width, which no field
// reads (a number running across the last column would be cut there).
bool within_width(std::string_view rec, std::size_t width);

// Fixed-column fields: w columns from position pos (0-based) of a record as a
// real of Fw.d (blanks ignored, blank field 0) or an integer of Iw.
int field_real(std::string_view rec, std::size_t pos, std::size_t w, int d, float& v);
int field_int(std::string_view rec, std::size_t pos, std::size_t w, int& v);

}  // namespace refine::data::detail

#endif
