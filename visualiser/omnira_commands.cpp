// Omnira's commands: the menu items, the tool-bar buttons and the
// accelerators, the two view rebuilders, the input-file selection, the
// print and export of the view shown and the About box.
#include <algorithm>
#include <cmath>
#include <string>

#include "foundations/core_version.h"
#include "foundations/messages.h"
#include "foundations/strings_text.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_message_box.h"
#include "platform/ui/ui_services.h"
#include "visualiser/omnira.h"
#include "visualiser/omnira_internal.h"

namespace tavelox::visualiser::omnira {

namespace ui = platform::ui;
namespace gfx = platform::gfx;

namespace {

// Rebuilds the node list from the stored basis and d_min, then fits and draws. When the build
// fails it does neither, so the picture already on screen stays.
void rebuild_from_basis() {
  const Omnira_State& s = State();
  if (Build_Plane(s.Plane_Basis[0], s.Plane_Basis[1], Visualiser_Job().D_Min)) {
    Fit_View_To_Window();
    Draw_Reciprocal_Plane();
  }
}

// Gives the 3-D view an off-screen picture of the window's present size. The old one is destroyed
// first, since overwriting its handle would leak it; a handle of 0 means there is none.
void new_bitmap() {
  Omnira_State& s = State();
  if (s.Plot_Bitmap > 0) gfx::WBitmapDestroy(s.Plot_Bitmap);
  const ui::WindowSize w = ui::window_size(detail::Draw_Window());
  s.Plot_Bitmap = gfx::WBitmapCreate(w.width, w.height);
}

// Only switches the display on, never off: with NRef at 0 the flag and the menu tick keep the
// values they had.
void intensities_on_when_reflections() {
  Omnira_State& s = State();
  if (Visualiser_Job().Reflections.NRef > 0) {
    s.Show_Intensities = true;
    Set_Menu_Checked(kShowIntensities, true);
  }
}

// The points of the 3-D view from what the input gave: the planes, the
// measured angles or the reflections; false when the build failed.
bool build_points(bool with_matrix) {
  Visualiser_Job_Data& job = Visualiser_Job();
  const Omnira_State& s = State();
  // Cleared first because the builders report failure through this shared flag; an error left by
  // an earlier step would otherwise count against this build.
  job.Read_Error = false;
  job.Value_Kind = s.Intensity_Mode;
  // An empty optional asks for the points unrotated, as on the first display of a file; a rebuild
  // passes the current view matrix instead.
  const std::optional<Mat3<float>> m = with_matrix ? std::optional<Mat3<float>>(s.View_Matrix) : std::nullopt;
  // The order decides when several kinds of data are loaded: planes win over measured angles, and
  // angles over the plain lattice.
  if (job.ED_Planes_Loaded) {
    ED_Plane_Set& set = ED_Planes();
    ED_Plane_Nodes(set.Plane, set.Num_Planes, job.D_Min, m);
  } else if (job.Angles_Loaded) {
    Angles_To_Spots(m);
  } else {
    // This branch takes no matrix, so with_matrix has no effect on it.
    Lattice_Nodes_And_Spots();
  }
  return !job.Read_Error;
}

// The basis spans the plane normal to the chosen axis: view B gives (1,0,0) and (0,0,1) with
// View_Axis 2, view C gives (1,0,0) and (0,1,0) with View_Axis 3. Nodes are not rebuilt here; the
// caller must do that before drawing.
void set_view_direction(int command) {
  Omnira_State& s = State();
  s.Plane_Basis[0] = command == kViewA ? Vec3<float>{0, 1, 0} : Vec3<float>{1, 0, 0};
  s.Plane_Basis[1] = command == kViewC ? Vec3<float>{0, 1, 0} : Vec3<float>{0, 0, 1};
  s.View_Axis = command == kViewA ? 1 : command == kViewB ? 2 : 3;
  for (int c : {kViewA, kViewB, kViewC}) Set_Menu_Checked(c, c == command);
  Set_Menu_Checked(kViewUser, false);
  // The user-defined zone disables these three commands, so coming back to a principal axis has to
  // enable them again.
  for (int c : {kLayerUp, kLayerDown, kPlotCell}) Set_Menu_Enabled(c, true);
}

// Deriving all four flags from one command keeps exactly one mode active, provided the command is
// one of the four listed below.
void set_mouse_mode(int command) {
  Omnira_State& s = State();
  s.Rotate_XY_Mode = command == kRotateXY;
  s.Rotate_Z_Mode = command == kRotateZ;
  s.Translate_Mode = command == kTranslate;
  s.Zoom_Mode = command == kZoom;
  for (int c : {kRotateXY, kRotateZ, kTranslate, kZoom}) Set_Menu_Checked(c, c == command);
}

// Reads the mirrored menu state with find, so that asking about a command never set adds no entry;
// such a command counts as unchecked.
bool checked(int command) {
  const auto& m = State().Menu_Checked;
  const auto it = m.find(command);
  return it != m.end() && it->second;
}

// With both views off, as on the title screen, nothing is drawn.
void redraw_shown() {
  const Omnira_State& s = State();
  if (s.Plane_View_On) Draw_Reciprocal_Plane();
  if (s.Space_View_On) Draw_Lattice_3D();
}

void open_file() {
  // A cancelled selector reads nothing and leaves the file shown as the
  // input; a file that fails to read leaves it too, with its folder (the
  // selector made the chosen file's folder current, and the name is bare).
  const std::string shown = State().Input_File;
  // Taken before the selector runs, because the selector may change the current directory.
  const std::string folder = platform::os::current_directory();
  Select_Input_File();
  if (State().Input_File.empty()) {
    State().Input_File = shown;
    return;
  }
  Open_Input_File(State().Input_File);
  // After a successful read the chosen folder stays current, since the stored name carries no path
  // and is resolved against it.
  if (Visualiser_Job().Read_Error) platform::os::change_directory(folder);
}

void edit_file(const std::string& name) {
  // A blank name starts no editor. This covers a cancelled file selector, which hands over an
  // empty string.
  if (detail::trim(name).empty()) return;
  ui::run_text_editor(detail::trim(name));
}

}  // namespace

void Open_Input_File(const std::string& name) {
  Omnira_State& s = State();
  Visualiser_Job_Data& job = Visualiser_Job();
  // The job's own name is saved, not the state's, because the selector has already overwritten the
  // latter by the time this runs.
  const std::string shown = job.Input_File;
  s.Input_File = name;
  job.Input_File = s.Input_File;
  Read_Visualiser_Input();
  // Done before the error test, so the reflection index is dropped whether or not the read
  // succeeded.
  detail::Invalidate_Reflection_Index();
  if (job.Read_Error) {
    // The job is left as it was (the reader's rule), and so is its file's
    // name: editing or exporting goes on with the file shown.
    s.Input_File = job.Input_File = shown;
    return;
  }
  job.Value_Kind = s.Intensity_Mode;
  // A geometry code of -1 opens in the plane view with the 2-D and 3-D items both enabled. Any
  // other code goes straight to the 3-D view below, with the 2-D item disabled.
  if (job.Diffractometer_Geometry == -1) {
    for (int c : {kClose, kPrint, kView2D, kView3D}) Set_Menu_Enabled(c, true);
    Set_Menu_Checked(kView2D, true);
    Set_Menu_Checked(kView3D, false);
    Show_Second_Tool_Bar(kPlaneToolBar);
    Set_Menu_Checked(kViewC, true);
    Set_Menu_Enabled(kEdAngles, false);
    Show_Cell_Status(job.Cell[0]);
    Show_Space_Group_Status(job.SpG);
    s.Plane_View_On = true;
    s.Space_View_On = false;
    s.Plane_Basis = {Vec3<float>{1, 0, 0}, Vec3<float>{0, 1, 0}};
    s.View_Axis = 3;
    if (!Build_Plane(s.Plane_Basis[0], s.Plane_Basis[1], job.D_Min)) return;
    Reflection_Index_Ranges();
    const auto& v = View_Data();
    // Layer up and layer down are clamped to these limits, one pair per axis, and stepping begins
    // at Index_Start.
    s.Layer_Limits = {v.Index_Min, v.Index_Max};
    s.Layer_Index = v.Index_Start;
    Fit_View_To_Window();
    if (job.Reflections.NRef > 0) {
      s.Show_Intensities = true;
      Set_Menu_Checked(kShowIntensities, true);
      Set_Menu_Checked(kIObs, true);
    }
    Draw_Reciprocal_Plane();
    return;
  }
  Set_Menu_Enabled(kClose, true);
  Set_Menu_Enabled(kPrint, true);
  Set_Menu_Enabled(kView2D, false);
  Set_Menu_Enabled(kView3D, true);
  Set_Menu_Checked(kView3D, true);
  s.Plane_View_On = false;
  s.Space_View_On = true;
  Show_Second_Tool_Bar(kSpaceToolBar);
  // The 3-D view needs one active mouse mode from the start; rotation about X and Y is the one
  // chosen.
  s.Rotate_XY_Mode = true;
  Set_Menu_Checked(kRotateXY, true);
  Show_Cell_Status(job.Cell[0]);
  Show_Space_Group_Status(job.SpG);
  if (job.ED_Planes_Loaded) {
    Set_Menu_Enabled(kEdAngles, true);
    s.Show_Intensities = true;
  }
  // No matrix is passed: a newly opened file starts from unrotated points.
  if (!build_points(false)) return;
  Cell_Axes_In_View();
  Fit_View_To_Window();
  // The picture must exist before Draw_Lattice_3D, which draws into it.
  new_bitmap();
  intensities_on_when_reflections();
  Draw_Lattice_3D();
}

namespace {

void close_file() {
  Omnira_State& s = State();
  // The names are cleared by hand because the state reset keeps files and directories.
  s.Input_File.clear();
  s.Export_File_Base.clear();
  Visualiser_Job().Input_File.clear();
  Set_Menu_Enabled(kClose, false);
  Set_Menu_Enabled(kPrint, false);
  for (int c : {kView2D, kView3D}) {
    Set_Menu_Checked(c, false);
    Set_Menu_Enabled(c, false);
  }
  Show_Second_Tool_Bar(0);
  // Status parts are numbered from 1 and the mirror array from 0, so part 2 is entry 1. Mirror and
  // bar are cleared together to stay in step.
  for (int p : {2, 4, 6}) {
    s.Status_Parts[static_cast<std::size_t>(p - 1)].clear();
    ui::WStatusBarPutText(kStatusBar, p, "");
  }
  // The bitmap is released while its handle is still at hand; resetting the state first could lose
  // the number needed to destroy it.
  if (s.Plot_Bitmap > 0) gfx::WBitmapDestroy(s.Plot_Bitmap);
  s.Plot_Bitmap = 0;
  Clear_Plot_Area();
  Reset_Visualiser_State();
  Draw_Title_Screen();
}

}  // namespace

// Computes nodes only: it neither stores the basis nor draws. The result comes back through
// Read_Error, cleared here so that an older failure is not reported again.
bool Build_Plane(const Vec3<float>& u1, const Vec3<float>& u2, float d_min) {
  Visualiser_Job_Data& job = Visualiser_Job();
  job.Read_Error = false;
  Plane_Section_Nodes(u1, u2, d_min);
  return !job.Read_Error;
}

void Rebuild_Plane_View() { rebuild_from_basis(); }

void Rebuild_Space_View() {
  // The matrix is set before the points are built, because build_points reads it from the state
  // for planes and measured angles.
  Set_View_Matrix();
  if (!build_points(Visualiser_Job().ED_Planes_Loaded || Visualiser_Job().Angles_Loaded)) return;
  Fit_View_To_Window();
  new_bitmap();
  Draw_Lattice_3D();
}

void Select_Input_File() {
  Omnira_State& s = State();
  ui::FileSelector f;
  f.mode = ui::SelectorMode::Open;
  f.filter = "Omnira File|*.tvl|";
  f.title = "Omnira Files";
  f.initial_name = platform::os::current_directory() + s.Path_Separator + "*.tvl";
  f.flags = ui::kSelectorChangeDirectory | ui::kSelectorMustExist;
  // An empty name is how the caller recognises a cancelled selection, so the old one must go
  // before the selector opens.
  s.Input_File.clear();
  const std::optional<std::string> chosen = ui::WSelectFile(f);
  if (!chosen) return;
  const std::size_t p = chosen->find_last_of(s.Path_Separator);
  // Only the part after the last separator is kept: /data/run/a.tvl becomes a.tvl. That works
  // because the selector was told to make the file's folder current.
  s.Input_File = p == std::string::npos ? *chosen : chosen->substr(p + 1);
}

void Show_About_Box() {
  if (!ui::WDialogLoad(kDialogAbout)) return;
  ui::WDialogPutString(1180, program_version_text("Omnira"));
  ui::WDialogPutString(1181, "");
  ui::WDialogPutString(1179, "");
  ui::WDialogShow();
  ui::WDialogUnload();
}

// Picks a device and a file name, opens a hard copy, draws the shown view again into it and closes
// it. Returns true only when the closing call succeeds; a cancel, a refused name or a device error
// gives false.
bool Export_View(int command) {
  Omnira_State& s = State();
  if (command == kExportEmf) {
    ui::WMessageBox(ui::kButtonsOk, ui::kIconInformation, 1,
                    "The Windows metafile is not offered: export the plot as PostScript, SVG or PNG.", "Export Plot");
    return false;
  }
  int device = gfx::kHardCopyPrinter;
  std::string name;
  if (command != kPrint) {
    const std::string ext = command == kExportPs ? ".ps" : command == detail::kExportSvg ? ".svg" : ".png";
    device = command == kExportPs ? gfx::kHardCopyPostScript
             : command == detail::kExportSvg ? gfx::kHardCopySvg
                                            : gfx::kHardCopyBitmap;
    // The proposed name comes from the last export, or failing that from the input file without
    // its extension: crystal.tvl offers crystal.ps. A point at position 0 is not cut, which would
    // leave an empty name.
    std::string base = detail::trim(s.Export_File_Base);
    if (base.empty()) {
      base = detail::trim(s.Input_File);
      const std::size_t dot = tavelox::strings::Extension_Point(base);
      if (dot != std::string::npos && dot > 0) base.erase(dot);
    }
    ui::FileSelector f;
    f.mode = ui::SelectorMode::Save;
    f.filter = command == kExportPs ? "PostScript File|*.ps|" : command == detail::kExportSvg ? "SVG File|*.svg|"
                                                                                           : "PNG File|*.png|";
    f.title = "Export Plot";
    f.initial_name = base.empty() ? std::string() : base + ext;
    const std::optional<std::string> chosen = ui::WSelectFile(f);
    if (!chosen) return false;
    name = detail::trim(*chosen);
    // A blank name would write the bare extension over an old file.
    const std::size_t sep = name.find_last_of(s.Path_Separator);
    const std::string leaf = sep == std::string::npos ? name : name.substr(sep + 1);
    if (leaf.empty() || leaf == ext) {
      ui::WMessageBox(ui::kButtonsOk, ui::kIconExclamation, 1, "No file name given: the plot is not exported.",
                      "Export Plot");
      return false;
    }
    // Adds the extension unless the name already ends in it: plot becomes plot.ps, while plot.ps
    // stays. The comparison is case-sensitive, so plot.PS becomes plot.PS.ps. The size test comes
    // first because the unsigned subtraction would wrap for a shorter name.
    if (name.size() < ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) name += ext;
    // Stored without extension so that the next export, perhaps in another format, proposes the
    // same base. Printing leaves it alone.
    s.Export_File_Base = name.substr(0, name.size() - ext.size());
  } else {
    // In a folder of the run that no one else can have prepared (a name
    // foreseen in the shared temporary folder could be another user's link).
    const std::string folder = platform::os::make_run_temporary_folder("omnira_print");
    if (folder.empty()) {
      ui::WMessageBox(ui::kButtonsOk, ui::kIconExclamation, 1,
                      "Cannot make a folder for the PostScript file in " + platform::os::temporary_folder(), "Print");
      return false;
    }
    name = folder + "/omnira_print.ps";
  }
  if (!gfx::IGrHardCopySelect(device)) return false;
  gfx::IGrHardCopyFileName(name);
  gfx::IGrSelect(gfx::kTargetWindow, detail::Draw_Window());
  // Opens the hard copy; the drawing between this call and the closing one with "S" is what the
  // file receives, so the view has to be drawn again in between.
  if (!gfx::IGrHardCopy("")) {
    ui::WMessageBox(ui::kButtonsOk, ui::kIconExclamation, 1, gfx::last_hard_copy().message, "Export Plot");
    return false;
  }
  if (s.Plane_View_On) {
    Draw_Reciprocal_Plane();
  } else if (s.Space_View_On) {
    // The 3-D picture is drawn with the canvas variant, which changes no target itself. The
    // picture is therefore selected here and the window selected again afterwards, before the hard
    // copy is closed.
    gfx::IGrSelect(gfx::kTargetPicture, s.Plot_Bitmap);
    Draw_Lattice_3D_On_Canvas();
    gfx::IGrSelect(gfx::kTargetWindow, detail::Draw_Window());
  } else {
    Draw_Title_Screen();
  }
  const bool ok = gfx::IGrHardCopy("S");
  // A message can accompany success as well as failure; the icon tells the two apart.
  if (!ok || !gfx::last_hard_copy().message.empty()) {
    const std::string& m = gfx::last_hard_copy().message;
    if (!m.empty()) ui::WMessageBox(ui::kButtonsOk, ok ? ui::kIconInformation : ui::kIconExclamation, 1, m,
                                    command == kPrint ? "Print" : "Export Plot");
  }
  if (ok) s.Last_Export = name;
  return ok;
}

void Menu_Command(int command) {
  Omnira_State& s = State();
  Visualiser_Job_Data& job = Visualiser_Job();
  // Cleared on each command, so a quit request stands only when this very call is kExit.
  s.Quit_Requested = 0;
  switch (command) {
    case kOpen:
      open_file();
      return;
    case kClose:
      close_file();
      return;
    case kPrint:
    case kExportPs:
    case kExportEmf:
    case detail::kExportSvg:
    case detail::kExportPng:
      Export_View(command);
      return;
    case kEditInput:
      edit_file(s.Input_File);
      return;
    case kEditFile: {
      ui::FileSelector f;
      f.filter = "All files|*.*|";
      f.title = "Editing-a-File";
      f.initial_name = s.Editor_File;
      const std::optional<std::string> chosen = ui::WSelectFile(f);
      // Cancelling also forgets the remembered name, and edit_file then does nothing with the
      // empty string.
      s.Editor_File = chosen ? *chosen : std::string();
      edit_file(s.Editor_File);
      return;
    }
    case kExit:
      s.Quit_Requested = 1;
      return;
    case kViewA:
    case kViewB:
    case kViewC:
      // The current direction is already on screen, so choosing it again costs no rebuild.
      if (checked(command)) return;
      set_view_direction(command);
      rebuild_from_basis();
      return;
    case kViewUser: {
      // Choosing the user view a second time switches it off and falls back to view C.
      if (checked(kViewUser)) {
        set_view_direction(kViewC);
        if (!Build_Plane(s.Plane_Basis[0], s.Plane_Basis[1], job.D_Min)) return;
      } else {
        for (int c : {kViewA, kViewB, kViewC, kPlotCell}) Set_Menu_Checked(c, false);
        Set_Menu_Checked(kViewUser, true);
        Set_Menu_Enabled(kLayerUp, false);
        Set_Menu_Enabled(kLayerDown, false);
        if (s.Plot_Cell[0]) s.Plot_Cell[0] = false;
        Set_Menu_Enabled(kPlotCell, false);
        // The dialog returns true when no zone axis was accepted. The nodes are then left as they
        // were, and the fit and redraw below show the previous plane.
        const bool cancelled = Zone_Axis_Dialog();
        if (!cancelled) {
          const Vec3<float> u1{static_cast<float>(s.Zone_Basis[0][0]), static_cast<float>(s.Zone_Basis[0][1]),
                               static_cast<float>(s.Zone_Basis[0][2])};
          const Vec3<float> u2{static_cast<float>(s.Zone_Basis[1][0]), static_cast<float>(s.Zone_Basis[1][1]),
                               static_cast<float>(s.Zone_Basis[1][2])};
          if (!Build_Plane(u1, u2, job.D_Min)) return;
        }
      }
      Fit_View_To_Window();
      Draw_Reciprocal_Plane();
      return;
    }
    case kLayerUp:
    case kLayerDown:
      // Layers exist only along the three principal axes. Axis 0 (none chosen yet) and 4 (user
      // zone) skip the step, which also keeps the array index in range.
      if (s.View_Axis >= 1 && s.View_Axis <= 3) {
        const auto a = static_cast<std::size_t>(s.View_Axis - 1);
        int& layer = s.Layer_Index[a];
        // Stepping stops at the limits instead of wrapping: with limits -5 and 5, layer up at 5
        // stays at 5.
        layer = command == kLayerUp ? std::min(layer + 1, s.Layer_Limits[1][a]) : std::max(layer - 1, s.Layer_Limits[0][a]);
      }
      Draw_Reciprocal_Plane();
      return;
    case kShowIntensities:
      s.Show_Intensities = !s.Show_Intensities;
      Set_Menu_Checked(kShowIntensities, s.Show_Intensities);
      redraw_shown();
      return;
    case kShowAbsences:
      s.Show_Absences = !s.Show_Absences;
      Set_Menu_Checked(kShowAbsences, s.Show_Absences);
      // Absence rings and resolution circles redraw the plane view alone; the flag is still kept
      // for when that view is shown next.
      if (s.Plane_View_On) Draw_Reciprocal_Plane();
      return;
    case kShowCircles:
      s.Show_Circles = !s.Show_Circles;
      Set_Menu_Checked(kShowCircles, s.Show_Circles);
      if (s.Plane_View_On) Draw_Reciprocal_Plane();
      return;
    case kPlotCell:
      if (!checked(kPlotCell)) {
        Set_Menu_Checked(kPlotCell, true);
        s.Show_Cells = true;
        // In the 3-D view the cells are chosen one by one, so the first is preselected before the
        // dialog opens, which copies Plot_Cell into its boxes.
        if (s.Space_View_On) {
          s.Plot_Cell[0] = true;
          Reciprocal_Cells_Dialog();
        }
      } else {
        Set_Menu_Checked(kPlotCell, false);
        s.Show_Cells = false;
        if (s.Space_View_On) s.Plot_Cell[0] = false;
      }
      redraw_shown();
      return;
    case kIObs:
    case kICalc:
    case kIDiff:
      s.Intensity_Mode = command == kIObs ? 0 : command == kICalc ? 1 : 2;
      // Kept equal to Intensity_Mode, since the core reads its own copy when it builds points.
      job.Value_Kind = s.Intensity_Mode;
      for (int c : {kIObs, kICalc, kIDiff}) Set_Menu_Checked(c, c == command);
      if (s.Plane_View_On) Draw_Reciprocal_Plane();
      return;
    case kView2D:
      if (checked(kView2D)) return;
      // The bitmap serves the 3-D view alone, so it is given up here and made anew when that view
      // returns.
      if (s.Plot_Bitmap > 0) gfx::WBitmapDestroy(s.Plot_Bitmap);
      s.Plot_Bitmap = 0;
      s.Plane_View_On = true;
      s.Space_View_On = false;
      Set_Menu_Checked(kView2D, true);
      Set_Menu_Checked(kView3D, false);
      Show_Second_Tool_Bar(kPlaneToolBar);
      intensities_on_when_reflections();
      Clear_Plot_Area();
      // Axis 0 means no plane direction has been chosen, for instance when the file opened
      // directly in 3-D; view C is then the start.
      if (s.View_Axis == 0) {
        s.Plane_Basis = {Vec3<float>{1, 0, 0}, Vec3<float>{0, 1, 0}};
        s.View_Axis = 3;
        Set_Menu_Checked(kViewC, true);
      }
      rebuild_from_basis();
      return;
    case kView3D:
      if (checked(kView3D)) return;
      s.Plane_View_On = false;
      s.Space_View_On = true;
      Set_Menu_Checked(kView2D, false);
      Set_Menu_Checked(kView3D, true);
      Show_Second_Tool_Bar(kSpaceToolBar);
      set_mouse_mode(kRotateXY);
      job.Read_Error = false;
      job.Value_Kind = s.Intensity_Mode;
      Lattice_Nodes_And_Spots();
      Cell_Axes_In_View();
      Fit_View_To_Window();
      new_bitmap();
      intensities_on_when_reflections();
      Draw_Lattice_3D();
      return;
    case kRotateXY:
    case kRotateZ:
    case kTranslate:
    case kZoom:
      if (checked(command)) return;
      set_mouse_mode(command);
      return;
    case kNewCentre:
      set_mouse_mode(kRotateXY);
      s.View_Shift = {0.0f, 0.0f};
      Draw_Lattice_3D();
      return;
    case kCircles: {
      const float old = job.D_Min;
      Resolution_Circles_Dialog();
      // Nodes are rebuilt only when d_min moved by more than 0.01: from 1.00 to 1.05 rebuilds and
      // refits, while a smaller change only redraws the circles on the present nodes.
      if (std::fabs(job.D_Min - old) > 0.01f && s.Plane_View_On) {
        if (!Build_Plane(s.Plane_Basis[0], s.Plane_Basis[1], job.D_Min)) return;
        Fit_View_To_Window();
      }
      if (s.Plane_View_On) Draw_Reciprocal_Plane();
      return;
    }
    case kCells:
    case kSpaceGroup:
    case kDMin:
    case kXyzLimits: {
      // All four dialogs return true for cancelled, so one test below serves them all.
      const bool cancelled = command == kCells        ? Cell_Parameters_Dialog()
                             : command == kSpaceGroup ? Space_Group_Dialog()
                             : command == kDMin       ? Resolution_Wavelength_Dialog()
                                                      : XYZ_Limits_Dialog();
      if (command == kDMin || command == kXyzLimits) {
        // Takes the zoom out of the working axes before the factor returns to 1, so the two agree:
        // at zoom 2 a component of 0.4 becomes 0.2. A zero factor is skipped to avoid dividing by
        // it. This runs after a cancel too.
        if (s.Zoom_Factor != 0.0f)
          for (auto& f : View_Data().Cell_Axes_Work)
            for (float& v : f) v /= s.Zoom_Factor;
        s.Zoom_Factor = 1.0f;
      }
      if (cancelled) return;
      if (s.Plane_View_On) {
        Rebuild_Plane_View();
      } else if (s.Space_View_On) {
        Rebuild_Space_View();
      }
      return;
    }
    case kAbout:
      Show_About_Box();
      return;
    case kEdAngles:
      ED_Planes_Dialog();
      return;
    case kDynamicCell:
      Dynamic_Cell_Dialog();
      return;
    case kDetermineCell: {
      bool ok = false;
      Determine_Cell_From_Spots(ok);
      return;
    }
    default:
      return;  // Help, List Reflections and the numbers that name no command
  }
}

}  // namespace tavelox::visualiser::omnira
