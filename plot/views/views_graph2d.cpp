// The 2-D graph of the loaded profiles. Curves with more points than the
// graph has pixel columns are drawn per column: the first, lowest, highest
// and last value of the points in a column, so the picture keeps every peak
// and the work is bounded by the columns, not the points.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/gfx/gfx_kit.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"

namespace plot::views {

namespace gfx = platform::gfx;

namespace {

using gfx::Canvas;

constexpr std::array<int, 19> kTickCodeColours{
    colour_of(0, 255, 0),    colour_of(255, 0, 0),    colour_of(0, 0, 255),    colour_of(255, 255, 0),
    colour_of(255, 0, 255),  colour_of(0, 255, 255),  colour_of(0, 0, 0),      colour_of(31, 131, 184),
    colour_of(0, 0, 191),    colour_of(234, 234, 0),  colour_of(255, 62, 62),  colour_of(255, 0, 0),
    colour_of(249, 87, 9),   colour_of(206, 86, 0),   colour_of(28, 209, 67),  colour_of(179, 21, 0),
    colour_of(7, 178, 1),    colour_of(41, 130, 0),   colour_of(75, 46, 10)};

gfx::Colour col(int c) { return static_cast<gfx::Colour>(c) & 0xFFFFFFu; }

// Marker shape of a marker type 2..8 (1: none).
gfx::Marker shape_of(int type) {
  switch (type) {
    case 2: return gfx::Marker::Circle;
    case 3: return gfx::Marker::Square;
    case 4: return gfx::Marker::FilledSquare;
    case 5: return gfx::Marker::Diamond;
    case 6: return gfx::Marker::Triangle;
    case 7: return gfx::Marker::Plus;
    default: return gfx::Marker::Cross;
  }
}

// The data area: the graph rectangle in data units, curves clipped to it.
void data_area(Canvas& c, float xmin, float xmax, float ymin, float ymax) {
  c.set_area({static_cast<float>(Graph_Frame::Left), static_cast<float>(Graph_Frame::Bottom),
              static_cast<float>(Graph_Frame::Right), static_cast<float>(Graph_Frame::Top)});
  if (!c.set_units({xmin, ymin, xmax, ymax})) {
    // Equal limits: that axis takes 0 to 1, the graph is drawn anyway.
    const double x1 = xmin < xmax ? xmin : 0.0, x2 = xmin < xmax ? xmax : 1.0;
    const double y1 = ymin < ymax ? ymin : 0.0, y2 = ymin < ymax ? ymax : 1.0;
    c.set_units({x1, y1, x2, y2});
  }
  c.set_clip_to_area(true);
}

void frame_area(Canvas& c) {
  c.set_clip_to_area(false);
  c.set_area({0.0f, 0.0f, 1.0f, 1.0f});
  c.set_units({0.0, 0.0, Graph_Frame::Width, Graph_Frame::Height});
}

using Pattern = tavelox::patterns::Diffraction_Pattern_Type;

// Points usable of a pattern: Npts cut to the arrays that hold them.
std::size_t points_of(const Pattern& m, const std::vector<float>& ys) {
  return std::min({static_cast<std::size_t>(std::max(m.Npts, 0)), m.X.size(), ys.size()});
}

// Work buffers of the curves (kept between graphs: no allocation per draw).
std::vector<double>& buffer_x() {
  static std::vector<double> b;
  return b;
}
std::vector<double>& buffer_y() {
  static std::vector<double> b;
  return b;
}

// A polyline through (x[i], y[i] + offset); when the points outnumber the
// columns, each column's points become its first, lowest, highest and last.
void draw_line(Canvas& c, std::span<const float> x, std::span<const float> y, float offset, int columns) {
  const std::size_t n = std::min(x.size(), y.size());
  if (n < 2) return;
  std::vector<double>& bx = buffer_x();
  std::vector<double>& by = buffer_y();
  bx.clear();
  by.clear();
  if (n <= static_cast<std::size_t>(columns)) {
    for (std::size_t i = 0; i < n; ++i) {
      bx.push_back(x[i]);
      by.push_back(static_cast<double>(y[i]) + offset);
    }
    c.polyline(bx, by);
    return;
  }
  const gfx::Units u = c.units();
  const double to_col = static_cast<double>(columns) / (u.x2 - u.x1);
  long col = 0;
  double cx = 0, first = 0, lo = 0, hi = 0, last = 0;
  auto flush = [&]() {
    bx.insert(bx.end(), {cx, cx, cx, cx});
    by.insert(by.end(), {first, lo, hi, last});
  };
  for (std::size_t i = 0; i < n; ++i) {
    const double xv = x[i], yv = static_cast<double>(y[i]) + offset;
    const long k = static_cast<long>(std::floor((xv - u.x1) * to_col));
    if (i == 0 || k != col) {
      if (i != 0) flush();
      col = k;
      cx = xv;
      first = lo = hi = last = yv;
      continue;
    }
    lo = std::min(lo, yv);
    hi = std::max(hi, yv);
    last = yv;
  }
  flush();
  c.polyline(bx, by);
}

// Markers at (x[i], y[i] + offset); per column only the lowest and highest.
void draw_markers(Canvas& c, std::span<const float> x, std::span<const float> y, float offset, gfx::Marker m,
                  int columns) {
  const std::size_t n = std::min(x.size(), y.size());
  std::vector<double>& bx = buffer_x();
  std::vector<double>& by = buffer_y();
  bx.clear();
  by.clear();
  if (n <= static_cast<std::size_t>(columns)) {
    for (std::size_t i = 0; i < n; ++i) {
      bx.push_back(x[i]);
      by.push_back(static_cast<double>(y[i]) + offset);
    }
    c.markers(bx, by, m);
    return;
  }
  const gfx::Units u = c.units();
  const double to_col = static_cast<double>(columns) / (u.x2 - u.x1);
  long col = 0;
  std::size_t ilo = 0, ihi = 0;
  auto flush = [&]() {
    bx.push_back(x[ilo]);
    by.push_back(static_cast<double>(y[ilo]) + offset);
    if (ihi != ilo) {
      bx.push_back(x[ihi]);
      by.push_back(static_cast<double>(y[ihi]) + offset);
    }
  };
  for (std::size_t i = 0; i < n; ++i) {
    const long k = static_cast<long>(std::floor((static_cast<double>(x[i]) - u.x1) * to_col));
    if (i == 0 || k != col) {
      if (i != 0) flush();
      col = k;
      ilo = ihi = i;
      continue;
    }
    if (y[i] < y[ilo]) ilo = i;
    if (y[i] > y[ihi]) ihi = i;
  }
  if (n > 0) flush();
  c.markers(bx, by, m);
}

int marker_pixels(int size) {
  return std::max(1, static_cast<int>(std::lround(Char_Width_From_Size(size) * static_cast<float>(Plot().Pixel_Width))));
}

void set_text(Canvas& c, const Text_Setting& t) {
  c.set_colour(col(t.colour));
  c.set_char_size(Char_Width_From_Size(t.size), Char_Height_From_Size(t.size));
}

// Round tick spacing for about six intervals over lo..hi.
double tick_step(double lo, double hi) {
  const double span = hi - lo;
  if (!(span > 0) || !std::isfinite(span)) return 0;
  const double raw = span / 6.0;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / p;
  return (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * p;
}

std::string number_text(double v, double step) {
  char buf[32];
  const int decimals = step >= 1 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
  if (std::fabs(v) < step * 1e-6) v = 0;
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Tick marks and numbers of one axis, in frame units (g0..g1 the axis span).
void draw_scale(Canvas& c, bool x_axis, double lo, double hi, const Text_Setting& t) {
  const double step = tick_step(lo, hi);
  if (step <= 0) return;
  set_text(c, t);
  c.set_colour(col(t.colour));
  const double g0 = x_axis ? Graph_Frame::X0 : Graph_Frame::Y0;
  const double g1 = x_axis ? Graph_Frame::X1 : Graph_Frame::Y1;
  for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + step * 1e-9; v += step) {
    const double g = g0 + (v - lo) / (hi - lo) * (g1 - g0);
    const std::string s = number_text(v, step);
    if (x_axis) {
      c.line(g, Graph_Frame::Y0, g, Graph_Frame::Y0 + 10);
      c.text(g, Graph_Frame::Y0 - 30, s, gfx::Align::Centre);
    } else {
      c.line(Graph_Frame::X0, g, Graph_Frame::X0 + 10, g);
      c.text(Graph_Frame::X0 - 8, g - 8, s, gfx::Align::Right);
    }
  }
}

constexpr std::array<char, 4> kJustify{'N', 'L', 'C', 'R'};

void write_justified(Canvas& c, double y, std::string_view s, int position) {
  const char j = kJustify[static_cast<std::size_t>(std::clamp(position, 1, 4) - 1)];
  if (j == 'L') c.text(Graph_Frame::X0, y, s, gfx::Align::Left);
  if (j == 'C') c.text(600.0, y, s, gfx::Align::Centre);
  if (j == 'R') c.text(Graph_Frame::X1, y, s, gfx::Align::Right);
}

// Y title by its code: T, C or B (top, centre, bottom of the axis).
void write_y_title(Canvas& c, std::string_view s, int position) {
  if (position <= 1) return;
  const int row = (std::min(position, 10) - 2) / 3;  // 0 T, 1 C, 2 B
  const double y = row == 0 ? Graph_Frame::Y1 : row == 1 ? 400.0 : Graph_Frame::Y0;
  const gfx::Align a = row == 0 ? gfx::Align::Right : row == 1 ? gfx::Align::Centre : gfx::Align::Left;
  c.text(60.0, y, s, a, gfx::TextDirection::Up);
}

// Profile k's observed points (markers, joining line, error bars).
void draw_observed(Canvas& c, const Pattern& m, const pt::PRF_Profile_Type& prf, const Curve_Style& st, int columns,
                   std::span<const float> xs, std::span<const float> ys, int colour) {
  c.set_marker_size(marker_pixels(st.marker_size));
  const bool mono = pt::Kind_Is(prf, "MONO");
  if (st.marker_type >= 2) {
    c.set_colour(col(colour < 0 ? st.marker_colour : colour));
    draw_markers(c, xs, ys, 0.0f, shape_of(st.marker_type), columns);
  }
  if (mono && m.Sigma_Allocated && xs.size() == ys.size()) {
    c.set_colour(col(colour < 0 ? st.line_colour : colour));
    const std::size_t n = std::min(ys.size(), m.Sigma.size());
    // xs and ys may be a section of the pattern: find its first index.
    const std::size_t first = static_cast<std::size_t>(ys.data() - m.Y.data());
    for (std::size_t i = 0; i < n && first + i < m.Sigma.size(); ++i) {
      const float sg = m.Sigma[first + i];
      c.line(xs[i], ys[i] - sg, xs[i], ys[i] + sg);
    }
  }
  if (st.line_style >= 0 && !mono) {
    c.set_colour(col(colour < 0 ? st.line_colour : colour));
    draw_line(c, xs, ys, 0.0f, columns);
  }
}

}  // namespace

void plot_graph2d(int n, float xmin, float xmax, float ymin, float ymax) {
  Plot_State& ps = Plot();
  const Graph_Preferences& gp = Graph_Prefs();
  pt::Profile_Table_Type& t = pt::Profile_Table();
  ++ps.Graph_Calls;
  ps.Messages.clear();
  n = std::clamp(n, 0, t.nperfiles);
  const bool hard_copy = gfx::hard_copy_active();
  if (!hard_copy) {
    if (ps.Plot_Bitmap != 0) gfx::WBitmapDestroy(ps.Plot_Bitmap);
    ps.Plot_Bitmap = gfx::WBitmapCreate(ps.Pixel_Width, ps.Pixel_Height);
    gfx::IGrSelect(gfx::kTargetPicture, ps.Plot_Bitmap);
  }
  ps.Drawn_Xmin = xmin;
  ps.Drawn_Xmax = xmax;
  ps.Drawn_Ymin = ymin;
  ps.Drawn_Ymax = ymax;
  Canvas& c = gfx::canvas();
  c.set_mode(gfx::DrawMode::Normal);
  frame_area(c);
  c.clear(col(gp.Background));
  c.set_colour(col(gp.Foreground));
  c.set_fill(gfx::FillStyle::Solid);
  c.rectangle(Graph_Frame::X0, Graph_Frame::Y0, Graph_Frame::X1, Graph_Frame::Y1);
  c.set_fill(gfx::FillStyle::Outline);

  const int columns = std::max(1, static_cast<int>((Graph_Frame::Right - Graph_Frame::Left) * ps.Pixel_Width));
  data_area(c, xmin, xmax, ymin, ymax);
  for (int k = 1; k <= n; ++k) {
    if (!ps.Profile_Shown[static_cast<std::size_t>(k)]) continue;
    const Curve_Style& st = gp.Profile_Style[static_cast<std::size_t>((k - 1) % kStyleRows)];
    const Pattern& m = t.Mono(k);
    const pt::PRF_Profile_Type& prf = t.Prf(k);
    const std::size_t np = points_of(m, m.Y);
    const std::span<const float> xs(m.X.data(), np), ys(m.Y.data(), np);
    draw_observed(c, m, prf, st, columns, xs, ys, -1);
    if (ps.Calc_Shown[static_cast<std::size_t>(k)]) {
      const std::size_t nc = points_of(m, m.Ycalc);
      c.set_colour(col(gp.Calc.line_colour));
      draw_line(c, std::span<const float>(m.X.data(), nc), std::span<const float>(m.Ycalc.data(), nc), 0.0f, columns);
    }
    if (gp.Show_Excluded && prf.Nexcl > 0 && np > 0) {
      const int nr = std::min(prf.Nexcl, pt::kMaxExcludedRegions);
      for (int r = 0; r < nr; ++r) {
        const float lo = prf.Excl_Min[static_cast<std::size_t>(r)], hi = prf.Excl_Max[static_cast<std::size_t>(r)];
        if (lo > hi || lo >= xmax || hi <= xmin || lo > xs[np - 1] || hi < xs[0]) continue;
        const auto first = std::lower_bound(xs.begin(), xs.end(), lo);
        const auto last = std::upper_bound(xs.begin(), xs.end(), hi);
        const std::size_t i1 = static_cast<std::size_t>(first - xs.begin());
        const std::size_t i2 = static_cast<std::size_t>(last - xs.begin());
        if (i2 < i1 + 2) continue;
        Curve_Style grey = st;
        draw_observed(c, m, prf, grey, columns, xs.subspan(i1, i2 - i1), ys.subspan(i1, i2 - i1), gp.Excl_Colour);
      }
    }
  }

  frame_area(c);
  // Title.
  if (gp.Title.position > 1) {
    std::string title;
    if (n >= 2) {
      title = std::string(gp.Multi_Title.view());
    } else if (n == 1) {
      if (gp.Single_Title.len_trim() >= 5) {
        title = std::string(gp.Single_Title.trimmed());
      } else {
        std::string_view own = t.Mono(n).Title.trimmed();
        const std::size_t p = own.find("CELL:");
        if (p != std::string_view::npos) own = own.substr(0, p);
        title = std::string(own);
      }
    }
    set_text(c, gp.Title);
    write_justified(c, Graph_Frame::Y1 + 40, title, gp.Title.position);
  }
  draw_scale(c, true, xmin, xmax, gp.X_Scale);
  if (ps.PRF_Present && gp.Hide_Below_Zero) {
    const double gy = Graph_Frame::Y0 + (0.0 - ymin) / (ymax - ymin) * (Graph_Frame::Y1 - Graph_Frame::Y0);
    if (std::isfinite(gy) && gy > Graph_Frame::Y0) {
      c.set_colour(col(gp.Background));
      c.set_fill(gfx::FillStyle::Solid);
      c.rectangle(0.0, 108.0, Graph_Frame::X0, std::min(0.9 * gy, Graph_Frame::Height));
      c.set_fill(gfx::FillStyle::Outline);
    }
  }
  draw_scale(c, false, ymin, ymax, gp.Y_Scale);
  Xspace_State& xv = Xspace_Vars();
  if (gp.Y_Title.position > 1) {
    if (t.nperfiles >= 1 && !t.Mono(1).Legend_Y.blank() && !ps.PRF_Present) xv.Yaxis_Title = t.Mono(1).Legend_Y.trimmed();
    set_text(c, gp.Y_Title);
    write_y_title(c, xv.Yaxis_Title.trimmed(), gp.Y_Title.position);
  }
  if (gp.X_Title.position > 1) {
    set_text(c, gp.X_Title);
    write_justified(c, Graph_Frame::Y0 - 70, xv.Xaxis_Title.trimmed(), gp.X_Title.position);
  }

  if (ps.PRF_Present) {
    const int a = ps.ProfilePRFactive;
    if (a < 1) throw std::logic_error("Fault /lvmar_graphics/plot_graph2d/034");
    if (n < a) throw std::logic_error("Fault /lvmar_graphics/plot_graph2d/035");
    const Pattern& m = t.Mono(a);
    const pt::PRF_Profile_Type& prf = t.Prf(a);
    const bool mono = pt::Kind_Is(prf, "MONO");
    const std::size_t nc = points_of(m, m.Ycalc);
    const std::span<const float> xs(m.X.data(), nc), yc(m.Ycalc.data(), nc);
    data_area(c, xmin, xmax, ymin, ymax);
    if (ps.Show_Calc) {
      c.set_colour(col(gp.Calc.line_colour));
      if (mono) {
        c.set_marker_size(marker_pixels(gp.Calc.marker_size));
        if (gp.Calc.marker_type >= 2) draw_markers(c, xs, yc, 0.0f, shape_of(gp.Calc.marker_type), columns);
      } else {
        draw_line(c, xs, yc, 0.0f, columns);
      }
    }
    if (ps.Show_Diff) {
      const std::size_t nd = std::min(nc, points_of(m, m.Y));
      static std::vector<float> diff;
      diff.resize(nd);
      for (std::size_t i = 0; i < nd; ++i) diff[i] = m.Y[i] - m.Ycalc[i];
      const std::span<const float> xd(m.X.data(), nd);
      c.set_colour(col(gp.Diff.line_colour));
      if (mono) {
        c.set_marker_size(marker_pixels(gp.Diff.marker_size));
        if (gp.Diff.marker_type >= 2) draw_markers(c, xd, diff, ps.PRF_Base, shape_of(gp.Diff.marker_type), columns);
      } else {
        // Points inside an excluded region lie on the zero line.
        const int nr = std::clamp(prf.Nexcl, 0, pt::kMaxExcludedRegions);
        for (int r = 0; r < nr; ++r) {
          const float lo = prf.Excl_Min[static_cast<std::size_t>(r)], hi = prf.Excl_Max[static_cast<std::size_t>(r)];
          const auto i1 = std::lower_bound(xd.begin(), xd.end(), lo) - xd.begin();
          const auto i2 = std::upper_bound(xd.begin(), xd.end(), hi) - xd.begin();
          for (auto i = i1; i < i2; ++i) diff[static_cast<std::size_t>(i)] = 0.0f;
        }
        draw_line(c, xd, diff, ps.PRF_Base, columns);
      }
    }
    if (ps.Show_Bgr) {
      const std::size_t nb = points_of(m, m.Bgr);
      c.set_colour(col(gp.Diff.line_colour));
      c.set_marker_size(marker_pixels(gp.Diff.marker_size));
      if (gp.Diff.marker_type >= 2)
        draw_markers(c, std::span<const float>(m.X.data(), nb), std::span<const float>(m.Bgr.data(), nb), 0.0f,
                     shape_of(gp.Diff.marker_type), columns);
    }
    c.set_colour(col(gp.Tick_Colour));
    if (ps.Show_Ticks && prf.Nphases >= 1) {
      const bool by_code =
          m.Scattering_Variable.trimmed() == "Distance" && m.Legend_X.view().find("ixel") == std::string_view::npos;
      const std::size_t nr = std::min({static_cast<std::size_t>(std::max(prf.Nref, 0)), prf.Refl_Pos.size(),
                                       prf.Refl_Phase.size()});
      const int np = std::min(prf.Nphases, kMaxPhases);
      int bad = 0;
      for (std::size_t j = 0; j < nr; ++j) {
        const int p = prf.Refl_Phase[j];
        if (p < 1 || p > np) {
          ++bad;
          continue;
        }
        const float x = prf.Refl_Pos[j];
        if (x < xmin || x > xmax) continue;
        if (by_code && j < prf.Refl_Code.size()) {
          int idx = prf.Refl_Code[j] % 20;
          if (idx < 1) idx = 1;
          c.set_colour(col(kTickCodeColours[static_cast<std::size_t>(idx - 1)]));
        }
        c.line(x, ps.PRF_Base + ps.Tick_High[static_cast<std::size_t>(p)], x,
               ps.PRF_Base + ps.Tick_Low[static_cast<std::size_t>(p)]);
      }
      if (bad > 0) {
        ps.Messages.push_back("File " + std::string(prf.Filename.trimmed()) + ": " + std::to_string(bad) +
                              " reflection(s) with a phase outside 1.." + std::to_string(np) + " are not drawn");
      }
    }
  }

  frame_area(c);
  if (ps.Centre_Target) {
    c.set_colour(gfx::kBlack);
    c.line(600, 120, 600, 680);
    c.line(180, 400, 1020, 400);
    c.rectangle(500, 320, 700, 480);
    c.rectangle(400, 240, 800, 560);
  }
  c.set_colour(gfx::kBlack);
  c.rectangle(Graph_Frame::X0, Graph_Frame::Y0, Graph_Frame::X1, Graph_Frame::Y1);
  c.rectangle(Graph_Frame::X0 - 1, Graph_Frame::Y0 - 1, Graph_Frame::X1 + 1, Graph_Frame::Y1 + 1);

  if (gp.Legend.position > 1 && t.nperfiles <= kLegendLimit) {
    set_text(c, gp.Legend);
    const double x = gp.Legend.position == 2 ? 216.0 : gp.Legend.position == 3 ? 840.0 : 1044.0;
    c.set_marker_size(marker_pixels(gp.Legend.size));
    for (int k = 1; k <= n; ++k) {
      const Curve_Style& st = gp.Profile_Style[static_cast<std::size_t>((k - 1) % kStyleRows)];
      const double y = (0.8 - 0.02 * (k - 1)) * Graph_Frame::Height;
      c.set_colour(col(st.line_colour));
      c.marker(x, y + 4, gfx::Marker::Circle);
      c.text(x + 12, y, t.Prf(k).Filename.trimmed());
    }
  }
  if (!hard_copy) gfx::WBitmapPut(ps.Plot_Bitmap, ps.Window, 0, 0);
}

}  // namespace plot::views
