// The Quick View PRF window's model (see shell_quick_view.h).
#include "plot/shell/shell_quick_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <optional>
#include <set>
#include <string>

#include "foundations/messages.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_message_box.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "platform/gfx/gfx_canvas.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/gfx/gfx_raster.h"
#include "plot/profile_tools/readers/profile_tools_readers.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_preferences_dialog.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_state.h"
#include "plot/views/views_admission.h"
#include "plot/views/views_fonts.h"
#include "plot/views/views_state.h"
#include "plot/views/views_temp_files.h"

namespace plot::shell {

namespace ui = platform::ui;
namespace pt = plot::profile_tools;
namespace tx = tavelox::textio;
using tavelox::messages::Error_Stop_Message;

namespace {

// The single model instance behind the functions here. Current, Files and Temperatures belong
// together: Files[i] and Temperatures[i] describe one file and Current is i + 1. Mono and Prf hold
// the file that was read last.
Quick_View_State g_qv;

// Trailing blanks go first, then leading spaces; a text of spaces alone gives an empty string.
std::string trimmed(std::string_view s) {
  s = tx::trim_right(s);
  const std::size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string{} : std::string(s.substr(b));
}

// Reads the folder from the model, so Directory must be set before a file of a new folder is read.
std::string path_of(std::string_view name) {
  return std::string(tx::trim_right(g_qv.Directory)) + Program().Dir_Separator + std::string(name);
}

// The view reaches 20% of the intensity range below the minimum, to make room for the reflection
// marks and the difference curve that Plot_QVPRF puts there. With Y_Min 0 and Y_Max 1000 it runs
// from -200 to 1000, and the difference curve lies around -140.
void set_full_view() {
  const pt::Diffraction_Pattern_Type& m = g_qv.Mono;
  g_qv.Full = {m.X_Min, m.X_Max, m.Y_Min - 0.2f * (m.Y_Max - m.Y_Min), m.Y_Max};
}

constexpr std::array<int, 4> kQvStatusWidths{750, 80, 100, -1};

// Writes part (1-based) to the model and to the window's bar when it has one.
void put_status(int part, std::string text) {
  std::string& slot = g_qv.Status[static_cast<std::size_t>(part - 1)];
  // Parts 1 and 2 are written even when unchanged; parts 3 and 4 return early so that the bar is
  // not rewritten for an equal text.
  if (slot == text && part > 2) return;  // mouse moves repeat the same texts
  slot = std::move(text);
  // The model keeps the text even when the window is closed or has another bar or none.
  if (g_qv.Window > 0 && ui::window_status_bar(g_qv.Window) == kQvStatusBar)
    ui::WStatusBarPutText(kQvStatusBar, part, slot);
}

// Part 2 after a scan shows the first position as "1", not in the three
// digits of a step: "( 1 / 002 )", then "( 002 / 002 )".
void status_parts(bool after_scan) {
  // Needs Current in 1..Count(), because k - 1 indexes both lists.
  const int k = g_qv.Current;
  put_status(1, std::string(tx::trim_right(g_qv.Directory)) + Program().Dir_Separator +
                    std::string(tx::trim_right(g_qv.Files[static_cast<std::size_t>(k - 1)])) +
                    trimmed(g_qv.Temperatures[static_cast<std::size_t>(k - 1)]));
  put_status(2, "( " + (after_scan ? std::string("1") : Qv_Position_Text(k)) + " / " + Qv_Position_Text(g_qv.Count()) +
                    " )");
}

// Reads the current file from disk again, since the scan keeps just names and temperature texts of
// the files it accepts. Needs Current in 1..Count() and replaces Mono and Prf.
void read_current() {
  bool error = false;
  std::string message;
  pt::Read_PRF_File(path_of(g_qv.Files[static_cast<std::size_t>(g_qv.Current - 1)]), g_qv.Mono, g_qv.Prf, error,
                    message);
}

// The tool bar's buttons follow the enabled states of the model.
void sync_tool_bar() {
  // The bar is missing while the window is closed or when its pictures could not be made. The
  // flags stay valid in the model, and Quick_View_Command checks them itself.
  if (ui::find_widget(kQvToolBar) == nullptr) return;
  ui::WToolButtonEnable(kQvPrevious, g_qv.Previous_Enabled);
  ui::WToolButtonEnable(kQvNext, g_qv.Next_Enabled);
  ui::WToolButtonEnable(kQvToMain, g_qv.To_Main_Enabled);
}

constexpr Qv_Tool_Button kQvButtons[] = {
    {kQvChooseDirectory, "Select Directory to Search"},
    {0, ""},
    {kQvPrevious, "Previous PRF file"},
    {kQvNext, "Next PRF file"},
    {0, ""},
    {kQvToMain, "Set PRF file to Main Window"},
    {0, ""},
    {kQvClose, "Close QuickView PRF window"},
};

}  // namespace

std::span<const Qv_Tool_Button> Qv_Toolbar_Buttons() noexcept { return kQvButtons; }

std::string Qv_Toolbar_Picture(int command) {
  namespace gx = platform::gfx;
  const std::string folder = views::Program_Temp_Folder("vellumar-tools");
  const std::string path = folder + "/qv16_" + std::to_string(command) + ".png";
  // Drawn once per run: a file left by another version is not trusted.
  static std::set<int> drawn;
  // Both conditions count: a picture drawn in this run whose file has since disappeared is drawn
  // again.
  if (drawn.count(command) != 0 && platform::os::file_exists(path)) return path;
  if (!views::Make_Program_Temp_Folder(folder)) return {};
  gx::Raster r(16, 16, gx::rgb(235, 235, 235));
  gx::Canvas c(r);
  // The shapes use a 0..15 grid with y growing upward: the folder's tab at 11..13 sits on top of
  // its body at 2..11.
  c.set_units({0.0, 0.0, 15.0, 15.0});
  c.set_fill(gx::FillStyle::Solid);
  // The spans point into the arrays of the initializer lists, which live until the call of poly
  // ends, so the canvas gets valid data while it draws.
  auto poly = [&](std::initializer_list<double> xs, std::initializer_list<double> ys) {
    c.polygon(std::span<const double>(xs.begin(), xs.size()), std::span<const double>(ys.begin(), ys.size()));
  };
  switch (command) {
    case kQvChooseDirectory:  // a folder
      c.set_colour(gx::rgb(230, 180, 60));
      c.rectangle(1, 2, 14, 11);
      c.rectangle(1, 11, 6, 13);
      c.set_colour(gx::rgb(120, 80, 10));
      c.set_fill(gx::FillStyle::Outline);
      c.rectangle(1, 2, 14, 11);
      break;
    case kQvPrevious:  // an arrow to the left
      c.set_colour(gx::rgb(30, 90, 200));
      poly({2, 9, 9}, {7.5, 14, 1});
      c.rectangle(9, 5, 13, 10);
      break;
    case kQvNext:  // an arrow to the right
      c.set_colour(gx::rgb(30, 90, 200));
      poly({13, 6, 6}, {7.5, 14, 1});
      c.rectangle(2, 5, 6, 10);
      break;
    case kQvToMain:  // a curve going up into a frame
      c.set_colour(gx::kWhite);
      c.rectangle(1, 1, 14, 14);
      c.set_colour(gx::kBlack);
      c.set_fill(gx::FillStyle::Outline);
      c.rectangle(1, 1, 14, 14);
      c.set_colour(gx::rgb(200, 0, 0));
      c.move_to(2, 3);
      c.line_to(5, 4);
      c.line_to(7, 11);
      c.line_to(9, 4);
      c.line_to(13, 3);
      break;
    case kQvClose:  // a cross
      c.set_colour(gx::rgb(190, 20, 20));
      // Each diagonal is drawn twice, one unit apart in x, which makes the cross thicker.
      for (double o : {0.0, 1.0}) {
        c.line(2 + o, 2, 13 + o, 13);
        c.line(2 + o, 13, 13 + o, 2);
      }
      break;
    // A separator (0) or an unknown command gives an empty path and writes no file.
    default: return {};
  }
  if (!gx::write_png(r, path)) return {};
  // Noted only after a successful write, so a failed picture is tried again at the next call.
  drawn.insert(command);
  return path;
}

Quick_View_State& Quick_View() { return g_qv; }

// Both numbers are 8 wide, which keeps the text at 40 characters for values that fit. 300 K gives
// "  300.00" and "   26.84".
std::string Qv_Temperature_Text(float t) {
  return "   Temperature: " + tx::fmt_f(t, 8, 2) + " K -- " + tx::fmt_f(t - 273.16f, 8, 2) + " C";
}

// The zeros are put in before the sign: 7 gives "007", -5 gives "-005", and 1234 stays "1234".
std::string Qv_Position_Text(int n) {
  std::string s = std::to_string(std::abs(n));
  if (s.size() < 3) s.insert(0, 3 - s.size(), '0');
  return n < 0 ? "-" + s : s;
}

// Works in two stages: the folder is counted and may be refused while the old list is still
// untouched, then the list is replaced and each candidate is read once to see whether the reader
// accepts it.
bool Qv_Scan_Directory(std::string_view directory) {
  const std::string dir(tx::trim_right(directory));
  const std::vector<std::string> prf = platform::os::list_files(dir, "*.prf");
  const std::vector<std::string> xrf = platform::os::list_files(dir, "*.xrf");
  const std::size_t total = prf.size() + xrf.size();
  if (total == 0) {
    Error_Stop_Message("No PRF/XRF file in the selected directory ");
    return false;
  }
  // Checked before the model changes, so a refused folder leaves the earlier file list and
  // position in place.
  if (total > static_cast<std::size_t>(kQvMaxFiles)) {
    Error_Stop_Message("There are too many PRF/XRF files (" + std::to_string(total) +
                       ", at most 2000) in the selected directory");
    return false;
  }
  // Set ahead of the loop because path_of builds each file's path from it.
  g_qv.Directory = dir;
  g_qv.Files.clear();
  g_qv.Temperatures.clear();
  // Stays 0 until a file has been accepted, so the functions that need a file on display do
  // nothing if the scan finds none.
  g_qv.Current = 0;
  std::vector<std::string> candidates = prf;
  candidates.insert(candidates.end(), xrf.begin(), xrf.end());
  // The progress dialog is optional: if it cannot be shown, the scan runs without it.
  const bool progress = ui::show_modeless_dialog(kDialogQvProgress);
  if (progress) ui::WProgressCreate(kDialogQvProgress, kQvProgressBar, 1, static_cast<int>(total));
  std::string unknown;
  int k = 0;
  for (const std::string& name : candidates) {
    ++k;
    if (progress) ui::WPutValue(kQvProgressBar, k);
    bool error = false;
    std::string message;
    // Every candidate is read into the shared Mono and Prf, so after the loop they hold the last
    // file tried and not the first of the list.
    pt::Read_PRF_File(path_of(name), g_qv.Mono, g_qv.Prf, error, message);
    if (error) {
      const std::string add = "\r" + name;
      // The list of rejected names is limited to 250 characters, counting a separator for each. A
      // name too long for the rest is skipped, but a shorter one after it may still fit: at 240 an
      // entry of 12 is dropped and a later one of 8 is added.
      if (unknown.size() + add.size() <= 250) unknown += add;  // what does not fit is lost
      continue;
    }
    // Name and temperature text are added as a pair, which keeps the two lists at equal length.
    g_qv.Files.push_back(name);
    g_qv.Temperatures.push_back(Qv_Temperature_Text(g_qv.Mono.T_Sample));
  }
  if (progress) {
    ui::remove_widgets_of(kDialogQvProgress);
    ui::close_modeless_dialog(kDialogQvProgress);
  }
  // Also shown when some files were accepted; the count of accepted files against the candidates
  // tells whether one was rejected.
  if (g_qv.Files.size() < total)
    ui::message_backend().message_box(0, 4, 1, "Unkown format files:" + unknown, "Attention");
  if (g_qv.Files.empty()) {
    g_qv.Previous_Enabled = false;
    g_qv.Next_Enabled = false;
    sync_tool_bar();
    Error_Stop_Message("No valid PRF file in the selected directory");
    return false;
  }
  g_qv.Current = 1;
  g_qv.Previous_Enabled = false;
  g_qv.Next_Enabled = g_qv.Count() > 1;
  g_qv.To_Main_Enabled = true;
  sync_tool_bar();
  // Brings the first file back into Mono and Prf, which set_full_view needs for its limits.
  read_current();
  status_parts(true);
  set_full_view();
  g_qv.Zoom = g_qv.Full;
  // A new folder starts in its own full view, unlike a step within the list, which leaves Plotted
  // alone.
  g_qv.Plotted = g_qv.Full;
  return true;
}

void Qv_Choose_Directory() {
  g_qv.Directory.clear();
  const std::optional<std::string> d = ui::WSelectDirectory("Select Directory to Search", "");
  if (!d) return;
  Qv_Scan_Directory(*d);
}

// A positive direction means next; zero or a negative one means previous. At file 3 of 3 a step
// forward gives 4 and returns before anything changes.
void Qv_Step(int direction) {
  const int to = g_qv.Current + (direction > 0 ? 1 : -1);
  if (to < 1 || to > g_qv.Count()) return;
  g_qv.Current = to;
  g_qv.Previous_Enabled = to > 1;
  g_qv.Next_Enabled = to < g_qv.Count();
  sync_tool_bar();
  read_current();
  status_parts(false);
  set_full_view();
  // Zoom already holds the new file's full view, so a later resize, which draws Zoom, leaves the
  // old file's window.
  g_qv.Zoom = g_qv.Full;
  // The new file is shown in the window of the old one (Plotted stays).
}

void Qv_Full_View() {
  g_qv.Zoom = g_qv.Full;
  g_qv.Plotted = g_qv.Zoom;
}

void Qv_Zoom(float x0, float y0, float x1, float y1) {
  // The corners may come in either order: a drag from x 30.5 to 20.0 gives 20.0..30.5. A band not
  // wider than 0.02, such as a plain click, falls back to Plotted, because after a step that is
  // what the screen shows while Zoom holds the full view.
  if (std::fabs(x1 - x0) > 0.02f) g_qv.Zoom = {std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1)};
  else g_qv.Zoom = g_qv.Plotted;
  g_qv.Plotted = g_qv.Zoom;
}

// Hands over the file on display in three steps: the graph kind must allow it, the admission must
// accept it, and then it either overwrites the active profile after a question or takes a new
// slot. The table is touched only after the checks of the chosen path have passed.
void Qv_Set_To_Main() {
  if (g_qv.Current < 1) return;
  ui::MessageBackend& box = ui::message_backend();
  const std::string kind(tx::trim_right(views::Plot().Graph_Kind.view()));
  if (kind != "single" && kind != "multi" && kind != "none") {
    box.message_box(0, 1, 1, "Unable to add profile to main\rwindow in mode 2D contour, 3D, 3D Surf\ror fitting",
                    "Warning");
    return;
  }
  pt::Profile_Table_Type& t = pt::Profile_Table();
  // The admission works on copies: a refusal changes nothing here.
  pt::Diffraction_Pattern_Type mono = g_qv.Mono;
  pt::PRF_Profile_Type prf = g_qv.Prf;
  // Starts as true, so the profile goes on only if the admission clears it.
  bool error = true;
  std::string message;
  views::Check_Profile_Xspace(mono, prf, error, message);
  if (error) {
    Error_Stop_Message(tx::trim_right(message));
    return;
  }
  if (Shell().Prf_Loaded) {
    // The view's active number comes first and the table's is used when that is 0. With 0 in the
    // view and 2 in the table, profile 2 is the one to overwrite. The range check that follows
    // protects the indexing below.
    const int active = views::Plot().ProfilePRFactive != 0 ? views::Plot().ProfilePRFactive : t.ProfilePRFactive;
    if (active < 1 || active > t.nperfiles) {
      Error_Stop_Message("Fault /lvmar_win_qvprf/ihand_winqvprf/20");
      return;
    }
    const int answer = box.message_box(3, 3, 2,
                                       "The main window contain a PRF profile:\r\r" +
                                           std::string(tx::trim_right(t.Prf(active).Filename.view())) +
                                           "\r\rDo you want overwrite this profile?",
                                       "Warning");
    // Only answer 1 overwrites; every other answer leaves the table as it was.
    if (answer != 1) return;
    // The admitted copies are stored, not the model's own records, and they go into the existing
    // slot, so no profile is added.
    pt::Store_Mono_Profile(mono, t.Mono(active));
    pt::Store_PRF_Profile(prf, t.Prf(active));
    Rebuild_In_2D();
    return;
  }
  // A full table refuses the profile instead of writing past it.
  if (t.nperfiles >= pt::kMaxProfiles) {
    Error_Stop_Message("The profile table already holds " + std::to_string(pt::kMaxProfiles) +
                       " profiles: the Quick View file is not added");
    return;
  }
  const int slot = pt::Append_Profile_Slot();
  // A slot number below 1 means that none was given; storing into it would index outside the
  // table.
  if (slot < 1) {
    Error_Stop_Message("The profile table already holds " + std::to_string(pt::kMaxProfiles) +
                       " profiles: the Quick View file is not added");
    return;
  }
  pt::Store_Mono_Profile(mono, t.Mono(slot));
  pt::Store_PRF_Profile(prf, t.Prf(slot));
  // From now on a further hand-over takes the overwrite branch and asks first.
  Shell().Prf_Loaded = true;
  Rebuild_In_2D();
}

// The mappings the 2-D graph uses too.
int Qv_Font_Code(int choice) { return views::Font_Code(choice); }

int Qv_Style_Code(int choice) { return views::Style_Code(choice); }

Qv_Axis_Labels Qv_Labels(std::string_view variable) {
  std::string v = trimmed(variable);
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF, which a plain char can hold.
  for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (v == "2theta") return {"2Theta", "Intensity (arb. units)"};
  if (v == "tof") return {"TOF (usec)", "Intensity (arb. units)"};
  if (v == "mono") return {"Intensity (arb. units)", "Fcalc. - Fobs."};
  return {};
}

// For 0..1.5 the raw step is 0.25, so p is 0.1 and f is 2.5; the step becomes 0.2 with one
// decimal, and the ticks run from "0.0" to "1.4".
std::vector<Qv_Tick> Qv_Scale(double lo, double hi) {
  std::vector<Qv_Tick> ticks;
  const double span = hi - lo;
  // The negated comparison also turns away a NaN span, which a test for span <= 0 would let
  // through.
  if (!(span > 0) || !std::isfinite(span) || !std::isfinite(lo)) return ticks;
  const double raw = span / 6.0;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / p;
  const double step = (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * p;
  // Steps of 1 and more need no decimals. The small subtraction keeps a rounding error in the
  // logarithm of 0.1 or 0.01 from adding a digit; the count stops at 6.
  const int decimals = step >= 1 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
  // The index of the first multiple inside the range. The tolerance keeps a tick that falls on lo
  // when the division comes out a hair above a whole number.
  const double first = std::ceil(lo / step - 1e-9);
  // The range holds at most about 10.5 steps (f just under 3.5 with a step of 2), so the limit
  // merely bounds the loop. Each value is computed from the index, so rounding does not add up.
  for (int k = 0; k <= 20; ++k) {
    double v = (first + k) * step;
    if (v > hi + step * 1e-9) break;
    // Turns a tiny remainder around zero into a true 0, which would otherwise print as "-0" or
    // "-0.0".
    if (std::fabs(v) < step * 1e-6) v = 0;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    ticks.push_back({v, buf});
  }
  return ticks;
}

// Draws in three passes over one bitmap: the background in units of the whole window, then the
// data in plot units within 0.15..0.85, then frame, ticks and texts in window units again. The
// order matters, since later parts paint over earlier ones.
void Plot_QVPRF(const Qv_Limits& l, int width, int height) {
  namespace gx = platform::gfx;
  if (g_qv.Current < 1) return;
  // to_plot converts mouse positions with these limits, so they must match the picture. The
  // argument may be Plotted itself, which makes this a harmless self-copy.
  g_qv.Plotted = l;
  if (g_qv.Bitmap != 0) gx::WBitmapDestroy(g_qv.Bitmap);
  g_qv.Bitmap = gx::WBitmapCreate(width, height);
  if (g_qv.Bitmap == 0 || !gx::IGrSelect(gx::kTargetPicture, g_qv.Bitmap)) return;
  Preferences_Type& p = Preferences();
  auto colour = [](int c) { return static_cast<gx::Colour>(c); };
  gx::IGrArea(0.0f, 0.0f, 1.0f, 1.0f);
  gx::IGrUnits(0.0, 0.0, 1.0, 1.0);
  gx::IGrPlotMode(gx::DrawMode::Normal);
  gx::IGrAreaClear(colour(p.Qv_Background_Colour));
  gx::IGrFillPattern(gx::FillStyle::Solid);
  gx::IGrColourN(colour(p.Qv_Foreground_Colour));
  gx::IGrRectangle(0.15, 0.15, 0.85, 0.85);
  // An empty or NaN range would make the mapping to plot units divide by zero; the picture then
  // stays at background and blank plot area.
  if (!(l.x_high > l.x_low) || !(l.y_high > l.y_low)) return;
  gx::IGrArea(0.15f, 0.15f, 0.85f, 0.85f);
  gx::IGrUnits(l.x_low, l.y_low, l.x_high, l.y_high);
  const pt::Diffraction_Pattern_Type& m = g_qv.Mono;
  const pt::PRF_Profile_Type& r = g_qv.Prf;
  const bool mono = pt::Kind_Is(r, "MONO");
  // The level at which the difference curve is zero, 14% of the intensity range below the minimum;
  // the reflection marks are placed as fractions of it.
  const double d = m.Y_Min - 0.14 * (m.Y_Max - m.Y_Min);
  // The stated point count is cut to the arrays' real lengths, and a negative one counts as 0.
  const std::size_t n = std::min({static_cast<std::size_t>(std::max(m.Npts, 0)), m.X.size(), m.Y.size()});
  auto inside = [&](double x) { return x >= l.x_low && x <= l.x_high; };
  // Excluded regions under the curves.
  if (p.Qv_Show_Excluded) {
    p.Qv_Excluded_Colour = p.Qv_Foreground_Colour;
    gx::IGrColourN(colour(p.Qv_Excluded_Colour));
    const int regions = std::clamp(r.Nexcl, 0, static_cast<int>(r.Excl_Min.size()));
    for (std::size_t k = 0; k < static_cast<std::size_t>(regions); ++k) {
      // A region is cut to the visible x range: 10..20 in a window of 15..40 is drawn as 15..20,
      // and one wholly outside ends with hi <= lo and is left out.
      const double lo = std::max<double>(r.Excl_Min[k], l.x_low), hi = std::min<double>(r.Excl_Max[k], l.x_high);
      if (hi > lo) gx::IGrRectangle(lo, l.y_low, hi, l.y_high);
    }
  }
  // Draws one curve from value(i), as a line, as markers or as both; a negative marker colour
  // means no markers.
  auto curve = [&](auto value, bool line, int line_colour, int marker_colour) {
    bool pen = false;
    for (std::size_t i = 0; i < n; ++i) {
      const double x = m.X[i];
      if (!inside(x)) {
        // Lifting the pen keeps the line from joining two visible points across points outside the
        // window.
        pen = false;
        continue;
      }
      // Points above or below the window are drawn along its edge. The clamp needs low <= high,
      // which the range test above has ensured.
      const double y = std::clamp(value(i), static_cast<double>(l.y_low), static_cast<double>(l.y_high));
      if (line) {
        // Set again for each point because the marker of the point before may have changed the
        // colour.
        gx::IGrColourN(colour(line_colour));
        if (pen) gx::IGrLineTo(x, y);
        else gx::IGrMoveTo(x, y);
        pen = true;
      }
      if (marker_colour >= 0) {
        gx::IGrColourN(colour(marker_colour));
        gx::IGrMarker(x, y, gx::Marker::Circle);
        // Puts the pen back on the point, so the next line piece starts there whatever the marker
        // drew.
        if (line) gx::IGrMoveTo(x, y);
      }
    }
  };
  const Curve_Style_Type& s1 = p.Curve_Styles[0];
  // With fewer calculated values than points, the calculated and difference curves are left out
  // instead of being read past their end.
  const bool have_calc = m.Ycalc.size() >= n;
  gx::IGrCharSize(0.01f, 0.01f);
  // A "MONO" profile is drawn with markers alone, other kinds with a line as well.
  curve([&](std::size_t i) { return static_cast<double>(m.Y[i]); }, !mono, s1.Line_Colour,
        s1.Match_Colour ? s1.Line_Colour : s1.Marker_Colour);
  if (have_calc) {
    curve([&](std::size_t i) { return static_cast<double>(m.Ycalc[i]); }, !mono, p.Ycalc_Style.Colour,
          mono ? p.Ycalc_Style.Colour : -1);
    // Observed minus calculated, shifted to d: where the two agree, the curve runs exactly at d.
    curve([&](std::size_t i) { return d + m.Y[i] - m.Ycalc[i]; }, !mono, static_cast<int>(platform::gfx::kBlue),
          mono ? p.Ydif_Style.Colour : -1);
  }
  // Reflection marks.
  gx::IGrColourN(gx::kDarkGreen);
  // The row of a mark is its phase's.
  const std::size_t marks = std::min({static_cast<std::size_t>(std::max(r.Nref, 0)), r.Refl_Pos.size(), r.Refl_Phase.size()});
  for (std::size_t j = 0; j < marks; ++j) {
    const double x = r.Refl_Pos[j];
    if (!(x > l.x_low && x < l.x_high)) continue;
    // With d = -140, phase 1 has h = 0.3 and its marks run from -42 to -53.9; phase 2 has h = 0.4
    // and runs from -56 to -67.9, so the rows do not overlap.
    const double h = 0.1 * (r.Refl_Phase[j] - 1) + 0.3;
    if (!(h * d > l.y_low)) continue;
    gx::IGrMoveTo(x, h * d);
    // The far end stops at the lower edge of the window, so a mark does not run out of the frame.
    gx::IGrLineTo(x, std::max<double>((h + 0.085) * d, l.y_low));
  }
  // Frame and title.
  gx::IGrArea(0.0f, 0.0f, 1.0f, 1.0f);
  gx::IGrUnits(0.0, 0.0, 1.0, 1.0);
  gx::IGrFillPattern(gx::FillStyle::Outline);
  gx::IGrColourN(gx::kBlack);
  gx::IGrRectangle(0.15, 0.15, 0.85, 0.85);
  // The scale ticks, in black with the frame, inward from it.
  const std::vector<Qv_Tick> xt = Qv_Scale(l.x_low, l.x_high), yt = Qv_Scale(l.y_low, l.y_high);
  // Ticks and numbers are drawn in window units, so data values are mapped onto 0.15..0.85 here:
  // in a window of 10..50 the value 30 lands at 0.5.
  auto gx_of = [&](double v) { return 0.15 + 0.7 * (v - l.x_low) / (static_cast<double>(l.x_high) - l.x_low); };
  auto gy_of = [&](double v) { return 0.15 + 0.7 * (v - l.y_low) / (static_cast<double>(l.y_high) - l.y_low); };
  for (const Qv_Tick& t : xt) {
    gx::IGrMoveTo(gx_of(t.value), 0.15);
    gx::IGrLineTo(gx_of(t.value), 0.17);
  }
  for (const Qv_Tick& t : yt) {
    gx::IGrMoveTo(0.15, gy_of(t.value));
    gx::IGrLineTo(0.165, gy_of(t.value));
  }
  // The title in its font; the numbers and labels in the font and style of
  // the scale (an opaque style's box takes the window's background).
  gx::IGrCharSize(0.013333f, 0.04f);
  g_qv.Title_Font = Qv_Font_Code(p.Title_Text.Font);
  g_qv.Scale_Font = Qv_Font_Code(p.Scale_X_Text.Font);
  g_qv.Scale_Style = Qv_Style_Code(p.Scale_X_Text.Style);
  gx::canvas().set_text_background(colour(p.Qv_Background_Colour));
  gx::IGrCharFont(g_qv.Title_Font);
  gx::IGrCharStyle(0);
  gx::IGrColourN(colour(p.Title_Text.Colour));
  gx::IGrCharOut(0.5, 0.9, trimmed(m.Title.view()), gx::Align::Centre);
  // The numbers of both scales in the colour of the x label.
  gx::IGrCharFont(g_qv.Scale_Font);
  gx::IGrCharStyle(g_qv.Scale_Style);
  gx::IGrColourN(colour(p.Label_X_Text.Colour));
  for (const Qv_Tick& t : xt) gx::IGrCharOut(gx_of(t.value), 0.09, t.text, gx::Align::Centre);
  for (const Qv_Tick& t : yt) gx::IGrCharOut(0.14, gy_of(t.value) - 0.015, t.text, gx::Align::Right);
  // The axis labels by the scattering variable.
  const Qv_Axis_Labels labels = Qv_Labels(m.Scattering_Variable.view());
  // An unknown scattering variable gives empty labels, and the axes then stay without text.
  if (!labels.x.empty()) gx::IGrCharOut(0.5, 0.02, labels.x, gx::Align::Centre);
  if (!labels.y.empty()) gx::IGrCharOut(0.035, 0.5, labels.y, gx::Align::Centre, gx::TextDirection::Up);
  // Back to the kit's default face for every later drawing.
  gx::IGrCharFont(gx::kFontHelvetica);
  gx::IGrCharStyle(0);
  gx::canvas().set_text_background(gx::kWhite);
}

namespace {

// The fallback serves a closed window or one that reports no size; it also keeps to_plot from
// dividing by zero.
ui::WindowSize qv_size() {
  ui::WindowSize s = g_qv.Window > 0 ? ui::window_size(g_qv.Window) : ui::WindowSize{};
  if (s.width <= 0 || s.height <= 0) s = {400, 300};
  return s;
}

void show_bitmap() {
  if (g_qv.Window > 0 && g_qv.Bitmap != 0) platform::gfx::WBitmapPut(g_qv.Bitmap, g_qv.Window, 0, 0);
}

void draw(const Qv_Limits& l) {
  const ui::WindowSize s = qv_size();
  Plot_QVPRF(l, s.width, s.height);
  show_bitmap();
}

// A pixel of the window in plot units (the plot area is 0.15..0.85 of it,
// rows counted from the top).
void to_plot(int px, int py, float& x, float& y) {
  // In a window 400 x 300, column 60 is the left edge of the plot and column 200 its middle; row
  // 255 is the bottom edge. Positions outside the frame are extrapolated and not cut off, so
  // callers that need a point inside test for it.
  const ui::WindowSize s = qv_size();
  const double fx = (static_cast<double>(px) / s.width - 0.15) / 0.7;
  const double fy = (1.0 - static_cast<double>(py) / s.height - 0.15) / 0.7;
  const Qv_Limits& l = g_qv.Plotted;
  x = static_cast<float>(l.x_low + fx * (l.x_high - l.x_low));
  y = static_cast<float>(l.y_low + fy * (l.y_high - l.y_low));
}

}  // namespace

void Show_QVPRF_Empty() {
  namespace gx = platform::gfx;
  const ui::WindowSize s = qv_size();
  if (g_qv.Bitmap != 0) gx::WBitmapDestroy(g_qv.Bitmap);
  g_qv.Bitmap = gx::WBitmapCreate(s.width, s.height);
  if (g_qv.Bitmap == 0 || !gx::IGrSelect(gx::kTargetPicture, g_qv.Bitmap)) return;
  gx::IGrArea(0.0f, 0.0f, 1.0f, 1.0f);
  gx::IGrUnits(0.0, 0.0, 1.0, 1.0);
  gx::IGrAreaClear(static_cast<gx::Colour>(Preferences().Qv_Background_Colour));
  gx::IGrColourN(gx::kBlack);
  gx::IGrCharSize(0.02f, 0.05f);
  gx::IGrCharFont(gx::kFontHelvetica);  // the kit's default face
  gx::IGrCharStyle(0);
  gx::IGrCharOut(0.5, 0.5, "Select the directory to view", gx::Align::Centre);
  show_bitmap();
}

void Open_Win_QVPRF() {
  // A second call while the window is open changes nothing.
  if (g_qv.Window > 0) return;
  g_qv.Window = ui::backend().open_child_window("Quick View PRF Window", 400);
  ui::WindowSelect(g_qv.Window);
  // Clears the texts of an earlier bar; otherwise put_status could take a new X or Y text as
  // already shown and skip it.
  g_qv.Status = {};
  g_qv.Previous_Enabled = g_qv.Next_Enabled = g_qv.To_Main_Enabled = false;
  std::vector<ui::ToolButton> buttons;
  bool pictures = true;
  for (const Qv_Tool_Button& b : kQvButtons) {
    if (b.command == 0) {
      buttons.push_back({0, "", ""});
      continue;
    }
    std::string picture = Qv_Toolbar_Picture(b.command);
    // One missing picture is enough to leave out the whole bar, but the loop still tries the
    // others.
    if (picture.empty()) pictures = false;
    buttons.push_back({b.command, std::move(picture), b.tip});
  }
  // Without its pictures the window has no bar; its commands stay routed.
  if (pictures && ui::WWindowToolBarCreate(g_qv.Window, kQvToolBar, 16, std::move(buttons))) sync_tool_bar();
  ui::WWindowStatusBarCreate(g_qv.Window, kQvStatusBar, {kQvStatusWidths.begin(), kQvStatusWidths.end()});
  Show_QVPRF_Empty();
  // The menu entry stays off while the window is open; Close_Win_QVPRF turns it on again.
  ui::WMenuSetState(40030, ui::MenuState::Enabled, false);
  Quick_View_Open() = true;
}

void Close_Win_QVPRF() {
  if (g_qv.Window <= 0) return;
  ui::remove_widget(kQvToolBar);  // the bars before their window goes
  ui::remove_widget(kQvStatusBar);
  ui::backend().close_child_window(g_qv.Window);
  g_qv.Window = 0;
  // Drops a drag in progress, so a button release after the window is opened again does not zoom.
  g_qv.Band = false;
  ui::WindowSelect(ui::kMainWindow);
  ui::WMenuSetState(40030, ui::MenuState::Enabled, true);
  Quick_View_Open() = false;
}

// True means that the command belongs to this window, even if it was disabled and did nothing;
// false is for a closed window or a foreign command.
bool Quick_View_Command(int command) {
  if (g_qv.Window <= 0) return false;
  switch (command) {
    case kQvChooseDirectory:
      Qv_Choose_Directory();
      if (g_qv.Current >= 1) draw(g_qv.Full);
      return true;
    case kQvPrevious:
    case kQvNext:
      // The enabled states are checked here too, since a command can arrive without going through
      // a tool-bar button.
      if ((command == kQvNext && !g_qv.Next_Enabled) || (command == kQvPrevious && !g_qv.Previous_Enabled)) return true;
      Qv_Step(command == kQvNext ? 1 : -1);
      // Draws the new file in the limits already on screen, so neighbouring files can be compared
      // in the same window.
      draw(g_qv.Plotted);
      return true;
    case kQvToMain:
      if (g_qv.To_Main_Enabled) Qv_Set_To_Main();
      return true;
    case kQvClose: Close_Win_QVPRF(); return true;
    default: return false;
  }
}

void ihand_winqvprf(const ui::Message& m) {
  if (g_qv.Window <= 0) return;
  float x = 0, y = 0;
  switch (m.type) {
    case ui::MessageType::MenuSelect: Quick_View_Command(m.value); break;
    case ui::MessageType::MouseButtonDown:
      if (g_qv.Current < 1) break;
      to_plot(m.x, m.y, x, y);
      if (m.value == 1) {
        // The anchor is stored in plot units, and the zoom is made when button 1 is released.
        g_qv.Band = true;
        g_qv.Band_X0 = x;
        g_qv.Band_Y0 = y;
      } else if (m.value == 3) {
        Qv_Full_View();
        draw(g_qv.Zoom);
      }
      break;
    case ui::MessageType::MouseButtonUp:
      // A release counts only after a press that started a band, so one left over from elsewhere
      // is ignored.
      if (m.value != 1 || !g_qv.Band) break;
      g_qv.Band = false;
      to_plot(m.x, m.y, x, y);
      Qv_Zoom(g_qv.Band_X0, g_qv.Band_Y0, x, y);
      draw(g_qv.Zoom);
      break;
    case ui::MessageType::MouseMove: {
      if (g_qv.Current < 1) break;
      to_plot(m.x, m.y, x, y);
      const Qv_Limits& l = g_qv.Plotted;
      // Outside the plot frame the X and Y parts are blanked, because to_plot also gives values
      // there.
      if (x >= l.x_low && x <= l.x_high && y >= l.y_low && y <= l.y_high) {
        put_status(3, "X= " + trimmed(tx::fmt_f(x, 12, 4)));
        put_status(4, "Y= " + trimmed(tx::fmt_f(y, 12, 1)));
      } else {
        put_status(3, "");
        put_status(4, "");
      }
      break;
    }
    // Repaints from the stored bitmap without drawing the curves again.
    case ui::MessageType::Expose: show_bitmap(); break;
    case ui::MessageType::Resize:
      // The bitmap has the window's size, so a new size needs a new drawing and not just a
      // repaint.
      if (g_qv.Current >= 1) draw(g_qv.Zoom);
      else Show_QVPRF_Empty();
      break;
    case ui::MessageType::CloseRequest: Close_Win_QVPRF(); break;
    default: break;
  }
}

std::span<const int> Qv_Status_Widths() noexcept { return kQvStatusWidths; }

// The dialog has just a label; the scan creates the progress bar in it and removes it again before
// closing the dialog.
std::vector<ui::DialogResource> Quick_View_Dialog_Resources() {
  ui::ControlResource l;
  l.number = 8120;
  l.kind = ui::ControlKind::Label;
  l.caption = "Analizing directory for PRF files";
  return {{kDialogQvProgress, "Analizing directory for PRF files", {l}}};
}

// The bitmap and the window are released before the state is replaced, since their handles are
// kept only there and would be lost.
void Reset_Quick_View() {
  if (g_qv.Bitmap != 0) platform::gfx::WBitmapDestroy(g_qv.Bitmap);
  if (g_qv.Window > 0) {
    ui::remove_widget(kQvToolBar);
    ui::remove_widget(kQvStatusBar);
    ui::backend().close_child_window(g_qv.Window);
  }
  g_qv = Quick_View_State{};
}

}  // namespace plot::shell
