// Diffractometer exports: CSV scans with a "[Scan points]" table, Philips
// UDF files, JCP labelled data, XRDML measurements (the counts of every scan
// summed point by point, tags searched on lines of any length), and
// time-variable files whose counts are normalised to the mean counting time.
// Variances are |Y| throughout.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "foundations/textio_numparse.h"
#include "patterns/patterns_internal.h"

namespace tavelox::patterns {

namespace {

using detail::Line_Reader;

// A line shorter than the key compares unequal, because substr clamps its length, so short and
// empty lines need no check of their own.
bool starts(std::string_view s, std::string_view key) { return s.substr(0, key.size()) == key; }

// Columns from (1-based) to the last non-blank character less `cut`.
std::string_view value_columns(std::string_view line, std::size_t from, std::size_t cut = 0) {
  // With from 14 and cut 2, "ScanStepSize,0.020,/" has 20 characters, leaves 20 - 13 - 2 = 5 of
  // them, and gives "0.020".
  const std::size_t end = textio::len_trim(line);
  // Both tests come before the subtraction below: the sizes are unsigned, so a line ending before
  // the column, or within the cut, would wrap to a huge length or make substr throw.
  if (from - 1 >= end || end - (from - 1) <= cut) return {};
  return line.substr(from - 1, end - (from - 1) - cut);
}

void zero_conditions(Diffraction_Pattern_Type& pat) {
  pat.T_Sample = pat.T_Setting = pat.Spare_Value = pat.Monitor = 0.0f;
}

// Needs Y and Npts in their final state, so the readers call it after the last intensity is
// stored.
void abs_variances(Diffraction_Pattern_Type& pat) {
  // A negative Npts is raised to 0 before the cast, which would otherwise turn it into a huge
  // count; the size of Sigma bounds the loop as well.
  const std::size_t n = std::min(pat.Sigma.size(), static_cast<std::size_t>(std::max(0, pat.Npts)));
  for (std::size_t i = 0; i < n; ++i) pat.Sigma[i] = std::abs(pat.Y[i]);
}

// ---- CSV

constexpr std::size_t kCsvLine = 180;
constexpr std::string_view kCsvEnd = " Error reading a profile CSV-DATA file: end of file";
constexpr std::string_view kCsvValue = " Error reading a profile CSV-DATA file: a header value is not a number";
constexpr std::string_view kCsvPoint = " Error reading a profile CSV-DATA file: a point is not a finite number";

// Splits at the first comma. The first number may already be stored when the second one fails, so
// callers pass locals and copy them into the pattern only on true.
bool two_numbers(std::string_view text, float& a, float& b) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return false;
  return detail::first_number(text.substr(0, comma), a) && detail::first_number(text.substr(comma + 1), b);
}

// A table line whose angle or intensity reads as a number that is not finite
// ("10.5,nan"): refused, where a line of text only ends the table.
bool non_finite_point(std::string_view s) {
  // The line is split as the table loop splits it: at the first comma if there is one, otherwise
  // at the first blank after the first word.
  if (const std::size_t comma = s.find(','); comma != std::string_view::npos)
    return detail::first_number_not_finite(s.substr(0, comma)) || detail::first_number_not_finite(s.substr(comma + 1));
  const std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return false;
  const std::size_t gap = s.find_first_of(" \t\r", b);
  // When the line is a single word, gap is npos and substr clamps the length to the rest of the
  // line; the second test is then skipped, since substr(npos) would throw.
  return detail::first_number_not_finite(s.substr(b, gap - b)) ||
         (gap != std::string_view::npos && detail::first_number_not_finite(s.substr(gap)));
}

// ---- XRDML

constexpr std::string_view kXrdml = " Error reading a profile XRDML-DATA file: ";
// The counting pass and the reading pass of the XRDML reader both search for this exact text, so
// the number of lists found and the number read agree.
constexpr std::string_view kCountsTag = "<intensities unit=\"counts\">";
constexpr std::string_view kCountsEnd = "</intensities>";
constexpr std::string_view kCountsUnread = "end of file while trying to read \"counts\"";

// The value between an opening tag and its closing tag on one line.
bool tag_value(std::string_view line, std::string_view open, std::string_view close, float& v) {
  // Leaves v untouched on failure, whether the tag is missing or its text is not a finite number.
  // In "<startPosition>10.0</startPosition>" the value starts at 15, the closing tag at 19, and
  // four characters are converted.
  const std::size_t a = line.find(open);
  if (a == std::string_view::npos) return false;
  const std::size_t from = a + open.size();
  const std::size_t b = line.find(close, from);
  // Without a closing tag the length stays npos and the value runs to the end of the line.
  const auto value = detail::finite_float(line.substr(from, b == std::string_view::npos ? b : b - from));
  if (!value) return false;
  v = *value;
  return true;
}

// The counts between the tags, blank-separated. A line without the closing
// tag (a file cut inside its counts) holds no list: its last count may be cut
// too, and fewer counts would spread the scan over a wrong step.
class Count_List {
 public:
  // The line must contain the opening tag: the result of find is used unchecked, and npos plus the
  // tag size would wrap to a wrong start. The list keeps a view into the line, so the reader must
  // not move to another record while the list is in use.
  explicit Count_List(std::string_view line) {
    const std::size_t a = line.find(kCountsTag) + kCountsTag.size();
    const std::size_t b = line.find(kCountsEnd, a);
    closed_ = b != std::string_view::npos;
    if (closed_) text_ = line.substr(a, b - a);
  }
  bool closed() const { return closed_; }
  // Each call resumes at p_, so "12 15  9" gives "12", "15", "9" and then false. An unclosed list
  // has empty text and gives false at once. The word returned is a view into the same line.
  bool next(std::string_view& t) {
    while (p_ < text_.size() && is_space(text_[p_])) ++p_;
    if (p_ >= text_.size()) return false;
    const std::size_t b = p_;
    while (p_ < text_.size() && !is_space(text_[p_])) ++p_;
    t = text_.substr(b, p_ - b);
    return true;
  }

 private:
  static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  std::string_view text_;
  std::size_t p_ = 0;
  bool closed_ = false;
};

}  // namespace

// Reads labelled header lines until "[Scan points]", skips one line, then takes the table point by
// point. The declared number of points is an upper bound: a shorter table is accepted and the
// pattern cut to it, while a header value that can't be read is an error.
void Read_Pattern_CSV(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Error_DiffPatt();
  pat.Constant_Step = false;
  zero_conditions(pat);
  Line_Reader r(unit);
  bool npts_read = false;
  int npts = 0;
  for (;;) {
    if (r.next(kCsvLine) != 0) {
      r.fail(kCsvEnd);
      return;
    }
    const std::string_view s = r.rec;
    float v = 0.0f;
    bool bad = false;
    if (starts(s, "[Scan points]")) break;
    if (starts(s, "Title 1")) {
      pat.Title = s.size() > 7 ? s.substr(7) : std::string_view{};
    } else if (starts(s, "K-Alpha1 wavelength")) {
      // The value columns in this header are the label's length plus 2, which leaves one column
      // for the separator: this label has 19 characters and its value starts in column 21.
      bad = !detail::first_number(value_columns(s, 21), pat.Conversion[0]);
    } else if (starts(s, "K-Alpha2 wavelength")) {
      bad = !detail::first_number(value_columns(s, 21), pat.Conversion[1]);
    } else if (starts(s, "Ratio K-Alpha2/K-Alpha1")) {
      bad = !detail::first_number(value_columns(s, 25), pat.Conversion[2]);
    } else if (starts(s, "Data angle range")) {
      float a = 0.0f;
      float b = 0.0f;
      bad = !two_numbers(value_columns(s, 18), a, b);
      if (!bad) {
        pat.X_Min = a;
        pat.X_Max = b;
      }
    } else if (starts(s, "Scan step size")) {
      bad = !detail::first_number(value_columns(s, 16), v);
      if (!bad) pat.Step = v;
    } else if (starts(s, "No. of points")) {
      const std::string_view t = textio::trim(value_columns(s, 15));
      // Cuts at the first comma or blank, so "4001," gives "4001"; with neither present, e is npos
      // and the whole text is parsed.
      const std::size_t e = t.find_first_of(", ");
      const auto n = textio::parse_int(t.substr(0, e));
      bad = !n;
      if (n) {
        npts = *n;
        npts_read = true;
      }
    }
    if (bad) {
      r.fail(kCsvValue);
      return;
    }
  }
  // The line after "[Scan points]" is passed over without being looked at; the points start on the
  // one after it.
  if (r.next(kCsvLine) != 0) {
    r.fail(kCsvEnd);
    return;
  }
  if (npts_read) pat.Npts = npts;
  if (!npts_read || npts <= 0) {
    r.fail(" Error in (Csv)Intensity file, Number of points negative or zero!");
    return;
  }
  // Checked before the allocation, so that a huge number in the header can't size the arrays.
  if (!detail::points_within_limit(r, npts)) return;
  Allocate_Diffraction_Pattern(pat);
  std::size_t i = 0;
  // Points beyond the declared number are not read, since the arrays hold no more than this.
  const std::size_t n = pat.Y.size();
  while (i < n) {
    if (r.next(kCsvLine) != 0) break;
    const std::string_view s = r.rec;
    float x = 0.0f;
    float y = 0.0f;
    bool ok = false;
    // Points may be written as "10.5,200" or as two blank-separated numbers; a comma anywhere in
    // the line selects the first form.
    if (const std::size_t comma = s.find(','); comma != std::string_view::npos) {
      ok = detail::first_number(s.substr(0, comma), x) && detail::first_number(s.substr(comma + 1), y);
    } else {
      detail::Free_Numbers nums(r);
      nums.start_on_current();
      ok = nums.next_float(x, true) == 0 && nums.next_float(y, true) == 0;
    }
    if (!ok) {
      // Tells a damaged point from the end of the table: "10.5,nan" is an error, whereas a line of
      // plain text just stops the reading and keeps the points so far.
      if (non_finite_point(s)) {
        r.fail(kCsvPoint);
        return;
      }
      break;
    }
    pat.X[i] = x;
    pat.Y[i] = y;
    pat.Sigma[i] = std::abs(y);
    ++i;
  }
  if (i == 0) {
    r.fail(" Error in (Csv)Intensity file, no point in the [Scan points] table!");
    return;
  }
  // Npts must be lowered before the arrays are shrunk and the range is taken. With 4001 points
  // declared and 3990 read, it becomes 3990.
  pat.Npts = static_cast<int>(i);
  detail::shrink_arrays(pat);
  detail::set_y_range(pat);
}

// The number of points is not read but derived from the angle range and the step, so
// "DataAngleRange," has to come before "ScanStepSize,". After "RawScan" the counts must fill every
// derived point; a file that ends sooner is an error, unlike in the CSV reader.
void Read_Pattern_UDF(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Error_DiffPatt();
  pat.Constant_Step = true;
  zero_conditions(pat);
  constexpr std::size_t kUdfLine = 132;
  constexpr std::string_view kUdfEnd = " Error reading a profile UDF-DATA file: end of file";
  Line_Reader r(unit);
  bool npts_set = false;
  for (;;) {
    if (r.next(kUdfLine) != 0) {
      r.fail(kUdfEnd);
      return;
    }
    const std::string_view s = r.rec;
    // The first line becomes the title but is still tested against the labels below.
    if (r.line == 1) pat.Title = s;
    bool bad = false;
    if (starts(s, "RawScan")) break;
    if (starts(s, "LabdaAlpha1,")) {
      // The cut of 2 drops the last two characters of the line, which follow the value in this
      // format.
      bad = !detail::first_number(value_columns(s, 23, 2), pat.Conversion[0]);
    } else if (starts(s, "LabdaAlpha2,")) {
      bad = !detail::first_number(value_columns(s, 23, 2), pat.Conversion[1]);
    } else if (starts(s, "RatioAlpha21,")) {
      bad = !detail::first_number(value_columns(s, 14, 2), pat.Conversion[2]);
    } else if (starts(s, "DataAngleRange,")) {
      float a = 0.0f;
      float b = 0.0f;
      bad = !two_numbers(value_columns(s, 16, 2), a, b);
      if (!bad) {
        pat.X_Min = a;
        pat.X_Max = b;
      }
    } else if (starts(s, "ScanStepSize,")) {
      float v = 0.0f;
      bad = !detail::first_number(value_columns(s, 14, 2), v);
      if (!bad) {
        pat.Step = v;
        // Refuses zero and negative steps before the division below.
        if (v <= 1.0e-6f) {
          r.fail(detail::kZeroStep);
          return;
        }
        // The extra 1 counts both ends and the 0.2 absorbs float rounding: 5 to 80 in steps of
        // 0.02 gives 3750 + 1.2, truncated to 3751, even if the quotient comes out slightly under
        // 3750.
        const float q = (pat.X_Max - pat.X_Min) / v + 1.2f;
        // The limit is tested on the float, before truncation, because a quotient too large for an
        // int must not reach the conversion.
        if (!detail::points_within_limit(r, q)) return;
        pat.Npts = int_trunc(q);
        // Reached when the end angle lies more than 0.2 of a step below the start.
        if (pat.Npts <= 0) {
          r.fail(kUdfEnd);
          return;
        }
        npts_set = true;
      }
    }
    if (bad) {
      r.fail(" Error reading a profile UDF-DATA file: a header value is not a number");
      return;
    }
  }
  if (!npts_set) {
    r.fail(" Error reading a profile UDF-DATA file: no ScanStepSize before RawScan");
    return;
  }
  Allocate_Diffraction_Pattern(pat);
  const std::size_t n = pat.Y.size();
  // The inner loop advances i, so the last record may be partly filled: 3751 points take 468
  // records of 8 and one of 7.
  for (std::size_t i = 0; i < n;) {
    if (r.next(kUdfLine) != 0) {
      r.fail(kUdfEnd);
      return;
    }
    for (std::size_t k = 0; k < 8 && i < n; ++k, ++i) {
      // Fields are 8 columns wide at a pitch of 9, so the second one starts at offset 9 and the
      // column between them is not read.
      if (!detail::fixed_real(r.rec, 9 * k, 8, 0, pat.Y[i])) {
        r.fail(" Error reading a profile UDF-DATA file: unreadable intensity");
        return;
      }
    }
  }
  detail::set_constant_step_x(pat);
  abs_variances(pat);
  detail::set_y_range(pat);
}

// Reads a title, passes over three lines, takes start, step and end in free format, then time and
// count pairs. Scaling needs the mean of all the times, so it waits until every pair has been read
// and checked.
void Read_Pattern_Time_Variable(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Error_DiffPatt();
  zero_conditions(pat);
  constexpr std::string_view kTvInstr = " Error in  Intensity file, check your instr parameter!";
  Line_Reader r(unit);
  if (r.next(180) != 0) {
    r.fail(kTvInstr);
    return;
  }
  pat.Title = r.rec;
  for (int k = 0; k < 3; ++k)
    if (r.next() != 0) {
      r.fail(kTvInstr);
      return;
    }
  detail::Free_Numbers nums(r);
  nums.start_new_record();
  float x0 = 0.0f;
  float step = 0.0f;
  float x1 = 0.0f;
  if (nums.next_float(x0) != 0 || nums.next_float(step) != 0 || nums.next_float(x1) != 0) {
    r.fail(kTvInstr);
    return;
  }
  pat.X_Min = x0;
  pat.Step = step;
  pat.X_Max = x1;
  if (step <= 1.0e-6f) {
    r.fail(detail::kZeroStep);
    return;
  }
  // Adding 1.5 rounds the quotient to the nearest whole number of steps and counts both ends: 10
  // to 20 in steps of 0.05 gives 201.5, truncated to 201.
  const float q = (x1 - x0) / step + 1.5f;
  if (!detail::points_within_limit(r, q)) return;
  if (int_trunc(q) <= 0) {
    pat.Npts = int_trunc(q);
    r.fail(kTvInstr);
    return;
  }
  Allocate_Diffraction_Pattern(pat, int_trunc(q));
  const std::size_t n = pat.Y.size();
  std::vector<float> times(n, 0.0f);
  // The source line of each point is kept because times are checked after the whole table is read,
  // when the reader already stands at its end.
  std::vector<int> time_line(n, 0);
  for (std::size_t i = 0; i < n;) {
    if (r.next() != 0) {
      r.fail(kTvInstr);
      return;
    }
    for (std::size_t k = 0; k < 5 && i < n; ++k, ++i) {
      // Each record holds up to five groups of 16 columns, 6 for the time and 10 for the counts:
      // the second group has its time at offset 16 and its counts at 22.
      if (!detail::fixed_real(r.rec, 16 * k, 6, 0, times[i]) || !detail::fixed_real(r.rec, 16 * k + 6, 10, 0, pat.Y[i])) {
        r.fail(kTvInstr);
        return;
      }
      time_line[i] = r.line;
    }
  }
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    // Negative times are caught here too. The check must precede the scaling loop, which divides
    // by each time.
    if (times[i] < 1.0e-6f) {
      // Moves the reader's line number back to the offending point, so that the error names that
      // line and not the last one read.
      r.line = time_line[i];
      r.fail(" Zero time in *.DAT ");
      return;
    }
    // Computed from the index instead of by repeated addition, so rounding errors don't pile up
    // along the scan.
    pat.X[i] = pat.X_Min + static_cast<float>(i) * pat.Step;
    sum += static_cast<double>(times[i]);
  }
  // Counts c over a time t brought to the mean time tm: Y = c tm/t, whose
  // variance is c (tm/t)^2 = |Y| tm/t.
  const double tm = sum / static_cast<double>(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double f = tm / static_cast<double>(times[i]);
    pat.Y[i] = static_cast<float>(static_cast<double>(pat.Y[i]) * f);
    // Y has already been scaled once, so one more factor gives c f^2; swapping these two lines
    // would lose a factor. With times 2 and 4 the mean is 3: 100 counts over time 2 have f = 1.5,
    // Y = 150 and a variance of 225.
    pat.Sigma[i] = static_cast<float>(std::abs(static_cast<double>(pat.Y[i])) * f);
  }
  detail::set_y_range(pat);
}

// Labels may come in varying order, except that the data block uses the number of points and the
// step, so both must stand before it. Reading stops at "## END="; a file that ends without it is
// refused even if its data were complete.
void Read_Pattern_JCP(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Error_DiffPatt();
  pat.Constant_Step = false;
  zero_conditions(pat);
  constexpr std::size_t kJcpLine = 132;
  constexpr std::string_view kJcpEnd = " Error reading a profile JCP-DATA file: end of file";
  Line_Reader r(unit);
  int npts = 0;
  bool allocated = false;
  // Returns 0 if the line has another label, 1 if the value was read and -1 if the label matched
  // but its value can't be read. The value starts right after the label.
  const auto label = [&](std::string_view s, std::string_view key, float& v) -> int {
    if (!starts(s, key)) return 0;
    return detail::first_number(value_columns(s, key.size() + 1), v) ? 1 : -1;
  };
  for (;;) {
    if (r.next(kJcpLine) != 0) {
      r.fail(kJcpEnd);
      return;
    }
    const std::string_view s = r.rec;
    if (r.line == 1) pat.Title = s;
    if (starts(s, "## END=")) break;
    float v = 0.0f;
    int got = 0;
    // The branches are empty because the conditions do the work: label stores the value, and the
    // first result other than 0 ends the chain. A -1 is reported after it, in one place for all
    // the labels.
    if ((got = label(s, "##$WAVELENGTH ALPHA1=", pat.Conversion[0])) != 0) {
    } else if ((got = label(s, "##$WAVELENGTH ALPHA2=", pat.Conversion[1])) != 0) {
    } else if ((got = label(s, "##$INTENSITY RATIO ALPHA2/ALPHA1=", pat.Conversion[2])) != 0) {
    } else if ((got = label(s, "## FIRSTX=", pat.X_Min)) != 0) {
    } else if ((got = label(s, "## LASTX=", pat.X_Max)) != 0) {
    } else if ((got = label(s, "## DELTAX=", pat.Step)) != 0) {
    } else if (starts(s, "## NPOINTS=")) {
      const auto n = textio::parse_int(textio::trim(value_columns(s, 12)));
      if (!n || *n <= 0) {
        r.fail(kJcpEnd);
        return;
      }
      if (!detail::points_within_limit(r, *n)) return;
      npts = *n;
      got = 1;
    } else if (starts(s, "## XYDATA= X++<Y..Y>")) {
      // The block needs its number of points first.
      if (npts <= 0) {
        r.fail(" Error reading a profile JCP-DATA file: data before ## NPOINTS=");
        return;
      }
      Allocate_Diffraction_Pattern(pat, npts);
      allocated = true;
      const auto n = static_cast<std::size_t>(npts);
      // Each record carries its own x followed by five intensities, and i is the index of its
      // first point.
      for (std::size_t i = 0; i < n; i += 5) {
        if (r.next(kJcpLine) != 0 || !detail::fixed_real(r.rec, 0, 9, 3, pat.X[i])) {
          r.fail(kJcpEnd);
          return;
        }
        // All five fields must be readable, even those past the last point. With 12 points the
        // third record starts at i = 10: two values are stored and three are read and dropped.
        for (std::size_t k = 0; k < 5; ++k) {
          if (!detail::fixed_real(r.rec, 10 + 11 * k, 11, 3, v)) {
            r.fail(kJcpEnd);
            return;
          }
          if (i + k < n) {
            pat.Y[i + k] = v;
            // The other points of the record are placed from its first x: with x = 10.0 and a step
            // of 0.02, the one at k = 3 lies at 10.06. Each record starts afresh from its own x.
            if (k > 0) pat.X[i + k] = pat.X[i] + static_cast<float>(k) * pat.Step;
          }
        }
      }
      got = 1;
    }
    if (got < 0) {
      r.fail(kJcpEnd);
      return;
    }
  }
  if (!allocated) {
    r.fail(" Error reading a profile JCP-DATA file: no ## XYDATA= block");
    return;
  }
  abs_variances(pat);
  detail::set_y_range(pat);
}

// Makes two passes: the first counts the lists of the first measurement, the second reads
// wavelengths, angle range and counts in that order. The search moves forward line by line, so the
// tags must follow one another on separate lines.
void Read_Pattern_XRDML(int unit, Diffraction_Pattern_Type& pat) {
  Clear_Error_DiffPatt();
  zero_conditions(pat);
  Line_Reader r(unit);
  const auto fail_eof = [&](std::string_view what) { r.fail(std::string(kXrdml) + std::string(what)); };

  int lists = 0;
  while (r.next() == 0) {
    // Counts lines, not tags, which matches the second pass, where one list is read per line. The
    // closing tag is tested afterwards, so a list on the same line still counts.
    if (r.rec.find(kCountsTag) != std::string::npos) ++lists;
    if (r.rec.find("</xrdMeasurement>") != std::string::npos) break;
  }
  if (lists == 0) {
    fail_eof("no list of counts <intensities unit=\"counts\">");
    return;
  }
  r.rewind();

  // Wavelengths: kAlpha1 and, on the three lines after it, kAlpha2, kBeta
  // and the ratio; a line without its tag restarts the search.
  bool waves = false;
  // Set when a line broke the group of wavelengths: that line is then tested as a new kAlpha1 line
  // before another is read, so a group starting right there is not missed.
  bool have_line = false;
  while (!waves) {
    if (!have_line && r.next() != 0) {
      fail_eof("end of file while trying to read Wavelength");
      return;
    }
    have_line = false;
    if (!tag_value(r.rec, "<kAlpha1 unit=\"Angstrom\">", "</kAlpha1>", pat.Conversion[0])) continue;
    static constexpr std::array<std::string_view, 3> kOpen = {"<kAlpha2 unit=\"Angstrom\">",
                                                               "<kBeta unit=\"Angstrom\">", "<ratioKAlpha2KAlpha1>"};
    static constexpr std::array<std::string_view, 3> kClose = {"</kAlpha2>", "</kBeta>", "</ratioKAlpha2KAlpha1>"};
    // The file gives kBeta before the ratio, but the ratio belongs in Conversion[2], where the
    // other readers of this family put it, so kBeta goes to slot 3.
    static constexpr std::array<std::size_t, 3> kSlot = {1, 3, 2};
    waves = true;
    for (std::size_t k = 0; k < 3; ++k) {
      if (r.next() != 0) {
        fail_eof("end of file while trying to read Wavelength");
        return;
      }
      if (!tag_value(r.rec, kOpen[k], kClose[k], pat.Conversion[kSlot[k]])) {
        waves = false;
        have_line = true;
        break;
      }
    }
  }
  // Starts with the line after the current one, so a tag on the line just handled is not found
  // again. This is also what moves the loop over the lists from one to the next.
  const auto find_line = [&](std::string_view tag, std::string_view what) -> bool {
    for (;;) {
      if (r.next() != 0) {
        fail_eof(what);
        return false;
      }
      if (r.rec.find(tag) != std::string::npos) return true;
    }
  };
  // Found first so that the start and end positions of an axis listed earlier are not taken for
  // those of 2Theta.
  if (!find_line("<positions axis=\"2Theta\" unit=\"deg\">",
                 "end of file while trying to read positions axis=\"2Theta\" "))
    return;
  if (!find_line("<startPosition>", "end of file while trying to read 2Theta_min")) return;
  if (!tag_value(r.rec, "<startPosition>", "</startPosition>", pat.X_Min)) {
    fail_eof("<startPosition> is not a number");
    return;
  }
  if (!find_line("<endPosition>", "end of file while trying to read <endPosition>")) return;
  if (!tag_value(r.rec, "<endPosition>", "</endPosition>", pat.X_Max)) {
    fail_eof("<endPosition> is not a number");
    return;
  }
  // Kept for the zero-step error, which can't be detected until the counts are known, many lines
  // later perhaps.
  const int end_line = r.line;

  // Each list is parsed where it stands; the first one fixes the points and
  // the others add to them.
  for (int m = 0; m < lists; ++m) {
    if (!find_line(kCountsTag, "end of file while trying to read <intensities unit=\"counts\">")) return;
    Count_List list(r.rec);
    if (!list.closed()) {
      fail_eof(kCountsUnread);
      return;
    }
    std::string_view t;
    if (m == 0) {
      std::size_t count = 0;
      // A second cursor over the same line does the counting, so list stays at its first count for
      // the loop below.
      Count_List counter(r.rec);
      while (counter.next(t)) ++count;
      // Two counts are the least that define a step; with one, the division by count - 1 would be
      // by zero.
      if (count < 2) {
        fail_eof("a scan needs two counts at least");
        return;
      }
      if (!detail::points_within_limit(r, static_cast<long double>(count))) return;
      Allocate_Diffraction_Pattern(pat, static_cast<int>(count));
      // The range is split into count - 1 intervals: 10 to 20 with 501 counts gives 10 / 500 =
      // 0.02.
      pat.Step = (pat.X_Max - pat.X_Min) / static_cast<float>(count - 1);
      // An end equal to the start would put every count at one angle; a scan
      // from the end down to the start (a negative step) is kept.
      if (!(std::abs(pat.Step) > 1.0e-6f)) {
        r.line = end_line;
        r.fail(detail::kZeroStep);
        return;
      }
    }
    // Every list must supply a count for each point of the first one; a shorter list is an error,
    // and extra counts in a later list are left unread. The sums rely on Y being zero after the
    // allocation.
    for (float& y : pat.Y) {
      const auto v = list.next(t) ? detail::finite_float(t) : std::nullopt;
      if (!v) {
        fail_eof(kCountsUnread);
        return;
      }
      y += *v;
    }
  }
  // Taken after all the scans are added, so the variance is that of the sum: 40 and 50 counts at
  // one angle give Y = 90 and a variance of 90.
  abs_variances(pat);
  detail::set_constant_step_x(pat);
  detail::set_y_range(pat);
}

}  // namespace tavelox::patterns
