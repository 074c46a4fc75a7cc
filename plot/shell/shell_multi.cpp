// The multi-pattern graphs, the model window and the generic window as the
// root window starts them, and their mouse (see shell_multi.h).
#include "plot/shell/shell_multi.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/maths_matrix.h"
#include "foundations/messages.h"
#include "foundations/textio_format.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_services.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_preferences_dialog.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_state.h"
#include "plot/shell/shell_toolbars.h"
#include "plot/shell/shell_window.h"
#include "plot/views/contour/contour_data.h"
#include "plot/views/generic/generic_window.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"
#ifdef PLOT_SHELL_MODEL3D
#include "plot/views/model3d/model3d_window.h"
#endif

namespace plot::shell {

namespace ui = platform::ui;
namespace gfx = platform::gfx;
namespace pt = plot::profile_tools;
namespace ct = plot::views::contour;
namespace gv = plot::views::generic;
namespace tx = tavelox::textio;
using tavelox::messages::Error_Stop_Message;
using views::Graph_Frame;

namespace {

// State of the contour band, the read-outs and the turning of the 3-D graphs, kept from one mouse
// message to the next. Multi_Mouse hands it out by reference and Reset_Multi_State puts it back to
// its defaults.
Multi_Mouse_State g_mm;
// The main window's tool bars while the generic window has the frame's.
Toolbar_Positions g_bars_before;
// Null until Set_Model_Canvas is called. Install_Multi_Pattern_Hooks copies both pointers into the
// model window's hooks, so a canvas set after that call reaches the window only at the next
// install.
Model_Canvas_For g_canvas_for = nullptr;
Model_Canvas_Release g_canvas_release = nullptr;

constexpr gfx::Colour kYellow = gfx::rgb(255, 255, 0);

// Only blanks on the right go; a text of nothing but blanks becomes empty.
std::string rtrim(std::string s) {
  const std::size_t e = s.find_last_not_of(' ');
  s.erase(e == std::string::npos ? 0 : e + 1);
  return s;
}

// Keeps the text in the shell as well as showing it, because restore_graph writes parts 3 and 4
// back from that store after the model window has used them. The part must be a valid index of
// Status_Parts.
void status(int part, std::string_view text) {
  Shell().Status_Parts[static_cast<std::size_t>(part)] = std::string(text);
  Put_Status_Text(part, text);
}

// " Rotation : " and " Elevation : " after every 3-D drawing.
void angle_readout() {
  const views::Plot_State& ps = views::Plot();
  status(3, " Rotation : " + rtrim(tx::fmt_f(ps.View_Rotation, 8, 2)));
  status(4, " Elevation : " + rtrim(tx::fmt_f(ps.View_Elevation, 8, 2)));
}

// The angles live in the shell and in the plot state (the redraw reads the latter).
void set_angles(float rotation, float elevation) {
  Shell().View_Rotation = views::Plot().View_Rotation = rotation;
  Shell().View_Elevation = views::Plot().View_Elevation = elevation;
}

// Callers build the contour data first, except for the click in contour_zoom, which draws the rows
// and the x range already on show.
void draw_contour(float x_from, float x_to, int first, int last) {
  ct::Plot_Graph2DContour(x_from, x_to, first, last);
  ++views::Plot().Graph_Calls;
  Take_Back_Contour_Corrections();
}

// The contour data of the view; on failure the error box, false.
bool build(float x_from, float x_to, int first, int last) {
  // Starts as failed, so a build that returns without setting the flag counts as a failure and its
  // caller draws nothing new from it.
  bool failed = true;
  std::string& message = Program().Root_Message;
  ct::Build_Contour_Data(x_from, x_to, first, last, failed, message);
  if (failed) Error_Stop_Message("ERROR: " + rtrim(message));
  return !failed;
}

// The main window's own menu back on the frame, with the item states of
// the present graph kind.
void main_menu_back() {
  const ui::MenuResource* menu = ui::find_menu(kMainMenu, "main_menu_back");
  // When the menu is not found or cannot be loaded, the item states and the recent files are left
  // alone too, since they belong to the main menu.
  if (menu == nullptr || !ui::load_menu(kMainMenu)) return;
  for (const auto& [command, st] : views::Menu_States()) {
    if (ui::find_command(*menu, command) == nullptr) continue;  // a tool button only
    // Both states are optional: an item without a recorded check mark, say, keeps the one the
    // freshly loaded menu gives it.
    if (st.enabled) ui::WMenuSetState(command, ui::MenuState::Enabled, *st.enabled);
    if (st.checked) ui::WMenuSetState(command, ui::MenuState::Checked, *st.checked);
  }
  Show_Recent_Files_Menu();
}

#ifdef PLOT_SHELL_MODEL3D
bool restore_graph(std::string_view kind) {
  // A kind that is not listed here is refused before the menu or the status bar is touched, and
  // the caller learns from the false that nothing was restored. The contour map is accepted under
  // two spellings.
  const bool known = kind == "multi" || kind == "graph2dcontour" || kind == "graph_2dcontour" || kind == "graph3d" ||
                     kind == "graph3dsurf";
  if (!known) return false;
  // The main menu first, so that the switch's item states reach it.
  main_menu_back();
  // The main window's read-outs in the parts the window used.
  for (int part : {3, 4}) Put_Status_Text(part, Shell().Status_Parts[static_cast<std::size_t>(part)]);
  if (kind == "multi") {
    Set_Graph_Multi();
  } else if (kind == "graph2dcontour" || kind == "graph_2dcontour") {
    Set_Graph_2DContour();
  } else if (kind == "graph3d") {
    Set_Graph_3D();
  } else {
    Set_Graph_3DSurface();
  }
  views::Plot_Redraw();
  Take_Back_Contour_Corrections();
  return true;
}
// Goes straight to the status bar without entering Status_Parts. That way the main window's own
// texts for parts 3 and 4 outlast the model window and restore_graph can put them back.
void model_status_part(int part, std::string_view text) { Put_Status_Text(part, text); }
std::string web_browser() { return std::string(Preferences().Web_Navigator.trimmed()); }
std::string os_code() { return Program().OS_Code.empty() ? std::string("LINU") : Program().OS_Code; }
#endif

// The generic window puts its own tool bar on the frame.
void generic_enter() {
  // The bars are noted before Show_Toolbars(0, 0) changes them; in the other order generic_leave
  // would bring back that choice instead of the main window's bars.
  g_bars_before = Shown_Toolbars();
  std::string message;
  Show_Toolbars(0, 0, message);
}

// Back from the generic window: the main window's bars and graph (the
// rebuild knows only the empty and 2-D kinds; the others are redrawn).
void generic_leave() {
  std::string message;
  if (!Show_Toolbars(g_bars_before.first, g_bars_before.fourth, message)) Error_Stop_Message(message);
  main_menu_back();
  // Makes the main picture the current window before the rebuild or redraw, as the generic window
  // may have left another one selected.
  ui::WindowSelect(Program().Window.picture);
  const std::string_view kind = views::Plot().Graph_Kind.trimmed();
  if (kind == "none" || kind == "single" || kind == "multi") {
    views::Plot_ReMake();
  } else {
    views::Plot_Redraw();
    Take_Back_Contour_Corrections();
  }
}

// The redraw's contour map: the corrections go back to the preferences.
void redraw_contour(float x_from, float x_to, int first, int last) {
  ct::Plot_Graph2DContour(x_from, x_to, first, last);
  Take_Back_Contour_Corrections();
}

}  // namespace

// Runs again before a graph, contour, surface or model command builds or draws, so a changed
// preference shows at the next command. It also overwrites the level count and granularity in the
// graphs' settings; a correction made by a contour map survives only if
// Take_Back_Contour_Corrections has stored it in the preferences first.
void Apply_Multi_Preferences() {
  const Preferences_Type& p = Preferences();
  ct::Multi_Graph_Preferences& m = ct::Multi_Prefs();
  m.Graph3D_Title = p.Graph3D_Title.view();
  m.Graph3D_Background = p.Graph3D_Background_Colour;
  m.Surface_Title = p.Surface_Title.view();
  m.Surface_Background = p.Surface_Colours[0];
  m.Surface_Lattice = p.Surface_Colours[1];
  m.Surface_Min_Z = p.Surface_Colours[2];
  m.Surface_Max_Z = p.Surface_Colours[3];
  m.Surface_Type = p.Surface_Type;
  m.Contour_Title = p.Contour_Title.view();
  m.Contour_Background = p.Contour_Colours[0];
  m.Contour_Foreground = p.Contour_Colours[1];
  m.Contour_Min_Z = p.Contour_Colours[2];
  m.Contour_Max_Z = p.Contour_Colours[3];
  m.Contour_Type = p.Contour_Type;
  m.Contour_Levels = p.Contour_Levels;
  m.Contour_Granularity = p.Contour_Granularity;
  m.Contour_Custom_Colours = p.Custom_Level_Colours;
  auto look = [](const Text_Style_Type& t) { return ct::Text_Look{t.Colour, t.Position, t.Size}; };
  m.Title = look(p.Title_Text);
  m.X_Title = look(p.Label_X_Text);
  m.Y_Title = look(p.Label_Y_Text);
  m.X_Scale = look(p.Scale_X_Text);
  m.Y_Scale = look(p.Scale_Y_Text);
  // The graphs' colour table sets the count, so Curve_Styles must have at least as many entries.
  for (std::size_t k = 0; k < m.Line_Colours.size(); ++k) m.Line_Colours[k] = p.Curve_Styles[k].Line_Colour;
}

void Take_Back_Contour_Corrections() {
  const ct::Multi_Graph_Preferences& m = ct::Multi_Prefs();
  // Only contour type 5 hands values back; with any other type the preferences keep their own
  // level count and granularity.
  if (m.Contour_Type != 5) return;
  Preferences().Contour_Levels = m.Contour_Levels;
  Preferences().Contour_Granularity = m.Contour_Granularity;
}

namespace {
// A close of the main window while the model or generic window was open
// ends the program, as it does otherwise.
void end_program() { Exit_Program(); }
}  // namespace

// The contour and surface commands switch the graph kind only after a successful build, so a
// failed build shows its error box and leaves the present graph kind and angles alone. The result
// says whether the command belongs here, not whether a graph was drawn: it is true after a failed
// build as well.
bool Multi_Graph_Command(int command) {
  views::Plot_State& ps = views::Plot();
  const int n = pt::Profile_Table().nperfiles;
  switch (command) {
    case kCmdGraph3D:
      Set_Graph_3D();
      // Each start of the 3-D lines goes back to rotation 0 and elevation 22, dropping what the
      // mouse had turned. The angles must be set before the drawing call, which takes them from
      // the plot state.
      set_angles(0.0f, 22.0f);
      Apply_Multi_Preferences();
      ct::Plot_Graph3D(n, ps.Win_Xmin, ps.Win_Xmax, ps.Data_Ymin, ps.Data_Ymax, ps.View_Rotation, ps.View_Elevation);
      ++ps.Graph_Calls;
      angle_readout();
      return true;
    case kCmdGraph2DContour:
      Apply_Multi_Preferences();
      if (build(ps.Win_Xmin, ps.Win_Xmax, ps.Contour_First, ps.Contour_Last)) {
        Set_Graph_2DContour();
        draw_contour(ps.Win_Xmin, ps.Win_Xmax, ps.Contour_First, ps.Contour_Last);
      }
      return true;
    case kCmdGraph3DSurface:
      Apply_Multi_Preferences();
      // The surface takes all profiles, 1 to n, while the contour map and the model window build
      // only the rows Contour_First to Contour_Last.
      if (build(ps.Win_Xmin, ps.Win_Xmax, 1, n)) {
        Set_Graph_3DSurface();
        set_angles(0.0f, 22.0f);
        ct::Plot_Graph3DSurf(ps.View_Rotation, ps.View_Elevation);
        ++ps.Graph_Calls;
        angle_readout();
      }
      return true;
    case kCmdModel3D:
      Apply_Multi_Preferences();
      if (build(ps.Win_Xmin, ps.Win_Xmax, ps.Contour_First, ps.Contour_Last)) {
#ifdef PLOT_SHELL_MODEL3D
        if (views::model3d::Model3D_Main()) end_program();
#else
        Error_Stop_Message("The 3-D model window is not part of this program");
#endif
      }
      return true;
    case kCmdGenericGraphics:
    case kCmdSequentialResults:
      if (gv::Generic_Graphics_Main(command == kCmdSequentialResults ? std::optional<bool>(true) : std::nullopt)) {
        end_program();
      }
      return true;
    default: return false;
  }
}

std::vector<ui::MenuResource> Multi_Menu_Resources() {
  std::vector<ui::MenuResource> out;
#ifdef PLOT_SHELL_MODEL3D
  out.push_back(views::model3d::Model3D_Menu());
#endif
  out.push_back(gv::Generic_Menu());
  return out;
}

std::vector<ui::DialogResource> Multi_Dialog_Resources() {
  std::vector<ui::DialogResource> out;
#ifdef PLOT_SHELL_MODEL3D
  for (ui::DialogResource& d : views::model3d::Model3D_Dialogs()) out.push_back(std::move(d));
  for (ui::DialogResource& d : views::model3d::Model3D_Modeless_Dialogs()) out.push_back(std::move(d));
#endif
  out.push_back(gv::Generic_Seq_Dialog_Resource());
  out.push_back(gv::Generic_Print_Dialog_Resource());
  return out;
}

void Install_Multi_Pattern_Hooks() {
  ct::Install_Multi_Pattern_Graphs();
  // The redraw's contour map hands its corrections back too.
  views::Multi_Pattern_Graphs g;
  g.contour = &redraw_contour;
  g.lines3d = &ct::Plot_Graph3D;
  g.surface = &ct::Plot_Graph3DSurf;
  // Set after ct::Install_Multi_Pattern_Graphs, so that whatever that call registers does not
  // displace redraw_contour.
  views::Set_Multi_Pattern_Graphs(g);
#ifdef PLOT_SHELL_MODEL3D
  views::model3d::Model3D_Hooks h;
  h.context_for = g_canvas_for;
  h.release_context = g_canvas_release;
  h.restore_graph = &restore_graph;
  h.web_browser = &web_browser;
  h.os_code = &os_code;
  h.status_part = &model_status_part;
  h.about = &Show_About_Box;
  views::model3d::Set_Model3D_Hooks(h);
#endif
  gv::Generic_Window_Hooks gh;
  gh.preferences = [] { Preferences_Dialog(); };
  gh.leave = &generic_leave;
  gh.enter = &generic_enter;
  gv::Set_Generic_Window_Hooks(gh);
  // Gives the graphs their settings at the install already, so a redraw that comes before any
  // Plot-menu command finds them filled.
  Apply_Multi_Preferences();
}

void Set_Model_Canvas(Model_Canvas_For context_for, Model_Canvas_Release release) noexcept {
  g_canvas_for = context_for;
  g_canvas_release = release;
}

// ---- The mouse

Multi_Mouse_State& Multi_Mouse() { return g_mm; }

// Maps the graph frame linearly onto the smallest and largest values of the built contour axes.
// With x from 10 to 110 and the frame from 180 to 1020, g.x = 600 lies halfway and gives 60; with
// rows 1 to 9 over 120 to 680, g.y = 260 is a quarter of the way up and gives 3. A point outside
// the frame is extrapolated, not clamped, so callers must limit the result themselves.
void Contour_Graphics_To_Plot(Graphics_Point g, float& x, float& y) {
  const ct::Contour_Data_Type& d = ct::Contour_Data();
  double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
  // Until a grid of at least 2 by 2 is built, both axes run from 0 to 1 and the result is just the
  // fraction of the frame.
  if (d.Built && d.nx() >= 2 && d.ny() >= 2) {
    const auto [xa, xb] = std::minmax_element(d.Contour_X.begin(), d.Contour_X.end());
    const auto [ya, yb] = std::minmax_element(d.Contour_Y.begin(), d.Contour_Y.end());
    x0 = *xa;
    x1 = *xb;
    y0 = *ya;
    y1 = *yb;
    // An axis whose values are all equal gets a width of 1, so that different points still give
    // different results.
    if (!(x1 > x0)) x1 = x0 + 1;
    if (!(y1 > y0)) y1 = y0 + 1;
  }
  x = static_cast<float>(x0 + (g.x - Graph_Frame::X0) / (Graph_Frame::X1 - Graph_Frame::X0) * (x1 - x0));
  y = static_cast<float>(y0 + (g.y - Graph_Frame::Y0) / (Graph_Frame::Y1 - Graph_Frame::Y0) * (y1 - y0));
}

namespace {

// Goes on at a press and off at the release. The shell's flag and the window's mouse tracking have
// to change together, so both are set here.
void releases(bool on) {
  Shell().Mouse_Release = on;
  ui::set_mouse_tracking(views::Plot().Window, on);
}

// Sets the canvas up to take graphics units directly: the whole window as area, the frame's width
// and height as units, and no clipping, so a band may leave the graph frame. The mode stays in
// force until band_done, which each user of the canvas calls after its rectangles.
gfx::Canvas& band_canvas(gfx::DrawMode mode) {
  gfx::IGrSelect(gfx::kTargetWindow, views::Plot().Window);
  gfx::Canvas& c = gfx::canvas();
  c.set_clip_to_area(false);
  c.set_area({0.0f, 0.0f, 1.0f, 1.0f});
  c.set_units({0.0, 0.0, Graph_Frame::Width, Graph_Frame::Height});
  c.set_mode(mode);
  c.set_fill(gfx::FillStyle::Outline);
  c.set_colour(kYellow);
  return c;
}

void band_done(gfx::Canvas& c) {
  // Left in exclusive-or, the canvas would mix the next ordinary drawing with what is already on
  // the window.
  c.set_mode(gfx::DrawMode::Normal);
  gfx::present();
}

void contour_readout(Graphics_Point g) {
  const views::Plot_State& ps = views::Plot();
  float x = 0, y = 0;
  Contour_Graphics_To_Plot(g, x, y);
  const int n = pt::Profile_Table().nperfiles;
  if (x < ps.Drawn_Xmin || x > ps.Drawn_Xmax || y < 1.0f || y > static_cast<float>(n)) {
    // A blank replaces the old text, so the status bar does not go on showing a position the
    // cursor has left.
    g_mm.Readout_X = " ";
    g_mm.Readout_Pattern = " ";
  } else {
    g_mm.Readout_X = " X= " + rtrim(tx::fmt_f(x, 12, 4));
    // Adding 0.5 before the cut rounds to the nearest row: y = 3.4 shows pattern 3 and y = 3.6
    // pattern 4.
    g_mm.Readout_Pattern = " Pattern: " + rtrim(tx::fmt_i(static_cast<int>(y + 0.5f), 3));
  }
  status(3, g_mm.Readout_X);
  status(4, g_mm.Readout_Pattern);
}

// Goes back to the full x range and all profiles. The window limits and the rows in the plot state
// change only once the build has succeeded.
void contour_reset() {
  views::Plot_State& ps = views::Plot();
  if (ps.Graph_Kind.trimmed() != "graph2dcontour") {
    Program_Fault("Fault : /lvmar_graphics/MouseMovement_graph2dcontour/013");
    return;
  }
  const int n = pt::Profile_Table().nperfiles;
  // Has to run before the build, which takes its x range from Data_Xmin and Data_Xmax.
  views::Calc_Graph_X_Limits();
  bool failed = true;
  std::string message;
  ct::Build_Contour_Data(ps.Data_Xmin, ps.Data_Xmax, 1, n, failed, message);
  if (!failed) {
    ps.Win_Xmin = ps.Data_Xmin;
    ps.Win_Xmax = ps.Data_Xmax;
    ps.Contour_First = 1;
    ps.Contour_Last = n;
    draw_contour(ps.Win_Xmin, ps.Win_Xmax, 1, n);
  } else {
    g_mm.Error_Message = rtrim(message);
    Error_Stop_Message("ERROR: " + g_mm.Error_Message);
    draw_contour(ps.Win_Xmin, ps.Win_Xmax, 1, n);
  }
}

// Turns the finished band into a new x range and row range, rebuilds the contour data for them and
// draws the map. A click and a failed build both fall back to the limits of the map that was on
// show.
void contour_zoom(Graphics_Point end) {
  views::Plot_State& ps = views::Plot();
  const ct::Contour_Data_Type& d = ct::Contour_Data();
  pt::Profile_Table_Type& t = pt::Profile_Table();
  const int n = t.nperfiles;
  // The band is ended before anything else, so a move message that arrives later, for instance
  // while the error box is up, finds no band to draw.
  g_mm.Contour_Band_State = 0;
  releases(false);
  {
    gfx::Canvas& c = band_canvas(gfx::DrawMode::Xor);
    // Drawing the last band again in exclusive-or removes it. The final one is drawn in normal
    // mode and cannot be erased that way; it goes when the map is drawn again, which happens on
    // each path below.
    c.rectangle(g_mm.Contour_Band_Start.x, g_mm.Contour_Band_Start.y, g_mm.Contour_Band_End.x, g_mm.Contour_Band_End.y);
    c.set_mode(gfx::DrawMode::Normal);
    c.rectangle(g_mm.Contour_Band_Start.x, g_mm.Contour_Band_Start.y, end.x, end.y);
    g_mm.Contour_Band_End = end;
    band_done(c);
  }
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Contour_Graphics_To_Plot(g_mm.Contour_Band_Start, x1, y1);
  Contour_Graphics_To_Plot(g_mm.Contour_Band_End, x2, y2);
  // The drag may run in any direction, so the two corners are sorted here and in the row search
  // below.
  ps.Win_Xmin = std::min(x1, x2);
  ps.Win_Xmax = std::max(x1, x2);
  int first = 0, last = 0;
  if (d.Contour_Y_Title.trimmed().find("Patt") != std::string_view::npos) {
    // On a pattern axis the ends are rounded to whole rows: a band from y = 2.4 to 5.6 gives rows
    // 2 to 6.
    first = static_cast<int>(std::min(y1, y2) + 0.5f);
    last = static_cast<int>(std::max(y1, y2) + 0.5f);
  } else {
    // Otherwise the y axis is not a row number, and the ends of the band are looked up in the
    // profiles' sample temperatures, where entry j - 1 belongs to profile j. A lookup that gives 0
    // or less becomes row 1 for the first row and row n for the last.
    std::vector<float> temps(static_cast<std::size_t>(std::max(n, 0)));
    for (int j = 1; j <= n; ++j) temps[static_cast<std::size_t>(j - 1)] = t.Mono(j).T_Sample;
    first = std::max(1, tavelox::maths::Bisect_Table_N(temps, n, std::min(y1, y2)));
    last = tavelox::maths::Bisect_Table_N(temps, n, std::max(y1, y2));
    if (last <= 0) last = n;
  }
  // d refers to the live contour data, so the rows on show are copied out before the build below
  // can change them.
  const int drawn_first = d.Contour_Drawn_First, drawn_last = d.Contour_Drawn_Last;
  // The width in x alone decides: a band of at most 0.02 counts as a click, however tall it is.
  // The window limits were overwritten above and therefore go back to the drawn ones before the
  // map is drawn again.
  if (std::fabs(x1 - x2) <= 0.02f) {
    ps.Win_Xmin = ps.Drawn_Xmin;
    ps.Win_Xmax = ps.Drawn_Xmax;
    ps.Contour_First = drawn_first;
    ps.Contour_Last = drawn_last;
    draw_contour(ps.Win_Xmin, ps.Win_Xmax, ps.Contour_First, ps.Contour_Last);
    return;
  }
  // The band may reach outside the frame, where the conversion extrapolates, so it is cut to the
  // drawn x range and to profiles 1 to n.
  ps.Contour_First = std::max(first, 1);
  ps.Win_Xmin = std::max(ps.Drawn_Xmin, ps.Win_Xmin);
  ps.Contour_Last = std::min(last, n);
  ps.Win_Xmax = std::min(ps.Win_Xmax, ps.Drawn_Xmax);
  bool failed = true;
  std::string message;
  const float drawn_xmin = ps.Drawn_Xmin, drawn_xmax = ps.Drawn_Xmax;
  ct::Build_Contour_Data(ps.Win_Xmin, ps.Win_Xmax, ps.Contour_First, ps.Contour_Last, failed, message);
  if (failed) {
    g_mm.Error_Message = rtrim(message);
    Error_Stop_Message("ERROR: " + g_mm.Error_Message);
    ps.Win_Xmin = drawn_xmin;
    ps.Win_Xmax = drawn_xmax;
    ps.Contour_First = drawn_first;
    ps.Contour_Last = drawn_last;
  }
  draw_contour(ps.Win_Xmin, ps.Win_Xmax, ps.Contour_First, ps.Contour_Last);
}

}  // namespace

void MouseMovement_graph2dcontour(const ui::Message& m) {
  const Graphics_Point g = Pixel_To_Graphics(m.x, m.y);
  switch (m.type) {
    case ui::MessageType::MouseButtonDown:
      if (m.value == 1) {
        releases(true);
        g_mm.Contour_Band_State = 1;
        // Both corners start at the press and the empty rectangle is drawn at once, because the
        // first move begins by erasing the previous band. While the state is 1 there is exactly
        // one band on the window.
        g_mm.Contour_Band_Start = g_mm.Contour_Band_End = g;
        gfx::Canvas& c = band_canvas(gfx::DrawMode::Xor);
            c.rectangle(g.x, g.y, g.x, g.y);
        band_done(c);
      } else if (m.value == 3) {
        contour_reset();
      }
      break;
    case ui::MessageType::MouseMove:
      contour_readout(g);
      if (g_mm.Contour_Band_State == 1) {
        gfx::Canvas& c = band_canvas(gfx::DrawMode::Xor);
            c.rectangle(g_mm.Contour_Band_Start.x, g_mm.Contour_Band_Start.y, g_mm.Contour_Band_End.x,
                    g_mm.Contour_Band_End.y);
        c.rectangle(g_mm.Contour_Band_Start.x, g_mm.Contour_Band_Start.y, g.x, g.y);
        // Changed only after both rectangles, since until then it describes the band that has to
        // be erased.
        g_mm.Contour_Band_End = g;
        band_done(c);
      }
      break;
    case ui::MessageType::MouseButtonUp:
      // The state test drops a release whose press did not start a band here, so contour_zoom
      // never works with old corners.
      if (m.value == 1 && g_mm.Contour_Band_State == 1) contour_zoom(g);
      break;
    default: break;
  }
}

// Moving with a button held turns the graph by one degree per message, however far the pointer
// went. Rotation stays within -180 to 180 and elevation within 0 to 45: from the starting
// elevation of 22, 23 upward moves reach 45 and further ones leave it there.
void MouseMovement_Graph3D(const ui::Message& m) {
  const Graphics_Point g = Pixel_To_Graphics(m.x, m.y);
  views::Plot_State& ps = views::Plot();
  switch (m.type) {
    case ui::MessageType::MouseButtonDown:
      releases(true);
      g_mm.Turn_Active = true;
      g_mm.Turn_Last = g;
      break;
    case ui::MessageType::MouseButtonUp:
      releases(false);
      g_mm.Turn_Active = false;
      break;
    case ui::MessageType::MouseMove: {
      if (!g_mm.Turn_Active) break;
      float rot = ps.View_Rotation, elev = ps.View_Elevation;
      if (g.x > g_mm.Turn_Last.x) {
        if (rot < 180.0f) rot += 1.0f;
      } else if (rot > -180.0f) {
        rot -= 1.0f;
      }
      if (g.y > g_mm.Turn_Last.y) {
        if (elev < 45.0f) elev += 1.0f;
      } else if (elev > 0.0f) {
        elev -= 1.0f;
      }
      set_angles(rot, elev);
      angle_readout();
      // Moved along with each message, so the direction is judged against the previous position
      // and not against the press.
      g_mm.Turn_Last = g;
      const std::string_view kind = ps.Graph_Kind.trimmed();
      if (kind == "graph3d") {
        ct::Plot_Graph3D(pt::Profile_Table().nperfiles, ps.Data_Xmin, ps.Data_Xmax, ps.Data_Ymin, ps.Data_Ymax, rot,
                         elev);
        ++ps.Graph_Calls;
      } else if (kind == "graph3dsurf") {
        ct::Plot_Graph3DSurf(rot, elev);
        ++ps.Graph_Calls;
      }
      break;
    }
    default: break;
  }
}

// The canvas pointers given to Set_Model_Canvas are kept, and the install at the end hands them to
// the model window again. That install also copies the preferences, so it comes after the contour
// data has been reset.
void Reset_Multi_State() {
  g_mm = Multi_Mouse_State{};
  g_bars_before = {};
  ct::Reset_Contour_Data();
  Install_Multi_Pattern_Hooks();
}

}  // namespace plot::shell
