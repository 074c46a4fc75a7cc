/*
 * Keeps the menu, tool bars, status bar, mouse filter and cursor in step with the graph kind on
 * show. Control takes two paths: the single, multi and calculation switches call the views, which
 * change the plot state and then come back through the hook on_switch, while the contour, 3-D and
 * "none" switches write the kind themselves. Both paths end in menu_column, which applies one
 * column of the menu table. The shared state is g_shell together with views::Plot(), and several
 * flags live in both and have to be set together. Install_Shell_Switches must run before the first
 * switch that relies on the hook.
 */
#include "plot/shell/shell_state.h"

#include "plot/profile_tools/peak_fit/peak_fit_data.h"
#include "plot/profile_tools/peak_fit/peak_fit_model.h"
#include "plot/profile_tools/peak_fit/peak_fit_run.h"
#include "plot/profile_tools/peak_fit/peak_fit_state.h"
#include "plot/shell/shell_mouse.h"

#include <initializer_list>

#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_services.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_toolbars.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"

namespace plot::shell {

namespace {

Shell_State g_shell;

// Column of each kind in the menu table.
int column_of(std::string_view kind) {
  // The order here is the order of the characters in Menu_Row::states, so "multi" gives 2 and
  // reads the third character. A kind outside the list gives -1, and menu_column then leaves the
  // menu as it is.
  constexpr std::array<std::string_view, 7> kinds{"none", "single", "multi", "graph2dcontour",
                                                  "graph3d", "graph3dsurf", "calculation"};
  for (std::size_t i = 0; i < kinds.size(); ++i)
    if (kinds[i] == kind) return static_cast<int>(i);
  return -1;
}

// states needs seven characters, because menu_column indexes it directly by column. In "-E---- "
// the last blank leaves the item alone under "calculation".
struct Menu_Row {
  std::initializer_list<int> items;
  const char* states;  // one character per kind: E enabled, - greyed, blank unchanged
};

// The menu items of each graph kind.
const Menu_Row kMenuRows[] = {
    {{40014, 40016, 40015, 40157}, "EEE----"},
    {{40009, 40122, 40044}, "-EEEEEE"},
    {{40021}, "-EE---E"},
    {{40141}, "--E----"},
    {{40149, 40124, 40115, 40105}, "-EE----"},
    {{40113}, "-------"},
    {{40026}, "--E----"},
    {{40102}, "-EE----"},
    {{40027}, "---EEE-"},
    {{40028}, "--EE-E-"},
    {{40031}, "--E-EE-"},
    {{40125}, "--EEE--"},
    {{40022}, "--EEEE-"},
    {{40023}, "-EE---E"},
    {{40025, 40037}, "-EE----"},
    {{40110, 40151, 40034}, "-EE----"},
    {{40158}, "--E----"},
    {{40006}, "EEE----"},
    {{40042, 40043, 40017, 40089, 40081, 40087, 40088}, "-      "},
    {{40100, 40101, 40123}, "--E----"},
    {{40162, 40163, 40035, 40020}, "-EE----"},
    {{40024}, "-E---- "},
    {{40091}, "-E---- "},
    {{40120}, "-EE--- "},
    {{40154, 40215}, "-EE----"},
};

void enable(int item, bool on) { views::Set_Menu_Enabled(item, on); }
void check(int item, bool on) { views::Set_Menu_Check(item, on); }

void menu_column(std::string_view kind) {
  const int c = column_of(kind);
  if (c < 0) return;
  for (const Menu_Row& r : kMenuRows) {
    const char s = r.states[c];
    if (s == ' ') continue;
    for (int item : r.items) enable(item, s == 'E');
  }
  // These items have no row in the table: this step can only grey them, and calculation_items is
  // what enables them again.
  if (kind == "graph3d" || kind == "graph3dsurf") {
    for (int item : {40095, 40099, 40150, 40225, 40224}) enable(item, false);
  } else if (kind == "graph2dcontour" || kind == "multi") {
    for (int item : {40095, 40099, 40150}) enable(item, false);
  }
}

void toolbars(int first, int fourth) {
  // The wanted positions are stored before the kit is asked, so g_shell holds them even when the
  // row cannot be made; the reason then goes to the kit's error record.
  g_shell.Toolbar_First = first;
  g_shell.Toolbar_Fourth = fourth;
  std::string message;
  if (!Show_Toolbars(first, fourth, message)) platform::ui::backend().record_error(message);
}

void status(int part, std::string_view text) {
  // The part number is the index itself, so slot 0 stays unused and part 5 is the last slot of the
  // six.
  g_shell.Status_Parts[static_cast<std::size_t>(part)] = std::string(text);
  Put_Status_Text(part, text);
}

// The kit lets presses through always and switches moves and releases
// together, by holding the mouse for the plot's window while they are on
// (as a drag wants it). Held for a whole graph kind, the mouse could not
// reach the menus, so the switches ask the kit for releases only (never:
// the drag code turns them on while a button is held) and keep the move
// filter here for the mouse routines.
void mouse_messages(bool press, bool move, bool release) {
  g_shell.Mouse_Press = press;
  g_shell.Mouse_Move = move;
  g_shell.Mouse_Release = release;
  platform::ui::set_mouse_tracking(views::Plot().Window, release);
}

void arrow_cursor() {
  g_shell.Arrow_Cursor = true;
  platform::ui::set_cursor(platform::ui::CursorShape::Arrow);
}

// The common step of the switches to a data kind.
void common(std::string_view kind) {
  g_shell.MoveMode = 0;
  status(5, kind);
  mouse_messages(true, true, false);
  arrow_cursor();
  menu_column(kind);
}

// Steps 1 and 3 of the calculation switch (the sub-mode's items).
void calculation_items(int mode, std::string_view previous) {
  // Everything is unchecked and greyed first, so a mode lists just what it turns on and nothing of
  // the previous mode survives. A mode outside 0 to 3 leaves all these items grey.
  for (int item : {40024, 40091, 40120}) check(item, false);
  for (int item : {40095, 40099, 40194, 40146, 40150, 40225, 40224, 40096, 40097, 40092, 40180, 40147, 40093, 40094,
                   40008, 40138, 40139, 40159, 40148, 40144, 40145, 40002, 40154, 40215})
    enable(item, false);
  switch (mode) {
    case 0:
      for (int item : {40091, 40120, 40095, 40096, 40138}) enable(item, true);
      break;
    case 1:
      check(40024, true);
      for (int item : {40099, 40194, 40146, 40150, 40225, 40224}) enable(item, true);
      break;
    case 2:
      check(40091, true);
      for (int item : {40097, 40092, 40147, 40093, 40094, 40008}) enable(item, true);
      // Follows the loaded flag as it stands at the switch; setting Prf_Loaded later does not
      // update the item by itself.
      enable(40180, g_shell.Prf_Loaded);
      break;
    case 3:
      check(40120, true);
      for (int item : {40139, 40148, 40144, 40145, 40002}) enable(item, true);
      // Stays grey when the calculation was entered from the multi graph.
      enable(40159, previous != "multi");
      break;
    default: break;
  }
}

// The shell's part of each switch, after the views changed the state.
void on_switch(std::string_view kind, std::string_view previous, int mode, bool keep_fit_marks) {
  // The tool bars change only when the kind really changes, which spares rebuilding the row. The
  // calculation branch does not touch them, so the bars of the graph it was entered from remain.
  if (kind == "single") {
    if (previous != "single") toolbars(kToolbarSingle, kToolbarProfile);
    common(kind);
    if (!keep_fit_marks) Reset_Profile_Fitting();
  } else if (kind == "multi") {
    if (previous != "multi") toolbars(kToolbarMulti, kToolbarProfile);
    common(kind);
  } else if (kind == "calculation") {
    calculation_items(mode, previous);
    common(kind);
  }
}

void data_kind(std::string_view kind) {
  // The kind is written here directly, without a views switch, so on_switch does not run for it.
  // The fourth position is emptied, as 0 means no bar.
  views::Plot().Graph_Kind = kind;
  toolbars(kToolbarMulti, 0);
  common(kind);
}

}  // namespace

Shell_State& Shell() { return g_shell; }

void Set_Graph_Single(bool keep_fit_marks) { views::Set_Graph_Single(keep_fit_marks); }
void Set_Graph_Multi() { views::Set_Graph_Multi(); }

void Rebuild_In_2D() {
  const std::string_view k = views::Plot().Graph_Kind.trimmed();
  // "graph3d", for example, goes to the multi graph before the rebuild, while "single" is rebuilt
  // as it is.
  if (k != "none" && k != "single" && k != "multi") Set_Graph_Multi();
  views::Plot_ReMake();
}
void Set_Graph_Calculation(int mode) { views::Set_Graph_Calculation(mode); }

void Set_Graph_2DContour() { data_kind("graph2dcontour"); }
void Set_Graph_3D() {
  // The angles are kept in both states, so they are set together; a switch to 3-D thus starts
  // again from 0 and 22 degrees of view whatever was chosen before.
  g_shell.View_Rotation = views::Plot().View_Rotation = 0.0f;
  g_shell.View_Elevation = views::Plot().View_Elevation = 22.0f;
  data_kind("graph3d");
}
void Set_Graph_3DSurface() {
  g_shell.View_Rotation = views::Plot().View_Rotation = 0.0f;
  g_shell.View_Elevation = views::Plot().View_Elevation = 22.0f;
  data_kind("graph3dsurf");
}

void Set_Graph_None() {
  const std::string previous(views::Plot().Graph_Kind.trimmed());
  // Must come before menu_column("none") below: mode 0 enables the popups 40091 and 40120, and the
  // "none" column greys them again.
  calculation_items(0, previous);
  views::Plot().Calc_Mode = 0;
  views::Plot().Graph_Kind = "none";
  g_shell.MoveMode = 0;
  // Sets just the count and leaves the records alone. Reset_Loaded_Profiles clears records up to
  // this count, so a call of it after this one finds nothing to clear.
  profile_tools::Profile_Table().nperfiles = 0;
  profile_tools::Profile_Table().ProfilePRFactive = 0;
  g_shell.Prf_Loaded = false;
  g_shell.Mixed_Xspaces = false;
  views::Plot().Xspace_Mixed = false;
  views::Plot().PRF_Present = false;
  views::Plot().ProfilePRFactive = 0;
  views::Xspace_Vars() = views::Xspace_State{};
  arrow_cursor();
  status(5, "none");
  mouse_messages(false, false, false);
  toolbars(kToolbarNone, 0);
  menu_column("none");
}

void Reset_Profile_Fitting() {
  // The marks are cleared in the shell, in the plot state and in the fitting tool, so that no old
  // peak is drawn or fitted again. Fit_Range_Reset_Pending is left as it was.
  g_shell.Fit_Done = false;
  g_shell.Fit_Peaks_Detected = false;
  g_shell.Fit_Cycles = 30;
  views::Plot().Fit_Background_Line = views::Fit_Line{};
  views::Plot().Fit_Peaks.fill(views::Fit_Peak{});
  // The fit range and peaks of the fitting tool go with them, and its
  // parameters, models and last run.
  profile_tools::Reset_Peak_Fit_Data();
  profile_tools::Reset_Peak_Fit_State();
  profile_tools::Reset_Peak_Fit_Models();
  profile_tools::Reset_Peak_Fit_Runs();
}

void Reset_Loaded_Profiles() {
  namespace pt = profile_tools;
  pt::Profile_Table_Type& t = pt::Profile_Table();
  // Profiles are numbered from 1, and the count must still be the old one here; it is zeroed after
  // the loop.
  for (int i = 1; i <= t.nperfiles; ++i) {
    pt::Clear_Mono_Profile(t.Mono(i));
    pt::Clear_PRF_Profile(t.Prf(i));
  }
  t.nperfiles = 0;
  t.ProfilePRFactive = 0;
  g_shell.Prf_Loaded = false;
  views::Plot_State& ps = views::Plot();
  ps.PRF_Present = false;
  ps.ProfilePRFactive = 0;
  // Visibility is held by the plot state and by the profile tools; both go back to shown, and the
  // calculated curves of single profiles to hidden.
  std::fill(ps.Profile_Shown.begin(), ps.Profile_Shown.end(), true);
  pt::Profile_Visible().fill(true);
  ps.Show_Calc = ps.Show_Diff = ps.Show_Ticks = true;
  std::fill(ps.Calc_Shown.begin(), ps.Calc_Shown.end(), false);
  pt::Profile_Show_Calc().fill(false);
  pt::Correct_Raw_Efficiency() = false;
  g_shell.Insert_Peak_Mode = g_shell.Delete_Peak_Mode = false;
  g_shell.Insert_Background_Mode = g_shell.Delete_Background_Mode = false;
  ps.Background_Points.clear();
  g_shell.Target_At_Centre = false;
  ps.Centre_Target = false;
  check(40111, false);
  status(3, " ");
  status(4, " ");
  g_shell.Last_Shift_X = g_shell.Last_Shift_Y = 0.0f;
  ps.HKLGen_Refl.clear();
}

void Show_Recent_Files_Menu() {
  constexpr std::array<int, 5> items{40038, 40067, 40068, 40069, 40070};
  for (std::size_t k = 0; k < items.size(); ++k) {
    const std::string number = std::to_string(k + 1) + ". ";
    // A lone "-" marks an unused slot. With the first slot unused, its text becomes "1. <Empty>"
    // and item 40038 is greyed; the item numbers are not consecutive, hence the table.
    const bool empty = g_shell.Recent_Files[k].trimmed() == "-";
    g_shell.Recent_Items[k] = empty ? number + "<Empty>" : number + g_shell.Recent_Files[k].str();
    enable(items[k], !empty);
  }
}

void Install_Shell_Switches() { views::Set_Graph_Switch_Hook(&on_switch); }

void Reset_Shell_State() {
  // Puts every field back to its default, including the recent files, but does not touch the kit's
  // widgets or menus. The hook is connected again at the end, so switches work straight after a
  // reset.
  g_shell = Shell_State{};
  Reset_Mouse_State();
  Install_Shell_Switches();
}

}  // namespace plot::shell
