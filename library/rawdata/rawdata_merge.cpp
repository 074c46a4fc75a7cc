// Lists of powder numors into one 2-theta pattern: KP2/KP5 summed cell by
// cell, the KP4 banks and the KP1 detectors as end-secant cubic splines
// sampled on a regular grid, each point the mean of the curves that cover it
// and Sigma the variance of that mean (counts are Poisson, a curve's variance
// at a point is its weight g times its value). Every numor is brought to one
// monitor before it is combined; a divisor of zero (monitor, counting time,
// efficiency, normalisation value) refuses the merge. Error state: Numor_Error.
#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "foundations/maths_matrix.h"
#include "foundations/maths_spline.h"
#include "foundations/strings_text.h"
#include "foundations/textio_format.h"
#include "rawdata/rawdata_internal.h"
#include "rawdata/rawdata_merge.h"

namespace tavelox::rawdata {

namespace {

using patterns::Diffraction_Pattern_Type;
using textio::trim_right;

constexpr std::string_view kNoNumors = " Number of Numors in the List was zero!";
constexpr std::string_view kNoActive = " Number of active Numors in the List was zero!";
constexpr float kStartLow = 1.0e10f;
constexpr float kStartHigh = -1.0e-10f;
// Most knots (numors x detectors x steps) a KP1 merge keeps in its working
// arrays: far above a run of numors, below what exhausts memory.
constexpr std::size_t kMaxMergeKnots = std::size_t{1} << 26;

std::string digits(int numor) { return detail::numor_digits(numor); }

// The indices of the active numors among the first n; false with the error
// set when there is none or the list is shorter than n. Missing flags are false.
bool active_list(std::span<const Powder_Numor_Type> numors, int n, const std::vector<bool>& active,
                 std::vector<int>& list) {
  list.clear();
  if (n < 1) {
    set_error(Numor_Error, Numor_Error_Text, kNoNumors);
    return false;
  }
  if (static_cast<std::size_t>(n) > numors.size()) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" Number of Numors in the List ("), n,
              std::string_view(") exceeds the numors given ("), static_cast<int>(numors.size()), ')');
    return false;
  }
  const std::size_t flags = std::min(static_cast<std::size_t>(n), active.size());
  for (std::size_t i = 0; i < flags; ++i)
    if (active[i]) list.push_back(static_cast<int>(i));
  if (list.empty()) {
    set_error(Numor_Error, Numor_Error_Text, kNoActive);
    return false;
  }
  return true;
}

bool norm_value_usable(const Numor_Merge_Options& o, int numor) {
  if (o.Norm_Value && *o.Norm_Value == 0.0f) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" A normalisation value of 0 was given for numor "),
              std::string_view(digits(numor)), std::string_view(": nothing to normalise to"));
    return false;
  }
  return true;
}

bool zero_monitor(int numor) {
  set_error(Numor_Error, Numor_Error_Text, std::string_view(" The Monitor of numor "), std::string_view(digits(numor)),
            std::string_view(" is zero: it cannot be normalised"));
  return false;
}

bool zero_efficiency(int cell, int det) {
  set_error(Numor_Error, Numor_Error_Text, std::string_view(" The calibration gives a zero efficiency to cell "), cell,
            std::string_view(" of detector "), det, std::string_view(": counts cannot be corrected"));
  return false;
}

// "Title, Instr: KP4, Header:..." of the first active numor.
std::string numor_title(const Powder_Numor_Type& numor) {
  std::string t(numor.Title.trimmed());
  t += ", Instr: ";
  t += numor.Instrm.trimmed();
  t += ", Header:";
  t += numor.Header.trimmed();
  return t;
}

// The header fields that the KP1 and KP4 merges share.
void grid_header(Diffraction_Pattern_Type& pat, const Powder_Numor_Type& first, std::string_view instrument,
                 float monitor, float time, float xlo, float xhi, float step) {
  pat.Monitor = monitor;
  pat.Count_Time = time;
  pat.Kind = "neutrons_cw";
  pat.Scattering_Variable = "2theta";
  pat.Instrument = instrument;
  pat.X_Min = xlo;
  pat.X_Max = xhi;
  pat.Step = step;
  pat.Title = numor_title(first);
  pat.T_Setting = first.Temp_Setpoint;
  pat.T_Sample = first.Temp_Sample;
  pat.Conversion[0] = first.Wave;
  pat.Norm_Monitor = 0.0f;
}

// The grid's number of points; false with the error set when the range holds
// no curve or the grid would pass the pattern's bound.
bool grid_points(float xlo, float xhi, float step, int& points) {
  if (!(xhi >= xlo)) {
    set_error(Numor_Error, Numor_Error_Text,
              " No usable cell or detector in the numors: Attempt to allocate Diffraction_Pattern with 0-dimension ");
    return false;
  }
  const double p = std::floor(static_cast<double>((xhi - xlo) / step) + 0.5) + 1.0;
  if (p > patterns::kMaxPatternPoints) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" The merged pattern would have more than "),
              patterns::kMaxPatternPoints, std::string_view(" points"));
    return false;
  }
  points = nint((xhi - xlo) / step) + 1;
  return true;
}

// The mean of the k curves at a point and the variance of that mean.
void close_point(Diffraction_Pattern_Type& pat, std::size_t m, int k, double y, double sigma) {
  if (k >= 1) {
    pat.Y[m] = static_cast<float>(y / k);
    pat.Sigma[m] = static_cast<float>(std::abs(sigma) / (static_cast<double>(k) * k));
    pat.N_Contrib[m] = k;
  } else {
    pat.Y[m] = 0.0f;
    pat.Sigma[m] = 1.0f;
    pat.N_Contrib[m] = 0;
  }
}

void y_limits(Diffraction_Pattern_Type& pat) {
  if (pat.Y.empty()) return;
  const auto [lo, hi] = std::minmax_element(pat.Y.begin(), pat.Y.end());
  pat.Y_Min = *lo;
  pat.Y_Max = *hi;
}

bool allocate(Diffraction_Pattern_Type& pat, int points) {
  // The pattern module's error flag may be left from an earlier call: the
  // arrays tell whether this allocation took place.
  patterns::Allocate_Diffraction_Pattern(pat, points);
  if (points < 1 || pat.X.size() != static_cast<std::size_t>(points)) {
    set_error(Numor_Error, Numor_Error_Text, patterns::DiffPatt_Error_Text.trimmed());
    return false;
  }
  return true;
}

// ---- KP4

struct KP4_Work {
  int nact = 0;
  std::vector<float> x, xs, ys, y2;  // (active numor, bank, cell), cells contiguous
  std::vector<double> wt;            // variance weight of each packed cell: M / monitor over |efficiency|
  std::array<int, kKP4Banks> usable{};
  std::size_t at(int l, int b) const noexcept {
    return (static_cast<std::size_t>(l) * kKP4Banks + static_cast<std::size_t>(b)) * kKP4Cells;
  }
};

// The cell at or below angle x in a bank's ascending row of cell angles,
// 0-based: the first cell below the bank, the last above it. A point on a cell
// is that cell's. Cells and grid both step by 0.125 deg, so the grid points of
// an aligned bank fall on cells, but the float sums that place the two can
// differ by a unit in the last place (arm 2.15, offset -0.5: the point on cell
// 3 of bank 3 lies just below it); a point that close to a cell counts as on it.
int kp4_cell_at_or_below(std::span<const float> cells, float x) {
  const float slack = 2.0f * std::numeric_limits<float>::epsilon() * std::max(std::abs(x), 1.0f);
  const auto above = std::upper_bound(cells.begin(), cells.end(), x + slack);
  return std::clamp(static_cast<int>(above - cells.begin()) - 1, 0, static_cast<int>(cells.size()) - 1);
}

bool kp4_checks(std::span<const Powder_Numor_Type> numors, const std::vector<int>& list, const Calibration_Type* cal) {
  for (const int i : list) {
    const Powder_Numor_Type& r = numors[static_cast<std::size_t>(i)];
    if (r.Counts.rows() < kKP4Cells || r.Counts.cols() < kKP4Banks || r.Per_Frame_Values.rows() < 3 ||
        r.Per_Frame_Values.cols() < 1) {
      set_error(Numor_Error, Numor_Error_Text, std::string_view(" Numor "), std::string_view(digits(r.Numor)),
                std::string_view(" does not hold the 64 cells of 9 banks of a KP4 numor"));
      return false;
    }
    if (r.Monitor == 0.0f) return zero_monitor(r.Numor);
  }
  if (cal == nullptr) return true;
  if (cal->Det_Position.size() < kKP4Banks || cal->Efficiency.rows() < kKP4Cells ||
      cal->Efficiency.cols() < kKP4Banks || cal->Active.rows() < kKP4Cells || cal->Active.cols() < kKP4Banks) {
    set_error(Numor_Error, Numor_Error_Text,
              " The calibration does not hold the 9 bank offsets and 64 x 9 cells of KP4");
    return false;
  }
  for (int b = 0; b < kKP4Banks; ++b)
    for (int c = 0; c < kKP4Cells; ++c)
      if (cal->Active(static_cast<std::size_t>(c), static_cast<std::size_t>(b)) &&
          cal->Efficiency(static_cast<std::size_t>(c), static_cast<std::size_t>(b)) == 0.0f)
        return zero_efficiency(c + 1, b + 1);
  return true;
}

}  // namespace

void Add_Numors_KP4(std::span<const Powder_Numor_Type> numors, int n, const std::vector<bool>& active,
                    Diffraction_Pattern_Type& pattern, const Numor_Merge_Options& options) {
  pattern = {};
  Clear_Error_Numor();
  std::vector<int> list;
  if (!active_list(numors, n, active, list)) return;
  const Calibration_Type* cal = options.Cal;
  const Powder_Numor_Type& first = numors[static_cast<std::size_t>(list[0])];
  if (!norm_value_usable(options, first.Numor) || !kp4_checks(numors, list, cal)) return;
  const float monitor = options.Norm_Value ? *options.Norm_Value : first.Monitor;

  KP4_Work w;
  w.nact = static_cast<int>(list.size());
  const std::size_t size = static_cast<std::size_t>(w.nact) * kKP4Banks * kKP4Cells;
  for (auto* v : {&w.x, &w.xs, &w.ys, &w.y2}) v->assign(size, 0.0f);
  w.wt.assign(size, 0.0);
  const auto usable = [&](int c, int b) {
    return cal == nullptr || cal->Active(static_cast<std::size_t>(c), static_cast<std::size_t>(b)) != 0;
  };
  const auto effic = [&](int c, int b) {
    return std::abs(cal->Efficiency(static_cast<std::size_t>(c), static_cast<std::size_t>(b)));
  };

  // Cell angles, normalised intensities, the packed curves and the range.
  float time = 0.0f;
  float xlo = kStartLow;
  float xhi = kStartHigh;
  for (int l = 0; l < w.nact; ++l) {
    const Powder_Numor_Type& r = numors[static_cast<std::size_t>(list[static_cast<std::size_t>(l)])];
    time += r.Time;
    const float arm = r.Per_Frame_Values(2, 0);
    const float gain = monitor / r.Monitor;
    for (int b = 0; b < kKP4Banks; ++b) {
      const float offset = cal ? cal->Det_Position[static_cast<std::size_t>(b)] : 0.0f;
      const std::size_t at = w.at(l, b);
      int k = 0;
      for (int c = 0; c < kKP4Cells; ++c) {
        const float x = arm + kKP4BankSpacing * static_cast<float>(b) + offset + kKP4CellStep * static_cast<float>(c);
        w.x[at + static_cast<std::size_t>(c)] = x;
        if (!usable(c, b)) continue;
        float y = gain * r.Counts(static_cast<std::size_t>(c), static_cast<std::size_t>(b));
        if (cal) y /= effic(c, b);
        w.xs[at + static_cast<std::size_t>(k)] = x;
        w.ys[at + static_cast<std::size_t>(k)] = y;
        w.wt[at + static_cast<std::size_t>(k)] = cal ? static_cast<double>(gain) / effic(c, b) : gain;
        ++k;
        xlo = std::min(xlo, x);
        xhi = std::max(xhi, x);
      }
      w.usable[static_cast<std::size_t>(b)] = k;
      const std::span<const float> xs(w.xs.data() + at, static_cast<std::size_t>(k));
      const std::span<const float> ys(w.ys.data() + at, static_cast<std::size_t>(k));
      maths::Spline_Curvatures_Secant(xs, ys, k, std::span<float>(w.y2.data() + at, static_cast<std::size_t>(k)));
    }
  }

  int points = 0;
  if (!grid_points(xlo, xhi, kKP4GridStep, points) || !allocate(pattern, points)) {
    pattern = {};
    return;
  }
  grid_header(pattern, first, "KP4", monitor, time, xlo, xhi, kKP4GridStep);

  int bank_lo = 0;
  int bank_hi = kKP4Banks;
  if (options.Det_Bank) {
    const int b = *options.Det_Bank;
    bank_lo = (b >= 1 && b <= kKP4Banks) ? b - 1 : 0;
    bank_hi = (b >= 1 && b <= kKP4Banks) ? b : 0;
  }
  for (int m = 0; m < points; ++m) {
    const float xm = xlo + kKP4GridStep * static_cast<float>(m);
    pattern.X[static_cast<std::size_t>(m)] = xm;
    int k = 0;
    double y = 0.0;
    double sigma = 0.0;
    for (int l = 0; l < w.nact; ++l) {
      for (int b = bank_lo; b < bank_hi; ++b) {
        const int nb = w.usable[static_cast<std::size_t>(b)];
        if (nb < 1) continue;
        const std::size_t at = w.at(l, b);
        if (!(w.xs[at] <= xm && xm <= w.xs[at + static_cast<std::size_t>(nb - 1)])) continue;
        if (cal) {
          // The cell at or below the point must be in use.
          const int c = kp4_cell_at_or_below(std::span<const float>(w.x.data() + at, kKP4Cells), xm);
          if (!usable(c, b)) continue;
        }
        const auto nbs = static_cast<std::size_t>(nb);
        // The variance weight interpolated between the two kept cells around
        // the point, so that a point on a cell takes that cell's efficiency.
        const std::span<const float> knots(w.xs.data() + at, nbs);
        const auto below = static_cast<std::size_t>(maths::Bisect_Table_N(knots, nb, xm) - 1);
        const std::size_t above = std::min(below + 1, nbs - 1);
        const double span = static_cast<double>(knots[above]) - knots[below];
        const double t = span > 0.0 ? std::clamp((static_cast<double>(xm) - knots[below]) / span, 0.0, 1.0) : 0.0;
        const double g = w.wt[at + below] + t * (w.wt[at + above] - w.wt[at + below]);
        float v = 0.0f;
        maths::Spline_Value(std::span<const float>(w.xs.data() + at, nbs), std::span<const float>(w.ys.data() + at, nbs),
                            std::span<const float>(w.y2.data() + at, nbs), nb, xm, v);
        ++k;
        y += v;
        sigma += g * v;
      }
    }
    close_point(pattern, static_cast<std::size_t>(m), k, y, sigma);
  }
  y_limits(pattern);
}

// ---- KP1

namespace {

bool kp1_checks(std::span<const Powder_Numor_Type> numors, const std::vector<int>& list, int d,
                const Calibration_Type* cal) {
  for (const int i : list) {
    const Powder_Numor_Type& r = numors[static_cast<std::size_t>(i)];
    const auto f = static_cast<std::size_t>(std::max(0, r.N_Frames));
    if (r.N_Data != d || r.Counts.rows() < static_cast<std::size_t>(d) || r.Counts.cols() < f ||
        r.Per_Frame_Values.rows() < 3 || r.Per_Frame_Values.cols() < f) {
      set_error(Numor_Error, Numor_Error_Text, std::string_view(" Numor "), std::string_view(digits(r.Numor)),
                std::string_view(" does not hold the "), d,
                std::string_view(" detectors of the list's first numor at every step"));
      return false;
    }
    for (std::size_t s = 0; s < f; ++s)
      if (r.Per_Frame_Values(1, s) == 0.0f) {
        set_error(Numor_Error, Numor_Error_Text, std::string_view(" The Monitor of step "), static_cast<int>(s + 1),
                  std::string_view(" of numor "), std::string_view(digits(r.Numor)),
                  std::string_view(" is zero: it cannot be normalised"));
        return false;
      }
  }
  if (cal == nullptr) return true;
  const auto du = static_cast<std::size_t>(d);
  if (cal->Det_Position.size() < du || cal->Efficiency.rows() < 1 || cal->Efficiency.cols() < du ||
      cal->Active.rows() < 1 || cal->Active.cols() < du) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" The calibration holds fewer than the "), d,
              std::string_view(" detectors of the KP1 numors"));
    return false;
  }
  for (std::size_t j = 0; j < du; ++j)
    if (cal->Active(0, j) && cal->Efficiency(0, j) == 0.0f) return zero_efficiency(1, static_cast<int>(j + 1));
  return true;
}

}  // namespace

void Add_Numors_KP1(std::span<const Powder_Numor_Type> numors, int n, const std::vector<bool>& active,
                    Diffraction_Pattern_Type& pattern, const Numor_Merge_Options& options) {
  pattern = {};
  Clear_Error_Numor();
  std::vector<int> list;
  if (!active_list(numors, n, active, list)) return;
  const Calibration_Type* cal = options.Cal;
  const Powder_Numor_Type& first = numors[static_cast<std::size_t>(list[0])];
  const int d = std::max(0, numors[0].N_Data);
  if (!norm_value_usable(options, first.Numor) || !kp1_checks(numors, list, d, cal)) return;
  // The grid step is the first step of the first numor, to the thousandth of
  // a degree the angles are recorded in: the difference of the two angles in
  // single precision (40.1 - 40.0 = 0.1000023) made the grid drift off the
  // detectors' steps, past the ends of their curves.
  const double first_step = first.N_Frames < 2
                                ? 0.0
                                : std::round(std::abs(static_cast<double>(first.Per_Frame_Values(2, 0)) -
                                                      static_cast<double>(first.Per_Frame_Values(2, 1))) *
                                             1000.0) /
                                      1000.0;
  if (!(first_step > 0.0)) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" Numor "), std::string_view(digits(first.Numor)),
              std::string_view(" has no first step to take the grid step from"));
    return;
  }
  const float monitor = options.Norm_Value ? *options.Norm_Value : first.Per_Frame_Values(1, 0);
  const float step = static_cast<float>(first_step);

  const int nact = static_cast<int>(list.size());
  int fmax = 0;
  for (const int i : list) fmax = std::max(fmax, numors[static_cast<std::size_t>(i)].N_Frames);
  const std::size_t size = static_cast<std::size_t>(nact) * static_cast<std::size_t>(d) * static_cast<std::size_t>(fmax);
  if (size > kMaxMergeKnots) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" The KP1 numors of the list hold more than "),
              static_cast<long long>(kMaxMergeKnots), std::string_view(" detector steps together"));
    return;
  }
  const auto at = [&](int l, int j) {
    return (static_cast<std::size_t>(l) * static_cast<std::size_t>(d) + static_cast<std::size_t>(j)) *
           static_cast<std::size_t>(fmax);
  };
  // Per knot (active numor, detector, step): angle, intensity, spline
  // curvature and the variance weight of the knot's counts.
  std::vector<float> x(size, 0.0f), y(size, 0.0f), y2(size, 0.0f), weight(size, 0.0f);
  const auto usable = [&](int j) { return cal == nullptr || cal->Active(0, static_cast<std::size_t>(j)) != 0; };

  float time = 0.0f;
  float xlo = kStartLow;
  float xhi = kStartHigh;
  for (int l = 0; l < nact; ++l) {
    const Powder_Numor_Type& r = numors[static_cast<std::size_t>(list[static_cast<std::size_t>(l)])];
    time += r.Time;
    const int f = std::max(0, r.N_Frames);
    const auto fu = static_cast<std::size_t>(f);
    // A scan that moves the arm downwards is stored from its last step, so
    // that every curve has increasing angles as the spline needs.
    const bool down = f > 1 && r.Per_Frame_Values(2, fu - 1) < r.Per_Frame_Values(2, 0);
    for (int j = 0; j < d; ++j) {
      const std::size_t a = at(l, j);
      float offset = -kKP1DetectorSpacing * static_cast<float>(j);
      float effic = 1.0f;
      if (cal) {
        offset = cal->Det_Position[0] + (j > 0 ? cal->Det_Position[static_cast<std::size_t>(j)] : 0.0f);
        effic = cal->Efficiency(0, static_cast<std::size_t>(j));
      }
      for (std::size_t s = 0; s < fu; ++s) {
        const std::size_t k = down ? fu - 1 - s : s;
        const float step_monitor = r.Per_Frame_Values(1, s);
        x[a + k] = r.Per_Frame_Values(2, s) + offset;
        // Each step to the common monitor; with a calibration also divided by
        // the detector's efficiency (its sign kept).
        float ys = monitor * r.Counts(static_cast<std::size_t>(j), s) / step_monitor;
        if (cal) ys /= effic;
        y[a + k] = ys;
        weight[a + k] = monitor / step_monitor / (cal ? std::abs(effic) : 1.0f);
      }
      if (!usable(j) || f < 1) continue;
      xlo = std::min(xlo, *std::min_element(x.begin() + static_cast<std::ptrdiff_t>(a),
                                            x.begin() + static_cast<std::ptrdiff_t>(a + fu)));
      xhi = std::max(xhi, *std::max_element(x.begin() + static_cast<std::ptrdiff_t>(a),
                                            x.begin() + static_cast<std::ptrdiff_t>(a + fu)));
      maths::Spline_Curvatures_Secant(std::span<const float>(x.data() + a, fu), std::span<const float>(y.data() + a, fu), f,
                                      std::span<float>(y2.data() + a, fu));
    }
  }

  int points = 0;
  if (!grid_points(xlo, xhi, step, points) || !allocate(pattern, points)) {
    pattern = {};
    return;
  }
  grid_header(pattern, first, "KP1", monitor, time, xlo, xhi, step);

  // A grid point within a ten-thousandth of a step of a curve's end is on
  // it: the curve's angles and the grid's differ there by their roundings.
  const float end_tolerance = 1.0e-4f * step;
  for (int m = 0; m < points; ++m) {
    const float xm = static_cast<float>(static_cast<double>(xlo) + first_step * static_cast<double>(m));
    pattern.X[static_cast<std::size_t>(m)] = xm;
    int k = 0;
    double ysum = 0.0;
    double sigma = 0.0;
    for (int l = 0; l < nact; ++l) {
      const int f = std::max(0, numors[static_cast<std::size_t>(list[static_cast<std::size_t>(l)])].N_Frames);
      if (f < 1) continue;
      const auto fu = static_cast<std::size_t>(f);
      for (int j = d - 1; j >= 0; --j) {
        if (!usable(j)) continue;
        const std::size_t a = at(l, j);
        if (!(x[a] - end_tolerance <= xm && xm <= x[a + fu - 1] + end_tolerance)) continue;
        const float xe = std::clamp(xm, x[a], x[a + fu - 1]);
        const std::span<const float> xs(x.data() + a, fu);
        const int c = maths::Bisect_Table_N(xs, f, xe);
        if (c < 1 || c > f) continue;
        float v = 0.0f;
        maths::Spline_Value(xs, std::span<const float>(y.data() + a, fu), std::span<const float>(y2.data() + a, fu), f,
                            xe, v);
        // The variance weight interpolated between the two knots around the
        // point, so that it is exact on every step.
        const auto below = static_cast<std::size_t>(c - 1);
        const std::size_t above = std::min(below + 1, fu - 1);
        const double span = static_cast<double>(xs[above]) - xs[below];
        const double t = span > 0.0 ? std::clamp((static_cast<double>(xm) - xs[below]) / span, 0.0, 1.0) : 0.0;
        const double g = weight[a + below] + t * (static_cast<double>(weight[a + above]) - weight[a + below]);
        ++k;
        ysum += v;
        sigma += g * v;
      }
    }
    close_point(pattern, static_cast<std::size_t>(m), k, ysum, sigma);
  }
  y_limits(pattern);
}

// ---- KP2 and KP5

namespace {

// Cell j (0-based) of a one-row calibration is in use; a calibration without
// the marks keeps every cell.
bool cell_active(const Calibration_Type& cal, std::size_t j) {
  return cal.Active.rows() < 1 || j >= cal.Active.cols() || cal.Active(0, j) != 0;
}

}  // namespace

void Add_Numors_KP2_KP5(std::span<const Powder_Numor_Type> numors, int n, const std::vector<bool>& active,
                        Powder_Numor_Type& sum, const Numor_Merge_Options& options) {
  sum = {};
  Init_Powder_Numor(sum);
  Clear_Error_Numor();
  std::vector<int> list;
  if (!active_list(numors, n, active, list)) return;
  const Powder_Numor_Type& first = numors[static_cast<std::size_t>(list[0])];
  for (const int i : list)
    if (std::abs(numors[static_cast<std::size_t>(i)].Wave - first.Wave) > 0.1f) {
      set_error(Numor_Error, Numor_Error_Text,
                "Impossible to add the numors selected. Not all Numors have the same Wavelength!");
      return;
    }
  for (const int i : list)
    if (std::abs(numors[static_cast<std::size_t>(i)].Scan_Start - first.Scan_Start) > 0.1f) {
      set_error(Numor_Error, Numor_Error_Text,
                "Impossible to add the numors selected. Not all Numors have the same initial Angle!");
      return;
    }
  const int cells = std::max(0, first.N_Data);
  const auto cu = static_cast<std::size_t>(cells);
  for (const int i : list) {
    const Powder_Numor_Type& r = numors[static_cast<std::size_t>(i)];
    if (cells > 0 && (r.Counts.rows() < cu || r.Counts.cols() < 1)) {
      set_error(Numor_Error, Numor_Error_Text, std::string_view(" Numor "), std::string_view(digits(r.Numor)),
                std::string_view(" has fewer than the "), cells, std::string_view(" cells of numor "),
                std::string_view(digits(first.Numor)));
      return;
    }
  }
  const Calibration_Type* cal = options.Cal;
  if (cal && cells > 0) {
    if (cal->Efficiency.rows() < 1 || cal->Efficiency.cols() < cu) {
      set_error(Numor_Error, Numor_Error_Text, std::string_view(" The calibration holds fewer efficiencies than the "),
                cells, std::string_view(" cells of the numors"));
      return;
    }
    // A dead cell (efficiency 0 or -1, marked inactive by the calibration
    // reader) is taken as it counted; a zero efficiency of an active cell
    // cannot correct its counts.
    for (std::size_t j = 0; j < cu; ++j)
      if (cell_active(*cal, j) && cal->Efficiency(0, j) == 0.0f) {
        zero_efficiency(static_cast<int>(j + 1), 1);
        return;
      }
  }
  sum = first;
  sum.Counts.assign(first.Counts.rows(), first.Counts.cols(), 0.0f);
  float monitor = 0.0f;
  float time = 0.0f;
  for (const int i : list) {
    const Powder_Numor_Type& r = numors[static_cast<std::size_t>(i)];
    monitor += r.Monitor;
    time += r.Time;
    sum.Monitor = monitor;
    sum.Time = time;
    for (std::size_t j = 0; j < cu; ++j)
      sum.Counts(j, 0) += cal && !(cal->Efficiency(0, j) == 0.0f && !cell_active(*cal, j))
                              ? r.Counts(j, 0) / cal->Efficiency(0, j)
                              : r.Counts(j, 0);
  }
}

void Numor_To_Pattern(const Powder_Numor_Type& numor, Diffraction_Pattern_Type& pattern,
                      const Numor_Merge_Options& options) {
  pattern = {};
  Clear_Error_Numor();
  const int points = numor.N_Data;
  const auto pu = static_cast<std::size_t>(std::max(0, points));
  if (points < 1) {
    patterns::Allocate_Diffraction_Pattern(pattern, points);
    pattern = {};
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" Numor "), std::string_view(digits(numor.Numor)),
              std::string_view(" has no cells: Attempt to allocate Diffraction_Pattern with 0-dimension "));
    return;
  }
  if (numor.Counts.rows() < pu || numor.Counts.cols() < 1 || points > patterns::kMaxPatternPoints) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view(" Numor "), std::string_view(digits(numor.Numor)),
              std::string_view(" does not hold the counts of its "), points, std::string_view(" cells"));
    return;
  }
  float f = 1.0f;
  if (options.Norm_Value) {
    const float v = *options.Norm_Value;
    if (!norm_value_usable(options, numor.Numor)) return;
    if (v < 0.0f && numor.Time == 0.0f) {
      set_error(Numor_Error, Numor_Error_Text, std::string_view(" The counting Time of numor "),
                std::string_view(digits(numor.Numor)), std::string_view(" is zero: it cannot be normalised"));
      return;
    }
    if (v > 0.0f && numor.Monitor == 0.0f) {
      zero_monitor(numor.Numor);
      return;
    }
    f = v < 0.0f ? std::abs(v) / numor.Time : v / numor.Monitor;
  }
  enum class Order { Steps, Positions, Permutation };
  Order order = Order::Steps;
  const Calibration_Type* cal = options.Cal;
  if (cal && (options.Use_Positions || options.Use_Permutation)) {
    order = options.Use_Positions ? Order::Positions : Order::Permutation;
    bool fits = Calib_Sort_Index.size() >= pu;
    for (std::size_t i = 0; fits && i < pu; ++i) {
      const int k = Calib_Sort_Index[i];
      fits = k >= 0 && static_cast<std::size_t>(k) < pu &&
             (order == Order::Permutation || static_cast<std::size_t>(k) < cal->Det_Position.size());
    }
    if (!fits) {
      set_error(Numor_Error, Numor_Error_Text, std::string_view(" The calibration's cell order does not cover the "),
                points, std::string_view(" cells of numor "), std::string_view(digits(numor.Numor)));
      return;
    }
  }
  if (!allocate(pattern, points)) {
    pattern = {};
    return;
  }
  const float x0 = numor.Scan_Start;
  const float s = numor.Scan_Step;
  for (std::size_t i = 0; i < pu; ++i) {
    const float steps_x = x0 + static_cast<float>(i) * s;
    const auto k = order == Order::Steps ? i : static_cast<std::size_t>(Calib_Sort_Index[i]);
    pattern.X[i] = order == Order::Positions ? cal->Det_Position[k] + x0 : steps_x;
    pattern.Y[i] = numor.Counts(k, 0);
    pattern.Sigma[i] = pattern.Y[i];
  }
  pattern.Title = numor_title(numor);
  pattern.Kind = "neutrons_cw";
  pattern.Scattering_Variable = "2theta";
  pattern.Instrument = numor.Instrm.view();
  pattern.Monitor = numor.Monitor;
  pattern.Count_Time = numor.Time;
  pattern.X_Min = x0;
  pattern.X_Max = pattern.X[pu - 1];
  pattern.Step = s;
  std::fill(pattern.N_Contrib.begin(), pattern.N_Contrib.end(), 1);
  pattern.T_Setting = numor.Temp_Setpoint;
  pattern.T_Sample = numor.Temp_Sample;
  pattern.Conversion[0] = numor.Wave;
  pattern.Norm_Monitor = numor.Monitor;
  if (options.Norm_Value) {
    const float v = *options.Norm_Value;
    pattern.Norm_Monitor = v < 0.0f ? numor.Monitor * f : v;
    for (std::size_t i = 0; i < pu; ++i) {
      pattern.Y[i] *= f;
      pattern.Sigma[i] *= f * f;
    }
  }
  y_limits(pattern);
}

// ---- The entry

void Add_Numors_To_Pattern(std::span<const Powder_Numor_Type> numors, int n, const std::vector<bool>& active,
                           Diffraction_Pattern_Type& pattern, const Numor_Merge_Options& options) {
  pattern = {};
  Clear_Error_Numor();
  std::vector<int> list;
  if (!active_list(numors, n, active, list)) return;
  const Powder_Numor_Type& first = numors[static_cast<std::size_t>(list.front())];
  const Powder_Numor_Type& last = numors[static_cast<std::size_t>(list.back())];
  // The first four characters, without their leading blanks, in capitals.
  const std::string_view head = first.Instrm.view().substr(0, 4);
  const std::string code = strings::Upper_Case_Copy(trim_right(textio::trim_left(head)));
  if (code.empty()) {
    set_error(Numor_Error, Numor_Error_Text, " The Instrument name for the first active numor was empty!");
    return;
  }
  if (code == "KP2" || code == "KP5") {
    Powder_Numor_Type sum;
    Add_Numors_KP2_KP5(numors, n, active, sum, options);
    if (Numor_Error) return;
    Numor_Merge_Options convert;
    convert.Norm_Value = options.Norm_Value;
    convert.Cal = options.Cal;
    if (options.Cal) {
      convert.Use_Positions = options.Use_Positions;
      convert.Use_Permutation = !options.Use_Positions && options.Use_Permutation;
    }
    Numor_To_Pattern(sum, pattern, convert);
    if (options.Cal && !Numor_Error) {
      // The sum holds counts / E of each cell, and the conversion takes that
      // for its variance: the variance of counts / E is counts / E^2, so one
      // more division by the cell's E (E is the same in every numor).
      const bool sorted = convert.Use_Positions || convert.Use_Permutation;
      for (std::size_t i = 0; i < pattern.Sigma.size(); ++i) {
        const auto k = sorted ? static_cast<std::size_t>(Calib_Sort_Index[i]) : i;
        pattern.Sigma[i] /= options.Cal->Efficiency(0, k);
      }
    }
  } else if (code == "KP1") {
    Numor_Merge_Options kp1;
    kp1.Norm_Value = options.Norm_Value;
    kp1.Cal = options.Cal;
    Add_Numors_KP1(numors, n, active, pattern, kp1);
  } else if (code == "KP4") {
    Numor_Merge_Options kp4;
    kp4.Norm_Value = options.Norm_Value;
    kp4.Det_Bank = options.Det_Bank;
    kp4.Cal = options.Cal;
    Add_Numors_KP4(numors, n, active, pattern, kp4);
  }
  if (Numor_Error) {
    pattern = {};
    return;
  }
  std::string line = " Numors added from ";
  line += textio::fmt_i(first.Numor, 7);
  line += " to ";
  line += textio::fmt_i(last.Numor, 7);
  std::string title(pattern.Title.trimmed());
  title += ' ';
  title += trim_right(line);  // the text keeps its leading blank
  pattern.Title = title;
}

}  // namespace tavelox::rawdata
