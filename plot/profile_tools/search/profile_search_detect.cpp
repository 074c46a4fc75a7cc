// Detect_Peaks_And_Background: the range of the pattern, its resampled
// spline and smoothed derivative, the flat background points, and in the
// peak modes the derivative peaks and shoulders, their background, the
// filter above background and the K-alpha-2 step, with the two result files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>

#include "foundations/maths_spline.h"
#include "foundations/maths_state.h"
#include "foundations/textio_format.h"
#include "platform/os/os_files.h"
#include "plot/profile_tools/search/profile_search.h"

namespace plot::profile_tools {

namespace {

namespace tx = tavelox::textio;
namespace mx = tavelox::maths;
using tavelox::patterns::Diffraction_Pattern_Type;

constexpr float kHuge = 1.0e30f;

void fail(std::string_view text) {
  Search_Error() = true;
  Search_Error_Text() = text;
}

// The search's working data, released at the end of every search.
struct Work {
  std::vector<float> xr, yr, xs, ys, c2, d;
  std::vector<float> bpos, bint, by2;
  std::vector<float> ppos, pint, pbgr;
  std::vector<float> spos, sint;  // shoulders before they join the peaks
  void release() {
    for (auto* v : {&xr, &yr, &xs, &ys, &c2, &d, &bpos, &bint, &by2, &ppos, &pint, &pbgr, &spos, &sint}) {
      v->clear();
      v->shrink_to_fit();
    }
  }
};

// Writes the three heading lines and the columns to name through a
// temporary file in the same directory. A name that cannot take a file (a
// folder or a file closed to writing there, or a folder that takes no new
// file) is not opened; bytes that do not reach the file are not written.
enum class Marks_File { Written, Not_Opened, Not_Written };

Marks_File write_marks_file(const std::string& name, const Diffraction_Pattern_Type& pattern, std::string_view heading,
                            std::span<const float> a, std::span<const float> b, std::span<const float> c) {
  namespace os = platform::os;
  std::string text;
  text.reserve(128 + a.size() * 48);
  text += "! Data file: ";
  text += pattern.File_Name.trimmed();
  text += '\n';
  text += "! Format:    ";
  text += pattern.Instrument.trimmed();
  text += '\n';
  text += heading;
  text += '\n';
  for (std::size_t i = 0; i < a.size(); ++i) {
    tx::put_f(text, a[i], 15, 5);
    tx::put_f(text, b[i], 15, 5);
    if (!c.empty()) tx::put_f(text, c[i], 15, 5);
    text += '\n';
  }
  if (os::write_access(name) == os::Write_Access::Refused) return Marks_File::Not_Opened;
  std::string temp;
  std::FILE* f = os::create_temporary_beside(name, temp);
  if (f == nullptr) return Marks_File::Not_Opened;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    os::delete_file(temp);
    return Marks_File::Not_Written;
  }
  // replace_file removes the temporary when the name does not take it.
  return os::replace_file(temp, name) ? Marks_File::Written : Marks_File::Not_Written;
}

// Order of an exchange sort (i < j, exchange when position(i) > position(j))
// applied to the lists. Without equal positions its result is the unique
// increasing order, reached here in n log n; with ties the exchanges are
// made as they stand.
void exchange_sort(std::vector<float>& pos, std::vector<float>& val) {
  const std::size_t n = pos.size();
  if (n < 2) return;
  if (n > 64) {
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return pos[a] < pos[b]; });
    bool ties = false;
    for (std::size_t i = 1; i < n && !ties; ++i) ties = !(pos[order[i - 1]] < pos[order[i]]);
    if (!ties) {
      std::vector<float> p(n), v(n);
      for (std::size_t i = 0; i < n; ++i) {
        p[i] = pos[order[i]];
        v[i] = val[order[i]];
      }
      pos.swap(p);
      val.swap(v);
      return;
    }
  }
  for (std::size_t i = 0; i + 1 < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (pos[i] > pos[j]) {
        std::swap(pos[i], pos[j]);
        std::swap(val[i], val[j]);
      }
}

// Background points: the lowest point of each of nb equal segments of the
// span, kept where the smoothed derivative is flat around it.
void select_background_points(const Work& w, float limit, std::vector<float>& bpos, std::vector<float>& bint) {
  const auto n = static_cast<int>(w.xr.size());
  bpos.clear();
  bint.clear();
  const int nb = static_cast<int>(std::sqrt(static_cast<float>(n)));
  if (nb < 1) return;
  const float x1 = w.xr[0];
  const float span = w.xr[static_cast<std::size_t>(n - 1)] - x1;
  int i = 2;  // 1-based point index, points 2..n-1 take part
  for (int j = 1; j <= nb; ++j) {
    const float upper = static_cast<float>(j) * span / static_cast<float>(nb) + x1;
    int t = 0;
    float low = 0.0f;
    while (i <= n - 1 && w.xr[static_cast<std::size_t>(i - 1)] < upper) {
      const float y = w.yr[static_cast<std::size_t>(i - 1)];
      if (t == 0 || y < low) {
        t = i;
        low = y;
      }
      ++i;
    }
    if (t == 0) continue;
    const auto k = static_cast<std::size_t>(2 * t - 2);  // d(2t-2) at 0-based 2t-3
    const float a = w.d[k - 1], b = w.d[k], c = w.d[k + 1];
    const float spread = std::max({a, b, c}) - std::min({a, b, c});
    if (spread < limit) {
      const auto tt = static_cast<std::size_t>(t - 1);
      bpos.push_back(w.xr[tt]);
      bint.push_back((w.yr[tt] + w.yr[tt - 1] + w.yr[tt + 1]) / 3.0f);
    }
  }
}

// The spline's value at x0 as the library computes it, with the knot
// interval found by stepping from klo (the interval of the previous call)
// instead of bisection: the same interval for increasing knots, so the same
// value, at a constant cost when x0 moves steadily.
float spline_march(std::span<const float> x, std::span<const float> y, std::span<const float> y2, std::size_t n,
                   float x0, std::size_t& klo) noexcept {
  while (klo + 2 < n && x[klo + 1] <= x0) ++klo;
  while (klo > 0 && x[klo] > x0) --klo;
  const std::size_t khi = klo + 1;
  const float h = x[khi] - x[klo];
  if (h == 0.0f) return y[klo];
  const float a = (x[khi] - x0) / h;
  const float b = (x0 - x[klo]) / h;
  return a * y[klo] + b * y[khi] + h * h * ((a * a * a - a) * y2[klo] + (b * b * b - b) * y2[khi]) / 6.0f;
}

// Slope at each knot over the centred half-interval of the next spacing
// (the previous one at the last knot), as the library's spline slopes.
void spline_slopes(std::span<const float> x, std::span<const float> y, std::span<const float> y2,
                   std::span<float> slopes) noexcept {
  const std::size_t m = std::min({x.size(), y.size(), y2.size(), slopes.size()});
  if (m < 2) return;
  float h = 0.0f;
  std::size_t lo = 0, hi = 0;
  for (std::size_t i = 0; i < m; ++i) {
    if (i + 1 < m) h = x[i + 1] - x[i];
    const float half = 0.5f * h;
    const float right = spline_march(x, y, y2, m, x[i] + half, hi);
    const float left = spline_march(x, y, y2, m, x[i] - half, lo);
    slopes[i] = (right - left) / h;
  }
}

Work& work() {
  static Work w;
  return w;
}

}  // namespace

void Resample_Profile(std::span<const float> xr, std::span<const float> yr, std::vector<float>& xs,
                      std::vector<float>& ys) {
  const std::size_t n = std::min(xr.size(), yr.size());
  xs.clear();
  ys.clear();
  if (n < 2) return;
  std::vector<float> y2(n);
  mx::Spline_Curvatures_Secant(xr, yr, static_cast<int>(n), y2);
  const float h = 0.5f * (xr[n - 1] - xr[0]) / static_cast<float>(n - 1);
  const std::size_t m = 2 * n - 1;
  xs.resize(m);
  ys.resize(m);
  std::size_t klo = 0;
  for (std::size_t k = 0; k + 1 < m; ++k) {
    xs[k] = static_cast<float>(k) * h + xr[0];
    ys[k] = spline_march(xr, yr, y2, n, xs[k], klo);
  }
  xs[m - 1] = xr[n - 1];
  ys[m - 1] = yr[n - 1];
}

int Find_Derivative_Peaks(std::span<const float> xs, std::span<const float> ys, std::span<const float> dv,
                          std::span<const float> c2v, int L, std::span<const float> bpos,
                          std::vector<float>& positions, std::vector<float>& intensities) {
  positions.clear();
  intensities.clear();
  L = std::min({L, static_cast<int>(dv.size()), static_cast<int>(c2v.size()), static_cast<int>(xs.size()) - 1,
                static_cast<int>(ys.size()) - 1});
  if (L < 4) return 0;
  const auto d = [&](int k) { return dv[static_cast<std::size_t>(k - 1)]; };
  const auto c2 = [&](int k) { return c2v[static_cast<std::size_t>(k - 1)]; };
  const auto x = [&](int k) { return xs[static_cast<std::size_t>(k - 1)]; };
  const auto y = [&](int k) { return ys[static_cast<std::size_t>(k - 1)]; };
  const auto swing = [&](int k) {
    int i = k;
    while (i - 1 > 1 && d(i - 1) > d(i)) --i;
    const float a = d(i);
    i = k + 1;
    while (i + 1 < L && d(i + 1) < d(i)) ++i;
    return a - d(i);
  };
  // Passes 1 and 2: sign changes and their swings.
  float f = -kHuge;
  for (int k = 2; k <= L - 2; ++k)
    if (d(k) > 0.0f && d(k + 1) < 0.0f) f = std::max(f, swing(k));
  const float peak_limit = f * Auto_Search_Settings().peak_threshold;
  for (int k = 2; k <= L - 2; ++k) {
    if (!(d(k) > 0.0f && d(k + 1) < 0.0f)) continue;
    if (!(swing(k) > peak_limit)) continue;
    const float s = (d(k + 1) - d(k)) / (x(k + 1) - x(k));
    const float p = -(d(k) - x(k) * s) / s;
    positions.push_back(p);
    intensities.push_back((p - x(k)) * ((y(k + 1) - y(k)) / (x(k + 1) - x(k))) + y(k));
  }
  // Pass 3: noise level of the derivative at the background points.
  float e = -kHuge;
  for (const float b : bpos) {
    int j = L - 3;
    if (L - 3 >= 4) {
      const auto first = xs.begin() + 3, last = xs.begin() + (L - 3);  // xs(4) .. xs(L-3)
      const auto it = std::upper_bound(first, last, b);
      if (it != last) j = static_cast<int>(it - xs.begin()) + 1;
    }
    if (j - 3 < 1) continue;
    float lo = d(j - 3), hi = d(j - 3);
    for (int q = j - 2; q <= j + 3; ++q) {
      lo = std::min(lo, d(q));
      hi = std::max(hi, d(q));
    }
    e = std::max(e, hi - lo);
  }
  const float shoulder_limit = e * Auto_Search_Settings().shoulder_threshold;
  // Pass 4: shoulders on the high-x side (a negative local maximum of d).
  for (int k = 4; k <= L - 3; ++k) {
    if (!(d(k) < 0.0f && d(k - 3) < d(k - 2) && d(k - 2) < d(k - 1) && d(k - 1) < d(k) && d(k) > d(k + 1) &&
          d(k + 1) > d(k + 2) && d(k + 2) > d(k + 3)))
      continue;
    int l = L - 2;
    for (int i = k; i <= L - 3; ++i)
      if (d(i + 1) > d(i)) {
        l = i;
        break;
      }
    if (!(std::fabs(d(l) - d(k)) > shoulder_limit)) continue;
    int q = L - 2;
    for (int i = k; i <= L - 3; ++i)
      if (c2(i + 1) > c2(i)) {
        q = i;
        break;
      }
    positions.push_back(x(q));
    intensities.push_back(y(q));
  }
  // Pass 5: shoulders on the low-x side (a positive local minimum of d).
  for (int k = 4; k <= L - 3; ++k) {
    if (!(d(k) > 0.0f && d(k - 3) > d(k - 2) && d(k - 2) > d(k - 1) && d(k - 1) > d(k) && d(k) < d(k + 1) &&
          d(k + 1) < d(k + 2) && d(k + 2) < d(k + 3)))
      continue;
    int l = 3;
    for (int i = k; i >= 4; --i)
      if (d(i) > d(i - 1)) {
        l = i;
        break;
      }
    if (!(std::fabs(d(l) - d(k)) > shoulder_limit)) continue;
    int q = 3;
    for (int i = k; i >= 4; --i)
      if (c2(i - 1) > c2(i)) {
        q = i;
        break;
      }
    positions.push_back(x(q));
    intensities.push_back(y(q));
  }
  exchange_sort(positions, intensities);
  return static_cast<int>(positions.size());
}

void Remove_Alpha2_Peaks(int peak_type, std::vector<float>& positions, std::vector<float>& intensities,
                         std::vector<float>& backgrounds) {
  if (peak_type == 1) return;
  const float r = Alpha2_Wavelength_Ratio(peak_type);
  const std::size_t n = std::min({positions.size(), intensities.size(), backgrounds.size()});
  if (n < 2) return;
  std::size_t kept = 1;
  float prev_s = mx::Sin_Deg_sp(positions[0] * 0.5f);
  float prev_net = intensities[0] - backgrounds[0];
  for (std::size_t k = 1; k < n; ++k) {
    const float s2 = mx::Sin_Deg_sp(positions[k] * 0.5f);
    const float net = intensities[k] - backgrounds[k];
    const bool drop = std::fabs(s2 / prev_s - r) < 0.005f && std::fabs(net / prev_net - 0.5f) < 0.2f;
    prev_s = s2;
    prev_net = net;
    if (drop) continue;
    positions[kept] = positions[k];
    intensities[kept] = intensities[k];
    backgrounds[kept] = backgrounds[k];
    ++kept;
  }
  positions.resize(kept);
  intensities.resize(kept);
  backgrounds.resize(kept);
}

void Detect_Peaks_And_Background(const Diffraction_Pattern_Type& pattern, float xmin, float xmax,
                                 std::string_view mode, Search_Result_Type& result) {
  Search_Error() = false;
  Search_Error_Text().clear();
  result.clear();
  Work& w = work();
  const Auto_Search_Settings_Type& set = Auto_Search_Settings();
  const std::string_view trimmed_mode = tx::trim_right(mode);
  const bool satellites = trimmed_mode == "satellites";
  const bool background_only = trimmed_mode == "background";

  // Range of the pattern.
  const int npts = std::max(0, std::min({pattern.Npts, static_cast<int>(pattern.X.size()),
                                         static_cast<int>(pattern.Y.size())}));
  int i1 = 0;
  if (npts > 0 && !(pattern.X[0] >= xmin)) {
    while (i1 < npts && !(pattern.X[static_cast<std::size_t>(i1)] >= xmin)) ++i1;
    if (i1 == npts) i1 = 0;
  }
  int n = 0;
  while (i1 + n < npts && !(pattern.X[static_cast<std::size_t>(i1 + n)] > xmax)) ++n;
  w.xr.assign(pattern.X.begin() + i1, pattern.X.begin() + i1 + n);
  w.yr.resize(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    const auto i = static_cast<std::size_t>(i1 + k);
    float v = pattern.Y[i];
    if (satellites) {
      const float calc = i < pattern.Ycalc.size() ? pattern.Ycalc[i] : 0.0f;
      const float bgr = i < pattern.Bgr.size() ? pattern.Bgr[i] : 0.0f;
      v = v - calc + bgr;
      if (v < 0.0f) v = 0.0f;
    }
    w.yr[static_cast<std::size_t>(k)] = v;
  }
  const char* too_few = " The number of determined background points is too low, peak search impossible!";
  if (n < 4) {  // at most one segment: never two background points
    fail(too_few);
    w.release();
    return;
  }

  // Resampled curve, curvatures and smoothed derivative.
  Resample_Profile(w.xr, w.yr, w.xs, w.ys);
  const int m = 2 * n - 1;
  const int L = m - 1;
  w.c2.resize(static_cast<std::size_t>(m));
  mx::Spline_Curvatures_Secant(w.xs, w.ys, m, w.c2);
  w.d.resize(static_cast<std::size_t>(m));
  spline_slopes(w.xs, w.ys, w.c2, w.d);
  mx::Smooth_Profile(std::span<float>(w.d).first(static_cast<std::size_t>(L)), L, set.Iterations);

  float a = -kHuge;
  for (int k = 0; k + 2 < L; ++k) a = std::max(a, std::fabs(w.d[static_cast<std::size_t>(k)] - w.d[static_cast<std::size_t>(k + 2)]));
  select_background_points(w, a * set.bkg_threshold, w.bpos, w.bint);
  if (w.bpos.size() < 2) {
    fail(too_few);
    w.release();
    return;
  }

  if (background_only) {
    const Marks_File written =
        write_marks_file("background.xy", pattern, "! position      background_value", w.bpos, w.bint, {});
    if (written == Marks_File::Not_Opened) {
      fail(" Problem opening the 'background.xy' file");
    } else if (written == Marks_File::Not_Written) {
      fail(" Problem writing in the 'background.xy' file: please check file properties ! ");
    } else {
      result.Count = static_cast<int>(w.bpos.size());
      result.Position = w.bpos;
      result.Intensity = w.bint;
    }
    w.release();
    return;
  }

  // Peak stage.
  mx::Smooth_Profile(std::span<float>(w.c2).first(static_cast<std::size_t>(L)), L, set.Iterations);
  Find_Derivative_Peaks(w.xs, w.ys, w.d, w.c2, L, w.bpos, w.ppos, w.pint);
  if (w.ppos.empty()) {
    fail(" ! No peak detected ! ");
    w.release();
    return;
  }
  // Background under each peak from the spline through the background points.
  const auto K = static_cast<int>(w.bpos.size());
  w.by2.resize(w.bpos.size());
  mx::Spline_Curvatures_Secant(w.bpos, w.bint, K, w.by2);
  w.pbgr.resize(w.ppos.size());
  for (std::size_t i = 0; i < w.ppos.size(); ++i) {
    float b = -1.0f;
    if (w.ppos[i] > w.bpos[0]) mx::Spline_Value(w.bpos, w.bint, w.by2, K, w.ppos[i], b);
    w.pbgr[i] = b;
  }
  // Peaks standing clearly above the background line.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < w.ppos.size(); ++i) {
    const float b = w.pbgr[i];
    if (b < 0.0f) continue;
    const float g = b * (1.0f + set.peak_threshold);
    int j = L - 1;
    if (L - 2 < 4) {
      j = 4;
    } else {
      const auto first = w.xs.begin() + 3, last = w.xs.begin() + (L - 2);  // xs(4) .. xs(L-2)
      const auto it = std::upper_bound(first, last, w.ppos[i]);
      if (it != last) j = static_cast<int>(it - w.xs.begin()) + 1;
    }
    bool above = true;
    for (int q = j - 3; q <= j + 1 && above; ++q) above = w.ys[static_cast<std::size_t>(q - 1)] > g;
    if (!above) continue;
    w.ppos[kept] = w.ppos[i];
    w.pint[kept] = w.pint[i];
    w.pbgr[kept] = b;
    ++kept;
  }
  w.ppos.resize(kept);
  w.pint.resize(kept);
  w.pbgr.resize(kept);
  Remove_Alpha2_Peaks(set.Peak_Type, w.ppos, w.pint, w.pbgr);
  if (w.ppos.empty()) {
    w.release();
    return;
  }
  const Marks_File written =
      write_marks_file("peak.aps", pattern, "! peak_position   peak_intensity   background", w.ppos, w.pint, w.pbgr);
  if (written == Marks_File::Not_Opened) {
    fail(" Problem opening the 'peak.aps' file: please check the file properties. ");
  } else if (written == Marks_File::Not_Written) {
    fail(" Problem writing in the 'peak.aps' file: please check the file properties ! ");
  } else {
    result.Count = static_cast<int>(w.ppos.size());
    result.Position = w.ppos;
    result.Intensity = w.pint;
    result.Background = w.pbgr;
  }
  w.release();
}

}  // namespace plot::profile_tools
