// The on-line plot: the pattern to plot drawn into an off-screen picture
// and copied into the plot window (observed points as red markers, the
// calculated and difference curves in black and blue, dark-green tick marks
// of each phase's reflections, the excluded regions blanked in white, scaled
// axes with titles and the status line), its limits from the data and the
// plotting area in plot units. The work arrays are kept between drawings, so
// a redraw allocates nothing once they have their size.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "foundations/maths_matrix.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/plot/plot_graph.h"
#include "platform/ui/ui_backend.h"
#include "refine/codes/codes_areas.h"
#include "refine/cycle/cycle.h"
#include "refine/job/job_data.h"
#include "refine/pattern/pattern.h"
#include "refine/windowed/windowed.h"

namespace refine::windowed {

namespace tio = tavelox::textio;
namespace gfx = platform::gfx;
namespace plot = platform::plot;

namespace {

constexpr float kHuge = 3.4028235e38f;

struct Plot_Work {
  std::vector<double> x, y, background;
};
Plot_Work& work() {
  static Plot_Work w;
  return w;
}

// Column p of a dynamic array of the pattern's points.
std::span<const float> column(const job::Dynamic_Array<float>& a, int p) noexcept {
  const std::size_t rows = a.extent(0);
  const std::size_t start = rows * static_cast<std::size_t>(p - 1);
  if (rows == 0 || a.size() < start + rows) return {};
  return {a.data() + start, rows};
}

int points(int p) noexcept {
  const auto& j = job::Job();
  const int n = j.Sizes.NPTS[static_cast<std::size_t>(p - 1)];
  const auto rows = static_cast<int>(std::min<std::size_t>(j.Arrays.TXV.extent(0), j.Arrays.Y.extent(0)));
  return std::clamp(n, 0, std::max(rows, 0));
}

bool reflection_display(int p) noexcept {
  return job::Job().Control.Cry > 0 || job::Job().Files.Int[static_cast<std::size_t>(p - 1)];
}

bool excluded(const job::Pattern_Control& pc, float x) noexcept {
  const int nex = std::clamp(pc.Nex, 0, 30);
  for (int r = 0; r < nex; ++r) {
    if (pc.Excl_Low[static_cast<std::size_t>(r)] <= x && x <= pc.Excl_High[static_cast<std::size_t>(r)]) return true;
  }
  return false;
}

// The plot's text at the font's own proportions: a cap height in pixels
// from the window's height (stretching the font with the window, as fixed
// fractions of its width and height would, squashes it in a tall pane and
// flattens it in a wide one).
struct Text_Size {
  double cap = 0.0;   // cap height, pixels
  double cell = 0.0;  // character cell width, pixels
};
Text_Size text_size(const platform::ui::WindowSize& w) noexcept {
  const double cap = std::clamp(std::round(0.018 * w.height), 9.0, 14.0);
  return {cap, cap * 16.0 / 21.0};
}
void use_text_size(const platform::ui::WindowSize& w, double cell, double cap) {
  gfx::IGrCharSize(static_cast<float>(cell / std::max(w.width - 1, 1)),
                   static_cast<float>(cap / std::max(w.height - 1, 1)));
}

// The length of a tick mark, pixels.
double tick_length(const platform::ui::WindowSize& w) noexcept { return std::max(3.0, std::round(0.01 * w.height)); }

// A graph over the whole window of the current canvas, in the plot units.
// Its plotting area is the usual 0.15..0.85 of the window, widened where
// the tick labels and the titles (at their pixel size) need more room, so
// that every text stays inside the window.
plot::Graph graph_of_limits() {
  const Windowed_State_Type& s = Windowed_State();
  gfx::IGrArea(0, 0, 1, 1);
  gfx::IGrUnits(0, 0, 1, 1);
  plot::Graph g(gfx::canvas());
  double x1 = s.Plot_Xmin, x2 = s.Plot_Xmax;
  double y1 = static_cast<double>(s.Plot_Ymin) - 3.0 * s.Plot_Offset;
  double y2 = static_cast<double>(s.Plot_Ymax) + s.Plot_Offset;
  // A range without width (no points, a flat pattern) is opened to one unit.
  if (!(x2 > x1)) {
    x1 -= 0.5;
    x2 = x1 + 1.0;
  }
  if (!(y2 > y1)) {
    y1 -= 0.5;
    y2 = y1 + 1.0;
  }
  const platform::ui::WindowSize w = gfx::target_size();
  if (w.width > 1 && w.height > 1) {
    const Text_Size t = text_size(w);
    use_text_size(w, t.cell, t.cap);
    double widest = 0.0;
    const double ystep = plot::tick_step(y1, y2);
    for (double v : plot::axis_ticks(y1, y2)) {
      widest = std::max(widest, gfx::canvas().text_width_pixels(plot::tick_label(v, ystep)));
    }
    const double tick = tick_length(w);
    // Left: tick, gap, labels, gap, the turned y title and a margin; bottom:
    // tick, labels and the x title below them (as axis_titles places them);
    // top: the status line.
    // (brackets reach a quarter of a cap height above the capitals).
    const double left = tick + 3.0 + widest + 4.0 + 0.45 * t.cap + 1.3 * t.cap + 4.0;
    const double bottom = tick + 3.0 + t.cap + 1.6 * t.cap + 0.45 * t.cap + 4.0;
    const double top = 0.6 * t.cap + 2.0 + t.cap + 6.0;
    const double right = 2.5 * t.cell + 4.0;
    auto fraction = [](double px, int size) { return static_cast<float>(px / std::max(size - 1, 1)); };
    const float fl = std::max(0.15f, fraction(left, w.width));
    const float fb = std::max(0.15f, fraction(bottom, w.height));
    const float fr = std::max(0.15f, fraction(right, w.width));
    const float ft = std::max(0.15f, fraction(top, w.height));
    // A window too small for its texts keeps a plotting area of a fifth.
    if (fl + fr < 0.8f && fb + ft < 0.8f) {
      g.set_plot_area(fl, fb, 1.0f - fr, 1.0f - ft);
    } else {
      g.set_plot_area(0.15f, 0.15f, 0.85f, 0.85f);
    }
  } else {
    g.set_plot_area(0.15f, 0.15f, 0.85f, 0.85f);
  }
  g.set_units(x1, x2, y1, y2);
  return g;
}

// The canvas on the whole window in units 0..1, unclipped (the texts and
// tick marks lie outside the plotting area).
gfx::Canvas& window_canvas() {
  gfx::Canvas& c = gfx::canvas();
  c.set_clip_to_area(false);
  c.set_area({0.0f, 0.0f, 1.0f, 1.0f});
  c.set_units({0.0, 0.0, 1.0, 1.0});
  return c;
}

// Both axes with their tick marks and numbers (the graph's ticks and
// labels), laid out in the window's pixels at the size the text is drawn:
// the x numbers one cap height and a gap below the ticks, the y numbers
// right-aligned 3 pixels left of theirs, centred on them.
void draw_axes(plot::Graph& g, const platform::ui::WindowSize& w, const Text_Size& t, double x_axis_y) {
  const gfx::Units u = g.units();
  const double x0 = std::min(u.x1, u.x2);
  g.line(u.x1, x_axis_y, u.x2, x_axis_y);
  g.line(x0, u.y1, x0, u.y2);
  gfx::Canvas& c = window_canvas();
  const double tick = tick_length(w);
  auto segment = [&c](double px1, double py1, double px2, double py2) {
    const gfx::Point a = c.to_units(px1, py1), b = c.to_units(px2, py2);
    c.line(a.x, a.y, b.x, b.y);
  };
  const double xstep = plot::tick_step(u.x1, u.x2), ystep = plot::tick_step(u.y1, u.y2);
  for (double v : plot::axis_ticks(u.x1, u.x2)) {
    const gfx::PixelPoint p = g.plot_to_pixel(v, x_axis_y);
    segment(p.x, p.y, p.x, p.y + tick);
    const gfx::Point at = c.to_units(p.x, p.y + tick + 3.0 + t.cap);
    c.text(at.x, at.y, plot::tick_label(v, xstep), gfx::Align::Centre);
  }
  for (double v : plot::axis_ticks(u.y1, u.y2)) {
    const gfx::PixelPoint p = g.plot_to_pixel(x0, v);
    segment(p.x, p.y, p.x - tick, p.y);
    const gfx::Point at = c.to_units(p.x - tick - 3.0, p.y + 0.5 * t.cap);
    c.text(at.x, at.y, plot::tick_label(v, ystep), gfx::Align::Right);
  }
}

// The axis titles, placed in the window's pixels clear of the numbers as
// draw_axes puts them.
void axis_titles(const plot::Graph& g, const platform::ui::WindowSize& w, const Text_Size& t,
                 std::string_view x_title, std::string_view y_title) {
  gfx::Canvas& c = window_canvas();
  const gfx::Units u = g.units();
  const gfx::PixelPoint low = g.plot_to_pixel(std::min(u.x1, u.x2), std::min(u.y1, u.y2));
  const gfx::PixelPoint high = g.plot_to_pixel(std::max(u.x1, u.x2), std::max(u.y1, u.y2));
  const double tick = tick_length(w);
  const double label_baseline = low.y + tick + 3.0 + t.cap;
  const gfx::Point xt = c.to_units(0.5 * (low.x + high.x), label_baseline + 1.6 * t.cap);
  c.text(xt.x, xt.y, x_title, gfx::Align::Centre);
  double widest = 0.0;
  const double ystep = plot::tick_step(u.y1, u.y2);
  for (double v : plot::axis_ticks(u.y1, u.y2)) widest = std::max(widest, c.text_width_pixels(plot::tick_label(v, ystep)));
  // Turned upwards, the capitals lie left of the reference point and the
  // descenders right of it.
  const gfx::Point yt = c.to_units(low.x - tick - 3.0 - widest - 4.0 - 0.45 * t.cap, 0.5 * (low.y + high.y));
  c.text(yt.x, yt.y, y_title, gfx::Align::Centre, gfx::TextDirection::Up);
}

// The status line, cut to its 120 characters.
std::string status_line(int p, int m) {
  const auto& j = job::Job();
  const job::Pattern_Control& pc = job::Pattern(p);
  const std::string file = std::string(j.Files.Data_File_Names[static_cast<std::size_t>(p - 1)].trimmed()) +
                           std::string(j.Files.Data_File_Extensions[static_cast<std::size_t>(p - 1)].trimmed());
  const float chi2 = cycle::Pattern_Statistics(p).All.Chi2;
  std::string t;
  if (std::abs(j.Control.Cry) == 3) {
    t = "Function evaluations: " + tio::fmt_i(m, 10) + std::string(11, ' ') + file;
  } else if (pc.TSAMP > 1.0e-6f) {
    t = "Temperature: " + tio::fmt_f(pc.TSAMP, 8, 2) + "    Cycle:" + tio::fmt_i(m, 3) + "     Chi2:" +
        tio::fmt_g(chi2, 10, 3) + file;
  } else {
    t = "Cycle:" + tio::fmt_i(m, 3) + "     Chi2:" + tio::fmt_g(chi2, 10, 3) + file;
  }
  if (t.size() > kStatusLength) t.resize(kStatusLength);
  return t;
}

}  // namespace

int Plot_Pattern_Number() noexcept {
  const auto& j = job::Job();
  const int p = j.Control.Plot_Pattern;
  return p >= 1 && p <= std::clamp(j.Sizes.NPATT, 1, job::kMaxPatterns) ? p : 1;
}

void Update_Online_Plot(int k) {
  Windowed_State_Type& s = Windowed_State();
  auto& fe = job::Job().Front_End;
  if (!s.Plot_Started) {
    Set_Plot_Limits();
    Set_Plot_Area();
    s.Plot_Started = true;
  } else if (fe.Run_Done) {
    Set_Plot_Limits();
    Set_Plot_Area();
    fe.Run_Done = false;
  }
  if (k >= 1) {
    s.Plot_Cycle = k;
    Draw_Online_Plot(false);
  }
}

void Set_Plot_Limits() {
  Windowed_State_Type& s = Windowed_State();
  const int p = Plot_Pattern_Number();
  const int n = points(p);
  const auto& a = job::Job().Arrays;
  const std::span<const float> txv = column(a.TXV, p), y = column(a.Y, p);
  const job::Pattern_Control& pc = job::Pattern(p);
  if (reflection_display(p)) {
    float lo = kHuge, hi = -kHuge, ymax = -kHuge;
    for (int i = 0; i < n; ++i) {
      lo = std::min(lo, txv[static_cast<std::size_t>(i)]);
      hi = std::max(hi, txv[static_cast<std::size_t>(i)]);
      ymax = std::max(ymax, y[static_cast<std::size_t>(i)]);
    }
    s.Plot_Xmin = lo - 0.02f;
    s.Plot_Xmax = hi + 0.02f;
    s.Plot_Ymin = 0.0f;
    s.Plot_Ymax = std::max(-1.0e10f, ymax);
    s.Plot_Offset = 0.08f * s.Plot_Ymax;
    return;
  }
  const int i1 = n > 0 ? tavelox::maths::Bisect_Table_N(txv, n, pc.Plot_Xmin) : 1;
  const int i2 = n > 0 ? tavelox::maths::Bisect_Table_N(txv, n, pc.Plot_Xmax) : 0;
  float lo = kHuge, hi = -kHuge, ymin = kHuge;
  for (int i = i1; i <= i2; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    lo = std::min(lo, txv[k]);
    hi = std::max(hi, txv[k]);
    ymin = std::min(ymin, y[k]);
  }
  float x_lo = std::min(1.0e10f, lo);
  float x_hi = std::max(-1.0e10f, hi);
  s.Plot_Ymin = std::max(0.0f, std::min(1.0e10f, ymin));
  const int nex = std::clamp(pc.Nex, 0, 30);
  for (int r = 0; r < nex; ++r) {
    const float el = pc.Excl_Low[static_cast<std::size_t>(r)], eh = pc.Excl_High[static_cast<std::size_t>(r)];
    if (x_lo >= el) x_lo = std::max(x_lo, eh);
    if (el <= x_hi && x_hi <= eh) x_hi = el;
  }
  s.Plot_Xmax = std::min(x_hi, pc.Plot_Xmax);
  s.Plot_Xmin = std::max(x_lo, pc.Plot_Xmin);
  float ymax = -1.0e10f;
  for (int i = i1; i <= i2; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    if (!excluded(pc, txv[k])) ymax = std::max(ymax, y[k]);
  }
  s.Plot_Ymax = ymax;
  s.Plot_Offset = 0.08f * (s.Plot_Ymax - s.Plot_Ymin);
}

void Set_Plot_Area() {
  const Windowed_State_Type& s = Windowed_State();
  if (s.Plot_Window < 1 || platform::ui::window_size(s.Plot_Window).width < 1) return;
  gfx::IGrSelect(gfx::kTargetWindow, s.Plot_Window);
  gfx::IGrArea(0, 0, 1, 1);
  gfx::IGrUnits(0, 0, 1, 1);
  gfx::IGrAreaClear();
  (void)graph_of_limits();
}

void Draw_Online_Plot(bool redraw) {
  Windowed_State_Type& s = Windowed_State();
  if (s.Plot_Window < 1) return;
  const platform::ui::WindowSize size = platform::ui::window_size(s.Plot_Window);
  if (size.width < 1 || size.height < 1) return;
  const auto& j = job::Job();
  const int p = Plot_Pattern_Number();
  const int n = points(p);
  const job::Pattern_Control& pc = job::Pattern(p);
  const auto& a = j.Arrays;
  const std::span<const float> txv = column(a.TXV, p), y = column(a.Y, p), yc = column(a.YC, p);
  const bool have_yc = yc.size() >= static_cast<std::size_t>(n);
  const float D = s.Plot_Ymin - 2.0f * s.Plot_Offset;
  // 1. The picture.
  if (s.Plot_Bitmap > 0) gfx::WBitmapDestroy(s.Plot_Bitmap);
  s.Plot_Bitmap = gfx::WBitmapCreate(size.width, size.height);
  gfx::IGrSelect(gfx::kTargetPicture, s.Plot_Bitmap);
  gfx::IGrArea(0, 0, 1, 1);
  gfx::IGrUnits(0, 0, 1, 1);
  gfx::IGrAreaClear();
  gfx::IGrPlotMode(gfx::DrawMode::Normal);
  gfx::IGrFillPattern(gfx::FillStyle::Outline);
  plot::Graph g = graph_of_limits();
  Plot_Work& w = work();
  const auto un = static_cast<std::size_t>(n);
  if (w.x.size() < un) {
    w.x.resize(un);
    w.y.resize(un);
    w.background.resize(un);
  }
  const std::span<const double> xs(w.x.data(), un), ys(w.y.data(), un);
  for (std::size_t i = 0; i < un; ++i) w.x[i] = txv[i];
  // 2. Observed points.
  for (std::size_t i = 0; i < un; ++i) w.y[i] = y[i];
  plot::DataStyle markers{plot::DataKind::Markers, gfx::Marker::Plus, 3, gfx::kRed};
  g.data_set(xs, ys, markers);
  const bool ticks = pc.Ipr >= 0 || j.Control.Cry == 0;
  if (reflection_display(p) && pc.Ipr >= 0) {
    // 3. Calculated and difference points, the base line.
    if (have_yc) {
      for (std::size_t i = 0; i < un; ++i) w.y[i] = yc[i];
      markers.colour = gfx::kBlack;
      g.data_set(xs, ys, markers);
      for (std::size_t i = 0; i < un; ++i) w.y[i] = static_cast<double>(y[i] - yc[i] + D);
      markers.colour = gfx::kBlue;
      g.data_set(xs, ys, markers);
    }
    gfx::IGrColourN(gfx::kBlue);
    g.line(s.Plot_Xmin, D, s.Plot_Xmax, D);
  } else {
    // 4. Profile display.
    for (std::size_t i = 0; i < un; ++i)
      w.background[i] = ticks ? static_cast<double>(pattern::Get_Point_Background(static_cast<int>(i) + 1, p)) : 0.0;
    const double with_bk = redraw ? 0.0 : 1.0;
    if (have_yc) {
      for (std::size_t i = 0; i < un; ++i) w.y[i] = static_cast<double>(yc[i]) + with_bk * w.background[i];
      g.data_set(xs, ys, {plot::DataKind::Line, gfx::Marker::Plus, 1, gfx::kBlack});
      for (std::size_t i = 0; i < un; ++i)
        w.y[i] = static_cast<double>(y[i] - yc[i]) - with_bk * w.background[i] + static_cast<double>(D);
      g.data_set(xs, ys, {plot::DataKind::Line, gfx::Marker::Plus, 1, gfx::kBlue});
    }
    if (ticks) {
      gfx::IGrColourN(gfx::kDarkGreen);
      const double G = static_cast<double>(s.Plot_Offset) / std::max(j.Control.Nph + 1, 4);
      int nref = 0;
      for (int k = 1; k <= job::kMaxPhases; ++k) nref += std::max(0, job::Phase_Pattern(k, p).Nrefl);
      nref = std::min<int>(nref, static_cast<int>(a.IREFS.extent(0)));
      const float zero = job::Global_Slot(p, job::global_slot::kZero).Value;
      const float sycos = job::Global_Slot(p, job::global_slot::kSyCos).Value,
                  sysin = job::Global_Slot(p, job::global_slot::kSySin).Value;
      const bool cos2 = pc.Job == 1 || pc.Job == 3 || pc.Ilo == 3 || pc.Ilo == -2;
      const bool have_refs = a.REFS.extent(0) >= static_cast<std::size_t>(nref) && a.REFS.extent(1) >= 4 &&
                             a.REFS.size() > 0 && a.IREFS.size() > 0;
      for (int r = 0; have_refs && r < nref; ++r) {
        const auto ur = static_cast<std::size_t>(r);
        const float x = a.REFS(ur, 1, static_cast<std::size_t>(p - 1));
        if (!(s.Plot_Xmin < x && x < s.Plot_Xmax)) continue;
        const int q = a.IREFS(ur, static_cast<std::size_t>(p - 1)) / (1 << 27);
        const int k = q >= 0 ? q : 8 - q;
        const int kk = std::clamp(k, 1, job::kMaxPhases);
        const float v = a.REFS(ur, 3, static_cast<std::size_t>(p - 1));
        float shift = 0.0f;
        if (pc.Uni == 1) {
          shift = job::Phase_Pattern(kk, p).Npr == 10 ? -zero : pc.Dtt2_Eff * v * v;
        } else if (pc.Uni == 2) {
          shift = v != 0.0f ? pc.Dtt2_Eff / (v * v) : 0.0f;
        } else if (pc.Uni == 0) {
          const float rad = x / 57.2958f;
          const auto& pp = j.Phase_Parameters;
          const float t = cos2 ? std::cos(rad) : std::cos(rad / 2.0f);
          shift = pp.slot(kk, p, 95).Value + (sysin + pp.slot(kk, p, 97).Value) * std::sin(rad) +
                  (sycos + pp.slot(kk, p, 96).Value) * t;
        }
        const double xt = static_cast<double>(x + zero + shift);
        g.line(xt, static_cast<double>(s.Plot_Ymin) - k * G, xt, static_cast<double>(s.Plot_Ymin) - (k + 2) * G);
      }
      // 4.5 Excluded regions.
      gfx::IGrColourN(gfx::kWhite);
      gfx::IGrFillPattern(gfx::FillStyle::Solid);
      const int nex = std::clamp(pc.Nex, 0, 30);
      for (int r = 0; r < nex; ++r) {
        const float lo = std::max(s.Plot_Xmin, pc.Excl_Low[static_cast<std::size_t>(r)]);
        const float hi = std::min(s.Plot_Xmax, pc.Excl_High[static_cast<std::size_t>(r)]);
        if (s.Plot_Xmin < hi && lo < s.Plot_Xmax)
          g.rectangle(lo, static_cast<double>(s.Plot_Ymin) - 3.0 * s.Plot_Offset, hi,
                      static_cast<double>(s.Plot_Ymax) + s.Plot_Offset);
      }
      gfx::IGrFillPattern(gfx::FillStyle::Outline);
    }
  }
  // 5. Frame and axes.
  gfx::IGrColourN(gfx::kBlack);
  g.frame();
  const Text_Size text = text_size(size);
  use_text_size(size, text.cell, text.cap);
  draw_axes(g, size, text, static_cast<double>(s.Plot_Ymin) - 3.0 * s.Plot_Offset);
  // 6. Titles.
  if (reflection_display(p) && pc.Ipr >= 0) {
    axis_titles(g, size, text, "sin(Theta)/Lambda", "Intensity (arb. units)");
  } else if (pc.Uni == 0) {
    axis_titles(g, size, text, "2Theta", "Intensity (arb. units)");
  } else if (pc.Uni == 1) {
    axis_titles(g, size, text, "TOF (usec)", "Intensity (arb. units)");
  } else if (pc.Uni == 2) {
    axis_titles(g, size, text, "Energy (KeV)", " ");
  }
  // 7. The status line.
  s.Plot_Status_Text = status_line(p, s.Plot_Cycle);
  const std::string_view status = tio::trim_right(s.Plot_Status_Text);
  // The status line is centred over the plotting area; one wider than the
  // room on both sides of that centre is drawn smaller, in proportion.
  const double status_width = gfx::canvas().text_width_pixels(status);
  const double centre = g.plot_to_pixel(0.5 * (g.units().x1 + g.units().x2), g.units().y1).x;
  const double room = 2.0 * std::min(centre, static_cast<double>(size.width - 1) - centre) - 8.0;
  if (status_width > room && status_width > 0.0) {
    const double k = room / status_width;
    use_text_size(size, text.cell * k, text.cap * k);
  }
  g.title(status);
  // 8. Shown.
  gfx::WBitmapPut(s.Plot_Bitmap, s.Plot_Window);
}

std::pair<double, double> Plot_Window_To_Units(int px, int py) {
  const Windowed_State_Type& s = Windowed_State();
  gfx::IGrSelect(gfx::kTargetWindow, s.Plot_Window);
  const plot::Graph g = graph_of_limits();
  const gfx::Point u = g.pixel_to_plot(px, py);
  return {u.x, u.y};
}

}  // namespace refine::windowed
