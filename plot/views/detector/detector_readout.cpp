// Mouse read-out, drags and the detector tool bar.
#include "plot/views/detector/detector_readout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "foundations/maths_matrix.h"
#include "foundations/maths_spline.h"
#include "platform/gfx/gfx_canvas.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/ui/ui_widgets.h"
#include "plot/views/detector/detector_internal.h"
#include "plot/views/detector/detector_maps.h"
#include "plot/views/detector/detector_operations.h"
#include "plot/views/detector/detector_window.h"
#include "plot/views/views_state.h"
#include "plot/views/views_temp_files.h"
#include "rawdata/rawdata_geometry.h"

namespace plot::views::detector {

namespace ui = platform::ui;
namespace gfx = platform::gfx;
using namespace detail;

namespace {

// What must survive between mouse messages. The field start is the pixel of the press, and last is
// the far end of the band now on screen; that end must be known exactly, because the band is
// erased by drawing it again.
struct Readout_State {
  int drag = 0;
  std::array<int, 2> start{}, last{};  // pane pixels
  std::array<float, 3> hkl{};
};
Readout_State& rs() {
  static Readout_State r;
  return r;
}

std::string trim_right(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}
// Formats a number in a fixed width and fills the field with asterisks when it does not fit or is
// not finite. With width 10 and 2 decimals, 12345678.5 needs 11 characters and becomes ten
// asterisks. A text cut at the buffer's 63 characters is still wider than the fields used here, so
// it ends as asterisks too.
std::string f_field(double v, int width, int decimals) {
  char b[64];
  std::snprintf(b, sizeof b, "%*.*f", width, decimals, v);
  std::string t(b);
  if (static_cast<int>(t.size()) > width || !std::isfinite(v)) t.assign(static_cast<std::size_t>(width), '*');
  return t;
}
// Right-aligns an integer: 42 in width 4 gets two leading blanks, and 12345 becomes four
// asterisks.
std::string i_field(long long v, int width) {
  std::string t = std::to_string(v);
  if (static_cast<int>(t.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - t.size(), ' ') + t;
}

// Creates the status bar on first use, or when the identifier belongs to another kind of widget,
// so callers need no set-up. Parts count from 1.
void put_part(int part, const std::string& text) {
  const ui::Widget* w = ui::find_widget(kDetectorStatusBar);
  if (w == nullptr || w->kind != ui::WidgetKind::StatusBar) ui::WStatusBarCreate(kDetectorStatusBar, {-45, -15, -15, -15, -10});
  ui::WStatusBarPutText(kDetectorStatusBar, part, text);
}

void check(int command, bool on) { Set_Detector_Tool_Check(command, on); }

// Current_Numor_Index counts from 1, so index 1 is element 0. An index outside the records gives a
// null pointer, which callers must test.
const rd::SXTAL_Numor_Type* current_record() {
  const Detector_Window_State& s = Detector_State();
  if (s.Current_Numor_Index < 1 || s.Current_Numor_Index > static_cast<int>(s.SXTAL_Numors.size())) return nullptr;
  return &s.SXTAL_Numors[static_cast<std::size_t>(s.Current_Numor_Index - 1)];
}

// The detector pixel (iv, ih) of image cell (i, j) in pixel mode: the
// image shows the horizontal index along x and the vertical one along y
// (see Add_Frame_To_Image), so the cell is the pixel itself.
std::array<int, 2> detector_pixel_of_cell(int i, int j) { return {j, i}; }

// The in-plane axes of the reciprocal view (x, y).
std::array<const std::vector<float>*, 2> plane_axes() {
  const Detector_Window_State& s = Detector_State();
  // Looking along l puts h on x and k on y. The first flag wins if both are set, and with neither
  // the view is along h. The pointers refer to the window state's own vectors, so they must not be
  // kept across a change of the axes.
  if (s.View_Along_L) return {&s.Axis_H, &s.Axis_K};
  if (s.View_Along_K) return {&s.Axis_H, &s.Axis_L};
  return {&s.Axis_K, &s.Axis_L};
}

// The rubber band (rectangle or line) between two pane pixels, drawn so that
// a second drawing removes it.
void draw_shape(const std::array<int, 2>& a, const std::array<int, 2>& b) {
  const Detector_Window_State& s = Detector_State();
  const int pane = pane_handle();
  if (!gfx::IGrSelect(gfx::kTargetWindow, pane)) return;
  gfx::Canvas& c = gfx::canvas();
  const ui::WindowSize sz = gfx::target_size();
  c.set_area({0.0f, 0.0f, 1.0f, 1.0f});
  c.set_units({0.0, 0.0, static_cast<double>(std::max(sz.width, 1)), static_cast<double>(std::max(sz.height, 1))});
  // Exclusive-or drawing restores the pixels when the same shape is drawn twice. This holds only
  // if both calls get the same end points and the same Select_Mode.
  c.set_mode(gfx::DrawMode::Xor);
  c.set_colour(gfx::rgb(255, 255, 0));
  // Pane pixels count downwards and canvas units upwards, so y is mirrored: in a pane 400 high,
  // pixel row 30 is drawn at 370.
  const double h = sz.height;
  if (s.Select_Mode == 1) {
    c.move_to(a[0], h - a[1]);
    c.line_to(b[0], h - b[1]);
  } else {
    c.set_fill(gfx::FillStyle::Outline);
    c.rectangle(a[0], h - a[1], b[0], h - b[1]);
  }
  // Later drawing on this canvas would be combined with the picture if the exclusive-or mode
  // stayed on.
  c.set_mode(gfx::DrawMode::Normal);
  gfx::present();
}

// Closes the window only if one is open, marks it as gone so that the next drag opens a new one,
// and makes the pane the selected window again.
void close_curve_window() {
  Detector_Window_State& s = Detector_State();
  if (s.Curve_Window > 0) ui::backend().close_child_window(s.Curve_Window);
  s.Curve_Window = -1;
  ui::WindowSelect(pane_handle());
}
void close_surface_window() {
  Detector_Window_State& s = Detector_State();
  if (s.Surface_Window > 0) ui::backend().close_child_window(s.Surface_Window);
  s.Surface_Window = -1;
  ui::WindowSelect(pane_handle());
}

}  // namespace

void Zoom_Window_From_Drag(float x0, float y0, float x, float y) {
  const Detector_Window_State& s = Detector_State();
  Plot_State& ps = Plot();
  // Only the x distance decides, so a purely vertical drag counts as a click as well.
  if (std::fabs(x - x0) <= 0.02f) {
    ps.Win_Xmin = ps.Drawn_Xmin, ps.Win_Xmax = ps.Drawn_Xmax;
    ps.Win_Ymin = ps.Drawn_Ymin, ps.Win_Ymax = ps.Drawn_Ymax;
    return;
  }
  // Ordering the ends lets the drag run in either direction. From 40 back to 10 with drawn limits
  // 1 to 32, the window becomes 10 to 32.
  ps.Win_Xmin = std::max(std::min(x0, x), ps.Drawn_Xmin);
  ps.Win_Xmax = std::min(std::max(x0, x), ps.Drawn_Xmax);
  // In pixel space y may range over 1 to Detector_NY, even if less is drawn now.
  float lo = 1.0f, hi = static_cast<float>(std::max(s.Detector_NY, 1));
  if (s.Reciprocal_Space) {
    const std::vector<float>& a = *plane_axes()[1];
    // The axis ends are sorted because std::clamp requires lo not to exceed hi, which a descending
    // axis would break.
    if (!a.empty()) lo = std::min(a.front(), a.back()), hi = std::max(a.front(), a.back());
  }
  ps.Win_Ymin = std::clamp(std::min(y0, y), lo, hi);
  ps.Win_Ymax = std::clamp(std::max(y0, y), lo, hi);
}

namespace {

void redraw_zoom() {
  const Plot_State& ps = Plot();
  Draw_Detector_Image(ps.Win_Xmin, ps.Win_Xmax, ps.Win_Ymin, ps.Win_Ymax);
}

// Puts the full image extent in the zoom window and draws it. If either reciprocal axis is empty
// nothing changes, since front and back are undefined on an empty vector.
void whole_image() {
  const Detector_Window_State& s = Detector_State();
  Plot_State& ps = Plot();
  if (!s.Reciprocal_Space) {
    ps.Win_Xmin = 1.0f, ps.Win_Xmax = static_cast<float>(s.Detector_NX);
    ps.Win_Ymin = 1.0f, ps.Win_Ymax = static_cast<float>(s.Detector_NY);
  } else {
    const auto ax = plane_axes();
    if (ax[0]->empty() || ax[1]->empty()) return;
    ps.Win_Xmin = ax[0]->front(), ps.Win_Xmax = ax[0]->back();
    ps.Win_Ymin = ax[1]->front(), ps.Win_Ymax = ax[1]->back();
  }
  redraw_zoom();
}

void press(const ui::Message& m) {
  Detector_Window_State& s = Detector_State();
  Readout_State& r = rs();
  if (m.value == 1) {
    if (m.window != pane_handle()) return;
    const std::array<float, 2> p = Pane_To_Plot(m.x, m.y);
    // A press outside the image starts no drag, so the matching release finds drag at 0 and is
    // ignored.
    if (!Point_In_Image_Area(p[0], p[1])) return;
    ui::set_mouse_tracking(m.window, true);
    r.drag = 1;
    // Both ends start at the press, and this first shape is drawn so that the first move has
    // something to erase.
    r.start = r.last = {m.x, m.y};
    draw_shape(r.start, r.last);
  } else if (m.value == 3) {
    if (m.window == pane_handle()) {
      // Only the image has a zoom to undo; the omega-scan curve is left alone.
      if (s.Image_Shown && s.Display_Kind == 0) whole_image();
    } else if (m.window == s.Curve_Window && s.Curve_Window > 0) {
      close_curve_window();
    } else if (m.window == s.Surface_Window && s.Surface_Window > 0) {
      close_surface_window();
    }
  }
}

// Ends the drag and acts on it according to the display and the auxiliary plot chosen. The drag
// flag is cleared and the band erased before the area test, so releasing outside the image cancels
// the drag and leaves no band behind.
void release(const ui::Message& m) {
  Detector_Window_State& s = Detector_State();
  Readout_State& r = rs();
  if (r.drag == 0 || m.value != 1) return;
  r.drag = 0;
  // Must come before any redraw: on a fresh picture this second drawing would paint the band
  // instead of removing it.
  draw_shape(r.start, r.last);
  const std::array<float, 2> p = Pane_To_Plot(m.x, m.y);
  if (!Point_In_Image_Area(p[0], p[1])) return;
  // The start was kept in pixels and is converted here, before a redraw can change the view that
  // the conversion uses.
  const std::array<float, 2> p0 = Pane_To_Plot(r.start[0], r.start[1]);
  if (s.Display_Kind == 1) {
    Plot_Detector_Curve();
    return;
  }
  if (s.Aux_Plot == 0) {
    Zoom_Window_From_Drag(p0[0], p0[1], p[0], p[1]);
    redraw_zoom();
  } else if (s.Aux_Plot == 1) {
    tavelox::Matrix<float> pts(2, kPathPoints);
    // Fills one column per point, x in row 0 and y in row 1, from the press to the release; the
    // loop below copies them to Curve_Path.
    tavelox::maths::Segment_Points_2D({p0[0], p0[1]}, {p[0], p[1]}, kPathPoints, pts);
    for (std::size_t i = 0; i < kPathPoints; ++i) s.Curve_Path[i] = {pts(0, i), pts(1, i)};
    // The side window is opened on the first drag and reused by later ones. Opening it may change
    // the selected window, so the pane is selected again.
    if (s.Curve_Window <= 0) {
      s.Curve_Window = ui::backend().open_child_window("Cross Section", 280);
      ui::WindowSelect(pane_handle());
    }
    Refresh_Detector_Views();
  } else if (s.Aux_Plot == 2) {
    // The region for the surface is set by the zoom rule, so a click takes the drawn limits.
    Zoom_Window_From_Drag(p0[0], p0[1], p[0], p[1]);
    if (s.Surface_Window <= 0) {
      s.Surface_Window = ui::backend().open_child_window("3D Plot", 280);
      ui::WindowSelect(pane_handle());
    }
    Refresh_Detector_Views();
  }
}

}  // namespace

// Turns the pixel into a fraction of the pane, then maps the frame's part of the pane linearly to
// the plot limits. The result is not clamped: a pixel outside the frame gives a value beyond the
// limits, and callers test it with Point_In_Image_Area.
std::array<float, 2> Pane_To_Plot(int px, int py) {
  const Detector_Window_State& s = Detector_State();
  // The omega-scan curve keeps its limits in view 2 and the image in view 1; the wrong view would
  // give coordinates of the other drawing.
  const Detector_View_Type v = Get_Detector_View(s.Display_Kind == 1 ? 2 : 1);
  ui::WindowSize sz = ui::window_size(pane_handle());
  // When the pane reports no size, the plot's stored pixel size is used instead.
  if (sz.width < 1 || sz.height < 1) sz = {Plot().Pixel_Width, Plot().Pixel_Height};
  // The half pixel aims at the pixel's centre: pixel 49 in a width of 200 gives 0.2475.
  const double fx = (static_cast<double>(px) + 0.5) / std::max(sz.width, 1);
  // Mirrored because pixel rows count downwards: row 0 of 100 gives 0.995.
  const double fy = 1.0 - (static_cast<double>(py) + 0.5) / std::max(sz.height, 1);
  const double wx = v.Frame_X2 - v.Frame_X1, wy = v.Frame_Y2 - v.Frame_Y1;
  // With a frame from 0.1 to 0.9 and plot limits 1 to 33, a fraction of 0.5 gives 17. A frame of
  // zero width gives the lower limit instead of dividing by zero.
  const double x = v.Plot_X1 + (wx != 0 ? (fx - v.Frame_X1) / wx : 0.0) * (v.Plot_X2 - v.Plot_X1);
  const double y = v.Plot_Y1 + (wy != 0 ? (fy - v.Frame_Y1) / wy : 0.0) * (v.Plot_Y2 - v.Plot_Y1);
  return {static_cast<float>(x), static_cast<float>(y)};
}

// Writes the parts in stages and returns as soon as the next cannot be known, so position and
// intensity appear even where no Miller indices do.
void Cursor_Readout(float x, float y) {
  const Detector_Window_State& s = Detector_State();
  if (!Point_In_Image_Area(x, y)) {
    for (int part = 1; part <= 4; ++part) put_part(part, " ");
    return;
  }
  // On the curve x is the frame number and y the intensity, so the intensity shown is the cursor's
  // height, not a stored count.
  if (s.Display_Kind == 1) {
    put_part(1, trim_right(" Numor= " + i_field(s.Current_Numor, 8)));
    put_part(2, trim_right(" Frame= " + i_field(Nearest_Integer(x), 4)));
    put_part(3, trim_right(" Int= " + f_field(y, 10, 2)));
    return;
  }
  if (s.Display_Kind != 0) return;
  put_part(3, trim_right(" X= " + f_field(x, 10, 4)));
  put_part(4, trim_right(" Y= " + f_field(y, 10, 4)));
  int i = 0, j = 0, ncol = 0, nrow = 0;
  if (!s.Reciprocal_Space) {
    // Pixel centres lie on whole numbers, so x = 3.6 belongs to column 4.
    i = Nearest_Integer(x), j = Nearest_Integer(y);
    ncol = s.Detector_NX, nrow = s.Detector_NY;
  } else {
    const auto ax = plane_axes();
    i = tavelox::maths::Bisect_Table(*ax[0], x);
    j = tavelox::maths::Bisect_Table(*ax[1], y);
    ncol = static_cast<int>(ax[0]->size()), nrow = static_cast<int>(ax[1]->size());
  }
  // The image is stored row by row with indices from 1: with 32 columns, i = 5 and j = 3 give cell
  // 68. For i or j below 1 the unsigned value wraps, so it must not be used before the test below.
  const std::size_t cell = static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(std::max(ncol, 0)) +
                           static_cast<std::size_t>(i - 1);
  // The size test also covers an image that holds fewer cells than the detector or the axes
  // announce.
  const bool in = i >= 1 && j >= 1 && i <= ncol && j <= nrow && cell < s.Detector_Image.size();
  put_part(2, trim_right(" Int= " + f_field(in ? s.Detector_Image[cell] : 0.0, 10, 2)));
  if (!s.Instrument_Known) return;
  std::array<float, 3>& hkl = rs().hkl;
  if (!s.Reciprocal_Space) {
    const rd::SXTAL_Numor_Type* rec = current_record();
    if (rec == nullptr || Is_Powder_Record(*rec)) return;  // a powder numor has no UB matrix
    if (Orientation_Unknown()) return;                     // the current UB matrix is another numor's
    tavelox::Vec3<float> z{};
    // The order changes here: the geometry call takes the vertical index first, so cell (5, 3) is
    // passed as pixel (3, 5).
    const std::array<int, 2> pixel = detector_pixel_of_cell(i, j);
    rd::Scattering_Vector_From_Pixel(pixel[0], pixel[1], s.Current_Frame, *rec, z);
    const tavelox::Mat3<float>& mi = rd::Current_Orient().UB_Inv;
    // Multiplies the scattering vector by the inverse UB matrix, row by row, which gives
    // real-valued h, k and l.
    for (std::size_t a = 0; a < 3; ++a) hkl[a] = mi[a][0] * z[0] + mi[a][1] * z[1] + mi[a][2] * z[2];
  } else {
    // In reciprocal space Current_Frame picks the layer along the viewing axis: frame 3 is element
    // 2. An index past the end of that axis reads as 0.
    const std::size_t f = static_cast<std::size_t>(std::max(s.Current_Frame, 1) - 1);
    auto at = [f](const std::vector<float>& a) { return f < a.size() ? a[f] : 0.0f; };
    // The two in-plane indices come straight from the cursor, in the order plane_axes gives them;
    // the third is the layer's value.
    if (s.View_Along_L) hkl = {x, y, at(s.Axis_L)};
    else if (s.View_Along_K) hkl = {x, at(s.Axis_K), y};
    else hkl = {at(s.Axis_H), x, y};
  }
  put_part(1, trim_right(" Last (h,k,l)-real :" + f_field(hkl[0], 10, 3) + f_field(hkl[1], 10, 3) +
                         f_field(hkl[2], 10, 3)));
}

// Gives an empty string when the bar does not exist or the part is out of range.
std::string Status_Part(int part) {
  const ui::Widget* w = ui::find_widget(kDetectorStatusBar);
  if (w == nullptr || part < 1 || part > static_cast<int>(w->part_texts.size())) return {};
  return w->part_texts[static_cast<std::size_t>(part - 1)];
}

int Drag_State() noexcept { return rs().drag; }

void Detector_Mouse_Event(const ui::Message& m) {
  Readout_State& r = rs();
  switch (m.type) {
    case ui::MessageType::MouseButtonDown:
      press(m);
      return;
    case ui::MessageType::MouseButtonUp:
      release(m);
      return;
    case ui::MessageType::MouseMove: {
      if (m.window != pane_handle()) return;
      if (r.drag == 1) {
        // Order matters: the old band is erased with the old end point, then the end moves, then
        // the new band is drawn. Updating the end first would leave the old band on the picture.
        draw_shape(r.start, r.last);
        r.last = {m.x, m.y};
        draw_shape(r.start, r.last);
      }
      // The read-out follows the cursor during a drag as well.
      const std::array<float, 2> p = Pane_To_Plot(m.x, m.y);
      Cursor_Readout(p[0], p[1]);
      return;
    }
    default:
      return;
  }
}

// Draws one picture per tool, writes it as a file and builds the bar from the file paths. A second
// call finds the bar and returns at once; a folder or file that cannot be written gives false
// before any bar is created.
bool Attach_Detector_Toolbar() {
  if (ui::find_widget(kDetectorToolbar) != nullptr) return true;
  const std::string folder = views::Program_Temp_Folder("vellumar_detector_tools");
  if (!views::Make_Program_Temp_Folder(folder)) return false;
  std::vector<ui::ToolButton> buttons;
  int k = 0;
  for (const Detector_Tool& t : kDetectorTools) {
    const std::string path = folder + "/tool16_" + std::to_string(t.command) + ".png";
    gfx::Raster r(16, 16, gfx::rgb(200, 200, 200));
    gfx::Canvas c(r);
    c.set_units({0.0, 0.0, 15.0, 15.0});
    // The colour steps with the button index, from (40, 60, 160) to (200, 60, 80) for the ninth.
    // An index of 11 would push red to 260, past the range of a colour byte.
    c.set_colour(gfx::rgb(40 + 20 * k, 60, 160 - 10 * k));
    c.set_fill(gfx::FillStyle::Solid);
    c.rectangle(3.0, 3.0, 12.0, 12.0);
    ++k;
    if (!gfx::write_png(r, path)) return false;
    buttons.push_back({t.command, path, t.tip});
  }
  return ui::WToolBarCreate(kDetectorToolbar, 16, std::move(buttons));
}

void Detector_Toolbar_Command(const ui::Message& m) {
  Detector_Window_State& s = Detector_State();
  const int command = m.value;
  // Rectangle and line exclude each other, so the mode and both marks change together.
  auto select_rectangle = [&]() {
    s.Select_Mode = 0;
    check(kToolRectangle, true);
    check(kToolLine, false);
  };
  switch (command) {
    case kToolContour: {
      s.Display_Kind = 0;
      check(kToolContour, true), check(kToolOmega, false);
      s.Aux_Plot = 0;
      check(kToolCrossSection, false), check(kToolSurface, false);
      select_rectangle();
      // Jumps to the frame with the highest count before the frame information is shown; without a
      // current record the frame stays as it is.
      if (const rd::SXTAL_Numor_Type* rec = current_record()) s.Current_Frame = Find_Count_Maximum(*rec).frame;
      Show_Frame_Info();
      field_state(kDisplayFrame, true);
      field_state(kMaximumFrame, true);
      Show_Numor_Info();
      Refresh_Detector_Views();
      return;
    }
    case kToolOmega:
      s.Display_Kind = 1;
      check(kToolContour, false), check(kToolOmega, true);
      s.Aux_Plot = 0;
      check(kToolCrossSection, false), check(kToolSurface, false);
      select_rectangle();
      s.Current_Frame = 1;
      put_int(kDisplayFrame, 1);
      // The curve spans the whole scan, so the controls that choose a single frame are disabled;
      // the contour command enables the frame field and the maximum button again.
      for (int b : {kFirstFrame, kPreviousFrame, kNextFrame, kLastFrame, kMaximumFrame, kDisplayFrame})
        field_state(b, false);
      Refresh_Detector_Views();
      return;
    case kToolCrossSection:
      if (s.Display_Kind == 1) return;
      // A second click on the active tool turns it off, restores the rectangle and closes its
      // window. Turning it on only sets the mode; the plot comes with the next drag.
      if (s.Aux_Plot == 1) {
        s.Aux_Plot = 0;
        check(kToolCrossSection, false);
        select_rectangle();
        close_curve_window();
      } else {
        s.Aux_Plot = 1;
        check(kToolCrossSection, true), check(kToolSurface, false);
        s.Select_Mode = 1;
        check(kToolRectangle, false), check(kToolLine, true);
      }
      return;
    case kToolSurface:
      if (s.Display_Kind == 1) return;
      // Toggles like the cross section, but selects a region and so keeps the rectangle. Aux_Plot
      // holds one value, so choosing either tool drops the other.
      if (s.Aux_Plot == 2) {
        s.Aux_Plot = 0;
        check(kToolSurface, false);
        close_surface_window();
      } else {
        s.Aux_Plot = 2;
        check(kToolCrossSection, false), check(kToolSurface, true);
        select_rectangle();
      }
      return;
    case kToolLinear:
    case kToolRoot:
    case kToolLog:
      // Linear is 0, logarithmic 1 and root 2. Exactly one of the three marks is set below, and
      // the redraw applies the new scale at once.
      s.Intensity_Scale = command == kToolLinear ? 0 : command == kToolLog ? 1 : 2;
      check(kToolLinear, command == kToolLinear);
      check(kToolRoot, command == kToolRoot);
      check(kToolLog, command == kToolLog);
      Refresh_Detector_Views();
      return;
    default:
      return;
  }
}

// Drops a drag under way without erasing its band; the status bar and the side windows are not
// touched.
void Reset_Detector_Readout() { rs() = Readout_State{}; }

}  // namespace plot::views::detector
