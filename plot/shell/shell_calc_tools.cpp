// The Calculations and Tools commands and the clicks of their tools (see
// shell_calc_tools.h).
#include "plot/shell/shell_calc_tools.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>

#include "foundations/maths_matrix.h"
#include "foundations/messages.h"
#include "patterns/patterns.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/operations/profile_operations_commands.h"
#include "plot/profile_tools/peak_fit/peak_fit_commands.h"
#include "plot/profile_tools/peak_fit/peak_fit_data.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/profile_tools/search/profile_search.h"
#include "plot/profile_tools/search/profile_search_commands.h"
#include "plot/shell/shell_files_internal.h"
#include "plot/shell/shell_launch.h"
#include "plot/shell/shell_mouse.h"
#include "plot/shell/shell_spectral.h"
#include "plot/shell/shell_state.h"
#include "plot/shell/shell_toolbars.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"

namespace plot::shell {

namespace ui = platform::ui;
namespace pt = plot::profile_tools;
using files_detail::trim;
using tavelox::messages::Error_Stop_Message;

namespace {

// The text goes both to status part 1 and into the shell state, so the state holds the last prompt
// of a tool.
void prompt(std::string_view text) {
  Put_Status_Text(1, text);
  Shell().Status_Parts[1] = std::string(text);
}

// Shape and flag change together, here and in arrow_cursor; setting one alone would leave the
// state disagreeing with the pointer on screen.
void cross_cursor() {
  ui::set_cursor(ui::CursorShape::Cross);
  Shell().Arrow_Cursor = false;
}
void arrow_cursor() {
  ui::set_cursor(ui::CursorShape::Arrow);
  Shell().Arrow_Cursor = true;
}

// The reported-failure pattern: the message unless the user gave up.
void report(const std::string& message) {
  // Blanks are trimmed only for the test, and the message is shown as it came. A failure with an
  // empty message, or with exactly "Cancelled", stays silent.
  const std::string m = trim(message);
  if (!m.empty() && m != "Cancelled") Error_Stop_Message(message);
}

// The plot state holds its own copies of the marks and the fit range, so both are brought up to
// date before Plot_Redraw. The last two values are flags: the first is true once the start point
// exists, the second only when both ends do. After one click of the fitting tool they are
// therefore true and false.
void redraw() {
  pt::Mirror_Search_Marks();
  views::Plot_State& ps = views::Plot();
  const pt::Peak_Fit_Data_Type& f = pt::Peak_Fit_Data();
  ps.Fit_Background_Line = {f.Fit_Start.X, f.Fit_Start.Y, f.Fit_End.X, f.Fit_End.Y, f.Fit_Start.Defined,
                            f.Fit_Start.Defined && f.Fit_End.Defined};
  views::Plot_Redraw();
}
// Commands 40100 and 40101 come here on success and go through Plot_ReMake; the others settle for
// redraw.
void rebuild() {
  pt::Mirror_Search_Marks();
  views::Plot_ReMake();
}

// A command without an entry, or whose entry has no checked value, counts as unchecked.
bool menu_checked(int command) {
  const auto& states = views::Menu_States();
  const auto it = states.find(command);
  return it != states.end() && it->second.checked.value_or(false);
}

// Commands 40220 and 40221 are enabled in turn, so just one of them can be chosen. Switching off
// also clears the check marks of 40216 to 40219 and the four shown flags, which must agree with
// each other. Switching on only enables those four items and leaves their marks alone.
void spectral_item_states(bool on) {
  Mouse_State& ms = Mouse();
  ms.Spectral_Lines_On = on;
  views::Set_Menu_Enabled(40220, !on);
  views::Set_Menu_Enabled(40221, on);
  for (int c = 40216; c <= 40219; ++c) {
    if (!on) views::Set_Menu_Check(c, false);
    views::Set_Menu_Enabled(c, on);
  }
  views::Set_Menu_Check(40215, on);
  if (!on) ms.Spectral_Line_Shown.fill(false);
}

// The background under x on the straight line through the background
// points (the nearest end outside them); 0 without points.
float background_line_at(float x) {
  // The points must stand in ascending order of position, as the search stops at the first one not
  // left of x. With points (10, 100) and (20, 200), x = 12.5 gives 125, x = 5 gives 100 and x = 30
  // gives 200.
  const int n = pt::N_Background_Points();
  const auto& b = pt::Background_Points();
  if (n < 1) return 0.0f;
  if (n == 1 || x <= b.Position[0]) return b.Intensity[0];
  const auto last = static_cast<std::size_t>(n - 1);
  if (x >= b.Position[last]) return b.Intensity[last];
  for (std::size_t k = 1; k <= last; ++k) {
    // The first point not left of x is the right end of the segment. k starts at 1, so k - 1 is a
    // valid left end.
    if (x > b.Position[k]) continue;
    const float dx = b.Position[k] - b.Position[k - 1];
    if (dx <= 0.0f) return b.Intensity[k];
    return b.Intensity[k - 1] + (x - b.Position[k - 1]) / dx * (b.Intensity[k] - b.Intensity[k - 1]);
  }
  return b.Intensity[last];
}

std::string lower_trimmed(std::string_view s) {
  std::string t = trim(s);
  // The cast to unsigned char is needed because tolower is undefined for negative char values.
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

}  // namespace

int Fit_Kind_Of_Profile_One() {
  // Mono(1) is read only when a profile is loaded; an empty table gives the same 0 as an unknown
  // variable.
  if (pt::Profile_Table().nperfiles < 1) return 0;
  const std::string k = lower_trimmed(pt::Profile_Table().Mono(1).Scattering_Variable.view());
  if (k == "2theta" || k == "distance") return 1;
  if (k == "tof") return 2;
  return 0;
}

// Works as a small state machine kept in Peak_Fit_Data, not in the call: the first click sets the
// start of the range, the second its end, and later ones add or delete a peak inside it.
// Coordinates are plot units. With no_width the half-height width is neither measured nor shown.
void MouseClick_ProfileFitting(float x, float y, bool no_width) {
  pt::Peak_Fit_Data_Type& f = pt::Peak_Fit_Data();
  if (!f.Fit_Start.Defined) {
    f.Fit_Start = {x, y, true};
    prompt("Select now the upper limit on background points");
    return;
  }
  if (!f.Fit_End.Defined) {
    f.Fit_End = {x, y, true};
    // An end not to the right of the start is refused by clearing its Defined flag only, so the
    // start stays and the next click is taken as the end again. This keeps hi - lo positive for
    // the interpolation below.
    if (x <= f.Fit_Start.X) {
      Error_Stop_Message("ERROR: The maximal X-value CANNOT\r       be lower than the minimal X-value");
      f.Fit_End.Defined = false;
    }
    prompt("From now, you only need add/delete peaks into the range defined previously");
    return;
  }
  // Clamped so that a count out of range can't index beyond Fit_Peaks.
  const int count = std::clamp(f.Npeak, 0, pt::kMaxFitPeaks);
  const float lo = f.Fit_Start.X, hi = f.Fit_End.X;
  // A click on an existing peak removes it, even with the list full.
  const float tolerance = 0.001f * (hi - lo);
  // The tolerance is a thousandth of the range: for a range of 10 to 110 it is 0.1, so a click at
  // 50.05 hits a peak at 50. found stays -1 when no peak is that near.
  int found = -1;
  for (int k = 0; k < count; ++k) {
    if (std::fabs(f.Fit_Peaks[static_cast<std::size_t>(k)].Position - x) <= tolerance) {
      found = k;
      break;
    }
  }
  if (found < 0 && count >= pt::kMaxFitPeaks) {
    tavelox::messages::Write_Info_Message("The maximum number of peaks to fit was reached!");
    return;
  }
  // Clicks outside the range are ignored without a message.
  if (x < lo || x > hi) return;
  // Height of the straight background line under the click. From (10, 100) to (110, 300), x = 60
  // gives 200.
  const float b = f.Fit_Start.Y + (x - lo) / (hi - lo) * (f.Fit_End.Y - f.Fit_Start.Y);
  float w = 0.0f;
  if (!no_width) {
    if (pt::Profile_Table().nperfiles < 1) return;
    w = tavelox::patterns::Calc_FWHM_Peak(pt::Profile_Table().Mono(1), x, y, b);
    // A negative width ends the click before the list is touched.
    if (w < 0.0f) return;
  }
  if (found >= 0) {
    // Later peaks move down one place, which keeps their order. With count = 5 and found = 1,
    // entries 2 to 4 move to 1 to 3 and entry 4 is freed.
    for (int k = found; k + 1 < count; ++k)
      f.Fit_Peaks[static_cast<std::size_t>(k)] = f.Fit_Peaks[static_cast<std::size_t>(k + 1)];
    // After the shift this slot still holds a copy of the last peak, so its two show flags are
    // cleared along with lowering the count.
    pt::Fit_Peak_Type& freed = f.Fit_Peaks[static_cast<std::size_t>(count - 1)];
    freed.Show_Mark = false;
    freed.Show_Width = false;
    f.Npeak = count - 1;
    prompt("A peak was deleted");
    return;
  }
  // New peaks are appended, so the list follows the order of the clicks and not of the positions.
  // Here count is below kMaxFitPeaks, as a full list was turned away above.
  pt::Fit_Peak_Type& p = f.Fit_Peaks[static_cast<std::size_t>(count)];
  p.Position = x;
  p.Intensity = y;
  p.Show_Mark = true;
  p.Show_Width = false;
  if (!no_width) {
    p.Shift_Width = w;
    // Alpha and Beta hold the left end of the width bar at half height. For x = 50, w = 0.4, b =
    // 100 and y = 500 that is position 49.8 and intensity 300.
    p.Shift_Alpha = x - w / 2.0f;
    p.Shift_Beta = b + (y - b) / 2.0f;
    p.Show_Width = true;
  }
  f.Npeak = count + 1;
  prompt("A peak was added");
}

// Acts only when exactly one of insert and del is true; with both or neither the click changes
// nothing. Each change of the table is followed by Mirror_Search_Marks, so the marks on view
// follow it.
void Edit_Peak_Mark(float x, float y, bool insert, bool del) {
  const int n = std::clamp(pt::N_Found_Peaks(), 0, pt::kMaxSearchMarks);
  auto& t = pt::Found_Peaks();
  if (insert && !del) {
    if (n >= kMaxToolMarks) {
      Error_Stop_Message("The limit number of peaks has been attained!");
      return;
    }
    float background = 0.0f;
    if (n == 0) {
      // No neighbour to take it from: the background line under the click.
      background = background_line_at(x);
    } else {
      // j is used as a count from 1, so its neighbours are entries j - 1 and j. With n = 3, j = 1
      // averages the backgrounds of entries 0 and 1, while j = 3 has no right neighbour and takes
      // entry 2.
      const int j = tavelox::maths::Bisect_Table_N(t.Position, n, x);
      background = j < n ? 0.5f * (t.Background[static_cast<std::size_t>(j - 1)] + t.Background[static_cast<std::size_t>(j)])
                         : t.Background[static_cast<std::size_t>(n - 1)];
    }
    std::string message;
    if (!pt::Insert_Peak_Mark(x, y, background, message)) Error_Stop_Message(message);
    pt::Mirror_Search_Marks();
    return;
  }
  if (del && !insert) {
    const views::Plot_State& ps = views::Plot();
    // The reach is one percent of the visible width, so it shrinks on zooming in: a window of 0 to
    // 100 gives 1 on either side. Only x is compared, and y plays no part in deleting a peak.
    const float tol = 0.01f * (ps.Win_Xmax - ps.Win_Xmin);
    for (int k = 0; k < n; ++k) {
      const float p = t.Position[static_cast<std::size_t>(k)];
      if (x - tol < p && p < x + tol) {
        // The three arrays are parallel, so they must be shifted together or a mark would get the
        // values of its neighbour.
        for (int i = k; i + 1 < n; ++i) {
          const auto a = static_cast<std::size_t>(i);
          t.Position[a] = t.Position[a + 1];
          t.Intensity[a] = t.Intensity[a + 1];
          t.Background[a] = t.Background[a + 1];
        }
        pt::N_Found_Peaks() = n - 1;
        pt::Mirror_Search_Marks();
        return;
      }
    }
    Error_Stop_Message("No peaks found in this position for removing");
  }
}

// Same rules for insert and del as in Edit_Peak_Mark, but a point is its position and intensity,
// with no background value.
void Edit_Background_Point(float x, float y, bool insert, bool del) {
  const int n = std::clamp(pt::N_Background_Points(), 0, pt::kMaxSearchMarks);
  auto& t = pt::Background_Points();
  if (insert && !del) {
    if (n >= kMaxToolMarks) {
      Error_Stop_Message("The limit number of background points has been attained!");
      return;
    }
    std::string message;
    if (!pt::Insert_Background_Mark(x, y, message)) Error_Stop_Message(message);
    pt::Mirror_Search_Marks();
    return;
  }
  if (del && !insert) {
    const views::Plot_State& ps = views::Plot();
    // Deleting needs the click to be near in both directions. In a window of 0 to 100 by 0 to
    // 5000, it must lie within 1 in x and 50 in y.
    const float tx = 0.01f * (ps.Win_Xmax - ps.Win_Xmin);
    const float ty = 0.01f * (ps.Win_Ymax - ps.Win_Ymin);
    for (int k = 0; k < n; ++k) {
      const float px = t.Position[static_cast<std::size_t>(k)], py = t.Intensity[static_cast<std::size_t>(k)];
      if (x - tx < px && px < x + tx && y - ty < py && py < y + ty) {
        for (int i = k; i + 1 < n; ++i) {
          const auto a = static_cast<std::size_t>(i);
          t.Position[a] = t.Position[a + 1];
          t.Intensity[a] = t.Intensity[a + 1];
        }
        pt::N_Background_Points() = n - 1;
        pt::Mirror_Search_Marks();
        return;
      }
    }
    Error_Stop_Message("No background point found in this position for removing");
  }
}

void Calculation_Click(float x, float y) {
  const Shell_State& s = Shell();
  // The values 1, 2 and 3 are those that commands 40095, 40096 and 40138 pass to
  // Set_Graph_Calculation. The redraw after the switch runs for any mode, even if the click was
  // refused.
  switch (views::Plot().Calc_Mode) {
    case 1: {
      // A 2theta profile has the peak width measured at the click, a tof profile does not. With
      // another variable, or no profile, the fit data stay as they are.
      const std::string v = pt::Profile_Table().nperfiles >= 1
                                ? lower_trimmed(pt::Profile_Table().Mono(1).Scattering_Variable.view())
                                : std::string();
      if (v == "2theta") MouseClick_ProfileFitting(x, y, false);
      if (v == "tof") MouseClick_ProfileFitting(x, y, true);
      break;
    }
    case 2: Edit_Peak_Mark(x, y, s.Insert_Peak_Mode, s.Delete_Peak_Mode); break;
    case 3: Edit_Background_Point(x, y, s.Insert_Background_Mode, s.Delete_Background_Mode); break;
    default: break;
  }
  redraw();
}

// Returns true for each command it knows, even one that failed or was cancelled, since the failure
// has been reported here; false means only that the command isn't listed.
bool Calculation_Command(int command) {
  Shell_State& s = Shell();
  pt::Profile_Table_Type& t = pt::Profile_Table();
  switch (command) {
    // Profile arithmetic and smoothing.
    case 40100: {
      // Starts as a failure, so a call that returned without setting the flag would not be taken
      // for a success.
      bool error = true;
      std::string message;
      pt::Sum_Average_Profiles(0, error, message);
      if (error) {
        report(message);
      } else {
        rebuild();
      }
      return true;
    }
    case 40101: {
      int status = -1;
      std::string message;
      pt::Difference_Profiles(status, message);
      if (status == 0) {
        rebuild();
      } else {
        report(message);
      }
      return true;
    }
    case 40162:
    case 40163: {
      bool error = true;
      std::string message;
      if (command == 40162) {
        pt::Multiply_Shift_Profiles(error, message);
      } else {
        pt::Efficiency_Correction(error, message);
      }
      if (error) {
        report(message);
      } else {
        redraw();
      }
      return true;
    }
    case 40123: {
      bool error = true;
      std::string message;
      // The first argument, 1 here and 0 in 40100, selects the variant. This one redraws even
      // after an error.
      pt::Sum_Average_Profiles(1, error, message);
      if (error) report(message);
      redraw();
      return true;
    }
    case 40020:
    case 40090:
      if (command == 40020) {
        pt::Smooth_Spectral_Profiles();
      } else {
        pt::Smooth_Polynomial_Profiles();
      }
      // Tested after smoothing, on the number of profiles the table then has.
      if (t.nperfiles > 1) Set_Graph_Multi();
      redraw();
      return true;
    // Profile fitting.
    case 40095:
      // Command 40146 raises this flag. The reset is done once on the next entry, and later
      // entries keep the range and peaks.
      if (s.Fit_Range_Reset_Pending) {
        Reset_Profile_Fitting();
        s.Fit_Range_Reset_Pending = false;
      }
      Set_Graph_Calculation(1);
      prompt("Select the range for fitting procedure on two Background points");
      redraw();
      return true;
    case 40099:
      if (menu_checked(40194)) views::Set_Menu_Check(40194, false);
      Set_Graph_Calculation(0);
      Set_Graph_Single(true);
      s.Fit_Done = false;
      s.Prf_Loaded = false;
      tavelox::messages::Close_Info_Window();
      prompt(" ");
      redraw();
      return true;
    case 40194:
      // The mark stays until 40099 or 40146 finds it set and clears it.
      views::Set_Menu_Check(40194, true);
      prompt("Insert or delete peaks can be done before fitting procedure");
      pt::Auto_Detect_Fit_Peaks();
      s.Fit_Peaks_Detected = true;
      s.Peaks_Detected = true;
      pt::Peak_Fit_Data().Peaks_Auto_Detected = true;
      redraw();
      return true;
    case 40225: {
      ui::FileSelector sel;
      sel.filter = "Edit PIK/NEW File (*.pik,*.new)|*.pik;*.new|";
      sel.title = "Select PIK/NEW file to open";
      sel.flags = ui::kSelectorChangeDirectory;
      const std::optional<std::string> f = ui::WSelectFile(sel);
      // No value, or a blank one, means that no file was chosen.
      if (f && !trim(*f).empty()) Open_Text_File(*f);
      return true;
    }
    // The peak fits: a .pik or .new file read and fitted, or a fit of the
    // peaks found (started again with the results of the last).
    case 40224: {
      bool error = false;
      std::string message;
      pt::Load_PIK_Command(error, message);
      if (error && !trim(message).empty()) tavelox::messages::Error_Stop_Message(trim(message));
      redraw();
      return true;
    }
    case 40150: {
      std::string message;
      pt::Start_Repeat_Refinement(message);
      if (!trim(message).empty()) tavelox::messages::Error_Stop_Message(trim(message));
      redraw();
      return true;
    }
    case 40146:
      if (menu_checked(40194)) views::Set_Menu_Check(40194, false);
      // Only profile 1 stays (none when none is loaded).
      t.nperfiles = std::min(t.nperfiles, 1);
      s.Prf_Loaded = false;
      s.Peaks_Detected = false;
      pt::N_Background_Points() = 0;
      tavelox::messages::Close_Info_Window();
      Reset_Profile_Fitting();
      s.Fit_Range_Reset_Pending = true;
      prompt("Select the range for fitting procedure on two Background points");
      redraw();
      return true;
    // Peak detection.
    case 40096:
      // Both modes start off, so clicks change nothing until 40093 or 40094 picks one.
      s.Insert_Peak_Mode = s.Delete_Peak_Mode = false;
      Set_Graph_Calculation(2);
      prompt("Peaks allocation: ");
      redraw();
      return true;
    case 40097:
    case 40139:
      Set_Graph_Calculation(0);
      Set_Graph_Single();
      arrow_cursor();
      prompt(" ");
      redraw();
      return true;
    case 40092:
    case 40180:
    case 40159: {
      bool failed = true;
      std::string message;
      if (command == 40092) pt::Auto_Peak_Detection(failed, message);
      if (command == 40180) pt::Auto_Satellite_Detection(failed, message);
      if (command == 40159) pt::Auto_Background_Detection(failed, message);
      if (command == 40092) s.Peaks_Detected = true;
      if (failed) {
        report(message);
      } else {
        // A successful detection may still carry a message, which is shown as information and not
        // as an error.
        if (!trim(message).empty()) tavelox::messages::Write_Info_Message(message);
        redraw();
      }
      return true;
    }
    case 40147:
      // Setting the count to 0 empties the list; the old entries lie beyond it and are no longer
      // read.
      pt::N_Found_Peaks() = 0;
      s.Peaks_Detected = false;
      redraw();
      return true;
    case 40093:
    case 40094:
      // Comparing with the command leaves exactly one mode on, which Edit_Peak_Mark needs in order
      // to act.
      s.Insert_Peak_Mode = command == 40093;
      s.Delete_Peak_Mode = command == 40094;
      cross_cursor();
      prompt(command == 40093 ? "Peaks allocation: Insert peak" : "Peaks allocation: Delete peak");
      return true;
    // Background.
    case 40138:
      s.Insert_Background_Mode = s.Delete_Background_Mode = false;
      Set_Graph_Calculation(3);
      prompt("Background allocation: ");
      redraw();
      return true;
    case 40148:
      pt::N_Background_Points() = 0;
      redraw();
      return true;
    case 40144:
    case 40145:
      // As for peaks, one mode switches the other off.
      s.Insert_Background_Mode = command == 40144;
      s.Delete_Background_Mode = command == 40145;
      cross_cursor();
      prompt(command == 40144 ? "Background allocation: Insert point" : "Background allocation: Delete point");
      return true;
    // Spectral lines.
    case 40220:
      spectral_item_states(true);
      if (t.nperfiles >= 1) {
        const auto& w = t.Mono(1).Conversion;
        // Written as a negated test so that a NaN also opens the dialog. One value below 0.1 is
        // enough, as in 1.54, 1.54, 0.
        if (!(w[0] >= 0.1f && w[1] >= 0.1f && w[2] >= 0.1f)) Spectral_Lines_Dialog();
      }
      return true;
    case 40221: spectral_item_states(false); return true;
    case 40216:
    case 40217:
    case 40218:
    case 40219: {
      // The check mark toggles; the marker follows it.
      const auto& states = views::Menu_States();
      const auto it = states.find(command);
      const bool now = !(it != states.end() && it->second.checked.value_or(false));
      views::Set_Menu_Check(command, now);
      // The four commands are consecutive, so the difference is the index: 40218 gives 2.
      Mouse().Spectral_Line_Shown[static_cast<std::size_t>(command - 40216)] = now;
      return true;
    }
    default: return false;
  }
}

}  // namespace plot::shell
