// The four kinds of generic graph, drawn into the current drawing target
// (the window's picture, or the hard copy for printing and export), and the
// window's title screen.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "foundations/core_version.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/plot/plot_charts.h"
#include "platform/plot/plot_graph.h"
#include "plot/views/generic/generic_state.h"
#include "plot/views/views_state.h"

namespace plot::views::generic {

namespace gfx = platform::gfx;
namespace pp = platform::plot;

namespace {

// Draws the curves held in the shared Generic_State, styled by Graph_Prefs, onto whatever canvas
// is current. Draw_Generic_Graph picks a drawing function from the plot type, and each of these
// starts from a wiped canvas in units of 0 to 1. The x-y graph and the histogram first work out
// their limits and map the frame to them, while the polar and pie charts draw in a smaller area
// and set the full one back afterwards. Titles and the key are placed in whole-window units, so
// the order of area and unit changes matters. Stored colours are cut to their low 24 bits.
gfx::Colour col(int c) { return static_cast<gfx::Colour>(c) & 0xFFFFFFu; }

// Type 1 and all numbers outside 2 to 7 give the cross.
gfx::Marker marker_of(int type) {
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

// Styles repeat when there are more curves than rows: curve kStyleRows uses row 0 again. The index
// must not be negative, as the remainder would then be negative too and wrap to a huge index.
const Curve_Style& style_of(int j) {
  return Graph_Prefs().Profile_Style[static_cast<std::size_t>(j % kStyleRows)];
}

// The canvas may still carry the mode, clipping, area and units of an earlier drawing, so all are
// set back before the wipe. The outline fill matters as well, since the frame is drawn with plain
// rectangles.
gfx::Canvas& cleared() {
  gfx::Canvas& c = gfx::canvas();
  c.set_mode(gfx::DrawMode::Normal);
  c.set_clip_to_area(false);
  c.set_area({0.0f, 0.0f, 1.0f, 1.0f});
  c.set_units({0.0, 0.0, 1.0, 1.0});
  c.clear(gfx::kWhite);
  c.set_fill(gfx::FillStyle::Outline);
  return c;
}

void set_text(gfx::Canvas& c, const Text_Setting& t) {
  c.set_colour(col(t.colour));
  c.set_char_size(Char_Width_From_Size(t.size), Char_Height_From_Size(t.size));
}

// Title, axis legends, frame and scales of the x-y graph and the histogram.
void decorations(pp::Graph& graph, bool axes_legends) {
  const Graph_Preferences& gp = Graph_Prefs();
  const Generic_Graphics_State& g = Generic_State();
  gfx::Canvas& w = graph.window_canvas();
  if (gp.Title.position != 1 && !g.Plot_Title.empty()) {
    set_text(w, gp.Title);
    // Position 1 hides the title; 2, 3 and 4 put it left, centred or right, lined up with the
    // frame edges at 0.15 and 0.85. Other values are pulled to the nearest end, so 0 acts as 2 and
    // 9 as 4.
    const int p = std::clamp(gp.Title.position, 2, 4);
    w.text(p == 2 ? 0.15 : p == 3 ? 0.5 : 0.85, 0.92, g.Plot_Title,
           p == 2 ? gfx::Align::Left : p == 3 ? gfx::Align::Centre : gfx::Align::Right);
  }
  // The polar and pie charts stop here with only their title.
  if (!axes_legends) return;
  set_text(w, gp.X_Title);
  if (gp.X_Title.position != 1) w.text(0.5, 0.05, g.Legend_X, gfx::Align::Centre);
  set_text(w, gp.Y_Title);
  if (gp.Y_Title.position != 1) w.text(0.04, 0.5, g.Legend_Y, gfx::Align::Centre, gfx::TextDirection::Up);
  set_text(w, gp.X_Scale);
  graph.plot_canvas();
  gfx::Canvas& pc = graph.window_canvas();
  pc.set_colour(col(gp.X_Scale.colour));
  graph.axes();
  // The frame, two pixels wide, in black.
  gfx::Canvas& fc = graph.window_canvas();
  fc.set_colour(gfx::kBlack);
  // The distance between two neighbouring pixels gives the size of one pixel in units, taken as
  // absolute because an axis may run the other way. On a target 1000 pixels wide px is 0.001, and
  // the second rectangle starts at 0.149.
  const gfx::Point one = fc.to_units(1.0, 1.0), zero = fc.to_units(0.0, 0.0);
  const double px = std::fabs(one.x - zero.x), py = std::fabs(one.y - zero.y);
  fc.rectangle(0.15, 0.15, 0.85, 0.85);
  fc.rectangle(0.15 - px, 0.15 - py, 0.85 + px, 0.85 + py);
}

// The key of all curves from 0.85 to 0.95 across and 0.5 to 0.85 up, when
// any curve asks for one.
void legend(gfx::Canvas& w, int n, bool bars) {
  const Generic_Graphics_State& g = Generic_State();
  // A single flag brings up the key for all n curves, not just for the one that asked.
  if (std::none_of(g.Show_Legend.begin(), g.Show_Legend.end(), [](bool b) { return b; }) || n <= 0) return;
  set_text(w, Graph_Prefs().Legend);
  // The preferred size is capped so that long keys stay within their narrow column.
  w.set_char_size(std::min(0.012f, Char_Width_From_Size(Graph_Prefs().Legend.size)),
                  std::min(0.024f, Char_Height_From_Size(Graph_Prefs().Legend.size)));
  // Each curve gets an equal share of the height. With 5 curves h is 0.07, the first row is
  // centred at 0.815 and the last at 0.535.
  const double h = 0.35 / std::max(n, 1);
  for (int j = 0; j < n; ++j) {
    const Curve_Style& st = style_of(j);
    const double y = 0.85 - h * (j + 0.5);
    w.set_colour(col(st.line_colour));
    if (bars) {
      w.set_fill(gfx::FillStyle::Solid);
      w.rectangle(0.86, y - h * 0.3, 0.88, y + h * 0.3);
      w.set_fill(gfx::FillStyle::Outline);
    } else {
      w.line(0.86, y, 0.89, y);
      if (g.Show_Marker[static_cast<std::size_t>(j)]) {
        w.set_colour(col(st.marker_colour));
        w.marker(0.875, y, marker_of(st.marker_type));
      }
    }
    w.set_colour(gfx::kBlack);
    w.text(0.895, y - 0.01, g.Legend_Text[static_cast<std::size_t>(j)]);
  }
}

// NaN and infinite values are passed over; one of them would otherwise spoil the scale for the
// whole graph.
void range(float v, double& lo, double& hi) {
  if (!std::isfinite(v)) return;
  lo = std::min(lo, static_cast<double>(v));
  hi = std::max(hi, static_cast<double>(v));
}
// Makes sure the range has a width, as a scale of zero width cannot be mapped. Limits that no
// value has touched are still inverted and become 0 to 1; a single value of 5 becomes 4.5 to 5.5.
void settle(double& lo, double& hi) {
  if (!(lo <= hi)) lo = 0, hi = 1;
  if (lo == hi) lo -= 0.5, hi += 0.5;
}

}  // namespace

Generic_Limits Generic_XY_Limits() {
  const Generic_Graphics_State& g = Generic_State();
  const int n = std::min(g.N_Plots, kMaxCurves);
  // Inverted limits, so the first finite value replaces both ends.
  double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < std::min(g.N_Points[static_cast<std::size_t>(j)], g.Rows); ++i) {
      range(g.x(i, j), x0, x1);
      range(g.y(i, j), y0, y1);
    }
  settle(x0, x1);
  settle(y0, y1);
  // Widens both ends by the largest deviation of any curve, including curves that show no bars.
  // Values from 2 to 8 with a largest sigma of 0.5 give 1.5 to 8.5.
  if (std::any_of(g.Show_Errbar.begin(), g.Show_Errbar.end(), [](bool b) { return b; })) {
    double smax = 0;
    for (float s : g.Curve_Sigma)
      if (std::isfinite(s)) smax = std::max(smax, static_cast<double>(std::fabs(s)));
    y0 -= smax;
    y1 += smax;
  }
  return {x0, x1, y0, y1};
}

Generic_Limits Generic_Histogram_Limits() {
  const Generic_Graphics_State& g = Generic_State();
  // The lower y limit starts at 0 rather than infinity, so the scale includes the line the bars
  // stand on: values 3 to 9 give 0 to 9.
  double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = 0.0, y1 = -x0;
  for (float v : g.Curve_X) range(v, x0, x1);
  for (float v : g.Curve_Y) range(v, y0, y1);
  settle(x0, x1);
  settle(y0, y1);
  return {x0, x1, y0, y1};
}

void Draw_Generic_XY() {
  const Generic_Graphics_State& g = Generic_State();
  gfx::Canvas& c = cleared();
  const int n = std::min(g.N_Plots, kMaxCurves);
  const Generic_Limits lim = Generic_XY_Limits();
  const double x0 = lim.x0, x1 = lim.x1, y0 = lim.y0, y1 = lim.y1;
  pp::Graph graph(c);
  graph.set_units(x0, x1, y0, y1);
  decorations(graph, true);
  std::vector<double> xs, ys;
  for (int j = 0; j < n; ++j) {
    const std::size_t jj = static_cast<std::size_t>(j);
    const Curve_Style& st = style_of(j);
    // Each curve has Rows places in the shared arrays, so a larger count would read into the next
    // curve.
    const int np = std::min(g.N_Points[jj], g.Rows);
    xs.resize(static_cast<std::size_t>(np));
    ys.resize(static_cast<std::size_t>(np));
    for (int i = 0; i < np; ++i) xs[static_cast<std::size_t>(i)] = g.x(i, j), ys[static_cast<std::size_t>(i)] = g.y(i, j);
    gfx::Canvas& pc = graph.plot_canvas();
    // A curve loses its line when it is marked as scatter or its style number is negative; one
    // point alone makes no line.
    if (!g.Scatter_Only[jj] && st.line_style >= 0 && np >= 2) {
      pc.set_colour(col(st.line_colour));
      pc.polyline(xs, ys);
    }
    // Scatter curves get markers even without the marker flag, since they would otherwise show
    // nothing.
    if (g.Show_Marker[jj] || g.Scatter_Only[jj]) {
      pc.set_colour(col(st.marker_colour));
      pc.set_marker_size(std::max(3, st.marker_size));
      pc.markers(xs, ys, marker_of(st.marker_type));
    }
    if (g.Show_Errbar[jj]) {
      // A bar of plus and minus one sigma, as in the main graph.
      pc.set_colour(col(st.line_colour));
      for (int i = 0; i < np; ++i) {
        const double s = g.sigma(i, j);
        pc.line(xs[static_cast<std::size_t>(i)], ys[static_cast<std::size_t>(i)] - s, xs[static_cast<std::size_t>(i)],
                ys[static_cast<std::size_t>(i)] + s);
      }
    }
  }
  legend(graph.window_canvas(), n, false);
}

void Draw_Generic_Histogram() {
  const Generic_Graphics_State& g = Generic_State();
  gfx::Canvas& c = cleared();
  const int n = std::min(g.N_Plots, kMaxCurves);
  const Generic_Limits lim = Generic_Histogram_Limits();
  const double x0 = lim.x0, x1 = lim.x1, y0 = lim.y0, y1 = lim.y1;
  int longest = 0;
  for (int j = 0; j < n; ++j) longest = std::max(longest, std::min(g.N_Points[static_cast<std::size_t>(j)], g.Rows));
  pp::Graph graph(c);
  graph.set_units(x0, x1, y0, y1);
  // Bars side by side: one slot per value index, one bar per curve in it.
  if (longest > 0 && n > 0) {
    gfx::Canvas& pc = graph.plot_canvas();
    // A slot is 10% gap, 80% bars and 10% gap. With x from 0 to 10, 5 values and 2 curves, slot is
    // 2 and bar 0.8, so value 1 of curve 1 runs from 3.0 to 3.8 within the slot from 2 to 4.
    const double slot = (x1 - x0) / longest, bar = slot * 0.8 / n;
    pc.set_fill(gfx::FillStyle::Solid);
    for (int j = 0; j < n; ++j) {
      pc.set_colour(col(style_of(j).line_colour));
      for (int i = 0; i < longest; ++i) {
        // Curves shorter than the longest count as 0 past their end, and no bar is drawn for 0.
        const double h = i < g.N_Points[static_cast<std::size_t>(j)] ? g.y(i, j) : 0.0;
        const double a = x0 + slot * (i + 0.1) + bar * j;
        if (h != 0.0) pc.rectangle(a, std::max(0.0, y0), a + bar, h);
      }
    }
    // Must come before the decorations: a frame drawn with solid fill would cover the bars.
    pc.set_fill(gfx::FillStyle::Outline);
  }
  decorations(graph, true);
  legend(graph.window_canvas(), n, true);
}

void Draw_Generic_Polar() {
  const Generic_Graphics_State& g = Generic_State();
  gfx::Canvas& c = cleared();
  const int n = std::min(g.N_Plots, kMaxCurves);
  double rmax = 0;
  // Absolute values, because a negative radius is drawn on the opposite side and needs the same
  // room.
  for (float v : g.Curve_X)
    if (std::isfinite(v)) rmax = std::max(rmax, static_cast<double>(std::fabs(v)));
  pp::Graph graph(c);
  decorations(graph, false);
  c.set_area({0.1f, 0.1f, 0.8f, 0.8f});
  pp::PolarStyle ps;
  ps.r_max = rmax > 0 ? rmax : 1.0;
  ps.text_colour = col(Graph_Prefs().X_Title.colour);
  std::vector<double> angles, radii;
  // Each point as (radius, angle in degrees); the grid once, then each curve's markers.
  pp::polar_graph(c, angles, radii, ps);
  for (int j = 0; j < n; ++j) {
    const Curve_Style& st = style_of(j);
    c.set_colour(col(st.marker_colour));
    c.set_marker_size(std::max(3, st.marker_size));
    for (int i = 0; i < std::min(g.N_Points[static_cast<std::size_t>(j)], g.Rows); ++i) {
      // x is the radius and y the angle in degrees: (2, 90) lands at (0, 2). The markers rely on
      // the units that polar_graph has left on the canvas.
      const double r = g.x(i, j), a = g.y(i, j) * std::numbers::pi / 180.0;
      if (std::isfinite(r) && std::isfinite(a)) c.marker(r * std::cos(a), r * std::sin(a), marker_of(st.marker_type));
    }
  }
  // The key's positions count from 0 to 1 over the whole window, so area and units go back first.
  c.set_area({0.0f, 0.0f, 1.0f, 1.0f});
  c.set_units({0.0, 0.0, 1.0, 1.0});
  legend(c, n, false);
}

void Draw_Generic_Pie() {
  const Generic_Graphics_State& g = Generic_State();
  gfx::Canvas& c = cleared();
  pp::Graph graph(c);
  decorations(graph, false);
  if (g.N_Plots < 1 || g.Rows < 1) return;
  // One slice per point of the first curve. The cap is needed because each slice takes its label
  // from Legend_Text, which is otherwise indexed by curve.
  const int np = std::min({g.N_Points[0], g.Rows, kMaxCurves});
  std::vector<double> values;
  std::vector<gfx::Colour> colours;
  std::vector<std::string> labels;
  // Any legend flag turns on both the labels and the percentages for all slices.
  const bool keyed = std::any_of(g.Show_Legend.begin(), g.Show_Legend.end(), [](bool b) { return b; });
  for (int i = 0; i < np; ++i) {
    values.push_back(g.y(i, 0));
    colours.push_back(col(style_of(i).line_colour));
    labels.push_back(keyed ? g.Legend_Text[static_cast<std::size_t>(i)] : std::string());
  }
  c.set_area({0.2f, 0.2f, 0.8f, 0.8f});
  set_text(c, Graph_Prefs().Legend);
  pp::PieStyle st;
  st.start = 90.0;
  st.percentages = keyed;
  pp::pie_graph(c, values, colours, labels, st);
  c.set_area({0.0f, 0.0f, 1.0f, 1.0f});
  c.set_units({0.0, 0.0, 1.0, 1.0});
}

// The data reader stores the type as its first five letters in lower case, so "POLYLINE" arrives
// as "polyl". An unknown type returns false and leaves the canvas untouched, without even the
// wipe.
bool Draw_Generic_Graph() {
  const std::string& t = Generic_State().Plot_Type;
  if (t == "polyl" || t == "scatt") Draw_Generic_XY();
  else if (t == "histo") Draw_Generic_Histogram();
  else if (t == "polar") Draw_Generic_Polar();
  else if (t == "piech") Draw_Generic_Pie();
  else return false;
  return true;
}

void Draw_Generic_Title_Screen() {
  gfx::Canvas& c = cleared();
  c.set_colour(gfx::kBlue);
  c.set_char_size(0.05f, 0.07f);
  // Each text is lowered by half its character height, here 0.07 / 2 = 0.035, so that it is
  // centred on the stated level.
  c.text(0.5, 0.6 - 0.035, "vellumar", gfx::Align::Centre);
  c.set_char_size(0.02f, 0.04f);
  c.text(0.5, 0.5 - 0.02, "Generic Graphics Mode", gfx::Align::Centre);
  c.set_char_size(0.015f, 0.03f);
  c.text(0.5, 0.2 - 0.015, std::string("Version ") + std::string(tavelox::kSuiteVersion), gfx::Align::Centre);
}

}  // namespace plot::views::generic
