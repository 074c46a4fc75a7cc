// The fixed-layout readers of six powder diffractometers: short headers in
// fixed columns or free format, then intensities on a constant step, with
// detector-cell counts or blocks of standard deviations. Fixed fields follow
// Fortran input editing (implied decimals, blanks as zero). Variances are
// never negative: a negative intensity or cell count enters as its size.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "foundations/textio_format.h"
#include "patterns/patterns_internal.h"

namespace tavelox::patterns {

namespace {

// Turns six instrument layouts into one kind of pattern, with intensities in Y and variances, not
// deviations, in Sigma. Each reader clears the error state, walks the file once through a single
// Line_Reader, settles the number of points, allocates, and then fills the arrays. The order
// matters: the arrays are sized from that number, so it has to pass points_within_limit before the
// allocation. A failure is reported through the reader and a plain return, which can leave the
// pattern half filled, so callers must look at the error state before using it. The helpers share
// the reader's current line, and several of them rely on where the previous call left it.
constexpr std::size_t kLine180 = 180;
constexpr std::size_t kLine132 = 132;
constexpr std::string_view kInstr = " Error in Intensity file, check your instr parameter!";
// Differs from kInstr only by a second blank after "in"; merging the two would change the text
// some failures report.
constexpr std::string_view kInstr2 = " Error in  Intensity file, check your instr parameter!";

using detail::Free_Numbers;
using detail::Line_Reader;

// Reads `count` (cell count, intensity) pairs ten to a line, each pair an
// integer of two columns and a real of `width` columns.
bool read_pairs(Line_Reader& r, const textio::Format& f, std::vector<int>& cells, std::vector<float>& y,
                std::size_t count) {
  // Holds pointers into the caller's vectors, which must already have at least `count` elements
  // and must not be resized during the loop.
  std::array<textio::InItem, 20> items{};
  for (std::size_t i = 0; i < count; i += 10) {
    if (r.next() != 0) return false;
    const std::size_t m = std::min<std::size_t>(10, count - i);
    for (std::size_t k = 0; k < m; ++k) {
      items[2 * k] = &cells[i + k];
      items[2 * k + 1] = &y[i + k];
    }
    // Passes only the pairs still due, so a short last line asks for no more: 23 points take lines
    // of 10, 10 and 3.
    if (textio::read(f, r.rec, std::span<const textio::InItem>(items.data(), 2 * m)) != 0) return false;
  }
  return true;
}

// Reads up to `count` reals, ten 8-column fields a line, into v[first...].
// Returns 0, kIostatEnd (end of file before a line) or the bad-data status.
int read_tens(Line_Reader& r, const textio::Format& f, std::vector<float>& v, std::size_t first, std::size_t count,
              std::size_t& done) {
  std::array<textio::InItem, 10> items{};
  // Grows only after a whole line has been read, so on a failure it gives the points of the
  // complete lines before it.
  done = 0;
  while (done < count) {
    const int status = r.next();
    if (status != 0) return status;
    const std::size_t m = std::min<std::size_t>(10, count - done);
    for (std::size_t k = 0; k < m; ++k) items[k] = &v[first + done + k];
    const int rs = textio::read(f, r.rec, std::span<const textio::InItem>(items.data(), m));
    // A negative status from the field reader becomes bad data, so that callers can take
    // kIostatEnd to mean that the file ended before a line, not inside one.
    if (rs != 0) return rs > 0 ? rs : textio::kIoBadData;
    done += m;
  }
  return 0;
}

// Npts from (last - first)/step + add, truncated; false (error set) for a
// step that would place every point at once or an impossible count.
bool count_from_range(const Line_Reader& r, float x0, float step, float x1, float add, int& npts) {
  // Negative steps are refused here too, not just zero.
  if (step <= 1.0e-6f) {
    r.fail(detail::kZeroStep);
    return false;
  }
  // `add` counts the first point and sets the tolerance for rounding. From 10 to 20 by 0.05 the
  // quotient is 200, and 1.005 or 1.5 both give 201. Were it 199.98, 1.5 would still give 201 but
  // 1.005 only 200.
  const float q = (x1 - x0) / step + add;
  // The check is made on the float, before the conversion, because a huge quotient would not fit
  // an int.
  if (!detail::points_within_limit(r, q)) return false;
  npts = int_trunc(q);
  return true;
}

// With this_line_only the three numbers must stand on the line the reader already holds; otherwise
// reading starts on a new record. The values are written one by one, so a failure on the third
// leaves the first two changed.
bool read_free_range(Line_Reader& r, float& x0, float& step, float& x1, bool this_line_only) {
  Free_Numbers nums(r);
  if (this_line_only) {
    nums.start_on_current();
  } else {
    nums.start_new_record();
  }
  return nums.next_float(x0, this_line_only) == 0 && nums.next_float(step, this_line_only) == 0 &&
         nums.next_float(x1, this_line_only) == 0;
}

// For layouts whose headers hold none of these values, so that a reused pattern does not keep
// those of an earlier file.
void zero_conditions(Diffraction_Pattern_Type& pat) {
  pat.T_Sample = pat.T_Setting = pat.Spare_Value = pat.Monitor = 0.0f;
}

// Skips lines whose first non-blank character is "!"; false at end of file.
bool skip_bang_lines(Line_Reader& r, std::size_t width) {
  for (;;) {
    if (r.next(width) != 0) return false;
    const std::string_view s = textio::trim_left(r.rec);
    // A blank line also ends the skipping. The line found stays in r.rec, and the caller must
    // parse it from there rather than read on.
    if (s.empty() || s[0] != '!') return true;
  }
}

}  // namespace

void Read_Pattern_KP2(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Error_DiffPatt();
  Line_Reader r(unit);
  // The first line is passed over; the title is made of the second and third.
  if (r.next(kLine180) != 0 || r.next(kLine180) != 0) {
    r.fail(kInstr2);
    return;
  }
  pat.Title = r.rec;
  if (r.next(kLine180) != 0) {
    r.fail(kInstr2);
    return;
  }
  std::string title(pat.Title.trimmed());
  title += ' ';
  title += textio::trim_right(r.rec);
  pat.Title = title;
  // Columns 1-13 hold the monitor, 24-31 the start, 77-85 the step, 86-94 the setting temperature
  // and 104-112 the sample temperature. A field without a decimal point takes the implied one: "
  // 10000" under f8.3 reads as 10.0.
  static const textio::Format line4 = textio::Format::parse("(f13.0,10x,f8.3,45x,f9.3,f9.3,f9.3,f9.3)");
  static const textio::Format line5 = textio::Format::parse("(i4)");
  // Takes the field in columns 95-103, so that the one after it lands in T_Sample.
  float unused = 0.0f;
  if (r.next(kLine180) != 0 ||
      textio::read(line4, r.rec, {&pat.Monitor, &pat.X_Min, &pat.Step, &pat.T_Setting, &unused, &pat.T_Sample}) != 0) {
    r.fail(kInstr);
    return;
  }
  int npts = 0;
  if (r.next(kLine180) != 0 || textio::read(line5, r.rec, {&npts}) != 0) {
    r.fail(kInstr);
    return;
  }
  if (npts <= 0) {
    pat.Npts = npts;
    r.fail(detail::kNoPoints);
    return;
  }
  if (!detail::points_within_limit(r, npts)) return;
  Allocate_Diffraction_Pattern(pat, npts);
  static const textio::Format pairs = textio::Format::parse("(10(i2,f8.0))");
  std::vector<int> cells(pat.Y.size(), 0);
  if (!read_pairs(r, pairs, cells, pat.Y, pat.Y.size())) {
    r.fail(kInstr2);
    return;
  }
  // One more line must follow the intensities; a file that stops right after the last pair is
  // refused.
  if (r.next() != 0) {
    r.fail(kInstr);
    return;
  }
  // The header gives no end, so it follows from the count: 201 points from 10 by 0.05 end at 20.
  pat.X_Max = pat.X_Min + static_cast<float>(pat.Npts - 1) * pat.Step;
  detail::set_constant_step_x(pat);
  // An intensity of 900 from 9 cells has variance 100. A cell count of zero or below divides by 1.
  for (std::size_t i = 0; i < pat.Y.size(); ++i) pat.Sigma[i] = std::abs(pat.Y[i]) / static_cast<float>(std::max(cells[i], 1));
  detail::set_y_range(pat);
}

void Read_Pattern_NQ3(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Error_DiffPatt();
  constexpr std::string_view kErr = " Error in Intensity file, check your instr parameter! ";
  Line_Reader r(unit);
  if (r.next(kLine180) != 0) {
    r.fail(kErr);
    return;
  }
  pat.Title = r.rec;
  // Two lines are passed over unread, then any "!" lines; the settings line is left in the reader
  // for start_on_current.
  if (r.next() != 0 || r.next() != 0 || !skip_bang_lines(r, 0)) {
    r.fail(kErr);
    return;
  }
  Free_Numbers nums(r);
  nums.start_on_current();
  int npts = 0;
  int flag = 0;
  float b = 0.0f;
  float c = 0.0f;
  // All six numbers must be on this one line, in the order count, sample temperature, setting
  // temperature, sigma flag, b and c.
  if (nums.next_int(npts, true) != 0 || nums.next_float(pat.T_Sample, true) != 0 ||
      nums.next_float(pat.T_Setting, true) != 0 || nums.next_int(flag, true) != 0 || nums.next_float(b, true) != 0 ||
      nums.next_float(c, true) != 0) {
    r.fail(kErr);
    return;
  }
  pat.Monitor = b;
  if (npts <= 0) {
    pat.Npts = npts;
    r.fail(detail::kNoPoints);
    return;
  }
  if (!detail::points_within_limit(r, npts)) return;
  if (!read_free_range(r, pat.X_Min, pat.Step, pat.X_Max, false)) {
    r.fail(kErr);
    return;
  }
  Allocate_Diffraction_Pattern(pat, npts);
  // The range was read by a scanner of its own, which moved the reader on, so nums has to start
  // afresh on the next record.
  nums.start_new_record();
  for (float& y : pat.Y)
    if (nums.next_float(y) != 0) {
      r.fail(kErr);
      return;
    }
  // A nonzero flag says that a block of deviations follows the intensities, starting on its own
  // record.
  if (flag != 0) {
    nums.start_new_record();
    for (float& s : pat.Sigma) {
      if (nums.next_float(s) != 0) {
        r.fail(kErr);
        return;
      }
      // Squares the deviation: 20 becomes 400. Below 0.001 the variance is set to 1, which keeps
      // it away from zero.
      s = s * s < 1.0e-6f ? 1.0f : s * s;
    }
  } else {
    // The ratio counts only when both values exceed 1: with b = 2000 and c = 1000 an intensity of
    // 50 gets variance 100.
    const float ratio = (b > 1.0f && c > 1.0f) ? b / c : 1.0f;
    for (std::size_t i = 0; i < pat.Y.size(); ++i) pat.Sigma[i] = ratio * std::abs(pat.Y[i]);
  }
  detail::set_constant_step_x(pat);
  detail::set_y_range(pat);
}

void Read_Pattern_DMC(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Error_DiffPatt();
  Line_Reader r(unit);
  if (r.next(kLine180) != 0) {
    r.fail(" Error in Intensity file (first line), check your instr parameter!");
    return;
  }
  pat.Title = r.rec;
  if (r.next() != 0) {
    r.fail(" Error in Intensity file (second line), check your instr parameter!");
    return;
  }
  zero_conditions(pat);
  if (!read_free_range(r, pat.X_Min, pat.Step, pat.X_Max, false)) {
    r.fail(" Error reading 2theta_min,step,2theta_max (third line), check your instr parameter!");
    return;
  }
  int npts = 0;
  if (!count_from_range(r, pat.X_Min, pat.Step, pat.X_Max, 1.005f, npts)) return;
  if (npts < 20) {
    pat.Npts = npts;
    r.fail(" Number of points too low! check your instr parameter!");
    return;
  }
  Allocate_Diffraction_Pattern(pat, npts);
  static const textio::Format tens = textio::Format::parse("(10f8.0)");
  std::size_t done = 0;
  const int status = read_tens(r, tens, pat.Y, 0, pat.Y.size(), done);
  // Only bad data stops the reading here. A file that ends early goes on, with no search for
  // deviations.
  if (status > 0) {
    r.fail(" Error in Intensity file (intensities), check your instr parameter!");
    return;
  }
  bool sigmas = false;
  // The next line is tried as ten reals to learn whether a block of deviations follows. It is put
  // back either way, since read_tens must begin with that same line.
  if (status == 0 && r.next() == 0) {
    std::array<float, 10> probe{};
    sigmas = textio::read(tens, r.rec,
                          {&probe[0], &probe[1], &probe[2], &probe[3], &probe[4], &probe[5], &probe[6], &probe[7],
                           &probe[8], &probe[9]}) == 0;
    r.back();
  }
  if (sigmas) {
    if (read_tens(r, tens, pat.Sigma, 0, pat.Sigma.size(), done) != 0) {
      r.fail(" Error in Intensity file (sigmas), check your instr parameter!");
      return;
    }
    for (float& s : pat.Sigma) s = s * s;
  } else {
    for (std::size_t i = 0; i < pat.Y.size(); ++i) pat.Sigma[i] = std::abs(pat.Y[i]);
  }
  detail::set_constant_step_x(pat);
  detail::set_y_range(pat);
}

void Read_Pattern_KP1(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Error_DiffPatt();
  Line_Reader r(unit);
  static const textio::Format step_f = textio::Format::parse("(16x,f8.3)");
  static const textio::Format x0_f = textio::Format::parse("(f8.3)");
  static const textio::Format mon_f = textio::Format::parse("(2f8.0)");
  if (r.next(kLine180) != 0) {
    r.fail(kInstr);
    return;
  }
  pat.Title = r.rec;
  float b = 0.0f;
  float c = 0.0f;
  // Each read works on the line fetched just before it, so the order of this chain is the order of
  // the file: step, start, then the two monitor values.
  if (r.next(kLine180) != 0 || textio::read(step_f, r.rec, {&pat.Step}) != 0 || r.next(kLine180) != 0 ||
      textio::read(x0_f, r.rec, {&pat.X_Min}) != 0 || r.next(kLine180) != 0 ||
      textio::read(mon_f, r.rec, {&b, &c}) != 0) {
    r.fail(kInstr);
    return;
  }
  pat.T_Sample = pat.T_Setting = pat.Spare_Value = 0.0f;
  pat.Monitor = b;
  if (pat.Step <= 1.0e-6f) {
    r.fail(detail::kZeroStep);
    return;
  }
  // The header gives no count, so room is made for 180 units of x at ten points a line: a step of
  // 0.05 gives 360 lines, or 3600 points.
  const float lines_f = 18.0f / pat.Step;
  if (!detail::points_within_limit(r, 10.0L * static_cast<long double>(lines_f))) return;
  const int max_lines = nint(lines_f);
  // Reached when the step is so large that the quotient rounds to zero, such as 40, which gives
  // 0.45.
  if (max_lines <= 0) {
    pat.Npts = 0;
    r.fail(detail::kNoPoints);
    return;
  }
  Allocate_Diffraction_Pattern(pat, 10 * max_lines);
  static const textio::Format pairs = textio::Format::parse("(10(i2,f6.0))");
  std::vector<int> cells(pat.Y.size(), 0);
  // Lines go through a buffer first, so that the closing marker line is never stored as data.
  std::array<textio::InItem, 20> items{};
  std::array<int, 10> line_cells{};
  std::array<float, 10> line_y{};
  int k = 0;
  // Ends at the marker or when the room is used up; the file running out before either is an
  // error.
  while (k < max_lines) {
    if (r.next() != 0) {
      r.fail(kInstr);
      return;
    }
    for (std::size_t j = 0; j < 10; ++j) {
      items[2 * j] = &line_cells[j];
      items[2 * j + 1] = &line_y[j];
    }
    line_cells.fill(0);
    line_y.fill(0.0f);
    if (textio::read(pairs, r.rec, items) != 0) {
      r.fail(kInstr);
      return;
    }
    // A first intensity of -1000 closes the data, and the rest of that line is dropped.
    if (std::abs(line_y[0] + 1000.0f) <= 0.001f) break;
    const auto base = static_cast<std::size_t>(10 * k);
    for (std::size_t j = 0; j < 10; ++j) {
      cells[base + j] = line_cells[j];
      pat.Y[base + j] = line_y[j];
    }
    ++k;
  }
  // Every data line before the marker holds ten points, the last one too.
  pat.Npts = 10 * k;
  if (pat.Npts <= 0) {
    r.fail(detail::kNoPoints);
    return;
  }
  // Npts must be set before this call, which gets no other size; the loop over Y below then covers
  // just the points read.
  detail::shrink_arrays(pat);
  pat.X_Max = pat.X_Min + static_cast<float>(pat.Npts - 1) * pat.Step;
  // b / c scales the variance: an intensity of 400 from 4 cells with b = 2000 and c = 1000 gets
  // 200. A c below 1 leaves it unscaled and avoids a division by zero.
  const float f = c >= 1.0f ? b / c : 1.0f;
  for (std::size_t i = 0; i < pat.Y.size(); ++i)
    pat.Sigma[i] = std::abs(pat.Y[i]) * f / static_cast<float>(std::max(cells[i], 1));
  detail::set_constant_step_x(pat);
  detail::set_y_range(pat);
}

void Read_Pattern_KP1_Old(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Error_DiffPatt();
  Line_Reader r(unit);
  // This layout has no title line; the range comes first, and a fixed title is set below.
  if (!read_free_range(r, pat.X_Min, pat.Step, pat.X_Max, false)) {
    r.fail(kInstr);
    return;
  }
  pat.Title = " No title: data format -> old KP1";
  zero_conditions(pat);
  int npts = 0;
  // Adding 1.5 rounds the number of steps to the nearest before the first point is counted.
  if (!count_from_range(r, pat.X_Min, pat.Step, pat.X_Max, 1.5f, npts)) return;
  if (npts <= 0) {
    pat.Npts = npts;
    r.fail(detail::kNoPoints);
    return;
  }
  Allocate_Diffraction_Pattern(pat, npts);
  static const textio::Format pairs = textio::Format::parse("(10(i2,f6.0))");
  std::vector<int> cells(pat.Y.size(), 0);
  if (!read_pairs(r, pairs, cells, pat.Y, pat.Y.size())) {
    r.fail(kInstr);
    return;
  }
  for (std::size_t i = 0; i < pat.Y.size(); ++i) pat.Sigma[i] = std::abs(pat.Y[i]) / static_cast<float>(std::max(cells[i], 1));
  detail::set_constant_step_x(pat);
  detail::set_y_range(pat);
}

void Read_Pattern_NLS(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Error_DiffPatt();
  Line_Reader r(unit);
  if (r.next(kLine132) != 0) {
    r.fail(kInstr2);
    return;
  }
  pat.Title = r.rec;
  // The first line is put back because it may be more than a title: if it does not start with "!",
  // it is also the range line.
  r.back();
  float x0 = 0.0f;
  float step = 0.0f;
  float x1 = 0.0f;
  if (!skip_bang_lines(r, kLine132) || !read_free_range(r, x0, step, x1, true)) {
    r.fail(kInstr2);
    return;
  }
  pat.X_Min = x0;
  pat.Step = step;
  pat.X_Max = x1;
  zero_conditions(pat);
  int npts = 0;
  if (!count_from_range(r, x0, step, x1, 1.5f, npts)) return;
  if (npts <= 0) {
    pat.Npts = npts;
    r.fail(detail::kNoPoints);
    return;
  }
  Allocate_Diffraction_Pattern(pat, npts);
  static const textio::Format tens = textio::Format::parse("(10f8.0)");
  // The blocks the format promises (all but the last full ten) must be there;
  // the rest of the points are read when the file has them, and Npts counts
  // the points read.
  const auto total = static_cast<std::size_t>(npts);
  // For 45 points this is 30: the file may end after 30 or 40 points, but not after 20. Below 20
  // points nothing is required.
  const std::size_t required = npts / 10 >= 1 ? static_cast<std::size_t>(npts / 10 - 1) * 10 : 0;
  std::size_t read = 0;
  std::size_t done = 0;
  while (read < total) {
    // At most ten points a turn means one line of intensities, then one line of deviations.
    const std::size_t m = std::min<std::size_t>(10, total - read);
    const int si = read_tens(r, tens, pat.Y, read, m, done);
    // The end is accepted only before a line of intensities; intensities without their deviations
    // are an error.
    if (si == textio::kIostatEnd && read >= required) break;
    if (si != 0) {
      r.fail(" Error in (NLS) Intensity file, check your instr parameter!1");
      return;
    }
    if (read_tens(r, tens, pat.Sigma, read, m, done) != 0) {
      r.fail(" Error in (NLS) Intensity file, check your instr parameter!2");
      return;
    }
    read += m;
  }
  // Possible only for announced counts below 20, where an end of file at once passes the test
  // above.
  if (read == 0) {
    pat.Npts = 0;
    r.fail(detail::kNoPoints);
    return;
  }
  // Only a short file gets a new end: 30 points from 10 by 0.1 end at 12.9. A complete one keeps
  // the X_Max of its header.
  if (read < total) {
    pat.Npts = static_cast<int>(read);
    detail::shrink_arrays(pat);
    pat.X_Max = x0 + static_cast<float>(pat.Npts - 1) * step;
  }
  // A zero deviation would give the point an infinite weight.
  for (float& s : pat.Sigma) s = s < 1.0e-5f ? 1.0f : s * s;
  // Comes after the cut, so that x is set for the final Npts.
  detail::set_constant_step_x(pat);
  detail::set_y_range(pat);
}

}  // namespace tavelox::patterns
