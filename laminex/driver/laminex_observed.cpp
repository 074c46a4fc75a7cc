// The observed pattern of a refinement, its background file, the Chebyshev
// background and the background patterns with their reflection files.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "laminex/driver/laminex_driver.h"
#include "laminex/driver/laminex_driver_internal.h"

namespace laminex {

namespace pt = tavelox::patterns;
using detail::F;
using detail::Trim;

// Success is reported through pattern_read alone: it is cleared first and set only after the
// checks, so every early return leaves it false with a message on the console. The calculation's
// range is not touched before that point.
void Read_Observed_Data() {
  Driver_State& dr = Driver();
  Input_State& st = Laminex_State();
  Calculation_Settings& c = st.calc;
  const Faulted_Crystal_Type& job = st.job;
  pt::Diffraction_Pattern_Type& pat = dr.pattern;
  dr.pattern_read = false;
  const std::string file = Trim(c.obs_file);
  Laminex_Console(" => Reading Pattern file=" + file);
  pt::Clear_Error_DiffPatt();
  pt::Read_Diffraction_Pattern(
      file, pat,
      c.obs_format.empty() ? std::optional<std::string_view>{} : std::optional<std::string_view>{c.obs_format});
  if (pt::DiffPatt_Error || pat.Npts < 1) {
    Laminex_Console(pt::DiffPatt_Error ? Trim(pt::DiffPatt_Error_Text.view())
                                       : " The pattern file " + file + " holds no point");
    return;
  }
  // The observed points go up (an abscissa repeated, as merged data may
  // have it, stays), a powder pattern's no further than 180 degrees, and
  // where no range is given the calculation runs over theirs at their step:
  // an abscissa damaged to 2147483648 (or out of order) had the calculation
  // cut at kMaxSpectrum points, short of the range, after minutes of
  // broadening a spectrum of that size at every evaluation.
  const double range_points =
      pat.Step > 0.0f ? std::round((static_cast<double>(pat.X_Max) - pat.X_Min) / pat.Step + 1.0) : 0.0;
  const auto number = [](float x) { return Trim(F("(g14.6)", {x})); };
  const int npts = std::min(pat.Npts, static_cast<int>(pat.X.size()));
  for (int i = 1; i < npts; ++i) {
    const float x = pat.X[static_cast<std::size_t>(i)], before = pat.X[static_cast<std::size_t>(i - 1)];
    // Written as a negated >= so that a NaN, which fails every comparison, is caught as well.
    // Equal neighbours pass.
    if (!(x >= before)) {
      Laminex_Console(" => ERROR: the pattern file " + file + " has its abscissae out of order at point " +
                      std::to_string(i + 1) + ": " + number(x) + " after " + number(before));
      return;
    }
  }
  // The limit holds for 2theta only; the abscissa of a streak is not an angle, so a streak skips
  // this test.
  if (!c.exp_streak && !(std::isfinite(pat.X_Max) && pat.X_Max <= 180.0f)) {
    Laminex_Console(" => ERROR: the pattern file " + file + " reaches 2theta = " + number(pat.X_Max) +
                    " degrees, past 180");
    return;
  }
  // The range counts as not given only when the two limits and the step are all practically zero.
  // A range given in the input is left as it is.
  const bool range_from_pattern = c.th2_min <= 1.0e-7 && c.th2_max <= 1.0e-7 && c.d_theta <= 1.0e-7;
  // One point, or every abscissa the same: a range taken from the pattern
  // would have no step and no points, and the calculation a step of zero.
  if (range_from_pattern && !(pat.Step > 0.0f && pat.X_Max > pat.X_Min)) {
    Laminex_Console(" => ERROR: the pattern file " + file + " has no 2theta range: from " + number(pat.X_Min) + " to " +
                    number(pat.X_Max) + " at a step of " + number(pat.Step));
    return;
  }
  // The negated form also stops an infinite or NaN count. This test has to come before the lround
  // below, whose result must fit an int.
  if (range_from_pattern && !(range_points <= kMaxSpectrum)) {
    Laminex_Console(
        " => ERROR: the pattern file " + file + " needs " +
        std::to_string(static_cast<long long>(std::isfinite(range_points) ? std::min(range_points, 1.0e18) : 1.0e18)) +
        " points at its step, more than the " + std::to_string(kMaxSpectrum) + " the calculation holds");
    return;
  }
  dr.pattern_read = true;
  if (range_from_pattern) {
    c.th2_min_deg = pat.X_Min;
    c.th2_max_deg = pat.X_Max;
    c.step_deg = pat.Step;
    if (pat.Step > 0.0f) c.n_points = static_cast<int>(std::lround((pat.X_Max - pat.X_Min) / pat.Step + 1.0f));
    // The _deg fields are in degrees, these three in radians. d_theta is a step in theta and so
    // half the 2theta step: 0.05 degrees in the file becomes 0.025 degrees, then radians.
    c.th2_min = pat.X_Min * st.data.to_rad;
    c.th2_max = pat.X_Max * st.data.to_rad;
    c.d_theta = 0.5 * pat.Step * st.data.to_rad;
  }
  // A streak takes its limits and step from the pattern even where a range was given. The casts
  // drop the fraction, so 0.2 to 2.9 gives limits 0 and 2.
  if (c.exp_streak) {
    c.l0_streak = static_cast<int>(pat.X_Min);
    c.l1_streak = static_cast<int>(pat.X_Max);
    c.dl_streak = pat.Step;
  }
  if (job.bgr_file) {
    const std::string bname = Trim(c.bgr_file_name);
    Laminex_Console(" => Reading Background file=" + bname);
    pt::Clear_Error_DiffPatt();
    pt::Read_Background_File(bname, "INTERPOLATION", pat);
    // A background file that fails costs only a message; the pattern stays accepted.
    if (pt::DiffPatt_Error) Laminex_Console(Trim(pt::DiffPatt_Error_Text.view()));
  }
  // Both arrays are brought up to Npts, with zeros for the added points, so that later loops over
  // the points stay in bounds. Values already present are kept.
  if (static_cast<int>(pat.Bgr.size()) < pat.Npts) pat.Bgr.resize(static_cast<std::size_t>(pat.Npts), 0.0f);
  if (static_cast<int>(pat.Ycalc.size()) < pat.Npts) pat.Ycalc.resize(static_cast<std::size_t>(pat.Npts), 0.0f);
}

namespace {

// A file that cannot be opened counts 0 lines, the same as an empty one.
int count_lines(const std::string& name) {
  std::ifstream in(name);
  if (!in) return 0;
  int n = 0;
  std::string line;
  while (std::getline(in, line)) ++n;
  return n;
}

bool fail_at(const std::string& file, int line, const std::string& what) {
  Laminex_Console(" => ERROR in " + file + (line > 0 ? ", line " + std::to_string(line) : std::string()) + ": " + what);
  return false;
}

}  // namespace

// Needs the observed pattern first, since Npts sets how many values each file must hold. Stops at
// the first error, and the table and reflections may then be partly filled, so they are to be used
// only after a true result.
bool Read_Background_Patterns() {
  Driver_State& dr = Driver();
  const Faulted_Crystal_Type& job = Laminex_State().job;
  const int np = dr.pattern.Npts;
  const int nb = std::clamp(job.n_bgr_patterns, 0, kMaxBgrPatterns);
  if (job.n_bgr_patterns > kMaxBgrPatterns)
    return fail_at("the input file", 0, "more than " + std::to_string(kMaxBgrPatterns) + " background patterns");
  dr.Background_Pattern_Table.assign(static_cast<std::size_t>(np) * static_cast<std::size_t>(nb), 0.0f);
  auto name_of = [&](const std::vector<std::string>& v, int k) {
    return k < static_cast<int>(v.size()) ? Trim(v[static_cast<std::size_t>(k)]) : std::string();
  };
  // room is the line count of the longest reflection file. Headers are counted too, so it is an
  // upper bound, and one stride serves all patterns: files of 13 and 23 lines give room 23, and
  // pattern 1 starts at index 23.
  int room = 0;
  for (int k = 0; k < nb; ++k) {
    const std::string h = name_of(job.bgr_hkl_file, k);
    if (!h.empty()) room = std::max(room, count_lines(h));
  }
  Background_Reflections& br = dr.bgr_refl;
  br = Background_Reflections{};
  if (room > 0) {
    br.room = room;
    br.count.assign(static_cast<std::size_t>(nb), 0);
    br.hkl.assign(static_cast<std::size_t>(room) * static_cast<std::size_t>(nb), {0, 0, 0});
    br.position.assign(static_cast<std::size_t>(room) * static_cast<std::size_t>(nb), 0.0f);
  }
  for (int k = 0; k < nb; ++k) {
    const std::string file = name_of(job.bgr_pattern_file, k);
    std::ifstream in(file);
    if (!in) return fail_at(file, 0, "the background pattern file cannot be opened");
    // three leading numbers, then one intensity per observed point, over any
    // number of lines
    int needed = 3 + np, got = 0, line_no = 0;
    std::string line;
    float* column = dr.Background_Pattern_Table.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(np);
    while (got < needed && std::getline(in, line)) {
      ++line_no;
      for (const std::string& w : detail::Words(line)) {
        // Words after the last value needed are not parsed, so trailing text there does not fail
        // the file.
        if (got >= needed) break;
        double v = 0.0;
        if (!detail::Parse_Real(w, v)) return fail_at(file, line_no, "the value \"" + w + "\" is not a number");
        if (got >= 3) column[got - 3] = static_cast<float>(v);
        ++got;
      }
    }
    if (got < needed)
      return fail_at(file, line_no,
                     "the file ends after " + std::to_string(std::max(got - 3, 0)) + " of " + std::to_string(np) +
                         " background values");
    const std::string hfile = name_of(job.bgr_hkl_file, k);
    if (room == 0 || hfile.empty()) continue;
    const int lines = count_lines(hfile);
    if (lines < 3) return fail_at(hfile, lines, "a reflection file needs three header lines");
    std::ifstream hin(hfile);
    int j = 0;
    line_no = 0;
    while (std::getline(hin, line)) {
      ++line_no;
      if (line_no <= 3) continue;
      // The headers are part of room, so this can stop the loop only if the file grew after it was
      // counted; it keeps the writes inside this pattern's block.
      if (j >= room) break;
      const auto w = detail::Words(line);
      int hh = 0, kk = 0, ll = 0, dummy = 0;
      double real = 0.0, tth = 0.0;
      // The fourth and fifth words are checked but not kept, and words after the sixth are
      // ignored. A blank line after the headers has no words and is an error.
      if (w.size() < 6 || !detail::Parse_Int(w[0], hh) || !detail::Parse_Int(w[1], kk) ||
          !detail::Parse_Int(w[2], ll) || !detail::Parse_Int(w[3], dummy) || !detail::Parse_Real(w[4], real) ||
          !detail::Parse_Real(w[5], tth))
        return fail_at(hfile, line_no, "a reflection line needs h, k, l, an integer, a real and 2theta");
      const std::size_t at = static_cast<std::size_t>(k) * static_cast<std::size_t>(room) + static_cast<std::size_t>(j);
      br.hkl[at] = {hh, kk, ll};
      br.position[at] = static_cast<float>(tth);
      ++j;
    }
    // Only the first count entries of a pattern's block are real reflections; the rest of the
    // block stays zero.
    br.count[static_cast<std::size_t>(k)] = j;
  }
  return true;
}

void Chebyshev_Background(std::span<float> out) {
  const Driver_State& dr = Driver();
  const Faulted_Crystal_Type& job = Laminex_State().job;
  const pt::Diffraction_Pattern_Type& pat = dr.pattern;
  // Fills no more than out can hold and leaves anything past the last point unchanged.
  const int np = std::min(pat.Npts, static_cast<int>(out.size()));
  const int nc = std::clamp(job.n_cheb, 0, std::min(kMaxCheb, static_cast<int>(job.cheb_coef.size())));
  if (np < 1) return;
  // The last abscissa is taken from the whole pattern, not from np, so a shorter out does not
  // alter the scaling.
  const float x1 = pat.X[0], xn = pat.X[static_cast<std::size_t>(pat.Npts - 1)];
  const float mid = 0.5f * (x1 + xn), span = xn - x1;
  for (int i = 0; i < np; ++i) {
    // Maps the pattern's range onto -1 to 1: for 20 to 30 degrees, mid is 25 and span 10, so 22.5
    // gives -0.5. A zero span gives 0 instead of a division by zero.
    float t = span != 0.0f ? 2.0f * (pat.X[static_cast<std::size_t>(i)] - mid) / span : 0.0f;
    // Rounding can carry an end point slightly past 1, where acos would return NaN.
    t = std::clamp(t, -1.0f, 1.0f);
    const float th = std::acos(t);
    float b = nc >= 1 ? job.cheb_coef[0] : 0.0f;
    for (int k = 2; k <= nc; ++k)
      b += job.cheb_coef[static_cast<std::size_t>(k - 1)] * std::cos(static_cast<float>(k) * th);
    out[static_cast<std::size_t>(i)] = b;
  }
}

}  // namespace laminex
