// What the graphics pane of the detector window shows: the image of a frame
// (or a sum of frames, or a reciprocal-space section) as a filled colour map
// with its title, axis titles, numbered axes and key, and the two curves of
// the window, the omega scan and the cross section along a drawn line.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/gfx/gfx_kit.h"
#include "platform/plot/plot_contour.h"
#include "platform/plot/plot_graph.h"
#include "plot/views/contour/contour_map.h"
#include "plot/views/detector/detector_internal.h"
#include "plot/views/detector/detector_window.h"
#include "plot/views/views_state.h"

namespace plot::views::detector {

namespace gfx = platform::gfx;
namespace pl = platform::plot;
namespace ui = platform::ui;
namespace ct = plot::views::contour;

namespace {

// The section drawn as the main window's contour map draws its matrix, by
// the contour type of the preferences, the custom levels' key right of the
// frame. Type 5's level count and granularity are corrected into their
// ranges and kept in the preferences, as the main map keeps them.
void draw_section_map(pl::Graph& g, const pl::Grid* grid, double zlo, double zhi, const Detector_Window_State& s) {
  ct::Multi_Graph_Preferences& mp = ct::Multi_Prefs();
  // The correction runs before the test for a missing grid, so the preferences end up in range
  // even when there is no map to draw.
  ct::Correct_Custom_Levels(mp);
  if (grid == nullptr) return;
  // Kept from one call to the next, so this function must not run on two threads at once.
  static ct::Contour_Map_Work work;
  // The frame is held as fractions of the picture and the key wants drawing units, hence the
  // products; the key starts 20 units right of the frame and spans its height.
  const ct::Contour_Key_Place key{s.Frame_Right * Graph_Frame::Width + 20.0, s.Frame_Bottom * Graph_Frame::Height,
                                  s.Frame_Top * Graph_Frame::Height};
  ct::Draw_Contour_Map(g, *grid, zlo, zhi, mp, key, work);
}

// The 1-based position of v in an ascending axis: the last point not above
// it, kept within 1..n.
int axis_position(const std::vector<float>& axis, double v) {
  if (axis.empty()) return 1;
  // With the axis 0.0, 0.5, 1.0 and v = 0.7 the search stops at index 2, which is the 1-based
  // position of 0.5. A v below the first point gives 0 and is lifted to 1. The cast compares at
  // the axis's own precision, so a limit taken from the axis finds its own point.
  const auto it = std::upper_bound(axis.begin(), axis.end(), static_cast<float>(v));
  const int k = static_cast<int>(it - axis.begin());
  return std::clamp(k, 1, static_cast<int>(axis.size()));
}

ui::WindowSize drawing_size(int handle) {
  ui::WindowSize sz = ui::window_size(handle);
  // A window without a usable size, below one pixel either way, gets the main plot's pixel size,
  // so that the bitmap is not asked for with an empty extent.
  if (sz.width < 1 || sz.height < 1) sz = {Plot().Pixel_Width, Plot().Pixel_Height};
  return sz;
}

}  // namespace

// NaN and the infinities give 0, and values beyond the range of int stop at its ends, because
// casting them would be undefined. 2.5 gives 3 and -2.5 gives -3.
int Nearest_Integer(double x) noexcept {
  if (!std::isfinite(x)) return 0;
  const double r = std::round(x);  // halves away from zero
  if (r >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (r <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

// Tests against the limits last stored by Draw_Detector_Image or, for an omega scan, by
// Plot_Detector_Curve, in axis units and with the edges included.
bool Point_In_Image_Area(float x, float y) {
  const Plot_State& ps = Plot();
  return ps.Drawn_Xmin <= x && x <= ps.Drawn_Xmax && ps.Drawn_Ymin <= y && y <= ps.Drawn_Ymax;
}

// Turns the axis limits into 1-based column and row ranges, copies that section into Section_Work,
// records the view as number 1 and draws everything into a bitmap that is put on the pane at the
// end. The limits are pixel numbers in pixel mode and axis values in reciprocal space.
void Draw_Detector_Image(float x1, float x2, float y1, float y2) {
  Detector_Window_State& s = Detector_State();
  Plot_State& ps = Plot();
  // Stored as given, before rounding and clamping, so that Point_In_Image_Area tests the limits
  // that were asked for.
  ps.Drawn_Xmin = x1;
  ps.Drawn_Xmax = x2;
  ps.Drawn_Ymin = y1;
  ps.Drawn_Ymax = y2;
  // The columns and rows of the section, kept inside the image.
  const std::vector<float>* ax = &s.Pixel_X;
  const std::vector<float>* ay = &s.Pixel_Y;
  int i1 = 0, i2 = 0, j1 = 0, j2 = 0;
  // Pixel numbers serve directly as positions: limits 10.4 and 20.6 select columns 10 to 21.
  if (!s.Reciprocal_Space) {
    i1 = Nearest_Integer(x1);
    i2 = Nearest_Integer(x2);
    j1 = Nearest_Integer(y1);
    j2 = Nearest_Integer(y2);
  } else {
    // L is tested before K, and neither flag means the cut along H. The axis titles further down
    // follow the same order and must be changed together with this choice.
    if (s.View_Along_L) {
      ax = &s.Axis_H;
      ay = &s.Axis_K;
    } else if (s.View_Along_K) {
      ax = &s.Axis_H;
      ay = &s.Axis_L;
    } else {
      ax = &s.Axis_K;
      ay = &s.Axis_L;
    }
    i1 = axis_position(*ax, x1);
    i2 = axis_position(*ax, x2);
    j1 = axis_position(*ay, y1);
    j2 = axis_position(*ay, y2);
  }
  // Limits may come in reversed order; the swap keeps ni and nj positive.
  if (i1 > i2) std::swap(i1, i2);
  if (j1 > j2) std::swap(j1, j2);
  // The image's own extents: the detector's in pixel mode, the map's in
  // reciprocal space (where Detector_NX and Detector_NY stay the detector's).
  const int ncol = s.Reciprocal_Space ? static_cast<int>(s.Pixel_X.size()) : s.Detector_NX;
  const int nrow = s.Reciprocal_Space ? static_cast<int>(s.Pixel_Y.size()) : s.Detector_NY;
  // The upper bound is held at 1 or more because std::clamp is undefined when its bounds are
  // crossed. An image without columns therefore still gives the range 1 to 1, and ni and nj never
  // fall below 1.
  i1 = std::clamp(i1, 1, std::max(ncol, 1));
  i2 = std::clamp(i2, 1, std::max(ncol, 1));
  j1 = std::clamp(j1, 1, std::max(nrow, 1));
  j2 = std::clamp(j2, 1, std::max(nrow, 1));
  const int ni = i2 - i1 + 1;
  const int nj = j2 - j1 + 1;

  const int pane = detail::pane_handle();
  const ui::WindowSize size = drawing_size(pane);
  // The previous picture is released here and not after drawing, since Plot_Bitmap holds a single
  // handle and is overwritten next; 0 means there is none yet. The new one takes the pane's
  // present size, which may have changed.
  if (ps.Plot_Bitmap != 0) gfx::WBitmapDestroy(ps.Plot_Bitmap);
  ps.Plot_Bitmap = gfx::WBitmapCreate(size.width, size.height);
  // From here to WBitmapPut the drawing goes to the bitmap, not to the pane.
  gfx::IGrSelect(gfx::kTargetPicture, ps.Plot_Bitmap);
  gfx::Canvas& c = gfx::canvas();
  c.set_area({0.0f, 0.0f, 1.0f, 1.0f});
  c.set_units({0.0, 0.0, Graph_Frame::Width, Graph_Frame::Height});
  Detector_View_Type view;
  view.Units_X2 = static_cast<float>(Graph_Frame::Width);
  view.Units_Y2 = static_cast<float>(Graph_Frame::Height);

  // The side margins are derived from the bottom one: Frame_Bottom 0.15 gives 0.15 and 0.85.
  // Values put into Frame_Left and Frame_Right before the call do not last.
  s.Frame_Left = s.Frame_Bottom;
  s.Frame_Right = 1.0f - s.Frame_Bottom;
  const ct::Multi_Graph_Preferences& mp = ct::Multi_Prefs();
  c.clear(ct::Preference_Colour(mp.Contour_Background));
  c.set_fill(gfx::FillStyle::Solid);
  c.set_colour(ct::Preference_Colour(mp.Contour_Foreground));
  c.rectangle(s.Frame_Left * Graph_Frame::Width, s.Frame_Bottom * Graph_Frame::Height,
              s.Frame_Right * Graph_Frame::Width, s.Frame_Top * Graph_Frame::Height);
  // The fill is switched back after the frame's background, so that later shapes are drawn as
  // outlines.
  c.set_fill(gfx::FillStyle::Outline);

  // The section and its z range.
  s.Section_Work.resize(static_cast<std::size_t>(ni) * static_cast<std::size_t>(nj));
  double zlo = std::numeric_limits<double>::infinity();
  double zhi = -std::numeric_limits<double>::infinity();
  const std::size_t nx = static_cast<std::size_t>(std::max(ncol, 0));
  // An image shorter than columns times rows is not read, and the section is then filled with
  // zeros. Negative extents are raised to 0 first, as they would become huge when converted to an
  // unsigned size.
  const bool have_image = s.Detector_Image.size() >= nx * static_cast<std::size_t>(std::max(nrow, 0)) && nx > 0;
  for (int j = 0; j < nj; ++j) {
    for (int i = 0; i < ni; ++i) {
      // The image is stored row by row with the column running fastest. With nx = 640, i1 = 5 and
      // j1 = 3 the first value read is at 2 * 640 + 4 = 1284.
      const std::size_t src = static_cast<std::size_t>(j1 - 1 + j) * nx + static_cast<std::size_t>(i1 - 1 + i);
      const double v = have_image ? s.Detector_Image[src] : 0.0;
      s.Section_Work[static_cast<std::size_t>(j) * static_cast<std::size_t>(ni) + static_cast<std::size_t>(i)] = v;
      zlo = std::min(zlo, v);
      zhi = std::max(zhi, v);
    }
  }
  // std::min and std::max keep their first argument when v is NaN, so a section of nothing but NaN
  // leaves zlo infinite; the range then becomes 0 to 0.
  if (!std::isfinite(zlo)) zlo = zhi = 0.0;

  view.Frame_X1 = s.Frame_Left;
  view.Frame_X2 = s.Frame_Right;
  view.Frame_Y1 = s.Frame_Bottom;
  view.Frame_Y2 = s.Frame_Top;
  view.Plot_X1 = x1;
  view.Plot_X2 = x2;
  view.Plot_Y1 = y1;
  view.Plot_Y2 = y2;
  view.Z_Low = static_cast<float>(zlo);
  view.Z_High = static_cast<float>(zhi);
  // The redraws after an expose or a resize read record 1 back and call this function again with
  // its limits.
  Set_Detector_View(1, view);

  pl::Graph g(c);
  g.set_plot_area(s.Frame_Left, s.Frame_Bottom, s.Frame_Right, s.Frame_Top);
  // A range without width would leave nothing to scale by, so it is made one unit wide: 5 to 5
  // becomes 5 to 6.
  g.set_units(x1, x2 > x1 ? x2 : x1 + 1.0f, y1, y2 > y1 ? y2 : y1 + 1.0f);

  // The map over the section's grid, when it has two columns and two rows.
  pl::Grid grid;
  bool have_grid = false;
  if (ni >= 2 && nj >= 2) {
    grid.nx = ni;
    grid.ny = nj;
    grid.z = s.Section_Work;
    // The grid is placed by the axis values of its outer points, not by the requested limits,
    // which may fall between two points. Where the axis is too short for the position, the
    // position itself serves as the coordinate.
    grid.x_min = static_cast<std::size_t>(i1 - 1) < ax->size() ? static_cast<double>((*ax)[static_cast<std::size_t>(i1 - 1)]) : static_cast<double>(i1);
    grid.x_max = static_cast<std::size_t>(i2 - 1) < ax->size() ? static_cast<double>((*ax)[static_cast<std::size_t>(i2 - 1)]) : static_cast<double>(i2);
    grid.y_min = static_cast<std::size_t>(j1 - 1) < ay->size() ? static_cast<double>((*ay)[static_cast<std::size_t>(j1 - 1)]) : static_cast<double>(j1);
    grid.y_max = static_cast<std::size_t>(j2 - 1) < ay->size() ? static_cast<double>((*ay)[static_cast<std::size_t>(j2 - 1)]) : static_cast<double>(j2);
    have_grid = grid.x_max > grid.x_min && grid.y_max > grid.y_min;
  }
  // Called even without a grid, because the preferences are corrected there too.
  draw_section_map(g, have_grid ? &grid : nullptr, zlo, zhi, s);

  c.set_colour(gfx::kBlack);
  c.set_char_size(0.015f, 0.03f);
  if (!s.Contour_Title.empty()) g.title(s.Contour_Title);
  const char* xt = "X-Horizontal PIXEL";
  const char* yt = "Y-Vertical PIXEL";
  if (s.Reciprocal_Space) {
    if (s.View_Along_L) {
      xt = " H-(r.l.u.)";
      yt = " K-(r.l.u.)";
    } else if (s.View_Along_K) {
      xt = " H-(r.l.u.)";
      yt = " L-(r.l.u.)";
    } else {
      xt = " K-(r.l.u.)";
      yt = " L-(r.l.u.)";
    }
  }
  g.x_title(xt);
  g.y_title(yt);
  c.set_colour(gfx::kBlack);
  // Axes and frame come after the map, so that their lines lie on top of the filled colours.
  g.axes();
  g.frame();
  gfx::WBitmapPut(ps.Plot_Bitmap, pane, 0, 0);
}

// Computes the values without drawing them; Plot_Detector_Curve draws what is left here, so it has
// to run afterwards. Display_Kind 0 fills Cross_Section_Values along Curve_Path, 1 fills
// Curve_Work with one value per frame, and other kinds change nothing.
void Compute_Detector_Curve() {
  Detector_Window_State& s = Detector_State();
  const std::string_view inst = s.Detector_Instrument.trimmed();
  if (inst != "KX2" && inst != "KX3" && inst != "KX2new") {
    // No curve for this instrument: the values are cleared so that nothing
    // of an earlier numor or instrument shows.
    if (s.Display_Kind == 0) s.Cross_Section_Values.fill(0.0f);
    if (s.Display_Kind == 1) s.Curve_Work.assign(static_cast<std::size_t>(std::max(s.Frames_Shown, 0)), 0.0f);
    return;
  }
  if (s.Display_Kind == 0) {
    // The image's own columns and rows: the detector's in pixel mode, the
    // cut's in reciprocal space (where Detector_NX stays the detector's and
    // is no stride of the cut).
    const std::size_t ncol =
        s.Reciprocal_Space ? s.Pixel_X.size() : static_cast<std::size_t>(std::max(s.Detector_NX, 0));
    const std::size_t nrow =
        s.Reciprocal_Space ? s.Pixel_Y.size() : static_cast<std::size_t>(std::max(s.Detector_NY, 0));
    // The cells searched are limited by the shorter of image and axis, while the stride stays the
    // full image width; a short axis thus does not shift the rows.
    const std::size_t nx = std::min(ncol, s.Pixel_X.size());
    const std::size_t ny = std::min(nrow, s.Pixel_Y.size());
    const std::size_t stride = ncol;
    for (std::size_t p = 0; p < kPathPoints; ++p) {
      const double x = s.Curve_Path[p].x;
      const double y = s.Curve_Path[p].y;
      std::size_t j = 0, k = 0;
      bool jx = false, ky = false;
      // Written as a + 1 < nx because nx - 1 would wrap round for an empty axis. A point on a
      // shared edge takes the lower cell: on the axis 1, 2, 3 the value 2 gives j = 0 and u = 1,
      // the same result as the next cell with u = 0.
      for (std::size_t a = 0; a + 1 < nx && !jx; ++a)
        if (s.Pixel_X[a] <= x && x <= s.Pixel_X[a + 1]) {
          j = a;
          jx = true;
        }
      for (std::size_t b = 0; b + 1 < ny && !ky; ++b)
        if (s.Pixel_Y[b] <= y && y <= s.Pixel_Y[b + 1]) {
          k = b;
          ky = true;
        }
      if (!jx || !ky || s.Detector_Image.size() < stride * ny) {
        s.Cross_Section_Values[p] = 0.0f;  // off the image
        continue;
      }
      // Bilinear interpolation between the four surrounding points. With u = 0.25 and v = 0.5 the
      // weights of f00, f10, f01 and f11 are 0.375, 0.125, 0.375 and 0.125, which add up to 1.
      const double u = (x - s.Pixel_X[j]) / (s.Pixel_X[j + 1] - s.Pixel_X[j]);
      const double v = (y - s.Pixel_Y[k]) / (s.Pixel_Y[k + 1] - s.Pixel_Y[k]);
      const double f00 = s.Detector_Image[k * stride + j];
      const double f10 = s.Detector_Image[k * stride + j + 1];
      const double f01 = s.Detector_Image[(k + 1) * stride + j];
      const double f11 = s.Detector_Image[(k + 1) * stride + j + 1];
      s.Cross_Section_Values[p] =
          static_cast<float>((1 - u) * (1 - v) * f00 + u * (1 - v) * f10 + (1 - u) * v * f01 + u * v * f11);
    }
  } else if (s.Display_Kind == 1) {
    // Zeroed first, so the early returns below leave a flat curve of the right length instead of
    // the previous one.
    s.Curve_Work.assign(static_cast<std::size_t>(std::max(s.Frames_Shown, 0)), 0.0f);
    if (s.Frames_Shown <= 0) return;
    if (s.Current_Numor_Index < 1 || s.Current_Numor_Index > static_cast<int>(s.SXTAL_Numors.size())) return;
    const rd::SXTAL_Numor_Type& n = s.SXTAL_Numors[static_cast<std::size_t>(s.Current_Numor_Index - 1)];
    for (std::size_t i = 0; i < s.Curve_Work.size(); ++i) {
      // The curve is the third row of Per_Frame_Values, one column per frame; frames beyond its
      // columns count as 0.
      const float c = n.Per_Frame_Values.rows() >= 3 && i < n.Per_Frame_Values.cols() ? n.Per_Frame_Values(2, i) : 0.0f;
      float v = c;
      // Scale 1 is the natural logarithm and 2 the square root, so 100 becomes about 4.6 or 10.
      // Values that are not positive give 0, which keeps infinities and NaN out of the axis range.
      if (s.Intensity_Scale == 1) v = c > 0 ? std::log(c) : 0.0f;
      if (s.Intensity_Scale == 2) v = c > 0 ? std::sqrt(c) : 0.0f;
      s.Curve_Work[i] = v;
    }
  }
}

void Plot_Detector_Curve() {
  Detector_Window_State& s = Detector_State();
  // Only the cross section may have a window of its own; without one it is drawn on the pane, as
  // the omega scan is.
  const int target = s.Display_Kind == 0 && s.Curve_Window > 0 ? s.Curve_Window : detail::pane_handle();
  gfx::IGrSelect(gfx::kTargetWindow, target);
  gfx::Canvas& c = gfx::canvas();
  c.set_area({0.0f, 0.0f, 1.0f, 1.0f});
  c.set_units({0.0, 0.0, 1.0, 1.0});
  c.clear(gfx::kWhite);
  if (s.Display_Kind != 0 && s.Display_Kind != 1) {
    gfx::present();
    return;
  }
  std::vector<double> xs, ys;
  double xlo = 0, xhi = 1, ylo = 0, yhi = 1;
  const char* title = "Cross Section";
  const char* xtitle = "Pixels";
  int record = 3;
  if (s.Display_Kind == 0) {
    xlo = std::numeric_limits<double>::infinity();
    xhi = -xlo;
    // Starting from 0 and not from infinity keeps the zero line within the cross section's range.
    ylo = 0.0;
    yhi = 0.0;
    for (std::size_t p = 0; p < kPathPoints; ++p) {
      xs.push_back(s.Curve_Path[p].x);
      ys.push_back(s.Cross_Section_Values[p]);
      xlo = std::min(xlo, static_cast<double>(s.Curve_Path[p].x));
      xhi = std::max(xhi, static_cast<double>(s.Curve_Path[p].x));
      ylo = std::min(ylo, static_cast<double>(s.Cross_Section_Values[p]));
      yhi = std::max(yhi, static_cast<double>(s.Cross_Section_Values[p]));
    }
    ylo *= 0.9;
    yhi *= 1.1;
  } else {
    title = "Omega Scan";
    xtitle = "Frames";
    record = 2;
    // Curve_Work may be older than the present Frames_Shown, so the smaller count limits the
    // reading.
    const std::size_t n = std::min(s.Curve_Work.size(), static_cast<std::size_t>(std::max(s.Frames_Shown, 0)));
    xlo = 1;
    xhi = std::max(s.Frames_Shown, 1);
    ylo = std::numeric_limits<double>::infinity();
    yhi = -ylo;
    for (std::size_t i = 0; i < n; ++i) {
      xs.push_back(static_cast<double>(i + 1));
      ys.push_back(s.Curve_Work[i]);
      ylo = std::min(ylo, static_cast<double>(s.Curve_Work[i]));
      yhi = std::max(yhi, static_cast<double>(s.Curve_Work[i]));
    }
    if (n == 0) ylo = yhi = 0;
    // Leaves room around the curve: values from 100 to 200 give an axis from 90 to 220.
    ylo *= 0.9;
    yhi *= 1.1;
  }
  // A line drawn straight up has a single x, and a curve of zeros a single y; both still need a
  // range with some width.
  if (!(xhi > xlo)) xhi = xlo + 1;
  if (!(yhi > ylo)) yhi = ylo + 1;
  Reset_Detector_View(record);
  Detector_View_Type v;
  v.Frame_X1 = v.Frame_Y1 = 0.15f;
  v.Frame_X2 = v.Frame_Y2 = 0.9f;
  v.Plot_X1 = static_cast<float>(xlo);
  v.Plot_X2 = static_cast<float>(xhi);
  v.Plot_Y1 = static_cast<float>(ylo);
  v.Plot_Y2 = static_cast<float>(yhi);
  Set_Detector_View(record, v);
  // The omega scan replaces the image on the pane, so Point_In_Image_Area has to follow its
  // limits. The cross section leaves the image's limits alone.
  if (s.Display_Kind == 1) {
    Plot_State& ps = Plot();
    ps.Drawn_Xmin = static_cast<float>(xlo);
    ps.Drawn_Xmax = static_cast<float>(xhi);
    ps.Drawn_Ymin = static_cast<float>(ylo);
    ps.Drawn_Ymax = static_cast<float>(yhi);
  }
  pl::Graph g(c);
  // The same fractions as in the view recorded above; the two must agree for a position on the
  // curve to be read back from the record.
  g.set_plot_area(0.15f, 0.15f, 0.9f, 0.9f);
  g.set_units(xlo, xhi, ylo, yhi);
  c.set_colour(gfx::kBlack);
  c.set_char_size(0.0133f, 0.04f);
  g.title(title);
  g.x_title(xtitle);
  g.y_title("Intensity");
  g.axes();
  g.frame();
  pl::DataStyle style;
  style.kind = pl::DataKind::Line;
  style.colour = gfx::kBlack;
  g.data_set(xs, ys, style);
  gfx::present();
}

}  // namespace plot::views::detector
