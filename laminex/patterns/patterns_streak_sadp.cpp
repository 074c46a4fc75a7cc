// The streak along l of one reciprocal row with its broadening, and the
// selected-area diffraction image of a plane of reciprocal space.
#include <cmath>
#include <filesystem>
#include <span>

#include "foundations/maths_threads.h"
#include "foundations/textio_format.h"
#include "laminex/stacking/laminex_stacking.h"
#include "peak_profiles/peak_profiles.h"
#include "platform/os/os_files.h"

namespace laminex {

using tavelox::textio::fmt_f;
using tavelox::textio::fmt_g;
using tavelox::textio::fmt_i;
using tavelox::peak_profiles::Profile_PseudoVoigt;

namespace {

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
int nint(double x) { return static_cast<int>(std::lround(x)); }
// Number of leading points the last Integrate_Streak stored. It is zeroed at the start of each
// run, so an early return leaves 0 and not the count of the run before.
int streak_points = 0;

// Without a blank, find gives npos and the whole string comes back; a leading blank gives an empty
// string.
std::string upto_blank(const std::string& s) { return s.substr(0, s.find(' ')); }

}  // namespace

int Streak_Points() { return streak_points; }

// Integrates the row h, k in steps of dl from l0 to l1 and leaves intensities in Powder_Spectrum
// and 2 theta in degrees in Point_Angle. ok is written only once an integral has run, so its value
// on entry survives the early returns and a streak whose points are all skipped.
void Integrate_Streak(Row_Integrator integrator, bool& ok) {
  const Stacking_Data& d = Laminex_State().data;
  const Calculation_Settings& c = Laminex_State().calc;
  Stacking_Calc& st = Stacking_State();
  const double l0 = c.l0_streak, l1 = c.l1_streak;
  double dl = c.dl_streak;
  const int h = c.h_streak, k = c.k_streak;
  streak_points = 0;
  if (l1 == l0) {
    Laminex_Console(" => Illegal input: l0 equals l1");
    return;
  }
  // The sign of dl must agree with the direction from l0 to l1, or the point count below would not
  // be positive. The assumed value has that sign by itself: l0 = 0 and l1 = 1 give dl = 0.002.
  if (dl == 0.0) {
    Laminex_Console(" => Illegal zero value of dl entered");
    Laminex_Console("  => A value of " + fmt_f((l1 - l0) / 500.0, 10, 5) + " is assumed");
    dl = (l1 - l0) / 500.0;
  } else if (l1 > l0 && dl < 0.0) {
    Laminex_Console(" => l1 is greater than l0. +ve dl assumed");
    dl = -dl;
  } else if (l0 > l1 && dl > 0.0) {
    Laminex_Console(" => l0 is greater than l1. -ve dl assumed");
    dl = -dl;
  }
  // A product of zero or less means the range touches or crosses l = 0. This only prints; the
  // skipping is decided point by point in the loop.
  if (h == 0 && k == 0 && l0 * l1 <= 0.0 && d.radiation_kind == 2) {
    Laminex_Console(" => Cannot scan the origin with electron radiation");
    Laminex_Console(" => Origin will be skipped.");
  }
  // Since sin(theta) = lambda / 2 * sqrt(1/d**2) cannot exceed 1, 1/d**2 cannot exceed 4 /
  // lambda**2. An end beyond that is reported but the scan goes on, with the arcsine clamped
  // further down.
  const double Q = 4.0 / (d.lambda * d.lambda);
  if (Inverse_D2(h, k, l0) > Q) Laminex_Console(" " + fmt_i(h, 3) + fmt_i(k, 3) + fmt_f(l0, 10, 5) + " exceeds 180 degree scattering angle!");
  if (Inverse_D2(h, k, l1) > Q) Laminex_Console(" " + fmt_i(h, 3) + fmt_i(k, 3) + fmt_f(l1, 10, 5) + " exceeds 180 degree scattering angle!");
  // Both ends count as points: l0 = 0, l1 = 1, dl = 0.01 gives 101. The cap bounds the index into
  // the spectrum, so a longer scan stops short of l1.
  const int n = std::min(nint((l1 - l0) / dl + 1.0), kMaxSpectrum);
  if (n <= 0) return;
  // A progress line comes every r points, about twenty in all. Under ten steps the quotient rounds
  // to 0, which would be a division by zero in i % r, so 10 replaces it.
  int r = nint((l1 - l0) / (20.0 * dl));
  if (r <= 0) r = 10;
  // The points over the cores, a task a run of points, each thread with its
  // own row work and console lines; then the streak takes them in order,
  // each task's lines written with them, up to the first point whose
  // integral fails: streak and lines are those of one thread.
  struct Point_Task {
    // First and last point of the task, counted from 1 and both included.
    int i0 = 0, i1 = 0;
    int failed_at = 0;  // the point whose integral failed (0: none)
    // Tells a task that ran an integral from one whose points were all skipped; the latter must
    // not touch ok.
    bool integrated = false;
    std::vector<std::string> lines;
  };
  constexpr int kTaskPoints = 16;
  std::vector<Point_Task> tasks(
      static_cast<std::size_t>(tavelox::maths::Task_Count(static_cast<std::size_t>(n), kTaskPoints)));
  for (std::size_t t = 0; t < tasks.size(); ++t) {
    // With n = 40 the tasks cover points 1 to 16, 17 to 32 and 33 to 40, the last one cut by n.
    tasks[t].i0 = 1 + static_cast<int>(t) * kTaskPoints;
    tasks[t].i1 = std::min(n, tasks[t].i0 + kTaskPoints - 1);
  }
  // Threads write here, each point to its own slot, and not to the shared spectrum, so that points
  // computed beyond a failure can still be dropped.
  std::vector<double> values(static_cast<std::size_t>(n));
  std::vector<float> angles(static_cast<std::size_t>(n));
  Input_State& job = Laminex_State();
  tavelox::maths::Parallel_For(static_cast<int>(tasks.size()), [&](int t) {
    Point_Task& task = tasks[static_cast<std::size_t>(t)];
    // The work outlives the task, as it belongs to the thread. Each task therefore sets phases and
    // transition matrix for its row again before it integrates.
    thread_local Row_Work work;
    Row_Loan loan(job, work, task.lines);
    Set_Row_Phases(h, k);
    Set_Row_Transition_Matrix(h, k);
    for (int i = task.i0; i <= task.i1; ++i) {
      // l comes from the point number and not from a running sum, so it does not depend on how the
      // points are split into tasks.
      const double l = l0 + (i - 1) * dl;
      if (i % r == 0) Laminex_Console("  => Reached l = " + fmt_f(l, 10, 5));
      // the origin of an electron streak has no finite intensity
      double x = 0.0;
      // Tests whether the step from l to l + dl touches 0, with min and max because dl may be
      // negative. With dl = 0.5 the steps from -0.5 to 0 and from 0 to 0.5 are both skipped and
      // keep intensity 0.
      const bool skip =
          d.radiation_kind == 2 && h == 0 && k == 0 && std::min(l, l + dl) <= 0.0 && std::max(l, l + dl) >= 0.0;
      if (!skip) {
        bool good = true;
        // The integrator gets its limits in rising order; a falling scan swaps them so that the
        // integral keeps its sign.
        x = dl > 0 ? integrator(h, k, l, l + dl, good) : integrator(h, k, l + dl, l, good);
        task.integrated = true;
        // The return ends this task only. Other tasks run on, and the ordered pass below discards
        // what lies after the first failure.
        if (!good) {
          Laminex_Console("  => ERROR encountered in streak integration at l = " + fmt_f(l, 10, 5));
          task.failed_at = i;
          return;
        }
      }
      // Angle and polarisation belong to the middle of the step. The min keeps the arcsine defined
      // for points beyond the scattering limit.
      const double q = Inverse_D2(h, k, l + dl / 2.0);
      const double theta = std::asin(std::min(1.0, d.lambda / 2.0 * std::sqrt(q)));
      x *= Polarisation_Factor(theta);
      values[static_cast<std::size_t>(i - 1)] = x;
      angles[static_cast<std::size_t>(i - 1)] = static_cast<float>(2.0 * theta * d.to_deg);
    }
  });
  for (const Point_Task& task : tasks) {
    for (const std::string& line : task.lines) Laminex_Console(line);
    // ok is the last integral's, as the integrators give it.
    if (task.integrated) ok = task.failed_at == 0;
    // Points before the failure are kept: a failure at 20 in the task 17 to 32 stores 17 to 19 and
    // leaves streak_points at 19. A failure at 17 stores nothing from that task, and the count
    // stays at 16.
    const int last = task.failed_at != 0 ? task.failed_at - 1 : task.i1;
    for (int i = task.i0; i <= last; ++i) {
      st.Powder_Spectrum[static_cast<std::size_t>(i - 1)] = values[static_cast<std::size_t>(i - 1)];
      st.Point_Angle[static_cast<std::size_t>(i - 1)] = angles[static_cast<std::size_t>(i - 1)];
      streak_points = i;
    }
    if (task.failed_at != 0) return;
  }
}

// Integrates the streak, then spreads each point's intensity over all n points with a pseudo-Voigt
// whose widths follow the angle. The work grows with the square of n. The broadening does not look
// at ok, so the points stored before a failed integral are still broadened.
void Calculate_Streak(bool& ok) {
  const Stacking_Data& d = Laminex_State().data;
  const Calculation_Settings& c = Laminex_State().calc;
  Stacking_Calc& st = Stacking_State();
  Laminex_Console("  ");
  Integrate_Streak(c.adapt_quad == 1 ? AGLQ16 : GLQ16, ok);
  const int n = std::min(c.n_points > 0 ? c.n_points : streak_points, kMaxSpectrum);
  const double r2d = d.to_deg;
  // A enters the squared Gaussian width as A / cos**2 and C the Lorentzian width as C / cos. The
  // factor r2d puts the widths in degrees, the unit of Point_Angle. Larger peak_dg and peak_dl
  // make these terms smaller.
  const float A = static_cast<float>(2.772588722239781 * d.lambda * d.lambda * r2d * r2d / (d.pi * d.peak_dg * d.peak_dg));
  const float C = static_cast<float>(2.0 * d.lambda * r2d / (d.pi * d.peak_dl));
  // Differentiating Bragg's law gives a shift in 2 theta of 2 tan(theta) * dlambda / lambda. For
  // lambda = 1.5, lambda2 = 1.503 and theta = 45 degrees, delta below is 114.59 * 0.002 = 0.229
  // degrees. The absolute value puts the second line on the high-angle side whichever wavelength
  // is longer.
  const double E = 2.0 * r2d * std::fabs(d.lambda2 - d.lambda);
  const float u = static_cast<float>(d.peak_u), v = static_cast<float>(d.peak_v), w = static_cast<float>(d.peak_w);
  std::vector<double>& B = st.Broadened_Spectrum;
  const std::vector<double>& P = st.Powder_Spectrum;
  const std::vector<float>& ang = st.Point_Angle;
  std::fill(B.begin(), B.begin() + n, 0.0);
  const float ratio = static_cast<float>(d.ratio);
  for (int i = 1; i <= n; ++i) {
    const double theta = 0.5 * ang[static_cast<std::size_t>(i - 1)] * d.to_rad;
    const float t = static_cast<float>(std::tan(theta)), co = static_cast<float>(std::cos(theta));
    const float hg2 = u * t * t + v * t + w + A / (co * co);
    // u, v and w can make the squared width negative at some angles; it is then taken as 0, which
    // leaves the Lorentzian part alone.
    const float hg = std::sqrt(std::max(0.0f, hg2));
    const float hl = d.peak_x * t + C / co;
    float H = 0.0f, eta = 0.0f;
    TCH_Width(hg, hl, H, eta);
    const std::array<float, 4> par = {H, eta, hg, hl};
    const double si = P[static_cast<std::size_t>(i - 1)];
    // Written as a negated comparison so that a width that is not a number is skipped too, and
    // does not spread into every point of B.
    if (si == 0.0 || !(H > 0.0f)) continue;
    const float ai = ang[static_cast<std::size_t>(i - 1)];
    if (d.lambda2 == 0.0) {
      for (int m = 1; m <= n; ++m)
        B[static_cast<std::size_t>(m - 1)] +=
            static_cast<double>(Profile_PseudoVoigt(ang[static_cast<std::size_t>(m - 1)] - ai, par)) * si;
    } else {
      // Both lines, without the step factor of the observed data: a streak
      // is a sum of point profiles like the one-line case.
      const float delta = static_cast<float>(E * std::tan(theta) / d.lambda);
      // The first line keeps weight 1 and the second adds ratio on top; the sum is not divided by
      // 1 + ratio.
      for (int m = 1; m <= n; ++m) {
        const float x = ang[static_cast<std::size_t>(m - 1)] - ai;
        B[static_cast<std::size_t>(m - 1)] +=
            si * static_cast<double>(Profile_PseudoVoigt(x, par) + ratio * Profile_PseudoVoigt(x - delta, par));
      }
    }
  }
}

// Blurs a line in place with a Gaussian of sigma pixels. A sigma of 0 returns before anything is
// touched, including the clipping to the top pixel value.
void SMUDGE(double* line, int n, double sigma, bool& ok) {
  if (sigma == 0.0) return;
  const double top = Stacking_State().sadp_max_pixel;
  std::vector<double> copy(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    // Clipping comes before the copy, so an overbright pixel spreads no more than the top value to
    // its neighbours.
    line[i] = std::min(line[i], top);
    copy[static_cast<std::size_t>(i)] = line[i];
    line[i] = 0.0;
  }
  // The kernel is cut at five sigma, or at the line length if that is shorter.
  const int m = std::min(nint(5.0 * sigma), n);
  const double k = 1.0 / (2.0 * sigma * sigma);
  double N = 1.0;
  // Sum of the kernel over both sides, so that the weights add up to 1; for sigma = 1 it is about
  // 2.5066.
  for (int j = 1; j <= m; ++j) N += 2.0 * std::exp(-k * j * j);
  if (N == 0.0) {
    Laminex_Console(" => ERROR in SMUDGE: Zero normalization constant.");
    ok = false;
    return;
  }
  for (int j = 0; j <= m; ++j) {
    double w = std::exp(-k * j * j) / N;
    // At j = 0 both additions below pick the same pixel, so half the weight counts it once.
    if (j == 0) w *= 0.5;
    for (int i = 1; i <= n; ++i) {
      double add = 0.0;
      // Pixels outside the line count as zero, so intensity that spreads past an end is lost.
      if (i - j >= 1) add += copy[static_cast<std::size_t>(i - j - 1)];
      if (i + j <= n) add += copy[static_cast<std::size_t>(i + j - 1)];
      line[i - 1] += w * add;
    }
  }
}

namespace {

// Indices of row i in the chosen plane. Row 0 is h = k = 0 in all of them, which is why GETSAD
// looks for the origin there alone.
void plane_hk(int plane, int i, int& h, int& k) {
  switch (plane) {
    case 1: h = i; k = 0; break;
    case 2: h = 0; k = i; break;
    case 3: h = i; k = i; break;
    default: h = i; k = -i; break;
  }
}

// The factor of i * i in 1/d**2 for the indices plane_hk gives, so the two switches must agree: h
// = k = i brings in +d0, and h = i, k = -i brings in -d0.
double plane_metric(int plane) {
  const Stacking_Calc& st = Stacking_State();
  switch (plane) {
    case 1: return st.a0;
    case 2: return st.b0;
    case 3: return st.a0 + st.b0 + st.d0;
    default: return st.a0 + st.b0 - st.d0;
  }
}

}  // namespace

// Storage of the rows: row i occupies values i*height .. i*height+height-1
// of the spectrum, value i*height + (j-1) holding step j; every reader
// addresses a row from its own start.
bool GETSAD(Row_Integrator integrator, int i_plane, double& l_upper, int& row_limit, const std::string& input_name,
            bool& ok) {
  const Stacking_Data& d = Laminex_State().data;
  const Calculation_Settings& c = Laminex_State().calc;
  Stacking_Calc& st = Stacking_State();
  const double lam = d.lambda;
  const double Q = 4.0 / (lam * lam);
  double X = st.c0 * l_upper * l_upper;
  if (X <= 0.0) {
    Laminex_Console(" ERROR: Illegal value in GETSAD: 1/d**2 = " + fmt_g(X, 12, 5));
    ok = false;
    return false;
  }
  // l_upper is a reference, so the lowered limit, like the half step taken off further down,
  // reaches the caller and through it WRTSAD.
  if (X > Q) {
    l_upper = 2.0 / (lam * std::sqrt(st.c0)) - 1e-10;
    Laminex_Console(" Upper bound exceeds 180 degrees!");
    Laminex_Console(" Upper bound reduced to " + fmt_g(l_upper, 12, 5));
    X = st.c0 * l_upper * l_upper;
  }
  if (i_plane < 1 || i_plane > 4) {
    Laminex_Console(" ERROR: Illegal view value in GETSAD" + fmt_i(i_plane, 3));
    return false;
  }
  // The last row whose 1/d**2 at l = 0 stays within that of the upper limit. With c0 = 0.01, a
  // plane metric of 0.04 and l_upper = 11, the root is 0.5 and 5.5 is cut to 5.
  row_limit = static_cast<int>(std::sqrt(st.c0 / plane_metric(i_plane)) * l_upper);
  const double dl = l_upper / 128.0;
  // Half a step off the limit centres the steps on whole multiples of dl. With the mirror, step 1
  // runs from -dl/2 to dl/2 and so sits on l = 0.
  l_upper -= dl / 2.0;
  const bool mirror = st.Has_L_Mirror;
  double l_start = 0.0;
  if (mirror) {
    st.sadp_height = 128;
    l_start = -dl / 2.0;
    // Rows run from 0 to row_limit, hence the + 1. Both caps fill the same space: 1562 rows of 128
    // and 781 rows of 256 are each 199936 values.
    if ((row_limit + 1) * 128 > kMaxSpectrum) row_limit = 1561;
  } else {
    st.sadp_height = 256;
    l_start = -l_upper;
    if ((row_limit + 1) * 256 > kMaxSpectrum) row_limit = 780;
  }
  const int height = st.sadp_height;
  const int m = std::max(1, nint(l_upper / (20.0 * dl)));
  // With the mirror this gives 129 steps, one more than is stored; without it, 256. The extra step
  // is still integrated, so its failure ends the image like any other.
  const int steps = std::min(nint((l_upper - 1e-10 - l_start) / dl + 1.0), height + 1);
  std::vector<double>& P = st.Powder_Spectrum;
  // Stays -1 until a step at the origin is met in row 0.
  int origin = -1;
  int stored = 0;
  // The image's points over the cores, a task a run of points of one row,
  // each thread with its own row work and console lines; then the image
  // takes them in the order of one thread, each task's lines written with
  // them, up to the first point that fails: image and lines are those of
  // one thread.
  struct Image_Task {
    int i = 0, h = 0, k = 0, j0 = 0, j1 = 0;
    int failed_at = 0;  // the point that failed (0: none)
    bool integrated = false;
    std::vector<std::string> lines;
  };
  constexpr int kTaskPoints = 16;
  std::vector<Image_Task> tasks;
  for (int i = 0; i <= row_limit; ++i) {
    int h = 0, k = 0;
    plane_hk(i_plane, i, h, k);
    // Tasks are made row by row with j rising, the order on which the ordered pass below relies.
    // The max gives a row its first task, and so its heading line, even without steps.
    for (int j0 = 1; j0 <= std::max(steps, 1); j0 += kTaskPoints) {
      Image_Task task;
      task.i = i, task.h = h, task.k = k, task.j0 = j0, task.j1 = std::min(steps, j0 + kTaskPoints - 1);
      tasks.push_back(std::move(task));
    }
  }
  // The work array has a slot for each step, counted from 1, so its rows are longer than the
  // stored ones, which are height values long.
  const std::size_t per_row = static_cast<std::size_t>(std::max(steps, 0)) + 1;
  std::vector<double> values(static_cast<std::size_t>(row_limit + 1) * per_row);
  Input_State& job = Laminex_State();
  tavelox::maths::Parallel_For(static_cast<int>(tasks.size()), [&](int t) {
    Image_Task& task = tasks[static_cast<std::size_t>(t)];
    const int i = task.i, h = task.h, k = task.k;
    thread_local Row_Work work;
    Row_Loan loan(job, work, task.lines);
    // Only the first task of a row writes the heading, so it appears once per row.
    if (task.j0 == 1)
      Laminex_Console(" h = " + fmt_i(h, 3) + " k = " + fmt_i(k, 3) + "          '" + upto_blank(input_name) + "'");
    Set_Row_Phases(h, k);
    Set_Row_Transition_Matrix(h, k);
    for (int j = task.j0; j <= task.j1; ++j) {
      const double l = l_start + (j - 1) * dl;
      double x = 0.0;
      if (i == 0 && std::fabs(l) <= dl + 1e-10) {
        // the origin, set from its neighbours below
      } else if (Inverse_D2(h, k, l + dl) > Q) {
        x = 0.0;
      } else {
        bool good = true;
        x = integrator(h, k, l, l + dl, good);
        task.integrated = true;
        if (!good) {
          Laminex_Console(" ERROR in GETSAD at h = " + fmt_i(h, 3) + ", k = " + fmt_i(k, 3) + ", l = " + fmt_f(l, 10, 5));
          task.failed_at = j;
          return;
        }
        // Unlike the streak, the image applies polarisation for radiation kind 0 alone, again at
        // the middle of the step.
        if (d.radiation_kind == 0)
          x *= Polarisation_Factor(std::asin(std::min(1.0, lam / 2.0 * std::sqrt(Inverse_D2(h, k, l + dl / 2.0)))));
      }
      if (j > height) continue;  // the step beyond the stored half-image
      const int at = i * height + (j - 1);
      if (at >= kMaxSpectrum) {
        Laminex_Console(" ERROR in GETSAD: spectrum array overflow at h = " + fmt_i(h, 3) + ", k = " + fmt_i(k, 3) +
                        ", l = " + fmt_f(l, 10, 5));
        task.failed_at = j;
        return;
      }
      values[static_cast<std::size_t>(i) * per_row + static_cast<std::size_t>(j)] = x;
      if ((j - 1) % m == 0) {
        if (c.loglin == 0)
          Laminex_Console(" l = " + fmt_f(l, 10, 5) + " log(intensity) = " + fmt_g(1.0 + x > 0.0 ? std::log(1.0 + x) : 0.0, 12, 5));
        else
          Laminex_Console(" l = " + fmt_f(l, 10, 5) + " intensity = " + fmt_g(x, 12, 5));
      }
    }
  });
  for (const Image_Task& task : tasks) {
    for (const std::string& line : task.lines) Laminex_Console(line);
    // ok is the last integral's, as the integrators give it.
    if (task.integrated) ok = task.failed_at == 0;
    const int last = task.failed_at != 0 ? task.failed_at - 1 : task.j1;
    for (int j = task.j0; j <= last; ++j) {
      const double l = l_start + (j - 1) * dl;
      if (task.i == 0 && std::fabs(l) <= dl + 1e-10) origin = task.i * height + (j - 1);
      if (j > height) continue;
      const int at = task.i * height + (j - 1);
      P[static_cast<std::size_t>(at)] =
          values[static_cast<std::size_t>(task.i) * per_row + static_cast<std::size_t>(j)];
      // One past the highest index written; the scaling of P below stops there.
      stored = std::max(stored, at + 1);
    }
    if (task.failed_at != 0) {
      ok = false;
      return false;
    }
  }
  st.sadp_stored = stored;
  if (stored < 2) {
    Laminex_Console(" Error in GETSAD: loop counter is too small. cnt = " + fmt_i(stored, 3));
    ok = false;
    return false;
  }
  if (origin >= 0) {
    const double next = origin + 1 < stored ? P[static_cast<std::size_t>(origin + 1)] : 0.0;
    // The value before the origin counts only if it lies in the same row; at the start of a row it
    // would belong to another one.
    const double prev = origin % height > 0 ? P[static_cast<std::size_t>(origin - 1)] : 0.0;
    // Slightly above its neighbour, so that the strict peak search below can find it.
    P[static_cast<std::size_t>(origin)] = 1.0001 * (mirror ? next : std::max(prev, next));
  }
  // Must follow the origin's setting and precede the peak search, as the scale has to refer to the
  // values drawn. Adding 1 keeps zero at zero: 0 gives 0 and 99 gives 4.605.
  if (c.loglin == 0)
    for (int a = 0; a < stored; ++a) {
      const double v = P[static_cast<std::size_t>(a)];
      P[static_cast<std::size_t>(a)] = 1.0 + v > 0.0 ? std::log(1.0 + v) : 0.0;
    }
  double max1 = 0.0, max2 = 0.0;
  // Keeps the two highest peaks. A peak equal to the highest becomes the second, so 5, 9, 9 ends
  // with 9 and 9.
  auto take = [&](double v) {
    if (v > max1) {
      max2 = max1;
      max1 = v;
    } else if (v > max2) {
      max2 = v;
    }
  };
  for (int i = 0; i <= row_limit; ++i) {
    const double* r = P.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(height);
    // The first value of a row has one neighbour only. The last value is not tested as a peak.
    if (r[0] > r[1]) take(r[0]);
    for (int j = 1; j + 1 < height; ++j)
      if (r[j] > r[j - 1] && r[j] > r[j + 1]) take(r[j]);
  }
  // The linear image is scaled to its second highest peak, so the highest may exceed the pixel
  // range and is clipped in WRTSAD. It therefore needs two peaks; with one, ref is 0 and the
  // scaling fails.
  const double ref = c.loglin == 0 ? max1 : max2;
  if (ref <= 0.0) {
    Laminex_Console(" ERROR in intensity scaling in GETSAD. 'SCALE FACTOR' = " + fmt_g(ref, 12, 5));
    ok = false;
    return false;
  }
  // With a top pixel of 32767, brightness 1 and ref = 100 the scale is 327.66: the reference peak
  // becomes 32766, and a value of 200 is clipped to 32767.
  st.sadp_scale = (st.sadp_max_pixel - 1) * c.brightness / ref;
  return true;
}

// Draws the rows GETSAD left in Powder_Spectrum as 256 lines of 256 pixels, highest l first. It
// depends on the height and scale set there, so it must run after a successful GETSAD.
bool WRTSAD(const std::string& file_name, int i_plane, double l_upper, int row_limit, bool& ok) {
  Stacking_Calc& st = Stacking_State();
  const std::string name = upto_blank(file_name);
  Laminex_Console(" Writing SADP data to file '" + name + "'. . .");
  // Pixels between neighbouring rows, at the scale that puts l_upper 128 pixels from the centre,
  // so both axes share one scale. With c0 = 0.01, a metric of 0.04 and l_upper = 10, F is 25.6 and
  // row 4 falls on pixel 102.
  const double F = (128.0 / l_upper) * std::sqrt(plane_metric(i_plane) / st.c0);
  const int height = st.sadp_height;
  const bool mirror = height == 128;
  const std::vector<double>& P = st.Powder_Spectrum;
  std::vector<unsigned char> image;
  image.reserve(131072);
  std::array<double, 256> buf{};
  std::vector<std::array<double, 256>> lines;
  auto pix = [&](double v) { return std::min(static_cast<double>(st.sadp_max_pixel), st.sadp_scale * v); };
  for (int r = height - 1; r >= 0; --r) {
    buf.fill(0.0);
    for (int i = 0; i <= row_limit; ++i) {
      const int p = nint(i * F);
      // Rows are drawn at 128 + p and 128 - p, so p up to 127 stays within columns 1 to 255;
      // column 0 remains black.
      if (p > 127) continue;
      const double* row = P.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(height);
      buf[static_cast<std::size_t>(128 + p)] = pix(row[r]);
      // Without the mirror the steps are centred on l = (r - 127) dl (the
      // upper limit was lowered by half a step): the step at -l is 254 - r,
      // and the top line's -l, -l_upper, has no step.
      const int minus_l = height - 2 - r;
      // The left half shows -h, -k, whose intensity at l is that of h, k at -l. Without the
      // mirror, r = 254 reads step 0, and r = 255 has no partner and stays black.
      buf[static_cast<std::size_t>(128 - p)] = mirror ? pix(row[r]) : (minus_l >= 0 ? pix(row[minus_l]) : 0.0);
    }
    SMUDGE(buf.data(), 256, 0.0, ok);
    lines.push_back(buf);
  }
  if (mirror) {
    for (int r = 1; r <= 127; ++r) lines.push_back(lines[static_cast<std::size_t>(127 - r)]);
    buf.fill(0.0);
    lines.push_back(buf);
  }
  for (const auto& line : lines)
    for (double v : line) {
      const long q = std::lround(v);
      // Clamped to 16 bits before the split, since a negative value would wrap round. The high
      // byte goes first: 300 is written as 1 and 44.
      const unsigned u = static_cast<unsigned>(std::max(0L, std::min(q, 65535L)));
      image.push_back(static_cast<unsigned char>(u >> 8));
      image.push_back(static_cast<unsigned char>(u & 0xFF));
    }
  // Written under a temporary name and renamed, so no half image is left.
  if (!platform::os::write_file_whole(name, {reinterpret_cast<const char*>(image.data()), image.size()})) {
    Laminex_Console(" ERROR: problems writing to binary SADP file.");
    ok = false;
    return false;
  }
  Laminex_Console(" " + fmt_i(256, 4) + " x " + fmt_i(256, 4) + " pixels: " + fmt_i(16, 2) + " bits deep.");
  Laminex_Console("  (Caution: Because of a compiler-dependent issue");
  Laminex_Console("   the true image width in pixels is found by");
  Laminex_Console("   dividing the file size in bytes by 512.");
  Laminex_Console("   The byte-order is big-endian.)");
  return true;
}

void Calculate_SADP(const std::string& input_name, const std::string& output_name, bool& ok) {
  Calculation_Settings& c = Laminex_State().calc;
  Stacking_Calc& st = Stacking_State();
  std::string name = output_name;
  if (c.replace_files) {
    bool rep = true;
    Make_Output_Name(input_name, name, ".sadp", &rep);
  } else {
    name = upto_blank(output_name) + ".sadp";
  }
  // ok may already be false on entry; then nothing is integrated or written.
  if (!ok) return;
  Laminex_Console("  ");
  Laminex_Console(" File will be saved in unsigned 16-bit format.");
  // Must be set before GETSAD, which computes the scale from it.
  st.sadp_max_pixel = 32767;
  int row_limit = 0;
  // c.l_upper is passed by reference, so WRTSAD gets the limit as GETSAD left it. Both the result
  // and ok are tested because an illegal plane returns false without changing ok.
  if (GETSAD(AGLQ16, c.i_plane, c.l_upper, row_limit, input_name, ok) && ok)
    WRTSAD(name, c.i_plane, c.l_upper, row_limit, ok);
}

}  // namespace laminex
