// The detector window's operations without a caller.
#include "plot/views/detector/detector_operations.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "foundations/messages.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/os/os.h"
#include "platform/os/os_clock.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/views/detector/detector_internal.h"
#include "plot/views/detector/detector_window.h"
#include "plot/views/views_state.h"
#include "rawdata/rawdata.h"
#include "rawdata/rawdata_sxtal.h"

namespace plot::views::detector {

namespace ui = platform::ui;
using namespace detail;

namespace {
// Holds the last state set for each command, as a function-local static built on first use.
// Set_Detector_Tool_Check writes it, Detector_Tool_Checked reads it and Reset_Detector_Operations
// empties it.
std::map<int, bool>& tool_checks() {
  static std::map<int, bool> m;
  return m;
}
// Strips trailing blanks only, so "ab  " gives "ab" and a text of blanks gives an empty string;
// leading blanks stay.
std::string trimmed(std::string_view t) {
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return std::string(t);
}
}  // namespace

// The curve must be computed before it is plotted, since the plot call is given no data of its
// own.
void Show_Omega_Scan_View() {
  Compute_Detector_Curve();
  Plot_Detector_Curve();
  Detector_State().Image_Shown = true;
}

void Draw_Detector_Title_Screen() { Detector_Title_Screen(); }

// Counts the listed numors in the range, allocates that many records, then reads the files in
// listing order until one fails. The loaded flag drops first, so both early returns leave it false
// while the old records and the listing stay as they were.
void Load_Numor_Range() {
  Detector_Window_State& s = Detector_State();
  Detector_Data_Loaded = false;
  s.First_Read_Numor = get_int(kReadFrom).value_or(0);
  s.Last_Read_Numor = get_int(kReadTo).value_or(0);
  // Both ends are included, so 100 to 104 gives 5. The widening comes before the subtraction,
  // because the difference of two extreme ints could overflow.
  const long long count = static_cast<long long>(s.Last_Read_Numor) - s.First_Read_Numor + 1;
  if (count <= 0) {
    tavelox::messages::Write_Info_Message("No Numors for allocating are present!!!");
    return;
  }
  if (s.Pixels_Per_Frame <= 0) {
    tavelox::messages::Write_Info_Message("Pixels by Frame is zero!!!");
    return;
  }
  // The records follow the listed numors inside the range (never more than
  // the listing holds, however wide the range typed).
  auto in_range = [&](int v) { return v > 0 && v >= s.First_Read_Numor && v <= s.Last_Read_Numor; };
  // With 10, 12 and 15 listed and a range of 11 to 20, n is 2. The read loop uses the same test
  // and stops at n, so its record index stays inside the allocation.
  const int n = static_cast<int>(std::count_if(s.Listed_Numbers.begin(), s.Listed_Numbers.end(), in_range));
  // KP3 numors are read with the powder reader into Powder_Numors and shown
  // through frame records in SXTAL_Numors, as every later step uses them.
  const bool powder = Is_Powder_Instrument(s.Detector_Instrument.view());
  rd::Allocate_Powder_Numors(powder ? n : 0, 0, 0, 0, s.Powder_Numors);
  rd::Allocate_SXTAL_Numors(n, 0, 0, 0, s.SXTAL_Numors);
  const bool bar = ui::show_modeless_dialog(kDialogProgress);
  // The upper end is kept at 1 or more, so that an empty selection does not give a reversed range.
  if (bar) ui::WProgressCreate(kDialogProgress, kProgressBar, 1, std::max(n, 1));
  std::string dir = trimmed(rd::Numor_State().Instrument_Directory);
  if (!dir.empty()) {
    // The separator is added only when missing. With no directory set, the listed name is used as
    // it stands.
    dir = rd::Native_Path(dir);
    if (dir.back() != platform::os::path_separator()) dir += platform::os::path_separator();
  }
  rd::Clear_Error_Numor();
  int k = 0;
  bool failed = false;
  std::string message;
  const std::size_t listed = std::min(s.Listed_Numbers.size(), s.Listed_Names.size());
  // Only in-range entries advance k, so records fill without gaps. A file that fails is counted
  // too: a failure on the third of five leaves Numors_Read at 3 and Numors_Loaded false.
  for (std::size_t e = 0; e < listed && k < n; ++e) {
    if (!in_range(s.Listed_Numbers[e])) continue;
    const std::string file = dir + trimmed(s.Listed_Names[e]);
    const std::size_t r = static_cast<std::size_t>(k);
    failed = !Read_Range_Numor(file, s.Detector_Instrument.view(), s.Detector_NX, s.Detector_NY, s.SXTAL_Numors[r],
                               powder ? &s.Powder_Numors[r] : nullptr, message);
    ++k;
    if (bar) ui::WPutValue(kProgressBar, k);
    if (failed) {
      tavelox::messages::Write_Info_Message(message);
      break;
    }
  }
  // The records were replaced: after a failure none counts as loaded, even
  // when an earlier range was.
  s.Numors_Loaded = !failed;
  if (bar) {
    ui::remove_widgets_of(kDialogProgress);
    ui::close_modeless_dialog(kDialogProgress);
  }
  s.Numors_Read = k;
  // The test guards element 0, which does not exist when nothing was listed in the range.
  if (k >= 1) s.Current_Numor = s.SXTAL_Numors[0].Numor;
  set_range(kDisplayNumor, s.First_Read_Numor, s.Last_Read_Numor);
  if (!failed) Detector_Data_Loaded = true;
  rd::Clear_Error_Numor();
  // The listing is used up here, even after a failed read; another load needs it filled again.
  s.Listed_Numbers.clear();
  s.Listed_Names.clear();
  s.Listed_File_Count = 0;
}

bool Detector_Tool_Checked(int command) noexcept {
  // Looks up with find, because operator[] would insert an entry for an unknown command. A command
  // never set reads as unchecked.
  const auto it = tool_checks().find(command);
  return it != tool_checks().end() && it->second;
}

// Changes the record and the menu mark together. Setting the menu state directly would leave
// Detector_Tool_Checked with the old answer.
void Set_Detector_Tool_Check(int command, bool on) {
  tool_checks()[command] = on;
  ui::WMenuSetState(command, ui::MenuState::Checked, on);
}

// Turns the recorded check marks back into state values. A group with no mark keeps its value;
// with several, the last checked pair in the table wins.
void Read_Detector_Tool_States() {
  Detector_Window_State& s = Detector_State();
  const std::pair<int, int> display[] = {{40189, 0}, {40181, 1}, {40182, 2}};
  // The values do not follow the command numbers: 40185 is scale 1 and 40184 is scale 2, as in
  // Detector_Toolbar_Command.
  const std::pair<int, int> scale[] = {{40183, 0}, {40185, 1}, {40184, 2}};
  const std::pair<int, int> select[] = {{40186, 0}, {40187, 1}};
  for (auto [c, v] : display)
    if (Detector_Tool_Checked(c)) s.Display_Kind = v;
  for (auto [c, v] : scale)
    if (Detector_Tool_Checked(c)) s.Intensity_Scale = v;
  for (auto [c, v] : select)
    if (Detector_Tool_Checked(c)) s.Select_Mode = v;
}

// Changes the marks only. The state fields follow when Read_Detector_Tool_States runs, which then
// gives 0 for all three.
void Reset_Detector_Tool_States() {
  for (int c : {40189, 40183, 40186}) Set_Detector_Tool_Check(c, true);
  for (int c : {40190, 40181, 40182, 40185, 40184, 40187}) Set_Detector_Tool_Check(c, false);
}

void Fill_Year_List() {
  Detector_Window_State& s = Detector_State();
  s.Year_List.fill(std::string(4, ' '));
  s.Year_List[0] = "----";
  // 100 entries hold the years to 2071; later years are not listed.
  const int now = platform::os::local_time().year;
  std::vector<std::string> years{"----"};
  // Slot k holds year 1972 + k, so 1973 is in slot 1 and 2024 in slot 52. The combo list gets only
  // the filled slots, without the blank rest of the array.
  for (int y = 1973, k = 1; y <= now && k < static_cast<int>(s.Year_List.size()); ++y, ++k) {
    s.Year_List[static_cast<std::size_t>(k)] = ui::format_value(y, "(i4)").value_or(std::string());
    years.push_back(s.Year_List[static_cast<std::size_t>(k)]);
  }
  // An old combo is removed before a new one is created under the same identifier; without an open
  // detector dialog none is created.
  if (ui::find_widget(kYearCombo) != nullptr) ui::remove_widget(kYearCombo);
  if (ui::modeless_dialog(kDialogDetector) != nullptr) {
    ui::WListCreate(kDialogDetector, kYearCombo, ui::WidgetKind::Combo, years);
    ui::WListSelect(kYearCombo, 1);
  }
  // The fields of the pane wait for an instrument.
  for (int f : {kSearchNumor, kYearCombo, kCycleCombo, kSearchButton, kDataDirectory, kDataDirectoryButton, kReadFrom,
                kReadTo, kReadButton})
    field_state(f, false);
}

// Sets the pane, view record 1 and the display fields to their starting values. The tool marks are
// separate and need Reset_Detector_Tool_States.
void Reset_Detector_Graphics() {
  Detector_Window_State& s = Detector_State();
  platform::gfx::IGrSelect(platform::gfx::kTargetWindow, pane_handle());
  platform::gfx::IGrArea(0.0f, 0.0f, 1.0f, 1.0f);
  platform::gfx::IGrUnits(0.0, 0.0, Graph_Frame::Width, Graph_Frame::Height);
  Reset_View_Record(1);
  Detector_View_Type v;
  v.Units_X2 = static_cast<float>(Graph_Frame::Width);
  v.Units_Y2 = static_cast<float>(Graph_Frame::Height);
  Set_Detector_View(1, v);
  s.Image_Shown = false;
  s.Display_Kind = 0;
  s.Aux_Plot = 0;
  s.Intensity_Scale = 0;
  s.Select_Mode = 0;
  // The mouse code takes a handle of 0 or less as no side window and opens one when a drag needs
  // it.
  s.Surface_Window = -1;
  s.Curve_Window = -1;
}

void Reset_View_Record(int n) { Reset_Detector_View(n); }

// Forgets the recorded marks without touching the menu, so every tool reads as unchecked until it
// is set again.
void Reset_Detector_Operations() { tool_checks().clear(); }

}  // namespace plot::views::detector
