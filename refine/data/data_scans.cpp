// Raw data of two-axis diffractometers: counter-number and counts pairs
// (INSTR 1, 3, 6), the 400-cell detector file (2) and the multi-set scan file
// with dead-time and monitor correction (-4); and the time-of-flight
// multi-bank file (14, -14), one bank per pattern, with RALF binning turned
// into counts per unit of time of flight.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "foundations/strings_scanner.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/data/data_detail.h"
#include "refine/data/data_layouts.h"
#include "refine/data/data_patterns.h"
#include "refine/job/job_front_end.h"

namespace refine::data::detail {

namespace tio = tavelox::textio;
namespace ts = tavelox::strings;
using job::Job;

namespace {

// Fills one pattern from its data file: abscissae, intensities, variances and, in some layouts,
// integer counters or weights, together with its range and step. The readers take records strictly
// in file order from the shared file(), and give up with false at the first record that cannot be
// read or check that fails, so a false result can leave a pattern part-filled. Counter layouts go
// through read_pairs, which stores the raw pairs, and then finish_counters, which needs the point
// count, start and step to be set already. The time-of-flight reader handles one bank per call and
// carries on between calls from the file position, the reader state and tof().
const tio::Format& fa() {
  static const tio::Format f = tio::Format::parse("(a)");
  return f;
}

// Only the first character counts, so a marker after a leading blank does not make a comment; the
// emptiness test must come first because rec[0] is read next.
bool is_comment(std::string_view rec) { return !rec.empty() && (rec[0] == '!' || rec[0] == '#'); }

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The cast is defined only while the
// result fits an int, so callers bound x first.
int nint(float x) noexcept { return static_cast<int>(x < 0.0f ? -std::floor(-x + 0.5f) : std::floor(x + 0.5f)); }

// The integer weight nint(intensity/variance) of a time-of-flight point, at
// least 1 (also for a quotient that is not finite or no integer holds).
int point_weight(float q) noexcept { return std::isfinite(q) && q >= 1.0f && q < 2.0e9f ? nint(q) : 1; }

// Reads `lines` records of ten (counter, counts) pairs of widths wi and wc
// into the points from `first` (0-based) on; values past MaxPOINT or past
// `keep` points are read but not kept. stop_value: a first counts value that
// ends the data (INSTR 6); returns the line that held it (1-based) or 0.
bool read_pairs(Job_Data_Refs& r, int first, int lines, int keep, std::size_t wi, std::size_t wc, bool stop_on_marker,
                int& marker_line) {
  Data_File& f = file();
  // Cleared before any return, so a caller that sees 0 knows that no marker was met.
  marker_line = 0;
  for (int k = 0; k < lines; ++k) {
    if (f.next(0) != 0) return stop_at_line(kIntensityError);
    // The width is checked before the record is cut up: ten pairs of 2 and 6 columns take 80
    // columns, ten of 2 and 8 take 100.
    if (!within_width(f.record, 10 * (wi + wc))) return false;
    for (int j = 0; j < 10; ++j) {
      const std::size_t at = static_cast<std::size_t>(j) * (wi + wc);
      int c = 0;
      float y = 0.0f;
      if (field_int(f.record, at, wi, c) != 0 || field_real(f.record, at + wi, wc, 0, y) != 0)
        return stop_at_line(kIntensityError);
      // Only the first pair of a record can be the marker, a counts value of -1000 within 0.001.
      // The test comes before the store, so no point of the marker's record is kept.
      if (stop_on_marker && j == 0 && std::fabs(y + 1000.0f) < 0.001f) {
        marker_line = k + 1;
        return true;
      }
      const int p = first + 10 * k + j;
      // The two bounds do different work: keep drops the filler of a part-filled last record,
      // while r.mp protects the arrays when the caller has not yet checked its count.
      if (p < keep && p < r.mp) {
        r.iww[static_cast<std::size_t>(p)] = c;
        r.y[static_cast<std::size_t>(p)] = y;
      }
    }
  }
  return true;
}

// Turns raw pairs into a pattern, with variance = counts * cnorm / counter. With cnorm 1, 500
// counts seen by 2 counters get the variance 250.
void finish_counters(Job_Data_Refs& r, bool nonpositive_to_one, float cnorm) {
  for (int i = 0; i < r.npts; ++i) {
    const auto q = static_cast<std::size_t>(i);
    // Computed from the index and not by adding the step again and again, so rounding errors do
    // not build up along the pattern.
    r.txv[q] = r.p.Thmin + static_cast<float>(i) * r.p.Step;
    // Must precede the variance line: a point without counts would otherwise get a zero variance.
    if (r.y[q] <= 1.0e-5f) r.y[q] = 1.0f;
    // The counter is the divisor below, so zero becomes 1. Negative counters are replaced only on
    // request, as numor_3 does.
    if (r.iww[q] == 0 || (nonpositive_to_one && r.iww[q] < 0)) r.iww[q] = 1;
    r.var[q] = r.y[q] * cnorm / static_cast<float>(r.iww[q]);
  }
}

}  // namespace

bool counters_1(int n) {
  Job_Data_Refs r(n);
  std::array<float, 3> v{};
  if (read_free_records(v) != 0) return stop_at_line(kIntensityError);
  r.p.Thmin = v[0], r.p.Step = v[1], r.p.Thmax = v[2];
  // The number of points is not in the file; it follows from the start, step and end just read,
  // and it fixes how many records are read.
  const int cnt = count_from_range(v[0], v[1], v[2], 1.5f);
  if (cnt < 1) return stop_at_line(kIntensityError);
  if (!check_limit(cnt) || !check_grid(v[0], v[1], cnt)) return false;
  r.npts = cnt;
  int marker = 0;
  // Rounds up to whole records: 123 points need (123 + 9) / 10 = 13 records, and keep = 123 drops
  // the last 7 pairs.
  if (!read_pairs(r, 0, (cnt + 9) / 10, cnt, 2, 6, false, marker)) return false;
  finish_counters(r, false, 1.0f);
  write_datt(n);
  return true;
}

bool cells_400(int n) {
  Job_Data_Refs r(n);
  Data_File& f = file();
  Pattern_Reader_State& st = Reader_State();
  // The loops below index up to 399 with no bound of their own, so room for 400 points has to be
  // settled first.
  if (!check_limit(400)) return false;
  tio::write(kListing, fa(), {"  -> Parameters from *.dat file:"});
  if (f.next() != 0) return stop_at_line(kIntensityError);
  static const tio::Format kDate = tio::Format::parse("(/,a,a80)");
  tio::write(kListing, kDate, {"=> Date of experiment: ", f.record});
  if (f.next() != 0) return stop_at_line(kIntensityError);
  // A copy, because the title is printed only after further records have replaced f.record.
  const std::string title = f.record;
  std::array<float, 2> iv{};
  // Both numbers are read as floats, so they must be whole and within 1.0e9 before the casts to
  // int. NaN is refused too, since it differs from its own floor.
  if (read_free_records(iv) != 0 || iv[0] != std::floor(iv[0]) || iv[1] != std::floor(iv[1]) ||
      std::fabs(iv[1]) > 1.0e9f || std::fabs(iv[0]) > 1.0e9f)
    return stop_at_line(kIntensityError);
  r.p.Numor = static_cast<int>(iv[1]);
  st.Bank_Number = 1;
  r.p.TSAMP = static_cast<float>(r.p.Numor);
  write_datt(n);
  static const tio::Format kNT = tio::Format::parse("(a,i6,f8.2)");
  tio::write(kListing, kNT, {" -> Numor & Tsample: ", r.p.Numor, r.p.TSAMP});
  std::array<std::string, 2> texts;
  for (std::string& t : texts) {
    if (f.next() != 0) return stop_at_line(kIntensityError);
    t = f.record;
  }
  static const tio::Format kInfo = tio::Format::parse("(a,i7,a,a,/,a,a,/,a,a,a,i5)");
  tio::write(kListing, kInfo,
             {" => Numor: ", r.p.Numor, " Title of experiment: ", title, "           ", texts[0], "           ",
              texts[1], "IO: ", static_cast<int>(iv[0])});
  float a0 = 0.0f;
  for (int k = 0; k < 40; ++k) {
    if (f.next(0) != 0) return stop_at_line(kIntensityError);
    // 67 columns are the leading angle of 7 and ten counts of 6.
    if (!within_width(f.record, 67)) return false;
    float a = 0.0f;
    if (field_real(f.record, 0, 7, 3, a) != 0) return stop_at_line(kIntensityError);
    // Only the first record's angle is used, as the origin of the pattern; those of the other 39
    // records just have to be readable.
    if (k == 0) a0 = a;
    for (int j = 0; j < 10; ++j)
      if (field_real(f.record, 7 + 6 * static_cast<std::size_t>(j), 6, 0, r.y[static_cast<std::size_t>(10 * k + j)]) != 0)
        return stop_at_line(kIntensityError);
  }
  r.p.Thmin = 2.0f * a0;
  // 79.8 is 399 steps of 0.2, the span of 400 points. A first angle of 5.0 gives a pattern from
  // 10.0 to 89.8.
  r.p.Thmax = 2.0f * a0 + 79.8f;
  r.p.Step = 0.2f;
  if (!check_grid(r.p.Thmin, r.p.Step, 400)) return false;
  r.npts = 400;
  // The two end cells take their neighbours' counts. This has to happen before the loop below, so
  // that their variances match the replaced values.
  r.y[399] = r.y[398];
  r.y[0] = r.y[1];
  for (std::size_t i = 0; i < 400; ++i) {
    r.var[i] = counting_variance(r.y[i]);
    r.txv[i] = r.p.Thmin + static_cast<float>(i) * 0.2f;
  }
  return true;
}

bool numor_3(int n) {
  Job_Data_Refs r(n);
  Data_File& f = file();
  Pattern_Reader_State& st = Reader_State();
  tio::write(kListing, fa(), {"  -> Parameters from *.dat file:"});
  if (f.next() != 0) return stop_at_line(kIntensityError);
  int nset = 0;
  if (field_int(f.record, 0, 5, nset) != 0) return stop_at_line(kIntensityError);
  static const tio::Format kNs = tio::Format::parse("(a,i5)");
  tio::write(kListing, kNs, {"     Nset:", nset});
  if (f.next() != 0) return stop_at_line(kIntensityError);
  // These texts are copied out because the record is overwritten by the next read, while the title
  // is still needed for the DATT line further down.
  const std::string t1(cols(f.record, 2, 19)), t2(cols(f.record, 20, 29));
  const std::string title(cols(f.record, 30, std::string_view::npos));
  static const tio::Format kL2 = tio::Format::parse("(a18,1x,a10,1x,a72)");
  tio::write(kListing, kL2, {t1, t2, title});
  std::array<float, 2> iv{};
  if (read_free_records(iv) != 0 || iv[1] != std::floor(iv[1]) || std::fabs(iv[1]) > 1.0e9f ||
      iv[0] != std::floor(iv[0]) || std::fabs(iv[0]) > 1.0e9f)
    return stop_at_line(kIntensityError);
  r.p.Numor = static_cast<int>(iv[1]);
  static const tio::Format k3i = tio::Format::parse("(3i8)");
  tio::write(kListing, k3i, {static_cast<int>(iv[0]), r.p.Numor});
  if (f.next(0) != 0) return stop_at_line(kIntensityError);
  std::array<float, 12> a{};
  if (field_real(f.record, 0, 13, 0, a[0]) != 0 || field_real(f.record, 13, 9, 0, a[1]) != 0)
    return stop_at_line(kIntensityError);
  // Ten fields of 8 columns, each followed by one column that is skipped: they start at offsets
  // 23, 32, 41 and so on.
  for (std::size_t k = 0; k < 10; ++k)
    if (field_real(f.record, 23 + 9 * k, 8, 3, a[k + 2]) != 0) return stop_at_line(kIntensityError);
  static const tio::Format kPar = tio::Format::parse("(f13.0,f9.0,1x,10(f8.3,1x))");
  tio::write(kListing, kPar, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11]});
  // a1 .. a10 are a[2] .. a[11].
  r.p.Thmin = a[2];
  r.p.Step = a[8];
  r.p.TSAMP = a[11];
  // The abscissae rise by the step.
  if (!(r.p.Step > 0.0f)) return stop_at_line(" => No step above zero on the parameter line of a data file ");
  if (f.next() != 0) return stop_at_line(kIntensityError);
  int cnt = 0;
  // The count comes from the file here, and a count below 1 is refused because the last abscissa
  // is derived from cnt - 1 steps.
  if (field_int(f.record, 0, 4, cnt) != 0 || cnt < 1) return stop_at_line(kIntensityError);
  const std::string title2(cols(f.record, 5, std::string_view::npos));
  static const tio::Format kNp = tio::Format::parse("(i4,1x,a)");
  tio::write(kListing, kNp, {cnt, title2});
  static const tio::Format kNT = tio::Format::parse("(a,i6,f8.4)");
  tio::write(kListing, kNT, {" -> Numor & Tsample: ", r.p.Numor, r.p.TSAMP});
  // This layout writes its own DATT line, with further values of the parameter line and the title,
  // where the other two-axis readers call write_datt.
  if (Job().Control.Rpa > 0) {
    static const tio::Format kDatt = tio::Format::parse("(a,i8,i4,f12.2,7f8.3,a)");
    tio::write(kParameters, kDatt,
               {"DATT ", r.p.Numor, 1, r.p.TSAMP, a[9], a[10], a[3], a[4], a[5], a[6], a[7], title});
  }
  static const tio::Format kNT2 = tio::Format::parse("(a,i6,f8.2)");
  tio::write(kListing, kNT2, {" => Numor & Tsample: ", r.p.Numor, r.p.TSAMP});
  if (!check_limit(cnt) || !check_grid(r.p.Thmin, r.p.Step, cnt)) return false;
  // Every line the count needs (the last one may be part-filled).
  const int lines = (cnt + 9) / 10;
  static const tio::Format kLines = tio::Format::parse("(a,i5,/)");
  tio::write(kListing, kLines, {" => Number of data lines: ", lines});
  r.npts = cnt;
  // The end is derived from the count and not read: 201 points from 10.0 in steps of 0.05 end at
  // 20.0.
  r.p.Thmax = r.p.Thmin + static_cast<float>(cnt - 1) * r.p.Step;
  int marker = 0;
  if (!read_pairs(r, 0, lines, cnt, 2, 8, false, marker)) return false;
  // The bank number stands on the record after the counts, so read_pairs must have consumed every
  // data line by now, including a part-filled last one.
  if (f.next() != 0) return stop_at_line(kIntensityError);
  int bank = 0;
  if (field_int(f.record, 0, 10, bank) != 0) return stop_at_line(kIntensityError);
  st.Bank_Number = bank;
  finish_counters(r, true, 1.0f);
  return true;
}

// The file gives no point count: records are read until a marker or until the angular limit is
// reached, and the count is worked out afterwards.
bool counters_6(int n) {
  Job_Data_Refs r(n);
  Data_File& f = file();
  static const tio::Format kA = tio::Format::parse("(a,/)");
  tio::write(kListing, kA, {" -> Heading of input data:"});
  if (f.next() != 0) return stop_at_line(kIntensityError);
  if (const std::size_t p = f.record.find("TSAMP"); p != std::string::npos) {
    float t = 0.0f;
    // An unreadable temperature is not an error here; it counts as 0.
    r.p.TSAMP = read_free(after(f.record, p, 5), t) == 0 ? t : 0.0f;
  }
  static const tio::Format kT = tio::Format::parse("(a,a,/)");
  tio::write(kListing, kT, {"   ->   Title: ", tio::trim_right(f.record)});
  if (f.next(0) != 0 || field_real(f.record, 16, 8, 3, r.p.Step) != 0) return stop_at_line(kIntensityError);
  static const tio::Format kS = tio::Format::parse("(a,f6.3)");
  tio::write(kListing, kS, {"   ->    Step: ", r.p.Step});
  if (f.next(0) != 0 || field_real(f.record, 0, 8, 3, r.p.Thmin) != 0) return stop_at_line(kIntensityError);
  static const tio::Format kM = tio::Format::parse("(a,f8.3)");
  tio::write(kListing, kM, {"   ->   Thmin: ", r.p.Thmin});
  float m1 = 0, m2 = 0;
  if (f.next(0) != 0 || field_real(f.record, 0, 8, 0, m1) != 0 || field_real(f.record, 8, 8, 0, m2) != 0)
    return stop_at_line(kIntensityError);
  // A negative monitor would make every variance negative (every weight 0).
  if (m1 < 0.0f || m2 < 0.0f) return stop_at_line(" => Negative monitor count in a data file ");
  // The monitor ratio scales every variance: monitors of 20000 and 10000 give 2. A second monitor
  // below 1 is not used as a divisor and leaves the factor at 1.
  const float cnorm = m2 >= 1.0f ? m1 / m2 : 1.0f;
  r.p.Cnorm = cnorm;
  static const tio::Format kMon = tio::Format::parse("(a,2f8.0)");
  tio::write(kListing, kMon, {"   -> Monitors: ", m1, m2});
  // At most 18 degrees of lines; a step above 36 gives no line at all.
  const float q = r.p.Step > 0.0f ? 18.0f / r.p.Step : -1.0f;
  // The negated test also refuses NaN and the -1 set for a step that is not positive. The upper
  // bound keeps both nint and 10 * lines within an int.
  if (!(q >= 0.5f) || q > 1.0e8f) return stop_at_line(kIntensityError);
  // A step of 0.05 gives 18 / 0.05 = 360 records, that is up to 3600 points.
  const int lines = nint(q);
  int marker = 0;
  // The points are stored before their number is known, so here it is the r.mp bound in read_pairs
  // that protects the arrays; check_limit follows below.
  if (!read_pairs(r, 0, lines, 10 * lines, 2, 6, true, marker)) return false;
  const int j = marker > 0 ? 10 * (marker - 1) : 10 * lines;
  const int cnt = j - 10;
  if (cnt < 1) return stop_at_line(kIntensityError);
  if (!check_limit(cnt) || !check_grid(r.p.Thmin, r.p.Step, cnt)) return false;
  // The points read after the kept ones are not part of the pattern.
  for (int i = cnt; i < std::min(j + 10, r.mp); ++i) {
    r.iww[static_cast<std::size_t>(i)] = 1;
    r.y[static_cast<std::size_t>(i)] = 0.0f;
  }
  r.npts = cnt;
  r.p.Thmax = r.p.Thmin + static_cast<float>(cnt - 1) * r.p.Step;
  finish_counters(r, false, cnorm);
  write_datt(n);
  return true;
}

// Joins several scans into one pattern on a common grid, bringing each to the same monitor value
// a, with dead time and background taken off.
bool multi_set(int n) {
  Job_Data_Refs r(n);
  Data_File& f = file();
  if (f.next(0) != 0) return stop_at_line(kIntensityError);
  const std::string code(cols(f.record, 1, 5));
  static const tio::Format kT = tio::Format::parse("(a56)");
  tio::write(kListing, kT, {std::string(cols(f.record, 6, 61))});
  int sets = 0;
  float a = 0, unused = 0;
  if (f.next(0) != 0 || field_int(f.record, 0, 8, sets) != 0 || field_real(f.record, 8, 8, 0, a) != 0 ||
      field_real(f.record, 16, 10, 0, unused) != 0 || sets < 1)
    return stop_at_line(kIntensityError);
  // The code in the first five columns selects the column layout: with these two the counts stand
  // before the monitor, with AUG86 after it.
  const bool n_first = code == "OCT85" || code == "FEB86";
  if (!n_first && code != "AUG86") {
    // Points of no known layout would be made up from what the arrays hold.
    tio::write(kListing, fa(), {"     When was this data taken. OCT85,FEB86 or AUG86 ?"});
    return stop_at_line(kIntensityError);
  }
  // The step is not read from this file; it must already be set in the pattern when this method is
  // called.
  const float step = r.p.Step;
  int np = 0;
  double sum = 0.0;
  for (int k = 1; k <= sets; ++k) {
    std::array<float, 6> s{};
    if (f.next(0) != 0) return stop_at_line(kIntensityError);
    for (std::size_t j = 0; j < 6; ++j)
      if (field_real(f.record, 8 * j, 8, 0, s[j]) != 0) return stop_at_line(kIntensityError);
    const float alpha = s[0], beta = s[2], t = s[3], bm = s[4], br = s[5];
    const int full = count_from_range(alpha, step, beta, 1.5f);
    if (full < 1) return stop_at_line(kIntensityError);
    if (k == 1) r.p.Thmin = alpha;
    if (k == sets) r.p.Thmax = beta;
    // A later set adds one point fewer than its full count. Two sets of 101 points give 101 + 100
    // = 201.
    const int m = k >= 2 ? full - 1 : full;
    // np + m is the total so far, so the limit is checked before the points of this set are
    // stored.
    if (!check_limit(np + m) || !check_grid(r.p.Thmin, step, np + m)) return false;
    if (k >= 2) {
      // The preceding block of the set's full count, overwritten below.
      for (int l = 0; l < full; ++l)
        if (f.next(0) != 0) return stop_at_line(kIntensityError);
    }
    // The counting time divides both the rate and the factor g below.
    if (t <= 0.0f) return stop_at_line(" Zero time in *.DAT ");
    for (int l = 0; l < m; ++l) {
      if (f.next(0) != 0) return stop_at_line(kIntensityError);
      float cn = 0, mon = 0;
      const bool bad = n_first ? field_real(f.record, 24, 7, 0, cn) != 0 || field_real(f.record, 32, 7, 0, mon) != 0
                               : field_real(f.record, 51, 10, 0, mon) != 0 || field_real(f.record, 62, 10, 0, cn) != 0;
      if (bad) return stop_at_line(kIntensityError);
      const auto q = static_cast<std::size_t>(np + l);
      // The running index over all sets gives the abscissa, so later sets continue the grid of the
      // first whatever their own start value says.
      r.txv[q] = r.p.Thmin + static_cast<float>(np + l) * step;
      const float rate = cn / t;
      // The share of time the counter was live. A rate of 10000 gives 0.975379, which raises the
      // rate to about 10252; near 406000 the factor reaches zero, and such points are refused
      // below.
      const float dead = 1.0f - 2.4621e-6f * rate;
      const float c = mon - bm;
      if (c == 0.0f || dead <= 0.0f) return stop_at_line(" => Zero net monitor or dead-time factor in a scan set ");
      // Dead time is corrected before the background rate br is taken off, and the result is then
      // scaled by a over the net monitor: a = 1000 with c = 2000 halves it.
      const float w = (rate / dead - br) * a / c;
      // Values close to zero become 1, which also keeps the division by y in the sum below
      // defined.
      r.y[q] = std::fabs(w) < 0.01f ? 1.0f : w;
      // g is the factor that takes raw counts to scaled intensity, so the variance of the counts
      // is multiplied by its square.
      const float g = a / (c * t * dead);
      // Zero counts would give a zero variance and an infinite weight.
      r.var[q] = counting_variance(cn * g * g);
      sum += r.var[q] / r.y[q];
    }
    np += m;
  }
  r.npts = np;
  // The mean ratio of variance to intensity. np cannot be zero, since there is at least one set
  // and the first adds at least one point.
  r.p.Cnorm = static_cast<float>(sum / np);
  write_datt(n);
  return true;
}

// ---------------------------------------------------------------------------
// Time-of-flight banks.
namespace {
// What later records and banks still need from the header: the instrument name, which locates the
// run number, and the first BANK record, which is searched for RALF.
struct Tof_State {
  std::string instrument;
  std::string first_bank;
};
// One instance for the whole program, so it outlives a pattern and is shared by all banks of a
// file.
Tof_State& tof() {
  static Tof_State s;
  return s;
}
}  // namespace

void reset_tof_state() { tof() = Tof_State{}; }

namespace {

// Reads the title and comment lines up to and including the first BANK record, which leaves the
// file at that bank's first point.
bool tof_header(Job_Data_Refs& r) {
  Data_File& f = file();
  Pattern_Reader_State& st = Reader_State();
  // The default has to be set before the loop, because a fac_y line in the header may replace it.
  st.fac_y = 1000.0f;
  tof() = Tof_State{};
  if (f.next() != 0) return stop_at_line(kIntensityError);
  const std::string title = f.record;
  float temp = 0.0f;
  if (const std::size_t p = title.find("T="); p != std::string::npos) {
    const std::size_t q = title.rfind('K');
    // Needs at least one character between "T=" and the last K, so the substring length stays
    // positive. A title ending in "T= 300 K" gives 300.
    if (q != std::string::npos && q > p + 2) {
      float t = 0.0f;
      if (read_free("    " + title.substr(p + 2, q - p - 2) + "   ", t) == 0) {
        r.p.TSAMP = t;
        temp = t;
      }
    }
  }
  tio::write(kListing, fa(), {" -> Format ISIS multi-bank "});
  static const tio::Format kAA = tio::Format::parse("(a,a)");
  tio::write(kListing, kAA, {" -> Title: ", tio::trim_right(title)});
  static const tio::Format kAF = tio::Format::parse("(a,f8.2)");
  if (temp > 0.0f) tio::write(kListing, kAF, {" -> Temperature read in Kelvin:", temp});
  for (;;) {
    if (f.next() != 0) return stop_at_line(kIntensityError);
    // This view points into the current record and goes stale at the next read, so whatever must
    // last is copied into a string.
    const std::string_view l = f.record;
    if (starts(l, "BANK")) {
      tof().first_bank = f.record;
      return true;
    }
    if (const std::size_t p = l.find("fac_y"); p != std::string_view::npos) {
      float v = 0.0f;
      if (read_free(after(l, p, 5), v) != 0) return stop_at_line(kIntensityError);
      st.fac_y = v;
    }
    if (const std::size_t p = l.find("Instrument:"); p != std::string_view::npos)
      tof().instrument = std::string(tio::trim(after(l, p, 11)));
    // The run number is looked for right behind the instrument name, so it is found only if the
    // Instrument: line came earlier or is this same line.
    if (l.find("Run number :") != std::string_view::npos && !tof().instrument.empty()) {
      if (const std::size_t p = l.find(tof().instrument); p != std::string_view::npos) {
        int num = 0;
        if (read_free_int(l.substr(p + tof().instrument.size()), num) != 0) return stop_at_line(kIntensityError);
        r.p.Numor = num;
      }
    }
    // TEMP2 goes before TSAMP on a line, and the two fail differently: an unreadable TEMP2 stops
    // the job, an unreadable TSAMP gives 0. Either replaces a temperature from the title.
    if (const std::size_t p = l.find("TEMP2"); p != std::string_view::npos) {
      float t = 0.0f;
      if (read_free(after(l, p, 5), t) != 0) return stop_at_line(kIntensityError);
      r.p.TSAMP = t;
    } else if (const std::size_t p2 = l.find("TSAMP"); p2 != std::string_view::npos) {
      float t = 0.0f;
      r.p.TSAMP = read_free(after(l, p2, 5), t) == 0 ? t : 0.0f;
    }
    tio::write(kListing, kAA, {" -> COMMENT: ", tio::trim_right(l)});
  }
}
}  // namespace

bool tof_banks(int n) {
  Job_Data_Refs r(n);
  Data_File& f = file();
  Pattern_Reader_State& st = Reader_State();
  // The header is read only while the file is still at its start; later calls begin straight at
  // the points of the next bank.
  if (f.line == 0 && !tof_header(r)) return false;
  r.p.Const_Step = 0;
  r.p.Cnorm = 1.0f;
  // Once RALF is found the mode stays in the reader state, so the following banks are treated the
  // same way.
  if (tof().first_bank.find("RALF") != std::string::npos || st.RALF_Mode) {
    st.RALF_Mode = true;
    tio::write(kListing, fa(), {" => Input Data for RALF binning type are internally modified"});
    tio::write(kListing, fa(), {"    Intensities and Standard deviations are trasformed as:"});
    static const tio::Format kA2 = tio::Format::parse("(a,/,a)");
    tio::write(kListing, kA2, {"          Ycorr(i)=fac_y*Yread(i)/(TOF(i+1)-TOF(i))",
                               "          Scorr(i)=fac_y*Sread(i)/(TOF(i+1)-TOF(i))  (with fac_y=1000 by default)"});
  }
  const bool ralf = st.RALF_Mode;
  const job::Resolution_Tables& res = job::Resolution(n);
  int i = 0, extra = 0;
  double vsum = 0.0;
  // The points whose sigma is not positive, and the line of the first.
  std::vector<std::size_t> unweighted;
  int first_unweighted_line = 0;
  std::string line(132, ' '), fmt(132, ' ');
  for (;;) {
    if (f.next(0) != 0) break;  // the whole line: no number cut at a column
    if (is_comment(f.record)) continue;
    // The next bank's BANK record is consumed here, which is why the next call can start at its
    // first point.
    if (starts(f.record, "BANK")) break;
    if (tio::is_blank(f.record)) continue;
    // The two buffers grow together, so a record longer than 132 columns is neither cut nor given
    // a shorter format buffer.
    if (f.record.size() > line.size()) {
      line.resize(f.record.size(), ' ');
      fmt.resize(f.record.size(), ' ');
    }
    tio::assign_padded(line, f.record);
    ts::FindFMT_Line_Count = f.line - 1;
    ts::FindFMT(0, line, "fff", fmt);
    if (ts::FindFMT_Error_Code == -1) break;
    if (ts::FindFMT_Error_Code != 0) return stop_findfmt();
    float x = 0, y = 0, s = 0;
    if (read_free(line, x, y, s) != 0) return stop_at_line(kIntensityError);  // reported, not skipped
    // A range limit is active only above 1. Points outside it are dropped before they count
    // towards the limit on points.
    if (res.Tof_Range_Low > 1.0f && x < res.Tof_Range_Low) continue;
    if (res.Tof_Range_High > 1.0f && x > res.Tof_Range_High) continue;
    // A line of practically zero values ends the bank. It is tested before the order check, which
    // would otherwise refuse its zero time.
    if (std::fabs(x) < 1.0e-5f && y < 1.0e-5f && s < 1.0e-5f) break;
    if (i >= r.mp) {  // reported below, never left for the next pattern
      // Surplus points are only counted, so that check_limit below is given the full number the
      // bank would need.
      ++extra;
      continue;
    }
    // Times of flight rise (a RALF bank is checked bin by bin below).
    if (!ralf && i > 0 && !(x > r.txv[static_cast<std::size_t>(i - 1)]))
      return stop_at_line(" => Times of flight do not rise in a bank ");
    const auto k = static_cast<std::size_t>(i++);
    r.txv[k] = x;
    // The intensity scales with fac_y and the variance with its square: with fac_y 1000, a sigma
    // of 0.002 becomes 2 and its variance 4.
    const float yp = st.fac_y * y, v = (st.fac_y * s) * (st.fac_y * s);
    // The scaled intensity and the variance are data too: one past single
    // precision is refused at its line.
    if (!std::isfinite(r.txv[k]) || !std::isfinite(yp) || !std::isfinite(v))
      return stop_at_line(" => A value beyond single precision in a data file ");
    if (!(s > 0.0f)) {
      // Kept in place (its time of flight still bounds the RALF bins); its
      // weight is settled once the bank shows whether it carries sigmas.
      if (unweighted.empty()) first_unweighted_line = f.line;
      unweighted.push_back(k);
    } else {
      vsum += v;
    }
    if (yp < 1.0e-5f) {
      // Intensities at or near zero, and negative ones, are raised to a small positive value and
      // get fac_y as variance, whatever sigma was read.
      r.y[k] = 1.0e-5f;
      r.var[k] = st.fac_y;
    } else {
      r.y[k] = yp;
      // A RALF variance below 1e-5 gets fac_y (as read); any other keeps
      // its deviation however small, and a zero one gets 1.0.
      r.var[k] = ralf ? (v < 1.0e-5f ? st.fac_y : v) : given_variance(v);
    }
    if (!ralf) {
      // A zero v gives a quotient that is not finite, which point_weight turns into 1. RALF
      // weights have to wait until the bin widths are divided out.
      r.iww[k] = point_weight(r.y[k] / v);
    }
  }
  if (extra > 0 && !check_limit(i + extra)) return false;
  // A bank without any positive sigma carries none: counting statistics below.
  bool sigmas = vsum >= 1.0e-5;
  if (!sigmas) unweighted.clear();
  if (ralf) {
    for (int j = 0; j + 1 < i; ++j) {
      const auto q = static_cast<std::size_t>(j);
      const float d = r.txv[q + 1] - r.txv[q];
      if (!(d > 0.0f)) return stop_file(" => Times of flight do not rise in a RALF bank ");
      // Counts per bin become counts per unit of time. For times 1000 and 1004, an intensity of 20
      // becomes 5, a variance of 16 becomes 16 / 16 = 1, and the weight is 5.
      r.y[q] /= d;
      r.var[q] /= d * d;
      r.iww[q] = point_weight(r.y[q] / r.var[q]);
    }
    // The last point only closes the bin before it; having no width itself, it is dropped from the
    // count.
    if (i > 0) --i;
    // The last point has no bin of its own and goes with its sigma.
    if (!unweighted.empty() && unweighted.back() == static_cast<std::size_t>(i)) {
      unweighted.pop_back();
      if (unweighted.empty()) first_unweighted_line = 0;
    }
    // If no remaining point has a positive sigma, the bank falls back to counting statistics, even
    // though the dropped last point may have made vsum large enough.
    if (unweighted.size() == static_cast<std::size_t>(std::max(i, 0))) {
      sigmas = false;
      unweighted.clear();
    }
  }
  // Has to follow the RALF loop, which gives every point it handles a weight of at least 1 and
  // would undo the exclusion.
  for (const std::size_t k : unweighted) leave_out_point(r, k);
  // Two points are the least that give a range, and the mean step below divides by i - 1.
  if (i < 2) return stop_at_line(" => Fewer than two points in a time-of-flight bank ");
  r.npts = i;
  const auto np = static_cast<std::size_t>(i);
  r.p.Thmin = r.txv[0];
  r.p.Thmax = r.txv[np - 1];
  // A mean step only, as the points need not be evenly spaced: 401 points from 1000 to 3000 give
  // 5.
  r.p.Step = (r.p.Thmax - r.p.Thmin) / static_cast<float>(i - 1);
  static const tio::Format kG = tio::Format::parse("(a,g14.6)");
  tio::write(kListing, kG, {"    Sum of variances: ", static_cast<float>(vsum)});
  if (!sigmas) {
    for (std::size_t j = 0; j < np; ++j) r.var[j] = counting_variance(r.y[j]);
    r.p.Cnorm = 1.0f;
    tio::write(kListing, fa(),
               {"    Warning! Problem reading variances! => Variance assumed to be equal to Intensity "});
  } else {
    // Over the points that carry a weight.
    double s2 = 0.0;
    for (std::size_t j = 0; j < np; ++j)
      if (r.iww[j] != 0) s2 += static_cast<double>(r.y[j]) * r.y[j] / r.var[j];
    // Above zero in this branch, because sigmas stays true only if some kept point has a positive
    // sigma. With 100 such points and s2 = 1.0e6 the printed value is 1.
    const auto weighted = static_cast<double>(np - unweighted.size());
    static const tio::Format kR = tio::Format::parse("(a,f12.4)");
    tio::write(kListing, kR, {"    Maximum R-expected: ", static_cast<float>(100.0 * std::sqrt(weighted / s2))});
    note_left_out_points(static_cast<int>(unweighted.size()), first_unweighted_line);
  }
  return true;
}

}  // namespace refine::data::detail
