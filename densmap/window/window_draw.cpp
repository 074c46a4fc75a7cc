// Drawing of the map display over the kit's canvas, and the display's
// command loop: sections (contour lines, filled bands, 3-D contour surface)
// with frame, axes, masks of a skewed cell, atoms and legend; the
// isosurface scene; layers, axes, modes, toggles, animation, the reset of
// the graphics parameters and the exports (PostScript, ASCII).
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "densmap/densmap.h"
#include "densmap/window/densmap_window_dialogs.h"
#include "densmap/window/densmap_window_draw.h"
#include "densmap/window/densmap_window_sections.h"
#include "platform/gfx/gfx_hardcopy.h"
#include "platform/os/os_files.h"
#include "platform/plot/plot_contour.h"
#include "platform/plot/plot_graph.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "spacegroups/symmetry_primitives.h"

namespace densmap::window {

namespace gfx = platform::gfx;
namespace plot = platform::plot;

namespace {

// Rows are red, green and blue, and row i belongs to level i + 1. Level_Set_Colour indexes both
// tables after checking only against kMaxLevels, so each needs at least kMaxLevels rows; raising
// that constant means extending both.
constexpr std::array<std::array<int, 3>, 20> kSet1 = {{{128, 255, 255}, {55, 255, 255}, {0, 255, 255}, {181, 218, 255},
                                                       {77, 166, 255},  {6, 131, 255},  {153, 153, 255}, {94, 94, 255},
                                                       {0, 0, 249},     {0, 0, 170},    {231, 81, 16},  {241, 107, 50},
                                                       {255, 128, 0},   {255, 152, 49}, {230, 169, 9},  {247, 189, 36},
                                                       {249, 205, 89},  {206, 191, 2},  {251, 232, 2},  {254, 240, 73}}};
constexpr std::array<std::array<int, 3>, 20> kSet2 = {{{68, 120, 57},  {73, 150, 57},  {76, 186, 54},  {44, 252, 3},
                                                       {166, 163, 72}, {199, 194, 55}, {224, 218, 33}, {250, 242, 0},
                                                       {120, 48, 6},   {158, 67, 14},  {214, 91, 19},  {250, 144, 82},
                                                       {238, 167, 242}, {223, 99, 230}, {226, 50, 235}, {242, 3, 255},
                                                       {31, 95, 115},  {37, 132, 161}, {18, 161, 204}, {3, 204, 255}}};

struct Display_Module {
  // The state that outlives one drawing: palette, screen bitmap, callbacks and the frame of the
  // last section. Other code reaches it through the small accessor functions below. The initial
  // values here are also what Reset_Display_Module goes back to.
  gfx::Palette palette;
  gfx::Raster bitmap{800, 600, gfx::kBlack};
  // Both callbacks may be empty, and their users test them before calling: without a chooser the
  // proposed file name is taken, and without a question function the answer counts as No.
  File_Chooser chooser;
  Question_Answer question;
  bool running = false;
  int window = platform::ui::kMainWindow;
  // Scratch copy of the section as doubles, refilled at every section drawing. It lives here so
  // that its storage is kept from one redraw to the next.
  std::vector<double> grid_values;
  // The plot area (window fractions) and units of the section last drawn.
  bool frame_valid = false;
  // Draw_Map_Section writes these only when it draws on the screen bitmap, and
  // Section_Pixel_To_Plot builds the same mapping again from them. The two must therefore treat
  // area and units alike.
  float x1 = 0, y1 = 0, x2 = 1, y2 = 1;
  double ux1 = 0, ux2 = 1, uy1 = 0, uy2 = 1;
};
// The state is thread_local, so each thread has its own palette, bitmap and callbacks. Setting
// something up on one thread has no effect on a display driven from another.
Display_Module& module() {
  thread_local Display_Module m;
  return m;
}

// Colours are looked up when something is drawn, not stored with it, so a change of the palette
// shows only after the next redraw.
gfx::Colour entry(int i) { return module().palette.entry(i); }

// View_Axis 2 looks along X, 3 along Y, and anything else counts as Z. The layer number starts at
// 1, and each axis keeps its own, so switching axes does not lose the place on the others.
int current_layer(const Map_Display_State_Type& d) {
  return d.View_Axis == 2 ? d.Layer_X : d.View_Axis == 3 ? d.Layer_Y : d.Layer_Z;
}
int& current_layer_ref(Map_Display_State_Type& d) {
  return d.View_Axis == 2 ? d.Layer_X : d.View_Axis == 3 ? d.Layer_Y : d.Layer_Z;
}
// Number of grid intervals along the view axis, not of layers: both end planes can be shown, so
// layers run from 1 to this count + 1. A grid of 50 has 51 layers.
int axis_count(int axis) {
  const auto& g = Density_Map_Data().Map_Grid;
  return axis == 2 ? g[0] : axis == 3 ? g[1] : g[2];
}

std::string fmt(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// A circle as a polygon of 24 corners. The two radii are separate because plot units may have
// different scales in x and y; equal pixel radii then need unequal unit radii. The fill style is
// left at Outline, whatever it was before.
void filled_circle(gfx::Canvas& c, double x, double y, double rx, double ry) {
  std::array<double, 24> xs{}, ys{};
  for (std::size_t k = 0; k < xs.size(); ++k) {
    const double t = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(xs.size());
    xs[k] = x + rx * std::cos(t);
    ys[k] = y + ry * std::sin(t);
  }
  c.set_fill(gfx::FillStyle::Solid);
  c.polygon(xs, ys);
  c.set_fill(gfx::FillStyle::Outline);
}

// Atoms and peaks on a section (modes 1 and 2).
void draw_atoms(plot::Graph& g) {
  const Density_Map_Data_Type& m = Density_Map_Data();
  const Map_Display_State_Type& d = Map_Display_State();
  gfx::Canvas& c = g.plot_canvas();
  const int layer = current_layer(d);
  const bool oblique = !d.Plane_Mode && d.Oblique[static_cast<std::size_t>(d.View_Axis - 1)] == 1;
  // The layers are parallel planes with one frame: atoms are projected on it.
  const Layer_Plane_Frame plane = oblique ? Layer_Plane(layer) : Layer_Plane_Frame{};
  // The slab reaches one step to either side of the shown layer. With Sect_Wmin 0, a step of 0.02
  // and layer 6, w0 is 0.10 and atoms from 0.08 to 0.12 are shown. For summed layers the summed
  // depth range takes its place.
  std::array<float, 2> wr{d.Sect_Wmin + static_cast<float>(layer - 2) * d.Sect_Wstep,
                          d.Sect_Wmin + static_cast<float>(layer) * d.Sect_Wstep};
  if (d.Layer_Sum_Mode) wr = {d.Plane_Depth_Below, d.Plane_Depth_Above};
  const float w0 = d.Sect_Wmin + static_cast<float>(layer - 1) * d.Sect_Wstep;
  // The radius: 15 pixels in plot units.
  const gfx::Point p0 = g.pixel_to_plot(0, 0), p1 = g.pixel_to_plot(15, 15);
  // The difference of two converted pixels gives a length free of the plot's origin. The absolute
  // value is needed because plot and pixel axes may run in opposite directions.
  const double rx = std::fabs(p1.x - p0.x), ry = std::fabs(p1.y - p0.y);
  // The smaller of the stated multiplicity and the stored operators, so that neither can lead past
  // the end of the list. With no operators at all, the loop below still runs once and draws the
  // atom at its own position.
  const int ops = std::min(m.Space_Group.Multiplicity, static_cast<int>(m.Space_Group.Ops.size()));
  const int natoms = std::min(m.Atoms.Num_Atoms, static_cast<int>(m.Atoms.Atom.size()));
  // Lattice translations: from the map limits in section mode, -1..1 in
  // plane mode (the plane's window is in Angstrom about its own origin).
  std::array<int, 3> tlo{-1, -1, -1}, thi{1, 1, 1};
  if (!d.Plane_Mode)
    for (int a = 0; a < 3; ++a) {
      // One cell is taken off the lower end because positions are first brought into 0 to 1, and
      // an atom just below the limit comes from the cell before. Limits 0 to 1 give translations
      // -1, 0 and 1; the window tests below drop what falls outside.
      tlo[static_cast<std::size_t>(a)] =
          static_cast<int>(std::lround(m.Map_Limits[static_cast<std::size_t>(2 * a)])) - 1;
      thi[static_cast<std::size_t>(a)] =
          static_cast<int>(std::lround(m.Map_Limits[static_cast<std::size_t>(2 * a + 1)]));
    }
  for (int n = 0; n < natoms; ++n) {
    const auto& atom = m.Atoms.Atom[static_cast<std::size_t>(n)];
    std::string label(atom.Lab.view());
    while (!label.empty() && label.back() == ' ') label.pop_back();
    // A label starting with PK, in either case, marks a peak instead of an atom. The length is
    // tested first so that label[1] exists.
    const bool peak = label.size() >= 2 && std::toupper(static_cast<unsigned char>(label[0])) == 'P' &&
                      std::toupper(static_cast<unsigned char>(label[1])) == 'K';
    if (peak && !d.Peaks_On) continue;
    for (int o = 0; o < std::max(ops, 1); ++o) {
      Vec3<float> x = ops > 0 ? tavelox::symmetry::Apply_Symmetry_Op(m.Space_Group.Ops[static_cast<std::size_t>(o)], atom.X)
                              : atom.X;
      // Brings the symmetry copy into the cell, for example -0.25 to 0.75. The translation ranges
      // above count on this: an unreduced copy could lie several cells away and never reach the
      // window.
      for (int a = 0; a < 3; ++a) x[a] -= std::floor(x[a]);
      for (int i = tlo[0]; i <= thi[0]; ++i)
        for (int j = tlo[1]; j <= thi[1]; ++j)
          for (int k = tlo[2]; k <= thi[2]; ++k) {
            const Vec3<float> p{x[0] + static_cast<float>(i), x[1] + static_cast<float>(j), x[2] + static_cast<float>(k)};
            if (d.Plane_Mode) {
              // Into the plane's frame: (u, v) on the plot, w its depth.
              const Vec3<float> q = Rotate_Z_Then_Y(Frac_To_Cart(p));
              // The margin of 1e-4 at the upper ends keeps atoms lying exactly on the border from
              // being lost to rounding. The depth window is 0.1 to each side of the plane, the
              // same distance by which the layer commands move it.
              if (q[0] < d.Plane_U_Min || q[0] > d.Plane_U_Max + 1e-4f || q[1] < d.Plane_V_Min ||
                  q[1] > d.Plane_V_Max + 1e-4f || q[2] < d.Plane_Offset - 0.1f || q[2] > d.Plane_Offset + 0.1f + 1e-4f)
                continue;
              const float depth = q[2] - d.Plane_Offset;
              // Three palette entries tell the depth: 16 for an atom in the plane within 1e-4, 192
              // above it and 128 below. The section branch further down uses the same entries
              // relative to w0.
              c.set_colour(entry(std::fabs(depth) <= 1e-4f ? 16 : depth > 0 ? 192 : 128));
              filled_circle(c, q[0], q[1], rx, ry);
              c.set_colour(entry(kForegroundEntry));
              c.text(q[0], q[1], label);
              continue;
            }
            // Horizontal, vertical and depth axis follow each other cyclically: z-view x, y, z;
            // x-view y, z, x; y-view z, x, y. Draw_Map_Section picks fu and fv by the same rule,
            // and the two must agree or atoms would land on the wrong axes.
            const int fu = d.View_Axis == 2 ? 1 : d.View_Axis == 3 ? 2 : 0;
            const int fv = d.View_Axis == 2 ? 2 : d.View_Axis == 3 ? 0 : 1;
            const int fw = d.View_Axis == 2 ? 0 : d.View_Axis == 3 ? 1 : 2;
            // The test is made in cell fractions even for a skewed cell, where the limits are
            // simple ranges. Only an atom that passes is converted to its place on the oblique
            // plot.
            if (p[fu] < d.Sect_Umin || p[fu] > d.Sect_Umax + 1e-4f || p[fv] < d.Sect_Vmin ||
                p[fv] > d.Sect_Vmax + 1e-4f || p[fw] < wr[0] || p[fw] > wr[1] + 1e-4f)
              continue;
            double px = p[fu], py = p[fv];
            if (oblique) {
              const auto [ou, ov] = Layer_Plot_Position(plane, p);
              px = ou, py = ov;
            }
            const float depth = p[fw] - w0;
            c.set_colour(entry(std::fabs(depth) <= 1e-4f ? 16 : depth > 0 ? 192 : 128));
            filled_circle(c, px, py, rx, ry);
            c.set_colour(entry(kForegroundEntry));
            c.text(px, py, label);
          }
    }
  }
}

// Paints background over the two triangles between the skewed section and its enclosing rectangle,
// hiding whatever contours and atoms were drawn there. It must therefore run after those and
// before the frame, whose edges border on the triangles.
void mask_oblique(plot::Graph& g, const Section_Data_Type& s) {
  gfx::Canvas& c = g.plot_canvas();
  const auto& P = s.Section_Corners;
  // Corners a and b are the ends of a slanted edge, and the third point is the corner of their
  // bounding box picked by max_x and max_y. For a bottom edge from (0,0) to (10,2) the call takes
  // max x and min y, so (10,0) completes the triangle below it.
  auto tri = [&](int a, int b, bool max_x, bool max_y) {
    const double xa = P[static_cast<std::size_t>(a)][0], ya = P[static_cast<std::size_t>(a)][1];
    const double xb = P[static_cast<std::size_t>(b)][0], yb = P[static_cast<std::size_t>(b)][1];
    const double cx = max_x ? std::max(xa, xb) : std::min(xa, xb), cy = max_y ? std::max(ya, yb) : std::min(ya, yb);
    const std::array<double, 3> xs{xa, xb, cx}, ys{ya, yb, cy};
    c.set_fill(gfx::FillStyle::Solid);
    c.polygon(xs, ys);
  };
  c.set_colour(entry(kBackgroundEntry));
  // The clip would keep the masks inside the plot area; the corners are on its edge.
  if (s.Corner_Case == 1) {
    // In this case the edges 0-3 and 1-2 are the slanted ones and are masked below and above;
    // otherwise it is the edges 0-1 and 2-3, masked left and right. The comparisons find which way
    // the edge leans and so which box corner lies outside the section.
    tri(0, 3, P[3][1] >= P[0][1], false);
    tri(1, 2, P[2][1] < P[1][1], true);
  } else {
    tri(0, 1, false, P[1][0] >= P[0][0]);
    tri(2, 3, true, P[2][0] < P[3][0]);
  }
  c.set_fill(gfx::FillStyle::Outline);
  c.set_colour(entry(kForegroundEntry));
}

// Draws the outline and ticks from the four section corners, so it also fits a skewed section.
// Corner 0 is the lower end of both u and v, corner 3 the upper end of u and corner 1 the upper
// end of v; the labels rely on this order.
void draw_frame(plot::Graph& g, const Section_Data_Type& s, bool labels) {
  const Map_Display_State_Type& d = Map_Display_State();
  gfx::Canvas& c = g.window_canvas();
  c.set_colour(entry(kForegroundEntry));
  const auto& P = s.Section_Corners;
  std::array<gfx::PixelPoint, 4> px{};
  for (std::size_t i = 0; i < 4; ++i) px[i] = g.plot_to_pixel(P[i][0], P[i][1]);
  // Offsets are added in pixels and only then turned into window units. Ticks of 4 pixels and
  // labels 15 pixels away thus keep their size whatever the plot's scale.
  auto win = [&](gfx::PixelPoint p) { return c.to_units(p.x, p.y); };
  for (std::size_t i = 0; i < 4; ++i) {
    const gfx::Point a = win(px[i]), b = win(px[(i + 1) % 4]);
    c.line(a.x, a.y, b.x, b.y);
  }
  // Eleven ticks per axis, both ends included, placed by interpolating between the corners. They
  // follow a slanted edge, but the tick strokes themselves stay parallel to the pixel axes.
  for (int i = 0; i <= 10; ++i) {
    const double t = i / 10.0;
    const gfx::PixelPoint h{px[0].x + t * (px[3].x - px[0].x), px[0].y + t * (px[3].y - px[0].y)};
    const gfx::PixelPoint v{px[0].x + t * (px[1].x - px[0].x), px[0].y + t * (px[1].y - px[0].y)};
    const gfx::Point h0 = win(h), h1 = win({h.x, h.y + 4}), v0 = win(v), v1 = win({v.x - 4, v.y});
    c.line(h0.x, h0.y, h1.x, h1.y);
    c.line(v0.x, v0.y, v1.x, v1.y);
  }
  if (!labels) return;
  const gfx::Point a = win({px[0].x, px[0].y + 15}), b = win({px[3].x, px[3].y + 15});
  c.text(a.x, a.y, fmt("%4.1f", d.Sect_Umin), gfx::Align::Centre);
  c.text(b.x, b.y, fmt("%4.1f", d.Sect_Umax), gfx::Align::Centre);
  const gfx::Point e = win({px[0].x - 15, px[0].y}), f = win({px[1].x - 15, px[1].y});
  c.text(e.x, e.y, fmt("%4.1f", d.Sect_Vmin), gfx::Align::Right);
  c.text(f.x, f.y, fmt("%4.1f", d.Sect_Vmax), gfx::Align::Right);
}

// The pen pattern of a level's stored line type: 1 Solid, 2 Dots, 3 Dashes,
// 4 Dot/Dash (the style dialog's buttons); 0, the default, and anything else
// a solid line.
gfx::LineStyle line_style_of(int line_type) noexcept {
  switch (line_type) {
    case 2: return gfx::LineStyle::Dots;
    case 3: return gfx::LineStyle::Dashes;
    case 4: return gfx::LineStyle::DotDash;
    default: return gfx::LineStyle::Solid;
  }
}

// Draws the title and one key per level, and also stores the level texts in Legend_Texts of the
// display state. There must be no more levels than entries in Level_Styles and Legend_Texts;
// Draw_Map_Section ensures this by limiting the count to kMaxLevels.
void draw_legend(plot::Graph& g, std::span<const double> levels) {
  Map_Display_State_Type& d = Map_Display_State();
  const Density_Map_Data_Type& m = Density_Map_Data();
  std::string title = m.Map_Title;
  while (!title.empty() && title.back() == ' ') title.pop_back();
  g.window_canvas().set_colour(entry(kForegroundEntry));
  g.title(title);
  gfx::Canvas& c = g.window_canvas();
  const int n = static_cast<int>(levels.size());
  for (int k = 0; k < n; ++k) {
    d.Legend_Texts[static_cast<std::size_t>(k)] = fmt("%10.3f", levels[static_cast<std::size_t>(k)]);
    // The middle of the k-th of n equal slots between 0.1 and 0.9 of the height. With 8 levels the
    // first key is at 0.1 + 0.8 * 0.5 / 8 = 0.15 and the last at 0.85.
    const double y = 0.1 + 0.8 * (k + 0.5) / n;
    const auto& st = d.Level_Styles[static_cast<std::size_t>(k)];
    c.set_colour(entry(st.Colour_Index));
    // The key shows the contour lines' pattern (lines only in mode 1).
    c.set_line_style(d.Display_Mode == 1 ? line_style_of(st.Line_Type) : gfx::LineStyle::Solid);
    c.line(0.85, y, 0.88, y);
    c.set_line_style(gfx::LineStyle::Solid);
    c.set_colour(entry(kForegroundEntry));
    c.text(0.885, y, d.Legend_Texts[static_cast<std::size_t>(k)]);
  }
}

}  // namespace

int Level_Set_Colour(int set, int level) noexcept {
  // Levels count from 1. One outside the range gives 0, which is black, instead of reading past
  // the table.
  if (level < 1 || level > kMaxLevels) return 0;
  const auto& t = (set == 2 ? kSet2 : kSet1)[static_cast<std::size_t>(level - 1)];
  // Packed with red in the lowest byte, the layout the palette and the user's colours also use.
  // Level 3 of the first set, (0, 255, 255), becomes 0 + 65280 + 16711680 = 16776960.
  return t[0] + 256 * t[1] + 65536 * t[2];
}

gfx::Palette& Display_Palette() { return module().palette; }

// Everything goes back to the initial values, including both callbacks, the window handle and the
// bitmap size of 800 by 600. A caller must set up again whatever it had installed before.
void Reset_Display_Module() {
  module() = Display_Module{};
  Reset_Display_Dialogs();
}

// Copies the colours of the display state into the palette. Drawing reads the palette alone, so
// after a change of background, foreground, colour set or user colours this has to run before the
// redraw.
void Define_Display_Palette() {
  const Map_Display_State_Type& d = Map_Display_State();
  gfx::Palette& p = module().palette;
  p.define(kBackgroundEntry, static_cast<gfx::Colour>(d.Background_Colour));
  p.define(kForegroundEntry, static_cast<gfx::Colour>(d.Foreground_Colour));
  for (int i = 1; i <= kMaxLevels; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    // Set 3 is the user's own and is read from the state; Level_Set_Colour knows just the fixed
    // sets and would answer 3 with the first one.
    const int colour = d.Level_Colour_Set == 3 ? d.User_Red[k] + 256 * d.User_Green[k] + 65536 * d.User_Blue[k]
                                               : Level_Set_Colour(d.Level_Colour_Set, i);
    p.define(kFirstLevelEntry + i - 1, static_cast<gfx::Colour>(colour));
  }
  for (int e = kFirstDepthShade; e <= kLastDepthShade; ++e) p.define(e, static_cast<gfx::Colour>(Depth_Shade_Colour(e)));
}

std::string Show_Section_Status() {
  const Map_Display_State_Type& d = Map_Display_State();
  const Density_Map_Data_Type& m = Density_Map_Data();
  const char axis = d.View_Axis == 2 ? 'X' : d.View_Axis == 3 ? 'Y' : 'Z';
  const int a = d.View_Axis == 2 ? 0 : d.View_Axis == 3 ? 1 : 2;
  char buf[128];
  if (d.Plane_Mode) {
    // Plane mode is tested first because it takes precedence over summed layers when both flags
    // are set.
    return Plane_Status_Text();
  } else if (d.Layer_Sum_Mode) {
    std::snprintf(buf, sizeof buf, " Add Layers %c           %7.4f <->%7.4f", axis, static_cast<double>(d.Plane_Depth_Below),
                  static_cast<double>(d.Plane_Depth_Above));
  } else {
    const int layer = current_layer(d);
    // Layer 1 lies on the lower map limit, hence layer - 1 steps. With limit 0 and step 0.02,
    // layer 6 of a grid of 50 is reported as 6/51 at 0.1000.
    const double w = (layer - 1) * static_cast<double>(m.Map_Steps[a]) + m.Map_Limits[static_cast<std::size_t>(2 * a)];
    std::snprintf(buf, sizeof buf, " Layer %c: %3d/%3d           %c: %7.4f", axis, layer, m.Map_Grid[a] + 1, axis, w);
  }
  return buf;
}

void Draw_Map_Section(gfx::Canvas& canvas) {
  Map_Display_State_Type& d = Map_Display_State();
  const Density_Map_Data_Type& m = Density_Map_Data();
  Section_Data_Type& s = Section_Data();
  gfx::Raster* target = canvas.target();
  // The layout divides by the target's width and height, so a canvas without a target or with
  // fewer than 2 pixels on a side is left untouched.
  if (target == nullptr || target->width() < 2 || target->height() < 2) return;
  canvas.set_area({0, 0, 1, 1});
  canvas.set_units({0, 0, 1, 1});
  canvas.set_clip_to_area(false);
  // Clearing comes before the build, so an empty section leaves a blank background and not the
  // previous picture.
  canvas.clear(entry(kBackgroundEntry));
  Build_Map_Section();
  if (s.Section.empty()) return;
  const double W = target->width(), H = target->height();
  // The frame keeps the section's true proportions in angstrom.
  const double avail_w = (d.Legends_On ? 0.68 : 0.75) * W, centre = d.Legends_On ? 0.45 : 0.5, avail_h = 0.68 * H;
  const bool oblique = !d.Plane_Mode && d.Oblique[static_cast<std::size_t>(d.View_Axis - 1)] == 1;
  const int fu = d.View_Axis == 2 ? 1 : d.View_Axis == 3 ? 2 : 0, fv = d.View_Axis == 2 ? 2 : d.View_Axis == 3 ? 0 : 1;
  double lx = 0, ly = 0, ux1 = d.Sect_Umin, ux2 = d.Sect_Umax, uy1 = d.Sect_Vmin, uy2 = d.Sect_Vmax;
  // A plane or a skewed section already has its plot limits as lengths. A straight section is laid
  // out in cell fractions, so its ranges are multiplied by the cell lengths to get the
  // proportions, while the axes keep the fractions.
  if (d.Plane_Mode || oblique) {
    lx = d.Plot_Xmax - d.Plot_Xmin, ly = d.Plot_Ymax - d.Plot_Ymin;
    ux1 = d.Plot_Xmin, ux2 = d.Plot_Xmax, uy1 = d.Plot_Ymin, uy2 = d.Plot_Ymax;
  } else {
    lx = std::fabs(d.Sect_Umax - d.Sect_Umin) * m.Cell.Cell_Lengths[fu];
    ly = std::fabs(d.Sect_Vmax - d.Sect_Vmin) * m.Cell.Cell_Lengths[fv];
  }
  // Written as a negation so that NaN is turned away along with zero and negative lengths, before
  // the division below.
  if (!(lx > 0) || !(ly > 0)) return;
  // The tighter direction decides the pixels per unit of length. In an 800 by 600 window without
  // legend, 600 by 408 pixels are available; a section of 10 by 8 gives min(60, 51) = 51, so it is
  // 510 pixels wide and x runs from about 0.181 to 0.819.
  const double scale = std::min(avail_w / lx, avail_h / ly);
  const auto x1 = static_cast<float>(centre - 0.5 * lx * scale / W), x2 = static_cast<float>(centre + 0.5 * lx * scale / W);
  const auto y1 = static_cast<float>(0.5 - 0.5 * ly * scale / H), y2 = static_cast<float>(0.5 + 0.5 * ly * scale / H);
  plot::Graph g(canvas);
  g.set_plot_area(x1, y1, x2, y2);
  g.set_units(ux1, ux2, uy1, uy2);
  // Printing and export draw on other targets through this same function. Remembering their frames
  // would upset the pointer's coordinates on the screen, so just the screen bitmap counts.
  if (target == &module().bitmap) {
    Display_Module& dm = module();
    dm.frame_valid = true;
    dm.x1 = x1, dm.y1 = y1, dm.x2 = x2, dm.y2 = y2;
    dm.ux1 = ux1, dm.ux2 = ux2, dm.uy1 = uy1, dm.uy2 = uy2;
  }
  // The grid of the section (reused buffer).
  std::vector<double>& z = module().grid_values;
  z.assign(s.Section.begin(), s.Section.end());
  plot::Grid grid{s.Section_Size[0], s.Section_Size[1], z, ux1, ux2, uy1, uy2};
  // In plane mode the values cover the plane's own u and v window, which can differ from the plot
  // limits used for the axes. The grid therefore takes these bounds, and the plot keeps its own.
  if (d.Plane_Mode) grid.x_min = d.Plane_U_Min, grid.x_max = d.Plane_U_Max, grid.y_min = d.Plane_V_Min, grid.y_max = d.Plane_V_Max;
  // At least one level is always drawn, even for a count of 0, so the level list is never empty
  // here.
  const int n = std::clamp(d.Level_Count, 1, kMaxLevels);
  std::vector<double> levels(s.Level_Values.begin(), s.Level_Values.begin() + n);
  std::vector<plot::ContourPen> pens;
  // Level k's colour fills from level k up to the next level (the last one
  // up to the maximum); the band below the first level has no level of its
  // own and keeps the background.
  std::vector<gfx::Colour> bands{entry(kBackgroundEntry)};
  // Pens run parallel to the levels, one each, while bands has one more entry because of the
  // background in front. Three levels give 3 pens and 4 bands.
  for (int i = 0; i < n; ++i) {
    const auto& st = d.Level_Styles[static_cast<std::size_t>(i)];
    pens.push_back({entry(st.Colour_Index), std::clamp(st.Line_Width, 1, 5)});
    bands.push_back(entry(st.Colour_Index));
  }
  if (d.Display_Mode == 3) {
    plot::SurfaceStyle style;
    style.azimuth = d.View_Azimuth;
    style.elevation = d.View_Elevation;
    style.levels = levels;
    style.colours = bands;
    style.pens = pens;
    style.mesh = false;
    // The surface is fitted into the canvas area and not the graph's plot area. The full area must
    // come back afterwards, since the legend is placed in fractions of the whole window.
    canvas.set_area({x1, y1, x2, y2});
    plot::draw_surface(canvas, grid, style);
    canvas.set_area({0, 0, 1, 1});
  } else {
    if (d.Display_Mode == 2) plot::fill_bands(g, grid, levels, bands);
    else {
      // One level at a time, each with its own line type on the pen.
      gfx::Canvas& pc = g.plot_canvas();
      for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        pc.set_line_style(line_style_of(d.Level_Styles[k].Line_Type));
        plot::draw_contours(g, grid, std::span<const double>(&levels[k], 1), std::span<const plot::ContourPen>(&pens[k], 1));
      }
      // The pattern stays on the canvas until changed, so without this the atoms drawn next on the
      // same canvas would inherit the last level's dots or dashes.
      pc.set_line_style(gfx::LineStyle::Solid);
    }
    // Atoms go on top of the contours or bands but below the masks and the frame. Circles reaching
    // beyond a skewed section are then cut off at its edge.
    if (d.Atoms_On) draw_atoms(g);
    g.window_canvas().set_colour(entry(kForegroundEntry));
    if (oblique) {
      mask_oblique(g, s);
      draw_frame(g, s, true);
      g.x_title(d.View_Axis == 2 ? "y/b" : d.View_Axis == 3 ? "z/c" : "x/a");
      g.y_title(d.View_Axis == 2 ? "z/c" : d.View_Axis == 3 ? "x/a" : "y/b");
    } else if (d.Plane_Mode) {
      draw_frame(g, s, false);
    } else {
      g.window_canvas().set_colour(entry(kForegroundEntry));
      g.axes();
      g.x_title(d.View_Axis == 2 ? "y/b" : d.View_Axis == 3 ? "z/c" : "x/a");
      g.y_title(d.View_Axis == 2 ? "z/c" : d.View_Axis == 3 ? "x/a" : "y/b");
    }
  }
  if (d.Legends_On) draw_legend(g, levels);
  canvas.set_area({0, 0, 1, 1});
  canvas.set_units({0, 0, 1, 1});
}

// Inverts the mapping of the last section drawn on the screen. It returns false, leaving u and v
// unchanged, before any section has been drawn and in modes 3 and 4, where a pixel has no single
// place on a flat section. For skewed sections and planes the result is in plot coordinates, not
// cell fractions.
bool Section_Pixel_To_Plot(int px, int py, float& u, float& v) {
  Display_Module& dm = module();
  if (!dm.frame_valid || Map_Display_State().Display_Mode > 2) return false;
  gfx::Canvas canvas(dm.bitmap);
  plot::Graph g(canvas);
  g.set_plot_area(dm.x1, dm.y1, dm.x2, dm.y2);
  g.set_units(dm.ux1, dm.ux2, dm.uy1, dm.uy2);
  const gfx::Point p = g.pixel_to_plot(px, py);
  u = static_cast<float>(p.x), v = static_cast<float>(p.y);
  return true;
}

void Draw_Isosurface_Scene(gfx::Canvas& canvas) {
  const Map_Display_State_Type& d = Map_Display_State();
  canvas.set_area({0, 0, 1, 1});
  canvas.set_units({0, 0, 1, 1});
  canvas.clear(entry(kBackgroundEntry));
  // A plot range the canvas refuses ends the drawing here, with just the cleared background.
  if (!canvas.set_units({d.Plot_Xmin, d.Plot_Ymin, d.Plot_Xmax, d.Plot_Ymax})) return;
  if (d.Neighbours_Loaded) {
    const Neighbour_Data_Type& nb = Neighbour_Data();
    canvas.set_colour(entry(kForegroundEntry));
    for (std::size_t e = 0; e < nb.Entries.size() && e < nb.Cart.size(); ++e)
      for (int l = 0; l < nb.Entries[e][1] && l < 10; ++l) {
        const int other = nb.Entries[e][static_cast<std::size_t>(2 + l)];
        if (other < 1 || static_cast<std::size_t>(other) > nb.Cart.size()) continue;
        const auto& a = nb.Cart[e];
        const auto& b = nb.Cart[static_cast<std::size_t>(other - 1)];
        // A bond listed from both ends is drawn from the end with the lower z, and so once. Ends
        // of equal z pass from both sides, and the same line is just drawn twice.
        if (a[2] <= b[2]) canvas.line(a[0], a[1], b[0], b[1]);
      }
  }
  // The vector keeps its storage between redraws, which helps while the scene is being turned.
  thread_local std::vector<Scene_Polygon> polygons;
  Scene_Polygons(polygons);
  canvas.set_fill(gfx::FillStyle::Solid);
  // Filled polygons cover whatever was drawn before them, the bonds included. Their order in the
  // list thus decides what is visible and must be kept.
  for (const Scene_Polygon& p : polygons) {
    canvas.set_colour(entry(p.colour));
    // Room for four corners, so p.corners must not exceed 4; the coordinates come as x, y pairs in
    // p.xy.
    std::array<double, 4> xs{}, ys{};
    for (int c = 0; c < p.corners; ++c) {
      xs[static_cast<std::size_t>(c)] = p.xy[static_cast<std::size_t>(2 * c)];
      ys[static_cast<std::size_t>(c)] = p.xy[static_cast<std::size_t>(2 * c + 1)];
    }
    canvas.polygon(std::span<const double>(xs.data(), static_cast<std::size_t>(p.corners)),
                   std::span<const double>(ys.data(), static_cast<std::size_t>(p.corners)));
  }
  canvas.set_fill(gfx::FillStyle::Outline);
  canvas.set_colour(entry(kForegroundEntry));
  canvas.set_units({0, 0, 1, 1});
}

gfx::Raster& Screen_Bitmap() { return module().bitmap; }

void Set_Display_Window(int handle) { module().window = handle; }

// The new bitmap is black until the next Redraw_View; the old picture is not carried over.
void Set_Display_Size(int width, int height) { module().bitmap = gfx::Raster(width, height, gfx::kBlack); }

// Puts up the bitmap as it stands, without building the section or scene again. That is enough
// when the window merely needs repainting.
void Show_Screen_Bitmap() {
  const gfx::Raster& r = module().bitmap;
  platform::ui::backend().put_picture(module().window, 0, 0,
                                      platform::ui::PictureView{r.width(), r.height(), r.rgba()});
}

// Everything is drawn on the bitmap first and reaches the window in a single step at the end. In
// mode 4 the information line and status text are left alone, since they describe a section.
void Redraw_View() {
  gfx::Canvas canvas(module().bitmap);
  if (Map_Display_State().Display_Mode == 4) Draw_Isosurface_Scene(canvas);
  else Draw_Map_Section(canvas);
  if (Map_Display_State().Display_Mode != 4) {
    const std::string status = Show_Section_Status();
    Show_Info(status);
    platform::ui::backend().set_status_text(status);
  }
  Show_Screen_Bitmap();
}

void Set_File_Chooser(File_Chooser chooser) { module().chooser = std::move(chooser); }
void Set_Question_Answer(Question_Answer answer) { module().question = std::move(answer); }

void Enter_Map_Display() {
  Map_Display_State_Type& d = Map_Display_State();
  // Each entry starts with white on black, whatever was chosen earlier. The two colours have to be
  // set before Define_Display_Palette copies them, and the palette must be ready before the redraw
  // at the end.
  d.Background_Colour = 0;
  d.Foreground_Colour = 0xFFFFFF;
  Define_Display_Palette();
  module().running = true;
  const std::string title = "Gdensmap Program: " + densmap::detail::trim(Density_Map_Data().Map_Title);
  Show_Info(title);
  platform::ui::backend().set_window_title(title);
  Set_Display_Menu_States();
  Redraw_View();
}

void Leave_Map_Display() {
  module().running = false;
  Show_Info("Gdensmap Program");
  platform::ui::backend().set_window_title("Gdensmap Program");
  platform::ui::backend().set_status_text("");
}

bool Display_Running() { return module().running; }

namespace {

// The export name: the chosen name's job code (the function fourier uses)
// and the extension; nothing for Cancel.
std::optional<std::string> export_name(const std::string& extension) {
  const std::string code = densmap::detail::trim(Program_State().Job_Code);
  const std::string proposed = (code.empty() ? std::string("gdensmap") : densmap::Job_Code_Of(code)) + "." + extension;
  std::optional<std::string> chosen = proposed;
  if (module().chooser) chosen = module().chooser(proposed, "Fourier Graphic File|*." + extension + "|");
  // Cancel and a blank name are treated alike: the caller gets nothing and ends its command
  // without writing or reporting.
  if (!chosen || densmap::detail::trim(*chosen).empty()) return std::nullopt;
  return densmap::Job_Code_Of(*chosen) + "." + extension;
}

// The mouse-move messages: on for the pointer in modes 1 and 2 and for
// the drag in modes 3 and 4.
void update_tracking() {
  const Map_Display_State_Type& d = Map_Display_State();
  platform::ui::set_mouse_tracking(module().window, d.Display_Mode >= 3 || d.Pointer_On);
}

// Switches between the section modes; the isosurface has its own branch in display_command because
// it must be computed first. Leaving mode 4 clears Iso_Limits_Set, and tracking is updated last
// because it depends on the new mode.
void set_mode(int mode) {
  Map_Display_State_Type& d = Map_Display_State();
  if (d.Display_Mode == mode) return;
  if (d.Display_Mode == 4) d.Iso_Limits_Set = false;
  d.Display_Mode = mode;
  update_tracking();
}

// Puts layers, sums, toggles and views back to their defaults but keeps the display mode. The
// isosurface is recomputed and returns early; the section modes go on to restore the view angles
// and the map limits.
void initialise_graphics() {
  Map_Display_State_Type& d = Map_Display_State();
  Density_Map_Data_Type& m = Density_Map_Data();
  d.Layer_Sum_Mode = d.Atoms_On = d.Legends_On = d.Plane_Mode = d.User_Level_Range = false;
  d.Layer_Range_Count = 1;
  d.Layer_X = d.Layer_Y = d.Layer_Z = 1;
  d.Sum_All = true, d.Sum_Positive = d.Sum_Negative = false;
  if (d.Display_Mode == 4) {
    d.Iso_Limits_Set = false;
    if (d.Neighbours_Loaded) Place_Neighbour_Atoms();
    Compute_Isosurface(nullptr);
    return;
  }
  d.View_Azimuth = -90.0f, d.View_Elevation = 22.5f;
  // The display grid is rebuilt only if some limit is more than 1e-4 away from 0 or 1; otherwise
  // the grid at hand already covers the whole cell.
  bool whole = true;
  for (int a = 0; a < 3; ++a)
    whole = whole && std::fabs(m.Map_Limits[static_cast<std::size_t>(2 * a)]) <= 1e-4f &&
            std::fabs(m.Map_Limits[static_cast<std::size_t>(2 * a + 1)] - 1.0f) <= 1e-4f;
  if (!whole) {
    m.Map_Limits = {0, 1, 0, 1, 0, 1};
    for (int a = 0; a < 3; ++a) {
      // One cell divided by its grid count, so 50 intervals give 0.02. A step of 1e-4 or less is
      // replaced by 1. Limits and steps must both be in place before Build_Display_Grid.
      float step = 1.0f / static_cast<float>(m.Map_Grid[a]);
      if (step <= 1e-4f) step = 1.0f;
      m.Map_Steps[a] = step;
    }
    Build_Display_Grid();
  }
}

}  // namespace

namespace {
// Declared ahead because Display_Command calls it before its definition. Both unnamed namespaces
// in this file are the same one, so this is the function defined further down.
bool display_command(int command);
}  // namespace

void Set_Display_Menu_States() {
  namespace ui = platform::ui;
  const Map_Display_State_Type& d = Map_Display_State();
  const bool iso = d.Display_Mode == 4;
  // The order matters: position k stands for display mode k + 1, which decides the check mark.
  const int modes[4] = {40072, 40074, 40075, 40076};
  for (int k = 0; k < 4; ++k) ui::WMenuSetState(modes[k], ui::MenuState::Checked, d.Display_Mode == k + 1);
  // Must match the list of blocked commands at the top of display_command; 40030 is missing here
  // because the next statement also greys it in mode 3.
  for (int c : {40034, 40036, 40037, 40048, 40004, 40032, 40043, 40049, 40038, 40003})
    ui::WMenuSetState(c, ui::MenuState::Enabled, !iso);
  ui::WMenuSetState(40030, ui::MenuState::Enabled, d.Display_Mode <= 2);
  ui::WMenuSetState(40075, ui::MenuState::Enabled, !d.Pointer_On && !d.Atoms_On);
  ui::WMenuSetState(40030, ui::MenuState::Checked, d.Pointer_On);
  ui::WMenuSetState(40032, ui::MenuState::Checked, d.Atoms_On);
  ui::WMenuSetState(40049, ui::MenuState::Checked, d.Legends_On);
}

// The entry point for menu, tool bar and scripts: runs the command, then brings check marks and
// greyed items up to date. False means that the display was left, and the menu is then not
// touched.
bool Display_Command(int command) {
  const bool going_on = display_command(command);
  if (going_on) Set_Display_Menu_States();
  return going_on;
}

namespace {

// Changes the state for one command. Cases that end with break share the redraw at the bottom;
// those that return true have drawn already, opened a dialog or need no new picture. False comes
// from the leave command alone.
bool display_command(int command) {
  Map_Display_State_Type& d = Map_Display_State();
  Density_Map_Data_Type& m = Density_Map_Data();
  const bool iso = d.Display_Mode == 4;
  // Commands the isosurface greys out are blocked when they arrive anyway
  // (a tool-bar button or a script): nothing changes and nothing is said,
  // as if the greyed item had not been chosen.
  if (iso) {
    for (int off : {40034, 40036, 40037, 40048, 40004, 40030, 40032, 40043, 40049, 40038, 40003})
      if (command == off) return true;
  }
  switch (command) {
    case 40033:
      Leave_Map_Display();
      return false;
    case 40034:
      d.Layer_Sum_Mode = d.Plane_Mode = false;
      d.Layer_Range_Count = 1;
      d.Sum_All = true, d.Sum_Positive = d.Sum_Negative = false;
      // Steps 1, 2, 3 and back to 1, that is Z, X, Y and Z again: 3 % 3 + 1 = 1.
      d.View_Axis = d.View_Axis % 3 + 1;
      break;
    case 40036:
    case 40037: {
      d.Layer_Sum_Mode = false;
      d.Layer_Range_Count = 1;
      const int step = command == 40036 ? 1 : -1;
      if (d.Plane_Mode) {
        // The plane moves by 0.1 per command with no limit, whereas a layer stops at the first and
        // last plane of the map.
        d.Plane_Offset += 0.1f * static_cast<float>(step);
      } else {
        int& layer = current_layer_ref(d);
        layer = std::clamp(layer + step, 1, axis_count(d.View_Axis) + 1);
      }
      break;
    }
    case 40004: {
      d.Layer_Sum_Mode = d.Legends_On = false;
      d.Layer_Range_Count = 1;
      if (d.Plane_Mode) {
        // Each picture's offset is computed from the saved start, so rounding does not add up over
        // the 21 steps from -1.0 to +1.0, and the starting value is restored exactly.
        const float offset = d.Plane_Offset;
        for (int k = -10; k <= 10; ++k) {
          d.Plane_Offset = offset + 0.1f * static_cast<float>(k);
          Redraw_View();
        }
        d.Plane_Offset = offset;
      } else {
        // A reference into the display state, so that each Redraw_View in the loop sees the new
        // layer. The last layer remains the current one afterwards.
        int& layer = current_layer_ref(d);
        for (int k = 1; k <= axis_count(d.View_Axis) + 1; ++k) {
          layer = k;
          Redraw_View();
        }
      }
      return true;
    }
    case 40030:
      if (d.Display_Mode == 3) return true;  // greyed in the 3-D contour view
      d.Pointer_On = !d.Pointer_On;
      platform::ui::set_cursor(d.Pointer_On ? platform::ui::CursorShape::Cross : platform::ui::CursorShape::Arrow);
      update_tracking();
      break;
    case 40002:
    case 40003:
      Select_Display_Colour(command == 40002);
      return true;
    case 40035:
      Limits_Dialog();
      return true;
    case 40038:
      Define_Plane_Dialog();
      return true;
    case 40047:
      Levels_Dialog();
      return true;
    case 40048:
      Sum_Layers_Dialog();
      return true;
    case 40032:
      // The question about peaks is asked only when atoms are switched on. Its answer must be
      // stored before the redraw, where draw_atoms uses it to skip the peaks.
      if (d.Atoms_On) {
        d.Atoms_On = false;
      } else {
        const std::string question = "Do you want plot also Peaks? ";
        d.Peaks_On = module().question ? module().question(question) : false;
        Show_Info("Showing Peaks: " + question + (d.Peaks_On ? "Yes" : "No"));
        d.Atoms_On = true;
      }
      break;
    case 40049:
      d.Legends_On = !d.Legends_On;
      break;
    case 40072: set_mode(1); break;
    case 40074: set_mode(2); break;
    case 40075:
      if (d.Pointer_On || d.Atoms_On) return true;  // greyed while the pointer or the atoms are on
      set_mode(3);
      break;
    case 40076:
      // Coming from another mode, the neighbours are read, the surface is computed and the scene
      // starts unrotated. Choosing the item again in mode 4 keeps the rotation and just redraws.
      if (d.Display_Mode != 4) {
        d.Display_Mode = 4;
        Read_Neighbour_File();
        Compute_Isosurface(nullptr);
        d.Scene_Rotation = {Vec3<float>{1, 0, 0}, Vec3<float>{0, 1, 0}, Vec3<float>{0, 0, 1}};
        update_tracking();
      }
      Redraw_View();
      return true;
    case 40044:
      initialise_graphics();
      break;
    case 40041:
      Show_Info(gfx::kind_not_offered_message("WMF"));
      return true;
    case 40040: {
      // The view as PostScript to the print spooler of the settings.
      const std::string code = densmap::detail::trim(Program_State().Job_Code);
      const std::string job = std::filesystem::path(code.empty() ? std::string("gdensmap") : densmap::Job_Code_Of(code))
                                  .filename()
                                  .string();
      // In a folder of this run that no one else can have prepared: a
      // foreseeable name in the shared temporary folder could be another
      // user's link to a file of ours.
      const std::string folder = platform::os::make_run_temporary_folder("gdensmap_view");
      if (folder.empty()) {
        Show_Error("Cannot make a folder for the PostScript file in " + platform::os::temporary_folder());
        return true;
      }
      const std::string ps_path = folder + "/" + job + ".ps";
      const gfx::Raster& shown = module().bitmap;
      // The picture is drawn anew at the size of the screen bitmap, which gives it the same layout
      // as on the screen. The drawing function is chosen by mode exactly as in Redraw_View.
      const gfx::PrintOutcome out =
          gfx::print_picture(densmap::detail::trim(Program_State().Print_Command), ps_path, shown.width(), shown.height(),
                             [&](gfx::Canvas& c) {
                               if (d.Display_Mode == 4) Draw_Isosurface_Scene(c);
                               else Draw_Map_Section(c);
                             });
      if (out.printed) {
        // The folder is removed only after a successful print; otherwise it stays, with whatever
        // was written. The error code keeps a failed removal from throwing, and the print still
        // counts as done.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        Show_Info("The view was sent to the printer");
      } else {
        Show_Error(out.message);
      }
      return true;
    }
    case 40042: {
      const auto name = export_name("ps");
      if (!name) return true;
      const gfx::Raster& shown = module().bitmap;
      const gfx::WriteOutcome out = gfx::export_picture(gfx::PictureKind::PostScript, *name, shown.width(), shown.height(),
                                                        [&](gfx::Canvas& c) {
                                                          if (d.Display_Mode == 4) Draw_Isosurface_Scene(c);
                                                          else Draw_Map_Section(c);
                                                        });
      if (out.ok) Show_Info("PostScript file written: " + *name);
      else Show_Error(out.message);
      return true;
    }
    case 40043: {
      const auto name = export_name("asc");
      if (!name) return true;
      // The file name has to be in the map data before Write_Section_Ascii runs, as the call
      // itself takes no arguments.
      m.Ascii_File = *name;
      // Cleared first because the flag is how a failed write is noticed below; a value left from
      // an earlier command would suppress the success message.
      Program_State().Load_Error = false;
      Write_Section_Ascii();
      if (!Program_State().Load_Error) Show_Info("ASCII file written: " + *name);
      return true;
    }
    default:
      return true;  // ignored commands, and those of the dialogs
  }
  Redraw_View();
  return true;
}

}  // namespace

}  // namespace densmap::window
