// Internals shared by the pattern readers and writers: a line reader on a unit
// that counts lines so that every failure names the file and the line, the
// free-format number stream across records, and the finishing of a read.
#ifndef TAVELOX_PATTERNS_PATTERNS_INTERNAL_H
#define TAVELOX_PATTERNS_PATTERNS_INTERNAL_H

#include <optional>
#include <string>
#include <string_view>

#include "patterns/patterns.h"

namespace tavelox::patterns::detail {

// Sets the error state: message, then where the reader stopped.
void fail_at(int unit, int line, std::string_view message);
// The error state for a failure that has no file position.
void fail(std::string_view message);

struct Line_Reader {
  int unit = 0;
  int line = 0;  // number of the last record read (1-based), 0 before the first
  std::string rec;

  explicit Line_Reader(int u) : unit(u) { rec.reserve(256); }
  // Reads the next record; width > 0 cuts it to that many characters (the
  // readers' fixed record lengths). Returns the unit's status.
  int next(std::size_t width = 0);
  void back();
  void rewind();
  void fail(std::string_view message) const { fail_at(unit, line, message); }
};

// Numbers in free format: separated by blanks, tabs or a comma, "r*v" standing
// for r copies of v. Reads from the record held by the line reader onwards.
class Free_Numbers {
 public:
  explicit Free_Numbers(Line_Reader& r) : r_(r) {}
  // Starts on a new record (as a new READ statement does) or on the line
  // already in the reader.
  void start_new_record() { pos_ = std::string_view::npos; }
  void start_on_current() { pos_ = 0; repeat_ = 0; }
  // 0 on success, kIostatEnd at end of data, a positive code for bad data;
  // with this_line_only a record end counts as the end of data.
  int next(double& v, bool this_line_only = false);
  int next_float(float& v, bool this_line_only = false);
  int next_int(int& v, bool this_line_only = false);

 private:
  int token(std::string_view& t, bool this_line_only);
  Line_Reader& r_;
  std::size_t pos_ = std::string_view::npos;
  int repeat_ = 0;
  double repeat_value_ = 0.0;
};

// A real from the text of a number field; nothing for text that is no
// number and for "nan" or "inf", which the number parser takes but which no
// count, position or step can hold.
std::optional<float> finite_float(std::string_view text);
// True for a text that reads as a number that is not finite ("nan", "-inf"),
// so that a reader can refuse it where other text would only end its data.
bool non_finite_number(std::string_view text);

// The first number of a text read in free format (the rest ignored); false
// when it is not a finite number.
bool first_number(std::string_view text, float& v);
// True when that first word reads as a number that is not finite.
bool first_number_not_finite(std::string_view text);

// Text after the keyword: from the second character after it (the character
// right after the keyword is a separator), leading blanks removed.
std::string_view after_separator(std::string_view line, std::size_t keyword_pos, std::size_t keyword_len);
std::string_view rest_after(std::string_view line, std::size_t keyword_pos, std::size_t keyword_len);

// A fixed input field of the record (columns col+1..col+width): blanks are
// ignored, an all-blank field is zero, and a number without a decimal point
// or exponent takes `implied` decimals. False for any other character and
// for a value that is not finite.
bool fixed_real(std::string_view rec, std::size_t col, std::size_t width, int implied, float& v);

// Y_Min and Y_Max of Y(1..Npts); with no point the largest real and its
// negative.
void set_y_range_or_empty(Diffraction_Pattern_Type& pat);
// Y_Min and Y_Max of Y(1..Npts).
void set_y_range(Diffraction_Pattern_Type& pat);
// X(i) = X_Min + (i - 1) * Step for every point.
void set_constant_step_x(Diffraction_Pattern_Type& pat);
// Cuts every allocated point array to Npts elements.
void shrink_arrays(Diffraction_Pattern_Type& pat);

// Npts from a computed real count, refusing counts beyond kMaxPatternPoints.
bool points_within_limit(const Line_Reader& r, long double count);

inline constexpr std::string_view kZeroStep = " Error in Intensity file, Step value was zero!";
inline constexpr std::string_view kNoPoints = " Error in Intensity file, Number of points negative or zero!";
inline constexpr std::string_view kTooManyPoints = " Error in Intensity file, Number of points too large!";

}  // namespace tavelox::patterns::detail

#endif
