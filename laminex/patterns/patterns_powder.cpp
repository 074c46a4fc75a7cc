// The unbroadened powder spectrum of the faulted crystal and its
// instrumental broadening.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/maths_threads.h"
#include "foundations/textio_format.h"
#include "laminex/stacking/laminex_stacking.h"

namespace laminex {

using tavelox::textio::fmt_g;
using tavelox::textio::fmt_i;

namespace {

int nint(double x) { return static_cast<int>(std::lround(x)); }

// A count of points over a range and a step, held within int before the
// cast: a tiny step (1e-38) would give a count past any int, which is
// more than a spectrum holds anyway.
int point_count(double v) {
  return v < static_cast<double>(kMaxSpectrum) + 1.0 ? static_cast<int>(v) : kMaxSpectrum + 1;
}

// One reciprocal row of the powder spectrum: its indices, its start (l and
// theta), its first point and its count of intervals.
struct Spectrum_Row {
  int h = 0, k = 0;
  bool on_edge = false;
  double S0 = 0.0, ls = 0.0, ths = 0.0;
  int i0 = 0, nb = 0;
};

// A cycle sum of z-components: false (with the two lines) when it is zero.
bool cycle_test(double t, double& step, bool& resonant, const int* layers, int count) {
  if (t == 0.0) {
    if (count == 1) {
      Laminex_Console(" L_STEP: Non-physical z-component of stacking vector.");
      Laminex_Console(" Rz(" + std::to_string(layers[0]) + "," + std::to_string(layers[0]) + ") = 0.0");
    } else {
      Laminex_Console(" L_STEP:Non-physical z-components of stacking vectors");
      std::string line = " ";
      for (int m = 0; m < count; ++m) {
        if (m > 0) line += " + ";
        line += "Rz(" + fmt_i(layers[m], 2) + "," + fmt_i(layers[(m + 1) % count], 2) + ")";
      }
      Laminex_Console(line + " = 0.0");
    }
    return false;
  }
  bool commensurate = true;
  if (step == 0.0) {
    step = t;
  } else {
    const double r = t / step;
    commensurate = std::fabs(std::nearbyint(r) - r) <= 0.001 * r;
  }
  resonant = resonant && commensurate;
  return true;
}

// The lateral profile at s = i*u (0 <= s < 100), between the table's
// positions int(s) and int(s) + 1.
double lateral_profile(const std::array<double, 201>& T, double s) {
  const int p = static_cast<int>(s);
  const double e = s - p;
  return (1.0 - e) * T[static_cast<std::size_t>(100 + p)] + e * T[static_cast<std::size_t>(101 + p)];
}

// The sum of the lateral profile over the steps i = first, first + 1, ...
// with i*u < 100, one table interval p at a time: the profile is linear in
// i over the steps a ... b with p <= i*u < p + 1, so they add up to
// count*(T(p) + (T(p+1) - T(p))*e) with e the fraction of their middle step.
// Counts are kept in double: a width of 1e-30 A has far more steps than int
// holds.
double lateral_profile_sum(const std::array<double, 201>& T, double u, double first) {
  if (!(first * u < 100.0)) return 0.0;
  // the first step i with i*u >= p, ceil(p/u) moved back where rounding
  // moved it
  const auto start = [u](int p) {
    double i = std::max(1.0, std::ceil(p / u));
    if (i > 1.0 && (i - 1.0) * u >= p)
      i -= 1.0;
    else if (i * u < p)
      i += 1.0;
    return i;
  };
  double sum = 0.0, a = first;
  for (int p = static_cast<int>(first * u); p < 100; ++p) {
    const double b = start(p + 1) - 1.0;
    if (b >= a) {
      const double e = 0.5 * (a + b) * u - p;
      const double t0 = T[static_cast<std::size_t>(100 + p)], t1 = T[static_cast<std::size_t>(101 + p)];
      sum += (b - a + 1.0) * (t0 + (t1 - t0) * e);
      a = b + 1.0;
    }
  }
  return sum;
}

}  // namespace

int Spectrum_Points() {
  const Calculation_Settings& c = Laminex_State().calc;
  if (c.n_points > 0) return std::min(c.n_points, kMaxSpectrum);
  if (c.d_theta <= 0.0) return 0;
  return std::min(point_count((c.th2_max - c.th2_min) / (2.0 * c.d_theta)) + 1, kMaxSpectrum);
}

void L_STEP(bool& ok) {
  const Stacking_Data& d = Laminex_State().data;
  Stacking_Calc& st = Stacking_State();
  const int n = d.layer_type_count;
  auto allowed = [&](int i, int j) { return st.Transition_Allowed[mat(i, j)]; };
  auto rz = [&](int i, int j) { return d.Stacking_Vector[Stacking_Data::pair(i, j)][2]; };
  bool resonant = true, decided = false;
  double step = 0.0;
  auto examine = [&](const int* cyc, int count) {
    for (int m = 0; m < count; ++m)
      if (!allowed(cyc[m], cyc[(m + 1) % count])) return true;
    double t = 0.0;
    for (int m = 0; m < count; ++m) t += rz(cyc[m], cyc[(m + 1) % count]);
    decided = true;
    return cycle_test(t, step, resonant, cyc, count);
  };
  for (int i = 1; i <= n && resonant; ++i) {
    const int c[1] = {i};
    if (!examine(c, 1)) {
      ok = false;
      return;
    }
  }
  if (!decided) {
    for (int i1 = 1; i1 <= n && resonant; ++i1)
      for (int i2 = i1 + 1; i2 <= n && resonant; ++i2) {
        const int c[2] = {i1, i2};
        if (!examine(c, 2)) {
          ok = false;
          return;
        }
      }
  }
  if (!decided) {
    for (int i1 = 1; i1 <= n && resonant; ++i1)
      for (int i2 = i1 + 1; i2 <= n && resonant; ++i2)
        for (int i3 = i2 + 1; i3 <= n && resonant; ++i3) {
          const int a[3] = {i1, i2, i3}, b[3] = {i1, i3, i2};
          if (!examine(a, 3) || (resonant && !examine(b, 3))) {
            ok = false;
            return;
          }
        }
  }
  if (!decided) {
    for (int i1 = 1; i1 <= n && resonant; ++i1)
      for (int i2 = i1 + 1; i2 <= n && resonant; ++i2)
        for (int i3 = i2 + 1; i3 <= n && resonant; ++i3)
          for (int i4 = i3 + 1; i4 <= n && resonant; ++i4) {
            const int orders[6][4] = {{i1, i2, i3, i4}, {i1, i2, i4, i3}, {i1, i3, i2, i4},
                                      {i1, i3, i4, i2}, {i1, i4, i2, i3}, {i1, i4, i3, i2}};
            for (int o = 0; o < 6 && resonant; ++o)
              if (!examine(orders[o], 4)) {
                ok = false;
                return;
              }
          }
  }
  st.Sharp_Spots = decided && resonant;
}

void Spread_Lateral_Width(int h, int k, double l0, double l1, double x, int m, int n) {
  const Stacking_Data& d = Laminex_State().data;
  const Calculation_Settings& c = Laminex_State().calc;
  Stacking_Calc& st = Stacking_State();
  std::vector<double>& P = st.Powder_Spectrum;
  const double dth = c.d_theta;
  if (h == 0 && k == 0 && x > 10.0 * st.Threshold_Intensity) {
    double rho = d.width_a / d.width_b;
    if (rho > 1.0) rho = 1.0 / rho;
    const double w = st.Lateral_Width_Norm;
    const double kappa = (l0 + l1) * dth / (d.lambda * d.cell_c * w * w);
    double sum = 0.0;
    int count = 0;
    for (int i = 1; i <= kMaxSpectrum; ++i) {
      const double tau = 1.0 / (kappa * i + 1.0);
      const double v = tau * ((1.0 - rho) * tau * std::sqrt(static_cast<double>(i)) + rho);
      sum += v;
      if (m + i - 1 <= n) st.Spread_Profile[static_cast<std::size_t>(i - 1)] = v;
      count = i;
      if (v < 1.0e-5) break;
    }
    for (int i = 1; i <= count && m + i - 1 <= n; ++i)
      P[static_cast<std::size_t>(m + i - 2)] += st.Spread_Profile[static_cast<std::size_t>(i - 1)] * x / sum;
    return;
  }
  const double S = Inverse_D2(h, k, (l0 + l1) / 2.0);
  const double q = st.Lateral_Width_Constant / std::sqrt(S);
  const double u = (q > 0.0 && st.Lateral_Shape_Step > 0.0) ? dth / (q * st.Lateral_Shape_Step) : 201.0;
  // An infinite q (no width at all) spreads the step over infinitely many
  // indices: each one takes nothing.
  if (!(u > 0.0) || m < 1 || m > n) return;
  // The steps i are tested as i*u < 100 in double: a width of 1e12 A gives
  // u past 1e9, whose int(i*u) overflowed to a negative table position. Only
  // the steps that reach an index of the pattern (m+i <= n or m-i >= 1) are
  // kept; the others, 100/u of them for a width of 0.01 A (past any
  // spectrum), count in the norm through a closed sum.
  const int reach = std::max(n - m, m - 1);
  const auto& T = st.Lateral_Shape_Table;
  double norm = 1.0;
  int count = 0;
  for (int i = 1; i <= reach && i * u < 100.0; ++i) {
    const double v = lateral_profile(T, i * u);
    st.Spread_Profile[static_cast<std::size_t>(i - 1)] = v;
    norm += 2.0 * v;
    count = i;
  }
  if (count == reach) norm += 2.0 * lateral_profile_sum(T, u, static_cast<double>(reach) + 1.0);
  P[static_cast<std::size_t>(m - 1)] += x / norm;
  for (int i = 1; i <= count; ++i) {
    const double v = st.Spread_Profile[static_cast<std::size_t>(i - 1)];
    if (m + i <= n) P[static_cast<std::size_t>(m + i - 1)] += v * x / norm;
    if (m - i >= 1) P[static_cast<std::size_t>(m - i - 1)] += v * x / norm;
  }
}

bool GETSPC(Row_Integrator integrator) {
  const Stacking_Data& d = Laminex_State().data;
  Calculation_Settings& c = Laminex_State().calc;
  Stacking_Calc& st = Stacking_State();
  const double th_min = c.th2_min / 2.0, th_max = c.th2_max / 2.0;
  int n = point_count((th_max - th_min) / c.d_theta + 1.0);
  if (n > kMaxSpectrum) {
    c.d_theta = (th_max - th_min) / 200000.0;
    n = point_count((th_max - th_min) / c.d_theta + 1.0);
    Laminex_Console("");
    Laminex_Console("d_theta is too small and has been adjusted to " + fmt_g(2.0 * c.d_theta * d.to_deg, 12, 5));
  }
  const double dth = c.d_theta;
  std::fill(st.Powder_Spectrum.begin(), st.Powder_Spectrum.end(), 0.0);
  bool ok = true;
  L_STEP(ok);
  if (!ok) return false;
  const double lam = d.lambda;
  const double Qmax = 2.0 * std::sin(th_max) / lam;
  const double det = 4.0 * st.a0 * st.b0 - st.d0 * st.d0;
  if (det <= 0.0) {
    Laminex_Console(" Illegal cell parameters in GETSPC.");
    Laminex_Console(" 4*a0*b0-d0*d0 = " + fmt_g(det, 12, 5));
    return false;
  }
  const double X = 2.0 * Qmax / std::sqrt(det);
  // The rods' indices, whose squares are formed in int below.
  const double Hd = std::sqrt(st.b0) * X, Kd = std::sqrt(st.a0) * X;
  constexpr double kMostIndex = 46340.0;
  if (!(Hd < kMostIndex && Kd < kMostIndex)) {
    Laminex_Console(" Illegal cell parameters in GETSPC.");
    Laminex_Console(" => The rods reach indices h, k up to " + fmt_g(std::max(Hd, Kd), 12, 5));
    return false;
  }
  const int H = static_cast<int>(Hd), K = static_cast<int>(Kd);
  const double t1 = st.Wedge_Start_Angle, t2 = st.Wedge_End_Angle;
  const int pg = d.Point_Group_Code;
  const double f2l = (2.0 / lam) * (2.0 / lam);
  // The rows to integrate, in the order their intervals join the spectrum.
  std::vector<Spectrum_Row> rows;
  for (int h = -H; h <= H; ++h)
    for (int k = -K; k <= K; ++k) {
      const double S0 = h * h * st.a0 + k * k * st.b0 + h * k * st.d0;
      if (S0 > Qmax * Qmax) continue;
      const double alpha_row =
          (h == 0 && k == 0) ? t1 : std::atan2(k * std::sqrt(st.a0 * st.b0 - st.d0 * st.d0 / 4.0), h * st.a0 + k * st.d0 / 2.0);
      const double p = (t1 - alpha_row) * (t2 - alpha_row);
      bool compute = false;
      if (p > 0.001) compute = pg == 1;
      else if (st.No_Vertical_Mirror && t2 - alpha_row <= 0.001) compute = pg == 1;
      else compute = pg == 11 ? (h == 0 && k == 0) : true;
      if (!compute) continue;
      Spectrum_Row r;
      r.h = h, r.k = k, r.S0 = S0;
      r.on_edge = std::fabs(t1 - alpha_row) <= 0.001 || std::fabs(t2 - alpha_row) <= 0.001;
      if (h == 0 && k == 0) {
        r.ths = std::max(th_min, std::min(dth, th_max));
        r.ls = std::sqrt((f2l * std::sin(r.ths) * std::sin(r.ths) - S0) / st.c0);
      } else {
        const double thk = std::asin(lam * std::sqrt(S0) / 2.0);
        if (th_min > thk) {
          r.ls = std::sqrt((f2l * std::sin(th_min) * std::sin(th_min) - S0) / st.c0);
          r.ths = std::asin(lam * std::sqrt(S0 + r.ls * r.ls * st.c0) / 2.0);
        } else {
          r.ls = 0.0;
          r.ths = thk;
        }
      }
      r.i0 = static_cast<int>((r.ths - th_min) / dth) + 1;
      r.nb = nint((th_max - 1.0e-10 - r.ths) / dth + 1.0);
      if (r.nb >= 1) rows.push_back(r);
    }
  // The l that ends interval j of a row (1-based; interval j begins at the
  // end of interval j - 1, the first at the row's own start).
  const auto l_end = [&](const Spectrum_Row& r, int j) {
    const double th0 = r.ths + (j - 1) * dth;
    const double delta = std::min(dth, th_max - th0);
    const double sn = std::sin(th0 + delta);
    return std::sqrt(std::max(0.0, (f2l * sn * sn - r.S0) / st.c0));
  };
  const auto l_start = [&](const Spectrum_Row& r, int j) { return j == 1 ? r.ls : l_end(r, j - 1); };
  // The intervals' integrals over the cores, a task a run of intervals of
  // one row, each thread with its own row work and console lines; then the
  // spectrum takes them in the order of a single thread, each task's lines
  // written with them, up to the first interval whose integral fails, so
  // that spectrum and lines are those of one thread bit for bit. Windows
  // of some 2^18 intervals (2 MB of integrals) at a time.
  constexpr int kTaskIntervals = 16;
  constexpr std::size_t kWindowIntervals = 1u << 18;
  struct Interval_Task {
    std::size_t row = 0, first = 0;  // the row, the task's first value in the window
    int j0 = 0, j1 = 0;              // the task's intervals
    int failed_at = 0;               // the interval whose integral failed (0: none)
    bool radiation_fault = false;
    long long calls = 0;
    std::vector<std::string> lines;
  };
  std::vector<Interval_Task> tasks;
  std::vector<double> values;
  Input_State& job = Laminex_State();
  const bool sharp = st.Sharp_Spots;
  auto integrate = [&](int t) {
    Interval_Task& task = tasks[static_cast<std::size_t>(t)];
    const Spectrum_Row& r = rows[task.row];
    thread_local Row_Work work;
    Row_Loan loan(job, work, task.lines);
    Set_Row_Phases(r.h, r.k);
    Set_Row_Transition_Matrix(r.h, r.k);
    const long long calls = work.intens_calls;
    for (int j = task.j0; j <= task.j1; ++j) {
      const double l0 = l_start(r, j), l1 = l_end(r, j);
      bool good = true;
      double x = sharp ? AGLQ16(r.h, r.k, l0, l1, good) : integrator(r.h, r.k, l0, l1, good);
      if (!good) {
        task.failed_at = j;
        break;
      }
      const double th0 = r.ths + (j - 1) * dth;
      const double th = th0 + std::min(dth, th_max - th0) / 2.0;
      const double c2 = std::cos(2.0 * th);
      if (d.radiation_kind == 0)
        x = 2.0 * x * (1.0 + c2 * c2) / (std::sin(th) * std::sin(2.0 * th));
      else if (d.radiation_kind == 1 || d.radiation_kind == 2)
        x = 2.0 * x / (std::sin(th) * std::sin(2.0 * th));
      else {
        Laminex_Console(" ERROR: Radiation type is undefined in GETSPC");
        task.failed_at = j;
        task.radiation_fault = true;
        break;
      }
      if (!(r.h == 0 && r.k == 0)) {
        x *= st.Row_Multiplicity;
        if (r.on_edge) x *= st.Edge_Weight;
      }
      values[task.first + static_cast<std::size_t>(j - task.j0)] = x;
    }
    task.calls = work.intens_calls - calls;
  };
  std::size_t row = 0;
  int next_j = 1;
  while (row < rows.size()) {
    tasks.clear();
    std::size_t filled = 0;
    while (row < rows.size() && filled < kWindowIntervals) {
      Interval_Task task;
      task.row = row, task.first = filled, task.j0 = next_j;
      task.j1 = std::min(rows[row].nb, next_j + kTaskIntervals - 1);
      filled += static_cast<std::size_t>(task.j1 - task.j0 + 1);
      tasks.push_back(std::move(task));
      next_j = tasks.back().j1 + 1;
      if (next_j > rows[row].nb) ++row, next_j = 1;
    }
    values.assign(filled, 0.0);
    tavelox::maths::Parallel_For(static_cast<int>(tasks.size()), integrate);
    for (Interval_Task& task : tasks) {
      const Spectrum_Row& r = rows[task.row];
      for (const std::string& line : task.lines) Laminex_Console(line);
      Row_State().intens_calls += task.calls;
      const int last = task.failed_at != 0 ? task.failed_at - 1 : task.j1;
      if (d.lateral_width_given && task.j0 <= last) {
        const double g = d.pi - d.cell_gamma;
        const double a = (r.h + r.k * std::cos(g)) / (d.width_a * std::sin(g));
        st.Lateral_Width_Constant =
            (lam / 4.0) * std::sqrt(st.b0 * (r.k / d.width_b) * (r.k / d.width_b) + st.a0 * a * a);
      }
      for (int j = task.j0; j <= last; ++j) {
        const double x = values[task.first + static_cast<std::size_t>(j - task.j0)];
        const int idx = r.i0 + j - 1;
        if (d.lateral_width_given)
          Spread_Lateral_Width(r.h, r.k, l_start(r, j), l_end(r, j), x, idx, n);
        else if (idx >= 1 && idx <= kMaxSpectrum) st.Powder_Spectrum[static_cast<std::size_t>(idx - 1)] += x;
      }
      if (task.failed_at != 0) {
        if (!task.radiation_fault) Laminex_Console(" GLQ16 returned error in GETSPC.");
        return false;
      }
    }
  }
  return true;
}

namespace {

void tch(float hg, float hl, float& H, float& eta) {
  const float g2 = hg * hg, g3 = g2 * hg, g4 = g3 * hg, g5 = g4 * hg;
  const float l2 = hl * hl, l3 = l2 * hl, l4 = l3 * hl, l5 = l4 * hl;
  H = std::pow(g5 + 2.69269f * g4 * hl + 2.42843f * g3 * l2 + 4.47163f * g2 * l3 + 0.07842f * hg * l4 + l5, 0.2f);
  const float q = H > 0.0f ? hl / H : 0.0f;
  eta = 1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q;
  if (eta < 1.0e-6f) eta = 1.0e-6f;
}

bool cut_off_check(double& theta_cut, const char* text) {
  const Calculation_Settings& c = Laminex_State().calc;
  if (theta_cut < 0.0 || theta_cut >= c.th2_max) {
    Laminex_Console(std::string(text) + fmt_g(theta_cut, 12, 5) + " is out of bounds. Angle reset to zero.");
    theta_cut = 0.0;
  }
  return true;
}

}  // namespace

void TCH_Width(float hg, float hl, float& H, float& eta) { tch(hg, hl, H, eta); }

void PV(double& theta_cut) {
  Stacking_Data& d = Laminex_State().data;
  const Calculation_Settings& c = Laminex_State().calc;
  Stacking_Calc& st = Stacking_State();
  const int n = Spectrum_Points();
  if (d.peak_u == 0.0 && d.peak_v == 0.0 && d.peak_w == 0.0) {
    Laminex_Console("  pseudo-Voigt parameters are zero in PV()");
    Laminex_Console("  pseudo-Voigt instrumental broadening not added");
    d.peak_shape_kind = 0;
    return;
  }
  if (d.peak_gamma < 0.0f || d.peak_gamma > 1.0f) {
    Laminex_Console("  Illegal pseudo-Voigt gamma value in PV()");
    Laminex_Console("  pseudo-Voigt instrumental broadening not added");
    d.peak_shape_kind = 0;
    return;
  }
  cut_off_check(theta_cut, "  PV: Cut-off angle ");
  const int ic = static_cast<int>(theta_cut / (2.0 * c.d_theta));
  const double rad2deg = d.to_deg;
  const float S = static_cast<float>(2.0 * c.d_theta * rad2deg);
  const float G = 2.7725887f;
  const double lam = d.lambda;
  const float A = static_cast<float>(G * lam * lam * rad2deg * rad2deg);
  const float C = static_cast<float>(2.0 * lam * rad2deg / d.pi);
  const double E = 2.0 * rad2deg * std::fabs(d.lambda2 - lam);
  const bool two = d.lambda2 != 0.0;
  const float ratio = static_cast<float>(d.ratio);
  const float u = static_cast<float>(d.peak_u), v = static_cast<float>(d.peak_v), w = static_cast<float>(d.peak_w);
  const float fpi = static_cast<float>(d.pi);
  const float cg_norm = std::sqrt(G / fpi);
  std::vector<double>& B = st.Broadened_Spectrum;
  const std::vector<double>& P = st.Powder_Spectrum;
  std::fill(B.begin(), B.begin() + n, 0.0);
  float eta = d.peak_gamma;
  // Each point's spread first, in order, up to the first whose width is
  // complex; then the broadened spectrum over the cores, a task a run of
  // its points, each of which takes the points' contributions in order: the
  // sums of one thread bit for bit.
  struct Point_Spread {
    int i = 0, lo = 0, hi = 0;  // the point, and where its Gaussian terms may not vanish
    float fs = 0.0f, k = 0.0f, cG = 0.0f, cL = 0.0f, H = 0.0f, delta = 0.0f;
  };
  std::vector<Point_Spread> spreads;
  int complex_at = 0;  // the point whose spread is complex (0: none)
  for (int i = ic + 1; i <= n; ++i) {
    const double si = P[static_cast<std::size_t>(i - 1)];
    // The point's own angle: point i lies i - 1 steps above the start.
    const double theta = c.th2_min / 2.0 + (i - 1) * c.d_theta;
    const float t = static_cast<float>(std::tan(theta)), co = static_cast<float>(std::cos(theta));
    const float hg2 = u * t * t + v * t + w + A / (fpi * d.peak_dg * d.peak_dg * co * co);
    const float hl = d.peak_x * t + C / (d.peak_dl * co);
    float H = 0.0f;
    if (hg2 >= 0.0f) TCH_Width(std::sqrt(hg2), hl, H, eta);
    if (hg2 < 0.0f || H == 0.0f) {
      complex_at = i;
      break;
    }
    if (si == 0.0) continue;
    Point_Spread p;
    p.i = i, p.H = H;
    p.k = (S / H) * (S / H);
    p.cG = cg_norm * (1.0f - eta) * S / H;
    p.cL = (2.0f * eta / fpi) * S / H;
    p.fs = static_cast<float>(si);
    const double gk = static_cast<double>(G) * static_cast<double>(p.k);
    if (!two) {
      // Beyond |j| = jg the Gaussian term is exactly 0 in single precision
      // (exp of less than -104 underflows), so only the Lorentzian is summed
      // there: the same sum, without the exponentials.
      const int jg = gk > 0.0 ? static_cast<int>(std::min(std::sqrt(104.0 / gk) + 1.0, 1.0e9)) : n;
      p.lo = std::max(ic + 1, i - jg), p.hi = std::min(n, i + jg);
    } else {
      p.delta = static_cast<float>(E * std::tan(theta) / lam);
      // Far from both lines both Gaussian terms are exactly 0 in single
      // precision (exp of less than -104 underflows; the bounds below keep
      // the exponents under -110), so only the Lorentzians are summed there:
      // the same sums without the exponentials, which at these arguments
      // take the library's slow path. Every point would otherwise cost
      // two exponentials per point of the pattern.
      p.lo = ic + 1, p.hi = n;
      if (gk > 0.0 && std::isfinite(gk) && std::isfinite(p.cG) && std::isfinite(p.cL) && std::isfinite(p.delta) &&
          std::isfinite(H) && H > 0.0f) {
        const double j1 = std::sqrt(110.0 / gk) + 1.0;
        const double step = static_cast<double>(S);
        const double centre = static_cast<double>(p.delta) / step,
                     half = static_cast<double>(H) * std::sqrt(110.0 / static_cast<double>(G)) / step + 1.0;
        const double far = static_cast<double>(n) + 1.0;
        const double jlo = std::clamp(std::min(-j1, centre - half), -far, far),
                     jhi = std::clamp(std::max(j1, centre + half), -far, far);
        p.lo = std::max(ic + 1, i + static_cast<int>(std::floor(jlo)));
        p.hi = std::min(n, i + static_cast<int>(std::ceil(jhi)));
      }
    }
    spreads.push_back(p);
  }
  constexpr int kTaskPoints = 256;
  const int first = ic + 1;
  const int points = std::max(n - ic, 0);
  double* const Bp = B.data();
  tavelox::maths::Parallel_For(
      tavelox::maths::Task_Count(static_cast<std::size_t>(points), kTaskPoints), [&](int task) {
        const int m0 = first + task * kTaskPoints, m1 = std::min(n, m0 + kTaskPoints - 1);
        for (const Point_Spread& p : spreads) {
          const int i = p.i;
          const float k = p.k, cG = p.cG, cL = p.cL, fs = p.fs, H = p.H, delta = p.delta;
          const int below = std::min(m1, p.lo - 1), top = std::min(m1, p.hi), above = std::max(m0, p.hi + 1);
          if (!two) {
            for (int m = m0; m <= below; ++m) {
              const float j = static_cast<float>(m - i);
              Bp[m - 1] += static_cast<double>((cL / (1.0f + 4.0f * k * j * j)) * fs);
            }
            for (int m = std::max(m0, p.lo); m <= top; ++m) {
              const float j = static_cast<float>(m - i);
              const float pj = cG * std::exp(-G * k * j * j) + cL / (1.0f + 4.0f * k * j * j);
              Bp[m - 1] += static_cast<double>(pj * fs);
            }
            for (int m = above; m <= m1; ++m) {
              const float j = static_cast<float>(m - i);
              Bp[m - 1] += static_cast<double>((cL / (1.0f + 4.0f * k * j * j)) * fs);
            }
          } else {
            const auto lorentzians = [&](int from, int to) {
              for (int m = from; m <= to; ++m) {
                const float j = static_cast<float>(m - i);
                const float pj = cL / (1.0f + 4.0f * k * j * j);
                const float x2 = ((j * S - delta) / H) * ((j * S - delta) / H);
                const float pj2 = cL / (1.0f + 4.0f * x2);
                Bp[m - 1] += static_cast<double>(fs * (pj + ratio * pj2));
              }
            };
            lorentzians(m0, below);
            for (int m = std::max(m0, p.lo); m <= top; ++m) {
              const float j = static_cast<float>(m - i);
              const float pj = cG * std::exp(-G * k * j * j) + cL / (1.0f + 4.0f * k * j * j);
              const float x2 = ((j * S - delta) / H) * ((j * S - delta) / H);
              const float pj2 = cG * std::exp(-G * x2) + cL / (1.0f + 4.0f * x2);
              Bp[m - 1] += static_cast<double>(fs * (pj + ratio * pj2));
            }
            lorentzians(above, m1);
          }
        }
      });
  if (complex_at != 0) {
    Laminex_Console(" ERROR: pseudo-Voigt spread function is complex at theta = " +
                    fmt_g((complex_at - 1) * c.d_theta, 12, 5));
    Laminex_Console("   u, v, w parameters are illegal.");
    Laminex_Console("   pseudo-Voigt instrumental broadening not added");
    d.peak_gamma = eta;
    d.peak_shape_kind = 0;
    return;
  }
  d.peak_gamma = eta;
}

void GAUSSN(double& theta_cut) {
  Stacking_Data& d = Laminex_State().data;
  const Calculation_Settings& c = Laminex_State().calc;
  Stacking_Calc& st = Stacking_State();
  const int n = Spectrum_Points();
  const double F = st.fixed_fwhm;
  if (F <= 0.0) {
    Laminex_Console(" Illegal FWHM " + fmt_g(F, 12, 5) + " in GAUSSN.");
    Laminex_Console(" => Gaussian instrumental broadening not added");
    d.peak_shape_kind = 0;
    return;
  }
  const double sigma = F / 2.3548200450309493;
  cut_off_check(theta_cut, " GAUSSN: Cut-off angle ");
  const int ic = static_cast<int>(theta_cut / (2.0 * c.d_theta));
  const double S = 2.0 * c.d_theta * d.to_deg;
  const double cc = (S / sigma) * (S / sigma) / 2.0;
  const double g = S / (std::sqrt(2.0 * d.pi) * sigma);
  const int m = std::min(nint(40.0 * sigma / S), n);
  std::vector<double>& B = st.Broadened_Spectrum;
  const std::vector<double>& P = st.Powder_Spectrum;
  std::fill(B.begin(), B.begin() + n, 0.0);
  for (int j = 0; j <= m; ++j) {
    double w = g * std::exp(-cc * j * j);
    if (j == 0) w *= 0.5;
    for (int i = ic + 2; i <= n; ++i) {
      double add = 0.0;
      if (i - j > ic + 1) add += P[static_cast<std::size_t>(i - j - 1)];
      if (i + j <= n) add += P[static_cast<std::size_t>(i + j - 1)];
      B[static_cast<std::size_t>(i - 1)] += w * add;
    }
  }
}

void LORNZN(double& theta_cut) {
  Stacking_Data& d = Laminex_State().data;
  const Calculation_Settings& c = Laminex_State().calc;
  Stacking_Calc& st = Stacking_State();
  const int n = Spectrum_Points();
  const double F = st.fixed_fwhm;
  if (F <= 0.0) {
    Laminex_Console(" Illegal FWHM " + fmt_g(F, 12, 5) + " in LORNZN()");
    Laminex_Console(" Lorentzian instrumental broadening not added");
    d.peak_shape_kind = 0;
    return;
  }
  cut_off_check(theta_cut, " LORNZN: Cut-off angle ");
  const int ic = static_cast<int>(theta_cut / (2.0 * c.d_theta));
  const double S = 2.0 * c.d_theta * d.to_deg;
  std::vector<double>& B = st.Broadened_Spectrum;
  const std::vector<double>& P = st.Powder_Spectrum;
  std::fill(B.begin(), B.begin() + n, 0.0);
  for (int j = 0; j <= n; ++j) {
    double w = (2.0 * S / (d.pi * F)) / (1.0 + (2.0 * S / F) * (2.0 * S / F) * j * j);
    if (j == 0) w *= 0.5;
    for (int i = ic + 2; i <= n; ++i) {
      double add = 0.0;
      if (i - j > ic + 1) add += P[static_cast<std::size_t>(i - j - 1)];
      if (i + j <= n) add += P[static_cast<std::size_t>(i + j - 1)];
      B[static_cast<std::size_t>(i - 1)] += w * add;
    }
  }
}

void GOSPEC(bool& ok) {
  Stacking_Data& d = Laminex_State().data;
  const Calculation_Settings& c = Laminex_State().calc;
  Stacking_Calc& st = Stacking_State();
  if (st.structure_refined == 1 || st.evaluation_count == 0) ok = GETSPC(AGLQ16);
  if (!ok) return;
  double theta_cut = 0.0;
  if (c.th2_min == 0.0 && d.trim_given) {
    const int nh = static_cast<int>((c.th2_max - c.th2_min) / (2.0 * c.d_theta)) + 1;
    const std::vector<double>& P = st.Powder_Spectrum;
    int found = 0;
    for (int j = 2; j + 1 <= nh; ++j)
      if (P[static_cast<std::size_t>(j - 1)] < P[static_cast<std::size_t>(j)]) {
        found = j;
        break;
      }
    if (found == 0) Laminex_Console(" No peaks were found in spectrum.");
    theta_cut = found * c.d_theta;
    ok = true;
  }
  switch (d.peak_shape_kind) {
    case 3:
    case 4:
    case 5: PV(theta_cut); break;
    case 1: GAUSSN(theta_cut); break;
    case 2: LORNZN(theta_cut); break;
    case 0: return;
    default: Laminex_Console(" Instrumental broadening type is undefined in GOSPEC."); return;
  }
}

void Report_Spectrum_Written(const std::string& name) {
  const std::size_t blank = name.find(' ');
  Laminex_Console(" Writing spectrum data to file '" + name.substr(0, blank) + "'. . .");
  Laminex_Console(" Spectrum written.");
  Laminex_Console("");
}

}  // namespace laminex
