// Redraw and repaint of the main plot, the marks of the calculation tools
// drawn over the copied picture, the title screen, and the hard copy of the
// plot with the program's signature.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "foundations/core_version.h"
#include "platform/gfx/gfx_kit.h"
#include "plot/views/views_state.h"

namespace plot::views {

namespace gfx = platform::gfx;

namespace {

// Draws the main plot by graph kind and lays the marks of the calculation tools over it.
// Plot_Redraw rebuilds the picture, while Plot_Repaint copies the stored bitmap back; both then
// call draw_marks, because the marks go on the window and not into that bitmap. Most mark painters
// switch the canvas to data units with graph_units and must return it with frame_units, as later
// drawing counts on frame coordinates. Printing and saving run a redraw and the signature between
// two IGrHardCopy calls. Limits, marks and the bitmap handle are shared through Plot().
gfx::Colour col(int c) { return static_cast<gfx::Colour>(c) & 0xFFFFFFu; }

void graph_units(gfx::Canvas& c, double xmin, double xmax, double ymin, double ymax) {
  c.set_area({static_cast<float>(Graph_Frame::Left), static_cast<float>(Graph_Frame::Bottom),
              static_cast<float>(Graph_Frame::Right), static_cast<float>(Graph_Frame::Top)});
  // Limits that the canvas refuses are replaced by the unit square, so that drawing goes on with a
  // valid scale.
  if (!c.set_units({xmin, ymin, xmax, ymax})) c.set_units({0, 0, 1, 1});
  // Marks may lie outside the window, for example after a zoom; clipping keeps them from running
  // over the axes and margins.
  c.set_clip_to_area(true);
}

// Clipping is lifted as well as the units, since the signature and the text boxes may lie outside
// the graph area.
void frame_units(gfx::Canvas& c) {
  c.set_clip_to_area(false);
  c.set_area({0.0f, 0.0f, 1.0f, 1.0f});
  c.set_units({0.0, 0.0, Graph_Frame::Width, Graph_Frame::Height});
}

// A filled ellipse of x radius r and y radius 0.75 r measured in the frame's
// proportions, as a polygon.
void filled_ellipse(gfx::Canvas& c, double x, double y, double r) {
  // Works in the units now set on the canvas, so graph_units must have been called first for a
  // mark at a data point.
  const gfx::Units u = c.units();
  const gfx::Area a = c.area();
  // The y radius in y units that looks 0.75 of r on the picture.
  const double px_per_x = (a.x2 - a.x1) * Graph_Frame::Width / (u.x2 - u.x1);
  const double px_per_y = (a.y2 - a.y1) * Graph_Frame::Height / (u.y2 - u.y1);
  // x and y have unrelated scales, so the radius goes through the picture scale. With r = 1, 10
  // per x unit and 2 per y unit, ry = 0.75 * 10 / 2 = 3.75 units, which is 7.5 on the picture
  // against 10 across.
  const double ry = 0.75 * r * px_per_x / px_per_y;
  std::array<double, 24> xs{}, ys{};
  for (std::size_t i = 0; i < xs.size(); ++i) {
    // 24 corners, 15 degrees apart.
    const double t = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(xs.size());
    xs[i] = x + r * std::cos(t);
    ys[i] = y + ry * std::sin(t);
  }
  c.set_fill(gfx::FillStyle::Solid);
  c.polygon(xs, ys);
  // Later shapes expect outline mode, so the solid fill must not outlast the polygon.
  c.set_fill(gfx::FillStyle::Outline);
}

void target_disc(gfx::Canvas& c, double x, double y, double r) {
  c.set_colour(col(colour_of(128, 128, 0)));
  filled_ellipse(c, x, y, 1.2 * r);
  c.set_colour(col(colour_of(0, 0, 200)));
  filled_ellipse(c, x, y, r);
}

void peak_marks_on(gfx::Canvas& c, float xmin, float xmax, float ymin, float ymax) {
  const Plot_State& ps = Plot();
  if (ps.Peak_Marks.empty()) return;
  graph_units(c, xmin, xmax, ymin, ymax);
  c.set_colour(gfx::kBlack);
  for (const Peak_Mark& p : ps.Peak_Marks) c.line(p.x, ymin, p.x, p.y);
  frame_units(c);
}

void background_points_on(gfx::Canvas& c, float xmin, float xmax, float ymin, float ymax) {
  const Plot_State& ps = Plot();
  // A single point draws nothing, not even its disc, because there is no line to show yet.
  if (ps.Background_Points.size() < 2) return;
  // The radius is in x units, half a percent of the window: limits 10 and 110 give 0.5. The discs
  // therefore keep their size on the picture at any zoom.
  const double r = 0.005 * (xmax - xmin);
  graph_units(c, xmin, xmax, ymin, ymax);
  c.set_colour(col(colour_of(0, 0, 255)));
  for (std::size_t i = 1; i < ps.Background_Points.size(); ++i) {
    const Point_Mark& a = ps.Background_Points[i];
    const Point_Mark& b = ps.Background_Points[i - 1];
    c.line(a.x, a.y, b.x, b.y);
  }
  // Drawn after the lines so that the discs cover the joints.
  for (const Point_Mark& p : ps.Background_Points) target_disc(c, p.x, p.y, r);
  frame_units(c);
}

void hkl_marks_on(gfx::Canvas& c, float xmin, float xmax, float ymin, float ymax) {
  const Plot_State& ps = Plot();
  if (ps.HKLGen_Refl.empty()) return;
  graph_units(c, xmin, xmax, ymin, ymax);
  c.set_colour(col(colour_of(0, 128, 0)));
  // Each mark rises from the bottom of the window to the height stored at the last generation.
  // Positions are not recomputed here, so a changed window shows only the marks that fall inside
  // it.
  for (const HKLGen_Mark& m : ps.HKLGen_Refl) c.line(m.Position, ymin, m.Position, m.Height);
  frame_units(c);
}

void draw_marks_on(gfx::Canvas& c) {
  Plot_State& ps = Plot();
  // Calc_Mode counts only while the graph kind is "calculation"; a mode left over under another
  // kind draws nothing.
  if (ps.Graph_Kind.trimmed() != "calculation") return;
  switch (ps.Calc_Mode) {
    case 1:
      // Draw_Fit_Marks takes the current canvas by itself instead of c; both callers pass that
      // same canvas, so the marks land in one place.
      if (!ps.Fit_Marks_Hidden) Draw_Fit_Marks(ps.Win_Xmin, ps.Win_Xmax, ps.Win_Ymin, ps.Win_Ymax);
      return;
    case 2: peak_marks_on(c, ps.Win_Xmin, ps.Win_Xmax, ps.Win_Ymin, ps.Win_Ymax); return;
    case 3: background_points_on(c, ps.Win_Xmin, ps.Win_Xmax, ps.Win_Ymin, ps.Win_Ymax); return;
    case 4: hkl_marks_on(c, ps.Win_Xmin, ps.Win_Xmax, ps.Win_Ymin, ps.Win_Ymax); return;
    default: return;
  }
}

// An entry that is null makes Plot_Redraw refuse the graph kind with a message instead of calling
// it.
Multi_Pattern_Graphs g_multi;

// A multi-pattern kind whose graph this program lacks: said once per redraw,
// the picture kept as it is.
void refuse_kind(std::string_view kind) {
  Plot().Messages.push_back("The graph \"" + std::string(kind) +
                            "\" cannot be drawn: the multi-pattern graphs are not part of this program");
}

// The marks go on the main window over the copied picture.
void draw_marks() {
  // During a hard copy the marks must go to the canvas of the output; selecting the window here
  // would send them to the screen.
  if (gfx::hard_copy_active()) {
    draw_marks_on(gfx::canvas());
    return;
  }
  // The picture may still be the selected target after the plot was drawn, so the window is chosen
  // explicitly.
  gfx::IGrSelect(gfx::kTargetWindow, Plot().Window);
  draw_marks_on(gfx::canvas());
  gfx::present();
}

void signature() {
  gfx::Canvas& c = gfx::canvas();
  frame_units(c);
  c.set_colour(gfx::kBlue);
  c.set_char_size(0.006f, 0.015f);
  c.text(1188.0, 16.0, Signature_Text(), gfx::Align::Right);
}

// A text box whose lower left corner is the data point (x, y): width frame
// units wide, 20 a line high, its units columns wide; the first line lowest.
void draw_text_box(float x, float y, double width, int columns, std::span<const std::string> lines) {
  if (lines.empty()) return;
  Plot_State& ps = Plot();
  gfx::Canvas& c = gfx::canvas();
  // The data point in frame units.
  const double X0 = Graph_Frame::X0 + (x - ps.Win_Xmin) / (ps.Win_Xmax - ps.Win_Xmin) * (Graph_Frame::X1 - Graph_Frame::X0);
  // Linear from window to frame: a y a quarter of the way from Win_Ymin to Win_Ymax lands a
  // quarter of the way from Graph_Frame::Y0 to Y1.
  const double Y0 = Graph_Frame::Y0 + (y - ps.Win_Ymin) / (ps.Win_Ymax - ps.Win_Ymin) * (Graph_Frame::Y1 - Graph_Frame::Y0);
  // A window of zero width or height divides by zero above; the infinite or NaN result ends here
  // without a box.
  if (!std::isfinite(X0) || !std::isfinite(Y0)) return;
  const double X1 = X0 + width, Y1 = Y0 + 20.0 * static_cast<double>(lines.size());
  frame_units(c);
  c.set_colour(col(colour_of(220, 220, 220)));
  c.set_fill(gfx::FillStyle::Solid);
  c.rectangle(X0, Y0, X1, Y1);
  c.set_fill(gfx::FillStyle::Outline);
  c.set_colour(gfx::kBlack);
  // Black along the bottom and right, white along the left and top, gives the box a raised look.
  c.line(X0, Y0, X1, Y0);
  c.line(X1, Y0, X1, Y1);
  c.set_colour(gfx::kWhite);
  c.line(X0, Y0, X0, Y1);
  c.line(X0, Y1, X1, Y1);
  // The box becomes the whole drawing area, with one unit for a column and one for a line, so the
  // loop below can place the text by line index.
  c.set_area({static_cast<float>(X0 / Graph_Frame::Width), static_cast<float>(Y0 / Graph_Frame::Height),
              static_cast<float>(X1 / Graph_Frame::Width), static_cast<float>(Y1 / Graph_Frame::Height)});
  c.set_units({0.0, 0.0, static_cast<double>(columns), static_cast<double>(lines.size())});
  c.set_colour(gfx::kBlack);
  // The character size grows as the box shrinks: a width of 160 gives 0.0525, and two lines, 40
  // high, give 0.3. The lower limit of 1 prevents a division by zero for an empty width.
  c.set_char_size(0.007f * 1200.0f / static_cast<float>(std::max(X1 - X0, 1.0)),
                  0.015f * 800.0f / static_cast<float>(std::max(Y1 - Y0, 1.0)));
  for (std::size_t i = 0; i < lines.size(); ++i) c.text(0.5, static_cast<double>(i) + 0.5, lines[i]);
  frame_units(c);
}

}  // namespace

// Shows as much of the fit set-up as has been entered: one disc after the first background point,
// and the other points and the peaks only once the line is complete.
void Draw_Fit_Marks(float xmin, float xmax, float ymin, float ymax) {
  gfx::Canvas& c = gfx::canvas();
  const Plot_State& ps = Plot();
  graph_units(c, xmin, xmax, ymin, ymax);
  const Fit_Line& l = ps.Fit_Background_Line;
  const double r = 0.003 * (xmax - xmin);
  if (l.first_set) {
    target_disc(c, l.x0, l.y0, r);
    if (l.complete) {
      // The line is known only once both points are set; a vertical one has
      // no slope and the peaks' drops end at its first point's height.
      const bool sloped = l.x1 != l.x0;
      const double m = sloped ? (l.y1 - l.y0) / static_cast<double>(l.x1 - l.x0) : 0.0;
      // For points (10, 100) and (20, 120), m = 2 and b = 80, so the drop of a peak at x = 15 ends
      // at 110.
      const double b = sloped ? l.y0 - m * l.x0 : l.y0;
      for (const Point_Mark& p : ps.Background_Points) target_disc(c, p.x, p.y, r);
      // Written as i + 1 < size because size - 1 would wrap around for an empty list.
      for (std::size_t i = 0; i + 1 < ps.Background_Points.size(); ++i) {
        const Point_Mark& p = ps.Background_Points[i];
        const Point_Mark& q = ps.Background_Points[i + 1];
        c.line(p.x, p.y, q.x, p.y + 1.0);
      }
      for (const Fit_Peak& f : ps.Fit_Peaks) {
        // The list is taken to be filled from the front; the first unused entry ends it.
        if (!f.in_use) break;
        target_disc(c, f.x, f.y, r);
        c.set_colour(col(colour_of(0, 0, 255)));
        c.line(f.x, f.y, f.x, m * f.x + b);
        if (f.half_set) {
          target_disc(c, f.x2, f.y2, r);
          // The second half-height point is the first one mirrored about the peak: a peak at 30
          // with a point at 30.2 gets the other at 29.8.
          target_disc(c, 2.0 * f.x - f.x2, f.y2, r);
          // The discs have changed the colour, so it is set again for the joining line.
          c.set_colour(col(colour_of(0, 0, 255)));
          c.line(f.x2, f.y2, 2.0 * f.x - f.x2, f.y2);
        }
      }
    }
  }
  frame_units(c);
}

void Set_Multi_Pattern_Graphs(const Multi_Pattern_Graphs& graphs) noexcept { g_multi = graphs; }

// A kind that matches no branch draws nothing and leaves the messages as they are.
void Plot_Redraw() {
  Plot_State& ps = Plot();
  const std::string_view kind = ps.Graph_Kind.trimmed();
  const int n = pt::Profile_Table().nperfiles;
  if (kind == "none") {
    Plot_Title_Screen();
  } else if (kind == "single" || kind == "multi" || kind == "calculation") {
    plot_graph2d(n, ps.Win_Xmin, ps.Win_Xmax, ps.Win_Ymin, ps.Win_Ymax);
    // The marks come last because plot_graph2d would otherwise paint over them.
    if (kind == "calculation") draw_marks();
  } else if (kind == "graph2dcontour") {
    // Cleared before the check, so that after a refusal its text is the only message. Graph_Calls
    // goes up only when the graph is really drawn.
    ps.Messages.clear();
    if (g_multi.contour == nullptr) return refuse_kind(kind);
    ++ps.Graph_Calls;
    g_multi.contour(ps.Win_Xmin, ps.Win_Xmax, ps.Contour_First, ps.Contour_Last);
  } else if (kind == "graph3d") {
    ps.Messages.clear();
    if (g_multi.lines3d == nullptr) return refuse_kind(kind);
    ++ps.Graph_Calls;
    // Takes the Data_ limits, not the Win_ ones used for the contour graph, so a zoomed window
    // does not change this view.
    g_multi.lines3d(n, ps.Data_Xmin, ps.Data_Xmax, ps.Data_Ymin, ps.Data_Ymax, ps.View_Rotation, ps.View_Elevation);
  } else if (kind == "graph3dsurf") {
    ps.Messages.clear();
    if (g_multi.surface == nullptr) return refuse_kind(kind);
    ++ps.Graph_Calls;
    g_multi.surface(ps.View_Rotation, ps.View_Elevation);
  }
}

// Unlike the mark functions below, this neither sets data units nor restores frame units; the
// caller must have set the units that x, y and r are given in.
void Draw_Target_Disc(float x, float y, float r) { target_disc(gfx::canvas(), x, y, r); }

void Draw_Peak_Marks(float xmin, float xmax, float ymin, float ymax) {
  peak_marks_on(gfx::canvas(), xmin, xmax, ymin, ymax);
}
void Draw_HKL_Marks(float xmin, float xmax, float ymin, float ymax) {
  hkl_marks_on(gfx::canvas(), xmin, xmax, ymin, ymax);
}
void Draw_Background_Points(float xmin, float xmax, float ymin, float ymax) {
  background_points_on(gfx::canvas(), xmin, xmax, ymin, ymax);
}

// True means there is nothing to draw, and xs and ys are then empty; false means they hold at
// least two points. The window only decides whether the region counts: points of the region beyond
// xmin or xmax are still returned.
bool Extract_Excluded_Points(const tavelox::patterns::Diffraction_Pattern_Type& pattern,
                             const pt::PRF_Profile_Type& prf, int region, float xmin, float xmax,
                             std::vector<float>& xs, std::vector<float>& ys) {
  xs.clear();
  ys.clear();
  // Regions are numbered from 1, hence the region - 1 in the lookups below.
  if (region < 1 || region > std::min(prf.Nexcl, pt::kMaxExcludedRegions)) return true;
  // The smallest of the stated count and both array sizes, so that no index can pass the end of
  // either array.
  const std::size_t np = std::min({static_cast<std::size_t>(std::max(pattern.Npts, 0)), pattern.X.size(), pattern.Y.size()});
  if (np == 0) return true;
  const float lo = prf.Excl_Min[static_cast<std::size_t>(region - 1)];
  const float hi = prf.Excl_Max[static_cast<std::size_t>(region - 1)];
  // Comparing with the first and last X relies on ascending X values.
  if (lo > hi || lo >= xmax || hi <= xmin || lo > pattern.X[np - 1] || hi < pattern.X[0]) return true;
  std::size_t i1 = 0;
  while (i1 < np && !(lo <= pattern.X[i1] && pattern.X[i1] <= hi)) ++i1;
  // i1 is the first point inside and i2 one past the last. For X = 10, 11, 12, 13, 14 and a region
  // from 10.5 to 13.5, i1 = 1 and i2 = 4, which takes 11, 12 and 13.
  std::size_t i2 = np;
  while (i2 > 0 && !(lo <= pattern.X[i2 - 1] && pattern.X[i2 - 1] <= hi)) --i2;
  // Fewer than two points make no line.
  if (i1 >= np || i2 < i1 + 2) return true;
  xs.assign(pattern.X.begin() + static_cast<std::ptrdiff_t>(i1), pattern.X.begin() + static_cast<std::ptrdiff_t>(i2));
  ys.assign(pattern.Y.begin() + static_cast<std::ptrdiff_t>(i1), pattern.Y.begin() + static_cast<std::ptrdiff_t>(i2));
  return false;
}

void Draw_Reflection_Labels(float x, float y, std::span<const int> list) {
  Plot_State& ps = Plot();
  pt::Profile_Table_Type& t = pt::Profile_Table();
  const int a = ps.ProfilePRFactive;
  // Profiles are numbered from 1, so an active number of 0 means there are no labels to show.
  if (list.empty() || a < 1 || a > t.nperfiles) return;
  const pt::PRF_Profile_Type& prf = t.Prf(a);
  std::vector<std::string> lines;
  for (int j : list) {
    // Reflection numbers also start at 1. One out of range is skipped and the others are still
    // listed.
    if (j < 1 || static_cast<std::size_t>(j) > prf.Refl_Label.size()) continue;
    lines.emplace_back(prf.Refl_Label[static_cast<std::size_t>(j - 1)].trimmed());
  }
  if (lines.empty()) return;
  draw_text_box(x, y, 160.0, 30, lines);
}

// Nothing is computed again: the bitmap is copied to the window and, as it does not contain the
// marks, they are drawn over it once more.
void Plot_Repaint() {
  Plot_State& ps = Plot();
  const std::string_view kind = ps.Graph_Kind.trimmed();
  if (kind == "none" || kind == "single" || kind == "multi" || kind == "graph3d" || kind == "graph2dcontour" ||
      kind == "graph_2dcontour" || kind == "graph3dsurf" || kind == "calculation") {
    if (ps.Plot_Bitmap != 0) gfx::WBitmapPut(ps.Plot_Bitmap, ps.Window, 0, 0);
    if (kind == "calculation") draw_marks();
  }
}

std::string Signature_Text() { return "vellumar " + std::string(tavelox::kSuiteVersion); }

void Plot_Title_Screen() {
  Plot_State& ps = Plot();
  ++ps.Graph_Calls;
  const bool hard_copy = gfx::hard_copy_active();
  if (!hard_copy) {
    // The old bitmap is released before its handle is overwritten, and the new one gets the
    // present pixel size. A hard copy skips this and draws on the canvas already selected.
    if (ps.Plot_Bitmap != 0) gfx::WBitmapDestroy(ps.Plot_Bitmap);
    ps.Plot_Bitmap = gfx::WBitmapCreate(ps.Pixel_Width, ps.Pixel_Height);
    gfx::IGrSelect(gfx::kTargetPicture, ps.Plot_Bitmap);
  }
  gfx::Canvas& c = gfx::canvas();
  frame_units(c);
  c.clear(col(colour_of(130, 200, 130)));
  c.set_colour(col(colour_of(0, 0, 255)));
  c.set_char_size(0.05f, 0.07f);
  c.text(600, 480, "vellumar", gfx::Align::Centre);
  c.set_char_size(0.02f, 0.04f);
  c.text(600, 400, "a Powder Diffraction graphic tool", gfx::Align::Centre);
  c.text(600, 360, "for Windows, Linux and MacOS", gfx::Align::Centre);
  c.set_char_size(0.015f, 0.03f);
  c.text(600, 160, "Version: " + std::string(tavelox::kSuiteVersion), gfx::Align::Centre);
  if (!hard_copy) gfx::WBitmapPut(ps.Plot_Bitmap, ps.Window, 0, 0);
}

bool Print_Plot(std::string_view os_code, std::string& message, std::string_view file_name) {
  message.clear();
  int device = 0;
  if (os_code == "LINU" || os_code == "MACO") {
    device = gfx::kHardCopyPostScript;
  } else if (os_code == "WIND") {
    device = gfx::kHardCopyPrinter;
  } else {
    message = "Error detecting the Operating System";
    return false;
  }
  if (!gfx::IGrHardCopySelect(device)) {
    message = gfx::last_hard_copy().message;
    return false;
  }
  Plot_State& ps = Plot();
  // Without a picture one redraw is tried; the handle is then tested again, since that redraw may
  // not have produced one.
  if (ps.Plot_Bitmap == 0) Plot_Redraw();
  if (ps.Plot_Bitmap == 0 || !gfx::IGrSelect(gfx::kTargetPicture, ps.Plot_Bitmap)) {
    message = "Nothing to print: the plot has no picture";
    return false;
  }
  gfx::IGrHardCopyFileName(file_name);
  if (!gfx::IGrHardCopy(" ")) {
    message = gfx::last_hard_copy().message;
    return false;
  }
  // The plot is drawn afresh for the output instead of copying the bitmap, and the signature
  // follows so that it lies on top.
  Plot_Redraw();
  signature();
  // Must come after all the drawing; its result is what the caller gets.
  const bool ok = gfx::IGrHardCopy("S");
  if (!ok) message = gfx::last_hard_copy().message;
  return ok;
}

void Draw_Profile_Ticks(std::span<const int> list) {
  if (list.empty()) return;
  Plot_State& ps = Plot();
  pt::Profile_Table_Type& t = pt::Profile_Table();
  const int a = ps.ProfilePRFactive;
  if (a < 1 || a > t.nperfiles) return;
  const pt::PRF_Profile_Type& prf = t.Prf(a);
  const int np = std::min(prf.Nphases, kMaxPhases);
  // Drawn on the window only, so the next repaint from the bitmap removes the highlight.
  gfx::IGrSelect(gfx::kTargetWindow, ps.Window);
  gfx::Canvas& c = gfx::canvas();
  c.set_colour(col(colour_of(255, 0, 0)));
  graph_units(c, ps.Win_Xmin, ps.Win_Xmax, ps.Win_Ymin, ps.Win_Ymax);
  for (int j : list) {
    if (j < 1 || static_cast<std::size_t>(j) > std::min(prf.Refl_Pos.size(), prf.Refl_Phase.size())) continue;
    const int p = prf.Refl_Phase[static_cast<std::size_t>(j - 1)];
    // The phase number indexes Tick_High and Tick_Low directly, without subtracting 1, so it must
    // be between 1 and np.
    if (p < 1 || p > np) continue;
    const double x = prf.Refl_Pos[static_cast<std::size_t>(j - 1)];
    // Three lines one pixel apart make a thick tick. The shift goes through pixels because a
    // pixel's width in x units depends on the zoom: 100 units over 1000 pixels make it 0.1.
    for (double dx : {-1.0, 0.0, 1.0}) {
      const gfx::PixelPoint px = c.to_pixel(x, 0.0);
      const double xo = c.to_units(px.x + dx, px.y).x;
      c.line(xo, ps.PRF_Base + ps.Tick_High[static_cast<std::size_t>(p)], xo,
             ps.PRF_Base + ps.Tick_Low[static_cast<std::size_t>(p)]);
    }
  }
  frame_units(c);
  gfx::present();
}

void Draw_Listed_Marks(std::span<const int> list) {
  if (list.empty()) return;
  Plot_State& ps = Plot();
  gfx::IGrSelect(gfx::kTargetWindow, ps.Window);
  gfx::Canvas& c = gfx::canvas();
  c.set_colour(col(colour_of(255, 0, 255)));
  graph_units(c, ps.Win_Xmin, ps.Win_Xmax, ps.Win_Ymin, ps.Win_Ymax);
  for (int j : list) {
    // The numbers count from 1 in the order of the last generation; numbers kept from a longer
    // earlier list are skipped.
    if (j < 1 || static_cast<std::size_t>(j) > ps.HKLGen_Refl.size()) continue;
    const HKLGen_Mark& m = ps.HKLGen_Refl[static_cast<std::size_t>(j - 1)];
    for (double dx : {-1.0, 0.0, 1.0}) {
      const gfx::PixelPoint px = c.to_pixel(m.Position, 0.0);
      const double xo = c.to_units(px.x + dx, px.y).x;
      // The same foot and height as the ordinary mark, so the thicker line covers it exactly.
      c.line(xo, ps.Win_Ymin, xo, m.Height);
    }
  }
  frame_units(c);
  gfx::present();
}

void Draw_Text_Box(float x, float y, int ncols, std::span<const std::string> lines) {
  // Six frame units a column: 10 columns make a box 60 wide. The column count passed on is at
  // least 1, so the text units never have zero width.
  draw_text_box(x, y, 6.0 * ncols, std::max(ncols, 1), lines);
}

bool Save_Plot_Graphics(int device, std::string_view file_name, std::string& message) {
  message.clear();
  // A name that is empty or all blanks is refused before any device is selected.
  if (file_name.find_first_not_of(' ') == std::string_view::npos) {
    message = "Incorrect Filename ";
    return false;
  }
  if (!gfx::IGrHardCopySelect(device)) {
    message = gfx::last_hard_copy().message;
    return false;
  }
  Plot_State& ps = Plot();
  if (ps.Plot_Bitmap == 0) Plot_Redraw();
  if (ps.Plot_Bitmap == 0 || !gfx::IGrSelect(gfx::kTargetPicture, ps.Plot_Bitmap)) {
    message = "Nothing to save: the plot has no picture";
    return false;
  }
  gfx::IGrHardCopyFileName(file_name);
  // Here the first call gets the file name, where Print_Plot passes a blank; the steps around it
  // are the same.
  if (!gfx::IGrHardCopy(file_name)) {
    message = gfx::last_hard_copy().message;
    return false;
  }
  Plot_Redraw();
  signature();
  const bool ok = gfx::IGrHardCopy("S");
  if (!ok) message = gfx::last_hard_copy().message;
  return ok;
}

}  // namespace plot::views
