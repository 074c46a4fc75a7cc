// The 3-D line graph, the 3-D surface and the 2-D contour map, each drawn
// into a new plot picture of the main plot's state and then put into the
// main window. Work buffers are kept between drawings (turning the 3-D
// graph redraws it on every mouse move).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/gfx/gfx_kit.h"
#include "platform/plot/plot_contour.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/views/contour/contour_data.h"
#include "plot/views/contour/contour_map.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"

namespace plot::views::contour {

namespace gfx = platform::gfx;
namespace pp = platform::plot;
namespace pt = plot::profile_tools;

Multi_Graph_Preferences::Multi_Graph_Preferences() {
  // A blue-to-red ramp of the custom levels.
  for (int i = 0; i < 20; ++i) {
    const int r = 255 * i / 19, b = 255 - r;
    Contour_Custom_Colours[static_cast<std::size_t>(i)] = colour_of(r, 64, b);
  }
  const std::array<int, 12> lines{colour_of(255, 0, 0),   colour_of(0, 0, 255),   colour_of(0, 160, 0),
                                  colour_of(255, 0, 255), colour_of(0, 160, 160), colour_of(160, 160, 0),
                                  colour_of(0, 0, 0),     colour_of(255, 128, 0), colour_of(128, 0, 255),
                                  colour_of(0, 96, 0),    colour_of(128, 64, 0),  colour_of(96, 96, 96)};
  Line_Colours = lines;
}

Multi_Graph_Preferences& Multi_Prefs() {
  static Multi_Graph_Preferences prefs;
  return prefs;
}

int Contour_Level_Count(int levels) noexcept { return std::clamp(levels, 4, 20) / 4 * 4; }
int Contour_Granularity_Of(int granularity) noexcept { return std::clamp(granularity, 3, 50); }

std::vector<std::string> Contour_Key_Labels(int n) {
  std::vector<std::string> out;
  for (int k = 1; k <= n; ++k) {
    std::string s = std::to_string(k);
    if (k == 1) s += " Min";
    if (k == n && n > 1) s += " Max";
    out.push_back(s.substr(0, 8));
  }
  return out;
}

namespace {

gfx::Colour col(int c) { return static_cast<gfx::Colour>(c) & 0xFFFFFFu; }

gfx::Colour blend(int a, int b, double f) {
  auto ch = [&](int shift) {
    const int ca = (a >> shift) & 255, cb = (b >> shift) & 255;
    return static_cast<int>(std::lround(ca + (cb - ca) * f));
  };
  return gfx::rgb(ch(0), ch(8), ch(16));
}

// A new plot picture selected as target, the frame's units over all of it.
gfx::Canvas& new_picture(int background) {
  Plot_State& ps = Plot();
  if (!gfx::hard_copy_active()) {
    if (ps.Plot_Bitmap != 0) gfx::WBitmapDestroy(ps.Plot_Bitmap);
    ps.Plot_Bitmap = gfx::WBitmapCreate(ps.Pixel_Width, ps.Pixel_Height);
    gfx::IGrSelect(gfx::kTargetPicture, ps.Plot_Bitmap);
  }
  gfx::Canvas& c = gfx::canvas();
  c.set_mode(gfx::DrawMode::Normal);
  c.set_clip_to_area(false);
  c.set_area({0.0f, 0.0f, 1.0f, 1.0f});
  c.set_units({0.0, 0.0, Graph_Frame::Width, Graph_Frame::Height});
  c.clear(col(background));
  c.set_fill(gfx::FillStyle::Outline);
  return c;
}

void show_picture() {
  Plot_State& ps = Plot();
  if (!gfx::hard_copy_active()) gfx::WBitmapPut(ps.Plot_Bitmap, ps.Window, 0, 0);
}

float norm_rotation(float r) {
  if (r >= 360.0f || r <= -360.0f) return 0.0f;
  return r < 0.0f ? r + 360.0f : r;
}
float norm_elevation(float e) { return std::clamp(e, 0.0f, 45.0f); }

// The oblique view of a unit box: a (0..1 along the first horizontal axis),
// b (0..1 along the second), h (0..1 up) onto frame units of the graph area.
struct Box_View {
  double cr = 1, sr = 0, ce = 1, se = 0;
  Box_View(float rotation, float elevation) {
    const double r = rotation * std::numbers::pi / 180.0, e = elevation * std::numbers::pi / 180.0;
    cr = std::cos(r), sr = std::sin(r), ce = std::cos(e), se = std::sin(e);
  }
  gfx::Point at(double a, double b, double h) const {
    const double u = a - 0.5, v = b - 0.5;
    const double sx = u * cr - v * sr;
    const double depth = u * sr + v * cr;
    const double sy = (h - 0.5) * ce * 0.9 + depth * se;
    // The box fits in +-0.71 across and +-0.8 up.
    return {600.0 + sx * (Graph_Frame::X1 - Graph_Frame::X0) / 1.45,
            400.0 + sy * (Graph_Frame::Y1 - Graph_Frame::Y0) / 1.7};
  }
};

std::string number(double v, double step) {
  char buf[32];
  const int decimals = step >= 1 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
  if (std::fabs(v) < step * 1e-6) v = 0;
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Ticks and numbers along a box edge from p(0) to p(1), values lo..hi.
template <class P>
void box_scale(gfx::Canvas& c, double lo, double hi, P p, double dx, double dy) {
  const double step = pp::tick_step(lo, hi, 5);
  if (!(step > 0)) return;
  for (double v : pp::axis_ticks(lo, hi, 5)) {
    const double f = (v - lo) / (hi - lo);
    const gfx::Point q = p(f);
    c.line(q.x, q.y, q.x + dx * 0.4, q.y + dy * 0.4);
    c.text(q.x + dx, q.y + dy - 6, number(v, step), gfx::Align::Centre);
  }
}

void box_edges(gfx::Canvas& c, const Box_View& view) {
  auto seg = [&](double a0, double b0, double h0, double a1, double b1, double h1) {
    const gfx::Point p = view.at(a0, b0, h0), q = view.at(a1, b1, h1);
    c.line(p.x, p.y, q.x, q.y);
  };
  for (double h : {0.0, 1.0}) {
    seg(0, 0, h, 1, 0, h);
    seg(1, 0, h, 1, 1, h);
    seg(1, 1, h, 0, 1, h);
    seg(0, 1, h, 0, 0, h);
  }
  seg(0, 0, 0, 0, 0, 1);
}

struct Work {
  std::vector<double> xs, ys, grid;
  std::vector<double> column_x, row_y;  // the map's grid values
  std::vector<double> levels;
  std::vector<gfx::Colour> colours;
  std::vector<pp::ContourPen> pens;
  // 3-D lines, one profile: 1 where a point is surely drawn; the order keys
  // of the intensities for the lowest and for the highest of a bucket.
  std::vector<std::uint8_t> inside;
  std::vector<std::int32_t> low_key, high_key;
};

// An integer of the same order as the finite intensities (both zeros the
// same), and the keys of the points not drawn, beyond every intensity's.
std::int32_t order_key(float y) noexcept {
  const auto s = std::bit_cast<std::int32_t>(y + 0.0f);
  return s ^ ((s >> 31) & 0x7FFFFFFF);
}
constexpr std::int32_t kNoLow = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kNoHigh = std::numeric_limits<std::int32_t>::min();
Work& work() {
  static Work w;
  return w;
}

void minmax(const std::vector<float>& v, double& lo, double& hi) {
  lo = std::numeric_limits<double>::infinity();
  hi = -lo;
  for (float f : v)
    if (std::isfinite(f)) lo = std::min(lo, static_cast<double>(f)), hi = std::max(hi, static_cast<double>(f));
  if (!(lo <= hi)) lo = 0, hi = 1;
  if (lo == hi) hi = lo + 1;
}

// The coordinates of a grid's first and last row (or column): the axis's
// own ends, so that falling temperatures put the first profile at the top;
// the range lo..hi when they do not span one.
void grid_ends(const std::vector<float>& v, double lo, double hi, double& first, double& last) {
  first = lo;
  last = hi;
  if (v.empty() || !std::isfinite(v.front()) || !std::isfinite(v.back()) || v.front() == v.back()) return;
  first = v.front();
  last = v.back();
}

// The map's columns and rows at their own values (uneven temperatures,
// logarithmic time-of-flight bins); an axis whose values are not monotonic
// keeps the even spacing between its ends.
void use_grid_values(pp::Grid& g, const Contour_Data_Type& d, Work& w) {
  w.column_x.assign(d.Contour_X.begin(), d.Contour_X.end());
  w.row_y.assign(d.Contour_Y.begin(), d.Contour_Y.end());
  pp::Grid trial = g;
  trial.xs = w.column_x;
  if (trial.valid()) g.xs = w.column_x;
  trial = g;
  trial.ys = w.row_y;
  if (trial.valid()) g.ys = w.row_y;
}

void set_text(gfx::Canvas& c, const Text_Look& t) {
  c.set_colour(col(t.colour));
  c.set_char_size(Char_Width_From_Size(t.size), Char_Height_From_Size(t.size));
}

}  // namespace

void Plot_Graph3D(int count, float x_from, float x_to, float y_from, float y_to, float rotation, float elevation) {
  const Multi_Graph_Preferences& mp = Multi_Prefs();
  pt::Profile_Table_Type& t = pt::Profile_Table();
  count = std::clamp(count, 0, t.nperfiles);
  gfx::Canvas& c = new_picture(mp.Graph3D_Background);
  const Box_View view(norm_rotation(rotation), norm_elevation(elevation));
  const double ps_width = Plot().Pixel_Width;
  std::size_t nmin = count > 0 ? std::numeric_limits<std::size_t>::max() : 0;
  for (int k = 1; k <= count; ++k) {
    const auto& m = t.Mono(k);
    nmin = std::min({nmin, static_cast<std::size_t>(std::max(m.Npts, 0)), m.X.size(), m.Y.size()});
  }
  c.set_colour(gfx::kBlack);
  c.set_char_size(0.013333f, 0.04f);
  box_edges(c, view);
  c.text(600.0, 740.0, mp.Graph3D_Title.trimmed(), gfx::Align::Centre);
  const double xr = x_to - x_from, yr = y_to - y_from;
  const double pr = count > 1 ? count - 1 : 1;
  // x axis along the first horizontal edge, intensity up the corner post.
  if (xr != 0)
    box_scale(c, x_from, x_to, [&](double f) { return view.at(f, 0, 0); }, 0, -26);
  if (yr != 0)
    box_scale(c, y_from, y_to, [&](double f) { return view.at(0, 0, f); }, -40, 0);
  const gfx::Point xt = view.at(0.5, -0.25, 0), pt_ = view.at(1.2, 0.5, 0), it = view.at(-0.2, 0, 0.5);
  c.text(xt.x, xt.y - 30, Xspace_Vars().Xaxis_Title.trimmed(), gfx::Align::Centre);
  c.text(pt_.x, pt_.y, "Patterns", gfx::Align::Centre);
  c.text(it.x - 40, it.y, "Intensity (arb. units)", gfx::Align::Centre, gfx::TextDirection::Up);
  if (xr != 0 && yr != 0 && nmin > 0) {
    Work& w = work();
    w.inside.resize(nmin);
    w.low_key.resize(nmin);
    w.high_key.resize(nmin);
    // The quick inside test in single precision needs a finite, nonzero
    // reciprocal of the range; its margin is far above its rounding.
    constexpr float kMargin = 1e-5f;
    constexpr float kFloatMax = std::numeric_limits<float>::max();
    const float inv_xr = static_cast<float>(1.0 / xr);
    const bool quick = std::isfinite(inv_xr) && inv_xr != 0.0f;
    for (int k = 1; k <= count; ++k) {
      const auto& m = t.Mono(k);
      c.set_colour(col(mp.Line_Colours[static_cast<std::size_t>((k - 1) % 12)]));
      const double b = (k - 1) / pr;
      w.xs.clear();
      w.ys.clear();
      auto flush = [&] {
        if (w.xs.size() >= 2) c.polyline(w.xs, w.ys);
        w.xs.clear();
        w.ys.clear();
      };
      // Points closer than two pixels along the line are taken in buckets:
      // the lowest and the highest of each, in their order, so every peak
      // stays and the work per line is bounded by its length on screen.
      const gfx::Point p0 = view.at(0, b, 0), p1 = view.at(1, b, 0);
      const double pixels = std::hypot(p1.x - p0.x, p1.y - p0.y) * ps_width / Graph_Frame::Width;
      const std::size_t bucket = std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<double>(nmin) / std::max(1.0, pixels / 2.0)));
      const float* const xv = m.X.data();
      const float* const yv = m.Y.data();
      // A point is drawn when its abscissa lies in the range (0..1 along the
      // box) and its intensity is finite. The quick test by the reciprocal
      // keeps a margin, so it never passes a point the exact quotient would
      // refuse; the few it leaves out (the ends of the range, breaks) are
      // decided by the exact quotient. A drawn point's intensity becomes an
      // integer key of the same order (-0 taken as +0), so that the extremes
      // of a bucket are found by integer minima and maxima; a point not
      // drawn gets the key no intensity has.
      std::uint8_t* const inside = w.inside.data();
      std::int32_t* const low_key = w.low_key.data();
      std::int32_t* const high_key = w.high_key.data();
      if (quick) {
        for (std::size_t i = 0; i < nmin; ++i) {
          const float a = (xv[i] - x_from) * inv_xr;
          inside[i] = static_cast<std::uint8_t>((a >= kMargin) & (a <= 1.0f - kMargin) &
                                                (std::fabs(yv[i]) <= kFloatMax));
        }
      } else {
        std::fill(inside, inside + nmin, std::uint8_t{0});
      }
      for (std::size_t i = 0; i < nmin; ++i) {
        const std::int32_t key = order_key(yv[i]);
        const std::int32_t in = -static_cast<std::int32_t>(inside[i]);  // all ones or zero
        low_key[i] = (key & in) | (kNoLow & ~in);
        high_key[i] = (key & in) | (kNoHigh & ~in);
      }
      for (std::size_t i = 0; i < nmin; ++i) {
        const void* z = std::memchr(inside + i, 0, nmin - i);
        if (z == nullptr) break;
        i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(z) - inside);
        const double a = (xv[i] - x_from) / xr;
        const bool in = a >= 0.0 && a <= 1.0 && std::isfinite(yv[i]);
        low_key[i] = in ? order_key(yv[i]) : kNoLow;
        high_key[i] = in ? order_key(yv[i]) : kNoHigh;
      }
      auto put = [&](std::size_t i) {
        const double h = std::clamp((yv[i] - y_from) / yr, 0.0, 1.0);
        const gfx::Point p = view.at((xv[i] - x_from) / xr, b, h);
        w.xs.push_back(p.x);
        w.ys.push_back(p.y);
      };
      for (std::size_t i0 = 0; i0 < nmin; i0 += bucket) {
        const std::size_t i1 = std::min(nmin, i0 + bucket);
        std::int32_t kl = kNoLow, kh = kNoHigh;
        for (std::size_t i = i0; i < i1; ++i) {
          kl = std::min(kl, low_key[i]);
          kh = std::max(kh, high_key[i]);
        }
        if (kl == kNoLow) {
          // No point of the bucket is drawn: a single point breaks the line.
          if (bucket == 1) flush();
          continue;
        }
        // The first lowest and the first highest, in their order.
        std::size_t lo = i0, hi = i0;
        while (low_key[lo] != kl) ++lo;
        while (high_key[hi] != kh) ++hi;
        put(std::min(lo, hi));
        if (lo != hi) put(std::max(lo, hi));
      }
      flush();
    }
  }
  c.set_colour(gfx::kBlack);
  show_picture();
}

void Plot_Graph3DSurf(float rotation, float elevation) {
  const Multi_Graph_Preferences& mp = Multi_Prefs();
  const Contour_Data_Type& d = Contour_Data();
  gfx::Canvas& c = new_picture(mp.Surface_Background);
  if (d.Built && d.nx() >= 2 && d.ny() >= 2) {
    Work& w = work();
    w.grid.assign(d.Contour_Z.begin(), d.Contour_Z.end());
    double x0, x1, y0, y1, z0, z1;
    minmax(d.Contour_X, x0, x1);
    minmax(d.Contour_Y, y0, y1);
    minmax(d.Contour_Z, z0, z1);
    pp::Grid g{d.nx(), d.ny(), w.grid, x0, x1, y0, y1};
    pp::SurfaceStyle st;
    st.azimuth = norm_rotation(rotation);
    st.elevation = norm_elevation(elevation);
    st.mesh_colour = col(mp.Surface_Lattice);
    const int bands = mp.Surface_Type == 1 ? 12 : mp.Surface_Type == 3 ? 8 : mp.Surface_Type == 4 ? 24 : 0;
    if (bands > 0) {
      for (int k = 1; k < bands; ++k) st.levels.push_back(z0 + (z1 - z0) * k / bands);
      for (int k = 0; k < bands; ++k)
        st.colours.push_back(blend(mp.Surface_Min_Z, mp.Surface_Max_Z, static_cast<double>(k) / (bands - 1)));
    }
    if (mp.Surface_Type == 1) st.pens.assign(1, pp::ContourPen{gfx::rgb(128, 128, 128), 1});
    st.mesh = mp.Surface_Type != 4;
    st.fill = mp.Surface_Type == 2 ? col(mp.Surface_Min_Z) : gfx::kWhite;
    c.set_area({static_cast<float>(Graph_Frame::Left), static_cast<float>(Graph_Frame::Bottom),
                static_cast<float>(Graph_Frame::Right), static_cast<float>(Graph_Frame::Top)});
    pp::draw_surface(c, g, st);
    c.set_area({0.0f, 0.0f, 1.0f, 1.0f});
    c.set_units({0.0, 0.0, Graph_Frame::Width, Graph_Frame::Height});
    c.set_colour(gfx::kBlack);
    c.set_char_size(0.011f, 0.025f);
    char buf[96];
    std::snprintf(buf, sizeof buf, "X %.4g .. %.4g   Y %.4g .. %.4g   Intensity %.4g .. %.4g", x0, x1, y0, y1, z0, z1);
    c.text(600.0, 40.0, buf, gfx::Align::Centre);
    c.set_char_size(0.013f, 0.03f);
    c.text(600.0, 80.0, std::string(Xspace_Vars().Xaxis_Title.trimmed()) + "  /  " +
                            std::string(d.Contour_Y_Title.trimmed()) + "  /  Intensity (arb. units)",
           gfx::Align::Centre);
  }
  c.set_colour(gfx::kBlue);
  c.set_char_size(0.02f, 0.04f);
  c.text(600.0, 740.0, mp.Surface_Title.trimmed(), gfx::Align::Centre);
  show_picture();
}

platform::gfx::Colour Preference_Colour(int c) noexcept { return col(c); }

void Correct_Custom_Levels(Multi_Graph_Preferences& mp) noexcept {
  if (mp.Contour_Type != 5) return;
  mp.Contour_Levels = Contour_Level_Count(mp.Contour_Levels);
  mp.Contour_Granularity = Contour_Granularity_Of(mp.Contour_Granularity);
}

void Draw_Contour_Map(pp::Graph& graph, const pp::Grid& g, double z0, double z1, const Multi_Graph_Preferences& mp,
                      const Contour_Key_Place& key, Contour_Map_Work& w) {
  const int type = mp.Contour_Type;
  if (type < 1 || type > 5) return;
  w.levels.clear();
  w.colours.clear();
  w.pens.clear();
  if (type <= 2) {
    // Fine: ten thin levels; gross: five heavy ones.
    const int n = type == 1 ? 10 : 5;
    for (int k = 1; k <= n; ++k) {
      w.levels.push_back(z0 + (z1 - z0) * k / (n + 1));
      w.pens.push_back({blend(mp.Contour_Min_Z, mp.Contour_Max_Z, (k - 1.0) / (n - 1)), type == 1 ? 1 : 3});
    }
    pp::draw_contours(graph, g, w.levels, w.pens);
    return;
  }
  if (type <= 4) {
    // Granulated: eight bands coloured pixel by pixel; smooth: 32 bands as polygons.
    const int n = type == 3 ? 8 : 32;
    for (int k = 1; k < n; ++k) w.levels.push_back(z0 + (z1 - z0) * k / n);
    for (int k = 0; k < n; ++k)
      w.colours.push_back(blend(mp.Contour_Min_Z, mp.Contour_Max_Z, static_cast<double>(k) / (n - 1)));
    pp::fill_bands(graph, g, w.levels, w.colours, type == 3 ? pp::BandDrawing::Sampled : pp::BandDrawing::Polygons);
    return;
  }
  const int n = std::clamp(mp.Contour_Levels, 1, static_cast<int>(mp.Contour_Custom_Colours.size()));
  for (int k = 1; k < n; ++k) w.levels.push_back(z0 + (z1 - z0) * k / n);
  for (int k = 0; k < n; ++k) w.colours.push_back(col(mp.Contour_Custom_Colours[static_cast<std::size_t>(k)]));
  pp::fill_bands(graph, g, w.levels, w.colours, pp::BandDrawing::Sampled);
  // The key: one box per level from the bottom up, labelled 1 Min .. N Max.
  gfx::Canvas& wc = graph.window_canvas();
  wc.set_area({0.0f, 0.0f, 1.0f, 1.0f});
  wc.set_units({0.0, 0.0, Graph_Frame::Width, Graph_Frame::Height});
  const std::vector<std::string> labels = Contour_Key_Labels(n);
  const double h = (key.y1 - key.y0) / n;
  const float s = static_cast<float>(mp.Y_Scale.size) / 1000.0f;
  wc.set_char_size(0.8f * s, 1.6f * s);
  for (int k = 0; k < n; ++k) {
    const double yb = key.y0 + k * h;
    wc.set_colour(w.colours[static_cast<std::size_t>(k)]);
    wc.set_fill(gfx::FillStyle::Solid);
    wc.rectangle(key.x, yb, key.x + 30.0, yb + h);
    wc.set_fill(gfx::FillStyle::Outline);
    wc.set_colour(gfx::kBlack);
    wc.rectangle(key.x, yb, key.x + 30.0, yb + h);
    wc.set_colour(col(mp.Y_Scale.colour));
    wc.text(key.x + 36.0, yb + h / 2 - 6, labels[static_cast<std::size_t>(k)]);
  }
}

namespace {
// The map's vectors, kept between drawings.
Contour_Map_Work& map_work() {
  static Contour_Map_Work w;
  return w;
}
}  // namespace

void Plot_Graph2DContour(float x_from, float x_to, int first, int last) {
  Plot_State& ps = Plot();
  Multi_Graph_Preferences& mp = Multi_Prefs();
  Contour_Data_Type& d = Contour_Data();
  ps.Drawn_Xmin = x_from;
  ps.Drawn_Xmax = x_to;
  d.Contour_Drawn_First = first;
  d.Contour_Drawn_Last = last;
  gfx::Canvas& c = new_picture(mp.Contour_Background);
  c.set_colour(col(mp.Contour_Foreground));
  c.set_fill(gfx::FillStyle::Solid);
  c.rectangle(Graph_Frame::X0, Graph_Frame::Y0, Graph_Frame::X1, Graph_Frame::Y1);
  c.set_fill(gfx::FillStyle::Outline);
  double x0 = 0, x1 = 1, y0 = 0, y1 = 1, z0 = 0, z1 = 1;
  const bool have = d.Built && d.nx() >= 2 && d.ny() >= 2;
  if (have) {
    minmax(d.Contour_X, x0, x1);
    minmax(d.Contour_Y, y0, y1);
    minmax(d.Contour_Z, z0, z1);
  }
  pp::Graph graph(c);
  graph.set_plot_area(static_cast<float>(Graph_Frame::Left), static_cast<float>(Graph_Frame::Bottom),
                      static_cast<float>(Graph_Frame::Right), static_cast<float>(Graph_Frame::Top));
  graph.set_units(x0, x1, y0, y1);
  Work& w = work();
  const int type = mp.Contour_Type;
  Correct_Custom_Levels(mp);
  if (have && type >= 1 && type <= 5) {
    w.grid.assign(d.Contour_Z.begin(), d.Contour_Z.end());
    double gx0, gx1, gy0, gy1;
    grid_ends(d.Contour_X, x0, x1, gx0, gx1);
    grid_ends(d.Contour_Y, y0, y1, gy0, gy1);
    pp::Grid g{d.nx(), d.ny(), w.grid, gx0, gx1, gy0, gy1};
    use_grid_values(g, d, w);
    Contour_Map_Work& mw = map_work();
    Draw_Contour_Map(graph, g, z0, z1, mp, {1040.0, Graph_Frame::Y0, Graph_Frame::Y1}, mw);
  }
  gfx::Canvas& fc = graph.window_canvas();
  fc.set_area({0.0f, 0.0f, 1.0f, 1.0f});
  fc.set_units({0.0, 0.0, Graph_Frame::Width, Graph_Frame::Height});
  if (mp.Title.position != 1) {
    set_text(fc, mp.Title);
    const int p = std::clamp(mp.Title.position, 2, 4);
    const double x = p == 2 ? Graph_Frame::X0 : p == 3 ? 600.0 : Graph_Frame::X1;
    fc.text(x, 730.0, mp.Contour_Title.trimmed(), p == 2 ? gfx::Align::Left : p == 3 ? gfx::Align::Centre
                                                                                       : gfx::Align::Right);
  }
  set_text(fc, mp.X_Title);
  fc.text(600.0, 40.0, Xspace_Vars().Xaxis_Title.trimmed(), gfx::Align::Centre);
  set_text(fc, mp.Y_Title);
  fc.text(60.0, 400.0, d.Contour_Y_Title.trimmed().find("Patt") != std::string_view::npos ? "Pattern" : "Temperature",
          gfx::Align::Centre, gfx::TextDirection::Up);
  for (int axis = 0; axis < 2; ++axis) {
    const Text_Look& tl = axis == 0 ? mp.X_Scale : mp.Y_Scale;
    set_text(fc, tl);
    const double lo = axis == 0 ? x0 : y0, hi = axis == 0 ? x1 : y1;
    const double step = pp::tick_step(lo, hi, 6);
    const double g0 = axis == 0 ? Graph_Frame::X0 : Graph_Frame::Y0, g1 = axis == 0 ? Graph_Frame::X1 : Graph_Frame::Y1;
    for (double v : pp::axis_ticks(lo, hi, 6)) {
      const double gv = g0 + (v - lo) / (hi - lo) * (g1 - g0);
      if (axis == 0) {
        fc.line(gv, Graph_Frame::Y0, gv, Graph_Frame::Y0 + 10);
        fc.text(gv, Graph_Frame::Y0 - 30, number(v, step), gfx::Align::Centre);
      } else {
        fc.line(Graph_Frame::X0, gv, Graph_Frame::X0 + 10, gv);
        fc.text(Graph_Frame::X0 - 8, gv - 8, number(v, step), gfx::Align::Right);
      }
    }
  }
  // Border of the graph area, two pixels wide.
  fc.set_colour(gfx::kBlack);
  fc.rectangle(Graph_Frame::X0, Graph_Frame::Y0, Graph_Frame::X1, Graph_Frame::Y1);
  const gfx::Point one = fc.to_units(1.0, 1.0), zero = fc.to_units(0.0, 0.0);
  const double px = std::fabs(one.x - zero.x), py = std::fabs(one.y - zero.y);
  fc.rectangle(Graph_Frame::X0 - px, Graph_Frame::Y0 - py, Graph_Frame::X1 + px, Graph_Frame::Y1 + py);
  show_picture();
}

void Install_Multi_Pattern_Graphs() noexcept {
  Multi_Pattern_Graphs g;
  g.contour = &Plot_Graph2DContour;
  g.lines3d = &Plot_Graph3D;
  g.surface = &Plot_Graph3DSurf;
  Set_Multi_Pattern_Graphs(g);
}

}  // namespace plot::views::contour
