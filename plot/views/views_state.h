// The main plot's state: the graph kind and calculation sub-mode, the limits
// of the loaded data and of the plot window, the band of Bragg ticks under
// the data, the show switches, the mark tables of the calculation tools, the
// off-screen picture, and the drawing preferences the 2-D graph reads. The
// frame is fixed: 1200 x 800 units over the whole picture, graph area from
// 0.15 to 0.85 of each direction, that is (180, 120) to (1020, 680).
#ifndef PLOT_VIEWS_VIEWS_STATE_H
#define PLOT_VIEWS_VIEWS_STATE_H

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/textio_fixed_text.h"
#include "plot/profile_tools/records/profile_tools_records.h"

namespace plot::views {

namespace tx = tavelox::textio;
namespace pt = plot::profile_tools;

inline constexpr int kMaxPhases = pt::kMaxPhases;
inline constexpr int kMaxProfiles = pt::kMaxProfiles;
inline constexpr int kStyleRows = 12;
inline constexpr int kLegendLimit = 32;

struct Graph_Frame {
  static constexpr double Width = 1200.0;
  static constexpr double Height = 800.0;
  static constexpr double Left = 0.15, Right = 0.85, Bottom = 0.15, Top = 0.85;
  static constexpr double X0 = 180.0, X1 = 1020.0, Y0 = 120.0, Y1 = 680.0;
};

struct Peak_Mark {
  float x = 0.0f, y = 0.0f, extra = 0.0f;
};
struct Point_Mark {
  float x = 0.0f, y = 0.0f;
};
struct Fit_Peak {
  float x = 0.0f, y = 0.0f;
  bool in_use = false;
  float x2 = 0.0f, y2 = 0.0f;
  bool half_set = false;
};
struct Fit_Line {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  bool first_set = false, complete = false;
};
struct HKLGen_Mark {
  float Position = 0.0f, Height = 0.0f;
};

struct Plot_State {
  tx::FixedText<20> Graph_Kind{"none"};
  int Calc_Mode = 0;
  int ProfilePRFactive = 0;
  bool PRF_Present = false;
  bool Xspace_Mixed = false;
  bool Centre_Target = false;
  float Data_Xmin = 0, Data_Xmax = 0, Data_Ymin = 0, Data_Ymax = 0;
  float Win_Xmin = 0, Win_Xmax = 0, Win_Ymin = 0, Win_Ymax = 0;
  float PRF_Ymin = 0;
  float Drawn_Xmin = 0, Drawn_Xmax = 0, Drawn_Ymin = 0, Drawn_Ymax = 0;
  int Contour_First = 1, Contour_Last = 0;
  int Plot_Bitmap = 0;  // kit picture handle, 0 none
  int PRF_Nphases = 0;
  float PRF_Band = 0, PRF_Base = 0, Tick_Step = 0;
  std::array<float, kMaxPhases + 1> Tick_High{};  // index 1..16; entry 0 reads 0
  std::array<float, kMaxPhases + 1> Tick_Low{};
  std::vector<bool> Profile_Shown = std::vector<bool>(kMaxProfiles + 1, true);  // index 1..2000
  std::vector<bool> Calc_Shown = std::vector<bool>(kMaxProfiles + 1, false);
  bool Show_Calc = false, Show_Diff = false, Show_Bgr = false, Show_Ticks = false;
  bool Fit_Marks_Hidden = false;
  // Mark tables of the calculation tools.
  std::vector<Peak_Mark> Peak_Marks;
  std::vector<Point_Mark> Background_Points;
  std::vector<HKLGen_Mark> HKLGen_Refl;
  std::array<Fit_Peak, 300> Fit_Peaks{};
  Fit_Line Fit_Background_Line;
  // The window the picture is shown in (the main window, or the picture pane
  // the program splits off it) and its size in pixels (the picture's size).
  int Window = 0;
  int Pixel_Width = 1200, Pixel_Height = 800;
  // Messages of the last drawing about bad file contents (shown by the caller).
  std::vector<std::string> Messages;
  // Graph calls since the reset (a repaint makes none).
  long Graph_Calls = 0;
  // The 3-D view's angles in degrees (0 and 22 on entering a 3-D kind).
  float View_Rotation = 0.0f, View_Elevation = 22.0f;
};
Plot_State& Plot();

// Text settings of one kind of text of the 2-D graph.
struct Text_Setting {
  int colour = 0;
  int position = 3;  // 1: not drawn
  int family = 1;    // 1..4
  int style = 1;     // 1..9
  int size = 12;
};
struct Curve_Style {
  int line_colour = 0;
  int line_style = 0;  // below 0: no line
  int width = 1;
  int marker_colour = 0;
  int marker_type = 2;  // 1..8
  int marker_size = 5;
  bool match = true;
};
struct Graph_Preferences {
  std::array<Curve_Style, kStyleRows> Profile_Style{};
  int Background = 0, Foreground = 0;
  tx::FixedText<50> Single_Title;
  tx::FixedText<50> Multi_Title{"Plot multi file"};
  Text_Setting Title, X_Title, Y_Title, Legend, X_Scale, Y_Scale;
  Curve_Style Calc, Diff;
  int Tick_Colour = 0, Tick_Width = 1, Excl_Colour = 0;
  bool Show_Excluded = true, Hide_Below_Zero = true, Cut_X_By_Excluded = false;
  Graph_Preferences();
};
Graph_Preferences& Graph_Prefs();

// The colour number r + 256 g + 65536 b.
constexpr int colour_of(int r, int g, int b) noexcept { return r + 256 * g + 65536 * b; }

// Graph-kind changes that the views make (the state part of the shell's
// switches; the shell adds menus, tool bars and cursor).
void Set_Graph_Single(bool keep_fit_marks = false);
void Set_Graph_Multi();
void Set_Graph_Calculation(int mode);
// The shell's part of a switch, called after the state changed with the kind
// before it (nullptr: none; the shell installs its own at start-up).
using Graph_Switch_Hook = void (*)(std::string_view kind, std::string_view previous, int mode, bool keep_fit_marks);
void Set_Graph_Switch_Hook(Graph_Switch_Hook hook) noexcept;

// Rebuilds limits, band and graph kind from the profile table and draws.
void Plot_ReMake();
void Calc_Graph_X_Limits();
void Calc_Graph_Y_Limits();
void Calc_Excluded_X_Limits(float& xmin, float& xmax, bool& empty);
// Tick_High, Tick_Low of phases 1..PRF_Nphases from a band height.
void Set_Tick_Band(float band);

float Char_Width_From_Size(int size) noexcept;
float Char_Height_From_Size(int size) noexcept;

// Draws the 2-D graph of profiles 1..n in the data window into a new picture.
void plot_graph2d(int n, float xmin, float xmax, float ymin, float ymax);

// Marks of calculation sub-mode 1 in the given window, on the current target.
void Draw_Fit_Marks(float xmin, float xmax, float ymin, float ymax);

// The title screen of graph kind "none" into a new picture.
void Plot_Title_Screen();
// Draws the present graph kind again (the title screen with nothing loaded);
// repaint only puts the picture into the main window again.
void Plot_Redraw();
void Plot_Repaint();
// "Save Graphic into file...": device 2 PostScript, 3 SVG, 6 PNG; the
// picture is drawn again into the hard copy with the signature. False, with
// the message in message, when nothing was written.
bool Save_Plot_Graphics(int device, std::string_view file_name, std::string& message);
// "Print...": on "LINU" and "MACO" the plot as PostScript to the file
// ("filename.ps" unless the options dialog changed it), on "WIND" to the
// printer device (the PostScript handed to the print command); any other
// code gives "Error detecting the Operating System". False with a message
// when nothing was printed.
bool Print_Plot(std::string_view os_code, std::string& message, std::string_view file_name = "filename.ps");
// The multi-pattern graphs (contour map, 3-D lines, 3-D surface) belong to
// the views of several patterns; the redraw calls what is installed and,
// for a kind with nothing installed, leaves the picture and says why in
// Plot().Messages.
struct Multi_Pattern_Graphs {
  void (*contour)(float xmin, float xmax, int first, int last) = nullptr;
  void (*lines3d)(int count, float xmin, float xmax, float ymin, float ymax, float rotation, float elevation) = nullptr;
  void (*surface)(float rotation, float elevation) = nullptr;
};
void Set_Multi_Pattern_Graphs(const Multi_Pattern_Graphs& graphs) noexcept;

// The marks of sub-modes 2, 4 and 3 in a given window, on the current
// target, as the redraw draws them; one target disc.
void Draw_Peak_Marks(float xmin, float xmax, float ymin, float ymax);
void Draw_HKL_Marks(float xmin, float xmax, float ymin, float ymax);
void Draw_Background_Points(float xmin, float xmax, float ymin, float ymax);
void Draw_Target_Disc(float x, float y, float r);
// The points of excluded region (1-based) of a profile inside the window,
// copied into xs and ys; true (skip, nothing copied) when the region is
// reversed, outside the window or the profile, or holds fewer than two.
bool Extract_Excluded_Points(const tavelox::patterns::Diffraction_Pattern_Type& pattern,
                             const pt::PRF_Profile_Type& prf, int region, float xmin, float xmax,
                             std::vector<float>& xs, std::vector<float>& ys);
// A box of the labels of listed reflections (1-based) of the active
// profile, 160 frame units wide and 20 a line high, its lower left corner
// at the data point (x, y).
void Draw_Reflection_Labels(float x, float y, std::span<const int> list);

// Highlights of the mouse module on the window: the ticks of listed
// reflections of the active profile (numbers 1-based; ones outside the table
// or of a phase outside 1..N_Phases are skipped), the listed marks of the
// HKL tool, and a text box whose first line is the lowest.
void Draw_Profile_Ticks(std::span<const int> list);
void Draw_Listed_Marks(std::span<const int> list);
void Draw_Text_Box(float x, float y, int ncols, std::span<const std::string> lines);
// The signature text: program name and version.
std::string Signature_Text();

// Program-start state of the plot, the x-space and the preferences; destroys
// the picture.
void Reset_Plot_State();

}  // namespace plot::views

#endif
