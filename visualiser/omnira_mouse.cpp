// Omnira's mouse: picking and hovering over the nodes of the plane, the
// drags that turn, shift and zoom the 3-D view, and the node-neighbourhood
// window with its gridding and contour or surface picture.
#include <algorithm>
#include <cmath>

#include "foundations/maths_state.h"
#include "foundations/small_geometry_vectors.h"
#include "foundations/textio_format.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/plot/plot_contour.h"
#include "platform/plot/plot_graph.h"
#include "platform/ui/ui_backend.h"
#include "visualiser/omnira.h"
#include "visualiser/omnira_internal.h"

namespace tavelox::visualiser::omnira {

namespace ui = platform::ui;
namespace gfx = platform::gfx;
namespace plot = platform::plot;

// The button lives in a function-local static and is handed out by reference, so start_drag
// records it by assigning to the call. It reads 1 until a drag has begun.
int& detail::Drag_Button() noexcept {
  static int button = 1;
  return button;
}

// Selects the drawing window, resets its area to the full picture and loads Plot_Units before
// converting, so the result doesn't depend on what was drawn last. The kit stays on that window
// afterwards; code that draws elsewhere must select its own target again, as
// Show_Node_Neighbourhood does.
std::array<double, 2> Pixel_To_Units(int x, int y) {
  gfx::IGrSelect(gfx::kTargetWindow, detail::Draw_Window());
  gfx::IGrArea(0.0f, 0.0f, 1.0f, 1.0f);
  const auto& u = State().Plot_Units;
  gfx::IGrUnits(u[0], u[1], u[2], u[3]);
  const gfx::Point p = gfx::canvas().to_units(x, y);
  return {p.x, p.y};
}

// Takes plane units, not pixels, and returns the first node in list order whose scaled position
// lies within 5 units in both directions. With View_Scale 100, a node at (0.5, 0.2) is hit for gx
// from 45 to 55 and gy from 15 to 25.
std::optional<Vec3<int>> Node_Under(double gx, double gy) {
  const Omnira_State& s = State();
  const Visualiser_View_Data& view = View_Data();
  // View_Cartesian and View_Reflections.Ref are read with the same index, so the loop stops at the
  // shorter of the reflection count and the coordinate list.
  const int n = std::min<int>(view.View_Reflections.NRef, static_cast<int>(view.View_Cartesian.size()));
  for (int k = 0; k < n; ++k) {
    const auto& p = view.View_Cartesian[static_cast<std::size_t>(k)];
    if (std::fabs(gx - p[0] * s.View_Scale) <= 5.0 && std::fabs(gy - p[1] * s.View_Scale) <= 5.0) {
      Vec3<int> h = view.View_Reflections.Ref[static_cast<std::size_t>(k)].H;
      // The index along the viewing axis comes from the chosen layer rather than from the list
      // entry: with View_Axis 3, h[2] becomes Layer_Index[2].
      if (s.View_Axis >= 1 && s.View_Axis <= 3)
        h[static_cast<std::size_t>(s.View_Axis - 1)] = s.Layer_Index[static_cast<std::size_t>(s.View_Axis - 1)];
      return h;
    }
  }
  return std::nullopt;
}

namespace {

// Graphics position of a message: the view's units in the drawing window,
// pixels with y upwards in the neighbourhood window.
std::array<double, 2> graphics_point(const ui::Message& m) {
  const Omnira_State& s = State();
  // In a window 400 pixels high, y 0 at the top becomes 399 and y 399 becomes 0. The test for a
  // positive number keeps a window that hasn't been opened from matching.
  if (m.window == s.Neighbourhood_Window && s.Neighbourhood_Window > 0) {
    const ui::WindowSize w = ui::window_size(m.window);
    return {static_cast<double>(m.x), static_cast<double>(w.height - 1 - m.y)};
  }
  return Pixel_To_Units(m.x, m.y);
}

// Stores the starting point twice because Mouse_Move needs both forms: turns and zoom use pixel
// differences, while shifts and the surface's angles use graphics units.
void start_drag(const ui::Message& m, const std::array<double, 2>& g) {
  Omnira_State& s = State();
  ui::set_mouse_tracking(m.window, true);
  s.Dragging = true;
  s.Drag_Point = {static_cast<float>(g[0]), static_cast<float>(g[1])};
  s.Drag_Pixel = {m.x, m.y};
  detail::Drag_Button() = m.value;
}

// Turns of the points and of the frames: the points by one matrix, the
// frames vector by vector, both as the library's rotated-vector routines.
enum class Axis { X, Y, Z };

// The keys value selects what turns: 4 takes the spots, Cell_Axes and Cell_Axes_Work, 5 takes
// Cell_Axes_Work alone, and 6 takes the spots and Cell_Axes. With other values nothing moves. The
// angle is in degrees and is added to the turns already made, since the stored coordinates
// themselves are changed.
void turn(Axis axis, float angle, int keys) {
  Omnira_State& s = State();
  const bool points = keys == 4 || keys == 6;
  const bool cell_frames = keys == 4 || keys == 6;
  const bool view_frames = keys == 4 || keys == 5;
  if (!points && !cell_frames && !view_frames) return;
  auto rotate = [&](const Vec3<float>& v) {
    return axis == Axis::X ? small_geometry::Vector_Rotated_X(v, angle)
           : axis == Axis::Y ? small_geometry::Vector_Rotated_Y(v, angle)
                             : small_geometry::Vector_Rotated_Z(v, angle);
  };
  if (points) {
    const float c = maths::Cos_Deg_sp(angle), sn = maths::Sin_Deg_sp(angle);
    Spot_List& spots = Spots();
    const int n = std::min<int>(spots.Num_Spots, static_cast<int>(spots.Spot_Coords.size()));
    for (int j = 0; j < n; ++j) {
      auto& p = spots.Spot_Coords[static_cast<std::size_t>(j)];
      // The old coordinates are copied first because each new component mixes two old ones. A turn
      // of 90 about Z takes (1, 0, 0) to (0, 1, 0).
      const float x = p[0], y = p[1], z = p[2];
      if (axis == Axis::X) {
        p[1] = c * y - sn * z;
        p[2] = sn * y + c * z;
      } else if (axis == Axis::Y) {
        p[0] = c * x + sn * z;
        p[2] = -sn * x + c * z;
      } else {
        p[0] = c * x - sn * y;
        p[1] = sn * x + c * y;
      }
    }
  }
  Visualiser_View_Data& view = View_Data();
  const int cells = std::clamp(Visualiser_Job().Num_Cells, 0, kMaxCells);
  for (int c = 0; c < cells; ++c) {
    // Only frames of cells marked in Move_Cell turn; the spots above turn whatever the marks say.
    if (!s.Move_Cell[static_cast<std::size_t>(c)]) continue;
    for (auto* frame : {cell_frames ? &view.Cell_Axes[static_cast<std::size_t>(c)] : nullptr,
                        view_frames ? &view.Cell_Axes_Work[static_cast<std::size_t>(c)] : nullptr}) {
      if (frame == nullptr) continue;
      // A frame holds four vectors of three floats one after another, so v = 2 covers elements 6,
      // 7 and 8.
      for (std::size_t v = 0; v < 4; ++v) {
        const Vec3<float> r = rotate({(*frame)[3 * v], (*frame)[3 * v + 1], (*frame)[3 * v + 2]});
        for (std::size_t i = 0; i < 3; ++i) (*frame)[3 * v + i] = r[i];
      }
    }
  }
}

}  // namespace

void Handle_Button_Down(const ui::Message& m) {
  Omnira_State& s = State();
  const auto g = graphics_point(m);
  if (m.value == 1) {
    if (s.Space_View_On) start_drag(m, g);
    if (s.Plane_View_On) {
      if (m.window == s.Neighbourhood_Window && s.Neighbourhood_Window > 0) {
        start_drag(m, g);
      } else {
        ui::set_mouse_tracking(m.window, true);  // held for the rest of the press
      }
      const auto h = Node_Under(g[0], g[1]);
      // A press that hits no node resets the pick to 0 0 0, so an earlier choice doesn't linger.
      s.Picked_Hkl = h ? *h : Vec3<int>{0, 0, 0};
    }
  } else if (m.value == 3) {
    if (s.Space_View_On) start_drag(m, g);
    // Uses the node picked by the last left press, not the one under the pointer now.
    if (s.Plane_View_On) Show_Node_Neighbourhood(s.Picked_Hkl);
  }
}

void Handle_Button_Up(const ui::Message& m) {
  Omnira_State& s = State();
  // Tracking off ends the hold of the pointer the drag took; the drawing
  // window then takes its moves again (without a hold) for the read-out.
  ui::set_mouse_tracking(m.window, false);
  // This must follow the release above: in the other order the drawing window would lose its moves
  // and the hover read-out would stop.
  if (m.window == detail::Draw_Window()) ui::set_mouse_tracking(m.window, true);
  if (s.Space_View_On) s.Dragging = false;
  if (s.Plane_View_On && m.window == s.Neighbourhood_Window && s.Neighbourhood_Window > 0) {
    ui::set_mouse_tracking(m.window, false);
    s.Dragging = false;
  }
}

// In the 3-D view a move acts only during a drag, and each mode flag that is set applies its own
// change before one redraw. In the plane view it updates the hovered node, and a drag turns the
// surface picture.
void Mouse_Move(const ui::Message& m, int keys) {
  Omnira_State& s = State();
  const auto g = graphics_point(m);
  if (s.Space_View_On) {
    if (!s.Dragging) return;
    const int dx = m.x - s.Drag_Pixel[0], dy = m.y - s.Drag_Pixel[1];
    const ui::WindowSize w = ui::window_size(detail::Draw_Window());
    // Dragging across the whole window makes half a turn: 10 pixels in a width of 900 give 2
    // degrees. The lower bound of 1 avoids dividing by zero.
    const float a = 180.0f / static_cast<float>(std::max(w.width, 1)) * static_cast<float>(dx);
    const float b = 180.0f / static_cast<float>(std::max(w.height, 1)) * static_cast<float>(dy);
    if (s.Rotate_XY_Mode) {
      if (dx != 0 && s.Show_Intensities) turn(Axis::Y, a, keys);
      if (dy != 0 && s.Show_Intensities) turn(Axis::X, b, keys);
    }
    if (s.Rotate_Z_Mode && dx != 0 && s.Show_Intensities) turn(Axis::Z, a, keys);
    // The shift is kept in unscaled coordinates, so at View_Scale 50 a drag of 10 units adds 0.2.
    // A zero scale would divide by zero and is skipped.
    if (s.Translate_Mode && s.View_Scale != 0.0f) {
      s.View_Shift[0] += static_cast<float>((g[0] - s.Drag_Point[0]) / s.View_Scale);
      s.View_Shift[1] += static_cast<float>((g[1] - s.Drag_Point[1]) / s.View_Scale);
    }
    if (s.Zoom_Mode && s.Show_Intensities) {
      // Only the direction of the move counts, not its length. One step down and one up give 0.9 *
      // 1.1 = 0.99, not quite the starting size.
      const float f = dy > 0 ? 0.9f : dy < 0 ? 1.1f : 1.0f;
      Spot_List& spots = Spots();
      const int n = std::min<int>(spots.Num_Spots, static_cast<int>(spots.Spot_Coords.size()));
      for (int j = 0; j < n; ++j)
        for (std::size_t i = 0; i < 3; ++i) spots.Spot_Coords[static_cast<std::size_t>(j)][i] *= f;
      for (auto& frame : View_Data().Cell_Axes_Work)
        for (float& v : frame) v *= f;
      s.Zoom_Factor *= f;
    }
    Draw_Lattice_3D();
    // The reference point moves along with the pointer, so the next message applies only its own
    // difference; otherwise earlier movement would be applied again.
    s.Drag_Pixel = {m.x, m.y};
    s.Drag_Point = {static_cast<float>(g[0]), static_cast<float>(g[1])};
    return;
  }
  if (!s.Plane_View_On) return;
  if (m.window == detail::Draw_Window()) {
    // Off a node the last Hover_Hkl is kept, and the surface redraw below relies on it.
    if (const auto h = Node_Under(g[0], g[1])) {
      s.Hover_Hkl = *h;
      Show_Hkl_Status(s.Hover_Hkl);
    }
  }
  if (s.Dragging) {
    float az = s.Surface_View_Angles[1] + (g[0] - s.Drag_Point[0] > 0.0 ? 2.0f : -2.0f);
    // fmod keeps the sign, so the azimuth stays between -360 and 360: -361 becomes -1.
    az = std::fmod(az, 360.0f);
    float el = s.Surface_View_Angles[0] + (g[1] - s.Drag_Point[1] > 0.0 ? 2.0f : -2.0f);
    el = std::clamp(el, 0.0f, 45.0f);
    s.Surface_View_Angles = {el, az};
    s.Drag_Point = {static_cast<float>(g[0]), static_cast<float>(g[1])};
    Show_Node_Neighbourhood(s.Hover_Hkl, 1);
  }
}

// ---------------------------------------------------------------------------
// The node neighbourhood
// ---------------------------------------------------------------------------

void Grid_Inverse_Distance(const double* x, const double* y, const double* z, int n, double xmin, double xmax,
                           double ymin, double ymax, int cells, std::vector<double>& grid) {
  // Nodes are the corners of the cells, so 2 cells a side give 3 by 3 nodes, stored with x running
  // fastest. With no points or no cells the grid is returned filled with zeros.
  const int m = cells + 1;
  grid.assign(static_cast<std::size_t>(m) * static_cast<std::size_t>(m), 0.0);
  if (n <= 0 || cells < 1) return;
  const double sx = (xmax - xmin) / cells, sy = (ymax - ymin) / cells;
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < m; ++i) {
      const double gx = xmin + i * sx, gy = ymin + j * sy;
      double wsum = 0.0, zsum = 0.0;
      bool exact = false;
      for (int p = 0; p < n && !exact; ++p) {
        // Distances in cell units, so that both directions weigh alike.
        const double ux = sx > 0.0 ? (x[p] - gx) / sx : 0.0, uy = sy > 0.0 ? (y[p] - gy) / sy : 0.0;
        const double d2 = ux * ux + uy * uy;
        // A point practically on the node supplies its value directly, since its weight would
        // otherwise divide by zero. Of several such points the first in the list wins.
        if (d2 < 1e-12) {
          grid[static_cast<std::size_t>(j * m + i)] = z[p];
          exact = true;
          break;
        }
        // Points 1 and 2 cells away weigh 1 and 0.25; with values 10 and 20 the node gets (10 + 5)
        // / 1.25 = 12.
        const double w = 1.0 / d2;  // power 2
        wsum += w;
        zsum += w * z[p];
      }
      if (!exact) grid[static_cast<std::size_t>(j * m + i)] = zsum / wsum;
    }
}

void Show_Node_Neighbourhood(const Vec3<int>& hkl, int mode) {
  Omnira_State& s = State();
  // A negative number means not opened yet. The window is opened on first use and reused later; a
  // result of 0 is kept, so later calls return at the next test without trying again.
  if (s.Neighbourhood_Window < 0) s.Neighbourhood_Window = ui::backend().open_child_window("", 400);
  if (s.Neighbourhood_Window < 1) return;
  ui::WindowSelect(s.Neighbourhood_Window);
  std::string title = "HKL ";
  for (std::size_t i = 0; i < 3; ++i) {
    if (i > 0) title += "  ";
    std::string t = textio::fmt_i(hkl[i], 5);
    t.erase(0, t.find_first_not_of(' '));
    title += t;
  }
  ui::backend().append_text(title + "\n");

  Neighbourhood_Record& rec = s.Neighbourhood;
  // Cleared before any early return, so a node without points leaves no old grid or levels behind,
  // and Segments counts from zero.
  rec = Neighbourhood_Record{};
  // The buffers outlive the call and aren't cleared, so only the first n entries belong to the
  // current node.
  static std::array<double, kNeighbourhoodPoints> xs{}, ys{}, zs{};
  int n = 0;
  const Visualiser_Job_Data& job = Visualiser_Job();
  const int total = std::min<int>(job.Num_Observations, static_cast<int>(job.Obs_Reflections.size()));
  if (s.View_Axis >= 1 && s.View_Axis <= 3) {
    // The in-plane directions (x, y) and the layer's direction.
    const std::size_t layer = static_cast<std::size_t>(s.View_Axis - 1);
    // Gives indices 1 and 2 for View_Axis 1, 0 and 2 for 2, and 0 and 1 for 3.
    const std::size_t ix = s.View_Axis == 1 ? 1 : 0, iy = s.View_Axis == 3 ? 1 : 2;
    const auto within = [](float v, int c, float half) { return v >= static_cast<float>(c) - half && v <= static_cast<float>(c) + half; };
    for (int p = 0; p < total && n < kNeighbourhoodPoints; ++p) {
      const auto& o = job.Obs_Reflections[static_cast<std::size_t>(p)];
      // For node 2 1 0 with View_Axis 3 this keeps h from 1.5 to 2.5, k from 0.5 to 1.5 and l from
      // -0.05 to 0.05. The limits are inclusive, so a point halfway between two nodes counts for
      // both.
      if (!within(o.Hkl[ix], hkl[ix], 0.5f) || !within(o.Hkl[iy], hkl[iy], 0.5f) ||
          !within(o.Hkl[layer], hkl[layer], 0.05f))
        continue;
      xs[static_cast<std::size_t>(n)] = o.Hkl[ix];
      ys[static_cast<std::size_t>(n)] = o.Hkl[iy];
      zs[static_cast<std::size_t>(n)] = o.Intensity;
      ++n;
    }
  }
  rec.Points = n;
  gfx::IGrSelect(gfx::kTargetWindow, s.Neighbourhood_Window);
  gfx::IGrArea(0.0f, 0.0f, 1.0f, 1.0f);
  gfx::IGrUnits(0.0, 0.0, 1.0, 1.0);
  gfx::IGrAreaClear(gfx::kWhite);
  if (n == 0) {
    gfx::IGrColourN(gfx::kBlack);
    gfx::IGrCharSize(0.025f, 0.04f);
    gfx::IGrCharOut(0.5, 0.5, "No measured points around this node", gfx::Align::Centre);
    gfx::present();
    return;
  }
  double xmin = xs[0], xmax = xs[0], ymin = ys[0], ymax = ys[0], zmin = zs[0], zmax = zs[0];
  for (int p = 1; p < n; ++p) {
    const auto q = static_cast<std::size_t>(p);
    xmin = std::min(xmin, xs[q]);
    xmax = std::max(xmax, xs[q]);
    ymin = std::min(ymin, ys[q]);
    ymax = std::max(ymax, ys[q]);
    zmin = std::min(zmin, zs[q]);
    zmax = std::max(zmax, zs[q]);
  }
  // A direction with no extent takes the box's width around its value.
  if (!(xmax > xmin)) {
    xmin -= 0.5;
    xmax += 0.5;
  }
  if (!(ymax > ymin)) {
    ymin -= 0.5;
    ymax += 0.5;
  }
  // Equal intensities would make all the levels below coincide; a range of 1 keeps them distinct.
  if (!(zmax > zmin)) zmax = zmin + 1.0;
  rec.Range = {xmin, xmax, ymin, ymax};
  rec.Step_X = (xmax - xmin) / kNeighbourhoodCells;
  rec.Step_Y = (ymax - ymin) / kNeighbourhoodCells;
  Grid_Inverse_Distance(xs.data(), ys.data(), zs.data(), n, xmin, xmax, ymin, ymax, kNeighbourhoodCells, rec.Grid);
  plot::Grid grid;
  grid.nx = grid.ny = kNeighbourhoodCells + 1;
  grid.z = rec.Grid;
  grid.x_min = xmin;
  grid.x_max = xmax;
  grid.y_min = ymin;
  grid.y_max = ymax;
  if (mode == 0) {
    plot::Graph graph(gfx::canvas());
    graph.set_plot_area(0.05f, 0.05f, 0.95f, 0.95f);
    graph.set_units(xmin, xmax, ymin, ymax);
    gfx::IGrColourN(gfx::kBlack);
    graph.frame();
    std::vector<double> levels;
    // The ten levels lie strictly inside the range: from 0 to 110 they are 10, 20, up to 100.
    for (int k = 1; k <= 10; ++k) levels.push_back(zmin + (zmax - zmin) * k / 11.0);
    std::vector<plot::ContourPen> pens(10);
    pens[0].colour = gfx::kBlue;
    pens[1].colour = gfx::kGreen;
    plot::draw_contours(graph, grid, levels, pens);
    std::vector<plot::Segment> segs;
    for (double l : levels) {
      // Emptied for each level so that size() adds that level's segments alone to the total.
      segs.clear();
      plot::contour_segments(grid, l, segs);
      rec.Segments += static_cast<int>(segs.size());
    }
    rec.Levels = levels;
    rec.Mode = 0;
  } else {
    gfx::IGrArea(0.05f, 0.05f, 0.95f, 0.95f);
    plot::SurfaceStyle style;
    style.elevation = s.Surface_View_Angles[0];
    style.azimuth = s.Surface_View_Angles[1];
    style.levels.clear();
    // Six levels split the range into seven bands, as many as there are colours below; change both
    // together.
    for (int k = 1; k <= 6; ++k) style.levels.push_back(zmin + (zmax - zmin) * k / 7.0);
    style.colours = {gfx::kRed, gfx::rgb(255, 255, 0), gfx::kGreen, gfx::kBlue, gfx::rgb(0, 255, 255),
                     gfx::rgb(255, 0, 255), gfx::kWhite};
    plot::draw_surface(gfx::canvas(), grid, style);
    rec.Levels = style.levels;
    rec.Mode = 1;
    gfx::IGrArea(0.0f, 0.0f, 1.0f, 1.0f);
  }
  gfx::present();
}

}  // namespace tavelox::visualiser::omnira
