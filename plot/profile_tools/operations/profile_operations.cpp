// The profile operations on the table. Variances are handled as variances
// whatever form the record keeps (Sigma_Is_Variance false: standard
// deviations), so A - B, sums and corrections weight later fits rightly.
#include "profile_tools/operations/profile_operations.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include "foundations/textio_format.h"
#include "foundations/textio_numparse.h"
#include "platform/os/os_files.h"
#include "profile_tools/operations/profile_operations_kernels.h"

namespace plot::profile_tools {

namespace {

// Builds new profiles from those in the shared profile table, or changes them in place, and
// carries per-point shifts and efficiencies through a text file. Slots count from 1 to nperfiles.
// Difference, sum or average, and smoothing into a new profile check their input and the room in
// the table first, then append a deep copy of one source slot and alter only that copy. The other
// operations rewrite the records themselves, and each refreshes the stored limits after changing
// the points. The efficiency file links the two ends: smoothing and the accumulated multipliers
// write it, and the correction divides counts by what it reads.
constexpr float kHuge = std::numeric_limits<float>::max();

// A count of 0 answers false, so an empty profile is treated as having no variances and the
// callers skip their variance loops.
bool has_sigma(const Diffraction_Pattern_Type& r, std::size_t count) { return r.Sigma.size() >= count && count > 0; }
// Reads point i as a variance in either storage form: a stored 3 gives 3 when Sigma holds
// variances and 9 when it holds standard deviations. It does no bounds check, so has_sigma must
// have accepted a count above i.
float variance_at(const Diffraction_Pattern_Type& r, std::size_t i) {
  const float s = r.Sigma[i];
  return r.Sigma_Is_Variance ? s : s * s;
}
// The inverse of variance_at, writing back in the record's own form: a variance of 9 is stored as
// 9 or as 3. Clamping at 0 keeps the square root from turning a negative variance into NaN.
void store_variance(Diffraction_Pattern_Type& r, std::size_t i, float v) {
  r.Sigma[i] = r.Sigma_Is_Variance ? v : std::sqrt(std::max(v, 0.0f));
}

// Npts and the length of Y can disagree, so the smaller one bounds every walk over Y; a negative
// Npts counts as 0 before the cast, which would otherwise make it huge.
std::size_t points_of(const Diffraction_Pattern_Type& r) {
  return std::min(static_cast<std::size_t>(std::max(r.Npts, 0)), r.Y.size());
}

// Exact single-precision equality of the abscissae; a NaN counts as different.
bool same_x(const std::vector<float>& a, const std::vector<float>& b) {
  // Only a's length is used, so b must be at least as long; both callers compare the sizes before
  // coming here.
  for (std::size_t j = 0; j < a.size(); ++j) {
    if (!(a[j] == b[j])) return false;
  }
  return true;
}

// Slot N = nperfiles + 1 made a deep copy of slot src.
int append_copy_of(int src) {
  Profile_Table_Type& t = Profile_Table();
  // There is no capacity check here: every caller first refuses when nperfiles has reached
  // kMaxProfiles. The count goes up only after both halves of the record, Mono and Prf, have been
  // copied.
  const int n = t.nperfiles + 1;
  Store_Mono_Profile(t.Mono(src), t.Mono(n));
  Store_PRF_Profile(t.Prf(src), t.Prf(n));
  t.nperfiles = n;
  return n;
}

// Works in place on Y and leaves X and Sigma as they are. pts matters to the Fourier branch alone.
void smooth_one(Smoothing_Method method, Diffraction_Pattern_Type& rec, float pts) {
  if (method == Smoothing_Method::Polynomial) {
    Smooth_5Point(std::span<float>(rec.Y));
  } else {
    // The window gets no more points than Y really holds, even when Npts claims more.
    const int n = std::min(rec.Npts, static_cast<int>(rec.Y.size()));
    Smooth_FFT_Window(std::span<float>(rec.Y), n, pts);
  }
  Set_Y_Limits(rec, rec.Y.size());
}

}  // namespace

// Starts from inverted extremes so that the first ordinary value replaces both. With no points the
// record is left with Y_Min at the largest float and Y_Max at its negative, which is why some
// callers skip the call when np is 0. A NaN fails both comparisons and so does not affect the
// limits.
void Set_Y_Limits(Diffraction_Pattern_Type& rec, std::size_t count) {
  float lo = kHuge;
  float hi = -kHuge;
  count = std::min(count, rec.Y.size());
  for (std::size_t i = 0; i < count; ++i) {
    lo = std::min(lo, rec.Y[i]);
    hi = std::max(hi, rec.Y[i]);
  }
  rec.Y_Min = lo;
  rec.Y_Max = hi;
}

// ---- Smoothing

bool Smoothing_Accepts(Smoothing_Method method, const PRF_Profile_Type& prf) noexcept {
  // The polynomial method refuses two kinds and takes the rest, while the Fourier method takes
  // only two. A "DIFF" profile can therefore be smoothed by the polynomial but not by the Fourier
  // window; "SMOO" passes both, so a smoothed profile can be smoothed again.
  if (method == Smoothing_Method::Polynomial) return !Kind_Is(prf, "PRF") && !Kind_Is(prf, "MONO");
  return Kind_Is(prf, "DATA") || Kind_Is(prf, "SMOO");
}

// choice 1 smooths slot 1, in place or into a new slot; choice 2 smooths every accepted profile in
// place, ignoring new_profile and efficiency_file. Other choices do nothing and report no error.
Operation_Result Smooth_Profiles(const Smoothing_Request& request, std::string_view eff_path) {
  Operation_Result res;
  const bool fourier = request.method == Smoothing_Method::Fourier;
  const int hi = fourier ? 250 : 20;
  // The range is checked for both methods, 1 to 250 for Fourier and 1 to 20 for the polynomial,
  // although the polynomial does not use the number afterwards.
  if (request.number < 1 || request.number > hi) {
    res.error = true;
    res.message = "Incorrect value of parameter ";
    return res;
  }
  // The polynomial order is fixed by the five-point weights; only the
  // Fourier window uses the number.
  const auto pts = static_cast<float>(request.number);
  Profile_Table_Type& t = Profile_Table();
  if (request.choice == 1) {
    // An empty table is no error: the result comes back with nothing done.
    if (t.nperfiles < 1) return res;
    if (!Smoothing_Accepts(request.method, t.Prf(1))) {
      res.error = true;
      res.message = "Operation not permitted over this profile type";
      return res;
    }
    if (!request.new_profile) {
      smooth_one(request.method, t.Mono(1), pts);
      return res;
    }
    if (t.nperfiles >= kMaxProfiles) {
      res.error = true;
      res.message = std::string(kTableFullMessage);
      return res;
    }
    const int n = append_copy_of(1);
    smooth_one(request.method, t.Mono(n), pts);
    t.Prf(n).Kind = "SMOO";
    // The copied record still carries the source's file name at this point, so the title must be
    // built before Filename is replaced on the next line.
    t.Mono(n).Title = std::string("Smoothing Fourier of ") + t.Prf(n).Filename.str();
    t.Prf(n).Filename = "<smoothing>";
    res.new_slot = n;
    if (fourier && request.efficiency_file) {
      const Diffraction_Pattern_Type& raw = t.Mono(1);
      const Diffraction_Pattern_Type& smo = t.Mono(n);
      const auto np = static_cast<std::size_t>(std::max(raw.Npts, 0));
      std::vector<float> shift(np, 0.0f);
      std::vector<float> eff(np, 1.0f);
      // The efficiency is raw over smoothed, so dividing the raw counts by it gives the smoothed
      // ones: raw 90 and smoothed 100 give 0.9, and 90 / 0.9 is 100. Points whose smoothed value
      // is zero, negative or NaN keep the neutral 1.
      for (std::size_t i = 0; i < np && i < raw.Y.size() && i < smo.Y.size(); ++i) {
        if (smo.Y[i] > 0.0f) eff[i] = raw.Y[i] / smo.Y[i];
      }
      std::string msg;
      // A failed write sets the error but does not undo the smoothing: the new profile stays in
      // the table and new_slot still names it.
      if (!Write_Efficiency_File(eff_path, shift, eff, msg)) {
        res.error = true;
        res.message = msg;
      }
    }
    return res;
  }
  if (request.choice != 2) return res;
  for (int i = 1; i <= t.nperfiles; ++i) {
    if (Smoothing_Accepts(request.method, t.Prf(i))) {
      smooth_one(request.method, t.Mono(i), pts);
    } else {
      // A refused profile does not stop the run or set the error; it is left unchanged and gets
      // one note, in which "\r" parts the two lines.
      res.notes.push_back("Profile " + std::string(t.Prf(i).Filename.trimmed()) + "\r" +
                          (fourier ? "is not of DATA type. It will be ignored" : "is of PRF type. It will be ignored"));
    }
  }
  return res;
}

// ---- Difference, sum and average

std::string Difference_List_Entry(int slot) {
  std::string s = tavelox::textio::fmt_i(slot, 5);
  s += ". ";
  s += Profile_Table().Prf(slot).Filename.trimmed();
  // The number takes five places and ". " two, so for slot 3 the entry is "    3. " and the first
  // 13 characters of the name.
  if (s.size() > 20) s.resize(20);
  return s;
}

// status stays -1 on every early return and becomes 0 only once the new profile is complete. A and
// B may be the same slot, which gives a profile of zeros.
void Difference_Of_Profiles(int A, int B, int& status, std::string& message) {
  status = -1;
  Profile_Table_Type& t = Profile_Table();
  if (A < 1 || B < 1 || A > t.nperfiles || B > t.nperfiles) {
    message = "No profile selected";
    return;
  }
  if (Kind_Is(t.Prf(A), "PRF") || Kind_Is(t.Prf(A), "MONO") || Kind_Is(t.Prf(B), "PRF") || Kind_Is(t.Prf(B), "MONO")) {
    message = "Difference operation in PRF file is not permitted";
    return;
  }
  const Diffraction_Pattern_Type& a = t.Mono(A);
  const Diffraction_Pattern_Type& b = t.Mono(B);
  // The sizes must be compared before same_x, which indexes both lists up to the first one's
  // length.
  if (a.X.size() != b.X.size()) {
    message = "Size of selected profiles must be the same";
    return;
  }
  if (!same_x(a.X, b.X)) {
    message = "X arrays of each profiles are diferents";
    return;
  }
  if (t.nperfiles >= kMaxProfiles) {
    message = std::string(kTableFullMessage);
    return;
  }
  const std::string name_a(t.Prf(A).Filename.trimmed());
  const std::string name_b(t.Prf(B).Filename.trimmed());
  // r starts as a copy of A, so subtracting B's counts in place yields A - B while both sources
  // keep their values.
  const int n = append_copy_of(A);
  Diffraction_Pattern_Type& r = t.Mono(n);
  const Diffraction_Pattern_Type& bb = t.Mono(B);
  const std::size_t np = std::min(r.Y.size(), bb.Y.size());
  for (std::size_t j = 0; j < np; ++j) r.Y[j] -= bb.Y[j];
  // Variances of a difference add; a profile without them stays without.
  if (has_sigma(r, np) && has_sigma(bb, np)) {
    // Adding is done on variances, not deviations: deviations of 2 and 3 give 4 + 9 = 13, stored
    // as about 3.61. When B has no Sigma this step is skipped and the copy keeps A's values.
    for (std::size_t j = 0; j < np; ++j) store_variance(r, j, variance_at(r, j) + variance_at(bb, j));
  }
  Set_Y_Limits(r, r.Y.size());
  t.Prf(n).Kind = "DIFF";
  r.Title = "Difference of profiles: " + name_a + " - " + name_b;
  t.Prf(n).Filename = "<difference>";
  status = 0;
}

bool Sum_Average_Tickable(const PRF_Profile_Type& prf) noexcept { return !Kind_Is(prf, "PRF") && !Kind_Is(prf, "MONO"); }

// mode 0 sums and any other mode averages. The slots in sel must be valid, as they are used
// without a range check, and a slot listed twice is counted twice. error is true from the start
// and cleared only at the end, so each early return reports a failure.
void Sum_Average_Of_Profiles(int mode, std::span<const int> sel, bool& error, std::string& message) {
  error = true;
  Profile_Table_Type& t = Profile_Table();
  if (sel.empty()) {
    message = "ERROR: No profile selected to make sum/average";
    return;
  }
  if (sel.size() == 1) {
    message = "ERROR: Only one profile selected to make sum/average";
    return;
  }
  const Diffraction_Pattern_Type& ref = t.Mono(sel[0]);
  for (std::size_t j = 1; j < sel.size(); ++j) {
    if (t.Mono(sel[j]).X.size() != ref.X.size()) {
      message = "ERROR: The X step size of selected profiles are not equal";
      return;
    }
  }
  for (std::size_t j = 1; j < sel.size(); ++j) {
    if (!same_x(t.Mono(sel[j]).X, ref.X)) {
      message = "ERROR: The points of selected profiles are at different positions ";
      return;
    }
  }
  if (t.nperfiles >= kMaxProfiles) {
    message = std::string(kTableFullMessage);
    return;
  }
  // The copy already holds the first selected profile, so the adding loop below starts at j = 1;
  // starting at 0 would count it twice.
  const int n = append_copy_of(sel[0]);
  Diffraction_Pattern_Type& r = t.Mono(n);
  const std::size_t np = r.Y.size();
  // Variances propagate only when every selected profile has them: a
  // profile without would add nothing and make the result look too
  // precise. Otherwise the result keeps the reference profile's Sigma as it
  // stands (none when the reference has none).
  bool with_var = true;
  for (const int s : sel) with_var = with_var && has_sigma(t.Mono(s), np);
  std::vector<float> var;
  if (with_var) {
    // The running sums stay as variances in a separate list and are written to Sigma once at the
    // end. The selected records may differ in storage form, and variance_at brings each to the
    // same one.
    var.resize(np);
    for (std::size_t k = 0; k < np; ++k) var[k] = variance_at(r, k);
  }
  for (std::size_t j = 1; j < sel.size(); ++j) {
    const Diffraction_Pattern_Type& o = t.Mono(sel[j]);
    const std::size_t m = std::min(np, o.Y.size());
    for (std::size_t k = 0; k < m; ++k) r.Y[k] += o.Y[k];
    if (with_var) {
      for (std::size_t k = 0; k < m; ++k) var[k] += variance_at(o, k);
    }
  }
  const auto c = static_cast<float>(sel.size());
  if (mode != 0) {
    for (float& y : r.Y) y /= c;
    // Dividing counts by c divides their variance by c squared: two profiles with variance 4 sum
    // to 8, and their average has 8 / 4 = 2. Without variances var is empty and this loop does
    // nothing.
    for (float& v : var) v /= c * c;
  }
  for (std::size_t k = 0; k < var.size(); ++k) store_variance(r, k, var[k]);
  Set_Y_Limits(r, np);
  r.Title = mode == 0 ? "Summation of profiles" : "Average of profiles";
  t.Prf(n).Filename = mode == 0 ? "<summation>" : "<Average>";
  t.Prf(n).Kind = mode == 0 ? "SUMM" : "AVER";
  error = false;
  message.clear();
}

// ---- Efficiency file

std::string Efficiency_File_Line(int index, float shift, float efficiency) {
  namespace tio = tavelox::textio;
  // The reader takes the records in free format: an index past five digits
  // (a pattern of 100000 points or more) is written whole after a blank.
  std::string line = tio::fmt_i(index, 5);
  // A number too wide for its field comes back as asterisks, which the reader could not parse, so
  // 100000 is written as " 100000". The two values fall back to exponent form in the same way.
  if (line.find('*') != std::string::npos) line = " " + std::to_string(index);
  for (float v : {shift, efficiency}) {
    std::string f = tio::fmt_f(v, 14, 5);
    if (f.find('*') != std::string::npos) f = tio::fmt_e(v, 14, 5);
    line += f;
  }
  return line;
}

bool Write_Efficiency_File(std::string_view path, std::span<const float> shift, std::span<const float> efficiency,
                           std::string& message) {
  const std::string target(path);
  std::string text;
  // Only pairs present in both lists are written, numbered from 1. The whole text is built before
  // the file is touched.
  const std::size_t n = std::min(shift.size(), efficiency.size());
  for (std::size_t i = 0; i < n; ++i) {
    text += Efficiency_File_Line(static_cast<int>(i + 1), shift[i], efficiency[i]);
    text += '\n';
  }
  if (!platform::os::write_file_whole(target, text)) {
    message = "ERROR writing the file " + target;
    return false;
  }
  return true;
}

// Fills the lists by the index in each record, not by the record's position, so gaps keep the
// caller's defaults and a repeated index takes the last values. Reading ends at the end of the
// text, after P records, or at the first record that does not parse; what was stored before stays.
void Read_Efficiency_Text(std::string_view text, std::span<float> shift, std::span<float> efficiency) {
  const std::size_t P = std::min(shift.size(), efficiency.size());
  std::size_t pos = 0;
  // The next line of text (without its end), false at the end.
  auto next_line = [&](std::string_view& line) {
    if (pos >= text.size()) return false;
    const std::size_t e = text.find('\n', pos);
    const std::size_t end = e == std::string_view::npos ? text.size() : e;
    line = text.substr(pos, end - pos);
    pos = end + 1;
    return true;
  };
  // Counting '\r' as a separator lets lines with CRLF ends parse like plain ones.
  auto separator = [](char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r'; };
  std::array<std::string_view, 3> values;
  // Each record starts on a new line and takes three values, running on to
  // the following lines when one holds fewer; the rest of its last line is
  // ignored.
  for (std::size_t rec = 0; rec < P; ++rec) {
    std::size_t count = 0;
    // For example, "1 0.02" followed by "1.1 7" gives index 1, shift 0.02 and efficiency 1.1; the
    // 7 is dropped because the next record starts on a fresh line. If the text ends before three
    // values are found, the partial record is discarded.
    while (count < 3) {
      std::string_view line;
      if (!next_line(line)) return;
      std::size_t i = 0;
      while (i < line.size() && count < 3) {
        while (i < line.size() && separator(line[i])) ++i;
        const std::size_t s = i;
        while (i < line.size() && !separator(line[i])) ++i;
        if (i > s) values[count++] = line.substr(s, i - s);
      }
    }
    const auto k = tavelox::textio::parse_int(values[0]);
    const auto s = tavelox::textio::parse_float(values[1]);
    const auto e = tavelox::textio::parse_float(values[2]);
    if (!k || !s || !e) return;
    // An index outside 1 to P is skipped without ending the read, though it still uses up one of
    // the P records. This test also guards the two stores below, which subtract 1 to get the list
    // position.
    if (*k < 1 || static_cast<std::size_t>(*k) > P) continue;
    shift[static_cast<std::size_t>(*k - 1)] = *s;
    efficiency[static_cast<std::size_t>(*k - 1)] = *e;
  }
}

bool Read_Efficiency_File(std::string_view path, std::span<float> shift, std::span<float> efficiency) {
  // A folder opens as a stream here but is no file to read.
  std::error_code ec;
  // The error-code form does not throw; if the path cannot be examined the answer is false, and
  // the open below decides.
  if (std::filesystem::is_directory(std::filesystem::path{std::string(path)}, ec)) return false;
  std::ifstream in{std::string(path), std::ios::binary};
  if (!in) return false;
  std::stringstream whole;
  whole << in.rdbuf();
  Read_Efficiency_Text(whole.str(), shift, efficiency);
  return true;
}

int Largest_Profile_Npts() {
  Profile_Table_Type& t = Profile_Table();
  // Starting from 0 means the result is never negative, so the caller can cast it to a list size.
  int p = 0;
  for (int i = 1; i <= t.nperfiles; ++i) p = std::max(p, t.Mono(i).Npts);
  return p;
}

bool Efficiency_Correction_Precheck(bool& error, std::string& message) {
  error = false;
  // An empty table passes this check; only a table whose profiles all lack points is an error.
  if (Profile_Table().nperfiles > 0 && Largest_Profile_Npts() == 0) {
    error = true;
    message = "ERROR zero points in profiles!";
    return false;
  }
  return true;
}

void Efficiency_Correction_From_File(std::string_view path, bool& error, std::string& message) {
  if (!Efficiency_Correction_Precheck(error, message)) return;
  const auto P = static_cast<std::size_t>(Largest_Profile_Npts());
  std::vector<float> shift(P, 0.0f);
  std::vector<float> eff(P, 1.0f);
  if (!Read_Efficiency_File(path, shift, eff)) {
    error = true;
    message = "ERROR opening the file " + std::string(tavelox::textio::trim_right(path));
    return;
  }
  // The negated comparison also catches NaN. Zero, negative, tiny and unreadable ratios all become
  // 1, leaving the counts unchanged instead of dividing by them.
  for (float& e : eff) {
    if (!(e >= 0.0001f)) e = 1.0f;
  }
  Profile_Table_Type& t = Profile_Table();
  for (int s = 1; s <= t.nperfiles; ++s) {
    Diffraction_Pattern_Type& r = t.Mono(s);
    // P is part of the bound because shift and eff hold exactly P entries; shorter profiles use
    // just the first entries of the lists.
    const std::size_t np = std::min({static_cast<std::size_t>(std::max(r.Npts, 0)), r.X.size(), r.Y.size(), P});
    const bool with_var = has_sigma(r, np);
    for (std::size_t i = 0; i < np; ++i) {
      r.X[i] += shift[i];
      r.Y[i] /= eff[i];
      // The variance is divided by the efficiency squared because the counts were divided by it
      // once: with 0.5, a count of 10 becomes 20 and a variance of 10 becomes 40.
      if (with_var) store_variance(r, i, variance_at(r, i) / (eff[i] * eff[i]));
    }
    if (np > 0) {
      const auto [lo, hi] = std::minmax_element(r.X.begin(), r.X.begin() + static_cast<std::ptrdiff_t>(np));
      r.X_Min = *lo;
      r.X_Max = *hi;
      Set_Y_Limits(r, np);
    }
  }
  error = false;
}

// ---- Multiply / shift / normalise

namespace {
// Running totals per profile, kept at slot - 1. The neutral values differ, 0 for a shift and 1 for
// a multiplier, hence the constructor; a multiplier left at 0 would hold every later product at 0.
struct Accumulated {
  std::array<float, kMaxProfiles> shift{};
  std::array<float, kMaxProfiles> mult{};
  Accumulated() { mult.fill(1.0f); }
};
Accumulated& accumulated() {
  static Accumulated a;
  return a;
}
}  // namespace

// Both accessors return the live arrays, so writing through them changes what Save_Shifts_Mult
// later saves.
std::array<float, kMaxProfiles>& Cumulative_X_Shift() { return accumulated().shift; }
std::array<float, kMaxProfiles>& Cumulative_Y_Multiplier() { return accumulated().mult; }
void Reset_Profile_Operations() {
  accumulated().shift.fill(0.0f);
  accumulated().mult.fill(1.0f);
}

// Row i belongs to slot i + 1, and rows past the last profile are ignored. If no row is ticked
// nothing changes and an error is returned.
void Apply_Multiply_Shift(std::span<const Multiply_Shift_Row> rows, bool& error, std::string& message) {
  Profile_Table_Type& t = Profile_Table();
  const std::size_t n = std::min(rows.size(), static_cast<std::size_t>(t.nperfiles));
  if (std::none_of(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(n),
                   [](const Multiply_Shift_Row& r) { return r.ticked; })) {
    error = true;
    message = "ERROR: No profile selected to multiply";
    return;
  }
  error = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!rows[i].ticked) continue;
    const float s = rows[i].shift;
    const float m = rows[i].multiplier;
    Diffraction_Pattern_Type& r = t.Mono(static_cast<int>(i + 1));
    for (float& x : r.X) x += s;
    for (float& y : r.Y) y *= m;
    // A variance scales by the square of the multiplier and a deviation by its size: with -2, a
    // variance of 3 becomes 12 and a deviation of 3 becomes 6. fabs keeps deviations from turning
    // negative.
    for (float& v : r.Sigma) v = r.Sigma_Is_Variance ? v * m * m : v * std::fabs(m);
    // The limits follow the points (the exports take their grid and their
    // window from them; a negative multiplier turns the counts over).
    const std::size_t np = std::min(points_of(r), r.X.size());
    if (np > 0) {
      const auto [lo, hi] = std::minmax_element(r.X.begin(), r.X.begin() + static_cast<std::ptrdiff_t>(np));
      r.X_Min = *lo;
      r.X_Max = *hi;
      Set_Y_Limits(r, np);
    }
    // Shifts add up and multipliers multiply over repeated calls: 0.1 then 0.2 gives 0.3, and 2
    // then 3 gives 6.
    Cumulative_X_Shift()[i] += s;
    Cumulative_Y_Multiplier()[i] *= m;
  }
}

// Finds the factor that brings the highest count to V without applying it: a maximum of 50 and V
// of 100 give 2. An empty profile, or a maximum that is zero or not finite, gives the neutral 1.
float Normalising_Multiplier(int slot, float V) {
  const Diffraction_Pattern_Type& r = Profile_Table().Mono(slot);
  const std::size_t np = points_of(r);
  if (np == 0) return 1.0f;
  const float mx = *std::max_element(r.Y.begin(), r.Y.begin() + static_cast<std::ptrdiff_t>(np));
  if (mx == 0.0f || !std::isfinite(mx)) return 1.0f;
  return V / mx;
}

bool Save_Shifts_Mult(std::string_view path, std::string& message) {
  const auto n = static_cast<std::size_t>(Profile_Table().nperfiles);
  std::vector<float> shift(n);
  std::vector<float> eff(n);
  for (std::size_t i = 0; i < n; ++i) {
    shift[i] = Cumulative_X_Shift()[i];
    const float m = Cumulative_Y_Multiplier()[i];
    // The file holds efficiencies, which the correction divides by, so the reciprocal is stored: a
    // multiplier of 2 is written as 0.5, and dividing by 0.5 doubles the counts again. A zero
    // multiplier has no reciprocal and is written as 0. Each line here stands for a profile, not
    // for a point.
    eff[i] = m == 0.0f ? 0.0f : 1.0f / m;
  }
  return Write_Efficiency_File(path, shift, eff, message);
}

}  // namespace plot::profile_tools
