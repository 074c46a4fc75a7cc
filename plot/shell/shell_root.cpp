// The root window's handler: message types, the File, Plot, Profiles,
// Options and X space menus, the navigation tool bar, About; and the
// program's menu and About dialog resources.
#include <cstdio>
#include <string>

#include "foundations/core_version.h"
#include "foundations/messages.h"
#include "foundations/textio_fixed_text.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_message_box.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "plot/profile_tools/operations/profile_operations_commands.h"
#include "plot/profile_tools/peak_fit/peak_fit_commands.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/profile_tools/search/profile_search_commands.h"
#include "plot/shell/shell_calc_tools.h"
#include "plot/shell/shell_files.h"
#include "plot/shell/shell_launch.h"
#include "plot/shell/shell_mouse.h"
#include "plot/shell/shell_multi.h"
#include "plot/shell/shell_operations.h"
#include "plot/shell/shell_pdf_structure.h"
#include "plot/shell/shell_peak_files.h"
#include "plot/shell/shell_preferences_dialog.h"
#include "plot/shell/shell_profile_dialogs.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_quick_view.h"
#include "plot/shell/shell_spectral.h"
#include "plot/shell/shell_state.h"
#include "plot/shell/shell_toolbars.h"
#include "plot/views/detector/detector_window.h"
#include "plot/views/views_admission.h"
#include "plot/views/views_dialogs.h"
#include "plot/views/views_hklgen.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"

namespace plot::shell {

namespace ui = platform::ui;
namespace pt = plot::profile_tools;
using tavelox::messages::Error_Stop_Message;

namespace {

// Builds the program's menus and dialogs and turns the root window's messages into calls on the
// rest of the shell. Install_Program_Resources registers the resource table and the hooks, so it
// belongs before the handlers are used. ihand_winroot then sorts messages by type: a menu choice
// goes to command, which acts on the number itself or offers it to other groups of commands, and
// mouse messages go to the mouse router. The number given to a menu item is the one tested later
// in the switch, so both have to change together. Handlers share the state behind views::Plot()
// and Shell().
ui::MenuItem item(int command, std::string text, bool enabled = true) {
  ui::MenuItem m;
  m.command = command;
  m.text = std::move(text);
  m.enabled = enabled;
  return m;
}

// The items are taken by value and moved in, so popups nest by putting one popup into another's
// list, as "Save Data as..." does within File. The number stays 0 for a popup that needs no
// identifier of its own; "&X space" carries 40006.
ui::MenuItem popup(std::string text, std::vector<ui::MenuItem> items, int number = 0) {
  ui::MenuItem m;
  m.command = number;
  m.text = std::move(text);
  m.items = std::move(items);
  return m;
}


// An item is tied to its action by its number alone, so texts and positions may change freely but
// numbers may not. Items passed false start disabled, among them the five "<Empty>" entries, which
// hold the place of recent files. Their order, 40038 and then 40067 to 40070, has to match the
// array in is_recent_item.
ui::MenuResource main_menu() {
  ui::MenuResource menu;
  menu.id = kMainMenu;
  menu.items = {
      popup("&File", {item(40014, "Open Pattern file (*.dat)"), item(40016, "Open Rietveld/Profile file (*.prf)"),
                      item(40015, "Open Buffer file (*.buf)"), item(40157, "Open Raw Data file (NBZ: nq1, nq4)"),
                      item(40212, "Open Numor File (QIV)"), item(40211, "Open QIV Instrument + Numors"),
                      item(40210, "View Header Numor..."),
                      popup("Save Data as...", {item(40208, "Free Format File (.dat)"),
                                                item(40209, "XY / XYS Data File (.xys)")}),
                      item(40009, "Save Buffer file..."), item(40044, "Save Graphic into file..."),
                      item(40030, "Quick View PRF"), item(40169, "Vellumar 2D"),
                      item(40179, "Vellumar Generic Graphs"), item(40122, "Print..."), item(40019, "Reset"),
                      item(40038, "1. <Empty>", false), item(40067, "2. <Empty>", false),
                      item(40068, "3. <Empty>", false), item(40069, "4. <Empty>", false),
                      item(40070, "5. <Empty>", false), item(40005, "E&xit")}),
      popup("&Plot", {item(40021, "Focus"), item(40111, "View target at centre"), item(40027, "Graph 2D"),
                      item(40028, "Graph 3D"), item(40031, "Graph 2D Contour"), item(40125, "Graph 3D Surface"),
                      item(40022, "OpenGL 3D model")}),
      popup("Profiles", {item(40141, "Shift"), item(40149, "Offset/Align"), item(40124, "Scaling X"),
                         item(40115, "Scaling Y"), item(40036, "Focus Profile"), item(40026, "Normalize(Monitor)"),
                         item(40102, "Copy profile"), item(40023, "Show"), item(40025, "Sorting"),
                         item(40037, "Delete")}),
      popup("&Options", {item(40110, "Select excluded regions"), item(40151, "Insert excluded regions"),
                         item(40034, "Admin excluded regions"), item(40158, "Playing"),
                         item(40033, "Preferences...")}),
      popup("&X space", {item(40042, "2theta"), item(40043, "Time (TOF)"), item(40017, "d-space"),
                         item(40089, "Q-space"), item(40081, "s-space"), item(40087, "Change wavelength"),
                         item(40088, "Change ddt1/dtt2")},
            40006),
      popup("&Calculations",
            {item(40100, "Summation"), item(40101, "Difference"), item(40162, "Multiply Y / Shift X / Normalize"),
             item(40123, "Average"), item(40163, "Apply Eff. Corr."),
             popup("Smoothing", {item(40020, "Fourier filtering"), item(40090, "Polynomial filtering")}, 40035),
             popup("Profile fitting",
                   {item(40095, "Enable"), item(40099, "Disabled"), item(40194, "Auto detection"),
                    item(40225, "Edit PIK-file"), item(40224, "Load PIK/NEW file"), item(40146, "Clear all"),
                    item(40150, "Start/Repeat Refinement")},
                   40024),
             popup("Peak detection",
                   {item(40096, "Enable"), item(40097, "Disabled"), item(40092, "Auto detection"),
                    item(40180, "Satellites detection"), item(40147, "Clear all"), item(40093, "Insert peak"),
                    item(40094, "Delete peak"), popup("Save peaks",
                          {item(40010, "Free Format"), item(40098, "Dicvol Format"), item(40160, "Ito Format"),
                           item(40177, "Propamon Format"), item(40191, "Treor Format")},
                          40008)},
                   40091),
             popup("Background",
                   {item(40138, "Enable"), item(40139, "Disabled"), item(40159, "Auto detection"),
                    item(40148, "Clear all"), item(40144, "Insert point"), item(40145, "Delete point"),
                    item(40002, "Save background")},
                   40120)}),
      popup("&Ext. Applications",
            {item(40128, "Open Cmd window"), item(40132, "Explorer"), item(40107, "Text editor"),
             item(40213, "Prepare a TVL file for Pairolin"), item(40135, "Run Zenthrop"), item(40117, "Run Tesmo"),
             item(40129, "Run GKesTRAV"), item(40142, "Run Morvane"), item(40134, "Run Gdensmap"),
             item(40108, "Run Zenthrop Studio"), item(40188, "Run Dicvol"), item(40192, "Run Ito"),
             item(40178, "Run Propamon"), item(40193, "Run Treor"), item(40197, "Run Harvolin"),
             item(40207, "Run Pairolin")}),
      popup("&Tools", {item(40140, "Crystalographic Calc", false), item(40154, "HKL Gen"),
                       popup("Spectral Lines",
                             {item(40220, "Enable"), item(40221, "Disabled", false), item(40216, "K-alpha1", false),
                              item(40217, "K-alpha2", false), item(40218, "K-beta", false),
                              item(40219, "L-alpha1 (W)", false), item(40222, "Settings")},
                             40215)}),
      popup("&Help",
            {popup("User's guides", {item(40082, "Zenthrop user's guide (ASCII)")}),
             popup("Zenthrop Manual", {item(40085, "PDF file"), item(40084, "HTML format")}),
             item(40086, "Zenthrop Studio user's guide"), item(40076, "Vellumar-2006 news?"),
             popup("Zenthrop news?", {item(40121, "ZTnews Text Editor"), item(40156, "ZTnews HTML")}),
             item(40130, "Vellumar-2006/Zenthrop Web Site"), item(40080, "Download Vellumar-2006"),
             item(40079, "Download Zenthrop Suite"), item(40018, "About")}),
  };
  return menu;
}

// The name and version fields get no caption here; Show_About_Box fills them by number once the
// dialog is loaded.
ui::DialogResource about_dialog() {
  ui::DialogResource d;
  d.id = kDialogAbout;
  d.caption = "About...";
  ui::ControlResource name;
  name.number = kAboutName;
  name.kind = ui::ControlKind::Text;
  // A copy of name, so it is a Text control too; only the number has to be replaced.
  ui::ControlResource version = name;
  version.number = kAboutVersion;
  ui::ControlResource credit;
  credit.number = 1232;
  credit.kind = ui::ControlKind::Label;
  credit.caption = "Profile plotting of the Zenthrop suite";
  ui::ControlResource ok;
  ok.number = ui::kButtonOk;
  ok.kind = ui::ControlKind::PushButton;
  ok.caption = "OK";
  d.controls = {name, version, credit, ok};
  return d;
}

// The kind is trimmed first so that padding blanks don't spoil the comparison. Both navigate and
// the Focus command ask this before a redraw, and answer any other kind with Program_Fault.
bool drawable_kind() {
  const std::string_view k = views::Plot().Graph_Kind.trimmed();
  return k == "single" || k == "multi" || k == "calculation";
}

// The navigation bar's change of the view, then the check of the kind.
void navigate(int command) {
  views::Plot_State& ps = views::Plot();
  // Width and height are taken before the switch changes a limit, so both ends of the window move
  // by the same amount. Computed later, the second end would use a width already altered by the
  // first.
  const float w = ps.Win_Xmax - ps.Win_Xmin;
  const float h = ps.Win_Ymax - ps.Win_Ymin;
  bool y_step = false;
  switch (command) {
    case 40133:
      // Goes to the start of the data and keeps the width: with data from 5 and a window of
      // 10..30, w is 20 and the window becomes 5..25.
      ps.Win_Xmin = ps.Data_Xmin;
      ps.Win_Xmax = ps.Data_Xmin + w;
      break;
    case 40106:
      // A step of a tenth of the width to lower X: 10..30 becomes 8..28. Nothing holds the window
      // to the data's range here, so repeated steps can pass its end.
      ps.Win_Xmin -= 0.1f * w;
      ps.Win_Xmax -= 0.1f * w;
      break;
    case 40109:
      ps.Win_Xmin += 0.1f * w;
      ps.Win_Xmax += 0.1f * w;
      break;
    case 40116: {
      // The old right limit has to be saved before it is overwritten, since the left limit moves
      // by the same distance. With data up to 100 and a window of 10..30, the right end becomes
      // 100 and the left 10 + (100 - 30) = 80, so the width stays 20.
      const float old = ps.Win_Xmax;
      ps.Win_Xmax = ps.Data_Xmax;
      ps.Win_Xmin += ps.Data_Xmax - old;
      break;
    }
    case 40118:
      // The Y steps are a twentieth of the height, half the share used for X: 0..100 becomes
      // -5..95.
      ps.Win_Ymin -= 0.05f * h;
      ps.Win_Ymax -= 0.05f * h;
      y_step = true;
      break;
    case 40119:
      ps.Win_Ymin += 0.05f * h;
      ps.Win_Ymax += 0.05f * h;
      y_step = true;
      break;
    case 40136:
      // Widens the window by a twentieth at each side: 10..30 becomes 9..31. The narrowing command
      // below is not its exact inverse, because it takes its share of the new width: 22 * 0.05 =
      // 1.1 gives 10.1..29.9.
      ps.Win_Xmin -= 0.05f * w;
      ps.Win_Xmax += 0.05f * w;
      y_step = true;
      break;
    case 40137:
      ps.Win_Xmin += 0.05f * w;
      ps.Win_Xmax -= 0.05f * w;
      y_step = true;
      break;
    // A number outside the eight navigation commands leaves before the check of the kind, so it
    // causes neither a redraw nor a fault message.
    default: return;
  }
  if (drawable_kind()) {
    views::Plot_Redraw();
  } else {
    // y_step only chooses between the two texts. The X-range commands 40136 and 40137 set it as
    // well as the two Y steps.
    Program_Fault(y_step ? "/Fault: /lvmar_win_root/ihand_winroot/035 Op. not permited"
                         : "/Fault: /lvmar_win_root/ihand_winroot/035 Op. not permitted");
  }
}

}  // namespace

// The fields can be filled only after the dialog has loaded, and are filled before it is shown. A
// failed load returns at once, so WDialogUnload is reached only when there is a dialog to unload.
void Show_About_Box() {
  if (!ui::WDialogLoad(kDialogAbout)) return;
  ui::WDialogPutString(kAboutName, kProgramName);
  // The version field holds the suite's version; no date follows it.
  tx::FixedText<30> version{std::string(tavelox::kSuiteName) + " " + std::string(tavelox::kSuiteVersion)};
  ui::WDialogPutString(kAboutVersion, version.view());
  ui::WDialogShow();
  ui::WDialogUnload();
}

namespace {

// The position in the array is the index into Recent_Files. A search is needed because the numbers
// are not consecutive: 40038 gives 0, 40067 gives 1 and 40070 gives 4. When the answer is false,
// index is left as it was.
bool is_recent_item(int command, int& index) {
  constexpr int items[] = {40038, 40067, 40068, 40069, 40070};
  for (int k = 0; k < 5; ++k) {
    if (items[k] == command) {
      index = k;
      return true;
    }
  }
  return false;
}

// A recent entry opened by its extension.
void open_recent(int index) {
  // The entry is copied into a string of its own, so the name does not depend on the recent-files
  // table while the file is being opened.
  const std::string name(Shell().Recent_Files[static_cast<std::size_t>(index)].trimmed());
  // Both "-" and a blank entry stand for an unused slot; choosing one opens nothing and leaves the
  // plot alone.
  if (name == "-" || name.empty()) return;
  Open_File_By_Extension(name);
  Rebuild_In_2D();
}

// An "&X space" conversion: its message shown when it fails (a
// "Cancelled" too), the plot rebuilt in either case.
void convert_to(std::string_view target) {
  // The flag starts as true, so a conversion counts as failed until Convert_Xspace clears it.
  bool error = true;
  std::string message;
  views::Convert_Xspace(target, error, message);
  if (error) Error_Stop_Message(message);
  views::Plot_ReMake();
}

// A dialog's message shown unless the user gave up.
void show_unless_cancelled(const std::string& message) {
  // Trailing blanks are cut from a copy, so "Cancelled   " is recognised as "Cancelled" while the
  // message shown keeps its own form. For an all-blank message find_last_not_of returns npos, the
  // erase starts at 0, and the empty result shows nothing.
  std::string m = message;
  m.erase(m.find_last_not_of(' ') == std::string::npos ? 0 : m.find_last_not_of(' ') + 1);
  if (!m.empty() && m != "Cancelled") Error_Stop_Message(message);
}

// Offset/Align (0), Scaling X (1), Scaling Y (2): the chosen profiles are
// changed by the dialog, or the mouse takes over in mode 3, 5 or 4.
void selection_command(int which) {
  bool manual = true;
  // Starting at -1 makes the command end as not done unless the dialog reports 0.
  int status = -1;
  std::string message;
  std::vector<int> selected;
  Selection_Dialog(which, manual, selected, status, message);
  // On a non-zero status no mouse mode is entered, but the plot is still redrawn after the dialog.
  if (status != 0) {
    show_unless_cancelled(message);
    views::Plot_Redraw();
    return;
  }
  if (manual) {
    // The choice is handed to the mouse code through shared state: the list says which profiles,
    // MoveMode says what to do with them. The modes do not follow the order of which: 0 gives 3, 1
    // gives 5 and 2 gives 4.
    Mouse().Selected_Profiles = selected;
    Shell().MoveMode = which == 0 ? 3 : which == 1 ? 5 : 4;
    if (which == 1) Put_Status_Text(1, "Select pivot reference point to scaling X");
    if (which == 2) Put_Status_Text(1, "Select pivot reference point to scaling Y");
    // The text just put is read back, so the shell's own record of that status field agrees with
    // what the bar holds. Offset/Align puts no text and so leaves the record alone.
    if (which != 0) Shell().Status_Parts[1] = Status_Text(1);
    return;
  }
  views::Plot_Redraw();
}

// Recent files are tested first, because their numbers have no case in the switch and would
// otherwise fall to the launch commands. The cases differ in what follows the action: Plot_ReMake
// after loading or changing data, Plot_Redraw where the view is simply drawn again, and nothing
// where the called function is left to finish the work.
void command(int c) {
  Program_State& p = Program();
  views::Plot_State& ps = views::Plot();
  Shell_State& s = Shell();
  int recent = 0;
  if (is_recent_item(c, recent)) return open_recent(recent);
  switch (c) {
    case 40016: {
      ui::FileSelector sel;
      sel.filter = "Input PRF File (*.prf)|*.prf;*.xrf|";
      sel.title = "Select PRF files to open";
      sel.flags = ui::kSelectorChangeDirectory;
      const std::optional<std::string> chosen = ui::WSelectFile(sel);
      // A cancelled selector gives no value and nothing is opened; the plot is rebuilt in either
      // case.
      if (chosen) Open_Prf_File(*chosen);
      views::Plot_ReMake();
      break;
    }
    case 40014:
      Open_Data_Files("");
      views::Plot_ReMake();
      break;
    case 40015:
      Load_Buffer_File("");
      views::Plot_ReMake();
      break;
    case 40157: {
      ui::FileSelector sel;
      sel.filter = "Input RawData File (*.nq1,*.nq4,*.nq1o)|*.nq1;*.nq4|";
      sel.title = "Select RawData file to open";
      sel.flags = ui::kSelectorChangeDirectory;
      const std::optional<std::string> chosen = ui::WSelectFile(sel);
      if (chosen) Open_NBZ_Raw_Files(*chosen);
      views::Plot_ReMake();
      break;
    }
    case 40211:
      Open_Numors_By_Range();
      Rebuild_In_2D();
      break;
    case 40212:
      Open_Numor_Files();
      Rebuild_In_2D();
      break;
    case 40210: View_Numor_Headers(); break;
    case 40208: Export_Free_Format_Pattern(); break;
    case 40209: Export_XYS_Pattern(); break;
    case 40009: Save_Buffer_File(); break;
    case 40044: views::Save_Plot_Graphics(p.OS_Code); break;
    case 40122: views::Print_Plot(p.OS_Code); break;
    case 40019:
      // The profiles are dropped and the graph kind is cleared before the title screen is drawn,
      // so no graph of the old data remains current.
      Reset_Loaded_Profiles();
      Set_Graph_None();
      views::Plot_Title_Screen();
      break;
    case 40005: Exit_Program(); break;
    case 40021:
      // The Y limits are worked out before the redraw, which is to show the plot with them.
      views::Calc_Graph_Y_Limits();
      if (drawable_kind()) {
        views::Plot_Redraw();
      } else {
        Program_Fault("Fault: lvmar_win_root/ihand_win_root/017 focus no permited");
      }
      break;
    case 40111:
      // The setting lives in three places: the shell's flag, the plot's flag and the menu's check
      // mark. The shell's flag is toggled and the other two are set from it, so they cannot drift
      // apart here.
      s.Target_At_Centre = !s.Target_At_Centre;
      ps.Centre_Target = s.Target_At_Centre;
      views::Set_Menu_Check(40111, s.Target_At_Centre);
      views::Plot_Redraw();
      break;
    case 40027:
      // The graph kind is set before drawing. The current window limits are passed on, so a zoomed
      // view keeps its range when it is drawn in 2D.
      Set_Graph_Multi();
      views::plot_graph2d(pt::Profile_Table().nperfiles, ps.Win_Xmin, ps.Win_Xmax, ps.Win_Ymin, ps.Win_Ymax);
      break;
    case 40102:
      Copy_Profile_One();
      views::Plot_ReMake();
      break;
    case 40110:
      // From here the mouse works in mode 2. The menu entry is disabled so that the mode cannot be
      // started again from the menu while it is active.
      s.MoveMode = 2;
      views::Set_Menu_Enabled(40110, false);
      break;
    case 40042:
    case 40043:
      // Either flag is enough to refuse. Only 2theta and TOF are guarded this way; the d, q and s
      // conversions below go straight to convert_to. The break also skips the rebuild, so a
      // refused request changes nothing.
      if (s.Mixed_Xspaces || ps.Xspace_Mixed) {
        Error_Stop_Message("Profiles with diferent scat_var were loaded.\rUnable to converter xspace to scar_var of origin.");
        break;
      }
      convert_to(c == 40042 ? "2theta" : "TOF");
      break;
    case 40017: convert_to("d-space"); break;
    case 40089: convert_to("q-space"); break;
    case 40081: convert_to("s-space"); break;
    case 40087: {
      bool cancelled = false;
      views::Edit_Wavelengths_Grid(cancelled);
      break;
    }
    case 40088: {
      bool cancelled = false;
      views::Edit_Dtt_Grid(cancelled);
      break;
    }
    // These eight numbers have to match the cases in navigate, which ignores a number it does not
    // know.
    case 40133:
    case 40106:
    case 40109:
    case 40116:
    case 40118:
    case 40119:
    case 40136:
    case 40137: navigate(c); break;
    case 40105:
      // This command and 40113 are opposites, and each enables the other's entry while disabling
      // its own. Cursor shape, Arrow_Cursor, the two entries and MoveMode (1 here, 0 there) have
      // to change together, or the pointer would show a mode that the mouse is not in.
      ui::set_cursor(ui::CursorShape::SizeAll);
      s.Arrow_Cursor = false;
      views::Set_Menu_Enabled(40113, true);
      views::Set_Menu_Enabled(40105, false);
      s.MoveMode = 1;
      break;
    case 40113:
      ui::set_cursor(ui::CursorShape::Arrow);
      s.Arrow_Cursor = true;
      views::Set_Menu_Enabled(40113, false);
      views::Set_Menu_Enabled(40105, true);
      s.MoveMode = 0;
      break;
    case 40149: selection_command(0); break;
    case 40124: selection_command(1); break;
    case 40115: selection_command(2); break;
    case 40141: {
      int status = -1;
      std::string message;
      Shift_Profiles_Dialog(status, message);
      show_unless_cancelled(message);
      // The rebuild follows whatever the dialog's status was, unlike Normalize below, which
      // rebuilds only on status 0.
      views::Plot_ReMake();
      break;
    }
    case 40037:
      Delete_Profiles_Dialog();
      views::Plot_ReMake();
      break;
    case 40025:
      Sort_Profiles_Dialog();
      views::Plot_Redraw();
      break;
    case 40026: {
      int status = -1;
      std::string message;
      Normalize_Monitor_Dialog(status, message);
      show_unless_cancelled(message);
      if (status == 0) views::Plot_ReMake();
      break;
    }
    case 40036: {
      int status = -1;
      std::string message;
      Focus_Dialog(status, message);
      show_unless_cancelled(message);
      views::Plot_Redraw();
      break;
    }
    case 40023: ShowProfile_Config(); break;
    case 40034: Admin_Excluded_Regions(); break;
    case 40033: Preferences_Dialog(); break;
    case 40030: Open_Win_QVPRF(); break;
    case kQvChooseDirectory:
    case kQvPrevious:
    case kQvNext:
    case kQvToMain:
    case kQvClose: Quick_View_Command(c); break;
    case 40158: Play_Profiles_Dialog(); break;
    case 40151: {
      int status = -1;
      std::string message;
      Insert_Excluded_Region(0.0f, 0.0f, status, message);
      if (status != 0) show_unless_cancelled(message);
      views::Plot_Redraw();
      break;
    }
    case 40222: Spectral_Lines_Dialog(); break;
    case 40018: Show_About_Box(); break;
    case 40154: views::HKLGen_Command(); break;
    case 40169: views::detector::Detector_Window_Main(); break;
    default:
      // The groups are asked in turn, and the first to return true has taken the number, so the
      // later ones never see it. Launch_Command gets what is left. A new number must therefore not
      // be claimed by two groups, or the earlier one wins.
      if (!Multi_Graph_Command(c) && !Peak_File_Command(c) && !Calculation_Command(c)) Launch_Command(c);
      break;
  }
}

void mouse(const ui::Message& m) { Route_Mouse_Message(m); }

}  // namespace

// The whole table is gathered locally and handed over once. A dialog whose resources are not
// appended here is missing from that table, so a module with new dialogs needs its own line.
// Program().OS_Code has to be set beforehand, because the views' dialogs are built from it.
void Install_Program_Resources() {
  ui::ResourceTable table;
  table.menus.push_back(main_menu());
  table.dialogs.push_back(about_dialog());
  for (ui::DialogResource& d : views::Views_Dialog_Resources(Program().OS_Code)) table.dialogs.push_back(std::move(d));
  for (ui::DialogResource& d : views::Admission_Dialog_Resources()) table.dialogs.push_back(std::move(d));
  for (ui::DialogResource& d : views::Grid_Dialog_Resources()) table.dialogs.push_back(std::move(d));
  for (ui::DialogResource& d : views::HKLGen_Dialog_Resources()) table.dialogs.push_back(std::move(d));
  for (ui::DialogResource& d : Files_Dialog_Resources()) table.dialogs.push_back(std::move(d));
  for (ui::DialogResource& d : Operations_Dialog_Resources()) table.dialogs.push_back(std::move(d));
  for (ui::DialogResource& d : Profile_Dialog_Resources()) table.dialogs.push_back(std::move(d));
  for (ui::DialogResource& d : Spectral_Dialog_Resources()) table.dialogs.push_back(std::move(d));
  for (ui::DialogResource& d : Preferences_Dialog_Resources()) table.dialogs.push_back(std::move(d));
  for (ui::DialogResource& d : Quick_View_Dialog_Resources()) table.dialogs.push_back(std::move(d));
  for (ui::DialogResource& d : Launch_Dialog_Resources()) table.dialogs.push_back(std::move(d));
  for (ui::DialogResource& d : Peak_File_Dialog_Resources()) table.dialogs.push_back(std::move(d));
  for (ui::DialogResource& d : PDF_Structure_Dialog_Resources()) table.dialogs.push_back(std::move(d));
  for (ui::DialogResource& d : profile_tools::Peak_Fit_Dialog_Resources()) table.dialogs.push_back(std::move(d));
  for (ui::DialogResource& d : profile_tools::Profile_Search_Dialog_Resources()) table.dialogs.push_back(std::move(d));
  for (ui::DialogResource& d : profile_tools::Profile_Operations_Dialog_Resources())
    table.dialogs.push_back(std::move(d));
  for (ui::DialogResource& d : views::detector::Detector_Dialog_Resources()) table.dialogs.push_back(std::move(d));
  for (ui::DialogResource& d : Multi_Dialog_Resources()) table.dialogs.push_back(std::move(d));
  for (ui::MenuResource& m : Multi_Menu_Resources()) table.menus.push_back(std::move(m));
  // The table is moved away, so menus and dialogs must be appended above this line.
  ui::set_resources(std::move(table));
  // The detector window hands the main window back through the shell.
  views::detector::Detector_Hooks hooks = views::detector::Detector_Hook_Table();
  // The hooks start as a copy of the present table, so replacing two entries and setting the copy
  // again keeps the others as they were.
  hooks.show_recent_files_menu = &Show_Recent_Files_Menu;
  hooks.set_graph_none = &Set_Graph_None;
  views::detector::Set_Detector_Hooks(hooks);
  // The multi-pattern graphs, the model window and the generic window.
  Install_Multi_Pattern_Hooks();
}

// Menu numbers arrive in m.value. Expose only repaints, while Resize first records the new size
// and then redraws; types without a case are ignored.
void ihand_winroot(const ui::Message& m) {
  switch (m.type) {
    case ui::MessageType::MenuSelect: command(m.value); break;
    case ui::MessageType::MouseButtonDown:
    case ui::MessageType::MouseButtonUp:
    case ui::MessageType::MouseMove: mouse(m); break;
    case ui::MessageType::Expose: views::Plot_Repaint(); break;
    case ui::MessageType::Resize: {
      views::Plot_State& ps = views::Plot();
      const ui::WindowSize size = ui::window_size(ps.Window);
      // A size with a zero side is not stored, so the last usable size stays: after 800 x 600, a
      // report of 0 x 0 leaves 800 x 600 in place for the redraw.
      if (size.width > 0 && size.height > 0) {
        ps.Pixel_Width = size.width;
        ps.Pixel_Height = size.height;
      }
      views::Plot_Redraw();
      break;
    }
    case ui::MessageType::CloseRequest:
      // A close request ends the program only when it names the main window; one for another
      // window is ignored here.
      if (m.window == ui::kMainWindow) Exit_Program();
      break;
    default: break;
  }
}

void Editor_Window_Handler(const ui::Message& m) {
  // Editor_Window is 0 when no editor is recorded, and the fixed number then stands in, so that
  // the calls below still name a window.
  const int w = Launchers().Editor_Window > 0 ? Launchers().Editor_Window : kEditorWindowId;
  ui::WindowSelect(w);
  // The Cancel button and the window's own close request end the same way. Resetting Editor_Window
  // to 0 records that the editor is gone, so a stale number is not used again.
  if ((m.type == ui::kMessagePushButton && m.value == ui::kButtonCancel) || m.type == ui::MessageType::CloseRequest) {
    ui::message_backend().close_child_window(w);
    Launchers().Editor_Window = 0;
  }
}

void Clipboard_Handler(const ui::Message& m) {
  if ((m.type == ui::kMessagePushButton && m.value == kClipboardClose) || m.type == ui::MessageType::CloseRequest) {
    ui::close_modeless_dialog(kClipboardDialog);
    // The flag has to be cleared along with the dialog, or the shell would go on taking the
    // clipboard window as open.
    Shell().Clipboard_Open = false;
  } else if (m.type == ui::kMessagePushButton && m.value == kClipboardClear) {
    // The dialog is looked up at the time of the click and skipped if it is not found. Clearing
    // writes a single blank into the text field.
    if (ui::Dialog* d = ui::modeless_dialog(kClipboardDialog)) d->put_string(kClipboardText, " ");
  }
}

}  // namespace plot::shell
