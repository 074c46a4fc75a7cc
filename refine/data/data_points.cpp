// Constant-step and point-by-point layouts: the free format (INSTR 0), the
// X,Y,Sigma file with its interpolation to a constant step (10), and the
// layouts that carry standard deviations or counting times (4, 5, 7, 8, 11).
// Variances follow counting statistics where a file gives none (an intensity
// of at most 1e-5 counts as variance 1.0, so that no weight divides by zero);
// deviations given in a file are kept however small.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "foundations/maths_spline.h"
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

const tio::Format& layout_aa() {
  static const tio::Format f = tio::Format::parse("(a,a)");
  return f;
}

void list2(std::string_view a, std::string_view b) { tio::write(kListing, layout_aa(), {a, tio::trim_right(b)}); }

// "TSAMP" in a line: the value after it, or 0 when it does not read.
void tsamp_in(std::string_view line, float& tsamp) {
  const std::size_t p = line.find("TSAMP");
  if (p == std::string_view::npos) return;
  float t = 0.0f;
  tsamp = read_free(after(line, p, 5), t) == 0 ? t : 0.0f;
}

bool is_comment(std::string_view rec) { return !rec.empty() && (rec[0] == '!' || rec[0] == '#'); }

// The status of read_fixed_block for a record with text past its fields
// (the run is stopped already).
constexpr int kPastWidth = 1000;

// Reads count values of a fixed layout of `per_line` fields of width w (Fw.d)
// a line into out[0..count), ten or five per record. Returns the values read
// (count when complete); status holds the first failure (-1 end of file).
int read_fixed_block(std::span<float> out, int count, int per_line, std::size_t w, int d, int& status) {
  Data_File& f = file();
  status = 0;
  int k = 0;
  while (k < count) {
    status = f.next(0);
    if (status != 0) return k;
    if (!within_width(f.record, static_cast<std::size_t>(per_line) * w)) {
      status = kPastWidth;
      return k;
    }
    for (int j = 0; j < per_line && k < count; ++j, ++k) {
      status = field_real(f.record, static_cast<std::size_t>(j) * w, w, d, out[static_cast<std::size_t>(k)]);
      if (status != 0) return k;
    }
  }
  return k;
}

// Thmin, Step, Thmax in free format from the next records.
bool read_range(job::Pattern_Control& p) {
  std::array<float, 3> v{};
  if (read_free_records(v) != 0) return stop_at_line(kIntensityError);
  p.Thmin = v[0], p.Step = v[1], p.Thmax = v[2];
  // A step of zero or below gives every point one abscissa, or a falling one.
  if (!(p.Step > 0.0f)) return stop_at_line(" => No step above zero on the range line of a data file ");
  return true;
}

bool range_count(Job_Data_Refs& r, float add) {
  const int c = count_from_range(r.p.Thmin, r.p.Step, r.p.Thmax, add);
  if (c < 1) return stop_at_line(kIntensityError);
  r.npts = c;
  return check_limit(c) && check_grid(r.p.Thmin, r.p.Step, c);
}

void warn_short(int read, int stated) {
  static const tio::Format k = tio::Format::parse("(a,i0,a,i0,a,a)");
  job::Write_Screen_Line(tio::write(k, {" Warning!!, ", read, " of ", stated, " points read from ", file().name}));
}

}  // namespace

// ---------------------------------------------------------------------------
bool free_format(int n) {
  Job_Data_Refs r(n);
  Data_File& f = file();
  Pattern_Reader_State& st = Reader_State();
  int failed = 0;
  for (;;) {
    if (f.next() != 0) return stop_at_line(" End of file *.DAT ");
    if (is_comment(f.record)) continue;
    const std::string_view rec = f.record;
    if (starts(rec, "BANK")) {
      std::array<float, 2> a{}, b{};
      if (read_free(cols(rec, 5, 41), a) != 0 || read_free(cols(rec, 47, 90), b) != 0 ||
          a[1] != std::floor(a[1]) || std::fabs(a[0]) > 1.0e9f || std::fabs(a[1]) > 1.0e9f)
        return stop_at_line(kIntensityError);
      st.Bank_Number = static_cast<int>(a[0]);
      r.npts = static_cast<int>(a[1]);
      r.p.Thmin = b[0];
      r.p.Step = b[1];
      r.p.Thmax = r.p.Thmin + static_cast<float>(r.npts - 1) * r.p.Step;
      if (r.npts < 1 || !(r.p.Step > 0.0f)) return stop_at_line(kIntensityError);
      break;
    }
    float a = 0, b = 0, c = 0;
    if (read_free(rec, a, b, c) != 0) {
      if (++failed >= 8) return stop_at_line(kIntensityError);
      continue;
    }
    r.p.Thmin = a, r.p.Step = b, r.p.Thmax = c;
    tsamp_in(rec, r.p.TSAMP);
    const int cnt = count_from_range(a, b, c, 1.5f);
    if (cnt < 1) return stop_at_line(kIntensityError);
    r.npts = cnt;
    break;
  }
  if (!check_limit(r.npts) || !check_grid(r.p.Thmin, r.p.Step, r.npts)) return false;
  const auto np = static_cast<std::size_t>(r.npts);
  if (read_free_records(r.y.first(np)) != 0) return stop_at_line(kIntensityError);
  for (std::size_t i = 0; i < np; ++i) {
    r.var[i] = counting_variance(r.y[i]);
    r.txv[i] = r.p.Thmin + static_cast<float>(i) * r.p.Step;
  }
  return true;
}

// ---------------------------------------------------------------------------
namespace {

// The X,Y,Sigma header; false after a stop. mode and step of the INTER line.
bool xy_header(int n, int& mode, float& istep) {
  Job_Data_Refs r(n);
  Data_File& f = file();
  Pattern_Reader_State& st = Reader_State();
  static const tio::Format kA2 = tio::Format::parse("(a,/,a)");
  static const tio::Format kAF = tio::Format::parse("(a,f12.4)");
  if (f.next() != 0) return stop_at_line(kIntensityError);
  if (!starts(f.record, "XYDATA")) {
    tio::write(kListing, kA2, {" -> No recognizable heading in input data file X,Y,sigma",
                               "    First 6 lines are considered as COMMENTS (except for TSAMP keyword)"});
    list2(" -> COMMENT: ", f.record);
    for (int k = 0; k < 5; ++k) {
      if (f.next() != 0) return stop_at_line(kIntensityError);
      tsamp_in(f.record, r.p.TSAMP);
      list2(" -> COMMENT: ", f.record);
    }
    return true;
  }
  static const tio::Format kA = tio::Format::parse("(a,/)");
  tio::write(kListing, kA, {" => Heading of input data file X,Y,sigma"});
  for (int k = 0; k < 5; ++k) {
    if (f.next() != 0) return stop_at_line(kIntensityError);
    list2(" -> ", f.record);
    if (starts(f.record, "INTER")) {
      // The whole line (at least the 132 columns FindFMT's layout counts on).
      const std::size_t width = std::max<std::size_t>(132, f.record.size());
      std::string line = tio::padded(f.record, width), fmt(width, ' ');
      ts::FindFMT_Start(f.line - 1);
      ts::FindFMT(0, line, "5ffif", fmt);
      if (ts::FindFMT_Error_Code != 0) return stop_findfmt();
      std::string word(5, ' ');
      float fx = 0, fy = 0, s = 0;
      int m = 0;
      if (tio::read(tio::Format::parse(fmt), line, {&word, &fx, &fy, &m, &s}) != 0) return stop_at_line(kIntensityError);
      st.fac_x = fx > 0.0f ? fx : 1.0f;
      st.fac_y = fy > 0.0f ? fy : 1.0f;
      mode = m;
      istep = s;
      tio::write(kListing, kAF, {" -> Input X-values multiplied internally by ", st.fac_x});
      tio::write(kListing, kAF, {" -> Input Y & Sigma-values multiplied internally by ", st.fac_y});
    } else if (starts(f.record, "TEMP")) {
      float t = 0.0f;
      if (read_free(cols(f.record, 5, std::string_view::npos), t) != 0) return stop_at_line(kIntensityError);
      r.p.TSAMP = t;
      st.Bank_Number = 1;
      r.p.Numor = 1;
      write_datt(n);
    }
  }
  // Comment lines up to the first line of two numbers, which is read again.
  for (;;) {
    if (f.next() != 0) return true;  // no data: the point loop finds none
    const std::string_view t = tio::trim_left(f.record);
    if (!t.empty() && (t[0] == '!' || t[0] == '#')) continue;
    float a = 0, b = 0;
    if (read_free(t, a, b) == 0) {
      f.back();
      return true;
    }
  }
}

// For each point k of the grid start + k*step, the index of the rising
// abscissa in xs that lies on it, or xs.size() for none. A file written on
// the step ("20.0200" after "20.0000") misses the grid's float sums by an
// ulp or so, enough for the spline to move a steep flank by a fraction of a
// count: such points keep their own values. The tolerance takes the
// rounding of the abscissae and the drift of the float step over the grid.
std::vector<std::size_t> points_on_grid(std::span<const float> xs, float start, float step, std::size_t m) {
  std::vector<std::size_t> same(m, xs.size());
  std::size_t j = 0;
  for (std::size_t k = 0; k < m && j < xs.size(); ++k) {
    const float g = start + static_cast<float>(k) * step;
    const auto tol = [&](float x) {
      return 1.0e-3f * step + 4.0f * std::numeric_limits<float>::epsilon() * std::max(std::fabs(x), std::fabs(g));
    };
    while (j < xs.size() && xs[j] < g - tol(xs[j])) ++j;
    if (j < xs.size() && std::fabs(xs[j] - g) <= tol(xs[j])) same[k] = j++;
  }
  return same;
}

}  // namespace

bool xy_sigma(int n) {
  Job_Data_Refs r(n);
  Pattern_Reader_State& st = Reader_State();
  Data_File& f = file();
  st.fac_x = 1.0f;
  st.fac_y = 1.0f;
  r.p.Const_Step = 0;
  int mode = 0;
  float istep = 0.0f;
  if (!xy_header(n, mode, istep)) return false;
  static const tio::Format kAF9 = tio::Format::parse("(a,f9.5)");
  if (mode == 1) {
    tio::write(kListing, kAF9, {" -> Internal interpolation for constant STEP =", istep});
    r.p.Const_Step = 1;
  } else if (mode == 2) {
    tio::write(kListing, kAF9, {" -> XY-DATA are supplied with constant STEP =", istep});
    r.p.Const_Step = 1;
  }
  const job::Resolution_Tables& res = job::Resolution(n);
  double cnorm = 0.0, vsum = 0.0;
  int i = 0, extra = 0;
  // The points whose sigma is not positive, and the line of the first.
  std::vector<std::size_t> unweighted;
  int first_unweighted_line = 0;
  std::string line(132, ' '), fmt(132, ' ');
  for (;;) {
    if (f.next(0) != 0) break;  // the whole line: no number cut at a column
    if (tio::is_blank(f.record) || is_comment(f.record)) continue;
    if (f.record.size() > line.size()) {
      line.resize(f.record.size(), ' ');
      fmt.resize(f.record.size(), ' ');
    }
    tio::assign_padded(line, f.record);
    ts::FindFMT_Line_Count = f.line - 1;
    ts::FindFMT(0, line, "fff", fmt);
    if (ts::FindFMT_Error_Code != 0) return stop_findfmt();
    float x = 0, y = 0, s = 0;
    if (read_free(line, x, y, s) != 0) return stop_at_line(kIntensityError);
    if (res.Tof_Range_Low > 1.0f && x < res.Tof_Range_Low) continue;
    if (res.Tof_Range_High > 1.0f && x > res.Tof_Range_High) continue;
    if (std::fabs(x) < 1.0e-5f && y < 1.0e-5f && s < 1.0e-5f) continue;
    if (i >= r.mp) {  // counted for the limit message, never stored
      ++extra;
      continue;
    }
    // The abscissae rise (an interpolated file is checked as a whole below).
    if (mode == 0 && i > 0 && !(st.fac_x * x > r.txv[static_cast<std::size_t>(i - 1)]))
      return stop_at_line(" => X,Y,Sigma abscissae do not rise ");
    const auto k = static_cast<std::size_t>(i++);
    r.txv[k] = st.fac_x * x;
    const float yp = st.fac_y * y, v = (st.fac_y * s) * (st.fac_y * s);
    // The scaled intensity and the variance are data too: one past single
    // precision is refused at its line.
    if (!std::isfinite(r.txv[k]) || !std::isfinite(yp) || !std::isfinite(v))
      return stop_at_line(" => A value beyond single precision in a data file ");
    vsum += v;
    if (yp < 1.0e-5f) {
      r.y[k] = 1.0e-5f;
      r.var[k] = 1.0f;
    } else {
      r.y[k] = yp;
      r.var[k] = given_variance(v);
    }
    if (!(st.fac_y * s > 0.0f)) {
      if (unweighted.empty()) first_unweighted_line = f.line;
      unweighted.push_back(k);
      continue;
    }
    cnorm += r.var[k] / std::max(r.y[k], 0.001f);
  }
  if (extra > 0 && !check_limit(i + extra)) return false;
  if (i < 2) return stop_at_line(" => Fewer than two points in an X,Y,Sigma file ");
  r.npts = i;
  auto np = static_cast<std::size_t>(i);
  r.p.Thmin = r.txv[0];
  r.p.Thmax = r.txv[np - 1];
  if (vsum < 1.0e-5) {
    // No sigmas at all: counting statistics for every point.
    for (std::size_t j = 0; j < np; ++j) r.var[j] = counting_variance(r.y[j]);
    r.p.Cnorm = 1.0f;
  } else {
    const std::size_t weighted = np - unweighted.size();
    r.p.Cnorm = weighted > 0 ? static_cast<float>(cnorm / static_cast<double>(weighted)) : 1.0f;
    note_left_out_points(static_cast<int>(unweighted.size()), first_unweighted_line);
    for (const std::size_t k : unweighted) leave_out_point(r, k);
    if (mode != 0 && !unweighted.empty()) {
      // The interpolation takes only the points that carry a weight; its
      // points all carry one.
      std::fill_n(r.iww.begin(), np, 1);
      std::size_t kept = 0;
      for (std::size_t j = 0, u = 0; j < np; ++j) {
        if (u < unweighted.size() && unweighted[u] == j) {
          ++u;
          continue;
        }
        r.txv[kept] = r.txv[j], r.y[kept] = r.y[j], r.var[kept] = r.var[j];
        ++kept;
      }
      if (kept < 2) return stop_file(" => Fewer than two points with sigma > 0 in an X,Y,Sigma file ");
      i = static_cast<int>(kept);
      np = kept;
      r.npts = i;
      r.p.Thmin = r.txv[0];
      r.p.Thmax = r.txv[kept - 1];
    }
  }
  if (mode == 0) {
    r.p.Step = (r.p.Thmax - r.p.Thmin) / static_cast<float>(i - 1);
    return true;
  }
  // Interpolation to the constant step of the INTER line, through abscissae
  // that must rise (equal or falling ones leave the spline undefined).
  for (std::size_t j = 1; j < np; ++j)
    if (!(r.txv[j] > r.txv[j - 1])) return stop_file(" => X,Y,Sigma abscissae do not rise: no interpolation ");
  const int cnt = count_from_range(r.txv[0], istep, r.txv[np - 1], 1.05f);
  if (istep <= 0.0f || cnt < 1) return stop_file(" => Invalid interpolation step in an X,Y,Sigma file ");
  if (!check_limit(cnt) || !check_grid(r.txv[0], istep, cnt)) return false;
  r.p.Step = istep;
  const auto m = static_cast<std::size_t>(cnt);
  const std::span<const float> xs = r.txv.first(np);
  const std::vector<std::size_t> same = points_on_grid(xs, r.p.Thmin, istep, m);
  for (std::span<float> col : {r.y, r.var}) {
    tavelox::maths::Spline_Curvatures(xs, col.first(np), i, 9.9e32f, 9.9e32f, r.bk.first(np));
    for (std::size_t k = 0; k < m; ++k) {
      if (same[k] < np) {
        r.yc[k] = std::max(1.0f, col[same[k]]);  // the spline's own value there, floored alike
        continue;
      }
      float v = 0.0f;
      tavelox::maths::Spline_Value(xs, col.first(np), r.bk.first(np), i, r.p.Thmin + static_cast<float>(k) * istep, v);
      r.yc[k] = std::max(1.0f, v);
    }
    std::copy_n(r.yc.begin(), m, col.begin());
    std::fill_n(r.yc.begin(), m, 0.0f);
    std::fill_n(r.bk.begin(), std::max(m, np), 0.0f);
  }
  // The profile is computed at TXV: the abscissae are those of the new grid,
  // and none of the file's is left past it.
  for (std::size_t k = 0; k < m; ++k) r.txv[k] = r.p.Thmin + static_cast<float>(k) * istep;
  if (np > m) std::fill(r.txv.begin() + static_cast<std::ptrdiff_t>(m), r.txv.begin() + static_cast<std::ptrdiff_t>(np), 0.0f);
  r.npts = cnt;
  r.p.Thmax = r.p.Thmin + static_cast<float>(cnt - 1) * istep;
  return true;
}

// ---------------------------------------------------------------------------
bool sigma_lines_4(int n) {
  Job_Data_Refs r(n);
  Data_File& f = file();
  for (;;) {
    if (f.next() != 0) return stop_at_line(kIntensityError);
    const std::string_view t = tio::trim_left(f.record);
    if (!t.empty() && t[0] == '!') continue;
    float a = 0, b = 0, c = 0;
    if (read_free(f.record, a, b, c) != 0) return stop_at_line(kIntensityError);
    r.p.Thmin = a, r.p.Step = b, r.p.Thmax = c;
    break;
  }
  if (!range_count(r, 1.5f)) return false;
  const int np = r.npts;
  // Blocks of a line of ten intensities and a line of their ten deviations;
  // the last block may reach past the points (its extra values are not kept).
  std::array<float, 10> yv{}, sv{};
  // The points whose sigma is not positive, and the line of the first.
  std::vector<std::size_t> unweighted;
  int first_unweighted_line = 0;
  for (int b = 0; b * 10 < np; ++b) {
    int st = 0;
    if (read_fixed_block(yv, 10, 10, 8, 0, st) < 10 || read_fixed_block(sv, 10, 10, 8, 1, st) < 10)
      return st == kPastWidth ? false : stop_at_line(kIntensityError);
    for (int j = 0; j < 10 && b * 10 + j < np; ++j) {
      const auto k = static_cast<std::size_t>(b * 10 + j);
      // The deviations' line: a square past single precision is no variance.
      if (!std::isfinite(sv[static_cast<std::size_t>(j)] * sv[static_cast<std::size_t>(j)]))
        return stop_at_line(" => A value beyond single precision in a data file ");
      r.y[k] = yv[static_cast<std::size_t>(j)];
      r.var[k] = sv[static_cast<std::size_t>(j)];
      if (!(r.var[k] > 0.0f)) {
        if (unweighted.empty()) first_unweighted_line = f.line;
        unweighted.push_back(k);
      }
    }
  }
  // Without any positive sigma the points keep the unit variance.
  if (unweighted.size() == static_cast<std::size_t>(np)) unweighted.clear();
  double sum = 0.0;
  for (int i = 0, u = 0; i < np; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (static_cast<std::size_t>(u) < unweighted.size() && unweighted[static_cast<std::size_t>(u)] == k) {
      ++u;
      if (i > 0 && r.y[k] < 1.0e-5f) r.y[k] = r.y[k - 1];
      leave_out_point(r, k);
      r.txv[k] = r.p.Thmin + static_cast<float>(i) * r.p.Step;
      continue;
    }
    float s = r.var[k];
    if (i > 0) {
      if (s < 1.0e-5f) s = 1.0f;
      if (r.y[k] < 1.0e-5f) r.y[k] = r.y[k - 1];
    }
    r.var[k] = s * s;
    if (i == 0 && r.var[k] <= 1.0e-5f) r.var[k] = 1.0f;
    r.txv[k] = r.p.Thmin + static_cast<float>(i) * r.p.Step;
    // A zero first intensity would make the ratio infinite.
    sum += r.var[k] / (i == 0 ? std::max(r.y[k], 0.001f) : r.y[k]);
  }
  r.p.Cnorm = static_cast<float>(sum / static_cast<double>(static_cast<std::size_t>(np) - unweighted.size()));
  note_left_out_points(static_cast<int>(unweighted.size()), first_unweighted_line);
  write_datt(n);
  return true;
}

// ---------------------------------------------------------------------------
bool monitor_5(int n) {
  Job_Data_Refs r(n);
  Data_File& f = file();
  static const tio::Format kA = tio::Format::parse("(a,/)");
  tio::write(kListing, kA, {" -> Heading of input data:"});
  for (int k = 0; k < 3; ++k) {
    if (f.next() != 0) return stop_at_line(kIntensityError);
    list2("   -> ", f.record);
  }
  for (;;) {
    if (f.next() != 0) return stop_at_line(kIntensityError);
    const std::string_view t = tio::trim_left(f.record);
    if (!t.empty() && t[0] == '!') {
      list2("   -> ", f.record);
      continue;
    }
    f.back();
    break;
  }
  std::array<float, 6> par{};
  if (read_free_records(par) != 0 || par[0] != std::floor(par[0]) || std::fabs(par[0]) > 1.0e9f ||
      par[3] != std::floor(par[3]) || std::fabs(par[3]) > 1.0e9f)
    return stop_at_line(kIntensityError);
  r.npts = static_cast<int>(par[0]);
  r.p.TSAMP = par[1];
  const int flag = static_cast<int>(par[3]);
  const float norm = par[4], mon = par[5];
  static const tio::Format kN = tio::Format::parse("(a,i5,a,2f8.2)");
  tio::write(kListing, kN, {"   -> NPTS: ", r.npts, " Temperature (Sample & Regul): ", r.p.TSAMP, par[2]});
  if (!read_range(r.p)) return false;
  static const tio::Format kR = tio::Format::parse("(a,3f12.5,2f12.1)");
  tio::write(kListing, kR, {"   -> THMIN,STEP,THMAX,MONITs: ", r.p.Thmin, r.p.Step, r.p.Thmax, norm, mon});
  if (r.npts < 1) return stop_at_line(kIntensityError);
  if (!check_limit(r.npts) || !check_grid(r.p.Thmin, r.p.Step, r.npts)) return false;
  const auto np = static_cast<std::size_t>(r.npts);
  if (read_free_records(r.y.first(np)) != 0) return stop_at_line(kIntensityError);
  if (flag != 0) {
    tio::write(kListing, kA, {"   -> Standard deviations of Yi read from file "});
    // The deviations run freely over the lines; the line of each names the
    // first one left out.
    std::vector<int> at(np, 0);
    if (read_free_records(r.var.first(np), at) != 0) return stop_at_line(kIntensityError);
    std::vector<std::size_t> unweighted;
    for (std::size_t i = 0; i < np; ++i)
      if (!(r.var[i] > 0.0f)) unweighted.push_back(i);
    // Without any positive sigma the points keep the unit variance.
    if (unweighted.size() == np) unweighted.clear();
    double sum = 0.0;
    for (std::size_t i = 0, u = 0; i < np; ++i) {
      r.y[i] = std::max(r.y[i], 1.0e-4f);
      r.txv[i] = r.p.Thmin + static_cast<float>(i) * r.p.Step;
      if (u < unweighted.size() && unweighted[u] == i) {
        ++u;
        leave_out_point(r, i);
        continue;
      }
      const float v = r.var[i] * r.var[i];
      if (!std::isfinite(v)) {  // a deviation whose square passes single precision
        file().line = at[i];
        return stop_at_line(" => A standard deviation beyond single precision in a data file ");
      }
      r.var[i] = v < 1.0e-6f ? 1.0f : v;
      sum += r.var[i] / r.y[i];
    }
    r.p.Cnorm = static_cast<float>(sum / static_cast<double>(np - unweighted.size()));
    note_left_out_points(static_cast<int>(unweighted.size()), unweighted.empty() ? 0 : at[unweighted.front()]);
  } else {
    float c = 1.0f;
    if (norm > 1.0f && mon > 1.0f) {
      c = norm / mon;
      tio::write(kListing, kA, {"   -> Standard deviations of Yi assumed SQRT(Yi*Cnorm/Monitor) "});
    } else {
      tio::write(kListing, kA, {"   -> Standard deviations of Yi assumed SQRT(Yi) "});
    }
    r.p.Cnorm = c;
    for (std::size_t i = 0; i < np; ++i) {
      r.var[i] = counting_variance(c * r.y[i]);
      r.txv[i] = r.p.Thmin + static_cast<float>(i) * r.p.Step;
    }
  }
  write_datt(n);
  return true;
}

// ---------------------------------------------------------------------------
bool triplets_7(int n) {
  Job_Data_Refs r(n);
  Data_File& f = file();
  if (f.next() != 0) return stop_at_line(kIntensityError);
  int cnt = 0;
  float t = 0.0f;
  if (field_int(f.record, 0, 5, cnt) != 0 || field_real(f.record, 6, 5, 0, t) != 0 || cnt < 1)
    return stop_at_line(kIntensityError);
  r.p.TSAMP = t;
  if (!check_limit(cnt)) return false;
  // Five triplets a line, F7.2,1X,F8.1,1X,F5.1 each (22 columns).
  int k = 0;
  bool ended = false;
  // The points whose sigma is not positive, and the line of the first.
  std::vector<std::size_t> unweighted;
  int first_unweighted_line = 0;
  while (k < cnt && !ended) {
    if (f.next(0) != 0) break;
    // The five triplets fill 110 columns: text past them is no data.
    if (!within_width(f.record, 110)) return false;
    for (int j = 0; j < 5 && k < cnt; ++j) {
      const std::size_t at = static_cast<std::size_t>(j) * 22;
      // A triplet blank throughout (or past the record's end) holds no point:
      // the data end there, and no point at 2theta 0 is made up.
      const std::string_view g = at < f.record.size() ? std::string_view(f.record).substr(at, 22) : std::string_view();
      if (g.find_first_not_of(" \t\r") == std::string_view::npos) {
        ended = true;
        break;
      }
      float x = 0, y = 0, s = 0;
      if (field_real(f.record, at, 7, 2, x) != 0 || field_real(f.record, at + 8, 8, 1, y) != 0 ||
          field_real(f.record, at + 17, 5, 1, s) != 0) {
        ended = true;
        break;
      }
      // The triplets' abscissae rise (a falling one would be taken for the
      // step of the next point).
      if (k > 0 && !(x > r.txv[static_cast<std::size_t>(k - 1)]))
        return stop_at_line(" => Triplet abscissae do not rise ");
      if (!std::isfinite(0.5f * s * s)) return stop_at_line(" => A value beyond single precision in a data file ");
      const auto q = static_cast<std::size_t>(k++);
      r.txv[q] = x, r.y[q] = y, r.var[q] = s;
      if (!(s > 0.0f)) {
        if (unweighted.empty()) first_unweighted_line = f.line;
        unweighted.push_back(q);
      }
    }
  }
  if (k < cnt) warn_short(k, cnt);
  if (k < 1) return stop_file(kIntensityError);
  r.npts = k;
  const auto np = static_cast<std::size_t>(k);
  r.p.Const_Step = 0;
  r.p.Thmin = r.txv[0];
  r.p.Step = np > 1 ? r.txv[1] - r.txv[0] : 0.0f;
  r.p.Thmax = r.txv[np - 1];
  // Without any positive sigma the points keep the unit variance.
  if (unweighted.size() == np) unweighted.clear();
  double sum = 0.0;
  for (std::size_t i = 0, u = 0; i < np; ++i) {
    if (u < unweighted.size() && unweighted[u] == i) {
      ++u;
      leave_out_point(r, i);
      continue;
    }
    r.var[i] = given_variance(0.5f * r.var[i] * r.var[i]);
    sum += r.var[i] / std::max(r.y[i], 0.001f);
  }
  r.p.Cnorm = static_cast<float>(sum / static_cast<double>(np - unweighted.size()));
  note_left_out_points(static_cast<int>(unweighted.size()), first_unweighted_line);
  write_datt(n);
  return true;
}

// ---------------------------------------------------------------------------
namespace {
bool titles_with_tsamp(Job_Data_Refs& r, int count, bool blank_after_second) {
  Data_File& f = file();
  static const tio::Format kA = tio::Format::parse("(a,/)");
  static const tio::Format kAA = tio::Format::parse("(a,a,/)");
  tio::write(kListing, kA, {" -> Heading of input data:"});
  for (int k = 0; k < count; ++k) {
    if (f.next() != 0) return stop_at_line(kIntensityError);
    if (k == 0) tsamp_in(f.record, r.p.TSAMP);
    if (blank_after_second && k == count - 1)
      tio::write(kListing, kAA, {"   -> ", tio::trim_right(f.record)});
    else
      list2("   -> ", f.record);
  }
  return true;
}
}  // namespace

bool blocks_8(int n) {
  Job_Data_Refs r(n);
  if (!titles_with_tsamp(r, 2, true)) return false;
  if (!read_range(r.p)) return false;
  if (!range_count(r, 1.005f)) return false;
  const int cnt = r.npts;
  int st = 0;
  const int ny = read_fixed_block(r.y, cnt, 10, 8, 0, st);
  if (st == kPastWidth) return false;
  if (st > 0) return stop_at_line(kIntensityError);
  int ns = 0;
  // The deviations follow ten a line from the next line on.
  const int sigma_line = file().line + 1;
  if (ny == cnt) {
    ns = read_fixed_block(r.var, cnt, 10, 8, 0, st);
    if (st == kPastWidth) return false;
    if (st > 0) return stop_at_line(kIntensityError);
  }
  if (ny < cnt) warn_short(ny, cnt);
  if (ny == cnt && ns < cnt) {
    static const tio::Format k = tio::Format::parse("(a,i0,a,i0,a,a)");
    job::Write_Screen_Line(tio::write(k, {" Warning!!, ", ns, " of ", cnt, " standard deviations read from ", file().name}));
  }
  if (ny < 1) return stop_file(kIntensityError);
  r.npts = ny;
  std::vector<std::size_t> unweighted;
  for (int i = 0; i < ns; ++i)
    if (!(r.var[static_cast<std::size_t>(i)] > 0.0f)) unweighted.push_back(static_cast<std::size_t>(i));
  // Without any positive sigma the points keep the old variances.
  if (unweighted.size() == static_cast<std::size_t>(ns)) unweighted.clear();
  double sum = 0.0;
  for (int i = 0, u = 0; i < ny; ++i) {
    const auto k = static_cast<std::size_t>(i);
    r.txv[k] = r.p.Thmin + static_cast<float>(i) * r.p.Step;
    if (static_cast<std::size_t>(u) < unweighted.size() && unweighted[static_cast<std::size_t>(u)] == k) {
      ++u;
      leave_out_point(r, k);
      continue;
    }
    // Points without a deviation (the file ended in that block) take counting statistics.
    r.var[k] = i < ns ? given_variance(r.var[k] * r.var[k]) : counting_variance(r.y[k]);
    r.iww[k] = 1;
    sum += r.var[k] / std::max(r.y[k], 0.001f);
  }
  r.p.Cnorm = static_cast<float>(sum / static_cast<double>(static_cast<std::size_t>(ny) - unweighted.size()));
  note_left_out_points(static_cast<int>(unweighted.size()),
                       unweighted.empty() ? 0 : sigma_line + static_cast<int>(unweighted.front()) / 10);
  write_datt(n);
  return true;
}

// ---------------------------------------------------------------------------
bool counting_times(int n) {
  Job_Data_Refs r(n);
  if (!titles_with_tsamp(r, 4, false)) return false;
  if (!read_range(r.p)) return false;
  if (!range_count(r, 1.5f)) return false;
  static const tio::Format kR = tio::Format::parse("(a,3f10.4,i8)");
  tio::write(kListing, kR, {"   -> THMIN,STEP,THMAX, NPTS: ", r.p.Thmin, r.p.Step, r.p.Thmax, r.npts});
  Data_File& f = file();
  const int np = r.npts;
  int k = 0;
  while (k < np) {
    if (f.next(0) != 0) return stop_at_line(kIntensityError);
    if (!within_width(f.record, 80)) return false;
    for (int j = 0; j < 5 && k < np; ++j, ++k) {
      const std::size_t at = static_cast<std::size_t>(j) * 16;
      const auto q = static_cast<std::size_t>(k);
      if (field_real(f.record, at, 6, 0, r.bk[q]) != 0 || field_real(f.record, at + 6, 10, 0, r.y[q]) != 0)
        return stop_at_line(kIntensityError);
      // A time of zero or below is told at its own line.
      if (r.bk[q] < 1.0e-6f) {
        std::fill_n(r.bk.begin(), np, 0.0f);
        return stop_at_line(" Zero time in *.DAT ");
      }
    }
  }
  double sum = 0.0;
  for (int i = 0; i < np; ++i) {
    const auto q = static_cast<std::size_t>(i);
    r.txv[q] = r.p.Thmin + static_cast<float>(i) * r.p.Step;
    sum += r.bk[q];
  }
  const auto tbar = static_cast<float>(sum / np);
  for (int i = 0; i < np; ++i) {
    const auto q = static_cast<std::size_t>(i);
    r.y[q] = r.y[q] * tbar / r.bk[q];
    r.var[q] = counting_variance(r.y[q]);
    r.bk[q] = 0.0f;
  }
  static const tio::Format kT = tio::Format::parse("(a,a,f10.4)");
  tio::write(kListing, kT, {" => Variable time data collection,", " Normalizing Time: ", tbar});
  return true;
}

}  // namespace refine::data::detail
