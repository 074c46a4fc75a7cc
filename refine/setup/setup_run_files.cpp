// The auxiliary files of a run that users write by hand: the intensity
// corrections (.cor), the numerical-profile shape file (.shp), the Laue
// incident-spectrum histogram, the variance-correction table (.wgt) and the
// sample-temperature file of the sequential mode. Every reader bounds what it
// stores (150 corrections, 150 x 25 profile values) and stops the run naming
// the file and line of what it cannot take; the variance and temperature
// files only warn, as the run can go on without them.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "refine/job/job_run_files.h"
#include "refine/setup/setup_run.h"
#include "refine/setup/setup_run_detail.h"

namespace refine::setup {

using namespace run_detail;

namespace {

constexpr std::size_t kMaxVarianceEntries = 1000000;

// Call it right after job::Open_Run_File, whose failure shows only in the front end's error flag.
// True means the stop message is already given, so the caller just returns false.
bool opener_failed() {
  job::Job_Data& j = job::Job();
  if (!j.Front_End.Run_Error_Flag) return false;
  stop(j.Front_End.Run_Error_Text.trimmed());
  return true;
}

}  // namespace

// With Cor 0 nothing is opened. Cor 1 reads abscissa and factor pairs, one per record; Cor 2 reads
// a counted list of coefficients. False means the run was stopped, with the unit already closed.
bool Read_Correction_File(int n) {
  job::Pattern_Control& p = job::Pattern(n);
  if (p.Cor == 0) return true;
  job::Open_Run_File(21, n, 0);
  if (opener_failed()) return false;
  const std::string name = tio::unit_name(kCorrectionUnit);
  Number_Reader in(kCorrectionUnit);
  // Closes the unit before stopping, so each error exit is a plain `return fail(...)`. The line
  // quoted is that of the last record read at the moment of the call.
  auto fail = [&](const std::string& what) {
    tio::close_unit(kCorrectionUnit);
    return stop(" => " + what + at_line(name, in.line()));
  };
  std::string rec;
  // The result can be ignored: on an empty file the reads below meet the end themselves, which
  // gives zero corrections for Cor 1 and a stop for Cor 2.
  in.next_record(rec);  // title
  // Cleared before any value is stored, so a count from an earlier read does not survive. For Cor
  // 2 it stays 0 until every coefficient has been read.
  p.Cor_Count = 0;
  if (p.Cor == 1) {
    // The count is tested before the read, so a full table consumes no further record and the loop
    // below can still look at it.
    while (p.Cor_Count < kMaxCorrections && in.next_record(rec)) {
      if (tio::trim_right(rec).empty()) continue;
      double x = 0.0, c = 0.0;
      if (!two_numbers(rec, x, c)) return fail("Unreadable correction (abscissa and factor expected)");
      p.Cor_X[static_cast<std::size_t>(p.Cor_Count)] = static_cast<float>(x);
      p.Cor_Y[static_cast<std::size_t>(p.Cor_Count)] = static_cast<float>(c);
      ++p.Cor_Count;
    }
    // Entered only with a full table. Trailing blank records pass silently; the first record with
    // content gives the message and ends the search.
    while (p.Cor_Count == kMaxCorrections && in.next_record(rec))
      if (!tio::trim_right(rec).empty()) {
        job::Write_Screen_Line(" => Only the first 150 corrections are used" + at_line(name, in.line()));
        break;
      }
  } else if (p.Cor == 2) {
    int kind = 0, mode = 0, count = 0;
    if (in.number(kind) != Number_Reader::kOk || in.number(mode) != Number_Reader::kOk ||
        in.number(count) != Number_Reader::kOk)
      return fail("Kind, mode and number of coefficients expected in the correction file");
    // The coefficients start on a new record. This also clears a "/" after the three numbers,
    // which would otherwise make the next read report the end of the data.
    in.end_record();
    if (count < 0 || count > kMaxCorrections)
      return fail("Number of correction coefficients " + std::to_string(count) + " outside 0 to 150");
    // Counts 3, 5 and 7 pass; 0, 1 and 4 stop the run.
    if (kind == 2 && mode == 2 && (count < 3 || count % 2 == 0))
      return fail("The incident-spectrum correction needs an odd number of coefficients, at least 3 (given " +
                  std::to_string(count) + ")");
    p.Cor_Form = kind;
    Run_State().Correction_Mode[ix(n)] = mode;
    // For another kind no coefficient is read and Cor_Count stays 0, though the form and mode are
    // already stored.
    if (kind == 1 || kind == 2) {
      for (int k = 0; k < count; ++k) {
        float c = 0.0f, s = 0.0f;
        auto st = in.number(c);
        // The second value is read only when the first was good, so st keeps the status of the
        // first failure. Coefficients may run over several records, as the rest of a record is not
        // dropped between them.
        if (st == Number_Reader::kOk && kind == 2) st = in.number(s);
        if (st != Number_Reader::kOk)
          return fail(std::string(st == Number_Reader::kEnd ? "End of file" : "Unreadable value") +
                      " at correction coefficient " + std::to_string(k + 1) + " of " + std::to_string(count));
        // Here the first number of a pair goes to Cor_Y and the second to Cor_X, the reverse of
        // the order in the Cor 1 table.
        p.Cor_Y[static_cast<std::size_t>(k)] = c;
        if (kind == 2) p.Cor_X[static_cast<std::size_t>(k)] = s;
      }
      p.Cor_Count = count;
    }
  }
  tio::close_unit(kCorrectionUnit);
  return true;
}

// One shape serves all patterns: once a read has succeeded, later calls return at once whatever n
// is. The flag is set as the last step, so a failed read is not taken for a finished one.
bool Read_Numerical_Profile(int n) {
  Run_Setup_State& st = Run_State();
  if (st.Numerical_Profile_Read) return true;
  job::Open_Run_File(20, n, 0);
  if (opener_failed()) return false;
  const std::string name = tio::unit_name(kShapeUnit);
  Number_Reader in(kShapeUnit);
  auto fail = [&](const std::string& what) {
    tio::close_unit(kShapeUnit);
    return stop(what + at_line(name, in.line()));
  };
  std::string rec;
  in.next_record(rec);  // title
  Numerical_Profile& pr = st.Profile;
  pr = {};
  int np = 0, nc = 0;
  if (in.number(np) != Number_Reader::kOk || in.number(nc) != Number_Reader::kOk)
    return fail(" => Number of points and of columns expected in the numerical profile");
  // Both counts are bounded before any value is stored, because they become indices into the
  // profile arrays.
  if (np > kMaxProfilePoints) return fail(" => Too many points in numerical profile!");
  if (np < 1) return fail(" => No point in numerical profile");
  if (nc < 1 || nc > kMaxProfileColumns)
    return fail(" => Number of columns of the numerical profile " + std::to_string(nc) + " outside 1 to 25");
  for (int j = 0; j < nc; ++j)
    if (in.number(pr.V[static_cast<std::size_t>(j)]) != Number_Reader::kOk)
      return fail(" => Column value " + std::to_string(j + 1) + " of the numerical profile missing");
  in.end_record();
  for (int i = 0; i < np; ++i) {
    const auto si = static_cast<std::size_t>(i);
    // A point is its abscissa followed by nc pairs of A and B, so nc = 2 takes five numbers. They
    // may span several records; what is left on the last one is dropped, so each point starts a
    // new record.
    bool ok = in.number(pr.X[si]) == Number_Reader::kOk;
    for (int j = 0; ok && j < nc; ++j) {
      const auto sj = static_cast<std::size_t>(j);
      ok = in.number(pr.A[si][sj]) == Number_Reader::kOk && in.number(pr.B[si][sj]) == Number_Reader::kOk;
    }
    if (!ok) return fail(" => Point " + std::to_string(i + 1) + " of the numerical profile incomplete");
    in.end_record();
  }
  pr.NP = np;
  pr.NC = nc;
  tio::close_unit(kShapeUnit);
  // The profile routines' tables: columns by their value, values A.
  auto& t = job::Job().Profiles.Numerical_Profile_Tables;
  // Only V, X and A are copied to these tables; the B values stay in the run state's Profile.
  t.N_T = nc;
  t.N_X = np;
  for (int j = 0; j < nc; ++j) t.T[static_cast<std::size_t>(j)] = pr.V[static_cast<std::size_t>(j)];
  for (int i = 0; i < np; ++i) {
    t.X[static_cast<std::size_t>(i)] = pr.X[static_cast<std::size_t>(i)];
    for (int j = 0; j < nc; ++j)
      t.P[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = pr.A[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  }
  st.Numerical_Profile_Read = true;
  return true;
}

bool Read_Laue_Histogram(int n) {
  job::Pattern_Control& p = job::Pattern(n);
  const std::string name(p.Histogram_File.trimmed());
  if (name.empty()) return stop(" => No histogram file given for the incident spectrum of pattern " + std::to_string(n));
  if (tio::open_unit(kBackgroundUnit, name, tio::OpenMode::Read) != 0)
    return stop(" => Error opening the histogram file of the incident spectrum: " + name);
  std::vector<float>& wl = Run_State().Histogram_Wavelength[ix(n)];
  std::vector<float>& fl = Run_State().Histogram_Flux[ix(n)];
  wl.clear();
  fl.clear();
  Number_Reader in(kBackgroundUnit);
  std::string rec;
  while (in.next_record(rec)) {
    // Comment and title records are skipped wherever they stand. The first other record without
    // two leading numbers, a blank one included, ends the table.
    if (rec.starts_with("!") || rec.starts_with("XY") || rec.starts_with("TIT")) continue;
    double a = 0.0, b = 0.0;
    if (!two_numbers(rec, a, b)) break;
    wl.push_back(static_cast<float>(a));
    fl.push_back(static_cast<float>(b));
  }
  tio::close_unit(kBackgroundUnit);
  if (wl.empty()) return stop(" => No wavelength and flux pair in the histogram file: " + name);
  // The limits are the first and last entries, not a searched minimum and maximum, so the file
  // must list wavelengths in increasing order. With 0.8 and 2.4 the norm is 1.6.
  p.Lambda_min = wl.front();
  p.Lambda_max = wl.back();
  p.Lambda_norm = 0.5f * (p.Lambda_min + p.Lambda_max);
  return true;
}

// Works in two passes: corr is filled for every point, then VAR is rewritten in place. A second
// call would subtract the correction again. The warning exits come before the first change to VAR.
// The point arrays must hold npts points of pattern n, as the indices are not checked here.
void Apply_Variance_Correction_File(int n, int npts) {
  namespace t = tavelox::textio;
  auto L = [](std::string_view s) { t::write_record(7, s); };
  const auto warn_unused = [&] { L(" => WARNING: corrected variances are not used!"); };
  std::string name = data_code(n) + ".wgt";
  if (!t::file_exists(name)) name = "corr_var.wgt";
  if (!t::file_exists(name) || t::open_unit(kVarianceUnit, name, t::OpenMode::Read) != 0) {
    L(" => WARNING: File corr_var.wgt, for correcting variances, not found!");
    warn_unused();
    return;
  }
  Number_Reader in(kVarianceUnit);
  std::string header, rec;
  in.next_record(header);
  if (header.size() > 120) header.resize(120);
  int kind = 0;
  float fact = 0.0f;
  if (!in.next_record(rec) || t::read_list(rec, {&kind, &fact}) != 0) {
    t::close_unit(kVarianceUnit);
    L(" => WARNING: error reading file => " + name);
    warn_unused();
    return;
  }
  L("");
  L(" => File for modifying variances => " + name);
  L(" => Variances are modified according to Var= Var(statistics) - fact * corr ");
  L("    Where corr is interpolated between the SQUARES of the given values ");
  L("    (a point whose variance would not stay positive keeps Var(statistics))");
  L(" => Header: " + std::string(t::trim_right(header)));
  L("    Multiplier factor: " + t::fmt_f(fact, 12, 5));
  switch (kind) {
    case 0: L("    Scattering variable: 2Theta "); break;
    case 1: L("    Scattering variable: T.O.F. "); break;
    case 2: L("    Scattering variable: s=1/d "); break;
    case 3: L("    Scattering variable: Q= 2pi/d "); break;
    default: break;
  }
  // These switch the abscissa used for the table look-up. With a = b = 0 the point's own x is
  // used; with a = 1 the x term vanishes and b scales 1/d, by 1 for s or by 2pi for Q.
  const double a = (kind == 2 || kind == 3) ? 1.0 : 0.0;
  const double b = kind == 2 ? 1.0 : kind == 3 ? 6.2831855 : 0.0;
  std::vector<double> tx, tc;
  // The table is held apart from the points, so it is not cut to their number.
  while (tx.size() < kMaxVarianceEntries && in.next_record(rec)) {
    double x = 0.0, c = 0.0;
    if (!two_numbers(rec, x, c)) break;
    tx.push_back(x);
    tc.push_back(c * c);
  }
  t::close_unit(kVarianceUnit);
  const std::size_t m = tx.size();
  bool ordered = true;
  // Strict increase is needed twice: the bisection requires a sorted table, and equal neighbours
  // would make the interpolation divide by zero.
  for (std::size_t k = 1; k < m; ++k) ordered = ordered && tx[k] > tx[k - 1];
  if (m < 5 || !ordered) {
    L(m < 5 ? " => WARNING: too small number of points in file => " + name
            : " => WARNING: the scattering variable does not increase in file => " + name);
    warn_unused();
    return;
  }
  const job::Pattern_Control& p = job::Pattern(n);
  const double zero = job::Global_Slot(n, job::global_slot::kZero).Value;
  const double lambda = p.Lambda1;
  const double dtt1 = job::Resolution(n).Dtt1_i != 0.0f ? job::Resolution(n).Dtt1_i : p.Dtt1_Eff;
  // Points skipped below keep a zero correction and so their statistical variance.
  std::vector<double> corr(static_cast<std::size_t>(std::max(npts, 0)), 0.0);
  for (int i = 1; i <= npts; ++i) {
    const double x = TXV(i, n);
    double v = 0.0;
    // Dividing by 114.59156 halves the angle and turns degrees into radians. For x - zero = 60 and
    // lambda = 1.54 the sine is 0.5, giving s = 0.649 or Q = 4.08.
    if (p.Uni == 0 && lambda != 0.0)
      v = (1.0 - a) * x + b * 2.0 * std::sin((x - zero) / 114.59156) / lambda;
    else if (p.Uni == 1 && x != 0.0)
      v = (1.0 - a) * x + b * dtt1 / x;
    else
      continue;
    // No extrapolation: a point outside the table is left uncorrected.
    if (v < tx.front() || v > tx.back()) continue;
    // The interval by bisection: decreasing v (s on time of flight) too.
    const std::size_t j = static_cast<std::size_t>(std::upper_bound(tx.begin(), tx.end(), v) - tx.begin());
    // Keeps k between 0 and m - 2 so that k + 1 exists. With m = 5 and v equal to the last entry,
    // j is 5, k becomes 3 and the result is exactly tc[4].
    const std::size_t k = std::clamp<std::size_t>(j, 1, m - 1) - 1;
    // The table holds squares, so midway between given values 2 and 4 the correction is 10, not 9.
    corr[ix(i)] = tc[k] + (v - tx[k]) * (tc[k + 1] - tc[k]) / (tx[k + 1] - tx[k]);
  }
  t::open_unit(kVarianceCheck2Unit, "test_var2.xy", t::OpenMode::Write);
  t::open_unit(kVarianceCheckUnit, "test_var.xy", t::OpenMode::Write);
  int kept = 0;
  for (int i = 1; i <= npts; ++i) {
    const double c = corr[ix(i)];
    const double old = VAR(i, n);
    const double alt = old - fact * c;
    // Also keeps the ratio old / (fact * c) from dividing by zero.
    if (c > 0.0 && fact * c > 0.0)
      t::write_record(kVarianceCheck2Unit,
                      t::fmt_e(alt, 20, 10) + t::fmt_e(static_cast<double>(TXV(i, n)), 20, 10) + t::fmt_e(old / (fact * c), 20, 10));
    double now = alt;
    // The negated test catches NaN as well. With old = 100, fact = 1 and c = 120, alt is -20 and
    // the point keeps 100.
    if (!(alt > 0.0) || !std::isfinite(alt)) {
      now = old;
      // Points without a correction are not counted, even if their own variance is not positive.
      if (c != 0.0) ++kept;
    }
    t::write_record(kVarianceCheckUnit, t::fmt_e(static_cast<double>(TXV(i, n)), 20, 10) + t::fmt_e(old, 20, 10) +
                                            t::fmt_e(c, 20, 10) + t::fmt_e(now, 20, 10));
    VAR(i, n) = static_cast<float>(now);
  }
  t::close_unit(kVarianceCheck2Unit);
  t::close_unit(kVarianceCheckUnit);
  if (kept > 0) L(" => Points keeping Var(statistics) (the correction would not leave it positive): " + t::fmt_i(kept, 7));
}

namespace {

// Dot and hyphen count as part of a name, so "run1.dat" is not found in "run1.dat.bak"; a path
// separator does not, so "data/run1.dat" matches.
bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.';
}

// The name as a whole word of the line (not inside a longer file name).
bool holds_name(std::string_view line, std::string_view name) {
  if (name.empty()) return false;
  // The search goes on after a rejected hit, since the whole word may follow: in "xrun1.dat
  // run1.dat" the first hit fails on the left and the second is accepted.
  for (std::size_t p = line.find(name); p != std::string_view::npos; p = line.find(name, p + 1)) {
    const bool left = p == 0 || !name_char(line[p - 1]);
    const std::size_t e = p + name.size();
    const bool right = e >= line.size() || !name_char(line[e]);
    if (left && right) return true;
  }
  return false;
}

}  // namespace

// Takes the first line that holds both the pattern's data file name and TSAMP with a readable
// number after it, such as "run1.dat TSAMP 295.0". Otherwise the pattern's TSAMP is left as it was
// and the listing says so.
void Read_Sample_Temperature(int n) {
  namespace t = tavelox::textio;
  const Run_Setup_State& st = Run_State();
  if (!st.Temperature_File_Given) return;
  const std::string file(t::trim_right(st.Temperature_File));
  t::write_record(7, " => Trying to read temperature in the external file: " + file);
  auto unable = [&] { t::write_record(7, " => Unable to read the temperature of pattern " + std::to_string(n) + ":  " + file); };
  if (t::open_unit(kTemperatureUnit, file, t::OpenMode::Read) != 0) {
    unable();
    return;
  }
  // Code and extension are joined as they stand; no dot is added.
  const std::string name = data_code(n) + data_ext(n);
  std::string rec;
  bool done = false;
  while (!done && t::read_record(kTemperatureUnit, rec) == 0) {
    if (!holds_name(rec, name)) continue;
    const std::size_t k = rec.find("TSAMP");
    if (k == std::string::npos) continue;
    float temp = 0.0f;
    // The offset 5 steps over the word TSAMP itself. An unreadable number ends the search without
    // trying later lines, and the closing message reports it.
    if (t::read_list(std::string_view(rec).substr(k + 5), {&temp}) != 0) break;
    job::Pattern(n).TSAMP = temp;
    t::write_record(7, " => The temperature of pattern " + std::to_string(n) + " is " + t::fmt_f(temp, 10, 3));
    done = true;
  }
  if (!done) unable();
  t::close_unit(kTemperatureUnit);
}

}  // namespace refine::setup
