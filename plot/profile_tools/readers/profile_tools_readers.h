// Readers of the plotting program's profile sources: the refinement
// program's profile files (column forms "Prf=+3"/"Prf=-3" and the fixed
// layout "3111"), peak files, intensity-comparison lists, pair-distribution
// files with their pair files, and the second institute's raw-data files
// (one profile per detector). Angles in degrees of 2theta; reals 32-bit.
// No module state: each call reports through its Error and Message
// arguments; the raw-data reader appends to the profile table.
#ifndef PLOT_PROFILE_TOOLS_READERS_PROFILE_TOOLS_READERS_H
#define PLOT_PROFILE_TOOLS_READERS_PROFILE_TOOLS_READERS_H

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "profile_tools/records/profile_tools_records.h"

namespace plot::profile_tools {

// zero + c1 cos(x/2) + c2 sin(x/2), x in degrees (zero alone with zero_only).
float Position_Shift(float x, float zero, float c1, float c2, bool zero_only = false) noexcept;

// Loads one file into a slot's two records; on failure Error is true and
// Message holds the reason (blank-padded or cut to Message.size() when that
// is not 0); on success Message is left as it was.
void Read_PRF_File(std::string_view File_Name, Diffraction_Pattern_Type& Mono, PRF_Profile_Type& Prf, bool& Error,
                   std::string& Message);

// Appends n profiles, one per detector, of a raw-data file to the profile
// table (nperfiles grows by n); nothing on failure, a data line whose angle
// or counts do not read among the failures (the line and file named).
// Efficiencies are applied only when Correct_Raw_Efficiency() is set.
void Read_NBZ_Raw_Data(std::string_view File_Name, int n, int& nperfiles, bool& Error, std::string& Message);

// ---- What the readers share, open for their tests

namespace detail {

// Fixed-column fields of one line: Iw, Fw.d, nX, A1. Characters past the end
// of the line read as blanks; blanks inside a numeric field are ignored, a
// blank field is zero, and Fw.d without a point in the field takes its last
// d digits as decimals. A field that is not a number makes ok() false.
class Field_Reader {
 public:
  explicit Field_Reader(std::string_view line) noexcept : line_(line) {}
  int i(int w) noexcept;
  float f(int w, int d) noexcept;
  char a1() noexcept;
  void x(int n) noexcept { pos_ += static_cast<std::size_t>(n); }
  bool ok() const noexcept { return ok_; }
  std::size_t position() const noexcept { return pos_; }
  char peek() const noexcept { return pos_ < line_.size() ? line_[pos_] : ' '; }

 private:
  std::string_view field(int w) noexcept;
  std::string_view line_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Free format over the lines of a file: numbers separated by blanks, TABs
// or commas, read across as many lines as the list needs; next_line() is
// then the line after the last one used (the rest of it is ignored).
class Free_Reader {
 public:
  Free_Reader(std::span<const std::string_view> lines, std::size_t first) noexcept : lines_(lines), line_(first) {}
  bool number(double& v) noexcept;
  bool integer(int& v) noexcept;
  // Ends the current list: the next read starts on a new line.
  void end_list() noexcept;
  std::size_t next_line() const noexcept { return started_ ? line_ + 1 : line_; }

 private:
  bool token(std::string_view& t) noexcept;
  std::span<const std::string_view> lines_;
  std::size_t line_;
  std::size_t col_ = 0;
  bool started_ = false;
};

// The first number of a text in free format.
std::optional<double> First_Number(std::string_view text) noexcept;

}  // namespace detail

}  // namespace plot::profile_tools

#endif
