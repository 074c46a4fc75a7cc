// The three pattern writers: the fixed-step layouts of instrument codes 0
// (integer counts) and 5 (real counts, optional deviations) and the "XYDATA"
// layout. The text is built whole first: a number that fills or overflows its
// field (it would run into its neighbour, or print as asterisks) refuses the
// write, and no file is left. Deviations written are sqrt(Sigma) while Sigma
// holds variances.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "patterns/patterns_internal.h"

namespace tavelox::patterns {

namespace {

// The default is an empty range: i2 - i1 + 1 is 0 and a loop from i1 to i2 does not run.
struct Range {
  int i1 = 0;  // 0-based, inclusive
  int i2 = -1;
};

// Takes the first x at or above xmin and the last x at or below xmax. For x = 10, 11, 12, 13 the
// limits 10.5 and 12.2 give indices 1 to 2. Limits that fall between two neighbours, 10.2 and
// 10.8, give i1 = 1 and i2 = 0, an empty range. An end for which no point qualifies stays at the
// end of the pattern.
Range select_range(const Diffraction_Pattern_Type& pat, std::optional<float> xmin, std::optional<float> xmax) {
  const int n = std::min(pat.Npts, static_cast<int>(pat.X.size()));
  Range r{0, n - 1};
  if (xmin && n > 0) {
    for (int i = 0; i < n; ++i)
      if (pat.X[static_cast<std::size_t>(i)] >= *xmin) {
        r.i1 = i;
        break;
      }
  }
  if (xmax && n > 0) {
    for (int i = n - 1; i >= 0; --i)
      if (pat.X[static_cast<std::size_t>(i)] <= *xmax) {
        r.i2 = i;
        break;
      }
  }
  return r;
}

// Without a list, or for a point beyond its end, the point counts as included, so a list may be
// shorter than the pattern.
bool flagged(const std::vector<bool>* excluded, int i) {
  return excluded != nullptr && i >= 0 && static_cast<std::size_t>(i) < excluded->size() &&
         (*excluded)[static_cast<std::size_t>(i)];
}

// A missing element reads as 0. This lets the writers print a header for an empty range, where i2
// can be -1, and a deviation when Sigma was not allocated.
float value_at(const std::vector<float>& v, int i) {
  return i >= 0 && static_cast<std::size_t>(i) < v.size() ? v[static_cast<std::size_t>(i)] : 0.0f;
}

// The intensities of the range as written by the fixed-step layouts: an
// excluded point strictly inside the range takes the mean of its nearest
// included neighbours (none on a side: its own value stays).
std::vector<float> written_intensities(const Diffraction_Pattern_Type& pat, const std::vector<bool>* excluded,
                                       Range r) {
  // Element k of the result belongs to point i1 + k; the callers use this to work out the point
  // number for a message.
  std::vector<float> y;
  for (int j = r.i1; j <= r.i2; ++j) y.push_back(value_at(pat.Y, j));
  if (excluded == nullptr) return y;
  for (int j = r.i1 + 1; j < r.i2; ++j) {
    if (!flagged(excluded, j)) continue;
    int prev = j - 1;
    while (prev >= 0 && flagged(excluded, prev)) --prev;
    int next = j + 1;
    while (next <= r.i2 && flagged(excluded, next)) ++next;
    if (prev < 0 || next > r.i2) continue;
    // The neighbours are read from pat.Y and not from y, so a value already replaced does not feed
    // the next one. With Y = 10, 99, 99, 20 and the two middle points excluded, both become 15.
    y[static_cast<std::size_t>(j - r.i1)] = (value_at(pat.Y, prev) + value_at(pat.Y, next)) * 0.5f;
  }
  return y;
}

float deviation(const Diffraction_Pattern_Type& pat, int i) {
  const float s = value_at(pat.Sigma, i);
  // A negative variance is taken as 0, because its square root would be NaN. A variance of 400
  // gives 20; a Sigma that already holds deviations is returned as it is.
  return pat.Sigma_Is_Variance ? std::sqrt(std::max(s, 0.0f)) : s;
}

// Appends a field; false when it has no leading blank (filled or asterisks).
bool put_checked(std::string& out, std::string_view field) {
  out.append(field);
  return !field.empty() && field[0] == ' ';
}

// Only sets the error, so the caller must return before write_file. Points are numbered from 1,
// and 0 stands for a value that belongs to no point.
void refuse(std::string_view what, int point, std::string_view filename) {
  if (point > 0) {
    set_error(DiffPatt_Error, DiffPatt_Error_Text, " The ", what, " of point ", point,
              " does not fit its field in the file: ", textio::trim_right(filename), " (nothing written)");
  } else {
    set_error(DiffPatt_Error, DiffPatt_Error_Text, " The ", what, " does not fit its field in the file: ",
              textio::trim_right(filename), " (nothing written)");
  }
}

// Writes the records to the file through a free unit; the unit layer writes
// under a temporary name and renames it when the unit is closed.
void write_file(std::string_view filename, const std::vector<std::string>& lines) {
  const std::string name(textio::trim(filename));
  const int unit = strings::Get_Free_Logical_Unit();
  if (unit < 1 || textio::open_unit(unit, name, textio::OpenMode::Write) != 0) {
    set_error(DiffPatt_Error, DiffPatt_Error_Text, " Error opening the file: ", name, " for writing!");
    return;
  }
  bool failed = false;
  // After the first failed record the remaining ones are skipped, since the || stops before the
  // call.
  for (const std::string& line : lines) failed = failed || textio::write_record(unit, line) != 0;
  // close_unit stands on the left of the || so that it runs even after a failed record; the other
  // way round the unit would stay open.
  failed = textio::close_unit(unit) != 0 || failed;
  if (failed) set_error(DiffPatt_Error, DiffPatt_Error_Text, " Error writing the file: ", name);
}

// Lines of `per_line` F14.2 fields; false with the failing point (1-based).
bool put_f142_block(std::vector<std::string>& lines, const std::vector<float>& v, int first_point, int& bad) {
  std::string line;
  for (std::size_t k = 0; k < v.size(); ++k) {
    // Two decimals and the needed leading blank leave ten characters for the sign and the whole
    // part. 1e10 prints as 10000000000.00, which is 14 characters, and is refused.
    if (!put_checked(line, textio::fmt_f(v[k], 14, 2))) {
      bad = first_point + static_cast<int>(k);
      return false;
    }
    // A line is closed after eight fields or at the last value, so ten values make lines of eight
    // and two. An empty vector adds no line.
    if ((k + 1) % 8 == 0 || k + 1 == v.size()) {
      lines.push_back(line);
      line.clear();
    }
  }
  return true;
}

}  // namespace

// Writes one header line with first x, step, last x and title, then rounded counts, ten to a line.
// The file is not opened until every count has been found to fit.
void Write_Pattern_INSTR0(std::string_view filename, const Diffraction_Pattern_Type& pat,
                          const std::vector<bool>* excluded, std::optional<float> xmin, std::optional<float> xmax) {
  Clear_Error_DiffPatt();
  const Range r = select_range(pat, xmin, xmax);
  std::vector<std::string> lines;
  std::string head;
  for (const float v : {value_at(pat.X, r.i1), pat.Step, value_at(pat.X, r.i2)}) {
    // The added blank keeps the three numbers apart even when one fills its 14 characters, so
    // these fields need no check.
    head += ' ';
    textio::put_f(head, v, 14, 6);
  }
  head += "  ";
  head += pat.Title.trimmed();
  lines.push_back(head);
  const std::vector<float> y = written_intensities(pat, excluded, r);
  std::string line;
  for (std::size_t k = 0; k < y.size(); ++k) {
    // The leading blank leaves seven characters: 9999999 fits, while 10000000 and -1000000 fill
    // the field and are refused.
    if (!put_checked(line, textio::fmt_i(nint(y[k]), 8))) {
      // k counts from the start of the range, but the message gives the place in the whole
      // pattern: with i1 = 5 the first value is point 6.
      refuse("intensity", r.i1 + 1 + static_cast<int>(k), filename);
      return;
    }
    if ((k + 1) % 10 == 0 || k + 1 == y.size()) {
      lines.push_back(line);
      line.clear();
    }
  }
  write_file(filename, lines);
}

void Write_Pattern_INSTR5(std::string_view filename, const Diffraction_Pattern_Type& pat,
                          const std::vector<bool>* excluded, std::optional<float> xmin, std::optional<float> xmax,
                          bool with_sigma) {
  Clear_Error_DiffPatt();
  const Range r = select_range(pat, xmin, xmax);
  const int n = r.i2 - r.i1 + 1;
  std::vector<std::string> lines;
  lines.emplace_back(pat.Title.trimmed());
  std::string l2(pat.Kind.trimmed());
  l2 += ' ';
  l2 += pat.Scattering_Variable.trimmed();
  l2 += ", Wavelength (angstroms): ";
  textio::put_f(l2, pat.Conversion[0], 10, 5);
  lines.push_back(l2);
  lines.emplace_back("! Npoints TSample  TSetting Variance    Norm-Monitor           Monitor");
  // Tests the stored Y_Max and not the values in the range. A high maximum adds a warning line and
  // sets an error at the end, but does not itself stop the write.
  const bool too_high = pat.Y_Max > 1.0e9f;
  if (too_high) {
    std::string w = "!  Warning! Maximum number of counts above the allowed format ";
    textio::put_f(w, pat.Y_Max, 16, 1);
    lines.push_back(w);
  }
  std::string l4;
  textio::put_i(l4, std::max(n, 0), 6);
  l4 += ' ';
  textio::put_f(l4, pat.T_Sample, 10, 3);
  textio::put_f(l4, pat.T_Setting, 10, 3);
  // The flag is 1 exactly when a block of deviations follows the intensities.
  textio::put_i(l4, with_sigma ? 1 : 0, 5);
  textio::put_f(l4, pat.Norm_Monitor, 18, 1);
  textio::put_f(l4, pat.Monitor, 18, 1);
  lines.push_back(l4);
  std::string l5;
  for (const float v : {value_at(pat.X, r.i1), pat.Step, value_at(pat.X, r.i2)}) textio::put_f(l5, v, 12, 5);
  lines.push_back(l5);
  int bad = 0;
  if (!put_f142_block(lines, written_intensities(pat, excluded, r), r.i1 + 1, bad)) {
    refuse("intensity", bad, filename);
    return;
  }
  if (with_sigma) {
    std::vector<float> s;
    // Deviations are written for excluded points too, each from its own Sigma; only the
    // intensities are replaced by neighbours. Both blocks therefore have the same number of
    // values.
    for (int i = r.i1; i <= r.i2; ++i) s.push_back(deviation(pat, i));
    if (!put_f142_block(lines, s, r.i1 + 1, bad)) {
      refuse("standard deviation", bad, filename);
      return;
    }
  }
  write_file(filename, lines);
  // This comes after write_file, and only if no error is set, so that a failed open or write keeps
  // its own message.
  if (too_high && !DiffPatt_Error)
    set_error(DiffPatt_Error, DiffPatt_Error_Text, " Too high counts ... format error in the file: ",
              textio::trim(filename), " at writing!");
}

// Here excluded points are left out of the file, not replaced by a mean as in the fixed-step
// layouts. Each row carries its own x, so gaps do no harm.
void Write_Pattern_XYSigma(std::string_view filename, const Diffraction_Pattern_Type& pat,
                           const std::vector<bool>* excluded, std::optional<float> xmin, std::optional<float> xmax) {
  Clear_Error_DiffPatt();
  const Range r = select_range(pat, xmin, xmax);
  const std::string_view name = textio::trim(filename);
  std::string list;
  if (excluded != nullptr) {
    for (std::size_t j = 0; j < excluded->size(); ++j) {
      if (!(*excluded)[j]) continue;
      const std::string field = textio::fmt_i(static_cast<long long>(j + 1), 6);
      // Fields of six characters stop at 252, which is 42 points, because one more would make 258.
      // Only this remark is cut short; further excluded points are still left out of the data.
      if (list.size() + field.size() > 256) break;
      list += field;
    }
  }
  // The number of points stands in the header, so the rows are counted before any is built, with
  // the same test as the loop that writes them.
  int count = 0;
  for (int i = r.i1; i <= r.i2; ++i)
    if (!flagged(excluded, i)) ++count;

  std::vector<std::string> lines;
  lines.emplace_back("XYDATA");
  lines.push_back("TITLE " + std::string(pat.Title.trimmed()));
  lines.push_back("COND: " + std::string(pat.Kind.trimmed()) + "-" + std::string(pat.Scattering_Variable.trimmed()) +
                  "-" + std::string(pat.Instrument.trimmed()));
  const std::string upper = strings::Upper_Case_Copy(pat.Scattering_Variable.view());
  std::string l4 = "FILE: " + std::string(name);
  // The search is made in upper case and anywhere in the name, so "2Theta" matches. A variable
  // that is neither an angle nor TOF gets the file name alone.
  if (upper.find("THET") != std::string::npos) {
    l4 += "   Wavelengths: ";
    for (int k = 0; k < 3; ++k) textio::put_f(l4, pat.Conversion[static_cast<std::size_t>(k)], 9, 5);
  } else if (upper.find("TOF") != std::string::npos) {
    l4 += "   TOF Dtt1, Dtt2: ";
    for (int k = 0; k < 2; ++k) textio::put_f(l4, pat.Conversion[static_cast<std::size_t>(k)], 9, 5);
  }
  lines.push_back(l4);
  std::string l5 = "TEMP";
  textio::put_f(l5, pat.T_Sample, 10, 3);
  textio::put_f(l5, pat.T_Setting, 10, 3);
  lines.push_back(l5);
  std::string l6 = "INTER ";
  textio::put_f(l6, 1.0f, 8, 4);
  textio::put_f(l6, 1.0f, 8, 4);
  // The code is 2 for a constant step and 0 otherwise; in the second case the step after it is
  // written as 0 too.
  textio::put_i(l6, pat.Constant_Step ? 2 : 0, 3);
  // A step that fills its field would join the code before it.
  if (!put_checked(l6, textio::fmt_f(pat.Constant_Step ? pat.Step : 0.0f, 8, 5))) {
    // With five decimals in eight characters a step of 10 prints as 10.00000 and fills the field,
    // so steps must stay below that. The 0 leaves the point number out of the message.
    refuse("step", 0, filename);
    return;
  }
  l6 += " <- internal multipliers for X, Y-Sigma, Interpol, StepIn";
  lines.push_back(l6);
  std::string l7 = "! MONITOR & N POINTS ";
  textio::put_f(l7, pat.Monitor, 12, 2);
  textio::put_i(l7, count, 8);
  lines.push_back(l7);
  lines.emplace_back("! Scatt. Var., Profile Intensity, Standard Deviation ");
  if (excluded != nullptr) lines.push_back("! Excluded points (absent in the file):" + list);
  // The name is cut or padded to ten characters so that the Y and Sigma headings keep their
  // columns.
  lines.push_back("!     " + textio::padded(pat.Scattering_Variable.view().substr(0, 10), 10) +
                  "        Y          Sigma ");
  for (int i = r.i1; i <= r.i2; ++i) {
    if (flagged(excluded, i)) continue;
    std::string line;
    if (!put_checked(line, textio::fmt_f(value_at(pat.X, i), 14, 5)) ||
        !put_checked(line, textio::fmt_f(value_at(pat.Y, i), 14, 5)) ||
        !put_checked(line, textio::fmt_f(deviation(pat, i), 14, 5))) {
      // The number given is the place in the pattern, which differs from the row in the file once
      // points are excluded or the range starts later.
      refuse("value", i + 1, filename);
      return;
    }
    lines.push_back(line);
  }
  write_file(filename, lines);
}

}  // namespace tavelox::patterns
