// The mouse tools of the main plot window (see shell_mouse.h).
#include "plot/shell/shell_mouse.h"

#include "plot/shell/shell_calc_tools.h"
#include "plot/shell/shell_multi.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "foundations/maths_matrix.h"
#include "foundations/maths_state.h"
#include "foundations/messages.h"
#include "foundations/textio_format.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_operations.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_state.h"
#include "plot/shell/shell_toolbars.h"
#include "plot/views/views_hklgen.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"

namespace plot::shell {

namespace ui = platform::ui;
namespace gfx = platform::gfx;
namespace pt = plot::profile_tools;
namespace tx = tavelox::textio;
using tavelox::messages::Error_Stop_Message;
using views::Graph_Frame;

namespace {

// Each handler is called once per mouse message, so whatever must last from press to release (band
// corners, pivot, drag point, found reflections) lives here. The drawing points kept here must
// match what is on the screen, because an Xor shape is removed by drawing it again at the same
// place.
Mouse_State g_mouse;

constexpr gfx::Colour kYellow = gfx::rgb(255, 255, 0);
constexpr gfx::Colour kMagenta = gfx::rgb(255, 0, 255);
constexpr gfx::Colour kGreenLine = gfx::rgb(0, 255, 0);
constexpr gfx::Colour kCyan = gfx::rgb(0, 255, 255);
constexpr char kCr = '\r';
constexpr std::string_view kLineBreak = "\r\n";

// Cuts blanks at the end, not line breaks. For a text of blanks the search gives npos and the
// result is empty.
std::string rtrim(std::string s) {
  const std::size_t e = s.find_last_not_of(' ');
  s.erase(e == std::string::npos ? 0 : e + 1);
  return s;
}

// The text is kept in Status_Parts as well as shown. part is used as an index without a check, so
// it has to be a valid status-bar part.
void status(int part, std::string_view text) {
  Shell().Status_Parts[static_cast<std::size_t>(part)] = std::string(text);
  Put_Status_Text(part, text);
}

std::string_view kind() { return views::Plot().Graph_Kind.trimmed(); }
bool kind_2d() { return kind() == "single" || kind() == "multi"; }

// The flag and the window's mouse tracking are switched together. The tools turn them on at a
// press and off when the drag ends or is cancelled, so a new way out of a tool has to call
// releases(false) too.
void releases(bool on) {
  Shell().Mouse_Release = on;
  ui::set_mouse_tracking(views::Plot().Window, on);
}

// The window as drawing target in graphics units.
gfx::Canvas& window_canvas(gfx::DrawMode mode) {
  // Select the window before canvas() is fetched, then set every property again, since other
  // drawing may have left its own clip, units or mode behind.
  gfx::IGrSelect(gfx::kTargetWindow, views::Plot().Window);
  gfx::Canvas& c = gfx::canvas();
  c.set_clip_to_area(false);
  c.set_area({0.0f, 0.0f, 1.0f, 1.0f});
  // The units span the whole window in Graph_Frame measures, so points from Pixel_To_Graphics and
  // Plot_To_Graphics can be drawn without another conversion.
  c.set_units({0.0, 0.0, Graph_Frame::Width, Graph_Frame::Height});
  c.set_mode(mode);
  c.set_fill(gfx::FillStyle::Outline);
  return c;
}

// Back to Normal before presenting, so that the next drawing on this canvas does not inherit Xor.
void done_drawing(gfx::Canvas& c) {
  c.set_mode(gfx::DrawMode::Normal);
  gfx::present();
}

// The drawn graph's limits on one axis (equal limits draw over 0..1).
void drawn_range(float lo, float hi, double& a, double& b) {
  // Equal limits, reversed limits and NaN all fail this test and give 0..1, which keeps the width
  // b - a above zero for the divisions in Plot_To_Graphics.
  if (lo < hi) {
    a = lo;
    b = hi;
  } else {
    a = 0.0;
    b = 1.0;
  }
}

// Tests the stored limits, borders included, without the 0..1 replacement of drawn_range. With
// equal limits, therefore, practically no pointer position counts as inside.
bool inside_drawn(float x, float y) {
  const views::Plot_State& ps = views::Plot();
  return ps.Drawn_Xmin <= x && x <= ps.Drawn_Xmax && ps.Drawn_Ymin <= y && y <= ps.Drawn_Ymax;
}

// Read-out of parts 3 and 4 shared by the region and arrow tools.
bool readout_xy(Graphics_Point g, float& x, float& y) {
  // x and y are filled in even when the point lies outside the graph; the arrow tools rely on that
  // and clamp them afterwards.
  Graphics_To_Plot(g, x, y);
  if (inside_drawn(x, y)) {
    status(3, " X= " + rtrim(tx::fmt_f(x, 12, 4)));
    status(4, " Y= " + rtrim(tx::fmt_f(y, 12, 1)));
    return true;
  }
  status(3, " ");
  status(4, " ");
  return false;
}

Graphics_Point graphics_of(const ui::Message& m) { return Pixel_To_Graphics(m.x, m.y); }

// ---- Rubber band and spectral lines

void band(gfx::Canvas& c, Graphics_Point a, Graphics_Point b) {
  // In Xor mode a second call with the same corners removes the first rectangle, which lets the
  // band follow the pointer without a redraw of the plot.
  c.set_colour(kYellow);
  c.rectangle(a.x, a.y, b.x, b.y);
}

// Draws up to four vertical lines: the pointer's own position and where the same lattice spacing
// would reflect at three other wavelengths. conv[0] of the first profile is the reference
// wavelength. The places follow from the point alone, so in Xor mode a second call with the same
// point wipes the lines. Without a loaded profile nothing is drawn.
void spectral_lines(gfx::Canvas& c, Graphics_Point at) {
  const Mouse_State& ms = g_mouse;
  pt::Profile_Table_Type& t = pt::Profile_Table();
  if (t.nperfiles < 1) return;
  const auto& conv = t.Mono(1).Conversion;
  float x = 0.0f, y = 0.0f;
  Graphics_To_Plot(at, x, y);
  const float xs[4] = {x, Two_Theta_For_Lambda(x, conv[0], conv[1]), Two_Theta_For_Lambda(x, conv[0], conv[2]),
                       Two_Theta_For_Lambda(x, conv[0], kLambdaTungstenLa1)};
  const gfx::Colour colours[4] = {kYellow, kMagenta, kGreenLine, kCyan};
  for (int k = 0; k < 4; ++k) {
    if (!ms.Spectral_Line_Shown[static_cast<std::size_t>(k)]) continue;
    const Graphics_Point g = Plot_To_Graphics(xs[k], 0.0f);
    c.set_colour(colours[k]);
    c.line(g.x, Graph_Frame::Y0, g.x, Graph_Frame::Y1);
  }
}

// The calculation graph goes back to its data limits with 5 % of the height added below and above:
// data from 0 to 200 give d = 10 and a window from -10 to 210. The other kinds are rebuilt by
// Plot_ReMake.
void reset_view() {
  views::Plot_State& ps = views::Plot();
  if (kind() == "calculation") {
    const float d = 0.05f * (ps.Data_Ymax - ps.Data_Ymin);
    ps.Win_Xmin = ps.Data_Xmin;
    ps.Win_Xmax = ps.Data_Xmax;
    ps.Win_Ymin = ps.Data_Ymin - d;
    ps.Win_Ymax = ps.Data_Ymax + d;
    views::Plot_Redraw();
  } else {
    views::Plot_ReMake();
  }
}

// Outside the graph the status parts are blanked and Cursor_In_Plot goes false, but the Readout
// texts keep their last inside values. N is the index found in the first profile's X table, also
// when several profiles are drawn, and 0 when none is loaded.
void readout_graph2d(Graphics_Point g, float& x, float& y) {
  Mouse_State& ms = g_mouse;
  Graphics_To_Plot(g, x, y);
  if (!inside_drawn(x, y)) {
    ms.Cursor_In_Plot = false;
    status(2, " ");
    status(3, " ");
    status(4, " ");
    return;
  }
  ms.Readout_X = tx::fmt_f(x, 12, 4);
  ms.Readout_Y = tx::fmt_f(y, 12, 1);
  int n = 0;
  pt::Profile_Table_Type& t = pt::Profile_Table();
  if (t.nperfiles >= 1) {
    const auto& p1 = t.Mono(1);
    n = tavelox::maths::Bisect_Table_N(p1.X, p1.Npts, x);
  }
  ms.Readout_N = tx::fmt_i(n, 6);
  ms.Cursor_In_Plot = true;
  status(2, " N= " + rtrim(ms.Readout_N));
  status(3, " X= " + rtrim(ms.Readout_X));
  status(4, " Y= " + rtrim(ms.Readout_Y));
}

// The table rule of the two searches: show a new box, wipe the old one.
void decide(bool& listed, std::array<int, kMaxFoundReflections>& last, int n, std::span<const int> found,
            bool& show_new, bool& clear_old) {
  // An empty result asks for a wipe just once: the first miss after a hit sets clear_old and
  // resets listed, and further misses set neither flag. While the same list is found again both
  // flags stay false too, so moving the pointer along one tick costs no repaint.
  show_new = clear_old = false;
  if (n == 0) {
    clear_old = listed;
    listed = false;
    last.fill(0);
    return;
  }
  show_new = !listed || !std::equal(found.begin(), found.begin() + n, last.begin());
  listed = true;
  // The whole list is copied, including the zeros the searches leave after the last hit, so no
  // entry of a longer earlier list remains in last.
  std::copy(found.begin(), found.end(), last.begin());
}

// Runs the reflection searches that are switched on and draws a box with the labels at the
// pointer. Both searches write the same Found_ fields; when both run, the second one's list, count
// and source are what a later click finds.
void live_searches(float x, float y) {
  Mouse_State& ms = g_mouse;
  const views::Plot_State& ps = views::Plot();
  if (Preferences().Live_Reflections && Shell().Prf_Loaded && ps.Show_Ticks) {
    Search_PRF_Refl(x, y, ms.Show_Found_Refl, ms.Clear_Found_Refl, ms.Found_Refl_Count, ms.Found_Refl_List);
    ms.Found_From = Found_Source::Prf;
    if (ms.Clear_Found_Refl) views::Plot_Repaint();
    if (ms.Show_Found_Refl && ms.Found_Refl_Count > 0) {
      // The index needs no check here: Search_PRF_Refl returns show_new false for an active
      // profile outside the table, so this branch is not reached then.
      const pt::PRF_Profile_Type& prf = pt::Profile_Table().Prf(ps.ProfilePRFactive);
      std::vector<std::string> lines;
      for (int k = 0; k < ms.Found_Refl_Count; ++k) {
        // The found numbers count from 1, hence j - 1 for the arrays. The label is cut to 30
        // characters, the width handed to Draw_Text_Box below.
        const int j = ms.Found_Refl_List[static_cast<std::size_t>(k)];
        std::string label(prf.Refl_Label[static_cast<std::size_t>(j - 1)].view().substr(0, 30));
        ms.Found_Refl_Text[static_cast<std::size_t>(k)] = label;
        lines.push_back(std::move(label));
      }
      // Repaint first, so that the previous box and highlighted ticks disappear; the ticks and the
      // box must be drawn after it or they would be painted over.
      views::Plot_Repaint();
      views::Draw_Profile_Ticks(std::span<const int>(ms.Found_Refl_List.data(), static_cast<std::size_t>(ms.Found_Refl_Count)));
      views::Draw_Text_Box(x, y, 30, lines);
    }
  }
  const auto& marks = views::HKLGen().Refl;
  if (views::HKLGen_Tool_State().Active && !marks.empty()) {
    Search_HKLGen_Refl(x, y, ms.Show_Found_Refl, ms.Clear_Found_Refl, ms.Found_Refl_Count, ms.Found_Refl_List);
    ms.Found_From = Found_Source::HKLGen;
    if (ms.Clear_Found_Refl) views::Plot_Repaint();
    if (ms.Show_Found_Refl && ms.Found_Refl_Count > 0) {
      std::vector<std::string> lines;
      for (int k = 0; k < ms.Found_Refl_Count; ++k) {
        const int j = ms.Found_Refl_List[static_cast<std::size_t>(k)];
        std::string label(marks[static_cast<std::size_t>(j - 1)].Label.view());
        ms.Found_Refl_Text[static_cast<std::size_t>(k)] = label;
        lines.push_back(std::move(label));
      }
      views::Plot_Repaint();
      views::Draw_Listed_Marks(std::span<const int>(ms.Found_Refl_List.data(), static_cast<std::size_t>(ms.Found_Refl_Count)));
      views::Draw_Text_Box(x, y, 12, lines);
    }
  }
}

// A press and release without a zoom drag. The window is first set to the limits actually drawn,
// so that a redraw from here shows the same range again. With live reflections on, and ticks shown
// for a loaded PRF profile, the click sends the reflections found by the last move to the
// clipboard dialog.
void click_actions(float x, float y) {
  views::Plot_State& ps = views::Plot();
  Mouse_State& ms = g_mouse;
  ps.Win_Xmin = ps.Drawn_Xmin;
  ps.Win_Xmax = ps.Drawn_Xmax;
  ps.Win_Ymin = ps.Drawn_Ymin;
  ps.Win_Ymax = ps.Drawn_Ymax;
  if (kind_2d()) {
    if (Preferences().Live_Reflections) {
      if (Shell().Prf_Loaded && ps.Show_Ticks) {
        Show_Refl_In_Clipboard(ms.Found_Refl_Count, ms.Found_Refl_List, ms.Found_From);
      } else {
        views::plot_graph2d(pt::Profile_Table().nperfiles, ps.Win_Xmin, ps.Win_Xmax, ps.Win_Ymin, ps.Win_Ymax);
      }
    } else {
      views::Plot_Repaint();
    }
    if (kind() == "multi") {
      // Search_Pointed_Pattern leaves its argument alone when no profile covers x, so this 0 is
      // what the status text shows in that case.
      int profile = 0;
      Search_Pointed_Pattern(x, y, profile);
      ms.Pointed_Text = "Pointed Pattern " + tx::fmt_i(profile, 4);
      status(2, ms.Pointed_Text);
    }
  } else if (kind() == "calculation") {
    // The clicks of the calculation sub-modes, inside the drawn graph.
    if (x >= ps.Drawn_Xmin && x <= ps.Drawn_Xmax && y >= ps.Drawn_Ymin && y <= ps.Drawn_Ymax) {
      Calculation_Click(x, y);
    } else {
      views::Plot_Redraw();
    }
  }
}

// ---- Region sweep

float band_edge(Graphics_Point g) {
  // Returns the band's edge in graphics units. A position below plot X = 0 is moved to 0, one
  // between 0 and the drawn minimum to the left side of the frame, one past the maximum to the
  // right side. With 10..90 drawn, a pointer at X = 5 gives the edge at 10 and one at X = 95 the
  // edge at 90.
  const views::Plot_State& ps = views::Plot();
  float px = 0.0f, py = 0.0f;
  Graphics_To_Plot(g, px, py);
  float edge = g.x;
  if (px < 0.0f) {
    edge = Plot_To_Graphics(0.0f, py).x;
  } else if (px < ps.Drawn_Xmin) {
    edge = static_cast<float>(Graph_Frame::X0);
  }
  if (px > ps.Drawn_Xmax) edge = static_cast<float>(Graph_Frame::X1);
  return edge;
}

// The solid fill is needed for a filled strip, and Outline is put back because the canvas set up
// by window_canvas is expected to draw outlines. In Xor mode the same two edges wipe the strip
// again.
void excl_band(gfx::Canvas& c, float x1, float x2) {
  c.set_colour(kYellow);
  c.set_fill(gfx::FillStyle::Solid);
  c.rectangle(x1, Graph_Frame::Y0, x2, Graph_Frame::Y1);
  c.set_fill(gfx::FillStyle::Outline);
}

void region_redraw() {
  if (!kind_2d()) {
    Program_Fault("Fault /lvmar_win_root/MouseMovement_SelExclReg/028 mode invalid for this subroutine");
    return;
  }
  if (Preferences().Ignore_Excluded_At_Sides) {
    views::Plot_ReMake();
  } else {
    views::Plot_Redraw();
  }
}

// ---- Arrow and pivot tools

void arrow(gfx::Canvas& c, Graphics_Point a, Graphics_Point b) {
  c.set_colour(kYellow);
  c.line(a.x, a.y, b.x, b.y);
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len = std::hypot(dx, dy);
  // A press without movement gives an arrow of no length; leaving here avoids dividing by zero.
  // The repeated Xor call leaves at the same place, so drawing and wiping stay matched.
  if (len < 1e-6) return;
  // Head: two strokes of 12 units at 25 degrees from the shaft.
  const double ux = dx / len, uy = dy / len;
  // The head is never longer than the shaft. The strokes come from turning the shaft direction
  // both ways and stepping back from the tip: for a shaft from (0, 0) to (100, 0) they end near
  // (89.1, -5.1) and (89.1, 5.1).
  const double h = std::min(12.0, len), ca = std::cos(0.436), sa = std::sin(0.436);
  c.line(b.x, b.y, b.x - h * (ux * ca - uy * sa), b.y - h * (uy * ca + ux * sa));
  c.line(b.x, b.y, b.x - h * (ux * ca + uy * sa), b.y - h * (uy * ca - ux * sa));
}

// A marker line of the scaling tools: vertical (X) or horizontal (Y).
void marker_line(gfx::Canvas& c, int axis, float at, gfx::Colour colour) {
  c.set_colour(colour);
  if (axis == 0) {
    c.line(at, Graph_Frame::Y0, at, Graph_Frame::Y1);
  } else {
    c.line(Graph_Frame::X0, at, Graph_Frame::X1, at);
  }
}

// Entry i - 1 of selected belongs to profile i, and the value 1 marks it as chosen. The loop stops
// at the shorter of the table and the list. Each name ends with a carriage return, ready for the
// message boxes.
std::string selected_names(std::span<const int> selected) {
  std::string s;
  pt::Profile_Table_Type& t = pt::Profile_Table();
  for (int i = 1; i <= t.nperfiles && static_cast<std::size_t>(i) <= selected.size(); ++i) {
    if (selected[static_cast<std::size_t>(i - 1)] != 1) continue;
    s += std::string(t.Prf(i).Filename.trimmed()) + kCr;
  }
  return s;
}

void tool_redraw() {
  if (!kind_2d()) {
    Program_Fault("Fault /lvmar_win_root/MouseMovement_OffsetAlign/029 mode invalid for this subroutine");
    return;
  }
  views::Plot_Redraw();
}

// Scaling takes two gestures. The first press and release marks a reference and sets Ref_Set; the
// second press starts an arrow whose release gives the factor. State is 1 while such a gesture is
// open. axis 0 works on X, 1 on Y, each with its own Scale_Tool entry, so the two tools do not
// share a pivot.
void scale_tool(const ui::Message& m, std::span<const int> selected, int axis) {
  Mouse_State::Scale_Tool& st = g_mouse.Scale[static_cast<std::size_t>(axis)];
  const views::Plot_State& ps = views::Plot();
  const Graphics_Point g = graphics_of(m);
  const char letter = axis == 0 ? 'X' : 'Y';
  const std::string L(1, letter);
  if (m.type == ui::MessageType::MouseMove) {
    float x = 0.0f, y = 0.0f;
    st.Inside = readout_xy(g, x, y);
    if (st.Inside) {
      status(1, st.Ref_Set ? "Select multiply factor to scaling " + L + "."
                           : "Select pivot reference point to scaling " + L + ".");
    } else {
      status(1, "Warning, out of plotting zone.");
    }
    if (st.State == 1 && st.Ref_Set) {
      gfx::Canvas& c = window_canvas(gfx::DrawMode::Xor);
      // Wipe the old arrow and line with the stored points before those change; with any other
      // coordinates the Xor drawing would leave traces behind.
      arrow(c, st.Pivot, st.End);
      marker_line(c, axis, st.Line, kYellow);
      // The new head, clamped to the view, kept on the pivot's side of 0.
      Graphics_Point head = g;
      float hx = x, hy = y;
      if (!st.Inside) {
        hx = std::clamp(hx, ps.Win_Xmin, ps.Win_Xmax);
        hy = std::clamp(hy, ps.Win_Ymin, ps.Win_Ymax);
        head = Plot_To_Graphics(hx, hy);
      }
      const float v = axis == 0 ? hx : hy;
      // A head that reaches or crosses zero is held on the zero line: with the pivot at 20 and the
      // pointer at -5 the head stays at 0. Releasing there gives the factor 0, which is refused
      // further down.
      if ((!st.Positive && v >= 0.0f) || (st.Positive && v <= 0.0f)) {
        head = axis == 0 ? Plot_To_Graphics(0.0f, hy) : Plot_To_Graphics(hx, 0.0f);
        status(1, st.Positive ? "Warning, " + L + " final value can't be lower that " + L + " ref selected."
                              : "Warning, " + L + " final value can't be upper that " + L + " ref selected.");
      }
      // Only the coordinate along the axis follows the pointer. The other one stays that of the
      // pivot, so the arrow runs parallel to the axis being scaled.
      if (axis == 0) {
        st.End = {head.x, st.Pivot.y};
        st.Line = st.End.x;
      } else {
        st.End = {st.Pivot.x, head.y};
        st.Line = st.End.y;
      }
      arrow(c, st.Pivot, st.End);
      marker_line(c, axis, st.Line, kYellow);
      done_drawing(c);
    }
    return;
  }
  if (m.type == ui::MessageType::MouseButtonDown && m.value == 3) {
    // The right button drops the reference and any open drag in one go and hands the mouse back to
    // the normal mode 0.
    st = Mouse_State::Scale_Tool{};
    Shell().MoveMode = 0;
    status(1, " ");
    releases(false);
    return;
  }
  if (m.type == ui::MessageType::MouseButtonDown && m.value == 1) {
    float x = 0.0f, y = 0.0f;
    Graphics_To_Plot(g, x, y);
    if (!inside_drawn(x, y)) return;
    st.Inside = true;  // the press itself lies inside
    st.Press = g;
    // Both presses set the pivot, so the factor is measured from the point of the second press,
    // not from the marker left by the first gesture.
    st.Pivot = st.End = g;
    releases(true);
    st.State = 1;
    if (!st.Ref_Set) {
      status(1, "Select multiply factor to scaling " + L + ".");
      return;
    }
    st.Line = axis == 0 ? g.x : g.y;
    // The pivot's side of zero is remembered for the check made during the moves. A pivot at
    // exactly 0 counts as not positive and is refused at the release.
    st.Positive = (axis == 0 ? x : y) > 0.0f;
    gfx::Canvas& c = window_canvas(gfx::DrawMode::Normal);
    // The black line is drawn in Normal mode and stays as the reference. The yellow one is drawn
    // in Xor mode so that the next move can take it away.
    marker_line(c, axis, st.Line, gfx::kBlack);
    c.set_mode(gfx::DrawMode::Xor);
    arrow(c, st.Pivot, st.End);
    marker_line(c, axis, st.Line, kYellow);
    done_drawing(c);
    return;
  }
  if (m.type != ui::MessageType::MouseButtonUp || m.value != 1 || !st.Inside) return;
  if (!st.Ref_Set) {
    st.State = 0;
    releases(false);
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    Graphics_To_Plot(st.Press, x1, y1);
    Graphics_To_Plot(g, x2, y2);
    const float moved = axis == 0 ? std::fabs(y2 - y1) : std::fabs(x2 - x1);
    if (moved <= 0.02f) {
      gfx::Canvas& c = window_canvas(gfx::DrawMode::Normal);
      marker_line(c, axis, axis == 0 ? g.x : g.y, gfx::kBlack);
      done_drawing(c);
      st.Ref_Set = true;
    } else {
      Error_Stop_Message("Error selecting " + L + " ref. Try again!");
    }
    return;
  }
  // The second release: the factor new / pivot.
  Shell().MoveMode = 0;
  st.Ref_Set = false;
  st.State = 0;
  status(1, " ");
  releases(false);
  float px = 0.0f, py = 0.0f, ex = 0.0f, ey = 0.0f;
  Graphics_To_Plot(st.Pivot, px, py);
  Graphics_To_Plot(st.End, ex, ey);
  const float ref = axis == 0 ? px : py;
  const float now = axis == 0 ? ex : ey;
  // The factor is a quotient with the pivot below the line, so a pivot at 0 has to be turned away
  // before the division.
  if (ref == 0.0f) {
    Error_Stop_Message("The pivot lies at " + L + " = 0: no scaling factor can be taken from it.");
    tool_redraw();
    return;
  }
  // A pivot at 20 dragged to 30 gives 1.5, shown to the user as X' = 1.5000 X + 0.0000 for the X
  // tool.
  const float f = now / ref;
  if (f == 0.0f) {
    // Every value would collapse onto 0 and no later scaling could undo it.
    Error_Stop_Message("The scaling factor is 0: the profiles are left as they were.");
    tool_redraw();
    return;
  }
  std::string factor = tx::fmt_f(f, 12, 4);
  // fmt_f fills the number up to 12 places with blanks in front; they are cut so that the equation
  // reads without a gap.
  factor.erase(0, factor.find_first_not_of(' '));
  const std::string equation = L + "' = " + rtrim(factor) + " " + L + " + 0.0000";
  const std::string message = "The following profiles will be scaling at " + L + " according" + kCr +
                              "to following equation: " + equation + kCr + selected_names(selected);
  if (ui::WMessageBox(ui::kButtonsOkCancel, ui::kIconQuestion, 1, message, "Confirmation") == ui::kAnswerYes) {
    // selected counts from 0 and profiles from 1. Entries beyond the number of loaded profiles are
    // skipped, as the list may be longer than the table.
    for (std::size_t i = 0; i < selected.size(); ++i) {
      if (selected[i] == 1 && static_cast<int>(i) < pt::Profile_Table().nperfiles)
        Scale_Profile(static_cast<int>(i) + 1, axis, f);
    }
  }
  tool_redraw();
}

}  // namespace

Mouse_State& Mouse() { return g_mouse; }
// Besides open drags and pivots this forgets the cached tick order, so the next PRF search sorts
// the positions afresh.
void Reset_Mouse_State() { g_mouse = Mouse_State{}; }

// Pixel rows count downwards and graphics units upwards, hence h - py. In a window 601 pixels
// high, row 0 maps to Height and row 600 to 0. The lower bound of 1 keeps the division valid for a
// window of one pixel or none.
Graphics_Point Pixel_To_Graphics(int px, int py) {
  const views::Plot_State& ps = views::Plot();
  const double w = std::max(ps.Pixel_Width - 1, 1);
  const double h = std::max(ps.Pixel_Height - 1, 1);
  return {static_cast<float>(px * Graph_Frame::Width / w), static_cast<float>((h - py) * Graph_Frame::Height / h)};
}

// Linear from the frame to the drawn limits: with 10..90 drawn, the middle of the frame gives X =
// 50. Points outside the frame are extended along the same line, not clamped, so callers have to
// test or clamp the result themselves.
void Graphics_To_Plot(Graphics_Point g, float& x, float& y) {
  const views::Plot_State& ps = views::Plot();
  double x1 = 0, x2 = 1, y1 = 0, y2 = 1;
  drawn_range(ps.Drawn_Xmin, ps.Drawn_Xmax, x1, x2);
  drawn_range(ps.Drawn_Ymin, ps.Drawn_Ymax, y1, y2);
  x = static_cast<float>(x1 + (g.x - Graph_Frame::X0) / (Graph_Frame::X1 - Graph_Frame::X0) * (x2 - x1));
  y = static_cast<float>(y1 + (g.y - Graph_Frame::Y0) / (Graph_Frame::Y1 - Graph_Frame::Y0) * (y2 - y1));
}

// The inverse of Graphics_To_Plot. Both take their limits through drawn_range, so they agree for
// an empty graph as well; a change to one has to be made in the other.
Graphics_Point Plot_To_Graphics(float x, float y) {
  const views::Plot_State& ps = views::Plot();
  double x1 = 0, x2 = 1, y1 = 0, y2 = 1;
  drawn_range(ps.Drawn_Xmin, ps.Drawn_Xmax, x1, x2);
  drawn_range(ps.Drawn_Ymin, ps.Drawn_Ymax, y1, y2);
  return {static_cast<float>(Graph_Frame::X0 + (x - x1) / (x2 - x1) * (Graph_Frame::X1 - Graph_Frame::X0)),
          static_cast<float>(Graph_Frame::Y0 + (y - y1) / (y2 - y1) * (Graph_Frame::Y1 - Graph_Frame::Y0))};
}

// Bragg's law at a fixed spacing: sin(theta) grows in proportion to the wavelength. At two_theta
// 30 and twice the wavelength, sin(15) = 0.2588 becomes 0.5176 and the result is about 62.3. A
// reference wavelength of 0 cannot be divided by and gives 180.
float Two_Theta_For_Lambda(float two_theta, float lambda_ref, float lambda_new) {
  if (lambda_ref == 0.0f) return 180.0f;
  return 2.0f * tavelox::maths::ArcSin_Deg_sp((lambda_new / lambda_ref) * tavelox::maths::Sin_Deg_sp(two_theta / 2.0f));
}

// The limit is in plot X units and the height plays no part, so a purely vertical drag counts as a
// click, as does one from 30.000 to 30.001.
bool Is_Zoom_Drag(float x1, float x2) { return std::fabs(x1 - x2) > 0.002f; }

// Among the profiles whose X range holds x, picks the one whose Y at the bisected point lies
// closest to y: for y = 100 and values 90 and 105 the second wins. On equal distance the earlier
// profile stays. profile is not touched when nothing fits, so the caller must set it first.
void Search_Pointed_Pattern(float x, float y, int& profile) {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  float best = 1.0e30f;
  for (int i = 1; i <= t.nperfiles; ++i) {
    const auto& p = t.Mono(i);
    // Written as a negated test so that limits that are NaN skip the profile as well.
    if (!(p.X_Min <= x && x <= p.X_Max)) continue;
    const int j = tavelox::maths::Bisect_Table_N(p.X, p.Npts, x);
    if (j <= 0 || static_cast<std::size_t>(j) > p.Y.size()) continue;
    const float d = std::fabs(p.Y[static_cast<std::size_t>(j - 1)] - y);
    if (d < best) {
      best = d;
      profile = i;
    }
  }
}

// Finds the ticks of the active PRF profile near the pointer and returns their numbers, counted
// from 1 and in file order. The pointer has to be in the height band of the ticks; elsewhere the
// count is 0 and decide turns that into a wipe of the old box.
void Search_PRF_Refl(float x, float y, bool& show_new, bool& clear_old, int& count,
                     std::span<int, kMaxFoundReflections> list) {
  Mouse_State& ms = g_mouse;
  const views::Plot_State& ps = views::Plot();
  pt::Profile_Table_Type& t = pt::Profile_Table();
  std::fill(list.begin(), list.end(), 0);
  count = 0;
  const int a = ps.ProfilePRFactive;
  if (a < 1 || a > t.nperfiles) {
    Program_Fault(a < 1 ? "Fault: /lvmar_win_root/ ProfilePRFactive=0" : "Fault: /lvmar_win_root/ ProfilePRFactive>nperfiles");
    show_new = clear_old = false;
    return;
  }
  const pt::PRF_Profile_Type& prf = t.Prf(a);
  // The reach is 2 % of the window's width to each side: a window from 10 to 60 gives 1.0, so it
  // stays about the same on screen at any zoom.
  const float tol = 0.02f * (ps.Win_Xmax - ps.Win_Xmin);
  const int np = std::clamp(ps.PRF_Nphases, 1, views::kMaxPhases);
  // The band runs from the lower end of the last phase's ticks to the upper end of the first
  // phase's. The clamp of np keeps the index valid when the phase count is 0 or too large.
  const float low = ps.PRF_Base + ps.Tick_Low[static_cast<std::size_t>(np)];
  const float high = ps.PRF_Base + ps.Tick_High[1];
  // Nref is limited by the lengths of both arrays, and a negative value counts as 0, so the
  // indices below stay inside them.
  const std::size_t nref =
      std::min({static_cast<std::size_t>(std::max(prf.Nref, 0)), prf.Refl_Pos.size(), prf.Refl_Label.size()});
  if (nref > 0 && ps.Win_Xmin <= x && x <= ps.Win_Xmax && low <= y && y <= high) {
    // The sorted order of the positions, kept until the profile or the
    // drawn graph changes; the window x - t < p < x + t is found by
    // bisection and its first 28 entries in file order are taken.
    if (ms.Tick_Source != prf.Refl_Pos.data() || ms.Tick_Source_Size != nref || ms.Tick_Profile != a ||
        ms.Tick_Graph_Calls != ps.Graph_Calls) {
      // Tick_Order maps a place in the sorted list to the index in the file, and Tick_Sorted holds
      // the positions in that order. Positions 30, 10, 20 give the order 1, 2, 0 and the sorted
      // list 10, 20, 30. Both have to be rebuilt together.
      ms.Tick_Order.resize(nref);
      for (std::size_t i = 0; i < nref; ++i) ms.Tick_Order[i] = static_cast<int>(i);
      std::stable_sort(ms.Tick_Order.begin(), ms.Tick_Order.end(),
                       [&](int l, int r) { return prf.Refl_Pos[static_cast<std::size_t>(l)] < prf.Refl_Pos[static_cast<std::size_t>(r)]; });
      ms.Tick_Sorted.resize(nref);
      for (std::size_t i = 0; i < nref; ++i) ms.Tick_Sorted[i] = prf.Refl_Pos[static_cast<std::size_t>(ms.Tick_Order[i])];
      ms.Tick_Source = prf.Refl_Pos.data();
      ms.Tick_Source_Size = nref;
      ms.Tick_Profile = a;
      ms.Tick_Graph_Calls = ps.Graph_Calls;
    }
    const float lo = x - tol, hi = x + tol;
    // upper_bound for the lower end and lower_bound for the upper end leave out ticks lying
    // exactly on either limit.
    auto first = std::upper_bound(ms.Tick_Sorted.begin(), ms.Tick_Sorted.end(), lo);
    auto last = std::lower_bound(first, ms.Tick_Sorted.end(), hi);
    ms.Tick_Window.clear();
    for (auto it = first; it != last; ++it)
      ms.Tick_Window.push_back(ms.Tick_Order[static_cast<std::size_t>(it - ms.Tick_Sorted.begin())]);
    const std::size_t take = std::min<std::size_t>(ms.Tick_Window.size(), kMaxFoundReflections);
    // The window is ordered by position, but the entries kept are those with the lowest file
    // indices; only that many need sorting.
    std::partial_sort(ms.Tick_Window.begin(), ms.Tick_Window.begin() + static_cast<std::ptrdiff_t>(take),
                      ms.Tick_Window.end());
    for (std::size_t k = 0; k < take; ++k) list[k] = ms.Tick_Window[k] + 1;
    count = static_cast<int>(take);
  }
  decide(ms.PRF_Refl_Listed, ms.PRF_Refl_Last, count, list, show_new, clear_old);
}

// A plain scan over the generated marks with half the reach of the PRF search, 1 % of the width.
// The pointer must also be below the top of the mark. The scan ends once the list is full, so the
// earliest marks are kept. It has its own listed state, separate from that of the PRF ticks.
void Search_HKLGen_Refl(float x, float y, bool& show_new, bool& clear_old, int& count,
                        std::span<int, kMaxFoundReflections> list) {
  Mouse_State& ms = g_mouse;
  const views::Plot_State& ps = views::Plot();
  const auto& marks = views::HKLGen().Refl;
  std::fill(list.begin(), list.end(), 0);
  count = 0;
  const float tol = 0.01f * (ps.Win_Xmax - ps.Win_Xmin);
  if (ps.Win_Xmin <= x && x <= ps.Win_Xmax && ps.Win_Ymin <= y && y <= ps.Win_Ymax) {
    for (std::size_t i = 0; i < marks.size() && count < kMaxFoundReflections; ++i) {
      const float p = marks[i].Position;
      if (x - tol < p && p < x + tol && y < marks[i].Height) list[static_cast<std::size_t>(count++)] = static_cast<int>(i) + 1;
    }
  }
  decide(ms.HKL_Refl_Listed, ms.HKL_Refl_Last, count, list, show_new, clear_old);
}

// Puts the found reflections above the text already in the clipboard dialog, opening the dialog if
// needed. With nothing found or no source it returns before the dialog is touched.
void Show_Refl_In_Clipboard(int count, std::span<const int> list, Found_Source source) {
  if (count < 1 || source == Found_Source::None) return;
  Shell_State& s = Shell();
  if (!s.Clipboard_Open || ui::modeless_dialog(kClipboardDialog) == nullptr) {
    // The flag is set before the dialog is shown and taken back when showing fails, so a later
    // click tries again.
    s.Clipboard_Open = true;
    if (!ui::show_modeless_dialog(kClipboardDialog)) {
      s.Clipboard_Open = false;
      return;
    }
  }
  ui::Dialog* d = ui::modeless_dialog(kClipboardDialog);
  if (d == nullptr) return;
  std::string previous = d->get_string(kClipboardText).value_or("");
  if (previous.size() > 10000) previous.resize(10000);
  std::string block;
  const views::Plot_State& ps = views::Plot();
  pt::Profile_Table_Type& t = pt::Profile_Table();
  const int n = std::min<int>(count, static_cast<int>(list.size()));
  for (int k = 1; k <= n; ++k) {
    const int j = list[static_cast<std::size_t>(k - 1)];
    std::string line = tx::fmt_i(k, 4) + ") ";
    if (source == Found_Source::Prf) {
      if (ps.ProfilePRFactive < 1 || ps.ProfilePRFactive > t.nperfiles) return;
      const pt::PRF_Profile_Type& prf = t.Prf(ps.ProfilePRFactive);
      if (j < 1 || static_cast<std::size_t>(j) > std::min(prf.Refl_Pos.size(), prf.Refl_Label.size())) continue;
      line += tx::fmt_f(prf.Refl_Pos[static_cast<std::size_t>(j - 1)], 10, 4);
      line += std::string(prf.Refl_Label[static_cast<std::size_t>(j - 1)].trimmed());
    } else {
      const auto& marks = views::HKLGen().Refl;
      if (j < 1 || static_cast<std::size_t>(j) > marks.size()) continue;
      line += tx::fmt_f(marks[static_cast<std::size_t>(j - 1)].Position, 10, 4);
      line += std::string(marks[static_cast<std::size_t>(j - 1)].Label.trimmed());
    }
    // Each line goes in front of the earlier ones: three reflections read 3), 2), 1) from the top.
    // The cut at 2000 characters therefore loses the lowest numbers first.
    block = line + std::string(kLineBreak) + rtrim(block);
    if (block.size() > 2000) block.resize(2000);
  }
  // The new block comes first, then a line of dashes, then the old text. When the total passes
  // 10000 characters, the oldest entries at the end are dropped.
  std::string text = rtrim(block) + "---------" + std::string(kLineBreak) + rtrim(previous);
  if (text.size() > 10000) text.resize(10000);
  d->put_string(kClipboardText, text);
  ui::refresh_modeless_field(kClipboardDialog, kClipboardText);
}

// The normal mouse mode. A left drag draws a band or, with Spectral_Lines_On, moves the wavelength
// lines; the release zooms or counts as a click. The right button restores the full view. The live
// searches pause while the button is down, since their repaints would destroy the Xor drawing.
void MouseMovement_Graph2D(const ui::Message& m) {
  Mouse_State& ms = g_mouse;
  const Graphics_Point g = graphics_of(m);
  switch (m.type) {
    case ui::MessageType::MouseMove: {
      float x = 0.0f, y = 0.0f;
      readout_graph2d(g, x, y);
      if (ms.Zoom_Band_State == 1) {
        if (!ms.Spectral_Lines_On) {
          gfx::Canvas& c = window_canvas(gfx::DrawMode::Xor);
          // Wipe with the stored end, draw with the new one, then store it: Zoom_Band_End has to
          // equal what is on the screen when the next message comes.
          band(c, ms.Zoom_Band_Start, ms.Zoom_Band_End);
          band(c, ms.Zoom_Band_Start, g);
          ms.Zoom_Band_End = g;
          done_drawing(c);
        } else {
          const views::Plot_State& ps = views::Plot();
          double x1 = 0, x2 = 1;
          drawn_range(ps.Drawn_Xmin, ps.Drawn_Xmax, x1, x2);
          // Outside the drawn range the lines stay where they were. Zoom_Band_End is not changed
          // either, so the next wipe still matches them.
          if (x < x1 || x > x2) return;
          gfx::Canvas& c = window_canvas(gfx::DrawMode::Xor);
          spectral_lines(c, ms.Zoom_Band_End);
          spectral_lines(c, g);
          ms.Zoom_Band_End = g;
          done_drawing(c);
        }
      } else {
        live_searches(x, y);
      }
      return;
    }
    case ui::MessageType::MouseButtonDown:
      if (m.value == 1) {
        releases(true);
        ms.Zoom_Band_State = 1;
        // Both corners start at the press and are drawn at once, so that the first move has a band
        // to wipe.
        ms.Zoom_Band_Start = ms.Zoom_Band_End = g;
        gfx::Canvas& c = window_canvas(gfx::DrawMode::Xor);
        if (!ms.Spectral_Lines_On) {
          band(c, ms.Zoom_Band_Start, ms.Zoom_Band_End);
        } else {
          spectral_lines(c, ms.Zoom_Band_End);
        }
        done_drawing(c);
      } else if (m.value == 3) {
        reset_view();
      }
      return;
    case ui::MessageType::MouseButtonUp: {
      if (m.value != 1 || ms.Zoom_Band_State != 1) return;
      ms.Zoom_Band_State = 0;
      releases(false);
      gfx::Canvas& c = window_canvas(gfx::DrawMode::Xor);
      // In this mode the release just takes the lines away; it neither zooms nor counts as a
      // click.
      if (ms.Spectral_Lines_On) {
        spectral_lines(c, ms.Zoom_Band_End);
        done_drawing(c);
        return;
      }
      band(c, ms.Zoom_Band_Start, ms.Zoom_Band_End);
      c.set_mode(gfx::DrawMode::Normal);
      band(c, ms.Zoom_Band_Start, g);
      done_drawing(c);
      ms.Zoom_Band_End = g;
      float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
      Graphics_To_Plot(ms.Zoom_Band_Start, x1, y1);
      Graphics_To_Plot(g, x2, y2);
      if (Is_Zoom_Drag(x1, x2)) {
        views::Plot_State& ps = views::Plot();
        // Sorting the corners lets the user drag in any direction. A corner outside the frame is
        // not clamped, so the new window may reach past the range drawn before.
        ps.Win_Xmin = std::min(x1, x2);
        ps.Win_Xmax = std::max(x1, x2);
        ps.Win_Ymin = std::min(y1, y2);
        ps.Win_Ymax = std::max(y1, y2);
        views::plot_graph2d(pt::Profile_Table().nperfiles, ps.Win_Xmin, ps.Win_Xmax, ps.Win_Ymin, ps.Win_Ymax);
        if (kind() == "calculation") views::Plot_Redraw();
      } else {
        click_actions(x2, y2);
      }
      return;
    }
    default: return;
  }
}

// Shifts the window with the pointer. Drag_Point and Drag_Last hold plot coordinates here,
// although their fields are used elsewhere for graphics units; that is why inside_view can compare
// them with the window's limits.
void MouseMovement_DragPlot(const ui::Message& m) {
  Mouse_State& ms = g_mouse;
  views::Plot_State& ps = views::Plot();
  const Graphics_Point g = graphics_of(m);
  auto inside_view = [&](Graphics_Point p) {
    return ps.Win_Xmin < p.x && p.x < ps.Win_Xmax && ps.Win_Ymin < p.y && p.y < ps.Win_Ymax;
  };
  switch (m.type) {
    case ui::MessageType::MouseButtonDown:
      if (m.value == 1) {
        Graphics_To_Plot(g, ms.Drag_Point.x, ms.Drag_Point.y);
        if (inside_view(ms.Drag_Point)) {
          releases(true);
          ms.Drag_Active = true;
          ms.Drag_Last = ms.Drag_Point;
        }
      } else if (m.value == 3) {
        // The right button leaves the tool: mode 0, the arrow cursor, and the two menu entries
        // switched back.
        Shell().MoveMode = 0;
        ui::set_cursor(ui::CursorShape::Arrow);
        Shell().Arrow_Cursor = true;
        views::Set_Menu_Enabled(40113, false);
        views::Set_Menu_Enabled(40105, true);
      }
      return;
    case ui::MessageType::MouseButtonUp:
      releases(false);
      ms.Drag_Active = false;
      return;
    case ui::MessageType::MouseMove:
      Graphics_To_Plot(g, ms.Drag_Point.x, ms.Drag_Point.y);
      if (inside_view(ms.Drag_Point) && ms.Drag_Active) {
        // The window moves by half the pointer's step and against it, so the curves follow the
        // pointer: from 30 to 34 gives dx = -2, and a window of 10..60 becomes 8..58.
        const float dx = 0.5f * (ms.Drag_Last.x - ms.Drag_Point.x);
        const float dy = 0.5f * (ms.Drag_Last.y - ms.Drag_Point.y);
        ps.Win_Xmin += dx;
        ps.Win_Xmax += dx;
        ps.Win_Ymin += dy;
        ps.Win_Ymax += dy;
        if (kind_2d()) {
          views::Plot_Redraw();
        } else {
          Program_Fault("Fault /lvmar_win_root/MouseMovement_DragPlot/026 operation not permited");
        }
      }
      // Updated on every move, also outside the view or without a drag, so that coming back inside
      // does not make the plot jump by the whole way travelled.
      ms.Drag_Last = ms.Drag_Point;
      return;
    default: return;
  }
}

// Sweeps out one excluded region. The band is kept as two edges in graphics units and becomes plot
// values at the release, which also ends the tool; a further region needs the tool chosen again.
void MouseMovement_SelExclReg(const ui::Message& m) {
  Mouse_State& ms = g_mouse;
  const Graphics_Point g = graphics_of(m);
  if (m.type == ui::MessageType::MouseButtonDown && m.value == 1) {
    releases(true);
    ms.Excl_Band_State = 1;
    ms.Excl_Band_X1 = band_edge(g);
    ms.Excl_Band_X2 = ms.Excl_Band_X1;
    gfx::Canvas& c = window_canvas(gfx::DrawMode::Xor);
    excl_band(c, ms.Excl_Band_X1, ms.Excl_Band_X2);
    done_drawing(c);
  } else if (m.type == ui::MessageType::MouseButtonDown && m.value == 3) {
    // A band still on the screen has to be wiped before the state is cleared; afterwards nothing
    // would remove it. No region is stored.
    if (ms.Excl_Band_State == 1) {
      gfx::Canvas& c = window_canvas(gfx::DrawMode::Xor);
      excl_band(c, ms.Excl_Band_X1, ms.Excl_Band_X2);
      done_drawing(c);
    }
    ms.Excl_Band_State = 0;
    Shell().MoveMode = 0;
    views::Set_Menu_Enabled(40110, true);
    releases(false);
  } else if (m.type == ui::MessageType::MouseMove) {
    float x = 0.0f, y = 0.0f;
    readout_xy(g, x, y);
    if (ms.Excl_Band_State == 1) {
      gfx::Canvas& c = window_canvas(gfx::DrawMode::Xor);
      excl_band(c, ms.Excl_Band_X1, ms.Excl_Band_X2);
      ms.Excl_Band_X2 = band_edge(g);
      excl_band(c, ms.Excl_Band_X1, ms.Excl_Band_X2);
      done_drawing(c);
    }
  } else if (m.type == ui::MessageType::MouseButtonUp && m.value == 1 && ms.Excl_Band_State == 1) {
    ms.Excl_Band_State = 0;
    views::Set_Menu_Enabled(40110, true);
    releases(false);
    Shell().MoveMode = 0;
    {
      gfx::Canvas& c = window_canvas(gfx::DrawMode::Xor);
      excl_band(c, ms.Excl_Band_X1, ms.Excl_Band_X2);
      done_drawing(c);
    }
    float x1 = 0.0f, x2 = 0.0f, y = 0.0f;
    // Only X is wanted, and it does not depend on the height given, so any value would do for the
    // second coordinate.
    Graphics_To_Plot({ms.Excl_Band_X1, 400.0f}, x1, y);
    Graphics_To_Plot({ms.Excl_Band_X2, 400.0f}, x2, y);
    pt::Profile_Table_Type& t = pt::Profile_Table();
    if (t.nperfiles == 1) {
      pt::PRF_Profile_Type& prf = t.Prf(1);
      if (prf.Nexcl >= pt::kMaxExcludedRegions) {
        Error_Stop_Message("Profile No " + std::string(prf.Filename.trimmed()) + "has too much number of Excluded Regions");
      } else {
        // Nexcl is the index of the next free entry and is raised after both ends are written. The
        // ends are sorted because the sweep may run from right to left.
        prf.Excl_Min[static_cast<std::size_t>(prf.Nexcl)] = std::min(x1, x2);
        prf.Excl_Max[static_cast<std::size_t>(prf.Nexcl)] = std::max(x1, x2);
        ++prf.Nexcl;
      }
    } else if (t.nperfiles > 1) {
      // With several profiles loaded the region goes through Insert_Excluded_Region. Its message
      // "Cancelled" is the user's choice and is not shown as an error.
      int st = 0;
      std::string message;
      Insert_Excluded_Region(x1, x2, st, message);
      if (st != 0 && rtrim(message) != "Cancelled") Error_Stop_Message(message);
    }
    region_redraw();
  }
}

// Draws an arrow from the press to the pointer and shifts the selected profiles by the difference
// of its ends in plot units: from (20, 100) to (20.5, 150) gives dx = 0.5 and dy = 50.
void MouseMovement_OffsetAlign(const ui::Message& m, std::span<const int> selected) {
  Mouse_State& ms = g_mouse;
  views::Plot_State& ps = views::Plot();
  const Graphics_Point g = graphics_of(m);
  if (m.type == ui::MessageType::MouseMove) {
    float x = 0.0f, y = 0.0f;
    ms.Offset_Inside = readout_xy(g, x, y);
    if (ms.Offset_State == 1) {
      gfx::Canvas& c = window_canvas(gfx::DrawMode::Xor);
      arrow(c, ms.Offset_Start, ms.Offset_End);
      ms.Offset_End = g;
      // Outside the graph the tip is held at the edge of the window, so the shift used at the
      // release is limited to what the arrow shows.
      if (!ms.Offset_Inside)
        ms.Offset_End = Plot_To_Graphics(std::clamp(x, ps.Win_Xmin, ps.Win_Xmax), std::clamp(y, ps.Win_Ymin, ps.Win_Ymax));
      arrow(c, ms.Offset_Start, ms.Offset_End);
      done_drawing(c);
    }
    return;
  }
  if (m.type == ui::MessageType::MouseButtonDown && m.value == 3) {
    if (ms.Offset_State == 1) {
      gfx::Canvas& c = window_canvas(gfx::DrawMode::Xor);
      arrow(c, ms.Offset_Start, ms.Offset_End);
      done_drawing(c);
    }
    ms.Offset_State = 0;
    Shell().MoveMode = 0;
    releases(false);
    return;
  }
  if (m.type == ui::MessageType::MouseButtonDown && m.value == 1) {
    float x = 0.0f, y = 0.0f;
    Graphics_To_Plot(g, x, y);
    if (!inside_drawn(x, y)) return;
    releases(true);
    ms.Offset_State = 1;
    ms.Offset_Start = ms.Offset_End = g;
    gfx::Canvas& c = window_canvas(gfx::DrawMode::Xor);
    arrow(c, ms.Offset_Start, ms.Offset_End);
    done_drawing(c);
    return;
  }
  if (m.type != ui::MessageType::MouseButtonUp || m.value != 1 || ms.Offset_State != 1) return;
  // The tool is closed before the question is put, so a refusal leaves it switched off as well.
  ms.Offset_State = 0;
  Shell().MoveMode = 0;
  releases(false);
  float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
  Graphics_To_Plot(ms.Offset_Start, x1, y1);
  Graphics_To_Plot(ms.Offset_End, x2, y2);
  const float dx = x2 - x1, dy = y2 - y1;
  const std::string message = std::string("The following profiles will be shift to") + kCr +
                              "the relative position: " + tx::fmt_f(dx, 8, 3) + " , " + tx::fmt_f(dy, 8, 1) + kCr +
                              selected_names(selected);
  if (ui::WMessageBox(ui::kButtonsOkCancel, ui::kIconQuestion, 1, message, "Confirmation") == ui::kAnswerYes) {
    for (std::size_t i = 0; i < selected.size(); ++i) {
      if (selected[i] == 1 && static_cast<int>(i) < pt::Profile_Table().nperfiles)
        Offset_Profile(static_cast<int>(i) + 1, dx, dy);
    }
  }
  tool_redraw();
}

void MouseMovement_ScaleX(const ui::Message& m, std::span<const int> selected) { scale_tool(m, selected, 0); }
void MouseMovement_ScaleY(const ui::Message& m, std::span<const int> selected) { scale_tool(m, selected, 1); }

// Entry point for the mouse messages of the plot window; other messages are ignored. MoveMode
// chooses a tool for single and multi plots, while the calculation graph goes to
// MouseMovement_Graph2D whatever the mode. A new tool needs its own case here, or it ends in the
// fault message.
void Route_Mouse_Message(const ui::Message& m) {
  if (m.type != ui::MessageType::MouseButtonDown && m.type != ui::MessageType::MouseButtonUp &&
      m.type != ui::MessageType::MouseMove)
    return;
  const std::string_view k = kind();
  if (k == "single" || k == "multi") {
    Mouse_State& ms = g_mouse;
    switch (Shell().MoveMode) {
      case 0: MouseMovement_Graph2D(m); return;
      case 1: MouseMovement_DragPlot(m); return;
      case 2: MouseMovement_SelExclReg(m); return;
      case 3: MouseMovement_OffsetAlign(m, ms.Selected_Profiles); return;
      case 4: MouseMovement_ScaleY(m, ms.Selected_Profiles); return;
      case 5: MouseMovement_ScaleX(m, ms.Selected_Profiles); return;
      default: Program_Fault("Fault: /lvmar_win_root/Ihand_WinRoot/17 Unknown MoveMode "); return;
    }
  }
  if (k == "calculation") MouseMovement_Graph2D(m);
  if (k == "graph2dcontour") MouseMovement_graph2dcontour(m);
  if (k == "graph3d" || k == "graph3dsurf") MouseMovement_Graph3D(m);
}

}  // namespace plot::shell
