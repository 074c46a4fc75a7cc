/*
 * Derives the plot's limits, tick band and graph kind from the profile table and keeps them in one
 * process-wide state, beside one set of preferences. Plot_ReMake is the full rebuild: it sets the
 * x limits, then the y limits and band, then switches the kind, and draws last.
 * Calc_Graph_Y_Limits refits only the height to the points inside the current x window, so it
 * relies on the data limits a rebuild has left in the state. The kind switches change the state
 * first and then call the installed hook.
 */
#include "plot/views/views_state.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "platform/gfx/gfx_kit.h"
#include "plot/views/views_xspace.h"

namespace plot::views {

namespace {

Plot_State g_plot;
Graph_Preferences g_prefs;
Graph_Switch_Hook g_hook = nullptr;

constexpr float kHuge = std::numeric_limits<float>::max();

Text_Setting text(int colour, int position, int size) {
  Text_Setting t;
  t.colour = colour;
  t.position = position;
  t.size = size;
  return t;
}

Curve_Style curve(int colour) {
  Curve_Style c;
  c.line_colour = colour;
  c.marker_colour = colour;
  return c;
}

// The x range of profile k cut by its excluded regions.
void cut_range(int k, float& lo, float& hi) {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  const auto& mono = t.Mono(k);
  const auto& prf = t.Prf(k);
  lo = mono.X_Min;
  hi = mono.X_Max;
  const int n = std::clamp(prf.Nexcl, 0, pt::kMaxExcludedRegions);
  for (int r = 0; r < n; ++r) {
    // A region that starts at or below zero, or at or below lo, raises lo to its end: with data
    // from 10, a region 0 to 15 gives 15. There is one pass in table order, so a later region 12
    // to 20 then moves lo on to 20.
    if (prf.Excl_Min[r] <= 0.0f || prf.Excl_Min[r] <= lo) lo = std::max(lo, prf.Excl_Max[r]);
  }
  for (int r = 0; r < n; ++r) {
    if (hi <= prf.Excl_Max[r]) hi = std::min(hi, prf.Excl_Min[r]);
  }
}

}  // namespace

Graph_Preferences::Graph_Preferences() {
  const std::array<int, 6> base{colour_of(255, 0, 0),   colour_of(0, 0, 255),   colour_of(255, 255, 0),
                                colour_of(0, 255, 0),   colour_of(255, 0, 255), colour_of(0, 255, 255)};
  // Twelve rows share six colours, so row 6 is red again like row 0.
  for (int r = 0; r < kStyleRows; ++r) Profile_Style[static_cast<std::size_t>(r)] = curve(base[static_cast<std::size_t>(r % 6)]);
  Background = colour_of(150, 200, 150);
  Foreground = colour_of(235, 235, 235);
  Title = text(colour_of(128, 0, 64), 3, 20);
  X_Title = text(colour_of(0, 64, 128), 3, 15);
  Y_Title = text(colour_of(0, 64, 128), 7, 15);
  Legend = text(0, 3, 10);
  X_Scale = text(0, 3, 12);
  Y_Scale = text(0, 3, 12);
  Calc = curve(colour_of(0, 0, 0));
  Diff = curve(colour_of(0, 0, 255));
  Tick_Colour = colour_of(0, 128, 0);
  Tick_Width = 1;
  Excl_Colour = colour_of(192, 192, 192);
}

Plot_State& Plot() { return g_plot; }
Graph_Preferences& Graph_Prefs() { return g_prefs; }

float Char_Width_From_Size(int size) noexcept { return static_cast<float>(size) / 1000.0f; }
float Char_Height_From_Size(int size) noexcept { return static_cast<float>(size) / 1000.0f * 2.0f; }

void Set_Graph_Switch_Hook(Graph_Switch_Hook hook) noexcept { g_hook = hook; }

void Set_Graph_Single(bool keep_fit_marks) {
  // Copied before the assignment below, so that the hook is given the kind being left.
  const std::string previous(g_plot.Graph_Kind.trimmed());
  g_plot.Graph_Kind = "single";
  if (!keep_fit_marks) {
    g_plot.Fit_Background_Line = Fit_Line{};
    g_plot.Fit_Peaks.fill(Fit_Peak{});
    g_plot.Fit_Marks_Hidden = false;
  }
  if (g_hook != nullptr) g_hook("single", previous, 0, keep_fit_marks);
}

void Set_Graph_Multi() {
  const std::string previous(g_plot.Graph_Kind.trimmed());
  g_plot.Graph_Kind = "multi";
  if (g_hook != nullptr) g_hook("multi", previous, 0, false);
}

void Set_Graph_Calculation(int mode) {
  const std::string previous(g_plot.Graph_Kind.trimmed());
  g_plot.Calc_Mode = mode;
  g_plot.Graph_Kind = "calculation";
  if (g_hook != nullptr) g_hook("calculation", previous, mode, false);
}

void Set_Tick_Band(float band) {
  g_plot.Tick_High.fill(0.0f);
  g_plot.Tick_Low.fill(0.0f);
  const int np = std::clamp(g_plot.PRF_Nphases, 0, kMaxPhases);
  if (np < 1) return;
  // The band is cut into 8 steps a phase plus 20 for margins; a tick row is 7 steps high with 1
  // step to the next. For 2 phases and a band of 36 the step is 1, and the rows run from 26 down
  // to 19 and from 18 down to 11. Heights count up from the band's lower edge, PRF_Base.
  g_plot.Tick_Step = band / static_cast<float>(8 * np + 20);
  for (int p = 1; p <= np; ++p) {
    g_plot.Tick_High[static_cast<std::size_t>(p)] = band - static_cast<float>(8 * (p - 1) + 10) * g_plot.Tick_Step;
    g_plot.Tick_Low[static_cast<std::size_t>(p)] = band - static_cast<float>(8 * (p - 1) + 17) * g_plot.Tick_Step;
  }
}

void Calc_Graph_X_Limits() {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  float lo = kHuge, hi = -kHuge;
  for (int k = 1; k <= t.nperfiles; ++k) {
    const auto& m = t.Mono(k);
    if (m.Npts < 1 || m.X.empty()) continue;
    lo = std::min(lo, m.X.front());
    // Taking the first and last points as the extremes relies on X being in ascending order. The
    // index is held to the shorter of Npts and the stored array.
    hi = std::max(hi, m.X[static_cast<std::size_t>(std::min<int>(m.Npts, static_cast<int>(m.X.size())) - 1)]);
  }
  if (g_prefs.Cut_X_By_Excluded && t.nperfiles > 0) {
    float cl = 0, ch = 0;
    bool empty = true;
    Calc_Excluded_X_Limits(cl, ch, empty);
    // When the regions leave nothing, the uncut data range stays in use.
    if (!empty) {
      lo = cl;
      hi = ch;
    }
  }
  g_plot.Data_Xmin = lo;
  g_plot.Data_Xmax = hi;
  g_plot.Win_Xmin = lo;
  g_plot.Win_Xmax = hi;
}

void Calc_Excluded_X_Limits(float& xmin, float& xmax, bool& empty) {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  xmin = kHuge;
  xmax = -kHuge;
  for (int k = 1; k <= t.nperfiles; ++k) {
    float lo = 0, hi = 0;
    cut_range(k, lo, hi);
    xmin = std::min(xmin, lo);
    xmax = std::max(xmax, hi);
  }
  // The result spans all profiles: 15 to 90 and 20 to 120 give 15 to 120. With no profile the
  // start values stay crossed, which also counts as empty.
  empty = xmax <= xmin;
}

void Plot_ReMake() {
  const std::string_view kind = g_plot.Graph_Kind.trimmed();
  // A rebuild from "calculation" or any other kind throws before anything is changed, so callers
  // must leave such a kind first.
  if (kind != "none" && kind != "single" && kind != "multi")
    throw std::logic_error("Fault /lvmar_graphics/Plot_ReMake/02 mode invalid por this subroutine");
  pt::Profile_Table_Type& t = pt::Profile_Table();
  if (t.nperfiles <= 0) {
    Plot_Title_Screen();
    return;
  }
  Calc_Graph_X_Limits();
  float ymin = kHuge, ymax = -kHuge;
  for (int k = 1; k <= t.nperfiles; ++k) {
    ymin = std::min(ymin, t.Mono(k).Y_Min);
    ymax = std::max(ymax, t.Mono(k).Y_Max);
  }
  g_plot.Data_Ymin = ymin;
  g_plot.Data_Ymax = ymax;
  const float R = ymax - ymin;
  // For data from 0 to 100 the window is -5 to 105, the band is 14 high with its base at -14, and
  // PRF_Ymin is -20.
  g_plot.Win_Ymax = ymax + 0.05f * R;
  g_plot.Win_Ymin = ymin - 0.05f * R;
  g_plot.PRF_Band = 0.14f * R;
  g_plot.PRF_Base = ymin - 0.14f * R;
  g_plot.PRF_Ymin = ymin - 0.2f * R;
  g_plot.Contour_First = 1;
  g_plot.Contour_Last = t.nperfiles;
  Set_Menu_Enabled(kCmdOpenPrf, true);

  g_plot.PRF_Present = false;
  for (int k = 1; k <= t.nperfiles; ++k) {
    if (pt::Kind_Is(t.Prf(k), "PRF") || pt::Kind_Is(t.Prf(k), "MONO")) {
      // The first matching profile becomes the active one. With no match the old number stays, so
      // it means something only while PRF_Present is true.
      g_plot.ProfilePRFactive = k;
      g_plot.PRF_Present = true;
      break;
    }
  }
  if (g_plot.PRF_Present) {
    g_plot.Win_Ymin = g_plot.PRF_Ymin;
    // The phase count must be stored before Set_Tick_Band, which reads it from the state.
    g_plot.PRF_Nphases = std::clamp(t.Prf(g_plot.ProfilePRFactive).Nphases, 0, kMaxPhases);
    Set_Tick_Band(g_plot.PRF_Band);
  }

  g_plot.Xspace_Mixed = false;
  const std::string_view first = t.Mono(1).Scattering_Variable.trimmed();
  for (int k = 1; k <= t.nperfiles; ++k) {
    if (t.Mono(k).Scattering_Variable.trimmed() != first) {
      Set_Menu_Enabled(kCmd2Theta, false);
      Set_Menu_Enabled(kCmdTof, false);
      g_plot.Xspace_Mixed = true;
      break;
    }
  }
  if (!g_plot.Xspace_Mixed) {
    Set_Menu_Enabled(kCmd2Theta, first == "2theta");
    Set_Menu_Enabled(kCmdTof, first != "2theta" && first == "TOF");
  }

  if (t.nperfiles == 1) {
    // Set_Graph_Single leaves Calc_Mode alone, so this call is what puts it back to 0. An
    // installed hook therefore runs twice here, the second time with "calculation" as the previous
    // kind.
    Set_Graph_Calculation(0);
    Set_Graph_Single();
    g_plot.Peak_Marks.clear();
    g_plot.Background_Points.clear();
    g_plot.HKLGen_Refl.clear();
    if (g_plot.PRF_Present) {
      for (int c : {kCmdCalc40024, kCmdFitEnable, kCmdFitDisabled, kCmdHklGen, kCmdCalc40215}) Set_Menu_Enabled(c, false);
    }
  } else {
    Set_Graph_Multi();
  }
  plot_graph2d(t.nperfiles, g_plot.Win_Xmin, g_plot.Win_Xmax, g_plot.Win_Ymin, g_plot.Win_Ymax);
}

void Calc_Graph_Y_Limits() {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  // The search starts crossed, from the data maximum down and the minimum up, so any point
  // strictly inside the x window can narrow it.
  float lo = g_plot.Data_Ymax, hi = g_plot.Data_Ymin;
  for (int k = 1; k <= t.nperfiles; ++k) {
    const auto& m = t.Mono(k);
    const std::size_t n = std::min({static_cast<std::size_t>(std::max(m.Npts, 0)), m.X.size(), m.Y.size()});
    for (std::size_t i = 0; i < n; ++i) {
      if (g_plot.Win_Xmin < m.X[i] && m.X[i] < g_plot.Win_Xmax) {
        lo = std::min(lo, m.Y[i]);
        hi = std::max(hi, m.Y[i]);
      }
    }
  }
  // With no point inside the window, or only points of one height, the previous y window is kept.
  if (!(lo < hi)) return;
  const float r = hi - lo;
  g_plot.Win_Ymax = hi + 0.05f * r;
  const float ymin5 = lo - 0.05f * r;
  g_plot.Win_Ymin = ymin5;
  if (g_plot.PRF_Present) {
    const float band = 0.14f * (g_plot.Win_Ymax - ymin5);
    g_plot.PRF_Base = ymin5 - band;
    g_plot.PRF_Ymin = ymin5 - 0.2f * (g_plot.Win_Ymax - ymin5);
    g_plot.Win_Ymin = g_plot.PRF_Ymin;
    if (g_plot.PRF_Nphases > 0) Set_Tick_Band(band);
    // The bottom edge depends on what is shown: PRF_Ymin with the difference curve, the lower end
    // of the last tick row with ticks only, and the plain 5 % margin with neither. For points from
    // 0 to 100 and one phase these are -27, about -14.35 and -5.
    if (!g_plot.Show_Diff) {
      g_plot.Win_Ymin = ymin5;
      // With no phase there is no tick row: the band's lower edge is the limit.
      if (g_plot.Show_Ticks) {
        const int np = std::clamp(g_plot.PRF_Nphases, 0, kMaxPhases);
        g_plot.Win_Ymin = g_plot.PRF_Base + (np > 0 ? g_plot.Tick_Low[static_cast<std::size_t>(np)] : 0.0f);
      }
    }
  }
}

void Reset_Plot_State() {
  // The picture goes first, because the assignment below overwrites its only handle in the state.
  // The switch hook is not part of either object and stays installed.
  if (g_plot.Plot_Bitmap != 0) platform::gfx::WBitmapDestroy(g_plot.Plot_Bitmap);
  g_plot = Plot_State{};
  g_prefs = Graph_Preferences{};
  Reset_Xspace();
}

}  // namespace plot::views
