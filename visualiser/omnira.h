// Omnira, the windowed visualiser of the reciprocal lattice: its module
// state, the main window and message loop, the plane view and the 3-D view
// (projected here and drawn in 2-D into an off-screen picture), the status
// texts and the fitting of the view, the menu and tool-bar commands, the
// dialogs, the dynamic cell, the node neighbourhood, the mouse and the
// settings file. Everything goes through the platform layer; the job (input
// file, points, cell frames) is the visualiser core's (visualiser.h):
//   Plane_Nodes / Node_Xyz / Node_Size  -> View_Data().View_Reflections / View_Cartesian / Marker_Length
//   Lattice_Points / Point_Visible       -> Spots().Spot_Coords / Spot_Active
//   Cell_Frames / View_Frames            -> View_Data().Cell_Axes / Cell_Axes_Work
//   View_Rotation                        -> View_Data().View_Matrix
//   Obs_Reflections / Measured_Points    -> Visualiser_Job().Reflections / Obs_Reflections
//   Read_Failed / Geometry_Code          -> Visualiser_Job().Read_Error / Diffractometer_Geometry
#ifndef TAVELOX_VISUALISER_OMNIRA_H
#define TAVELOX_VISUALISER_OMNIRA_H

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/core_matrix.h"
#include "platform/ui/ui_backend.h"
#include "visualiser/visualiser.h"

namespace tavelox::visualiser::omnira {

// Resources
inline constexpr int kMenu = 30001;
inline constexpr int kToolBar = 30101;  // the one tool bar: the main buttons, then the second bar's
inline constexpr int kPlaneToolBar = 30102;
inline constexpr int kSpaceToolBar = 30103;
inline constexpr int kStatusBar = 30200;

// Commands
enum Command : int {
  kAbout = 40005, kHelp = 40006, kOpen = 40007, kExportPs = 40008, kExportEmf = 40009, kClose = 40010,
  kCircles = 40012, kIObs = 40013, kICalc = 40014, kIDiff = 40017, kEditFile = 40018, kCells = 40019,
  kSpaceGroup = 40020, kDMin = 40021, kListReflections = 40022, kEdAngles = 40023, kDynamicCell = 40024,
  kXyzLimits = 40025, kDetermineCell = 40027, kViewB = 40101, kViewC = 40102, kViewUser = 40103, kLayerUp = 40104,
  kShowIntensities = 40105, kShowAbsences = 40106, kPrint = 40107, kHelpButton = 40108, kPlotCell = 40109,
  kLayerDown = 40110, kShowCircles = 40111, kView3D = 40112, kExit = 40113, kViewA = 40114, kEditInput = 40115,
  kRotateZ = 40116, kView2D = 40117, kRotateXY = 40118, kZoom = 40119, kTranslate = 40120, kNewCentre = 40122,
};

// Dialogs
inline constexpr int kDialogCircles = 103;
inline constexpr int kDialogZone = 105;
inline constexpr int kDialogCellGrid = 106;
inline constexpr int kDialogSpaceGroup = 109;
inline constexpr int kDialogResolution = 110;
inline constexpr int kDialogCellParameters = 111;
inline constexpr int kDialogEdPlanes = 112;
inline constexpr int kDialogDynamicCell = 115;
inline constexpr int kDialogXyz = 116;
inline constexpr int kDialogAbout = 122;
inline constexpr int kDialogExport = 123;  // the export file's name

inline constexpr int kNeighbourhoodPoints = 1000;
inline constexpr int kNeighbourhoodCells = 20;  // gridding cells across the box

// The contour or surface drawn last in the neighbourhood window.
struct Neighbourhood_Record {
  int Mode = -1;  // 0 contours, 1 surface, -1 nothing drawn
  int Points = 0;
  std::array<double, 4> Range{};  // xmin, xmax, ymin, ymax
  double Step_X = 0.0, Step_Y = 0.0;
  std::vector<double> Levels;
  int Segments = 0;  // contour pieces drawn
  std::vector<double> Grid;  // (cells + 1)^2 values, row by row from ymin
};

struct Omnira_State {
  // Display and windows
  bool Plane_View_On = false;
  bool Space_View_On = false;
  int Plot_Bitmap = 0;
  int Neighbourhood_Window = -1;
  std::array<float, 2> Surface_View_Angles{22.5f, 0.0f};
  int Quit_Requested = 0;
  float View_Scale = 1.0f;
  std::array<float, 2> View_Shift{};
  int Intensity_Mode = 0;
  std::array<float, 4> Plot_Range{0.0f, 1.0f, 0.0f, 1.0f};
  std::array<double, 4> Plot_Units{0.0, 0.0, 1.0, 1.0};  // x1, y1, x2, y2 of the last fit
  // Mouse
  bool Dragging = false;
  std::array<int, 2> Drag_Pixel{};
  std::array<float, 2> Drag_Point{};
  bool Rotate_XY_Mode = false, Rotate_Z_Mode = false, Translate_Mode = false, Zoom_Mode = false;
  Vec3<int> Picked_Hkl{};
  Vec3<int> Hover_Hkl{};
  // View
  int View_Axis = 0;
  std::array<Vec3<float>, 2> Plane_Basis{};
  Vec3<int> Zone_Axis{};
  std::array<Vec3<int>, 2> Zone_Basis{};
  Vec3<int> Layer_Index{};
  std::array<Vec3<int>, 2> Layer_Limits{};  // [0] lowest, [1] highest
  // Options
  bool Show_Intensities = false, Show_Absences = false, Show_Circles = false, Show_Cells = false;
  std::array<bool, 3> Plot_Cell{};
  std::array<bool, 3> Move_Cell{true, true, true};
  std::array<std::array<int, 6>, 3> Cell_Range{};  // l1 h1 l2 h2 l3 h3 per cell
  float Zoom_Factor = 1.0f;
  Mat3<float> View_Matrix{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Mat3<float> Rotated_Cell_Axes{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // Colours
  int Cell_Colour = 255;
  int Node_Colour = 16777215;
  int Absence_Colour = 16711935;
  std::array<int, 20> Intensity_Palette{};
  std::array<std::array<int, 3>, 3> Cell_Axis_Colours{};  // [cell][axis]
  int Circle_Count = 0;
  std::array<int, 10> Circle_Colour{};
  std::array<float, 10> Circle_D{};
  std::string Plane_Title;
  // Files and directories (kept by the reset)
  std::string System_Code = "UNIX";
  char Path_Separator = '/';
  std::string Install_Directory, Last_Directory, Start_Directory, Command_Directory, Input_File, Editor_File;
  std::string Export_File_Base;
  // Menu items and tool bars as set (the kit's states mirrored)
  std::map<int, bool> Menu_Checked, Menu_Enabled;
  int Second_Tool_Bar = 0;  // 0, kPlaneToolBar or kSpaceToolBar
  std::array<std::string, 7> Status_Parts{};
  // Dynamic cell (dialog 115)
  std::array<float, 6> Dyn_Cell{}, Dyn_Cell_Start{}, Dyn_Cell_Scale{100, 100, 100, 100, 100, 100};
  std::string Dyn_Crystal_System;
  std::map<int, bool> Field_Editable;  // value fields and "Fine" boxes of dialog 115
  Neighbourhood_Record Neighbourhood;
  std::string Last_Export;  // the file the last export wrote
};

Omnira_State& State() noexcept;

// 29.101: reset, window, loop
void Reset_Visualiser_State();
void Open_Main_Window();
void Run_Message_Loop();
void Start_Loop();  // the loop's start steps alone
// Unloads the modeless dialogs that are open (the loop's end).
void Close_Modeless_Dialogs();
// Handles one message; false when the loop ends on it.
bool Dispatch_Message(const platform::ui::Message& m);
void Handle_Push_Button(const platform::ui::Message& m);
void Handle_Expose();
void Handle_Resize();
void Install_Resources();
// The whole program: settings, command line, window, loop, settings.
int Omnira_Main(const std::vector<std::string>& arguments);

// 29.102
void Draw_Reciprocal_Plane();
void Draw_Plane_Axes();
void Clear_Plot_Area();
int Intensity_Class(float value, float vmin, float step, int classes) noexcept;
// The nodes of the plane (0-based) that the absence rings mark.
std::vector<int> Absent_Plane_Nodes();

// 29.103
void Show_Cell_Status(const cell::Cell_Type& cell);
void Show_Space_Group_Status(const symmetry::SpaceGroup_Type& group);
void Show_Hkl_Status(const Vec3<int>& h);
std::string Hkl_Text(const Vec3<int>& h);
void Draw_Title_Screen();
void Fit_View_To_Window();

// 29.104
void Menu_Command(int command);
void Rebuild_Plane_View();
void Rebuild_Space_View();
void Select_Input_File();
// Open's steps after the file selector: reads the file and shows its view.
void Open_Input_File(const std::string& name);
void Show_About_Box();
bool Build_Plane(const Vec3<float>& u1, const Vec3<float>& u2, float d_min);
void Set_Menu_Checked(int command, bool on);
void Set_Menu_Enabled(int command, bool on);
void Show_Second_Tool_Bar(int bar);
bool Export_View(int command);  // 40107, 40008, 40009

// 29.105
void Draw_Lattice_3D();
void Set_View_Matrix();
void Set_Rotated_Cell_Axes();
// Draws the 3-D picture on the kit's current canvas (no target change).
void Draw_Lattice_3D_On_Canvas();

// 29.106
bool Space_Group_Dialog();
bool Cell_Parameters_Dialog();
bool Resolution_Wavelength_Dialog();
bool XYZ_Limits_Dialog();
bool Zone_Axis_Dialog();
void Resolution_Circles_Dialog();

// 29.107
void Reciprocal_Cells_Dialog();
void Read_Cell_Ranges();
void ED_Planes_Dialog();
void Read_ED_Planes_Grid();

// 29.108
void Dynamic_Cell_Dialog();
void Dialog_Field_Changed(const platform::ui::Message& m);
void Set_Dynamic_Cell_Fields();
void Show_Dynamic_Cell_Values();
void Apply_Dynamic_Cell(bool& busy);
void Reset_Dynamic_Cell_Ranges();
void Force_Crystal_System(const std::string& system, std::array<float, 6>& cell);

// 29.109
void Show_Node_Neighbourhood(const Vec3<int>& hkl, int mode = 0);
// Inverse-distance gridding of n points onto (cells + 1)^2 nodes.
void Grid_Inverse_Distance(const double* x, const double* y, const double* z, int n, double xmin, double xmax,
                           double ymin, double ymax, int cells, std::vector<double>& grid);

// 29.110
void Handle_Button_Down(const platform::ui::Message& m);
void Handle_Button_Up(const platform::ui::Message& m);
void Mouse_Move(const platform::ui::Message& m, int keys);
// The node of the plane under graphics point (gx, gy); nothing when none.
std::optional<Vec3<int>> Node_Under(double gx, double gy);
// Graphics units of a pixel of the main window.
std::array<double, 2> Pixel_To_Units(int x, int y);

// 29.111
void Read_Settings();
void Take_Command_Line(const std::vector<std::string>& arguments);
bool Write_Settings();
std::string Settings_Read_Path();
std::string Settings_Write_Path();

}  // namespace tavelox::visualiser::omnira

#endif
